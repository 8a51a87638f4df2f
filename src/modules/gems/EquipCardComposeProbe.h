// The card-composing module's state as the tests read and set it where no host call reaches it (the
// preview item, the animation images and their draw tick). Not part of the library: only tests/
// include it.
#pragma once

#include "modules/gems/EquipCardCompose.h"

namespace gearloom {
namespace compose {

struct StateProbe {
  static const Dialog& DialogOf(const CEquipCardCompose& m) { return m.m_dialog; }
  static IItemObject* PreviewItemOf(const CEquipCardCompose& m) { return m.m_previewItem; }
  // An image set to null is one that did not load.
  static IImage*& AnimationImage(int image) { return g_shared.animationImages[image]; }
  static int32_t& DrawTick() { return g_shared.drawTick; }
};

}  // namespace compose
}  // namespace gearloom
