// The stone split tool: start-up, arming, the use on an equipment that opens the dialog, the
// selection and its frame, cost and lost-stone answers, the message through the safety-lock
// check, the reply and the scenario.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "CaseTrace.h"
#include "HostSupport.h"
#include "ItemHand.h"
#include "RequestLog.h"
#include "StandinHost.h"
#include "TestSupport.h"
#include "common/HostNames.h"
#include "gearloom/exports.h"
#include "modules/gems/EquipBeset.h"
#include "modules/gems/StoneSplit.h"

namespace gearloom {
namespace {

constexpr char kFrame[] = "Res\\UIRes\\ExEquipDlg\\stonesplitframe.gsa";

// Stands in for the socketing panel, whose being open makes the module refuse a use. The test of
// refused uses provides it to the host as EquipBeset and changes opened from case to case.
class FakeBeset final : public TModule<FakeBeset, IEquipBeset> {
 public:
  static const EventMapEntry<FakeBeset> kEventMap[];
  int OpenPanel() override { return -1; }
  bool IsOpen() override { return opened; }
  bool opened = false;
};
// A single value-initialised entry, so the fake names no event handler of its own.
const EventMapEntry<FakeBeset> FakeBeset::kEventMap[] = {{}};

// A split tool in bag cell 3; a sword in bag cell 8 with three entries (holes 0 and 2 hold a
// ruby of level 2 and an opal of level 5 that is lost when split); a helmet worn at 2 with one.
class StoneSplitFixture : public ::testing::Test {
 protected:
  static constexpr int kTool = 900111;
  static constexpr int kSword = 1300;
  static constexpr int kRuby = 5010302;
  static constexpr int kOpal = 5030105;

  void SetUp() override {
    // Added before the module starts, because the frame is loaded at start-up. The draw test
    // derives its expected positions from the 40 by 30 size.
    host.render.AddImage(kFrame, 40, 30, 1);
    // Kind 1 with subtype 111 is what arms the module; the arming test shows that kind 1 with
    // subtype 110 does not.
    host.tessen.AddTemplate(standin::TemplateBuilder(kTool, 1).Name("Split Tool").Subtype(111));
    host.tessen.AddTemplate(standin::TemplateBuilder(kSword, 2).Name("Sword"));
    host.tessen.AddTemplate(standin::TemplateBuilder(kRuby, 7).Name("Ruby").Level(2));
    // Class 1 is set here and not on the ruby; IsDisappearStone answers true for this stone and
    // false for the ruby.
    host.tessen.AddTemplate(standin::TemplateBuilder(kOpal, 7).Name("Opal").Level(5).Class(1));
    host.tessen.AddItem(1, 3, kTool);
    AddSword(8, SwordRecord());
    // The cost rows are keyed by stone level: the ruby of level 2 finds 300 here and the opal of
    // level 5 finds 800 in the next row.
    host.cadrix.Table(19).Add(standin::KeyedRow(2, 20).Put32(16, 300));
    host.cadrix.Table(19).Add(standin::KeyedRow(5, 20).Put32(16, 800));
    // This state is global and outlives the host of one test, so it goes back to its defaults
    // before the start; otherwise a test could begin with what an earlier one left.
    stonesplit::g_shared = stonesplit::Shared{};
    module = host.BringUp(&CreateStoneSplit, "StoneSplit");
    // Read after the start, since the singleton is set while the module is up and is null again
    // once it has been brought down.
    m = CSingleton<CStoneSplit>::m_pSingleton;
  }
  // A test that brings the module down itself has to set module to null, or this would hand the
  // host a pointer to a released module.
  void TearDown() override { host.BringDown(module); }

  static standin::EquipRecordBuilder SwordRecord() {
    // Hole 1 has an entry with stone 0, so the record has three entries but two stones. The
    // opening event reports both numbers.
    return standin::EquipRecordBuilder().Holes(3).Socket(0, kRuby).Socket(1, 0).Socket(2, kOpal);
  }
  // Five entries, the stones of holes 0 and 2 in the fourth and fifth.
  static standin::EquipRecordBuilder FiveEntries() {
    // Holes 3, 4 and -1 have no cell in the dialog, so the first three entries can be counted but
    // not shown.
    return standin::EquipRecordBuilder()
        .Holes(3)
        .Socket(3, kRuby)
        .Socket(4, kRuby)
        .Socket(-1, kOpal)
        .Socket(0, kOpal)
        .Socket(2, kRuby);
  }
  // The record becomes part of the item's state. Container 1 is the bag; the tests pass 3 for a
  // worn equipment.
  void AddSword(int cell, const standin::EquipRecordBuilder& record, int container = 1) {
    host.tessen.AddItem(container, cell, kSword, standin::StateBuilder().Equip(record));
  }

  int Send(EventPair pair, Param p1 = 0, Param p2 = 0, Param p3 = 0, Param p4 = 0) {
    return items.Send(pair, p1, p2, p3, p4);
  }
  int Pick(int container, int cell) { return items.Pick(container, cell); }
  int UseOn(int container, int cell) { return items.UseOn(container, cell); }
  int Mouse(int x, int y) { return items.Mouse(x, y); }
  // The pick arms and the use opens the dialog. The module must be unarmed on entry, because a
  // pick while armed disarms it; an accepted use disarms too, so the helper can be called again
  // with the dialog still open.
  void ArmAndUse(int container = 1, int cell = 8) {
    Pick(1, 3);
    UseOn(container, cell);
  }
  std::string Lua(const std::string& chunk) { return host.quorel.RunLua(chunk); }
  // The first result of a script call as a text.
  std::string Call(const char* function) {
    lua_State* L = host.quorel.L();
    // Empties the stack, including an error message that a failed earlier call may have left
    // there.
    lua_settop(L, 0);
    lua_getglobal(L, function);
    if (lua_pcall(L, 0, 1, 0) != 0) return "error";
    // Booleans are tested first because lua_tonumber gives 0 for them. It gives 0 for nil as well,
    // so the text 0 can mean either a number or no value; a fraction is cut off by the cast.
    std::string v = lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                                         : std::to_string(static_cast<int>(lua_tonumber(L, -1)));
    lua_settop(L, 0);
    return v;
  }
  // The dialog shows its stones in container 7, the stone of hole k in cell k.
  IItemContainer* Grid() { return host.tessen.GetContainer(7); }
  // An empty cell reads as 0, which is why the case tables write 0 for a hole without a shown
  // stone.
  int GridTemplate(int cell) {
    IItemObject* item = Grid()->GetItem(cell);
    return item != nullptr ? item->GetTemplateId() : 0;
  }
  std::vector<std::string> EventTexts(int id) const { return host.quorel.TextsOf(id); }

  standin::Host host;
  IModule* module = nullptr;
  CStoneSplit* m = nullptr;
  // Members are initialised in the order of their declaration, so host and module have to stand
  // above items, which is built from them.
  testing::ItemHand items{host, module};
  // Refers into items, so a test can put a tool in hand without sending a pick and so without
  // arming the module.
  IItemObject*& handItem = items.item;
};

// ---- Start-up ----

TEST(StoneSplitStartup, RegistersSixHooksSixFunctionsAndLoadsTheFrame) {
  standin::Host host;
  IModule* module = host.BringUp(&CreateStoneSplit, "StoneSplit");
  EXPECT_TRUE(host.core.logger.lines.empty());
  std::vector<std::pair<int, int>> hooks;
  for (const standin::HookEntry& h : host.quorel.hooks) hooks.emplace_back(h.kind, h.filter);
  // The lists are compared element by element, so the order of registration is part of what is
  // tested. The pairs are the hook's kind and its filter; the two with filter 7 are limited to the
  // dialog's container.
  EXPECT_EQ(hooks, (std::vector<std::pair<int, int>>{
                       {10, 7}, {17, 7}, {31, 0}, {1, 0}, {14, 0}, {18, 0}}));
  std::vector<std::string> names;
  for (const standin::LuaRegistration& r : host.quorel.luaFunctions) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"lua_StoneSplit_SetOpen", "lua_StoneSplit_SelectCell",
                                             "lua_StoneSplit_DoSplit", "lua_StoneSplit_EndItemUse",
                                             "IsDisappearStone", "lua_SplitGetCost"}));
  EXPECT_EQ(host.render.loads, std::vector<std::string>{kFrame});
  host.BringDown(module);
  // Bringing the module down has to release the frame and clear the singleton; otherwise the image
  // would leak and the pointer would dangle.
  EXPECT_EQ(host.render.LiveImages(), 0u);
  EXPECT_EQ(CSingleton<CStoneSplit>::m_pSingleton, nullptr);
}

// Two missing hosts still give a single report, while the hosts of the last case may be absent
// without one. A missing render host is the case in which no frame is loaded, as there is nothing
// to load it with.
TEST(StoneSplitStartup, MissingHostsAreReportedOnceAtLine155) {
  namespace n = hostname;
  struct Case {
    std::vector<std::string> missing;
    size_t lines;
    size_t loads;
  } cases[] = {
      {{n::kTessen, n::kQuorel}, 1, 1},  // the frame loads without "Quorel" too
      {{n::kRequestBufferHostText}, 1, 1},
      {{n::kActorHostText}, 1, 1},
      {{n::kOblen}, 1, 1},
      {{n::kRenderHostText}, 1, 0},
      {{n::kTipHostText, n::kWardel, n::kCadrix}, 0, 1},  // not tested
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.missing[0]);
    standin::Host host;
    // The hosts are taken away before the start, since the module looks for them while it comes
    // up.
    for (const std::string& name : c.missing) host.Leave(name);
    IModule* module = host.BringUp(&CreateStoneSplit, "StoneSplit");
    // An ASSERT rather than an EXPECT, because the next check reads the first line and needs it to
    // exist.
    ASSERT_EQ(host.core.logger.lines.size(), c.lines);
    if (c.lines == 1) {
      EXPECT_EQ(host.core.logger.lines[0].text,
                "Assert File:GameLogic/Gearloom/StoneSplit.cpp Line:155");
    }
    EXPECT_EQ(host.render.loads.size(), c.loads);
    host.BringDown(module);
  }
}

// ---- Arming ----

TEST_F(StoneSplitFixture, OnlyAnUnlockedSplitToolInTheBagArms) {
  struct Case {
    const char* name;
    int container, cell;
    // Written to property 4 of the tool in bag cell 3 before the pick. With 1 there, the tool that
    // arms in the first case is refused.
    bool lockAll;
    int result;
  } cases[] = {
      {"split tool", 1, 3, false, 1},          {"every unit locked", 1, 3, true, 0},
      {"in the shortcut bar", 2, 0, false, 0}, {"another consumable", 1, 4, false, 0},
      {"an equipment", 1, 8, false, 0},        {"empty cell", 1, 50, false, 0},
  };
  host.tessen.AddItem(2, 0, kTool);
  host.tessen.AddTemplate(standin::TemplateBuilder(77, 1).Subtype(110));
  host.tessen.AddItem(1, 4, 77);
  for (const Case& c : cases) {
    CASE_TRACE(c.name);
    // Each case must start unarmed: a pick while armed disarms and returns 0, which would look
    // like a refusal of the item.
    Send(PickCancelled);
    host.quorel.cursorCalls.clear();
    static_cast<standin::ItemObject*>(host.tessen.GetItemAt(1, 3))->SetProp(4, c.lockAll ? 1 : 0);
    EXPECT_EQ(Pick(c.container, c.cell), c.result);
    EXPECT_EQ(m->IsArmed(), c.result == 1);
    // Arming sets the cursor once; a refused pick leaves it alone.
    EXPECT_EQ(host.quorel.cursorCalls.size(), c.result == 1 ? 1u : 0u);
  }
  // Only the first case armed, so this also shows that neither the cancelled pick nor the refused
  // ones clear the remembered tool cell. A reply does clear it, as the reply test shows.
  EXPECT_EQ(std::make_pair(m->GetTool().container, m->GetTool().cell), std::make_pair(1, 3));
}

TEST_F(StoneSplitFixture, PickingAnythingWhileArmedDisarms) {
  ASSERT_EQ(Pick(1, 3), 1);
  // Picking the very same tool again does not re-arm it: the pick ends the arming and returns 0.
  EXPECT_EQ(Pick(1, 3), 0);
  EXPECT_FALSE(m->IsArmed());
  Pick(1, 3);
  Send(PickCancelled);
  EXPECT_FALSE(m->IsArmed());
}

TEST_F(StoneSplitFixture, TheMouseRuleAndTheCursorHooks) {
  // Not armed yet, so the move is left to the host.
  EXPECT_EQ(Mouse(100, 100), 0);
  Pick(1, 3);
  // Drops the cursor call made by the pick, so that the list compared below holds just what the
  // moves and hooks did. The two Set entries there belong to the two moves that return 1.
  host.quorel.cursorCalls.clear();
  EXPECT_EQ(Mouse(104, 103), 0);
  EXPECT_EQ(Mouse(105, 104), 1);
  EXPECT_EQ(Mouse(60000, 60000), 1);
  // Starts at 0, so the 1 read afterwards must have been written by the hook.
  uint8_t flag = 0;
  EXPECT_EQ(host.quorel.PlayCursorQuery(&flag), 1);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(host.quorel.PlayMouseEnter(1, 8), 1);
  EXPECT_EQ(host.quorel.PlayMouseEnter(1, 9), 0);
  EXPECT_EQ(host.quorel.PlayCell14(1, 8), 0);
  EXPECT_EQ(host.quorel.cursorCalls,
            (std::vector<std::string>{"Set:Cursor_Carry", "Set:Cursor_Carry", "Hook:Cursor_Carry",
                                      "Restore", "Restore"}));
  Send(PickCancelled);
  // Once the pick is cancelled, the cursor query and the mouse moves are the host's again.
  EXPECT_EQ(host.quorel.PlayCursorQuery(&flag), 0);
  EXPECT_EQ(Mouse(300, 300), 0);
}

// ---- Opening ----

TEST_F(StoneSplitFixture, TheUseShowsOneStonePerHoleAndRemembersTheEquipment) {
  struct Case {
    const char* name;
    int container, cell;
    standin::EquipRecordBuilder record;
    // Text of event 168: a 1, the number of entries, then the number of entries with a stone. The
    // bag sword has three entries and two stones, hence 1, 3, 2. Stones in holes without a cell
    // count as well: with holes 3, -1 and 1 filled the text is 1, 3, 3 although one cell is
    // filled.
    const char* opened;
    // Expected template id in grid cells 0 to 2, with 0 for an empty cell.
    std::array<int, 3> cells;
  } cases[] = {
      {"holes 0 and 2 in the bag", 1, 8, SwordRecord(), "1, 3, 2", {kRuby, 0, kOpal}},
      {"worn",
       3,
       2,
       standin::EquipRecordBuilder().Holes(1).Socket(0, kOpal),
       "1, 1, 1",
       {kOpal, 0, 0}},
      {"holes outside 0 to 2 not shown",
       1,
       9,
       standin::EquipRecordBuilder().Socket(3, kRuby).Socket(-1, kRuby).Socket(1, kOpal),
       "1, 3, 3",
       {0, kOpal, 0}},
      // Mended: entries past the third were not read, nor counted in event 168.
      {"stones in the fourth and fifth entries",
       1,
       10,
       FiveEntries(),
       "1, 5, 5",
       {kOpal, 0, kRuby}},
      {"a count beyond the record names the five entries",
       1,
       11,
       FiveEntries().Byte(81, 0x7F),
       "1, 5, 5",
       {kOpal, 0, kRuby}},
  };
  // The last case writes 0x7F, or 127, over the count at byte 81. Reading has to stop at the five
  // entries the record has room for, so the text is the same 1, 5, 5 as with the true count.
  for (const Case& c : cases) {
    CASE_TRACE(c.name);
    // Closes the dialog of the case before; the events are cleared after that, so the texts
    // compared below belong to this case alone.
    Lua("lua_StoneSplit_SetOpen(0)");
    host.quorel.events.clear();
    AddSword(c.cell, c.record, c.container);
    host.quorel.cursorCalls.clear();
    Pick(1, 3);
    // An accepted use returns 0, just like a refused one, so the result tells nothing about the
    // opening; the events and the dialog's state do.
    EXPECT_EQ(UseOn(c.container, c.cell), 0);
    EXPECT_EQ(host.quorel.cursorCalls, (std::vector<std::string>{"Set:Cursor_Carry", "Restore"}));
    EXPECT_EQ(EventTexts(168), std::vector<std::string>{c.opened});
    // Event 169 carries 0 here because nothing is selected yet; selecting a stone raises it again
    // with 1.
    EXPECT_EQ(EventTexts(169), std::vector<std::string>{"0"});
    EXPECT_TRUE(m->IsOpen());
    EXPECT_FALSE(m->IsArmed());
    for (int k = 0; k < 3; ++k) EXPECT_EQ(GridTemplate(k), c.cells[k]) << k;
    EXPECT_EQ(std::make_pair(m->GetDialog().equipContainer, m->GetDialog().equipCell),
              std::make_pair(c.container, c.cell));
    EXPECT_EQ(m->GetDialog().selectedCell, -1);
  }
}

TEST_F(StoneSplitFixture, AnEquipmentWithoutEntriesOpensEmpty) {
  // The count byte is read as signed: 0x80 is -128, so the second record counts as having no
  // entries although hole 0 holds a ruby.
  const struct {
    const char* name;
    standin::EquipRecordBuilder record;
  } cases[] = {
      {"count 0", standin::EquipRecordBuilder().Holes(2)},
      {"a negative count", standin::EquipRecordBuilder().Holes(2).Socket(0, kRuby).Byte(81, 0x80)},
  };
  for (const auto& c : cases) {
    CASE_TRACE(c.name);
    Lua("lua_StoneSplit_SetOpen(0)");
    host.quorel.events.clear();
    AddSword(9, c.record);
    ArmAndUse(1, 9);
    EXPECT_EQ(EventTexts(168), std::vector<std::string>{"1, 0, 0"});
    // Unlike an equipment with entries, this one raises no event 169 and is not remembered: the
    // dialog is open but its equipment cell stays at -1.
    EXPECT_TRUE(EventTexts(169).empty());
    EXPECT_TRUE(m->IsOpen());
    EXPECT_EQ(m->GetDialog().equipCell, -1);
    EXPECT_EQ(GridTemplate(0), 0);
  }
}

TEST_F(StoneSplitFixture, ARearmedUseStartsFromAnEmptyGridAndTheNewEquipment) {
  ArmAndUse(1, 8);
  Lua("lua_StoneSplit_SelectCell(2)");
  // Another equipment with one stone in hole 1, the dialog still open.
  AddSword(9, standin::EquipRecordBuilder().Holes(2).Socket(1, kRuby));
  // The first use disarmed the tool, so this pick arms it again even though the dialog is still
  // open.
  ArmAndUse(1, 9);
  EXPECT_EQ(GridTemplate(0), 0);
  EXPECT_EQ(GridTemplate(1), kRuby);
  EXPECT_EQ(GridTemplate(2), 0);
  EXPECT_EQ(m->GetDialog().equipCell, 9);
  // The selection of the sword's cell 2 must not carry over, since that cell is now empty.
  EXPECT_EQ(m->GetDialog().selectedCell, -1);
  // And one without entries: nothing of the sword is left to split.
  AddSword(10, standin::EquipRecordBuilder());
  ArmAndUse(1, 10);
  EXPECT_EQ(Grid()->HasItems(), 0);
  EXPECT_EQ(m->GetDialog().equipCell, -1);
  // Cell 1 held the ruby of the previous equipment. If anything of it had stayed, these two calls
  // would reach the lock check.
  Lua("lua_StoneSplit_SelectCell(1)");
  Lua("lua_StoneSplit_DoSplit()");
  EXPECT_TRUE(host.wardel.checks.empty());
}

TEST_F(StoneSplitFixture, RefusedUsesKeepTheToolArmed) {
  struct Case {
    const char* name;
    int container, cell;
    bool besetOpen;
    std::vector<std::string> tips;
  } cases[] = {
      {"not an equipment", 1, 3, false, {"Use the split tool on an equipment."}},
      {"the socketing panel open", 1, 8, true, {"Close the socketing panel first."}},
      {"shortcut bar", 2, 0, false, {}},
  };
  FakeBeset beset;
  host.Provide("EquipBeset", &beset);
  host.tessen.AddItem(2, 0, kSword);
  for (const Case& c : cases) {
    CASE_TRACE(c.name);
    host.tip.tips.clear();
    beset.opened = c.besetOpen;
    // A refused use leaves the tool armed, so without this cancel the next pick would disarm it
    // and the use would not be examined at all.
    Send(PickCancelled);
    Pick(1, 3);
    EXPECT_EQ(UseOn(c.container, c.cell), 0);
    EXPECT_EQ(host.tip.tips, c.tips);
    EXPECT_TRUE(m->IsArmed());
    EXPECT_FALSE(m->IsOpen());
    // No event at all may be raised, neither the opening nor the selection one.
    EXPECT_EQ(host.quorel.events.size(), 0u);
  }
  // Neither a tool in hand other than the split tool nor an unarmed module reach the checks.
  Send(PickCancelled);
  // Puts the split tool in hand directly, without a pick, so the module is unarmed. The use must
  // then not even restore the cursor.
  handItem = host.tessen.GetItemAt(1, 3);
  host.quorel.cursorCalls.clear();
  UseOn(1, 8);
  EXPECT_TRUE(host.quorel.cursorCalls.empty());
  // beset is a local that is destroyed before TearDown runs, so the host has to let go of it
  // first.
  host.Leave("EquipBeset");
}

// ---- Selection, drawing and the scripts' answers ----

TEST_F(StoneSplitFixture, SelectingAStoneCell) {
  ArmAndUse();
  host.quorel.events.clear();
  // Cells 3 and -1 lie outside the grid, cell 1 has no stone, and 1e300 does not fit an integer.
  // All four calls must leave the selection at -1 and raise nothing.
  for (const char* call : {"lua_StoneSplit_SelectCell(3)", "lua_StoneSplit_SelectCell(-1)",
                           "lua_StoneSplit_SelectCell(1)", "lua_StoneSplit_SelectCell(1e300)"})
    Lua(call);
  EXPECT_EQ(m->GetDialog().selectedCell, -1);
  EXPECT_TRUE(host.quorel.events.empty());
  // Without a selection the scripts get harmless answers, 0 and false, instead of an error.
  EXPECT_EQ(Call("lua_SplitGetCost"), "0");
  EXPECT_EQ(Call("IsDisappearStone"), "false");
  Lua("lua_StoneSplit_SelectCell(0)");
  EXPECT_EQ(EventTexts(169), std::vector<std::string>{"1"});
  EXPECT_EQ(Call("lua_SplitGetCost"), "300");
  EXPECT_EQ(Call("IsDisappearStone"), "false");
  // The fraction is dropped, not rounded: 2.7 selects cell 2, where rounding would give 3 and be
  // refused.
  Lua("lua_StoneSplit_SelectCell(2.7)");
  EXPECT_EQ(m->GetDialog().selectedCell, 2);
  EXPECT_EQ(Call("lua_SplitGetCost"), "800");
  EXPECT_EQ(Call("IsDisappearStone"), "true");
}

TEST_F(StoneSplitFixture, TheFrameIsCentredOnTheSelectedCell) {
  ArmAndUse();
  Lua("lua_StoneSplit_SelectCell(2)");
  // 40 x 30 frame on a 33 x 35 cell: (33 - 40) / 2 = -3, less one; (35 - 30) / 2 = 2.
  EXPECT_EQ(host.quorel.PlayDraw(7, 2, {100, 200, 33, 35}), 1);
  ASSERT_EQ(host.render.draws.size(), 1u);
  // 100 - 3 - 1 = 96 and 200 + 2 = 202. The width difference of -7 is halved toward zero, to -3.
  EXPECT_EQ(host.render.draws[0].x, 96);
  EXPECT_EQ(host.render.draws[0].y, 202);
  EXPECT_EQ(host.render.draws[0].frame, 0);
  EXPECT_EQ(host.tessen.itemDraws.size(), 1u);
  // The hook still takes an empty cell and returns 1, but draws neither an item nor the frame.
  EXPECT_EQ(host.quorel.PlayDraw(7, 1), 1);  // empty, not selected
  EXPECT_EQ(host.render.draws.size(), 1u);
  EXPECT_EQ(host.tessen.itemDraws.size(), 1u);
  // A rectangle at the end of the 32-bit range: the position wraps, nothing overflows.
  host.quorel.PlayDraw(7, 2, {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN});
  ASSERT_EQ(host.render.draws.size(), 2u);
  EXPECT_EQ(host.render.draws[1].x, -1073741847);  // 2^31 - 1 + 1073741803 - 1, wrapped
  // The difference -2^31 - 30 does not fit 32 bits, so it has to be halved before it is wrapped.
  // Wrapped first, it would be 2147483618, its half 1073741809, and the sum -1073741839 instead.
  EXPECT_EQ(host.render.draws[1].y, 1073741809);   // -2^31 + (-2^31 - 30) / 2, wrapped
  Lua("lua_StoneSplit_SetOpen(0)");
  EXPECT_EQ(host.quorel.PlayDraw(7, 2), 0);
}

TEST_F(StoneSplitFixture, CellStateAndTooltipWhileOpen) {
  // While the dialog is closed the hooks return 0 and leave container 7 to others.
  EXPECT_EQ(host.quorel.PlayCellState(7, 0).result, 0);
  std::string text;
  EXPECT_EQ(host.quorel.PlayTooltip(7, 0, &text), 0);
  ArmAndUse();
  // The flags go in as 9, so an untouched one shows: flag24 keeps its 9 while the other three are
  // written.
  const standin::CellState s = host.quorel.PlayCellState(7, 1, {0, 9, 9, 9, 9});
  EXPECT_EQ(s.result, 1);
  EXPECT_EQ(std::vector<int>({s.flag24, s.flag25, s.flag26, s.flag28}),
            std::vector<int>({9, 1, 0, 1}));
  static_cast<standin::ItemObject*>(Grid()->GetItem(0))->traits.tooltip = std::string(5000, 'r');
  EXPECT_EQ(host.quorel.PlayTooltip(7, 0, &text), 1);
  // A text of 5000 characters is cut to 4095, not refused.
  EXPECT_EQ(text, std::string(4095, 'r'));
  EXPECT_EQ(host.quorel.PlayTooltip(7, 1, &text), 1);  // empty cell
  EXPECT_EQ(host.quorel.PlayTooltip(1, 8, &text), 0);
}

// ---- The split ----

TEST_F(StoneSplitFixture, TheSplitGoesThroughTheLockCheckInTheSharedBuffer) {
  struct Case {
    const char* name;
    int container, cell;
    uint8_t code;
    int select;
    // The expected start of the message: 6, then container code, 0xFF, cell and 1 for the
    // equipment, the same four for the tool in bag cell 3, then the selected cell and a 0. The
    // last byte is still the fill value, so the module wrote eleven bytes and no more.
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"bag sword, hole 2", 1, 8, 1, 2, {6, 1, 0xFF, 8, 1, 1, 0xFF, 3, 1, 2, 0, 0xCD}},
      {"worn sword, hole 0", 3, 5, 30, 0, {6, 30, 0xFF, 5, 1, 1, 0xFF, 3, 1, 0, 0, 0xCD}},
  };
  // The message carries the container's code, not its number: the worn sword in container 3 is
  // sent as 30.
  host.tessen.SetContainerCode(3, 30);
  for (const Case& c : cases) {
    CASE_TRACE(c.name);
    host.wardel.checks.clear();
    // A fill other than 0 makes it visible which bytes of the shared buffer the module writes, and
    // that a 0 among them was written on purpose.
    host.requestBuffer.Fill(0xCD);
    AddSword(c.cell, SwordRecord(), c.container);
    ArmAndUse(c.container, c.cell);
    Lua("lua_StoneSplit_SelectCell(" + std::to_string(c.select) + ")");
    Lua("lua_StoneSplit_DoSplit()");
    ASSERT_EQ(host.wardel.checks.size(), 1u);
    const standin::LockCheck& check = host.wardel.checks[0];
    EXPECT_EQ(check.op, 7);
    EXPECT_EQ(check.type, 22);
    EXPECT_EQ(check.one, 1);
    EXPECT_EQ(check.value, 13);
    EXPECT_EQ(check.last, -1);
    EXPECT_EQ(std::vector<uint8_t>(check.bytes.begin(), check.bytes.begin() + 12), c.bytes);
  }
  EXPECT_TRUE(host.core.logger.lines.empty());
}

TEST_F(StoneSplitFixture, NoSplitWithoutAStoneShown) {
  ArmAndUse();
  Lua("lua_StoneSplit_DoSplit()");  // nothing selected: the report line, nothing sent
  ASSERT_EQ(host.core.logger.lines.size(), 1u);
  EXPECT_EQ(host.core.logger.lines[0].text,
            "Assert File:GameLogic/Gearloom/StoneSplit.cpp Line:316");
  Lua("lua_StoneSplit_SelectCell(0)");
  // Empties the cell after it was selected. The selection still names cell 0, so the split has to
  // look into the cell itself; it stops there, sends nothing and adds no second report.
  Grid()->ClearCell(0);
  Lua("lua_StoneSplit_DoSplit()");
  EXPECT_TRUE(host.wardel.checks.empty());
  EXPECT_EQ(host.core.logger.lines.size(), 1u);
}

TEST_F(StoneSplitFixture, RepliesResetTheDialog) {
  struct Case {
    int16_t result;
    // Result 0 is shown as message 20146; the other result, 20150, is itself the number of the
    // message.
    int message;
  } cases[] = {{0, 20146}, {20150, 20150}};
  for (const Case& c : cases) {
    CASE_TRACE(c.result);
    host.oblen.messages.clear();
    // Opened anew for each case, because the reply of the case before closed the dialog.
    ArmAndUse();
    Lua("lua_StoneSplit_SelectCell(2)");
    EXPECT_EQ(standin::DeliverReply(host.core.manager, standin::ReplyBuilder(6, c.result)), 1);
    EXPECT_EQ(host.oblen.messages, std::vector<int>{c.message});
    EXPECT_FALSE(m->IsOpen());
    EXPECT_FALSE(m->IsArmed());
    EXPECT_EQ(Grid()->HasItems(), 0);
    // The reply forgets the tool's cell too, unlike a cancelled pick, which keeps it.
    EXPECT_EQ(
        std::vector<int>({m->GetDialog().equipContainer, m->GetDialog().equipCell,
                          m->GetDialog().selectedCell, m->GetTool().container, m->GetTool().cell}),
        std::vector<int>({-1, -1, -1, -1, -1}));
  }
  // A reply to operation 4 is not this module's: it returns 0 and leaves the reply to others.
  EXPECT_EQ(standin::DeliverReply(host.core.manager, standin::ReplyBuilder(4, 0)), 0);
}

// Released with the dialog open, the module closes it as the script would.
TEST_F(StoneSplitFixture, ReleasedOpenItClosesTheDialog) {
  ArmAndUse();
  ASSERT_TRUE(m->IsOpen());
  ASSERT_NE(Grid()->HasItems(), 0);
  // Drops the state calls made by the opening, so the Leave:5 found below must come from the
  // release.
  host.actors.player.states.calls.clear();
  host.BringDown(module);
  module = nullptr;
  EXPECT_EQ(Grid()->HasItems(), 0);
  EXPECT_EQ(host.actors.player.states.calls, std::vector<std::string>{"Leave:5"});
}

TEST_F(StoneSplitFixture, ClosedRepliesAndClosingLeaveContainer7Alone) {
  ArmAndUse();
  Lua("lua_StoneSplit_SetOpen(0)");
  EXPECT_EQ(Grid()->HasItems(), 0);  // its own stones go when it closes
  EXPECT_EQ(host.actors.player.states.calls, std::vector<std::string>{"Leave:5"});
  // Another panel's item in cell 0 now.
  host.tessen.AddItem(7, 0, kRuby);
  Lua("lua_StoneSplit_SetOpen(0)");
  // With the dialog closed the reply is still taken and returns 1, but the cleanup must be
  // skipped, or it would remove the other panel's item.
  EXPECT_EQ(standin::DeliverReply(host.core.manager, standin::ReplyBuilder(6, 0)), 1);
  EXPECT_EQ(GridTemplate(0), kRuby);
  Lua("lua_StoneSplit_SetOpen(1)");  // opened by the scripts: the grid as it is
  EXPECT_TRUE(m->IsOpen());
  EXPECT_EQ(GridTemplate(0), kRuby);
  Lua("lua_StoneSplit_EndItemUse()");
  EXPECT_EQ(host.tessen.itemUseCancels, 1);
}

// ---- The scenario ----

TEST(StoneSplitScenario, ArmsSelectsAndSplits) {
  const testing::ProgramRun run = testing::RunProgram(
      std::string(GEARLOOM_HOST_PROGRAM) + " " GEARLOOM_SOURCE_DIR "/scenarios/stone-split.lua");
  // Stops here if the program failed and prints its output, since the blocks below could not be
  // found anyway.
  ASSERT_EQ(run.status, 0) << run.output;
  // Blocks of output expected in this order; the newline at both ends ties each to whole lines.
  // The message appears twice, at the lock check and as sent, with the same ten bytes and 54
  // zeros: 64 bytes both times.
  const char* const lines[] = {
      "\npick 1:3 -> 1\ncursor Set:Cursor_Carry\nmouse 203,204\nmouse 210,200 -> 1\n"
      "cursor Set:Cursor_Carry\n",
      "\nuse hand on 1:8\ncursor Restore\nui OnOpenStoneSplitDlg (168) \"1, 3, 2\"\n"
      "ui OnUpdateStoneSplit (169) \"0\"\n",
      "\nui OnUpdateStoneSplit (169) \"1\"\nlua_SplitGetCost() -> 800\nIsDisappearStone() -> true\n"
      "note: cost 800, lost true\n",
      "\nlua_StoneSplit_DoSplit()\nlock check op 7 type 22 value 13: 06 01 ff 08 01 01 ff 03 01 02 "
      "(+54 zero)\n"
      "send type 22 (lock op 7): 06 01 ff 08 01 01 ff 03 01 02 (+54 zero)\n",
      "\nreply op 6 result 0\nmessage 20146 (stone split)\n",
  };
  EXPECT_TRUE(testing::HasLinesInOrder(run.output, lines));
}

}  // namespace
}  // namespace gearloom
