// The refine dialog's per-frame paths: one draw of the animation widget in each state of a run
// and one draw of a material cell, each with the heap allocations it makes.
#include <benchmark/benchmark.h>

#include "CountingImage.h"
#include "FrameParts.h"
#include "HeapCount.h"
#include "StandinHost.h"
#include "StandinRecords.h"
#include "gearloom/exports.h"
#include "modules/refine/EquipRefine.h"
#include "modules/refine/EquipRefineProbe.h"

namespace gearloom {
namespace {

constexpr int kEquipTemplate = 5001;
constexpr int kEquipCell = 40;

// A dialog with an equipment of level 10 and five material units, mid-way through a run.
class RefineBench {
 public:
  RefineBench() {
    host.tessen.AddTemplate(standin::TemplateBuilder(kEquipTemplate, 2).Byte(771, 1).Int(854, 345));
    host.tessen.AddTemplate(standin::TemplateBuilder(refine::kUnboundMaterial, 17));
    for (int level = 1; level <= 16; ++level)
      host.cadrix.Table(22).Add(standin::KeyedRow(level, 31).Put16(8, 5).Put16(27, 37));
    host.BringUp(&CreateEquipRefine, "EquipRefine");
    m = CSingleton<CEquipRefine>::m_pSingleton;
    m->OpenPanel(0);
    standin::StateBuilder state;
    state.Byte(25, 10).Equip(standin::EquipRecordBuilder());
    host.tessen.AddItem(1, kEquipCell, kEquipTemplate, state);
    host.tessen.AddItem(1, 12, refine::kUnboundMaterial, {}, 5);
    // Placed as the player does it; the equipment cannot be repaired, so box 23 is answered.
    host.quorel.PlayDrop(kContainerBag, kEquipCell, kContainerWorkGrid, 0);
    host.quorel.PlayMessageBoxClosed(4, 1, refine::kConfirmBox);
    widget = &host.quorel.AddWidget("anim", {100, 200, 80, 60});
    for (int i = 0; i < refine::kImageCount; ++i) refine::g_shared.refineImages[i] = &images[i];
    D().milestoneState = 2;  // the result state also draws the failure overlay
    // The stand-in's request log copies each request's bytes: not the module's allocation.
    host.core.manager.onPost = nullptr;
  }

  // What the stand-in recorded is dropped, keeping its storage, so that only the module's own
  // allocations are counted.
  void Forget() { bench::ForgetRecords(host); }

  standin::Host host;
  bench::CountingImage images[refine::kImageCount];
  // The run's state, put mid-way into each animation (no host call reaches it).
  refine::Dialog& D() { return refine::StateProbe::DialogOf(*m); }

  CEquipRefine* m = nullptr;
  standin::Widget* widget = nullptr;
};

RefineBench& Bench() {
  static RefineBench bench;
  return bench;
}

// One draw of widget 57 in a state, with the state's counters mid-way through its images.
void BM_RefineFrameDraw(benchmark::State& state) {
  RefineBench& b = Bench();
  const int animState = static_cast<int>(state.range(0));
  long allocations = 0;
  for (auto _ : state) {
    b.D().RefineAnimState = animState;
    for (int32_t& c : b.D().frameCounters) c = 8;
    b.D().milestonePending = 0;
    const long before = bench::HeapAllocations();
    b.host.quorel.PlayWidgetFrameDraw(57, b.widget);
    allocations += bench::HeapAllocations() - before;
    b.Forget();
  }
  bench::ReportAllocations(state, allocations);
}
BENCHMARK(BM_RefineFrameDraw)->DenseRange(0, 7)->ArgName("state");

// One draw of material cell 1.
void BM_RefineCellDraw(benchmark::State& state) {
  RefineBench& b = Bench();
  b.host.quorel.RunLua("lua_EquipRefine_ResetAnim()");
  long allocations = 0;
  for (auto _ : state) {
    const long before = bench::HeapAllocations();
    benchmark::DoNotOptimize(b.host.quorel.PlayDraw(kContainerWorkGrid, 1));
    allocations += bench::HeapAllocations() - before;
    b.Forget();
  }
  bench::ReportAllocations(state, allocations);
}
BENCHMARK(BM_RefineCellDraw);

}  // namespace

void bench::RefineFrame() {
  RefineBench& b = Bench();
  b.host.quorel.PlayWidgetFrameDraw(57, b.widget);
  b.host.quorel.PlayWidgetFrameDraw(58, b.widget);
  for (int cell = 0; cell < 6; ++cell) b.host.quorel.PlayDraw(kContainerWorkGrid, cell);
  b.Forget();
}
}  // namespace gearloom
