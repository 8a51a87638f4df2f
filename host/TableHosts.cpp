/*
 * Serves byte rows held in memory: Cadrix picks a ConfigTable by id, TableByName by name, and the
 * table finds the row by key prefix or by index. Results point into the stored data, not at
 * copies.
 */
#include "TableHosts.h"

#include <cstring>

namespace gearloom {
namespace standin {

const uint8_t* ConfigTable::LookupRow(const void* key, int keyWidth) {
  if (key == nullptr || keyWidth <= 0) return nullptr;
  const size_t width = static_cast<size_t>(keyWidth);
  for (const std::vector<uint8_t>& row : rows) {
    if (row.size() >= width && std::memcmp(row.data(), key, width) == 0) return row.data();
  }
  return nullptr;
}

const uint8_t* ConfigTable::GetRow(int index) {
  if (index < 0 || index >= RowCount() || unreadable.count(index) != 0) return nullptr;
  return rows[static_cast<size_t>(index)].data();
}

ConfigTable& ConfigTable::Add(const ByteBuilder& row) {
  // When rows grows, the inner vectors are moved, so byte buffers already handed out stay put.
  rows.push_back(row.Bytes());
  return *this;
}

ByteBuilder KeyedRow(int32_t key, size_t size) {
  ByteBuilder row(size);
  row.Put32(0, static_cast<uint32_t>(key));
  return row;
}

const uint8_t* Cadrix::GetRecord(int tableId, const void* key, int keyWidth) {
  Lookup l{tableId, keyWidth, {}};
  if (key != nullptr && keyWidth > 0) {
    const auto* k = static_cast<const uint8_t*>(key);
    l.key.assign(k, k + keyWidth);
  }
  // Logged before the search, so failed lookups and null keys show up too, the latter with an
  // empty key.
  lookups.push_back(std::move(l));
  auto it = tables.find(tableId);
  return it != tables.end() ? it->second.LookupRow(key, keyWidth) : nullptr;
}

IConfigTable* Cadrix::GetTable(int tableId) {
  // operator[] creates the missing table, so this branch never answers null.
  if (everyTable) return &tables[tableId];
  auto it = tables.find(tableId);
  return it != tables.end() ? &it->second : nullptr;
}

IConfigTable* TableByName::GetTable(const char* name) {
  lookups.emplace_back(name != nullptr ? name : "");
  if (everyTable) return &tables[lookups.back()];
  auto it = tables.find(lookups.back());
  return it != tables.end() ? &it->second : nullptr;
}

}  // namespace standin
}  // namespace gearloom
