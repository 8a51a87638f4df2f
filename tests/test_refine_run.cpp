// The refine run: material grouping of the request and the automatic cycle's tests.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "modules/EquipRefineRun.h"

namespace gearloom {
namespace {

// One mark per unit, all in container 1, so a repeated cell stands for several units in that cell.
std::vector<refine::MaterialMark> BagUnits(std::initializer_list<int> cells) {
  std::vector<refine::MaterialMark> units;
  for (int c : cells) units.push_back({1, c});
  return units;
}

// The limit cuts the unit list before grouping, and a group keeps the place of its cell's first
// unit even when cells interleave. Seven distinct cells fail with -1 at limit 7 but fit at limit
// 6, because the seventh unit is then left out.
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
  };
  for (const Case& c : cases) {
    MaterialGroup out[6];
    const int n = GroupMaterialUnits(c.units.data(), static_cast<int>(c.units.size()), c.limit,
                                     out, 6);
    // ASSERT rather than EXPECT, since a larger n would index past c.groups below. A result of -1
    // skips the loop, so the contents of out are not checked then.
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
  // -1 counts both kinds, 5 + 3 = 8 units, as 1 does; 0 counts only the 5 unbound ones, which is
  // short of 6.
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
  // The budgets cap material units, money and the third resource in that order, with the same
  // indexes as used.
  f.budgets[0] = 100;
  f.budgets[1] = 1000;
  f.budgets[2] = 100;
  return f;
}

// Each case alters fresh passing facts and checks all four flags, so one failing test must not
// change the others. A budget may be met exactly: 94 + 6 = 100 passes, while 95 + 6, 601 + 400
// against 1000 and 71 + 30 against 100 fail.
TEST(RefineRun, AutoRefineTests) {
  using Change = std::function<void(AutoRefineFacts&)>;
  struct Case {
    const char* what;
    Change change;
    bool level, material, money, third;
  } cases[] = {
      {"all pass", [](AutoRefineFacts&) {}, true, true, true, true},
      {"target reached", [](AutoRefineFacts& f) { f.level = f.targetLevel = 7; }, false, true,
       true, true},
      {"unbound only, short", [](AutoRefineFacts& f) { f.boundChoice = 0; }, true, false, true,
       true},
      {"unbound only, bought with 120 gold",
       [](AutoRefineFacts& f) {
         // One unit is missing, 6 - 5, and 120 gold is just enough to buy it; 119 in the next case
         // is not.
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
      {"material budget exactly met", [](AutoRefineFacts& f) { f.used[0] = 94; }, true, true,
       true, true},
      {"money budget spent", [](AutoRefineFacts& f) { f.used[1] = 601; }, true, true, false,
       true},
      {"money from both purses",
       [](AutoRefineFacts& f) {
         f.money = 300;
         f.secondMoney = 100;
       },
       true, true, true, true},
      {"too little money", [](AutoRefineFacts& f) { f.money = 399; }, true, true, false, true},
      {"unlimited third resource",
       [](AutoRefineFacts& f) {
         // A budget of -1 also waives the points check: a cost of 5000 passes with 0 points.
         f.budgets[2] = -1;
         f.cost3 = 5000;
         f.points = 0;
       },
       true, true, true, true},
      {"zero budget, zero cost",
       [](AutoRefineFacts& f) {
         // Zero is a real budget, unlike -1: a cost of 0 fits it, the usual 30 in the next case
         // does not.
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
         // INT32_MAX + 6 has to be summed in a wider type; wrapped to a negative int, it would
         // seem to fit the budget.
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
  // A negative used amount would push the difference past INT32_MAX, so the result is clamped
  // there.
  EXPECT_EQ(RemainingBudget(INT32_MAX, -5), INT32_MAX);
}

}  // namespace
}  // namespace gearloom
