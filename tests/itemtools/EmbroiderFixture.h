// The embroidery dialog on the stand-in host: a fashion template, the five kinds of tools and
// materials, the animation image (8 frames); the stand-in's clock is the tick the test moves.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "HostSupport.h"
#include "StandinHost.h"
#include "common/ItemRecords.h"
#include "gearloom/exports.h"
#include "modules/itemtools/EquipEmbroider.h"
#include "modules/itemtools/EquipEmbroiderProbe.h"

namespace gearloom {
namespace testing {

// One hole entry of a fashion's state.
struct Hole {
  int8_t index;
  int8_t state;
  int8_t attribute;
  uint16_t value;
};

class EmbroiderFixture : public testing::ModuleTest {
 protected:
  static constexpr int kFashion = 60010001;       // not time-limited, fashion value 7
  static constexpr int kTimedFashion = 60010002;  // time-limited
  static constexpr int kCoat = 60010003;          // equipment, not a fashion
  static constexpr int kShuttleId = 20718001;     // subtype 210
  static constexpr int kThreadId = 20720001;      // 211
  static constexpr int kRubbingId = 20724001;     // 212
  static constexpr int kClearToolId = 20722001;   // 213
  static constexpr int kCutToolId = 20723001;     // 214
  static constexpr int kHerb = 20010001;          // class 58, subtype 1
  static constexpr char kImagePath[] = "Res\\UIRes\\ExEquipDlg\\embroidanim.gsa";

  void SetUp() override {
    host.clock.now = 1000;  // also the library's platform tick
    using standin::TemplateBuilder;
    host.tessen.AddTemplate(TemplateBuilder(kFashion, kKindEquipment).EquipSort(6).FashionValue(7));
    host.tessen.AddTemplate(TemplateBuilder(kTimedFashion, kKindEquipment)
                                .EquipSort(6)
                                .TimeLimited(1)
                                .FashionValue(200));
    host.tessen.AddTemplate(TemplateBuilder(kCoat, kKindEquipment).EquipSort(5));
    const struct {
      int id;
      int kind;
      uint16_t subtype;
    } kTools[] = {{kShuttleId, kKindMaterial, 210},   {kThreadId, kKindMaterial, 211},
                  {kRubbingId, kKindConsumable, 212}, {kClearToolId, kKindConsumable, 213},
                  {kCutToolId, kKindConsumable, 214}, {kHerb, kKindConsumable, 1}};
    for (const auto& t : kTools)
      host.tessen.AddTemplate(TemplateBuilder(t.id, t.kind).Class(58).Subtype(t.subtype));
    host.render.AddImage(kImagePath, 40, 40, 8);
    ASSERT_NE(BringUpModule(&CreateEquipEmbroider, "EquipEmbroider"), nullptr);
    m = CSingleton<CEquipEmbroider>::m_pSingleton;
    bag = host.tessen.ContainerAt(kContainerBag);
    grid = host.tessen.ContainerAt(kContainerWorkGrid);
  }
  // A fashion in a bag cell: its holes, bound flag and seconds left.
  standin::ItemObject& AddFashion(int cell, const std::vector<Hole>& holes = {}, int bound = 0,
                                  int templateId = kFashion, int32_t secondsLeft = 0) {
    standin::StateBuilder state;
    state.Bound(static_cast<uint8_t>(bound)).EquipTimer(0, secondsLeft);
    for (const Hole& h : holes) state.Hole(h.index, h.state, h.attribute, h.value);
    return host.tessen.AddItem(kContainerBag, cell, templateId, state);
  }
  // A tool or material stack; a timed one with secondsLeft.
  standin::ItemObject& AddTool(int cell, int templateId, int count = 1, int bound = 0,
                               int timed = 0, int32_t secondsLeft = 0) {
    standin::StateBuilder state;
    state.Bound(static_cast<uint8_t>(bound))
        .MaterialTimer(static_cast<uint8_t>(timed), secondsLeft);
    return host.tessen.AddItem(kContainerBag, cell, templateId, state, count);
  }
  standin::ItemObject& AddRubbing(int cell, int attribute, int32_t value) {
    return host.tessen.AddItem(
        kContainerBag, cell, kRubbingId,
        standin::StateBuilder().Rubbing(static_cast<int8_t>(attribute), value));
  }

  // The values a script function returned to Lua, as text ("nil", "3", "{1,2,3}").
  std::string LuaValue(const std::string& call, const char* keys[] = nullptr, int n = 0) {
    std::string chunk = "local r = " + call + "\nif type(r) ~= 'table' then result = tostring(r)";
    chunk += " else result = '{'";
    for (int i = 0; i < n; ++i)
      chunk += std::string(i ? " .. ',' " : " ") + ".. tostring(r." + keys[i] + ")";
    chunk += " .. '}' end";
    const std::string error = Lua(chunk);
    if (!error.empty()) return "error: " + error;
    lua_getglobal(host.quorel.L(), "result");
    std::string value = lua_tostring(host.quorel.L(), -1);
    lua_pop(host.quorel.L(), 1);
    return value;
  }

  // The dialog opened by its NPC service (105, 106 or 107).
  void Open(int service) { ASSERT_EQ(Send(NpcServiceChosen, 0, service), 1); }
  // The dialog opened in mode 2 with the fashion of bag cell `cell` placed.
  void PlaceForEmbroider(int cell) {
    Open(embroider::kServiceEmbroider);
    ASSERT_EQ(host.quorel.PlayDrop(kContainerBag, cell, kContainerWorkGrid, 0), 1);
  }
  int Reply(uint8_t operation, int16_t result = 0, const std::vector<uint8_t>& data = {}) {
    standin::ReplyBuilder reply(operation, result);
    for (size_t i = 0; i < data.size(); ++i) reply.Put8(3 + i, data[i]);
    return standin::DeliverReply(host.core.manager, reply);
  }

  // The tool of bag cell `toolCell` picked and applied to the item of bag cell `targetCell`.
  int ApplyTool(int toolCell, int targetCell) {
    IItemObject* tool = bag->GetItem(toolCell);
    const ItemTemplateView tpl(tool->GetTemplate());
    int32_t from[2] = {kContainerBag, toolCell};
    Send(ItemPicked, reinterpret_cast<Param>(tool), reinterpret_cast<Param>(from), tpl.Class(),
         tpl.Subtype());
    target = {kContainerBag, targetCell};
    return Send(ItemUsedOnTarget, reinterpret_cast<Param>(tool), 0,
                reinterpret_cast<Param>(bag->GetItem(targetCell)),
                reinterpret_cast<Param>(target.data()));
  }

  // The dialog's state, where no host call shows it.
  const embroider::Dialog& D() const { return embroider::StateProbe::DialogOf(*m); }

  int GridTemplate(int cell) {
    IItemObject* item = grid->GetItem(cell);
    return item != nullptr ? item->GetTemplateId() : 0;
  }
  // The bag cell a grid cell's display copy shows (-1: none).
  int CopySource(int cell) {
    IItemObject* item = grid->GetItem(cell);
    return item != nullptr ? static_cast<standin::ItemObject*>(item)->sourceCell : -1;
  }
  std::vector<std::string> Texts(int id) const { return host.quorel.TextsOf(id); }
  const std::vector<int>& Messages() const { return host.oblen.messages; }

  CEquipEmbroider* m = nullptr;
  standin::Container* bag = nullptr;
  standin::Container* grid = nullptr;
  std::array<int32_t, 2> target{};  // the cell record ItemUsedOnTarget points to
};

}  // namespace testing
}  // namespace gearloom
