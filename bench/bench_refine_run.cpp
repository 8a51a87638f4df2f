// Whole refine runs, each counted from the script call that starts it to the draw that leaves
// the dialog idle again: the lock grant, the frames of every state drawn as the host draws
// them (widgets 57 and 58), the request, the reply and the finish. By hand and in the
// automatic cycle, a success, a failure and a milestone; and the first run of a process, in a
// fresh process of its own. The stand-in's own allocations are kept out of the count: its
// record lists get room before a run, it stops recording UI events while a run is counted, and
// the display copies it hands out are made ahead.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <lua.hpp>
#include <string>
#include <vector>

#include "CountingImage.h"
#include "FreshProcess.h"
#include "HeapCount.h"
#include "RequestLog.h"
#include "StandinHost.h"
#include "gearloom/exports.h"
#include "modules/refine/EquipRefine.h"
#include "modules/refine/EquipRefineProbe.h"

namespace gearloom {
namespace {

constexpr int kEquipTemplate = 5001;
constexpr int kEquipCell = 40;
constexpr int kUnitCell = 12;
constexpr int kRefineLock = 24;
constexpr int kFailure = 5012;  // a result the server gives a failed refine
constexpr int kMaxFrames = 2000;
constexpr size_t kRecordRoom = 4096;

enum Outcome : int { kSuccess = 0, kFailed = 1, kMilestone = 2 };
const char* const kOutcomeNames[] = {"success", "failure", "milestone"};

// Bit s: the run was seen in animation state s.
constexpr unsigned StatesOf(Outcome o) { return o == kMilestone ? 0xFEu : 0x7Eu; }

// The dialog with an equipment of level 3 (10 for a milestone: a refine to 11 ends in one) in
// bag cell 40, five units in bag cell 12; with the cycle on, budgets no run can spend.
class RunScene {
 public:
  RunScene(Outcome outcome, bool cycle) : outcome(outcome), cycle(cycle) {
    host.tessen.AddTemplate(
        standin::TemplateBuilder(kEquipTemplate, kKindEquipment).Repairable(1).Byte(771, 1));
    host.tessen.AddTemplate(standin::TemplateBuilder(refine::kUnboundMaterial, kKindMaterial));
    for (int level = 1; level <= refine::kMaxRefineLevel; ++level)
      host.cadrix.Table(refine::kRefineTableId)
          .Add(standin::KeyedRow(level, 31).Put16(8, 5).Put16(27, 37));
    standin::StateBuilder state;
    state.Byte(25, outcome == kMilestone ? 10 : 3).Equip(standin::EquipRecordBuilder());
    host.tessen.AddItem(kContainerBag, kEquipCell, kEquipTemplate, state);
    host.tessen.AddItem(kContainerBag, kUnitCell, refine::kUnboundMaterial, {}, 5);
    host.tessen.money = 1000000;
    module = host.BringUp(&CreateEquipRefine, "EquipRefine");
    m = CSingleton<CEquipRefine>::m_pSingleton;
    anim = &host.quorel.AddWidget("EquipRefineDlg.Anim", {100, 200, 80, 60});
    // The client's confirm widget has its property 205 from the start; the stand-in's would
    // make room for it at the run's first set.
    WidgetProperty confirmed(0);
    confirmed.property = 205;
    host.quorel.AddWidget("EquipRefineDlg.Confirm").Put(confirmed);
    // Counting images: the stand-in's own record each draw with its path.
    for (int i = 0; i < refine::kImageCount; ++i) refine::g_shared.refineImages[i] = &images[i];
    Script("lua_EquipRefine_SetOpen(1)");
    host.quorel.PlayDrop(kContainerBag, kEquipCell, kContainerWorkGrid, 0);
    if (cycle)
      Script(
          "lua_AutoRefine_SetParam(1, 2147483647) lua_AutoRefine_SetParam(2, 2147483647) "
          "lua_AutoRefine_SetParam(3, -1) lua_AutoRefine_SetParam(6, 16) "
          "lua_AutoRefine_SetSwitch(1)");
    // The stand-in's request log copies each request's bytes; the posted events still show it.
    host.core.manager.onPost = nullptr;
    refineReply.Put8(3, kEquipCell);
    if (outcome == kFailed) refineReply.Put16(0, static_cast<uint16_t>(kFailure));
  }
  ~RunScene() { host.BringDown(module); }

  void Script(const char* chunk) {
    const std::string error = host.quorel.RunLua(chunk);
    if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
  }

  // Room in every list the stand-in records a run in, display copies made ahead, and UI
  // events and widget look-ups not recorded (their texts are strings of the stand-in's).
  void Prepare() {
    host.core.manager.posted.clear();
    host.core.manager.posted.reserve(kRecordRoom);
    host.oblen.messages.clear();
    host.oblen.messages.reserve(kRecordRoom);
    host.wardel.checks.clear();
    host.wardel.checks.reserve(kRecordRoom);
    host.wardel.pending.clear();
    host.wardel.pending.reserve(kRecordRoom);
    for (int id : {kContainerBag, kContainerWorkGrid}) {
      standin::Container* c = host.tessen.ContainerAt(id);
      c->markCalls.clear();
      c->markCalls.reserve(kRecordRoom);
      c->clearCalls.clear();
      c->clearCalls.reserve(kRecordRoom);
    }
    standin::Widget* confirm = host.quorel.WidgetAt("EquipRefineDlg.Confirm");
    confirm->sets.clear();
    confirm->sets.reserve(kRecordRoom);
    confirm->log = nullptr;  // the runner's property log copies the widget's path
    host.tessen.MakeSpareObjects(64);
    host.quorel.recording = false;
  }

  // One whole run; the allocations it made, or -1 when it did not go through its states.
  long Run() {
    Prepare();
    lua_State* L = host.quorel.L();
    const long before = bench::HeapAllocations();
    lua_getglobal(L, cycle ? "lua_AutoRefine_OpenOneCycle" : "lua_EquipRefine_Start");
    lua_call(L, 0, 0);
    standin::SendEvent(module, LockOperationGranted.event, LockOperationGranted.sub, kRefineLock);
    unsigned seen = 0;
    int waited = 0;
    for (int frame = 0; frame < kMaxFrames && D().RefineAnimState != refine::kRunIdle; ++frame) {
      seen |= 1u << D().RefineAnimState;
      host.quorel.PlayWidgetFrameDraw(57, anim);
      host.quorel.PlayWidgetFrameDraw(58, anim);
      // The server answers a few frames after the request.
      if (D().RefineAnimState == refine::kRunWaiting && ++waited == 3) {
        Reply(refineReply);
        if (outcome == kMilestone) Reply(milestoneReply);
      }
    }
    const long allocations = bench::HeapAllocations() - before;
    host.quorel.recording = true;
    const bool whole = seen == StatesOf(outcome) && D().RefineAnimState == refine::kRunIdle &&
                       host.wardel.checks.size() == 1 && host.core.manager.posted.size() == 3 &&
                       host.oblen.messages.size() == 1 && Cycle().on == (cycle ? 1 : 0);
    return whole ? allocations : -1;
  }

  void Reply(const standin::ReplyBuilder& reply) {
    standin::SendEvent(module, ServiceReply.event, ServiceReply.sub, 0,
                       reinterpret_cast<Param>(reply.Data()));
  }

  const Outcome outcome;
  const bool cycle;
  standin::Host host;
  bench::CountingImage images[refine::kImageCount] = {
      bench::CountingImage(80, 40, 6), bench::CountingImage(80, 40, 6),
      bench::CountingImage(80, 40, 6), bench::CountingImage(80, 40, 6),
      bench::CountingImage(80, 40, 6), bench::CountingImage(80, 40, 6),
      bench::CountingImage(80, 40, 6), bench::CountingImage(80, 40, 6),
      bench::CountingImage(80, 40, 6), bench::CountingImage(80, 40, 6),
      bench::CountingImage(80, 40, 6)};
  IModule* module = nullptr;
  // The run's state as the loop follows it (no host call shows the state itself).
  refine::Dialog& D() { return refine::StateProbe::DialogOf(*m); }
  refine::AutoCycle& Cycle() { return refine::StateProbe::CycleOf(*m); }

  CEquipRefine* m = nullptr;
  standin::Widget* anim = nullptr;
  standin::ReplyBuilder refineReply{1};
  standin::ReplyBuilder milestoneReply{13};
};

// Runs after runs of one module: "allocs" per run.
void BM_RefineWholeRun(benchmark::State& state) {
  const Outcome outcome = static_cast<Outcome>(state.range(1));
  RunScene scene(outcome, state.range(0) == 1);
  long allocations = 0;
  for (auto _ : state) {
    const long n = scene.Run();
    if (n < 0) {
      state.SkipWithError("the run did not go through its states");
      return;
    }
    allocations += n;
  }
  state.SetLabel(kOutcomeNames[outcome]);
  bench::ReportAllocations(state, allocations);
}
// Each run leaves display copies with the stand-in: a fixed number of runs bounds them.
BENCHMARK(BM_RefineWholeRun)
    ->ArgsProduct({{0, 1}, {kSuccess, kFailed, kMilestone}})
    ->ArgNames({"cycle", "outcome"})
    ->Iterations(200);

// Set in the fresh process of BM_RefineFirstRunOfAProcess, which writes its count to the
// parent.
constexpr const char kChildMark[] = "GEARLOOM_BENCH_FIRST_RUN=1";

// The allocations of the first run of a case in a fresh process of this program; -1 when it
// failed.
long FirstRunInFreshProcess(int cycle, int outcome) {
  const bench::ProcessOutput run =
      bench::RunThisProgramFresh("^BM_RefineFirstRunOfAProcess/cycle:" + std::to_string(cycle) +
                                     "/outcome:" + std::to_string(outcome) + "/",
                                 kChildMark);
  return run.ok && !run.text.empty() ? std::strtol(run.text.c_str(), nullptr, 10) : -1;
}

// The first run of a process: each case in a fresh process, so that nothing a run did before
// in this one has grown what the run uses. "allocs": that run's.
void BM_RefineFirstRunOfAProcess(benchmark::State& state) {
  const bool cycle = state.range(0) == 1;
  const Outcome outcome = static_cast<Outcome>(state.range(1));
  if (std::getenv("GEARLOOM_BENCH_FIRST_RUN") != nullptr) {
    // In the fresh process: the scene, then its first run.
    long n = -1;
    for (auto _ : state) {
      RunScene scene(outcome, cycle);
      n = scene.Run();
    }
    const std::string text = std::to_string(n);
    bench::WriteToParent(text);
    return;
  }
  long allocations = 0;
  for (auto _ : state) {
    const long n = FirstRunInFreshProcess(cycle ? 1 : 0, outcome);
    if (n < 0) {
      state.SkipWithError("the first run failed");
      return;
    }
    allocations += n;
  }
  state.SetLabel(kOutcomeNames[outcome]);
  bench::ReportAllocations(state, allocations);
}
BENCHMARK(BM_RefineFirstRunOfAProcess)
    ->ArgsProduct({{0, 1}, {kSuccess, kFailed, kMilestone}})
    ->ArgNames({"cycle", "outcome"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gearloom
