// The card-composing panel: start-up, opening against the sibling panels, placing cards by
// drop and use, the preview, the refresh event, the cell hooks and the panel's script
// functions.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>
#include <vector>

#include "CaseTrace.h"
#include "ComposeFixture.h"
#include "common/HostNames.h"

namespace gearloom {
namespace {

using testing::CardAttr;
using testing::CFakeRefine;
using testing::CFakeStoneSplit;
using testing::ComposeFixture;
using testing::ComposeImage;

constexpr const char kPath[] = "GameLogic/Gearloom/EquipCardCompose.cpp";

std::string CheckLine(int line) {
  return std::string("Assert File:") + kPath + " Line:" + std::to_string(line);
}

std::vector<std::string> LogTexts(const standin::Host& host) {
  std::vector<std::string> texts;
  for (const standin::Logger::Line& l : host.core.logger.lines) texts.push_back(l.text);
  return texts;
}

// ---- Start-up ----

TEST(CardComposeStartup, RegistersFunctionsBeforeHooksAndLoadsTenImages) {
  standin::Host host;
  IModule* module = host.BringUp(&CreateEquipCardCompose, "EquipCardCompose");
  EXPECT_TRUE(host.core.logger.lines.empty());
  std::vector<std::string> names;
  for (const standin::LuaRegistration& r : host.quorel.luaFunctions) names.push_back(r.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"lua_CardCompose_SetOpen", "lua_CardCompose_Start",
                                      "lua_CardCompose_RemoveCard", "lua_CardCompose_GetCost",
                                      "lua_CardCompose_IsIdle", "lua_CardCompose_Confirm",
                                      "lua_CardCompose_ResetPhase", "lua_CardCompose_GetInfo"}));
  std::vector<std::pair<int, int>> hooks;
  for (const standin::HookEntry& h : host.quorel.hooks) hooks.emplace_back(h.kind, h.filter);
  EXPECT_EQ(hooks, (std::vector<std::pair<int, int>>{
                       {16, 0}, {17, 7}, {10, 7}, {31, 0}, {15, 0}, {22, 57}, {22, 58}}));
  ASSERT_EQ(host.render.loads.size(), 10u);
  EXPECT_EQ(host.render.loads[0], testing::kMixedImage);
  EXPECT_EQ(host.render.loads[1], testing::kInvalidImage);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(host.render.loads[2 + i], ComposeImage(i));
  const int id = module->GetId();
  host.BringDown(module);
  EXPECT_EQ(host.render.LiveImages(), 0u);
  EXPECT_EQ(host.quorel.HookCountOf(id), 0u);
}

TEST(CardComposeStartup, MissingHostsAreReportedByTheirChecks) {
  namespace n = hostname;
  struct Case {
    std::vector<std::string> missing;
    std::vector<int> lines;
  } cases[] = {
      {{n::kTessen, n::kOblen}, {427}},  // one line for the group of eight
      {{n::kRequestBufferHostText}, {427}},
      {{n::kSkillDataHostText}, {430}},
      {{n::kLuaTableHostText, n::kCounterHostBText}, {433, 439}},
      {{n::kCounterHostAText}, {436}},
      {{n::kWardel, n::kParvet}, {}},  // not looked up
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.missing[0]);
    standin::Host host;
    for (const std::string& name : c.missing) host.Leave(name);
    IModule* module = host.BringUp(&CreateEquipCardCompose, "EquipCardCompose");
    std::vector<std::string> expected;
    for (int line : c.lines) expected.push_back(CheckLine(line));
    EXPECT_EQ(LogTexts(host), expected);
    EXPECT_EQ(host.quorel.luaFunctions.size(), 8u);
    host.BringDown(module);
  }
}

TEST(CardComposeStartup, ImagesNeedTheRenderHostButNotQuorel) {
  {
    standin::Host host;
    host.Leave(hostname::kQuorel);
    IModule* module = host.BringUp(&CreateEquipCardCompose, "EquipCardCompose");
    EXPECT_EQ(LogTexts(host), std::vector<std::string>{CheckLine(427)});
    EXPECT_TRUE(host.quorel.hooks.empty());
    EXPECT_TRUE(host.quorel.luaFunctions.empty());
    EXPECT_EQ(host.render.loads.size(), 10u);
    host.BringDown(module);
  }
  {
    standin::Host host;
    host.Leave(hostname::kRenderHostText);
    IModule* module = host.BringUp(&CreateEquipCardCompose, "EquipCardCompose");
    EXPECT_TRUE(host.render.loads.empty());
    host.BringDown(module);
  }
  {
    // Each animation image that does not load has its line; the two preview images none.
    standin::Host host;
    host.render.failLoad = true;
    IModule* module = host.BringUp(&CreateEquipCardCompose, "EquipCardCompose");
    EXPECT_EQ(LogTexts(host), std::vector<std::string>(8, CheckLine(467)));
    host.BringDown(module);
  }
}

// ---- Opening ----

class CardComposePanel : public ComposeFixture {};

TEST_F(CardComposePanel, OpensIntoStateFiveWithAClearGrid) {
  // Opened again while a run is under way, over a grid the host filled.
  FourIdentical();
  Lua("lua_CardCompose_Start()");
  ASSERT_EQ(m->GetRun().phase, 1);
  host.tessen.AddItem(7, 5, kCard);
  host.actors.player.states.calls.clear();
  host.quorel.events.clear();
  m->OpenPanel(2);
  EXPECT_TRUE(m->IsOpen());
  EXPECT_EQ(compose::StateProbe::DialogOf(*m).mode, 2);
  EXPECT_EQ(m->GetRun().phase, 0);
  EXPECT_EQ(Grid()->HasItems(), 0);
  EXPECT_EQ(host.actors.player.states.calls, std::vector<std::string>{"Enter:5"});
  EXPECT_EQ(EventTexts(68), std::vector<std::string>{"1"});
  // Other host code reaches it through its interface.
  EXPECT_TRUE(dynamic_cast<IEquipCardCompose*>(module)->IsOpen());
}

// The work grid is the other panels' too: with the panel closed, removing a card leaves the
// cells another panel shows.
TEST_F(CardComposePanel, RemovingACardWithThePanelClosedLeavesTheGrid) {
  host.tessen.AddItem(7, 0, kCard);
  Lua("lua_CardCompose_RemoveCard(0)");
  EXPECT_NE(Grid()->GetItem(0), nullptr);
}

TEST_F(CardComposePanel, RefusalsOfTheOpening) {
  CFakeStoneSplit split;
  CFakeRefine refine;
  host.Provide("StoneSplit", &split);
  host.Provide("EquipRefine", &refine);
  const std::string busyTip = TheHeaderConstants().cardComposeTip;
  const std::string stateTip = "You cannot compose cards now.";
  struct Case {
    const char* what;
    bool player, splitOpen, refineOpen, stateRefused;
    std::vector<std::string> tips;
    int mode;  // the mode afterwards (it was 7)
  } cases[] = {
      {"no player", false, true, false, false, {}, 7},
      {"stone split open", true, true, false, false, {busyTip}, 7},
      {"refine open", true, false, true, false, {busyTip}, 7},
      {"state refused", true, false, false, true, {stateTip}, 3},
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.what);
    // A refused state leaves the mode it was asked for.
    host.actors.hasPlayer = true;
    split.opened = refine.opened = false;
    host.actors.player.states.refused = {5};
    m->OpenPanel(7);
    host.tip.tips.clear();
    host.actors.hasPlayer = c.player;
    split.opened = c.splitOpen;
    refine.opened = c.refineOpen;
    host.actors.player.states.refused = c.stateRefused ? std::vector<int>{5} : std::vector<int>{};
    m->OpenPanel(3);
    EXPECT_FALSE(m->IsOpen());
    EXPECT_EQ(compose::StateProbe::DialogOf(*m).mode, c.mode);
    EXPECT_EQ(host.tip.tips, c.tips);
    EXPECT_TRUE(host.actors.player.states.calls.empty());
  }
  EXPECT_TRUE(EventTexts(68).empty());
}

TEST_F(CardComposePanel, ASiblingNameHeldByAnotherKindOfModuleDoesNotRefuse) {
  CFakeRefine notASplit;
  notASplit.opened = true;
  host.Provide("StoneSplit", &notASplit);
  m->OpenPanel(0);
  EXPECT_TRUE(m->IsOpen());
}

// ---- Placing cards ----

TEST_F(CardComposePanel, PlacingByDropAndByUse) {
  AddCardTemplate(7001, 3, 1, /*cls=*/0, /*cardKind=*/51);
  AddCardTemplate(7002, 9, 1);
  AddCardTemplate(7003, 4, 1, /*cls=*/2);
  host.tessen.AddTemplate(standin::TemplateBuilder(7004, 2));
  AddCard(20, {}, 0, 1, 7001);
  AddCard(21, {}, 0, 1, 7002);
  AddCard(22, {}, 0, 1, 7003);
  host.tessen.AddItem(1, 23, 7004);
  AddCard(24).SetProp(4, 1);  // its one unit is locked
  AddCard(25);
  host.tessen.AddItem(3, 4, kCard);
  m->OpenPanel(0);
  struct Case {
    const char* what;
    int container, cell;
    int drop, use;  // results
    std::vector<int> messages;
  } cases[] = {
      {"not a card", 1, 23, 1, 1, {20116, 20116}}, {"card kind 51", 1, 20, 1, 1, {20036, 20036}},
      {"level 9", 1, 21, 1, 1, {20157, 20157}},    {"class byte", 1, 22, 1, 1, {20118, 20118}},
      {"locked stack", 1, 24, 0, 0, {}},           {"empty bag cell", 1, 60, 0, 0, {}},
      {"outside the bag", 3, 4, 0, 0, {}},
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.what);
    host.oblen.messages.clear();
    EXPECT_EQ(host.quorel.PlayDrop(c.container, c.cell, 7, 1), c.drop);
    EXPECT_EQ(host.quorel.PlayCellUse(c.container, c.cell), c.use);
    EXPECT_EQ(host.oblen.messages, c.messages);
    EXPECT_EQ(Grid()->HasItems(), 0);
  }
  // A cell outside the grid makes no copy the grid would refuse.
  const size_t made = host.tessen.created.size();
  for (int cell : {-14, 16}) {
    CASE_TRACE(cell);
    host.quorel.PlayDrop(1, 25, 7, cell);
    EXPECT_EQ(host.tessen.created.size(), made);
  }
  // The result cell takes nothing; another grid cell does.
  EXPECT_EQ(host.quorel.PlayDrop(1, 25, 7, 4), 0);
  EXPECT_EQ(host.quorel.PlayDrop(1, 25, 6, 1), 0);
  EXPECT_EQ(host.quorel.PlayDrop(1, 25, 7, 2), 1);
  IItemObject* copy = Grid()->GetItem(2);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetKind(), 0);
  EXPECT_EQ(copy->GetTemplateId(), kCard);
  EXPECT_EQ(copy->GetView()->GetCell(), 25);
  // Using a card fills the first empty card cell, until all four are full.
  for (int expected : {0, 1, 3}) {
    EXPECT_EQ(host.quorel.PlayCellUse(1, 25), 1);
    EXPECT_NE(Grid()->GetItem(expected), nullptr) << expected;
  }
  EXPECT_EQ(host.quorel.PlayCellUse(1, 25), 0);
  // Closed, both are passed on.
  Lua("lua_CardCompose_SetOpen(0)");
  EXPECT_EQ(host.quorel.PlayDrop(1, 25, 7, 0), 0);
  EXPECT_EQ(host.quorel.PlayCellUse(1, 25), 0);
  EXPECT_EQ(host.quorel.Fire(kHookCellDrop, 7, nullptr), 1);
  EXPECT_EQ(host.quorel.Fire(kHookCellUse, 1, nullptr), 0);
}

// With the client's locking, a stack of three fills three cells and the fourth unit is
// passed on without a word.
TEST_F(CardComposePanel, AStackOfThreeFillsThreeCells) {
  host.tessen.copiesLockUnits = true;
  AddCard(10, {CardAttr(3, 1, 40)}, 0, 3);
  m->OpenPanel(0);
  EXPECT_EQ(host.quorel.PlayDrop(1, 10, 7, 0), 1);
  EXPECT_EQ(host.quorel.PlayCellUse(1, 10), 1);
  EXPECT_EQ(host.quorel.PlayCellUse(1, 10), 1);
  EXPECT_EQ(host.quorel.PlayCellUse(1, 10), 0);
  EXPECT_EQ(host.quorel.PlayDrop(1, 10, 7, 3), 0);
  EXPECT_EQ(Grid()->GetItem(3), nullptr);
  EXPECT_TRUE(host.oblen.messages.empty());
  // Taking one back frees a unit.
  Lua("lua_CardCompose_RemoveCard(1)");
  EXPECT_EQ(host.quorel.PlayCellUse(1, 10), 1);
}

// ---- The preview ----

TEST_F(CardComposePanel, ComparesTheAttributesOfTheFourCards) {
  const uint32_t a = CardAttr(3, 1, 40), b = CardAttr(9, 2, 15), a2 = CardAttr(3, 1, 41);
  const uint32_t aOtherType = CardAttr(3, 2, 40);
  struct Case {
    const char* what;
    std::vector<uint32_t> first, others;
    int type;
  } cases[] = {
      {"the same set in another order", {a, b}, {b, a}, 1},
      {"one value differs", {a, b}, {a2, b}, 2},
      {"one type differs", {a}, {aOtherType}, 2},
      {"an extra attribute", {a}, {a, b}, 2},
      {"only the first of an id is compared", {a, a, b}, {a, b, b}, 1},
      {"a second of an id with another value", {a, a2}, {a, a}, 2},
      {"no attributes", {}, {}, 1},
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.what);
    Grid()->ClearAll();
    AddCard(10, c.first);
    for (int i = 1; i < 4; ++i) AddCard(10 + i, c.others);
    PlaceFour();
    EXPECT_EQ(compose::StateProbe::DialogOf(*m).previewType, c.type);
  }
}

TEST_F(CardComposePanel, IncompleteOrUnevenSetsAreInvalid) {
  AddCardTemplate(7010, 4, 310052);
  for (int c = 0; c < 3; ++c) AddCard(10 + c);
  AddCard(13, {CardAttr(3, 1, 40)}, 0, 1, 7010);
  m->OpenPanel(0);
  for (int c = 0; c < 3; ++c) host.quorel.PlayDrop(1, 10 + c, 7, c);
  EXPECT_EQ(compose::StateProbe::DialogOf(*m).previewType, 3);
  host.quorel.PlayDrop(1, 13, 7, 3);
  EXPECT_EQ(compose::StateProbe::DialogOf(*m).previewType, 3);  // levels 5 and 4
  EXPECT_EQ(Call("lua_CardCompose_GetCost"), 0);
}

TEST_F(CardComposePanel, PreviewKeyFromTheLastBoundCard) {
  AddCardTemplate(7020, kLevel, 400001);  // another preview base for card 3
  host.tessen.AddTemplate(standin::TemplateBuilder(4000011, 7).Name("Bound preview"));
  host.cadrix.Table(10).Add(standin::KeyedRow(4000011, 8));
  AddCard(10);
  AddCard(11, {CardAttr(3, 1, 40)}, 1);
  AddCard(12);
  AddCard(13, {CardAttr(3, 1, 40)}, 2, 1, 7020);  // any non-zero byte is bound
  PlaceFour();
  ASSERT_EQ(compose::StateProbe::DialogOf(*m).previewType, 1);
  ASSERT_NE(compose::StateProbe::PreviewItemOf(*m), nullptr);
  EXPECT_EQ(compose::StateProbe::PreviewItemOf(*m)->GetTemplateId(), 4000011);
  // It carries the key card's state.
  EXPECT_EQ(compose::StateProbe::PreviewItemOf(*m)->GetState()[15], 2);

  // Unbound: card 0's base times ten, and the previous preview is released.
  IItemObject* before = compose::StateProbe::PreviewItemOf(*m);
  for (int c = 0; c < 4; ++c) Lua("lua_CardCompose_RemoveCard(" + std::to_string(c) + ")");
  host.tessen.ContainerAt(1)->cells[11]->state[ItemStateAt::kBound] = 0;
  host.tessen.ContainerAt(1)->cells[13]->state[ItemStateAt::kBound] = 0;
  for (int c = 0; c < 4; ++c) host.quorel.PlayDrop(1, 10 + c, 7, c);
  ASSERT_NE(compose::StateProbe::PreviewItemOf(*m), nullptr);
  EXPECT_EQ(compose::StateProbe::PreviewItemOf(*m)->GetTemplateId(), kPreview);
  EXPECT_GT(static_cast<standin::ItemObject*>(before)->releases, 0);
}

TEST_F(CardComposePanel, WithoutAPreviewRowTheResultCellShowsNothing) {
  host.cadrix.Table(10).rows.clear();
  FourIdentical();
  EXPECT_EQ(compose::StateProbe::DialogOf(*m).previewType, 1);
  EXPECT_EQ(compose::StateProbe::PreviewItemOf(*m), nullptr);
  host.tessen.itemDraws.clear();
  EXPECT_EQ(host.quorel.PlayDraw(7, 4), 1);
  EXPECT_TRUE(host.tessen.itemDraws.empty());
  EXPECT_TRUE(host.render.draws.empty());
  std::string text;
  host.quorel.PlayTooltip(7, 4, &text);
  EXPECT_EQ(text, "The card these four make");
}

// A count byte of 255 would read 1020 bytes from byte 23 of the 257: only the 58 attributes
// inside the state are compared (a read past it fails under the address sanitizer).
TEST_F(CardComposePanel, AnAttributeCountBeyondTheStateReadsOnlyTheState) {
  std::vector<uint32_t> attrs(58, CardAttr(3, 1, 40));
  for (int c = 0; c < 4; ++c) AddCard(10 + c, attrs).state[ItemStateAt::kCardAttrCount] = 255;
  PlaceFour();
  EXPECT_EQ(compose::StateProbe::DialogOf(*m).previewType, 1);
  // The last attribute inside the state still counts.
  host.tessen.ContainerAt(1)->cells[13]->state[ItemStateAt::kCardAttrs + 4 * 57 + 3] = 9;
  Lua("lua_CardCompose_RemoveCard(3)");
  host.quorel.PlayDrop(1, 13, 7, 3);
  EXPECT_EQ(compose::StateProbe::DialogOf(*m).previewType, 2);
  const uint8_t* states[4];
  std::vector<uint8_t> full(257, 0);
  full[22] = 255;
  for (const uint8_t*& s : states) s = full.data();
  EXPECT_TRUE(compose::CardsIdentical(states));
}

// ---- Refresh ----

TEST_F(CardComposePanel, RefreshWithACharm) {
  AddCharm(30, 1, 1);  // a bound one, then an unbound one, which is taken first
  AddCharm(31, 2);
  AddCard(10, {CardAttr(3, 1, 40)}, 1);
  for (int c = 1; c < 4; ++c) AddCard(10 + c);
  m->OpenPanel(0);
  for (int c = 0; c < 3; ++c) host.quorel.PlayDrop(1, 10 + c, 7, c);
  EXPECT_EQ(EventTexts(69).back(), "0, 0, 0, 0");
  EXPECT_EQ(Grid()->GetItem(5), nullptr);
  host.quorel.PlayDrop(1, 13, 7, 3);
  EXPECT_EQ(EventTexts(69).back(), "1, 3, 1, 'Compose Charm'");
  IItemObject* charm = Grid()->GetItem(5);
  ASSERT_NE(charm, nullptr);
  EXPECT_EQ(charm->GetKind(), 0);
  EXPECT_EQ(charm->GetView()->GetCell(), 31);
  EXPECT_EQ(Call("lua_CardCompose_GetCost"), 2000);
  // After an inventory change and after a compose reply the bound count is 0.
  EXPECT_EQ(Send(InventoryChanged), 0);
  EXPECT_EQ(EventTexts(69).back(), "1, 3, 0, 'Compose Charm'");
  // The reply comes while the run waits for it.
  Lua("lua_CardCompose_Start()");
  for (int phase : {1, 2, 3}) DrawThrough(phase);
  ASSERT_EQ(m->GetRun().phase, 4);
  EXPECT_EQ(Reply(0), 1);
  EXPECT_EQ(EventTexts(69).back(), "1, 3, 0, 'Compose Charm'");
  EXPECT_EQ(compose::StateProbe::DialogOf(*m).previewType, 0);
}

TEST_F(CardComposePanel, RefreshWithoutACharmShowsTheCharmOfTheLevel) {
  AddCardTemplate(7030, kLevel, 1);
  AddCard(10);
  AddCard(11, {CardAttr(4, 1, 40)});  // mixed cards show the charm too
  AddCard(12);
  AddCard(13, {CardAttr(3, 1, 40)}, 0, 1, 7030);
  PlaceFour();
  EXPECT_EQ(compose::StateProbe::DialogOf(*m).previewType, 2);
  EXPECT_EQ(EventTexts(69).back(), "0, 0, 0, 'Charm Shown'");
  IItemObject* shown = Grid()->GetItem(5);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetTemplateId(), kCharmDisplay);
  // Removing the charm cell is undone by the refresh that follows.
  Lua("lua_CardCompose_RemoveCard(5)");
  ASSERT_NE(Grid()->GetItem(5), nullptr);
  EXPECT_EQ(Grid()->GetItem(5)->GetTemplateId(), kCharmDisplay);
  // Three cards: the charm cell is emptied.
  Lua("lua_CardCompose_RemoveCard(0)");
  EXPECT_EQ(Grid()->GetItem(5), nullptr);
  EXPECT_EQ(EventTexts(69).back(), "0, 0, 0, 0");
}

// The name is cut to 49 bytes, before a double-byte character that would be split, and is
// escaped inside its quotes.
TEST_F(CardComposePanel, TheCharmNameIsCutOnACharacterAndEscaped) {
  const std::string longName = std::string(48, 'a') + "\xD6\xD0" + "tail";
  host.tessen.AddTemplate(
      standin::TemplateBuilder(kCharm, 1).Name(longName).Level(kLevel).Subtype(112));
  AddCharm(30);
  FourIdentical();
  EXPECT_EQ(EventTexts(69).back(), "1, 1, 0, '" + std::string(48, 'a') + "'");
  host.tessen.AddTemplate(
      standin::TemplateBuilder(kCharm, 1).Name("it's").Level(kLevel).Subtype(112));
  Send(InventoryChanged);
  EXPECT_EQ(EventTexts(69).back(), "1, 1, 0, 'it\\'s'");
}

// ---- Cell hooks ----

TEST_F(CardComposePanel, CellStateOnlyWhileOpen) {
  const standin::CellState closed = host.quorel.PlayCellState(7, 0, {0, 9, 9, 9, 9});
  EXPECT_EQ(closed.result, 0);
  EXPECT_EQ(closed.flag25, 9);
  m->OpenPanel(0);
  const standin::CellState open = host.quorel.PlayCellState(7, 3, {0, 9, 9, 9, 9});
  EXPECT_EQ(open.result, 1);
  EXPECT_EQ(open.flag24, 9);
  EXPECT_EQ(open.flag25, 1);
  EXPECT_EQ(open.flag26, 0);
  EXPECT_EQ(open.flag28, 1);
}

TEST_F(CardComposePanel, TheResultCellDrawsThePreviewOrACentredImage) {
  FourIdentical();
  host.tessen.itemDraws.clear();
  EXPECT_EQ(host.quorel.PlayDraw(7, 4, {10, 20, 32, 32}), 1);
  ASSERT_EQ(host.tessen.itemDraws.size(), 1u);
  EXPECT_EQ(host.tessen.itemDraws[0].x, 10);
  // Mixed: 21 x 21 in 32 x 32, the odd difference truncated; invalid: 35 x 9, wider than the
  // cell, the negative half truncated toward zero.
  AddCard(14, {CardAttr(4, 1, 40)});
  host.quorel.PlayDrop(1, 14, 7, 3);
  ASSERT_EQ(compose::StateProbe::DialogOf(*m).previewType, 2);
  EXPECT_EQ(host.quorel.PlayDraw(7, 4, {10, 20, 32, 32}), 1);
  Lua("lua_CardCompose_RemoveCard(3)");
  ASSERT_EQ(compose::StateProbe::DialogOf(*m).previewType, 3);
  EXPECT_EQ(host.quorel.PlayDraw(7, 4, {10, 20, 32, 32}), 1);
  ASSERT_EQ(host.render.draws.size(), 2u);
  EXPECT_EQ(host.render.draws[0].path, testing::kMixedImage);
  EXPECT_EQ(host.render.draws[0].x, 15);
  EXPECT_EQ(host.render.draws[0].y, 25);
  EXPECT_EQ(host.render.draws[1].path, testing::kInvalidImage);
  EXPECT_EQ(host.render.draws[1].x, 9);
  EXPECT_EQ(host.render.draws[1].y, 31);
  // A card cell draws its card and passes on; an empty one passes on; another container too.
  EXPECT_EQ(host.quorel.PlayDraw(7, 0), 0);
  EXPECT_EQ(host.tessen.itemDraws.size(), 2u);
  EXPECT_EQ(host.quorel.PlayDraw(7, 6), 0);
  EXPECT_EQ(host.quorel.Fire(kHookCellDraw, 7, nullptr), 0);
  // In the outro after a success the result cell shows the first card; the cards are hidden.
  host.quorel.PlayDrop(1, 13, 7, 3);
  Lua("lua_CardCompose_Start()");
  for (int phase : {1, 2, 3}) DrawThrough(phase);
  EXPECT_EQ(Reply(0), 1);
  DrawThrough(5);
  ASSERT_EQ(m->GetRun().phase, 6);
  ASSERT_TRUE(m->GetRun().success);
  EXPECT_EQ(host.quorel.PlayDraw(7, 0), 0);
  EXPECT_EQ(host.tessen.itemDraws.size(), 2u);
  EXPECT_EQ(host.quorel.PlayDraw(7, 4, {50, 60, 32, 32}), 1);
  ASSERT_EQ(host.tessen.itemDraws.size(), 3u);
  EXPECT_EQ(host.tessen.itemDraws[2].cell, 0);
  EXPECT_EQ(host.tessen.itemDraws[2].x, 50);
}

TEST_F(CardComposePanel, TooltipsByPreviewType) {
  std::string text;
  EXPECT_EQ(host.quorel.PlayTooltip(7, 4, &text), 0);  // closed
  for (int c = 0; c < 4; ++c) AddCard(10 + c);
  m->OpenPanel(0);
  host.quorel.PlayDrop(1, 10, 7, 0);
  static_cast<standin::ItemObject*>(Grid()->GetItem(0))->traits.tooltip = std::string(2000, 'w');
  EXPECT_EQ(host.quorel.PlayTooltip(7, 0, &text), 1);
  EXPECT_EQ(text, std::string(1024, 'w'));
  EXPECT_EQ(host.quorel.PlayTooltip(7, 4, &text), 1);
  EXPECT_EQ(text, "Put in four cards of one level");
  for (int c = 1; c < 4; ++c) host.quorel.PlayDrop(1, 10 + c, 7, c);
  // Type 1: the preview card's own tooltip over the stored text.
  static_cast<standin::ItemObject*>(compose::StateProbe::PreviewItemOf(*m))->traits.tooltip =
      "Greater Wolf, 80";
  host.quorel.PlayTooltip(7, 4, &text);
  EXPECT_EQ(text, "Greater Wolf, 80");
  AddCard(14, {CardAttr(4, 1, 40)});
  host.quorel.PlayDrop(1, 14, 7, 3);
  ASSERT_EQ(compose::StateProbe::DialogOf(*m).previewType, 2);
  host.quorel.PlayTooltip(7, 4, &text);
  EXPECT_EQ(text, "Makes one card of level 6");
  EXPECT_EQ(Reply(0), 1);  // a compose reply leaves no preview
  ASSERT_EQ(compose::StateProbe::DialogOf(*m).previewType, 0);
  EXPECT_EQ(host.quorel.PlayTooltip(7, 4, &text), 1);
  EXPECT_EQ(text, "");
  EXPECT_EQ(host.quorel.PlayTooltip(7, 6, &text), 1);
  EXPECT_EQ(text, "");
}

// ---- Script functions of the panel ----

// Released with the panel open, the module closes it as the script would.
TEST_F(CardComposePanel, ReleasedOpenItClosesThePanel) {
  FourIdentical();
  ASSERT_NE(Grid()->HasItems(), 0);
  host.actors.player.states.calls.clear();
  BringDownModule();
  EXPECT_EQ(Grid()->HasItems(), 0);
  EXPECT_EQ(host.actors.player.states.calls, std::vector<std::string>{"Leave:5"});
}

TEST_F(CardComposePanel, SetOpenClearsTheGridAndLeavesTheStateOnClosing) {
  FourIdentical();
  Lua("lua_CardCompose_Start()");
  for (int phase : {1, 2, 3}) DrawThrough(phase);
  EXPECT_EQ(Lua("lua_CardCompose_SetOpen(0)"), "");
  EXPECT_FALSE(m->IsOpen());
  EXPECT_EQ(Grid()->HasItems(), 0);
  EXPECT_EQ(host.actors.player.states.calls, (std::vector<std::string>{"Enter:5", "Leave:5"}));
  ASSERT_EQ(m->GetRun().phase, 4);
  EXPECT_EQ(Lua("lua_CardCompose_SetOpen(1)"), "");
  EXPECT_TRUE(m->IsOpen());
  EXPECT_EQ(m->GetRun().phase, 4);  // neither the state nor the phase is touched
  EXPECT_EQ(host.actors.player.states.calls.size(), 2u);
}

// Only cells 0 to 5 are the panel's: another number never reaches the host's container.
TEST_F(CardComposePanel, RemoveCardTakesOnlyThePanelsCells) {
  FourIdentical();
  IItemObject* other = host.tessen.CreateItem(0, kCard);
  Grid()->PutItem(9, other, 1);
  const size_t events = EventTexts(69).size();
  for (const char* cell : {"9", "-1", "6", "1e10", "-1e10", "4"}) {
    CASE_TRACE(cell);
    EXPECT_EQ(Lua(std::string("lua_CardCompose_RemoveCard(") + cell + ")"), "");
  }
  EXPECT_EQ(Grid()->GetItem(9), other);
  EXPECT_EQ(EventTexts(69).size(), events);
  EXPECT_EQ(Lua("lua_CardCompose_RemoveCard(2.7)"), "");
  EXPECT_EQ(Grid()->GetItem(2), nullptr);
  EXPECT_EQ(EventTexts(69).size(), events + 1);
}

TEST_F(CardComposePanel, WithoutTheItemSystemTheGridIsLogged) {
  host.Leave(hostname::kTessen);
  host.BringDown(module);
  module = host.BringUp(&CreateEquipCardCompose, "EquipCardCompose");
  m = CSingleton<CEquipCardCompose>::m_pSingleton;
  host.core.logger.lines.clear();
  m->OpenPanel(0);
  EXPECT_TRUE(m->IsOpen());
  // GBK: 获取物品管理模块失败！
  EXPECT_EQ(LogTexts(host), std::vector<std::string>{
                                "\xBB\xF1\xC8\xA1\xCE\xEF\xC6\xB7\xB9\xDC\xC0\xED\xC4\xA3\xBF\xE9"
                                "\xCA\xA7\xB0\xDC\xA3\xA1"});
  EXPECT_EQ(host.core.logger.lines[0].channel, "MirevaleLog");
  Send(InventoryChanged);
  EXPECT_TRUE(EventTexts(69).empty());
  EXPECT_EQ(compose::StateProbe::DialogOf(*m).previewType, 0);
}

}  // namespace
}  // namespace gearloom
