// Which file stands behind each configuration table id. Built at load; the modules pass only
// the ids to the table host, so this table is read by tools and people.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace gearloom {

// The name points into the descrambler's cache or the library's constant data.
struct ConfigFileRow {
  int32_t id;
  const char* fileName;
};

class ConfigFileTable {
 public:
  static constexpr size_t kRowCount = 111;  // ids 0 to 110, once each

  ConfigFileTable();
  ConfigFileTable(const ConfigFileTable&) = delete;
  ConfigFileTable& operator=(const ConfigFileTable&) = delete;

  // The rows in their stored order (mostly by id).
  const std::array<ConfigFileRow, kRowCount>& Rows() const { return m_rows; }
  // The file name of a table id, or null for an id outside the table.
  const char* FileNameOf(int id) const;

 private:
  std::array<ConfigFileRow, kRowCount> m_rows;
  uint8_t m_rowOf[kRowCount];
};

// The table built at load (Startup.cpp).
const ConfigFileTable& TheConfigFileTable();

}  // namespace gearloom
