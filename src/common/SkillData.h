// The host's skill data record and its modifier entries, as the family discounts read them.
// The host owns the bytes; the views only read them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/ByteRecord.h"

namespace gearloom {

// One modifier of a skill level, 15 bytes.
struct SkillModifierAt {
  static constexpr size_t kId = 0;     // s16 discount id
  static constexpr size_t kType = 3;   // s8 (1 = flat amount, 2 = per mille)
  static constexpr size_t kValue = 4;  // s32
  static constexpr size_t kBytes = 15;
};

// A skill's data for one level.
struct SkillDataAt {
  static constexpr size_t kCost = 154;     // s32 the level's point cost
  static constexpr size_t kEntries = 760;  // six SkillModifier entries
  static constexpr int kEntryCount = 6;
  static constexpr size_t kBytes = kEntries + kEntryCount * SkillModifierAt::kBytes;
};

class SkillModifierEntry {
 public:
  static constexpr size_t kBytes = SkillModifierAt::kBytes;
  static constexpr int kFlat = 1;
  static constexpr int kPerMille = 2;

  explicit SkillModifierEntry(ByteView bytes) : m_view(bytes) {}

  int16_t Id() const { return m_view.S16(SkillModifierAt::kId); }
  int8_t Type() const { return m_view.S8(SkillModifierAt::kType); }
  int32_t Value() const { return m_view.S32(SkillModifierAt::kValue); }

 private:
  ByteView m_view;
};

class SkillDataRecord {
 public:
  static constexpr int kEntryCount = SkillDataAt::kEntryCount;
  static constexpr size_t kBytes = SkillDataAt::kBytes;

  // A null pointer gives an empty view; test it with Valid() before reading.
  explicit SkillDataRecord(const void* bytes) : m_view(bytes, kBytes) {}

  bool Valid() const { return m_view.Present(); }
  int32_t Cost() const { return m_view.S32(SkillDataAt::kCost); }
  SkillModifierEntry Entry(int i) const {
    const size_t at = SkillDataAt::kEntries + static_cast<size_t>(i) * SkillModifierEntry::kBytes;
    return SkillModifierEntry(m_view.Sub(at, SkillModifierEntry::kBytes));
  }

  // Sums of the flat and per-mille modifiers that name one discount id. The sums wrap like
  // the host's 32-bit counters rather than overflow.
  struct ModifierSums {
    int32_t flat = 0;
    int32_t perMille = 0;
  };
  ModifierSums SumFor(int discountId) const {
    uint32_t flat = 0, perMille = 0;
    for (int i = 0; i < kEntryCount; ++i) {
      const SkillModifierEntry e = Entry(i);
      if (e.Id() != discountId) continue;
      if (e.Type() == SkillModifierEntry::kFlat) flat += static_cast<uint32_t>(e.Value());
      if (e.Type() == SkillModifierEntry::kPerMille) perMille += static_cast<uint32_t>(e.Value());
    }
    return {static_cast<int32_t>(flat), static_cast<int32_t>(perMille)};
  }

 private:
  ByteView m_view;
};

}  // namespace gearloom
