// Reading the host's configuration tables by integer key, and the level cost table.
#pragma once

#include <cstdint>

#include "gearloom/host/tables.h"

namespace gearloom {

// The row of table tableId whose first keyWidth (1 to 4) bytes are the little-endian key, or
// null without "Cadrix", table or row.
const uint8_t* FindRow(ICadrix* cadrix, int tableId, int32_t key, int keyWidth);

// Table 19, one 20-byte row per card, gem or stone level:
//   0 s32 level (the key) | 4 s32 card composing | 8 s32 card decomposing | 12 s32 socketing |
//   16 s32 stone split
inline constexpr int kLevelCostTable = 19;
inline constexpr int kLevelCostRowBytes = 20;
enum class LevelCost : int {
  kCardCompose = 4,
  kCardDecompose = 8,
  kSocket = 12,
  kStoneSplit = 16,
};

// The cost of that operation at that level; 0 without a row.
int32_t LevelCostOf(ICadrix* cadrix, int level, LevelCost field);

}  // namespace gearloom
