// Refine costs and the family discount.
#include "modules/EquipRefineCost.h"

#include <cmath>
#include <limits>

namespace gearloom {

namespace {

// Type-1 discount ids by equipment position; -1 where a position has no family discount.
constexpr int16_t kTypeOneIds[14] = {5104, 5105, 5101, 5100, 5110, 5111, -1,
                                     5106, 5108, 5109, 5103, -1,   5102, 5107};
constexpr int kTypeTwoShift = 12;  // type-2 ids follow the type-1 ids
constexpr int kFamilySkillShift = 20;

// A double that may lie outside the int32 range, clamped before it is converted.
int32_t ClampToInt32(double v) {
  if (!(v >= static_cast<double>(std::numeric_limits<int32_t>::min())))  // also NaN
    return std::numeric_limits<int32_t>::min();
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

}  // namespace

int16_t MapFamilyDiscountId(int type, int position) {
  const int8_t pos = static_cast<int8_t>(position);
  if (pos < 0 || pos > 13 || (type != 1 && type != 2)) return -1;
  const int16_t id = kTypeOneIds[pos];
  if (id < 0) return -1;
  return type == 1 ? id : static_cast<int16_t>(id + kTypeTwoShift);
}

FamilyDiscountTier FamilyDiscountTierOf(int typeOneId) {
  // Ids come in pairs 5100/5101 .. 5110/5111, one pair per tier and skill.
  if (typeOneId < 5100 || typeOneId > 5111) return {};
  const int tier = (typeOneId - 5100) / 2 + 1;
  const int player = 38920 + tier;
  return {tier, player, player + kFamilySkillShift};
}

int32_t RefineMoneyBase(int32_t price, int32_t percent) {
  return ClampToInt32(std::ceil(static_cast<double>(price) * percent / 100.0));
}

int32_t DiscountedMoneyCost(int32_t base, int32_t flat, int32_t perMille) {
  if (flat == 0 && perMille == 0) return base;  // no discount: no float rounding either
  const double v = (static_cast<double>(perMille) + 1000.0) * base / 1000.0 + flat;
  // The value passes through single precision before and after the floor: 2^24 + 1.5 becomes
  // 2^24 + 2, not 2^24 + 1.
  const float rounded = static_cast<float>(v);
  const float floored = std::floor(rounded);
  const int32_t cost = ClampToInt32(static_cast<double>(floored));
  return cost < 0 ? 0 : cost;
}

}  // namespace gearloom
