// The refine dialog on the stand-in host, set up for runs: an equipment of level `level` in
// bag cell 40 shown in the work grid, material units in the bag, a refine table, the eleven
// animation images (80 x 40, six frames unless a test changes them) and the dialog's widgets.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <lua.hpp>
#include <map>
#include <string>
#include <vector>

#include "HostSupport.h"
#include "StandinHost.h"
#include "common/HeaderConstants.h"
#include "common/ModuleStartup.h"
#include "gearloom/exports.h"
#include "modules/refine/EquipRefine.h"
#include "modules/refine/EquipRefineProbe.h"

namespace gearloom {
namespace testing {

// Path of refine animation image i.
inline std::string RefineImage(int i) { return TheHeaderConstants().refineImagesAndText[i]; }

class RefineFixture : public testing::ModuleTest {
 protected:
  static constexpr int kEquipTemplate = 5001;
  static constexpr int kEquipCell = 40;
  static constexpr int kPrice = 345;

  void SetUp() override {
    for (int i = 0; i < refine::kImageCount; ++i) host.render.AddImage(RefineImage(i), 80, 40, 6);
    host.tessen.AddTemplate(
        standin::TemplateBuilder(kEquipTemplate, 2).Refinable(1).RefinePriceBase(kPrice));
    host.tessen.AddTemplate(standin::TemplateBuilder(refine::kUnboundMaterial, 17));
    host.tessen.AddTemplate(standin::TemplateBuilder(refine::kBoundMaterial, 17));
    for (int level = 1; level <= 16; ++level)
      host.cadrix.Table(22).Add(standin::KeyedRow(level, 31).Put16(8, 5).Put16(27, 37));
    BringUpModule(&CreateEquipRefine, "EquipRefine");
    m = CSingleton<CEquipRefine>::m_pSingleton;
    anim = &host.quorel.AddWidget("anim", {100, 200, 80, 60});
    confirm = &host.quorel.AddWidget("EquipRefineDlg.Confirm");
  }

  // Every level's row of table 22 asks for `need` units.
  void SetNeed(int16_t need) {
    for (std::vector<uint8_t>& row : host.cadrix.Table(22).rows) std::memcpy(&row[8], &need, 2);
  }

  standin::Image* Img(int i) { return host.render.Loaded(RefineImage(i)); }

  // Opens the dialog with an equipment of that refine level in bag cell 40, shown in cell 0,
  // and one material copy in cell 1.
  void PlaceEquipment(int level, uint8_t family = 0) {
    m->OpenPanel(family);
    host.tessen.AddItem(1, kEquipCell, kEquipTemplate,
                        standin::StateBuilder().Equip(
                            standin::EquipRecordBuilder().Level(static_cast<int8_t>(level))));
    IItemContainer* grid = host.tessen.GetContainer(refine::kWorkGrid);
    IItemObject* copy = host.tessen.CreateItem(0, kEquipTemplate);
    grid->PutItem(0, copy, 1);
    copy->GetView()->SetSource(1, kEquipCell);
    IItemObject* unit = host.tessen.CreateItem(0, refine::kUnboundMaterial);
    grid->PutItem(1, unit, 1);
  }
  // The refine level the server leaves on the bag item (both level bytes of its state).
  void SetBagLevel(int level) {
    std::vector<uint8_t>& state = host.tessen.ContainerAt(1)->cells[kEquipCell]->state;
    state[ItemStateAt::kRefineLevel] = state[ItemStateAt::kWorkLevel] = static_cast<uint8_t>(level);
  }
  void AddUnits(int cell, int count, int templateId = refine::kUnboundMaterial) {
    host.tessen.AddItem(1, cell, templateId, {}, count);
  }

  // The dialog's and the cycle's state, where no host call shows or sets it.
  refine::Dialog& D() { return refine::StateProbe::DialogOf(*m); }
  refine::AutoCycle& Cycle() { return refine::StateProbe::CycleOf(*m); }

  // A frame draw of the widget, as the host draws it.
  int Draw(int widgetNumber = 57) { return host.quorel.PlayWidgetFrameDraw(widgetNumber, anim); }
  // Draws widget 57 until the run leaves `state`; the number of draws, at most `limit`.
  int DrawThrough(refine::RunState state, int limit = 200) {
    int n = 0;
    while (D().RefineAnimState == state && n < limit) Draw(), ++n;
    return n;
  }
  int Reply(int16_t result, int cell = kEquipCell, uint8_t operation = 1) {
    standin::ReplyBuilder reply(operation, result);
    reply.Put8(3, static_cast<uint8_t>(cell));
    return standin::DeliverReply(host.core.manager, reply);
  }
  // Starts a run and draws it to the request (waiting for the reply from then on).
  void RunToRequest() {
    ASSERT_EQ(Send(LockOperationGranted, 24), 1);
    DrawThrough(refine::kRunStarting);
    DrawThrough(refine::kRunWorking);
    DrawThrough(refine::kRunRequesting);
  }

  std::vector<std::string> EventTexts(int id) const { return host.quorel.TextsOf(id); }
  std::vector<uint32_t> ProgressCodes() const { return ProgressCodesOf(host.core.manager); }
  double ConfirmValue() const {
    const WidgetProperty* p = confirm->Property(205);
    return p != nullptr ? p->value : -1;
  }

  CEquipRefine* m = nullptr;
  standin::Widget* anim = nullptr;
  standin::Widget* confirm = nullptr;
};

}  // namespace testing
}  // namespace gearloom
