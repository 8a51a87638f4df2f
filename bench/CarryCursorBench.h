// The per-frame paths every carry-cursor module has: its cursor query and a mouse move while
// the tool or gem is in the hand, each timed with the allocations it makes.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "HeapCount.h"
#include "Quorel.h"
#include "gearloom/host/ui.h"
#include "gearloom/kernel.h"

namespace gearloom {
namespace bench {

// The cursor query as the host plays it, through the hooks the module registered.
inline void RunCursorQuery(benchmark::State& state, standin::Quorel& quorel) {
  long allocations = 0;
  for (auto _ : state) {
    const long before = HeapAllocations();
    benchmark::DoNotOptimize(quorel.PlayCursorQuery(nullptr));
    allocations += HeapAllocations() - before;
  }
  ReportAllocations(state, allocations);
}

// Moves along a line far from the first position, so each move sets the cursor.
template <class Handler>
void RunMouseMoves(benchmark::State& state, Handler&& onMove) {
  ModuleEvent e{};
  e.event = MouseMoved.event;
  e.sub = MouseMoved.sub;
  long allocations = 0;
  int32_t x = 0;
  for (auto _ : state) {
    x = (x + 7) & 0x3FF;
    e.p2 = static_cast<Param>(x | 300 << 16);
    const long before = HeapAllocations();
    benchmark::DoNotOptimize(onMove(e));
    allocations += HeapAllocations() - before;
  }
  ReportAllocations(state, allocations);
}

}  // namespace bench
}  // namespace gearloom
