// The per-frame hook paths: a cell draw offered to the hooks the host keeps (a frame draws
// every visible cell), the cell-state and cursor answers, and a full-length tooltip copy.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "CountingQuorel.h"
#include "StandinHost.h"
#include "common/UIHooks.h"

namespace gearloom {
namespace {

// The library's share of a cell draw offered to fourteen hooks, as at run time: thirteen
// modules' default answers, then the hook that draws the cell. The host's own walk over its
// hook list is not timed.
void BM_CellDrawThroughRegisteredHooks(benchmark::State& state) {
  UIHook hooks[14];
  for (int i = 0; i < 13; ++i) hooks[i] = &DefaultUIHook;
  hooks[13] = [](void* r, IWidget*) { return HookDrawRecord(r).cell() >= 0 ? 1 : 0; };
  for (UIHook& h : hooks) benchmark::DoNotOptimize(h);  // called through pointers, as the host does
  uint8_t record[HookDrawRecord::kBytes] = {};
  detail::StoreLittleEndian(record + HookDrawRecord::kContainer, 7, 4);
  detail::StoreLittleEndian(record + HookDrawRecord::kCell, 3, 4);
  for (auto _ : state) {
    int result = 0;
    for (UIHook h : hooks)
      if ((result = h(record, nullptr)) != 0) break;
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_CellDrawThroughRegisteredHooks);

void BM_AnswerCellState(benchmark::State& state) {
  uint8_t record[HookCellRecord::kStateBytes] = {7};
  const CellStateAnswer answer;
  for (auto _ : state) {
    benchmark::DoNotOptimize(AnswerCellState(record, 7, answer));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AnswerCellState);

// Against a user interface that only counts cursor calls (the stand-in's records each).
void BM_AnswerCursorQuery(benchmark::State& state) {
  bench::CountingQuorel quorel;
  uint8_t record[1] = {};
  for (auto _ : state) benchmark::DoNotOptimize(AnswerCursorQuery(record, &quorel, true, "Carry"));
}
BENCHMARK(BM_AnswerCursorQuery);

void BM_AnswerTooltipFullLength(benchmark::State& state) {
  std::vector<uint8_t> record(HookCellRecord::kTooltipBytes);
  const std::string text(5000, 't');
  for (auto _ : state) {
    benchmark::DoNotOptimize(AnswerTooltip(record.data(), text.c_str()));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AnswerTooltipFullLength);

}  // namespace
}  // namespace gearloom
