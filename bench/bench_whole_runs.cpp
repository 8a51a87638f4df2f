// Whole card-compose and embroidery runs, each counted from the script call that starts it to
// the draw that leaves the panel idle again, with the library's allocations over the run: the
// frames drawn as the host draws them, the request, the server's reply a few frames later and
// the finish. Runs after runs, and the first run of a process in a fresh process of its own.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ComposeCards.h"
#include "CountingImage.h"
#include "FreshProcess.h"
#include "HeapCount.h"
#include "RequestLog.h"
#include "StandinHost.h"
#include "StandinRecords.h"
#include "gearloom/exports.h"
#include "modules/gems/EquipCardCompose.h"
#include "modules/itemtools/EquipEmbroider.h"

namespace gearloom {
namespace {

constexpr int kMaxFrames = 4000;

// Four identical cards placed in the compose panel, its images counting their draws.
class ComposeRunScene {
 public:
  ComposeRunScene() {
    bench::AddFourComposeCards(host);
    host.BringUp(&CreateEquipCardCompose, "EquipCardCompose");
    m = CSingleton<CEquipCardCompose>::m_pSingleton;
    m->OpenPanel(1);
    anim = &host.quorel.AddWidget("anim", {100, 200, 80, 60});
    second = &host.quorel.AddWidget("second", {10, 20, 40, 30});
    for (int i = 0; i < compose::kImageCount; ++i)
      compose::g_shared.animationImages[i] = &images[i];
  }

  // One run from idle, its cards placed first (the run's outro takes them away); the library's
  // allocations over it, or -1 when it did not go through its phases.
  long Run() {
    if (host.tessen.GetContainer(kContainerWorkGrid)->HasItems() == 0)
      for (int c = 0; c < 4; ++c)
        host.quorel.PlayDrop(kContainerBag, 10 + c, kContainerWorkGrid, c);
    bench::ForgetRecords(host);
    const size_t posted = host.core.manager.posted.size();
    const long before = bench::HeapAllocations();
    host.quorel.RunLua("lua_CardCompose_Start()");
    unsigned seen = 0;
    int waited = 0;
    for (int frame = 0; frame < kMaxFrames && m->GetRun().phase != 0; ++frame) {
      seen |= 1u << m->GetRun().phase;
      host.quorel.PlayWidgetFrameDraw(57, anim);
      host.quorel.PlayWidgetFrameDraw(58, second);
      if (m->GetRun().phase == 4 && ++waited == 3)
        standin::DeliverReply(host.core.manager, standin::ReplyBuilder(5, 0));
    }
    const long allocations = bench::HeapAllocations() - before;
    const bool whole =
        seen == 0x7Eu && m->GetRun().phase == 0 && host.core.manager.posted.size() > posted;
    return whole ? allocations : -1;
  }

  standin::Host host;
  bench::CountingImage images[compose::kImageCount];
  CEquipCardCompose* m = nullptr;
  standin::Widget* anim = nullptr;
  standin::Widget* second = nullptr;
};

// The embroidery dialog in mode 2 with a fashion placed and three threads in the bag; the clock
// moves 11 ms a frame, and cells 4 and 5 are drawn on each.
class EmbroideryRunScene {
 public:
  static constexpr int kFashion = 60010001;
  static constexpr int kThread = 20720001;

  EmbroideryRunScene() {
    host.tessen.AddTemplate(standin::TemplateBuilder(kFashion, 2).Byte(36, 6));
    host.tessen.AddTemplate(standin::TemplateBuilder(kThread, 17).Class(58).Subtype(211));
    host.tessen.AddItem(1, 8, kFashion);
    host.tessen.AddItem(1, 4, kThread, {}, 3);
    host.BringUp(&CreateEquipEmbroider, "EquipEmbroider");
    m = CSingleton<CEquipEmbroider>::m_pSingleton;
    standin::SendEvent(m, NpcServiceChosen.event, NpcServiceChosen.sub, 0, 107);
    host.quorel.PlayDrop(1, 8, 7, 0);
    embroider::g_shared.animImage = &image;
  }

  // One embroidery of hole 1 until cell 4's animation has ended; the library's allocations
  // over it, or -1 when it did not go through (no request, or no animation).
  long Run() {
    bench::ForgetRecords(host);
    const size_t posted = host.core.manager.posted.size();
    const long before = bench::HeapAllocations();
    host.quorel.RunLua("lua_EquipEmbroider_Embroider(1)");
    const bool sent = host.core.manager.posted.size() > posted;
    standin::DeliverReply(host.core.manager, standin::ReplyBuilder(embroider::kOpEmbroider, 0));
    int animated = 0;
    for (int frame = 0; frame < kMaxFrames; ++frame) {
      host.clock.now += 11;
      host.quorel.PlayDraw(7, 4, {100, 60, 32, 32});
      host.quorel.PlayDraw(7, 5, {100, 60, 32, 32});
      if (image.draws == 0 && animated > 0) break;  // the animation has ended
      if (image.draws != 0) ++animated;
      image.draws = 0;
    }
    const long allocations = bench::HeapAllocations() - before;
    return sent && animated > 0 ? allocations : -1;
  }

  standin::Host host;
  bench::CountingImage image;
  CEquipEmbroider* m = nullptr;
};

template <class Scene>
void WholeRuns(benchmark::State& state) {
  Scene scene;
  long allocations = 0;
  for (auto _ : state) {
    const long n = scene.Run();
    if (n < 0) {
      state.SkipWithError("the run did not go through");
      return;
    }
    allocations += n;
  }
  bench::ReportAllocations(state, allocations);
}

void BM_ComposeWholeRun(benchmark::State& state) { WholeRuns<ComposeRunScene>(state); }
BENCHMARK(BM_ComposeWholeRun)->Iterations(100);

void BM_EmbroideryWholeRun(benchmark::State& state) { WholeRuns<EmbroideryRunScene>(state); }
BENCHMARK(BM_EmbroideryWholeRun)->Iterations(100);

// Set in the fresh process of a first-run benchmark, which writes its count to descriptor 3.
constexpr const char kChildMark[] = "GEARLOOM_BENCH_FIRST_WHOLE_RUN=1";

// The first run of a process: in a fresh process of this program, so that nothing a run did
// before in this one has grown what the run uses. "allocs": that run's.
template <class Scene>
void FirstRun(benchmark::State& state, const char* name) {
  if (std::getenv("GEARLOOM_BENCH_FIRST_WHOLE_RUN") != nullptr) {
    long n = -1;
    for (auto _ : state) {
      Scene scene;
      n = scene.Run();
    }
    const std::string text = std::to_string(n);
    bench::WriteToParent(text);
    return;
  }
  const std::string filter = std::string("^") + name + "/";
  long allocations = 0;
  for (auto _ : state) {
    const bench::ProcessOutput run = bench::RunThisProgramFresh(filter, kChildMark);
    const long n = run.ok && !run.text.empty() ? std::strtol(run.text.c_str(), nullptr, 10) : -1;
    if (n < 0) {
      state.SkipWithError("the first run failed");
      return;
    }
    allocations += n;
  }
  bench::ReportAllocations(state, allocations);
}

void BM_ComposeFirstRunOfAProcess(benchmark::State& state) {
  FirstRun<ComposeRunScene>(state, "BM_ComposeFirstRunOfAProcess");
}
BENCHMARK(BM_ComposeFirstRunOfAProcess)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_EmbroideryFirstRunOfAProcess(benchmark::State& state) {
  FirstRun<EmbroideryRunScene>(state, "BM_EmbroideryFirstRunOfAProcess");
}
BENCHMARK(BM_EmbroideryFirstRunOfAProcess)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gearloom
