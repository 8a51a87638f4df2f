// The split dialogs: start-up, the dialogs and their confirm buttons, checking and placing a
// source, the results, dragging and using cells, the buttons' requests, the replies, releasing
// the sixteen cells, the card count and the bundled scenario.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>
#include <vector>

#include "CaseTrace.h"
#include "HostSupport.h"
#include "RequestLog.h"
#include "StandinHost.h"
#include "TestSupport.h"
#include "common/HostNames.h"
#include "gearloom/exports.h"
#include "modules/gems/EquipSplit.h"

namespace gearloom {
namespace {

const char kRefineDialog[] = "UI.quorel.SplitDlg_Refine";
const char kMaterialDialog[] = "UI.quorel.SplitDlg_Material";
const char kRefineConfirm[] = "UI.quorel.SplitDlg_Refine.ConfirmButton";
const char kMaterialConfirm[] = "UI.quorel.SplitDlg_Material.ConfirmButton";

TEST(EquipSplitStartup, HooksOnTheFourGridsThenTheScriptFunctions) {
  standin::Host host;
  IModule* module = host.BringUp(&CreateEquipSplit, "EquipSplit");
  EXPECT_TRUE(host.core.logger.lines.empty());
  std::vector<std::pair<int, int>> hooks;
  for (const standin::HookEntry& h : host.quorel.hooks) hooks.emplace_back(h.kind, h.filter);
  std::vector<std::pair<int, int>> expected;
  // The comparison is on order as well as content: one kind is hooked on all four grids before the
  // next kind starts, and the bag's hook (kind 15, filter 1) comes last, 17 hooks in all.
  for (int kind : {31, 17, 10, 15})
    for (int c : {1513, 1514, 1515, 1516}) expected.emplace_back(kind, c);
  expected.emplace_back(15, 1);
  EXPECT_EQ(hooks, expected);
  std::vector<std::string> names;
  for (const standin::LuaRegistration& r : host.quorel.luaFunctions) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"lua_EquipSplit_OpenUI", "lua_EquipSplit_CloseUI",
                                             "lua_EquipSplit_GetEquipCardNum"}));
  // The id is read while the module is still up, because the hooks are counted by it after
  // BringDown.
  const int id = module->GetId();
  host.BringDown(module);
  EXPECT_EQ(host.quorel.HookCountOf(id), 0u);
}

// The hosts are taken away before BringUp, so start-up itself has to cope with their absence:
// nothing is logged, the three script functions are still registered, and BringDown has to work as
// well.
TEST(EquipSplitStartup, MissingHostsAreNotReported) {
  standin::Host host;
  for (const char* name : {hostname::kTessen, hostname::kOblen, hostname::kCadrix})
    host.Leave(name);
  IModule* module = host.BringUp(&CreateEquipSplit, "EquipSplit");
  EXPECT_TRUE(host.core.logger.lines.empty());
  EXPECT_EQ(host.quorel.luaFunctions.size(), 3u);
  host.BringDown(module);
}

class EquipSplit : public ::testing::Test {
 protected:
  static constexpr int kBlade = 1200300;   // split key 7, may be refine-split
  static constexpr int kStone = 20500010;  // the refine stone of row 7
  static constexpr int kOre = 20600001;
  static constexpr int kLeather = 20600002;

  void SetUp() override {
    AddBlade(kBlade, 1, 7);
    for (int id : {kStone, kOre, kLeather})
      host.tessen.AddTemplate(standin::TemplateBuilder(id, 17));
    // Row 7: ore x3 and leather x1, the stone, 3 stones at level 5, 0 at level 6.
    AddRow(7, {kOre, 3, kLeather, 1}, {{5, 3}, {16, 2}});
    // Sets() reads through WidgetAt() for these four paths, so they are registered before any test
    // asks for their history.
    for (const char* path : {kRefineDialog, kMaterialDialog, kRefineConfirm, kMaterialConfirm})
      host.quorel.AddWidget(path);
    requests.Attach(host.core.manager);
    host.tessen.copyUnits = 1;
    module = host.BringUp(&CreateEquipSplit, "EquipSplit");
    // GridItem, CheckSource and Mode are reached through the concrete class, and the singleton
    // pointer is read only after BringUp.
    m = CSingleton<CEquipSplit>::m_pSingleton;
  }
  void TearDown() override {
    host.BringDown(module);
    // Checked after BringDown so that shutdown counts too: a test that passes its own checks still
    // fails here if the module touched an item it had already released.
    EXPECT_EQ(host.tessen.callsAfterRelease, 0);
  }

  // Byte 765 is the flag that allows a refine split and byte 866 the key of the row in table 60.
  // Kind 2 passes as equipment; a test that needs something else passes 17, the kind the stone and
  // the materials have.
  void AddBlade(int id, uint8_t refineSplit, uint8_t key, int kind = 2) {
    host.tessen.AddTemplate(standin::TemplateBuilder(id, kind)
                                .Name("Iron Blade")
                                .Byte(765, refineSplit)
                                .Byte(866, key));
  }
  // A row of table 60: the key, up to four {product id, count} pairs, the refine stone and
  // {refine level, stones} pairs.
  void AddRow(uint8_t key, std::vector<int> products,
              std::vector<std::pair<int, int>> stones = {}) {
    // A product pair takes six bytes, and i advances by two per pair, hence the factor 3: the
    // second pair has i = 2, with its id at 1 + 6 = 7 and its count at 5 + 6 = 11. Four pairs end
    // at byte 24, just before the stone id at 25.
    standin::ByteBuilder row = standin::ByteBuilder::Fixed(61);
    row.Put8(0, key);
    for (size_t i = 0; i + 1 < products.size(); i += 2) {
      row.Put32(1 + 3 * i, static_cast<uint32_t>(products[i]));
      row.Put16(5 + 3 * i, static_cast<uint16_t>(products[i + 1]));
    }
    row.Put32(25, kStone);
    // Level 1 lands at 29, right behind the four-byte stone id, and level 16 at 59, the last two
    // bytes of the 61. Level 0 would fall inside the stone id (27) and level 17 past the end (61),
    // so only 1 to 16 may be passed.
    for (const auto& level : stones)
      row.Put16(27 + 2 * static_cast<size_t>(level.first), static_cast<uint16_t>(level.second));
    host.cadrix.Table(60).Add(row);
  }
  // The item goes into the bag, container 1. The table tests call this again for cell 20 in each
  // round and count on finding the new item there. The returned reference lets a test change
  // traits before the module looks at the item.
  standin::ItemObject& AddEquipment(int cell, int refineLevel = 5, int templateId = kBlade) {
    standin::ItemObject& item = host.tessen.AddItem(1, cell, templateId);
    item.traits.refineLevel = refineLevel;
    return item;
  }
  void Open(int mode) { Lua("lua_EquipSplit_OpenUI(" + std::to_string(mode) + ")"); }
  // The result tells whether the module took the drag (1) or left it to others (0). It says
  // nothing about placing: a refused source also gives 1.
  int Move(Param sc, Param scell, Param tc, Param tcell) {
    return host.core.manager.Deliver(3300, 20, sc, scell, tc, tcell);
  }
  int Button(int id) { return host.core.manager.Deliver(2600, 1301, id, 0); }
  int Reply(uint8_t op, int16_t result) {
    return standin::DeliverReply(host.core.manager, standin::ReplyBuilder(op, result));
  }
  std::string Lua(const std::string& chunk) { return host.quorel.RunLua(chunk); }
  // Asking lua_pcall for one result pads a call that returns nothing with nil, which lua_tointeger
  // turns into 0. A count of 0 here therefore does not prove that a number was returned. A script
  // error gives -999, which no expected count can match.
  int CardCount(int mode) {
    lua_State* L = host.quorel.L();
    // Also drops the error text that a failed earlier call left on the stack.
    lua_settop(L, 0);
    lua_getglobal(L, "lua_EquipSplit_GetEquipCardNum");
    lua_pushnumber(L, mode);
    if (lua_pcall(L, 1, 1, 0) != 0) return -999;
    const int n = static_cast<int>(lua_tointeger(L, -1));
    lua_settop(L, 0);
    return n;
  }
  // Template ids of a grid's four cells (0 for an empty cell).
  std::vector<int> GridIds(int grid) {
    std::vector<int> ids;
    for (int c = 0; c < 4; ++c) {
      IItemObject* item = m->GridItem(grid, c);
      ids.push_back(item != nullptr ? item->GetTemplateId() : 0);
    }
    return ids;
  }
  // The values property 205 (or 209) of a widget was set to, in order.
  std::vector<double> Sets(const char* path, int property = 205) {
    // The whole history is returned, not just the last value, so a test that compares the full
    // list also fails on a superfluous set. For a confirm button, 0 then 1 reads as disabled on
    // opening, then enabled by a placed source.
    std::vector<double> values;
    for (const WidgetProperty& p : host.quorel.WidgetAt(path)->sets)
      if (p.property == property) values.push_back(p.value);
    return values;
  }
  // Comparing all 138 bytes means that a stray non-zero value anywhere behind the head fails the
  // test.
  static std::vector<uint8_t> Request(std::vector<uint8_t> head) {
    head.resize(138, 0);
    return head;
  }

  // Members are destroyed in reverse order, so the request log, attached to the host's manager,
  // goes before the host does.
  standin::Host host;
  standin::RequestLog requests;
  IModule* module = nullptr;
  CEquipSplit* m = nullptr;
};

TEST_F(EquipSplit, TheNpcShowsTheDialogAndItsOpenCallDisablesTheButton) {
  // Service 61 shows the refine dialog and 60 the material dialog; 62 shows neither. Showing is
  // not opening: IsOpen stays false until the dialog's script makes its OpenUI call.
  host.core.manager.Deliver(3100, 9, 0, 61);
  host.core.manager.Deliver(3100, 9, 0, 60);
  host.core.manager.Deliver(3100, 9, 0, 62);
  EXPECT_EQ(Sets(kRefineDialog, 209), std::vector<double>{1.0});
  EXPECT_EQ(Sets(kMaterialDialog, 209), std::vector<double>{1.0});
  EXPECT_FALSE(m->IsOpen());
  // A mode other than 0 and 1, or none at all, leaves the module closed.
  Lua("lua_EquipSplit_OpenUI(2) lua_EquipSplit_OpenUI()");
  EXPECT_FALSE(m->IsOpen());
  // The fraction is cut off, so 1.9 opens mode 1 and is not rounded up to the invalid 2.
  Lua("lua_EquipSplit_OpenUI(1.9)");
  EXPECT_TRUE(dynamic_cast<IEquipSplit*>(module)->IsOpen());
  EXPECT_EQ(m->Mode(), 1);
  EXPECT_EQ(Sets(kMaterialConfirm), std::vector<double>{0.0});
  EXPECT_TRUE(host.quorel.WidgetAt(kRefineConfirm)->sets.empty());
}

TEST_F(EquipSplit, CheckingASource) {
  AddBlade(1200301, 0, 7);      // may not be refine-split
  AddBlade(1200302, 1, 8);      // no row
  AddBlade(1200303, 1, 9);      // a row without products
  AddBlade(1200304, 1, 7, 17);  // not equipment
  // Each pair fails in its own way: an id without a count, a count without an id, and a negative
  // id with a count. The row exists, so the answer is 54100 and not the 54105 of a missing row.
  AddRow(9, {kOre, 0, 0, 5, -1, 2});
  // The same blade may pass one check and fail the other: 1200301 is refused for refining with
  // 54103 but is a valid material source even at level 0, since that check asks for neither the
  // flag nor a level. For refining, a level outside 1 to 16 and a level whose stone count is 0
  // share the message 54102.
  struct Case {
    const char* what;
    int grid, templateId, refineLevel;
    int result;  // kSourceOk, kSourceRefused or the message
  } cases[] = {
      {"refine: not equipment", 0, 1200304, 5, 54101},
      {"refine: not refine-split", 0, 1200301, 5, 54103},
      {"refine: level 0", 0, kBlade, 0, 54102},
      {"refine: level 17", 0, kBlade, 17, 54102},
      {"refine: no row", 0, 1200302, 5, 54104},
      {"refine: no stones at level 6", 0, kBlade, 6, 54102},
      {"refine: level 16", 0, kBlade, 16, split::kSourceOk},
      {"refine: level 5", 0, kBlade, 5, split::kSourceOk},
      {"material: not equipment", 1, 1200304, 0, 54100},
      {"material: no row", 1, 1200302, 0, 54105},
      {"material: no product with id and count", 1, 1200303, 0, 54100},
      {"material: unrefined", 1, 1200301, 0, split::kSourceOk},
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.what);
    AddEquipment(20, c.refineLevel, c.templateId);
    EXPECT_EQ(m->CheckSource(c.grid, 1, 20), c.result);
    // Cleared after the direct check, so the list holds what the drag alone reports.
    host.oblen.messages.clear();
    Open(c.grid);
    EXPECT_EQ(Move(1, 20, c.grid == 0 ? 1513 : 1515, 0), 1);
    const bool placed = c.result == split::kSourceOk;
    EXPECT_EQ(host.oblen.messages, placed ? std::vector<int>{} : std::vector<int>{c.result});
    EXPECT_EQ(m->GridItem(c.grid, 0) != nullptr, placed);
    // Closing empties the grids; without it a source placed in one round would still be there when
    // the next expects an empty cell.
    Lua("lua_EquipSplit_CloseUI(0)");
  }
  EXPECT_EQ(m->CheckSource(0, 1, 77), split::kSourceRefused);  // an empty cell
}

TEST_F(EquipSplit, ARefineSourceShowsOneStoneAndTellsHowMany) {
  AddEquipment(20);
  Open(0);
  // The blade has level 5, so the count comes from row 7 at byte 27 + 2 * 5 = 37, which holds 3.
  // The result cell still shows a single stone; the 3 travels only in the text of event 408.
  Move(1, 20, 1513, 0);
  auto* copy = static_cast<standin::ItemObject*>(m->GridItem(0, 0));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->kind, 0);
  EXPECT_EQ(copy->sourceCell, 20);
  EXPECT_EQ(GridIds(2), (std::vector<int>{kStone, 0, 0, 0}));
  EXPECT_EQ(m->GridItem(2, 0)->GetProp(2), 1);
  EXPECT_EQ(host.quorel.TextsOf(408), std::vector<std::string>{"0, 0, 3"});
  EXPECT_EQ(Sets(kRefineConfirm), (std::vector<double>{0.0, 1.0}));
  // Dragged back out: the result goes, the event says so, the button is disabled.
  EXPECT_EQ(Move(1513, 0, 1, 30), 1);
  EXPECT_EQ(GridIds(0), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(GridIds(2), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(host.quorel.TextsOf(408), (std::vector<std::string>{"0, 0, 3", "0, 0, 0"}));
  EXPECT_EQ(Sets(kRefineConfirm), (std::vector<double>{0.0, 1.0, 0.0}));
}

TEST_F(EquipSplit, AMaterialSourceShowsItsProductsWithTheirCounts) {
  AddEquipment(20);
  Open(1);
  // A use names no target grid, so the open mode decides: mode 1 puts the copy in grid 1. The
  // products follow in row order, with their counts in property 2, and no event 408 is raised.
  EXPECT_EQ(host.quorel.PlayCellUse(1, 20), 1);
  EXPECT_EQ(GridIds(1)[0], kBlade);
  EXPECT_EQ(GridIds(3), (std::vector<int>{kOre, kLeather, 0, 0}));
  EXPECT_EQ(m->GridItem(3, 0)->GetProp(2), 3);
  EXPECT_EQ(m->GridItem(3, 1)->GetProp(2), 1);
  EXPECT_TRUE(host.quorel.TextsOf(408).empty());
  EXPECT_EQ(Sets(kMaterialConfirm), (std::vector<double>{0.0, 1.0}));
}

TEST_F(EquipSplit, ANewSourceWithFewerProductsLeavesNoneOfTheLastShown) {
  AddBlade(1200305, 1, 5);
  AddRow(5, {kLeather, 2});
  AddEquipment(20);
  AddEquipment(21, 0, 1200305);
  Open(1);
  host.quorel.PlayCellUse(1, 20);
  ASSERT_EQ(GridIds(3), (std::vector<int>{kOre, kLeather, 0, 0}));
  // Fetched while the cell still holds the leather, since the grid no longer leads to it after the
  // next use. Row 5 fills only the first result cell, so the second must be released explicitly or
  // the old leather would stay on show.
  standin::ItemObject* leather = static_cast<standin::ItemObject*>(m->GridItem(3, 1));
  host.quorel.PlayCellUse(1, 21);
  EXPECT_EQ(GridIds(3), (std::vector<int>{kLeather, 0, 0, 0}));
  EXPECT_EQ(leather->releases, 1);
}

TEST_F(EquipSplit, DraggingBySourceAndTarget) {
  // A result of 1 does not imply a change: a drop on the result grid is taken but places nothing.
  // A drop on cell 3 of the source grid ends up in cell 0. With the dialog closed, or from a
  // container other than the bag, the drag is left alone with 0.
  struct Case {
    const char* what;
    Param sc, scell, tc, tcell;
    bool open;
    int result;
    std::vector<int> source, results;  // grids 0 and 2 afterwards
  } cases[] = {
      {"bag to the refine grid", 1, 20, 1513, 0, true, 1, {kBlade, 0, 0, 0}, {kStone, 0, 0, 0}},
      {"bag to the refine grid's cell 3",
       1,
       20,
       1513,
       3,
       true,
       1,
       {kBlade, 0, 0, 0},
       {kStone, 0, 0, 0}},
      {"bag to the refine grid, closed", 1, 20, 1513, 0, false, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"bag to the result grid", 1, 20, 1514, 0, true, 1, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"bag to the bag", 1, 20, 1, 3, true, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"another container to the grid", 3, 0, 1513, 0, true, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"worn to the bag", 3, 0, 1, 0, true, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.what);
    AddEquipment(20);
    if (c.open) Open(0);
    EXPECT_EQ(Move(c.sc, c.scell, c.tc, c.tcell), c.result);
    EXPECT_EQ(GridIds(0), c.source);
    EXPECT_EQ(GridIds(2), c.results);
    Lua("lua_EquipSplit_CloseUI(0)");
  }
  // Whatever the mode, a drag places by its target grid.
  AddEquipment(20);
  Open(0);
  // The dialog is in mode 0, yet the drop on 1515 fills the material grids.
  Move(1, 20, 1515, 0);
  EXPECT_EQ(GridIds(3), (std::vector<int>{kOre, kLeather, 0, 0}));
  // Out of a result grid: released, nothing else.
  EXPECT_EQ(Move(1516, 1, 1, 40), 1);
  EXPECT_EQ(GridIds(3), (std::vector<int>{kOre, 0, 0, 0}));
  // The source is still in place, so removing one shown product must not disable the button.
  EXPECT_EQ(Sets(kMaterialConfirm).back(), 1.0);
  // Without the item host or the message host nothing is looked at.
  split::g_shared.oblen = nullptr;
  EXPECT_EQ(Move(1515, 0, 1, 40), 0);
  EXPECT_EQ(GridIds(1)[0], kBlade);
}

TEST_F(EquipSplit, UsingCellsBySource) {
  AddEquipment(20);
  AddEquipment(21);
  EXPECT_EQ(host.quorel.PlayCellUse(1, 20), 0);  // no dialog open
  Open(0);
  EXPECT_EQ(host.quorel.PlayCellUse(1, 20), 1);
  EXPECT_EQ(GridIds(0)[0], kBlade);
  // Using a result cell releases that cell only; the source stays. Using the source cell below
  // takes the other path: source gone, 0 stones announced and button disabled, even though the
  // result was already empty.
  EXPECT_EQ(host.quorel.PlayCellUse(1514, 0), 1);
  EXPECT_EQ(GridIds(2), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(GridIds(0)[0], kBlade);
  EXPECT_EQ(host.quorel.PlayCellUse(1513, 0), 1);
  EXPECT_EQ(GridIds(0)[0], 0);
  EXPECT_EQ(host.quorel.TextsOf(408).back(), "0, 0, 0");
  EXPECT_EQ(Sets(kRefineConfirm).back(), 0.0);
  // A bag item used replaces the source.
  host.quorel.PlayCellUse(1, 20);
  host.quorel.PlayCellUse(1, 21);
  // Both blades have the same template id, so only the remembered bag cell can show that the
  // second replaced the first.
  EXPECT_EQ(static_cast<standin::ItemObject*>(m->GridItem(0, 0))->sourceCell, 21);
}

TEST_F(EquipSplit, ABusyBagItemIsRefused) {
  // The two ways in differ on purpose of this table: a drag is refused for busy 1 and 2, a use
  // only for busy 1. A refusal still counts as handled, so the call returns 1 in all four rows and
  // only message 20158 and the empty cell tell them apart.
  struct Case {
    const char* what;
    int busy;
    bool byDrag;
    bool placed;
  } cases[] = {
      {"dragged, busy 1", 1, true, false},
      {"dragged, busy 2", 2, true, false},
      {"used, busy 1", 1, false, false},
      {"used, busy 2", 2, false, true},  // the use test asks for 1 only
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.what);
    host.oblen.messages.clear();
    AddEquipment(20).traits.busy = c.busy;
    Open(0);
    EXPECT_EQ(c.byDrag ? Move(1, 20, 1513, 0) : host.quorel.PlayCellUse(1, 20), 1);
    EXPECT_EQ(host.oblen.messages, c.placed ? std::vector<int>{} : std::vector<int>{20158});
    EXPECT_EQ(m->GridItem(0, 0) != nullptr, c.placed);
    Lua("lua_EquipSplit_CloseUI(0)");
  }
}

TEST_F(EquipSplit, ACellNumberOutsideTheGridReleasesNothing) {
  AddEquipment(20);
  Open(1);
  host.quorel.PlayCellUse(1, 20);
  ASSERT_EQ(GridIds(1)[0], kBlade);
  // The numbers cover the first one past the four cells, a negative one, one further out and the
  // largest 32-bit int. They reach the module by both routes, drag and use; each is answered with
  // 1 and must leave source and results alone.
  for (Param cell : {Param{4}, Param{-1}, Param{7}, Param{0x7FFFFFFF}}) {
    CASE_TRACE(cell);
    EXPECT_EQ(Move(1515, cell, 1, 40), 1);
    EXPECT_EQ(Move(1516, cell, 1, 40), 1);
    EXPECT_EQ(host.quorel.PlayCellUse(1515, static_cast<int>(cell)), 1);
    EXPECT_EQ(host.quorel.PlayCellUse(1516, static_cast<int>(cell)), 1);
    EXPECT_EQ(GridIds(1)[0], kBlade);
    EXPECT_EQ(GridIds(3), (std::vector<int>{kOre, kLeather, 0, 0}));
  }
}

TEST_F(EquipSplit, ButtonsAndTheirRequests) {
  // 66199 and 66299 lie just outside the module's range and are passed on with 0. 66200 and 66298
  // are inside it and taken with 1, but send nothing.
  EXPECT_EQ(Button(66199), 0);
  EXPECT_EQ(Button(66299), 0);
  EXPECT_EQ(Button(66200), 1);
  EXPECT_EQ(Button(66298), 1);
  EXPECT_TRUE(requests.requests.empty());
  // Sent without an open dialog or a source: the reference is zero.
  EXPECT_EQ(Button(66201), 1);
  EXPECT_EQ(Button(66202), 1);
  ASSERT_EQ(requests.requests.size(), 2u);
  EXPECT_EQ(requests.requests[0].service, 61);
  EXPECT_EQ(requests.requests[0].bytes, Request({10}));
  EXPECT_EQ(requests.requests[1].service, 60);
  EXPECT_EQ(requests.requests[1].bytes, Request({9}));
  AddEquipment(20);
  AddEquipment(33);
  Open(0);
  Move(1, 20, 1513, 0);
  Move(1, 33, 1515, 0);
  // Set after both moves, so the 4 in the requests has to come from a lookup made when the button
  // is pressed. It also shows that the second byte is the container's code and not its number, 1.
  host.tessen.SetContainerCode(1, 4);
  Button(66201);
  Button(66202);
  // The cell byte is the bag cell the copy came from (20 and 33), not cell 0 of the grid. The
  // button alone selects the source: 66202 sends the material one although the dialog is in mode
  // 0.
  EXPECT_EQ(requests.requests[2].bytes, Request({10, 4, 0xFF, 20, 1}));
  EXPECT_EQ(requests.requests[3].bytes, Request({9, 4, 0xFF, 33, 1}));
}

TEST_F(EquipSplit, Replies) {
  AddEquipment(20);
  AddEquipment(21);
  Open(0);
  Move(1, 20, 1513, 0);
  Move(1, 21, 1515, 0);
  EXPECT_EQ(Reply(11, 0), 0);
  // A non-zero result is itself the message number, and the grids are kept so the player can try
  // again. Result 0 clears only the grids of its own op: 10 empties 0 and 2, then 9 empties 1 and
  // 3.
  EXPECT_EQ(Reply(10, 24200), 1);
  EXPECT_EQ(Reply(9, 24201), 1);
  EXPECT_EQ(host.oblen.messages, (std::vector<int>{24200, 24201}));
  EXPECT_EQ(GridIds(0)[0], kBlade);
  EXPECT_EQ(Reply(10, 0), 1);
  EXPECT_EQ(GridIds(0)[0], 0);
  EXPECT_EQ(GridIds(2)[0], 0);
  EXPECT_EQ(host.quorel.TextsOf(408).back(), "0, 0, 0");
  EXPECT_EQ(Sets(kRefineConfirm).back(), 0.0);
  EXPECT_EQ(GridIds(1)[0], kBlade);
  EXPECT_EQ(Reply(9, 0), 1);
  EXPECT_EQ(GridIds(1), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(GridIds(3), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(Sets(kMaterialConfirm).back(), 0.0);
}

TEST_F(EquipSplit, ClosingAndStoppingReleaseEveryCellOnce) {
  AddEquipment(20);
  AddEquipment(21);
  Open(0);
  Move(1, 20, 1513, 0);
  Move(1, 21, 1515, 0);
  const size_t made = host.tessen.created.size();
  EXPECT_EQ(made, 5u);  // two copies, the stone, two products
  // The open mode is 0 and both pairs of grids are filled; one close must empty all of them,
  // whatever mode it names.
  Lua("lua_EquipSplit_CloseUI(1)");
  EXPECT_FALSE(m->IsOpen());
  for (standin::ItemObject* item : host.tessen.created) EXPECT_EQ(item->releases, 1);
  // Closing twice must find nothing left to release; a second release would show as a 2 in the
  // last loop.
  Lua("lua_EquipSplit_CloseUI(0)");
  Open(1);
  host.quorel.PlayCellUse(1, 21);
  // The module is stopped here with a dialog open and its cells filled, and TearDown brings it
  // down afterwards, so the cleanup has to stand being run again.
  standin::SendEvent(module, 2, 4);
  for (standin::ItemObject* item : host.tessen.created) EXPECT_EQ(item->releases, 1);
  // The cell hooks draw nothing afterwards.
  EXPECT_EQ(host.quorel.PlayDraw(1516, 0), 0);
}

TEST_F(EquipSplit, CellHooks) {
  AddEquipment(20);
  Open(0);
  Move(1, 20, 1513, 0);
  static_cast<standin::ItemObject*>(m->GridItem(0, 0))->traits.tooltip = "Iron Blade +5";
  std::string text;
  EXPECT_EQ(host.quorel.PlayTooltip(1513, 0, &text), 1);
  EXPECT_EQ(text, "Iron Blade +5");
  EXPECT_EQ(host.quorel.PlayTooltip(1515, 9, &text), 1);
  EXPECT_EQ(host.quorel.PlayDraw(1514, 0), 1);
  // Cells outside the grid are still claimed with 1, but only the stone in 1514:0 is really drawn,
  // hence one entry in itemDraws.
  EXPECT_EQ(host.quorel.PlayDraw(1514, 7), 1);
  EXPECT_EQ(host.tessen.itemDraws.size(), 1u);
  // The 9 is a marker in flag26: for a source cell the hook has to overwrite it with 1, while for
  // a result cell below it must survive.
  const standin::CellState source = host.quorel.PlayCellState(1513, 0, {0, 0, 0, 9, 0});
  EXPECT_EQ(source.result, 1);
  EXPECT_EQ(source.flag25, 1);
  EXPECT_EQ(source.flag26, 1);
  EXPECT_EQ(source.flag28, 1);
  const standin::CellState result = host.quorel.PlayCellState(1516, 0, {0, 0, 0, 9, 0});
  EXPECT_EQ(result.flag26, 9);  // a result cannot be dragged out: left as it was
  // With no data to work on, the draw hook still claims the cell and the use hook declines;
  // neither may read through the null pointer.
  EXPECT_EQ(host.quorel.Fire(kHookCellDraw, 1513, nullptr), 1);
  EXPECT_EQ(host.quorel.Fire(kHookCellUse, 1513, nullptr), 0);
}

TEST_F(EquipSplit, TheCardCountOfASource) {
  // The count is the number of entries, not of holes (3 here) or of filled sockets: four zero
  // sockets beside 5001 give 5. Byte 81 holds it as a signed value limited to 0 to 5, so 0x7F
  // (127) gives 5 and 0xFF (-1) gives 0.
  const standin::EquipRecordBuilder two = standin::EquipRecordBuilder().Holes(3).Socket(0, 5001);
  const struct {
    const char* name;
    standin::EquipRecordBuilder record;
    int count;
  } cases[] = {
      {"two entries", standin::EquipRecordBuilder(two).Socket(1, 5002), 2},
      {"five entries",
       standin::EquipRecordBuilder(two).Socket(1, 0).Socket(2, 0).Socket(3, 0).Socket(4, 0), 5},
      // Mended: the count went out as the record gave it.
      {"a count beyond the record", standin::EquipRecordBuilder(two).Byte(81, 0x7F), 5},
      {"a negative count", standin::EquipRecordBuilder(two).Byte(81, 0xFF), 0},
  };
  Open(0);
  EXPECT_EQ(CardCount(0), 0);
  int cell = 20;
  for (const auto& c : cases) {
    CASE_TRACE(c.name);
    standin::StateBuilder state;
    state.Equip(c.record);
    host.tessen.AddItem(1, cell, kBlade, state).traits.refineLevel = 5;
    // Each round uses a fresh bag cell and does not close the dialog, so the new source replaces
    // the previous one.
    Move(1, cell++, 1513, 0);
    EXPECT_EQ(CardCount(0), c.count);
  }
  EXPECT_EQ(CardCount(1), 0);
  EXPECT_EQ(CardCount(2), 0);
  // Counted with select because CardCount cannot tell no value from 0: without an argument the
  // function returns nothing at all.
  EXPECT_EQ(Lua("assert(select('#', lua_EquipSplit_GetEquipCardNum()) == 0)"), "");
}

// ---- The bundled scenario ----

TEST(EquipSplitScenario, ARefineSplitThenAMaterialSplit) {
  const testing::ProgramRun run =
      testing::RunProgram(std::string(GEARLOOM_HOST_PROGRAM) + " " GEARLOOM_SOURCE_DIR
                                                               "/scenarios/equipment-split.lua");
  ASSERT_EQ(run.status, 0) << run.output;
  // The fragments must appear in this order, and the leading newline ties most of them to the
  // start of a line. In the requests the five bytes shown and the 133 zeros make up the 138; 04
  // and 05 are the bag cells of the two sources.
  const char* const lines[] = {
      "\nnpc service 61\nwidget UI.quorel.SplitDlg_Refine property 209 = 1\n",
      "\nmove 1:4 to 1513:0 -> 1\nwidget UI.quorel.SplitDlg_Refine.ConfirmButton property 205 = 1\n"
      "ui OnEquipSplitUpdateUI (408) \"0, 0, 3\"\nnote: refine stones 3\n",
      "\nbutton 66201 -> 1\nrequest service 61: 0a 01 ff 04 01 (+133 zero)\n"
      "reply op 10 result 0\n",
      "ui OnEquipSplitUpdateUI (408) \"0, 0, 0\"\n",
      "\nnpc service 60\nwidget UI.quorel.SplitDlg_Material property 209 = 1\n",
      "\nuse 1:5 -> 1\nwidget UI.quorel.SplitDlg_Material.ConfirmButton property 205 = 1\n",
      "\nbutton 66202 -> 1\nrequest service 60: 09 01 ff 05 01 (+133 zero)\n"
      "reply op 9 result 0\n",
  };
  EXPECT_TRUE(testing::HasLinesInOrder(run.output, lines));
}

}  // namespace
}  // namespace gearloom
