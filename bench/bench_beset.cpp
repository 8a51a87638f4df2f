// The socketing panel's per-frame paths: the draw of each of its two cells, the cursor query
// while carrying and a mouse move while carrying, each with the heap allocations it makes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "CarryCursorBench.h"
#include "CountingQuorel.h"
#include "FrameParts.h"
#include "HeapCount.h"
#include "StandinHost.h"
#include "StandinRecords.h"
#include "common/HostNames.h"
#include "gearloom/exports.h"
#include "gearloom/host/ui.h"
#include "modules/gems/EquipBeset.h"

namespace gearloom {
namespace {

constexpr int kRuby = 5010304;
constexpr int kHelmet = 1200;

// The ruby and the helmet placed in the dialog, and a second ruby carried.
class BesetBench {
 public:
  BesetBench() {
    host.Provide(hostname::kQuorel, &quorel);
    host.tessen.AddTemplate(standin::TemplateBuilder(kRuby, 7).Level(4).Byte(604, 3));
    host.tessen.AddTemplate(standin::TemplateBuilder(kHelmet, 2).Repairable(1).Byte(49, 3));
    host.tessen.AddItem(1, 5, kRuby);
    host.tessen.AddItem(1, 7, kRuby);
    host.tessen.AddItem(
        1, 6, kHelmet,
        standin::StateBuilder().Equip(standin::EquipRecordBuilder().Holes(2).Socket(0, 5020101)));
    module = host.BringUp(&CreateEquipBeset, "EquipBeset");
    m = CSingleton<CEquipBeset>::m_pSingleton;
    Pick(5);
    IItemObject* gem = host.tessen.GetItemAt(1, 5);
    int32_t target[2] = {1, 6};
    standin::SendEvent(
        module, ItemUsedOnTarget.event, ItemUsedOnTarget.sub, reinterpret_cast<Param>(gem), 0,
        reinterpret_cast<Param>(host.tessen.GetItemAt(1, 6)), reinterpret_cast<Param>(target));
  }
  // Closes the dialog and carries the second ruby, for the paths that need a carried gem.
  void Carry() {
    if (m->IsCarrying()) return;
    quorel.RunLua("lua_EquipBeset_SetOpen(0)");
    Pick(7);
  }
  void Pick(int cell) {
    int32_t at[2] = {1, cell};
    standin::SendEvent(module, ItemPicked.event, ItemPicked.sub,
                       reinterpret_cast<Param>(host.tessen.GetItemAt(1, cell)),
                       reinterpret_cast<Param>(at));
  }

  standin::Host host;
  bench::CountingQuorel quorel;
  IModule* module = nullptr;
  CEquipBeset* m = nullptr;
};

BesetBench& Bench() {
  static BesetBench bench;
  return bench;
}

void BM_BesetCellDraw(benchmark::State& state) {
  BesetBench& b = Bench();
  const int cell = static_cast<int>(state.range(0));
  long allocations = 0;
  for (auto _ : state) {
    const long before = bench::HeapAllocations();
    b.quorel.PlayDraw(7, cell);
    allocations += bench::HeapAllocations() - before;
    bench::ForgetRecords(b.host);
  }
  bench::ReportAllocations(state, allocations);
}
BENCHMARK(BM_BesetCellDraw)->Arg(0)->Arg(1)->ArgName("cell");

void BM_BesetCursorQuery(benchmark::State& state) {
  BesetBench& b = Bench();
  b.Carry();
  bench::RunCursorQuery(state, b.quorel);
}
BENCHMARK(BM_BesetCursorQuery);

void BM_BesetMouseMoveCarrying(benchmark::State& state) {
  BesetBench& b = Bench();
  b.Carry();
  bench::RunMouseMoves(state, [&b](const ModuleEvent& e) { return b.m->OnMouseMoved(e); });
}
BENCHMARK(BM_BesetMouseMoveCarrying);

}  // namespace

void bench::BesetFrame() {
  BesetBench& b = Bench();
  for (int cell = 0; cell < 2; ++cell) b.quorel.PlayDraw(7, cell);
  b.quorel.PlayCursorQuery(nullptr);
  ForgetRecords(b.host);
}
}  // namespace gearloom
