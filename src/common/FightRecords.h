// The fighting host's entry records, as the capability score and panel read them and the
// stand-in builds them. The host owns the bytes.
#pragma once

#include <cstddef>

namespace gearloom {

// What GetEntryRecord returns, 630 bytes: the value ends the record.
struct FightEntryRecordAt {
  static constexpr size_t kValue = 626;  // s32
  static constexpr size_t kBytes = 630;
};

// What GetEntryInfo returns, 64 bytes: the bonus bytes end it.
struct FightEntryInfoAt {
  static constexpr size_t kName = 16;        // text, NUL-terminated within kNameBytes
  static constexpr size_t kNameBytes = 44;   // to the bonus count
  static constexpr size_t kBonusCount = 60;  // u8
  static constexpr size_t kBonus = 61;       // 3 x u8
  static constexpr size_t kBytes = 64;
};

}  // namespace gearloom
