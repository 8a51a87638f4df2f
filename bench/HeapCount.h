// The heap the library asks for, told apart from the stand-in's, the benchmarks' and the run
// time's (bench/heap_count.cpp): the benchmark program replaces the malloc family, and every
// allocation is put down to the code that asked for it.
#pragma once

#include <benchmark/benchmark.h>

namespace gearloom {
namespace bench {

// The library's allocations since the program started.
long HeapAllocations();

// While paused no allocation is put down to its caller (none is counted, none is kept as the
// library's): for timing code whose allocations are counted in other passes, since finding
// the caller walks the stack.
void PauseHeapCount(bool paused);

// Pauses the count for its lifetime.
class HeapCountPaused {
 public:
  HeapCountPaused() { PauseHeapCount(true); }
  ~HeapCountPaused() { PauseHeapCount(false); }
  HeapCountPaused(const HeapCountPaused&) = delete;
  HeapCountPaused& operator=(const HeapCountPaused&) = delete;
};

// The bytes the library holds now: its allocations not yet freed.
long LibraryHeapBytes();

// Whether the link map was read and names the library's code: without it nothing would be
// counted, and every count would read 0.
bool HeapCountWorks();

// Shows the allocations counted over a benchmark's iterations as "allocs" per iteration; an
// error when the counter cannot tell the library's code.
inline void ReportAllocations(benchmark::State& state, long allocations) {
  if (!HeapCountWorks()) {
    state.SkipWithError("the allocation counter found no library code in the link map");
    return;
  }
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

}  // namespace bench
}  // namespace gearloom
