// Reputation values: start-up checks, record updates with their messages, level crossings,
// effect and events, the level texts and the row operations.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "CaseTrace.h"
#include "HostSupport.h"
#include "StandinHost.h"
#include "common/HostNames.h"
#include "gearloom/exports.h"
#include "modules/character/ReputationSystem.h"

namespace gearloom {
namespace {

using standin::ByteBuilder;
using standin::ConfigTable;

constexpr int kValor = 7;  // the reputation id with the thresholds below

// A table row: id, name, attr and five levels {name, upper}.
ByteBuilder Row(int32_t id, const std::string& name, const std::vector<int32_t>& uppers,
                int32_t attr = 0) {
  // Names are put without a terminator, which lets a test fill a whole field. The list of uppers
  // must hold a number for each of the five levels, as it is indexed without a check.
  ByteBuilder row = standin::KeyedRow(id, ReputationRow::kBytes);
  row.PutBytes(ReputationRow::kNameOffset, name.data(), name.size());
  row.Put32(ReputationRow::kAttrOffset, static_cast<uint32_t>(attr));
  for (int i = 0; i < ReputationRow::kLevels; ++i) {
    const size_t at = ReputationRow::kLevelsOffset + ReputationRow::kLevelBytes * i;
    const std::string level = "L" + std::to_string(i);
    row.PutBytes(at, level.data(), level.size());
    row.Put32(at + ReputationRow::kLevelUpperOffset, static_cast<uint32_t>(uppers[i]));
  }
  return row;
}

// Each number ends one level and starts the next: below 100 is L0, from 100 L1, from 300 L2, from
// 600 L3 and from 1000 L4. The last, 1500, starts no level; it only caps the points shown in L4.
const std::vector<int32_t> kUppers = {100, 300, 600, 1000, 1500};

// A kind-20 record of the full length the host sends.
std::vector<uint8_t> Record(int index, int32_t value, uint8_t kind = 20, uint16_t guard = 0) {
  // The kind is byte 0, the index bytes 1 and 2, the value bytes 3 to 6 and the guard word bytes
  // 10251 and 10252, all low byte first. The value is shifted as unsigned so that negative numbers
  // keep their bits.
  std::vector<uint8_t> r(reputation::kRecordBytes, 0);
  r[0] = kind;
  r[1] = static_cast<uint8_t>(index);
  r[2] = static_cast<uint8_t>(index >> 8);
  for (int i = 0; i < 4; ++i)
    r[3 + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> 8 * i);
  r[10251] = static_cast<uint8_t>(guard);
  r[10252] = static_cast<uint8_t>(guard >> 8);
  return r;
}

class ReputationTest : public testing::ModuleTest {
 protected:
  // The table must exist before the start, since the module looks it up by name then and reports a
  // missing one. Rows may still be added later, as several tests do.
  void SetUp() override {
    table().Add(Row(kValor, "Valor", kUppers, 55));
    Start();
  }
  void Start() { ASSERT_NE(BringUpModule(CreateReputationSystem, "ReputationSystem"), nullptr); }
  ConfigTable& table() { return host.tablesByName.Table("zy3_reputation.bin"); }
  IReputationSystem& rep() { return *dynamic_cast<IReputationSystem*>(module); }
  // The event carries only the record's address. Callers may pass a temporary, because it lives
  // until this call has returned.
  int Update(const std::vector<uint8_t>& record) {
    return standin::SendEvent(module, RecordUpdate.event, RecordUpdate.sub, 0,
                              reinterpret_cast<Param>(record.data()));
  }
  // Sets a value without any trace, then updates it from there.
  void UpdateFrom(int index, int32_t from, int32_t to) {
    // SetValues replaces the whole array, so every other reputation falls back to 0. It posts
    // nothing, so whatever a test finds afterwards comes from the update.
    ReputationValues v{};
    v.values[index] = from;
    rep().SetValues(v);
    EXPECT_EQ(Update(Record(index, to)), 0);
  }
  // Under event 4600, sub 3 tells of a value update and sub 2 of a level reached. Posts pile up
  // over a test, so counts include those of earlier updates.
  std::vector<standin::PostedEvent> Posted(int sub) const {
    std::vector<standin::PostedEvent> out;
    for (const auto& e : host.core.manager.posted)
      if (e.event == 4600 && e.sub == sub) out.push_back(e);
    return out;
  }
  // Message 22400 carries the change and the reputation's name, and 22401 the name and the new
  // level.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& m : host.oblen.formatted)
      out.push_back(std::to_string(m.id) + " " + std::to_string(m.kind) + " " + m.text);
    return out;
  }
};

// SetUp has already started the module, so this looks at what the start left behind: one table
// lookup, no log line, no hook and no Lua function.
TEST_F(ReputationTest, StartsWithoutReportsAndZeroValues) {
  EXPECT_TRUE(host.core.logger.lines.empty());
  EXPECT_EQ(host.tablesByName.lookups, (std::vector<std::string>{"zy3_reputation.bin"}));
  for (int i = 0; i < kReputationCount; ++i) EXPECT_EQ(rep().GetValues()[i], 0);
  EXPECT_EQ(host.quorel.HookCountOf(module->GetId()), 0u);
  EXPECT_TRUE(host.quorel.luaFunctions.empty());
}

TEST(ReputationStart, EachMissingHostReportsItsLineAndTheTableLine158) {
  namespace n = hostname;
  const struct {
    const char* name;
    int line;
  } kCases[] = {
      {n::kActorHostText, 113}, {n::kEntityHostText, 116},      {n::kEffectHostText, 119},
      {n::kQuorel, 122},        {n::kPacketHostText, 124},      {n::kRenderHostText, 127},
      {n::kOblen, 130},         {n::kTableByNameHostText, 133},
  };
  for (const auto& c : kCases) {
    CASE_TRACE(c.name);
    standin::Host host;
    host.tablesByName.Table("zy3_reputation.bin");
    // The host must be gone before BringUp, because the module looks its hosts up while starting.
    // It still comes up without one and only logs the line.
    host.Leave(c.name);
    IModule* m = host.BringUp(CreateReputationSystem, "ReputationSystem");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(host.core.logger.lines.size(), 1u);
    EXPECT_EQ(host.core.logger.lines[0].channel, "MirevaleLog");
    EXPECT_EQ(host.core.logger.lines[0].text,
              "Assert File:GameLogic/Gearloom/ReputationSystem.cpp Line:" + std::to_string(c.line));
    host.BringDown(m);
  }
  standin::Host host;  // no table of that name
  ASSERT_NE(host.BringUp(CreateReputationSystem, "ReputationSystem"), nullptr);
  ASSERT_EQ(host.core.logger.lines.size(), 1u);
  EXPECT_EQ(host.core.logger.lines[0].text,
            "Assert File:GameLogic/Gearloom/ReputationSystem.cpp Line:158");
}

TEST_F(ReputationTest, RecordsOutsideTheValuesOrOfAnotherKindOrGuardedAreIgnored) {
  // Each record has a single fault, so each check is tried alone. Index -1 is stored as 0xFFFF,
  // and the guard 0x0100 sets only the high byte, which shows that both bytes of the word are
  // read.
  const struct {
    const char* what;
    std::vector<uint8_t> record;
  } kCases[] = {
      {"index 100", Record(100, 5)},
      {"index -1", Record(-1, 5)},
      {"kind 21", Record(kValor, 5, 21)},
      {"guard word set", Record(kValor, 5, 20, 0x0100)},
  };
  for (const auto& c : kCases) {
    CASE_TRACE(c.what);
    EXPECT_EQ(Update(c.record), 0);
  }
  // A null record is ignored like the others.
  EXPECT_EQ(standin::SendEvent(module, RecordUpdate.event, RecordUpdate.sub, 0, 0), 0);
  EXPECT_TRUE(host.core.manager.posted.empty());
  EXPECT_TRUE(host.oblen.formatted.empty());
  for (int i = 0; i < kReputationCount; ++i) EXPECT_EQ(rep().GetValue(i), 0);
}

TEST_F(ReputationTest, AnUnchangedValueIsPostedWithoutMessage) {
  UpdateFrom(kValor, 250, 250);
  const auto changed = Posted(3);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].sender, module->GetId());
  EXPECT_TRUE(changed[0].ex);
  // The post carries the id, the new value, the old value and 0. It goes out even without a
  // change, whereas a message needs a difference.
  EXPECT_EQ(changed[0].p[0], kValor);
  EXPECT_EQ(changed[0].p[1], 250);
  EXPECT_EQ(changed[0].p[2], 250);
  EXPECT_EQ(changed[0].p[3], 0);
  EXPECT_TRUE(host.oblen.formatted.empty());
}

TEST_F(ReputationTest, CrossingTwoThresholdsAnnouncesOnlyTheHighestLevel) {
  // The rise of 450 passes 300 and 600. L2 is skipped and only L3, where 700 lies, is announced,
  // with one effect and one level event.
  UpdateFrom(kValor, 250, 700);
  EXPECT_EQ(rep().GetValue(kValor), 700);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"22400 0 450,Valor", "22401 0 Valor,L3"}));
  // The effect plays on the player through the entity host, at the player's anchor.
  ASSERT_EQ(host.effects.calls.size(), 1u);
  EXPECT_EQ(host.effects.calls[0].name, "KV60_31160.eff");
  EXPECT_EQ(host.effects.calls[0].b, -1);
  EXPECT_EQ(host.effects.calls[0].e, 100);
  ASSERT_EQ(host.attachments.size(), 1u);
  EXPECT_EQ(host.attachments[0].effect, "KV60_31160.eff");
  EXPECT_EQ(host.attachments[0].host, "entities");
  EXPECT_EQ(host.attachments[0].anchor, 13010);  // player 1, anchor (3, 0, 1, 0)
  // An effect that was attached must not be released by the module as well; compare the cases
  // below where attaching fails.
  EXPECT_EQ(host.effects.effects[0]->releases, 0);
  // The level event carries Oblen's id, the host modules' 0.
  const auto reached = Posted(2);
  ASSERT_EQ(reached.size(), 1u);
  EXPECT_EQ(reached[0].sender, 0);
  EXPECT_EQ(reached[0].p[0], kValor);
  EXPECT_EQ(reached[0].p[1], 700);
  EXPECT_EQ(reached[0].p[2], 0);
  ASSERT_EQ(Posted(3).size(), 1u);
  EXPECT_EQ(Posted(3)[0].p[2], 250);
}

TEST_F(ReputationTest, CrossingTheFourthThresholdReachesTheTopLevel) {
  // The rise passes both 1000 and 1500, yet there is one announcement, for L4, which starts at
  // 1000.
  UpdateFrom(kValor, 900, 1600);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"22400 0 700,Valor", "22401 0 Valor,L4"}));
  EXPECT_EQ(Posted(2).size(), 1u);
  host.oblen.formatted.clear();
  UpdateFrom(kValor, 1200, 1600);  // past 1500 alone: no new level
  EXPECT_EQ(Messages(), (std::vector<std::string>{"22400 0 400,Valor"}));
  // Still the one event from the first update, since the posts were not cleared with the messages.
  EXPECT_EQ(Posted(2).size(), 1u);
}

TEST_F(ReputationTest, AFallShowsTheNegativeChangeAndNoLevel) {
  // The fall passes 600 and 300 downwards. Levels are announced for rises only, so the signed
  // change is all that is shown.
  UpdateFrom(kValor, 700, 250);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"22400 0 -450,Valor"}));
  EXPECT_TRUE(Posted(2).empty());
  EXPECT_TRUE(host.effects.calls.empty());
}

TEST_F(ReputationTest, WithoutARowTheValueIsStoredAndPostedOnly) {
  // Id 3 has no table row, so there is no name for a message and there are no thresholds to cross.
  UpdateFrom(3, 0, 700);
  EXPECT_EQ(rep().GetValue(3), 700);
  EXPECT_EQ(Posted(3).size(), 1u);
  EXPECT_TRUE(host.oblen.formatted.empty());
  EXPECT_TRUE(Posted(2).empty());
}

TEST_F(ReputationTest, LevelTextsByValue) {
  // The number in brackets is the points above the level's start, left out when it is 0: 350 - 300
  // gives 50, and 300 gives a bare L2. At the top the value is capped first, so 1600 counts as
  // 1500 and shows 1500 - 1000 = 500. Below the first level the negative number is shown as it is.
  const struct {
    int value;
    const char* text;
  } kCases[] = {
      {300, "L2"},      {350, "L2(50)"}, {99, "L0(99)"},    {1600, "L4(500)"},
      {-20, "L0(-20)"}, {0, "L0"},       {1499, "L4(499)"},
  };
  for (const auto& c : kCases) {
    CASE_TRACE(c.value);
    EXPECT_STREQ(rep().GetLevelText(kValor, c.value), c.text);
  }
}

TEST_F(ReputationTest, UnknownIdsReturnThePreviousText) {
  table().Add(Row(0, "Zero", kUppers));
  table().Add(Row(100, "Hundred", kUppers));
  // Id 0 is refused although it has a row, and nothing has been written yet, so the text is empty.
  const char* first = rep().GetLevelText(0, 350);
  EXPECT_STREQ(first, "");
  EXPECT_STREQ(rep().GetLevelText(kValor, 350), "L2(50)");
  // Ids 0 and 100 have rows but lie outside the accepted ids, while -1 and 3 have none. The
  // pointer from the first call now shows the later text, so a caller that wants to keep a text
  // must copy it before the next call.
  for (int id : {0, 100, -1, 3}) {
    CASE_TRACE(id);
    EXPECT_STREQ(rep().GetLevelText(id, 99), "L2(50)");
    EXPECT_EQ(rep().GetLevelText(id, 99), first);  // one buffer for every caller
  }
}

TEST_F(ReputationTest, LevelTextIsCutAt259Characters) {
  ByteBuilder row = Row(9, "Long", kUppers);
  const std::string name(32, 'n');  // a level name filling its field, with no NUL
  row.PutBytes(ReputationRow::kLevelsOffset, name.data(), name.size());
  table().Add(row);
  // The value 5 lies in level 0, so the text is the 32 letters followed by (5). Reading has to
  // stop at the field's end, as no NUL marks it.
  EXPECT_EQ(std::string(rep().GetLevelText(9, 5)), name + "(5)");
}

TEST_F(ReputationTest, RowOperations) {
  for (int i = 20; i < 31; ++i) table().Add(Row(i, "R" + std::to_string(i), kUppers, i * 10));
  ReputationRowList rows = {nullptr};
  // The answer is one less than the number of rows appended: Valor and the eleven added rows make
  // 12, so 11. What the list held before does not count, and with no row at all the answer is -1.
  EXPECT_EQ(rep().CollectRows(rows), 11);
  ASSERT_EQ(rows.size(), 13u);  // appended after what the list held
  // The list holds pointers to the table's own rows, the same ones that FindRow gives, not copies.
  EXPECT_EQ(rows[1], rep().FindRow(kValor));
  EXPECT_EQ(rep().GetRowAttr(kValor), 55);
  EXPECT_EQ(rep().GetRowAttr(25), 250);
  EXPECT_EQ(rep().GetRowAttr(99), -1);
  EXPECT_EQ(rep().FindRow(99), nullptr);
  // Row 0 is Valor, the first one added. It drops out of the collected rows and can no longer be
  // found by its id either.
  table().unreadable.insert(0);  // rows the table does not give are skipped
  ReputationRowList again;
  EXPECT_EQ(rep().CollectRows(again), 10);
  EXPECT_EQ(rep().FindRow(kValor), nullptr);
}

// A missing table is only logged at the start, so each of these calls has to cope without one: -1,
// null or an empty text.
TEST(ReputationNoTable, RowOperationsAndTextsAnswerEmpty) {
  standin::Host host;
  IModule* module = host.BringUp(CreateReputationSystem, "ReputationSystem");
  auto* rep = dynamic_cast<IReputationSystem*>(module);
  ReputationRowList rows;
  EXPECT_EQ(rep->CollectRows(rows), -1);
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(rep->GetRowAttr(kValor), -1);
  EXPECT_EQ(rep->FindRow(kValor), nullptr);
  EXPECT_STREQ(rep->GetLevelText(kValor, 5), "");
}

TEST_F(ReputationTest, ValuesAreSetWholeAndZeroedAtTheNextStart) {
  ReputationValues v{};
  for (int i = 0; i < kReputationCount; ++i) v.values[i] = i * 3;
  rep().SetValues(v);
  EXPECT_EQ(rep().GetValue(99), 297);
  EXPECT_EQ(rep().GetValues()[10], 30);
  EXPECT_TRUE(host.core.manager.posted.empty());
  // A second start without a stop between is ignored. Only the stop followed by a start zeroes the
  // values.
  standin::SendEvent(module, ModuleStart.event, ModuleStart.sub);  // started already: kept
  EXPECT_EQ(rep().GetValue(99), 297);
  standin::SendEvent(module, ModuleStop.event, ModuleStop.sub);
  standin::SendEvent(module, ModuleStart.event, ModuleStart.sub);
  EXPECT_EQ(rep().GetValue(99), 0);
}

// Mended: an index outside the values reads 0 instead of memory beside them.
TEST_F(ReputationTest, GetValueOutsideTheValuesIsZero) {
  ReputationValues v{};
  // Every value is 1, so a 0 can come only from the range check and not from a neighbouring value.
  for (int i = 0; i < kReputationCount; ++i) v.values[i] = 1;
  rep().SetValues(v);
  for (int index : {-1, 100, INT_MIN, INT_MAX}) {
    CASE_TRACE(index);
    EXPECT_EQ(rep().GetValue(index), 0);
  }
}

// Mended: without a player, or a player without model, the effect is released, not lost.
TEST_F(ReputationTest, ALevelEffectThatCannotBeAttachedIsReleased) {
  // Two ways for attaching to fail: no player at all, and a player without a model. UpdateFrom
  // sets the value back to 250 each time, so both updates cross into L3 and each creates an
  // effect.
  host.actors.hasPlayer = false;
  UpdateFrom(kValor, 250, 700);
  host.actors.hasPlayer = true;
  host.actors.player.hasModel = false;
  UpdateFrom(kValor, 250, 700);
  host.actors.player.hasModel = true;
  host.Leave(hostname::kEntityHostText);  // looked up at start: still known
  ASSERT_EQ(host.effects.effects.size(), 2u);
  // Exactly one release each: none would leak the effect, and two would release it twice.
  EXPECT_EQ(host.effects.effects[0]->releases, 1);
  EXPECT_EQ(host.effects.effects[1]->releases, 1);
  EXPECT_TRUE(host.attachments.empty());
  EXPECT_EQ(Posted(2).size(), 2u);  // the other steps still run
}

TEST(ReputationNoEntities, TheEffectIsReleasedWithoutTheEntityHost) {
  standin::Host host;
  host.tablesByName.Table("zy3_reputation.bin").Add(Row(kValor, "Valor", kUppers));
  // The host has to leave before the module starts, which the fixture's SetUp does not allow, so
  // this test brings up its own.
  host.Leave(hostname::kEntityHostText);
  IModule* module = host.BringUp(CreateReputationSystem, "ReputationSystem");
  const auto record = Record(kValor, 700);
  standin::SendEvent(module, RecordUpdate.event, RecordUpdate.sub, 0,
                     reinterpret_cast<Param>(record.data()));
  ASSERT_EQ(host.effects.effects.size(), 1u);
  EXPECT_EQ(host.effects.effects[0]->releases, 1);
}

// Mended: names without their NUL end at their fields' ends (1316 and 32 bytes).
TEST_F(ReputationTest, NamesWithoutTerminatorAreReadWithinTheirFields) {
  ByteBuilder row = Row(8, "", kUppers, 0x41414141);  // "AAAA" right after the name field
  const std::string name(ReputationRow::kNameBytes, 'v');
  row.PutBytes(ReputationRow::kNameOffset, name.data(), name.size());
  const std::string level(ReputationRow::kLevelNameBytes, 'x');
  // Level 3 is the one that the rise to 700 reaches, so its overlong name is the one used in the
  // message.
  const size_t level3 = ReputationRow::kLevelsOffset + 3 * ReputationRow::kLevelBytes;
  row.PutBytes(level3, level.data(), level.size());
  table().Add(row);
  UpdateFrom(8, 250, 700);
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{"22400 0 450," + name, "22401 0 " + name + "," + level}));
}

// Mended: differences beyond the int range are clamped, never wrapped.
TEST_F(ReputationTest, WideDifferencesAreClampedToTheIntRange) {
  // The change would be 4000000000, beyond the int range, and becomes 2147483647. The opposite
  // change stops at -2147483648.
  UpdateFrom(kValor, -2000000000, 2000000000);
  ASSERT_FALSE(host.oblen.formatted.empty());
  EXPECT_EQ(host.oblen.formatted[0].text, "2147483647,Valor");
  host.oblen.formatted.clear();
  UpdateFrom(kValor, 2000000000, -2000000000);
  ASSERT_FALSE(host.oblen.formatted.empty());
  EXPECT_EQ(host.oblen.formatted[0].text, "-2147483648,Valor");

  table().Add(Row(11, "Wide", {-2000000000, 2000000000, 2000000001, 2000000002, INT_MAX}));
  // 1999999999 lies in L1, which starts at -2000000000, so the points would be 3999999999 and are
  // clamped. INT_MAX lies in L4, and 2147483647 - 2000000002 = 147483645 fits as it is.
  EXPECT_STREQ(rep().GetLevelText(11, 1999999999), "L1(2147483647)");
  EXPECT_STREQ(rep().GetLevelText(11, INT_MAX), "L4(147483645)");
  // The uppers do not rise here: L4 starts at -2000000000 and ends at 2000000000, so its own width
  // of 4000000000 already exceeds an int. The value sits exactly on that upper end.
  table().Add(Row(12, "Span", {0, 1, 2, -2000000000, 2000000000}));
  EXPECT_STREQ(rep().GetLevelText(12, 2000000000), "L4(2147483647)");
}

}  // namespace
}  // namespace gearloom
