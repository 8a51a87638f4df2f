// The host's skill data record and its modifier entries, as the family discounts read them.
// The host owns the bytes; the views only read them, field by field.
#pragma once

#include <cstdint>
#include <cstring>

namespace gearloom {

// One modifier of a skill level (15 bytes):
//   0: s16 discount id   3: s8 type (1 = flat amount, 2 = per mille)   4: int32 value
class SkillModifierEntry {
 public:
  static constexpr int kSize = 15;
  static constexpr int kFlat = 1;
  static constexpr int kPerMille = 2;

  explicit SkillModifierEntry(const uint8_t* bytes) : m_bytes(bytes) {}

  int16_t Id() const { return Read<int16_t>(0); }
  int8_t Type() const { return Read<int8_t>(3); }
  int32_t Value() const { return Read<int32_t>(4); }

 private:
  template <class T>
  T Read(int offset) const {
    T v;
    std::memcpy(&v, m_bytes + offset, sizeof v);
    return v;
  }
  const uint8_t* m_bytes;
};

// A skill's data for one level: int32 at 154 (the level's point cost), then six modifier
// entries from byte 760.
class SkillDataRecord {
 public:
  static constexpr int kCostOffset = 154;
  static constexpr int kEntriesOffset = 760;
  static constexpr int kEntryCount = 6;
  static constexpr int kSize = kEntriesOffset + kEntryCount * SkillModifierEntry::kSize;

  // A null pointer gives an empty view; test it with Valid() before reading.
  explicit SkillDataRecord(const void* bytes) : m_bytes(static_cast<const uint8_t*>(bytes)) {}

  bool Valid() const { return m_bytes != nullptr; }
  int32_t Cost() const {
    int32_t v;
    std::memcpy(&v, m_bytes + kCostOffset, sizeof v);
    return v;
  }
  SkillModifierEntry Entry(int i) const {
    return SkillModifierEntry(m_bytes + kEntriesOffset + i * SkillModifierEntry::kSize);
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
  const uint8_t* m_bytes;
};

}  // namespace gearloom
