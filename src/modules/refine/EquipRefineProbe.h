// The refine module's state as the tests and benchmarks read and set it where no host call
// reaches it (a run put mid-way into an animation, totals near their limits). Not part of the
// library: only tests/ and bench/ include it.
#pragma once

#include "modules/refine/EquipRefine.h"

namespace gearloom {
namespace refine {

struct StateProbe {
  static Dialog& DialogOf(CEquipRefine& m) { return m.m_dialog; }
  static AutoCycle& CycleOf(CEquipRefine& m) { return m.m_cycle; }
  // The values the hooks share beside the singleton: the dialog's open flag, the draw tick.
  static uint8_t& DialogOpen() { return g_shared.dialog.refineDialogOpen; }
  static int32_t& DrawTick() { return g_shared.dialog.drawTick; }
  // An image set to null is one that did not load.
  static IImage*& RefineImage(int image) { return g_shared.refineImages[image]; }
  // A host gone after start-up.
  static void DropCounterB() { g_shared.counterB = nullptr; }
  static void DropRequestBuffer() { g_shared.requests = nullptr; }
};

}  // namespace refine
}  // namespace gearloom
