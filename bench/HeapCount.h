// Every heap allocation of the benchmark program is counted (the program replaces the global
// operator new); a per-frame path that allocates shows a non-zero count.
#pragma once

#include <benchmark/benchmark.h>

namespace gearloom {
namespace bench {

// Allocations since the program started.
long HeapAllocations();

// Shows the allocations counted over a benchmark's iterations as "allocs" per iteration.
inline void ReportAllocations(benchmark::State& state, long allocations) {
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

}  // namespace bench
}  // namespace gearloom
