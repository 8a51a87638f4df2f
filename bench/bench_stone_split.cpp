// The stone split dialog's per-frame paths: the draw of a stone cell, selected (with its frame)
// or not, the cursor query while armed and a mouse move while armed, each with the heap
// allocations it makes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "CarryCursorBench.h"
#include "CountingImage.h"
#include "CountingQuorel.h"
#include "FrameParts.h"
#include "HeapCount.h"
#include "StandinHost.h"
#include "StandinRecords.h"
#include "common/HostNames.h"
#include "gearloom/exports.h"
#include "gearloom/host/ui.h"
#include "modules/gems/StoneSplit.h"

namespace gearloom {
namespace {

constexpr int kTool = 900111;
constexpr int kSword = 1300;
constexpr int kRuby = 5010302;

// The dialog open on a sword with stones in holes 0 and 2, stone 2 selected, and the tool
// armed again.
class SplitBench {
 public:
  SplitBench() {
    host.Provide(hostname::kQuorel, &quorel);
    host.tessen.AddTemplate(standin::TemplateBuilder(kTool, 1).Subtype(111));
    host.tessen.AddTemplate(standin::TemplateBuilder(kSword, 2));
    host.tessen.AddTemplate(standin::TemplateBuilder(kRuby, 7).Level(2));
    host.tessen.AddItem(1, 3, kTool);
    host.tessen.AddItem(
        1, 8, kSword,
        standin::StateBuilder().Equip(
            standin::EquipRecordBuilder().Holes(3).Socket(0, kRuby).Socket(2, kRuby)));
    module = host.BringUp(&CreateStoneSplit, "StoneSplit");
    m = CSingleton<CStoneSplit>::m_pSingleton;
    int32_t at[2] = {1, 3};
    IItemObject* tool = host.tessen.GetItemAt(1, 3);
    standin::SendEvent(module, ItemPicked.event, ItemPicked.sub, reinterpret_cast<Param>(tool),
                       reinterpret_cast<Param>(at));
    int32_t target[2] = {1, 8};
    standin::SendEvent(
        module, ItemUsedOnTarget.event, ItemUsedOnTarget.sub, reinterpret_cast<Param>(tool), 0,
        reinterpret_cast<Param>(host.tessen.GetItemAt(1, 8)), reinterpret_cast<Param>(target));
    quorel.RunLua("lua_StoneSplit_SelectCell(2)");
    standin::SendEvent(module, ItemPicked.event, ItemPicked.sub, reinterpret_cast<Param>(tool),
                       reinterpret_cast<Param>(at));
    stonesplit::g_shared.frameImage = &frame;  // counts its draws without recording them
  }

  standin::Host host;
  bench::CountingQuorel quorel;
  bench::CountingImage frame;
  IModule* module = nullptr;
  CStoneSplit* m = nullptr;
};

SplitBench& Bench() {
  static SplitBench bench;
  return bench;
}

void BM_StoneSplitCellDraw(benchmark::State& state) {
  SplitBench& b = Bench();
  const int cell = static_cast<int>(state.range(0));
  long allocations = 0;
  for (auto _ : state) {
    const long before = bench::HeapAllocations();
    benchmark::DoNotOptimize(b.quorel.PlayDraw(7, cell));
    allocations += bench::HeapAllocations() - before;
    bench::ForgetRecords(b.host);
  }
  bench::ReportAllocations(state, allocations);
}
// Cell 0 shows a stone, cell 2 the selected stone with its frame.
BENCHMARK(BM_StoneSplitCellDraw)->Arg(0)->Arg(2)->ArgName("cell");

void BM_StoneSplitCursorQuery(benchmark::State& state) {
  bench::RunCursorQuery(state, Bench().quorel);
}
BENCHMARK(BM_StoneSplitCursorQuery);

void BM_StoneSplitMouseMoveArmed(benchmark::State& state) {
  SplitBench& b = Bench();
  bench::RunMouseMoves(state, [&b](const ModuleEvent& e) { return b.m->OnMouseMoved(e); });
}
BENCHMARK(BM_StoneSplitMouseMoveArmed);

}  // namespace

void bench::StoneSplitFrame() {
  SplitBench& b = Bench();
  for (int cell = 0; cell < 3; ++cell) b.quorel.PlayDraw(7, cell);
  b.quorel.PlayCursorQuery(nullptr);
  ForgetRecords(b.host);
}
}  // namespace gearloom
