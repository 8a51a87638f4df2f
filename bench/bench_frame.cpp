// One frame of every module's per-frame paths, the library's share: every draw hook over the
// cells it draws, the widget and list-row draws, the reservoir's update and the cursor
// answers, with every work-grid dialog open (bench/FrameParts.h), and the allocations the
// library makes in it. Each module is on a stand-in of its own whose hosts only count or keep
// their records' storage. Measured in a fresh process, so that the scenes are the only ones.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "FrameParts.h"
#include "FreshProcess.h"
#include "HeapCount.h"

extern char** environ;

namespace gearloom {
namespace {

void OneFrame() {
  bench::AttrMergeFrame();
  bench::BesetFrame();
  bench::CapabilityFrame();
  bench::ComposeFrame();
  bench::EmbroideryFrame();
  bench::GodBlessFrame();
  bench::ItemToolsFrame();
  bench::LockFrame();
  bench::RefineFrame();
  bench::ReservoirFrame();
  bench::SplitAndDecomposeFrame();
  bench::StoneSplitFrame();
  bench::SuitFrame();
}

constexpr const char kChildMark[] = "GEARLOOM_BENCH_FRAME=1";
constexpr int kChildOut = 3;

// In the fresh process: "nanoseconds allocations" per frame, the median of blocks of frames.
std::string FramesInThisProcess() {
  for (int i = 0; i < 200; ++i) OneFrame();  // every scene made, every first draw done
  using Clock = std::chrono::steady_clock;
  constexpr int kBlocks = 31, kFrames = 200;
  // The library's allocations over frames; then the frames timed without putting the
  // stand-in's allocations down to their callers.
  const long before = bench::HeapAllocations();
  for (int i = 0; i < kFrames; ++i) OneFrame();
  const long allocations = bench::HeapAllocations() - before;
  std::vector<double> perFrame;
  bench::PauseHeapCount(true);
  for (int block = 0; block < kBlocks; ++block) {
    const auto start = Clock::now();
    for (int i = 0; i < kFrames; ++i) OneFrame();
    perFrame.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                       kFrames);
  }
  bench::PauseHeapCount(false);
  std::sort(perFrame.begin(), perFrame.end());
  return std::to_string(perFrame[kBlocks / 2]) + " " +
         std::to_string(static_cast<double>(allocations) / kFrames);
}

// "frame_us": the median frame of the medians of each fresh process; "allocs" per frame.
void BM_OneFrameOfEveryModule(benchmark::State& state) {
  if (std::getenv("GEARLOOM_BENCH_FRAME") != nullptr) {
    for (auto _ : state) {
    }
    const std::string text = FramesInThisProcess();
    if (write(kChildOut, text.data(), text.size()) < 0) std::_Exit(1);
    return;
  }
  if (!bench::HeapCountWorks()) {
    state.SkipWithError("the allocation counter found no library code in the link map");
    return;
  }
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  env.push_back(const_cast<char*>(kChildMark));
  env.push_back(nullptr);
  char self[] = "/proc/self/exe";
  char filter[] = "--benchmark_filter=^BM_OneFrameOfEveryModule/";
  char* argv[] = {self, filter, nullptr};
  std::vector<double> frames;
  double allocations = 0;
  for (auto _ : state) {
    const bench::ProcessOutput run =
        bench::RunFreshProcess(self, argv, env.data(), kChildOut, true);
    char* rest = nullptr;
    const double ns = run.ok && !run.text.empty() ? std::strtod(run.text.c_str(), &rest) : -1;
    if (ns < 0) {
      state.SkipWithError("the fresh process failed");
      return;
    }
    frames.push_back(ns);
    allocations = std::max(allocations, std::strtod(rest, nullptr));
  }
  std::sort(frames.begin(), frames.end());
  state.counters["frame_us"] = frames[frames.size() / 2] / 1000;
  state.counters["allocs"] = allocations;
}
BENCHMARK(BM_OneFrameOfEveryModule)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gearloom
