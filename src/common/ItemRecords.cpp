/*
 * Turns an item's level into the charm grade to search for, by a separate rule for each charm
 * subtype.
 */
#include "common/ItemRecords.h"

namespace gearloom {

int CharmGrade(int subtype, int level) {
  switch (subtype) {
    case kSubtypeSocketCharm:
      if (level >= 1 && level <= 3) return 1;
      if (level >= 4 && level <= 6) return 2;
      if (level >= 7 && level <= 9) return 3;
      return 0;
    case kSubtypeComposeCharm:
      return level;
    case kSubtypeDecomposeCharm:
      // A level 3 stone asks for grade 2.
      return level - 1;
    case kSubtypeRefineCharm:
      if (level >= 3 && level <= 5) return 2;
      if (level >= 6 && level <= 8) return 3;
      return 1;
    default:
      return 0;
  }
}

}  // namespace gearloom
