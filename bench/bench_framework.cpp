// The descrambler's cache hit against the other ways of keeping the same texts, and the cost of
// an unrelated kernel event offered to every module.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <unordered_map>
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
    for (IEventListener* l : listeners) result |= l->OnEvent(&e);
    benchmark::DoNotOptimize(result);
  }
  for (auto it = modules.rbegin(); it != modules.rend(); ++it) standin::BringDown(host, *it);
}
BENCHMARK(BM_UnrelatedEventToAllModules);

}  // namespace
}  // namespace gearloom
