// The heap the library holds once all seventeen modules are started on the stand-in, as the
// client starts them: counted in a fresh process of this program from its start, so that the
// objects built at load and everything each start made are in, and only the library's own
// allocations (bench/heap_count.cpp) count.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FreshProcess.h"
#include "HeapCount.h"
#include "StandinHost.h"
#include "gearloom/exports.h"

extern char** environ;

namespace gearloom {
namespace {

// Set in the fresh process, which writes its figures to descriptor 3.
constexpr const char kChildMark[] = "GEARLOOM_BENCH_HEAP=1";
constexpr int kChildOut = 3;

// In the fresh process: "bytes allocations" once the seventeen modules are up.
void HeapOfAStartInThisProcess() {
  standin::Host host;
  std::vector<IModule*> modules;
  for (size_t i = 0; i < 17; ++i)
    modules.push_back(host.BringUp(kGearloomFactories[i], kGearloomFactoryNames[i] + 6));
  const std::string text =
      std::to_string(bench::LibraryHeapBytes()) + " " + std::to_string(bench::HeapAllocations());
  if (write(kChildOut, text.data(), text.size()) < 0) std::_Exit(1);
  for (auto it = modules.rbegin(); it != modules.rend(); ++it) host.BringDown(*it);
}

// "KiB": the bytes held, "blocks": the library's allocations up to then.
void BM_HeapHeldAfterAllModulesStarted(benchmark::State& state) {
  if (std::getenv("GEARLOOM_BENCH_HEAP") != nullptr) {
    for (auto _ : state) {
    }
    HeapOfAStartInThisProcess();
    return;
  }
  if (!bench::HeapCountWorks()) {
    state.SkipWithError("the allocation counter found no library code in the link map");
    return;
  }
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  env.push_back(const_cast<char*>(kChildMark));
  env.push_back(nullptr);
  char self[] = "/proc/self/exe";
  char filter[] = "--benchmark_filter=^BM_HeapHeldAfterAllModulesStarted/";
  char* argv[] = {self, filter, nullptr};
  double bytes = 0, blocks = 0;
  for (auto _ : state) {
    const bench::ProcessOutput run =
        bench::RunFreshProcess(self, argv, env.data(), kChildOut, true);
    char* rest = nullptr;
    bytes = run.ok && !run.text.empty() ? std::strtod(run.text.c_str(), &rest) : -1;
    if (bytes < 0) {
      state.SkipWithError("the fresh process failed");
      return;
    }
    blocks = std::strtod(rest, nullptr);
  }
  state.counters["KiB"] = bytes / 1024;
  state.counters["blocks"] = blocks;
}
BENCHMARK(BM_HeapHeldAfterAllModulesStarted)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gearloom
