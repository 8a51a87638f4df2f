// Refine costs: the money formula with its rounding, the family discount ids and tiers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/SkillData.h"
#include "modules/EquipRefineCost.h"

namespace gearloom {
namespace {

// The second argument is a percentage and a fraction rounds up: 345 * 37 / 100 = 127.65 gives 128,
// while 200 * 50 / 100 is whole and stays 100.
TEST(RefineCost, MoneyBaseRoundsUp) {
  EXPECT_EQ(RefineMoneyBase(345, 37), 128);  // 127.65
  EXPECT_EQ(RefineMoneyBase(200, 50), 100);
  EXPECT_EQ(RefineMoneyBase(0, 37), 0);
  EXPECT_EQ(RefineMoneyBase(2000000000, 30000), INT32_MAX);  // clamped, not wrapped
}

// The per-mille change applies to the base first, then the flat amount is added and the sum
// floored: 345 * 0.9 = 310.5 gives 310. Just above 2^24 a float holds only even integers; in
// double precision 2^24 + 1.5 would floor to 2^24 + 1 instead.
TEST(RefineCost, DiscountRoundsThroughSinglePrecision) {
  struct Case {
    int32_t base, flat, perMille, cost;
  } cases[] = {
      {345, 0, -100, 310},               // 310.5
      {500, -50, -150, 375},             // 425 - 50
      {3, 1 << 24, -500, (1 << 24) + 2},  // 2^24 + 1.5 rounds to 2^24 + 2 before the floor
      {16777217, 0, 0, 16777217},        // no discount, no rounding
      {100, -500, 0, 0},                 // never below 0
      {100, 0, -1500, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DiscountedMoneyCost(c.base, c.flat, c.perMille), c.cost)
        << c.base << " " << c.flat << " " << c.perMille;
}

TEST(RefineCost, DiscountIdsByPosition) {
  // Positions 6 and 11 have no discount in either type; the other twelve cover 5100 to 5111 once
  // each, which type 2 shifts to 5112 to 5123.
  const int16_t typeOne[14] = {5104, 5105, 5101, 5100, 5110, 5111, -1,
                               5106, 5108, 5109, 5103, -1,   5102, 5107};
  for (int pos = 0; pos < 14; ++pos) {
    EXPECT_EQ(MapFamilyDiscountId(1, pos), typeOne[pos]) << pos;
    EXPECT_EQ(MapFamilyDiscountId(2, pos), typeOne[pos] < 0 ? -1 : typeOne[pos] + 12) << pos;
  }
  for (int pos : {-1, 14, 0xFF, 0x80}) EXPECT_EQ(MapFamilyDiscountId(1, pos), -1) << pos;
  EXPECT_EQ(MapFamilyDiscountId(1, 0x102), 5101);  // only the low byte counts
  for (int type : {0, 3, -1}) EXPECT_EQ(MapFamilyDiscountId(type, 2), -1) << type;
}

// Tier t goes with player skill 38920 + t and family skill 38940 + t. 5112 gives zeros although
// type 2 yields it at position 3.
TEST(RefineCost, TiersAndSkills) {
  struct Case {
    int id, tier, player, family;
  } cases[] = {
      {5100, 1, 38921, 38941}, {5101, 1, 38921, 38941}, {5103, 2, 38922, 38942},
      {5104, 3, 38923, 38943}, {5107, 4, 38924, 38944}, {5108, 5, 38925, 38945},
      {5111, 6, 38926, 38946}, {5099, 0, 0, 0},         {5112, 0, 0, 0},
      {-1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const FamilyDiscountTier t = FamilyDiscountTierOf(c.id);
    EXPECT_EQ(t.tier, c.tier) << c.id;
    EXPECT_EQ(t.playerSkill, c.player) << c.id;
    EXPECT_EQ(t.familySkill, c.family) << c.id;
  }
}

// Six entries: two of each type for id 5101, one for another id, one of an unknown type.
TEST(RefineCost, SkillRecordSumsModifiersById) {
  std::vector<uint8_t> bytes(SkillDataRecord::kSize, 0);
  const int32_t cost = 77;
  std::memcpy(&bytes[154], &cost, 4);
  struct Entry {
    int16_t id;
    int8_t type;
    int32_t value;
  } entries[6] = {{5101, 1, 10}, {5101, 2, -100}, {5102, 1, 1000},
                  {5101, 1, 5},  {5101, 3, 999},  {5101, 2, -20}};
  for (int i = 0; i < 6; ++i) {
    // Entries start at byte 760, 15 bytes apart, so the value at offset 4 is often unaligned and
    // is written with memcpy.
    uint8_t* e = &bytes[760 + 15 * i];
    std::memcpy(e, &entries[i].id, 2);
    e[3] = static_cast<uint8_t>(entries[i].type);
    std::memcpy(e + 4, &entries[i].value, 4);
  }
  const SkillDataRecord record(bytes.data());
  EXPECT_EQ(record.Cost(), 77);
  // Type 1 adds to flat, 10 + 5, and type 2 to perMille, -100 - 20; the 999 of type 3 enters
  // neither sum.
  EXPECT_EQ(record.SumFor(5101).flat, 15);
  EXPECT_EQ(record.SumFor(5101).perMille, -120);
  EXPECT_EQ(record.SumFor(5102).flat, 1000);
  EXPECT_EQ(record.SumFor(5100).perMille, 0);
  EXPECT_FALSE(SkillDataRecord(nullptr).Valid());
}

}  // namespace
}  // namespace gearloom
