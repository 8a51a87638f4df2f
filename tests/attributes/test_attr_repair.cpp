// Attribute repair: the dialog's opening, the hooks by mode and container, the repair cell's
// bag lock, the throttled repair message and the server's reply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CaseTrace.h"
#include "RequestLog.h"
#include "ServerHosts.h"
#include "StandinHost.h"
#include "common/HostNames.h"
#include "common/ItemRecords.h"
#include "gearloom/exports.h"
#include "modules/attributes/EquipAttrRepair.h"

namespace gearloom {
namespace {

using standin::Container;
using standin::ItemObject;
using standin::ReplyBuilder;
using standin::TemplateBuilder;

constexpr int kSword = 30010001;  // equipment
constexpr int kShield = 30010002;
constexpr int kHerb = 20010001;  // not equipment

class AttrRepairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.tessen.AddTemplate(TemplateBuilder(kSword, kKindEquipment).Name("Sword"));
    host.tessen.AddTemplate(TemplateBuilder(kShield, kKindEquipment).Name("Shield"));
    host.tessen.AddTemplate(TemplateBuilder(kHerb, kKindConsumable).Name("Herb"));
    bag = host.tessen.ContainerAt(kContainerBag);
    grid = host.tessen.ContainerAt(kContainerWorkGrid);
    host.tessen.AddItem(kContainerBag, 5, kSword, {}, 3);
    host.tessen.AddItem(kContainerBag, 6, kShield, {}, 1);
    host.tessen.AddItem(kContainerBag, 7, kHerb, {}, 4);
    host.tessen.AddItem(kContainerShortcuts, 0, kHerb);
    host.tessen.AddItem(kContainerWorn, 2, kShield);
    // The first request after load passes only once the clock is 3000 ms past the stamp 0.
    host.clock.now = 100000;
    module = host.BringUp(CreateEquipAttrRepair, "EquipAttrRepair");
    ASSERT_NE(module, nullptr);
  }

  CEquipAttrRepair& repair() { return *CEquipAttrRepair::m_pSingleton; }
  std::string Lua(const std::string& chunk) { return host.quorel.RunLua(chunk); }
  void EnterMode() { ASSERT_EQ(Lua("RepairSetMode(1)"), ""); }
  // Repair mode with the sword of bag cell 5 in the repair cell.
  void ShowSword() {
    EnterMode();
    ASSERT_EQ(host.quorel.PlayCellUse(kContainerBag, 5), 1);
  }
  // The repair cell is empty and no bag cell stays locked.
  void ExpectReleased() {
    EXPECT_EQ(bag->Mark(5), 0);
    EXPECT_EQ(Shown(), nullptr);
    EXPECT_EQ(repair().SourceCell(), -1);
  }
  IItemObject* Shown() { return grid->GetItem(0); }
  int Reply(uint8_t operation, int16_t result) {
    return standin::SendEvent(module, ServiceReply.event, ServiceReply.sub, 0,
                              reinterpret_cast<Param>(ReplyBuilder(operation, result).Data()));
  }
  // Delivered through the manager, so the reply builder lives through the call.
  int Deliver(uint8_t operation, int16_t result) {
    ReplyBuilder reply(operation, result);
    return standin::DeliverReply(host.core.manager, reply);
  }

  standin::Host host;
  Container* bag = nullptr;
  Container* grid = nullptr;
  IModule* module = nullptr;
};

TEST_F(AttrRepairTest, StartRegistersThreeHooksAndThreeScriptFunctions) {
  EXPECT_EQ(host.quorel.HookCountOf(module->GetId()), 3u);
  EXPECT_EQ(host.quorel.HookCount(kHookCellDrop, 0), 1u);
  EXPECT_EQ(host.quorel.HookCount(kHookCellUse, 0), 1u);
  EXPECT_EQ(host.quorel.HookCount(kHookCellClick, 0), 1u);
  std::vector<std::string> names;
  for (const auto& f : host.quorel.luaFunctions) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"RepairSetMode", "RepairCancel", "RepairRequest"}));
  EXPECT_TRUE(host.core.logger.lines.empty());
}

TEST(AttrRepairStart, AMissingHostWritesOneLineAndTheOthersAreStillUsed) {
  standin::Host host;
  host.Leave(hostname::kClockHostText);
  host.Leave(hostname::kActorHostText);
  IModule* module = host.BringUp(CreateEquipAttrRepair, "EquipAttrRepair");
  ASSERT_EQ(host.core.logger.lines.size(), 1u);
  EXPECT_EQ(host.core.logger.lines[0].channel, "MirevaleLog");
  EXPECT_EQ(host.core.logger.lines[0].text,
            "Assert File:GameLogic/Gearloom/EquipAttrRepair.cpp Line:107");
  EXPECT_EQ(host.quorel.HookCountOf(module->GetId()), 3u);
  // Without the clock a request does nothing at all.
  EXPECT_EQ(host.quorel.RunLua("RepairRequest()"), "");
  EXPECT_TRUE(host.oblen.messages.empty());
}

TEST_F(AttrRepairTest, Service83OpensTheDialogAndOtherServicesPassOn) {
  EXPECT_EQ(standin::SendEvent(module, NpcServiceChosen.event, NpcServiceChosen.sub, 0, 83), 1);
  ASSERT_EQ(host.quorel.events.size(), 1u);
  EXPECT_EQ(host.quorel.events[0].id, 433);
  EXPECT_EQ(host.quorel.events[0].text, "1");
  EXPECT_EQ(standin::SendEvent(module, NpcServiceChosen.event, NpcServiceChosen.sub, 0, 84), 0);
  EXPECT_EQ(host.quorel.events.size(), 1u);
  EXPECT_EQ(repair().IsRepairMode(), 0);  // opening the dialog leaves the mode alone
}

TEST_F(AttrRepairTest, ModeEntersAndLeavesTheRepairingState) {
  EnterMode();
  EXPECT_EQ(repair().IsRepairMode(), 1);
  ASSERT_EQ(Lua("RepairSetMode(0)"), "");
  EXPECT_EQ(repair().IsRepairMode(), 0);
  std::vector<std::string>& calls = host.actors.player.states.calls;
  EXPECT_EQ(calls, (std::vector<std::string>{"Enter:2", "Leave:2"}));
  // Any other argument count changes nothing; a refused state still turns the mode on.
  ASSERT_EQ(Lua("RepairSetMode() RepairSetMode(1, 1)"), "");
  EXPECT_EQ(repair().IsRepairMode(), 0);
  host.actors.player.states.refused = {2};
  EnterMode();
  EXPECT_EQ(repair().IsRepairMode(), 1);
  EXPECT_EQ(calls.size(), 2u);
}

// Each hook by mode, container and cell: its result, whether the sword is shown and the
// message it shows.
TEST_F(AttrRepairTest, HooksActOnlyInRepairModeAndOnTheirContainers) {
  struct Case {
    const char* what;
    bool mode;
    int kind;  // 16 drop (source, cell -> target, cell), 15 use, 13 click (source, cell)
    int from, fromCell, to, toCell;
    int result;
    int shownTemplate;  // 0: nothing shown
    int message;        // 0: none
  };
  const Case cases[] = {
      {"drop outside the mode", false, kHookCellDrop, 1, 5, 7, 0, 0, 0, 0},
      {"drop on cell 0", true, kHookCellDrop, 1, 5, 7, 0, 1, kSword, 0},
      {"drop on cell 1", true, kHookCellDrop, 1, 5, 7, 1, 0, 0, 0},
      {"drop of a herb", true, kHookCellDrop, 1, 7, 7, 0, 1, 0, 54159},
      {"drop from an empty cell", true, kHookCellDrop, 1, 9, 7, 0, 0, 0, 0},
      {"drop of worn equipment", true, kHookCellDrop, 3, 2, 7, 3, 0, 0, 54160},
      {"use outside the mode", false, kHookCellUse, 1, 5, 0, 0, 0, 0, 0},
      {"use in the bag", true, kHookCellUse, 1, 5, 0, 0, 1, kSword, 0},
      {"use of a herb", true, kHookCellUse, 1, 7, 0, 0, 1, 0, 54159},
      {"use of a shortcut", true, kHookCellUse, 2, 0, 0, 0, 1, 0, 0},
      {"use of worn equipment", true, kHookCellUse, 3, 2, 0, 0, 0, 0, 0},
      {"click on a shortcut", true, kHookCellClick, 2, 0, 0, 0, 1, 0, 0},
      {"click outside the mode", false, kHookCellClick, 2, 0, 0, 0, 0, 0, 0},
      {"click in the bag", true, kHookCellClick, 1, 5, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.what);
    ASSERT_EQ(Lua(c.mode ? "RepairSetMode(1)" : "RepairSetMode(0)"), "");
    host.oblen.messages.clear();
    int result = -1;
    if (c.kind == kHookCellDrop)
      result = host.quorel.PlayDrop(c.from, c.fromCell, c.to, c.toCell);
    else if (c.kind == kHookCellUse)
      result = host.quorel.PlayCellUse(c.from, c.fromCell);
    else
      result = host.quorel.PlayCellClick(c.from, c.fromCell);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Shown() != nullptr ? Shown()->GetTemplateId() : 0, c.shownTemplate);
    EXPECT_EQ(host.oblen.messages,
              c.message != 0 ? std::vector<int>{c.message} : std::vector<int>{});
    grid->ClearCell(0);
  }
}

TEST_F(AttrRepairTest, ASecondPutMovesTheLockToTheNewBagCell) {
  ShowSword();
  ASSERT_NE(Shown(), nullptr);
  EXPECT_EQ(Shown()->GetKind(), kKindDisplayCopy);
  EXPECT_EQ(Shown()->GetView()->GetCell(), 5);
  EXPECT_EQ(bag->Mark(5), 3);  // locked with the stack's count
  ASSERT_EQ(host.quorel.PlayDrop(kContainerBag, 6, kContainerWorkGrid, 0), 1);
  EXPECT_EQ(Shown()->GetTemplateId(), kShield);
  EXPECT_EQ(bag->Mark(5), 0);
  EXPECT_EQ(bag->Mark(6), 1);
  EXPECT_EQ(repair().SourceCell(), 6);
  EXPECT_EQ(bag->markCalls, (std::vector<std::pair<int, int>>{{5, 3}, {5, 0}, {6, 1}}));
}

TEST_F(AttrRepairTest, CancelReleasesTheLockOnlyInRepairModeWithOneArgument) {
  ShowSword();
  ASSERT_EQ(Lua("RepairCancel() RepairCancel(1, 2)"), "");
  EXPECT_EQ(bag->Mark(5), 3);
  ASSERT_EQ(Lua("RepairCancel(0)"), "");
  ExpectReleased();
}

// Mended: leaving the mode used to keep the cell and its lock, so the bag item stayed locked
// after the dialog closed.
TEST_F(AttrRepairTest, LeavingRepairModeReleasesTheLockAndClearsTheCell) {
  ShowSword();
  ASSERT_EQ(Lua("RepairSetMode(0)"), "");
  ExpectReleased();
  // With nothing of its own shown, the mode's end leaves the shared work grid alone.
  host.tessen.AddItem(kContainerWorkGrid, 0, kShield);
  ASSERT_EQ(Lua("RepairSetMode(1) RepairSetMode(0)"), "");
  ASSERT_NE(Shown(), nullptr);
  EXPECT_EQ(Shown()->GetTemplateId(), kShield);
}

// Mended: a release that found the item moved kept the lock for ever.
TEST_F(AttrRepairTest, AReleaseUnlocksTheCellItLockedAfterTheItemMoved) {
  ShowSword();
  bag->ClearCell(5);  // the sword moved away meanwhile
  EXPECT_EQ(Deliver(14, 0), 1);
  EXPECT_EQ(host.oblen.messages, std::vector<int>{54164});
  EXPECT_EQ(Shown(), nullptr);
  EXPECT_EQ(bag->Mark(5), 0);
  EXPECT_EQ(repair().SourceCell(), -1);
}

TEST_F(AttrRepairTest, RequestWritesFiveBytesAndSendsMessageType22) {
  ShowSword();
  Shown()->SetProp(kPropStackCount, 0x1203);  // only the low eight bits go out
  host.requestBuffer.Fill(0xEE);
  ASSERT_EQ(Lua("RepairRequest()"), "");
  ASSERT_EQ(host.requestBuffer.sends.size(), 1u);
  const standin::BufferSend& send = host.requestBuffer.sends[0];
  EXPECT_EQ(send.type, 22);
  EXPECT_EQ(send.size, 10000);
  EXPECT_EQ(send.a, 0);
  EXPECT_EQ(send.b, 0);
  EXPECT_EQ(std::vector<uint8_t>(send.bytes.begin(), send.bytes.begin() + 6),
            (std::vector<uint8_t>{14, 1, 0xFF, 5, 0x03, 0xEE}));
  EXPECT_TRUE(host.oblen.messages.empty());
}

TEST_F(AttrRepairTest, RequestWithAnEmptyCellIsRefused) {
  ASSERT_EQ(Lua("RepairRequest()"), "");
  EXPECT_EQ(host.oblen.messages, std::vector<int>{54163});
  EXPECT_TRUE(host.requestBuffer.sends.empty());
}

// Times of two requests: the second is sent only 3000 ms or more after the first accepted
// one, measured as an unsigned 32-bit difference.
TEST_F(AttrRepairTest, ThrottleLetsOneRequestThroughEvery3000Ms) {
  struct Case {
    const char* what;
    uint32_t first, second;
    bool firstSent, secondSent;
  };
  const Case cases[] = {
      {"first after load, clock below 3000", 2999, 6000, false, true},
      {"2999 ms apart", 10000, 12999, true, false},
      {"3000 ms apart", 10000, 13000, true, true},
      {"across the wrap", 0xFFFFFC00u, 0x000007D0u, true, true},             // 3024 ms
      {"across the wrap, too soon", 0xFFFFFC00u, 0x00000100u, true, false},  // 1280 ms
  };
  ShowSword();
  for (const Case& c : cases) {
    CASE_TRACE(c.what);
    repair::g_shared.lastRequestTime = 0;
    host.requestBuffer.sends.clear();
    host.oblen.messages.clear();
    host.clock.now = c.first;
    ASSERT_EQ(Lua("RepairRequest()"), "");
    EXPECT_EQ(host.requestBuffer.sends.size(), c.firstSent ? 1u : 0u);
    host.clock.now = c.second;
    ASSERT_EQ(Lua("RepairRequest()"), "");
    const size_t sent = (c.firstSent ? 1u : 0u) + (c.secondSent ? 1u : 0u);
    EXPECT_EQ(host.requestBuffer.sends.size(), sent);
    const size_t refused = 2 - sent;
    EXPECT_EQ(host.oblen.messages, std::vector<int>(refused, 54162));
  }
}

// The stamp is taken before the view and request-buffer checks, so a request that sends
// nothing still holds the next one back.
TEST_F(AttrRepairTest, TheStampIsTakenBeforeTheLaterChecks) {
  ShowSword();
  host.Leave(hostname::kRequestBufferHostText);
  IModule* again = module;
  standin::SendEvent(again, ModuleStart.event, ModuleStart.sub);  // looks the hosts up anew
  host.clock.now = 50000;
  ASSERT_EQ(Lua("RepairRequest()"), "");
  host.clock.now = 51000;
  ASSERT_EQ(Lua("RepairRequest()"), "");
  EXPECT_EQ(host.oblen.messages, std::vector<int>{54162});
  // Stamped at 50000 exactly, and a refused request does not stamp again.
  host.clock.now = 52999;
  ASSERT_EQ(Lua("RepairRequest()"), "");
  host.clock.now = 53000;
  ASSERT_EQ(Lua("RepairRequest()"), "");
  EXPECT_EQ(host.oblen.messages, (std::vector<int>{54162, 54162}));
}

TEST_F(AttrRepairTest, RepliesOfOperation14AreShownAndConsumed) {
  ShowSword();
  // A failure keeps the cell and the lock for another try.
  EXPECT_EQ(Deliver(14, 20345), 1);
  EXPECT_EQ(host.oblen.messages, std::vector<int>{20345});
  EXPECT_NE(Shown(), nullptr);
  EXPECT_EQ(bag->Mark(5), 3);
  // Other operations are not this module's.
  EXPECT_EQ(Reply(13, 0), 0);
  EXPECT_EQ(Reply(15, 0), 0);
  EXPECT_EQ(standin::SendEvent(module, ServiceReply.event, ServiceReply.sub, 0, 0), 0);
  EXPECT_EQ(host.oblen.messages.size(), 1u);
  // Success empties the cell and unlocks the bag.
  EXPECT_EQ(Deliver(14, 0), 1);
  EXPECT_EQ(host.oblen.messages, (std::vector<int>{20345, 54164}));
  EXPECT_EQ(Shown(), nullptr);
  EXPECT_EQ(bag->Mark(5), 0);
}

// The work grid is shared: what another dialog shows in cell 0 stays through a repair reply.
TEST_F(AttrRepairTest, AReplyLeavesACellTheDialogDoesNotShow) {
  IItemObject* other = host.tessen.CreateItem(0, kShield);
  grid->PutItem(0, other, 1);
  EXPECT_EQ(Deliver(14, 0), 1);
  EXPECT_EQ(host.oblen.messages, std::vector<int>{54164});
  EXPECT_EQ(Shown(), other);
}

TEST_F(AttrRepairTest, ReleasingTheModuleUnlocksTheBagCell) {
  ShowSword();
  ASSERT_EQ(bag->Mark(5), 3);
  host.actors.player.states.calls.clear();
  host.BringDown(module);
  EXPECT_EQ(bag->Mark(5), 0);
  // The mode it had on is left: the copy out of the grid, the repair state left.
  EXPECT_EQ(grid->HasItems(), 0);
  EXPECT_EQ(host.actors.player.states.calls, std::vector<std::string>{"Leave:2"});
}

TEST_F(AttrRepairTest, StopDropsTheHooks) {
  host.BringDown(module);
  EXPECT_EQ(host.quorel.HookCount(kHookCellUse, 0), 0u);
  EXPECT_EQ(host.quorel.PlayCellUse(kContainerBag, 5), 0);
}

}  // namespace
}  // namespace gearloom
