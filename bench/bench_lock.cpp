// The lock tool's per-frame paths while the tool is in hand: the cursor query, the mouse-move
// row and the cell hooks 14 and 18 over an item, each with the heap allocations it makes.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "FrameParts.h"
#include "HeapCount.h"
#include "QuietQuorel.h"
#include "StandinHost.h"
#include "common/ItemRecords.h"
#include "gearloom/exports.h"
#include "modules/itemtools/EquipLock.h"

namespace gearloom {
namespace {

constexpr int kLockItem = 20580125;
constexpr int kArmour = 30020001;

// The module started on the stand-in, the lock item picked from bag cell 4 and an armour in
// cell 9 to hover over.
class LockBench {
 public:
  LockBench() {
    host.tessen.AddTemplate(standin::TemplateBuilder(kLockItem, kKindConsumable));
    host.tessen.AddTemplate(standin::TemplateBuilder(kArmour, kKindEquipment));
    IItemObject* tool = &host.tessen.AddItem(kContainerBag, 4, kLockItem);
    host.tessen.AddItem(kContainerBag, 9, kArmour);
    module = host.BringUp(&CreateEquipLock, "EquipLock");
    const std::array<int32_t, 2> at{kContainerBag, 4};
    standin::SendEvent(module, ItemPicked.event, ItemPicked.sub, reinterpret_cast<Param>(tool),
                       reinterpret_cast<Param>(at.data()), 58, 125);
    for (const standin::HookEntry& h : host.quorel.hooks) hooks[h.kind] = h.callback;
    lock::g_shared.ui = &quiet;
  }

  standin::Host host;
  bench::QuietQuorel quiet;
  IModule* module = nullptr;
  UIHook hooks[40] = {};
};

LockBench& Bench() {
  static LockBench bench;
  return bench;
}

void BM_LockCursorQuery(benchmark::State& state) {
  LockBench& b = Bench();
  uint8_t record[HookCursorRecord::kBytes] = {};
  long allocations = 0;
  for (auto _ : state) {
    const long before = bench::HeapAllocations();
    benchmark::DoNotOptimize(b.hooks[kHookCursorQuery](record, nullptr));
    allocations += bench::HeapAllocations() - before;
  }
  bench::ReportAllocations(state, allocations);
}
BENCHMARK(BM_LockCursorQuery);

// Moves alternating near the first position and far from it, so half of them set the cursor.
void BM_LockMouseMovedArmed(benchmark::State& state) {
  LockBench& b = Bench();
  const Param positions[2] = {100 | 100 << 16, 400 | 300 << 16};
  IEventListener* listener = standin::ListenerOf(b.module);
  ModuleEvent e{};
  e.event = MouseMoved.event;
  e.sub = MouseMoved.sub;
  long allocations = 0;
  int i = 0;
  for (auto _ : state) {
    e.p2 = positions[i++ & 1];
    const long before = bench::HeapAllocations();
    benchmark::DoNotOptimize(listener->OnEvent(&e));
    allocations += bench::HeapAllocations() - before;
  }
  bench::ReportAllocations(state, allocations);
}
BENCHMARK(BM_LockMouseMovedArmed);

// Hook 14 or 18 over the armour's cell.
void BM_LockCellHookOverItem(benchmark::State& state) {
  LockBench& b = Bench();
  const UIHook hook = b.hooks[state.range(0)];
  uint8_t record[HookCellRecord::kStateBytes] = {};
  const int32_t container = kContainerBag, cell = 9;
  std::memcpy(record, &container, 4);
  std::memcpy(record + 4, &cell, 4);
  long allocations = 0;
  for (auto _ : state) {
    const long before = bench::HeapAllocations();
    benchmark::DoNotOptimize(hook(record, nullptr));
    allocations += bench::HeapAllocations() - before;
  }
  bench::ReportAllocations(state, allocations);
}
BENCHMARK(BM_LockCellHookOverItem)->Arg(kHookCell14)->Arg(kHookCellMouseEnter)->ArgName("kind");

}  // namespace

void bench::LockFrame() {
  LockBench& b = Bench();
  uint8_t record[HookCursorRecord::kBytes] = {};
  benchmark::DoNotOptimize(b.hooks[kHookCursorQuery](record, nullptr));
}
}  // namespace gearloom
