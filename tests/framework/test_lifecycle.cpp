// The life cycle of every module as the client may drive it out of order: a stop before the
// start, and the hooks, events and script calls a module gets after its stop and after its
// release (a second start is in test_framework.cpp). Each module gets a fresh host of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CaseTrace.h"
#include "EventParams.h"
#include "StandinHost.h"
#include "TestSupport.h"
#include "gearloom/exports.h"

namespace gearloom {
namespace {

// Everything a module can make the host do, as counts.
struct Footprint {
  size_t posted, uiEvents, messages, lockChecks, bufferSends, packets, draws, cursorCalls, boxes;
  bool operator==(const Footprint& o) const {
    return posted == o.posted && uiEvents == o.uiEvents && messages == o.messages &&
           lockChecks == o.lockChecks && bufferSends == o.bufferSends && packets == o.packets &&
           draws == o.draws && cursorCalls == o.cursorCalls && boxes == o.boxes;
  }
};

Footprint FootprintOf(standin::Host& h) {
  return {h.core.manager.posted.size(), h.quorel.events.size(),       h.oblen.messages.size(),
          h.wardel.checks.size(),       h.requestBuffer.sends.size(), h.packets.sends.size(),
          h.render.draws.size(),        h.quorel.cursorCalls.size(),  h.quorel.messageBoxes.size()};
}

std::ostream& operator<<(std::ostream& os, const Footprint& f) {
  return os << "posted " << f.posted << ", ui " << f.uiEvents << ", messages " << f.messages
            << ", lock checks " << f.lockChecks << ", buffer sends " << f.bufferSends
            << ", packets " << f.packets << ", draws " << f.draws << ", cursors " << f.cursorCalls
            << ", boxes " << f.boxes;
}

// A module's hooks and script functions as it registered them at its start.
struct Registered {
  std::vector<standin::HookEntry> hooks;
  std::vector<std::string> functions;
  std::vector<standin::Subscription> subscriptions;
};

Registered RegisteredBy(standin::Host& h, int id) {
  Registered r;
  for (const auto& hook : h.quorel.hooks)
    if (hook.moduleId == id) r.hooks.push_back(hook);
  for (const auto& f : h.quorel.luaFunctions)
    if (f.moduleId == id) r.functions.push_back(f.name);
  for (const auto& s : h.core.manager.subscriptions)
    if (s.moduleId == id) r.subscriptions.push_back(s);
  return r;
}

// Calls every script function with a few argument lists, as a script might after the module
// is gone: the functions stay in the script state.
void CallFunctions(standin::Host& h, const Registered& r) {
  for (const std::string& name : r.functions)
    for (const char* args : {"", "1", "0, 0", "'x', 2, 3", "-1, 1e300"})
      EXPECT_EQ(h.quorel.RunLua("pcall(" + name + (args[0] ? ", " : "") + args + ")"), "") << name;
}

// Plays the remembered hook callbacks with records of the cells the module owns.
void PlayHooks(const Registered& r) {
  for (const standin::HookEntry& hook : r.hooks) {
    std::vector<uint8_t> record(HookCellRecord::kTooltipBytes, 0);
    detail::StoreLittleEndian(record.data(), static_cast<uint32_t>(hook.filter), 4);
    detail::StoreLittleEndian(record.data() + 16, static_cast<uint32_t>(hook.filter), 4);
    if (hook.callback != nullptr) hook.callback(record.data(), nullptr);
  }
}

// Sends the module's own event pairs to its listener, records zeroed, no items.
void SendEvents(IModule* m, const Registered& r) {
  std::vector<uint8_t> record(1024, 0);
  for (const standin::Subscription& s : r.subscriptions) {
    if ((s.event == ModuleStart.event && s.sub == ModuleStart.sub) ||
        (s.event == ModuleStop.event && s.sub == ModuleStop.sub))
      continue;
    Param p[4];
    for (int i = 0; i < 4; ++i)
      p[i] = standin::EventParamKind(s.event, s.sub, i + 1) == standin::ParamKind::kRecord
                 ? reinterpret_cast<Param>(record.data())
                 : 0;
    standin::SendEvent(m, s.event, s.sub, p[0], p[1], p[2], p[3]);
  }
}

class EveryModule : public ::testing::TestWithParam<size_t> {
 protected:
  GearloomFactory Factory() const { return kGearloomFactories[GetParam()]; }
  const char* Name() const { return kGearloomFactoryNames[GetParam()] + 6; }
};

TEST_P(EveryModule, StopBeforeStartRegistersNothingAndReleasesNothing) {
  standin::Host h;
  IModule* m = Factory()(&h.core.kernel, &h.core.manager, Name());
  ASSERT_NE(m, nullptr);
  m->SetId(100);
  h.core.manager.Register(Name(), m);
  standin::ListenerOf(m)->Subscribe(&h.core.manager);
  standin::SendEvent(m, ModuleStop.event, ModuleStop.sub);
  EXPECT_EQ(h.quorel.HookCountOf(100), 0u);
  for (const auto& image : h.render.images) EXPECT_EQ(image->releases, 0) << image->path;
  h.BringDown(m);
}

TEST_P(EveryModule, AfterStopAndAfterReleaseNothingActs) {
  // The hooks as they were registered: a host may still call one it had in hand.
  standin::Host h;
  IModule* m = h.BringUp(Factory(), Name());
  ASSERT_NE(m, nullptr);
  const Registered r = RegisteredBy(h, m->GetId());
  standin::SendEvent(m, ModuleStop.event, ModuleStop.sub);
  standin::SendEvent(m, ModuleStop.event, ModuleStop.sub);  // a second stop does nothing more
  for (const auto& image : h.render.images) EXPECT_LE(image->releases, 1) << image->path;
  const Footprint stopped = FootprintOf(h);
  CallFunctions(h, r);
  PlayHooks(r);
  SendEvents(m, r);
  EXPECT_EQ(FootprintOf(h), stopped) << "after stop";
  h.BringDown(m);
  const Footprint released = FootprintOf(h);
  CallFunctions(h, r);
  EXPECT_EQ(FootprintOf(h), released) << "after release";
}

// Released while started, with no ModuleStop before: the module stops first, so its hooks
// are dropped and every image it loaded is released once.
TEST_P(EveryModule, ReleasedWhileStartedItStopsFirst) {
  standin::Host h;
  IModule* m = h.BringUp(Factory(), Name());
  ASSERT_NE(m, nullptr);
  const int id = m->GetId();
  standin::ListenerOf(m)->Unsubscribe(&h.core.manager);
  for (auto it = h.core.manager.modules.begin(); it != h.core.manager.modules.end(); ++it) {
    if (it->second == m) {
      h.core.manager.modules.erase(it);
      break;
    }
  }
  m->Release();
  EXPECT_EQ(h.quorel.HookCountOf(id), 0u);
  EXPECT_EQ(h.render.LiveImages(), 0u);
  for (const auto& image : h.render.images) EXPECT_EQ(image->releases, 1) << image->path;
}

// A second instance made and started while the first one runs shares the class-wide images:
// its making and its release leave the first one's alone, and once both are gone every image
// was released once.
TEST_P(EveryModule, ASecondInstanceLeavesTheFirstOnesImages) {
  for (bool secondGoesFirst : {true, false}) {
    CASE_TRACE(secondGoesFirst);
    standin::Host h;
    IModule* first = h.BringUp(Factory(), Name());
    ASSERT_NE(first, nullptr);
    IModule* second = h.BringUp(Factory(), Name());
    ASSERT_NE(second, nullptr);
    h.BringDown(secondGoesFirst ? second : first);
    h.BringDown(secondGoesFirst ? first : second);
    EXPECT_EQ(h.render.LiveImages(), 0u);
    for (const auto& image : h.render.images) EXPECT_EQ(image->releases, 1) << image->path;
  }
}

INSTANTIATE_TEST_SUITE_P(Modules, EveryModule, ::testing::Range<size_t>(0, 17),
                         testing::NameCasesBy([](size_t i) {
                           return std::string(kGearloomFactoryNames[i] + 6);
                         }));

}  // namespace
}  // namespace gearloom
