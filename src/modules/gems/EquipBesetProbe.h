// The socketing module's state as the tests read and set it where no host call reaches it (the
// target the confirmation box waits on, the state as at load). Not part of the library: only tests/
// include it.
#pragma once

#include "modules/gems/EquipBeset.h"

namespace gearloom {
namespace beset {

struct StateProbe {
  // The process's state as at load, before any module of the class was made.
  static void ResetToLoad() { g_shared = Shared{}; }
  static const GemLocation& PendingTargetOf(const CEquipBeset& m) { return m.m_pending; }
};

}  // namespace beset
}  // namespace gearloom
