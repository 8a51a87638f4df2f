// The descrambler's cache hit and the stored-text sites against the other ways of keeping the
// same texts, and the kernel events offered to every module against hand-written switches.
// Each text benchmark uses the ten texts in a row, in straight-line code, so that no one of
// them pays for picking its text.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CoreHost.h"
#include "DispatchReference.h"
#include "HeapCount.h"
#include "common/Descramble.h"
#include "gearloom/exports.h"

namespace gearloom {
namespace {

// Stored texts of the kinds the modules use: host names, script function names, paths, formats.
const char* const kStored[] = {
    GL_SCRAMBLED("Quorel"),
    GL_SCRAMBLED("Tessen"),
    GL_SCRAMBLED("Oblen"),
    GL_SCRAMBLED("Wardel"),
    GL_SCRAMBLED("KV60_31103.eff"),
    GL_SCRAMBLED("zy3_hpmp_container.bin"),
    GL_SCRAMBLED("lua_AutoRefine_OpenOneCycle"),
    GL_SCRAMBLED("res/uires/hpmpcontainer/HpBk.gsa"),
    GL_SCRAMBLED("/F01/T01/C01%s/C00 %d"),
    GL_SCRAMBLED("EquipRefineDlg/RefineAnimation"),
};
constexpr size_t kCount = sizeof kStored / sizeof kStored[0];

// Calls f(0) ... f(kCount - 1) with constant indices: the ten uses written out.
template <class F, size_t... I>
void EachText(F&& f, std::index_sequence<I...>) {
  (f(std::integral_constant<size_t, I>{}), ...);
}
template <class F>
void EachText(F&& f) {
  EachText(f, std::make_index_sequence<kCount>{});
}

void BM_DescrambleCacheHit(benchmark::State& state) {
  for (const char* s : kStored) Descramble(s);
  for (auto _ : state) EachText([](auto i) { benchmark::DoNotOptimize(Descramble(kStored[i])); });
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_DescrambleCacheHit);

// The same texts through ten GL_STORED sites, as the modules use them: after the first use a
// site reads the pointer it kept.
#define STORED_SITES(USE)                             \
  USE(GL_STORED("Quorel"));                           \
  USE(GL_STORED("Tessen"));                           \
  USE(GL_STORED("Oblen"));                            \
  USE(GL_STORED("Wardel"));                           \
  USE(GL_STORED("KV60_31103.eff"));                   \
  USE(GL_STORED("zy3_hpmp_container.bin"));           \
  USE(GL_STORED("lua_AutoRefine_OpenOneCycle"));      \
  USE(GL_STORED("res/uires/hpmpcontainer/HpBk.gsa")); \
  USE(GL_STORED("/F01/T01/C01%s/C00 %d"));            \
  USE(GL_STORED("EquipRefineDlg/RefineAnimation"))

void BM_StoredTextSite(benchmark::State& state) {
  STORED_SITES(benchmark::DoNotOptimize);
  for (auto _ : state) {
    STORED_SITES(benchmark::DoNotOptimize);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_StoredTextSite);

// An ordered map of scrambled to plain text looked up from the caller's C string, which
// becomes a temporary std::string at every lookup.
void BM_OrderedMapLookup(benchmark::State& state) {
  const bench::HeapCountPaused paused;  // its allocations are the reference's own cost
  std::map<std::string, std::string> map;
  for (const char* s : kStored) map.emplace(s, Descramble(s));
  for (auto _ : state)
    EachText([&](auto i) { benchmark::DoNotOptimize(map.find(kStored[i])->second.c_str()); });
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_OrderedMapLookup);

// The same map with a transparent comparison: the C string is compared as it is.
void BM_OrderedMapTransparentLookup(benchmark::State& state) {
  std::map<std::string, std::string, std::less<>> map;
  for (const char* s : kStored) map.emplace(s, Descramble(s));
  for (auto _ : state)
    EachText([&](auto i) { benchmark::DoNotOptimize(map.find(kStored[i])->second.c_str()); });
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_OrderedMapTransparentLookup);

// The floor: a plain open-addressed table keyed by the stored text's address (which no longer
// compares texts as text): a multiplicative hash, a power-of-two mask, linear probing.
class PointerTable {
 public:
  void Add(const char* key, const char* value) {
    size_t i = Slot(key);
    while (m_keys[i] != nullptr) i = (i + 1) & kMask;
    m_keys[i] = key;
    m_values[i] = value;
  }
  const char* Find(const char* key) const {
    for (size_t i = Slot(key);; i = (i + 1) & kMask) {
      if (m_keys[i] == key) return m_values[i];
      if (m_keys[i] == nullptr) return nullptr;
    }
  }

 private:
  static constexpr size_t kSlots = 32;
  static constexpr size_t kMask = kSlots - 1;
  static size_t Slot(const char* key) {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(key) * 0x9E3779B97F4A7C15ull) >> 59);
  }
  const char* m_keys[kSlots] = {};
  const char* m_values[kSlots] = {};
};

void BM_PointerKeyedTableLookup(benchmark::State& state) {
  PointerTable table;
  for (const char* s : kStored) table.Add(s, Descramble(s));
  for (auto _ : state) EachText([&](auto i) { benchmark::DoNotOptimize(table.Find(kStored[i])); });
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_PointerKeyedTableLookup);

// ---- kernel events to every module ----

__attribute__((noinline)) int MoveCarryCursorStub(bench::SwitchListener* l, const ModuleEvent&) {
  return ++l->handled, 0;
}

class FixedStateNames final : public bench::StateNames, public bench::ManagerSource {
 public:
  const char* StateName() override { return "Playing"; }
  bench::StateNames* Manager() override { return this; }
};

// The seventeen modules brought up on the stand-in's kernel, as the host has them, and the
// seventeen switches.
struct DispatchScene {
  DispatchScene() {
    for (size_t i = 0; i < 17; ++i) {
      IModule* m = standin::BringUp(host, kGearloomFactories[i], kGearloomFactoryNames[i] + 6);
      modules.push_back(m);
      listeners.push_back(standin::ListenerOf(m));
    }
    owned.push_back(std::make_unique<bench::AttrMergeSwitch>());
    owned.push_back(std::make_unique<bench::AttrRepairSwitch>());
    owned.push_back(std::make_unique<bench::BesetSwitch>());
    owned.push_back(std::make_unique<bench::CardComposeSwitch>());
    owned.push_back(std::make_unique<bench::CardDecomposeSwitch>());
    owned.push_back(std::make_unique<bench::EmbroiderSwitch>());
    owned.push_back(std::make_unique<bench::ExchangeSwitch>());
    owned.push_back(std::make_unique<bench::GodBlessCastSwitch>());
    owned.push_back(std::make_unique<bench::LockSwitch>());
    auto other = std::make_unique<bench::OtherSwitch>();
    other->kernel = &states;
    owned.push_back(std::move(other));
    owned.push_back(std::make_unique<bench::RefineSwitch>());
    owned.push_back(std::make_unique<bench::SplitSwitch>());
    owned.push_back(std::make_unique<bench::SuitSwitch>());
    owned.push_back(std::make_unique<bench::CapabilitySwitch>());
    owned.push_back(std::make_unique<bench::ReservoirSwitch>());
    owned.push_back(std::make_unique<bench::ReputationSwitch>());
    owned.push_back(std::make_unique<bench::StoneSplitSwitch>());
    for (const auto& o : owned) {
      bench::SwitchListener* l = o.get();
      asm volatile("" : "+r"(l));  // opaque, so the call stays virtual as the host's does
      switches.push_back(l);
    }
  }
  ~DispatchScene() {
    for (auto it = modules.rbegin(); it != modules.rend(); ++it) standin::BringDown(host, *it);
  }

  standin::CoreHost host;
  std::vector<IModule*> modules;
  std::vector<IEventListener*> listeners;
  FixedStateNames states;
  std::vector<std::unique_ptr<bench::SwitchListener>> owned;
  std::vector<bench::SwitchListener*> switches;
};

template <class Listener>
int OfferToAll(const std::vector<Listener*>& listeners, ModuleEvent* e) {
  int result = 0;
  benchmark::DoNotOptimize(e);  // each pass reads the event afresh, as a host's would be
  for (Listener* l : listeners) result |= l->OnEvent(e);
  return result;
}

// One event offered to all seventeen modules in turn as the host does, against the same event
// offered to the seventeen switches: blocks of each in turn, so that both see the same machine.
// Reports both times per event and their ratio.
void DispatchAgainstSwitches(benchmark::State& state, int event, int sub) {
  DispatchScene scene;
  ModuleEvent e{};
  e.event = event;
  e.sub = sub;
  e.p2 = 400 | 300 << 16;
  // A first move lets the modules record the mouse's origin, as the client's first frame does.
  OfferToAll(scene.listeners, &e);
  using Clock = std::chrono::steady_clock;
  constexpr int kBlock = 256;
  Clock::duration library{}, reference{};
  for (int k = 0; k < 64 * kBlock; ++k) {  // both warm before either is timed
    benchmark::DoNotOptimize(OfferToAll(scene.listeners, &e));
    benchmark::DoNotOptimize(OfferToAll(scene.switches, &e));
  }
  for (auto _ : state) {
    const auto a = Clock::now();
    for (int k = 0; k < kBlock; ++k) benchmark::DoNotOptimize(OfferToAll(scene.listeners, &e));
    const auto b = Clock::now();
    for (int k = 0; k < kBlock; ++k) benchmark::DoNotOptimize(OfferToAll(scene.switches, &e));
    const auto c = Clock::now();
    library += b - a;
    reference += c - b;
  }
  const double events = static_cast<double>(state.iterations()) * kBlock;
  const double libraryNs = std::chrono::duration<double, std::nano>(library).count() / events;
  const double referenceNs = std::chrono::duration<double, std::nano>(reference).count() / events;
  state.counters["library_ns"] = libraryNs;
  state.counters["switches_ns"] = referenceNs;
  state.counters["ratio"] = referenceNs > 0 ? libraryNs / referenceNs : 0;
}

// The event the client sends every frame.
void BM_MouseMovedToAllModules(benchmark::State& state) {
  DispatchAgainstSwitches(state, MouseMoved.event, MouseMoved.sub);
}
BENCHMARK(BM_MouseMovedToAllModules);

// An event no module's map names.
void BM_UnrelatedEventToAllModules(benchmark::State& state) {
  DispatchAgainstSwitches(state, 4900, 99);
}
BENCHMARK(BM_UnrelatedEventToAllModules);

}  // namespace

namespace bench {
int MoveCarryCursor(SwitchListener* l, const ModuleEvent& e) { return MoveCarryCursorStub(l, e); }
}  // namespace bench

}  // namespace gearloom
