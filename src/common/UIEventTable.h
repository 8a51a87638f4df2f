// The shared vocabulary of user-interface events, built at load: every event id beside the
// name the host's scripts know it by. Modules fire events by id; this table documents the
// numbering for the tools and the scripts.
#pragma once

#include <array>
#include <cstdint>

#include "common/UIEventNames.h"

namespace gearloom {

// The name points into the library's constant data.
struct UIEventRow {
  int32_t id;
  const char* name;
};

class UIEventTable {
 public:
  UIEventTable();
  UIEventTable(const UIEventTable&) = delete;
  UIEventTable& operator=(const UIEventTable&) = delete;

  // The rows in their stored order.
  const std::array<UIEventRow, kUIEventRowCount>& Rows() const { return m_rows; }
  // The name of an id, or null for 481 and ids outside 47 to 566.
  const char* NameOf(int id) const;

 private:
  static constexpr int kSpan = kUIEventLastId - kUIEventFirstId + 1;
  std::array<UIEventRow, kUIEventRowCount> m_rows;
  int16_t m_rowOf[kSpan];  // row index per id, -1 for none
};

// The table built at load (Startup.cpp).
const UIEventTable& TheUIEventTable();

}  // namespace gearloom
