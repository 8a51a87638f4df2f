// The socketing panel: start-up, carrying a gem, the mouse rule, the use checks and their
// refusals, box 24, placing and refreshing, the cell hooks and the scenario.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "BesetFixture.h"
#include "CaseTrace.h"
#include "TestSupport.h"
#include "common/HostNames.h"
#include "gearloom/modules/IEquipCardDecompose.h"
#include "modules/gems/EquipCardCompose.h"

namespace gearloom {
namespace {

using testing::BesetFixture;

// GBK: 物品已经过期，不能进行宝石镶嵌
const char kExpiredText[] =
    "\xCE\xEF\xC6\xB7\xD2\xD1\xBE\xAD\xB9\xFD\xC6\xDA\xA3\xAC\xB2\xBB\xC4\xDC\xBD\xF8\xD0\xD0\xB1"
    "\xA6\xCA\xAF\xCF\xE2\xC7\xB6";
// GBK: 此装备为不可修理装备，要进行精炼请确认。
const char kBoxText[] =
    "\xB4\xCB\xD7\xB0\xB1\xB8\xCE\xAA\xB2\xBB\xBF\xC9\xD0\xDE\xC0\xED\xD7\xB0\xB1\xB8\xA3\xAC\xD2"
    "\xAA\xBD\xF8\xD0\xD0\xBE\xAB\xC1\xB6\xC7\xEB\xC8\xB7\xC8\xCF\xA1\xA3";

// A sibling panel whose open state the test sets through a plain field.
// OpeningPreparesWithoutOpening provides it under the host name EquipCardDecompose, so the
// module's test for another open panel can be switched on and off without a real one.
class CFakeDecompose final : public TModule<CFakeDecompose, IEquipCardDecompose> {
 public:
  static const EventMapEntry<CFakeDecompose> kEventMap[];
  void OpenPanel() override {}
  bool IsOpen() override { return opened; }
  bool opened = false;
};
// The class declares this array without a bound, so this definition gives it its size: one
// value-initialised entry that names no handler.
const EventMapEntry<CFakeDecompose> CFakeDecompose::kEventMap[] = {{}};

// ---- Start-up ----

TEST(BesetStartup, RegistersSevenHooksThenSixFunctions) {
  standin::Host host;
  IModule* module = host.BringUp(&CreateEquipBeset, "EquipBeset");
  // An empty log means start-up found the hosts it tests for. The missing-host cases further down
  // expect a line here.
  EXPECT_TRUE(host.core.logger.lines.empty());
  std::vector<std::pair<int, int>> hooks;
  // The pairs keep the order of registration, and the whole vector is compared, so an added,
  // dropped or reordered hook fails the test.
  for (const standin::HookEntry& h : host.quorel.hooks) hooks.emplace_back(h.kind, h.filter);
  EXPECT_EQ(hooks, (std::vector<std::pair<int, int>>{
                       {10, 7}, {17, 7}, {31, 0}, {1, 0}, {14, 0}, {18, 0}, {33, 0}}));
  std::vector<std::string> names;
  for (const standin::LuaRegistration& r : host.quorel.luaFunctions) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"lua_EquipBeset_SetOpen", "lua_EquipBeset_RemoveCell",
                                             "lua_EquipBeset_DoBeset", "lua_EquipBeset_GetCost",
                                             "lua_EquipBeset_StopCarry", "BesetGetCardLevel"}));
  // The id is taken while the module is still up, because the hook count is asked for by id after
  // it has been brought down.
  const int id = module->GetId();
  host.BringDown(module);
  EXPECT_EQ(host.quorel.HookCountOf(id), 0u);
}

// Start-up without some of its hosts. Two tested hosts missing together still give one line, so
// the report is one joint test rather than one per host.
TEST(BesetStartup, MissingHostsAreReportedOnceAtLine146) {
  namespace n = hostname;
  struct Case {
    std::vector<std::string> missing;
    // Expected number of log lines: 1 for a host that start-up tests, 0 for one whose absence goes
    // unreported.
    size_t lines;
  } cases[] = {
      {{n::kTessen, n::kOblen}, 1},
      {{n::kRequestBufferHostText}, 1},
      {{n::kActorHostText}, 1},
      {{n::kCadrix}, 1},
      {{n::kTipHostText}, 0},                 // not tested
      {{n::kWardel, n::kRenderHostText}, 0},  // not looked up
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.missing[0]);
    standin::Host host;
    // The names are withdrawn before BringUp, so the module's start-up already runs without them.
    for (const std::string& name : c.missing) host.Leave(name);
    IModule* module = host.BringUp(&CreateEquipBeset, "EquipBeset");
    // Fatal on purpose: lines[0] is read next and must exist.
    ASSERT_EQ(host.core.logger.lines.size(), c.lines);
    if (c.lines == 1) {
      // The text is compared whole, path and line number included, so the module has to keep
      // reporting exactly this place.
      EXPECT_EQ(host.core.logger.lines[0].text,
                "Assert File:GameLogic/Gearloom/EquipBeset.cpp Line:146");
    }
    host.BringDown(module);
  }
}

TEST(BesetStartup, WithoutQuorelNothingIsRegistered) {
  standin::Host host;
  host.Leave(hostname::kQuorel);
  IModule* module = host.BringUp(&CreateEquipBeset, "EquipBeset");
  EXPECT_TRUE(host.quorel.hooks.empty());
  EXPECT_TRUE(host.quorel.luaFunctions.empty());
  // Bringing down must also work when start-up registered nothing.
  host.BringDown(module);
}

// ---- Carrying ----

TEST_F(BesetFixture, PickingCarriesOnlyAnUnlockedBagGemWhileNoPanelIsOpen) {
  // One pick per row. A result of 1 means that the module took the gem up and set the carry
  // cursor; 0 means that it left the pick alone.
  struct Case {
    const char* name;
    int container, cell;
    bool lockAll, besetOpen, composeOpen;
    int result;
  } cases[] = {
      {"bag gem", 1, kGemCell, false, false, false, 1},
      {"every unit locked", 1, kGemCell, true, false, false, 0},
      {"outside the bag", 2, 4, false, false, false, 0},
      {"not a gem", 1, kEquipCell, false, false, false, 0},
      {"empty cell", 1, 40, false, false, false, 0},
      {"socketing open", 1, kGemCell, false, true, false, 0},
      {"composing open", 1, kGemCell, false, false, true, 0},
  };
  // Gives the "not a gem" row a real item in cell 6, so that row differs from the empty cell.
  AddHelmet();
  // The composing module has to be up before the loop, because its singleton is used to open that
  // panel.
  IModule* compose = host.BringUp(&CreateEquipCardCompose, "EquipCardCompose");
  for (const Case& c : cases) {
    CASE_TRACE(c.name);
    // A real ruby outside the bag: the container alone must be the reason for the refusal.
    host.tessen.AddItem(2, 4, kRuby);
    AddGem().SetProp(4, c.lockAll ? 1 : 0);
    // Cleared before the two script calls below, so the exact comparison also shows that neither
    // of them touches the cursor.
    host.quorel.cursorCalls.clear();
    // The first row leaves the gem carried, and a pick during carrying returns 0. Without this
    // stop the following row could be refused for the wrong reason.
    Lua("lua_EquipBeset_StopCarry()");
    // Run for both values: the 0 also closes the panel that the "socketing open" row left open, so
    // that the last row tests composing alone.
    Lua(std::string("lua_EquipBeset_SetOpen(") + (c.besetOpen ? "1" : "0") + ")");
    if (c.composeOpen) CSingleton<CEquipCardCompose>::m_pSingleton->OpenPanel(0);
    EXPECT_EQ(Pick(c.container, c.cell), c.result);
    EXPECT_EQ(m->IsCarrying(), c.result == 1);
    EXPECT_EQ(host.quorel.cursorCalls, c.result == 1 ? std::vector<std::string>{"Set:Cursor_Carry"}
                                                     : std::vector<std::string>{});
    if (c.composeOpen) Lua("lua_CardCompose_SetOpen(0)");
  }
  host.BringDown(compose);
}

// A pick while carrying is not a new carry: it returns 0 and drops the carrying state. The rest of
// the test goes through the other two ways out, the cancel event and the script function.
TEST_F(BesetFixture, ASecondPickEndsTheCarryingAndGoesToTheHost) {
  AddGem();
  AddHelmet();
  ASSERT_EQ(Pick(1, kGemCell), 1);
  EXPECT_EQ(Pick(1, kEquipCell), 0);
  EXPECT_FALSE(m->IsCarrying());
  EXPECT_EQ(Pick(1, kGemCell), 1);  // and the next pick carries again
  Send(PickCancelled);
  EXPECT_FALSE(m->IsCarrying());
  Pick(1, kGemCell);
  Lua("lua_EquipBeset_StopCarry()");
  EXPECT_FALSE(m->IsCarrying());
}

// The module measures from the first mouse position it gets, not from where the pick happened. The
// answers pin the limit between two truncated distances: 5 is too near, 6 is far enough.
TEST_F(BesetFixture, TheCursorFollowsOnlyMovesFarFromTheFirstPositionEverSeen) {
  AddGem();
  EXPECT_EQ(Mouse(100, 100), 0);  // the origin, though nothing is carried yet
  Pick(1, kGemCell);
  // Drops the cursor call made by the pick itself, so the empty list below speaks for the near
  // move alone.
  host.quorel.cursorCalls.clear();
  EXPECT_EQ(Mouse(104, 103), 0);  // distance 5
  EXPECT_TRUE(host.quorel.cursorCalls.empty());
  // Offsets 5 and 4 from (100, 100): 25 + 16 = 41, whose root is about 6.4. Truncation gives 6,
  // and the cursor is set again.
  EXPECT_EQ(Mouse(105, 104), 1);  // 6.4, truncated 6
  EXPECT_EQ(host.quorel.cursorCalls, std::vector<std::string>{"Set:Cursor_Carry"});
  EXPECT_EQ(Mouse(101, 101), 0);  // still measured from the first position
  Send(PickCancelled);
  // About 141 away from the first position, so distance would allow it; the answer is 0 because
  // the carrying has ended.
  EXPECT_EQ(Mouse(200, 200), 0);
}

TEST_F(BesetFixture, FarMovesOfSixteenBitCoordinatesDoNotOverflow) {
  AddGem();
  // Makes (0, 0) the first position, so the coordinates below are the offsets themselves.
  Mouse(0, 0);
  Pick(1, kGemCell);
  // 46341 squared is past the int range; both squared more so.
  EXPECT_EQ(Mouse(46341, 0), 1);
  // The two squares add up to 8589672450, which does not fit even an unsigned 32-bit integer, so
  // the sum needs a wider type.
  EXPECT_EQ(Mouse(65535, 65535), 1);
}

TEST_F(BesetFixture, CursorHooksAnswerOnlyWhileCarrying) {
  AddGem();
  AddHelmet();
  uint8_t flag = 0;
  EXPECT_EQ(host.quorel.PlayCursorQuery(&flag), 0);
  // A query that is not answered must leave the caller's flag as it was.
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(host.quorel.PlayMouseEnter(1, kEquipCell), 0);
  Pick(1, kGemCell);
  host.quorel.cursorCalls.clear();
  // While carrying, the query both returns 1 and sets the flag.
  EXPECT_EQ(host.quorel.PlayCursorQuery(&flag), 1);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(host.quorel.PlayMouseEnter(1, 30), 0);  // an empty cell
  EXPECT_EQ(host.quorel.PlayMouseEnter(1, kEquipCell), 1);
  // Returns 0 even while carrying, unlike the mouse-enter hook on the same cell.
  EXPECT_EQ(host.quorel.PlayCell14(1, kEquipCell), 0);
  EXPECT_EQ(host.quorel.cursorCalls,
            (std::vector<std::string>{"Hook:Cursor_Carry", "Restore", "Restore"}));
}

// ---- Using the gem ----

TEST_F(BesetFixture, UsesAreRoutedByContainerAndKindAndKeepTheGemCarried) {
  // Each row returns 1, even the shortcut bar, where nothing is shown: a use of the carried gem
  // counts as handled whether or not it leads anywhere.
  struct Case {
    const char* name;
    int container, cell;
    bool composeOpen;
    std::vector<int> messages;
  } cases[] = {
      {"bag item not equipment", 1, 7, false, {20031}},
      {"the same with composing open", 1, 7, true, {20155}},
      {"worn equipment", 3, 2, false, {20148}},
      {"shortcut bar", 2, 1, false, {}},
  };
  AddGem();
  AddHelmet();
  host.tessen.AddItem(1, 7, kSapphire);
  // The same helmet template goes into containers 3 and 2, so the different outcomes come from the
  // container and not from the item.
  host.tessen.AddItem(3, 2, kHelmet);
  host.tessen.AddItem(2, 1, kHelmet);
  IModule* compose = host.BringUp(&CreateEquipCardCompose, "EquipCardCompose");
  for (const Case& c : cases) {
    CASE_TRACE(c.name);
    host.oblen.messages.clear();
    Pick(1, kGemCell);
    // Opened after the pick, because a pick with composing open is refused and there would be no
    // gem to use.
    if (c.composeOpen) CSingleton<CEquipCardCompose>::m_pSingleton->OpenPanel(0);
    host.quorel.cursorCalls.clear();
    EXPECT_EQ(UseOn(c.container, c.cell), 1);
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_EQ(host.quorel.cursorCalls, std::vector<std::string>{"Restore"});
    EXPECT_TRUE(m->IsCarrying());
    EXPECT_FALSE(m->IsOpen());
    // Handling the use did not end the carrying, so it is cancelled here; otherwise the next row's
    // pick would end it instead of starting one.
    Send(PickCancelled);
    // Left open, the panel would make the pick of the "worn equipment" row fail.
    if (c.composeOpen) Lua("lua_CardCompose_SetOpen(0)");
  }
  host.BringDown(compose);
}

TEST_F(BesetFixture, OnlyACarriedGemInHandIsHandled) {
  AddGem();
  AddHelmet();
  // handItem is the item that UseOn sends as the one in hand. Setting it directly puts the ruby
  // there without the module having seen a pick.
  handItem = host.tessen.GetItemAt(1, kGemCell);
  EXPECT_EQ(UseOn(1, kEquipCell), 0);  // not carrying
  Pick(1, kGemCell);
  // The opposite case: the module is carrying, but the item sent as the one in hand is the helmet.
  handItem = host.tessen.GetItemAt(1, kEquipCell);
  EXPECT_EQ(UseOn(1, kEquipCell), 0);             // not a gem in hand
  EXPECT_EQ(host.quorel.cursorCalls.size(), 1u);  // only the pick's cursor
}

TEST_F(BesetFixture, RefusedUsesShowTheirMessageOrTip) {
  // One refusal per row, shown as a message id, a tip or, for expired equipment, a formatted text.
  // A gem's kind is its template divided by 100: 5010304 gives 50103, and 5010304 / 100 * 100 + 99
  // is 5010399, another template of that same kind. FilledHoles(4) puts kinds 50401 to 50404 in
  // front, so the match can come from the fifth entry alone.
  struct Case {
    const char* name;
    standin::EquipRecordBuilder record;
    int position;
    int busy;
    bool expired, canTake;
    uint8_t refusalChoice;
    std::vector<int> messages;
    std::vector<std::string> tips;
  } cases[] = {
      {"busy target", DefaultRecord(), 3, 1, false, true, 0, {20158}, {}},
      {"expired", DefaultRecord(), 3, 0, true, true, 0, {}, {}},
      {"gem kind already socketed",
       standin::EquipRecordBuilder().Holes(2).Socket(0, kRuby / 100 * 100 + 99),
       3,
       0,
       false,
       true,
       0,
       {},
       {"This equipment already holds a gem of that kind."}},
      // Mended: only the first three entries were read.
      {"gem kind in the fifth entry",
       FilledHoles(4).Socket(4, kRuby / 100 * 100 + 99),
       3,
       0,
       false,
       true,
       0,
       {},
       {"This equipment already holds a gem of that kind."}},
      {"gem kind in the fifth entry, a count beyond the record",
       FilledHoles(4).Socket(4, kRuby / 100 * 100 + 99).Byte(81, 0x7F),
       3,
       0,
       false,
       true,
       0,
       {},
       {"This equipment already holds a gem of that kind."}},
      {"position not accepted", DefaultRecord(), 4, 0, false, true, 0, {20128}, {}},
      {"position 17", DefaultRecord(), 17, 0, false, true, 0, {20128}, {}},
      {"cannot take a gem, byte 772 is 0", DefaultRecord(), 3, 0, false, false, 0, {20129}, {}},
      {"cannot take a gem, byte 772 set", DefaultRecord(), 3, 0, false, false, 1, {20147}, {}},
  };
  AddGem();
  for (const Case& c : cases) {
    CASE_TRACE(c.name);
    // Adding the template again under the same id gives the helmet this row's position and byte
    // 772, so it has to come before the use.
    host.tessen.AddTemplate(standin::TemplateBuilder(kHelmet, 2)
                                .Repairable(1)
                                .Byte(49, static_cast<uint8_t>(c.position))
                                .Byte(772, c.refusalChoice));
    standin::ItemObject& helmet = AddHelmet(kEquipCell, c.record);
    // These are properties of the item, not of its template, so they are set on the new helmet of
    // each row.
    helmet.traits.busy = c.busy;
    helmet.traits.expired = c.expired;
    helmet.traits.canTakeGem = c.canTake;
    host.oblen.messages.clear();
    host.oblen.formatted.clear();
    host.tip.tips.clear();
    Pick(1, kGemCell);
    // A refused use still returns 1; what tells the refusals apart is the text shown.
    EXPECT_EQ(UseOn(1, kEquipCell), 1);
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_EQ(host.tip.tips, c.tips);
    // Fatal, as formatted[0] is read below when a text is expected. The other refusals must leave
    // this list empty.
    ASSERT_EQ(host.oblen.formatted.size(), c.expired ? 1u : 0u);
    if (c.expired) {
      EXPECT_EQ(host.oblen.formatted[0].id, 53000);
      EXPECT_EQ(host.oblen.formatted[0].text, kExpiredText);
    }
    // A refusal keeps the gem in hand and places nothing, so the player can try another target.
    EXPECT_TRUE(m->IsCarrying());
    EXPECT_EQ(Grid()->HasItems(), 0);
    Send(PickCancelled);
  }
}

TEST_F(BesetFixture, APositionTestWithoutATemplateStopsSilently) {
  AddGem();
  AddHelmet();
  // The equipment's template is taken away first, then the gem's; either one missing must stop the
  // use with no message, tip or box.
  for (int missing : {kHelmet, kRuby}) {
    CASE_TRACE(missing);
    // Picked while both templates are still there, so that the use, not the pick, meets the gap.
    Pick(1, kGemCell);
    // A copy, not a reference: the entry is erased on the next line, and the copy restores it for
    // the next round.
    const standin::TemplateBuilder kept = host.tessen.templates.at(missing);
    host.tessen.templates.erase(missing);
    EXPECT_EQ(UseOn(1, kEquipCell), 1);
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(host.tip.tips.empty());
    EXPECT_TRUE(host.quorel.messageBoxes.empty());
    EXPECT_EQ(Grid()->HasItems(), 0);
    host.tessen.AddTemplate(kept);
    Send(PickCancelled);
  }
}

TEST_F(BesetFixture, ARepairableEquipmentIsPlacedAtOnce) {
  AddGem();
  AddHelmet();
  ASSERT_EQ(CarryAndUse(), 1);
  EXPECT_FALSE(m->IsCarrying());
  EXPECT_TRUE(m->IsOpen());
  EXPECT_EQ(EventTexts(64), std::vector<std::string>{"1"});
  EXPECT_EQ(EventTexts(65), std::vector<std::string>{"1, 0, 0"});
  // GridTemplate gives 0 for an empty cell, so these two fatal checks also keep the casts below
  // from yielding null pointers that are then read.
  ASSERT_EQ(GridTemplate(0), kHelmet);
  ASSERT_EQ(GridTemplate(1), kRuby);
  // The equipment sits in cell 0 and the gem in cell 1. Each copy remembers the bag cell it came
  // from: 6 for the helmet, 5 for the ruby.
  auto* equip = static_cast<standin::ItemObject*>(Grid()->GetItem(0));
  auto* gem = static_cast<standin::ItemObject*>(Grid()->GetItem(1));
  EXPECT_EQ(equip->kind, 0);
  EXPECT_EQ(std::make_pair(equip->sourceContainer, equip->sourceCell), std::make_pair(1, 6));
  EXPECT_EQ(std::make_pair(gem->sourceContainer, gem->sourceCell), std::make_pair(1, 5));
  // The event of the dialog comes before the copies are in it.
  EXPECT_EQ(host.quorel.events[0].id, 64);
}

TEST_F(BesetFixture, ANonRepairableEquipmentWaitsForBox24WhicheverButtonCloses) {
  host.tessen.AddTemplate(standin::TemplateBuilder(kHelmet, 2).Repairable(0).Byte(49, 3));
  // Both buttons give the same result: closing the box places the items, whichever one was
  // pressed.
  for (int button : {1, 2}) {
    CASE_TRACE(button);
    // The first round leaves the dialog open, and a pick is refused while it is open.
    Lua("lua_EquipBeset_SetOpen(0)");
    AddGem();
    AddHelmet();
    host.quorel.messageBoxes.clear();
    ASSERT_EQ(CarryAndUse(), 1);
    ASSERT_EQ(host.quorel.messageBoxes.size(), 1u);
    const standin::MessageBox& box = host.quorel.messageBoxes[0];
    EXPECT_EQ(box.text, kBoxText);
    EXPECT_EQ(box.caption, "Message");
    EXPECT_EQ(box.style, 4);
    EXPECT_EQ(box.boxId, 24);
    EXPECT_EQ(box.title, "Check Message");
    EXPECT_EQ(Grid()->HasItems(), 0);
    // Box id 23 must change nothing, and the target stays pending for box 24.
    EXPECT_EQ(host.quorel.PlayMessageBoxClosed(4, button, 23), 0);  // another box
    EXPECT_EQ(Grid()->HasItems(), 0);
    // The hook returns 0 although it places the items, so the return value does not tell whether
    // anything was placed.
    EXPECT_EQ(host.quorel.PlayMessageBoxClosed(4, button, 24), 0);
    EXPECT_EQ(GridTemplate(0), kHelmet);
    EXPECT_EQ(GridTemplate(1), kRuby);
    // The pending target is forgotten once the box has been answered.
    EXPECT_EQ(std::make_pair(m->PendingTarget().container, m->PendingTarget().cell),
              std::make_pair(-1, -1));
  }
}

TEST_F(BesetFixture, Box24PlacesOnlyWhatStillPassesTheUseChecks) {
  host.tessen.AddTemplate(standin::TemplateBuilder(kHelmet, 2).Repairable(0).Byte(49, 3));
  standin::Tessen& t = host.tessen;
  // The change runs between the box being shown and being closed. It stands for a bag that moved
  // on while the player was deciding, so the stored cells have to be looked up and checked afresh.
  struct Case {
    const char* name;
    std::function<void()> change;
    std::vector<int> messages;
  } cases[] = {
      {"gem gone", [&] { t.GetContainer(1)->ClearCell(kGemCell); }, {}},
      {"equipment gone", [&] { t.GetContainer(1)->ClearCell(kEquipCell); }, {}},
      {"a sapphire where the equipment was", [&] { t.AddItem(1, kEquipCell, kSapphire); }, {20031}},
      {"the equipment now busy",
       [&] { static_cast<standin::ItemObject*>(t.GetItemAt(1, kEquipCell))->traits.busy = 1; },
       {20158}},
      {"a ruby socketed meanwhile",
       [&] {
         // A new helmet with a ruby already in hole 0. The refusal for a gem kind already socketed
         // is a tip, not a message, so the row expects no messages.
         t.AddItem(1, kEquipCell, kHelmet,
                   standin::StateBuilder().Equip(
                       standin::EquipRecordBuilder().Holes(2).Socket(0, kRuby)));
       },
       {}},
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.name);
    // Puts back whatever the previous row's change removed or replaced.
    AddGem();
    AddHelmet();
    ASSERT_EQ(CarryAndUse(), 1);
    // Proves that the box is waiting for this cell; otherwise an empty grid at the end would show
    // nothing.
    ASSERT_EQ(m->PendingTarget().cell, kEquipCell);
    c.change();
    host.oblen.messages.clear();
    host.quorel.PlayMessageBoxClosed(4, 1, 24);
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_EQ(Grid()->HasItems(), 0);
    EXPECT_FALSE(m->IsOpen());
    // The pending target is dropped on a failed check as well, not just after a placement.
    EXPECT_EQ(m->PendingTarget().cell, -1);
    Send(PickCancelled);
  }
}

// ---- Refresh and the dialog's scripts ----

TEST_F(BesetFixture, TheRefreshTellsNewGemCharmAndBoundMismatch) {
  // The three numbers in the text are, in order: gem not yet socketed, charm present, bound gem
  // going into unbound equipment. Any nonzero bound byte of the gem counts, and equipment that is
  // itself bound never gives a mismatch.
  struct Case {
    const char* name;
    uint8_t equipBound, gemBound;
    bool charm;
    int socketedEntry;  // the entry that holds the ruby since, -1 none
    const char* text;
  } cases[] = {
      {"unbound both, no charm", 0, 0, false, -1, "1, 0, 0"},
      {"bound gem in unbound equipment", 0, 1, false, -1, "1, 0, 1"},
      {"bound byte 2 counts", 0, 2, false, -1, "1, 0, 1"},
      {"bound equipment", 1, 1, false, -1, "1, 0, 0"},
      {"with a charm", 0, 0, true, -1, "1, 1, 0"},
      {"the gem socketed since", 0, 0, false, 0, "0, 0, 0"},
      {"the gem socketed since, in the fifth entry", 0, 0, false, 4, "0, 0, 0"},  // mended
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.name);
    Lua("lua_EquipBeset_SetOpen(0)");
    host.quorel.events.clear();
    // Cell 20 is where AddCharm puts the charm, so one left by an earlier row would turn the
    // second number to 1.
    host.tessen.GetContainer(1)->ClearCell(20);
    if (c.charm) AddCharm();
    AddGem(kGemCell, kRuby, c.gemBound);
    host.tessen.AddItem(1, kEquipCell, kHelmet,
                        standin::StateBuilder().Bound(c.equipBound).Equip(DefaultRecord()));
    CarryAndUse();
    if (c.socketedEntry >= 0) {
      // The bag's helmet now holds the ruby: the refresh on the bag's change says so.
      const standin::EquipRecordBuilder since =
          FilledHoles(c.socketedEntry).Socket(static_cast<int8_t>(c.socketedEntry), kRuby);
      // For entry 4, holes 0 to 3 hold other kinds and the ruby comes last; for entry 0 it stands
      // alone. The copies in the panel are not touched, so the refresh has to look at the bag
      // again to see the change.
      host.tessen.AddItem(1, kEquipCell, kHelmet, standin::StateBuilder().Equip(since));
      // Drops the refresh sent by the placement, which still said 1, so that one event from the
      // bag's change remains.
      host.quorel.events.clear();
      Send(InventoryChanged);
    }
    EXPECT_EQ(EventTexts(65), std::vector<std::string>{c.text});
  }
  Lua("lua_EquipBeset_SetOpen(0)");
  host.quorel.events.clear();
  // With the dialog closed, a change of the bag sends no event at all.
  Send(InventoryChanged);
  EXPECT_TRUE(host.quorel.events.empty());
}

TEST_F(BesetFixture, CostAndLevelFollowTheGemShown) {
  // With no gem in the panel the level is -1, and the cost is looked up under that same key.
  EXPECT_EQ(Call("BesetGetCardLevel"), -1);
  EXPECT_EQ(Call("lua_EquipBeset_GetCost"), 0);  // key -1 has no row
  AddGem();
  AddHelmet();
  CarryAndUse();
  EXPECT_EQ(Call("BesetGetCardLevel"), 4);
  // The shown ruby's level, 4, is the key of the cost row that the fixture added with 1500.
  EXPECT_EQ(Call("lua_EquipBeset_GetCost"), 1500);
}

TEST_F(BesetFixture, OpeningPreparesWithoutOpening) {
  // Lives on this function's stack while the host holds a pointer to it, hence the Leave at the
  // end: TearDown runs after the fake has been destroyed.
  CFakeDecompose decompose;
  host.Provide("EquipCardDecompose", &decompose);
  decompose.opened = true;
  EXPECT_EQ(m->OpenPanel(), 0);
  EXPECT_EQ(host.tip.tips, std::vector<std::string>{"Close the other panel first."});
  decompose.opened = false;
  // Has the player refuse state 5. The panel then does not prepare and shows a different tip from
  // the one for another open panel.
  host.actors.player.states.refused = {5};
  EXPECT_EQ(m->OpenPanel(), 0);
  EXPECT_EQ(host.tip.tips.back(), "You cannot socket gems now.");
  host.actors.player.states.refused.clear();
  // A leftover in the panel's own container, which a successful preparation must clear.
  host.tessen.AddItem(7, 3, kRuby);
  // -1 is the successful answer here and 0 the refusal. State 5 is entered and the grid emptied,
  // but the panel stays closed and no event is sent.
  EXPECT_EQ(m->OpenPanel(), -1);
  EXPECT_EQ(host.actors.player.states.calls, std::vector<std::string>{"Enter:5"});
  EXPECT_EQ(Grid()->HasItems(), 0);
  EXPECT_FALSE(m->IsOpen());
  EXPECT_TRUE(host.quorel.events.empty());
  host.actors.hasPlayer = false;
  // Without a player there is no state to enter, and preparation still succeeds.
  EXPECT_EQ(m->OpenPanel(), -1);
  host.Leave("EquipCardDecompose");
}

TEST_F(BesetFixture, ClosingForgetsTheGemAndLeavesState5) {
  AddGem();
  AddHelmet();
  CarryAndUse();
  Lua("lua_EquipBeset_SetOpen(0)");
  EXPECT_FALSE(m->IsOpen());
  EXPECT_EQ(Grid()->HasItems(), 0);
  // The list holds the leave alone: opening by using the gem recorded no entry into state 5, yet
  // closing still leaves it.
  EXPECT_EQ(host.actors.player.states.calls, std::vector<std::string>{"Leave:5"});
  // The closed panel has forgotten its gem, so the script call sends no request and shows a tip
  // instead.
  Lua("lua_EquipBeset_DoBeset(false, 0)");
  EXPECT_TRUE(requests.requests.empty());
  EXPECT_EQ(host.tip.tips, std::vector<std::string>{"Pick up a gem first."});
}

// Released with the dialog open, the module closes it as the script would.
TEST_F(BesetFixture, ReleasedWithItsDialogOpenItClosesIt) {
  AddGem();
  AddHelmet();
  CarryAndUse();
  ASSERT_TRUE(m->IsOpen());
  ASSERT_NE(Grid()->HasItems(), 0);
  // Leaves just the calls made during the release to be compared.
  host.actors.player.states.calls.clear();
  host.BringDown(module);
  // TearDown brings down whatever this pointer holds, so it is cleared to keep the module from
  // being brought down twice.
  module = nullptr;
  // The grid belongs to the host, which outlives the module, so it can still be read here.
  EXPECT_EQ(Grid()->HasItems(), 0);
  EXPECT_EQ(host.actors.player.states.calls, std::vector<std::string>{"Leave:5"});
}

// ---- The scenario ----

TEST(BesetScenario, CarriesAConfirmsAndSocketsWithACharm) {
  // Runs the host program on a scenario script and checks what it prints. GEARLOOM_SOURCE_DIR must
  // be a string literal, since it is joined to its neighbours at compile time.
  const testing::ProgramRun run = testing::RunProgram(
      std::string(GEARLOOM_HOST_PROGRAM) + " " GEARLOOM_SOURCE_DIR "/scenarios/socketing.lua");
  // Fatal, and prints the output, because the fragments below mean little when the run itself
  // failed.
  ASSERT_EQ(run.status, 0) << run.output;
  // Fragments looked for in this order. They start and end with line breaks, so they match whole
  // lines, except the box fragment, which stops before its text. Box 24 is closed with button 2,
  // and the dialog opens all the same; the refresh reads 1, 1, 0 because a charm is in the bag.
  const char* const lines[] = {
      "\npick 1:5 -> 1\ncursor Set:Cursor_Carry\nmouse 104,103\nmouse 105,104 -> 1\n"
      "cursor Set:Cursor_Carry\n",
      "\nenter 1:6 -> 1\ncursor Restore\n",
      "\nuse hand on 1:6 -> 1\nbox 24 ",
      "\nbox 24 button 2\nui OnOpenEquipBesetDlg (64) \"1\"\nui OnUpdateEquipBeset (65) "
      "\"1, 1, 0\"\nlua_EquipBeset_GetCost() -> 1500\nBesetGetCardLevel() -> 4\n"
      "note: cost 1500, gem level 4\n",
      "\nlua_EquipBeset_DoBeset(true, 0)\n"
      "request service 11: 04 01 ff 06 01 01 ff 05 01 01 ff 14 01 01 (+124 zero)\n"
      "reply op 4 result 0\n",
      "\nmessage 20035 (socketed)\n",
  };
  EXPECT_TRUE(testing::HasLinesInOrder(run.output, lines));
}

}  // namespace
}  // namespace gearloom
