// The embroidery dialog's per-frame paths: the draw of material cells 4 and 5 while both
// animate, and the cursor query with a tool in hand, each with the heap allocations it makes.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>

#include "CountingImage.h"
#include "FrameParts.h"
#include "HeapCount.h"
#include "StandinHost.h"
#include "StandinRecords.h"
#include "gearloom/exports.h"
#include "modules/itemtools/EquipEmbroider.h"

namespace gearloom {
namespace {

constexpr int kFashion = 60010001;
constexpr int kThread = 20720001;
constexpr int kClearTool = 20722001;

// A user interface whose hook cursor is only counted (the stand-in's keeps a text per call).
class CountingQuorel final : public standin::Quorel {
 public:
  void SetHookCursor(const char*) override { ++cursors; }
  long cursors = 0;
};

// The dialog in mode 2 with a fashion placed, three threads and two clear tools in the bag.
class EmbroiderBench {
 public:
  EmbroiderBench() {
    host.tessen.AddTemplate(standin::TemplateBuilder(kFashion, 2).Byte(36, 6));
    host.tessen.AddTemplate(standin::TemplateBuilder(kThread, 17).Class(58).Subtype(211));
    host.tessen.AddTemplate(standin::TemplateBuilder(kClearTool, 1).Class(58).Subtype(213));
    host.tessen.AddItem(1, 8, kFashion);
    host.tessen.AddItem(1, 4, kThread, {}, 3);
    host.tessen.AddItem(1, 5, kClearTool, {}, 2);
    host.BringUp(&CreateEquipEmbroider, "EquipEmbroider");
    m = CSingleton<CEquipEmbroider>::m_pSingleton;
    standin::SendEvent(m, NpcServiceChosen.event, NpcServiceChosen.sub, 0, 107);
    host.quorel.PlayDrop(1, 8, 7, 0);
    embroider::g_shared.animImage = &image;
    // The clear tool in hand, picked from bag cell 5.
    const std::array<int32_t, 2> toolAt{1, 5};
    standin::SendEvent(m, ItemPicked.event, ItemPicked.sub,
                       reinterpret_cast<Param>(host.tessen.GetItemAt(1, 5)),
                       reinterpret_cast<Param>(toolAt.data()), kClassMaterialOrTool,
                       embroider::SubtypeOf(embroider::kClearTool));
    embroider::g_shared.quorel = &quorel;
  }
  // What the stand-in recorded is dropped, keeping its storage.
  void Forget() { bench::ForgetRecords(host); }

  standin::Host host;
  bench::CountingImage image;
  CountingQuorel quorel;
  CEquipEmbroider* m = nullptr;
};

EmbroiderBench& Bench() {
  static EmbroiderBench bench;
  return bench;
}

// One draw of cell 4 and one of cell 5, both animating; every second pair steps the frames.
void BM_EmbroiderCellDraws(benchmark::State& state) {
  EmbroiderBench& b = Bench();
  uint8_t records[2][40] = {};
  for (int i = 0; i < 2; ++i) {
    const int32_t rect[6] = {100, 60, 32, 32, 7, 4 + i};
    std::memcpy(records[i], rect, sizeof rect);
  }
  long allocations = 0;
  for (auto _ : state) {
    b.m->SetAnimFrames(3, 5);
    b.host.clock.now += 11;  // also the library's platform tick
    const long before = bench::HeapAllocations();
    benchmark::DoNotOptimize(b.m->DrawCell(HookDrawRecord(records[0])));
    benchmark::DoNotOptimize(b.m->DrawCell(HookDrawRecord(records[1])));
    allocations += bench::HeapAllocations() - before;
    b.Forget();
  }
  bench::ReportAllocations(state, allocations);
}
BENCHMARK(BM_EmbroiderCellDraws);

// The cursor query while the clear tool is in hand, through the host's hook walk.
void BM_EmbroiderCursorQuery(benchmark::State& state) {
  EmbroiderBench& b = Bench();
  long allocations = 0;
  for (auto _ : state) {
    uint8_t supplied = 0;
    const long before = bench::HeapAllocations();
    benchmark::DoNotOptimize(b.host.quorel.PlayCursorQuery(&supplied));
    allocations += bench::HeapAllocations() - before;
  }
  bench::ReportAllocations(state, allocations);
}
BENCHMARK(BM_EmbroiderCursorQuery);

}  // namespace

void bench::EmbroideryFrame() {
  EmbroiderBench& b = Bench();
  uint8_t records[2][40] = {};
  for (int i = 0; i < 2; ++i) {
    const int32_t rect[6] = {100, 60, 32, 32, 7, 4 + i};
    std::memcpy(records[i], rect, sizeof rect);
  }
  b.host.clock.now += 16;
  for (auto& r : records) b.host.quorel.Fire(kHookCellDraw, 7, r);
  b.host.quorel.PlayCursorQuery(nullptr);
  b.Forget();
}
}  // namespace gearloom
