// The scissors and rubbing tools: arming, the target checks and their confirmations, and the
// tool message sent through "Wardel" once the confirmation is answered yes.
#include <cstring>
#include <string>
#include <vector>

#include "CaseTrace.h"
#include "ItemToolsFixture.h"
#include "common/HostNames.h"

namespace gearloom {
namespace {

using standin::ItemObject;
using standin::TemplateBuilder;

class SkillTest : public ItemToolsTest {
 protected:
  CEquipSkill& skillTool() { return *tools().Skill(); }
  ItemObject& Scissors(int container = kContainerBag, int cell = 40) {
    return host.tessen.AddItem(container, cell, kScissors);
  }
  ItemObject& Rubbing(int container = kContainerBag, int cell = 41) {
    ItemObject& tool = host.tessen.AddItem(container, cell, kRubbing);
    tool.traits.nameTexts[0] = "first";
    tool.traits.nameTexts[1] = "second";
    return tool;
  }
  // Copies the 13 bytes of the tool message from the last lock check. A check must have been
  // recorded first, since back() on an empty list is undefined.
  std::vector<uint8_t> LastMessage() const {
    const std::vector<uint8_t>& b = host.wardel.checks.back().bytes;
    return std::vector<uint8_t>(b.begin(), b.begin() + 13);
  }
};

TEST_F(SkillTest, ArmingByTheToolsSubtype) {
  ItemObject& scissors = Scissors();
  ItemObject& rubbing = Rubbing(9, 2);
  ItemObject& stone = *static_cast<ItemObject*>(host.tessen.GetItemAt(kContainerBag, 10));
  // An equipment with subtype 47, the subtype SkillStart gives the scissors: the subtype alone
  // must not arm, the kind counts too.
  host.tessen.AddTemplate(TemplateBuilder(kMail + 1, kKindEquipment).Subtype(47));
  ItemObject& wrongKind = host.tessen.AddItem(kContainerBag, 42, kMail + 1);
  EXPECT_EQ(Pick(&scissors, kContainerBag, 40), 1);
  EXPECT_TRUE(tools().IsSkillActive());
  EXPECT_EQ(skillTool().ArmedTool().mode, 1);
  EXPECT_EQ(skillTool().ArmedTool().templateId, kScissors);
  EXPECT_EQ(skillTool().ArmedTool().cell, 40);
  EXPECT_EQ(skillTool().ArmedTool().extra, -1);
  EXPECT_EQ(host.quorel.cursorCalls, std::vector<std::string>{"Set:ArmSkillScissors"});
  EXPECT_EQ(Send(PickCancelled), 0);
  EXPECT_FALSE(tools().IsSkillActive());
  EXPECT_EQ(skillTool().ArmedTool().container, -1);
  // Any container holds a tool.
  EXPECT_EQ(Pick(&rubbing, 9, 2), 1);
  EXPECT_EQ(skillTool().ArmedTool().mode, 2);
  EXPECT_EQ(skillTool().ArmedTool().container, 9);
  // The cell-use hook puts it down and answers 1 only then.
  EXPECT_EQ(host.quorel.PlayCellUse(kContainerBag, 3), 1);
  EXPECT_FALSE(tools().IsSkillActive());
  EXPECT_EQ(host.quorel.PlayCellUse(kContainerBag, 3), 0);
  EXPECT_EQ(Pick(&stone, kContainerBag, 10), 0);
  EXPECT_EQ(Pick(&wrongKind, kContainerBag, 42), 0);
  EXPECT_EQ(Pick(nullptr, kContainerBag, 40), 0);
  // No location in the event: nothing is read.
  EXPECT_EQ(Send(ItemPicked, reinterpret_cast<Param>(&scissors), 0), 0);
  EXPECT_FALSE(tools().IsSkillActive());
}

TEST_F(SkillTest, ScissorsNeedAFullBagTheRubbingToolDoesNot) {
  // Both tools lie in container 9, so clearing the bag leaves them in place and the two answers
  // differ only by the tool.
  ItemObject& scissors = Scissors(9, 1);
  ItemObject& rubbing = Rubbing(9, 2);
  host.tessen.ContainerAt(kContainerBag)->ClearAll();
  EXPECT_EQ(Pick(&scissors, 9, 1), 0);
  EXPECT_EQ(host.oblen.messages, std::vector<int>{20829});
  EXPECT_FALSE(tools().IsSkillActive());
  EXPECT_EQ(Pick(&rubbing, 9, 2), 1);
  EXPECT_TRUE(tools().IsSkillActive());
}

TEST_F(SkillTest, TargetChecks) {
  Mail(kContainerBag, 5, 7);  // carries a skill
  Mail(kContainerBag, 6, 0);  // none
  Mail(kContainerWorn, 2, 7);
  // A result of 1 means the target was accepted and a question asked. The scissors ask through a
  // plain message, 51009, while the rubbing tool asks through a formatted one, 51005 for a mail
  // with a skill and 51006 for one without. Refusals give a plain message too, except over an
  // empty cell.
  const struct {
    const char* what;
    bool scissors;
    int container, cell;
    int result;
    std::vector<int> messages;
    int formatted;  // the formatted confirmation's id, 0 for none
  } kCases[] = {
      {"scissors on a skilled mail", true, 1, 5, 1, {51009}, 0},
      {"scissors on a plain mail", true, 1, 6, 0, {51003}, 0},
      {"scissors on a stone", true, 1, 10, 0, {51004}, 0},
      {"scissors on a worn mail", true, 3, 2, 0, {51008}, 0},
      {"scissors on an empty cell", true, 1, 50, 0, {}, 0},
      {"rubbing a skilled mail", false, 1, 5, 1, {}, 51005},
      {"rubbing a plain mail", false, 1, 6, 1, {}, 51006},
      {"rubbing a stone", false, 1, 10, 0, {51007}, 0},
      {"rubbing a worn mail", false, 3, 2, 0, {51008}, 0},
  };
  ItemObject& scissors = Scissors();
  ItemObject& rubbing = Rubbing();
  for (const auto& c : kCases) {
    CASE_TRACE(c.what);
    host.oblen.messages.clear();
    host.oblen.formatted.clear();
    // The counter runs on over the cases, so each case compares with its own start: an accepted
    // use adds one cancel, a refused one none.
    const int cancels = host.tessen.itemUseCancels;
    if (c.scissors)
      ASSERT_EQ(Pick(&scissors, kContainerBag, 40), 1);
    else
      ASSERT_EQ(Pick(&rubbing, kContainerBag, 41), 1);
    host.quorel.cursorCalls.clear();
    EXPECT_EQ(UseOn(c.container, c.cell), c.result);
    EXPECT_EQ(host.oblen.messages, c.messages);
    EXPECT_EQ(host.quorel.cursorCalls, std::vector<std::string>{"Restore"});
    EXPECT_EQ(host.tessen.itemUseCancels, cancels + c.result);
    ASSERT_EQ(host.oblen.formatted.size(), c.formatted != 0 ? 1u : 0u);
    if (c.formatted != 0) {
      EXPECT_EQ(host.oblen.formatted[0].kind, 6);
      EXPECT_EQ(host.oblen.formatted[0].id, c.formatted);
      EXPECT_EQ(host.oblen.formatted[0].text, "secondfirst/C00");  // second text first
    }
    EXPECT_TRUE(tools().IsSkillActive());  // the host's own cancel puts the tool down
  }
  // Only the first scissors case was accepted, so the record still holds tool 1:40 and target 1:5.
  // The refused targets after it, such as 1:6 and 3:2, did not overwrite it, and the rubbing tool
  // has a record of its own.
  const skill::PendingUse& p = skill::g_pending.scissors;
  EXPECT_EQ((std::vector<int>{p.toolContainer, p.toolCell, p.toolExtra, p.targetContainer,
                              p.targetCell, p.targetExtra}),
            (std::vector<int>{1, 40, -1, 1, 5, -1}));
}

TEST_F(SkillTest, TargetingWhileBlockedOrWithoutHosts) {
  Mail(kContainerBag, 5, 7);
  ItemObject& scissors = Scissors();
  ASSERT_EQ(Pick(&scissors, kContainerBag, 40), 1);
  host.actors.blocked = true;
  host.quorel.cursorCalls.clear();
  EXPECT_EQ(UseOn(kContainerBag, 5), 0);
  EXPECT_EQ(host.oblen.messages, std::vector<int>{51025});
  EXPECT_TRUE(host.quorel.cursorCalls.empty());
  host.actors.blocked = false;
  other::g_shared.messages = nullptr;
  EXPECT_EQ(UseOn(kContainerBag, 5), 0);
  EXPECT_EQ(host.oblen.messages, std::vector<int>{51025});
  // Not armed, or no location: nothing.
  other::g_shared.messages = &host.oblen;
  ASSERT_EQ(Send(PickCancelled), 0);
  EXPECT_EQ(UseOn(kContainerBag, 5), 0);
  ASSERT_EQ(Pick(&scissors, kContainerBag, 40), 1);
  EXPECT_EQ(Send(ItemUsedOnTarget, reinterpret_cast<Param>(&scissors), 0,
                 reinterpret_cast<Param>(host.tessen.GetItemAt(1, 5)), 0),
            0);
}

TEST_F(SkillTest, RubbingToolTextsAreCutAtTheirLastByte) {
  Mail(kContainerBag, 6, 0);
  ItemObject& rubbing = Rubbing();
  rubbing.traits.nameTextsFill = true;
  ASSERT_EQ(Pick(&rubbing, kContainerBag, 41), 1);
  EXPECT_EQ(UseOn(kContainerBag, 6), 1);
  ASSERT_EQ(host.oblen.formatted.size(), 1u);
  // Both strings are 32 characters long, five times "second" plus "se" and six times "first" plus
  // "fi". The last of the 32 is dropped from each, so the confirmation text is 31 + 31 + 4 = 66
  // characters.
  const std::string second = "secondsecondsecondsecondsecondse";
  const std::string first = "firstfirstfirstfirstfirstfirstfi";
  EXPECT_EQ(host.oblen.formatted[0].text, second.substr(0, 31) + first.substr(0, 31) + "/C00");
  // A tool that is gone from its cell refuses silently.
  host.tessen.ContainerAt(kContainerBag)->ClearCell(41);
  host.oblen.formatted.clear();
  EXPECT_EQ(UseOn(kContainerBag, 6), 0);
  EXPECT_TRUE(host.oblen.formatted.empty());
  EXPECT_TRUE(host.oblen.messages.empty());
}

TEST_F(SkillTest, AnsweredYesTheToolMessageGoesThroughTheLock) {
  Mail(kContainerBag, 5, 7);
  Mail(kContainerBag, 6, 0);
  // The container goes into the message as a code, not as its number: 1 stays 1, 3 becomes 30, 8
  // becomes 33 and 9 becomes 36. The target cell picks the rubbing tool's question: cell 5 has a
  // skill and gives 51005, cell 6 has none and gives 51006.
  const struct {
    const char* what;
    bool scissors;
    int toolContainer, toolCell, targetCell, message;
    uint8_t code;
  } kCases[] = {
      {"scissors from the bag", true, 1, 40, 5, 51009, 1},
      {"scissors from container 9", true, 9, 3, 5, 51009, 36},
      {"rubbing from container 8", false, 8, 4, 6, 51006, 33},
      {"rubbing from the worn equipment", false, 3, 7, 5, 51005, 30},
  };
  for (const auto& c : kCases) {
    CASE_TRACE(c.what);
    host.tessen.ContainerAt(c.toolContainer)->ClearCell(c.toolCell);
    ItemObject& tool =
        c.scissors ? Scissors(c.toolContainer, c.toolCell) : Rubbing(c.toolContainer, c.toolCell);
    // Fills the buffer with a known value, so bytes the tool does not write stand out as 0xAB in
    // the message.
    host.requestBuffer.Fill(0xAB);
    host.wardel.checks.clear();
    ASSERT_EQ(Pick(&tool, c.toolContainer, c.toolCell), 1);
    ASSERT_EQ(UseOn(kContainerBag, c.targetCell), 1);
    EXPECT_TRUE(host.wardel.checks.empty());  // nothing before the answer
    EXPECT_EQ(Answer(c.message, 1), 1);
    ASSERT_EQ(host.wardel.checks.size(), 1u);
    const standin::LockCheck& check = host.wardel.checks[0];
    EXPECT_EQ(check.op, 21);
    EXPECT_EQ(check.type, 8);
    EXPECT_EQ(check.one, 1);
    EXPECT_EQ(check.value, -1);
    EXPECT_EQ(check.last, -1);
    const uint8_t cell = static_cast<uint8_t>(c.toolCell),
                  target = static_cast<uint8_t>(c.targetCell);
    // For the scissors in container 9, cell 3, aimed at bag cell 5, this reads 02 24 03 ff 00 ab
    // ab ab 05 01 ff 05 01. Byte 1 is the container code, byte 2 the tool's cell and byte 11 the
    // target's cell. Bytes 5 to 7 are left alone by this tool.
    EXPECT_EQ(LastMessage(), (std::vector<uint8_t>{2, c.code, cell, 0xFF, 0, 0xAB, 0xAB, 0xAB, 5, 1,
                                                   0xFF, target, 1}));
    const skill::PendingUse& p = c.scissors ? skill::g_pending.scissors : skill::g_pending.rubbing;
    // After the send the record holds the code, 36 for container 9, in place of the container
    // number.
    EXPECT_EQ(p.toolContainer, c.code);  // stored back
    EXPECT_EQ(p.targetContainer, 1);
    Send(PickCancelled);
  }
}

// The answers send only while their confirmation is awaited; an answer ends its own wait.
TEST_F(SkillTest, AnAnswerWithoutItsConfirmationSendsNothing) {
  Mail(kContainerBag, 5, 7);
  EXPECT_EQ(Answer(51009, 1), 1);  // nothing chosen yet: no message of -1 values
  EXPECT_EQ(Answer(51005, 1), 1);
  EXPECT_EQ(Answer(51006, 1), 1);
  EXPECT_EQ(Answer(51010, 1), 0);
  EXPECT_TRUE(host.wardel.checks.empty());
  ItemObject& scissors = Scissors();
  ASSERT_EQ(Pick(&scissors, kContainerBag, 40), 1);
  ASSERT_EQ(UseOn(kContainerBag, 5), 1);
  EXPECT_EQ(Answer(51009, 0), 1);  // no: consumed, nothing sent, the wait over
  EXPECT_EQ(Answer(51009, 1), 1);
  EXPECT_TRUE(host.wardel.checks.empty());
  ASSERT_EQ(UseOn(kContainerBag, 5), 1);
  EXPECT_EQ(Answer(51006, 0), 1);  // the rubbing tool's question: this wait goes on
  EXPECT_TRUE(host.wardel.checks.empty());
  EXPECT_EQ(Answer(51009, 1), 1);
  EXPECT_EQ(Answer(51009, 1), 1);  // a repeat
  EXPECT_EQ(host.wardel.checks.size(), 1u);
  // The record keeps its values.
  EXPECT_EQ(skill::g_pending.scissors.targetCell, 5);
}

// Both tools' questions open at once: a late answer to one leaves the other's wait as it was.
TEST_F(SkillTest, EachQuestionWaitsForItsOwnAnswer) {
  Mail(kContainerBag, 5, 7);
  Mail(kContainerBag, 6, 0);
  const struct {
    const char* what;
    int late, awaited;  // the answer "no" that comes late, then the "yes" that sends
    uint8_t target;
  } kCases[] = {
      {"the scissors' no, the rubbing tool's yes", 51009, 51006, 6},
      {"the rubbing tool's no, the scissors' yes", 51006, 51009, 5},
  };
  for (const auto& c : kCases) {
    CASE_TRACE(c.what);
    skill::g_pending = skill::Pending{};
    host.wardel.checks.clear();
    ItemObject& scissors = Scissors();
    ASSERT_EQ(Pick(&scissors, kContainerBag, 40), 1);
    ASSERT_EQ(UseOn(kContainerBag, 5), 1);  // 51009
    Send(PickCancelled);
    ItemObject& rubbing = Rubbing();
    ASSERT_EQ(Pick(&rubbing, kContainerBag, 41), 1);
    ASSERT_EQ(UseOn(kContainerBag, 6), 1);  // 51006
    Send(PickCancelled);
    EXPECT_EQ(Answer(c.late, 0), 1);
    EXPECT_TRUE(host.wardel.checks.empty());
    EXPECT_EQ(Answer(c.awaited, 1), 1);
    ASSERT_EQ(host.wardel.checks.size(), 1u);
    EXPECT_EQ(LastMessage()[11], c.target);
  }
}

TEST_F(SkillTest, BlockedAtSendingShowsTheMessageAndSendsNothing) {
  Mail(kContainerBag, 5, 7);
  ItemObject& scissors = Scissors();
  ASSERT_EQ(Pick(&scissors, kContainerBag, 40), 1);
  ASSERT_EQ(UseOn(kContainerBag, 5), 1);
  host.actors.blocked = true;
  // Drops the 51009 of the use, so the 51025 seen next comes from the answer. The block is checked
  // again at sending, and the answer is still consumed with 1.
  host.oblen.messages.clear();
  EXPECT_EQ(Answer(51009, 1), 1);
  EXPECT_EQ(host.oblen.messages, std::vector<int>{51025});
  EXPECT_TRUE(host.wardel.checks.empty());
}

// Uses no fixture, because the actor host has to be left out before the module is brought up. The
// two globals outlive a test, so they are reset here by hand.
TEST(SkillStart, WithoutTheActorHostNoTargetIsChosenAndNothingIsSent) {
  other::g_shared = other::Shared{};
  skill::g_pending = skill::Pending{};
  standin::Host host;
  host.Leave(hostname::kActorHostText);
  host.tessen.AddTemplate(TemplateBuilder(kScissors, kKindConsumable).Subtype(47));
  host.tessen.AddTemplate(TemplateBuilder(kMail, kKindEquipment));
  ItemObject& scissors = host.tessen.AddItem(kContainerBag, 40, kScissors);
  host.tessen.AddItem(kContainerBag, 5, kMail);
  IModule* module = host.BringUp(CreateEquipOther, "EquipOther");
  // The events carry a location as a pointer to two 32-bit values, container then cell, so both
  // arrays must live until the calls return.
  const std::array<int32_t, 2> from{kContainerBag, 40}, to{kContainerBag, 5};
  EXPECT_EQ(
      standin::SendEvent(module, ItemPicked.event, ItemPicked.sub,
                         reinterpret_cast<Param>(&scissors), reinterpret_cast<Param>(from.data())),
      1);
  EXPECT_EQ(standin::SendEvent(module, ItemUsedOnTarget.event, ItemUsedOnTarget.sub, 0, 0, 0,
                               reinterpret_cast<Param>(to.data())),
            0);
  EXPECT_TRUE(host.oblen.messages.empty());
  // The answer is consumed like the others, but the refused use left no question waiting, so
  // nothing is sent.
  EXPECT_EQ(standin::SendEvent(module, MessageAnswered.event, MessageAnswered.sub, 51009, 1), 1);
  EXPECT_TRUE(host.wardel.checks.empty());
}

}  // namespace
}  // namespace gearloom
