// A stand-in host with the capability module up: its eleven tables by name, the worn, entry
// and group containers, and helpers that place worn items, entries and group members.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "HostSupport.h"
#include "StandinHost.h"
#include "common/ItemRecords.h"
#include "gearloom/exports.h"
#include "modules/character/FightingCapabilityProbe.h"

namespace gearloom {
namespace testing {

// A table row whose s32 value sits at offset (the rest zero).
inline standin::ByteBuilder ValueRow(int32_t value, size_t offset = 1) {
  standin::ByteBuilder row(offset + 4);
  row.Put32(offset, static_cast<uint32_t>(value));
  return row;
}

class CapabilityTest : public testing::ModuleTest {
 protected:
  static constexpr int kWornTemplate = 5100;
  static constexpr int kGemTemplate = 7100;

  void SetUp() override {
    // The tables exist before the module starts and looks them up.
    for (int t = 0; t < capability::kTableCount; ++t) Table(t);
  }

  standin::ConfigTable& Table(int table) {
    return host.tablesByName.Table(capability::TableName(table));
  }

  void Start() {
    ASSERT_NE(BringUpModule(CreateFightingCapabilitySystem, "FightingCapabilitySystem"), nullptr);
    m = CFightingCapabilitySystem::m_pSingleton;
  }

  // A worn item at a position, with the view's traits given, its record's fields and gems.
  standin::ItemObject& Wear(int cell, const standin::EquipRecordBuilder& record,
                            int templateId = kWornTemplate) {
    if (host.tessen.templates.count(templateId) == 0)
      host.tessen.AddTemplate(standin::TemplateBuilder(templateId, kKindEquipment));
    standin::StateBuilder state;
    state.Equip(record);
    standin::ItemObject& item = host.tessen.AddItem(kContainerWorn, cell, templateId, state);
    item.traits.condition = 1;
    item.traits.equipPos = cell;
    return item;
  }

  // A gem template of that level.
  void AddGem(int templateId, int16_t level) {
    host.tessen.AddTemplate(standin::TemplateBuilder(templateId, kKindCard).Level(level));
  }

  // A group member in a cell of container 30: its template's grade and name, its state's level,
  // id and socket ids.
  standin::ItemObject& AddMember(int cell, int templateId, int8_t grade, uint8_t memberLevel,
                                 int32_t id, const std::vector<int32_t>& sockets = {},
                                 const std::string& name = "") {
    host.tessen.AddTemplate(
        standin::TemplateBuilder(templateId, kKindConsumable).MemberGrade(grade).MemberName(name));
    return host.tessen.AddItem(30, cell, templateId,
                               standin::StateBuilder().Member(memberLevel, id, sockets));
  }

  // Only the second fighting value makes the score: the other parts give 0.
  int ScoreOf(int valueB) {
    host.fightValuesB.value = valueB;
    return m->ComputeTotal();
  }

  std::vector<int> Digits() const { return capability::StateProbe::Digits(*m); }

  CFightingCapabilitySystem* m = nullptr;
};

}  // namespace testing
}  // namespace gearloom
