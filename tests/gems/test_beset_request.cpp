// The socketing panel once the items are placed: the request with its hole, charm and option
// bytes, the reply, taking items back, the cell hooks and the tooltips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BesetFixture.h"
#include "CaseTrace.h"
#include "common/ItemRecords.h"

namespace gearloom {
namespace {

using testing::BesetFixture;

// Builds on the BesetFixture set-up with the steps these tests share: Place brings the panel to
// the state with helmet and ruby in the grid, and LastRequest reads back what the panel sent.
class BesetPlaced : public BesetFixture {
 protected:
  // The helmet with this record placed with the ruby.
  void Place(standin::EquipRecordBuilder record = DefaultRecord()) {
    // The gem and the helmet must both be in the bag first, because CarryAndUse then opens the
    // panel with the two of them. A failed ASSERT here returns from Place alone, so the calling
    // test still runs on.
    AddGem();
    AddHelmet(kEquipCell, record);
    ASSERT_EQ(CarryAndUse(), 1);
    ASSERT_TRUE(m->IsOpen());
  }
  // The reference points into the recorded list, so it holds only until that list is cleared or
  // grows. With nothing sent it is an empty vector, which is why callers check the size before
  // they index.
  const std::vector<uint8_t>& LastRequest() {
    static const std::vector<uint8_t> none;
    return requests.requests.empty() ? none : requests.requests.back().bytes;
  }
  // Puts a NUL-ended text into a template's bytes.
  static void PutText(standin::TemplateBuilder& t, size_t at, const std::string& text) {
    // Takes text.size() + 1 bytes from at, so "Sapphire" at 12 fills bytes 12 to 19 and puts its
    // NUL at 20.
    for (size_t i = 0; i < text.size(); ++i) t.Byte(at + i, static_cast<uint8_t>(text[i]));
    t.Byte(at + text.size(), 0);
  }
};

TEST_F(BesetPlaced, TheRequestNamesEquipmentGemAndTheFirstFreeHole) {
  struct Case {
    const char* name;
    standin::EquipRecordBuilder record;
    uint8_t hole;
  } cases[] = {
      {"no entries, no holes", standin::EquipRecordBuilder(), 0},
      {"hole 0 holds a gem", standin::EquipRecordBuilder().Holes(2).Socket(0, kSapphire), 1},
      {"hole 0 entry empty", standin::EquipRecordBuilder().Holes(2).Socket(0, 0), 0},
      {"both holes hold gems",
       standin::EquipRecordBuilder().Holes(2).Socket(1, kSapphire).Socket(0, 5040101), 0xFF},
      {"hole count read signed", standin::EquipRecordBuilder().Holes(0xFF).Socket(0, kSapphire),
       0xFF},
      // Mended: entries past the third were not read, so hole 3 showed as free.
      {"holes 0 to 3 taken of five", FilledHoles(4), 4},
      {"all five holes taken", FilledHoles(5), 0xFF},
      {"a count beyond the record", FilledHoles(5).Byte(81, 0x7F), 0xFF},
      {"a negative count reads no entry", DefaultRecord().Byte(81, 0xFF), 0},
  };
  // The hole is the lowest number that no entry names, and 0xFF when none is left. Entries may
  // stand in any order: with two holes and entries for 1 and then 0, both count as taken. The
  // entry count in byte 81 is signed, so 0xFF there is -1, no entry is read and hole 0 shows as
  // free although the default record has the sapphire in it.
  for (const Case& c : cases) {
    CASE_TRACE(c.name);
    // The panel has to be closed before Place, since a gem can't be picked up while it is open.
    Lua("lua_EquipBeset_SetOpen(0)");
    Place(c.record);
    Lua("lua_EquipBeset_DoBeset(false, 0)");
    // All 138 bytes are compared, so whatever isn't set here must be zero, including the charm
    // reference at 9 to 12 and the option at 14, as the call passes false and 0.
    std::vector<uint8_t> expected(138, 0);
    // After the first byte come two references of four bytes with the same layout as the charm's:
    // the helmet's cell lands in byte 3 and the gem's in byte 7.
    const uint8_t head[] = {4, 1, 0xFF, kEquipCell, 1, 1, 0xFF, kGemCell, 1};
    std::copy(std::begin(head), std::end(head), expected.begin());
    expected[13] = c.hole;
    ASSERT_EQ(requests.requests.size(), 1u);
    EXPECT_EQ(requests.requests[0].service, 11);
    EXPECT_EQ(LastRequest(), expected);
    // Emptied so that the next case can again expect exactly one request.
    requests.requests.clear();
  }
}

// The option passes through only when the bag has no charm. With a charm in the bag byte 14 is 0
// even if the script didn't ask for the charm, while a charm asked for but not found leaves the
// option at 1.
TEST_F(BesetPlaced, CharmAndOptionBytes) {
  struct Case {
    const char* name;
    bool charmInBag;
    const char* call;
    std::vector<uint8_t> charmRef;
    uint8_t option;
  } cases[] = {
      {"charm asked for and found", true, "lua_EquipBeset_DoBeset(true, 1)", {1, 0xFF, 20, 1}, 0},
      {"no charm, option", false, "lua_EquipBeset_DoBeset(false, 1)", {0, 0, 0, 0}, 1},
      {"charm in the bag, not asked for",
       true,
       "lua_EquipBeset_DoBeset(false, 1)",
       {0, 0, 0, 0},
       0},
      {"charm asked for, none", false, "lua_EquipBeset_DoBeset(true, 1)", {0, 0, 0, 0}, 1},
  };
  // One placement serves all the cases, because sending a request leaves the gem and the helmet
  // placed until a reply comes.
  Place();
  for (const Case& c : cases) {
    CASE_TRACE(c.name);
    if (c.charmInBag)
      AddCharm();
    else
      host.tessen.GetContainer(1)->ClearCell(20);
    // Requests pile up over the cases, and LastRequest picks the one this call has just added.
    Lua(c.call);
    const std::vector<uint8_t>& bytes = LastRequest();
    ASSERT_EQ(bytes.size(), 138u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 9, bytes.begin() + 13), c.charmRef);
    EXPECT_EQ(bytes[14], c.option);
  }
}

// Levels 1 to 3 need grade 1, 4 to 6 grade 2 and 7 to 9 grade 3; levels outside 1 to 9 give 0.
// Both charms get the expected grade, so a wrong grade would find neither of them.
TEST_F(BesetPlaced, TheCharmGradeFollowsTheGemLevelAndAnUnboundCharmComesFirst) {
  struct Case {
    int level, grade;
  } cases[] = {{1, 1}, {3, 1}, {4, 2}, {6, 2}, {7, 3}, {9, 3}, {10, 0}, {0, 0}};
  for (const Case& c : cases) {
    CASE_TRACE(c.level);
    Lua("lua_EquipBeset_SetOpen(0)");
    // Without this, a case that sent nothing would pass on the bytes of the case before it.
    requests.requests.clear();
    host.tessen.AddTemplate(
        standin::TemplateBuilder(kRuby, 7).Level(static_cast<int16_t>(c.level)).Byte(604, 3));
    host.tessen.AddTemplate(
        standin::TemplateBuilder(kCharm, 1).Level(static_cast<int16_t>(c.grade)).Subtype(110));
    AddCharm(20, 1);  // bound, found second
    AddCharm(30, 0);
    Place();
    Lua("lua_EquipBeset_DoBeset(true, 0)");
    ASSERT_EQ(LastRequest().size(), 138u);
    // Byte 11 is the third byte of the charm reference, its bag cell. Cell 30 shows that the
    // unbound charm wins over the bound one in the lower cell 20.
    EXPECT_EQ(LastRequest()[11], 30);
  }
}

TEST_F(BesetPlaced, WithoutTheCarriedGemOnlyTheTipIsShown) {
  Place();
  Lua("lua_EquipBeset_RemoveCell(1)");  // the new gem back: cell 1 shows the sapphire of hole 0
  EXPECT_EQ(GridTemplate(1), kSapphire);
  // The sapphire now in cell 1 is only a display of what the helmet holds, so it doesn't count as
  // a gem to send.
  Lua("lua_EquipBeset_DoBeset(true, 1)");
  EXPECT_TRUE(requests.requests.empty());
  EXPECT_EQ(host.tip.tips, std::vector<std::string>{"Pick up a gem first."});
}

TEST_F(BesetPlaced, ASuccessfulReplyForgetsTheGemAndKeepsTheEquipment) {
  Place();
  host.quorel.events.clear();
  EXPECT_EQ(Reply(0), 1);
  EXPECT_EQ(Messages(), std::vector<int>{20035});
  // The refresh comes before cell 1 is cleared.
  EXPECT_EQ(EventTexts(65), std::vector<std::string>{"1, 0, 0"});
  EXPECT_EQ(GridTemplate(0), kHelmet);
  EXPECT_EQ(Grid()->GetItem(1), nullptr);
  EXPECT_TRUE(m->IsOpen());
  // The equipment is still in cell 0, but the reply made the panel forget the gem, so a second
  // call has nothing to send.
  Lua("lua_EquipBeset_DoBeset(false, 0)");
  EXPECT_TRUE(requests.requests.empty());

  // A result other than 0 is itself the message number. The reply with 5 as its second argument is
  // passed on with 0 and adds no message, so the count stays at two.
  EXPECT_EQ(Reply(20040), 1);
  EXPECT_EQ(Messages().back(), 20040);
  EXPECT_EQ(Reply(0, 5), 0);
  EXPECT_EQ(Messages().size(), 2u);
}

TEST_F(BesetPlaced, AReplyAfterClosingLeavesContainer7ToItsNewOwner) {
  Place();
  Lua("lua_EquipBeset_SetOpen(0)");
  // Another panel's items in the grid.
  host.tessen.AddItem(7, 0, kHelmet, standin::StateBuilder().Equip(DefaultRecord()));
  host.tessen.AddItem(7, 1, kRuby);
  host.quorel.events.clear();
  // The message still appears, but the closed panel neither clears cell 1 nor sends a refresh, as
  // the grid may belong to another panel by now.
  EXPECT_EQ(Reply(0), 1);
  EXPECT_EQ(Messages(), std::vector<int>{20035});
  EXPECT_EQ(GridTemplate(1), kRuby);
  EXPECT_TRUE(host.quorel.events.empty());
}

TEST_F(BesetPlaced, TakingItemsBack) {
  Place();
  host.quorel.cursorCalls.clear();
  // Numbers other than 0 and 1 are dropped before anything happens, so not even the cursor is
  // restored.
  Lua("lua_EquipBeset_RemoveCell(2)");
  Lua("lua_EquipBeset_RemoveCell(-1)");
  EXPECT_TRUE(host.quorel.cursorCalls.empty());
  EXPECT_EQ(GridTemplate(1), kRuby);

  host.quorel.events.clear();
  Lua("lua_EquipBeset_RemoveCell(1)");
  EXPECT_EQ(GridTemplate(1), kSapphire);
  EXPECT_EQ(Grid()->GetItem(1)->GetKind(), 7);
  EXPECT_EQ(EventTexts(65), std::vector<std::string>{"0, 0, 0"});
  EXPECT_EQ(host.quorel.cursorCalls, std::vector<std::string>{"Restore"});
  // The socketed gem again: nothing changes but the cursor.
  host.quorel.events.clear();
  Lua("lua_EquipBeset_RemoveCell(1)");
  EXPECT_EQ(GridTemplate(1), kSapphire);
  EXPECT_TRUE(host.quorel.events.empty());

  // Cell 1 only shows a gem of this equipment, so taking the equipment back empties both cells.
  Lua("lua_EquipBeset_RemoveCell(0)");
  EXPECT_EQ(Grid()->HasItems(), 0);
  host.quorel.cursorCalls.clear();
  Lua("lua_EquipBeset_RemoveCell(0)");  // empty: the cursor only
  EXPECT_EQ(host.quorel.cursorCalls, std::vector<std::string>{"Restore"});
}

// Taking the new gem back shows the gem of hole 0, wherever its entry stands in the list.
TEST_F(BesetPlaced, TakingTheGemBackShowsTheGemOfHoleZero) {
  const struct {
    const char* name;
    standin::EquipRecordBuilder record;
    int shown;  // template id in cell 1, 0 = empty
  } cases[] = {
      {"no socket entries", standin::EquipRecordBuilder().Holes(1), 0},
      {"hole 0 in the first entry", DefaultRecord(), kSapphire},
      {"hole 0 in the fifth entry",  // mended: only three entries were read
       standin::EquipRecordBuilder()
           .Holes(5)
           .Socket(1, kOtherGem)
           .Socket(2, kOtherGem + 100)
           .Socket(3, kOtherGem + 200)
           .Socket(4, kOtherGem + 300)
           .Socket(0, kSapphire),
       kSapphire},
      {"hole 0 past a count of -1", DefaultRecord().Byte(81, 0xFF), 0},
  };
  // The entry is found by its hole number, not by its place in the list. In the third case hole 0
  // comes last of five, after holes 1 to 4, and its sapphire must still show.
  for (const auto& c : cases) {
    CASE_TRACE(c.name);
    Lua("lua_EquipBeset_SetOpen(0)");
    Place(c.record);
    Lua("lua_EquipBeset_RemoveCell(1)");
    if (c.shown == 0)
      EXPECT_EQ(Grid()->GetItem(1), nullptr);
    else
      EXPECT_EQ(GridTemplate(1), c.shown);
  }
}

TEST_F(BesetPlaced, CellStatesOfTheTwoCells) {
  struct Case {
    int cell;
    bool emptyEquip;
    standin::CellState state;
  } cases[] = {
      {0, false, {1, 0, 1, 0, 1}},
      {1, false, {1, 0, 1, 0, 1}},
      {1, true, {1, 0, 0, 0, 0}},
      {2, false, {1, 9, 9, 9, 9}},  // nothing set
  };
  Place();
  // The order of the rows matters: the third one clears cell 0, and it stays empty from there on.
  // Cell 1 then gets other flags than it did with the helmet present.
  for (const Case& c : cases) {
    CASE_TRACE(c.cell);
    if (c.emptyEquip) Grid()->ClearCell(0);
    // Each flag starts at 9, a value the hook doesn't write, so a 9 afterwards means it was left
    // alone. That holds for flag24 in every row and for all the flags of cell 2.
    const standin::CellState s = host.quorel.PlayCellState(7, c.cell, {0, 9, 9, 9, 9});
    EXPECT_EQ(s.result, c.state.result);
    EXPECT_EQ(s.flag24, 9);
    EXPECT_EQ(s.flag25, c.state.flag25);
    EXPECT_EQ(s.flag26, c.state.flag26);
    EXPECT_EQ(s.flag28, c.state.flag28);
  }
  EXPECT_EQ(host.quorel.PlayCellState(8, 0).result, 0);
  Lua("lua_EquipBeset_SetOpen(0)");
  EXPECT_EQ(host.quorel.PlayCellState(7, 0).result, 0);
}

TEST_F(BesetPlaced, DrawsItsTwoCellsWhileOpen) {
  Place();
  EXPECT_EQ(host.quorel.PlayDraw(7, 0), 0);
  EXPECT_EQ(host.quorel.PlayDraw(7, 1), 0);
  EXPECT_EQ(host.tessen.itemDraws.size(), 2u);
  // Cell 2 holds an item too, yet the panel doesn't draw it, so the count stays at two.
  Grid()->PutItem(2, host.tessen.CreateItem(7, kRuby), 1);
  host.quorel.PlayDraw(7, 2);
  EXPECT_EQ(host.tessen.itemDraws.size(), 2u);
  Lua("lua_EquipBeset_SetOpen(1)");  // open, the grid cleared
  host.quorel.PlayDraw(7, 0);
  EXPECT_EQ(host.tessen.itemDraws.size(), 2u);
}

TEST_F(BesetPlaced, TooltipsOfTheEquipmentTheNewGemAndTheHint) {
  std::string text;
  EXPECT_EQ(host.quorel.PlayTooltip(7, 0, &text), 0);  // closed
  Lua("lua_EquipBeset_SetOpen(1)");
  EXPECT_EQ(host.quorel.PlayTooltip(7, 0, &text), 1);
  EXPECT_EQ(text, "Put an equipment here");
  // An empty cell 1 has no hint. The hook still answers 1, as it does for cell 5 below, while a
  // closed panel or another container gives 0.
  EXPECT_EQ(host.quorel.PlayTooltip(7, 1, &text), 1);  // nothing written
  EXPECT_EQ(text, "");
  Lua("lua_EquipBeset_SetOpen(0)");  // a gem is not picked while the panel is open
  Place();
  // Set after Place, because the tooltip belongs to the item objects that Place puts in the grid.
  static_cast<standin::ItemObject*>(Grid()->GetItem(0))->traits.tooltip = "helmet text";
  static_cast<standin::ItemObject*>(Grid()->GetItem(1))->traits.tooltip = "ruby text";
  host.quorel.PlayTooltip(7, 0, &text);
  EXPECT_EQ(text, "helmet text");
  host.quorel.PlayTooltip(7, 1, &text);
  EXPECT_EQ(text, "ruby text");
  EXPECT_EQ(host.quorel.PlayTooltip(7, 5, &text), 1);
  EXPECT_EQ(host.quorel.PlayTooltip(3, 0, &text), 0);
}

TEST_F(BesetPlaced, TheSocketedGemsTooltipIsBuiltFromItsTemplate) {
  standin::TemplateBuilder sapphire(kSapphire, 7);
  PutText(sapphire, 12, "Sapphire");
  PutText(sapphire, 44, "A blue stone.");
  // Each attribute takes four bytes: id, type and a two-byte value. Type 2 prints a percentage and
  // type 1 a plain number, so 4, 2, 15 becomes "+15% Defence" and 7, 1, 30 becomes "+30 Strength".
  // The id 0xFF is read as -1 and its row is skipped.
  sapphire.Byte(592, 4).Byte(593, 2).Word(594, 15);     // counts, a percentage
  sapphire.Byte(596, 0xFF).Byte(597, 1).Word(598, 99);  // id below 0
  sapphire.Byte(600, 7).Byte(601, 1).Word(602, 30);     // counts
  host.tessen.AddTemplate(sapphire);
  host.tessen.attrNames[4] = "Defence";
  host.tessen.attrNames[7] = "Strength";
  Place();
  Lua("lua_EquipBeset_RemoveCell(1)");
  std::string text;
  host.quorel.PlayTooltip(7, 1, &text);
  EXPECT_EQ(text,
            "/F01/T01/C20Sapphire/C00\n\n/C27Socketed gem/C00\n"
            "/C011000+15% Defence/C00\n/C011000+30 Strength/C00\n\n/C27A blue stone./C00\n");
}

TEST_F(BesetPlaced, TheBuiltTooltipReadsItsTextsInsideTheTemplateRecord) {
  standin::TemplateBuilder sapphire(kSapphire, 7);
  // No NUL from byte 12 to the end of the host's bytes: a read of the texts that looked for
  // one would run past them (the sanitizer build reports it).
  for (size_t at = 12; at < standin::TemplateBuilder::kBytes; ++at)
    sapphire.Byte(at, at < ItemTemplateView::kBytes ? 'x' : 'y');
  host.tessen.AddTemplate(sapphire);
  Place();
  Lua("lua_EquipBeset_RemoveCell(1)");
  std::string text;
  host.quorel.PlayTooltip(7, 1, &text);
  // The text stops at 1024 bytes, and a 'y' in it would mean that a read had gone past the end of
  // the template record.
  EXPECT_EQ(text.size(), 1024u);
  EXPECT_EQ(text.find('y'), std::string::npos);
}

TEST_F(BesetPlaced, WithoutSocketEntriesNoGemCountsAsSocketed) {
  // The record says no entries, though entry 0's bytes still hold the ruby.
  standin::EquipRecordBuilder record;
  // Byte 82 is the hole and 83 to 86 the template id, low byte first. Byte 81 stays 0 as Socket is
  // never called. If the entry were read anyway, the ruby in cell 1 would match it and get the
  // built tooltip in place of its own text.
  record.Holes(2).Byte(82, 0).Byte(83, kRuby & 0xFF).Byte(84, (kRuby >> 8) & 0xFF);
  record.Byte(85, (kRuby >> 16) & 0xFF).Byte(86, 0);
  Place(record);
  static_cast<standin::ItemObject*>(Grid()->GetItem(1))->traits.tooltip = "ruby text";
  std::string text;
  host.quorel.PlayTooltip(7, 1, &text);
  EXPECT_EQ(text, "ruby text");
}

}  // namespace
}  // namespace gearloom
