// Fighting capability, the panel: the breakdown rows, their paths, children and layout through
// the list hooks, the drawing of the digits and of each row kind, the tooltips with their hit
// areas and caches, the cell state, and the bundled scenario.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CapabilityFixture.h"
#include "CaseTrace.h"
#include "HostSupport.h"
#include "TestSupport.h"
#include "common/HostNames.h"

namespace gearloom {
namespace {

using namespace capability;
using testing::CapabilityTest;

// The rows as {parent, id, level, name, value, index} texts, to compare whole lists.
std::vector<std::string> RowTexts(const CFightingCapabilitySystem& m) {
  // The name is quoted and the fields are joined in one fixed form, so an empty name, a wrong
  // parent or a changed order shows up directly when two lists differ.
  std::vector<std::string> out;
  for (int i = 0; i < capability::StateProbe::RowCount(m); ++i) {
    const BreakdownRow& r = capability::StateProbe::Row(m, i);
    out.push_back(std::to_string(r.parentId) + " " + std::to_string(r.rowId) + " " +
                  std::to_string(r.level) + " '" + r.name + "' " + std::to_string(r.value) + " " +
                  std::to_string(r.index));
  }
  return out;
}

// Shared ground for the panel tests: a started module and the two widgets its hooks look up. A
// test changes the host's data, calls RebuildBreakdownRows, and then plays hooks through
// host.quorel.
class CapabilityPanelTest : public CapabilityTest {
 protected:
  // The base set-up and Start must come first. The images that Loaded changes belong to the
  // started module, and the widgets are added to the host that the base prepares.
  void SetUp() override {
    CapabilityTest::SetUp();
    Start();
    // The position (100, 50) matters beyond drawing: the tooltip tests subtract it from a row's
    // origin to get coordinates relative to the list.
    list = &host.quorel.AddWidget(ListWidgetPath(), {100, 50, 243, 400});
    list->id = kListWidget;
    digitsWidget = &host.quorel.AddWidget(DigitsWidgetPath(), {0, 0, 200, 30});
    digitsWidget->id = kDigitsWidget;
    // Digit sprites have a frame per digit.
    Loaded(kDigitImage)->frames = 10;
  }
  standin::Image* Loaded(int image) {
    return static_cast<standin::Image*>(StateProbe::ImageOf(image));
  }
  // The index is the host's own and may leave gaps. The entry is returned by reference so that a
  // test can change it further, as with hasInfo, before the rows are rebuilt.
  standin::FightEntry& AddEntry(int index, const std::string& name, int power) {
    standin::FightEntry& e = host.fightEntries.Add(index);
    e.Name(name);
    e.power = power;
    return e;
  }
  // Puts one indexed number on a widget. The tests use property 304 at index 0 for the digits
  // widget's number, and 224 and 225 at a row's id for that row's origin in the list.
  void SetProperty(standin::Widget* w, int property, int index, double value) {
    WidgetProperty p;
    p.property = property;
    p.index = index;
    p.value = value;
    w->Put(p);
  }
  // The draws of one cell: image frames as "path-tail x,y frame", texts as "x,y w h 'text'".
  std::vector<std::string> DrawCell(int widget, int cell, WidgetRect rect = {10, 20, 243, 66},
                                    uint8_t flags = 0) {
    // Earlier draws are dropped so that the result holds this cell alone. The records stay in
    // host.render afterwards, which lets a test go on to check colour, alignment and size.
    host.render.draws.clear();
    host.render.texts.clear();
    // The draw hook answers 0 in every case, also for unknown rows and widgets, so a cell that
    // draws nothing is told by the empty result and not by the return value.
    EXPECT_EQ(host.quorel.PlayDraw(widget, cell, rect, flags), 0);
    std::vector<std::string> out;
    // Images are listed before texts whatever order they were drawn in. A comparison therefore
    // fixes the order within each kind, but not between an image and a text.
    for (const standin::ImageDraw& d : host.render.draws)
      out.push_back(d.path.substr(d.path.rfind('/') + 1) + " " + std::to_string(d.x) + "," +
                    std::to_string(d.y) + " " + std::to_string(d.frame));
    for (const standin::TextDraw& t : host.render.texts)
      out.push_back(std::to_string(t.x) + "," + std::to_string(t.y) + " " + std::to_string(t.w) +
                    "x" + std::to_string(t.h) + " '" + t.text + "'");
    return out;
  }

  // Both widgets belong to the host; these pointers are borrowed and are null until SetUp has run.
  standin::Widget* list = nullptr;
  standin::Widget* digitsWidget = nullptr;
};

// Row ids follow the order in which entries are found, while the last column keeps the host's
// index. Host entries 0, 2 and 3 thus become rows 310, 320 and 330 with indexes 0, 2 and 3. Each
// detail row has its parent's id plus one.
TEST_F(CapabilityPanelTest, RowsAreThePartsThenEachEntryFoundThenEachMember) {
  AddEntry(0, "Ember Hound", 10);
  AddEntry(2, "A name far longer than fifteen", 20);
  AddEntry(3, "", 30).hasInfo = false;
  AddMember(0, 9001, 0, 3, 0, {}, "Rin");
  AddMember(2, 9002, 0, 4, 0, {}, "Tomas");
  host.fightValuesB.value = 5;
  // The rows are a snapshot. Entries and values changed after Start reach the list only through
  // this call. Heading 300 then holds 10 + 20 + 30 = 60, and heading 400 holds 3 + 4 = 7.
  m->RebuildBreakdownRows();
  EXPECT_EQ(
      RowTexts(*m),
      (std::vector<std::string>{
          "-1 1 1 '' 5 0", "1 10 2 '' 0 0", "-1 100 1 '' 0 0", "100 110 2 '' 0 0",
          "-1 200 1 '' 0 0", "200 210 2 '' 0 0", "-1 300 1 '' 60 0", "300 310 1 'Ember Hound' 10 0",
          "310 311 2 '' 0 0", "300 320 1 'A name far long' 20 2", "320 321 2 '' 0 2",
          "300 330 1 '' 30 3", "330 331 2 '' 0 3", "-1 400 1 '' 7 0", "400 410 1 'Rin' 3 0",
          "410 411 2 '' 0 0", "400 420 1 'Tomas' 4 2", "420 421 2 '' 0 2"}));
  // Counts the entry rows alone, without their heading and without the three detail rows below
  // them.
  EXPECT_EQ(capability::StateProbe::EntryRowCount(*m), 3);
}

TEST_F(CapabilityPanelTest, ANameIsCutTo15BytesNeverInsideADoubleByteCharacter) {
  // Fourteen ASCII bytes, then a two-byte GBK character that would end at byte 16.
  AddEntry(0, "abcdefghijklmn\xb0\xa1z", 1);
  // A plain cut at 15 bytes would keep the lead byte 0xb0 without its second byte. The whole
  // character is dropped instead, so 14 bytes remain and the z after it is lost too.
  m->RebuildBreakdownRows();
  ASSERT_NE(m->FindBreakdownRow(310), nullptr);
  EXPECT_STREQ(m->FindBreakdownRow(310)->name, "abcdefghijklmn");
}

// A tenth entry would take the group heading's ids 400 and 401: nine entry rows at most, and
// every entry still counts in the entries heading.
TEST_F(CapabilityPanelTest, AtMostNineEntryRowsWhileEveryEntryCounts) {
  // The entry found at place i, counted from 0, takes id 310 + 10 * i. The ninth gets 390, and the
  // tenth would get 400.
  for (int i = 0; i < 10; ++i) AddEntry(i, "E" + std::to_string(i), 1);
  m->RebuildBreakdownRows();
  EXPECT_EQ(capability::StateProbe::EntryRowCount(*m), 9);
  // Ten entries of power 1 make 10, so the sum does not stop with the ninth row.
  EXPECT_EQ(m->FindBreakdownRow(300)->value, 10);
  // The children are written into the caller's array, which needs room for eight ids. Eight is
  // also the most that is returned here, although nine entry rows exist.
  int children[8];
  ASSERT_EQ(m->BreakdownChildren(300, children), 8);
  EXPECT_EQ(std::vector<int>(children, children + 8),
            (std::vector<int>{310, 320, 330, 340, 350, 360, 370, 380}));
  // The ninth row is in the list and can be found by id, even though its heading does not name it
  // as a child.
  ASSERT_NE(m->FindBreakdownRow(390), nullptr);
  // Parent -1 shows that 400 is still the group heading and not an entry row, and the missing 401
  // shows that no entry detail was put there.
  EXPECT_EQ(m->FindBreakdownRow(400)->parentId, -1);
  EXPECT_EQ(m->FindBreakdownRow(401), nullptr);
}

// The path starts at the row itself and follows parent ids up to the root, -1. Row 321 gives 321,
// 320, 300, -1. An unknown row such as 999 gives the root alone, and the hook still answers 1.
TEST_F(CapabilityPanelTest, ThePathHookGivesTheChainToTheRootForTheListOnly) {
  for (int i = 0; i < 3; ++i) AddEntry(i, "E", 1);
  m->RebuildBreakdownRows();
  struct Case {
    int row;
    std::vector<int32_t> path;
  } const kCases[] = {{321, {321, 320, 300, -1}}, {1, {1, -1}}, {10, {10, 1, -1}}, {999, {-1}}};
  for (const Case& c : kCases) {
    CASE_TRACE(c.row);
    std::vector<int32_t> path;
    EXPECT_EQ(host.quorel.PlayListRowPath(list, c.row, &path), 1);
    EXPECT_EQ(path, c.path);
  }
  // The 7 is put in beforehand so that an emptied path can be told from one that was never
  // touched.
  std::vector<int32_t> path = {7};
  EXPECT_EQ(host.quorel.PlayListRowPath(digitsWidget, 321, &path), 0);
  EXPECT_TRUE(path.empty());  // the count was set to 0
  EXPECT_EQ(host.quorel.PlayListRowPath(nullptr, 321, &path), 0);
}

// Sizes follow from the row id, not from the row being present: 450 gets a member row's 212x77
// although only one member exists. Entry rows from 310 to 360 are 212x66, while 370 falls back to
// the default 243x33. Row -1 is the root and lists the five headings.
TEST_F(CapabilityPanelTest, TheLayoutHookGivesEachRowsRectangleAndChildren) {
  for (int i = 0; i < 9; ++i) AddEntry(i, "E", 1);
  AddMember(0, 9001, 0, 1, 0);
  m->RebuildBreakdownRows();
  struct Case {
    int row, x, width, height;
    std::vector<int32_t> children;
  } const kCases[] = {
      {1, 0, 243, 57, {10}},
      {100, 0, 243, 138, {110}},
      {200, 0, 243, 40, {210}},
      {300, 28, 212, 33, {310, 320, 330, 340, 350, 360, 370, 380}},
      {400, 28, 212, 33, {410}},
      {310, 0, 212, 66, {311}},
      {360, 0, 212, 66, {361}},
      {370, 0, 243, 33, {371}},
      {410, 0, 212, 77, {411}},
      {450, 0, 212, 77, {}},
      {311, 0, 243, 33, {}},
      {10, 0, 243, 33, {}},
      {-1, 0, 243, 33, {1, 100, 200, 300, 400}},
  };
  for (const Case& c : kCases) {
    CASE_TRACE(c.row);
    // A fresh, zeroed layout for each case keeps the children of one row from passing as those of
    // the next.
    standin::RowLayout layout{};
    EXPECT_EQ(host.quorel.PlayListRowLayout(list, c.row, &layout), 1);
    EXPECT_EQ(layout.x, c.x);
    EXPECT_EQ(layout.y, 0);
    EXPECT_EQ(layout.width, c.width);
    EXPECT_EQ(layout.height, c.height);
    EXPECT_EQ(layout.children, c.children);
  }
  // For another widget the hook answers 0 and fills nothing in, so the width keeps its starting 0.
  standin::RowLayout layout{};
  EXPECT_EQ(host.quorel.PlayListRowLayout(digitsWidget, 1, &layout), 0);
  EXPECT_EQ(layout.width, 0);
}

TEST_F(CapabilityPanelTest, TheScoreIsDrawnCentredUnlessItHasTenDigitsOrIsNegative) {
  ScoreOf(123456789);
  // w 200, 9 digits: x0 = (200 - 135) / 2 + x - 3 = x + 29.
  std::vector<std::string> expected;
  // Digits stand 15 apart at the cell's top edge. With x = 10 the first is at 39 and the ninth at
  // 159, and the frame number is the digit itself.
  for (int k = 0; k < 9; ++k)
    expected.push_back("Digits.gsa " + std::to_string(10 + 29 + 15 * k) + ",20 " +
                       std::to_string(k + 1));
  EXPECT_EQ(DrawCell(kListWidget, kScoreCell, {10, 20, 200, 30}), expected);
  // Ten digits is one more than the score cell shows. The digits widget has no such limit and
  // draws 2147483647 in full.
  ScoreOf(1234567890);
  EXPECT_TRUE(DrawCell(kListWidget, kScoreCell).empty());
  ScoreOf(-10);  // its one digit is 0, still not shown
  EXPECT_TRUE(DrawCell(kListWidget, kScoreCell).empty());
  // Zero counts as one digit. In a cell 50 wide it starts at (50 - 15) / 2 - 3 = 14, the division
  // rounding 17.5 down to 17.
  ScoreOf(0);
  EXPECT_EQ(DrawCell(kListWidget, kScoreCell, {0, 0, 50, 30}),
            std::vector<std::string>{"Digits.gsa 14,0 0"});
  // A digit past the image's frames is skipped and keeps its gap.
  Loaded(kDigitImage)->frames = 5;
  // With five frames only the digits 0 to 4 can be drawn. Three digits in a width of 45 start at
  // -3, 12 and 27; the 9 at 12 is left out and the last 1 does not move up.
  ScoreOf(191);
  EXPECT_EQ(DrawCell(kListWidget, kScoreCell, {0, 0, 45, 30}),
            (std::vector<std::string>{"Digits.gsa -3,0 1", "Digits.gsa 27,0 1"}));
}

// The number is read from the widget's property 304 at each draw, so no rebuild is needed between
// cases. Fractions are cut off, 42.9 giving 42, and negative numbers draw nothing.
TEST_F(CapabilityPanelTest, TheDigitsWidgetDrawsItsOwnNumber) {
  struct Case {
    double value;
    std::vector<int> digits;
  } const kCases[] = {
      {0, {0}},
      {9999999, {9, 9, 9, 9, 9, 9, 9}},
      {42.9, {4, 2}},
      {2147483647.0, {2, 1, 4, 7, 4, 8, 3, 6, 4, 7}},
      {-5, {}},
      // Not a number or outside the int range: nothing, rather than an undefined conversion.
      {std::numeric_limits<double>::quiet_NaN(), {}},
      {1e10, {}},
      {-1e10, {}},
  };
  for (const Case& c : kCases) {
    CASE_TRACE(c.value);
    SetProperty(digitsWidget, 304, 0, c.value);
    const int n = static_cast<int>(c.digits.size());
    std::vector<std::string> expected;
    // The 7 is the cell's x of 10 less the same 3 that the score uses. For 42 the digits start at
    // (200 - 30) / 2 + 7 = 92 and 107.
    for (int k = 0; k < n; ++k)
      expected.push_back("Digits.gsa " + std::to_string((200 - 15 * n) / 2 + 7 + 15 * k) + ",5 " +
                         std::to_string(c.digits[k]));
    EXPECT_EQ(DrawCell(kDigitsWidget, 3, {10, 5, 200, 30}), expected);
  }
  // The number lives on the widget, so when the widget cannot be found there is nothing to draw,
  // although the property is still set.
  host.quorel.failFindWidget = true;
  EXPECT_TRUE(DrawCell(kDigitsWidget, 3).empty());
}

// Places are relative to the cell's corner at (10, 20): the heading image at +30, +6, the marker
// at +5, +6 and the value at +107, +9. Flag 0x10 picks the open marker in place of the closed one.
TEST_F(CapabilityPanelTest, HeadingsDrawTheirImageValueAndMarker) {
  host.fightValuesB.value = 77;
  m->RebuildBreakdownRows();
  EXPECT_EQ(DrawCell(kListWidget, 1),
            (std::vector<std::string>{"CharacterHead.gsa 40,26 0", "MarkerClosed.gsa 15,26 1",
                                      "117,29 120x12 '77'"}));
  EXPECT_EQ(DrawCell(kListWidget, 100, {10, 20, 243, 66}, 0x10),
            (std::vector<std::string>{"EquipmentHead.gsa 40,26 0", "MarkerOpen.gsa 15,26 1",
                                      "117,29 120x12 '0'"}));
  // DrawCell leaves the last draw's records in place, so these checks concern the value of row 100
  // drawn just above.
  ASSERT_EQ(host.render.texts.size(), 1u);
  EXPECT_EQ(host.render.texts[0].colour, 0xff000000u);
  EXPECT_EQ(host.render.texts[0].align, 6);
  EXPECT_EQ(host.render.texts[0].size, 12);
  // Without the open marker the closed one stands in; a row not in the list draws nothing.
  StateProbe::ImageOf(kMarkerImageA) = nullptr;
  // Item 1 is the marker, because the heading's own image is drawn first. The flag still asks for
  // the open marker, so the name shows the fallback at work.
  EXPECT_EQ(DrawCell(kListWidget, 400, {10, 20, 243, 66}, 0x10)[1], "MarkerClosed.gsa 15,26 1");
  EXPECT_TRUE(DrawCell(kListWidget, 500).empty());
  EXPECT_TRUE(DrawCell(7, 1).empty());
}

// The three detail rows take their numbers from different places: row 10 from the player's values,
// row 110 from the position table and row 210 from the skill categories. Each check fixes the
// order, the place and the sum behind every number.
TEST_F(CapabilityPanelTest, DetailRowsDrawTheirNumbersAtTheirPlaces) {
  host.actors.player.attributes[103] = 30;
  host.fightValuesA.value = 400;
  host.fightValuesB.value = 9;
  host.skills.categoryKeys[0] = {4};
  host.skills.categoryKeys[6] = {60};
  m->RebuildBreakdownRows();
  // The middle number is 400 / 20 = 20, one point for every 20 training points. The 30 and the 9
  // are taken over as they are.
  EXPECT_EQ(DrawCell(kListWidget, 10, {0, 0, 243, 66}),
            (std::vector<std::string>{"CharacterDetail.gsa 47,0 0", "157,4 30x12 '30'",
                                      "157,25 30x12 '20'", "157,46 30x12 '9'"}));

  // Written after the rebuild so that the draw must use these kept values. Position p holds p + 1,
  // which makes each drawn number point back to its position.
  for (int p = 0; p < 17; ++p) capability::StateProbe::PositionValuesOf(*m)[p] = p + 1;
  const std::vector<std::string> equipment = DrawCell(kListWidget, 110, {0, 0, 243, 138});
  // One image and 14 numbers for 17 positions: positions 14, 15 and 16 have no place of their own
  // and are added to position 11. Item p + 1 of the list is the number of position p.
  ASSERT_EQ(equipment.size(), 15u);
  EXPECT_EQ(equipment[0], "EquipmentDetail.gsa 47,0 0");
  EXPECT_EQ(equipment[1], "80,44 30x12 '1'");     // position 0: slot 4
  EXPECT_EQ(equipment[3], "80,4 30x12 '3'");      // position 2: slot 0
  EXPECT_EQ(equipment[7], "197,124 30x12 '7'");   // position 6: slot 13
  EXPECT_EQ(equipment[12], "80,124 30x12 '60'");  // position 11: 12 + 15 + 16 + 17, slot 12

  // The rebuild has already asked the skill host, so its calls are cleared first; otherwise the
  // check for an empty list below would fail for the wrong reason. The key 4 in category 0 shows
  // as 5, one point for the skill and four for its level, while the 60 in category 6 counts as it
  // is.
  host.skills.rowCalls.clear();
  EXPECT_EQ(DrawCell(kListWidget, 210, {0, 0, 243, 40}),
            (std::vector<std::string>{"CategoryDetail.gsa 47,0 0", "95,3 30x12 '5'",
                                      "95,24 30x12 '0'", "187,3 30x12 '0'", "187,24 30x12 '60'"}));
  // The numbers are those of the last recomputation: the draw asks the skill host nothing.
  EXPECT_TRUE(host.skills.rowCalls.empty());
}

TEST_F(CapabilityPanelTest, EntryAndMemberRowsDrawTheirNamesValuesAndDetails) {
  AddEntry(0, "Ember", 500);
  // Six entries are needed in all: details are kept for the first five, and the sixth shows what a
  // row without them draws.
  for (int i = 1; i < 6; ++i) AddEntry(i, "E", 1);
  AddMember(0, 9001, 3, 12, 38800077, {}, "Rin");
  m->RebuildBreakdownRows();
  // Must come after the rebuild, which works the details out itself. The seven different values
  // make it plain which of them go into which sum.
  EntryDetail& d = capability::StateProbe::EntryDetailsOf(*m)[0];
  d.attr122Value = 1, d.attr121Value = 2, d.rangeValue = 3, d.recordValue = 4, d.bonusValue = 5;
  d.subCountValue = 6, d.levelValue = 7;

  // In an entry row the name stands 35 and the power 148 from the cell's left edge. Both texts get
  // the whole cell's size, unlike the 30x12 boxes of the detail rows.
  EXPECT_EQ(DrawCell(kListWidget, 310, {0, 0, 212, 66}),
            (std::vector<std::string>{"MarkerClosed.gsa 5,6 1", "35,0 212x66 'Ember'",
                                      "148,0 212x66 '500'"}));
  EXPECT_EQ(host.render.texts[0].colour, 0xff874e15u);
  EXPECT_EQ(host.render.texts[0].align, 4);
  // The first number is the entry's power. The second adds the two attributes, range, record and
  // bonus, 1 + 2 + 3 + 4 + 5 = 15, and the third adds the sub-count and the level, 6 + 7 = 13.
  EXPECT_EQ(DrawCell(kListWidget, 311, {0, 0, 212, 66}),
            (std::vector<std::string>{"EntryDetail.gsa 30,0 0", "95,3 30x12 '500'",
                                      "95,24 30x12 '15'", "95,45 30x12 '13'"}));
  // The sixth entry has no details kept: its image, no numbers.
  EXPECT_EQ(DrawCell(kListWidget, 361, {0, 0, 212, 66}),
            std::vector<std::string>{"EntryDetail.gsa 30,0 0"});
  // The entry rows' texts need their row image.
  StateProbe::ImageOf(kEntryRowImage) = nullptr;
  // The row image never appears among the draws, but without it name and power are left out and
  // only the marker remains.
  EXPECT_EQ(DrawCell(kListWidget, 310, {0, 0, 212, 66}),
            std::vector<std::string>{"MarkerClosed.gsa 5,6 1"});

  // The entry row's image is still missing here, so a member row does not depend on it. Its value
  // 93 is the sum of the four numbers in its detail row, 4 + 12 + 77 + 0.
  EXPECT_EQ(DrawCell(kListWidget, 410, {0, 0, 212, 77}),
            (std::vector<std::string>{"MarkerClosed.gsa 5,6 1", "35,0 212x77 'Rin'",
                                      "148,0 212x77 '93'"}));
  EXPECT_EQ(
      DrawCell(kListWidget, 411, {0, 0, 212, 77}),
      (std::vector<std::string>{"MemberDetail.gsa 30,0 0", "100,4 30x12 '4'", "100,24 30x12 '12'",
                                "100,44 30x12 '77'", "100,64 30x12 '0'"}));
}

// The tooltip hook over the list: the list widget at (100, 50) puts each row's origin at its
// values 224 and 225, so a cursor at (dx, dy) from the row's origin is asked as (130 + dx,
// 80 + dy).
class CapabilityTooltipTest : public CapabilityPanelTest {
 protected:
  // Every row gets the same origin, (230, 130), which is (130, 80) once the list's place is taken
  // off. Rows 361 and 100 get one too, so their empty text comes from the row and not from a
  // missing origin. The host's cursor differs from any asked place, which lets a test see it
  // written back.
  void SetUp() override {
    CapabilityPanelTest::SetUp();
    for (int row : {10, 110, 210, 311, 351, 361, 411, 100}) SetRowOrigin(row, 230, 130);
    host.cursorPos.x = 640;
    host.cursorPos.y = 480;
  }
  // Takes doubles because widget properties are doubles, which also lets a test put in NaN or
  // numbers too large for an int.
  void SetRowOrigin(int row, double x, double y) {
    SetProperty(list, 224, row, x);
    SetProperty(list, 225, row, y);
  }
  // The text the hook leaves for a cursor at (dx, dy) from the row's origin.
  std::string Tip(int row, int dx, int dy, int* result = nullptr) {
    // The text is read back from the record after the hook has run. The hook's answer is separate
    // from it: 1 with an empty text is normal for a spot without a tooltip.
    std::string text;
    const int r = host.quorel.PlayTooltip(kListWidget, row, &text, 130 + dx, 80 + dy);
    if (result != nullptr) *result = r;
    return text;
  }
};

TEST_F(CapabilityTooltipTest, EachDetailRowAnswersByWhereTheCursorStands) {
  const std::string level = "Level: the character's level counts in full.";
  const std::string equipment =
      "Worn equipment: 100% of quality, grade, level, enhancement and gems.";
  // The cases sit on the edges of the hit areas. In row 10 a line reaches to dy 15 and 16 is a
  // gap; in row 110 dx 41 is inside and 40 is not, and dy 143 is the last that hits. No entry or
  // member is added, so 311, 351 and 411 are answered by their row numbers alone.
  struct Case {
    int row, dx, dy;
    std::string text;
  } const kCases[] = {
      {10, 0, 5, level},
      {10, 0, 15, level},
      {10, 0, 16, ""},
      {10, 0, 25, "Training: one point for every 20 training points."},
      {10, 0, 55, "Titles: the title bonus counts in full."},
      {110, 41, -7, equipment},
      {110, 40, 0, ""},
      {110, 229, 143, equipment},
      {110, 229, 144, ""},
      {110, 120, 0, ""},
      {210, 40, 5, "Skills: one point per skill and one per skill level."},
      {210, 214, 25, "Talents: each talent by its table value."},
      {210, 122, 48, "Marks: each mark by its table value."},
      {210, 132, 28, "Passive skills: their levels count in full."},
      {210, 123, 5, ""},
      {210, 40, 26, ""},
      {311, 31, 3, "Power: the companion's own power."},
      {311, 95, 43, "Growth: attributes, ranks, record and bonus."},
      {351, 50, 50, "Parts: the number of parts and their levels."},
      {311, 50, 80, ""},
      {311, 150, 3, ""},
      {311, 30, 3, ""},
      {361, 50, 3, ""},  // tens digit 6: no entry tooltip
      {411, 0, 5, "Grade: the member's grade."},
      {411, 0, 35, "Level: the member's level."},
      {411, 0, 45, "Rank: the member's rank within its series."},
      {411, 0, 75, "Sockets: the grades of the member's socketed stones."},
      {411, 0, 76, ""},
      {100, 0, 5, ""},
      {999, 0, 5, ""},
  };
  for (const Case& c : kCases) {
    CASE_TRACE(std::to_string(c.row) + " at " + std::to_string(c.dx) + "," + std::to_string(c.dy));
    int result = 0;
    EXPECT_EQ(Tip(c.row, c.dx, c.dy, &result), c.text);
    // The answer is 1 even for gaps, headings and the unknown row 999: it says the list was
    // handled, not that a text was found.
    EXPECT_EQ(result, 1);
  }
}

TEST_F(CapabilityTooltipTest, TheTextsAreShownAsTheyAreAndTheCursorIsWrittenBack) {
  // The equipment text holds a percent sign: copied, never used as a format.
  EXPECT_EQ(Tip(110, 50, 0),
            "Worn equipment: 100% of quality, grade, level, enhancement and gems.");
  // Filled with 0xAB so that a field the hook fails to write stays visibly wrong. The widget id
  // goes in at offset 0 and the cell at offset 4. The record is fired directly because PlayTooltip
  // would not show the coordinates left in it.
  std::vector<uint8_t> record(HookCellRecord::kTooltipBytes, 0xAB);
  const HookCellRecord r(record.data());
  detail::StoreLittleEndian(record.data(), kListWidget, 4);
  detail::StoreLittleEndian(record.data() + 4, 100, 4);
  EXPECT_EQ(host.quorel.Fire(kHookCellTooltip, kListWidget, record.data()), 1);
  EXPECT_EQ(r.text()[0], '\0');  // cleared, no text for a heading
  // The host's cursor is written into the record even when there is no text, replacing the place
  // that was asked about.
  EXPECT_EQ(r.x(), 640);
  EXPECT_EQ(r.y(), 480);
}

// A detail row needs the list widget to find its origin, so a failed lookup gives the answer 0.
// The result is set to 1 beforehand to make that 0 count.
TEST_F(CapabilityTooltipTest, OtherWidgetsAndAMissingListGiveNothing) {
  std::string text = "x";
  EXPECT_EQ(host.quorel.PlayTooltip(7, 10, &text, 130, 85), 0);
  host.quorel.failFindWidget = true;
  int result = 1;
  EXPECT_EQ(Tip(10, 0, 5, &result), "");
  EXPECT_EQ(result, 0);
  // A heading needs no widget.
  EXPECT_EQ(Tip(100, 0, 5, &result), "");
  EXPECT_EQ(result, 1);
}

// Row origins that are not numbers or lie outside the int range give no text.
TEST_F(CapabilityTooltipTest, ARowOriginOutsideTheIntRangeGivesNoText) {
  // Converting such a double to int is undefined in C++, so the range must be checked first. 3e9
  // and -3e9 are ordinary numbers just beyond what an int holds; NaN fails every comparison and
  // needs care of its own.
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), 3e9, -3e9,
                     std::numeric_limits<double>::infinity()}) {
    CASE_TRACE(bad);
    SetRowOrigin(10, bad, 130);
    int result = 0;
    EXPECT_EQ(Tip(10, 0, 5, &result), "");
    EXPECT_EQ(result, 1);
    // Now x is good and y is bad, so both coordinates are shown to be checked.
    SetRowOrigin(10, 230, bad);
    EXPECT_EQ(Tip(10, 0, 5), "");
  }
}

// Each kind of detail row keeps the last hovered cell and its text. The tests overwrite the kept
// text with "cached": if that comes back, the text was not built again.
TEST_F(CapabilityTooltipTest, AHoveredCellIsAnsweredFromItsCacheUntilAnotherCellIsHovered) {
  const std::string equipment = Tip(110, 50, 0);
  ASSERT_FALSE(equipment.empty());
  EXPECT_EQ(StateProbe::EquipTipCell(), (TipCell{1, 1}));
  EXPECT_EQ(std::string(capability::StateProbe::EquipTipCache(*m)), equipment);
  // The same cell again: the cache, not the text anew.
  std::strcpy(capability::StateProbe::EquipTipCache(*m), "cached");
  // (60, 5) is another point of the same cell, {1, 1}. The next call, at x = 160, is in column 2,
  // so the text is built anew and the planted one is gone.
  EXPECT_EQ(Tip(110, 60, 5), "cached");
  EXPECT_EQ(Tip(110, 160, 5), equipment);
  EXPECT_EQ(StateProbe::EquipTipCell(), (TipCell{2, 1}));
  // Leaving the hit areas resets the remembered cell, so coming back builds the text again.
  EXPECT_EQ(Tip(110, 0, 0), "");
  EXPECT_EQ(StateProbe::EquipTipCell(), TipCell{});

  EXPECT_EQ(Tip(210, 40, 5), "Skills: one point per skill and one per skill level.");
  std::strcpy(capability::StateProbe::CategoryTipCache(*m), "cached");
  EXPECT_EQ(Tip(210, 41, 6), "cached");
  // The category row remembers its cell as a single number, with 0 for none, instead of a column
  // and a line.
  EXPECT_EQ(StateProbe::CategoryTipCell(), 1);
  EXPECT_EQ(Tip(210, 0, 0), "");
  EXPECT_EQ(StateProbe::CategoryTipCell(), 0);

  // The remembered cell holds column and line but not the row id, so moving from 311 to 351 at the
  // same spot is still a hit. That works because the text is the same for every entry.
  EXPECT_EQ(Tip(311, 50, 3), "Power: the companion's own power.");
  std::strcpy(capability::StateProbe::EntryTipCache(*m), "cached");
  EXPECT_EQ(Tip(351, 60, 4), "cached");  // one cache for every entry detail row
  EXPECT_EQ(Tip(311, 150, 3), "");       // column 2: no text, the cache is cleared
  // Unlike the equipment row, a spot without text is remembered here as a cell of its own, {2, 1},
  // with an empty cache beside it.
  EXPECT_EQ(StateProbe::EntryTipCell(), (TipCell{2, 1}));
  EXPECT_EQ(capability::StateProbe::EntryTipCache(*m)[0], '\0');
}

TEST_F(CapabilityPanelTest, EveryListCellButTheScoreIsACell) {
  // The 7s are markers: the hook may change flag25 and nothing else, so every other flag must
  // still be 7 afterwards. The result and flag25 start at 0 so that a 1 must come from the hook.
  const standin::CellState before{0, 7, 0, 7, 7};
  struct Case {
    int widget, cell, result;
  } const kCases[] = {{kListWidget, 310, 1},
                      {kListWidget, 0, 1},
                      {kListWidget, kScoreCell, 0},
                      {kDigitsWidget, 1, 0},
                      {7, 1, 0}};
  for (const Case& c : kCases) {
    CASE_TRACE(std::to_string(c.widget) + ":" + std::to_string(c.cell));
    const standin::CellState after = host.quorel.PlayCellState(c.widget, c.cell, before);
    EXPECT_EQ(after.result, c.result);
    EXPECT_EQ(after.flag25, c.result == 1 ? 1 : 0);
    EXPECT_EQ(after.flag24, 7);
    EXPECT_EQ(after.flag26, 7);
    EXPECT_EQ(after.flag28, 7);
  }
}

// The bundled scenario, run by the stand-in host program: its key lines in their order.
TEST(CapabilityScenario, TheBreakdownIsWalkedDrawnAndHovered) {
  // The program and the source directory are string macros set by the build. The program's output
  // is attached to the status check, so a failed run shows what it printed.
  const testing::ProgramRun run = testing::RunProgram(
      std::string(GEARLOOM_HOST_PROGRAM) + " " GEARLOOM_SOURCE_DIR "/scenarios/capability.lua");
  ASSERT_EQ(run.status, 0) << run.output;
  // Each text starts and ends with a line break, so only whole lines match. The total 3379 is
  // checked in the list's score cell, in the digits widget and in the Lua function's answer, which
  // must agree.
  const char* const lines[] = {
      "\nevent {5200, 2} 0 0 0 0\n",
      "\nrow -1 at 0,0 243x33 children [1, 100, 200, 300, 400] path [-1]\n",
      "\ndraw cell 1031:1\n",
      "\ndraw text \"157\" at 107,9\n",
      "\ndraw text \"381\" at 107,9\n",
      "\nrow 300 at 28,0 212x33 children [310, 320] path [300, -1]\n",
      "\ndraw text \"2362\" at 107,9\n",
      "\ndraw text \"Ember Hound\" at 35,0\ndraw text \"1340\" at 148,0\n",
      "\nrow 321 at 0,0 243x33 children [] path [321, 320, 300, -1]\n",
      "\nrow 420 at 0,0 212x77 children [421] path [420, 400, -1]\n",
      "\ndraw text \"Tomas\" at 35,0\ndraw text \"52\" at 148,0\n",
      "\ndraw cell 1031:10000\ndraw res/uires/fightcapability/Digits.gsa x4 spelling 3379\n",
      "\ndraw cell 1230:0\ndraw res/uires/fightcapability/Digits.gsa x4 spelling 3379\n",
      "\ntooltip 1031:110 \"Worn equipment: 100% of quality, grade, level, enhancement and "
      "gems.\" (2 times)\n",
      "\nlua_FightingCapability_GetTotal() -> 3379\nnote: score 3379\n",
  };
  EXPECT_TRUE(testing::HasLinesInOrder(run.output, lines));
}

}  // namespace
}  // namespace gearloom
