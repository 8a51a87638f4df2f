// The module skeleton: factories, the seventeen common operations, the singleton record, the
// event-map walk, the exported symbols and the stand-in host program.
#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "AssertCapture.h"
#include "CaseTrace.h"
#include "CoreHost.h"
#include "FailingAllocations.h"
#include "StandinHost.h"
#include "TestSupport.h"
#include "common/Diagnostics.h"
#include "gearloom/exports.h"
#include "gearloom/modules/IHpMpContainer.h"
#include "platform/Platform.h"

namespace gearloom {
namespace {

using standin::CoreHost;
using standin::ListenerOf;
using standin::SendEvent;

// A module of the tests' own, with a map that shows every way the walk can go.
class ITestModule : public IModule {
 public:
  virtual ~ITestModule() = default;
};

// One global record, because a test holds only an IModule pointer and cannot reach the handlers'
// class. Nothing resets it between tests, so each test clears or sets the fields it goes on to
// check.
struct Probe {
  std::string calls;         // the letters of the handlers called, in order
  int results[4] = {};       // what handlers A to D return
  int membersDestroyed = 0;  // a member's destructor ran
};
Probe g_probe;

// Counts destructions of a member of the derived class, which shows whether the whole object was
// torn down and not only its base part.
struct Member {
  ~Member() { ++g_probe.membersDestroyed; }
};

// Its rows give the walk two handlers for one pair, a second sub of the same event and a wildcard
// sub.
class CTestModule final : public TModule<CTestModule, ITestModule> {
 public:
  static const EventMapEntry<CTestModule> kEventMap[];
  int A(const ModuleEvent&) { return Called('A', 0); }
  int B(const ModuleEvent&) { return Called('B', 1); }
  int C(const ModuleEvent&) { return Called('C', 2); }
  int D(const ModuleEvent&) { return Called('D', 3); }

 private:
  // The letter is noted before the result is returned, so a handler that ends the walk still shows
  // in the calls.
  int Called(char letter, int i) {
    g_probe.calls += letter;
    return g_probe.results[i];
  }
  Member m_member;
};

// Row order is the order of calls and of subscriptions. The pair 10/1 stands twice on purpose, so
// that a walk has a second handler to reach or to skip. The empty row ends the map and is not
// subscribed.
const EventMapEntry<CTestModule> CTestModule::kEventMap[] = {
    {10, 1, &CTestModule::A},
    {10, 1, &CTestModule::B},
    {10, 2, &CTestModule::C},
    {30, 0, &CTestModule::D},  // 0 matches any sub
    {},
};

// The caller must Release the module. Making it also points the class's singleton record at the
// new object, which several tests read.
IModule* NewTestModule(CoreHost& host) {
  return CreateModule<CTestModule>(&host.kernel, &host.manager, "Test");
}

using testing::AssertCapture;

struct FactoryCase {
  GearloomFactory factory;
  const char* exportName;
};
// The tests take the module name as exportName + 6, so each export name here has to begin with
// "Create": "CreateEquipSuit" gives "EquipSuit".
const FactoryCase kFactories[] = {
    {CreateEquipAttrMerge, "CreateEquipAttrMerge"},
    {CreateEquipAttrRepair, "CreateEquipAttrRepair"},
    {CreateEquipBeset, "CreateEquipBeset"},
    {CreateEquipCardCompose, "CreateEquipCardCompose"},
    {CreateEquipCardDecompose, "CreateEquipCardDecompose"},
    {CreateEquipEmbroider, "CreateEquipEmbroider"},
    {CreateEquipExchange, "CreateEquipExchange"},
    {CreateEquipGodBlessCast, "CreateEquipGodBlessCast"},
    {CreateEquipLock, "CreateEquipLock"},
    {CreateEquipOther, "CreateEquipOther"},
    {CreateEquipRefine, "CreateEquipRefine"},
    {CreateEquipSplit, "CreateEquipSplit"},
    {CreateEquipSuit, "CreateEquipSuit"},
    {CreateFightingCapabilitySystem, "CreateFightingCapabilitySystem"},
    {CreateHpMpContainer, "CreateHpMpContainer"},
    {CreateReputationSystem, "CreateReputationSystem"},
    {CreateStoneSplit, "CreateStoneSplit"},
};

TEST(ModuleLifecycle, EveryFactoryGivesANamedModuleWithoutId) {
  for (const FactoryCase& c : kFactories) {
    CASE_TRACE(c.exportName);
    // A fresh host for each factory: its subscription list starts empty, so the rows below can be
    // read from index 0.
    CoreHost host;
    const char* name = c.exportName + 6;  // after "Create"
    IModule* m = c.factory(&host.kernel, &host.manager, name);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetId(), -1);
    EXPECT_STREQ(m->GetName(), name);
    EXPECT_EQ(m->GetOwner(), &host.manager);
    EXPECT_EQ(m->QueryFlag(), 1);
    EXPECT_EQ(m->QueryVersion(), 256);
    EXPECT_EQ(m->HandleQuery(1, -2, 3, -4, 5, 6), 0);
    // Comparing the two casts as booleans checks both directions: a module takes updates exactly
    // when it is the HP/MP container.
    EXPECT_EQ(dynamic_cast<IUpdateAble*>(m) != nullptr,
              dynamic_cast<IHpMpContainer*>(m) != nullptr);

    // The id must be set before Subscribe, since the rows are registered under the id the module
    // has at that moment.
    m->SetId(7);
    EXPECT_EQ(m->GetId(), 7);
    IEventListener* listener = ListenerOf(m);
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(listener->Subscribe(&host.manager), 0);
    // A reference, not a copy: the same name must show the list empty after Unsubscribe.
    const auto& subs = host.manager.subscriptions;
    // An ASSERT, because the next checks index the first two entries.
    ASSERT_GE(subs.size(), 2u);
    // The pair is folded into one number: event 2 with sub 1 gives 2 * 10 + 1 = 21, and sub 4
    // gives 24.
    EXPECT_EQ(subs[0].event * 10 + subs[0].sub, 21);  // ModuleStart first
    EXPECT_EQ(subs[1].event * 10 + subs[1].sub, 24);  // then ModuleStop
    for (const standin::Subscription& s : subs) {
      EXPECT_EQ(s.moduleId, 7);
      EXPECT_EQ(s.listener, listener);
    }
    EXPECT_EQ(SendEvent(m, ModuleStart.event, ModuleStart.sub), 0);
    EXPECT_EQ(SendEvent(m, ModuleStop.event, ModuleStop.sub), 0);
    EXPECT_EQ(listener->Unsubscribe(&host.manager), 0);
    EXPECT_TRUE(subs.empty());
    m->Release();
  }
}

TEST(ModuleLifecycle, AFactoryOutOfMemoryGivesNullAndNeverThrows) {
  for (const FactoryCase& c : kFactories) {
    CASE_TRACE(c.exportName);
    CoreHost host;
    const char* name = c.exportName + 6;  // "FightingCapabilitySystem" does not fit in place
    // Each allocation in turn fails, until the factory no longer needs the one that fails.
    IModule* m = nullptr;
    // The bound of 64 ends the loop for a factory that never succeeds; the ASSERT after it then
    // fails instead of the test hanging.
    for (long after = 0; m == nullptr && after < 64; ++after) {
      // Declared outside the inner block so that the count outlives the failure guard. The check
      // on it may build a message, which allocates, and so has to run once the guard is gone.
      long failed;
      {
        testing::FailingAllocations failing(after);
        m = c.factory(&host.kernel, &host.manager, name);
        // Read while the guard is still in scope, right after the factory call it belongs to.
        failed = testing::FailingAllocations::Failed();
      }
      if (m != nullptr) {
        // A module returned although an allocation failed would be a half-built one. Success must
        // come from a pass in which nothing failed.
        EXPECT_EQ(failed, 0) << after;  // a module is only given whole
      }
    }
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->GetName(), name);
    m->Release();
  }
}

// Every module's start, again while started, stop, the calls a stopped module gets, and a
// start after the stop, on the whole stand-in host.
TEST(ModuleLifecycle, ASecondStartDoesNothingAndAStoppedModuleDoesNothing) {
  for (const FactoryCase& c : kFactories) {
    CASE_TRACE(c.exportName);
    standin::Host host;
    IModule* m = host.BringUp(c.factory, c.exportName + 6);
    ASSERT_NE(m, nullptr);
    // The state after the first start is the baseline, both for the second start and for the start
    // that follows the stop.
    const size_t hooks = host.quorel.HookCountOf(m->GetId());
    const size_t functions = host.quorel.luaFunctions.size();
    const size_t loads = host.render.loads.size();
    const size_t live = host.render.LiveImages();

    EXPECT_EQ(SendEvent(m, ModuleStart.event, ModuleStart.sub), 0);
    EXPECT_EQ(host.quorel.HookCountOf(m->GetId()), hooks);
    EXPECT_EQ(host.quorel.luaFunctions.size(), functions);
    // Loads are compared as well as live images: an image loaded again and released at once would
    // leave the live count unchanged.
    EXPECT_EQ(host.render.loads.size(), loads);
    EXPECT_EQ(host.render.LiveImages(), live);

    EXPECT_EQ(SendEvent(m, ModuleStop.event, ModuleStop.sub), 0);
    EXPECT_EQ(host.quorel.HookCountOf(m->GetId()), 0u);
    EXPECT_EQ(host.render.LiveImages(), 0u);

    // Its script functions stay in the script state and its rows subscribed: none acts.
    const size_t posted = host.core.manager.posted.size();
    // These counts are taken after the stop, so what the stop itself caused is already in them and
    // only the later calls can change them.
    const size_t events = host.quorel.events.size();
    const size_t checks = host.wardel.checks.size();
    const size_t messages = host.oblen.messages.size();
    // pcall catches an error raised inside the function, so an empty result only says that the
    // script chunk itself ran. That the function did nothing is shown by the unchanged counts
    // below.
    for (const standin::LuaRegistration& f : host.quorel.luaFunctions)
      EXPECT_EQ(host.quorel.RunLua("pcall(" + f.name + ", 1, 1, 1)"), "") << f.name;
    for (const standin::Subscription& row : host.core.manager.subscriptions) {
      // Folds the pair into one number, 2/1 into 2 * 10000 + 1 = 20001. Start and stop are skipped
      // because a start here would bring the module back to life before the counts are compared.
      const int pair = row.event * 10000 + row.sub;
      if (row.moduleId != m->GetId() || pair == 20001 || pair == 20004) continue;  // start, stop
      EXPECT_EQ(SendEvent(m, row.event, row.sub, 1, 0, 0, 0), 0) << row.event << "/" << row.sub;
    }
    EXPECT_EQ(host.core.manager.posted.size(), posted);
    EXPECT_EQ(host.quorel.events.size(), events);
    EXPECT_EQ(host.wardel.checks.size(), checks);
    EXPECT_EQ(host.oblen.messages.size(), messages);

    // A start after a stop must restore the same number of hooks and live images as the first
    // start.
    EXPECT_EQ(SendEvent(m, ModuleStart.event, ModuleStart.sub), 0);
    EXPECT_EQ(host.quorel.HookCountOf(m->GetId()), hooks);
    EXPECT_EQ(host.render.LiveImages(), live);
    host.BringDown(m);
  }
}

TEST(ModuleLifecycle, ForwardingPutsTheModuleIdFirstAndFailsWithoutItsTarget) {
  struct Case {
    const char* what;
    bool kernel, manager, owner;
    int post, notify, call;  // expected results
    // The owner and the kernel's module manager are the same object in the first case, so it
    // records two posts and two notifications. Without the kernel's manager only the two
    // notifications arrive.
    size_t posted;           // events reaching the module manager
  };
  const Case cases[] = {
      {"everything", true, true, true, 0, 0, 0, 4},
      {"kernel without module manager", true, false, true, -1, 0, 0, 2},
      {"no kernel, no owner", false, false, false, -1, -1, -1, 0},
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.what);
    CoreHost host;
    host.manager.routePosted = false;
    // Lives on the stack for the whole pass, so the pointer the module gets from Init stays valid
    // until the Release at the end.
    standin::Kernel kernel(c.manager ? &host.manager : nullptr, &host.logger);
    IModule* m = NewTestModule(host);
    // Replaces the kernel and owner the factory call gave the module with those of the case,
    // either of which may be null.
    m->Init(c.kernel ? &kernel : nullptr, c.owner ? &host.manager : nullptr);
    m->SetId(9);
    EXPECT_EQ(m->PostEvent(3800, 4, 11, 12, 13, 14), c.post);
    EXPECT_EQ(m->PostEventEx(4200, 16, 21, 22, 23, 24, 25), c.post);
    EXPECT_EQ(m->NotifyOwner(1, 2, 31, 32, 33, 34), c.notify);
    EXPECT_EQ(m->NotifyOwnerEx(3, 4, 41, 42, 43, 44, 45), c.notify);
    EXPECT_EQ(m->KernelCall(1, 2, 3, 4, 5, 6, 7), c.call);
    EXPECT_EQ(m->KernelCallEx(1, 2, 3, 4, 5, 6, 7, 8), c.call);
    ASSERT_EQ(host.manager.posted.size(), c.posted);
    // The caller never passes 9: the module puts its own id in front of the arguments.
    for (const standin::PostedEvent& e : host.manager.posted) EXPECT_EQ(e.sender, 9);
    if (c.posted == 4) {
      // Entries follow the order of the calls: index 0 is PostEvent, index 1 PostEventEx, then the
      // two notifications.
      const standin::PostedEvent& ex = host.manager.posted[1];
      EXPECT_TRUE(ex.ex);
      EXPECT_EQ(ex.event, 4200);
      EXPECT_EQ(ex.sub, 16);
      EXPECT_EQ(ex.p[0], 21);
      EXPECT_EQ(ex.p[4], 25);
    }
    // KernelCall and KernelCallEx leave one entry each, the id of the sender, so there are two
    // with a kernel and none without.
    EXPECT_EQ(kernel.calls.size(), c.call == 0 ? 2u : 0u);
    for (int sender : kernel.calls) EXPECT_EQ(sender, 9);
    m->Release();
  }
}

TEST(ModuleLifecycle, ShutdownGoesThroughTheOwnerOnlyWithAnOwnerAndAnId) {
  struct Case {
    const char* what;
    bool owner;
    int id;
    bool ownerAsked;
  };
  const Case cases[] = {
      {"owner and id", true, 5, true},
      {"owner, no id yet", true, -1, false},
      {"no owner", false, 5, false},
  };
  for (const Case& c : cases) {
    CASE_TRACE(c.what);
    CoreHost host;
    IModule* m = NewTestModule(host);
    m->Init(&host.kernel, c.owner ? &host.manager : nullptr);
    // An id of -1 means none was given, so the module keeps the value it was made with.
    if (c.id != -1) m->SetId(c.id);
    m->Shutdown();
    if (c.ownerAsked) {
      // The stand-in owner does not know this module, so it stays alive: Shutdown left the
      // disposal to the owner.
      ASSERT_EQ(host.manager.released.size(), 1u);
      EXPECT_EQ(host.manager.released[0].first, "Test");
      EXPECT_EQ(host.manager.released[0].second, 5);
      ASSERT_EQ(CSingleton<CTestModule>::m_pSingleton, m);
      // The owner only noted the request, so the test has to dispose of the module itself.
      m->Release();
    } else {
      // With no owner or no id, Shutdown destroys the module itself. The cleared record is the
      // evidence, and m must not be used from here on.
      EXPECT_TRUE(host.manager.released.empty());
      EXPECT_EQ(CSingleton<CTestModule>::m_pSingleton, nullptr);
    }
  }
}

TEST(ModuleSingleton, SecondObjectReplacesItAndTheLastDestructionAssertsButCompletes) {
  CoreHost host;
  // Has to exist before the first Release, since its text is checked both for being empty and for
  // the assertion.
  AssertCapture captured;
  // Earlier tests in the same process also destroy test modules, so the count starts again from
  // zero.
  g_probe.membersDestroyed = 0;
  IModule* first = NewTestModule(host);
  IModule* second = NewTestModule(host);
  EXPECT_EQ(CSingleton<CTestModule>::m_pSingleton, second);

  first->Release();  // clears the record although it held the second object
  EXPECT_EQ(CSingleton<CTestModule>::m_pSingleton, nullptr);
  // Still empty here: neither replacing the record with the second object nor clearing it asserts.
  EXPECT_EQ(captured.Text(), "");
  EXPECT_EQ(g_probe.membersDestroyed, 1);

  // The record is already null when this object goes, which is what sets off the assertion.
  // Destruction must still run to its end.
  second->Release();
  EXPECT_EQ(captured.Text(),
            "ASSERT Detected:\n  expression is: m_pSingleton\n  file = Include/kernel.h\n"
            "  line=1088\n\n");
  EXPECT_EQ(g_probe.membersDestroyed, 2);  // and the rest of the object went too (ASan: no leak)
}

TEST(EventMap, DispatchCallsEveryMatchingRowUntilOneConsumes) {
  struct Case {
    int event, sub;
    int a, b;  // results of the two rows of {10, 1}
    const char* calls;
    int result;
  };
  // With 10/1 and results 2, 0 the first handler consumes the event: B is not called and the
  // answer is 2. With 3, 0 both are called and the answer is B's 0, not the 3 before it.
  const Case cases[] = {
      {10, 1, 0, 0, "AB", 0}, {10, 1, 0, 1, "AB", 1}, {10, 1, 1, 0, "A", 1},
      {10, 1, 2, 0, "A", 2},  {10, 1, 3, 0, "AB", 0},  // 3 does not stop the walk
      {10, 1, 0, 3, "AB", 3},                          // the last handler's result
      {10, 2, 0, 0, "C", 0},  {30, 77, 0, 0, "D", 0},  // a row's sub 0 matches any
      {10, 3, 1, 1, "", 0},   {2, 1, 1, 1, "", 0},     // no row matches
  };
  CoreHost host;
  IModule* m = NewTestModule(host);
  // Its map has no ModuleStart row: it is marked started as the shared start would.
  CSingleton<CTestModule>::m_pSingleton->MarkStarted(true);
  for (const Case& c : cases) {
    CASE_TRACE(::testing::Message() << c.event << "/" << c.sub << " " << c.a << c.b);
    g_probe.calls.clear();
    g_probe.results[0] = c.a;
    g_probe.results[1] = c.b;
    EXPECT_EQ(SendEvent(m, c.event, c.sub), c.result);
    EXPECT_EQ(g_probe.calls, c.calls);
  }
  EXPECT_EQ(ListenerOf(m)->OnEvent(nullptr), 0);
  m->Release();
}

// A map whose row names no event: it sees every event, whatever the summary of the others.
class CAnyEventModule final : public TModule<CAnyEventModule, ITestModule> {
 public:
  static const EventMapEntry<CAnyEventModule> kEventMap[];
  // The comma notes the letter and then returns 0, so the walk goes on to later rows.
  int Any(const ModuleEvent&) { return g_probe.calls += 'X', 0; }
};
// The row {0, 7} is a real one, so an event of zero alone must not be taken for the end of the
// map.
const EventMapEntry<CAnyEventModule> CAnyEventModule::kEventMap[] = {
    {10, 1, &CAnyEventModule::Any},
    {0, 7, &CAnyEventModule::Any},
    {},
};

TEST(EventMap, AnEventOutsideTheMapsSummaryIsAnsweredAtOnceAndARowOfEventZeroSeesAll) {
  // The summary is a filter before the walk: a clear bit means no row can match. Only the bits of
  // mapped events are checked, and nothing is said of the others, because a set bit does no more
  // than let the walk run.
  const uint64_t mask = EventMaskOf(CTestModule::kEventMap);
  EXPECT_NE(mask & EventBit(10), 0u);
  EXPECT_NE(mask & EventBit(30), 0u);
  // A row for event zero has to turn every bit on, or the filter would drop events such as 4700
  // before the walk reached that row.
  EXPECT_EQ(EventMaskOf(CAnyEventModule::kEventMap), ~uint64_t{0});
  CoreHost host;
  IModule* m = CreateModule<CAnyEventModule>(&host.kernel, &host.manager, "Any");
  CSingleton<CAnyEventModule>::m_pSingleton->MarkStarted(true);  // no ModuleStart row either
  g_probe.calls.clear();
  // None of these is event 10, so only the row {0, 7} matches, once per event: three letters.
  for (int event : {3, 4700, 99999}) SendEvent(m, event, 7);
  EXPECT_EQ(g_probe.calls, "XXX");
  m->Release();
}

// MouseMoved, the event of every frame, goes straight to the map's one row for it when that
// row's handler is the class's OnMouseMoved; any other map is walked as for every event.
class CMouseDirect final : public TModule<CMouseDirect, ITestModule> {
 public:
  static const EventMapEntry<CMouseDirect> kEventMap[];
  int OnMouseMoved(const ModuleEvent&) { return g_probe.calls += 'M', g_probe.results[0]; }
  int Other(const ModuleEvent&) { return g_probe.calls += 'O', g_probe.results[1]; }
};
const EventMapEntry<CMouseDirect> CMouseDirect::kEventMap[] = {
    {10, 1, &CMouseDirect::Other},
    {MouseMoved, &CMouseDirect::OnMouseMoved},
    {},
};
// The second row matches through event zero. Going straight to OnMouseMoved would leave Other
// uncalled, so this map must be walked.
class CMouseWalk final : public TModule<CMouseWalk, ITestModule> {
 public:
  static const EventMapEntry<CMouseWalk> kEventMap[];
  int OnMouseMoved(const ModuleEvent&) { return g_probe.calls += 'M', g_probe.results[0]; }
  int Other(const ModuleEvent&) { return g_probe.calls += 'O', g_probe.results[1]; }
};
const EventMapEntry<CMouseWalk> CMouseWalk::kEventMap[] = {
    {MouseMoved, &CMouseWalk::OnMouseMoved},
    {0, MouseMoved.sub, &CMouseWalk::Other},  // a second row that matches it
    {},
};
// OnMouseMoved exists here but is in no row. A direct call to it would note 'M', where the case
// expects 'O'.
class CMouseOther final : public TModule<CMouseOther, ITestModule> {
 public:
  static const EventMapEntry<CMouseOther> kEventMap[];
  int OnMouseMoved(const ModuleEvent&) { return g_probe.calls += 'M', 0; }
  int Other(const ModuleEvent&) { return g_probe.calls += 'O', g_probe.results[1]; }
};
const EventMapEntry<CMouseOther> CMouseOther::kEventMap[] = {
    {MouseMoved, &CMouseOther::Other},  // its one row, on another handler
    {},
};

TEST(EventMap, MouseMovedReachesTheRowsTheWalkWouldAndOnlyWhileStarted) {
  EXPECT_EQ(MouseRouteOf<CMouseDirect>(CMouseDirect::kEventMap), MouseRoute::kDirect);
  EXPECT_EQ(MouseRouteOf<CMouseWalk>(CMouseWalk::kEventMap), MouseRoute::kWalk);
  EXPECT_EQ(MouseRouteOf<CMouseOther>(CMouseOther::kEventMap), MouseRoute::kWalk);
  // This class has no OnMouseMoved at all, so the route must also compile for a class without that
  // method.
  EXPECT_EQ(MouseRouteOf<CTestModule>(CTestModule::kEventMap), MouseRoute::kNone);
  struct Case {
    // Indexes the modules array below, so both must keep the same order.
    int which;  // 0 direct, 1 walk, 2 other handler, 3 no row
    int first, second;
    const char* calls;
    int result;
  };
  // For the walked map, results 0, 1 give "MO" and 1, but 1, 0 give "M" and 1, because the first
  // row consumes the event. The direct route hands back the handler's result unchanged, even 3.
  const Case cases[] = {
      {0, 0, 0, "M", 0},  {0, 1, 0, "M", 1}, {0, 3, 0, "M", 3}, {1, 0, 0, "MO", 0},
      {1, 0, 1, "MO", 1}, {1, 1, 0, "M", 1}, {2, 0, 1, "O", 1}, {3, 1, 1, "", 0},
  };
  CoreHost host;
  // Four different classes, each with a singleton record of its own, so they can live side by
  // side.
  IModule* modules[] = {CreateModule<CMouseDirect>(&host.kernel, &host.manager, "Direct"),
                        CreateModule<CMouseWalk>(&host.kernel, &host.manager, "Walk"),
                        CreateModule<CMouseOther>(&host.kernel, &host.manager, "Other"),
                        NewTestModule(host)};
  // The direct route bypasses the walk, so it needs the started check as much as the walk does.
  // Every case runs in both states.
  for (bool started : {false, true}) {
    CSingleton<CMouseDirect>::m_pSingleton->MarkStarted(started);
    CSingleton<CMouseWalk>::m_pSingleton->MarkStarted(started);
    CSingleton<CMouseOther>::m_pSingleton->MarkStarted(started);
    CSingleton<CTestModule>::m_pSingleton->MarkStarted(started);
    for (const Case& c : cases) {
      CASE_TRACE(::testing::Message() << c.which << " " << c.first << c.second << " " << started);
      g_probe.calls.clear();
      g_probe.results[0] = c.first;
      g_probe.results[1] = c.second;
      EXPECT_EQ(SendEvent(modules[c.which], MouseMoved.event, MouseMoved.sub),
                started ? c.result : 0);
      EXPECT_EQ(g_probe.calls, started ? c.calls : "");
    }
  }
  // Another sub of event 501 is no MouseMoved: the walk finds the rows that take it.
  g_probe.calls.clear();
  // The direct route must compare the sub too: going by the event alone would call OnMouseMoved
  // here.
  EXPECT_EQ(SendEvent(modules[0], MouseMoved.event, 7), 0);
  EXPECT_EQ(g_probe.calls, "");
  for (IModule* m : modules) m->Release();
}

TEST(EventMap, SubscribeRegistersEveryRowInOrderUnderTheIdOfThatMoment) {
  CoreHost host;
  IModule* m = NewTestModule(host);
  IEventListener* listener = ListenerOf(m);
  auto ids = [&] {
    std::string s;
    for (const standin::Subscription& r : host.manager.subscriptions)
      s += std::to_string(r.event) + "/" + std::to_string(r.sub) + "@" +
           std::to_string(r.moduleId) + " ";
    return s;
  };
  EXPECT_EQ(listener->Subscribe(&host.manager), 0);
  // Without an id the rows go in under -1. The doubled pair is registered twice, and the wildcard
  // row with its literal sub 0.
  EXPECT_EQ(ids(), "10/1@-1 10/1@-1 10/2@-1 30/0@-1 ");
  EXPECT_EQ(listener->Unsubscribe(&host.manager), 0);
  EXPECT_EQ(ids(), "");

  m->SetId(12);
  listener->Subscribe(&host.manager);
  EXPECT_EQ(ids(), "10/1@12 10/1@12 10/2@12 30/0@12 ");
  listener->Unsubscribe(&host.manager);
  EXPECT_EQ(ids(), "");
  EXPECT_EQ(listener->Subscribe(nullptr), -1);
  m->Release();
}

TEST(EventMap, MousePositionIsTwoHalfWordsOfTheSecondParameter) {
  ModuleEvent e{};
  // The low half 0x0064 is x = 100. The high half 0xFFFE must come out as 65534, without sign
  // extension to -2, even where Param is a signed 32-bit type.
  e.p2 = static_cast<Param>(0xFFFE0064u);
  EXPECT_EQ(MouseX(e), 100);
  EXPECT_EQ(MouseY(e), 0xFFFE);
}

TEST(EventMap, TheEventRecordHasTheHostsThirtyTwoBitLayout) {
  // The skip returns from the test, so the offsets are compared only where Param has four bytes.
  if (sizeof(Param) != 4)
    GTEST_SKIP() << "the host's event record is laid out for 4-byte words; this build has "
                 << sizeof(Param) << "-byte words";
  EXPECT_EQ(offsetof(ModuleEvent, event), 20u);
  EXPECT_EQ(offsetof(ModuleEvent, sub), 24u);
  EXPECT_EQ(offsetof(ModuleEvent, p1), 28u);
  EXPECT_EQ(offsetof(ModuleEvent, p4), 40u);
  // The last parameter starts at 40 and takes four bytes, so 44 means there is no padding at the
  // end.
  EXPECT_EQ(sizeof(ModuleEvent), 44u);
}

TEST(Exports, TheLibraryExportsTheSeventeenFactoriesByName) {
  void* lib = platform::LoadLibrary(GEARLOOM_LIBRARY_PATH);
  ASSERT_NE(lib, nullptr) << platform::LastLoadError();
  for (const char* name : kGearloomFactoryNames)
    EXPECT_NE(platform::LibrarySymbol(lib, name), nullptr) << name;
  // The suit module's factory is named after the module, not its class; internals stay hidden.
  for (const char* hidden : {"CreateEquipSuitSystem", "_ZN8gearloom10DescrambleEPKc",
                             "_ZN8gearloom12ReportAssertEPKcS1_i", "DllMain"})
    EXPECT_EQ(platform::LibrarySymbol(lib, hidden), nullptr) << hidden;
#if defined(_WIN32)
  // The client may import by number: ordinals 1 to 17 are the factories in name order.
  for (uintptr_t ordinal = 1; ordinal <= 17; ++ordinal)
    EXPECT_EQ(platform::LibrarySymbol(lib, reinterpret_cast<const char*>(ordinal)),
              platform::LibrarySymbol(lib, kGearloomFactoryNames[ordinal - 1]))
        << ordinal;
  // One past the last ordinal must find nothing, so the library exports no eighteenth entry by
  // number.
  EXPECT_EQ(platform::LibrarySymbol(lib, reinterpret_cast<const char*>(uintptr_t{18})), nullptr);
#endif

  CoreHost host;
  // Makes a module through the looked-up address, which shows that the exported symbol is a
  // working factory and not just a present name.
  auto factory = reinterpret_cast<GearloomFactory>(platform::LibrarySymbol(lib, "CreateEquipSuit"));
  ASSERT_NE(factory, nullptr);
  IModule* m = standin::BringUp(host, factory, "EquipSuit");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetId(), 100);
  standin::BringDown(host, m);
  EXPECT_EQ(host.manager.released.size(), 1u);
  EXPECT_TRUE(host.manager.subscriptions.empty());
}

TEST(HostProgram, BringsEveryModuleUpAndDownAndSaysSo) {
  const testing::ProgramRun run = testing::RunProgram(GEARLOOM_HOST_PROGRAM);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("loaded "), std::string::npos) << run.output;
  // The program is expected to number modules from 100 in the order of the name list, so the
  // seventeenth has 116.
  int id = 100;
  for (const char* exportName : kGearloomFactoryNames) {
    // The space closes the name, so an export that merely begins with the same letters is not
    // found instead.
    const std::string line = std::string(exportName) + " ";
    const size_t at = run.output.find(line);
    ASSERT_NE(at, std::string::npos) << exportName << "\n" << run.output;
    // Cuts out this module's line. If no newline follows, find gives npos, the length stays huge,
    // and substr stops at the end of the output.
    const std::string rest = run.output.substr(at, run.output.find('\n', at) - at);
    // The macro evaluates its arguments once, so id advances by exactly one per module whether or
    // not the check holds.
    EXPECT_NE(rest.find("id " + std::to_string(id++) + ", name \"" + (exportName + 6) + "\""),
              std::string::npos)
        << rest;
  }
  EXPECT_NE(run.output.find("stopped 17 modules; 0 subscriptions left, 17 released through the "
                            "owner"),
            std::string::npos)
      << run.output;
}

}  // namespace
}  // namespace gearloom
