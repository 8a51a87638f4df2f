// The capability panel's per-frame paths: the score cell, the digits widget, each row kind of
// the breakdown list, the two list-row hooks and a tooltip over a cached and over a new cell,
// each with the heap allocations it makes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "CountingImage.h"
#include "CountingRender.h"
#include "FrameParts.h"
#include "HeapCount.h"
#include "StandinHost.h"
#include "common/ItemRecords.h"
#include "gearloom/exports.h"
#include "modules/character/FightingCapabilityProbe.h"
#include "modules/character/FightingCapabilitySystem.h"

namespace gearloom {
namespace {

using namespace capability;

// The widgets found without recording the lookup.
class WidgetQuorel final : public standin::Quorel {
 public:
  IWidget* FindWidget(const char* path) override {
    return std::strcmp(path, capability::ListWidgetPath()) == 0 ? list : digits;
  }
  standin::Widget* list = nullptr;
  standin::Widget* digits = nullptr;
};

standin::ByteBuilder ValueRow(int32_t value, size_t offset = 1) {
  standin::ByteBuilder row(offset + 4);
  row.Put32(offset, static_cast<uint32_t>(value));
  return row;
}

// The panel with a worn blade, three entries, skill rows in four categories and two members.
struct CapabilityScene {
  CapabilityScene() {
    for (int t = 0; t < kTableCount; ++t) host.tablesByName.Table(TableName(t));
    host.tablesByName.Table(TableName(kGrade1Table)).Add(ValueRow(0)).Add(ValueRow(40));
    host.tablesByName.Table(TableName(kCategory2Table)).Add(ValueRow(300, 2).Put16(0, 5));
    host.tablesByName.Table(TableName(kCategory3Table)).Add(ValueRow(30).Put8(0, 7));
    host.tessen.AddTemplate(standin::TemplateBuilder(5100, kKindEquipment));
    standin::ItemObject& blade = host.tessen.AddItem(kContainerWorn, 0, 5100);
    blade.traits.condition = 1;
    blade.traits.quality = 2;
    for (int i = 0; i < 3; ++i) {
      standin::FightEntry& e = host.fightEntries.Add(i);
      e.Name("Entry");
      e.power = 100 * (i + 1);
    }
    host.skills.categoryKeys[0] = {5, 7, 9};
    host.skills.categoryKeys[2] = {5};
    host.skills.categoryKeys[3] = {7};
    host.skills.categoryKeys[6] = {4, 4};
    host.tessen.AddTemplate(standin::TemplateBuilder(9001, kKindConsumable).Byte(605, 3));
    host.tessen.AddItem(30, 0, 9001, standin::StateBuilder().Byte(44, 12));
    host.tessen.AddItem(30, 1, 9001, standin::StateBuilder().Byte(44, 8));
    host.fightValuesB.value = 123456;
    module = host.BringUp(&CreateFightingCapabilitySystem, "FightingCapabilitySystem");
    m = CFightingCapabilitySystem::m_pSingleton;
    m->Refresh();

    list = &host.quorel.AddWidget("list", {100, 50, 243, 400});
    list->id = kListWidget;
    digits = &host.quorel.AddWidget("digits", {0, 0, 200, 30});
    digits->id = kDigitsWidget;
    WidgetProperty p;
    p.property = 304;
    p.value = 987654;
    digits->Put(p);
    for (int row : {110, 210, 311}) {
      p.property = 224;
      p.index = row;
      p.value = 230;
      list->Put(p);
      p.property = 225;
      p.value = 130;
      list->Put(p);
    }
    quorel.list = list;
    quorel.digits = digits;
    g_shared.quorel = &quorel;
    g_shared.render = &render;
    for (int i = 0; i < kImageCount; ++i) g_shared.images[i] = &images[i];
    host.skills.rowCalls.reserve(64);
    host.fightEntries.asked.reserve(64);
  }

  // What the stand-in recorded is dropped, keeping its storage.
  void Forget() {
    host.skills.rowCalls.clear();
    host.fightEntries.asked.clear();
    host.journal.Clear();
  }

  standin::Host host;
  WidgetQuorel quorel;
  bench::CountingRender render;
  bench::CountingImage images[capability::kImageCount];
  IModule* module = nullptr;
  CFightingCapabilitySystem* m = nullptr;
  standin::Widget* list = nullptr;
  standin::Widget* digits = nullptr;
};

CapabilityScene& Scene() {
  static CapabilityScene scene;
  return scene;
}

// One draw of a cell of a widget: 1031 with a row id or the score cell 10000, or 1230.
void BM_CapabilityCellDraw(benchmark::State& state) {
  CapabilityScene& s = Scene();
  const int widget = static_cast<int>(state.range(0));
  const int cell = static_cast<int>(state.range(1));
  uint8_t record[HookDrawRecord::kBytes] = {};
  detail::StoreLittleEndian(record + 8, 243, 4);
  detail::StoreLittleEndian(record + 12, 66, 4);
  detail::StoreLittleEndian(record + 16, static_cast<uint32_t>(widget), 4);
  detail::StoreLittleEndian(record + 20, static_cast<uint32_t>(cell), 4);
  record[36] = 0x10;
  long allocations = 0;
  for (auto _ : state) {
    const long before = bench::HeapAllocations();
    benchmark::DoNotOptimize(s.host.quorel.Fire(kHookCellDraw, widget, record));
    allocations += bench::HeapAllocations() - before;
    s.Forget();
  }
  bench::ReportAllocations(state, allocations);
}
BENCHMARK(BM_CapabilityCellDraw)
    ->ArgNames({"widget", "cell"})
    ->Args({1031, 10000})
    ->Args({1230, 0})
    ->Args({1031, 1})
    ->Args({1031, 10})
    ->Args({1031, 110})
    ->Args({1031, 210})
    ->Args({1031, 310})
    ->Args({1031, 311})
    ->Args({1031, 410})
    ->Args({1031, 411});

// The list-row hooks over row 300 (kind 26: layout with eight children at most) and row 321
// (kind 27: its path to the root).
void BM_CapabilityListRow(benchmark::State& state) {
  CapabilityScene& s = Scene();
  const int kind = static_cast<int>(state.range(0));
  uint8_t record[HookRowPathRecord::kBytes] = {};
  detail::StoreLittleEndian(record, kind == kHookListRowLayout ? 300 : 321, 4);
  long allocations = 0;
  for (auto _ : state) {
    const long before = bench::HeapAllocations();
    benchmark::DoNotOptimize(s.host.quorel.Fire(kind, kListWidget, record, s.list));
    allocations += bench::HeapAllocations() - before;
  }
  bench::ReportAllocations(state, allocations);
}
BENCHMARK(BM_CapabilityListRow)->ArgName("kind")->Arg(kHookListRowLayout)->Arg(kHookListRowPath);

// A tooltip over a cell of row 110: the same cell each time (from the cache), or each time
// another one (the text written anew).
void BM_CapabilityTooltip(benchmark::State& state) {
  CapabilityScene& s = Scene();
  const bool cached = state.range(0) != 0;
  std::vector<uint8_t> record(HookCellRecord::kTooltipBytes, 0);
  detail::StoreLittleEndian(record.data(), kListWidget, 4);
  detail::StoreLittleEndian(record.data() + 4, 110, 4);
  long allocations = 0;
  int column = 0;
  for (auto _ : state) {
    column = cached ? 0 : 1 - column;
    detail::StoreLittleEndian(record.data() + 16, static_cast<uint32_t>(180 + 110 * column), 4);
    detail::StoreLittleEndian(record.data() + 20, 85, 4);
    const long before = bench::HeapAllocations();
    benchmark::DoNotOptimize(s.host.quorel.Fire(kHookCellTooltip, kListWidget, record.data()));
    allocations += bench::HeapAllocations() - before;
  }
  bench::ReportAllocations(state, allocations);
}
BENCHMARK(BM_CapabilityTooltip)->ArgName("cached")->Arg(1)->Arg(0);

}  // namespace

// Every row of the list and the score cell, the digits widget, and both list-row hooks over
// every row.
void bench::CapabilityFrame() {
  CapabilityScene& s = Scene();
  uint8_t record[HookDrawRecord::kBytes] = {};
  detail::StoreLittleEndian(record + 8, 243, 4);
  detail::StoreLittleEndian(record + 12, 66, 4);
  const auto draw = [&](int widget, int cell) {
    detail::StoreLittleEndian(record + 16, static_cast<uint32_t>(widget), 4);
    detail::StoreLittleEndian(record + 20, static_cast<uint32_t>(cell), 4);
    s.host.quorel.Fire(kHookCellDraw, widget, record);
  };
  draw(kListWidget, 10000);
  draw(kDigitsWidget, 0);
  uint8_t row[HookRowPathRecord::kBytes] = {};
  for (int i = 0; i < capability::StateProbe::RowCount(*s.m); ++i) {
    const int id = capability::StateProbe::Row(*s.m, i).rowId;
    draw(kListWidget, id);
    for (int kind : {kHookListRowLayout, kHookListRowPath}) {
      detail::StoreLittleEndian(row, static_cast<uint32_t>(id), 4);
      s.host.quorel.Fire(kind, kListWidget, row, s.list);
    }
  }
  s.Forget();
}
}  // namespace gearloom
