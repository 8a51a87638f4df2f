/*
 * Finds host table rows by an integer key laid out as little-endian bytes, and reads one cost
 * field from a level's row.
 */
#include "common/ConfigTables.h"

#include "common/ByteRecord.h"

namespace gearloom {

const uint8_t* FindRow(ICadrix* cadrix, int tableId, int32_t key, int keyWidth) {
  if (cadrix == nullptr || keyWidth < 1 || keyWidth > 4) return nullptr;
  uint8_t bytes[4];
  // Key 300 with keyWidth 2 is passed as 2C 01.
  ByteWriter(bytes, sizeof bytes).Put32(0, static_cast<uint32_t>(key));
  return cadrix->GetRecord(tableId, bytes, keyWidth);
}

int32_t LevelCostOf(ICadrix* cadrix, int level, LevelCost field) {
  const uint8_t* row = FindRow(cadrix, kLevelCostTable, level, 4);
  return ByteView(row, kLevelCostRowBytes).S32(static_cast<size_t>(field));
}

}  // namespace gearloom
