// The repair module's state as the tests read and set it where no host call reaches it (the
// bag cell of the item shown, the stamp of the last request). Not part of the library: only
// tests/ include it.
#pragma once

#include <cstdint>

#include "modules/attributes/EquipAttrRepair.h"

namespace gearloom {
namespace repair {

struct StateProbe {
  // The bag cell of the item shown in the repair cell (-1: none).
  static int SourceCellOf(const CEquipAttrRepair& m) { return m.m_lock.Cell(); }
  static uint32_t& LastRequestTime() { return g_shared.lastRequestTime; }
};

}  // namespace repair
}  // namespace gearloom
