// The equipment split module's state as the tests read and set it where no host call reaches it (a
// host gone after start-up). Not part of the library: only tests/ include it.
#pragma once

#include "modules/gems/EquipSplit.h"

namespace gearloom {
namespace split {

struct StateProbe {
  // The message host is gone after start-up.
  static void DropOblen() { g_shared.oblen = nullptr; }
};

}  // namespace split
}  // namespace gearloom
