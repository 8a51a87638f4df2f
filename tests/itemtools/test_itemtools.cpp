// The item tool module: start-up, the split-tool mode with its clicks, confirmation and fee,
// the menu entries, the panel openers, and its event and hook answers.
#include <cstring>
#include <string>
#include <vector>

#include "CaseTrace.h"
#include "HostSupport.h"
#include "ItemToolsFixture.h"
#include "TestSupport.h"
#include "common/HostNames.h"
#include "gearloom/modules/IEquipBeset.h"
#include "gearloom/modules/IEquipCardCompose.h"
#include "gearloom/modules/IEquipCardDecompose.h"
#include "gearloom/modules/IEquipRefine.h"

namespace gearloom {
namespace {

using standin::ItemObject;
using standin::TemplateBuilder;

// Global because the four fakes below all append to it; entries keep call order and survive from
// one test to the next, so whoever reads it clears it first.
std::vector<std::string> g_opened;  // what the fake panels were asked to do

class FakeBeset final : public standin::HostModule<IEquipBeset> {
 public:
  // The -1 result is not checked by a test here; what counts is the recorded word, which shows
  // that this panel was asked for.
  int OpenPanel() override {
    g_opened.push_back("beset");
    return -1;
  }
  bool IsOpen() override { return false; }
};
class FakeDecompose final : public standin::HostModule<IEquipCardDecompose> {
 public:
  void OpenPanel() override { g_opened.push_back("decompose"); }
  bool IsOpen() override { return false; }
};
class FakeRefine final : public standin::HostModule<IEquipRefine> {
 public:
  // The argument is recorded along with the name, so "refine 0" and "refine 1" can be told apart.
  // std::to_string promotes the uint8_t to int, so 1 is written as the digit "1" and not as a
  // control character.
  void OpenPanel(uint8_t flag) override { g_opened.push_back("refine " + std::to_string(flag)); }
  uint8_t IsOpen() override { return 0; }
};
class FakeCompose final : public standin::HostModule<IEquipCardCompose> {
 public:
  void OpenPanel(uint8_t mode) override { g_opened.push_back("compose " + std::to_string(mode)); }
  bool IsOpen() override { return false; }
};

// Keeps the order of registration, so a comparison with a fixed list fails on a swapped function
// as well as on a missing one.
std::vector<std::string> Names(const standin::Quorel& q) {
  std::vector<std::string> names;
  for (const auto& f : q.luaFunctions) names.push_back(f.name);
  return names;
}

// The fixture has already started the module when the body runs, so this test reads what start-up
// left in the host, then brings the module down and checks that its hooks and the skill singleton
// are gone.
TEST_F(ItemToolsTest, StartRegistersSixHooksSixFunctionsAndMakesTheSkill) {
  EXPECT_TRUE(host.core.logger.lines.empty());
  std::vector<int> kinds;
  for (const standin::HookEntry& h : host.quorel.hooks) {
    kinds.push_back(h.kind);
    EXPECT_EQ(h.filter, 0);
    EXPECT_EQ(h.moduleId, module->GetId());
  }
  // The comparison is by order as well as by content, so registering the same six kinds in another
  // order fails here.
  EXPECT_EQ(kinds, (std::vector<int>{33, 13, 1, 35, 15, 36}));
  EXPECT_EQ(Names(host.quorel),
            (std::vector<std::string>{"lua_EquipOther_SetMode", "lua_EquipOther_ConfirmSplit",
                                      "lua_EquipOther_Finish", "lua_EquipOther_OpenPanel",
                                      "lua_EquipOther_GetBonusText", "lua_EquipOther_HoldCursor"}));
  ASSERT_EQ(host.cadrix.lookups.size(), 1u);
  EXPECT_EQ(host.cadrix.lookups[0].tableId, 3);
  EXPECT_EQ(host.cadrix.lookups[0].keyWidth, 4);
  // The key is the item id as four bytes, lowest first: D5 1B 36 02 reads as 0x02361BD5, which is
  // 37100501, the id that a confirmed split hands to the skill data host.
  EXPECT_EQ(host.cadrix.lookups[0].key, (std::vector<uint8_t>{0xD5, 0x1B, 0x36, 0x02}));
  EXPECT_EQ(host.tablesByName.lookups, std::vector<std::string>{"ItemMenu"});
  ASSERT_NE(tools().Skill(), nullptr);
  EXPECT_EQ(static_cast<CEquipSkill*>(CEquipSkill::m_pSingleton), tools().Skill());
  // The id is read before the module is brought down, because it is needed afterwards to count the
  // hooks still registered under it.
  const int id = module->GetId();
  standin::BringDown(host.core, module);
  EXPECT_EQ(static_cast<CEquipSkill*>(CEquipSkill::m_pSingleton), nullptr);
  EXPECT_EQ(host.quorel.HookCountOf(id), 0u);
}

TEST(ItemToolsStart, OnlyFourHostsAreReportedEachOnItsOwnLine) {
  const struct {
    const char* name;
    int line;  // 0: no line
  } kCases[] = {
      {hostname::kItemFlagHostText, 540},
      {hostname::kCadrix, 543},
      {hostname::kItemLockHostText, 550},
      {hostname::kWardel, 553},
      {hostname::kQuorel, 0},
      {hostname::kTessen, 0},
      {hostname::kRequestBufferHostText, 0},
      {hostname::kSkillDataHostText, 0},
      {hostname::kTableByNameHostText, 0},
  };
  for (const auto& c : kCases) {
    CASE_TRACE(c.name);
    other::g_shared = other::Shared{};
    standin::Host host;
    host.Leave(c.name);
    IModule* module = host.BringUp(CreateEquipOther, "EquipOther");
    if (c.line == 0) {
      EXPECT_TRUE(host.core.logger.lines.empty());
    } else {
      ASSERT_EQ(host.core.logger.lines.size(), 1u);
      EXPECT_EQ(host.core.logger.lines[0].text,
                "Assert File:GameLogic/Gearloom/EquipOther.cpp Line:" + std::to_string(c.line));
    }
    const bool quorel = std::string(c.name) != hostname::kQuorel;
    EXPECT_EQ(host.quorel.hooks.size(), quorel ? 6u : 0u);
    EXPECT_EQ(host.quorel.luaFunctions.size(), quorel ? 6u : 0u);
    EXPECT_NE(CEquipOther::m_pSingleton->Skill(), nullptr);
    standin::BringDown(host.core, module);
  }
}

// SetMode answers whether the mode changed, not whether it is on. The second SetMode(true) is
// therefore false, and event 78 has been fired once, not twice.
TEST_F(ItemToolsTest, SetModeTwiceFiresOnceAndUsesTheCarryCursorWithoutTheToolRow) {
  EXPECT_TRUE(tools().SetMode(true));
  EXPECT_FALSE(tools().SetMode(true));
  EXPECT_TRUE(tools().IsModeOn());
  EXPECT_EQ(host.quorel.TextsOf(78), std::vector<std::string>{"1"});
  EXPECT_EQ(host.quorel.cursorCalls, (std::vector<std::string>{"Set:Cursor_Carry", "Restore"}));
  EXPECT_TRUE(tools().SetMode(false));
  EXPECT_FALSE(tools().SetMode(false));
  EXPECT_EQ(host.quorel.cursorCalls.back(), "Set:Normal");
  EXPECT_EQ(Lua("r = lua_EquipOther_SetMode(1)"), "");
  // The mode is already on from the line before, so 0.5 answers 0 just as a repeated SetMode(true)
  // answers false.
  EXPECT_EQ(Lua("assert(r == 1) r = lua_EquipOther_SetMode(0.5) assert(r == 0)"), "");
}

// The refusal comes before anything else becomes visible: message 20025 is shown, the mode stays
// off and no interface event is fired.
TEST_F(ItemToolsTest, SetModeRefusesAnEmptyBag) {
  host.tessen.ContainerAt(kContainerBag)->ClearAll();
  EXPECT_FALSE(tools().SetMode(true));
  EXPECT_EQ(host.oblen.messages, std::vector<int>{20025});
  EXPECT_FALSE(tools().IsModeOn());
  EXPECT_TRUE(host.quorel.events.empty());
}

class ItemToolsRowTest : public ItemToolsTest {
  void BeforeStart() override {
    // The row is added before start-up because the module looks up its tool row while starting.
    // The cursor name sits at byte 63, and the length 15 is that of the text without its
    // terminating zero.
    standin::ByteBuilder row = standin::KeyedRow(other::kSplitTool, 96);
    row.PutBytes(63, "SplitToolCursor", 15);
    host.cadrix.Table(3).Add(row);
  }
};

TEST_F(ItemToolsRowTest, TheToolRowNamesTheSplitCursor) {
  EXPECT_TRUE(tools().SetMode(true));
  EXPECT_EQ(host.quorel.cursorCalls, (std::vector<std::string>{"Set:SplitToolCursor", "Restore"}));
  uint8_t flag = 0;
  // The query has two answers: the result 1 claims the cursor, and the flag 1 says that a cursor
  // was supplied. The cursor upkeep test below shows a case with the first and not the second.
  EXPECT_EQ(host.quorel.PlayCursorQuery(&flag), 1);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(host.quorel.hookCursor, "SplitToolCursor");
}

// Walks a cell click through its outcomes. With the mode off or a negative position the click is
// not taken (0); otherwise it is taken (1), even if the item is refused or the cell is empty. Only
// an accepted equipment becomes the target and raises the confirmation, event 70.
TEST_F(ItemToolsTest, SplitClicks) {
  ItemObject& mail = Mail(kContainerBag, 5);
  ItemObject& fixed = Mail(kContainerBag, 6);
  fixed.traits.canSplit = false;
  Mail(kContainerWorn, 4);
  const struct {
    const char* what;
    bool modeOn;
    int container, cell;
    int result;
    std::vector<int> messages;
    bool chosen;
  } kCases[] = {
      {"mode off", false, 1, 5, 0, {}, false},
      {"negative cell", true, 1, -1, 0, {}, false},
      {"negative container", true, -1, 5, 0, {}, false},
      {"a bag equipment", true, 1, 5, 1, {}, true},
      {"a worn equipment", true, 3, 4, 1, {}, true},
      {"an equipment refusing the split", true, 1, 6, 1, {20024}, false},
      {"a material", true, 1, 10, 1, {20023}, false},
      {"an empty cell", true, 1, 50, 1, {}, false},
  };
  for (const auto& c : kCases) {
    CASE_TRACE(c.what);
    // Leaving the mode first gives each case a fresh one without a target. It also lets the
    // SetMode(true) below answer true, since entering a mode that is already on answers false.
    tools().SetMode(false);
    if (c.modeOn) {
      ASSERT_TRUE(tools().SetMode(true));
    }
    // Cleared after the mode is entered, so that only what the click itself causes is compared.
    host.oblen.messages.clear();
    host.quorel.events.clear();
    EXPECT_EQ(host.quorel.PlayCellClick(c.container, c.cell), c.result);
    EXPECT_EQ(host.oblen.messages, c.messages);
    EXPECT_EQ(tools().SplitState().targetChosen, c.chosen);
    EXPECT_EQ(host.quorel.TextsOf(70).size(), c.chosen ? 1u : 0u);
    if (c.chosen) {
      // Container and cell are checked only for a chosen target; without one their values carry no
      // meaning for this test.
      EXPECT_EQ(tools().SplitState().target.container, c.container);
      EXPECT_EQ(tools().SplitState().target.cell, c.cell);
    }
  }
  (void)mail;
  // An empty bag refuses the click.
  tools().SetMode(false);
  // The mode has to be entered before the bag is emptied, because SetMode refuses an empty bag.
  // The click then goes to the worn equipment at 3, 4, which was accepted above, so the refusal
  // can only come from the bag.
  ASSERT_TRUE(tools().SetMode(true));
  host.tessen.ContainerAt(kContainerBag)->ClearAll();
  host.oblen.messages.clear();
  EXPECT_EQ(host.quorel.PlayCellClick(3, 4), 1);
  EXPECT_EQ(host.oblen.messages, std::vector<int>{20025});
}

// Qualities 2, 3 and 4 have words of their own; 0, 1 and values outside the range, here 5 and -1,
// fall back to "plain". The expected text is an argument list: the number 1, then the question in
// quotes.
TEST_F(ItemToolsTest, ConfirmationTextNamesTheQualityAndTheItem) {
  ItemObject& mail = Mail(kContainerBag, 5);
  const struct {
    int quality;
    const char* text;
  } kCases[] = {
      {0, "1, \"Split the plain-grade Ironbark Mail?\""},
      {1, "1, \"Split the plain-grade Ironbark Mail?\""},
      {2, "1, \"Split the fine-grade Ironbark Mail?\""},
      {3, "1, \"Split the rare-grade Ironbark Mail?\""},
      {4, "1, \"Split the flawless-grade Ironbark Mail?\""},
      {5, "1, \"Split the plain-grade Ironbark Mail?\""},
      {-1, "1, \"Split the plain-grade Ironbark Mail?\""},
  };
  for (const auto& c : kCases) {
    CASE_TRACE(c.quality);
    mail.traits.quality = c.quality;
    host.quorel.events.clear();
    tools().ShowSplitConfirm(kContainerBag, 5);
    EXPECT_EQ(host.quorel.TextsOf(70), std::vector<std::string>{c.text});
  }
}

TEST_F(ItemToolsTest, ConfirmationTextIsCutAndEscapedAndAMissingTemplateHasNoName) {
  // With 550 letters in the name the question would be 22 + 550 + 1 = 573 characters long, so it
  // has to be cut to 511.
  host.tessen.AddTemplate(TemplateBuilder(kMail + 1, kKindEquipment).Name(std::string(550, 'n')));
  host.tessen.AddItem(kContainerBag, 7, kMail + 1);
  tools().ShowSplitConfirm(kContainerBag, 7);
  ASSERT_EQ(host.quorel.TextsOf(70).size(), 1u);
  // '1, "' + at most 511 characters + '"'
  EXPECT_EQ(host.quorel.TextsOf(70)[0].size(), 4u + 511u + 1u);
  // The name holds one apostrophe and one backslash. Each must gain a backslash in front, because
  // the question is passed on inside a quoted string.
  host.tessen.AddTemplate(TemplateBuilder(kMail + 2, kKindEquipment).Name("O'Neil \\ Mail"));
  host.tessen.AddItem(kContainerBag, 8, kMail + 2);
  host.quorel.events.clear();
  tools().ShowSplitConfirm(kContainerBag, 8);
  EXPECT_EQ(host.quorel.TextsOf(70),
            std::vector<std::string>{"1, \"Split the plain-grade O\\'Neil \\\\ Mail?\""});
  // An item whose template is gone.
  host.tessen.AddItem(kContainerBag, 9, kMail + 3);
  host.quorel.events.clear();
  // Without a template the name is empty but the question is still asked, which leaves a blank
  // before the question mark.
  tools().ShowSplitConfirm(kContainerBag, 9);
  EXPECT_EQ(host.quorel.TextsOf(70), std::vector<std::string>{"1, \"Split the plain-grade ?\""});
}

// Follows a target from the click to the skill: the click stores it, ConfirmSplit writes item id,
// container, cell and extra value to the skill data, posts event 2600 with sub 1501, and leaves
// the mode.
TEST_F(ItemToolsTest, ConfirmSplitHandsOverTheTargetOfThisModeOnly) {
  Mail(kContainerBag, 5);
  ASSERT_TRUE(tools().SetMode(true));
  ASSERT_EQ(host.quorel.PlayCellClick(kContainerBag, 5), 1);
  ASSERT_EQ(Lua("lua_EquipOther_ConfirmSplit()"), "");
  EXPECT_EQ(host.skillData.useCalls,
            (std::vector<std::string>{"SetUseItemId 37100501", "SetUseContainer 1", "SetUseCell 5",
                                      "SetUseExtra -1"}));
  ASSERT_EQ(host.core.manager.posted.size(), 1u);
  EXPECT_EQ(host.core.manager.posted[0].event, 2600);
  EXPECT_EQ(host.core.manager.posted[0].sub, 1501);
  EXPECT_EQ(host.core.manager.posted[0].p[0], 37100501);
  EXPECT_FALSE(tools().IsModeOn());
  // The next mode has chosen nothing: the earlier target is not handed over again.
  host.skillData.useCalls.clear();
  // Entering the mode again must drop the old target. If it did not, confirming without a click
  // would split the item picked in the previous mode.
  ASSERT_TRUE(tools().SetMode(true));
  ASSERT_EQ(Lua("lua_EquipOther_ConfirmSplit()"), "");
  EXPECT_TRUE(host.skillData.useCalls.empty());
  EXPECT_EQ(host.core.manager.posted.size(), 1u);
  EXPECT_FALSE(tools().IsModeOn());
}

TEST(ItemToolsStart, ConfirmSplitWithoutTheSkillDataHostOnlyLeavesTheMode) {
  other::g_shared = other::Shared{};
  standin::Host host;
  // Left out before BringUp, since a host removed after start-up could already have been picked up
  // by the module.
  host.Leave(hostname::kSkillDataHostText);
  host.tessen.AddTemplate(TemplateBuilder(kMail, kKindEquipment));
  host.tessen.AddItem(kContainerBag, 5, kMail);
  host.BringUp(CreateEquipOther, "EquipOther");
  CEquipOther& m = *CEquipOther::m_pSingleton;
  ASSERT_TRUE(m.SetMode(true));
  ASSERT_EQ(host.quorel.PlayCellClick(kContainerBag, 5), 1);
  ASSERT_EQ(host.quorel.RunLua("lua_EquipOther_ConfirmSplit()"), "");
  // Nothing may be posted either: a posted skill event without its item data would act on values
  // that were never written.
  EXPECT_TRUE(host.skillData.useCalls.empty());
  EXPECT_TRUE(host.core.manager.posted.empty());
  EXPECT_FALSE(m.IsModeOn());
}

// The fee's state: quality at byte 24 (record byte 8), sockets from byte 97.
standin::StateBuilder FeeState(int quality, std::vector<int32_t> gems, int count = -1) {
  // Builds the bytes that the score reads. Each socket takes 28 bytes from byte 98 on, with the
  // gem id in its bytes 1 to 4, lowest first, so the first id is at 99 and the second at 127. A
  // count of -1 means the number of gems given; another value lets the stored count differ from
  // the real one.
  standin::StateBuilder state;
  state.Byte(24, static_cast<uint8_t>(quality));
  state.Byte(26, 4);  // the record's own quality byte is not read
  state.Byte(97, static_cast<uint8_t>(count >= 0 ? count : static_cast<int>(gems.size())));
  for (size_t i = 0; i < gems.size(); ++i)
    for (int b = 0; b < 4; ++b)
      state.Byte(98 + 28 * i + 1 + b, static_cast<uint8_t>(gems[i] >> (8 * b)));
  return state;
}

// The score is a quality part (0, 10, 50 or 90 for qualities 0, 1, 3 and 4 here) plus the square
// of each gem's level: 50 + 4 x 4 + 7 x 7 = 115. The fee is score x factor x 15 / 1000, rounded
// up: 115 x 100 x 15 / 1000 = 172.5 gives 173. A score of -1 marks an unreadable item and costs
// nothing.
TEST_F(ItemToolsTest, ScoreAndFee) {
  host.tessen.AddTemplate(TemplateBuilder(kMail + 5, kKindEquipment).Int(780, 100));
  const struct {
    const char* what;
    int quality;
    std::vector<int32_t> gems;
    int count;
    int score, fee;
  } kCases[] = {
      {"quality 3, gems of levels 4 and 7", 3, {kGemA, kGemB}, -1, 115, 173},
      {"quality 0, no gem", 0, {}, -1, 0, 0},
      {"quality 4, no gem", 4, {}, -1, 90, 135},
      {"quality 5", 5, {kGemA}, -1, -1, 0},
      {"quality -1", 0xFF, {kGemA}, -1, -1, 0},
      {"a missing gem template", 3, {kGemA, 123}, -1, -1, 0},
      {"a negative count", 3, {kGemA}, 0x80, 50, 75},
      {"five sockets", 1, {kGemA, kGemA, kGemA, kGemA, kGemB}, -1, 10 + 4 * 16 + 49, 185},
      // Only the five entries inside the 257-byte state are read.
      {"a count past the state", 1, {kGemA, kGemA, kGemA, kGemA, kGemA}, 100, 90, 135},
  };
  for (const auto& c : kCases) {
    CASE_TRACE(c.what);
    // All cases use cell 20, so the item of the previous case is removed first.
    host.tessen.ContainerAt(kContainerBag)->ClearCell(20);
    ItemObject& item =
        host.tessen.AddItem(kContainerBag, 20, kMail + 5, FeeState(c.quality, c.gems, c.count));
    // The score takes the item's state and the fee takes its view, so the two calls check separate
    // entries to the same calculation.
    EXPECT_EQ(other::ItemScore(&host.tessen, item.GetState()), c.score);
    EXPECT_EQ(other::OperationCost(&host.tessen, item.GetView()), c.fee);
  }
  EXPECT_EQ(other::OperationCost(&host.tessen, nullptr), 0);
  // A template without a factor, and a missing template, cost nothing.
  ItemObject& plain = host.tessen.AddItem(kContainerBag, 21, kMail, FeeState(3, {}));
  EXPECT_EQ(other::OperationCost(&host.tessen, plain.GetView()), 0);
  ItemObject& lost = host.tessen.AddItem(kContainerBag, 22, kMail + 9, FeeState(3, {}));
  EXPECT_EQ(other::OperationCost(&host.tessen, lost.GetView()), 0);
}

TEST_F(ItemToolsTest, ScoreAndFeeSaturateInsteadOfOverflowing) {
  // Level 32767 squared is 1073676289. With 90 for quality 4, two such gems give 2147352668, still
  // below INT32_MAX; the third passes it, so five gems test the limit inside the sum.
  host.tessen.AddTemplate(TemplateBuilder(kGemA + 100, kKindCard).Level(32767));
  host.tessen.AddTemplate(TemplateBuilder(kMail + 6, kKindEquipment).Int(780, 0x7FFFFFFF));
  // Read as a signed number this factor is -2^31. The fee turns negative and has to stop at
  // INT32_MIN, and the full product is too large even for 64 bits.
  host.tessen.AddTemplate(TemplateBuilder(kMail + 7, kKindEquipment).Int(780, 0x80000000u));
  const int32_t big = kGemA + 100;
  ItemObject& a =
      host.tessen.AddItem(kContainerBag, 20, kMail + 6, FeeState(4, {big, big, big, big, big}));
  EXPECT_EQ(other::ItemScore(&host.tessen, a.GetState()), INT32_MAX);
  EXPECT_EQ(other::OperationCost(&host.tessen, a.GetView()), INT32_MAX);
  ItemObject& b = host.tessen.AddItem(kContainerBag, 21, kMail + 7, FeeState(4, {big}));
  EXPECT_EQ(other::OperationCost(&host.tessen, b.GetView()), INT32_MIN);
  ItemObject& c = host.tessen.AddItem(kContainerBag, 22, kMail + 6, FeeState(3, {kGemA, kGemB}));
  // 115 x (2^31 - 1) x 15 / 1000, rounded up, is past the int range.
  EXPECT_EQ(other::OperationCost(&host.tessen, c.GetView()), INT32_MAX);
}

// Finish tests the fee first and the worn position second. Too little money shows message 20013
// and stops there; with the fee covered, a command goes out only if something is worn at the
// item's position. The mode is left in all four cases.
TEST_F(ItemToolsTest, FinishLeavesTheModeAfterTheFeeAndWornTests) {
  host.tessen.AddTemplate(TemplateBuilder(kMail + 5, kKindEquipment).Int(780, 100));
  // This item costs 173, as worked out in the fee test, so money of 172 and 173 lies on either
  // side of the limit and an exact amount is enough.
  ItemObject& onCursor =
      host.tessen.AddItem(kContainerBag, 30, kMail + 5, FeeState(3, {kGemA, kGemB}));
  standin::Container* bag = host.tessen.ContainerAt(kContainerBag);
  const struct {
    const char* what;
    bool fee;
    int64_t money;
    bool worn;
    std::vector<int> messages;
    size_t commands;
  } kCases[] = {
      {"the fee above the money", true, 172, true, {20013}, 0},
      {"the fee paid, the position worn", true, 173, true, {}, 1},
      {"no fee, the position empty", false, 0, false, {}, 0},
      {"negative money compared unsigned", true, -1, true, {}, 1},
  };
  for (const auto& c : kCases) {
    CASE_TRACE(c.what);
    host.tessen.cursorItem = &onCursor;
    onCursor.traits.splitFee = c.fee;
    onCursor.traits.equipPos = 6;
    host.tessen.money = c.money;
    // Emptied in each case, since the mail put there by an earlier case would make an unworn
    // position look worn.
    host.tessen.ContainerAt(kContainerWorn)->ClearCell(6);
    if (c.worn) Mail(kContainerWorn, 6);
    host.oblen.messages.clear();
    bag->commands.clear();
    // This also proves that the previous case left the mode: SetMode(true) would answer false if
    // it were still on.
    ASSERT_TRUE(tools().SetMode(true));
    ASSERT_EQ(Lua("lua_EquipOther_Finish(1)"), "");
    EXPECT_EQ(host.oblen.messages, c.messages);
    EXPECT_EQ(bag->commands.size(), c.commands);
    if (c.commands == 1) {
      EXPECT_EQ(bag->commands[0], (std::pair<int, int>{0, -1}));
    }
    EXPECT_FALSE(tools().IsModeOn());
  }
  // Nothing on the cursor: the mode stays; -1 leaves it without a test.
  host.tessen.cursorItem = nullptr;
  ASSERT_TRUE(tools().SetMode(true));
  ASSERT_EQ(Lua("lua_EquipOther_Finish(2)"), "");
  EXPECT_TRUE(tools().IsModeOn());
  ASSERT_EQ(Lua("lua_EquipOther_Finish(-1)"), "");
  EXPECT_FALSE(tools().IsModeOn());
}

// A menu of `entries` entries' room, read back.
struct Menu {
  // The menu is a 4-byte count followed by entries of 23108 bytes each. Filling it with 0xEE makes
  // bytes that were never written recognisable, and sizing it exactly makes the given room the
  // true limit.
  explicit Menu(size_t entries) : bytes(4 + 23108 * entries, 0xEE) { SetCount(0); }
  void SetCount(int32_t n) { std::memcpy(bytes.data(), &n, 4); }
  int32_t Int(size_t at) const {
    int32_t v;
    // Copied with memcpy because the buffer is made of bytes; reading it through an int32_t
    // pointer would break the aliasing rules.
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  }
  int32_t Count() const { return Int(0); }
  size_t Entry(int i) const { return 4 + 23108 * static_cast<size_t>(i); }
  // Reads up to the first zero byte, so it is meant for entries that have been written; the 0xEE
  // filling of an unused entry holds no terminator.
  std::string Text(int i) const {
    return reinterpret_cast<const char*>(bytes.data() + Entry(i) + 8);
  }
  std::vector<uint8_t> bytes;
};

class ItemToolsMenuTest : public ItemToolsTest {
  void BeforeStart() override {
    // Only kMail gets a row, which lets the tests use kStone as an item without one.
    host.tablesByName.Table("ItemMenu").Add(standin::KeyedRow(kMail, 8));
  }
};

TEST_F(ItemToolsMenuTest, EntriesFollowTheKindsAndFlags) {
  host.itemFlags.flags = {{kMail, 50}, {kMail, 11}};
  Menu menu(8);
  tools().AddMenuEntries(menu.bytes.data(), kMail, false, 14);
  ASSERT_EQ(menu.Count(), 3);
  const int32_t kIndexes[] = {7, 3, 4};
  const char* const kTexts[] = {"Lock item", "Socket gems", "Compose cards"};
  for (int i = 0; i < 3; ++i) {
    CASE_TRACE(i);
    const size_t e = menu.Entry(i);
    EXPECT_EQ(menu.Int(e), 0);
    EXPECT_EQ(menu.Int(e + 4), 4000 + i);
    EXPECT_EQ(menu.Text(i), kTexts[i]);
    EXPECT_EQ(menu.bytes[e + 1032], 0);
    EXPECT_EQ(menu.bytes[e + 1033], 0xEE);  // not written
    EXPECT_EQ(menu.Int(e + 23080), kIndexes[i]);
    EXPECT_EQ(menu.Int(e + 23084), 7);
    EXPECT_EQ(menu.Int(e + 23088), 0);
    EXPECT_EQ(menu.Int(e + 23092), 0);
    EXPECT_EQ(menu.Int(e + 23096), 3);
    EXPECT_EQ(menu.bytes[e + 23100], 0xEE);
  }
  EXPECT_EQ(menu.bytes[menu.Entry(3)], 0xEE);
  // Appended after what the menu holds.
  tools().AddMenuEntries(menu.bytes.data(), kMail, false, 5);
  EXPECT_EQ(menu.Count(), 6);
  EXPECT_EQ(menu.Text(3), "Split item");
  EXPECT_EQ(menu.Int(menu.Entry(3) + 4), 4000);
}

TEST_F(ItemToolsMenuTest, NoEntryWithoutARowAFlagOrRoom) {
  // The menu's room is the host's: a count below 0 or past what a menu holds adds nothing,
  // and no count brings the entry back inside the menu (185867 entries wrap a 32-bit offset
  // to byte 47344, inside entry 2).
  const struct {
    const char* what;
    int item;
    bool flag;
    int kind;
    size_t room;
    int32_t count;
    int32_t after;
  } kCases[] = {
      {"flag set, no item flag", kMail, true, 14, 8, 0, 0},
      {"no table row", kStone, false, 14, 8, 0, 0},
      {"a negative count", kMail, false, 14, 8, -1, -1},
      {"the lowest count", kMail, false, 14, 8, INT32_MIN, INT32_MIN},
      {"room for the last entry", kMail, false, 14, 2, 1, 2},
      {"the last entry a menu holds", kMail, false, 14, 256, 255, 256},
      {"a menu holding all it can", kMail, false, 14, 8, 256, 256},
      {"a count that wraps a 32-bit offset", kMail, false, 14, 5, 185867, 185867},
      {"a count past the menu", kMail, false, 14, 2, 1000000, 1000000},
      {"the highest count", kMail, false, 14, 2, INT32_MAX, INT32_MAX},
  };
  for (const auto& c : kCases) {
    CASE_TRACE(c.what);
    Menu menu(c.room);
    menu.SetCount(c.count);
    tools().AddMenuEntries(menu.bytes.data(), c.item, c.flag, c.kind);
    EXPECT_EQ(menu.Count(), c.after);
    // Only the entry added, if any, was written.
    const size_t added = c.after != c.count ? menu.Entry(c.count) : menu.bytes.size();
    size_t written = 0;
    for (size_t i = 4; i < menu.bytes.size(); ++i)
      if (menu.bytes[i] != 0xEE && (i < added || i >= added + 23108)) ++written;
    EXPECT_EQ(written, 0u);
  }
  tools().AddMenuEntries(nullptr, kMail, false, 14);
}

TEST_F(ItemToolsTest, NoMenuTableNoEntries) {
  Menu menu(2);
  tools().AddMenuEntries(menu.bytes.data(), kMail, false, 14);
  EXPECT_EQ(menu.Count(), 0);
}

class ItemToolsPanelTest : public ItemToolsTest {
 protected:
  // The fakes are handed over before the module starts, under the names it asks the host for. The
  // list is cleared as well because it is global and may hold calls of an earlier test.
  void BeforeStart() override {
    g_opened.clear();
    host.Provide("EquipBeset", &beset);
    host.Provide("EquipCardDecompose", &decompose);
    host.Provide("EquipRefine", &refine);
    host.Provide("EquipCardCompose", &compose);
  }
  // Members of the fixture, since the host is given their addresses and they must stay alive while
  // the module can call them.
  FakeBeset beset;
  FakeDecompose decompose;
  FakeRefine refine;
  FakeCompose compose;
};

// The script function and the event number the panels differently: 1 opens "beset" from the
// script, but the event uses 2 for it. Only the event reaches "compose 1" and "refine 1". Numbers
// without a panel open nothing and raise no script error, not even -1e300, which no int can hold.
TEST_F(ItemToolsPanelTest, ScriptAndEventOpenTheirPanels) {
  const struct {
    const char* call;
    std::vector<std::string> opened;
  } kScript[] = {
      {"lua_EquipOther_OpenPanel(1)", {"beset"}},
      {"lua_EquipOther_OpenPanel(2)", {"decompose"}},
      {"lua_EquipOther_OpenPanel(3)", {"refine 0"}},
      {"lua_EquipOther_OpenPanel(4)", {}},
      {"lua_EquipOther_OpenPanel(5)", {}},
      {"lua_EquipOther_OpenPanel(6)", {}},
      {"lua_EquipOther_OpenPanel(7)", {"compose 0"}},
      {"lua_EquipOther_OpenPanel(8)", {}},
      {"lua_EquipOther_OpenPanel(0)", {}},
      {"lua_EquipOther_OpenPanel(-1e300)", {}},
  };
  for (const auto& c : kScript) {
    CASE_TRACE(c.call);
    g_opened.clear();
    ASSERT_EQ(Lua(c.call), "");
    EXPECT_EQ(g_opened, c.opened);
  }
  // The position in this array is the index sent with the event, so the order of the rows matters.
  const std::vector<std::string> kEvent[] = {
      {"compose 0"}, {},           {"beset"}, {"refine 0"}, {"decompose"}, {}, {},
      {"compose 1"}, {"refine 1"},
  };
  for (int index = 0; index < 9; ++index) {
    CASE_TRACE(index);
    g_opened.clear();
    EXPECT_EQ(Send(other::OpenPanelCommand, 7, index), 1);
    EXPECT_EQ(g_opened, kEvent[index]);
  }
  g_opened.clear();
  // An index outside the table is still answered with 1, because sub-event 7 belongs to this
  // module; sub-event 6 is not its own and gets 0.
  EXPECT_EQ(Send(other::OpenPanelCommand, 7, 9), 1);
  EXPECT_EQ(Send(other::OpenPanelCommand, 7, -1), 1);
  EXPECT_EQ(Send(other::OpenPanelCommand, 6, 0), 0);
  EXPECT_TRUE(g_opened.empty());
}

// Message 20110 needs both conditions, the local player as actor and the split tool as item; the
// other cases break one each. The answer stays 0 throughout, so the event is not claimed.
TEST_F(ItemToolsTest, ActorUsedItemNamesTheSplitToolOfTheLocalPlayer) {
  host.actors.player.id = 4242;
  const struct {
    const char* what;
    int32_t actor, item;
    std::vector<int> messages;
  } kCases[] = {
      {"the player used the split tool", 4242, other::kSplitTool, {20110}},
      {"another actor", 4243, other::kSplitTool, {}},
      {"another item", 4242, kStone, {}},
  };
  for (const auto& c : kCases) {
    CASE_TRACE(c.what);
    host.oblen.messages.clear();
    uint8_t record[16] = {};
    // The event passes a pointer to a raw record: the actor id is at byte 4 and the item id at
    // byte 12. A null record, sent last, must be ignored.
    std::memcpy(record + 4, &c.actor, 4);
    std::memcpy(record + 12, &c.item, 4);
    EXPECT_EQ(Send(other::ActorUsedItem, reinterpret_cast<Param>(record)), 0);
    EXPECT_EQ(host.oblen.messages, c.messages);
  }
  EXPECT_EQ(Send(other::ActorUsedItem, 0), 0);
  EXPECT_TRUE(host.oblen.messages.empty());
}

// Stage 0 answers whether its value is non-zero and posts nothing. Stage 1 posts event 2600 with
// sub 1205 and passes the value on, but answers 0. Other stages and a null argument do nothing.
TEST_F(ItemToolsTest, Hooks35And36AndTheBoxes) {
  EXPECT_EQ(host.quorel.PlayStage(0, 5), 1);
  EXPECT_EQ(host.quorel.PlayStage(0, 0), 0);
  EXPECT_TRUE(host.core.manager.posted.empty());
  EXPECT_EQ(host.quorel.PlayStage(1, 77), 0);
  ASSERT_EQ(host.core.manager.posted.size(), 1u);
  EXPECT_EQ(host.core.manager.posted[0].event, 2600);
  EXPECT_EQ(host.core.manager.posted[0].sub, 1205);
  EXPECT_EQ(host.core.manager.posted[0].p[0], 77);
  EXPECT_EQ(host.quorel.PlayStage(2, 1), 0);
  EXPECT_EQ(host.quorel.Fire(kHookKind35, 0, nullptr), 0);

  int32_t flag = 0;
  EXPECT_EQ(host.quorel.PlayCancelModeQuery(&flag), 0);
  EXPECT_EQ(flag, 0);
  ASSERT_TRUE(tools().SetMode(true));
  // With the mode on, the query does more than report: it leaves the mode, then answers 1 and sets
  // the flag. Asking a second time would find the mode off.
  EXPECT_EQ(host.quorel.PlayCancelModeQuery(&flag), 1);
  EXPECT_EQ(flag, 1);
  EXPECT_FALSE(tools().IsModeOn());

  // A style-18 box answered with button 1 leaves the mode, whichever box it is.
  ASSERT_TRUE(tools().SetMode(true));
  EXPECT_EQ(host.quorel.PlayMessageBoxClosed(18, 0, 5), 0);
  EXPECT_TRUE(tools().IsModeOn());
  EXPECT_EQ(host.quorel.PlayMessageBoxClosed(4, 1, 5), 0);
  EXPECT_TRUE(tools().IsModeOn());
  EXPECT_EQ(host.quorel.PlayMessageBoxClosed(18, 1, 999), 0);
  EXPECT_FALSE(tools().IsModeOn());
}

// Only an item that is neither bound nor restricted passes. It is shown by its template id as
// text, "30020001"; the bound item, the restricted one and the empty cell answer false and add no
// message.
TEST_F(ItemToolsTest, CheckItemShowsTheUnboundItemsTemplate) {
  ItemObject& free = Mail(kContainerBag, 5);
  standin::StateBuilder bound;
  bound.Bound(1);
  host.tessen.AddItem(kContainerBag, 6, kMail, bound);
  ItemObject& restricted = Mail(kContainerBag, 7);
  restricted.traits.restricted = true;
  EXPECT_TRUE(tools().CheckItem(0, kContainerBag, 5));
  ASSERT_EQ(host.oblen.formatted.size(), 1u);
  EXPECT_EQ(host.oblen.formatted[0].kind, 1);
  EXPECT_EQ(host.oblen.formatted[0].id, 20150);
  EXPECT_EQ(host.oblen.formatted[0].text, "30020001");
  EXPECT_FALSE(tools().CheckItem(0, kContainerBag, 6));
  EXPECT_FALSE(tools().CheckItem(0, kContainerBag, 7));
  EXPECT_FALSE(tools().CheckItem(0, kContainerBag, 50));
  EXPECT_EQ(host.oblen.formatted.size(), 1u);
  (void)free;
}

TEST_F(ItemToolsTest, CursorUpkeepFollowsTheStateTheModeAndTheHold) {
  // Shifting binds tighter than the bitwise or, so this is 500 in the low 16 bits and 400 in the
  // high ones, the packed form of a mouse position.
  const Param far = 500 | 400 << 16;
  ASSERT_TRUE(tools().SetMode(true));
  host.quorel.cursorCalls.clear();
  EXPECT_EQ(Send(MouseMoved, 0, far), 0);  // not in the game state
  // Cursor upkeep runs only in this state; the same move before this line was answered with 0.
  host.core.manager.stateName = "GameRunning";
  EXPECT_EQ(Send(MouseMoved, 0, far), 1);
  EXPECT_EQ(host.quorel.cursorCalls, std::vector<std::string>{"Set:Cursor_Carry"});
  uint8_t supplied = 0;
  EXPECT_EQ(host.quorel.PlayCursorQuery(&supplied), 1);
  EXPECT_EQ(supplied, 1);
  ASSERT_EQ(Lua("lua_EquipOther_HoldCursor(1)"), "");
  host.quorel.cursorCalls.clear();
  // While the hold is on, the mode itself stays on, but moves are passed by and no cursor is set.
  EXPECT_EQ(Send(MouseMoved, 0, far), 0);
  supplied = 0;
  EXPECT_EQ(host.quorel.PlayCursorQuery(&supplied), 1);  // claimed, the cursor left alone
  EXPECT_EQ(supplied, 0);
  EXPECT_TRUE(host.quorel.cursorCalls.empty());
  ASSERT_EQ(Lua("lua_EquipOther_HoldCursor(0)"), "");
  tools().SetMode(false);
  EXPECT_EQ(host.quorel.PlayCursorQuery(&supplied), 0);
  // The rubbing tool in hand.
  ItemObject& tool = host.tessen.AddItem(kContainerBag, 40, kRubbing);
  ASSERT_EQ(Pick(&tool, kContainerBag, 40), 1);
  host.quorel.cursorCalls.clear();
  EXPECT_EQ(Send(MouseMoved, 0, far), 1);
  supplied = 0;
  EXPECT_EQ(host.quorel.PlayCursorQuery(&supplied), 1);
  EXPECT_EQ(supplied, 1);
  // The two entries come from two paths: the mouse move sets the cursor directly ("Set:"), and the
  // cursor query supplies it through the hook ("Hook:").
  EXPECT_EQ(host.quorel.cursorCalls,
            (std::vector<std::string>{"Set:ArmSkillRubbings", "Hook:ArmSkillRubbings"}));
}

// Positions 0 to 5 hold levels 30 to 35, so the lowest is 30. The level 12 item at position 6
// would win if it were counted.
TEST_F(ItemToolsTest, BonusTextIsEmptyWithTheLowestWornLevel) {
  for (int position = 0; position <= 5; ++position) {
    standin::StateBuilder state;
    state.Equip(standin::EquipRecordBuilder().Level(static_cast<int8_t>(30 + position)));
    host.tessen.AddItem(kContainerWorn, position, kMail, state);
  }
  standin::StateBuilder low;
  low.Equip(standin::EquipRecordBuilder().Level(12));
  host.tessen.AddItem(kContainerWorn, 6, kMail, low);  // position 6 is not looked at
  ASSERT_EQ(Lua("t, n = lua_EquipOther_GetBonusText() assert(t == '' and n == 30)"), "");
  // All six positions must be worn: with position 3 empty the level drops to 0, not to the lowest
  // of the other five.
  host.tessen.ContainerAt(kContainerWorn)->ClearCell(3);
  ASSERT_EQ(Lua("t, n = lua_EquipOther_GetBonusText() assert(n == 0)"), "");
}

// The bundled scenario, run by the stand-in host program: its key lines in their order.
TEST(ItemToolsScenario, SplitMenuPanelScissorsAndRubbing) {
  const testing::ProgramRun run = testing::RunProgram(
      std::string(GEARLOOM_HOST_PROGRAM) + " " GEARLOOM_SOURCE_DIR "/scenarios/item-tools.lua");
  ASSERT_EQ(run.status, 0) << run.output;
  const char* const lines[] = {
      "\nui OnOpenWareDlg (78) \"1\"\n",
      ("\nclick 1:5 -> 1\ncursor Restore\n"
       "ui OnOpenEquipSplitDlg (70) \"1, \"Split the rare-grade Ironbark Mail?\"\"\n"
       "note: split question: Split the rare-grade Ironbark Mail?\n"),
      ("\nlua_EquipOther_ConfirmSplit()\nskill data SetUseItemId 37100501\nskill data "
       "SetUseContainer 1\n"
       "skill data SetUseCell 5\nskill data SetUseExtra -1\nposted {2600, 1501} by "),
      "\nlua_EquipOther_SetMode(0) -> 0\nnote: split mode left\n",
      "\nactor 4242 used 0x2361bd5\nmessage 20110 (split tool used)\n",
      "\nmenu of item 30020001 kind 14\n  entry 4000 \"Socket gems\" text 3\n",
      "\nlua_EquipOther_OpenPanel(3)\nplayer Enter:3\nui OnOpenEquipRefineDlg (62) \"1\"\n",
      "\nuse hand on 1:6 -> 1\nmessage 51009 (cut the equipment?)\n",
      // The scissors of bag cell 40 (0x28) on the mail of cell 6; bytes 5 to 7 keep the
      // buffer's 0xcd.
      "\nanswer 51009 1 -> 1\nlock check op 21 type 8: 02 01 28 ff 00 cd cd cd 05 01 ff 06 01 cd",
      "\nuse hand on 1:5 -> 1\nmessage 51006 (rub the equipment?) kind 6 \"Ink Brush/C00\"\n",
      "\ncancel mode -> 1 flag 1\ncursor Set:Normal\n",
      "\nbox 77 button 1\ncursor Set:Normal\n",
      "\nstage 1 value 9\nposted {2600, 1205} by ",
      "\ncheck item 1:5 -> 1\nmessage 20150 (the item would be bound) kind 1 \"30020001\"\n",
      "\nnote: done\n",
  };
  EXPECT_TRUE(testing::HasLinesInOrder(run.output, lines));
}

}  // namespace
}  // namespace gearloom
