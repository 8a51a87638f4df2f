// The equipment lock tool: start-up, arming by the pick event, the carry cursor and its hooks,
// the mouse rule, the use on a target, the lock message through "Wardel" and the reset.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "CaseTrace.h"
#include "HostSupport.h"
#include "ServerHosts.h"
#include "StandinHost.h"
#include "TestSupport.h"
#include "common/HostNames.h"
#include "common/ItemRecords.h"
#include "gearloom/exports.h"
#include "modules/itemtools/EquipLock.h"

namespace gearloom {
namespace {

using standin::ItemObject;
using standin::TemplateBuilder;

constexpr int kLockItem = 20580125;  // kind 1, class 58, subtype 125
constexpr int kArmour = 30020001;    // equipment
constexpr int kStone = 20346030;     // a material
constexpr int kToolCell = 4;
constexpr int kArmourCell = 9;
constexpr int kStoneCell = 10;
const char kCarry[] = "Cursor_Carry";

class LockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shared state outlives a test. It also holds the mouse reference point, which the mouse
    // tests need unset at their start.
    lock::g_shared = lock::Shared{};
    host.tessen.AddContainer(9, 17);
    host.tessen.AddTemplate(TemplateBuilder(kLockItem, kKindConsumable).Class(58).Subtype(125));
    host.tessen.AddTemplate(TemplateBuilder(kArmour, kKindEquipment));
    host.tessen.AddTemplate(TemplateBuilder(kStone, kKindMaterial));
    // The last argument is the number of units: three here, none of them locked, so the tool can
    // be armed.
    tool = &host.tessen.AddItem(kContainerBag, kToolCell, kLockItem, {}, 3);
    armour = &host.tessen.AddItem(kContainerBag, kArmourCell, kArmour);
    host.tessen.AddItem(kContainerBag, kStoneCell, kStone);
    host.tessen.AddItem(kContainerWorn, 2, kArmour);
    module = host.BringUp(CreateEquipLock, "EquipLock");
    ASSERT_NE(module, nullptr);
  }

  CEquipLock& lockTool() { return *CEquipLock::m_pSingleton; }
  std::string Lua(const std::string& chunk) { return host.quorel.RunLua(chunk); }

  // The class and subtype travel in the event apart from the item, so a test can let them disagree
  // with it. The defaults are those of the lock item.
  int Pick(IItemObject* item, int container, int cell, int cls = 58, int subtype = 125) {
    at = {container, cell};
    return standin::SendEvent(module, ItemPicked.event, ItemPicked.sub,
                              reinterpret_cast<Param>(item), reinterpret_cast<Param>(at.data()),
                              cls, subtype);
  }
  // Without a hand given the bag's tool is sent, so this helper cannot send an event with an empty
  // hand. The target item is looked up from the location, so the two agree.
  int UseOn(int container, int cell, IItemObject* hand = nullptr) {
    target = {container, cell};
    IItemObject* item = host.tessen.GetItemAt(container, cell);
    return standin::SendEvent(module, ItemUsedOnTarget.event, ItemUsedOnTarget.sub,
                              reinterpret_cast<Param>(hand != nullptr ? hand : tool), 0,
                              reinterpret_cast<Param>(item),
                              reinterpret_cast<Param>(target.data()));
  }
  // Packs both coordinates into one value, x in the low 16 bits and y in the next 16: 303,204
  // becomes 0x00CC012F. The masks keep an x that is negative or too large from spilling into y.
  int Mouse(int x, int y) {
    return standin::SendEvent(module, MouseMoved.event, MouseMoved.sub, 0,
                              static_cast<Param>(static_cast<uintptr_t>(x & 0xFFFF) |
                                                 static_cast<uintptr_t>(y & 0xFFFF) << 16));
  }
  // Armed with the tool of bag cell 4 and the dialog open for the armour of cell 9.
  void OpenDialog() {
    ASSERT_EQ(Pick(tool, kContainerBag, kToolCell), 1);
    ASSERT_EQ(UseOn(kContainerBag, kArmourCell), 1);
    ASSERT_TRUE(lockTool().IsLockDialogOpen());
  }
  std::vector<int> Messages() { return host.oblen.messages; }

  standin::Host host;
  IModule* module = nullptr;
  ItemObject* tool = nullptr;
  ItemObject* armour = nullptr;
  std::array<int32_t, 2> at{}, target{};
};

TEST_F(LockTest, StartRegistersFiveHooksThenTwoScriptFunctions) {
  EXPECT_TRUE(host.core.logger.lines.empty());
  std::vector<std::array<int, 2>> hooks;
  for (const standin::HookEntry& h : host.quorel.hooks) {
    EXPECT_EQ(h.moduleId, module->GetId());
    hooks.push_back({h.kind, h.filter});
  }
  EXPECT_EQ(hooks, (std::vector<std::array<int, 2>>{{10, 7}, {31, 0}, {1, 0}, {14, 0}, {18, 0}}));
  EXPECT_EQ(host.quorel.hooks[0].callback, &DefaultUIHook);
  EXPECT_EQ(host.quorel.hooks[1].callback, &DefaultUIHook);
  std::vector<std::string> names;
  for (const auto& f : host.quorel.luaFunctions) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"lua_EquipLock_DoLock", "lua_EquipLock_Cancel"}));
  EXPECT_EQ(host.quorel.PlayCellState(7, 0).result, 0);
  // The id is read before the teardown, so the module is not touched afterwards. No hook may stay
  // under that id, or the host could call into a module that is gone.
  const int id = module->GetId();
  standin::BringDown(host.core, module);
  EXPECT_EQ(host.quorel.HookCountOf(id), 0u);
}

TEST(LockStart, OneLineForAnyMissingHostButTheTipHost) {
  const std::string kLine = "Assert File:GameLogic/Gearloom/EquipLock.cpp Line:151";
  // Only the tip host may be missing without a log line; each of the other seven causes exactly
  // one.
  const struct {
    const char* name;
    size_t lines;
  } kCases[] = {
      {hostname::kQuorel, 1},        {hostname::kRequestBufferHostText, 1},
      {hostname::kTessen, 1},        {hostname::kTipHostText, 0},
      {hostname::kActorHostText, 1}, {hostname::kOblen, 1},
      {hostname::kCadrix, 1},        {hostname::kWardel, 1},
  };
  for (const auto& c : kCases) {
    CASE_TRACE(c.name);
    // The shared state keeps host pointers such as wardel, so one left from the case before could
    // stand in for the missing host.
    lock::g_shared = lock::Shared{};
    standin::Host host;
    host.Leave(c.name);
    IModule* module = host.BringUp(CreateEquipLock, "EquipLock");
    ASSERT_EQ(host.core.logger.lines.size(), c.lines);
    if (c.lines == 1) {
      EXPECT_EQ(host.core.logger.lines[0].channel, "MirevaleLog");
      EXPECT_EQ(host.core.logger.lines[0].text, kLine);
    }
    // Without "Quorel" nothing is registered at all.
    const bool quorel = std::string(c.name) != hostname::kQuorel;
    EXPECT_EQ(host.quorel.hooks.size(), quorel ? 5u : 0u);
    EXPECT_EQ(host.quorel.luaFunctions.size(), quorel ? 2u : 0u);
    standin::BringDown(host.core, module);
  }
  // Two missing hosts still make one line.
  lock::g_shared = lock::Shared{};
  standin::Host host;
  host.Leave(hostname::kWardel);
  host.Leave(hostname::kOblen);
  host.BringUp(CreateEquipLock, "EquipLock");
  EXPECT_EQ(host.core.logger.lines.size(), 1u);
}

TEST_F(LockTest, PickingTheLockItemArmsWithTheCarryCursor) {
  EXPECT_EQ(Pick(tool, kContainerBag, kToolCell), 1);
  EXPECT_TRUE(lockTool().LockMode());
  EXPECT_EQ(host.quorel.cursorCalls, std::vector<std::string>{"Set:Cursor_Carry"});
  EXPECT_EQ(lockTool().LockDialog().toolContainer, 1);
  EXPECT_EQ(lockTool().LockDialog().toolCell, kToolCell);
  // Picking anything while armed, the lock item too, puts it down without arming again.
  EXPECT_EQ(Pick(tool, kContainerBag, kToolCell), 0);
  EXPECT_FALSE(lockTool().LockMode());
  EXPECT_EQ(Pick(tool, kContainerBag, kToolCell), 1);
  EXPECT_EQ(Pick(armour, kContainerBag, kArmourCell, 0, 0), 0);
  EXPECT_FALSE(lockTool().LockMode());
  // PickCancelled disarms too and lets the host go on.
  EXPECT_EQ(Pick(tool, kContainerBag, kToolCell), 1);
  EXPECT_EQ(standin::SendEvent(module, PickCancelled.event, PickCancelled.sub), 0);
  EXPECT_FALSE(lockTool().LockMode());
}

TEST_F(LockTest, ArmingRefusals) {
  ItemObject& inBar = host.tessen.AddItem(kContainerShortcuts, 3, kLockItem);
  ItemObject& inNine = host.tessen.AddItem(9, 5, kLockItem);
  ItemObject& locked = host.tessen.AddItem(kContainerBag, 20, kLockItem, {}, 2);
  // Both units of this one are locked, so none is left to use. The next item has one of its two
  // units locked and can still arm.
  locked.SetProp(kPropLockedUnits, 2);
  ItemObject& partly = host.tessen.AddItem(kContainerBag, 21, kLockItem, {}, 2);
  partly.SetProp(kPropLockedUnits, 1);
  // A material whose pick event will still claim class 58 and subtype 125, which shows that the
  // item's own kind decides as well.
  host.tessen.AddTemplate(TemplateBuilder(kLockItem + 1, kKindMaterial));
  host.tessen.AddItem(kContainerBag, 22, kLockItem + 1);
  // The location in the event is looked up, not just the item: with the tool given but cell 30
  // empty, nothing is armed.
  const struct {
    const char* what;
    IItemObject* item;
    int container, cell, cls, subtype;
    int result;
  } kCases[] = {
      {"the bag's lock item", tool, 1, kToolCell, 58, 125, 1},
      {"from the shortcut bar", &inBar, 2, 3, 58, 125, 1},
      {"from container 9", &inNine, 9, 5, 58, 125, 1},
      {"no item in the event", nullptr, 1, kToolCell, 58, 125, 0},
      {"an empty cell", tool, 1, 30, 58, 125, 0},
      {"every unit locked", &locked, 1, 20, 58, 125, 0},
      {"one of two units locked", &partly, 1, 21, 58, 125, 1},
      {"subtype 124", tool, 1, kToolCell, 58, 124, 0},
      {"class 57", tool, 1, kToolCell, 57, 125, 0},
      {"a material", nullptr, 1, 22, 58, 125, 0},
      {"an equipment", armour, 1, kArmourCell, 58, 125, 0},
  };
  for (const auto& c : kCases) {
    CASE_TRACE(c.what);
    // Puts the tool down first, because a pick while armed would disarm and answer 0 whatever the
    // item.
    lockTool().ResetLock();
    IItemObject* item = c.item;
    // Two cases have no item in the table. Only the one for cell 22 gets it looked up here; the
    // other goes out with a null item.
    if (item == nullptr && c.cell == 22) item = host.tessen.GetItemAt(1, 22);
    EXPECT_EQ(Pick(item, c.container, c.cell, c.cls, c.subtype), c.result);
    EXPECT_EQ(lockTool().LockMode(), c.result == 1);
    EXPECT_EQ(lockTool().LockDialog().toolContainer, c.result == 1 ? c.container : -1);
  }
  // No location in the event.
  lockTool().ResetLock();
  EXPECT_EQ(standin::SendEvent(module, ItemPicked.event, ItemPicked.sub,
                               reinterpret_cast<Param>(tool), 0, 58, 125),
            0);
  EXPECT_FALSE(lockTool().LockMode());
  // While the dialog is open no lock item arms.
  OpenDialog();
  EXPECT_EQ(Pick(tool, kContainerBag, kToolCell), 0);
  EXPECT_FALSE(lockTool().LockMode());
}

TEST_F(LockTest, CursorHookAnswersOnlyWhileArmed) {
  uint8_t flag = 0;
  EXPECT_EQ(host.quorel.PlayCursorQuery(&flag), 0);
  EXPECT_EQ(flag, 0);
  ASSERT_EQ(Pick(tool, kContainerBag, kToolCell), 1);
  // While armed the hook sets the flag, names the carry cursor and answers 1. Unarmed, as above,
  // it leaves the flag at 0.
  EXPECT_EQ(host.quorel.PlayCursorQuery(&flag), 1);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(host.quorel.hookCursor, kCarry);
  EXPECT_EQ(host.quorel.Fire(kHookCursorQuery, 0, nullptr), 0);
}

TEST_F(LockTest, Hooks14And18RestoreTheCursorOverAnItemWhileArmed) {
  // While armed, each hook restores the cursor over a cell that holds an item, which makes two
  // Restore calls a case. They differ in the answer: mouse enter gives 1 and hook 14 gives 0. An
  // empty cell or an unknown container, such as 4000, changes nothing.
  const struct {
    const char* what;
    bool armed;
    int container, cell;
    int enterResult;  // hook 14 always answers 0
  } kCases[] = {
      {"armed, over the armour", true, 1, kArmourCell, 1},
      {"armed, over a worn item", true, 3, 2, 1},
      {"armed, over an empty cell", true, 1, 50, 0},
      {"armed, over an unknown container", true, 4000, 0, 0},
      {"not armed, over the armour", false, 1, kArmourCell, 0},
  };
  for (const auto& c : kCases) {
    CASE_TRACE(c.what);
    lockTool().ResetLock();
    if (c.armed) {
      ASSERT_EQ(Pick(tool, kContainerBag, kToolCell), 1);
    }
    host.quorel.cursorCalls.clear();
    EXPECT_EQ(host.quorel.PlayCell14(c.container, c.cell), 0);
    EXPECT_EQ(host.quorel.PlayMouseEnter(c.container, c.cell), c.enterResult);
    const std::vector<std::string> restored = {"Restore", "Restore"};
    EXPECT_EQ(host.quorel.cursorCalls, c.enterResult ? restored : std::vector<std::string>{});
  }
  EXPECT_EQ(host.quorel.Fire(kHookCell14, 0, nullptr), 0);
  EXPECT_EQ(host.quorel.Fire(kHookCellMouseEnter, 0, nullptr), 0);
}

TEST_F(LockTest, MouseRuleMeasuresFromTheFirstMoveEver) {
  // The first move sets the reference point though the tool is not in hand.
  EXPECT_EQ(Mouse(100, 100), 0);
  // This move does not shift the reference point: it stays at 100,100, as the distances below
  // show.
  EXPECT_EQ(Mouse(200, 200), 0);
  ASSERT_EQ(Pick(tool, kContainerBag, kToolCell), 1);
  host.quorel.cursorCalls.clear();
  // The distance is measured from 100,100 and only its whole part counts: it must be over 5.
  // 105,103 is 5 and 3 away, the root of 34 or 5.83, which counts as 5 and sets nothing. 105,104
  // gives the root of 41, 6.4, which counts as 6 and sets the cursor. The point does not follow
  // the mouse, so the last row is quiet again.
  const struct {
    int x, y;
    int result;
  } kCases[] = {
      {104, 103, 0},  // 5
      {105, 103, 0},  // 5.83
      {100, 105, 0},  // exactly 5
      {100, 106, 1},  // 6
      {105, 104, 1},  // 6.4
      {94, 100, 1},   // 6 to the left
      {100, 100, 0},  // back at the reference point
  };
  for (const auto& c : kCases) {
    CASE_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    host.quorel.cursorCalls.clear();
    EXPECT_EQ(Mouse(c.x, c.y), c.result);
    EXPECT_EQ(host.quorel.cursorCalls,
              c.result ? std::vector<std::string>{"Set:Cursor_Carry"} : std::vector<std::string>{});
  }
  // Disarmed, no move sets the cursor.
  lockTool().ResetLock();
  // 300,300 is far from the reference point, so only the disarmed state keeps the cursor as it is.
  EXPECT_EQ(Mouse(300, 300), 0);
}

// From 0,0 to 65535,65535 the squares add up to 8589672450. Cut to a signed 32-bit value that
// would be -262142, which is under the limit, so the sum needs a wider type.
TEST_F(LockTest, MouseRuleHoldsAcrossTheWholeCoordinateRange) {
  EXPECT_EQ(Mouse(0, 0), 0);
  ASSERT_EQ(Pick(tool, kContainerBag, kToolCell), 1);
  // 65535 squared twice does not fit 32 bits.
  EXPECT_EQ(Mouse(65535, 65535), 1);
  // Coordinates count as unsigned. Read as a signed 16-bit value, 65535 would be -1, only one step
  // from the origin, and the move would set nothing.
  EXPECT_EQ(Mouse(65535, 0), 1);
  EXPECT_EQ(Mouse(3, 4), 0);
  // Unsets the reference point while the tool stays armed, so the next move becomes the new one,
  // in the far corner. The moves after it have negative differences: 65531,65532 is -4 and -3
  // away, exactly 5, and sets nothing.
  lock::g_shared.mouseOrigin = MouseOrigin{};
  EXPECT_EQ(Mouse(65535, 65535), 0);
  EXPECT_EQ(Mouse(0, 0), 1);
  EXPECT_EQ(Mouse(65531, 65532), 0);
}

// An accepted target swaps one state for the other: the cursor is restored, event 353 with "1"
// asks for the dialog, lock mode ends and the dialog counts as open. The target is stored at this
// point, and the lock request later builds its message from it.
TEST_F(LockTest, UseOnABagEquipmentOpensTheDialog) {
  ASSERT_EQ(Pick(tool, kContainerBag, kToolCell), 1);
  host.quorel.cursorCalls.clear();
  EXPECT_EQ(UseOn(kContainerBag, kArmourCell), 1);
  EXPECT_EQ(host.quorel.cursorCalls, std::vector<std::string>{"Restore"});
  ASSERT_EQ(host.quorel.events.size(), 1u);
  EXPECT_EQ(host.quorel.events[0].id, 353);
  EXPECT_EQ(host.quorel.events[0].text, "1");
  EXPECT_FALSE(lockTool().LockMode());
  EXPECT_TRUE(lockTool().IsLockDialogOpen());
  EXPECT_EQ(lockTool().LockDialog().targetContainer, 1);
  EXPECT_EQ(lockTool().LockDialog().targetCell, kArmourCell);
  EXPECT_TRUE(Messages().empty());
}

// The dialog lives beside the singleton: released open, it is closed for the module made next.
TEST_F(LockTest, ReleasedWithItsDialogOpenTheNextModuleFindsItClosed) {
  ASSERT_EQ(Pick(tool, kContainerBag, kToolCell), 1);
  ASSERT_EQ(UseOn(kContainerBag, kArmourCell), 1);
  ASSERT_TRUE(lockTool().IsLockDialogOpen());
  standin::BringDown(host.core, module);
  module = host.BringUp(CreateEquipLock, "EquipLock");
  EXPECT_FALSE(lockTool().IsLockDialogOpen());
  EXPECT_EQ(lockTool().LockDialog().targetCell, -1);
}

TEST_F(LockTest, UseRefusalsKeepTheToolArmed) {
  ItemObject& fixed = host.tessen.AddItem(kContainerBag, 11, kArmour);
  // This armour refuses by its own trait, not by its kind, and no message is shown for it.
  fixed.traits.lockable = false;
  host.tessen.AddItem(8, 1, kArmour);
  // All four refusals answer 1, so the event is taken, and the tool stays in hand for another try.
  // The messages tell the cases apart: 51600 for a bag item that is no equipment, 51601 for a worn
  // one.
  const struct {
    const char* what;
    int container, cell;
    int result;
    std::vector<int> messages;
  } kCases[] = {
      {"a bag material", 1, kStoneCell, 1, {51600}},
      {"a bag equipment that refuses the lock", 1, 11, 1, {}},
      {"a worn equipment", 3, 2, 1, {51601}},
      {"another container", 8, 1, 1, {}},
  };
  for (const auto& c : kCases) {
    CASE_TRACE(c.what);
    lockTool().ResetLock();
    host.oblen.messages.clear();
    ASSERT_EQ(Pick(tool, kContainerBag, kToolCell), 1);
    host.quorel.cursorCalls.clear();
    EXPECT_EQ(UseOn(c.container, c.cell), c.result);
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_EQ(host.quorel.cursorCalls, std::vector<std::string>{"Restore"});
    EXPECT_TRUE(lockTool().LockMode());
    EXPECT_FALSE(lockTool().IsLockDialogOpen());
    EXPECT_EQ(lockTool().LockDialog().targetCell, -1);
  }
  EXPECT_TRUE(host.quorel.events.empty());
}

TEST_F(LockTest, UseIsIgnoredWithoutTheArmedToolOrAWholeEvent) {
  host.tessen.AddTemplate(TemplateBuilder(kStone + 1, kKindEquipment));
  ItemObject& sword = host.tessen.AddItem(kContainerBag, 30, kStone + 1);
  EXPECT_EQ(UseOn(kContainerBag, kArmourCell), 0);  // not armed
  ASSERT_EQ(Pick(tool, kContainerBag, kToolCell), 1);
  EXPECT_EQ(UseOn(kContainerBag, kArmourCell, &sword), 0);  // the hand holds no kind-1 item
  // Built by hand because UseOn supplies a hand and a location itself. Each of the three events
  // below lacks one part: the hand, the target item or the location.
  target = {kContainerBag, kArmourCell};
  const Param where = reinterpret_cast<Param>(target.data());
  const Param hand = reinterpret_cast<Param>(tool), item = reinterpret_cast<Param>(armour);
  const int event = ItemUsedOnTarget.event, sub = ItemUsedOnTarget.sub;
  EXPECT_EQ(standin::SendEvent(module, event, sub, 0, 0, item, where), 0);
  EXPECT_EQ(standin::SendEvent(module, event, sub, hand, 0, 0, where), 0);
  EXPECT_EQ(standin::SendEvent(module, event, sub, hand, 0, item, 0), 0);
  EXPECT_TRUE(host.quorel.events.empty());
  // The one entry is from arming. An ignored event does not restore the cursor, unlike a refused
  // target.
  EXPECT_EQ(host.quorel.cursorCalls, std::vector<std::string>{"Set:Cursor_Carry"});
  EXPECT_TRUE(lockTool().LockMode());
}

// Arming works without the cursor host, and the use is still answered with 1. The dialog cannot be
// shown, so it does not count as open, and lock mode ends all the same.
TEST(LockStart, WithoutQuorelNoDialogOpensButLockModeEnds) {
  lock::g_shared = lock::Shared{};
  standin::Host host;
  host.Leave(hostname::kQuorel);
  host.tessen.AddTemplate(TemplateBuilder(kLockItem, kKindConsumable));
  host.tessen.AddTemplate(TemplateBuilder(kArmour, kKindEquipment));
  ItemObject& tool = host.tessen.AddItem(kContainerBag, kToolCell, kLockItem);
  ItemObject& armour = host.tessen.AddItem(kContainerBag, kArmourCell, kArmour);
  IModule* module = host.BringUp(CreateEquipLock, "EquipLock");
  const std::array<int32_t, 2> toolAt{kContainerBag, kToolCell},
      armourAt{kContainerBag, kArmourCell};
  EXPECT_EQ(
      standin::SendEvent(module, ItemPicked.event, ItemPicked.sub, reinterpret_cast<Param>(&tool),
                         reinterpret_cast<Param>(toolAt.data()), 58, 125),
      1);
  CEquipLock& m = *CEquipLock::m_pSingleton;
  EXPECT_TRUE(m.LockMode());
  EXPECT_EQ(standin::SendEvent(module, ItemUsedOnTarget.event, ItemUsedOnTarget.sub,
                               reinterpret_cast<Param>(&tool), 0, reinterpret_cast<Param>(&armour),
                               reinterpret_cast<Param>(armourAt.data())),
            1);
  EXPECT_FALSE(m.LockMode());
  EXPECT_FALSE(m.IsLockDialogOpen());
  // Called directly, as no script function is registered without "Quorel". With no dialog open it
  // sends nothing.
  m.SendLockRequest(7);
  EXPECT_TRUE(host.wardel.checks.empty());
}

// The lock message for tools picked in several containers and several script numbers: the
// bytes the module writes over a buffer of 0xAB, so byte 5 shows it is left alone.
TEST_F(LockTest, LockMessageBytes) {
  host.tessen.AddItem(kContainerWorn, 6, kLockItem);
  host.tessen.AddItem(8, 7, kLockItem);
  host.tessen.AddItem(9, 12, kLockItem);
  // Bytes 6 and 7 hold the low 16 bits of the script's number, low byte first: 1234 is 0x04D2 and
  // gives D2 04, 70000 is 0x11170 and gives 70 11. The number is first brought into the int range:
  // 1e12 gives FF FF, as 0x7FFFFFFF does, and not its own low bits 00 10. A missing number or a
  // table counts as 0.
  const struct {
    const char* what;
    int container, cell;
    const char* call;
    uint8_t code, low, high;  // byte 1, bytes 6 and 7
  } kCases[] = {
      {"bag tool, 1234", 1, kToolCell, "lua_EquipLock_DoLock(1234)", 1, 0xD2, 0x04},
      {"worn tool, 70000 keeps its low bits", 3, 6, "lua_EquipLock_DoLock(70000)", 30, 0x70, 0x11},
      {"container 8, -2", 8, 7, "lua_EquipLock_DoLock(-2)", 33, 0xFE, 0xFF},
      {"container 9, no number", 9, 12, "lua_EquipLock_DoLock()", 36, 0, 0},
      {"a fraction is truncated", 1, kToolCell, "lua_EquipLock_DoLock(2.9)", 1, 2, 0},
      {"beyond the int range", 1, kToolCell, "lua_EquipLock_DoLock(1e12)", 1, 0xFF, 0xFF},
      {"not a number", 1, kToolCell, "lua_EquipLock_DoLock({})", 1, 0, 0},
  };
  for (const auto& c : kCases) {
    CASE_TRACE(c.what);
    host.wardel.checks.clear();
    host.requestBuffer.sends.clear();
    // Refilled for each case, so bytes from the case before cannot pass for untouched ones.
    host.requestBuffer.Fill(0xAB);
    ASSERT_EQ(Pick(host.tessen.GetItemAt(c.container, c.cell), c.container, c.cell), 1);
    ASSERT_EQ(UseOn(kContainerBag, kArmourCell), 1);
    ASSERT_EQ(Lua(c.call), "");
    ASSERT_EQ(host.wardel.checks.size(), 1u);
    const standin::LockCheck& check = host.wardel.checks[0];
    EXPECT_EQ(check.op, 13);
    EXPECT_EQ(check.type, 8);
    EXPECT_TRUE(check.hadBuffer);
    EXPECT_EQ(check.one, 1);
    EXPECT_EQ(check.value, -1);
    EXPECT_EQ(check.last, -1);
    const uint8_t cell = static_cast<uint8_t>(c.cell);
    // For the worn tool in cell 6 with 70000 this is 02 1e 06 ff 00 ab 70 11 05 01 ff 09 01: the
    // container code 30, the tool's cell, the two number bytes and, at byte 11, the armour's cell.
    EXPECT_EQ(std::vector<uint8_t>(check.bytes.begin(), check.bytes.begin() + 13),
              (std::vector<uint8_t>{2, c.code, cell, 0xFF, 0, 0xAB, c.low, c.high, 5, 1, 0xFF,
                                    kArmourCell, 1}));
    EXPECT_EQ(check.bytes[13], 0xAB);  // nothing past the message
    ASSERT_EQ(host.requestBuffer.sends.size(), 1u);
    EXPECT_EQ(host.requestBuffer.sends[0].lockOp, 13);
    EXPECT_FALSE(lockTool().IsLockDialogOpen());
  }
}

TEST_F(LockTest, ContainerCodesAreStoredBackBeforeTheSend) {
  host.tessen.AddItem(9, 12, kLockItem);
  ASSERT_EQ(Pick(host.tessen.GetItemAt(9, 12), 9, 12), 1);
  ASSERT_EQ(UseOn(kContainerBag, kArmourCell), 1);
  // Without the lock host the send cannot finish. A finished one resets the record to -1, and the
  // stored codes, 36 for container 9 and 1 for the bag, would be gone before they could be read.
  host.Leave(hostname::kWardel);
  lock::g_shared.wardel = nullptr;  // the send fails, so the stored values stay in view
  lockTool().SendLockRequest(5);
  EXPECT_EQ(lockTool().LockDialog().toolContainer, 36);
  EXPECT_EQ(lockTool().LockDialog().targetContainer, 1);
  EXPECT_TRUE(host.wardel.checks.empty());
}

TEST_F(LockTest, EachScriptFunctionResetsEverything) {
  for (const char* call : {"lua_EquipLock_DoLock(3)", "lua_EquipLock_Cancel()"}) {
    CASE_TRACE(call);
    lockTool().ResetLock();
    OpenDialog();
    ASSERT_EQ(Lua(call), "");
    EXPECT_FALSE(lockTool().IsLockDialogOpen());
    EXPECT_FALSE(lockTool().LockMode());
    const lock::Dialog& s = lockTool().LockDialog();
    EXPECT_EQ((std::array<int, 4>{s.toolContainer, s.toolCell, s.targetContainer, s.targetCell}),
              (std::array<int, 4>{-1, -1, -1, -1}));
  }
  // Also while armed, with no dialog: the tool is put down.
  ASSERT_EQ(Pick(tool, kContainerBag, kToolCell), 1);
  ASSERT_EQ(Lua("lua_EquipLock_Cancel()"), "");
  EXPECT_FALSE(lockTool().LockMode());
  // The interface's own operations.
  auto* iface = dynamic_cast<IEquipLock*>(module);
  ASSERT_NE(iface, nullptr);
  iface->NoOp();
  EXPECT_FALSE(iface->IsLockDialogOpen());
  OpenDialog();
  EXPECT_TRUE(iface->IsLockDialogOpen());
}

// The lock goes out only from a dialog opened for an accepted target: after a cancel, after a
// first lock, or with no target accepted, nothing built from -1 locations is sent.
TEST_F(LockTest, LockSendsOnlyFromAnOpenDialog) {
  // An empty string means that no dialog is opened at all. The other two open one and end it by a
  // script call, so the lock that follows finds no accepted target.
  const struct {
    const char* what;
    const char* before;
  } kCases[] = {
      {"nothing accepted", ""},
      {"after a cancel", "lua_EquipLock_Cancel()"},
      {"after a first lock", "lua_EquipLock_DoLock(1)"},
  };
  for (const auto& c : kCases) {
    CASE_TRACE(c.what);
    lockTool().ResetLock();
    if (*c.before != '\0') {
      OpenDialog();
      ASSERT_EQ(Lua(c.before), "");
    }
    host.wardel.checks.clear();
    ASSERT_EQ(Lua("lua_EquipLock_DoLock(2)"), "");
    EXPECT_TRUE(host.wardel.checks.empty());
    EXPECT_FALSE(lockTool().IsLockDialogOpen());
  }
  // Armed, with a target refused: still nothing to lock.
  ASSERT_EQ(Pick(tool, kContainerBag, kToolCell), 1);
  ASSERT_EQ(UseOn(kContainerBag, kStoneCell), 1);
  ASSERT_EQ(Lua("lua_EquipLock_DoLock(2)"), "");
  EXPECT_TRUE(host.wardel.checks.empty());
  // Nothing was sent, yet the call still resets, so the tool is put down as well.
  EXPECT_FALSE(lockTool().LockMode());
}

TEST_F(LockTest, InventoryChangesPassOn) {
  ASSERT_EQ(Pick(tool, kContainerBag, kToolCell), 1);
  EXPECT_EQ(standin::SendEvent(module, InventoryChanged.event, InventoryChanged.sub), 0);
  EXPECT_TRUE(lockTool().LockMode());
}

// The bundled scenario, run by the stand-in host program: its key lines in their order.
TEST(LockScenario, LocksTheMailOnceThroughTheLockCheck) {
  const testing::ProgramRun run = testing::RunProgram(
      std::string(GEARLOOM_HOST_PROGRAM) + " " GEARLOOM_SOURCE_DIR "/scenarios/lock.lua");
  ASSERT_EQ(run.status, 0) << run.output;
  const char* const lines[] = {
      "\npick 1:4 -> 1\ncursor Set:Cursor_Carry\n",
      "\ncursor query -> 1 flag 1\ncursor Hook:Cursor_Carry\n",
      "\nmouse 303,204\nmouse 310,200 -> 1\ncursor Set:Cursor_Carry\n",
      "\nenter 1:9 -> 1\ncursor Restore\n",
      "\nuse hand on 1:10 -> 1\nmessage 51600 (the lock takes no such item)\n",
      "\nui OnShowEquipLockDlg (353) \"1\"\nnote: lock dialog 1\n",
      // Tool in bag cell 4, 4660 = 0x1234 at bytes 6 and 7, the mail in cell 9; byte 5 and
      // what follows the message keep the buffer's 0xcd.
      "\nlua_EquipLock_DoLock(4660)\nlock check op 13 type 8: 02 01 04 ff 00 cd 34 12 05 01 ff 09 "
      "01 cd cd",
      "\nnote: locked with 4660\nlua_EquipLock_DoLock(4660)\nnote: locked again: nothing sent\n",
  };
  EXPECT_TRUE(testing::HasLinesInOrder(run.output, lines));
  EXPECT_EQ(run.output.find("lock check", run.output.find("locked with 4660")), std::string::npos);
}

}  // namespace
}  // namespace gearloom
