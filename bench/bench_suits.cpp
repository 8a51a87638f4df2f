// The suit panel's per-frame and hover paths: a tab cell and a bound shortcut cell drawn with
// icon, label and selection mark, the dressed figure drawn into its widget, and the tab and
// preview tooltips, each with the heap allocations it makes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "CountingImage.h"
#include "CountingRender.h"
#include "FrameParts.h"
#include "HeapCount.h"
#include "StandinHost.h"
#include "common/HostNames.h"
#include "common/ItemRecords.h"
#include "gearloom/exports.h"
#include "modules/character/EquipSuitProbe.h"

namespace gearloom {
namespace {

// Suit 1 "Court" with a helm in the bag, selected, bound to shortcut slot 9.
class SuitBench {
 public:
  SuitBench() {
    host.tessen.AddTemplate(standin::TemplateBuilder(5101, kKindEquipment));
    standin::ItemObject& helm = host.tessen.AddItem(kContainerBag, 3, 5101);
    helm.SetGuid(1001, 0);
    helm.traits.tooltip = "Iron Helm";
    host.Provide(hostname::kRenderHostText, render.AsModule());
    host.BringUp(&CreateEquipSuit, "EquipSuit");
    m = CSingleton<CEquipSuitSystem>::m_pSingleton;
    suits::StateProbe::SuitIconOf(*m) = &icon;
    std::vector<uint8_t> list(8 + 255, 0);
    list[2] = 8;
    list[3] = 37;
    list[7] = 1;
    list[8] = 1;
    std::memcpy(&list[9], "Court", 5);
    list[8 + 33] = 1;
    const uint8_t item[13] = {0, 0xED, 0x13, 0, 0, 0xE9, 0x03};
    std::memcpy(&list[8 + 34], item, sizeof item);
    standin::SendEvent(m, ItemMessage.event, ItemMessage.sub, 0,
                       reinterpret_cast<Param>(list.data()));
    host.quorel.RunLua("lua_EquipSuit_Select(1)");
    m->BindShortcut(9, 1);
    host.packets.onSend = nullptr;
    widget = &host.quorel.AddWidget("avatar", {100, 40, 120, 200});
    for (const standin::HookEntry& h : host.quorel.hooks) {
      if (h.kind == kHookCellDraw) cellDraw = h.callback;
      if (h.kind == kHookWidgetFrameDraw) avatarDraw = h.callback;
      if (h.kind == kHookCellTooltip) tooltip = h.callback;
    }
    Forget();
  }

  // What the stand-in recorded is dropped, keeping its storage, so that only the module's own
  // allocations are counted.
  void Forget() {
    host.actors.modelCalls.clear();
    host.entities.platform.draws.clear();
    for (auto& effect : host.effects.uiEffects) effect->draws.clear();
  }

  standin::Host host;
  bench::CountingRender render;
  bench::CountingImage icon{30, 20, 1};
  CEquipSuitSystem* m = nullptr;
  standin::Widget* widget = nullptr;
  UIHook cellDraw = nullptr, avatarDraw = nullptr, tooltip = nullptr;
};

SuitBench& Bench() {
  static SuitBench bench;
  return bench;
}

template <class Call>
void CountAllocations(benchmark::State& state, Call call) {
  SuitBench& b = Bench();
  long allocations = 0;
  for (auto _ : state) {
    const long before = bench::HeapAllocations();
    benchmark::DoNotOptimize(call(b));
    allocations += bench::HeapAllocations() - before;
    b.Forget();
  }
  bench::ReportAllocations(state, allocations);
}

// One draw of a cell: container 69 (the current suit's tab, with its mark) or 2 (slot 9).
void BM_SuitCellDraw(benchmark::State& state) {
  const int32_t container = static_cast<int32_t>(state.range(0));
  const int32_t cell = container == kContainerSuitTabs ? 1 : 9;
  uint8_t record[40] = {};
  const int32_t rect[4] = {10, 300, 40, 40};
  std::memcpy(record, rect, sizeof rect);
  std::memcpy(record + 16, &container, 4);
  std::memcpy(record + 20, &cell, 4);
  CountAllocations(state, [&](SuitBench& b) { return b.cellDraw(record, nullptr); });
}
BENCHMARK(BM_SuitCellDraw)->Arg(kContainerSuitTabs)->Arg(kContainerShortcuts)->ArgName("container");

// One frame of the dressed figure in widget 39.
void BM_SuitAvatarDraw(benchmark::State& state) {
  int32_t record = 39;
  CountAllocations(state, [&](SuitBench& b) { return b.avatarDraw(&record, b.widget); });
}
BENCHMARK(BM_SuitAvatarDraw);

// The tooltip of tab 1 and of the helm's copy in preview cell 0.
void BM_SuitTooltip(benchmark::State& state) {
  const int32_t container = static_cast<int32_t>(state.range(0));
  const int32_t cell = container == kContainerSuitTabs ? 1 : 0;
  static uint8_t record[HookCellRecord::kTooltipBytes];
  std::memcpy(record, &container, 4);
  std::memcpy(record + 4, &cell, 4);
  CountAllocations(state, [&](SuitBench& b) { return b.tooltip(record, nullptr); });
}
BENCHMARK(BM_SuitTooltip)
    ->Arg(kContainerSuitTabs)
    ->Arg(kContainerSuitPreview)
    ->ArgName("container");

}  // namespace

// The five tabs, the shortcut bar's slots and the dressed figure.
void bench::SuitFrame() {
  SuitBench& b = Bench();
  uint8_t record[40] = {};
  const int32_t rect[4] = {10, 300, 40, 40};
  std::memcpy(record, rect, sizeof rect);
  const auto draw = [&](int32_t container, int32_t cell) {
    std::memcpy(record + 16, &container, 4);
    std::memcpy(record + 20, &cell, 4);
    b.host.quorel.Fire(kHookCellDraw, container, record);
  };
  for (int cell = 0; cell < suits::kSuitCount; ++cell) draw(kContainerSuitTabs, cell);
  for (int cell = 0; cell < 12; ++cell) draw(kContainerShortcuts, cell);
  int32_t avatar = 39;
  b.host.quorel.Fire(kHookWidgetFrameDraw, 39, &avatar, b.widget);
  b.Forget();
}
}  // namespace gearloom
