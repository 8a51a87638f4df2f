// God-bless casting: placement of bound and unbound equipment, the charm choice and search,
// the cast and operation-27 requests, the attribute texts and the delayed display of a roll,
// driven through the stand-in host.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CaseTrace.h"
#include "RequestLog.h"
#include "StandinHost.h"
#include "modules/attributes/EquipGodBlessCast.h"

namespace gearloom {
namespace {

using standin::ByteBuilder;
using standin::EquipRecordBuilder;
using standin::StateBuilder;
using standin::TemplateBuilder;
using Bytes = std::vector<uint8_t>;

constexpr int kEquip = 6001;     // charm kind 197
constexpr int kEquip246 = 6002;  // charm kind 246
constexpr int kPlain = 6003;     // charm kind 0: cannot be cast
constexpr int kPotion = 7001;
constexpr int kCharm = 20497010;         // a kind-197 charm in the bag
constexpr int kBoundName = 20497011;     // named by the text for choice 1
constexpr int kKeyA = 880, kKeyB = 881;  // table-73 rows of kEquip

// 优先使用材料：%s×1 / 当前使用材料：%s×1 / 当前使用材料：未选择铸造材料
std::string BoundCharmText(const std::string& name) {
  return "'\xD3\xC5\xCF\xC8\xCA\xB9\xD3\xC3\xB2\xC4\xC1\xCF\xA3\xBA" + name +
         "\xA1\xC1"
         "1'";
}
std::string UnboundCharmText(const std::string& name) {
  return "'\xB5\xB1\xC7\xB0\xCA\xB9\xD3\xC3\xB2\xC4\xC1\xCF\xA3\xBA" + name +
         "\xA1\xC1"
         "1'";
}
const std::string kNoCharmText =
    "'\xB5\xB1\xC7\xB0\xCA\xB9\xD3\xC3\xB2\xC4\xC1\xCF\xA3\xBA\xCE\xB4\xD1\xA1\xD4\xF1\xD6\xFD"
    "\xD4\xEC\xB2\xC4\xC1\xCF'";

// One line of the attribute text: the prefix, the name padded to 12 bytes, "＋", the value
// padded to 5, the range, and the two characters backslash and n.
std::string Line(const std::string& name, const std::string& value, const std::string& range) {
  std::string padded = name;
  if (padded.size() < 12) padded.append(12 - padded.size(), ' ');
  std::string v = value;
  if (v.size() < 5) v.append(5 - v.size(), ' ');
  return "/C66" + padded + "\xA3\xAB" + v + "(" + range + ")\\n";
}

// A table-73 row: attribute entries {id, base} from byte 46, eight bytes each.
ByteBuilder RangeRow(int32_t key, std::vector<std::pair<uint8_t, uint16_t>> entries) {
  ByteBuilder row(46 + 8 * 40);
  row.Put32(0, static_cast<uint32_t>(key));
  for (size_t j = 0; j < entries.size(); ++j)
    row.Put8(46 + 8 * j, entries[j].first).Put16(46 + 8 * j + 2, entries[j].second);
  return row;
}

class GodBless : public ::testing::Test {
 protected:
  void SetUp() override {
    requests.Attach(host.core.manager);
    host.tessen.AddContainer(kContainerBag, kBagCells);
    host.tessen.SetContainerCode(kContainerBag, 1);
    host.tessen.AddTemplate(TemplateBuilder(kEquip, kKindEquipment)
                                .Name("Blade")
                                .Word(1910, 197)
                                .Int(1912, kKeyA)
                                .Int(1916, kKeyB));
    host.tessen.AddTemplate(
        TemplateBuilder(kEquip246, kKindEquipment).Name("Robe").Word(1910, 246));
    host.tessen.AddTemplate(TemplateBuilder(kPlain, kKindEquipment).Name("Stick"));
    host.tessen.AddTemplate(TemplateBuilder(kPotion, kKindConsumable).Name("Potion"));
    host.tessen.AddTemplate(TemplateBuilder(kCharm, kKindConsumable).Name("Charm").Subtype(197));
    host.tessen.AddTemplate(
        TemplateBuilder(kBoundName, kKindConsumable).Name("BoundCharm").Subtype(197));
    host.tessen.attrNames[7] = "Str";
    host.tessen.attrNames[8] = "Dex";
    host.tessen.money = 600;
    host.tessen.secondMoney = 400;
    host.cadrix.Table(godbless::kRangeTable).Add(RangeRow(kKeyA, {{7, 100}, {8, 1}}));
    module = host.BringUp(&CreateEquipGodBlessCast, "EquipGodBlessCast");
    Open();
  }
  void TearDown() override { host.BringDown(module); }

  CEquipGodBlessCast& cast() { return *CEquipGodBlessCast::m_pSingleton; }
  void Open() { ASSERT_EQ(host.quorel.RunLua("lua_EquipGodBlessCast_OpenUI()"), ""); }
  void Close() { ASSERT_EQ(host.quorel.RunLua("lua_EquipGodBlessCast_CloseUI()"), ""); }

  standin::ItemObject& Equip(int cell, int templateId, bool bound,
                             EquipRecordBuilder record = EquipRecordBuilder()) {
    return host.tessen.AddItem(kContainerBag, cell, templateId,
                               StateBuilder().Bound(bound ? 1 : 0).Equip(record));
  }
  void Charm(int cell, bool bound) {
    host.tessen.AddItem(kContainerBag, cell, kCharm, StateBuilder().Bound(bound ? 1 : 0));
  }
  int UseInBag(int cell) { return host.quorel.PlayCellUse(kContainerBag, cell); }
  int Event(EventPair pair, Param p1, Param p2 = 0) {
    return host.core.manager.Deliver(pair.event, pair.sub, p1, p2);
  }
  int Reply(uint8_t op, int16_t result = 0, const Bytes& data = {}) {
    standin::ReplyBuilder reply(op, result);
    if (!data.empty()) reply.PutBytes(3, data.data(), data.size());
    return standin::DeliverReply(host.core.manager, reply);
  }
  int Draw() { return host.quorel.PlayDraw(godbless::kGrid, 0, {100, 50, 40, 30}); }
  std::vector<std::string> Texts(int id) const { return host.quorel.TextsOf(id); }
  std::vector<int> EventIds() const {
    std::vector<int> out;
    for (const standin::UIEvent& e : host.quorel.events) out.push_back(e.id);
    return out;
  }
  size_t Sent() const { return requests.requests.size(); }
  // A placed bound kEquip in bag cell 3 and a charm in cell 5, cast and replied to with roll.
  void CastWith(const Bytes& roll) {
    Equip(3, kEquip, true);
    Charm(5, false);
    UseInBag(3);
    Event(DialogButtonClicked, godbless::kCastButton);
    ASSERT_EQ(Sent(), 1u);
    ASSERT_EQ(Reply(godbless::kOpCast, 0, roll), 1);
  }

  standin::Host host;
  standin::RequestLog requests;
  IModule* module = nullptr;
};

const Bytes kRoll = {2, 7, 1, 5, 0, 8, 2, 9, 0};  // Str +5, Dex +9%

// Released with the dialog open, the module releases the copy it owns.
TEST_F(GodBless, ReleasedWithItsDialogOpenItReleasesItsCopy) {
  Equip(3, kEquip, true);
  UseInBag(3);
  auto* copy = static_cast<standin::ItemObject*>(cast().CastCopy());
  ASSERT_NE(copy, nullptr);
  host.BringDown(module);
  module = nullptr;
  EXPECT_EQ(copy->releases, 1);
}

TEST_F(GodBless, BoundEquipmentTakesBoundCharmsFirstWithoutAsking) {
  Equip(3, kEquip, true, EquipRecordBuilder().Bless(7, 1, 30));
  EXPECT_EQ(UseInBag(3), 1);
  EXPECT_EQ(cast().CharmChoice(), 1);
  EXPECT_TRUE(host.parvet.choices.empty());
  EXPECT_EQ(EventIds(), (std::vector<int>{442, 443, 444, 445, 441}));
  EXPECT_EQ(Texts(442)[0], "'" + Line("Str", "30 ", "60-160") + "', '/C011000'");
  EXPECT_EQ(Texts(443)[0], "''");
  EXPECT_EQ(Texts(444)[0], "1");
  EXPECT_EQ(Texts(445)[0], BoundCharmText("BoundCharm"));
  EXPECT_EQ(Texts(441)[0], "1");
}

TEST_F(GodBless, TheCharmNameIsEscapedForTheQuotes) {
  host.tessen.AddTemplate(TemplateBuilder(kBoundName, kKindConsumable).Name("B'c\\").Subtype(197));
  Equip(3, kEquip, true);
  UseInBag(3);
  EXPECT_EQ(Texts(445)[0], BoundCharmText("B\\'c\\\\"));
}

TEST_F(GodBless, UnboundEquipmentAsksWhichCharmsToUse) {
  Equip(3, kEquip, false);
  UseInBag(3);
  EXPECT_EQ(cast().CharmChoice(), 2);
  ASSERT_EQ(host.parvet.choices.size(), 1u);
  const standin::ChoiceDialog& d = host.parvet.choices[0];
  // \n\n使用已绑定的天赐铸造符进行天赐铸造，铸造后的装备将变成绑定。
  EXPECT_EQ(d.question,
            "\\n\\n\xCA\xB9\xD3\xC3\xD2\xD1\xB0\xF3\xB6\xA8\xB5\xC4\xCC\xEC\xB4\xCD\xD6\xFD\xD4"
            "\xEC\xB7\xFB\xBD\xF8\xD0\xD0\xCC\xEC\xB4\xCD\xD6\xFD\xD4\xEC\xA3\xAC\xD6\xFD\xD4\xEC"
            "\xBA\xF3\xB5\xC4\xD7\xB0\xB1\xB8\xBD\xAB\xB1\xE4\xB3\xC9\xB0\xF3\xB6\xA8\xA1\xA3");
  // 优先使用/C20已绑定/C00的天赐铸造符, 使用/C20未绑定/C00的天赐铸造符
  EXPECT_EQ(d.first,
            "\xD3\xC5\xCF\xC8\xCA\xB9\xD3\xC3/C20\xD2\xD1\xB0\xF3\xB6\xA8/C00\xB5\xC4\xCC\xEC"
            "\xB4\xCD\xD6\xFD\xD4\xEC\xB7\xFB");
  EXPECT_EQ(d.second,
            "\xCA\xB9\xD3\xC3/C20\xCE\xB4\xB0\xF3\xB6\xA8/C00\xB5\xC4\xCC\xEC\xB4\xCD\xD6\xFD"
            "\xD4\xEC\xB7\xFB");
  EXPECT_EQ(d.dialogId, -2);
  EXPECT_TRUE(Texts(445).empty());  // follows the answer

  // Casting before an answer asks again and sends nothing.
  EXPECT_EQ(Event(DialogButtonClicked, godbless::kCastButton), 1);
  EXPECT_EQ(host.parvet.choices.size(), 2u);
  EXPECT_EQ(Sent(), 0u);

  EXPECT_EQ(Event(ChoiceSelected, -2, 1), 1);
  ASSERT_EQ(host.core.manager.posted.size(), 1u);
  EXPECT_EQ(host.core.manager.posted[0].event, 3100);
  EXPECT_EQ(host.core.manager.posted[0].sub, 6);
  EXPECT_EQ(host.core.manager.posted[0].p[0], 1);
  EXPECT_TRUE(host.core.manager.posted[0].ex);

  struct Case {
    EventPair pair;
    int option;
    int choice;
    std::string text;
  } cases[] = {
      {ChoiceCancelled, 0, 2, kNoCharmText},
      {ChoiceConfirmed, 2, 0, UnboundCharmText("Charm")},
      {ChoiceConfirmed, 1, 1, BoundCharmText("BoundCharm")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Event(c.pair, -2, c.option), 1);
    EXPECT_EQ(cast().CharmChoice(), c.choice);
    EXPECT_EQ(Texts(445).back(), c.text);
  }
  EXPECT_EQ(Event(ChoiceConfirmed, -1, 1), 0);  // another dialog's
  EXPECT_EQ(Event(ChoiceCancelled, -1), 0);
}

// Closing starts the dialog afresh: a choice answered after it names no charm of the
// equipment that was in the cell.
TEST_F(GodBless, ClosingForgetsTheCharmKindOfTheEquipmentShown) {
  Equip(3, kEquip, false);
  UseInBag(3);
  Close();
  Open();
  EXPECT_EQ(cast().CharmChoice(), 2);
  EXPECT_EQ(Event(ChoiceConfirmed, -2, 1), 1);
  EXPECT_EQ(Texts(445).back(), kNoCharmText);
}

TEST_F(GodBless, BagItemsTheDialogRefuses) {
  host.tessen.AddItem(kContainerBag, 1, kPotion);
  Equip(2, kEquip, true).traits.busy = 1;
  Equip(4, kPlain, true);
  for (int cell : {1, 2, 4}) EXPECT_EQ(UseInBag(cell), 1);
  EXPECT_EQ(host.oblen.messages, (std::vector<int>{54136, 20158, 55104}));
  EXPECT_EQ(cast().CastCopy(), nullptr);
  EXPECT_TRUE(host.quorel.events.empty());

  Close();
  EXPECT_EQ(UseInBag(4), 0);
  EXPECT_EQ(host.core.manager.Deliver(ItemMoved.event, ItemMoved.sub, kContainerBag, 4,
                                      godbless::kGrid, 0),
            0);
  EXPECT_EQ(host.oblen.messages.size(), 3u);
}

TEST_F(GodBless, TheCharmSearchPasses) {
  struct Case {
    std::vector<std::pair<int, bool>> charms;  // {bag cell, bound}
    int choice;                                // confirmed option: 1 bound first, 2 unbound
    int charmCell;                             // -1: none, message 20176
  } cases[] = {
      {{{10, true}, {20, false}}, 2, 20},  // unbound only: the bound one is not used
      {{{10, false}, {20, true}}, 1, 20},  // bound first, even in a later cell
      {{{10, false}}, 1, 10},              // no bound one: unbound
      {{{10, true}}, 2, -1},
      {{}, 1, -1},
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.charmCell);
    for (int cell : {10, 20}) host.tessen.ContainerAt(kContainerBag)->ClearCell(cell);
    for (auto [cell, bound] : c.charms) Charm(cell, bound);
    Equip(3, kEquip, false);
    UseInBag(3);
    Event(ChoiceConfirmed, -2, c.choice);
    host.oblen.messages.clear();
    const size_t before = Sent();
    Event(DialogButtonClicked, godbless::kCastButton);
    if (c.charmCell < 0) {
      EXPECT_EQ(host.oblen.messages, std::vector<int>{20176});
      EXPECT_EQ(Sent(), before);
    } else {
      ASSERT_EQ(Sent(), before + 1);
      EXPECT_EQ(requests.requests.back().bytes[3], c.charmCell);
    }
  }
}

TEST_F(GodBless, TheCastRequestAndItsPrice) {
  Equip(3, kEquip, true);
  Charm(5, false);
  host.tessen.copyUnits = 1;  // the copy's count goes into both references
  UseInBag(3);
  struct Case {
    int64_t money, second;
    bool sent;
  } cases[] = {{600, 399, false}, {600, 400, true}, {0, 1000, true}, {999, 0, false}};
  for (const Case& c : cases) {
    host.tessen.money = c.money;
    host.tessen.secondMoney = c.second;
    host.oblen.messages.clear();
    const size_t before = Sent();
    EXPECT_EQ(Event(DialogButtonClicked, godbless::kCastButton), 1);
    EXPECT_EQ(Sent(), before + (c.sent ? 1 : 0)) << c.money << "+" << c.second;
    EXPECT_EQ(host.oblen.messages, c.sent ? std::vector<int>{} : std::vector<int>{20175});
  }
  // 15 | charm {1, FF, 5, the copy's count} | equipment {1, FF, 3, the copy's count} | zeros
  Bytes expected(RequestPayload::kBytes, 0);
  const uint8_t head[9] = {15, 1, 0xFF, 5, 1, 1, 0xFF, 3, 1};
  std::memcpy(expected.data(), head, sizeof head);
  EXPECT_EQ(requests.requests.back().service, 90);
  EXPECT_EQ(requests.requests.back().bytes, expected);
}

TEST_F(GodBless, AttributeTexts) {
  // kKeyA's row: Str 100, Dex 1, Luck 0, 力量 250; kKeyB's row: Str 7, Luck 50, attribute 11 10.
  host.tessen.attrNames[9] = "Luck";
  host.tessen.attrNames[10] = "\xC1\xA6\xC1\xBF";  // 力量: padded by its four bytes
  host.tessen.attrNames[13] = "O'k\\\"x";
  host.cadrix.Table(godbless::kRangeTable).rows.clear();
  host.cadrix.Table(godbless::kRangeTable)
      .Add(RangeRow(kKeyA, {{7, 100}, {8, 1}, {9, 0}, {10, 250}}));
  host.cadrix.Table(godbless::kRangeTable)
      .Add(RangeRow(kKeyB, {{7, 7}, {9, 50}, {11, 10}, {13, 1}}));
  struct Attr {
    uint8_t id, type;
    uint16_t value;
  };
  struct Case {
    std::vector<Attr> attrs;
    std::string text;
  } cases[] = {
      {{{7, 1, 5}}, Line("Str", "5 ", "60-160")},  // first row only; a space after the value
      {{{8, 2, 12}}, Line("Dex", "12%", "0-1")},   // base 1; type 2: a percent sign
      {{{9, 2, 3}}, Line("Luck", "3%", "0-0") + Line("Luck", "3%", "30-80")},  // 0: second row too
      {{{11, 1, 40}}, Line("", "40 ", "6-16")},  // only in the second row
      {{{12, 1, 1}}, ""},                        // in neither
      {{{10, 1, 2}, {7, 2, 9}},
       Line("\xC1\xA6\xC1\xBF", "2 ", "150-400") + Line("Str", "9%", "60-160")},
      // A name with quotes and a backslash stays inside the text's quotes.
      {{{13, 1, 3}},
       "/C66O\\'k\\\\\\\"x      \xA3\xAB"
       "3    (0-1)\\n"},
  };
  int cell = 10;
  for (const Case& c : cases) {
    EquipRecordBuilder record;
    for (const Attr& a : c.attrs) record.Bless(a.id, a.type, a.value);
    Equip(cell, kEquip, true, record);
    UseInBag(cell++);
    EXPECT_EQ(Texts(442).back(), "'" + c.text + "', '/C011000'");
  }
  // The colour of a kind-246 equipment.
  Equip(cell, kEquip246, true);
  UseInBag(cell);
  EXPECT_EQ(Texts(442).back(), "'', '/C012000'");
}

TEST_F(GodBless, AtMostTwoAttributesAreRead) {
  // A count above 2 in the record and in a reply: only the two entries there are.
  EquipRecordBuilder record;
  record.Bless(7, 1, 5).Bless(8, 1, 6).Byte(65, 9);
  Equip(3, kEquip, true, record);
  Charm(5, false);
  UseInBag(3);
  const std::string two = Line("Str", "5 ", "60-160") + Line("Dex", "6 ", "0-1");
  EXPECT_EQ(Texts(442).back(), "'" + two + "', '/C011000'");

  Event(DialogButtonClicked, godbless::kCastButton);
  Reply(godbless::kOpCast, 0, {200, 7, 1, 5, 0, 8, 1, 6, 0});
  host.clock.now = 1001;
  Draw();
  EXPECT_EQ(Texts(443).back(), "'" + two + "'");
}

TEST_F(GodBless, TheAttributeTextStopsAt1023Characters) {
  host.tessen.attrNames[7] = std::string(700, 'N');
  host.tessen.attrNames[8] = std::string(700, 'M');
  char text[godbless::kAttrTextBytes];
  const uint8_t entries[8] = {7, 1, 5, 0, 8, 1, 6, 0};
  const std::vector<uint8_t>& tpl = host.tessen.templates.at(kEquip).Bytes();
  godbless::BuildAttributeText(text, 2, ByteView(entries, 8),
                               godbless::BlessTemplateView(tpl.data()), &host.cadrix, &host.tessen);
  const std::string first = Line(std::string(700, 'N'), "5 ", "60-160");
  const std::string expected = (first + Line(std::string(700, 'M'), "6 ", "0-1")).substr(0, 1023);
  EXPECT_EQ(std::string(text), expected);

  // A double-byte character at the limit is left out whole: the text ends before it.
  std::string gbk;
  for (int i = 0; i < 300; ++i) gbk += "\xC1\xA6";
  host.tessen.attrNames[7] = std::string(701, 'N');
  host.tessen.attrNames[8] = gbk;
  godbless::BuildAttributeText(text, 2, ByteView(entries, 8),
                               godbless::BlessTemplateView(tpl.data()), &host.cadrix, &host.tessen);
  const std::string full = Line(std::string(701, 'N'), "5 ", "60-160") + Line(gbk, "6 ", "0-1");
  EXPECT_EQ(std::string(text), full.substr(0, 1022));
}

TEST_F(GodBless, TheRollIsShownOnceAtTheFirstDrawAfterASecondAcrossTheClockWrap) {
  host.clock.now = 0xFFFFFF00u;
  CastWith(kRoll);
  ASSERT_EQ(host.lumeth.playing.size(), 1u);
  EXPECT_EQ(host.lumeth.calls[0].name, "KV60_31103.eff");
  host.quorel.events.clear();
  host.clock.now = 0xFFFFFF00u + 1000;  // wrapped; exactly a second
  EXPECT_EQ(Draw(), 1);
  EXPECT_TRUE(host.quorel.events.empty());
  EXPECT_EQ(host.lumeth.playing[0].x, 120);
  EXPECT_EQ(host.lumeth.playing[0].y, 65);
  host.clock.now += 1;
  Draw();
  EXPECT_EQ(EventIds(), (std::vector<int>{441, 443, 444, 442}));
  EXPECT_EQ(Texts(441)[0], "1");
  EXPECT_EQ(Texts(443)[0], "'" + Line("Str", "5 ", "60-160") + Line("Dex", "9%", "0-1") + "'");
  EXPECT_EQ(Texts(444)[0], "2");
  host.clock.now += 5000;
  Draw();
  EXPECT_EQ(host.quorel.events.size(), 4u);  // once
}

TEST_F(GodBless, OperationTwentySevenActsOnTheRoll) {
  host.tessen.copyUnits = 1;
  CastWith(kRoll);
  EXPECT_EQ(Event(DialogButtonClicked, godbless::kActOnRollButton), 1);
  ASSERT_EQ(Sent(), 2u);
  // 27 | equipment {1, FF, 3, count} | 2 | zeros
  Bytes expected(RequestPayload::kBytes, 0);
  const uint8_t head[6] = {27, 1, 0xFF, 3, 1, 2};
  std::memcpy(expected.data(), head, sizeof head);
  EXPECT_EQ(requests.requests.back().service, 90);
  EXPECT_EQ(requests.requests.back().bytes, expected);

  EXPECT_EQ(Reply(godbless::kOpActOnRoll, 20400), 1);
  EXPECT_EQ(host.oblen.messages, std::vector<int>{20400});
  host.quorel.events.clear();
  EXPECT_EQ(Reply(godbless::kOpActOnRoll), 1);
  EXPECT_EQ(EventIds(), (std::vector<int>{442, 443, 444}));
  EXPECT_EQ(Texts(443)[0], "''");
  EXPECT_EQ(Texts(444)[0], "1");
  EXPECT_EQ(Reply(16), 0);  // not this module's operation
}

// Operation 27 needs the roll, not the effect that shows it.
TEST_F(GodBless, TheRollIsHeldWithoutAnEffectThatPlays) {
  for (bool noEffectHost : {false, true}) {
    CASE_TRACE(noEffectHost);
    host.lumeth.failCreate = true;  // an effect that cannot be used
    if (noEffectHost) {
      host.Leave("Lumeth");
      standin::SendEvent(module, ModuleStop.event, ModuleStop.sub);
      standin::SendEvent(module, ModuleStart.event, ModuleStart.sub);
      Open();
    }
    CastWith(kRoll);
    EXPECT_EQ(Event(DialogButtonClicked, godbless::kActOnRollButton), 1);
    ASSERT_EQ(Sent(), 2u);
    EXPECT_EQ(requests.requests.back().bytes[0], godbless::kOpActOnRoll);
    host.quorel.PlayCellUse(godbless::kGrid, 0);
    requests.requests.clear();
  }
}

// A roll belongs to the equipment the cast was sent for.
TEST_F(GodBless, AReplyForSwappedEquipmentIsDropped) {
  Equip(3, kEquip, true);
  Charm(5, false);
  UseInBag(3);
  Event(DialogButtonClicked, godbless::kCastButton);
  ASSERT_EQ(Sent(), 1u);
  Equip(8, kEquip, true);
  UseInBag(8);  // swapped while the cast is in flight
  host.quorel.events.clear();
  EXPECT_EQ(Reply(godbless::kOpCast, 0, kRoll), 1);
  host.clock.now += 2000;
  Draw();
  EXPECT_TRUE(Texts(443).empty());  // the old roll is not shown for the new item
  Event(DialogButtonClicked, godbless::kActOnRollButton);
  EXPECT_EQ(Sent(), 1u);  // nor is operation 27 sent for it
}

TEST_F(GodBless, AFailedCastShowsItsResultAndPlaysNothing) {
  Equip(3, kEquip, true);
  Charm(5, false);
  UseInBag(3);
  EXPECT_EQ(Reply(godbless::kOpCast, 20177, kRoll), 1);
  EXPECT_EQ(host.oblen.messages, std::vector<int>{20177});
  EXPECT_TRUE(host.lumeth.calls.empty());
  EXPECT_EQ(Event(DialogButtonClicked, godbless::kActOnRollButton), 1);
  EXPECT_EQ(Sent(), 0u);  // no roll to act on
}

TEST_F(GodBless, ClearingOrClosingDropsTheRollAndItsPendingDisplay) {
  for (bool closing : {false, true}) {
    CASE_TRACE(closing);
    CastWith(kRoll);
    host.quorel.events.clear();
    if (closing) {
      Close();
      EXPECT_TRUE(host.quorel.events.empty());
      Open();
    } else {
      EXPECT_EQ(host.quorel.PlayCellUse(godbless::kGrid, 0), 0);
      EXPECT_EQ(EventIds(), (std::vector<int>{441, 445, 442}));
      EXPECT_EQ(Texts(441)[0], "0");
      EXPECT_EQ(Texts(445)[0], "''");
      EXPECT_EQ(Texts(442)[0], "'', ''");
    }
    // Another equipment within the second: its draws never show the old roll ...
    Equip(8, kEquip, true);
    UseInBag(8);
    host.quorel.events.clear();
    host.clock.now += 2000;
    Draw();
    EXPECT_TRUE(host.quorel.events.empty());
    // ... and operation 27 is not sent for it.
    const size_t before = Sent();
    Event(DialogButtonClicked, godbless::kActOnRollButton);
    EXPECT_EQ(Sent(), before);
    host.quorel.PlayCellUse(godbless::kGrid, 0);
    requests.requests.clear();
  }
}

TEST_F(GodBless, CellHooksAndTheDialogsEvents) {
  Event(NpcServiceChosen, 0, 90);
  EXPECT_EQ(Texts(439), std::vector<std::string>{"1"});
  EXPECT_EQ(Draw(), 0);  // no cast item
  Equip(3, kEquip, true).traits.tooltip = "Blade tip";
  UseInBag(3);
  host.tessen.created.back()->traits.tooltip = "copy tip";
  std::string text;
  EXPECT_EQ(host.quorel.PlayTooltip(godbless::kGrid, 0, &text), 1);
  EXPECT_EQ(text, "copy tip");
  const standin::CellState state = host.quorel.PlayCellState(godbless::kGrid, 0);
  EXPECT_EQ(state.result, 1);
  EXPECT_EQ(state.flag25 + state.flag26 + state.flag28, 3);
  EXPECT_EQ(host.quorel.PlayCellState(7, 0).result, 0);
  EXPECT_EQ(Draw(), 1);
  // Dragged out onto anything: cleared.
  EXPECT_EQ(host.core.manager.Deliver(ItemMoved.event, ItemMoved.sub, godbless::kGrid, 0, 1, 40),
            1);
  EXPECT_EQ(cast().CastCopy(), nullptr);
  Close();
  EXPECT_EQ(host.quorel.PlayTooltip(godbless::kGrid, 0, &text), 0);
  EXPECT_EQ(cast().CharmChoice(), 2);
}

}  // namespace
}  // namespace gearloom
