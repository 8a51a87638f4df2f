// Fighting capability, the score: start and stop, the trigger events, the five parts with their
// tables, the id modulus, the digits, the script functions, and the 32-bit sums.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "CapabilityFixture.h"
#include "CaseTrace.h"
#include "common/HostNames.h"
#include "modules/character/CapabilityRules.h"

namespace gearloom {
namespace {

using namespace capability;
using standin::EquipRecordBuilder;
using testing::CapabilityTest;
using testing::ValueRow;

// Pins the order in which the module looks up hosts, registers script functions, hooks events and
// loads images and tables, then checks that stopping gives the hooks and images back. The
// comparisons are of whole lists, so a reordered or added step fails here too.
TEST_F(CapabilityTest, StartFindsItsHostsRegistersFunctionsThenHooksAndLoadsImagesAndTables) {
  Start();
  namespace n = hostname;
  // Just the last ten lookups are compared, so earlier ones in the log don't matter. The
  // subtraction needs at least ten entries in the log.
  const std::vector<std::string> lookups(host.core.manager.lookups.end() - 10,
                                         host.core.manager.lookups.end());
  EXPECT_EQ(lookups,
            (std::vector<std::string>{n::kQuorel, n::kRenderHostText, n::kTessen, n::kSkillHostText,
                                      n::kFightEntryHostText, n::kActorHostText,
                                      n::kCursorPosHostText, n::kFightValueHostAText,
                                      n::kFightValueHostBText, n::kTableByNameHostText}));
  // An ASSERT, because the next two lines index the list and must not run on a shorter one.
  ASSERT_EQ(host.quorel.luaFunctions.size(), 2u);
  EXPECT_EQ(host.quorel.luaFunctions[0].name, "lua_FightingCapability_Refresh");
  EXPECT_EQ(host.quorel.luaFunctions[1].name, "lua_FightingCapability_GetTotal");
  std::vector<std::pair<int, int>> hooks;
  for (const standin::HookEntry& h : host.quorel.hooks) hooks.emplace_back(h.kind, h.filter);
  EXPECT_EQ(hooks, (std::vector<std::pair<int, int>>{
                       {27, 0}, {26, 0}, {17, 1031}, {17, 1230}, {31, 0}, {10, 0}}));
  std::vector<std::string> images;
  for (const char* name :
       {"Digits", "MarkerOpen", "MarkerClosed", "CharacterHead", "EquipmentHead", "EquipmentDetail",
        "CategoryHead", "CategoryDetail", "EntriesHead", "EntryRow", "EntryDetail",
        "CharacterDetail", "GroupHead", "MemberDetail"})
    images.push_back(std::string("res/uires/fightcapability/") + name + ".gsa");
  EXPECT_EQ(host.render.loads, images);
  std::vector<std::string> tables;
  for (int t = 0; t < kTableCount; ++t) tables.emplace_back(TableName(t));
  EXPECT_EQ(host.tablesByName.lookups, tables);
  // Compares addresses: the module must hold the very table object that the fixture made under
  // that name, not one with equal content.
  for (int t = 0; t < kTableCount; ++t) EXPECT_EQ(StateProbe::TableOf(t), &Table(t));

  // Stopping must remove the hooks, release the images and also null the module's image pointers,
  // so that a later start doesn't find stale ones.
  BringDownModule();
  EXPECT_TRUE(host.quorel.hooks.empty());
  EXPECT_EQ(host.render.LiveImages(), 0u);
  for (IImage* image : StateProbe::Images()) EXPECT_EQ(image, nullptr);
}

// The hosts are removed before Start because the module looks them up while starting. Start still
// asserts that the module comes up, so a missing host must not stop creation.
TEST_F(CapabilityTest, WithoutAnyHostEveryPartIsZeroAndNothingIsRegistered) {
  for (const char* name :
       {hostname::kQuorel, hostname::kRenderHostText, hostname::kTessen, hostname::kSkillHostText,
        hostname::kFightEntryHostText, hostname::kActorHostText, hostname::kCursorPosHostText,
        hostname::kFightValueHostAText, hostname::kFightValueHostBText,
        hostname::kTableByNameHostText})
    host.Leave(name);
  Start();
  EXPECT_TRUE(host.core.logger.lines.empty());
  EXPECT_TRUE(host.quorel.hooks.empty());
  EXPECT_TRUE(host.render.loads.empty());
  EXPECT_EQ(m->ComputeTotal(), 0);
  EXPECT_EQ(Digits(), std::vector<int>{0});
  EXPECT_EQ(m->Refresh(), 0);
  // The part rows are made; no entry or member rows without the item host.
  EXPECT_EQ(capability::StateProbe::RowCount(*m), 8);
  // The outputs start at 7 so that a sum of 0 proves EntryValue writes them even when it has no
  // host to ask.
  int first = 7, second = 7, third = 7;
  EXPECT_EQ(m->EntryValue(0, &first, &second, &third), 0);
  EXPECT_EQ(first + second + third, 0);
  EXPECT_EQ(m->CategoryValue(0), 0);
  BringDownModule();
}

// Sends the 22 trigger pairs one by one. A result of 0 is what lets other listeners have the
// event, and the breakdown row must be rebuilt along with the total.
TEST_F(CapabilityTest, EachTriggerRecomputesTheScoreAndLetsOtherListenersSeeTheEvent) {
  Start();
  const EventPair kTriggers[] = {{2600, 1132}, {4100, 7},  {3300, 13}, {3300, 3300}, {3300, 14},
                                 {5200, 2},    {5200, 3},  {5200, 5},  {5200, 6},    {5200, 28},
                                 {5200, 8},    {5200, 9},  {5200, 10}, {5200, 13},   {5200, 14},
                                 {5200, 15},   {5200, 18}, {5200, 24}, {5200, 19},   {5600, 2},
                                 {5100, 4},    {5100, 5}};
  int value = 0;
  for (const EventPair& pair : kTriggers) {
    CASE_TRACE(std::to_string(pair.event) + ", " + std::to_string(pair.sub));
    // The value rises with each pair, so a total left over from the previous event can't pass.
    host.fightValuesB.value = ++value;
    EXPECT_EQ(standin::SendEvent(module, pair.event, pair.sub), 0);
    EXPECT_EQ(capability::StateProbe::Total(*m), value);
    ASSERT_NE(m->FindBreakdownRow(1), nullptr);
    EXPECT_EQ(m->FindBreakdownRow(1)->value, value);
  }
  // Sub-event 4 lies between the triggers 3 and 5 of event 5200, so it would be caught by a test
  // on a range. The total must stay at 22, the last trigger's value.
  host.fightValuesB.value = 99;
  EXPECT_EQ(standin::SendEvent(module, 5200, 4), 0);
  EXPECT_EQ(capability::StateProbe::Total(*m), value);  // not a trigger
}

TEST_F(CapabilityTest, CharacterPartIsLevelPlusTheFirstValueOverTwentyPlusTheSecond) {
  Start();
  host.actors.player.attributes[103] = 40;
  // -1999 / 20 is -99.95; rounding down would give -100 instead. With level 40 and second value 7
  // the part is -52.
  host.fightValuesA.value = -1999;  // truncated toward zero: -99
  host.fightValuesB.value = 7;
  EXPECT_EQ(m->CharacterPart(), 40 - 99 + 7);
  EXPECT_EQ(capability::StateProbe::Level(*m), 40);
  EXPECT_EQ(capability::StateProbe::ValueA(*m), -99);
  EXPECT_EQ(capability::StateProbe::ValueB(*m), 7);
  // Without a player the level counts as 0 and the two fighting values still count: -99 + 7 = -92.
  host.actors.hasPlayer = false;
  EXPECT_EQ(m->CharacterPart(), -92);
}

// Worn items: quality row (quality - 1) 100, grade row 1 20, level row 3 3, enhancement 5, and
// gems of level 2 worth 1000 each.
class CapabilityItemTest : public CapabilityTest {
 protected:
  // Rows are found by their index, so the zero rows are there to put the valued ones in place; a
  // wrong index then reads 0. An item with quality 2, grade 1, level 3 and enhancement 5 is worth
  // 100 + 20 + 3 + 5 = 128 before its gems.
  void SetUp() override {
    CapabilityTest::SetUp();
    for (int i = 0; i < 4; ++i) Table(kGrade1Table).Add(ValueRow(i == 1 ? 100 : 0));
    Table(kGrade2Table).Add(ValueRow(0)).Add(ValueRow(20));
    for (int i = 0; i < 4; ++i) Table(kByte9Table).Add(ValueRow(i == 3 ? 3 : 0));
    Table(kGemValueTable).Add(ValueRow(0)).Add(ValueRow(0)).Add(ValueRow(1000));
    AddGem(kGemTemplate, 2);
    Start();
  }
  static EquipRecordBuilder Record(int gems) {
    EquipRecordBuilder r;
    r.Level(3).Enhancement(5);
    for (int g = 0; g < gems; ++g) r.Socket(static_cast<int8_t>(g), kGemTemplate);
    return r;
  }
  // Wear has already set condition 1 and the position from the cell; quality and grade are added
  // here because the value reads them from the item's traits, not from the equipment record.
  standin::ItemObject& WearGemmed(int cell, int gems) {
    standin::ItemObject& item = Wear(cell, Record(gems));
    item.traits.quality = 2;
    item.traits.grade = 1;
    return item;
  }
};

// Shows two separate gates. Expiry or a failed condition zeroes the whole item, while a bad
// position, a bad group or detail 0 drops just the item's own 128 and leaves the gems' 2000.
TEST_F(CapabilityItemTest, AnItemCountsItsOwnValuesAndEveryGemAsItsStateAllows) {
  // Group -1 stands for the player's own item, for which position 16 is still valid. For a
  // member's item position 13 is valid and 14 is not. Quality 0 loses the quality row alone: 20 +
  // 3 + 5 = 28.
  struct Case {
    const char* name;
    int templateInt50, condition, position, quality, timed, secondsLeft, detail, group;
    int expected;
  } const kCases[] = {
      {"worn with two gems", 0, 1, 4, 2, 0, 0, 1, -1, 128 + 2000},
      {"expired, gems included", 0, 1, 4, 2, 1, 0, 1, -1, 0},
      {"timed with time left", 0, 1, 4, 2, 1, 60, 1, -1, 2128},
      {"condition 0: nothing, not even the gems", 0, 0, 4, 2, 0, 0, 1, -1, 0},
      {"template byte 50 = -1 against condition 0", -1, 0, 4, 2, 0, 0, 1, -1, 2128},
      {"position 17: the gems only", 0, 1, 17, 2, 0, 0, 1, -1, 2000},
      {"position 16 is worn", 0, 1, 16, 2, 0, 0, 1, -1, 2128},
      {"a negative position is never valid", 0, 1, -1, 2, 0, 0, 1, -1, 2000},
      {"quality 0 asks for row -1", 0, 1, 4, 0, 0, 0, 1, -1, 28 + 2000},
      {"detail 0: the gems alone", 0, 1, 4, 2, 0, 0, 0, -1, 2000},
      {"a member's item at position 13", 0, 1, 13, 2, 0, 0, 1, 0, 2128},
      {"a member's item at position 14", 0, 1, 14, 2, 0, 0, 1, 4, 2000},
      {"group 5 is never valid", 0, 1, 4, 2, 0, 0, 1, 5, 2000},
  };
  int templateId = 6000;
  for (const Case& c : kCases) {
    CASE_TRACE(c.name);
    // Each case gets a new template id because templateInt50 belongs to the template, not to the
    // item.
    host.tessen.AddTemplate(
        standin::TemplateBuilder(++templateId, kKindEquipment).ConditionFree(c.templateInt50));
    standin::StateBuilder state;
    state.Equip(Record(2)).EquipTimer(static_cast<uint8_t>(c.timed), c.secondsLeft);
    standin::ItemObject& item = host.tessen.AddItem(kContainerBag, 0, templateId, state);
    // Clears the traits first, so that a case depends on nothing but the four set below.
    item.traits = {};
    item.traits.condition = c.condition;
    item.traits.equipPos = c.position;
    item.traits.quality = c.quality;
    item.traits.grade = 1;
    EXPECT_EQ(m->ItemValue(&item, c.detail, c.group), c.expected);
  }
  EXPECT_EQ(m->ItemValue(nullptr, 1, -1), 0);
}

TEST_F(CapabilityItemTest, EquipmentPartKeepsEachPositionsValue) {
  WearGemmed(0, 1);
  WearGemmed(16, 0);
  // The 55s are leftovers on purpose: position 5 has no item, so it reads 0 afterwards only if
  // EquipmentPart resets the positions it finds empty.
  for (int& v : capability::StateProbe::PositionValuesOf(*m)) v = 55;
  // Position 0 holds 128 + 1000 and position 16 holds 128, which makes 1256; they are the two ends
  // of the worn range.
  EXPECT_EQ(m->EquipmentPart(), 1128 + 128);
  EXPECT_EQ(capability::StateProbe::PositionValuesOf(*m)[0], 1128);
  EXPECT_EQ(capability::StateProbe::PositionValuesOf(*m)[16], 128);
  EXPECT_EQ(capability::StateProbe::PositionValuesOf(*m)[5], 0);
}

// A socket count up to 127 at record byte 81 would index entries far past the record: only the
// five entries inside its 241 bytes are read.
TEST_F(CapabilityItemTest, ASocketCountBeyondTheRecordReadsOnlyTheEntriesInsideIt) {
  EquipRecordBuilder record = Record(5);
  record.SocketCount(127);
  standin::ItemObject& item = Wear(2, record);
  // Replaces the position 2 that Wear set. With the item's own 128 out of the way, the result is 5
  // gems x 1000 and a single extra entry read would show.
  item.traits.equipPos = 17;  // the gems only
  EXPECT_EQ(m->ItemValue(&item, 1, -1), 5000);
}

TEST_F(CapabilityTest, CategoriesValueTheirRowsDirectlyOrThroughTables) {
  // Category 2 rows by a 2-byte key, value at 2; category 3 by a 1-byte key, value at 1.
  Table(kCategory2Table).Add(ValueRow(300, 2).Put16(0, 5)).Add(ValueRow(400, 2).Put16(0, 9));
  Table(kCategory3Table).Add(ValueRow(30).Put8(0, 7));
  Start();
  // The same three keys go to each category, so the results differ by rule alone: category 0 adds
  // the number of keys to their sum, 3 + 21; category 6 takes the sum, 21; categories 2 and 3 add
  // the table rows that the keys find.
  for (int category : {0, 1, 2, 3, 6}) host.skills.categoryKeys[category] = {5, 7, 9};
  struct Case {
    int category, expected;
  } const kCases[] = {{0, 3 + 21}, {1, 0}, {2, 300 + 400}, {3, 30}, {6, 21}, {4, 0}, {-1, 0}};
  for (const Case& c : kCases) {
    CASE_TRACE(c.category);
    host.skills.rowCalls.clear();
    EXPECT_EQ(m->CategoryValue(c.category), c.expected);
    // Category 1 asks the skill host for its rows although it is worth 0; categories 4 and -1 must
    // return before asking.
    const bool known = c.category >= 0 && c.category != 4;
    EXPECT_EQ(host.skills.rowCalls.size(), known ? 1u : 0u);
  }
  EXPECT_EQ(capability::StateProbe::CategoryRows1(*m)[2].value, 9);
  EXPECT_EQ(capability::StateProbe::CategoryRows2(*m)[1].value, 0);  // key 7 has no row
  EXPECT_EQ(capability::StateProbe::CategoryRows2(*m)[2].value, 400);
  EXPECT_EQ(capability::StateProbe::CategoryRows0(*m)[1].value, 7);

  host.skills.rowCalls.clear();
  EXPECT_EQ(m->CategoryPart(), 21 + 30 + 700 + 24);  // category 1 never counts
  // The call order is part of the check: 6, 3, 2, 0, and no call for category 1. The log was
  // cleared above because the loop had left its last call in it.
  EXPECT_EQ(host.skills.rowCalls, (std::vector<int>{6, 3, 2, 0}));
  // With no keys category 0 is worth 0, so its count adds nothing by itself.
  host.skills.categoryKeys[0] = {};
  EXPECT_EQ(m->CategoryValue(0), 0);
}

// The series is the part of the id above its last five digits: 34900345 / 100000 = 349, so the
// remainder is by 1000 and gives 345, whereas 12300345 gives 45. A negative id never matches a
// series; its remainder is by 100 and keeps the sign, as in -34900345 giving -45.
TEST(CapabilityRules, TheModulusIs1000ForThe349388And389SeriesAnd100Otherwise) {
  struct Case {
    int id, expected;
  } const kCases[] = {{34900345, 345}, {38800077, 77}, {38912345, 345},  {12300001, 1},
                      {12300345, 45},  {0, 0},         {-34900345, -45}, {-12300001, -1},
                      {99999, 99},     {INT_MIN, -48}};
  for (const Case& c : kCases) {
    CASE_TRACE(c.id);
    EXPECT_EQ(ModOfId(c.id), c.expected);
  }
}

// One entry: two parts of levels summing to 7, stats 10 + 20 + 30 + 40, record value 50, power
// 1000, attributes 122 = 3 and 121 = 1, bonus bytes 5, 6, 7.
class CapabilityEntryTest : public CapabilityTest {
 protected:
  void SetUp() override {
    CapabilityTest::SetUp();
    // The row index is the number of parts, so two parts give 200 and a counted extra part gives
    // 300.
    for (int i = 0; i < 4; ++i) Table(kSubCountTable).Add(ValueRow(100 * i));
    // A range row holds its lower bound at 0, its upper bound at 4 and its value at 8. Both bounds
    // belong to the range: 0 to 99 gives 10, 100 to 199 gives 20.
    Table(kRangeTable).Add(ValueRow(10, 8).Put32(0, 0).Put32(4, 99));
    Table(kRangeTable).Add(ValueRow(20, 8).Put32(0, 100).Put32(4, 199));
    // The two attribute tables are indexed differently: attribute 122 = 3 reads row 2 (value minus
    // one), while attribute 121 = 1 reads row 1 directly.
    Table(kAttr122Table).Add(ValueRow(0)).Add(ValueRow(0)).Add(ValueRow(11));
    Table(kAttr121Table).Add(ValueRow(0)).Add(ValueRow(13));
    Start();
  }
  standin::FightEntry& AddEntry(int index, int id) {
    standin::FightEntry& e = host.fightEntries.Add(index);
    e.id = id;
    e.partCount = 2;
    e.partLevelSum = 7;
    // The stats sum to exactly 100, the lower bound of the second range row.
    e.stats[0] = 10, e.stats[1] = 20, e.stats[2] = 30, e.stats[3] = 40;
    e.RecordValue(50).Bonus(3, 5, 6, 7);
    e.power = 1000;
    e.attr122 = 3;
    e.attr121 = 1;
    return e;
  }
};

// The eight parts add up to 1340. The outputs are subtotals: the second is sub-count plus levels,
// 200 + 6, and the third is the power. The first is 0 here, and its starting 9 shows that it is
// written.
TEST_F(CapabilityEntryTest, AnEntrysValueSumsItsEightIngredients) {
  standin::FightEntry& e = AddEntry(0, 12300001);
  int first = 9, second = 9, third = 9;
  // Sub-count row 2: 200; levels 7 - 2 + 1; range 20; 50; 1000; 11; 13; 5 x 0 + 6 x 2 + 7 x 4.
  EXPECT_EQ(m->EntryValue(0, &first, &second, &third), 200 + 6 + 20 + 50 + 1000 + 11 + 13 + 40);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 206);
  EXPECT_EQ(third, 1000);
  EXPECT_TRUE(e.partsMatched);
  // Fixes the order in which the host is asked for the stats, not just that all four are read.
  EXPECT_EQ(e.statCalls, (std::vector<int>{1, 4, 3, 2}));
  const EntryDetail& d = capability::StateProbe::EntryDetailsOf(*m)[0];
  EXPECT_EQ(d.power, 1000);
  EXPECT_EQ(d.attr122Value, 11);
  EXPECT_EQ(d.attr121Value, 13);
  EXPECT_EQ(d.rangeValue, 20);
  EXPECT_EQ(d.subCountValue, 200);
  EXPECT_EQ(d.levelValue, 6);
  EXPECT_EQ(d.recordValue, 50);
  EXPECT_EQ(d.bonusValue, 40);
}

// The id works through ModOfId: 34900345 leaves 345 only with the modulus 1000, and a remainder of
// 1 or 2 selects the level or the extra part. The basic levels are 7 - 2 = 5, the level sum less
// the part count.
TEST_F(CapabilityEntryTest, TheIdDecidesTheExtraPartAndTheLevelBonus) {
  struct Case {
    const char* name;
    int id, subCount, levels;
  } const kCases[] = {
      {"349 series ending in 345: the extra part counts", 34900345, 300, 5},
      {"123 series ending in 01: one more level", 12300001, 200, 6},
      {"123 series ending in 02: the extra part", 12300002, 300, 5},
      {"id 0: no bonus", 0, 200, 5},
  };
  for (const Case& c : kCases) {
    CASE_TRACE(c.name);
    AddEntry(0, c.id);
    int first, second, third;
    m->EntryValue(0, &first, &second, &third);
    EXPECT_EQ(capability::StateProbe::EntryDetailsOf(*m)[0].subCountValue, c.subCount);
    EXPECT_EQ(capability::StateProbe::EntryDetailsOf(*m)[0].levelValue, c.levels);
    EXPECT_EQ(second, c.subCount + c.levels);
  }
}

// 99 shows that the upper bound is included. 500 and -5 lie in no row, one above and one below,
// and both fall back to the last row's 20.
TEST_F(CapabilityEntryTest, TheRangeRowHoldsTheStatsSumOrIsTheLastRow) {
  struct Case {
    int stats, range;
  } const kCases[] = {{150, 20}, {500, 20}, {99, 10}, {0, 10}, {-5, 20}};
  for (const Case& c : kCases) {
    CASE_TRACE(c.stats);
    standin::FightEntry& e = AddEntry(0, 0);
    e.stats[0] = c.stats, e.stats[1] = e.stats[2] = e.stats[3] = 0;
    // Null outputs are allowed; the details are filled in all the same.
    m->EntryValue(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(capability::StateProbe::EntryDetailsOf(*m)[0].rangeValue, c.range);
  }
  Table(kRangeTable).rows.clear();
  AddEntry(1, 0);
  capability::StateProbe::EntryDetailsOf(*m)[1].rangeValue = 77;  // kept: nothing found for it
  // With no range rows the range adds nothing to the sum, so the stale 77 planted in the details
  // must not reach the result of 1319.
  EXPECT_EQ(m->EntryValue(1, nullptr, nullptr, nullptr), 200 + 5 + 50 + 1000 + 11 + 13 + 40);
  EXPECT_EQ(capability::StateProbe::EntryDetailsOf(*m)[1].rangeValue, 77);
}

TEST_F(CapabilityEntryTest, EveryEntryCountsButOnlyTheFirstFiveKeepTheirDetails) {
  // Index 6 lies beyond the five kept details but still counts in the sum. The powers differ by
  // index, so each detail can be traced to its entry.
  for (int i : {0, 4, 6}) AddEntry(i, 0).power = 1000 + i;
  // Marks the slots, so that slot 1, which has no entry, can be seen to be left alone by
  // EntriesPart.
  for (EntryDetail& d : capability::StateProbe::EntryDetailsOf(*m)) d.power = 5;
  const int one = 200 + 5 + 20 + 50 + 11 + 13 + 40;
  EXPECT_EQ(m->EntriesPart(), 3 * one + 1000 + 1004 + 1006);
  EXPECT_EQ(capability::StateProbe::EntryDetailsOf(*m)[0].power, 1000);
  EXPECT_EQ(capability::StateProbe::EntryDetailsOf(*m)[4].power, 1004);
  EXPECT_EQ(capability::StateProbe::EntryDetailsOf(*m)[1].power, 5);
  // ComputeTotal clears the powers first.
  host.fightEntries.entries.erase(4);
  m->ComputeTotal();
  EXPECT_EQ(capability::StateProbe::EntryDetailsOf(*m)[4].power, 0);
  // Only the power is cleared, so the other details of the removed entry keep their old values. A
  // zero power is what tells such a slot from a live one.
  EXPECT_EQ(capability::StateProbe::EntryDetailsOf(*m)[4].bonusValue, 40);
}

// The id adds its ModOfId remainder, 77 for 38800077, and the three socket ids add 2 together,
// though 555 has no row. The member is worth 95.
TEST_F(CapabilityTest, AGroupMemberIsWorthItsGradeLevelIdAndSocketGrades) {
  Table(kGroupSocketTable).Add(standin::KeyedRow(1201, 8)).Add(standin::KeyedRow(7501, 8));
  Start();
  AddMember(0, 9001, 3, 12, 38800077, {1201, 7501, 555});
  EXPECT_EQ(m->Container30Part(), 4 + 12 + 77 + 2);
  const GroupMemberDetail& d = capability::StateProbe::GroupDetailsOf(*m)[0];
  EXPECT_EQ(d.gradeValue, 4);
  EXPECT_EQ(d.levelValue, 12);
  EXPECT_EQ(d.idValue, 77);
  EXPECT_EQ(d.socketValue, 2);

  // Grades 2, 3 and 4 add 2, 4 and 6. Grade 1 adds 0, so the 1 expected for it is the level. Id
  // 12300099 is in the 100 series and adds 99.
  struct Case {
    const char* name;
    int8_t grade;
    uint8_t memberLevel;
    int32_t id;
    int expected;
  } const kCases[] = {
      {"grade 4, level 0, id 12300099", 4, 0, 12300099, 6 + 99},
      {"grade 1", 1, 1, 0, 1},
      {"grade 5 adds nothing", 5, 0, 0, 0},
      {"a negative id adds nothing", 2, 0, -5, 2},
  };
  int templateId = 9100;
  for (const Case& c : kCases) {
    CASE_TRACE(c.name);
    // A new template id per case, because the grade is stored in the template while level and id
    // are in the item's state.
    AddMember(1, ++templateId, c.grade, c.memberLevel, c.id);
    EXPECT_EQ(m->Container30Value(1), c.expected);
  }
}

TEST_F(CapabilityTest, OnlyTheFirstFiveGroupMembersCount) {
  Start();
  for (int cell = 0; cell < 6; ++cell) AddMember(cell, 9200 + cell, 0, 10, 0);
  EXPECT_EQ(m->Container30Part(), 50);
  // The limit holds in Container30Value itself, not just in the loop over the cells: asked
  // directly for the sixth member, it still gives 0.
  EXPECT_EQ(m->Container30Value(5), 0);
}

// The socket count at state byte 45 goes up to 255, entries 4 bytes apart from 46: only those
// inside the 257-byte state are read.
TEST_F(CapabilityTest, AMembersSocketCountBeyondTheStateReadsOnlyTheEntriesInsideIt) {
  // The row for key 0 lets the zeroed sockets find a row, and they must add nothing.
  Table(kGroupSocketTable).Add(standin::KeyedRow(0, 8)).Add(standin::KeyedRow(300, 8));
  Start();
  standin::ItemObject& member = AddMember(0, 9300, 0, 0, 0);
  member.state[ItemStateAt::kMemberSocketCount] = 255;
  // Entry 51 starts at 46 + 51 x 4 = 250 and ends at 253; the next would end at 257, one byte past
  // the state's last. The two bytes are little-endian, 0x012c = 300.
  member.state[250] = 0x2c;  // the last whole entry, at 250: key 300, grade 3
  member.state[251] = 0x01;
  EXPECT_EQ(m->Container30Value(0), 3);
}

// Digits run from the highest to the lowest, with inner zeros kept. A negative score gives a
// single entry, its remainder by 10 with the sign: -10 gives 0 and INT_MIN gives -8.
TEST_F(CapabilityTest, TheScoreSplitsIntoItsDecimalDigits) {
  Start();
  struct Case {
    int score;
    std::vector<int> digits;
  } const kCases[] = {
      {0, {0}},
      {7, {7}},
      {1234567890, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}},
      {1000000, {1, 0, 0, 0, 0, 0, 0}},
      {-7, {-7}},
      {-10, {0}},
      {INT_MIN, {-8}},
  };
  for (const Case& c : kCases) {
    CASE_TRACE(c.score);
    EXPECT_EQ(ScoreOf(c.score), c.score);
    EXPECT_EQ(Digits(), c.digits);
  }
}

// The score, the parts and the category keys add with 32-bit wrap-around.
TEST_F(CapabilityTest, SumsWrapAt32Bits) {
  Start();
  host.actors.player.attributes[103] = 1;
  host.fightValuesB.value = INT_MAX;
  // Level 1 plus INT_MAX wraps to INT_MIN, whose one digit is -8.
  EXPECT_EQ(m->ComputeTotal(), INT_MIN);
  EXPECT_EQ(Digits(), std::vector<int>{-8});
  host.skills.categoryKeys[6] = {INT_MAX, INT_MAX};
  EXPECT_EQ(m->CategoryValue(6), -2);
  host.skills.categoryKeys[0] = {INT_MAX};
  // Here the wrap comes from the key count: INT_MAX plus 1 for the single key.
  EXPECT_EQ(m->CategoryValue(0), INT_MIN);
}

// GetTotal computes a fresh score without a refresh before it, and makes no breakdown rows. The
// score -1 reaches the script as 4294967295.
TEST_F(CapabilityTest, TheScriptsRefreshWithOneAndReadTheScoreAsUnsigned) {
  Start();
  host.fightValuesB.value = -1;
  ASSERT_EQ(host.quorel.RunLua("total = lua_FightingCapability_GetTotal()"), "");
  lua_State* L = host.quorel.L();
  lua_getglobal(L, "total");
  EXPECT_EQ(lua_tonumber(L, -1), 4294967295.0);
  // Takes the value off again, so the shared Lua stack is as it was before the calls below.
  lua_pop(L, 1);
  EXPECT_EQ(capability::StateProbe::RowCount(*m), 0);

  struct Case {
    const char* argument;
    // The refreshing cases must stay last: rows made by one of them would remain and make the row
    // check fail for a later case that does not refresh. 1.9 refreshes because it is truncated to
    // 1.
    bool refreshes;
  } const kCases[] = {{"2", false},   {"0", false},  {"'x'", false},
                      {"0/0", false}, {"1.9", true}, {"1", true}};
  int value = 10;
  for (const Case& c : kCases) {
    CASE_TRACE(c.argument);
    host.fightValuesB.value = ++value;
    ASSERT_EQ(host.quorel.RunLua(std::string("lua_FightingCapability_Refresh(") + c.argument + ")"),
              "");
    EXPECT_EQ(capability::StateProbe::Total(*m) == value, c.refreshes);
    EXPECT_EQ(capability::StateProbe::RowCount(*m) > 0, c.refreshes);
  }
}

}  // namespace
}  // namespace gearloom
