// The embroidery module's state as the tests read it where no host call shows it (the dialog's
// cells and pending request, the animation image the class holds). Not part of the library:
// only tests/ include it.
#pragma once

#include "modules/itemtools/EquipEmbroider.h"

namespace gearloom {
namespace embroider {

struct StateProbe {
  static const Dialog& DialogOf(const CEquipEmbroider& m) { return m.DialogState(); }
  static IImage* AnimationImage() { return g_shared.animImage; }
};

}  // namespace embroider
}  // namespace gearloom
