// The per-frame hook paths: a cell draw offered to the hooks the host keeps (a frame draws
// every visible cell), the cell-state and cursor answers, and a full-length tooltip copy.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "StandinHost.h"
#include "common/UIHooks.h"

namespace gearloom {
namespace {

// Thirteen modules' draw hooks on their own grids, as at run time; the drawn cell is the last.
void BM_CellDrawThroughRegisteredHooks(benchmark::State& state) {
  standin::Quorel quorel;
  for (int i = 0; i < 13; ++i)
    quorel.RegisterUIHook(kHookCellDraw, &DefaultUIHook, 100 + i, 1500 + i, 0, 0, 0);
  quorel.RegisterUIHook(
      kHookCellDraw, [](void* r, IWidget*) { return HookDrawRecord(r).cell() >= 0 ? 1 : 0; }, 200,
      7, 0, 0, 0);
  for (auto _ : state) benchmark::DoNotOptimize(quorel.PlayDraw(7, 3));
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

void BM_AnswerCursorQuery(benchmark::State& state) {
  standin::Quorel quorel;
  uint8_t record[1] = {};
  for (auto _ : state) {
    benchmark::DoNotOptimize(AnswerCursorQuery(record, &quorel, true, "Carry"));
    if (quorel.cursorCalls.size() > 4096) quorel.cursorCalls.clear();  // the stand-in records
  }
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
