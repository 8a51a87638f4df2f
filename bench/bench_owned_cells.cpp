// The transfer and god-bless dialogs' per-frame path: drawing their own display copies with
// the success effect playing (moved to every cell drawn), and the attribute text the roll's
// display builds once.
#include <benchmark/benchmark.h>

#include "FrameParts.h"
#include "RequestLog.h"
#include "StandinHost.h"
#include "StandinRecords.h"
#include "modules/attributes/EquipAttrMerge.h"
#include "modules/attributes/EquipGodBlessCast.h"

namespace gearloom {
namespace {

using standin::EquipRecordBuilder;
using standin::StateBuilder;
using standin::TemplateBuilder;

// A bag with one kind-197 equipment in cell 3, its template's first table-73 row filled.
void FillBag(standin::Host& host) {
  host.tessen.AddContainer(kContainerBag, kBagCells);
  host.tessen.AddTemplate(
      TemplateBuilder(6001, kKindEquipment).Name("Blade").Word(1910, 197).Int(1912, 880));
  host.tessen.AddItem(kContainerBag, 3, 6001,
                      StateBuilder().Bound(1).Equip(EquipRecordBuilder().Bless(7, 1, 5)));
  standin::ByteBuilder row(46 + 8 * 40);
  row.Put32(0, 880);
  for (size_t j = 0; j < 40; ++j)
    row.Put8(46 + 8 * j, static_cast<uint8_t>(j + 1)).Put16(48 + 8 * j, 100);
  host.cadrix.Table(godbless::kRangeTable).Add(row);
  host.tessen.attrNames[7] = "Str";
  host.tessen.attrNames[40] = "Luck";
}

// The god-bless dialog open on the blade, its success effect playing.
struct GodBlessScene {
  GodBlessScene() {
    FillBag(host);
    module = host.BringUp(&CreateEquipGodBlessCast, "EquipGodBlessCast");
    host.quorel.RunLua("lua_EquipGodBlessCast_OpenUI()");
    host.quorel.PlayCellUse(kContainerBag, 3);
    standin::ReplyBuilder reply(godbless::kOpCast);
    standin::DeliverReply(host.core.manager, reply);
  }
  ~GodBlessScene() { host.BringDown(module); }
  standin::Host host;
  IModule* module = nullptr;
};

// The transfer dialog after a transfer, its effect playing.
struct AttrMergeScene {
  AttrMergeScene() {
    FillBag(host);
    module = host.BringUp(&CreateEquipAttrMerge, "EquipAttrMerge");
    standin::ReplyBuilder reply(attrmerge::kOpTransfer);
    standin::DeliverReply(host.core.manager, reply);
  }
  ~AttrMergeScene() { host.BringDown(module); }
  void DrawCells() {
    for (int cell = 0; cell < attrmerge::kCellCount; ++cell)
      benchmark::DoNotOptimize(host.quorel.PlayDraw(attrmerge::kGrid, cell, {10, 10, 32, 32}));
    bench::ForgetRecords(host);
  }
  standin::Host host;
  IModule* module = nullptr;
};

void BM_GodBlessCellDrawWithEffect(benchmark::State& state) {
  GodBlessScene scene;
  for (auto _ : state) {
    benchmark::DoNotOptimize(scene.host.quorel.PlayDraw(godbless::kGrid, 0, {10, 10, 32, 32}));
    bench::ForgetRecords(scene.host);
  }
}
BENCHMARK(BM_GodBlessCellDrawWithEffect);

void BM_AttrMergeCellDrawWithEffect(benchmark::State& state) {
  AttrMergeScene scene;
  for (auto _ : state) scene.DrawCells();
}
BENCHMARK(BM_AttrMergeCellDrawWithEffect);

// Two attributes, the second found at the last of the row's 40 entries.
void BM_GodBlessAttributeText(benchmark::State& state) {
  standin::Host host;
  FillBag(host);
  const uint8_t entries[8] = {7, 1, 5, 0, 40, 2, 9, 0};
  const godbless::BlessTemplateView tpl(host.tessen.templates.at(6001).Bytes().data());
  char text[godbless::kAttrTextBytes];
  for (auto _ : state) {
    godbless::BuildAttributeText(text, 2, ByteView(entries, 8), tpl, &host.cadrix, &host.tessen);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_GodBlessAttributeText);

}  // namespace

void bench::GodBlessFrame() {
  static GodBlessScene scene;
  scene.host.quorel.PlayDraw(godbless::kGrid, 0, {10, 10, 32, 32});
  ForgetRecords(scene.host);
}

void bench::AttrMergeFrame() {
  static AttrMergeScene scene;
  scene.DrawCells();
}
}  // namespace gearloom
