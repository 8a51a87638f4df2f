// Refine costs: the money formula, the family discount and the position-to-discount mapping.
// The pure parts are here so that the card-composing module and the tests can use them
// without a dialog.
#pragma once

#include <cstdint>

namespace gearloom {

// What a family refine knows about the discounts for the placed equipment. The fields are in
// the order the scripts' table numbers them (key k is field k - 1).
struct FamilyDiscountInfo {
  int32_t ownPoints = 0;       // the player's third-resource points
  int32_t tier = 0;            // 1 to 6; 0 = no family discount for this position
  int32_t playerCost = 0;      // the player skill's point cost (the third-resource cost)
  int32_t playerFlat = 0;      // the player skill's flat modifiers for the type-1 id
  int32_t playerPerMille = 0;  // the player skill's per-mille modifiers for the type-1 id
  int32_t playerDataId = 0;    // the player skill's data id, when its level is above 1
  int32_t familyCost = 0;
  int32_t familyFlat = 0;      // the family skill's flat modifiers for the type-2 id
  int32_t familyPerMille = 0;  // the family skill's per-mille modifiers for the type-2 id
  int32_t familyValue = 0;
  int32_t familyLevel = 0;
};

// The skills behind one type-1 discount id; tier 0 has none.
struct FamilyDiscountTier {
  int tier = 0;
  int playerSkill = 0;
  int familySkill = 0;  // always playerSkill + 20
};

// Discount id of type 1 or 2 for an equipment position (a signed byte), or -1.
int16_t MapFamilyDiscountId(int type, int position);
FamilyDiscountTier FamilyDiscountTierOf(int typeOneId);

// ceil(price * percent / 100) in double precision, taken as an int32.
int32_t RefineMoneyBase(int32_t price, int32_t percent);
// (perMille + 1000) * base / 1000 + flat, rounded to single precision, floored, and never
// below 0; the base itself when there is no discount.
int32_t DiscountedMoneyCost(int32_t base, int32_t flat, int32_t perMille);

}  // namespace gearloom
