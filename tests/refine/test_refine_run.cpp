// The refine run: material grouping of the request and the automatic cycle's tests.
#include <gtest/gtest.h>

#include <functional>
#include <lua.hpp>
#include <string>
#include <vector>

#include "RefineFixture.h"
#include "TestSupport.h"
#include "modules/refine/EquipRefineRun.h"

namespace gearloom {
namespace {

std::vector<refine::MaterialMark> BagUnits(std::initializer_list<int> cells) {
  std::vector<refine::MaterialMark> units;
  for (int c : cells) units.push_back({1, c});
  return units;
}
// `count` units of one bag cell.
std::vector<refine::MaterialMark> CellUnits(int cell, int count) {
  return std::vector<refine::MaterialMark>(static_cast<size_t>(count),
                                           refine::MaterialMark{1, cell});
}

TEST(RefineRun, GroupsUnitsByCellInFirstOrder) {
  struct Case {
    std::vector<refine::MaterialMark> units;
    int limit;
    std::vector<std::pair<int, int>> groups;  // {cell, units}; empty with result -1
    int result;
  } cases[] = {
      {BagUnits({12, 12, 12, 30, 30}), 5, {{12, 3}, {30, 2}}, 2},
      {BagUnits({30, 12, 30, 12}), 4, {{30, 2}, {12, 2}}, 2},
      {BagUnits({12, 12, 30, 30, 40}), 3, {{12, 2}, {30, 1}}, 2},  // only the first `limit`
      {BagUnits({}), 5, {}, 0},
      {BagUnits({1, 2, 3, 4, 5, 6}), 6, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}, 6},
      {BagUnits({1, 2, 3, 4, 5, 6, 7}), 7, {}, -1},  // a seventh cell has no room
      {BagUnits({1, 2, 3, 4, 5, 6, 7}), 6, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}, 6},
      // An entry's count is one byte: a cell supplying more takes further entries.
      {CellUnits(12, 255), 255, {{12, 255}}, 1},
      {CellUnits(12, 300), 300, {{12, 255}, {12, 45}}, 2},
      {CellUnits(12, 6 * 255),
       6 * 255,
       {{12, 255}, {12, 255}, {12, 255}, {12, 255}, {12, 255}, {12, 255}},
       6},
      {CellUnits(12, 6 * 255 + 1), 6 * 255 + 1, {}, -1},
  };
  for (const Case& c : cases) {
    MaterialGroup out[6];
    const int n =
        GroupMaterialUnits(c.units.data(), static_cast<int>(c.units.size()), c.limit, out, 6);
    ASSERT_EQ(n, c.result);
    for (int g = 0; g < n; ++g) {
      EXPECT_EQ(out[g].container, 1);
      EXPECT_EQ(out[g].cell, c.groups[g].first);
      EXPECT_EQ(out[g].units, c.groups[g].second);
    }
  }
}

// A cycle that may run: level 3 of 7, 8 units for a need of 6, money and points to spare.
AutoRefineFacts PassingFacts() {
  AutoRefineFacts f;
  f.level = 3;
  f.targetLevel = 7;
  f.boundChoice = -1;
  f.unboundCount = 5;
  f.boundCount = 3;
  f.need = 6;
  f.gold = 0;
  f.money = 1000;
  f.secondMoney = 0;
  f.points = 50;
  f.cost2 = 400;
  f.cost3 = 30;
  f.budgets[0] = 100;
  f.budgets[1] = 1000;
  f.budgets[2] = 100;
  return f;
}

TEST(RefineRun, AutoRefineTests) {
  using Change = std::function<void(AutoRefineFacts&)>;
  struct Case {
    const char* what;
    Change change;
    bool level, material, money, third;
  } cases[] = {
      {"all pass", [](AutoRefineFacts&) {}, true, true, true, true},
      {"target reached", [](AutoRefineFacts& f) { f.level = f.targetLevel = 7; }, false, true, true,
       true},
      {"unbound only, short", [](AutoRefineFacts& f) { f.boundChoice = 0; }, true, false, true,
       true},
      {"unbound only, bought with 120 gold",
       [](AutoRefineFacts& f) {
         f.boundChoice = 0;
         f.autoBuy = true;
         f.gold = 120;
       },
       true, true, true, true},
      {"unbound only, 119 gold",
       [](AutoRefineFacts& f) {
         f.boundChoice = 0;
         f.autoBuy = true;
         f.gold = 119;
       },
       true, false, true, true},
      {"bound allowed", [](AutoRefineFacts& f) { f.boundChoice = 1; }, true, true, true, true},
      {"material budget spent", [](AutoRefineFacts& f) { f.used[0] = 95; }, true, false, true,
       true},
      {"material budget exactly met", [](AutoRefineFacts& f) { f.used[0] = 94; }, true, true, true,
       true},
      {"money budget spent", [](AutoRefineFacts& f) { f.used[1] = 601; }, true, true, false, true},
      {"money from both purses",
       [](AutoRefineFacts& f) {
         f.money = 300;
         f.secondMoney = 100;
       },
       true, true, true, true},
      {"too little money", [](AutoRefineFacts& f) { f.money = 399; }, true, true, false, true},
      {"unlimited third resource",
       [](AutoRefineFacts& f) {
         f.budgets[2] = -1;
         f.cost3 = 5000;
         f.points = 0;
       },
       true, true, true, true},
      {"zero budget, zero cost",
       [](AutoRefineFacts& f) {
         f.budgets[2] = 0;
         f.cost3 = 0;
       },
       true, true, true, true},
      {"zero budget, some cost", [](AutoRefineFacts& f) { f.budgets[2] = 0; }, true, true, true,
       false},
      {"third budget spent", [](AutoRefineFacts& f) { f.used[2] = 71; }, true, true, true, false},
      {"too few points", [](AutoRefineFacts& f) { f.points = 29; }, true, true, true, false},
      {"negative cost", [](AutoRefineFacts& f) { f.cost3 = -1; }, true, true, true, false},
      {"totals near the int limit",
       [](AutoRefineFacts& f) {
         f.used[0] = INT32_MAX;
         f.budgets[0] = INT32_MAX;
       },
       true, false, true, true},
  };
  for (const Case& c : cases) {
    AutoRefineFacts f = PassingFacts();
    c.change(f);
    const AutoRefineVerdict v = JudgeAutoRefine(f);
    EXPECT_EQ(v.level, c.level) << c.what;
    EXPECT_EQ(v.material, c.material) << c.what;
    EXPECT_EQ(v.money, c.money) << c.what;
    EXPECT_EQ(v.thirdResource, c.third) << c.what;
    EXPECT_EQ(v.Pass(), c.level && c.material && c.money && c.third) << c.what;
  }
}

TEST(RefineRun, RemainingBudgets) {
  EXPECT_EQ(RemainingBudget(10, 4), 6);
  EXPECT_EQ(RemainingBudget(5000, 5200), 0);
  EXPECT_EQ(RemainingBudget(-1, 7), 0);  // an unlimited budget shows 0
  EXPECT_EQ(RemainingBudget(INT32_MAX, -5), INT32_MAX);
}

using testing::RefineFixture;
using testing::RefineImage;

class RefineRunHost : public RefineFixture {};

TEST_F(RefineRunHost, StartAsksTheLockOnlyWhenIdle) {
  Call("lua_EquipRefine_Start");
  ASSERT_EQ(host.wardel.checks.size(), 1u);
  EXPECT_EQ(host.wardel.checks[0].op, 24);
  EXPECT_EQ(Call("lua_EquipRefine_IsIdle"), 1);  // the run waits for the grant
  D().RefineAnimState = 2;
  Call("lua_EquipRefine_Start");
  EXPECT_EQ(host.wardel.checks.size(), 1u);
}

TEST_F(RefineRunHost, LockEventsOfOtherOperationsAreNotTaken) {
  EXPECT_EQ(Send(LockOperationNotice, 24), 1);
  EXPECT_EQ(Send(LockOperationNotice, 7), 0);
  EXPECT_EQ(Send(LockOperationGranted, 7), 0);
  EXPECT_EQ(Call("lua_EquipRefine_IsIdle"), 1);
  EXPECT_EQ(Send(LockOperationGranted, 24), 1);
  EXPECT_EQ(D().RefineAnimState, 1);
  EXPECT_EQ(ConfirmValue(), 1);
  EXPECT_EQ(ProgressCodes(), std::vector<uint32_t>{0xE7AD700Bu});
}

// A second grant while a request may be outstanding would send a second request.
TEST_F(RefineRunHost, GrantIsTakenOnlyWhenIdle) {
  PlaceEquipment(3);
  AddUnits(12, 5);
  RunToRequest();
  ASSERT_EQ(D().RefineAnimState, 4);
  EXPECT_EQ(Send(LockOperationGranted, 24), 0);
  EXPECT_EQ(D().RefineAnimState, 4);
  DrawThrough(4, 10);
  EXPECT_EQ(requests.requests.size(), 1u);
  EXPECT_EQ(ProgressCodes().size(), 1u);
}

// Six frames from a tick of 0: frames 0 to 4 four draws each, the last one once, in the draw
// that ends the state.
TEST_F(RefineRunHost, StartAnimationTakesTwentyOneDraws) {
  refine::g_shared.dialog.drawTick = 0;
  Send(LockOperationGranted, 24);
  host.render.draws.clear();
  for (int i = 0; i < 20; ++i) Draw();
  EXPECT_EQ(D().RefineAnimState, 1);
  Draw();
  EXPECT_EQ(D().RefineAnimState, 2);
  std::vector<int> frames;
  for (const standin::ImageDraw& d : host.render.draws) frames.push_back(d.frame);
  const std::vector<int> expected = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5};
  EXPECT_EQ(frames, expected);
  // Centred on the widget {100, 200, 80, 60} with the start image's offset (-1, -43).
  EXPECT_EQ(host.render.draws[0].x, (80 - 80) / 2 + 100 - 1);
  EXPECT_EQ(host.render.draws[0].y, (60 - 40) / 2 + 200 - 43);
  EXPECT_EQ(D().frameCounters[1], 0);
}

TEST_F(RefineRunHost, MissingImagesEndTheirStatesInTheDrawThatReachesThem) {
  PlaceEquipment(3);
  AddUnits(12, 5);
  for (IImage*& image : refine::g_shared.refineImages) image = nullptr;
  Send(LockOperationGranted, 24);
  Draw();
  EXPECT_EQ(D().RefineAnimState, 2);
  Draw();
  EXPECT_EQ(D().RefineAnimState, 3);
  Draw();
  EXPECT_EQ(D().RefineAnimState, 4);
  EXPECT_EQ(requests.requests.size(), 1u);
  EXPECT_TRUE(host.render.draws.empty());
}

TEST_F(RefineRunHost, SecondWidgetDrawsOnlyInTheWorkingState) {
  Send(LockOperationGranted, 24);
  Draw(58);
  EXPECT_TRUE(host.render.draws.empty());
  D().RefineAnimState = 2;
  D().frameCounters[2] = 6;  // working frame 3: the second animation's frame 0
  Draw(58);
  ASSERT_EQ(host.render.draws.size(), 1u);
  EXPECT_EQ(host.render.draws[0].path, RefineImage(0));
  EXPECT_EQ(host.render.draws[0].frame, 0);
  EXPECT_EQ(D().frameCounters[2], 6);  // widget 58 steps nothing
}

std::vector<uint8_t> RequestBytes(std::initializer_list<std::pair<int, uint8_t>> set) {
  std::vector<uint8_t> bytes(138, 0);
  for (const auto& b : set) bytes[b.first] = b.second;
  return bytes;
}

struct RequestCase {
  const char* what;
  bool cycle;
  uint8_t family;
  std::vector<std::pair<int, int>> stacks;  // bag cell, units
  std::vector<uint8_t> bytes;
  int16_t need = 5;  // units table 22 asks for
};

class RefineRequest : public RefineFixture, public ::testing::WithParamInterface<RequestCase> {};

// Equipment in bag cell 40, a need of 5; with the cycle on the target is 7 and buying is on.
TEST_P(RefineRequest, Bytes) {
  const RequestCase& c = GetParam();
  PlaceEquipment(3, c.family);
  for (const auto& s : c.stacks) AddUnits(s.first, s.second);
  SetNeed(c.need);
  Call("lua_AutoRefine_SetParam", {6, 7});
  Call("lua_AutoRefine_SetParam", {5, 1});
  D().need1 = 5;
  if (c.cycle) {
    Call("lua_AutoRefine_SetSwitch", {1});
    Call("lua_AutoRefine_SetParam", {1, 100});
    Call("lua_AutoRefine_SetParam", {2, 100});
    Call("lua_AutoRefine_SetParam", {3, -1});
    host.tessen.gold = 100;
  }
  RunToRequest();
  ASSERT_EQ(requests.requests.size(), 1u);
  EXPECT_EQ(requests.requests[0].service, 5);
  EXPECT_EQ(requests.requests[0].bytes, c.bytes);
  EXPECT_EQ(D().RefineAnimState, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefineRequest,
    ::testing::Values(
        RequestCase{"cycle off: no target, no buy flag; units grouped by cell",
                    false,
                    0,
                    {{12, 3}, {30, 2}},
                    RequestBytes({{0, 1},
                                  {3, 1},
                                  {4, 0xFF},
                                  {5, 40},
                                  {6, 1},
                                  {7, 2},
                                  {9, 1},
                                  {10, 0xFF},
                                  {11, 12},
                                  {12, 3},
                                  {13, 1},
                                  {14, 0xFF},
                                  {15, 30},
                                  {16, 2}})},
        RequestCase{"cycle on: target and buy flag; only the need is taken; family",
                    true,
                    1,
                    {{12, 3}, {30, 4}},
                    RequestBytes({{0, 1},
                                  {1, 7},
                                  {2, 1},
                                  {3, 1},
                                  {4, 0xFF},
                                  {5, 40},
                                  {6, 1},
                                  {7, 2},
                                  {9, 1},
                                  {10, 0xFF},
                                  {11, 12},
                                  {12, 3},
                                  {13, 1},
                                  {14, 0xFF},
                                  {15, 30},
                                  {16, 2},
                                  {33, 3}})},
        RequestCase{"cycle on with buying: no unit in the bag",
                    true,
                    0,
                    {},
                    RequestBytes({{0, 1}, {1, 7}, {2, 1}, {3, 1}, {4, 0xFF}, {5, 40}, {6, 1}})},
        RequestCase{"300 units of one cell: two entries of 255 and 45",
                    false,
                    0,
                    {{12, 300}},
                    RequestBytes({{0, 1},
                                  {3, 1},
                                  {4, 0xFF},
                                  {5, 40},
                                  {6, 1},
                                  {7, 2},
                                  {9, 1},
                                  {10, 0xFF},
                                  {11, 12},
                                  {12, 255},
                                  {13, 1},
                                  {14, 0xFF},
                                  {15, 12},
                                  {16, 45}}),
                    300}),
    testing::NameCases());

// The host may deliver the reply while the request is being posted.
TEST_F(RefineRunHost, AReplyDeliveredInsideThePostIsNotOverwritten) {
  PlaceEquipment(3);
  AddUnits(12, 5);
  D().need1 = 5;
  requests.onRequest = [this](const standin::RecordedRequest&) { Reply(0); };
  RunToRequest();
  ASSERT_EQ(requests.requests.size(), 1u);
  EXPECT_EQ(host.oblen.messages, std::vector<int>{20022});
  EXPECT_EQ(D().RefineAnimState, 5);  // showing the result, not waiting for ever
  DrawThrough(5);
  DrawThrough(6);
  EXPECT_EQ(Call("lua_EquipRefine_IsIdle"), 1);
}

// Without a display copy from the host, putting the equipment back leaves the grid alone.
TEST_F(RefineRunHost, NoCopyFromTheHostLeavesCellZeroAsItIs) {
  PlaceEquipment(3);
  AddUnits(12, 5);
  RunToRequest();
  IItemContainer* grid = host.tessen.GetContainer(7);
  IItemObject* shown = grid->GetItem(0);
  host.tessen.failCreate = true;
  EXPECT_EQ(Reply(0), 1);
  EXPECT_EQ(grid->GetItem(0), shown);
}

TEST_F(RefineRunHost, ReplyOfASuccess) {
  PlaceEquipment(3);
  AddUnits(12, 5);
  D().need1 = 5, D().cost2 = 128, D().cost3 = 7;
  RunToRequest();
  D().need1 = 9, D().cost2 = 999;  // what the run started with counts, not what is shown now
  IItemObject* before = host.tessen.GetContainer(7)->GetItem(0);
  EXPECT_EQ(Reply(0), 1);
  EXPECT_EQ(host.oblen.messages, std::vector<int>{20022});
  EXPECT_EQ(ProgressCodes(), (std::vector<uint32_t>{0xE7AD700Bu, 0x7A9981F0u}));
  EXPECT_EQ(D().lastSuccess, 1);
  EXPECT_EQ(D().RefineAnimState, 5);
  EXPECT_EQ(ConfirmValue(), 0);
  EXPECT_EQ(Cycle().usedTotals[0], 5);
  EXPECT_EQ(Cycle().usedTotals[1], 128);
  EXPECT_EQ(Cycle().usedTotals[2], 7);
  // Cell 0 shows a new copy of the bag item the reply names.
  IItemObject* after = host.tessen.GetContainer(7)->GetItem(0);
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before);
  EXPECT_EQ(after->GetView()->GetCell(), 40);
  // A second run adds its own start values: the refill after the reply showed a need of 5.
  D().RefineAnimState = 0;
  RunToRequest();
  Reply(0);
  EXPECT_EQ(Cycle().usedTotals[0], 10);
  EXPECT_EQ(Cycle().usedTotals[1], 128 + 999);
}

// A total at the int limit stays there: wrapped, the money total would pass its budget again.
TEST_F(RefineRunHost, TotalsStopAtTheIntLimit) {
  PlaceEquipment(3);
  AddUnits(12, 5);
  D().cost2 = INT32_MAX;
  RunToRequest();
  Cycle().usedTotals[1] = INT32_MAX - 5;
  Reply(0);
  EXPECT_EQ(Cycle().usedTotals[1], INT32_MAX);
}

TEST_F(RefineRunHost, ReplyOfAFailureAndOfOtherOperations) {
  PlaceEquipment(3);
  AddUnits(12, 5);
  RunToRequest();
  EXPECT_EQ(Reply(0, 40, 2), 0);  // another module's operation
  EXPECT_EQ(D().RefineAnimState, 4);
  EXPECT_EQ(Reply(5012), 1);
  EXPECT_EQ(host.oblen.messages, std::vector<int>{5012});
  EXPECT_EQ(ProgressCodes().back(), 0x88187C4Cu);
  EXPECT_EQ(D().lastSuccess, 0);
  EXPECT_EQ(D().RefineAnimState, 5);
}

TEST_F(RefineRunHost, ResetLeavesARunIdleUntilItsReplyComes) {
  PlaceEquipment(3);
  AddUnits(12, 5);
  RunToRequest();
  Call("lua_EquipRefine_ResetAnim");
  EXPECT_EQ(Call("lua_EquipRefine_IsIdle"), 1);
  EXPECT_EQ(Reply(0), 1);
  EXPECT_EQ(D().RefineAnimState, 5);
}

// The reply's check lines come whether or not the dialog is still open.
TEST_F(RefineRunHost, ReplyCellsThatPutNothingBack) {
  PlaceEquipment(3);
  IItemObject* shown = host.tessen.GetContainer(7)->GetItem(0);
  struct Case {
    int cell;
    bool open;
    const char* line;  // "" when nothing is logged
  } cases[] = {{120, true, "Assert File:GameLogic/Gearloom/EquipRefine.cpp Line:692"},
               {41, true, "Assert File:GameLogic/Gearloom/EquipRefine.cpp Line:687"},
               {-1, true, ""},
               {120, false, "Assert File:GameLogic/Gearloom/EquipRefine.cpp Line:692"},
               {41, false, "Assert File:GameLogic/Gearloom/EquipRefine.cpp Line:687"},
               {40, false, ""}};
  for (const Case& c : cases) {
    host.core.logger.lines.clear();
    refine::g_shared.dialog.refineDialogOpen = c.open ? 1 : 0;
    Reply(0, c.cell);
    EXPECT_EQ(host.tessen.GetContainer(7)->GetItem(0), shown) << c.cell << " " << c.open;
    if (*c.line == '\0') {
      EXPECT_TRUE(host.core.logger.lines.empty()) << c.cell;
    } else {
      ASSERT_EQ(host.core.logger.lines.size(), 1u) << c.cell;
      EXPECT_EQ(host.core.logger.lines[0].text, c.line);
    }
  }
}

// A refine from 10 that fails: the overlay of milestone 1 (x - 34) in the result state.
TEST_F(RefineRunHost, FailedMilestoneRefineDrawsTheOverlay) {
  PlaceEquipment(10);
  AddUnits(12, 5);
  RunToRequest();
  EXPECT_EQ(D().milestoneState, 1);
  EXPECT_EQ(D().milestoneIndex, 1);
  Reply(5012);
  EXPECT_EQ(D().milestoneState, 2);
  host.render.draws.clear();
  Draw();
  bool overlay = false;
  for (const standin::ImageDraw& d : host.render.draws)
    if (d.path == RefineImage(10)) {
      overlay = true;
      EXPECT_EQ(d.x, 100 - 34 - 4);
      EXPECT_EQ(d.y, 200 + 124);
    }
  EXPECT_TRUE(overlay);
}

// A success from 10, then the server's milestone reply for the level now reached (11).
TEST_F(RefineRunHost, MilestoneAnimationFollowsTheFinish) {
  PlaceEquipment(10);
  AddUnits(12, 5);
  RunToRequest();
  Reply(0);
  EXPECT_EQ(D().milestoneState, 0);
  SetBagLevel(11);
  EXPECT_EQ(Reply(0, 0, 13), 0);
  EXPECT_EQ(D().milestonePending, 1);
  EXPECT_EQ(D().milestoneIndex, 1);
  DrawThrough(5);
  DrawThrough(6);
  ASSERT_EQ(D().RefineAnimState, 7);
  host.render.draws.clear();
  host.quorel.events.clear();
  const int draws = DrawThrough(7);
  EXPECT_EQ(draws, 21);  // the text image's six frames
  EXPECT_EQ(host.render.draws[0].path, RefineImage(8));
  EXPECT_EQ(host.render.draws[0].x, 100 - 34);
  EXPECT_EQ(host.render.draws[0].y, 200 + 117);
  EXPECT_EQ(EventTexts(63), std::vector<std::string>{"1, '0/8', '0/12', '0/16', 11"});
}

// (level - 9) / 2 outside 0 to 2 names no milestone mark.
TEST_F(RefineRunHost, MilestoneReplyOutsideTheMarksIsIgnored) {
  PlaceEquipment(3);
  for (int level : {7, 15, 16}) {
    SetBagLevel(level);
    D().milestoneIndex = 2;
    Reply(0, 0, 13);
    EXPECT_EQ(D().milestonePending, 0) << level;
    EXPECT_EQ(D().milestoneIndex, 2) << level;
  }
}

// Budgets 10, 5000 and unlimited; a cycle that may run one more refine from level 3 to 7.
class RefineCycleHost : public RefineFixture {
 protected:
  void SetUp() override {
    RefineFixture::SetUp();
    PlaceEquipment(3);
    AddUnits(12, 5);
    D().need1 = 5;
    D().cost2 = 128;
    host.tessen.money = 1000;
    Call("lua_AutoRefine_SetParam", {1, 10});
    Call("lua_AutoRefine_SetParam", {2, 5000});
    Call("lua_AutoRefine_SetParam", {3, -1});
    Call("lua_AutoRefine_SetParam", {6, 7});
    Call("lua_AutoRefine_SetSwitch", {1});
  }
};

TEST_F(RefineCycleHost, CheckReportsTheRemainingBudgets) {
  Cycle().usedTotals[0] = 4, Cycle().usedTotals[1] = 5200, Cycle().usedTotals[2] = 7;
  EXPECT_EQ(Call("lua_AutoRefine_CanDo"), 0);  // the money budget is spent
  EXPECT_EQ(EventTexts(275), std::vector<std::string>{"6, 0, 0"});
  EXPECT_EQ(EventTexts(274), std::vector<std::string>{""});
}

TEST_F(RefineCycleHost, TargetLevelStopsTheCycleWithItsMessage) {
  SetBagLevel(7);
  Call("lua_AutoRefine_OpenOneCycle");
  EXPECT_EQ(host.oblen.messages, std::vector<int>{54157});
  EXPECT_EQ(EventTexts(274).size(), 1u);
  EXPECT_TRUE(host.wardel.checks.empty());
  SetBagLevel(6);
  Call("lua_AutoRefine_OpenOneCycle");
  EXPECT_EQ(host.wardel.checks.size(), 1u);
}

// Clearing keeps the target level and a deferred stop, and fires nothing.
TEST_F(RefineCycleHost, ClearParamKeepsTheTargetLevel) {
  Call("lua_AutoRefine_SetParam", {5, 1});
  Cycle().usedTotals[0] = 4, Cycle().usedTotals[1] = 300, Cycle().usedTotals[2] = 2;
  Cycle().stopPending = 1;
  host.quorel.events.clear();
  Call("lua_AutoRefine_ClearParam");
  EXPECT_TRUE(host.quorel.events.empty());
  EXPECT_EQ(Cycle().on, 0);
  EXPECT_EQ(Cycle().autoBuy, 0);
  EXPECT_EQ(Cycle().stopPending, 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Cycle().budgets[i], 0) << i;
    EXPECT_EQ(Cycle().usedTotals[i], 0) << i;
  }
  // New budgets, the old target of 7: level 6 may go on, level 7 may not.
  Call("lua_AutoRefine_SetParam", {1, 10});
  Call("lua_AutoRefine_SetParam", {2, 5000});
  Call("lua_AutoRefine_SetParam", {3, -1});
  SetBagLevel(6);
  EXPECT_EQ(Call("lua_AutoRefine_CanDo"), 1);
  SetBagLevel(7);
  EXPECT_EQ(Call("lua_AutoRefine_CanDo"), 0);
}

// Closing the dialog switches the cycle off: a run by hand after reopening is no cycle run.
TEST_F(RefineCycleHost, ClosingTheDialogSwitchesTheCycleOff) {
  host.quorel.events.clear();
  ASSERT_EQ(host.quorel.RunLua("lua_EquipRefine_SetOpen(0)"), "");
  EXPECT_EQ(Cycle().on, 0);
  EXPECT_EQ(EventTexts(274), std::vector<std::string>{""});
  ASSERT_EQ(host.quorel.RunLua("lua_EquipRefine_SetOpen(0)"), "");
  EXPECT_EQ(EventTexts(274).size(), 1u);  // it was off already

  PlaceEquipment(3);
  AddUnits(12, 5);
  RunToRequest();
  ASSERT_EQ(requests.requests.size(), 1u);
  EXPECT_EQ(requests.requests[0].bytes[1], 0);  // no target level
  Reply(0);
  for (int state : {5, 6}) DrawThrough(state);
  EXPECT_TRUE(EventTexts(273).empty());  // no "OnAutoRefineStartNext"
}

TEST_F(RefineCycleHost, EachRunEndsWithStartNext) {
  RunToRequest();
  Reply(0);
  for (int state : {5, 6}) DrawThrough(state);
  EXPECT_EQ(Call("lua_EquipRefine_IsIdle"), 1);
  EXPECT_EQ(EventTexts(273), std::vector<std::string>{""});
}

TEST_F(RefineCycleHost, SwitchOffDuringARunStopsAtTheResult) {
  Send(LockOperationGranted, 24);
  DrawThrough(1);
  ASSERT_EQ(D().RefineAnimState, 2);
  Call("lua_AutoRefine_SetSwitch", {0});
  EXPECT_EQ(Cycle().on, 1);
  EXPECT_EQ(Cycle().stopPending, 1);
  DrawThrough(2);
  DrawThrough(3);
  Reply(0);  // the run consumed 5 units and 128 money
  host.quorel.events.clear();
  Draw();
  EXPECT_EQ(Cycle().on, 0);
  EXPECT_EQ(Cycle().stopPending, 0);
  EXPECT_EQ(EventTexts(275), std::vector<std::string>{"5, 4872, 0"});
  EXPECT_EQ(Cycle().usedTotals[0], 0);
  DrawThrough(5);
  DrawThrough(6);
  EXPECT_TRUE(EventTexts(273).empty());
}

TEST_F(RefineCycleHost, SwitchingOnAgainCancelsTheDeferredStop) {
  Send(LockOperationGranted, 24);
  Call("lua_AutoRefine_SetSwitch", {0});
  Call("lua_AutoRefine_SetSwitch", {1});
  EXPECT_EQ(Cycle().stopPending, 0);
  for (int state : {1, 2, 3}) DrawThrough(state);
  Reply(0);
  for (int state : {5, 6}) DrawThrough(state);
  EXPECT_EQ(Cycle().on, 1);
  EXPECT_EQ(EventTexts(273).size(), 1u);
}

// The refine-stone entry follows the materials, and needs room of its own.
TEST_F(RefineRunHost, RefineStoneEntry) {
  constexpr int kStone = 7700;  // a refine charm of grade 2: for a refine to level 4
  host.tessen.AddTemplate(standin::TemplateBuilder(kStone, 1).Subtype(120).Level(2));
  PlaceEquipment(3);
  AddUnits(12, 5);
  AddUnits(60, 1, kStone);
  D().stoneFlag = 1;
  RunToRequest();
  ASSERT_EQ(requests.requests.size(), 1u);
  EXPECT_EQ(requests.requests[0].bytes, RequestBytes({{0, 1},
                                                      {3, 1},
                                                      {4, 0xFF},
                                                      {5, 40},
                                                      {6, 1},
                                                      {7, 2},
                                                      {9, 1},
                                                      {10, 0xFF},
                                                      {11, 12},
                                                      {12, 5},
                                                      {13, 1},
                                                      {14, 0xFF},
                                                      {15, 60},
                                                      {16, 1}}));
  // Six cells of units leave no room for it: nothing is sent.
  Reply(0);
  D().RefineAnimState = 0;
  SetNeed(6);
  host.tessen.ContainerAt(1)->ClearCell(12);
  for (int cell = 20; cell < 26; ++cell) AddUnits(cell, 1);
  RunToRequest();
  EXPECT_EQ(requests.requests.size(), 1u);
  EXPECT_EQ(Call("lua_EquipRefine_IsIdle"), 1);
}

// A seventh bag cell would land on the family byte: such a run is not sent at all.
TEST_F(RefineRunHost, UnitsInMoreCellsThanTheRequestHoldsAreNotSent) {
  SetNeed(7);
  PlaceEquipment(3, 1);
  for (int cell = 10; cell < 17; ++cell) AddUnits(cell, 1);
  RunToRequest();
  EXPECT_TRUE(requests.requests.empty());
  EXPECT_EQ(Call("lua_EquipRefine_IsIdle"), 1);
  EXPECT_EQ(ConfirmValue(), 0);
  ASSERT_FALSE(host.core.logger.lines.empty());
  EXPECT_EQ(host.core.logger.lines.back().text,
            "\xCC\xE1\xBD\xBB\xB5\xC4\xCA\xFD\xC1\xBF\xB3\xAC\xB6\xEE\xA3\xA1");
}

TEST_F(RefineCycleHost, CycleBuyingForSevenCellsIsNotSentEither) {
  SetNeed(20);
  D().need1 = 20;
  Call("lua_AutoRefine_SetParam", {1, 100});
  Call("lua_AutoRefine_SetParam", {5, 1});
  host.tessen.gold = 1000;
  // Short of units, so the cycle sends them all: with cell 12, eight cells.
  for (int cell = 50; cell < 57; ++cell) AddUnits(cell, 1);
  RunToRequest();
  EXPECT_TRUE(requests.requests.empty());
  EXPECT_EQ(Call("lua_EquipRefine_IsIdle"), 1);
}

// A run that sends nothing must not have the scripts start the next one at once, for ever.
TEST_F(RefineCycleHost, RunThatSendsNothingStopsTheCycle) {
  EXPECT_EQ(Send(LockOperationGranted, 24), 1);
  refine::g_shared.requestBuffer = nullptr;
  host.quorel.events.clear();
  for (int state : {1, 2, 3}) DrawThrough(state);
  EXPECT_TRUE(requests.requests.empty());
  EXPECT_EQ(Call("lua_EquipRefine_IsIdle"), 1);
  EXPECT_EQ(ConfirmValue(), 0);
  EXPECT_EQ(Cycle().on, 0);
  EXPECT_TRUE(EventTexts(273).empty());
  EXPECT_EQ(EventTexts(274).size(), 1u);
  EXPECT_EQ(EventTexts(275).size(), 1u);
}

// Short of units with the cycle's check failing: the check's own stop is the only one.
TEST_F(RefineCycleHost, ShortRunWhoseCheckFailsStopsOnce) {
  SetNeed(8);
  D().need1 = 8;
  Send(LockOperationGranted, 24);
  host.quorel.events.clear();
  for (int state : {1, 2, 3}) DrawThrough(state);
  EXPECT_TRUE(requests.requests.empty());
  EXPECT_EQ(host.tip.tips.size(), 1u);
  EXPECT_EQ(Cycle().on, 0);
  EXPECT_EQ(EventTexts(274).size(), 1u);
  EXPECT_TRUE(EventTexts(273).empty());
}

TEST_F(RefineCycleHost, RunWithoutNeedStopsTheCycle) {
  SetNeed(0);  // nothing to take: nothing to send
  host.tessen.GetContainer(7)->ClearCell(1);
  Send(LockOperationGranted, 24);
  for (int state : {1, 2, 3}) DrawThrough(state);
  EXPECT_TRUE(requests.requests.empty());
  EXPECT_EQ(Cycle().on, 0);
  EXPECT_TRUE(EventTexts(273).empty());
  EXPECT_EQ(EventTexts(274).size(), 1u);
}

// After the dialog closed, container 7 may show another dialog's items.
TEST_F(RefineRunHost, ReplyAfterTheDialogClosedLeavesTheGridAlone) {
  PlaceEquipment(3);
  AddUnits(12, 5);
  D().need1 = 5;
  RunToRequest();
  Call("lua_EquipRefine_SetOpen", {0});
  IItemContainer* grid = host.tessen.GetContainer(7);
  IItemObject* other = host.tessen.CreateItem(0, 777);
  grid->PutItem(0, other, 1);
  EXPECT_EQ(Reply(0), 1);
  EXPECT_EQ(grid->GetItem(0), other);
  EXPECT_EQ(grid->GetItem(1), nullptr);
  EXPECT_EQ(host.oblen.messages, std::vector<int>{20022});
  EXPECT_EQ(Cycle().usedTotals[0], 5);
  DrawThrough(5);
  DrawThrough(6);
  EXPECT_EQ(grid->GetItem(0), other);
}

// The bundled scenario, run by the stand-in host program: its key lines in their order.
TEST(RefineScenario, RefinesOnceThenCyclesUntilTheMoneyBudgetIsSpent) {
  const testing::ProgramRun run = testing::RunProgram(
      std::string(GEARLOOM_HOST_PROGRAM) + " " GEARLOOM_SOURCE_DIR "/scenarios/refine.lua");
  ASSERT_EQ(run.status, 0) << run.output;
  const char* const lines[] = {
      "\nui OnOpenEquipRefineDlg (62) \"1\"\n",
      "\nchoice dialog 9 ",
      "\nui OnUpdateEquipRefine (63) \"1, '0/8', '0/12', '0/16', 3\"\n",
      "\nlua_EquipRefine_GetMoneyCost() -> 128\nnote: money cost 128\n",
      "\nlua_EquipRefine_Start()\nlock check op 24 type 0\n",
      // By hand: no target level, no buy flag; the blade in cell 20 (0x14), the two bound
      // stones of cell 31 (0x1f).
      "\nrequest service 5: 01 00 00 01 ff 14 01 01 00 01 ff 1f 02 (+125 zero)\n",
      "\nreply op 1 result 0: 14\nmessage 20022 (refined)\n",
      "(Ex): 0x7a9981f0 0 0 0 0\n",
      "\ndraw Res\\UIRes\\ExEquipDlg\\refinesuccess.gsa x1 frames 0\n",
      "\nlua_AutoRefine_SetSwitch(1)\nlua_AutoRefine_OpenOneCycle()\n"
      "ui OnAutoRefineUpdateUI (275) \"20, 400, 0\"\n",
      // The cycle: target level 10.
      "\nrequest service 5: 01 0a 00 01 ff 14 01 01 00 01 ff 1f 02 (+125 zero)\n",
      "\nui OnAutoRefineStartNext (273) \"\"\nlua_AutoRefine_OpenOneCycle()\n",
      ("\nui OnAutoRefineUpdateUI (275) \"14, 16, 0\"\nui OnAutoRefineStop (274) \"\"\n"
       "message 54157 (the automatic cycle stops)\n"),
      "\nnote: the cycle ran 3 times\n",
  };
  EXPECT_TRUE(testing::HasLinesInOrder(run.output, lines));
}

}  // namespace
}  // namespace gearloom
