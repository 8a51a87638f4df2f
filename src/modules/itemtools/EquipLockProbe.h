// The lock tool's state as the tests read and set it where no host call reaches it (the dialog
// beside the singleton, the mouse origin, a host gone after start-up, the state as at load).
// Not part of the library: only tests/ include it.
#pragma once

#include "modules/itemtools/EquipLock.h"

namespace gearloom {
namespace lock {

struct StateProbe {
  // The process's state as at load, before any module of the class was made.
  static void ResetToLoad() { g_shared = Shared{}; }
  static const Dialog& DialogOf() { return g_shared.dialog; }
  static MouseOrigin& MouseOriginOf() { return g_shared.mouseOrigin; }
  // The lock-check host is gone after start-up: a send fails from then on.
  static void DropWardel() { g_shared.wardel = nullptr; }
};

}  // namespace lock
}  // namespace gearloom
