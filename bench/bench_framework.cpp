// The descrambler's cache hit against the other ways of keeping the same texts, and the cost of
// an unrelated kernel event offered to every module.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "CoreHost.h"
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

void BM_DescrambleCacheHit(benchmark::State& state) {
  for (const char* s : kStored) Descramble(s);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Descramble(kStored[i]));
    i = i + 1 == kCount ? 0 : i + 1;
  }
}
BENCHMARK(BM_DescrambleCacheHit);

// The same texts through their GL_STORED sites, as the modules use them: after the first use a
// site reads the pointer it kept.
const char* StoredSite(size_t i) {
  switch (i) {
    case 0:
      return GL_STORED("Quorel");
    case 1:
      return GL_STORED("Tessen");
    case 2:
      return GL_STORED("Oblen");
    case 3:
      return GL_STORED("Wardel");
    case 4:
      return GL_STORED("KV60_31103.eff");
    case 5:
      return GL_STORED("zy3_hpmp_container.bin");
    case 6:
      return GL_STORED("lua_AutoRefine_OpenOneCycle");
    case 7:
      return GL_STORED("res/uires/hpmpcontainer/HpBk.gsa");
    case 8:
      return GL_STORED("/F01/T01/C01%s/C00 %d");
    default:
      return GL_STORED("EquipRefineDlg/RefineAnimation");
  }
}

void BM_StoredTextSite(benchmark::State& state) {
  for (size_t i = 0; i < kCount; ++i) StoredSite(i);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(StoredSite(i));
    i = i + 1 == kCount ? 0 : i + 1;
  }
}
BENCHMARK(BM_StoredTextSite);

// The ordered map of scrambled to plain text, looked up from the caller's C string.
void BM_OrderedMapLookup(benchmark::State& state) {
  std::map<std::string, std::string> map;
  for (const char* s : kStored) map.emplace(s, Descramble(s));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(kStored[i])->second.c_str());
    i = i + 1 == kCount ? 0 : i + 1;
  }
}
BENCHMARK(BM_OrderedMapLookup);

// The floor: a hash of the stored text's address, which no longer compares texts as text.
void BM_PointerKeyedHashLookup(benchmark::State& state) {
  std::unordered_map<const char*, const char*> map;
  for (const char* s : kStored) map.emplace(s, Descramble(s));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(kStored[i])->second);
    i = i + 1 == kCount ? 0 : i + 1;
  }
}
BENCHMARK(BM_PointerKeyedHashLookup);

// One event no module handles, offered to all seventeen listeners in turn as the host does.
void BM_UnrelatedEventToAllModules(benchmark::State& state) {
  standin::CoreHost host;
  std::vector<IModule*> modules;
  std::vector<IEventListener*> listeners;
  for (size_t i = 0; i < 17; ++i) {
    IModule* m = standin::BringUp(host, kGearloomFactories[i], kGearloomFactoryNames[i] + 6);
    modules.push_back(m);
    listeners.push_back(standin::ListenerOf(m));
  }
  ModuleEvent e{};
  e.event = 4700;
  e.sub = 99;
  for (auto _ : state) {
    int result = 0;
    ModuleEvent* event = &e;
    benchmark::DoNotOptimize(event);
    for (IEventListener* l : listeners) result |= l->OnEvent(event);
    benchmark::DoNotOptimize(result);
  }
  for (auto it = modules.rbegin(); it != modules.rend(); ++it) standin::BringDown(host, *it);
}
BENCHMARK(BM_UnrelatedEventToAllModules);

// The reference: seventeen listeners, each its own hand-written switch over the event pairs the
// modules' maps name, reached through a virtual call as the host reaches a module.
class SwitchListener {
 public:
  virtual ~SwitchListener() = default;
  virtual int OnEvent(ModuleEvent* e) = 0;
};

template <int N>
class ModuleSwitch final : public SwitchListener {
 public:
  int OnEvent(ModuleEvent* e) override {
    switch (e->event) {
      case 2:
        return e->sub == 1 || e->sub == 4 ? Handled(e) : 0;
      case 501:
        return e->sub == 505 ? Handled(e) : 0;
      case 2600:
        return e->sub == 1301 || e->sub == 1132 ? Handled(e) : 0;
      case 2700:
        return e->sub == 8 || e->sub == 15 || e->sub == 22 || e->sub == 121 ? Handled(e) : 0;
      case 3100:
        return e->sub == 5 || e->sub == 9 ? Handled(e) : 0;
      case 3300:
        return e->sub >= 12 && e->sub <= 20 ? Handled(e) : 0;
      case 5400:
        return e->sub == 2 || e->sub == 4 ? Handled(e) : 0;
      default:
        return 0;
    }
  }
  int handled = 0;

 private:
  int Handled(ModuleEvent*) { return ++handled, 0; }
};

template <int... N>
void MakeSwitches(std::vector<std::unique_ptr<SwitchListener>>* out,
                  std::integer_sequence<int, N...>) {
  (out->push_back(std::make_unique<ModuleSwitch<N>>()), ...);
}

void BM_UnrelatedEventToSeventeenSwitches(benchmark::State& state) {
  std::vector<std::unique_ptr<SwitchListener>> owned;
  std::vector<SwitchListener*> listeners;
  MakeSwitches(&owned, std::make_integer_sequence<int, 17>{});
  for (const auto& o : owned) {
    SwitchListener* l = o.get();
    benchmark::DoNotOptimize(l);  // opaque, so the call stays virtual as the host's does
    listeners.push_back(l);
  }
  ModuleEvent e{};
  e.event = 4700;
  e.sub = 99;
  for (auto _ : state) {
    int result = 0;
    ModuleEvent* event = &e;
    benchmark::DoNotOptimize(event);  // each pass reads the event afresh, as a host's would be
    for (SwitchListener* l : listeners) result |= l->OnEvent(event);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_UnrelatedEventToSeventeenSwitches);

}  // namespace
}  // namespace gearloom
