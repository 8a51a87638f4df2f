// Refine costs: the money formula with its rounding, the family discount ids and tiers.
#include <gtest/gtest.h>

#include <cstring>
#include <lua.hpp>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "RefineFixture.h"
#include "TestSupport.h"
#include "common/SkillData.h"
#include "modules/refine/EquipRefineCost.h"

namespace gearloom {
namespace {

// Checks refine costs on two levels. The plain tests call the cost functions directly: base price,
// discount rounding, the id of an equipment position, the tier of an id and the modifier sums of a
// skill record. The RefineCostHost tests then run the same chain through the module's script
// functions, on a dialog opened for a family refine, and read the results from the dialog's cost2
// and cost3 and from the table the scripts receive. Host data has to be changed before the script
// call, since that call does the computing.
TEST(RefineCost, MoneyBaseRoundsUp) {
  EXPECT_EQ(RefineMoneyBase(345, 37), 128);  // 127.65
  // 200 * 50 / 100 is exactly 100, so rounding up adds nothing to a whole result.
  EXPECT_EQ(RefineMoneyBase(200, 50), 100);
  EXPECT_EQ(RefineMoneyBase(0, 37), 0);
  EXPECT_EQ(RefineMoneyBase(2000000000, 30000), INT32_MAX);  // clamped, not wrapped
}

// The cost is base * (1000 + perMille) / 1000 + flat, taken to single precision, floored and held
// at 0 or more. Near 2^24 a float steps by 2, which is why 16777217.5 becomes 16777218. The
// undiscounted 16777217 has no float of its own, so it comes back intact only if the rounding is
// skipped.
TEST(RefineCost, DiscountRoundsThroughSinglePrecision) {
  struct Case {
    int32_t base, flat, perMille, cost;
  } cases[] = {
      {345, 0, -100, 310},                // 310.5
      {500, -50, -150, 375},              // 425 - 50
      {3, 1 << 24, -500, (1 << 24) + 2},  // 2^24 + 1.5 rounds to 2^24 + 2 before the floor
      {16777217, 0, 0, 16777217},         // no discount, no rounding
      {100, -500, 0, 0},                  // never below 0
      {100, 0, -1500, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DiscountedMoneyCost(c.base, c.flat, c.perMille), c.cost)
        << c.base << " " << c.flat << " " << c.perMille;
}

TEST(RefineCost, DiscountIdsByPosition) {
  // Index is the equipment position. Positions 6 and 11 have no discount.
  const int16_t typeOne[14] = {5104, 5105, 5101, 5100, 5110, 5111, -1,
                               5106, 5108, 5109, 5103, -1,   5102, 5107};
  for (int pos = 0; pos < 14; ++pos) {
    EXPECT_EQ(MapFamilyDiscountId(1, pos), typeOne[pos]) << pos;
    // Type 2 ids lie 12 above type 1, so position 2 gives 5101 and 5113. The -1 must stay -1 and
    // not become 11.
    EXPECT_EQ(MapFamilyDiscountId(2, pos), typeOne[pos] < 0 ? -1 : typeOne[pos] + 12) << pos;
  }
  for (int pos : {-1, 14, 0xFF, 0x80}) EXPECT_EQ(MapFamilyDiscountId(1, pos), -1) << pos;
  EXPECT_EQ(MapFamilyDiscountId(1, 0x102), 5101);  // only the low byte counts
  for (int type : {0, 3, -1}) EXPECT_EQ(MapFamilyDiscountId(type, 2), -1) << type;
}

// The skills follow from the tier: 38920 + tier for the player, 38940 + tier for the family. Id
// 5112 is already a type 2 id and has no tier, so a tier has to be looked up with the type 1 id.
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
  std::vector<uint8_t> bytes(SkillDataRecord::kBytes, 0);
  const int32_t cost = 77;
  std::memcpy(&bytes[154], &cost, 4);
  struct Entry {
    int16_t id;
    int8_t type;
    int32_t value;
  } entries[6] = {{5101, 1, 10}, {5101, 2, -100}, {5102, 1, 1000},
                  {5101, 1, 5},  {5101, 3, 999},  {5101, 2, -20}};
  // Entries start at byte 760 and are 15 bytes apart: id at 0, type at 3, value at 4. That leaves
  // most values unaligned, hence memcpy instead of a cast.
  for (int i = 0; i < 6; ++i) {
    uint8_t* e = &bytes[760 + 15 * i];
    std::memcpy(e, &entries[i].id, 2);
    e[3] = static_cast<uint8_t>(entries[i].type);
    std::memcpy(e + 4, &entries[i].value, 4);
  }
  const SkillDataRecord record(bytes.data());
  EXPECT_EQ(record.Cost(), 77);
  // Type 1 adds to the flat sum, 10 + 5, and type 2 to the per mille sum, -100 - 20. The 999 of
  // type 3 goes into neither.
  EXPECT_EQ(record.SumFor(5101).flat, 15);
  EXPECT_EQ(record.SumFor(5101).perMille, -120);
  EXPECT_EQ(record.SumFor(5102).flat, 1000);
  EXPECT_EQ(record.SumFor(5100).perMille, 0);
  EXPECT_FALSE(SkillDataRecord(nullptr).Valid());
}

// A skill data record with its point cost and up to six modifiers {id, type, value}.
std::vector<uint8_t> SkillRecord(int32_t cost,
                                 std::initializer_list<std::tuple<int16_t, int8_t, int32_t>> mods) {
  std::vector<uint8_t> bytes(SkillDataRecord::kBytes, 0);
  std::memcpy(&bytes[154], &cost, 4);
  int i = 0;
  for (const auto& [id, type, value] : mods) {
    uint8_t* e = &bytes[760 + 15 * i++];
    std::memcpy(e, &id, 2);
    e[3] = static_cast<uint8_t>(type);
    std::memcpy(e + 4, &value, 4);
  }
  return bytes;
}

// A family refine of an equipment in position 2: type-1 id 5101, type-2 id 5113, tier 1,
// player skill 38921 (level 2), family skill 38941 (level 3).
class RefineCostHost : public testing::RefineFixture {
 protected:
  void SetUp() override {
    RefineFixture::SetUp();
    PlaceEquipment(3, 1);
    // Position 2 selects the ids 5101 and 5113 that the records below use.
    host.tessen.ContainerAt(1)->cells[kEquipCell]->traits.equipPos = 2;
    standin::Skill& skill = host.skills.skills[38921];
    skill.level = 2;
    skill.dataId = 389212;
    // The 999 belongs to id 5113 and must not show up in the player's flat sum, which is read with
    // 5101.
    skill.data = SkillRecord(30, {{5101, 1, 10}, {5101, 2, -100}, {5113, 1, 999}});
    host.counterA.values[38941] = 77;
    host.counterA.levels[38941] = 3;
    // The key is the family skill times 1000 plus its level: 38941 * 1000 + 3.
    host.skillData.records[38941003] = SkillRecord(40, {{5113, 2, -100}, {5113, 1, -5}});
    host.counterB.points = 500;
  }
  // The discount table as the scripts get it: key = value, in key order; "nil" for no table.
  std::string DiscountTable() {
    lua_State* L = host.quorel.L();
    lua_settop(L, 0);
    lua_getglobal(L, "lua_Refine_GetSkillDiscountInfo");
    EXPECT_EQ(lua_pcall(L, 0, LUA_MULTRET, 0), 0);
    EXPECT_EQ(lua_gettop(L), 1);
    if (lua_isnil(L, -1)) return "nil";
    // lua_next gives keys in no fixed order; the map sorts them so the text can be compared.
    std::map<std::string, lua_Number> fields;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
      fields[lua_tostring(L, -2)] = lua_tonumber(L, -1);
      // Pops the value but leaves the key, which lua_next needs to find the next pair.
      lua_pop(L, 1);
    }
    std::string out;
    for (const auto& f : fields)
      out += f.first + "=" + std::to_string(static_cast<long>(f.second)) + " ";
    return out;
  }
};

// Of the two skills, the family's modifiers alone change the money. If the player's 10 and -100
// counted too, the cost would be 800 * 128 / 1000 + 5 = 107. The player skill's own cost of 30
// goes to cost3.
TEST_F(RefineCostHost, FamilyDiscountOfTheMoneyCost) {
  EXPECT_EQ(Call("lua_EquipRefine_GetMoneyCost"),
            128);             // the scripts see the cost before the discount
  EXPECT_EQ(D().cost2, 110);  // 900 * 128 / 1000 - 5 = 110.2
  EXPECT_EQ(D().cost3, 30);
  EXPECT_EQ(DiscountTable(),
            "nFamilyCost=40 nFamilyFlat=-5 nFamilyLevel=3 nFamilyPerMille=-100 nFamilyValue=77 "
            "nOwnPoints=500 nPlayerCost=30 nPlayerDataId=389212 nPlayerFlat=10 "
            "nPlayerPerMille=-100 nTier=1 ");
}

TEST_F(RefineCostHost, OrdinaryRefineHasNoDiscount) {
  D().familyRefine = 0;
  // A leftover value, to show that an ordinary refine resets cost3 to 0.
  D().cost3 = 9;
  EXPECT_EQ(Call("lua_EquipRefine_GetMoneyCost"), 128);
  EXPECT_EQ(D().cost2, 128);
  EXPECT_EQ(D().cost3, 0);
  EXPECT_EQ(DiscountTable(), "nil");
}

struct TableCase {
  const char* what;
  void (*arrange)(standin::Host& host);
  const char* table;
  int cost3;
};

class RefineDiscountTable : public RefineCostHost,
                            public ::testing::WithParamInterface<TableCase> {};

// Keys whose step is skipped are absent from the table.
TEST_P(RefineDiscountTable, LeavesOutWhatTheHostCannotGive) {
  // Runs after SetUp and before the script call, so the table is built from the changed host.
  GetParam().arrange(host);
  EXPECT_EQ(DiscountTable(), GetParam().table);
  EXPECT_EQ(D().cost3, GetParam().cost3);
}

// A failed lookup and a skipped step look different: without a family record its keys are present
// as 0, while without the points host nOwnPoints is missing. A player skill of level 1 counts as
// none, even though its record is there.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefineDiscountTable,
    ::testing::Values(
        TableCase{"position without discount",
                  [](standin::Host& h) { h.tessen.ContainerAt(1)->cells[40]->traits.equipPos = 6; },
                  "nFamilyLevel=0 nFamilyValue=0 nOwnPoints=500 nPlayerDataId=0 nTier=0 ", 0},
        TableCase{"player skill of level 1",
                  [](standin::Host& h) { h.skills.skills[38921].level = 1; },
                  "nFamilyCost=40 nFamilyFlat=-5 nFamilyLevel=3 nFamilyPerMille=-100 "
                  "nFamilyValue=77 nOwnPoints=500 nPlayerCost=0 nPlayerDataId=0 nPlayerFlat=0 "
                  "nPlayerPerMille=0 nTier=1 ",
                  0},
        TableCase{"no family record, no points host",
                  [](standin::Host& h) {
                    h.skillData.records.clear();
                    refine::g_shared.counterB = nullptr;
                  },
                  "nFamilyCost=0 nFamilyFlat=0 nFamilyLevel=3 nFamilyPerMille=0 "
                  "nFamilyValue=77 nPlayerCost=30 nPlayerDataId=389212 nPlayerFlat=10 "
                  "nPlayerPerMille=-100 nTier=1 ",
                  30}),
    testing::NameCases());

// Two kinds of nothing: a copy whose bag cell is empty gives -1 and leaves the stored costs alone,
// while an empty cell 0 gives 0 and clears cost2.
TEST_F(RefineCostHost, CopyWithoutSourceKeepsTheLastCosts) {
  D().cost2 = 55, D().cost3 = 6;
  host.tessen.GetContainer(7)->GetItem(0)->GetView()->SetSource(1, 99);  // an empty bag cell
  EXPECT_EQ(Call("lua_EquipRefine_GetMoneyCost"), -1);
  EXPECT_EQ(D().cost2, 55);
  EXPECT_EQ(D().cost3, 6);
  host.tessen.GetContainer(7)->ClearCell(0);
  EXPECT_EQ(Call("lua_EquipRefine_GetMoneyCost"), 0);  // an empty dialog costs nothing
  EXPECT_EQ(D().cost2, 0);
}

}  // namespace
}  // namespace gearloom
