// Attribute transfer: table-84 pairs, quality, scroll need, the transfer and preview requests,
// the replies and the dialog's cells, driven through the stand-in host.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CaseTrace.h"
#include "RequestLog.h"
#include "StandinHost.h"
#include "TableHosts.h"
#include "common/Descramble.h"
#include "modules/attributes/EquipAttrMerge.h"

namespace gearloom {
namespace {

using standin::ByteBuilder;
using standin::EquipRecordBuilder;
using standin::StateBuilder;
using standin::TemplateBuilder;
using Bytes = std::vector<uint8_t>;

constexpr int kOld = 5001;    // the old equipment
constexpr int kNew = 5002;    // its successor
constexpr int kStray = 5003;  // the successor of another equipment
constexpr int kOther = 5004;  // old equipment of that other row
constexpr int kPotion = 7001;

// 请放入正确的装备进行装备属性转移, 请放入对应的装备进行属性转移,
// 新装备的品质要低于旧装备品质才可进行转移, 装备品质卷轴材料不足，无法转移
const std::string kWrongItem =
    "\xC7\xEB\xB7\xC5\xC8\xEB\xD5\xFD\xC8\xB7\xB5\xC4\xD7\xB0\xB1\xB8\xBD\xF8\xD0\xD0\xD7\xB0"
    "\xB1\xB8\xCA\xF4\xD0\xD4\xD7\xAA\xD2\xC6";
const std::string kNotAPair =
    "\xC7\xEB\xB7\xC5\xC8\xEB\xB6\xD4\xD3\xA6\xB5\xC4\xD7\xB0\xB1\xB8\xBD\xF8\xD0\xD0\xCA\xF4"
    "\xD0\xD4\xD7\xAA\xD2\xC6";
const std::string kQualityText =
    "\xD0\xC2\xD7\xB0\xB1\xB8\xB5\xC4\xC6\xB7\xD6\xCA\xD2\xAA\xB5\xCD\xD3\xDA\xBE\xC9\xD7\xB0"
    "\xB1\xB8\xC6\xB7\xD6\xCA\xB2\xC5\xBF\xC9\xBD\xF8\xD0\xD0\xD7\xAA\xD2\xC6";
const std::string kNoScrolls =
    "\xD7\xB0\xB1\xB8\xC6\xB7\xD6\xCA\xBE\xED\xD6\xE1\xB2\xC4\xC1\xCF\xB2\xBB\xD7\xE3\xA3\xAC"
    "\xCE\xDE\xB7\xA8\xD7\xAA\xD2\xC6";

// A table-84 row: {old, new, fallback quality, scrolls for step 0, for step 1}.
ByteBuilder PairRow(int32_t oldId, int32_t newId, int8_t fallback = 0, uint8_t step0 = 3,
                    uint8_t step1 = 5) {
  ByteBuilder row(11);
  row.Put32(0, static_cast<uint32_t>(oldId)).Put32(4, static_cast<uint32_t>(newId));
  row.Put8(8, static_cast<uint8_t>(fallback)).Put8(9, step0).Put8(10, step1);
  return row;
}

class AttrMerge : public ::testing::Test {
 protected:
  void SetUp() override {
    requests.Attach(host.core.manager);
    host.tessen.AddContainer(kContainerBag, kBagCells);
    host.tessen.SetContainerCode(kContainerBag, 1);
    for (int id : {kOld, kNew, kStray, kOther})
      host.tessen.AddTemplate(TemplateBuilder(id, kKindEquipment).Name("equip"));
    host.tessen.AddTemplate(TemplateBuilder(kPotion, kKindConsumable).Name("potion"));
    host.tessen.AddTemplate(
        TemplateBuilder(attrmerge::kScrollTemplate, kKindConsumable).Name("Scroll"));
    host.cadrix.Table(attrmerge::kQualityTable);
    Pairs().Add(PairRow(kOld, kNew));
    Pairs().Add(PairRow(kOther, kStray));
    module = host.BringUp(&CreateEquipAttrMerge, "EquipAttrMerge");
    Open();
  }
  void TearDown() override { host.BringDown(module); }

  standin::ConfigTable& Pairs() { return host.cadrix.Table(attrmerge::kPairTable); }
  CEquipAttrMerge& merge() { return *CEquipAttrMerge::m_pSingleton; }
  void Open() { ASSERT_EQ(host.quorel.RunLua("lua_EquipAttrMerge_OpenUI()"), ""); }
  void Close() { ASSERT_EQ(host.quorel.RunLua("lua_EquipAttrMerge_CloseUI()"), ""); }

  // An equipment in a bag cell with its record's quality.
  standin::ItemObject& Equip(int cell, int templateId, uint8_t quality = 0) {
    return host.tessen.AddItem(kContainerBag, cell, templateId,
                               StateBuilder().Equip(EquipRecordBuilder().Quality(quality)));
  }
  int UseInBag(int cell) { return host.quorel.PlayCellUse(kContainerBag, cell); }
  int Drop(int bagCell, int target) {
    return host.core.manager.Deliver(ItemMoved.event, ItemMoved.sub, kContainerBag, bagCell,
                                     attrmerge::kGrid, target);
  }
  int Event(EventPair pair, Param p1, Param p2 = 0) {
    return host.core.manager.Deliver(pair.event, pair.sub, p1, p2);
  }
  int Reply(const standin::ReplyBuilder& reply) {
    return standin::DeliverReply(host.core.manager, reply);
  }
  // A successful preview reply carrying the item state.
  int Preview(const Bytes& state = Bytes(257, 0)) {
    standin::ReplyBuilder reply(attrmerge::kOpPreview);
    reply.PutBytes(3, state.data(), state.size());
    return Reply(reply);
  }
  std::vector<std::string> Texts(int id) const { return host.quorel.TextsOf(id); }
  std::vector<std::string> FreeTexts() const {
    std::vector<std::string> out;
    for (const auto& f : host.oblen.formatted) {
      EXPECT_EQ(f.kind, 0);
      EXPECT_EQ(f.id, attrmerge::kFreeTextMessage);
      out.push_back(f.text);
    }
    return out;
  }
  // Old equipment in bag cell 4, new in cell 9, both placed.
  void PlacePair(uint8_t oldQuality = 2, uint8_t newQuality = 0) {
    Equip(4, kOld, oldQuality);
    Equip(9, kNew, newQuality);
    ASSERT_EQ(UseInBag(4), 1);
    ASSERT_EQ(UseInBag(9), 1);
    ASSERT_TRUE(merge().Cell(0).filled() && merge().Cell(1).filled());
  }
  // The bytes of the last request to a service.
  Bytes LastRequest(int service) const {
    for (auto it = requests.requests.rbegin(); it != requests.requests.rend(); ++it)
      if (it->service == service) return it->bytes;
    return {};
  }
  size_t RequestCount(int service) const {
    size_t n = 0;
    for (const auto& r : requests.requests) n += r.service == service;
    return n;
  }

  standin::Host host;
  standin::RequestLog requests;
  IModule* module = nullptr;
};

// Need from a table-84 row {old, new, fallback, step 0, step 1}: the old quality (or the
// fallback) caps at 2, a negative new quality starts at step 0.
TEST(AttrMergeNeed, SumsTheStepsBetweenTheQualities) {
  struct Case {
    int8_t fallback;
    int qNew, qOld;
    int need;
  } cases[] = {
      {0, 0, 2, 3 + 5},  // both steps
      {0, 1, 2, 5},      // step 1 only
      {0, 1, 1, 0},      // equal
      {0, 2, 1, 0},      // new above old
      {2, 0, 0, 3 + 5},  // old unset: the fallback
      {1, 0, 0, 3},      // the fallback, one step
      {0, 0, 0, 0},      // old unset, no fallback
      {0, 0, 9, 3 + 5},  // capped at 2: never past byte 10
      {9, 0, 0, 3 + 5},  // a fallback above 2, capped as well
      {0, -4, 1, 3},     // negative new counts from 0
      {-3, 0, 0, 0},     // negative fallback
  };
  for (const Case& c : cases) {
    uint8_t row[11 + 4] = {};
    row[8] = static_cast<uint8_t>(c.fallback);
    row[9] = 3;
    row[10] = 5;
    row[11] = 100;  // past the row: never counted
    EXPECT_EQ(attrmerge::ScrollNeed(ByteView(row, sizeof row), c.qNew, c.qOld), c.need)
        << "fallback " << int(c.fallback) << " new " << c.qNew << " old " << c.qOld;
  }
}

TEST_F(AttrMerge, Table84IsSearchedInRowOrderOldColumnFirst) {
  constexpr int kBoth = 5100, kLater = 5101, kFirst = 5102;
  struct Case {
    std::vector<std::pair<int, int>> rows;  // {old, new}
    int cell;                               // where kBoth goes; -1 refused with the text
  } cases[] = {
      {{{kFirst, kBoth}, {kBoth, kLater}}, 0},  // new in the earlier row wins
      {{{kBoth, kLater}, {kFirst, kBoth}}, 1},  // old in the earlier row wins
      {{{kBoth, kBoth}}, 1},                    // old before new within a row
      {{{kFirst, kLater}}, -1},
  };
  host.tessen.AddTemplate(TemplateBuilder(kBoth, kKindEquipment));
  Equip(20, kBoth);
  for (const Case& c : cases) {
    Pairs().rows.clear();
    for (auto [o, n] : c.rows) Pairs().Add(PairRow(o, n));
    Close();
    Open();
    host.oblen.formatted.clear();
    EXPECT_EQ(UseInBag(20), 1);
    for (int k = 0; k < 2; ++k) EXPECT_EQ(merge().Cell(k).filled(), k == c.cell) << k;
    EXPECT_EQ(FreeTexts(),
              c.cell == -1 ? std::vector<std::string>{kWrongItem} : std::vector<std::string>{});
  }
}

TEST_F(AttrMerge, BagItemsTheDialogRefuses) {
  host.tessen.AddItem(kContainerBag, 1, kPotion);
  Equip(2, kOld).traits.busy = 1;
  EXPECT_EQ(UseInBag(1), 1);  // taken while open, even when refused
  EXPECT_EQ(UseInBag(2), 1);
  EXPECT_EQ(host.oblen.messages, (std::vector<int>{54136, 20158}));
  EXPECT_FALSE(merge().Cell(0).filled() || merge().Cell(1).filled());
  EXPECT_TRUE(host.tessen.created.empty());

  Close();
  host.oblen.messages.clear();
  EXPECT_EQ(UseInBag(1), 0);  // closed: the bag keeps its own use
  EXPECT_EQ(Drop(1, 0), 0);
  EXPECT_TRUE(host.oblen.messages.empty());
}

TEST_F(AttrMerge, ADropMustHitTheCellTheItemSortsInto) {
  Equip(4, kOld);
  struct Case {
    int target;
    bool placed;
  } cases[] = {{0, false}, {2, false}, {1, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(Drop(4, c.target), 1);
    EXPECT_EQ(merge().Cell(1).filled(), c.placed) << c.target;
  }
  EXPECT_TRUE(host.oblen.formatted.empty());
  // The copy remembers the bag cell it was made from.
  EXPECT_EQ(merge().Cell(1).sourceCell, 4);
  EXPECT_EQ(merge().Cell(1).view()->GetCell(), 4);
}

TEST_F(AttrMerge, APlacementThatBreaksThePairOrTheQualityRuleEmptiesItsCell) {
  struct Case {
    int secondTemplate;
    uint8_t oldQuality, newQuality;
    std::string text;  // empty: accepted
  } cases[] = {
      {kStray, 2, 0, kNotAPair},   // a new equipment of another row
      {kNew, 1, 2, kQualityText},  // old below new
      {kNew, 2, 2, ""},            // equal qualities are accepted
  };
  for (const Case& c : cases) {
    Close();
    Open();
    host.oblen.formatted.clear();
    Equip(4, kOld, c.oldQuality);
    Equip(9, c.secondTemplate, c.newQuality);
    UseInBag(4);
    const size_t previews = RequestCount(attrmerge::kPreviewService);
    UseInBag(9);
    EXPECT_TRUE(merge().Cell(1).filled());  // the other cell keeps its item
    EXPECT_EQ(merge().Cell(0).filled(), c.text.empty());
    EXPECT_EQ(FreeTexts(),
              c.text.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.text});
    EXPECT_EQ(RequestCount(attrmerge::kPreviewService), previews + (c.text.empty() ? 1 : 0));
  }
}

TEST_F(AttrMerge, BothCellsFilledEnableTheButtonAskForAPreviewAndShowTheNeed) {
  host.tessen.SetContainerCode(kContainerBag, 1);
  PlacePair(2, 0);
  EXPECT_EQ(Texts(446).back(), "1");
  EXPECT_EQ(Texts(447).back(), std::string("'Scroll/C00\xA1\xC1") + "8'");  // Scroll/C00×8
  // A name with a quote or a backslash stays inside the text's quotes.
  host.tessen.AddTemplate(
      TemplateBuilder(attrmerge::kScrollTemplate, kKindConsumable).Name("Scr'l\\"));
  PlacePair(2, 0);
  EXPECT_EQ(Texts(447).back(), std::string("'Scr\\'l\\\\/C00\xA1\xC1") + "8'");

  // Preview: 26 | old {1, FF, 4, count} | new {1, FF, 9, count} | zeros; the count is the
  // copy's own property 2.
  Bytes expected(RequestPayload::kBytes, 0);
  const uint8_t head[9] = {26, 1, 0xFF, 4, 0, 1, 0xFF, 9, 0};
  std::memcpy(expected.data(), head, sizeof head);
  EXPECT_EQ(LastRequest(attrmerge::kPreviewService), expected);

  // One cell emptied: the button goes off and the need text is cleared.
  host.quorel.PlayCellUse(attrmerge::kGrid, 1);
  EXPECT_EQ(Texts(446).back(), "0");
  EXPECT_EQ(Texts(447).back(), "''");
}

TEST_F(AttrMerge, TheNeedDecidesBetweenTheQuestionAndTheChoiceDialog) {
  struct Case {
    uint8_t oldQuality, newQuality;
    int8_t fallback;
    int tableDefault;  // table 37's quality of the old template; -1: no row
    int need;
  } cases[] = {
      {2, 2, 0, -1, 0},      // nothing to carry: the plain question
      {2, 1, 0, -1, 5},      // step 1
      {0, 0, 2, -1, 3 + 5},  // old unset: table 84's fallback
      {0, 0, 2, 1, 3},       // old unset: table 37's quality comes first
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.need);
    Close();
    Open();
    Pairs().rows.clear();
    Pairs().Add(PairRow(kOld, kNew, c.fallback));
    host.cadrix.Table(attrmerge::kQualityTable).rows.clear();
    if (c.tableDefault >= 0) {
      ByteBuilder row(134);
      row.Put32(0, kOld).Put8(133, static_cast<uint8_t>(c.tableDefault));
      host.cadrix.Table(attrmerge::kQualityTable).Add(row);
    }
    host.oblen.messages.clear();
    host.parvet.choices.clear();
    PlacePair(c.oldQuality, c.newQuality);
    EXPECT_EQ(Event(DialogButtonClicked, attrmerge::kTransferButton), 1);
    if (c.need == 0) {
      EXPECT_EQ(host.oblen.messages, std::vector<int>{55304});
      EXPECT_TRUE(host.parvet.choices.empty());
      continue;
    }
    EXPECT_TRUE(host.oblen.messages.empty());
    ASSERT_EQ(host.parvet.choices.size(), 1u);
    const standin::ChoiceDialog& d = host.parvet.choices[0];
    // \n\n转移后，旧装备的属性将覆盖到新装备。\n当新旧装备或转移材料是绑定的，转移后的装备将变成绑定。
    EXPECT_EQ(d.question,
              "\\n\\n\xD7\xAA\xD2\xC6\xBA\xF3\xA3\xAC\xBE\xC9\xD7\xB0\xB1\xB8\xB5\xC4\xCA\xF4\xD0"
              "\xD4\xBD\xAB\xB8\xB2\xB8\xC7\xB5\xBD\xD0\xC2\xD7\xB0\xB1\xB8\xA1\xA3\\n\xB5\xB1\xD0"
              "\xC2\xBE\xC9\xD7\xB0\xB1\xB8\xBB\xF2\xD7\xAA\xD2\xC6\xB2\xC4\xC1\xCF\xCA\xC7\xB0\xF3"
              "\xB6\xA8\xB5\xC4\xA3\xAC\xD7\xAA\xD2\xC6\xBA\xF3\xB5\xC4\xD7\xB0\xB1\xB8\xBD\xAB\xB1"
              "\xE4\xB3\xC9\xB0\xF3\xB6\xA8\xA1\xA3");
    // 优先使用/C20已绑定/C00的装备品质卷轴, 使用/C20未绑定/C00的装备品质卷轴
    EXPECT_EQ(d.first,
              "\xD3\xC5\xCF\xC8\xCA\xB9\xD3\xC3/C20\xD2\xD1\xB0\xF3\xB6\xA8/C00\xB5\xC4\xD7\xB0"
              "\xB1\xB8\xC6\xB7\xD6\xCA\xBE\xED\xD6\xE1");
    EXPECT_EQ(d.second,
              "\xCA\xB9\xD3\xC3/C20\xCE\xB4\xB0\xF3\xB6\xA8/C00\xB5\xC4\xD7\xB0\xB1\xB8\xC6\xB7"
              "\xD6\xCA\xBE\xED\xD6\xE1");
    EXPECT_EQ(d.dialogId, -1);
    EXPECT_EQ(merge().PreferBound(), 1);
    // The scrolls are looked for with that need when the player chooses.
    host.tessen.scrollSearches.clear();
    Event(ChoiceSelected, -1, 2);
    ASSERT_EQ(host.tessen.scrollSearches.size(), 1u);
    EXPECT_EQ(host.tessen.scrollSearches[0].need, c.need);
  }
  EXPECT_EQ(Event(DialogButtonClicked, 66300), 0);  // not this dialog's button
}

TEST_F(AttrMerge, ChoiceSelectedTriesTheScrollsAndPostsWhetherTheyWereFound) {
  PlacePair(2, 0);
  struct Case {
    int option;
    bool found;
  } cases[] = {{1, true}, {2, true}, {1, false}, {2, false}};
  for (const Case& c : cases) {
    host.tessen.scrollsFound = c.found;
    host.tessen.scrollSearches.clear();
    host.core.manager.posted.clear();
    EXPECT_EQ(Event(ChoiceSelected, -1, c.option), 1);
    ASSERT_EQ(host.tessen.scrollSearches.size(), 1u);
    const auto& s = host.tessen.scrollSearches[0];
    EXPECT_EQ(s.capacity, 32);
    EXPECT_EQ(s.subtype, 244);
    EXPECT_EQ(s.boundPreference, c.option == 1 ? 1 : 0);
    ASSERT_EQ(host.core.manager.posted.size(), 1u);
    const standin::PostedEvent& p = host.core.manager.posted[0];
    EXPECT_TRUE(p.ex);
    EXPECT_EQ(p.event, 3100);
    EXPECT_EQ(p.sub, 6);
    EXPECT_EQ(p.p[0], c.found ? 1 : 0);
  }
  EXPECT_TRUE(requests.requests.size() == 1);  // only the preview: nothing sent
  EXPECT_EQ(Event(ChoiceSelected, -2, 1), 0);  // another dialog's choice
}

TEST_F(AttrMerge, TheTransferCarriesTheScrollsTheItemHostPicked) {
  host.tessen.copyUnits = 1;  // the copies' count goes into the references
  PlacePair(2, 0);
  host.tessen.scrollsFound = true;
  host.tessen.scrollEntries = {0x11111111, 0x22222222, 0x33333333};
  EXPECT_EQ(Event(ChoiceConfirmed, -1, 1), 1);
  // 25 | old {1, FF, 4, 1} | new {1, FF, 9, 1} | count 3 | three entries | zeros
  Bytes expected(RequestPayload::kBytes, 0);
  const uint8_t head[10] = {25, 1, 0xFF, 4, 1, 1, 0xFF, 9, 1, 3};
  std::memcpy(expected.data(), head, sizeof head);
  std::memset(expected.data() + 10, 0x11, 4);
  std::memset(expected.data() + 14, 0x22, 4);
  std::memset(expected.data() + 18, 0x33, 4);
  EXPECT_EQ(LastRequest(attrmerge::kTransferService), expected);

  // The payload is kept: a later transfer with one entry leaves the older ones behind it.
  host.tessen.scrollEntries = {0x44444444};
  Event(ChoiceConfirmed, -1, 1);
  expected[9] = 1;
  std::memset(expected.data() + 10, 0x44, 4);
  EXPECT_EQ(LastRequest(attrmerge::kTransferService), expected);

  // Too few scrolls: the text, and nothing sent.
  host.tessen.scrollsFound = false;
  Event(ChoiceConfirmed, -1, 1);
  EXPECT_EQ(FreeTexts(), std::vector<std::string>{kNoScrolls});
  EXPECT_EQ(RequestCount(attrmerge::kTransferService), 2u);
  EXPECT_EQ(Event(ChoiceConfirmed, -2, 1), 0);
}

TEST_F(AttrMerge, TheConfirmationAnswerSendsATransferWithoutScrolls) {
  PlacePair(2, 2);
  EXPECT_EQ(Event(MessageAnswered, 55304, 2), 1);  // declined
  EXPECT_EQ(RequestCount(attrmerge::kTransferService), 0u);
  EXPECT_EQ(Event(MessageAnswered, 55304, 1), 1);
  const Bytes sent = LastRequest(attrmerge::kTransferService);
  ASSERT_EQ(sent.size(), RequestPayload::kBytes);
  EXPECT_EQ(sent[0], 25);
  EXPECT_EQ(sent[9], 0);
  EXPECT_TRUE(host.tessen.scrollSearches.empty());
  EXPECT_EQ(Event(MessageAnswered, 55305, 1), 0);
}

TEST_F(AttrMerge, TransferReplies) {
  PlacePair(2, 0);
  Preview(Bytes(257, 0x5A));
  ASSERT_TRUE(merge().Cell(2).filled());

  // A failure shows its result and keeps the cells.
  EXPECT_EQ(Reply(standin::ReplyBuilder(attrmerge::kOpTransfer, 20555)), 1);
  EXPECT_EQ(host.oblen.messages, std::vector<int>{20555});
  EXPECT_TRUE(merge().Cell(0).filled() && merge().Cell(1).filled());
  EXPECT_TRUE(host.lumeth.calls.empty());

  // Success: the effect plays, the equipment cells empty, the preview stays.
  host.quorel.events.clear();
  EXPECT_EQ(Reply(standin::ReplyBuilder(attrmerge::kOpTransfer)), 1);
  ASSERT_EQ(host.lumeth.calls.size(), 1u);
  const standin::EffectCall& call = host.lumeth.calls[0];
  EXPECT_EQ(call.name, "KV60_31103.eff");
  EXPECT_NE(call.file, GL_STORED("KV60_31103.eff"));  // a plain text, not a descrambled one
  EXPECT_EQ(call.a, 0);
  EXPECT_EQ(call.b, -1);
  EXPECT_EQ(call.c, 0.0);
  EXPECT_EQ(call.d, 0);
  EXPECT_EQ(call.e, 80);
  EXPECT_EQ(host.lumeth.effects[0]->prepared, 1);
  ASSERT_EQ(host.lumeth.playing.size(), 1u);
  EXPECT_FALSE(merge().Cell(0).filled() || merge().Cell(1).filled());
  EXPECT_TRUE(merge().Cell(2).filled());
  EXPECT_EQ(Texts(446), std::vector<std::string>{"0"});
  EXPECT_EQ(Texts(447), std::vector<std::string>{"''"});

  // Each cell drawn moves the effect to its centre; a second success replaces the effect.
  EXPECT_EQ(host.quorel.PlayDraw(attrmerge::kGrid, 2, {10, 20, 33, 41}), 1);
  EXPECT_EQ(host.lumeth.playing[0].x, 10 + 16);
  EXPECT_EQ(host.lumeth.playing[0].y, 20 + 20);
  Reply(standin::ReplyBuilder(attrmerge::kOpTransfer));
  EXPECT_EQ(host.lumeth.effects[0]->releases, 1);
  EXPECT_TRUE(host.lumeth.playing[0].stopped);
  host.BringDown(module);
  module = nullptr;
  EXPECT_TRUE(host.lumeth.playing[1].stopped);
  EXPECT_EQ(host.quorel.HookCountOf(host.core.nextId - 1), 0u);
}

// The previous effect is released before the new one is made, so its handle must not go on
// playing when the new one cannot play.
TEST_F(AttrMerge, AnEffectThatCannotPlayStopsTheReleasedOne) {
  PlacePair(2, 0);
  Preview(Bytes(257, 0x5A));
  Reply(standin::ReplyBuilder(attrmerge::kOpTransfer));
  ASSERT_EQ(host.lumeth.playing.size(), 1u);
  host.lumeth.failCreate = true;
  PlacePair(2, 0);
  Preview(Bytes(257, 0x5A));
  Reply(standin::ReplyBuilder(attrmerge::kOpTransfer));
  EXPECT_EQ(host.lumeth.effects[0]->releases, 1);
  EXPECT_TRUE(host.lumeth.playing[0].stopped);
  EXPECT_EQ(host.lumeth.playing.size(), 1u);
  // Nothing is left to move when a cell is drawn.
  host.quorel.PlayDraw(attrmerge::kGrid, 2, {10, 20, 33, 41});
  EXPECT_EQ(host.lumeth.playing[0].x, 0);
}

TEST_F(AttrMerge, PreviewReplies) {
  PlacePair(2, 0);
  Bytes state(257, 0);
  state[15] = 1;
  Preview(state);
  auto* first = static_cast<standin::ItemObject*>(merge().Cell(2).item);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->kind, kKindEquipment);
  EXPECT_EQ(first->templateId, kNew);
  EXPECT_EQ(first->state, state);

  // A second preview releases the first.
  Preview(state);
  EXPECT_EQ(first->releases, 1);
  EXPECT_NE(merge().Cell(2).item, first);
}

// Released with the dialog open, the module releases the copies it owns.
TEST_F(AttrMerge, ReleasedWithItsDialogOpenItReleasesItsCopies) {
  PlacePair(2, 0);
  Preview();
  std::vector<standin::ItemObject*> copies;
  for (int cell = 0; cell < 3; ++cell)
    copies.push_back(static_cast<standin::ItemObject*>(merge().Cell(cell).item));
  host.BringDown(module);
  module = nullptr;
  for (standin::ItemObject* copy : copies) EXPECT_EQ(copy->releases, 1);
}

TEST_F(AttrMerge, AFailedPreviewShowsItsResultAndBuildsNothing) {
  PlacePair(2, 0);
  const size_t made = host.tessen.created.size();
  EXPECT_EQ(Reply(standin::ReplyBuilder(attrmerge::kOpPreview, 20300)), 0);
  EXPECT_EQ(host.oblen.messages, std::vector<int>{20300});
  EXPECT_FALSE(merge().Cell(2).filled());
  EXPECT_EQ(host.tessen.created.size(), made);
}

TEST_F(AttrMerge, DraggingOutKeepsThePreviewUsingACellDropsIt) {
  PlacePair(2, 0);
  Preview();
  auto* copy = static_cast<standin::ItemObject*>(merge().Cell(0).item);
  EXPECT_EQ(host.core.manager.Deliver(ItemMoved.event, ItemMoved.sub, attrmerge::kGrid, 0, 0, 0),
            0);
  EXPECT_EQ(copy->releases, 1);
  EXPECT_FALSE(merge().Cell(0).filled());
  EXPECT_EQ(merge().Cell(0).sourceCell, -1);
  EXPECT_TRUE(merge().Cell(2).filled());
  EXPECT_EQ(Texts(440).back(), "'', '', '', ''");

  UseInBag(9);
  Preview();
  EXPECT_EQ(host.quorel.PlayCellUse(attrmerge::kGrid, 0), 0);
  EXPECT_FALSE(merge().Cell(0).filled() || merge().Cell(2).filled());
  EXPECT_TRUE(merge().Cell(1).filled());

  Close();
  EXPECT_FALSE(merge().Cell(1).filled());
  EXPECT_EQ(merge().Cell(1).sourceCell, -1);
}

TEST_F(AttrMerge, CellHooks) {
  PlacePair(2, 0);
  host.tessen.created[0]->traits.tooltip = "old one";  // the copy of bag cell 4
  std::string text;
  EXPECT_EQ(host.quorel.PlayTooltip(attrmerge::kGrid, 1, &text), 1);
  EXPECT_EQ(text, "old one");
  EXPECT_EQ(host.quorel.PlayTooltip(attrmerge::kGrid, 2, &text), 1);  // empty cell: still taken

  const standin::CellState own = host.quorel.PlayCellState(attrmerge::kGrid, 0);
  const standin::CellState preview = host.quorel.PlayCellState(attrmerge::kGrid, 2);
  EXPECT_EQ(own.result, 1);
  EXPECT_EQ(own.flag25 + own.flag26 + own.flag28, 3);
  EXPECT_EQ(preview.flag26, 0);

  host.tessen.itemDraws.clear();
  EXPECT_EQ(host.quorel.PlayDraw(attrmerge::kGrid, 0), 1);
  EXPECT_EQ(host.quorel.PlayDraw(attrmerge::kGrid, 7), 1);  // outside the cells: nothing drawn
  EXPECT_EQ(host.tessen.itemDraws.size(), 1u);

  Close();
  EXPECT_EQ(host.quorel.PlayTooltip(attrmerge::kGrid, 1, &text), 0);
  EXPECT_EQ(host.quorel.PlayCellState(attrmerge::kGrid, 0).result, 1);  // open or not
}

TEST_F(AttrMerge, NpcServiceOpensTheDialog) {
  Event(NpcServiceChosen, 0, 120);
  EXPECT_TRUE(Texts(440).empty());
  Event(NpcServiceChosen, 0, 121);
  EXPECT_EQ(Texts(440), std::vector<std::string>{"1"});
}

}  // namespace
}  // namespace gearloom
