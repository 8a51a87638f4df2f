// The HP/MP reservoir's state: start and stop, equipping with its display copy and bag lock,
// the put-on, take-off and refill requests, the server's replies and switch, the gold need,
// the per-frame update with the automatic refill, and the script function.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "CaseTrace.h"
#include "ReservoirFixture.h"
#include "common/HostNames.h"

namespace gearloom {
namespace testing {
namespace {

using Bytes = std::vector<uint8_t>;
using Texts = std::vector<std::string>;

// The start-up picture as one test: the hosts asked for, the orbit effect set playing, the hooks
// and script function registered, the two globe images loaded. Other tests build on this state,
// such as the orbit being the first effect and the first playing entry.
TEST_F(ReservoirTest, StartLooksUpFifteenHostsPlaysTheOrbitAndRegistersInOrder) {
  namespace n = hostname;
  // Compared as an exact sequence, so adding, dropping or moving a lookup in the start-up code
  // fails here even when the module still works.
  EXPECT_EQ(
      host.core.manager.lookups,
      (Texts{n::kQuorel, n::kTessen, n::kActorHostText, n::kRenderHostText, n::kLumeth,
             n::kLuaTableHostText, n::kReservoirAuxHostText, n::kOblen, n::kRequestBufferHostText,
             n::kHollin, n::kParvet, n::kBrevanFennic, n::kCadrix, n::kWardel}));
  EXPECT_TRUE(host.core.logger.lines.empty());
  ASSERT_EQ(host.lumeth.calls.size(), 1u);
  EXPECT_EQ(host.lumeth.calls[0].name, "KV60_31157.eff");
  EXPECT_EQ(host.lumeth.calls[0].b, 1);
  EXPECT_EQ(host.lumeth.calls[0].e, 100);
  ASSERT_EQ(host.lumeth.playing.size(), 1u);
  const int id = module->GetId();
  ASSERT_EQ(host.quorel.hooks.size(), 4u);
  // Pairs of hook kind and container filter. Kind 10 is hooked twice, for 109, where the display
  // copy lies, and for 1810, the panel. The order of registration counts, as hooks are compared by
  // index.
  const int kinds[][2] = {{17, 1810}, {10, 109}, {10, 1810}, {31, 1810}};
  for (int i = 0; i < 4; ++i) {
    CASE_TRACE(i);
    EXPECT_EQ(host.quorel.hooks[i].kind, kinds[i][0]);
    EXPECT_EQ(host.quorel.hooks[i].filter, kinds[i][1]);
    EXPECT_EQ(host.quorel.hooks[i].moduleId, id);
  }
  ASSERT_EQ(host.quorel.luaFunctions.size(), 1u);
  EXPECT_EQ(host.quorel.luaFunctions[0].name, "lua_UpdateHpMpContainerInfo");
  EXPECT_EQ(host.render.loads, (Texts{kHpImage, kMpImage}));
}

// Stopping gives up the module's own references: one release for the effect, none left for the
// images, no hooks. The playing entry itself is not stopped. The shared image pointer must end
// null because g_shared is global and outlives the module.
TEST_F(ReservoirTest, StopReleasesTheOrbitEffectAndImagesButLeavesItsHandle) {
  host.BringDown(module);
  EXPECT_EQ(host.lumeth.effects[0]->releases, 1);
  EXPECT_FALSE(host.lumeth.playing[0].stopped);
  EXPECT_EQ(host.render.LiveImages(), 0u);
  EXPECT_TRUE(host.quorel.hooks.empty());
  EXPECT_EQ(reservoir::g_shared.hpImage, nullptr);
}

// A missing host is logged and does not stop the module from coming up: BringUp still returns a
// module, which can be brought down normally.
TEST(ReservoirStart, AnyMissingHostGivesOneLine166) {
  for (const char* name : {hostname::kQuorel, hostname::kLumeth, hostname::kWardel,
                           hostname::kReservoirAuxHostText, hostname::kTessen}) {
    CASE_TRACE(name);
    // These cases do not use the fixture, and g_shared is global, so it is reset by hand before
    // each new host; otherwise state from the previous case would carry over.
    reservoir::g_shared = reservoir::Shared{};
    standin::Host host;
    host.Leave(name);
    host.Leave(hostname::kHollin);  // two missing still give one line
    IModule* m = host.BringUp(CreateHpMpContainer, "HpMpContainer");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(host.core.logger.lines.size(), 1u);
    EXPECT_EQ(host.core.logger.lines[0].text,
              "Assert File:GameLogic/Gearloom/HpMpContainer.cpp Line:166");
    host.BringDown(m);
  }
}

// Mended: without the render host nothing is loaded, and nothing null is released at stop.
TEST(ReservoirStart, ImagesNeedTheRenderHost) {
  reservoir::g_shared = reservoir::Shared{};
  standin::Host host;
  host.Leave(hostname::kRenderHostText);
  IModule* m = host.BringUp(CreateHpMpContainer, "HpMpContainer");
  EXPECT_TRUE(host.render.loads.empty());
  host.BringDown(m);
  // The second half keeps the render host but makes its loads fail. Both images are still asked
  // for, so a failed first load does not skip the second.
  reservoir::g_shared = reservoir::Shared{};
  standin::Host failing;
  failing.render.failLoad = true;
  IModule* f = failing.BringUp(CreateHpMpContainer, "HpMpContainer");
  EXPECT_EQ(failing.render.loads.size(), 2u);
  failing.BringDown(f);  // two null images: nothing to release
  EXPECT_EQ(reservoir::g_shared.mpImage, nullptr);
}

// The row's byte 28 gives the orbit time: seconds * 1000 - 300, so 3 gives 2700 and 1 gives 700,
// while 0 gives 0 and not a negative time. A silent equip sets orbitTime just the same but leaves
// the four countdowns at 0.
TEST_F(ReservoirTest, EquipShowsALockedCopyAndStartsTheArcsUnlessSilent) {
  const struct {
    uint8_t seconds;
    int silent;
    uint32_t orbit, left;
  } kCases[] = {{3, 0, 2700, 2700}, {3, 1, 2700, 0}, {1, 0, 700, 700}, {0, 0, 0, 0}};
  for (const auto& c : kCases) {
    CASE_TRACE(static_cast<int>(c.seconds) * 10 + c.silent);
    host.cadrix.Table(100).rows[0][28] = c.seconds;
    // The same cell is equipped four times although the first equip locks its item. It is accepted
    // again because the shown reservoir is taken off, and so unlocked, first; a cell locked for
    // another reason is refused, as the next test shows.
    ASSERT_TRUE(res().Equip(kReservoirCell, c.silent));
    EXPECT_EQ(reservoir::g_shared.orbitTime, c.orbit);
    for (uint32_t left : reservoir::g_shared.orbitLeft) EXPECT_EQ(left, c.left);
  }
  // What is shown in container 109 is a separate object whose view leads back to the bag item. The
  // bag item stays in its cell, with property 4 set to 1 as the lock.
  IItemObject* copy = host.tessen.ContainerAt(109)->GetItem(0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetKind(), 0);
  EXPECT_EQ(copy->GetView()->GetSourceItem()->GetItemObject(), item);
  EXPECT_EQ(item->GetProp(4), 1);
  EXPECT_TRUE(res().HasContainer());
  // Seven events come from four calls: one for each of the four equips and one for each of the
  // three take-offs that come before the second, third and fourth.
  EXPECT_EQ(res().GetBagSlot(), kReservoirCell);
  // Each equip after the first took the shown one off first.
  EXPECT_EQ(Events550(), (Texts{"", "", "", "", "", "", ""}));
  EXPECT_EQ(host.requestBuffer.resets, (std::vector<int>{0, 0, 0, 0}));
}

// The result tells refusal from indifference. An empty cell (30), a locked item (21) and one with
// property 3 set (22) give false; an item that is no reservoir (20) gives true and changes
// nothing. True therefore does not prove that something was equipped; ask HasContainer for that.
TEST_F(ReservoirTest, EquipRefusesEmptyLockedAndHeldCellsAndIgnoresOtherItems) {
  host.tessen.AddItem(kContainerBag, 20, kHerbTemplate);
  host.tessen.AddItem(kContainerBag, 21, kReservoirTemplate).SetProp(4, 1);
  host.tessen.AddItem(kContainerBag, 22, kReservoirTemplate).SetProp(3, 2);
  const struct {
    int cell;
    bool result;
  } kCases[] = {{30, false}, {21, false}, {22, false}, {20, true}};
  for (const auto& c : kCases) {
    CASE_TRACE(c.cell);
    EXPECT_EQ(res().Equip(c.cell, 0), c.result);
  }
  // When the display copy cannot be created, Equip still returns true, but the bag item must stay
  // unlocked and no event may fire, or the item would be locked with nothing shown to take off.
  host.tessen.failCreate = true;
  EXPECT_TRUE(res().Equip(kReservoirCell, 0));
  EXPECT_FALSE(res().HasContainer());
  EXPECT_EQ(host.tessen.ContainerAt(109)->GetItem(0), nullptr);
  EXPECT_EQ(item->GetProp(4), 0);
  EXPECT_TRUE(Events550().empty());
}

// Mended: a failed equip leaves nothing shown and nothing locked.
TEST_F(ReservoirTest, EquipWithoutTheTableRowReleasesCopyAndLock) {
  host.cadrix.Table(100).rows.clear();
  EXPECT_FALSE(res().Equip(kReservoirCell, 0));
  EXPECT_EQ(host.tessen.ContainerAt(109)->GetItem(0), nullptr);
  EXPECT_EQ(item->GetProp(4), 0);
  EXPECT_FALSE(res().HasContainer());
  EXPECT_TRUE(res().Equip(kReservoirCell + 100, 0) == false);
}

// Cell -1 means take off. The non-silent equip and the switch first give the countdowns and
// autoRefill non-zero values, so the zeros checked below come from the take-off. The three events
// are the equip's, the switch's and the take-off's.
TEST_F(ReservoirTest, TakingOffUnlocksClearsAndResets) {
  Equip(0);
  Switch(1);
  ASSERT_TRUE(res().Equip(-1, 0));
  EXPECT_EQ(item->GetProp(4), 0);
  EXPECT_EQ(host.tessen.ContainerAt(109)->GetItem(0), nullptr);
  EXPECT_FALSE(res().HasContainer());
  EXPECT_EQ(reservoir::g_shared.autoRefill, 0);
  EXPECT_EQ(reservoir::g_shared.orbitTime, 0u);
  for (uint32_t left : reservoir::g_shared.orbitLeft) EXPECT_EQ(left, 0u);
  EXPECT_EQ(Events550(), (Texts{"", "", ""}));
}

// Released with a reservoir equipped, the module lets the bag item go: nothing would ever
// unlock it afterwards.
TEST_F(ReservoirTest, ReleasedWithAReservoirEquippedItLetsTheItemGo) {
  Equip(0);
  ASSERT_EQ(item->GetProp(4), 1);
  host.BringDown(module);
  module = nullptr;
  EXPECT_EQ(item->GetProp(4), 0);
  EXPECT_EQ(host.tessen.ContainerAt(109)->GetItem(0), nullptr);
}

// Mended: "Quorel" is needed only for the event; the take-off happens without it.
TEST(ReservoirNoQuorel, TakingOffStillUnlocksAndResets) {
  reservoir::g_shared = reservoir::Shared{};
  standin::Host host;
  host.tessen.AddTemplate(standin::TemplateBuilder(kReservoirTemplate, 1).Class(58).Subtype(262));
  standin::ItemObject& item = host.tessen.AddItem(kContainerBag, 3, kReservoirTemplate);
  // Equip needs this row: without one for the item's template it returns false and undoes the copy
  // and the lock. Byte 28 is the orbit's seconds.
  host.cadrix.Table(100).Add(standin::KeyedRow(kReservoirTemplate, 32).Put8(28, 1));
  host.Leave(hostname::kQuorel);
  host.BringUp(CreateHpMpContainer, "HpMpContainer");
  CHpMpContainer& res = *CHpMpContainer::m_pSingleton;
  ASSERT_TRUE(res.Equip(3, 0));
  EXPECT_EQ(item.GetProp(4), 1);
  ASSERT_TRUE(res.Equip(-1, 0));
  EXPECT_EQ(item.GetProp(4), 0);
  EXPECT_EQ(host.tessen.ContainerAt(109)->GetItem(0), nullptr);
  EXPECT_EQ(res.GetBagSlot(), -1);
}

// Requests are checked locally before anything is sent. Taking off with nothing equipped shows
// message 55397; putting on over an equipped reservoir and the unknown cell -2 are dropped without
// a message. Of the five calls, two reach the server.
TEST_F(ReservoirTest, SlotRequestsCarryTheNpcHeader) {
  res().RequestSlotOp(-1);  // nothing to take off
  EXPECT_EQ(host.oblen.messages, (std::vector<int>{55397}));
  res().RequestSlotOp(kReservoirCell);
  Equip();
  res().RequestSlotOp(5);   // one is equipped already
  res().RequestSlotOp(-2);  // no such cell
  res().RequestSlotOp(-1);
  ASSERT_EQ(host.requestBuffer.sends.size(), 2u);
  EXPECT_EQ(host.requestBuffer.sends[0].type, 121);
  EXPECT_EQ(host.requestBuffer.sends[0].size, 10000);
  // The operation codes match those of the server's replies: 1 automatic refill, 2 put on, 3 take
  // off, 4 refill at the NPC. Type 121 carries the code in byte 0, type 31 in byte 6, after the
  // NPC header. The put-on is built over that header, replacing bytes 0 and 1 (100 to 2, 1 to 12).
  EXPECT_EQ(host.requestBuffer.sends[1].type, 31);
  // The put-on keeps the header's bytes 2 to 5 (the NPC id's upper bytes and 121).
  EXPECT_EQ(Sends(),
            (std::vector<Bytes>{{2, 12, 2, 3, 4, 121, 0, 0}, {100, 1, 2, 3, 4, 121, 3, 0}}));
  EXPECT_EQ(host.oblen.messages, (std::vector<int>{55397}));
}

// Without a reservoir the request ends at message 55398 and the lock is never consulted. With one,
// the finished packet is handed to the lock check, and the send that follows carries the same lock
// operation, 6.
TEST_F(ReservoirTest, NpcRefillGoesThroughTheSafetyLock) {
  res().RequestNpcRefill();
  EXPECT_EQ(host.oblen.messages, (std::vector<int>{55398}));
  EXPECT_TRUE(host.wardel.checks.empty());
  Equip();
  res().RequestNpcRefill();
  ASSERT_EQ(host.wardel.checks.size(), 1u);
  const standin::LockCheck& c = host.wardel.checks[0];
  EXPECT_EQ(c.op, 6);
  EXPECT_EQ(c.type, 31);
  EXPECT_EQ(c.one, 1);
  EXPECT_EQ(c.value, -1);
  EXPECT_EQ(c.last, -1);
  EXPECT_EQ(Bytes(c.bytes.begin(), c.bytes.begin() + 8), (Bytes{100, 1, 2, 3, 4, 121, 4, 0}));
  ASSERT_EQ(host.requestBuffer.sends.size(), 1u);
  EXPECT_EQ(host.requestBuffer.sends[0].lockOp, 6);
}

// The price is worked out from what is missing before the reserves are filled; in the other order
// it would be 0. Missing here are 50 of the player's HP and 400 of the pet's HP.
TEST_F(ReservoirTest, RefillRepliesShowThePriceAndFillTheReserves) {
  Equip();
  EXPECT_EQ(Reply(1), 1);  // automatic: 50 / 30000 + 400 / 60000, ceiling 1
  EXPECT_EQ(host.oblen.formatted.size(), 1u);
  EXPECT_EQ(host.oblen.formatted[0].id, 55395);
  EXPECT_EQ(host.oblen.formatted[0].text, "1");
  ASSERT_EQ(host.parvet.lines.size(), 1u);
  EXPECT_EQ(host.parvet.lines[0].text, "Reservoir auto refill: 1 gold");
  const int32_t full[] = {1000, 1000, 400, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Cur(i), full[i]);
  // Each reserve's current value is written through the host: four s32 writes.
  ASSERT_EQ(host.tessen.stateWrites.size(), 4u);
  // The four current values lie 10 bytes apart, at 43, 53, 63 and 73. The reserves that were
  // already full are written as well, hence four writes though two had something missing.
  for (int i = 0; i < 4; ++i) {
    CASE_TRACE(i);
    const auto& w = host.tessen.stateWrites[static_cast<size_t>(i)];
    EXPECT_EQ(w.item, item);
    EXPECT_EQ(w.offset, 43 + 10 * i);
    EXPECT_EQ(w.bytes.size(), 4u);
  }
  EXPECT_EQ(Reply(1), 1);  // already full: no price shown, the event still fires
  EXPECT_EQ(host.oblen.formatted.size(), 1u);
  // The first reply filled everything, so the starting values are put back to give the NPC refill
  // something to charge for.
  SetReserves({950, 1000, 100}, {1000, 1000, 200}, {0, 400, 300}, {0, 0, 400});
  EXPECT_EQ(Reply(4), 1);  // at the NPC: 50 / 100 + 400 / 200 = 2.5, ceiling 3
  EXPECT_EQ(host.oblen.formatted.back().id, 55396);
  EXPECT_EQ(host.oblen.formatted.back().text, "3");
  EXPECT_EQ(host.parvet.lines.back().text, "Reservoir refill: 3 gold");
  EXPECT_EQ(Events550(), (Texts{"", "", "", ""}));
}

// Replies are judged by operation code and then by error. An error value other than 0 is itself
// shown as the message (1234) and the reply counts as handled. The unknown code 9 also returns 1,
// without a message. A successful take-off shows 55394.
TEST_F(ReservoirTest, RepliesPutOnTakeOffAndFailures) {
  EXPECT_EQ(standin::SendEvent(module, 2700, 121, 0, 0), 0);
  EXPECT_EQ(Reply(1), 0);  // no reservoir, no state to fill
  EXPECT_EQ(Reply(2, 0, kReservoirCell), 1);
  EXPECT_EQ(res().GetBagSlot(), kReservoirCell);
  for (uint32_t left : reservoir::g_shared.orbitLeft) EXPECT_EQ(left, 0u);  // silent
  EXPECT_EQ(host.requestBuffer.resets.size(), 2u);
  EXPECT_EQ(Reply(2, 1234), 1);
  EXPECT_EQ(host.oblen.messages, (std::vector<int>{1234}));
  EXPECT_EQ(Reply(9), 1);
  EXPECT_EQ(Reply(3), 1);
  EXPECT_EQ(host.oblen.messages, (std::vector<int>{1234, 55394}));
  EXPECT_FALSE(res().HasContainer());
  EXPECT_EQ(item->GetProp(4), 0);
}

// Forms 1 and 2 of the record are accepted, form 3 is not and leaves the flag alone. The cases run
// in sequence, each starting from the flag the last one left: 2 keeps it at 1, and -1 keeps it at
// 0.
TEST_F(ReservoirTest, TheSwitchFollowsTheServersRecord) {
  EXPECT_EQ(Switch(1), 0);  // no reservoir yet
  Equip();
  const struct {
    int8_t value;
    uint8_t form;
    int result;
    uint8_t after;
  } kCases[] = {{1, 1, 1, 1}, {2, 1, 1, 1}, {0, 2, 1, 0}, {-1, 2, 1, 0}, {1, 3, 0, 0}};
  for (const auto& c : kCases) {
    CASE_TRACE(c.value * 10 + c.form);
    EXPECT_EQ(Switch(c.value, c.form), c.result);
    EXPECT_EQ(reservoir::g_shared.autoRefill, c.after);
  }
  uint8_t other[4] = {54, 1, 0, 1};
  EXPECT_EQ(standin::SendEvent(module, 2700, 15, 0, reinterpret_cast<Param>(other)), 0);
  // One event is the equip's. The other two match the two records that change the flag, 0 to 1 and
  // 1 to 0, though four records returned 1.
  EXPECT_EQ(Events550().size(), 3u);
}

TEST_F(ReservoirTest, GoldNeedByPriceSet) {
  EXPECT_EQ(res().GetGoldNeed(0), 0);  // no reservoir
  Equip();
  // Price set 0 is the NPC's: 50 / 100 + 400 / 200 = 2.5, rounded up to 3. Set 1 is the automatic
  // one, where the same need comes to less than 0.01 and still costs 1. With nothing missing the
  // ceiling stays 0.
  EXPECT_EQ(res().GetGoldNeed(0), 3);
  EXPECT_EQ(res().GetGoldNeed(1), 1);
  EXPECT_EQ(res().GetGoldNeed(2), 0);  // no such price set
  SetReserves({1000, 1000, 1}, {5, 5, 1}, {400, 400, 1}, {0, 0, 1});
  EXPECT_EQ(res().GetGoldNeed(0), 0);
  EXPECT_EQ(res().GetGoldNeed(1), 0);
}

// Mended: a reserve above its capacity costs nothing; it no longer lowers the others' price.
TEST_F(ReservoirTest, AReserveAboveItsCapacityCountsZero) {
  Equip();
  // The surplus of 1000 HP counts as 0, which leaves 400 / 200 = 2. Counted as a negative need it
  // would give -1000 / 100 + 2 = -8.
  SetReserves({2000, 1000, 1}, {1000, 1000, 1}, {0, 400, 1}, {0, 0, 1});
  EXPECT_EQ(res().GetGoldNeed(0), 2);
  // Capacity minus current value does not fit in 32 bits for these pairs, so the difference must
  // be taken in a wider type before it is clamped at 0.
  SetReserves({INT_MAX, INT_MIN, 1}, {1000, 1000, 1}, {0, 400, 1}, {0, 0, 1});
  EXPECT_EQ(res().GetGoldNeed(0), 2);
  SetReserves({INT_MIN, INT_MAX, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1});
  // At this size single-precision values are 4 apart, so 42949672.96 is stored as 42949672 and the
  // ceiling has no fraction left to round up.
  EXPECT_EQ(res().GetGoldNeed(0), 42949672);  // 4294967295 / 100 in single precision
  // The script table and the refill check see the same need.
  SetReserves({9, 1000, 1}, {5000000, 10, 1}, {0, 0, 1}, {0, 0, 1});
  host.tessen.gold = 1;
  Switch(1);
  reservoir::g_shared.refillTimer = 0;
  res().Update(16);
  EXPECT_EQ(Sends(), (std::vector<Bytes>{{1, 0, 0, 0, 0, 0, 0, 0}}));
}

TEST_F(ReservoirTest, ReserveCurByAttribute) {
  EXPECT_EQ(res().GetReserveCur(101), 0);
  Equip();
  // Mended: attribute - 101 overflowed for INT_MIN (caught under the sanitizers).
  const int kCases[][2] = {{101, 950}, {102, 1000}, {103, 0},     {104, 0},
                           {100, 0},   {105, 0},    {INT_MIN, 0}, {INT_MAX, 0}};
  for (const auto& c : kCases) {
    CASE_TRACE(c[0]);
    EXPECT_EQ(res().GetReserveCur(c[0]), c[1]);
  }
}

// Exactly one percent (10 of 1000) does not ask, 9 does, and a reserve with capacity 0 is not
// counted as low. The send counts are cumulative, so the last case's 1 means that nothing new was
// sent.
TEST_F(ReservoirTest, TheAutomaticRefillAsksWhenAReserveFallsBelowOnePercent) {
  Equip();
  Switch(1);
  host.tessen.gold = 100;
  const struct {
    ReserveSpec hp;
    size_t sends;
  } kCases[] = {{{10, 1000, 1}, 0}, {{9, 1000, 1}, 1}, {{0, 0, 1}, 1}};
  for (const auto& c : kCases) {
    CASE_TRACE(c.hp.cur);
    SetReserves(c.hp, {1000, 1000, 1}, {400, 400, 1}, {0, 0, 1});
    // The check acts only while the timer is below 3000; 2999 is the highest value that passes. It
    // then sets the timer to 4000 whether or not it asked, which keeps a new request from
    // following at once.
    reservoir::g_shared.refillTimer = 2999;
    res().AutoRefillCheck();
    EXPECT_EQ(host.requestBuffer.sends.size(), c.sends);
    EXPECT_EQ(reservoir::g_shared.refillTimer, 4000u);
  }
  host.tessen.gold = 0;  // the price is not covered: nothing is asked
  SetReserves({9, 1000, 1}, {1000, 1000, 1}, {400, 400, 1}, {0, 0, 1});
  reservoir::g_shared.refillTimer = 0;
  res().AutoRefillCheck();
  EXPECT_EQ(host.requestBuffer.sends.size(), 1u);
  EXPECT_EQ(host.requestBuffer.sends[0].type, 121);
  EXPECT_EQ(host.requestBuffer.sends[0].bytes[0], 1);
}

TEST_F(ReservoirTest, FramesCountTheTimerDown) {
  Equip(0);
  Switch(1);
  host.tessen.gold = 100;
  SetReserves({9, 1000, 1}, {1000, 1000, 1}, {400, 400, 1}, {0, 0, 1});
  // The check sees the timer as it stood before the frame. One long frame from 4000 therefore asks
  // nothing, while the arcs' countdowns of 2700 stop at 0 and do not wrap.
  res().Update(4000);  // the check runs, but 4000 is not below 3000
  EXPECT_EQ(reservoir::g_shared.refillTimer, 4000u);
  EXPECT_TRUE(host.requestBuffer.sends.empty());
  for (uint32_t left : reservoir::g_shared.orbitLeft) EXPECT_EQ(left, 0u);
  // 249 frames of 16 take off 3984 and leave 16. The next frame uses that up, and the check, now
  // seeing 16, asks for the refill.
  for (int i = 0; i < 249; ++i) res().Update(16);
  EXPECT_EQ(reservoir::g_shared.refillTimer, 16u);
  EXPECT_TRUE(host.requestBuffer.sends.empty());
  res().Update(16);
  EXPECT_EQ(host.requestBuffer.sends.size(), 1u);
  EXPECT_EQ(reservoir::g_shared.refillTimer, 4000u);
  // A check that finds everything full resets the timer as well.
  SetReserves({1000, 1000, 1}, {1000, 1000, 1}, {400, 400, 1}, {0, 0, 1});
  for (int i = 0; i < 250; ++i) res().Update(16);
  EXPECT_EQ(host.requestBuffer.sends.size(), 1u);
  EXPECT_EQ(reservoir::g_shared.refillTimer, 4000u);
  // With the switch off the timer stands still, so the 100 of the next frame is not taken from
  // 4000.
  Switch(0);
  res().Update(100);
  EXPECT_EQ(reservoir::g_shared.refillTimer, 4000u);
}

// Without a reservoir the function gives nil. With one it fills a table of fourteen fields,
// compared in the order they are set; nGlodNeed is the automatic price (1), not the NPC's (3).
TEST_F(ReservoirTest, TheScriptFunctionGivesTheReservesAndAsksForTheSwitch) {
  ASSERT_EQ(host.quorel.RunLua("t = lua_UpdateHpMpContainerInfo()"), "");
  ASSERT_EQ(host.quorel.RunLua("assert(t == nil)"), "");
  Equip();
  ASSERT_EQ(host.quorel.RunLua("t = lua_UpdateHpMpContainerInfo()"), "");
  Texts keys;
  for (const auto& f : host.luaTable.fields) keys.push_back(f.key + "=" + std::to_string(f.value));
  EXPECT_EQ(keys, (Texts{"nActHpTotal=1000", "nActHpCur=950", "nActHpRecov=100", "nActMpTotal=1000",
                         "nActMpCur=1000", "nActMpRecov=200", "nPetHpTotal=400", "nPetHpCur=0",
                         "nPetHpRecov=300", "nPetMpTotal=0", "nPetMpCur=0", "nPetMpRecov=400",
                         "nGlodNeed=1", "nAutoRecover=0"}));
  EXPECT_EQ(host.quorel.RunLua("assert(t.nActHpCur == 950 and t.nGlodNeed == 1)"), "");

  // The first argument is cut to an integer, and any value but 0 asks for on. A request goes out
  // when it differs from the present flag: 5.7 asks for on and -0.5 for off, while (0, 1) and (1)
  // ask for the state already held and send nothing.
  EXPECT_EQ(host.quorel.RunLua("lua_UpdateHpMpContainerInfo(5.7)"), "");
  EXPECT_EQ(host.quorel.RunLua("lua_UpdateHpMpContainerInfo(0, 1)"), "");
  Switch(1);
  EXPECT_EQ(host.quorel.RunLua("lua_UpdateHpMpContainerInfo(1)"), "");
  EXPECT_EQ(host.quorel.RunLua("lua_UpdateHpMpContainerInfo(-0.5)"), "");  // truncates to 0
  ASSERT_EQ(host.requestBuffer.switches.size(), 2u);
  EXPECT_EQ(host.requestBuffer.switches[0].on, 1);
  EXPECT_EQ(host.requestBuffer.switches[0].mode, 6);
  EXPECT_EQ(host.requestBuffer.switches[1].on, 0);
  EXPECT_EQ(host.requestBuffer.switches[1].mode, 1);
  EXPECT_EQ(reservoir::g_shared.autoRefill, 1);  // until the server's record comes
}

}  // namespace
}  // namespace testing
}  // namespace gearloom
