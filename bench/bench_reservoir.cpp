// The reservoir's per-frame paths (the update with the switch off, on, and with the refill
// check due; the gauge draws of cells 0, 1, 3 and 4), its tooltip and cell state, and the
// reputation level text, each with the heap allocations it makes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "CountingImage.h"
#include "CountingRender.h"
#include "FrameParts.h"
#include "HeapCount.h"
#include "HostModule.h"
#include "StandinHost.h"
#include "common/HostNames.h"
#include "gearloom/exports.h"
#include "modules/character/HpMpContainer.h"
#include "modules/character/ReputationSystem.h"

namespace gearloom {
namespace {

constexpr int kReservoir = 7001;
constexpr int kCell = 12;

// Hosts that only count what they are asked: the stand-in's own record every call, and those
// records would be counted as the module's allocations.
class CountingLumeth final : public standin::HostModule<AdjustedHost<ILumeth>> {
 public:
  IEffect* CreateEffect(const char*, int, int, double, int, int) override { return nullptr; }
  int PlayEffect(IEffect*, int, int, int) override { return 0; }
  void MoveEffect(int, int x, int y) override { moved += x + y; }
  void StopEffect(int) override {}
  long moved = 0;
};

// A reservoir equipped in bag cell 12, its reserves full, the arcs running.
class ReservoirBench {
 public:
  ReservoirBench() {
    host.Provide(hostname::kRenderHostText, render.AsModule());
    host.Provide(hostname::kLumeth, lumeth.AsModule());
    host.tessen.AddTemplate(standin::TemplateBuilder(kReservoir, 1).Class(58).Subtype(262));
    standin::ItemObject& item = host.tessen.AddItem(1, kCell, kReservoir);
    for (int i = 0; i < 4; ++i) {
      const uint32_t v = 1000;
      std::memcpy(item.state.data() + 43 + 10 * i, &v, 4);
      std::memcpy(item.state.data() + 47 + 10 * i, &v, 4);
    }
    host.cadrix.Table(100).Add(standin::KeyedRow(kReservoir, 32).Put8(28, 3));
    host.BringUp(&CreateHpMpContainer, "HpMpContainer");
    m = CHpMpContainer::m_pSingleton;
    m->Equip(kCell, 0);
    host.tablesByName.Table("zy3_reputation.bin")
        .Add(standin::KeyedRow(7, ReputationRow::kBytes)
                 .PutBytes(1372, "Known", 5)
                 .Put32(1404, 100)
                 .Put32(1440, 300)
                 .Put32(1476, 600)
                 .Put32(1512, 1000)
                 .Put32(1548, 1500));
    reputation =
        dynamic_cast<IReputationSystem*>(host.BringUp(&CreateReputationSystem, "ReputationSystem"));
    host.core.manager.onPost = nullptr;
  }

  standin::Host host;
  bench::CountingRender render;
  CountingLumeth lumeth;
  CHpMpContainer* m = nullptr;
  IReputationSystem* reputation = nullptr;
};

ReservoirBench& Bench() {
  static ReservoirBench bench;
  return bench;
}

template <class F>
void Measure(benchmark::State& state, F step) {
  long allocations = 0;
  for (auto _ : state) {
    const long before = bench::HeapAllocations();
    step();
    allocations += bench::HeapAllocations() - before;
  }
  bench::ReportAllocations(state, allocations);
}

// One frame's update: 0 with the switch off, 1 with it on, 2 with the refill check due.
void BM_ReservoirUpdate(benchmark::State& state) {
  ReservoirBench& b = Bench();
  const int mode = static_cast<int>(state.range(0));
  reservoir::g_shared.autoRefill = mode == 0 ? 0 : 1;
  Measure(state, [&] {
    for (uint32_t& left : reservoir::g_shared.orbitLeft) left = 2000;
    reservoir::g_shared.refillTimer = mode == 2 ? 10 : 4000;
    benchmark::DoNotOptimize(b.m->Update(16));
  });
  reservoir::g_shared.autoRefill = 0;
}
BENCHMARK(BM_ReservoirUpdate)->DenseRange(0, 2)->ArgName("mode");

// One draw of a gauge cell: the globes 0 and 1, the arc anchors 3 and 4.
void BM_ReservoirGaugeDraw(benchmark::State& state) {
  ReservoirBench& b = Bench();
  uint8_t record[40] = {};
  const int32_t x = 100, y = 200, w = 32, container = 1810;
  const int32_t cell = static_cast<int32_t>(state.range(0));
  std::memcpy(record, &x, 4);
  std::memcpy(record + 4, &y, 4);
  std::memcpy(record + 8, &w, 4);
  std::memcpy(record + 16, &container, 4);
  std::memcpy(record + 20, &cell, 4);
  Measure(state, [&] {
    for (uint32_t& left : reservoir::g_shared.orbitLeft) left = 1350;
    benchmark::DoNotOptimize(b.host.quorel.Fire(kHookCellDraw, container, record));
  });
}
BENCHMARK(BM_ReservoirGaugeDraw)->Arg(0)->Arg(1)->Arg(3)->Arg(4)->ArgName("cell");

void BM_ReservoirTooltip(benchmark::State& state) {
  ReservoirBench& b = Bench();
  std::vector<uint8_t> record(HookCellRecord::kTooltipBytes, 0);
  const int32_t container = 1810;
  std::memcpy(record.data(), &container, 4);
  Measure(state, [&] {
    benchmark::DoNotOptimize(b.host.quorel.Fire(kHookCellTooltip, container, record.data()));
  });
}
BENCHMARK(BM_ReservoirTooltip);

void BM_ReservoirCellState(benchmark::State& state) {
  ReservoirBench& b = Bench();
  uint8_t record[HookCellRecord::kStateBytes] = {};
  const int32_t container = 109;
  std::memcpy(record, &container, 4);
  Measure(state, [&] {
    benchmark::DoNotOptimize(b.host.quorel.Fire(kHookCellStateQuery, container, record));
  });
}
BENCHMARK(BM_ReservoirCellState);

void BM_ReputationLevelText(benchmark::State& state) {
  ReservoirBench& b = Bench();
  int value = 0;
  Measure(state, [&] {
    benchmark::DoNotOptimize(b.reputation->GetLevelText(7, value));
    value = (value + 37) % 2000;
  });
}
BENCHMARK(BM_ReputationLevelText);

}  // namespace

void bench::ReservoirFrame() {
  ReservoirBench& b = Bench();
  benchmark::DoNotOptimize(b.m->Update(16));
  uint8_t record[40] = {};
  const int32_t x = 100, y = 200, w = 32, container = 1810;
  std::memcpy(record, &x, 4);
  std::memcpy(record + 4, &y, 4);
  std::memcpy(record + 8, &w, 4);
  std::memcpy(record + 16, &container, 4);
  for (int32_t cell = 0; cell < 5; ++cell) {
    std::memcpy(record + 20, &cell, 4);
    b.host.quorel.Fire(kHookCellDraw, container, record);
  }
}
}  // namespace gearloom
