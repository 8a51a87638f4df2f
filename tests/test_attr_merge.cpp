// Attribute transfer: table-84 pairs, quality, scroll need, the transfer and preview requests,
// the replies and the dialog's cells.
#include <gtest/gtest.h>

#include <cstdint>

#include "modules/EquipAttrMerge.h"

namespace gearloom {
namespace {

// Need from a table-84 row {old, new, fallback, step 0, step 1}: the old quality (or the
// fallback) caps at 2, a negative new quality starts at step 0.
TEST(AttrMerge, ScrollNeedSumsTheStepsBetweenTheQualities) {
  struct Case {
    int8_t fallback;
    int qNew, qOld;
    int need;
  } cases[] = {
      {0, 0, 2, 3 + 5},  // both steps
      {0, 1, 2, 5},      // step 1 only
      {0, 1, 1, 0},      // equal
      {0, 2, 1, 0},      // new above old
      {2, 0, 0, 3 + 5},  // old unset: the fallback
      {1, 0, 0, 3},
      {0, 0, 0, 0},      // old unset, no fallback
      {0, 0, 9, 3 + 5},  // capped at 2: never past byte 10
      {9, 0, 0, 3 + 5},
      {0, -4, 1, 3},     // negative new counts from 0
      {-3, 0, 0, 0},     // negative fallback
  };
  for (const Case& c : cases) {
    uint8_t row[11 + 4] = {};
    row[8] = static_cast<uint8_t>(c.fallback);
    row[9] = 3;
    row[10] = 5;
    row[11] = 100;  // past the row: must never be counted
    EXPECT_EQ(attrmerge::ScrollNeed(ByteView(row, sizeof row), c.qNew, c.qOld), c.need)
        << "fallback " << int(c.fallback) << " new " << c.qNew << " old " << c.qOld;
  }
}

}  // namespace
}  // namespace gearloom
