/*
 * Copies the constant name list into rows and builds an index by id, so NameOf needs no search.
 */
#include "common/UIEventTable.h"

namespace gearloom {

UIEventTable::UIEventTable() {
  // Ids without a row must read as -1, which NameOf turns into null.
  for (int16_t& r : m_rowOf) r = -1;
  for (size_t i = 0; i < kUIEventRowCount; ++i) {
    m_rows[i] = UIEventRow{kUIEventNames[i].id, kUIEventNames[i].name};
    m_rowOf[kUIEventNames[i].id - kUIEventFirstId] = static_cast<int16_t>(i);
  }
}

const char* UIEventTable::NameOf(int id) const {
  if (id < kUIEventFirstId || id > kUIEventLastId) return nullptr;
  const int row = m_rowOf[id - kUIEventFirstId];
  return row < 0 ? nullptr : m_rows[static_cast<size_t>(row)].name;
}

}  // namespace gearloom
