// Equipment upgrade exchange: the hard start-up check, the source put and its refusals, the
// preview and exchange requests, the preview reply's materials and quality cost, and the
// failed replies it shows for every module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AssertCapture.h"
#include "CaseTrace.h"
#include "RequestLog.h"
#include "StandinHost.h"
#include "TableHosts.h"
#include "common/HostNames.h"
#include "common/ItemRecords.h"
#include "gearloom/exports.h"
#include "modules/attributes/EquipExchange.h"

namespace gearloom {
namespace {

using standin::ByteBuilder;
using standin::Container;
using standin::EquipRecordBuilder;
using standin::ReplyBuilder;
using standin::StateBuilder;
using standin::TemplateBuilder;
using testing::AssertCapture;

constexpr int kSource = 40000001;  // equipment that may be exchanged for kTarget
constexpr int kTarget = 40000002;
constexpr int kOther = 40000003;  // equipment with no exchange row
constexpr int kHerb = 20000000;
constexpr int kMatA = 20000001;
constexpr int kMatB = 20000002;
constexpr int kMatC = 20000003;
constexpr int kMatD = 20000004;
constexpr int kCost1 = 20000011;  // quality-1 cost item
constexpr int kCost2 = 20000012;

constexpr int kGrid = 95;
constexpr int kList = 19;

std::string AssertText(const char* expression, int line) {
  return std::string("ASSERT Detected:\n  expression is: ") + expression +
         "\n  file = GameLogic/Gearloom/EquipExchange.cpp\n  line=" + std::to_string(line) + "\n\n";
}

// Table 37 row: source, four targets, default quality, the two quality costs.
ByteBuilder ExchangeRowBytes(int32_t source, int32_t target, int8_t defaultQuality) {
  ByteBuilder row(146);
  row.Put32(0, static_cast<uint32_t>(source));
  row.Put32(4, static_cast<uint32_t>(target));
  row.Put8(133, static_cast<uint8_t>(defaultQuality));
  row.Put32(134, kCost1);
  row.Put16(138, 4);
  row.Put32(140, kCost2);
  row.Put16(144, 6);
  return row;
}

struct Material {
  int32_t item;
  int32_t count;
};

// Table 25 row: the template and up to four materials.
ByteBuilder MaterialRowBytes(int32_t templateId, const std::vector<Material>& list) {
  ByteBuilder row(52);
  row.Put32(0, static_cast<uint32_t>(templateId));
  for (size_t j = 0; j < list.size(); ++j) {
    row.Put32(4 + 12 * j, static_cast<uint32_t>(list[j].item));
    row.Put32(8 + 12 * j, 0x7777);  // not read
    row.Put32(12 + 12 * j, static_cast<uint32_t>(list[j].count));
  }
  return row;
}

class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int id : {kSource, kTarget, kOther})
      host.tessen.AddTemplate(
          TemplateBuilder(id, kKindEquipment).Name("Eq" + std::to_string(id % 10)));
    host.tessen.AddTemplate(TemplateBuilder(kHerb, kKindConsumable).Name("Herb"));
    const char* names[] = {"A", "B", "C", "D"};
    const int mats[] = {kMatA, kMatB, kMatC, kMatD};
    for (int i = 0; i < 4; ++i)
      host.tessen.AddTemplate(TemplateBuilder(mats[i], kKindMaterial).Name(names[i]));
    host.tessen.AddTemplate(TemplateBuilder(kCost1, kKindConsumable).Name("Q1"));
    host.tessen.AddTemplate(TemplateBuilder(kCost2, kKindConsumable).Name("Q2"));
    grid = &host.tessen.AddContainer(kGrid, 16);
    bag = host.tessen.ContainerAt(kContainerBag);
    host.tessen.SetContainerCode(kContainerBag, 0x21);
    SetSourceQuality(0);
    host.tessen.AddItem(kContainerBag, 5, kOther);
    host.tessen.AddItem(kContainerBag, 6, kHerb);
    host.tessen.AddItem(kList, 0, kTarget);
    host.tessen.AddItem(kList, 1, kOther);

    Tables(37).Add(ExchangeRowBytes(kOther + 100, kMatA, 0));
    Tables(37).Add(ExchangeRowBytes(kSource, kTarget, 1));
    Tables(25).Add(MaterialRowBytes(kTarget, {{kMatA, 5}, {kMatB, 3}, {kSource, 1}}));
    Tables(25).Add(MaterialRowBytes(kSource, {{kMatA, 2}}));
    Tables(9).Add(MaterialRowBytes(kTarget, {}));
    requests.Attach(host.core.manager);
    module = host.BringUp(CreateEquipExchange, "EquipExchange");
    ASSERT_NE(module, nullptr);
  }

  // The bag's source equipment (cell 4) with its own quality byte.
  void SetSourceQuality(uint8_t quality) {
    host.tessen.AddItem(kContainerBag, 4, kSource,
                        StateBuilder().Equip(EquipRecordBuilder().Quality(quality)));
  }
  CEquipExchange& exchange() { return *CEquipExchange::m_pSingleton; }
  std::string Lua(const std::string& chunk) { return host.quorel.RunLua(chunk); }
  // The host's dialog shows the chosen target in cell 1.
  void ShowTarget(int templateId) { host.tessen.AddItem(kGrid, 1, templateId); }
  int TemplateIn(int cell) {
    IItemObject* item = grid->GetItem(cell);
    return item != nullptr ? item->GetTemplateId() : 0;
  }
  int CountIn(int cell) {
    IItemObject* item = grid->GetItem(cell);
    return item != nullptr ? item->GetProp(kPropStackCount) : 0;
  }
  int DeliverPreview(const std::vector<uint8_t>& state) {
    ReplyBuilder reply(12, 0);
    reply.PutBytes(3, state.data(), state.size());
    return standin::DeliverReply(host.core.manager, reply);
  }
  std::vector<uint8_t> ResultState() {
    std::vector<uint8_t> state(257);
    for (size_t i = 0; i < state.size(); ++i) state[i] = static_cast<uint8_t>(i * 7);
    return state;
  }
  std::vector<std::string> CutOffTexts() { return host.quorel.TextsOf(111); }

  standin::ConfigTable& Tables(int id) { return host.cadrix.Table(id); }

  standin::Host host;
  standin::RequestLog requests;
  Container* grid = nullptr;
  Container* bag = nullptr;
  IModule* module = nullptr;
};

TEST_F(ExchangeTest, StartRegistersHooksScriptFunctionsAndFetchesTable37) {
  EXPECT_EQ(host.quorel.HookCountOf(module->GetId()), 3u);
  EXPECT_EQ(host.quorel.HookCount(kHookCellDraw, 94), 1u);
  EXPECT_EQ(host.quorel.HookCount(kHookCellDraw, kGrid), 0u);
  EXPECT_EQ(host.quorel.HookCount(kHookCellUse, 0), 1u);
  EXPECT_EQ(host.quorel.HookCount(kHookCellDrop, 0), 1u);
  std::vector<std::string> names;
  for (const auto& f : host.quorel.luaFunctions) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"MarkItemChosen", "DoEquipUpdate", "OnEndUpgrade"}));
  EXPECT_NE(exchange().FindBySource(kSource), nullptr);
}

TEST(ExchangeStart, EachMissingHostRaisesItsAssertionAndNothingIsRegistered) {
  struct Case {
    const char* name;
    int line;
  };
  const Case cases[] = {{hostname::kQuorel, 79},
                        {hostname::kCadrix, 81},
                        {hostname::kOblen, 83},
                        {hostname::kTessen, 85},
                        {hostname::kExchangeGateHostText, 87}};
  for (const Case& c : cases) {
    CASE_TRACE(c.name);
    standin::Host host;
    host.cadrix.Table(37).Add(ExchangeRowBytes(kSource, kTarget, 1));
    host.Leave(c.name);
    AssertCapture asserts;
    IModule* module = host.BringUp(CreateEquipExchange, "EquipExchange");
    EXPECT_EQ(asserts.Text(), AssertText("false", c.line));
    EXPECT_EQ(host.quorel.HookCountOf(module->GetId()), 0u);
    EXPECT_TRUE(host.quorel.luaFunctions.empty());
    EXPECT_EQ(CEquipExchange::m_pSingleton->FindBySource(kSource), nullptr);
    // Until a start succeeds the module does nothing: a failed reply is neither shown nor
    // consumed, a preview reply not handled.
    ReplyBuilder failed(14, 20345);
    EXPECT_EQ(standin::DeliverReply(host.core.manager, failed), 0);
    EXPECT_TRUE(host.oblen.messages.empty());
    host.BringDown(module);
  }
}

// A put that is refused shows its message and changes nothing.
TEST_F(ExchangeTest, WrongSourcesAreRefused) {
  struct Case {
    const char* what;
    int bagCell;
    int target;  // the target the dialog shows in cell 1; 0 = none
    int message;
  };
  const Case cases[] = {
      {"an empty cell", 9, kTarget, 54136},
      {"not equipment", 6, kTarget, 54136},
      {"no exchange row", 5, kTarget, 54137},
      {"not a source of the shown target", 4, kOther, 54137},
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.what);
    grid->ClearAll();
    if (c.target != 0) ShowTarget(c.target);
    host.oblen.messages.clear();
    EXPECT_EQ(host.quorel.PlayCellUse(kContainerBag, c.bagCell), 0);
    EXPECT_EQ(host.oblen.messages, std::vector<int>{c.message});
    EXPECT_EQ(grid->GetItem(2), nullptr);
    EXPECT_TRUE(requests.requests.empty());
  }
}

TEST_F(ExchangeTest, PuttingTheSourceAsksForAPreview) {
  ShowTarget(kTarget);
  ASSERT_EQ(Lua("MarkItemChosen(0)"), "");
  EXPECT_EQ(host.quorel.PlayDrop(kContainerBag, 4, kGrid, 7), 0);  // any target cell
  ASSERT_NE(grid->GetItem(2), nullptr);
  EXPECT_EQ(grid->GetItem(2)->GetKind(), kKindDisplayCopy);
  EXPECT_EQ(grid->GetItem(2)->GetView()->GetCell(), 4);
  ASSERT_EQ(requests.requests.size(), 1u);
  EXPECT_EQ(requests.requests[0].service, 5);
  std::vector<uint8_t> expected(138, 0);
  const uint8_t head[] = {12, 0x02, 0x5A, 0x62, 0x02, 1, 0x21, 4, 1};  // 40000002 = 0x02625A02
  std::copy(std::begin(head), std::end(head), expected.begin());
  EXPECT_EQ(requests.requests[0].bytes, expected);
}

// Released with a source shown, the module takes its copies out of the grid.
TEST_F(ExchangeTest, ReleasedWithASourceShownItEmptiesTheGrid) {
  ShowTarget(kTarget);
  ASSERT_EQ(Lua("MarkItemChosen(0)"), "");
  ASSERT_EQ(host.quorel.PlayDrop(kContainerBag, 4, kGrid, 7), 0);
  ASSERT_NE(grid->GetItem(2), nullptr);
  host.BringDown(module);
  module = nullptr;
  EXPECT_EQ(grid->HasItems(), 0);
}

TEST_F(ExchangeTest, ASourceWithoutTargetIsTakenBackByTheClearedDialog) {
  EXPECT_EQ(host.quorel.PlayCellUse(kContainerBag, 4), 0);
  EXPECT_EQ(grid->GetItem(2), nullptr);
  EXPECT_TRUE(requests.requests.empty());
  EXPECT_EQ(CutOffTexts(), std::vector<std::string>{"'', ''"});
}

TEST_F(ExchangeTest, AClosedGateTakesNothing) {
  ShowTarget(kTarget);
  host.exchangeGate.open = false;
  EXPECT_EQ(host.quorel.PlayCellUse(kContainerBag, 4), 0);
  EXPECT_EQ(host.quorel.PlayDrop(kContainerBag, 4, kGrid, 2), 0);
  EXPECT_EQ(grid->GetItem(2), nullptr);
  EXPECT_TRUE(requests.requests.empty());
  EXPECT_TRUE(host.oblen.messages.empty());
}

// Using the source cell, or dragging the source anywhere, takes it back.
TEST_F(ExchangeTest, TheSourceCanBeTakenBack) {
  ShowTarget(kTarget);
  ASSERT_EQ(Lua("MarkItemChosen(0)"), "");
  for (bool byDrop : {false, true}) {
    CASE_TRACE(byDrop ? "drop" : "use");
    host.quorel.events.clear();
    ASSERT_EQ(host.quorel.PlayCellUse(kContainerBag, 4), 0);
    ASSERT_NE(grid->GetItem(2), nullptr);
    const int result = byDrop ? host.quorel.PlayDrop(kGrid, 2, kContainerBag, 10)
                              : host.quorel.PlayCellUse(kGrid, 2);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(grid->GetItem(2), nullptr);
    EXPECT_EQ(CutOffTexts(), std::vector<std::string>{"'', ''"});
  }
  // With the source gone there is nothing to exchange.
  const size_t previews = requests.requests.size();
  ASSERT_EQ(Lua("DoEquipUpdate()"), "");
  EXPECT_EQ(requests.requests.size(), previews);
}

TEST_F(ExchangeTest, HookAndCopyFailuresRaiseTheirAssertions) {
  AssertCapture asserts;
  EXPECT_EQ(host.quorel.Fire(kHookCellUse, 0, nullptr), 0);
  EXPECT_EQ(asserts.Text(), AssertText("pMoveItem", 309));
  ShowTarget(kTarget);
  host.tessen.failCreate = true;
  EXPECT_EQ(host.quorel.PlayCellUse(kContainerBag, 4), 0);
  EXPECT_EQ(asserts.Text(), AssertText("pMoveItem", 309) + AssertText("false", 434));
  EXPECT_EQ(grid->GetItem(2), nullptr);
  EXPECT_TRUE(requests.requests.empty());
}

TEST_F(ExchangeTest, PreviewReplyShowsTheResultAndTheMaterialsStillNeeded) {
  ShowTarget(kTarget);
  ASSERT_EQ(host.quorel.PlayCellUse(kContainerBag, 4), 0);
  EXPECT_EQ(DeliverPreview(ResultState()), 0);
  // The result, loaded with the reply's state.
  ASSERT_EQ(TemplateIn(3), kTarget);
  const uint8_t* state = grid->GetItem(3)->GetState();
  EXPECT_EQ(std::vector<uint8_t>(state, state + 257), ResultState());
  // A: 5 less the source's 2; B: 3; the source counts for its own unit.
  EXPECT_EQ(TemplateIn(8), kMatA);
  EXPECT_EQ(CountIn(8), 3);
  EXPECT_EQ(TemplateIn(9), kMatB);
  EXPECT_EQ(CountIn(9), 3);
  // Quality 0 on the equipment: table 37's default 1 costs 4 of the first cost item.
  EXPECT_EQ(TemplateIn(10), kCost1);
  EXPECT_EQ(CountIn(10), 4);
  EXPECT_EQ(TemplateIn(11), 0);
  // One event per pass; × is GBK A1 C1.
  const std::string a =
      "'A/C00\xA1\xC1"
      "2', ''";
  const std::string both =
      "'A/C00\xA1\xC1"
      "2', 'Eq1/C00\xA1\xC1"
      "1'";
  EXPECT_EQ(CutOffTexts(), (std::vector<std::string>{a, a, both, both}));
}

TEST_F(ExchangeTest, TheLineNamesTheMatchingSourceEntrysCount) {
  Tables(25).rows.clear();
  Tables(25).Add(MaterialRowBytes(kTarget, {{kMatA, 5}, {kMatB, 3}, {kMatC, 1}, {kMatD, 2}}));
  Tables(25).Add(MaterialRowBytes(kSource, {{kMatD, 1}, {kMatB, 7}, {kMatC, 1}, {kMatA, 2}}));
  ShowTarget(kTarget);
  ASSERT_EQ(host.quorel.PlayCellUse(kContainerBag, 4), 0);
  EXPECT_EQ(DeliverPreview(ResultState()), 0);
  // A 3, D 1 are still needed; B and C are covered; only two lines are shown.
  EXPECT_EQ(TemplateIn(8), kMatA);
  EXPECT_EQ(CountIn(8), 3);
  EXPECT_EQ(TemplateIn(9), kMatD);
  EXPECT_EQ(CountIn(9), 1);
  EXPECT_EQ(TemplateIn(10), kCost1);
  EXPECT_EQ(CutOffTexts().back(),
            "'A/C00\xA1\xC1"
            "2', 'B/C00\xA1\xC1"
            "7'");
  // Names with a quote or a backslash stay inside the quotes of their line.
  host.tessen.AddTemplate(TemplateBuilder(kMatA, kKindMaterial).Name("A'"));
  host.tessen.AddTemplate(TemplateBuilder(kMatB, kKindMaterial).Name("B\\"));
  EXPECT_EQ(DeliverPreview(ResultState()), 0);
  EXPECT_EQ(CutOffTexts().back(),
            "'A\\'/C00\xA1\xC1"
            "2', 'B\\\\/C00\xA1\xC1"
            "7'");
}

// The quality byte of the bag equipment, else table 37's default, picks the cost item.
TEST_F(ExchangeTest, QualityCostFollowsTheEquipmentsQuality) {
  struct Case {
    uint8_t quality;
    int8_t defaultQuality;
    int costItem;  // 0: none
    int count;
  };
  const Case cases[] = {
      {1, 0, kCost1, 4}, {2, 1, kCost2, 6}, {0, 2, kCost2, 6}, {0, 0, 0, 0}, {3, 1, 0, 0},
  };
  ShowTarget(kTarget);
  for (const Case& c : cases) {
    CASE_TRACE(static_cast<int>(c.quality) * 10 + c.defaultQuality);
    Tables(37).rows.clear();
    Tables(37).Add(ExchangeRowBytes(kSource, kTarget, c.defaultQuality));
    SetSourceQuality(c.quality);
    ASSERT_EQ(host.quorel.PlayCellUse(kContainerBag, 4), 0);
    EXPECT_EQ(DeliverPreview(ResultState()), 0);
    EXPECT_EQ(TemplateIn(10), c.costItem);
    EXPECT_EQ(CountIn(10), c.count);
    ASSERT_EQ(Lua("OnEndUpgrade()"), "");
  }
}

// Mended: clearing the dialog left cell 12, where the cost goes after four materials.
TEST_F(ExchangeTest, ClearingTheDialogEmptiesEveryCellThePreviewFilled) {
  Tables(25).rows.clear();
  Tables(25).Add(MaterialRowBytes(kTarget, {{kMatA, 1}, {kMatB, 1}, {kMatC, 1}, {kMatD, 1}}));
  ShowTarget(kTarget);
  ASSERT_EQ(host.quorel.PlayCellUse(kContainerBag, 4), 0);
  EXPECT_EQ(DeliverPreview(ResultState()), 0);
  EXPECT_EQ(TemplateIn(11), kMatD);
  EXPECT_EQ(TemplateIn(12), kCost1);
  ASSERT_EQ(Lua("OnEndUpgrade()"), "");
  for (int cell : {2, 3, 8, 9, 10, 11, 12}) EXPECT_EQ(grid->GetItem(cell), nullptr) << cell;
  EXPECT_EQ(TemplateIn(1), kTarget);  // the host's own cell
  EXPECT_EQ(CutOffTexts().back(), "'', ''");
}

TEST_F(ExchangeTest, APreviewReplyWithoutItsCellsIsDropped) {
  ShowTarget(kTarget);
  ASSERT_EQ(host.quorel.PlayCellUse(kContainerBag, 4), 0);
  grid->ClearCell(1);
  AssertCapture asserts;
  EXPECT_EQ(DeliverPreview(ResultState()), 0);
  EXPECT_EQ(asserts.Text(), AssertText("false", 189));
  EXPECT_EQ(grid->GetItem(3), nullptr);
  EXPECT_EQ(grid->GetItem(8), nullptr);
  EXPECT_TRUE(CutOffTexts().empty());
}

TEST_F(ExchangeTest, MarkItemChosenTakesOnlyACellOfTheListThatHoldsAnItem) {
  struct Case {
    const char* call;
    int chosen;
  };
  const Case cases[] = {
      {"MarkItemChosen(0)", kTarget}, {"MarkItemChosen(1.9)", kOther},  // truncated
      {"MarkItemChosen(5)", 0},                                         // empty cell
      {"MarkItemChosen(-1)", 0},  // mended: cells from the script are checked
      {"MarkItemChosen(1e12)", 0},    {"MarkItemChosen('x')", kTarget},  // not a number: read as 0
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.call);
    ASSERT_EQ(Lua("MarkItemChosen(0)"), "");
    ASSERT_EQ(Lua(c.call), "");
    EXPECT_EQ(exchange().GetChosen(), c.chosen);
  }
  AssertCapture asserts;
  ASSERT_EQ(Lua("MarkItemChosen(1, 0)"), "");  // goes on with the first argument
  EXPECT_EQ(asserts.Text(), AssertText("lua_gettop(ls) == 1", 525));
  EXPECT_EQ(exchange().GetChosen(), kOther);
}

// Mended: the exchange went out whatever stood in the dialog (target 0, source cell -1, a
// source the cleared dialog no longer shows).
TEST_F(ExchangeTest, DoEquipUpdateNeedsAChosenTargetAndAPlacedSource) {
  ASSERT_EQ(Lua("DoEquipUpdate()"), "");  // nothing chosen, nothing placed
  ShowTarget(kTarget);
  ASSERT_EQ(host.quorel.PlayCellUse(kContainerBag, 4), 0);
  ASSERT_EQ(Lua("DoEquipUpdate()"), "");    // placed, nothing chosen
  EXPECT_EQ(requests.requests.size(), 1u);  // the preview
  ASSERT_EQ(Lua("MarkItemChosen(0) DoEquipUpdate()"), "");
  ASSERT_EQ(requests.requests.size(), 2u);
  const std::vector<uint8_t>& bytes = requests.requests[1].bytes;
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10),
            (std::vector<uint8_t>{11, 0x02, 0x5A, 0x62, 0x02, 1, 0x21, 4, 1, 0}));
  // Ending the upgrade clears the dialog but keeps the source's bag cell.
  ASSERT_EQ(Lua("OnEndUpgrade() DoEquipUpdate()"), "");
  EXPECT_EQ(requests.requests.size(), 2u);
}

TEST_F(ExchangeTest, FindersScanTable37InRowOrder) {
  Tables(37).rows.clear();
  Tables(37).Add(ExchangeRowBytes(kSource, kTarget, 1));
  Tables(37).unreadable.insert(1);
  Tables(37).Add(ExchangeRowBytes(kSource + 100, kMatA, 1));
  Tables(37).Add(ExchangeRowBytes(kOther, kMatA, 1));
  Tables(37).Add(ExchangeRowBytes(kHerb, kTarget, 1));
  standin::SendEvent(module, ModuleStart.event, ModuleStart.sub);  // fetches the table again
  ASSERT_NE(exchange().FindBySource(kSource), nullptr);
  EXPECT_EQ(exchange().FindBySource(kOther), nullptr);  // behind the unreadable row
  const uint8_t* row = exchange().FindByTarget(kMatA);  // the unreadable row is skipped
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(ByteView(row, 4).S32(0), kOther);
  EXPECT_EQ(ByteView(exchange().FindByTarget(kTarget), 4).S32(0), kSource);
  EXPECT_EQ(exchange().FindByTarget(kCost1), nullptr);
}

// The module shows every failed reply, and each module subscribed to replies still hears it.
TEST_F(ExchangeTest, FailedRepliesOfAnyOperationAreShown) {
  IModule* repair = host.BringUp(CreateEquipAttrRepair, "EquipAttrRepair");
  ReplyBuilder failed(14, 20345);
  EXPECT_EQ(standin::DeliverReply(host.core.manager, failed), 1);
  EXPECT_EQ(host.oblen.messages, (std::vector<int>{20345, 20345}));  // both modules
  ReplyBuilder succeeded(14, 0);
  EXPECT_EQ(standin::SendEvent(module, ServiceReply.event, ServiceReply.sub, 0,
                               reinterpret_cast<Param>(succeeded.Data())),
            0);
  host.BringDown(repair);
}

}  // namespace
}  // namespace gearloom
