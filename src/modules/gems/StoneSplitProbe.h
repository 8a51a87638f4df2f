// The stone split module's state as the tests read and set it where no host call reaches it (the
// armed tool, the state as at load). Not part of the library: only tests/ include it.
#pragma once

#include "modules/gems/StoneSplit.h"

namespace gearloom {
namespace stonesplit {

struct StateProbe {
  // The process's state as at load, before any module of the class was made.
  static void ResetToLoad() { g_shared = Shared{}; }
  static const Tool& ToolOf(const CStoneSplit& m) { return m.m_tool; }
};

}  // namespace stonesplit
}  // namespace gearloom
