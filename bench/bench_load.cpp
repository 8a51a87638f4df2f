// The cost of loading the library against loading a trivial library with the same
// dependencies, each load in a fresh process that has the dependencies loaded already
// (bench/load_probe.c), alternated so both see the same machine. Reports the two median loads
// and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FreshProcess.h"

extern char** environ;

namespace {

// Nanoseconds the probe took to load path in a fresh process; -1 when it failed.
double LoadInFreshProcess(const char* path) {
  // The dependencies both libraries share, loaded by the probe before it times the load.
  char* argv[] = {const_cast<char*>(GEARLOOM_LOAD_PROBE),  const_cast<char*>(path),
                  const_cast<char*>(GEARLOOM_LUA_LIBRARY), const_cast<char*>("libstdc++.so.6"),
                  const_cast<char*>("libgcc_s.so.1"),      nullptr};
  const gearloom::bench::ProcessOutput run =
      gearloom::bench::RunFreshProcess(GEARLOOM_LOAD_PROBE, argv, environ, 1, false);
  return run.ok ? std::strtod(run.text.c_str(), nullptr) : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The medians, so that a load slowed by another process on a shared machine counts little.
void BM_LibraryLoadAgainstTrivialLibrary(benchmark::State& state) {
  std::vector<double> library, trivial;
  for (auto _ : state) {
    const double a = LoadInFreshProcess(GEARLOOM_LIBRARY_PATH);
    const double b = LoadInFreshProcess(GEARLOOM_TRIVIAL_PATH);
    if (a < 0 || b < 0) {
      state.SkipWithError("a load failed");
      return;
    }
    library.push_back(a);
    trivial.push_back(b);
  }
  const double a = Median(library), b = Median(trivial);
  state.counters["library_us"] = a / 1000;
  state.counters["trivial_us"] = b / 1000;
  state.counters["ratio"] = b > 0 ? a / b : 0;
}
BENCHMARK(BM_LibraryLoadAgainstTrivialLibrary)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
