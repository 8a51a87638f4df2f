// The NPC panels' per-frame paths: the split dialogs' cell draws (the source cell and a
// product cell) and the decompose panel's cell-state answer, each with the heap allocations
// it makes.
#include <benchmark/benchmark.h>

#include "FrameParts.h"
#include "HeapCount.h"
#include "StandinHost.h"
#include "StandinRecords.h"
#include "common/ItemRecords.h"
#include "gearloom/exports.h"
#include "modules/gems/EquipCardDecompose.h"
#include "modules/gems/EquipSplit.h"

namespace gearloom {
namespace {

constexpr int kBlade = 1200300;
constexpr int kOre = 20600001;

// A material split with its source placed and its products shown, and an open decompose panel.
class PanelsBench {
 public:
  PanelsBench() {
    host.tessen.AddTemplate(standin::TemplateBuilder(kBlade, kKindEquipment).Byte(866, 7));
    host.tessen.AddTemplate(standin::TemplateBuilder(kOre, kKindMaterial));
    host.cadrix.Table(60).Add(
        standin::ByteBuilder::Fixed(61).Put8(0, 7).Put32(1, kOre).Put16(5, 3));
    host.tessen.AddItem(kContainerBag, 20, kBlade);
    host.BringUp(&CreateEquipSplit, "EquipSplit");
    host.BringUp(&CreateEquipCardDecompose, "EquipCardDecompose");
    host.quorel.RunLua("lua_EquipSplit_OpenUI(1) DecomposeToggleStatus(1)");
    host.quorel.PlayCellUse(kContainerBag, 20);
  }

  standin::Host host;
};

PanelsBench& Bench() {
  static PanelsBench bench;
  return bench;
}

// One draw of a split cell: the material source (1515) or its first product (1516).
void BM_SplitCellDraw(benchmark::State& state) {
  PanelsBench& b = Bench();
  const int container = static_cast<int>(state.range(0));
  long allocations = 0;
  for (auto _ : state) {
    const long before = bench::HeapAllocations();
    benchmark::DoNotOptimize(b.host.quorel.PlayDraw(container, 0));
    allocations += bench::HeapAllocations() - before;
    bench::ForgetRecords(b.host);
  }
  bench::ReportAllocations(state, allocations);
}
BENCHMARK(BM_SplitCellDraw)->Arg(1515)->Arg(1516)->ArgName("container");

// The decompose panel answering the host's cell-state query on its grid.
void BM_DecomposeCellState(benchmark::State& state) {
  PanelsBench& b = Bench();
  long allocations = 0;
  for (auto _ : state) {
    const long before = bench::HeapAllocations();
    benchmark::DoNotOptimize(b.host.quorel.PlayCellState(kContainerWorkGrid, 4).result);
    allocations += bench::HeapAllocations() - before;
  }
  bench::ReportAllocations(state, allocations);
}
BENCHMARK(BM_DecomposeCellState);

}  // namespace

void bench::SplitAndDecomposeFrame() {
  PanelsBench& b = Bench();
  b.host.quorel.PlayDraw(1515, 0);
  for (int cell = 0; cell < 3; ++cell) b.host.quorel.PlayDraw(1516, cell);
  for (int cell = 0; cell < 4; ++cell) b.host.quorel.PlayDraw(kContainerWorkGrid, cell);
  ForgetRecords(b.host);
}
}  // namespace gearloom
