// The card-decomposing panel: start-up, opening against the sibling panels and the player's
// state, placing a stone by drop and use, the charm announcement, the script functions, the
// request, the replies, the lock notice and the bundled scenario.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>
#include <vector>

#include "CaseTrace.h"
#include "ComposeFixture.h"
#include "TestSupport.h"
#include "common/HostNames.h"
#include "modules/gems/EquipCardDecompose.h"

namespace gearloom {
namespace {

using testing::CFakeRefine;
using testing::CFakeStoneSplit;

// GBK: 当前状态无法执行宝石分解操作
const std::string kRefusedTip =
    "\xB5\xB1\xC7\xB0\xD7\xB4\xCC\xAC\xCE\xDE\xB7\xA8\xD6\xB4\xD0\xD0\xB1\xA6\xCA\xAF\xB7\xD6"
    "\xBD\xE2\xB2\xD9\xD7\xF7";
// GBK: 获取物品管理模块失败！ and 引用物品失败！
const std::string kNoItemSystem =
    "\xBB\xF1\xC8\xA1\xCE\xEF\xC6\xB7\xB9\xDC\xC0\xED\xC4\xA3\xBF\xE9\xCA\xA7\xB0\xDC\xA3\xA1";
const std::string kNoStoneView = "\xD2\xFD\xD3\xC3\xCE\xEF\xC6\xB7\xCA\xA7\xB0\xDC\xA3\xA1";

// Tests compare the whole list rather than search it, so an extra line, a missing one or a
// different order each fail.
std::vector<std::string> LogTexts(const standin::Host& host) {
  std::vector<std::string> texts;
  for (const standin::Logger::Line& l : host.core.logger.lines) texts.push_back(l.text);
  return texts;
}

// The number is part of the text compared, so the tests expect the module to report exactly these
// line numbers. If a check comes to report another number, the case table in
// MissingHostsAreReportedByTheirChecks has to follow.
std::string CheckLine(int line) {
  return "Assert File:GameLogic/Gearloom/EquipCardDecompose.cpp Line:" + std::to_string(line);
}

// ---- Start-up ----

TEST(CardDecomposeStartup, FunctionsThenHooksUnderTheModuleId) {
  standin::Host host;
  IModule* module = host.BringUp(&CreateEquipCardDecompose, "EquipCardDecompose");
  // With every host present no check may complain; this is the baseline for the missing-host cases
  // below.
  EXPECT_TRUE(host.core.logger.lines.empty());
  std::vector<std::string> names;
  for (const standin::LuaRegistration& r : host.quorel.luaFunctions) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"DecomposeClearEquip", "DecomposeToggleStatus",
                                             "DecomposeGetCost", "DecomposeCard",
                                             "CountStoneDeComposeCharm"}));
  std::vector<std::pair<int, int>> hooks;
  for (const standin::HookEntry& h : host.quorel.hooks) hooks.emplace_back(h.kind, h.filter);
  // The order counts here as well as the pairs: the next check picks the {17, 7} hook by its
  // index. The 7 is also the container that the panel's grid lives in.
  EXPECT_EQ(hooks, (std::vector<std::pair<int, int>>{{16, 0}, {17, 7}, {10, 7}, {15, 0}}));
  EXPECT_EQ(host.quorel.hooks[1].callback, &DefaultUIHook);
  // Read before BringDown, because the module is not to be touched once it is released; the id is
  // then enough to show that none of its hooks stayed behind.
  const int id = module->GetId();
  host.BringDown(module);
  EXPECT_EQ(host.quorel.HookCountOf(id), 0u);
}

TEST(CardDecomposeStartup, MissingHostsAreReportedByTheirChecks) {
  namespace n = hostname;
  // Each case removes hosts and lists the checks that must report. Hosts that share a check give
  // one line between them, while two hosts with checks of their own give two, in the order of the
  // checks: 250, then 256.
  struct Case {
    std::vector<std::string> missing;
    std::vector<int> lines;
  } cases[] = {
      {{n::kTessen, n::kOblen}, {244}},  // one line for the group of eight
      {{n::kCadrix}, {244}},
      {{n::kSkillDataHostText}, {247}},
      {{n::kLuaTableHostText, n::kCounterHostBText}, {250, 256}},
      {{n::kCounterHostAText}, {253}},
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.missing[0]);
    // A fresh host for each case: hosts have to be taken away before the module starts, and
    // neither log nor registrations may carry over.
    standin::Host host;
    for (const std::string& name : c.missing) host.Leave(name);
    IModule* module = host.BringUp(&CreateEquipCardDecompose, "EquipCardDecompose");
    std::vector<std::string> expected;
    for (int line : c.lines) expected.push_back(CheckLine(line));
    EXPECT_EQ(LogTexts(host), expected);
    // A missing host is reported but does not stop the start-up: all five script functions are
    // still registered.
    EXPECT_EQ(host.quorel.luaFunctions.size(), 5u);
    host.BringDown(module);
  }
}

// ---- The panel ----

class CardDecompose : public ::testing::Test {
 protected:
  static constexpr int kStone = 3300510;
  // The preview in cells 0 to 3. Its id lies ten below the stone's, 3300510 giving 3300500, which
  // is why a stone with an id of 10 or less has no such preview.
  static constexpr int kShard = 3300500;
  // The charm displayed in cell 5, for show only; its id follows the stone's level in steps of
  // ten, 21332030 for level 4 and 21332040 for level 5. The charms that are counted and sent are
  // those of kCharm.
  static constexpr int kCharmShown = 21332040;  // level 5
  // A stone of level 5 is matched with this charm of grade 4, one below its own level.
  static constexpr int kCharm = 21400104;       // a decompose charm of grade 4

  void SetUp() override {
    AddStone(kStone, 5, 1);
    host.tessen.AddTemplate(standin::TemplateBuilder(kShard, 7).Name("Wolf Shard"));
    host.tessen.AddTemplate(standin::TemplateBuilder(kCharmShown, 1).Name("Charm of Five"));
    host.tessen.AddTemplate(
        standin::TemplateBuilder(kCharm, 1).Name("Decompose Charm").Level(4).Subtype(204));
    // The 3000 is what DecomposeGetCost() returns while the level 5 stone is in the grid.
    host.cadrix.Table(19).Add(standin::KeyedRow(5, 20).Put32(8, 3000));
    requests.Attach(host.core.manager);
    module = host.BringUp(&CreateEquipCardDecompose, "EquipCardDecompose");
    // The same object as module, reached through its class for OpenPanel() and IsOpen(). The tests
    // do not own it, and it must not be used after BringDown.
    m = CSingleton<CEquipCardDecompose>::m_pSingleton;
  }
  // Also runs after ReleasedOpenItClosesThePanel, which has released the module itself and left a
  // null pointer here.
  void TearDown() override { host.BringDown(module); }

  // The byte at 583 decides whether the panel accepts the stone: with 0 it is refused with message
  // 24665.
  void AddStone(int id, int level, uint8_t decomposable, int kind = 7) {
    host.tessen.AddTemplate(standin::TemplateBuilder(id, kind)
                                .Name("Wolf Stone")
                                .Level(static_cast<int16_t>(level))
                                .Byte(583, decomposable));
  }
  // Opens the panel and drops the stone of bag cell 10.
  void PlaceStone() {
    // The order matters: the item must be in the bag before it can be dropped, and a closed panel
    // leaves the drop to the host. Cell 4 is the only cell of the grid that takes a stone.
    host.tessen.AddItem(1, 10, kStone);
    m->OpenPanel();
    host.quorel.PlayDrop(1, 10, 7, 4);
  }
  standin::Container& Grid() { return *host.tessen.ContainerAt(7); }
  // Gives 0 for an empty cell, so a whole grid can be compared as a list of ids.
  int GridTemplate(int cell) {
    IItemObject* item = Grid().GetItem(cell);
    return item != nullptr ? item->GetTemplateId() : 0;
  }
  std::vector<int> GridTemplates() {
    std::vector<int> ids;
    // Cells 0 to 3 hold the shard previews, cell 4 the copy of the stone and cell 5 the charm
    // shown for its level.
    for (int c = 0; c < 6; ++c) ids.push_back(GridTemplate(c));
    return ids;
  }
  std::string Lua(const std::string& chunk) { return host.quorel.RunLua(chunk); }
  // The results of a script call, as numbers.
  std::vector<double> Call(const std::string& call) {
    // The stack is emptied first because every value on it after the call is taken as a result; a
    // leftover would be counted too.
    lua_State* L = host.quorel.L();
    lua_settop(L, 0);
    // A chunk that does not compile or that raises an error gives the single value -999, which no
    // test expects, so it shows up as a plain mismatch.
    if (luaL_loadstring(L, ("return " + call).c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0)
      return {-999};
    std::vector<double> out;
    for (int i = 1; i <= lua_gettop(L); ++i) out.push_back(lua_tonumber(L, i));
    lua_settop(L, 0);
    return out;
  }
  // The default operation, 16, is also the first byte of the decompose request.
  int Reply(int16_t result, uint8_t operation = 16) {
    return standin::DeliverReply(host.core.manager, standin::ReplyBuilder(operation, result));
  }
  std::vector<uint8_t> LastRequest() {
    return requests.requests.empty() ? std::vector<uint8_t>() : requests.requests.back().bytes;
  }
  static std::vector<uint8_t> Request(std::vector<uint8_t> head) {
    // Requests have a fixed size of 138 bytes, so tests spell out only the start: {16} stands for
    // a 16 and 137 zeros.
    head.resize(138, 0);
    return head;
  }

  standin::Host host;
  standin::RequestLog requests;
  IModule* module = nullptr;
  CEquipCardDecompose* m = nullptr;
};

TEST_F(CardDecompose, TheNpcServiceOpensThePanelInStateFortyEight) {
  // A leftover in the grid, so that the empty grid checked below proves that opening clears it.
  host.tessen.AddItem(7, 2, kShard);
  // Another service number must be ignored altogether; the single state test recorded below shows
  // that it did not even get as far as asking the player's state.
  host.core.manager.Deliver(3100, 9, 0, 101);
  EXPECT_FALSE(m->IsOpen());
  host.core.manager.Deliver(3100, 9, 0, 102);
  EXPECT_TRUE(dynamic_cast<IEquipCardDecompose*>(module)->IsOpen());
  EXPECT_EQ(host.actors.player.states.tests, std::vector<int>{48});
  EXPECT_EQ(host.actors.player.states.calls, std::vector<std::string>{"Enter:48"});
  EXPECT_EQ(Grid().HasItems(), 0);
  EXPECT_EQ(host.quorel.TextsOf(487), std::vector<std::string>{"1"});
}

TEST_F(CardDecompose, RefusalsOfTheOpening) {
  CFakeStoneSplit split;
  CFakeRefine refine;
  // Provided after SetUp has started the module, so the siblings have to be looked up when the
  // panel opens, not at start-up.
  host.Provide("StoneSplit", &split);
  host.Provide("EquipRefine", &refine);
  // Each case breaks one condition and leaves the others met. Without a player the refusal is
  // silent; the others show the same tip.
  struct Case {
    const char* what;
    bool player, splitOpen, refineOpen, states, stateTest;
    std::vector<std::string> tips;
  } cases[] = {
      {"no player", false, true, false, true, true, {}},
      {"stone split open", true, true, false, true, true, {kRefusedTip}},
      {"refine open", true, false, true, true, true, {kRefusedTip}},
      {"no state component", true, false, false, false, true, {kRefusedTip}},
      {"state test fails", true, false, false, true, false, {kRefusedTip}},
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.what);
    host.tip.tips.clear();
    host.actors.hasPlayer = c.player;
    host.actors.player.hasStates = c.states;
    split.opened = c.splitOpen;
    refine.opened = c.refineOpen;
    host.actors.player.states.failedTests = c.stateTest ? std::vector<int>{} : std::vector<int>{48};
    m->OpenPanel();
    EXPECT_FALSE(m->IsOpen());
    EXPECT_EQ(host.tip.tips, c.tips);
    // A refused opening must not leave the player in state 48, as no panel would be open to end
    // it.
    EXPECT_TRUE(host.actors.player.states.calls.empty());
  }
  EXPECT_TRUE(host.quorel.TextsOf(487).empty());
}

TEST_F(CardDecompose, PlacingByDropAndByUse) {
  AddStone(7001, 3, 1);  // too low
  AddStone(7002, 4, 0);  // not decomposable
  AddStone(9, 4, 1);     // a template id of 10 or less: no previews
  host.tessen.AddTemplate(standin::TemplateBuilder(7004, 2).Name("Blade"));
  host.tessen.AddTemplate(standin::TemplateBuilder(21332030, 1).Name("Charm of Four"));
  // The order of the checks shows in the worn cases: an item that is no stone gets its message
  // from container 3 too, while a proper stone there is passed on without one. A stone whose units
  // are all locked is also passed on silently.
  struct Case {
    const char* what;
    int container, templateId;
    bool locked;
    int result;
    std::vector<int> messages;
    std::vector<int> grid;  // template ids in cells 0 to 5 afterwards
  } cases[] = {
      {"level 3", 1, 7001, false, 0, {24668}, {0, 0, 0, 0, 0, 0}},
      {"not decomposable", 1, 7002, false, 0, {24665}, {0, 0, 0, 0, 0, 0}},
      {"not a stone", 1, 7004, false, 0, {24664}, {0, 0, 0, 0, 0, 0}},
      {"not a stone, worn", 3, 7004, false, 0, {24664}, {0, 0, 0, 0, 0, 0}},
      {"a stone, worn", 3, kStone, false, 0, {}, {0, 0, 0, 0, 0, 0}},
      {"every unit locked", 1, kStone, true, 0, {}, {0, 0, 0, 0, 0, 0}},
      {"template 9", 1, 9, false, 1, {}, {0, 0, 0, 0, 9, 21332030}},
      {"level 5", 1, kStone, false, 1, {}, {kShard, kShard, kShard, kShard, kStone, kCharmShown}},
  };
  // Drop and use run through the same table, so both ways must give the same result, message and
  // grid.
  for (bool byDrop : {true, false}) {
    for (const Case& c : cases) {
      CASE_TRACE(std::string(c.what) + (byDrop ? " (drop)" : " (use)"));
      host.oblen.messages.clear();
      // Opening again empties the grid, so the stone placed by a successful case does not show up
      // in the next one.
      m->OpenPanel();
      standin::ItemObject& item = host.tessen.AddItem(c.container, 10, c.templateId);
      if (c.locked) item.SetProp(4, 1);
      const int result = byDrop ? host.quorel.PlayDrop(c.container, 10, 7, 4)
                                : host.quorel.PlayCellUse(c.container, 10);
      EXPECT_EQ(result, c.result);
      EXPECT_EQ(host.oblen.messages, c.messages);
      EXPECT_EQ(GridTemplates(), c.grid);
      if (c.result == 1) {
        auto* copy = static_cast<standin::ItemObject*>(Grid().GetItem(4));
        EXPECT_EQ(copy->kind, 0);
        // The copy remembers where the real stone lies; the request names that bag cell, not the
        // cell of the grid.
        EXPECT_EQ(copy->sourceContainer, 1);
        EXPECT_EQ(copy->sourceCell, 10);
      }
      // Cell 10 is used again by the next case, perhaps in the other container, so the item is
      // taken out here.
      host.tessen.ContainerAt(c.container)->cells[10] = nullptr;
    }
  }
  // A drop on another cell of the grid, or while the panel is closed, is the host's.
  host.tessen.AddItem(1, 10, kStone);
  EXPECT_EQ(host.quorel.PlayDrop(1, 10, 7, 3), 0);
  Lua("DecomposeToggleStatus(0)");
  EXPECT_EQ(host.quorel.PlayDrop(1, 10, 7, 4), 0);
  EXPECT_EQ(host.quorel.PlayCellUse(1, 10), 0);
}

TEST_F(CardDecompose, ANewStoneReplacesTheLastAndAnnouncesItsCharm) {
  PlaceStone();
  EXPECT_EQ(host.quorel.TextsOf(488), std::vector<std::string>{"0, 'Charm of Five' "});
  host.tessen.AddItem(1, 11, kStone);
  host.quorel.PlayCellUse(1, 11);
  EXPECT_EQ(static_cast<standin::ItemObject*>(Grid().GetItem(4))->sourceCell, 11);
  // The inventory changing while a stone is there announces the charm again.
  host.core.manager.Deliver(3300, 12, 0, 0);
  // Three announcements: the drop from cell 10, the use from cell 11 and the inventory change.
  EXPECT_EQ(host.quorel.TextsOf(488).size(), 3u);
  Lua("DecomposeClearEquip(4)");
  host.core.manager.Deliver(3300, 12, 0, 0);
  // With the stone cleared, an inventory change has nothing to announce and the count stays at
  // three.
  EXPECT_EQ(host.quorel.TextsOf(488).size(), 3u);
}

TEST_F(CardDecompose, TheCharmNameIsCutBeforeASplitCharacterAndEscaped) {
  // 48 bytes, a quote, then a double-byte character over bytes 50 and 51.
  const std::string name = std::string(48, 'a') + "'" + "\xB1\xA6" + "tail";
  host.tessen.AddTemplate(standin::TemplateBuilder(kCharmShown, 1).Name(name));
  PlaceStone();
  // The 48 letters and the quote make 49 bytes. The next character would end at byte 51, past the
  // cut at 50, so both its bytes go rather than leave half of it. The quote in the name gains a
  // backslash, since the text is itself a quoted argument.
  EXPECT_EQ(host.quorel.TextsOf(488),
            std::vector<std::string>{"0, '" + std::string(48, 'a') + "\\'' "});
}

TEST_F(CardDecompose, ScriptFunctionsWithoutAndWithAStone) {
  m->OpenPanel();
  // Two results, the number of charms and the stone's level; -1 is the level when there is no
  // stone.
  EXPECT_EQ(Call("CountStoneDeComposeCharm()"), (std::vector<double>{0, -1}));
  EXPECT_EQ(Call("DecomposeGetCost()"), std::vector<double>{0});
  host.tessen.AddItem(1, 30, kCharm, standin::StateBuilder().Bound(1), 2);
  host.tessen.AddItem(1, 31, kCharm, {}, 3);
  PlaceStone();
  // The two fives are unrelated: the first is 2 bound and 3 unbound charms added together, the
  // second is the level of the stone.
  EXPECT_EQ(Call("CountStoneDeComposeCharm()"), (std::vector<double>{5, 5}));
  EXPECT_EQ(Call("DecomposeGetCost()"), std::vector<double>{3000});
  // Only cell 4 clears, with the charm; the previews stay.
  Lua("DecomposeClearEquip(3)");
  EXPECT_EQ(GridTemplate(4), kStone);
  // The script's number is cut to a whole one, so 4.7 means cell 4.
  Lua("DecomposeClearEquip(4.7)");
  EXPECT_EQ(GridTemplates(), (std::vector<int>{kShard, kShard, kShard, kShard, 0, 0}));
  // The cost depends on the stone in cell 4, not on the previews that are still shown.
  EXPECT_EQ(Call("DecomposeGetCost()"), std::vector<double>{0});
}

TEST_F(CardDecompose, ToggleStatusTakesExactlyOneArgument) {
  PlaceStone();
  // Had the first argument been taken here, the panel would have closed; a wrong number of
  // arguments must change nothing.
  Lua("DecomposeToggleStatus(0, 1)");
  Lua("DecomposeToggleStatus()");
  EXPECT_TRUE(m->IsOpen());
  EXPECT_EQ(GridTemplate(4), kStone);
  Lua("DecomposeToggleStatus(0)");
  EXPECT_FALSE(m->IsOpen());
  EXPECT_EQ(Grid().HasItems(), 0);
  // Opening by script enters no state.
  Lua("DecomposeToggleStatus(1)");
  EXPECT_TRUE(m->IsOpen());
  // The Enter comes from OpenPanel() and the Leave from closing by script. Reopening by script
  // adds no second Enter, so the list ends there.
  EXPECT_EQ(host.actors.player.states.calls, (std::vector<std::string>{"Enter:48", "Leave:48"}));
}

// Released with the panel open, the module closes it as the script would.
TEST_F(CardDecompose, ReleasedOpenItClosesThePanel) {
  PlaceStone();
  ASSERT_TRUE(m->IsOpen());
  // Drops the Enter:48 of the opening, so that what remains comes from the release alone.
  host.actors.player.states.calls.clear();
  host.BringDown(module);
  // Keeps TearDown from releasing the same module a second time.
  module = nullptr;
  EXPECT_EQ(Grid().HasItems(), 0);
  EXPECT_EQ(host.actors.player.states.calls, std::vector<std::string>{"Leave:48"});
}

TEST_F(CardDecompose, RequestBytes) {
  // Without a stone the request still goes, with zero references.
  m->OpenPanel();
  Lua("DecomposeCard()");
  ASSERT_EQ(requests.requests.size(), 1u);
  EXPECT_EQ(requests.requests[0].service, 102);
  EXPECT_EQ(LastRequest(), Request({16}));
  PlaceStone();
  Lua("DecomposeCard()");
  // After the operation come references of four bytes each: container 1, 0xFF, bag cell 10, count
  // 1. The charm's would follow from byte 5; the bag has none yet, so it stays zero.
  EXPECT_EQ(LastRequest(), Request({16, 1, 0xFF, 10, 1}));
  // A bound charm only when there is no unbound one.
  host.tessen.AddItem(1, 30, kCharm, standin::StateBuilder().Bound(1));
  Lua("DecomposeCard()");
  EXPECT_EQ(LastRequest(), Request({16, 1, 0xFF, 10, 1, 1, 0xFF, 30, 1}));
  // The unbound charm lies in a later cell than the bound one, so the change from 30 to 40 shows
  // that being unbound counts for more than coming first.
  host.tessen.AddItem(1, 40, kCharm);
  Lua("DecomposeCard()");
  EXPECT_EQ(LastRequest(), Request({16, 1, 0xFF, 10, 1, 1, 0xFF, 40, 1}));
  // A copy without a view: logged, and the stone's reference stays zero; without the view the
  // stone has no level, so no charm is looked for.
  static_cast<standin::ItemObject*>(Grid().GetItem(4))->view.reset();
  Lua("DecomposeCard()");
  EXPECT_EQ(LastRequest(), Request({16}));
  // The only line logged in the whole test: sending without a stone, or without a charm, is no
  // error.
  EXPECT_EQ(LogTexts(host), std::vector<std::string>{kNoStoneView});
  // Closed: nothing goes.
  Lua("DecomposeToggleStatus(0)");
  Lua("DecomposeCard()");
  // Five requests went out while the panel was open; the call after closing added none.
  EXPECT_EQ(requests.requests.size(), 5u);
}

TEST_F(CardDecompose, Replies) {
  EXPECT_EQ(Reply(0), 1);  // closed: taken without a word
  EXPECT_TRUE(host.oblen.messages.empty());
  PlaceStone();
  EXPECT_EQ(Reply(0, 5), 0);
  // On failure the result is itself the message id, and the stone stays in place for another try.
  EXPECT_EQ(Reply(24700), 1);
  EXPECT_EQ(host.oblen.messages, std::vector<int>{24700});
  EXPECT_EQ(GridTemplate(4), kStone);
  EXPECT_EQ(Reply(0), 1);
  EXPECT_EQ(host.oblen.messages, (std::vector<int>{24700, 20109}));
  EXPECT_EQ(Grid().HasItems(), 0);
  // A success announces "1" alone, where placing a stone announces 0 and the charm's name. The
  // grid is emptied but the panel stays open for the next stone.
  EXPECT_EQ(host.quorel.TextsOf(488).back(), "1");
  EXPECT_TRUE(m->IsOpen());
}

TEST_F(CardDecompose, TheLockNoticeClosesThePanelOnly) {
  PlaceStone();
  // The notice is taken only when 6 and 2 come together; with either one different it is passed on
  // and the panel stays open.
  EXPECT_EQ(standin::SendEvent(module, 5400, 2, 6, 1), 0);
  EXPECT_EQ(standin::SendEvent(module, 5400, 2, 5, 2), 0);
  EXPECT_TRUE(m->IsOpen());
  EXPECT_EQ(standin::SendEvent(module, 5400, 2, 6, 2), 1);
  EXPECT_FALSE(m->IsOpen());
  EXPECT_EQ(host.quorel.TextsOf(487), (std::vector<std::string>{"1", "0"}));
  // Unlike closing by script, the notice leaves the grid as it is and does not take the player out
  // of state 48.
  EXPECT_EQ(GridTemplate(4), kStone);
  EXPECT_EQ(host.actors.player.states.calls, std::vector<std::string>{"Enter:48"});
}

TEST(CardDecomposeItems, WithoutTheItemSystemNothingIsPlacedOrCounted) {
  standin::Host host;
  host.Leave(hostname::kTessen);
  IModule* module = host.BringUp(&CreateEquipCardDecompose, "EquipCardDecompose");
  // Removes the report that start-up makes about the missing host, leaving only what opening the
  // panel logs.
  host.core.logger.lines.clear();
  CSingleton<CEquipCardDecompose>::m_pSingleton->OpenPanel();
  EXPECT_EQ(LogTexts(host), std::vector<std::string>{kNoItemSystem});
  // The check runs inside the script: RunLua gives an empty string on success, so a failed assert
  // would appear as text.
  EXPECT_EQ(
      host.quorel.RunLua("local n, l = CountStoneDeComposeCharm() assert(n == 0 and l == -1)"), "");
  EXPECT_EQ(host.quorel.RunLua("DecomposeCard()"), "");
  host.BringDown(module);
}

// ---- The bundled scenario ----

TEST(CardDecomposeScenario, DecomposesOneStoneWithItsCharm) {
  const testing::ProgramRun run = testing::RunProgram(
      std::string(GEARLOOM_HOST_PROGRAM) + " " GEARLOOM_SOURCE_DIR "/scenarios/card-decompose.lua");
  ASSERT_EQ(run.status, 0) << run.output;
  // In the request line the bytes are hexadecimal: 10 is operation 16, 0a is bag cell 10 and 1e is
  // cell 30 with the charm. The nine bytes shown and the 129 zeros make up the 138 of every
  // request.
  const char* const lines[] = {
      "\nnpc service 102\nplayer Enter:48\nui OnOpenStoneDecompose (487) \"1\"\n",
      "\ndrop 1:10 on 7:4 -> 1\nui OnCheckDecompose (488) \"0, 'Decompose Charm (level 5)' \"\n"
      "DecomposeGetCost() -> 3000\nnote: charm shown: Decompose Charm (level 5), cost 3000\n",
      "\ncell 7:0: 3300500 \"Wolf Shard\"",
      "\nCountStoneDeComposeCharm() -> 2, 5\nnote: charms 2 for stone level 5\n",
      "\nDecomposeCard()\nrequest service 102: 10 01 ff 0a 01 01 ff 1e 01 (+129 zero)\n"
      "reply op 16 result 0\nmessage 20109 (decomposed)\nui OnCheckDecompose (488) \"1\"\nnote: "
      "decomposed\ncell 7:4: empty\n",
      "\nnote: closing\nDecomposeToggleStatus(0)\nplayer Leave:48\n",
  };
  EXPECT_TRUE(testing::HasLinesInOrder(run.output, lines));
}

}  // namespace
}  // namespace gearloom
