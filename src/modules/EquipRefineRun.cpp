// The refine run: permission, animation, request, reply; and the automatic cycle.
#include "modules/EquipRefineRun.h"

#include <algorithm>

namespace gearloom {

// Groups keep the order in which their container and cell first appear. With a limit of 3, units
// from cells 4, 7, 4, 9 of one container give two groups: cell 4 with 2 units and cell 7 with 1.
int GroupMaterialUnits(const refine::MaterialMark* units, int count, int limit, MaterialGroup* out,
                       int room) {
  int groups = 0;
  const int taken = std::min(count, std::max(limit, 0));
  for (int i = 0; i < taken; ++i) {
    int g = 0;
    while (g < groups && (out[g].container != units[i].container || out[g].cell != units[i].cell))
      ++g;
    if (g == groups) {
      // A new cell with no room left fails the whole call; out then holds only partial counts.
      if (groups == room) return -1;
      out[groups++] = {units[i].container, units[i].cell, 0};
    }
    ++out[g].units;
  }
  return groups;
}

AutoRefineVerdict JudgeAutoRefine(const AutoRefineFacts& f) {
  // Sums in 64 bits: the totals grow with every run and must not wrap into a pass.
  using W = int64_t;
  AutoRefineVerdict v;
  v.level = f.level < f.targetLevel;
  const W held = f.boundChoice != 0 ? W{f.unboundCount} + f.boundCount : W{f.unboundCount};
  const bool enough = held >= f.need || (f.autoBuy && W{kGoldPerBoughtUnit} * f.need <= f.gold);
  v.material = enough && W{f.used[0]} + f.need <= f.budgets[0];
  v.money = W{f.used[1]} + f.cost2 <= f.budgets[1] && f.money + f.secondMoney >= f.cost2;
  // A budget of -1 means no limit and skips the points check too; other negative budgets fail.
  const int32_t budget = f.budgets[2], used = f.used[2];
  v.thirdResource = budget == -1 || (budget >= 0 && f.cost3 >= 0 && used <= budget &&
                                     W{used} + f.cost3 <= budget && f.cost3 <= f.points);
  return v;
}

// Overspending reads as nothing left: budget 100 with 130 used gives -30, returned as 0.
int32_t RemainingBudget(int32_t budget, int32_t used) {
  const int64_t left = int64_t{budget} - used;
  return left <= 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(left, INT32_MAX));
}

}  // namespace gearloom
