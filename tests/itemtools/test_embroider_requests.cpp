// Fashion embroidery: the eight operations' bytes and paths, the two open-hole searches with
// the confirmation box, the replies, the script functions around them, the mended faults and
// the bundled scenario.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "CaseTrace.h"
#include "EmbroiderFixture.h"
#include "HostSupport.h"
#include "TestSupport.h"
#include "common/HostNames.h"
#include "scenario/Scenario.h"

namespace gearloom {
namespace testing {
namespace {

using namespace embroider;

// Decimal 33. In hex it matches the byte that follows 1, 0xFF in the expected requests. Tests that
// need a second fashion put it in cell 40.
constexpr int kFashionCell = 0x21;

// Shuttles are added by each test.
class EmbroiderRequestTest : public EmbroiderFixture {
 protected:
  // The last argument marks a bound stack. Thread and the clear tool each have an unbound stack in
  // a lower cell and a bound one in a higher cell, so a request naming cell 9 or 14 shows that
  // bound stacks win over bag order. The cut tool has just one unbound stack, in cell 16.
  void AddStock() {
    AddTool(5, kThreadId, 3);
    AddTool(9, kThreadId, 1, 1);
    AddTool(12, kClearToolId, 1);
    AddTool(14, kClearToolId, 2, 1);
    AddTool(16, kCutToolId, 1);
  }
  // The fashion of cell 0x21 placed in a mode opened by its service.
  void Place(int service, int bound = 0, const std::vector<Hole>& holes = {}) {
    // The item has to be in the bag before its cell can be used, and the dialog has to be open for
    // that use to place it.
    AddFashion(kFashionCell, holes, bound);
    Open(service);
    // A failed ASSERT leaves this helper but not the test that called it, so the failures that
    // follow in such a test may only be consequences of this one.
    ASSERT_EQ(host.quorel.PlayCellUse(kContainerBag, kFashionCell), 1);
  }
  // The tool of `toolCell` applied to the fashion of 0x21.
  int Apply(int toolCell) { return ApplyTool(toolCell, kFashionCell); }
  // Reads the most recent send. The test must already have caused one, and n must not exceed the
  // size of its bytes, because neither is checked here.
  std::vector<uint8_t> SentBuffer(size_t n) const {
    const std::vector<uint8_t>& b = host.requestBuffer.sends.back().bytes;
    return std::vector<uint8_t>(b.begin(), b.begin() + n);
  }
};

TEST_F(EmbroiderRequestTest, ServiceRequestsNameTheFashionTheHoleAndTheFirstBoundMaterial) {
  AddStock();
  Place(107);
  int service = 0;
  ASSERT_EQ(Lua("lua_EquipEmbroider_Embroider(1)"), "");
  // Operation 19, the fashion as 1, 0xFF, 0x21, 1, then hole 1, then the thread in the same
  // four-byte form. Cell 9 holds the bound thread, chosen although cell 5 comes first in the bag.
  EXPECT_EQ(LastRequest(&service), Payload({19, 1, 0xFF, 0x21, 1, 1, 1, 0xFF, 9, 1}));
  EXPECT_EQ(service, 107);
  // A hole given as 2.9 is hole 2.
  ASSERT_EQ(Lua("lua_EquipEmbroider_ReEmbroider(2.9)"), "");
  // Re-embroidering spends two materials: after hole 2 come the bound thread of cell 9 and the
  // bound clear tool of cell 14.
  EXPECT_EQ(LastRequest(&service),
            Payload({23, 1, 0xFF, 0x21, 1, 2, 1, 0xFF, 9, 1, 1, 0xFF, 14, 1}));
  EXPECT_EQ(service, 107);
  // The hole is kept as soon as the request goes out, because the confirmation below takes no hole
  // argument and reads it from here.
  EXPECT_EQ(D().pending.hole, 2);
  // Only choice 1 becomes decision 2; both 0 and 2 become 1.
  const struct {
    const char* choice;
    uint8_t decision;
  } choices[] = {{"1", 2}, {"0", 1}, {"2", 1}};
  for (const auto& c : choices) {
    CASE_TRACE(c.choice);
    ASSERT_EQ(Lua(std::string("lua_EquipEmbroider_ConfirmReEmbroider(") + c.choice + ")"), "");
    // Sending a decision does not drop the pending hole, which is why three confirmations in a row
    // can all name hole 2.
    EXPECT_EQ(LastRequest(&service), Payload({24, 1, 0xFF, 0x21, 1, 2, c.decision}));
    EXPECT_EQ(service, 107);
  }
  // Holes are unsigned: -1 and 3 are refused, as is a missing or extra argument.
  const size_t sent = requests.requests.size();
  // The valid holes are 0 to 2. The expression -0.5 - 1 gives -1.5, a fraction below zero, and
  // 4294967296 is 2 to the 32nd, which would turn into hole 0 if it were cut to 32 bits. Split has
  // correct arguments but belongs to another mode.
  for (const char* call :
       {"lua_EquipEmbroider_Embroider(-1)", "lua_EquipEmbroider_Embroider(3)",
        "lua_EquipEmbroider_ReEmbroider(-0.5 - 1)", "lua_EquipEmbroider_OpenHole(3)",
        "lua_EquipEmbroider_Embroider()", "lua_EquipEmbroider_Embroider(1, 2)",
        "lua_EquipEmbroider_Split()", "lua_EquipEmbroider_ClearHole(4294967296)"}) {
    CASE_TRACE(call);
    ASSERT_EQ(Lua(call), "");
  }
  EXPECT_EQ(requests.requests.size(), sent);
  // Clearing a hole goes through the lock check and not through the request list, so an unchanged
  // request count would not be enough to show that ClearHole was refused.
  EXPECT_TRUE(host.wardel.checks.empty());
  EXPECT_TRUE(Messages().empty());
  // With the pending hole dropped, the same confirmation that worked above has nothing to refer to
  // and sends nothing.
  ASSERT_EQ(Lua("lua_EquipEmbroider_ResetPending()"), "");
  ASSERT_EQ(Lua("lua_EquipEmbroider_ConfirmReEmbroider(1)"), "");
  EXPECT_EQ(requests.requests.size(), sent);
}

TEST_F(EmbroiderRequestTest, SplitGoesToServiceOneHundredFiveOnlyInModeZero) {
  Open(105);
  ASSERT_EQ(Lua("lua_EquipEmbroider_Split()"), "");
  // The mode is right but no fashion is placed, so the player is told. In a wrong mode, as in the
  // previous test, Split stays silent.
  EXPECT_EQ(Messages(), std::vector<int>{55185});
  EXPECT_TRUE(requests.requests.empty());
  AddFashion(kFashionCell);
  ASSERT_EQ(host.quorel.PlayCellUse(kContainerBag, kFashionCell), 1);
  ASSERT_EQ(Lua("lua_EquipEmbroider_Split()"), "");
  int service = 0;
  // Operation 17 and the fashion, followed by a zero; a split names no hole and no material.
  EXPECT_EQ(LastRequest(&service), Payload({17, 1, 0xFF, 0x21, 1, 0}));
  EXPECT_EQ(service, 105);
  Open(106);
  ASSERT_EQ(Lua("lua_EquipEmbroider_Split()"), "");
  // Still the single request from mode 0; the call made under service 106 added none.
  EXPECT_EQ(requests.requests.size(), 1u);
}

TEST_F(EmbroiderRequestTest, ClearAndCutGoThroughTheLockCheckAndRubbingStraightOut) {
  AddStock();
  Place(107);
  host.requestBuffer.Fill(0xAA);  // what the buffer held before stays past byte 9
  ASSERT_EQ(Lua("lua_EquipEmbroider_ClearHole(0)"), "");
  ASSERT_EQ(host.wardel.checks.size(), 1u);
  // This refers to an element inside the host's list, so it is read in full before the next call
  // adds another check.
  const standin::LockCheck& clear = host.wardel.checks[0];
  EXPECT_EQ(clear.op, 40);
  EXPECT_EQ(clear.type, 22);
  EXPECT_TRUE(clear.hadBuffer);
  EXPECT_EQ(clear.one, 1);
  EXPECT_EQ(clear.value, -1);
  EXPECT_EQ(clear.last, -1);
  // Ten bytes are written: operation 20, the fashion, hole 0 and the bound clear tool of cell 14.
  // The eleventh is still the 0xAA filled in above, which shows that the rest of the buffer is
  // left alone.
  EXPECT_EQ(std::vector<uint8_t>(clear.bytes.begin(), clear.bytes.begin() + 11),
            (std::vector<uint8_t>{20, 1, 0xFF, 0x21, 1, 0, 1, 0xFF, 14, 1, 0xAA}));
  ASSERT_EQ(Lua("lua_EquipEmbroider_CutHole(2)"), "");
  EXPECT_EQ(host.wardel.checks.back().op, 39);
  EXPECT_EQ(SentBuffer(11), (std::vector<uint8_t>{21, 1, 0xFF, 0x21, 1, 2, 1, 0xFF, 16, 1, 0xAA}));
  // The send records which lock check released it: 39 for a cut, where clearing has 40. Nothing
  // goes through the ordinary request list.
  EXPECT_EQ(host.requestBuffer.sends.back().lockOp, 39);
  EXPECT_TRUE(requests.requests.empty());
  // Without a rubbing item applied there is nothing to rub with.
  ASSERT_EQ(Lua("lua_EquipEmbroider_Rub(1)"), "");
  // The two sends are the clear and the cut, so the rubbing call added none.
  EXPECT_EQ(host.requestBuffer.sends.size(), 2u);

  // An applied tool is used as it is, without a search.
  ASSERT_EQ(Lua("lua_EquipEmbroider_SetMode(-1)"), "");
  // An unbound tool, while the bound one in cell 14 is still in the bag. A search would pick cell
  // 14, so cell 20 in the request shows that the applied tool was taken directly.
  AddTool(20, kClearToolId, 1);
  ASSERT_EQ(Apply(20), 1);
  ASSERT_EQ(Lua("lua_EquipEmbroider_ClearHole(1)"), "");
  EXPECT_EQ(SentBuffer(10), (std::vector<uint8_t>{20, 1, 0xFF, 0x21, 1, 1, 1, 0xFF, 20, 1}));

  ASSERT_EQ(Lua("lua_EquipEmbroider_SetMode(-1)"), "");
  AddRubbing(22, 5, 70);
  ASSERT_EQ(Apply(22), 1);
  // Counted before the rubbing so that the unchanged number proves it skips the lock check; the
  // lockOp of -1 on the send says the same.
  const size_t checks = host.wardel.checks.size();
  ASSERT_EQ(Lua("lua_EquipEmbroider_Rub(1)"), "");
  EXPECT_EQ(host.wardel.checks.size(), checks);
  const standin::BufferSend& rub = host.requestBuffer.sends.back();
  EXPECT_EQ(rub.type, 22);
  EXPECT_EQ(rub.size, 10000);
  EXPECT_EQ(rub.lockOp, -1);
  // The first 22 is the operation and the second is the bag cell of the rubbing item; the two are
  // equal by coincidence.
  EXPECT_EQ(SentBuffer(11), (std::vector<uint8_t>{22, 1, 0xFF, 0x21, 1, 1, 1, 0xFF, 22, 1, 0xAA}));
}

TEST_F(EmbroiderRequestTest, AnEmptyBagShowsWhichMaterialIsMissing) {
  Place(107);
  const struct {
    const char* call;
    std::vector<int> messages;
  } cases[] = {
      {"lua_EquipEmbroider_Embroider(0)", {55182}}, {"lua_EquipEmbroider_ReEmbroider(0)", {55182}},
      {"lua_EquipEmbroider_ClearHole(0)", {55183}}, {"lua_EquipEmbroider_CutHole(0)", {55184}},
      {"lua_EquipEmbroider_OpenHole(0)", {55179}},
  };
  // The messages are cleared for each call, so the exact list also shows that one missing material
  // gives one message. ReEmbroider lacks both of its materials here and reports the thread, which
  // is looked for first.
  for (const auto& c : cases) {
    CASE_TRACE(c.call);
    host.oblen.messages.clear();
    ASSERT_EQ(Lua(c.call), "");
    EXPECT_EQ(Messages(), c.messages);
  }
  // With thread in the bag the search gets past the first material and stops at the clear tool, so
  // the message changes from 55182 to 55183.
  AddTool(5, kThreadId, 1);
  host.oblen.messages.clear();
  ASSERT_EQ(Lua("lua_EquipEmbroider_ReEmbroider(0)"), "");
  EXPECT_EQ(Messages(), std::vector<int>{55183});
  // A re-embroidery that was not sent must leave no pending hole, or a later confirmation could
  // name it.
  EXPECT_EQ(D().pending.hole, -1);
  EXPECT_TRUE(requests.requests.empty());
  EXPECT_TRUE(host.wardel.checks.empty());
}

TEST_F(EmbroiderRequestTest, ABoundFashionOpensAHoleWithAnyShuttleWithoutAsking) {
  AddTool(3, kShuttleId, 1);
  AddTool(7, kShuttleId, 1, 1);
  Place(106, 1);
  ASSERT_EQ(Lua("lua_EquipEmbroider_OpenHole(1)"), "");
  int service = 0;
  // After hole 1 comes the number of stacks, 2 followed by a zero byte, and then each stack with
  // the units taken from it: one from cell 3 and one from cell 7.
  EXPECT_EQ(LastRequest(&service),
            Payload({18, 1, 0xFF, 0x21, 1, 1, 2, 0, 1, 0xFF, 3, 1, 1, 0xFF, 7, 1}));
  EXPECT_EQ(service, 106);
  // A bound fashion goes straight to the mode 2 search, which counts bound and unbound shuttles
  // together, so there is one search and no box. Hole 1 needs two units.
  ASSERT_EQ(host.tessen.materialSearches.size(), 1u);
  const auto& search = host.tessen.materialSearches[0];
  EXPECT_EQ(search.itemClass, 58);
  EXPECT_EQ(search.subtype, 210);
  EXPECT_EQ(search.need, 2);
  EXPECT_EQ(search.mode, 2);
  EXPECT_TRUE(host.quorel.messageBoxes.empty());
  // Hole 2 takes six.
  ASSERT_EQ(Lua("lua_EquipEmbroider_OpenHole(2)"), "");
  // The bag holds two shuttles against a need of six. The shortage is reported without a box,
  // since agreeing to bound ones would not help.
  EXPECT_EQ(Messages(), std::vector<int>{55179});
  EXPECT_EQ(requests.requests.size(), 1u);
  EXPECT_TRUE(host.quorel.messageBoxes.empty());
}

TEST_F(EmbroiderRequestTest, AnUnboundFashionAsksBeforeBoundShuttlesAreUsed) {
  AddTool(3, kShuttleId, 5);
  AddTool(7, kShuttleId, 3, 1);
  Place(106);
  ASSERT_EQ(Lua("lua_EquipEmbroider_OpenHole(0)"), "");  // one unbound shuttle is enough
  EXPECT_EQ(LastRequest(), Payload({18, 1, 0xFF, 0x21, 1, 0, 1, 0, 1, 0xFF, 3, 1}));
  // Hole 0 needs one unit and cell 3 has five unbound, so the mode 1 search is enough and the
  // bound stack is not touched.
  EXPECT_EQ(host.tessen.materialSearches.back().mode, 1);

  ASSERT_EQ(Lua("lua_EquipEmbroider_OpenHole(2)"), "");
  // Still the request for hole 0. The one for hole 2 is held back until the box is answered.
  EXPECT_EQ(requests.requests.size(), 1u);
  // One search for hole 0 and two for hole 2: the five unbound shuttles fall short of six, so a
  // second search in mode 2 adds the bound ones.
  ASSERT_EQ(host.tessen.materialSearches.size(), 3u);
  EXPECT_EQ(host.tessen.materialSearches[1].mode, 1);
  EXPECT_EQ(host.tessen.materialSearches[2].mode, 2);
  // The second search starts from empty lists, not from what the short one left in them.
  EXPECT_EQ(host.tessen.materialSearches[2].cellsGiven, 0);
  EXPECT_EQ(host.tessen.materialSearches[2].countsGiven, 0);
  ASSERT_EQ(host.quorel.messageBoxes.size(), 1u);
  const standin::MessageBox& box = host.quorel.messageBoxes[0];
  EXPECT_EQ(box.text,
            "\xca\xb9\xd3\xc3\xc1\xcb\xd2\xd1\xb0\xf3\xb6\xa8\xb5\xc4\xd6\xaf\xc5\xae\xcb\xf3\xa3"
            "\xac\xca\xb9\xd3\xc3\xba\xf3\xca\xb1\xd7\xb0\xbd\xab\xbb\xe1/C27\xd3\xeb\xbd\xc7\xc9"
            "\xab\xb0\xf3\xb6\xa8/C00\xa3\xac\xca\xc7\xb7\xf1\xc8\xb7\xc8\xcf\xca\xb9\xd3\xc3\xa3"
            "\xbf");
  EXPECT_EQ(box.caption, "\xcc\xe1\xca\xbe");
  EXPECT_EQ(box.style, 1);
  EXPECT_EQ(box.value, 33);
  EXPECT_EQ(box.boxId, 33);
  EXPECT_EQ(box.title, "Check Message");

  // Other answers send nothing; the first button sends what the bound search found.
  EXPECT_EQ(host.quorel.PlayMessageBoxClosed(1, 2, 33), 0);
  EXPECT_EQ(host.quorel.PlayMessageBoxClosed(4, 1, 33), 0);
  EXPECT_EQ(host.quorel.PlayMessageBoxClosed(1, 1, 23), 0);
  EXPECT_EQ(requests.requests.size(), 1u);
  EXPECT_EQ(host.quorel.PlayMessageBoxClosed(1, 1, 33), 1);
  int service = 0;
  // The 2 after the hole counts stacks, not units. Cell 3 gives all five of its shuttles and cell
  // 7 gives one of its three, which makes the six that hole 2 needs.
  EXPECT_EQ(LastRequest(&service),
            Payload({18, 1, 0xFF, 0x21, 1, 2, 2, 0, 1, 0xFF, 3, 5, 1, 0xFF, 7, 1}));
  EXPECT_EQ(service, 106);
}

TEST_F(EmbroiderRequestTest, TheBoxSendsNothingOnceItsFashionIsNoLongerPlaced) {
  // Six bound shuttles and no unbound ones: enough for hole 2, but not without asking, so the box
  // appears.
  AddTool(7, kShuttleId, 6, 1);
  AddFashion(40);
  Place(106);
  ASSERT_EQ(Lua("lua_EquipEmbroider_OpenHole(2)"), "");
  ASSERT_EQ(host.quorel.messageBoxes.size(), 1u);
  // Another fashion placed meanwhile: the request was built for the first one.
  ASSERT_EQ(host.quorel.PlayCellUse(kContainerBag, 40), 1);
  EXPECT_EQ(host.quorel.PlayMessageBoxClosed(1, 1, 33), 0);
  // Now the first fashion is put back and released, so the box is answered with no fashion placed
  // at all, where before it was answered with a different one.
  ASSERT_EQ(host.quorel.PlayCellUse(kContainerBag, kFashionCell), 1);
  ASSERT_EQ(Lua("lua_EquipEmbroider_ReleaseFashion()"), "");
  EXPECT_EQ(host.quorel.PlayMessageBoxClosed(1, 1, 33), 0);
  EXPECT_TRUE(requests.requests.empty());
}

// A request goes out once: a second yes, or a box answered after the request went out
// without it, sends nothing more.
TEST_F(EmbroiderRequestTest, TheKeptRequestIsSentOnce) {
  const struct {
    const char* what;
    const char* between;  // after the box is shown, before it is accepted
    size_t sentBefore;
  } kCases[] = {
      {"a second yes", "", 1},
      {"a request sent without the box", "lua_EquipEmbroider_OpenHole(0)", 1},
  };
  // The fixture lives through both rounds, so requests, boxes and the bag are emptied first;
  // otherwise the counts below would include the previous round.
  for (const auto& c : kCases) {
    CASE_TRACE(c.what);
    requests.requests.clear();
    host.quorel.messageBoxes.clear();
    bag->ClearAll();
    // One unbound and five bound make exactly the six for hole 2, with the box. The single unbound
    // one also covers hole 0 without a box, which the second case relies on.
    AddTool(3, kShuttleId, 1);
    AddTool(7, kShuttleId, 5, 1);
    Place(106);
    ASSERT_EQ(Lua("lua_EquipEmbroider_OpenHole(2)"), "");
    ASSERT_EQ(host.quorel.messageBoxes.size(), 1u);
    if (c.between[0] != '\0') {
      ASSERT_EQ(Lua(c.between), "");
    } else {
      EXPECT_EQ(host.quorel.PlayMessageBoxClosed(1, 1, 33), 1);
    }
    EXPECT_EQ(requests.requests.size(), c.sentBefore);
    // In the first case the earlier yes used up the kept request; in the second the request for
    // hole 0 replaced or dropped it. Either way this yes is not taken.
    EXPECT_EQ(host.quorel.PlayMessageBoxClosed(1, 1, 33), 0);
    EXPECT_EQ(requests.requests.size(), c.sentBefore);
    ASSERT_EQ(Lua("lua_EquipEmbroider_ReleaseFashion(); lua_EquipEmbroider_SetMode(-1)"), "");
  }
}

TEST_F(EmbroiderRequestTest, ABoxNeverAskedForSendsNothing) {
  // There are enough bound shuttles for hole 2, but OpenHole is not called, so no request is kept
  // and a yes for box 33 finds nothing to send.
  AddTool(7, kShuttleId, 6, 1);
  AddFashion(40);
  Place(106);
  ASSERT_EQ(host.quorel.PlayCellUse(kContainerBag, 40), 1);
  EXPECT_EQ(host.quorel.PlayMessageBoxClosed(1, 1, 33), 0);
  EXPECT_TRUE(requests.requests.empty());
}

TEST_F(EmbroiderRequestTest, EachSuccessfulReplyShowsItsMessageAndUpdatesTheDialog) {
  AddStock();
  Place(107, 0, {{0, 2, 21, 5}});
  // Both frames start at a value that no reply sets, so the 0 and -1 below must come from the
  // reply: embroidering restarts the animation of cell 4 and stops that of cell 5.
  ASSERT_EQ(Lua("lua_EquipEmbroider_SetAnimFrames(3, 3)"), "");
  EXPECT_EQ(Reply(19), 0);
  EXPECT_EQ(Messages().back(), 55164);
  EXPECT_EQ(D().cell4Frame, 0);
  EXPECT_EQ(D().cell5Frame, -1);
  EXPECT_EQ(Texts(494).back(), "1");
  EXPECT_EQ(GridTemplate(1), 20721010);

  // Re-embroider: the attribute at reply byte 3, the value at bytes 5 and 6; no message.
  ASSERT_EQ(Lua("lua_EquipEmbroider_ReEmbroider(1)"), "");
  const size_t messages = Messages().size();
  // The given bytes start at reply byte 3. 62 is the attribute, 0xEE is a filler that must not
  // leak into it, and 0x2C, 0x01 is the value, low byte first: 0x012C is 300.
  EXPECT_EQ(Reply(23, 0, {62, 0xEE, 0x2C, 0x01}), 0);
  EXPECT_EQ(Messages().size(), messages);
  EXPECT_EQ(D().pending.attr, 62);
  EXPECT_EQ(D().pending.value, 300);
  EXPECT_EQ(D().cell4Frame, 0);
  EXPECT_EQ(D().cell5Frame, 0);
  const char* keys[] = {"nHoleIndex", "nAttr", "nValue"};
  // The reply carries no hole. The 1 comes from the ReEmbroider call above, joined here with the
  // attribute and value of the reply.
  EXPECT_EQ(LuaValue("lua_EquipEmbroider_GetPendingResult()", keys, 3), "{1,62,300}");
  EXPECT_EQ(Reply(24), 0);
  EXPECT_EQ(Messages().back(), 55168);
  EXPECT_EQ(D().pending.hole, -1);
  EXPECT_EQ(D().pending.attr, -1);
  EXPECT_EQ(LuaValue("lua_EquipEmbroider_GetPendingResult()", keys, 3), "nil");

  // No hole was requested in this test. The reply is acted on by its operation alone and does not
  // need a matching request.
  EXPECT_EQ(Reply(18), 0);
  EXPECT_EQ(Messages().back(), 55163);
  EXPECT_EQ(Texts(493).back(), "1");

  // Clear and cut give the applied tool back; rubbing keeps everything placed.
  ASSERT_EQ(Lua("lua_EquipEmbroider_SetMode(-1)"), "");
  ASSERT_EQ(Apply(12), 1);
  EXPECT_EQ(Reply(20), 0);
  EXPECT_EQ(Messages().back(), 55165);
  EXPECT_EQ(D().secondCell.Cell(), -1);
  EXPECT_EQ(bag->Mark(12), 0);
  EXPECT_EQ(Texts(495).back(), "");
  // The previous reply already gave the tool back, so this one runs with no tool applied; the
  // message and the panel event still come.
  EXPECT_EQ(Reply(21), 0);
  EXPECT_EQ(Messages().back(), 55166);
  EXPECT_EQ(Texts(496).back(), "");
  ASSERT_EQ(Lua("lua_EquipEmbroider_SetMode(-1)"), "");
  AddRubbing(22, 6, 1);
  ASSERT_EQ(Apply(22), 1);
  EXPECT_EQ(Reply(22), 0);
  EXPECT_EQ(Messages().back(), 55167);
  EXPECT_EQ(Texts(490).back(), "5,0");
  // The rubbing item stays applied and its mode stays open, so the player can rub again without
  // picking the item up anew.
  EXPECT_EQ(D().mode, 5);
  EXPECT_EQ(D().secondCell.Cell(), 22);
  EXPECT_EQ(D().fashionCell.Cell(), kFashionCell);

  // The split empties cells 0 and 6 and gives the fashion back.
  Open(105);
  ASSERT_EQ(host.quorel.PlayCellUse(kContainerBag, kFashionCell), 1);
  // Checked before the reply, so that the zero afterwards shows the cell was emptied and not that
  // it had been empty all along.
  EXPECT_EQ(GridTemplate(6), 20719010);
  EXPECT_EQ(Reply(17), 0);
  EXPECT_EQ(Messages().back(), 55162);
  EXPECT_EQ(GridTemplate(0), 0);
  EXPECT_EQ(GridTemplate(6), 0);
  EXPECT_EQ(D().fashionCell.Cell(), -1);
  EXPECT_EQ(bag->Mark(kFashionCell), 0);
  EXPECT_EQ(Texts(492).back(), "-1,-1,''");
  EXPECT_EQ(LuaValue("lua_EquipEmbroider_HasFashion()"), "0");
}

// The work grid is shared with the other panels: a split reply that comes while this dialog is
// closed leaves the cells another panel shows.
TEST_F(EmbroiderRequestTest, ASplitReplyWithTheDialogClosedLeavesTheGrid) {
  // The items are put into cells 0 and 6 directly and the dialog is not opened, which stands for
  // another panel using the same cells that a split would empty.
  host.tessen.AddItem(kContainerWorkGrid, 0, kCoat);
  host.tessen.AddItem(kContainerWorkGrid, 6, kCoat);
  EXPECT_EQ(Reply(17), 0);
  EXPECT_NE(grid->GetItem(0), nullptr);
  EXPECT_NE(grid->GetItem(6), nullptr);
}

TEST_F(EmbroiderRequestTest, AFailedReplyShowsTheServersMessageButARubbingShowsNothing) {
  Place(107);
  const struct {
    uint8_t op;
    std::vector<int> messages;
  } cases[] = {{20, {3001}}, {17, {3001}}, {22, {}}, {23, {3001}}, {9, {}}, {25, {}}};
  // The server's result, 3001, is itself the message number. Operations 9 and 25 lie outside 17 to
  // 24 and are ignored, and no failure raises a panel event.
  for (const auto& c : cases) {
    CASE_TRACE(static_cast<int>(c.op));
    host.oblen.messages.clear();
    const size_t events = host.quorel.events.size();
    EXPECT_EQ(Reply(c.op, 3001), 0);
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_EQ(host.quorel.events.size(), events);
  }
  // The failed split among the cases must not take the fashion out, as a successful one does.
  EXPECT_EQ(D().fashionCell.Cell(), kFashionCell);
  EXPECT_EQ(Send(ServiceReply, 0, 0), 0);  // no reply record
}

TEST(EmbroiderReplies, WithoutTheTipHostNoReplyIsTaken) {
  standin::Host h;
  // The host is withdrawn before the module is brought up, so the module starts without it. The
  // same failed reply, operation 20 with result 3001, shows a message in the fixture's tests and
  // none here.
  h.Leave(hostname::kTipHostText);
  IModule* other = h.BringUp(&CreateEquipEmbroider, "EquipEmbroider");
  standin::ReplyBuilder reply(20, 3001);
  EXPECT_EQ(standin::DeliverReply(h.core.manager, reply), 0);
  EXPECT_TRUE(h.oblen.messages.empty());
  h.BringDown(other);
}

TEST_F(EmbroiderRequestTest, ToggleStatusEntersStateFortyNineOnlyWhenItsTestPasses) {
  standin::StateComponent& states = host.actors.player.states;
  ASSERT_EQ(Lua("lua_EquipEmbroider_ToggleStatus(1)"), "");
  EXPECT_EQ(states.tests, std::vector<int>{49});
  EXPECT_EQ(states.calls, std::vector<std::string>{"Enter:49"});
  states.failedTests = {49};
  // The test for state 49 now fails, so the list of calls must stay at the one Enter.
  ASSERT_EQ(Lua("lua_EquipEmbroider_ToggleStatus(1)"), "");
  ASSERT_EQ(Lua("lua_EquipEmbroider_ToggleStatus(1, 1)"), "");
  EXPECT_EQ(states.calls, std::vector<std::string>{"Enter:49"});
  // State 49 is still listed as failing its test, yet leaving goes through: the test guards
  // entering only.
  ASSERT_EQ(Lua("lua_EquipEmbroider_ToggleStatus(0)"), "");
  EXPECT_EQ(states.calls, (std::vector<std::string>{"Enter:49", "Leave:49"}));
  // Without a player there is no state component to call, so the count stays at one Enter and one
  // Leave.
  host.actors.hasPlayer = false;
  ASSERT_EQ(Lua("lua_EquipEmbroider_ToggleStatus(0)"), "");
  EXPECT_EQ(states.calls.size(), 2u);
}

// The faults mended in the dialog, each with its sound behaviour.
TEST_F(EmbroiderRequestTest, ClearUISlotClearsOnlyCellsOfTheGrid) {
  ASSERT_EQ(Lua("lua_EquipEmbroider_ClearUISlot(16); lua_EquipEmbroider_ClearUISlot(-1)"), "");
  ASSERT_EQ(Lua("lua_EquipEmbroider_ClearUISlot(1e12); lua_EquipEmbroider_ClearUISlot(15)"), "");
  // The grid's cells are 0 to 15. Of 16, -1, 1e12 and 15 only the last is passed on; an index
  // outside the range does not reach the grid.
  EXPECT_EQ(grid->clearCalls, std::vector<int>{15});
}

TEST_F(EmbroiderRequestTest, EveryNegativeAnimationFrameMeansNoAnimation) {
  AddTool(5, kThreadId, 3);
  Place(107);
  ASSERT_EQ(Lua("lua_EquipEmbroider_SetAnimFrames(-5, -2)"), "");
  EXPECT_EQ(D().cell4Frame, -1);
  EXPECT_EQ(D().cell5Frame, -1);
  // Three draws of both cells with the clock moved on in between give an animation time to
  // advance. A negative frame that was merely counted up would reach 0 and start drawing, so -1
  // has to hold still.
  for (int i = 0; i < 3; ++i) {
    host.quorel.PlayDraw(kContainerWorkGrid, 4);
    host.quorel.PlayDraw(kContainerWorkGrid, 5);
    host.clock.now += 25;
  }
  EXPECT_TRUE(host.render.draws.empty());
  EXPECT_EQ(D().cell4Frame, -1);
  // One argument where two are needed: the call is refused as a whole and the 4 is not stored.
  EXPECT_EQ(Lua("lua_EquipEmbroider_SetAnimFrames(4)"), "");
  EXPECT_EQ(D().cell4Frame, -1);
}

TEST_F(EmbroiderRequestTest, ASecondToolGivesTheFirstOnesCellBackAndAReleaseFindsAMovedItem) {
  AddStock();
  AddFashion(kFashionCell);
  ASSERT_EQ(Apply(12), 1);
  EXPECT_EQ(bag->Mark(12), 1);
  ASSERT_EQ(Lua("lua_EquipEmbroider_SetMode(-1)"), "");
  ASSERT_EQ(Apply(16), 1);
  // Applying the second tool must release the first one's cell, or cell 12 would stay locked with
  // nothing left that refers to it.
  EXPECT_EQ(bag->Mark(12), 0);
  EXPECT_EQ(bag->Mark(16), 1);
  EXPECT_EQ(D().secondCell.Cell(), 16);

  // The fashion moved to another cell since it was locked: its old cell is unlocked anyway.
  bag->PutItem(50, bag->GetItem(kFashionCell), 1);
  bag->ClearCell(kFashionCell);
  ASSERT_EQ(Lua("lua_EquipEmbroider_ReleaseFashion(); lua_EquipEmbroider_ReleaseSecond()"), "");
  // The release goes by the remembered cell number and not by where the item is now. Looking the
  // item up would find cell 50 and leave the old cell locked.
  EXPECT_EQ(bag->Mark(kFashionCell), 0);
  EXPECT_EQ(bag->markCalls.back(), (std::pair<int, int>{16, 0}));
  EXPECT_EQ(D().fashionCell.Cell(), -1);
}

TEST_F(EmbroiderRequestTest, ItemEventsWithoutTheirCellRecordDoNothing) {
  AddStock();
  AddFashion(kFashionCell);
  IItemObject* tool = bag->GetItem(12);
  EXPECT_EQ(Send(ItemPicked, reinterpret_cast<Param>(tool), 0, 58, 213), 0);
  // The tool's kind is still remembered, but without the record of container and cell the pick is
  // not taken and the cursor is not changed.
  EXPECT_EQ(m->ToolCursor(), 3);
  EXPECT_TRUE(host.quorel.cursorCalls.empty());
  int32_t from[2] = {kContainerBag, 12};
  ASSERT_EQ(Send(ItemPicked, reinterpret_cast<Param>(tool), reinterpret_cast<Param>(from), 58, 213),
            1);
  EXPECT_EQ(Send(ItemUsedOnTarget, reinterpret_cast<Param>(tool), 0,
                 reinterpret_cast<Param>(bag->GetItem(kFashionCell)), 0),
            0);
  // A use without its record opens no mode and cancels no item use, but it does end the held tool:
  // the cursor kind falls back to 0.
  EXPECT_EQ(D().mode, -1);
  EXPECT_EQ(m->ToolCursor(), 0);
  EXPECT_EQ(host.tessen.itemUseCancels, 0);
}

TEST_F(EmbroiderRequestTest, AReEmbroiderForgetsTheEarlierResultAndAFailedOneItsHole) {
  AddStock();
  Place(107);
  const char* keys[] = {"nHoleIndex", "nAttr", "nValue"};
  ASSERT_EQ(Lua("lua_EquipEmbroider_ReEmbroider(0)"), "");
  // Attribute 5, one skipped byte, then 0x0010, which is the value 16.
  ASSERT_EQ(Reply(23, 0, {5, 0, 0x10, 0}), 0);
  EXPECT_EQ(LuaValue("lua_EquipEmbroider_GetPendingResult()", keys, 3), "{0,5,16}");
  // Another hole: the result of hole 0 must not show under hole 1.
  ASSERT_EQ(Lua("lua_EquipEmbroider_ReEmbroider(1)"), "");
  // The old result goes when the new request is sent, before any reply, so the panel cannot offer
  // the values of hole 0 for hole 1 in the meantime.
  EXPECT_EQ(LuaValue("lua_EquipEmbroider_GetPendingResult()", keys, 3), "nil");
  ASSERT_EQ(Reply(23, 4002), 0);
  // After a failed re-embroidery there is nothing to keep or drop, so the hole is forgotten and
  // the confirmation below sends nothing.
  EXPECT_EQ(D().pending.hole, -1);
  const size_t sent = requests.requests.size();
  ASSERT_EQ(Lua("lua_EquipEmbroider_ConfirmReEmbroider(1)"), "");
  EXPECT_EQ(requests.requests.size(), sent);
}

// A kept result belongs to its fashion: placing another one, taking it away or closing the
// dialog forgets it, and no keep-or-drop follows.
TEST_F(EmbroiderRequestTest, AKeptResultGoesWithItsFashion) {
  const struct {
    const char* what;
    const char* lua;  // empty: another fashion used from the bag
  } kCases[] = {
      {"another fashion placed", ""},
      {"the fashion taken away", "lua_EquipEmbroider_ReleaseFashion()"},
      {"the dialog closed", "lua_EquipEmbroider_SetMode(-1)"},
  };
  const char* keys[] = {"nHoleIndex", "nAttr", "nValue"};
  AddStock();
  AddFashion(40);
  for (const auto& c : kCases) {
    CASE_TRACE(c.what);
    Place(107);
    ASSERT_EQ(Lua("lua_EquipEmbroider_ReEmbroider(1)"), "");
    ASSERT_EQ(Reply(23, 0, {5, 0, 0x10, 0}), 0);
    ASSERT_EQ(LuaValue("lua_EquipEmbroider_GetPendingResult()", keys, 3), "{1,5,16}");
    // An empty script marks the case that uses the fashion of cell 40 from the bag instead of
    // running a script call.
    if (c.lua[0] == '\0') {
      ASSERT_EQ(host.quorel.PlayCellUse(kContainerBag, 40), 1);
    } else {
      ASSERT_EQ(Lua(c.lua), "");
    }
    EXPECT_EQ(LuaValue("lua_EquipEmbroider_GetPendingResult()", keys, 3), "nil");
    const size_t sent = requests.requests.size();
    ASSERT_EQ(Lua("lua_EquipEmbroider_ConfirmReEmbroider(1)"), "");
    EXPECT_EQ(requests.requests.size(), sent);
    // Needed between rounds: after the first case the fashion of cell 40 is still placed and the
    // dialog open, and the next round places the one of cell 0x21 anew.
    ASSERT_EQ(Lua("lua_EquipEmbroider_ReleaseFashion(); lua_EquipEmbroider_SetMode(-1)"), "");
  }
}

// The stand-in's material search: bag order, unbound only in mode 1, units up to the need,
// appended after what the lists hold and never past their room.
TEST(EmbroiderStandin, FindMaterialsAppendsWithinTheListsRoom) {
  standin::Host h;
  h.tessen.AddTemplate(standin::TemplateBuilder(7, kKindMaterial).Class(58).Subtype(210));
  h.tessen.AddTemplate(standin::TemplateBuilder(8, kKindMaterial).Class(58).Subtype(211));
  h.tessen.AddItem(kContainerBag, 2, 8, {}, 9);
  h.tessen.AddItem(kContainerBag, 4, 7, standin::StateBuilder().Bound(1), 2);
  h.tessen.AddItem(kContainerBag, 6, 7, {}, 1);
  h.tessen.AddItem(kContainerBag, 9, 7, {}, 5);
  int cellData[3] = {99, -7, -7};
  int countData[3] = {98, -7, -7};
  // Data, current size and room. One entry is already there, which leaves space for two more; the
  // -7 values would show a slot that was not written.
  HostIntList cells{cellData, 1, 3};
  HostIntList counts{countData, 1, 3};
  // Four units wanted, unbound only. Cell 2 has another subtype and cell 4 is bound, so cell 6
  // gives its one and cell 9 gives three of its five. The lists become 99, 6, 9 and 98, 1, 3.
  EXPECT_EQ(h.tessen.FindMaterials(58, 210, &cells, &counts, 4, 1, 1), 0);
  EXPECT_EQ(std::vector<int>(cellData, cellData + 3), (std::vector<int>{99, 6, 9}));
  EXPECT_EQ(std::vector<int>(countData, countData + 3), (std::vector<int>{98, 1, 3}));
  EXPECT_EQ(cells.size, 3);
  // Full lists take nothing more; the bound stack counts in mode 2.
  EXPECT_EQ(h.tessen.FindMaterials(58, 210, &cells, &counts, 8, 2, 1), 0);
  EXPECT_EQ(cells.size, 3);
  EXPECT_EQ(h.tessen.FindMaterials(58, 210, &cells, &counts, 9, 2, 1), -1);
  ASSERT_EQ(h.tessen.materialSearches.size(), 3u);
  EXPECT_EQ(h.tessen.materialSearches[0].cellsGiven, 1);
  EXPECT_EQ(h.tessen.materialSearches[2].need, 9);
  EXPECT_EQ(h.tessen.materialSearches[2].mode, 2);
}

// The runner's part: state ints for an item, and the pick that ends when a module cancels the
// item use.
TEST(EmbroiderRunner, StateIntsReachTheItemAndACancelledUseEmptiesTheHand) {
  standin::Host host;
  standin::Scenario scenario(host);
  IModule* module = host.BringUp(&CreateEquipEmbroider, "EquipEmbroider");
  std::string error;
  // The script's steps each leave lines in the transcript. The item's state int of 3600 comes back
  // in the split panel event as '1 hours', which shows that it reached the item.
  ASSERT_TRUE(scenario.RunString(R"(
    host.template{ id = 7, kind = 2, bytes = { [36] = 6, [775] = 1 } }
    host.template{ id = 8, kind = 1, class = 58, subtype = 213 }
    host.item{ cell = 3, template = 7, ints = { [183] = 3600 } }
    host.item{ cell = 4, template = 8 }
    host.npc(105)
    host.use(1, 3)
    lua_EquipEmbroider_SetMode(-1)
    host.pick(1, 4)
    host.useOn(1, 3)
    host.useOn(1, 3))",
                                 "=test", &error))
      << error;
  const std::vector<std::string>& all = scenario.transcript.Lines();
  // The tail is as long as the expected list, and the transcript must hold at least 14 lines for
  // this arithmetic to be valid. Closing the dialog prints no unlock: cell 3 is unlocked and
  // locked again only when the tool is used on it.
  const std::vector<std::string> tail(all.end() - 14, all.end());
  // The second use has nothing in hand, so the module takes nothing.
  EXPECT_EQ(
      tail,
      (std::vector<std::string>{
          "use 1:3 -> 1", "bag cell 3 locked (1)",
          "ui OnUpdateEquipEmBroidSplit (492) \"0,2,'1 hours'\"", "lua_EquipEmbroider_SetMode(-1)",
          "pick 1:4 -> 1", "cursor Set:ArmEmbroidNeedle", "use hand on 1:3 -> 1",
          "ui OnOpenEquipEmBroid (490) \"3,1\"", "bag cell 3 unlocked", "bag cell 3 locked (1)",
          "bag cell 4 locked (1)", "ui OnUpdateEquipEmBroidClear (495) \"\"", "item use cancelled",
          "use hand on 1:3"}))
      << ::testing::PrintToString(all);
  host.BringDown(module);
}

// The bundled scenario, run by the stand-in host program: its key lines in their order.
TEST(EmbroiderScenario, OpensAHoleEmbroidersReEmbroidersAndClearsAHole) {
  const ProgramRun run = RunProgram(std::string(GEARLOOM_HOST_PROGRAM) +
                                    " " GEARLOOM_SOURCE_DIR "/scenarios/embroidery.lua");
  // The program's whole output is attached to a failure, since a script error would otherwise show
  // as a bare status.
  ASSERT_EQ(run.status, 0) << run.output;
  // The newlines at both ends pin whole lines, and lines joined in one string must follow each
  // other directly. Operations are in hex here: 12 is 18 and 17 is 23. A request is 138 bytes
  // long, for example 16 shown and 122 zero, or 10 and 128. In the reply to operation 23, 3e is
  // attribute 62 and 2c 01 is value 300.
  const char* const lines[] = {
      "\nui OnOpenEquipEmBroid (490) \"1,1\"\n",
      "\nui OnUpdateEquipEmBroidOpen (493) \"1\"\n",
      "\nbox 33 ",
      ("\nbox 33 button 1 -> 1\nrequest service 106: 12 01 ff 08 01 01 02 00 01 ff 02 01 01 ff 03 "
       "01 "
       "(+122 zero)\n"),
      ("\nreply op 18 result 0\nmessage 55163 (hole opened)\nui OnUpdateEquipEmBroidOpen (493) "
       "\"1\"\n"),
      "\nrequest service 107: 13 01 ff 08 01 01 01 ff 04 01 (+128 zero)\n",
      "\nmessage 55164 (embroidered)\nui OnUpdateEquipEmBroid (494) \"1\"\n",
      "\ndraw cell 7:4 -> 1\n",
      "\ndraw Res\\UIRes\\ExEquipDlg\\embroidanim.gsa x1 frames 0\n",
      "\nrequest service 107: 17 01 ff 08 01 01 01 ff 04 01 01 ff 05 01 (+124 zero)\n",
      "\nreply op 23 result 0: 3e 00 2c 01\n",
      "\nlua_EquipEmbroider_GetPendingResult() -> {nAttr = 62, nHoleIndex = 1, nValue = 300}\n"
      "note: pending hole 1 attribute 62 value 300\n",
      "\nrequest service 107: 18 01 ff 08 01 01 02 (+131 zero)\n",
      "\nmessage 55168 (new embroidery kept)\n",
      "\nui OnOpenEquipEmBroid (490) \"3,1\"\n",
      "\nitem use cancelled\n",
      "\nlock check op 40 type 22: 14 01 ff 08 01 01 01 ff 05 01",
      "\nmessage 55165 (hole cleared)\nbag cell 5 unlocked\nui OnUpdateEquipEmBroidClear (495) "
      "\"\"\n",
      // The dialog's last lock goes when the modules stop.
      "\nnote: done\nbag cell 8 unlocked\n",
  };
  EXPECT_TRUE(HasLinesInOrder(run.output, lines));
}

}  // namespace
}  // namespace testing
}  // namespace gearloom
