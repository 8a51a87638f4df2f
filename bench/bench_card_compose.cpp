// The card-composing panel's per-frame paths: one draw of widget 57 in each phase of a run, of
// widget 58 in phase 2, of a card cell and of the result cell for each preview type, each with
// the heap allocations it makes.
#include <benchmark/benchmark.h>

#include <chrono>

#include "ComposeCards.h"
#include "CountingImage.h"
#include "FrameParts.h"
#include "HeapCount.h"
#include "StandinHost.h"
#include "StandinRecords.h"
#include "common/ItemRecords.h"
#include "gearloom/exports.h"
#include "modules/gems/EquipCardCompose.h"

namespace gearloom {
namespace {

// A panel with four identical cards, a charm and a preview, its images counting their draws.
// The run is driven as a player's goes: started by the script, drawn frame by frame, answered
// by the server while it waits.
class ComposeBench {
 public:
  ComposeBench() {
    bench::AddFourComposeCards(host);
    standin::StateBuilder other;
    other.CardAttributes({0x00280104});
    host.tessen.AddItem(kContainerBag, 14, bench::kComposeCard, other);
    host.BringUp(&CreateEquipCardCompose, "EquipCardCompose");
    m = CSingleton<CEquipCardCompose>::m_pSingleton;
    m->OpenPanel(1);
    PlaceCards();
    anim = &host.quorel.AddWidget("anim", {100, 200, 80, 60});
    second = &host.quorel.AddWidget("second", {10, 20, 40, 30});
    // The host's images, replaced by ones that count their draws without recording them.
    for (int i = 0; i < compose::kImageCount; ++i)
      compose::g_shared.animationImages[i] = &images[i];
    compose::g_shared.imageMixed = &images[0];
    compose::g_shared.imageInvalid = &images[1];
    // The stand-in's request log copies each request's bytes: not the module's allocation.
    host.core.manager.onPost = nullptr;
  }

  void PlaceCards() {
    for (int c = 0; c < 4; ++c) host.quorel.PlayDrop(kContainerBag, 10 + c, kContainerWorkGrid, c);
  }
  int Phase() const { return m->GetRun().phase; }
  int Draw(int widgetNumber) {
    return host.quorel.PlayWidgetFrameDraw(widgetNumber, widgetNumber == 58 ? second : anim);
  }
  // Moves the run on until it is in the phase: a new run from idle (over cards placed again:
  // the outro takes them away), the reply while it waits, a frame otherwise.
  void Advance(int phase) {
    for (int step = 0; step < 100000 && Phase() != phase; ++step) {
      switch (Phase()) {
        case 0:
          if (Grid()->HasItems() == 0) PlaceCards();
          host.quorel.RunLua("lua_CardCompose_Start()");
          break;
        case 4:
          standin::DeliverReply(host.core.manager, standin::ReplyBuilder(5, 0));
          break;
        default:
          Draw(57);
          break;
      }
      Forget();
    }
  }
  // The result cell showing a preview type, with the run idle.
  void ShowPreview(int type) {
    host.quorel.RunLua("lua_CardCompose_ResetPhase()");
    PlaceCards();
    if (type == compose::kPreviewMixed)
      host.quorel.PlayDrop(kContainerBag, 14, kContainerWorkGrid, 3);
    if (type == compose::kPreviewInvalid) host.quorel.RunLua("lua_CardCompose_RemoveCard(3)");
    if (type == compose::kPreviewNone) {
      // A compose reply leaves no preview and puts the run in its result phase.
      standin::DeliverReply(host.core.manager, standin::ReplyBuilder(5, 0));
      host.quorel.RunLua("lua_CardCompose_ResetPhase()");
    }
    Forget();
  }
  IItemContainer* Grid() { return host.tessen.GetContainer(kContainerWorkGrid); }

  // What the stand-in recorded is dropped, keeping its storage, so that only the module's own
  // allocations are counted.
  void Forget() { bench::ForgetRecords(host); }

  standin::Host host;
  bench::CountingImage images[compose::kImageCount];
  CEquipCardCompose* m = nullptr;
  standin::Widget* anim = nullptr;
  standin::Widget* second = nullptr;
};

ComposeBench& Bench() {
  static ComposeBench bench;
  return bench;
}

// One draw of a widget in a phase. The run is moved on to that phase when it has left, and
// then drawn while it stays there (up to 64 draws); only those draws are timed, with a clock
// read around the block (no timer paused inside an iteration): the time shown is per draw.
void FrameDraw(benchmark::State& state, int widgetNumber) {
  ComposeBench& b = Bench();
  const int phase = static_cast<int>(state.range(0));
  using Clock = std::chrono::steady_clock;
  long allocations = 0, draws = 0;
  for (auto _ : state) {
    if (b.Phase() != phase) {
      b.Advance(phase);
      // Widget 58 trails the working animation by three frames: four frames into phase 2.
      for (int i = 0; widgetNumber == 58 && i < 8; ++i) b.Draw(57);
      b.Forget();
    }
    int n = 0;
    const long before = bench::HeapAllocations();
    const auto start = Clock::now();
    do {
      b.Draw(widgetNumber);
      ++n;
    } while (n < 64 && b.Phase() == phase);
    const auto end = Clock::now();
    allocations += bench::HeapAllocations() - before;
    draws += n;
    state.SetIterationTime(std::chrono::duration<double>(end - start).count() / n);
    b.Forget();
  }
  if (!bench::HeapCountWorks()) state.SkipWithError("the allocation counter does not work");
  state.counters["allocs"] = draws > 0 ? static_cast<double>(allocations) / draws : 0;
}

// A fixed count: phase 3 lasts one draw, so each of its draws needs a whole run before it.
void BM_ComposeFrameDraw57(benchmark::State& state) { FrameDraw(state, 57); }
BENCHMARK(BM_ComposeFrameDraw57)
    ->DenseRange(0, 6)
    ->ArgName("phase")
    ->Iterations(2000)
    ->UseManualTime();

void BM_ComposeFrameDraw58(benchmark::State& state) { FrameDraw(state, 58); }
BENCHMARK(BM_ComposeFrameDraw58)->Arg(2)->ArgName("phase")->Iterations(2000)->UseManualTime();

// One draw of a cell: a card cell (-1), or the result cell with that preview type.
void BM_ComposeCellDraw(benchmark::State& state) {
  ComposeBench& b = Bench();
  const int type = static_cast<int>(state.range(0));
  b.ShowPreview(type < 0 ? compose::kPreviewIdentical : type);
  const int cell = type < 0 ? 0 : compose::kResultCell;
  long allocations = 0;
  for (auto _ : state) {
    const long before = bench::HeapAllocations();
    benchmark::DoNotOptimize(b.host.quorel.PlayDraw(kContainerWorkGrid, cell));
    allocations += bench::HeapAllocations() - before;
    b.Forget();
  }
  bench::ReportAllocations(state, allocations);
}
BENCHMARK(BM_ComposeCellDraw)->DenseRange(-1, 3)->ArgName("preview");

}  // namespace

void bench::ComposeFrame() {
  ComposeBench& b = Bench();
  b.Draw(57);
  b.Draw(58);
  for (int cell = 0; cell <= compose::kResultCell; ++cell)
    b.host.quorel.PlayDraw(kContainerWorkGrid, cell);
  b.Forget();
}
}  // namespace gearloom
