// The item tool module's per-frame paths: the cursor query and the mouse-move row, in the
// split-tool mode and with the rubbing tool in hand, each with the heap allocations it makes.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "FrameParts.h"
#include "HeapCount.h"
#include "QuietQuorel.h"
#include "StandinHost.h"
#include "common/ItemRecords.h"
#include "gearloom/exports.h"
#include "modules/itemtools/EquipOther.h"
#include "modules/itemtools/EquipSkill.h"

namespace gearloom {
namespace {

constexpr int kRubbing = 20480001;

// The module started on the stand-in in the game state, with a rubbing tool in bag cell 4.
class ItemToolsBench {
 public:
  ItemToolsBench() {
    host.tessen.AddTemplate(standin::TemplateBuilder(kRubbing, kKindConsumable).Subtype(48));
    tool = &host.tessen.AddItem(kContainerBag, 4, kRubbing);
    host.core.manager.stateName = "GameRunning";
    module = host.BringUp(&CreateEquipOther, "EquipOther");
    m = CEquipOther::m_pSingleton;
    for (const standin::HookEntry& h : host.quorel.hooks)
      if (h.kind == kHookCursorQuery) cursorHook = h.callback;
    other::g_shared.ui = &quiet;
  }
  // Split mode on, or the rubbing tool in hand.
  void Enter(bool splitMode) {
    other::g_shared.split.on = splitMode;
    if (splitMode) {
      m->Skill()->Disarm();
      return;
    }
    const std::array<int32_t, 2> at{kContainerBag, 4};
    standin::SendEvent(module, ItemPicked.event, ItemPicked.sub, reinterpret_cast<Param>(tool),
                       reinterpret_cast<Param>(at.data()));
  }

  standin::Host host;
  bench::QuietQuorel quiet;
  IModule* module = nullptr;
  CEquipOther* m = nullptr;
  IItemObject* tool = nullptr;
  UIHook cursorHook = nullptr;
};

ItemToolsBench& Bench() {
  static ItemToolsBench bench;
  return bench;
}

void BM_ItemToolsCursorQuery(benchmark::State& state) {
  ItemToolsBench& b = Bench();
  b.Enter(state.range(0) == 1);
  uint8_t record[HookCursorRecord::kBytes] = {};
  long allocations = 0;
  for (auto _ : state) {
    const long before = bench::HeapAllocations();
    benchmark::DoNotOptimize(b.cursorHook(record, nullptr));
    allocations += bench::HeapAllocations() - before;
  }
  bench::ReportAllocations(state, allocations);
}
BENCHMARK(BM_ItemToolsCursorQuery)->Arg(1)->Arg(0)->ArgName("splitMode");

void BM_ItemToolsMouseMoved(benchmark::State& state) {
  ItemToolsBench& b = Bench();
  b.Enter(state.range(0) == 1);
  IEventListener* listener = standin::ListenerOf(b.module);
  ModuleEvent e{};
  e.event = MouseMoved.event;
  e.sub = MouseMoved.sub;
  e.p2 = 400 | 300 << 16;
  long allocations = 0;
  for (auto _ : state) {
    const long before = bench::HeapAllocations();
    benchmark::DoNotOptimize(listener->OnEvent(&e));
    allocations += bench::HeapAllocations() - before;
  }
  bench::ReportAllocations(state, allocations);
}
BENCHMARK(BM_ItemToolsMouseMoved)->Arg(1)->Arg(0)->ArgName("splitMode");

}  // namespace

void bench::ItemToolsFrame() {
  ItemToolsBench& b = Bench();
  uint8_t record[HookCursorRecord::kBytes] = {};
  benchmark::DoNotOptimize(b.cursorHook(record, nullptr));
}
}  // namespace gearloom
