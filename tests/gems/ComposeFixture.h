// The card-composing panel on the stand-in host: level 5 cards (template 3100510, preview base
// 310052, so the preview of four identical unbound cards is template 3100520), the compose
// charm of that level, the cost table, the ten images (the animation's 80 x 40 with six
// frames) and the animation widgets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "HostSupport.h"
#include "StandinHost.h"
#include "common/HeaderConstants.h"
#include "gearloom/exports.h"
#include "gearloom/modules/IEquipRefine.h"
#include "gearloom/modules/IStoneSplit.h"
#include "modules/gems/EquipCardCompose.h"
#include "modules/gems/EquipCardComposeProbe.h"

namespace gearloom {
namespace testing {

inline std::string ComposeImage(int i) { return TheHeaderConstants().animationImages[i]; }
inline const char kMixedImage[] = "Res\\UIRes\\ExEquipDlg\\cardcomposemixed.gsa";
inline const char kInvalidImage[] = "Res\\UIRes\\ExEquipDlg\\cardcomposeinvalid.gsa";

// A card attribute {s8 id; s8 type; u16 value} as the state holds it.
inline uint32_t CardAttr(int8_t id, int8_t type, uint16_t value) {
  return static_cast<uint8_t>(id) | static_cast<uint32_t>(static_cast<uint8_t>(type)) << 8 |
         static_cast<uint32_t>(value) << 16;
}

// Sibling panels of the tests' own, registered under the names the host gives the real ones.
class CFakeStoneSplit final : public TModule<CFakeStoneSplit, IStoneSplit> {
 public:
  static const EventMapEntry<CFakeStoneSplit> kEventMap[];
  bool IsOpen() override { return opened; }
  bool opened = false;
};
class CFakeRefine final : public TModule<CFakeRefine, IEquipRefine> {
 public:
  static const EventMapEntry<CFakeRefine> kEventMap[];
  void OpenPanel(uint8_t) override {}
  uint8_t IsOpen() override { return opened ? 1 : 0; }
  bool opened = false;
};
inline const EventMapEntry<CFakeStoneSplit> CFakeStoneSplit::kEventMap[] = {{}};
inline const EventMapEntry<CFakeRefine> CFakeRefine::kEventMap[] = {{}};

class ComposeFixture : public testing::ModuleTest {
 protected:
  static constexpr int kCard = 3100510;
  static constexpr int kPreview = 3100520;
  static constexpr int kCharm = 21400005;
  static constexpr int kCharmDisplay = 21331050;
  static constexpr int kLevel = 5;

  void SetUp() override {
    for (int i = 0; i < compose::kImageCount; ++i) host.render.AddImage(ComposeImage(i), 80, 40, 6);
    host.render.AddImage(kMixedImage, 21, 21, 1);
    host.render.AddImage(kInvalidImage, 35, 9, 1);
    AddCardTemplate(kCard, kLevel, 310052);
    host.tessen.AddTemplate(standin::TemplateBuilder(kPreview, 7).Name("Greater Wolf").Level(6));
    host.tessen.AddTemplate(
        standin::TemplateBuilder(kCharm, 1).Name("Compose Charm").Level(kLevel).Subtype(112));
    host.tessen.AddTemplate(standin::TemplateBuilder(kCharmDisplay, 1).Name("Charm Shown"));
    host.cadrix.Table(10).Add(standin::KeyedRow(kPreview, 8));
    host.cadrix.Table(19).Add(standin::KeyedRow(kLevel, 20).Put32(4, 2000));
    BringUpModule(&CreateEquipCardCompose, "EquipCardCompose");
    m = CSingleton<CEquipCardCompose>::m_pSingleton;
    anim = &host.quorel.AddWidget("anim", {100, 200, 80, 60});
    second = &host.quorel.AddWidget("second", {10, 20, 40, 30});
  }

  void AddCardTemplate(int id, int level, int32_t previewBase, uint8_t cls = 0,
                       uint16_t cardKind = 0) {
    host.tessen.AddTemplate(standin::TemplateBuilder(id, 7)
                                .Name("Wolf Card")
                                .Level(static_cast<int16_t>(level))
                                .Class(cls)
                                .CardKind(static_cast<int16_t>(cardKind))
                                .PreviewBase(previewBase));
  }
  // A card of the template in a bag cell: its attributes and bound byte.
  standin::ItemObject& AddCard(int cell, std::vector<uint32_t> attrs = {CardAttr(3, 1, 40)},
                               uint8_t bound = 0, int count = 1, int templateId = kCard) {
    standin::StateBuilder state;
    state.CardAttributes(attrs).Bound(bound);
    return host.tessen.AddItem(1, cell, templateId, state, count);
  }
  void AddCharm(int cell, int count = 1, uint8_t bound = 0) {
    host.tessen.AddItem(1, cell, kCharm, standin::StateBuilder().Bound(bound), count);
  }
  // Opens the panel and drops the cards of bag cells 10 to 13 on cells 0 to 3.
  void PlaceFour(uint8_t mode = 0) {
    m->OpenPanel(mode);
    for (int c = 0; c < 4; ++c) host.quorel.PlayDrop(1, 10 + c, 7, c);
  }
  void FourIdentical(uint8_t mode = 0) {
    for (int c = 0; c < 4; ++c) AddCard(10 + c);
    PlaceFour(mode);
  }

  IItemContainer* Grid() { return host.tessen.GetContainer(7); }
  standin::Image* Img(int i) { return host.render.Loaded(ComposeImage(i)); }

  int Draw(int widgetNumber = 57) {
    return host.quorel.PlayWidgetFrameDraw(widgetNumber, widgetNumber == 58 ? second : anim);
  }
  // Draws widget 57 until the run leaves `phase`; the number of draws, at most `limit`.
  int DrawThrough(int phase, int limit = 400) {
    int n = 0;
    while (m->GetRun().phase == phase && n < limit) Draw(), ++n;
    return n;
  }
  int Reply(int16_t result, uint8_t operation = 5) {
    return standin::DeliverReply(host.core.manager, standin::ReplyBuilder(operation, result));
  }

  std::vector<std::string> EventTexts(int id) const { return host.quorel.TextsOf(id); }
  std::vector<uint32_t> ProgressCodes() const { return ProgressCodesOf(host.core.manager); }
  // The draws of one image, as {frame, x, y}.
  std::vector<std::vector<int>> DrawsOf(int image) const {
    std::vector<std::vector<int>> out;
    for (const standin::ImageDraw& d : host.render.draws)
      if (d.path == ComposeImage(image)) out.push_back({d.frame, d.x, d.y});
    return out;
  }

  CEquipCardCompose* m = nullptr;
  standin::Widget* anim = nullptr;
  standin::Widget* second = nullptr;
};

}  // namespace testing
}  // namespace gearloom
