// A stand-in host with the item tool module started, for the item tool tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "HostSupport.h"
#include "StandinHost.h"
#include "common/ItemRecords.h"
#include "gearloom/exports.h"
#include "modules/itemtools/EquipOther.h"
#include "modules/itemtools/EquipOtherProbe.h"
#include "modules/itemtools/EquipSkill.h"

namespace gearloom {

inline constexpr int kMail = 30020001;      // equipment
inline constexpr int kStone = 20346030;     // a material
inline constexpr int kScissors = 20470001;  // kind 1, subtype 47
inline constexpr int kRubbing = 20480001;   // kind 1, subtype 48
inline constexpr int kGemA = 70010004;      // level 4
inline constexpr int kGemB = 70010007;      // level 7

class ItemToolsTest : public testing::ModuleTest {
 protected:
  void SetUp() override {
    other::StateProbe::ResetToLoad();
    host.tessen.AddContainer(9, 17);
    host.tessen.AddTemplate(standin::TemplateBuilder(kMail, kKindEquipment).Name("Ironbark Mail"));
    host.tessen.AddTemplate(standin::TemplateBuilder(kStone, kKindMaterial).Name("Stone"));
    host.tessen.AddTemplate(standin::TemplateBuilder(kScissors, kKindConsumable).Subtype(47));
    host.tessen.AddTemplate(standin::TemplateBuilder(kRubbing, kKindConsumable).Subtype(48));
    host.tessen.AddTemplate(standin::TemplateBuilder(kGemA, kKindCard).Level(4));
    host.tessen.AddTemplate(standin::TemplateBuilder(kGemB, kKindCard).Level(7));
    host.tessen.AddItem(kContainerBag, 10, kStone);
    BeforeStart();
    ASSERT_NE(BringUpModule(CreateEquipOther, "EquipOther"), nullptr);
  }
  virtual void BeforeStart() {}

  CEquipOther& tools() { return *CEquipOther::m_pSingleton; }
  int Pick(IItemObject* item, int container, int cell) {
    // The event carries the address of this record, not its values, so it is filled before the
    // send.
    at = {container, cell};
    return Send(ItemPicked, reinterpret_cast<Param>(item), reinterpret_cast<Param>(at.data()));
  }
  // The tool's parameter is sent as 0; the target item is whatever the host holds in that cell.
  int UseOn(int container, int cell) {
    target = {container, cell};
    return Send(ItemUsedOnTarget, 0, 0,
                reinterpret_cast<Param>(host.tessen.GetItemAt(container, cell)),
                reinterpret_cast<Param>(target.data()));
  }
  int Answer(int message, int button) { return Send(MessageAnswered, message, button); }
  // An equipment with a skill word.
  standin::ItemObject& Mail(int container, int cell, int32_t skillWord = 0) {
    return host.tessen.AddItem(
        container, cell, kMail,
        standin::StateBuilder().Equip(standin::EquipRecordBuilder().SkillWord(skillWord)));
  }

  // Members rather than locals, so the addresses stay valid after the helper returns; two of them,
  // so a use does not overwrite the cell of the pick.
  std::array<int32_t, 2> at{}, target{};
};

}  // namespace gearloom
