// The refine dialog's cell draw, run for every cell of its grid on every frame: the equipment
// cell with its hover highlight and a material cell with its count.
#include <benchmark/benchmark.h>

#include "CountingImage.h"
#include "StandinHost.h"
#include "StandinRecords.h"
#include "gearloom/exports.h"
#include "modules/refine/EquipRefine.h"

namespace gearloom {
namespace {

constexpr int kEquip = 5100100;

// A dialog showing an equipment and three material units.
struct RefineScene {
  RefineScene() {
    host.tessen.AddTemplate(
        standin::TemplateBuilder(kEquip, kKindEquipment).Repairable(1).Byte(771, 1));
    host.tessen.AddTemplate(standin::TemplateBuilder(refine::kUnboundMaterial, kKindMaterial));
    host.cadrix.Table(refine::kRefineTableId).Add(standin::KeyedRow(1, 31).Put16(8, 3));
    host.tessen.AddItem(kContainerBag, 10, refine::kUnboundMaterial, {}, 5);
    host.tessen.AddItem(kContainerBag, 20, kEquip);
    module = host.BringUp(&CreateEquipRefine, "EquipRefine");
    dynamic_cast<IEquipRefine*>(module)->OpenPanel(0);
    host.quorel.PlayDrop(kContainerBag, 20, kContainerWorkGrid, 0);
    host.quorel.PlayMouseEnter(kContainerBag, 20);
    refine::g_shared.hoverImage = &hoverImage;  // counts its draws without recording them
  }
  ~RefineScene() { host.BringDown(module); }
  // What the stand-in recorded is dropped, keeping its storage: the draws record nothing new.
  void Trim() { bench::ForgetRecords(host); }
  standin::Host host;
  bench::CountingImage hoverImage{40, 40, 8};
  IModule* module = nullptr;
};

void BM_RefineEquipmentCellDraw(benchmark::State& state) {
  RefineScene scene;
  for (auto _ : state) {
    benchmark::DoNotOptimize(scene.host.quorel.PlayDraw(kContainerWorkGrid, 0));
    scene.host.clock.Advance(16);
    scene.Trim();
  }
}
BENCHMARK(BM_RefineEquipmentCellDraw);

void BM_RefineMaterialCellDraw(benchmark::State& state) {
  RefineScene scene;
  for (auto _ : state) {
    benchmark::DoNotOptimize(scene.host.quorel.PlayDraw(kContainerWorkGrid, 2));
    scene.Trim();
  }
}
BENCHMARK(BM_RefineMaterialCellDraw);

}  // namespace
}  // namespace gearloom
