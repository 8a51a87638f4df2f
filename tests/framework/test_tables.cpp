// The tables built at load: user-interface event names, configuration file names and the
// header constant groups.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "CaseTrace.h"
#include "StandinHost.h"
#include "common/ConfigFileTable.h"
#include "common/ConfigTables.h"
#include "common/Descramble.h"
#include "common/HeaderConstants.h"
#include "common/UIEventTable.h"

namespace gearloom {
namespace {

TEST(UIEventTable, NamesByIdAndTheGap) {
  const UIEventTable& table = TheUIEventTable();
  struct Case {
    int id;
    const char* name;  // null: no row
  };
  // 47 and 566 are the lowest and highest ids, so 46 and 567 test the positions just outside; 481
  // is the one id without a row between them.
  const Case cases[] = {
      {47, "OnUpdateValue"},
      {566, "OnUpdateFactoryDlg"},
      {480, "OnFirstDayPrizeNote"},
      {481, nullptr},
      {482, "OnSysNotice"},
      {146, "OnOpenHeroPWorldSetting"},
      {147, "OnUpdateTeamMateList"},
      {148, "OnSetHeroPWorldSelectImg"},
      {149, "OnSetHeroPWorldBecomeLeader"},
      {145, "OnUpdatePWorldEstimation"},
      {150, "OnTaskAccept"},
      {46, nullptr},
      {567, nullptr},
      {-1, nullptr},
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.id);
    if (c.name == nullptr) {
      EXPECT_EQ(table.NameOf(c.id), nullptr);
      // The free function has to agree with the table's own method, for absent ids too.
      EXPECT_EQ(UIEventNameOf(c.id), nullptr);
    } else {
      EXPECT_STREQ(table.NameOf(c.id), c.name);
      EXPECT_STREQ(UIEventNameOf(c.id), c.name);
    }
  }
}

TEST(UIEventTable, TheStandInNamesEachFiredEvent) {
  standin::Host host;
  host.quorel.FireUIEvent(62, "%d", 7);
  // An id without a row is still recorded when fired; its name is simply null.
  host.quorel.FireUIEvent(481, "");
  ASSERT_EQ(host.quorel.events.size(), 2u);
  EXPECT_STREQ(host.quorel.events[0].name, "OnOpenEquipRefineDlg");
  EXPECT_EQ(host.quorel.events[0].text, "7");
  EXPECT_EQ(host.quorel.events[1].name, nullptr);
}

TEST(UIEventTable, OneRowPerIdWithTheHeroRowsAfter488) {
  const auto& rows = TheUIEventTable().Rows();
  // Ids 47 to 566 make 520 values; without 481 that leaves 519 rows.
  ASSERT_EQ(rows.size(), 519u);
  std::set<int> ids;
  size_t rowOf488 = 0;
  size_t firstHeroRow = rows.size();
  for (size_t i = 0; i < rows.size(); ++i) {
    // insert reports false in second when the id is already in the set, which exposes a repeated
    // row.
    EXPECT_TRUE(ids.insert(rows[i].id).second) << "twice: " << rows[i].id;
    EXPECT_NE(rows[i].name[0], '\0') << rows[i].id;
    if (rows[i].id == 488) rowOf488 = i;
    if (rows[i].id >= 146 && rows[i].id <= 149 && i < firstHeroRow) firstHeroRow = i;
  }
  EXPECT_EQ(*ids.begin(), 47);
  EXPECT_EQ(*ids.rbegin(), 566);
  EXPECT_EQ(ids.count(481), 0u);
  // Row order is not id order: 146 to 149 come after 488. Code that walks Rows() must not rely on
  // sorted ids, for instance for a binary search.
  EXPECT_GT(firstHeroRow, rowOf488);
  // Also shows that the loop met id 488, since rowOf488 starts at 0 and would otherwise name the
  // first row.
  EXPECT_STREQ(rows[rowOf488].name, "OnCheckDecompose");
}

TEST(ConfigFileTable, FileNamesById) {
  const ConfigFileTable& table = TheConfigFileTable();
  EXPECT_STREQ(table.FileNameOf(100), "zy3_hpmp_container.bin");
  EXPECT_STREQ(table.FileNameOf(83), "zy3_mall_act_desc.bin");
  EXPECT_STREQ(table.FileNameOf(110), "zy3_ganimal_productlineconf.bin");
  EXPECT_EQ(table.FileNameOf(111), nullptr);
  EXPECT_EQ(table.FileNameOf(-1), nullptr);

  // Every id from 0 to 110 once, each with a distinct file name, the stored ones decoded.
  std::set<int> ids;
  std::set<std::string> names;
  for (const ConfigFileRow& row : table.Rows()) {
    ids.insert(row.id);
    names.insert(row.fileName);
    // rfind with position 0 can match only at the start, so this is a prefix test that gives 0 or
    // npos.
    EXPECT_EQ(std::string(row.fileName).rfind("zy3_", 0), 0u) << row.id << " " << row.fileName;
    EXPECT_EQ(table.FileNameOf(row.id), row.fileName);
  }
  EXPECT_EQ(ids.size(), 111u);
  EXPECT_EQ(*ids.rbegin(), 110);
  // A set drops repeats, so 111 names for 111 ids mean that no two ids share a file.
  EXPECT_EQ(names.size(), 111u);
}

TEST(HeaderConstants, GroupsAreDecodedAtLoad) {
  const HeaderConstants& c = TheHeaderConstants();
  // The god-bless line prefix is a stored text (the descrambler's cached pointer); the one
  // plain mark, "/C42", is another entry.
  EXPECT_EQ(c.colourMarks[HeaderConstants::kGodBlessLinePrefix], GL_STORED("/C66"));
  size_t plain = 0;
  for (const char* mark : c.colourMarks) plain += std::strcmp(mark, "/C42") == 0;
  EXPECT_EQ(plain, 1u);
  EXPECT_STREQ(c.refineImagesAndText[8], "Res\\UIRes\\ExEquipDlg\\effectblesscircle.gsa");
  EXPECT_STREQ(c.refineImagesAndText[9], "Res\\UIRes\\ExEquipDlg\\effectblesstext.gsa");
  EXPECT_STREQ(c.refineImagesAndText[10], "Res\\UIRes\\ExEquipDlg\\effectblessshow.gsa");
  // Unused entries are empty strings and not null, so they can be handed to string functions.
  for (size_t i = 12; i < 15; ++i) EXPECT_STREQ(c.refineImagesAndText[i], "");
  // Decoded texts, not their stored forms: every image path ends in its extension.
  for (size_t i = 0; i < HeaderConstants::kRefineImageCount; ++i) {
    // The loop's bound has to stop short of the empty entries 12 to 14: for an empty path size() -
    // 4 wraps round and substr throws.
    const std::string path = c.refineImagesAndText[i];
    EXPECT_EQ(path.substr(path.size() - 4), ".gsa") << i;
  }
  for (size_t i = 0; i < c.animationImages.size(); ++i) {
    EXPECT_STREQ(c.animationImages[i], c.animationImagesCopy[i]);
    EXPECT_EQ(std::strncmp(c.animationImages[i], "Res\\", 4), 0) << i;
  }
  EXPECT_GT(std::strlen(c.refineImagesAndText[HeaderConstants::kRefineTooltip]), 0u);
  EXPECT_GT(std::strlen(c.cardComposeTip), 0u);
  for (const char* cursor : c.embroideryCursors) EXPECT_GT(std::strlen(cursor), 0u);
}

TEST(LevelCostTable, EachOperationReadsItsFieldAndAMissingRowCostsNothing) {
  standin::Host host;
  // The key fills the first four bytes and the costs follow at 4, 8, 12 and 16. The four amounts
  // differ, so a field read from the wrong offset shows up.
  host.cadrix.Table(kLevelCostTable)
      .Add(standin::KeyedRow(3, kLevelCostRowBytes)
               .Put32(4, 1500)
               .Put32(8, 700)
               .Put32(12, 2200)
               .Put32(16, 90));
  struct Case {
    int level;
    LevelCost field;
    int32_t cost;
  };
  const Case cases[] = {
      {3, LevelCost::kCardCompose, 1500}, {3, LevelCost::kCardDecompose, 700},
      {3, LevelCost::kSocket, 2200},      {3, LevelCost::kStoneSplit, 90},
      {4, LevelCost::kCardCompose, 0},    {-3, LevelCost::kSocket, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LevelCostOf(&host.cadrix, c.level, c.field), c.cost)
        << "level " << c.level << " field " << static_cast<int>(c.field);
  }
  // The key goes to the host as the level's four little-endian bytes.
  ASSERT_FALSE(host.cadrix.lookups.empty());
  EXPECT_EQ(host.cadrix.lookups.back().tableId, 19);
  // The last case asked for level -3, which is 0xFFFFFFFD in 32 bits, sent low byte first.
  EXPECT_EQ(host.cadrix.lookups.back().key, (std::vector<uint8_t>{0xFD, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(LevelCostOf(nullptr, 3, LevelCost::kSocket), 0);
}

TEST(ConfigTables, RowsAreFoundByTheirFirstKeyWidthBytes) {
  standin::Host host;
  // Table 60 is keyed by one byte; 0x0105 and 0x0205 share their first byte.
  host.cadrix.Table(60)
      .Add(standin::KeyedRow(0x0105, 8).Put8(4, 1))
      .Add(standin::KeyedRow(0x0205, 8).Put8(4, 2))
      .Add(standin::KeyedRow(0x07, 8).Put8(4, 3));
  ASSERT_NE(FindRow(&host.cadrix, 60, 7, 1), nullptr);
  EXPECT_EQ(FindRow(&host.cadrix, 60, 7, 1)[4], 3);
  EXPECT_EQ(FindRow(&host.cadrix, 60, 5, 1)[4], 1);  // the first row with that key byte
  // With four bytes compared, 05 02 00 00 no longer matches the first row's 05 01 00 00, so the
  // second row is found.
  EXPECT_EQ(FindRow(&host.cadrix, 60, 0x0205, 4)[4], 2);
  EXPECT_EQ(FindRow(&host.cadrix, 60, 9, 1), nullptr);
  EXPECT_EQ(FindRow(&host.cadrix, 61, 7, 1), nullptr);  // no such table
  // Widths 0 and 5 are refused: comparing no bytes would match any row, and the integer key has
  // just four bytes to compare.
  EXPECT_EQ(FindRow(&host.cadrix, 60, 7, 0), nullptr);
  EXPECT_EQ(FindRow(&host.cadrix, 60, 7, 5), nullptr);

  IConfigTable* table = host.cadrix.GetTable(60);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->RowCount(), 3);
  EXPECT_EQ(table->GetRow(2)[4], 3);
  // Valid indexes run from 0 to RowCount() - 1, here 2; on either side of that the answer is null.
  EXPECT_EQ(table->GetRow(3), nullptr);
  EXPECT_EQ(table->GetRow(-1), nullptr);
  EXPECT_EQ(host.cadrix.GetTable(61), nullptr);

  // Tables found by name are kept apart from the numbered ones; an unknown or null name gives
  // null.
  host.tablesByName.Table("Reputation").Add(standin::KeyedRow(1, 8));
  ASSERT_NE(host.tablesByName.GetTable("Reputation"), nullptr);
  EXPECT_EQ(host.tablesByName.GetTable("Reputation")->RowCount(), 1);
  EXPECT_EQ(host.tablesByName.GetTable("Capability"), nullptr);
  EXPECT_EQ(host.tablesByName.GetTable(nullptr), nullptr);
}

}  // namespace
}  // namespace gearloom
