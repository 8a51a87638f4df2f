// Equipment suits, the data side: start-up, the server's suit list and rename confirmation,
// the SaveSuit, EquipSuitItem and RenameSuit messages, the pending put and its retry, and the
// shortcut bindings.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "CaseTrace.h"
#include "SuitsFixture.h"
#include "common/HostNames.h"

namespace gearloom {
namespace suittest {
namespace {

// Whole vectors are compared here, so the order of registration counts as much as the names, kinds
// and filters. A hook or function added to the module has to be placed in these lists at its own
// point.
TEST_F(SuitsTest, StartRegistersNineFunctionsThenEightHooksAndMakesTheSelectionEffect) {
  std::vector<std::string> names;
  for (const auto& f : host.quorel.luaFunctions) names.push_back(f.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{
                "lua_EquipSuit_SetBagPut", "lua_EquipSuit_Select", "lua_EquipSuit_SaveAndEquip",
                "lua_EquipSuit_Save", "lua_EquipSuit_CopyWorn", "lua_EquipSuit_ClearPreview",
                "lua_EquipSuit_Rename", "lua_EquipSuit_RotatePreview", "lua_EquipSuit_Equip"}));
  std::vector<std::pair<int, int>> hooks;
  for (const auto& h : host.quorel.hooks) hooks.emplace_back(h.kind, h.filter);
  EXPECT_EQ(hooks, (std::vector<std::pair<int, int>>{
                       {16, 0}, {17, 2}, {17, 69}, {10, 0}, {15, 0}, {13, 0}, {31, 0}, {22, 39}}));
  ASSERT_EQ(host.effects.uiCalls.size(), 1u);
  const auto& effect = host.effects.uiCalls[0];
  EXPECT_EQ(effect.offset[0] | effect.offset[1], 0);
  EXPECT_EQ(effect.a, 100);
  EXPECT_EQ(effect.b, 0);
  EXPECT_EQ(effect.colour, 0xFFFFFFFFu);
  EXPECT_EQ(suits::StateProbe::SelectionEffectOf(suit()), host.effects.uiEffects[0].get());
  EXPECT_EQ(host.render.loads.size(), 1u);
  EXPECT_NE(suits::StateProbe::SuitIconOf(suit()), nullptr);
  EXPECT_EQ(host.tablesByName.lookups.size(), 1u);  // asked for, never used
  EXPECT_TRUE(host.core.logger.lines.empty());

  BringDownModule();
  EXPECT_EQ(host.quorel.hooks.size(), 0u);
  EXPECT_EQ(host.render.LiveImages(), 0u);
  EXPECT_EQ(host.effects.uiEffects[0]->releases, 0);  // the module never releases it
}

// Each case leaves one service out of its own host, so a log line can only come from that service.
// An empty line number expects silence. The full eight hooks are expected in all cases, since
// start does not stop at an absent service.
TEST(SuitsStart, EachCheckedHostMissingWritesItsOwnLineAndStartGoesOn) {
  namespace n = hostname;
  struct Case {
    const char* host;
    const char* line;  // "" when the host is not checked
  };
  const Case cases[] = {
      {n::kCadrix, "131"},           {n::kViewRectHostText, "134"}, {n::kEffectHostText, "137"},
      {n::kItemLockHostText, "140"}, {n::kEntityHostText, "143"},   {n::kIdPairHostText, ""},
      {n::kPacketHostText, ""},
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.host);
    standin::Host host;
    // The service has to be left out before the module is brought up, because start is when the
    // check is made and the line written.
    host.Leave(c.host);
    IModule* module = host.BringUp(CreateEquipSuit, "EquipSuit");
    if (c.line[0] == '\0') {
      EXPECT_TRUE(host.core.logger.lines.empty());
    } else {
      ASSERT_EQ(host.core.logger.lines.size(), 1u);
      EXPECT_EQ(host.core.logger.lines[0].text,
                std::string("Assert File:GameLogic/Gearloom/EquipSuitSystem.cpp Line:") + c.line);
    }
    EXPECT_EQ(host.quorel.HookCountOf(module->GetId()), 8u);
    // Without the effect host there is no selection effect; nothing else depends on it.
    EXPECT_EQ(host.effects.uiEffects.empty(), std::string(c.host) == n::kEffectHostText);
    // The host is a local of this pass, so the module must be brought down before the pass ends
    // and the host is destroyed.
    host.BringDown(module);
  }
}

// Indexes 0 to 4 are taken in whatever order the message lists them; 5 and -1 fall outside and
// change no suit, though the message is still answered with 0.
TEST_F(SuitsTest, ASuitListFillsTheListedSuitsOnly) {
  struct Case {
    const char* what;
    std::vector<ListedSuit> list;
    std::vector<int> filled;
  };
  const Case cases[] = {
      {"index 3 alone", {{3, "Hunt", {ItemBytes(2, kMail, 7)}}}, {3}},
      {"4 and 0",
       {{4, "Four", {ItemBytes(1, kHelm, 8)}}, {0, "Zero", {ItemBytes(1, kHelm, 9)}}},
       {0, 4}},
      {"5 and -1", {{5, "Five", {ItemBytes(1, kHelm, 9)}}, {-1, "Minus", {}}}, {}},
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.what);
    // One module serves all cases, so each pass starts from blank records. The index is written
    // back because a blank record cannot know its own place, and the loop below expects each suit
    // to keep it.
    for (int i = 0; i < suits::kSuitCount; ++i) {
      suits::StateProbe::SuitsOf(suit())[i] = suits::SuitRecord();
      suits::StateProbe::SuitsOf(suit())[i].index = i;
    }
    EXPECT_EQ(Send(SuitList(c.list)), 0);
    for (int i = 0; i < suits::kSuitCount; ++i) {
      const suits::SuitRecord& s = suits::StateProbe::SuitsOf(suit())[i];
      const bool filled = std::find(c.filled.begin(), c.filled.end(), i) != c.filled.end();
      EXPECT_EQ(s.valid, filled ? 1 : 0) << i;
      EXPECT_EQ(s.items.size(), filled ? 1u : 0u) << i;
      EXPECT_EQ(s.index, i);
      if (filled) {
        EXPECT_NE(s.name[0], '\0') << i;
      } else {
        EXPECT_STREQ(s.name, "") << i;
      }
    }
  }
}

// A name of 32 bytes fills its field with no terminator, so the copy gives up the last character
// for the closing zero. The guid needs more than 32 bits, so the lookup with at() would throw if
// its upper part were lost.
TEST_F(SuitsTest, ANameFillingAll32BytesKeepsItsFirst31) {
  const std::string name(32, 'N');
  Send(SuitList({{3, name, {ItemBytes(2, kMail, 0x123456789AULL)}}}));
  const suits::SuitRecord& s = suits::StateProbe::SuitsOf(suit())[3];
  EXPECT_EQ(std::string(s.name), std::string(31, 'N'));
  ASSERT_EQ(s.items.size(), 1u);
  const suits::SuitItemRecord& item = s.items.at(0x123456789AULL);
  EXPECT_EQ(item.position, 2);
  EXPECT_EQ(item.templateId, kMail);
}

// A second list adds to the suit's entries instead of replacing them. Guid 2 is in both lists: it
// changes from mail at position 2 to ring at position 4, and with guids 1 and 3 that makes three
// entries.
TEST_F(SuitsTest, TwoListsOfOneSuitMergeByGuidTheLaterWinning) {
  Send(SuitList({{1, "A", {ItemBytes(0, kHelm, 1), ItemBytes(2, kMail, 2)}}}));
  Send(SuitList({{1, "B", {ItemBytes(4, kRing, 2), ItemBytes(5, kBoots, 3)}}}));
  const suits::SuitRecord& s = suits::StateProbe::SuitsOf(suit())[1];
  EXPECT_STREQ(s.name, "B");
  ASSERT_EQ(s.items.size(), 3u);
  EXPECT_EQ(s.items.at(1).templateId, kHelm);
  EXPECT_EQ(s.items.at(2).templateId, kRing);
  EXPECT_EQ(s.items.at(2).position, 4);
  EXPECT_EQ(s.items.at(3).templateId, kBoots);
}

// The message still carries a record for suit 2, but with a count of 0 or -3 it is not read. The
// figure is dressed regardless, which shows as a body call at the front of the model calls.
TEST_F(SuitsTest, AListOfNoRecordsStillRefreshesTheFigure) {
  for (int count : {0, -3}) {
    CASE_TRACE(count);
    host.actors.modelCalls.clear();
    Send(SuitList({{2, "X", {ItemBytes(0, kHelm, 1)}}}, count));
    EXPECT_EQ(suits::StateProbe::SuitsOf(suit())[2].valid, 0);
    ASSERT_FALSE(Model().empty());
    EXPECT_EQ(Model()[0].kind, standin::ModelCall::kBody);
  }
}

// Each case changes one byte of a list that would otherwise be taken. Setting byte 6 raises the
// command by 1 << 24 while its low byte stays right, so the whole 32-bit command has to be
// compared, not just that byte.
TEST_F(SuitsTest, OtherMessagesAreIgnored) {
  Bytes list = SuitList({{1, "A", {}}});
  struct Case {
    const char* what;
    size_t offset;
    uint8_t value;
  };
  for (const Case& c : {Case{"first word", 1, 1}, Case{"type", 2, 9}, Case{"command", 3, 38},
                        Case{"command high byte", 6, 1}}) {
    CASE_TRACE(c.what);
    Bytes m = list;
    m[c.offset] = c.value;
    EXPECT_EQ(Send(m), 0);
    EXPECT_EQ(suits::StateProbe::SuitsOf(suit())[1].valid, 0);
  }
  EXPECT_EQ(standin::SendEvent(module, ItemMessage.event, ItemMessage.sub, 0, 0), 0);
}

// A record's count byte goes up to 127: only the 17 items the record holds are read, and the
// next record is still read as a record.
TEST_F(SuitsTest, ARecordsItemCountReadsAtMost17Items) {
  // The guids run from 100 to 116, so finding 116 below proves that the last of the 17 was read.
  std::vector<Bytes> items;
  for (int i = 0; i < 17; ++i) items.push_back(ItemBytes(static_cast<uint8_t>(i), kHelm, 100 + i));
  // The count byte claims 127 while the record has room for 17. Going by the claim would run into
  // the records of suits 1 and 2.
  ListedSuit full{0, "Full", items, 127};
  ListedSuit next{1, "Next", {ItemBytes(3, kMail, 500)}};
  // As a signed byte 0x80 is -128, so no entry is read, yet the suit itself still becomes valid.
  ListedSuit negative{2, "Minus", {ItemBytes(3, kMail, 600)}, 0x80};
  Send(SuitList({full, next, negative}));
  EXPECT_EQ(suits::StateProbe::SuitsOf(suit())[0].items.size(), 17u);
  EXPECT_EQ(suits::StateProbe::SuitsOf(suit())[0].items.count(116), 1u);
  ASSERT_EQ(suits::StateProbe::SuitsOf(suit())[1].items.size(), 1u);
  EXPECT_EQ(suits::StateProbe::SuitsOf(suit())[1].items.at(500).position, 3);
  EXPECT_EQ(suits::StateProbe::SuitsOf(suit())[2].valid, 1);
  EXPECT_TRUE(suits::StateProbe::SuitsOf(suit())[2].items.empty());
}

// An unfilled suit is sent as the command byte 34, the suit index and then zeros, which give an
// empty name and a count of 0. The suit is marked valid as soon as it is sent, with no reply
// awaited.
TEST_F(SuitsTest, SaveSuitOfAnEmptySuitSendsCountZeroAndMarksItValid) {
  host.idPairs.first = 41;
  host.idPairs.second = 42;
  suits::StateProbe::CurrentSuitOf(suit()) = 2;
  ASSERT_EQ(Lua("lua_EquipSuit_Save()"), "");
  ASSERT_EQ(host.packets.sends.size(), 1u);
  const standin::PacketSend& p = host.packets.sends[0];
  EXPECT_EQ(p.type, 8);
  EXPECT_EQ(p.size, 10000);
  EXPECT_EQ(p.a, 41);
  EXPECT_EQ(p.b, 42);
  EXPECT_EQ(Packets(2)[0], (Bytes{34, 2}));
  EXPECT_TRUE(ZeroFrom(p, 2));
  EXPECT_EQ(suits::StateProbe::SuitsOf(suit())[2].valid, 1);
}

TEST_F(SuitsTest, SaveSuitWritesTheNameAndEveryEntry) {
  Send(SuitList({{1, "Court", {ItemBytes(0, kHelm, 0x0102030405060708ULL)}}}));
  suits::StateProbe::CurrentSuitOf(suit()) = 1;
  // Called directly, this sends the record as the list left it. The script function first rebuilds
  // the suit from the preview.
  suit().SendSaveSuit();
  ASSERT_EQ(host.packets.sends.size(), 1u);
  Bytes expected = {34, 1, 'C', 'o', 'u', 'r', 't'};
  // The name takes bytes 2 to 33, padded with zeros. The count is at byte 34 and the entries
  // follow from byte 35, 13 bytes each, so one entry ends at 35 + 13 = 48.
  expected.resize(34, 0);
  expected.push_back(1);
  const Bytes item = ItemBytes(0, kHelm, 0x0102030405060708ULL);
  expected.insert(expected.end(), item.begin(), item.end());
  EXPECT_EQ(Packets(expected.size())[0], expected);
  EXPECT_TRUE(ZeroFrom(host.packets.sends[0], expected.size()));
}

// One record carries at most 17 items, so 18 lists are merged into 18 * 17 = 306 entries with
// different guids, more than the one-byte count can tell. The 255 entries sent end at 35 + 13 *
// 255 = 3350; from there on the message is zero.
TEST_F(SuitsTest, SaveSuitWritesAtMost255Entries) {
  for (int list = 0; list < 18; ++list) {
    std::vector<Bytes> items;
    for (int i = 0; i < 17; ++i) items.push_back(ItemBytes(3, kHelm, 1000 + 17 * list + i));
    Send(SuitList({{0, "Many", items}}));
  }
  ASSERT_EQ(suits::StateProbe::SuitsOf(suit())[0].items.size(), 306u);
  suit().SendSaveSuit();
  const standin::PacketSend& p = host.packets.sends.at(0);
  EXPECT_EQ(p.bytes[34], 255);
  EXPECT_EQ(p.bytes[35 + 13 * 254], 3);  // the last entry's position, at byte 3337
  EXPECT_NE(p.bytes[35 + 13 * 254 + 5], 0);
  EXPECT_TRUE(ZeroFrom(p, 3350));
}

// Suit 2 has an entry for each outcome: the helm is already worn, the mail and ring lie in the bag
// and are sent, and the boots are held back by their locked units. A message is 35, 1, the bag
// cell, 0, the position and the suit's index.
TEST_F(SuitsTest, EquipSuitItemSendsOneMessagePerBagItemThatMayBeWorn) {
  Put(kContainerWorn, 0, kHelm, 1);
  Put(kContainerBag, 10, kMail, 2);
  Put(kContainerBag, 11, kBoots, 3).SetProp(kPropLockedUnits, 1);
  Put(kContainerBag, 12, kRing, 4);
  Send(SuitList({{2,
                  "A",
                  {ItemBytes(0, kHelm, 1), ItemBytes(2, kMail, 2), ItemBytes(5, kBoots, 3),
                   ItemBytes(6, kRing, 4)}},
                 {3, "Worn", {ItemBytes(0, kHelm, 1)}}}));
  suits::StateProbe::SuitsOf(suit())[2].index = 7;  // the index the server knows goes into byte 5

  suit().SendEquipSuitItems(3);
  EXPECT_TRUE(host.packets.sends.empty());  // all worn: nothing

  suit().SendEquipSuitItems(2);
  std::vector<Bytes> sent = Packets(6);
  std::sort(sent.begin(), sent.end());
  EXPECT_EQ(sent, (std::vector<Bytes>{{35, 1, 10, 0, 2, 7}, {35, 1, 12, 0, 6, 7}}));
  for (const standin::PacketSend& p : host.packets.sends) EXPECT_TRUE(ZeroFrom(p, 6));

  // A suit index out of range names the current suit.
  host.packets.sends.clear();
  suits::StateProbe::CurrentSuitOf(suit()) = 3;
  Put(kContainerBag, 13, kHelm, 1);
  // The helm is now in bag cell 13; unless it also leaves the worn equipment it counts as worn and
  // nothing is sent for it.
  host.tessen.ContainerAt(kContainerWorn)->ClearCell(0);
  suit().SendEquipSuitItems(7);
  EXPECT_EQ(Packets(6), (std::vector<Bytes>{{35, 1, 13, 0, 0, 3}}));
}

// Both items are in the bag and listed. The helm is stopped by mayWear and the mail by wearState,
// so either one alone is enough to hold an item back.
TEST_F(SuitsTest, EquipSuitItemSkipsWhatMayNotBeWornNow) {
  Send(SuitList({{0, "A", {ItemBytes(0, kHelm, 1), ItemBytes(2, kMail, 2)}}}));
  Put(kContainerBag, 0, kHelm, 1).traits.mayWear = 0;
  Put(kContainerBag, 1, kMail, 2).traits.wearState = false;
  suit().SendEquipSuitItems(0);
  EXPECT_TRUE(host.packets.sends.empty());
}

TEST_F(SuitsTest, RenameSendsThePendingNameAndTheConfirmationNamesTheCurrentSuit) {
  // The confirmation carries neither a name nor a suit index. The module supplies both itself: the
  // pending name and the suit current at that moment.
  const Bytes confirmation = {0, 0, 8, 36, 0, 0, 0, 0};
  suits::StateProbe::CurrentSuitOf(suit()) = 1;
  ASSERT_EQ(Lua("lua_EquipSuit_Rename('Dawn')"), "");
  // Suit 1 was not on the server: it is saved first.
  EXPECT_EQ(Packets(2), (std::vector<Bytes>{{34, 1}, {36, 1}}));
  EXPECT_EQ(Packets(7)[1], (Bytes{36, 1, 'D', 'a', 'w', 'n', 0}));
  EXPECT_STREQ(suits::StateProbe::SuitsOf(suit())[1].name,
               "");  // only the server's confirmation renames

  host.packets.sends.clear();
  suits::StateProbe::CurrentSuitOf(suit()) = 3;  // the suit current when it arrives is renamed
  Send(confirmation);
  EXPECT_STREQ(suits::StateProbe::SuitsOf(suit())[3].name, "Dawn");
  EXPECT_STREQ(suits::StateProbe::SuitsOf(suit())[1].name, "");

  // A name over 16 bytes, or none, sends the previous pending name again; suit 3 is valid now.
  suits::StateProbe::SuitsOf(suit())[3].valid = 1;
  // The first name has 17 bytes and the second call gives none; both leave the pending name as it
  // was, so Dawn goes out twice.
  ASSERT_EQ(Lua("lua_EquipSuit_Rename('seventeen-bytes!!') lua_EquipSuit_Rename()"), "");
  EXPECT_EQ(Packets(7),
            (std::vector<Bytes>{{36, 3, 'D', 'a', 'w', 'n', 0}, {36, 3, 'D', 'a', 'w', 'n', 0}}));
  ASSERT_EQ(Lua("lua_EquipSuit_Rename('sixteen-bytes!!!')"), "");
  EXPECT_STREQ(suits::StateProbe::PendingNameOf(suit()), "sixteen-bytes!!!");
}

// A new module has no earlier pending name to fall back on. The 17 characters are refused, so the
// rename goes out for suit 0 with an empty name, and only byte 0 is not zero. The save comes first
// because suit 0 is not yet valid.
TEST(SuitsRename, ATooLongFirstNameSendsZerosAfterTheSave) {
  standin::Host host;
  host.BringUp(CreateEquipSuit, "EquipSuit");
  ASSERT_EQ(host.quorel.RunLua("lua_EquipSuit_Rename(string.rep('x', 17))"), "");
  ASSERT_EQ(host.packets.sends.size(), 2u);
  EXPECT_EQ(host.packets.sends[0].bytes[0], 34);
  const std::vector<uint8_t>& rename = host.packets.sends[1].bytes;
  EXPECT_EQ(rename[0], 36);
  for (size_t i = 1; i < rename.size(); ++i) ASSERT_EQ(rename[i], 0) << i;
}

TEST_F(SuitsTest, WithoutThePacketHostNothingIsSent) {
  host.Leave(hostname::kPacketHostText);
  // The fixture's module was started with the packet host present, so it has to be started anew
  // for the absence to take effect.
  host.BringDown(module);
  module = host.BringUp(CreateEquipSuit, "EquipSuit");
  ASSERT_EQ(Lua("lua_EquipSuit_Save() lua_EquipSuit_Rename('A')"), "");
  EXPECT_TRUE(host.packets.sends.empty());
  EXPECT_EQ(suits::StateProbe::SuitsOf(suit())[0].valid, 1);  // the save still marks it
}

// Slots run from 0 to 31, and a bind to slot 40 or -1 leaves the suits alone. Two suits may share
// a slot; the lookup then gives suit 1, not suit 3. Binding slot 5 to -1 frees both suits that
// have it.
TEST_F(SuitsTest, BindingsLiveOnlyInTheModule) {
  suit().BindShortcut(40, 1);
  suit().BindShortcut(-1, 1);
  for (const suits::SuitRecord& s : suits::StateProbe::SuitsOf(suit())) EXPECT_EQ(s.shortcut, -1);
  suit().BindShortcut(5, 1);
  suit().BindShortcut(5, 3);
  suit().BindShortcut(6, 9);  // no such suit
  EXPECT_EQ(suit().SuitOfShortcut(5), 1);
  EXPECT_EQ(suits::StateProbe::SuitsOf(suit())[3].shortcut, 5);
  EXPECT_EQ(suit().SuitOfShortcut(6), -1);
  suit().BindShortcut(5, -1);
  EXPECT_EQ(suits::StateProbe::SuitsOf(suit())[1].shortcut, -1);
  EXPECT_EQ(suits::StateProbe::SuitsOf(suit())[3].shortcut, -1);
  for (int slot : {-1, 32, 40}) EXPECT_EQ(suit().SuitOfShortcut(slot), -1) << slot;
  suit().BindShortcut(31, 0);
  suit().BindShortcut(0, 0);  // a new binding replaces the suit's earlier one
  EXPECT_EQ(suit().SuitOfShortcut(31), -1);
  EXPECT_EQ(suit().SuitOfShortcut(0), 0);
  EXPECT_TRUE(host.packets.sends.empty());
}

// The guid is passed as its low and high halves, so 0x700000001 becomes 1 and 7. The same guid
// lies both in the bag and in the worn equipment, so the last argument alone decides which place
// is reported.
TEST_F(SuitsTest, FindItemSearchesTheWornEquipmentFirstOnlyWhenAsked) {
  Put(kContainerBag, 9, kHelm, 0x700000001ULL);
  Put(kContainerWorn, 4, kHelm, 0x700000001ULL);
  int container = -5, sub = -5, cell = -5;
  EXPECT_EQ(suit().FindItem(1, 7, &container, &sub, &cell, true), 1);
  EXPECT_EQ(container, 3);
  EXPECT_EQ(sub, 0);
  EXPECT_EQ(cell, 4);
  EXPECT_EQ(suit().FindItem(1, 7, &container, &sub, &cell, false), 1);
  EXPECT_EQ(container, 1);
  EXPECT_EQ(cell, 9);
  container = sub = cell = -5;
  EXPECT_EQ(suit().FindItem(2, 7, &container, &sub, &cell, true), 0);
  // A failed search leaves the three outputs untouched: three times -5 is -15.
  EXPECT_EQ(container + sub + cell, -15);
  EXPECT_EQ(suit().IsItemOwned(1, 7), 1);
  EXPECT_EQ(suit().IsItemOwned(1, 8), 0);
}

TEST_F(SuitsTest, AHeldPutStaysPendingAndASuccessfulPutReplyRetriesIt) {
  Put(kContainerBag, 20, kMail, 2, 2);
  host.itemLocks.answer = 1;
  // The drop is answered with 1 although the lock holds it back; what remains is the pending cell
  // and position for a later retry.
  EXPECT_EQ(host.quorel.PlayDrop(kContainerBag, 20, kContainerSuitPreview, 2), 1);
  EXPECT_EQ(host.itemLocks.checks, std::vector<int>{20});
  EXPECT_EQ(suit().GetLockState(), 1);
  EXPECT_EQ(PreviewAt(2), nullptr);
  EXPECT_EQ(suits::StateProbe::PendingPutOf(suit()).bagCell, 20);
  EXPECT_EQ(suits::StateProbe::PendingPutOf(suit()).position, 2);

  EXPECT_EQ(suit().SendPendingPut(), 0);
  ASSERT_EQ(host.requests.requests.size(), 1u);
  EXPECT_EQ(host.requests.requests[0].service, 6);
  Bytes payload(138, 0);
  payload[0] = 8;
  payload[1] = 1;
  payload[2] = 0xFF;
  payload[3] = 20;
  payload[4] = 1;
  EXPECT_EQ(host.requests.requests[0].bytes, payload);

  // The lock is opened first, so the put stays pending through the next two replies because of
  // what they say and not because of the lock. Only operation 8 with result 0 makes the copy.
  host.itemLocks.answer = 0;
  Reply(8, 5);  // failed
  Reply(9, 0);  // another operation
  EXPECT_EQ(PreviewAt(2), nullptr);
  EXPECT_EQ(suits::StateProbe::PendingPutOf(suit()).bagCell, 20);
  EXPECT_EQ(Reply(8, 0), 0);
  ASSERT_NE(PreviewAt(2), nullptr);
  EXPECT_EQ(PreviewAt(2)->GetGuid(), 2u);
  EXPECT_EQ(suit().GetLockState(), 0);
}

TEST_F(SuitsTest, TheActorEventsForgetThePreviewFigure) {
  Send(SuitList({}, 0));  // the refresh makes the figure
  ASSERT_NE(suits::StateProbe::PreviewOf(suit()).actorId, 0);
  // The first pass finds the figure that the list made and then forgets it; the second pass has to
  // create a new one. That is why two creations are expected at the end.
  for (EventPair pair : {suits::ServerMessage3, suits::ActorEvent103}) {
    suit().RefreshPreviewModel();
    EXPECT_NE(suits::StateProbe::PreviewOf(suit()).model, nullptr);
    EXPECT_EQ(standin::SendEvent(module, pair.event, pair.sub), 0);
    EXPECT_EQ(suits::StateProbe::PreviewOf(suit()).actor, nullptr);
    EXPECT_EQ(suits::StateProbe::PreviewOf(suit()).model, nullptr);
    EXPECT_EQ(suits::StateProbe::PreviewOf(suit()).actorId, 0);
  }
  EXPECT_EQ(standin::SendEvent(module, 4700, 2), 0);
  EXPECT_EQ(host.actors.creates.size(), 2u);  // a new figure after the first was forgotten
}

// Stop and start act on the same module object, so its members survive unless they are reset. The
// figure, the bag-put switch and the lock state are cleared; the suits and bindings stay. Eight
// hooks, not sixteen, show that the restart has not doubled them.
TEST_F(SuitsTest, AStartAfterAStopResetsThePreviewStateButKeepsTheSuits) {
  Send(SuitList({{1, "Court", {ItemBytes(0, kHelm, 1)}}}));
  suit().BindShortcut(4, 1);
  ASSERT_EQ(Lua("lua_EquipSuit_SetBagPut(1)"), "");
  suits::StateProbe::LockStateOf(suit()) = 3;
  ASSERT_NE(suits::StateProbe::PreviewOf(suit()).actorId, 0);
  EXPECT_EQ(standin::SendEvent(module, ModuleStop.event, ModuleStop.sub), 0);
  EXPECT_EQ(standin::SendEvent(module, ModuleStart.event, ModuleStart.sub), 0);
  EXPECT_EQ(suits::StateProbe::PreviewOf(suit()).actorId, 0);
  EXPECT_EQ(suits::StateProbe::PreviewOf(suit()).model, nullptr);
  EXPECT_EQ(suit().IsBagPutEnabled(), 0);
  EXPECT_EQ(suit().GetLockState(), 0);
  EXPECT_STREQ(suits::StateProbe::SuitsOf(suit())[1].name, "Court");
  EXPECT_EQ(suit().SuitOfShortcut(4), 1);
  EXPECT_EQ(host.quorel.HookCountOf(module->GetId()), 8u);
}

}  // namespace
}  // namespace suittest
}  // namespace gearloom
