// The refine run's decisions that need no host: grouping the material units of a request and
// the four tests of the automatic cycle.
#pragma once

#include <cstdint>

#include "modules/refine/EquipRefine.h"

namespace gearloom {

// Units taken from one bag cell, in the order the cell first occurs in the material list.
struct MaterialGroup {
  int32_t container = -1;
  int32_t cell = -1;
  int32_t units = 0;
};

// A request entry's count is one byte.
inline constexpr int kMaxEntryUnits = 255;

// Groups the first `limit` of `count` units ({container, cell} pairs, in list order) by cell,
// at most kMaxEntryUnits units a group (a cell supplying more takes further groups). Writes
// at most `room` groups and returns how many, or -1 when they need more room than there is.
int GroupMaterialUnits(const refine::MaterialMark* units, int count, int limit, MaterialGroup* out,
                       int room);

// What the automatic cycle's check looks at before a run.
struct AutoRefineFacts {
  int32_t level = 0;  // the equipment's refine level now
  int32_t targetLevel = 0;
  int32_t boundChoice = -1;  // 0: the bound material is not to be used
  int32_t unboundCount = 0;
  int32_t boundCount = 0;
  int32_t need = 0;
  bool autoBuy = false;
  int64_t gold = 0;
  int64_t money = 0;
  int64_t secondMoney = 0;
  int32_t points = 0;       // third-resource points the player holds
  int32_t cost2 = 0;        // money cost after the discount
  int32_t cost3 = 0;        // third-resource cost
  int32_t budgets[3] = {};  // materials, money, third resource; -1 = unlimited third resource
  int32_t used[3] = {};
};

// Each test on its own, so that a caller can see which one stopped the cycle.
struct AutoRefineVerdict {
  bool level = false;
  bool material = false;
  bool money = false;
  bool thirdResource = false;
  bool Pass() const { return level && material && money && thirdResource; }
};
AutoRefineVerdict JudgeAutoRefine(const AutoRefineFacts& f);

// Gold the server takes for each material unit it buys for the cycle.
inline constexpr int kGoldPerBoughtUnit = 20;

// A budget less what the cycle used of it, never below 0 (an unlimited budget shows 0).
int32_t RemainingBudget(int32_t budget, int32_t used);

}  // namespace gearloom
