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
};

}  // namespace refine
}  // namespace gearloom
