// The card-composing panel's per-frame paths: one draw of widget 57 in each phase of a run, of
// widget 58 in phase 2, of a card cell and of the result cell for each preview type, each with
// the heap allocations it makes.
#include <benchmark/benchmark.h>

#include <cstring>

#include "CountingImage.h"
#include "HeapCount.h"
#include "StandinHost.h"
#include "StandinRecords.h"
#include "common/ItemRecords.h"
#include "gearloom/exports.h"
#include "modules/gems/EquipCardCompose.h"

namespace gearloom {
namespace {

constexpr int kCard = 3100510;
constexpr int kPreview = 3100520;

// A panel with four identical cards, a charm and a preview, its images counting their draws.
class ComposeBench {
 public:
  ComposeBench() {
    host.tessen.AddTemplate(
        standin::TemplateBuilder(kCard, kKindCard).Level(5).Int(584, 310052).Name("Wolf"));
    host.tessen.AddTemplate(standin::TemplateBuilder(kPreview, kKindCard).Level(6));
    host.cadrix.Table(10).Add(standin::KeyedRow(kPreview, 8));
    standin::StateBuilder state;
    state.CardAttributes({0x00280103, 0x000F0209});
    for (int c = 0; c < 4; ++c) host.tessen.AddItem(kContainerBag, 10 + c, kCard, state);
    host.BringUp(&CreateEquipCardCompose, "EquipCardCompose");
    m = CSingleton<CEquipCardCompose>::m_pSingleton;
    m->OpenPanel(1);
    for (int c = 0; c < 4; ++c) host.quorel.PlayDrop(kContainerBag, 10 + c, kContainerWorkGrid, c);
    widget = &host.quorel.AddWidget("anim", {100, 200, 80, 60});
    for (int i = 0; i < compose::kImageCount; ++i) m->animationImages[i] = &images[i];
    m->imageMixed = &images[0];
    m->imageInvalid = &images[1];
    // The stand-in's request log copies each request's bytes: not the module's allocation.
    host.core.manager.onPost = nullptr;
  }

  // What the stand-in recorded is dropped, keeping its storage, so that only the module's own
  // allocations are counted.
  void Forget() { bench::ForgetRecords(host); }

  standin::Host host;
  bench::CountingImage images[compose::kImageCount];
  CEquipCardCompose* m = nullptr;
  standin::Widget* widget = nullptr;
};

ComposeBench& Bench() {
  static ComposeBench bench;
  return bench;
}

// One draw of a widget in a phase, with the counters mid-way through their images.
void FrameDraw(benchmark::State& state, int widgetNumber) {
  ComposeBench& b = Bench();
  const int phase = static_cast<int>(state.range(0));
  int32_t record = widgetNumber;
  long allocations = 0;
  for (auto _ : state) {
    b.m->phase = phase;
    b.m->success = true;
    for (int32_t& c : b.m->frameCounters) c = 8;
    const long before = bench::HeapAllocations();
    CEquipCardCompose::OnComposeFrameDraw(&record, b.widget);
    allocations += bench::HeapAllocations() - before;
    b.Forget();
  }
  bench::ReportAllocations(state, allocations);
}

void BM_ComposeFrameDraw57(benchmark::State& state) { FrameDraw(state, 57); }
BENCHMARK(BM_ComposeFrameDraw57)->DenseRange(0, 6)->ArgName("phase");

void BM_ComposeFrameDraw58(benchmark::State& state) { FrameDraw(state, 58); }
BENCHMARK(BM_ComposeFrameDraw58)->Arg(2)->ArgName("phase");

// One draw of a cell: a card cell (-1), or the result cell with that preview type.
void BM_ComposeCellDraw(benchmark::State& state) {
  ComposeBench& b = Bench();
  const int type = static_cast<int>(state.range(0));
  b.m->phase = 0;
  b.m->previewType = type < 0 ? compose::kPreviewIdentical : type;
  const int32_t container = kContainerWorkGrid, cell = type < 0 ? 0 : compose::kResultCell;
  uint8_t record[HookDrawRecord::kBytes] = {};
  std::memcpy(record + 8, "\x20\0\0\0\x20\0\0\0", 8);  // 32 x 32
  std::memcpy(record + 16, &container, 4);
  std::memcpy(record + 20, &cell, 4);
  long allocations = 0;
  for (auto _ : state) {
    const long before = bench::HeapAllocations();
    benchmark::DoNotOptimize(CEquipCardCompose::OnComposeCellDraw(record, nullptr));
    allocations += bench::HeapAllocations() - before;
    b.Forget();
  }
  bench::ReportAllocations(state, allocations);
}
BENCHMARK(BM_ComposeCellDraw)->DenseRange(-1, 3)->ArgName("preview");

}  // namespace
}  // namespace gearloom
