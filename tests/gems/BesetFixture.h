// The socketing panel on the stand-in host: a level 4 ruby (template 5010304, kind 50103) that
// goes into position 3, a repairable helmet of position 3 with two holes, a sapphire socketed
// in its hole 0, the socketing charm of grade 2 and the cost table. The ruby lies in bag cell
// 5, the helmet in cell 6.
#pragma once

#include <gtest/gtest.h>

#include <lua.hpp>

#include <array>
#include <string>
#include <vector>

#include "HostSupport.h"
#include "ItemHand.h"
#include "RequestLog.h"
#include "StandinHost.h"
#include "gearloom/exports.h"
#include "modules/gems/EquipBeset.h"

namespace gearloom {
namespace testing {

class BesetFixture : public ::testing::Test {
 protected:
  static constexpr int kRuby = 5010304;
  static constexpr int kSapphire = 5020101;
  static constexpr int kOtherGem = 5040101;  // and kinds 50402, 50403 ... beside it
  static constexpr int kHelmet = 1200;
  static constexpr int kCharm = 21100002;
  static constexpr int kGemCell = 5;
  static constexpr int kEquipCell = 6;

  void SetUp() override {
    host.tessen.AddTemplate(
        standin::TemplateBuilder(kRuby, 7).Name("Ruby").Level(4).Byte(604, 9).Byte(605, 3));
    host.tessen.AddTemplate(standin::TemplateBuilder(kSapphire, 7).Name("Sapphire").Level(1));
    host.tessen.AddTemplate(
        standin::TemplateBuilder(kHelmet, 2).Name("Helmet").Repairable(1).Byte(49, 3));
    host.tessen.AddTemplate(
        standin::TemplateBuilder(kCharm, 1).Name("Socketing Charm").Level(2).Subtype(110));
    // The key 4 is the ruby's level, and offset 12 is the field that holds the cost of socketing.
    host.cadrix.Table(19).Add(standin::KeyedRow(4, 20).Put32(12, 1500));
    requests.Attach(host.core.manager);
    beset::g_shared = beset::Shared{};  // one process may run several tests
    module = host.BringUp(&CreateEquipBeset, "EquipBeset");
    // Valid only after BringUp, which creates the panel; m gives tests the concrete class where
    // module gives the interface.
    m = CSingleton<CEquipBeset>::m_pSingleton;
  }
  void TearDown() override { host.BringDown(module); }

  standin::ItemObject& AddGem(int cell = kGemCell, int templateId = kRuby, uint8_t bound = 0) {
    return host.tessen.AddItem(1, cell, templateId, standin::StateBuilder().Bound(bound));
  }
  standin::ItemObject& AddHelmet(int cell = kEquipCell,
                                 standin::EquipRecordBuilder record = DefaultRecord(),
                                 int templateId = kHelmet) {
    return host.tessen.AddItem(1, cell, templateId, standin::StateBuilder().Equip(record));
  }
  static standin::EquipRecordBuilder DefaultRecord() {
    return standin::EquipRecordBuilder().Holes(2).Socket(0, kSapphire);
  }
  // Five holes, holes 0 to n - 1 holding gems of kinds of their own (no ruby, no sapphire).
  static standin::EquipRecordBuilder FilledHoles(int n) {
    standin::EquipRecordBuilder r;
    r.Holes(5);
    for (int i = 0; i < n; ++i) r.Socket(static_cast<int8_t>(i), kOtherGem + 100 * i);
    return r;
  }
  void AddCharm(int cell = 20, uint8_t bound = 0) {
    host.tessen.AddItem(1, cell, kCharm, standin::StateBuilder().Bound(bound), 1);
  }

  int Send(EventPair pair, Param p1 = 0, Param p2 = 0, Param p3 = 0, Param p4 = 0) {
    return items.Send(pair, p1, p2, p3, p4);
  }
  int Pick(int container, int cell) { return items.Pick(container, cell); }
  int UseOn(int container, int cell) { return items.UseOn(container, cell); }
  int Mouse(int x, int y) { return items.Mouse(x, y); }
  // Carries the ruby and uses it on the helmet.
  int CarryAndUse() {
    // Needs the ruby and the helmet in their default cells beforehand. The pick's result is
    // dropped, and only the use's result comes back.
    Pick(1, kGemCell);
    return UseOn(1, kEquipCell);
  }
  int Reply(int16_t result, uint8_t operation = 4) {
    return standin::DeliverReply(host.core.manager, standin::ReplyBuilder(operation, result));
  }
  std::string Lua(const std::string& chunk) { return host.quorel.RunLua(chunk); }
  double Call(const char* function) { return CallScript(host.quorel.L(), function); }

  IItemContainer* Grid() { return host.tessen.GetContainer(7); }
  int GridTemplate(int cell) {
    IItemObject* item = Grid()->GetItem(cell);
    // 0 stands for an empty cell; no template in these tests has that id.
    return item != nullptr ? item->GetTemplateId() : 0;
  }
  std::vector<std::string> EventTexts(int id) const { return host.quorel.TextsOf(id); }
  const std::vector<int>& Messages() const { return host.oblen.messages; }

  standin::Host host;
  standin::RequestLog requests;
  IModule* module = nullptr;
  CEquipBeset* m = nullptr;
  // Takes module by reference, because the pointer is still null here and is set in SetUp. Both
  // arguments are declared above and so are initialised first.
  ItemHand items{host, module};
  // Another name for the hand's item, so a test can swap what is held without sending a pick.
  IItemObject*& handItem = items.item;
};

}  // namespace testing
}  // namespace gearloom
