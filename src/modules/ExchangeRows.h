// The exchange module's configuration rows and the preview reply's material arithmetic.
// The host owns the bytes; the views only read them, field by field.
#pragma once

#include <cstdint>
#include <cstring>

namespace gearloom {
namespace exchange {

template <class T>
inline T ReadAt(const uint8_t* bytes, int offset) {
  T v;
  std::memcpy(&v, bytes + offset, sizeof v);
  return v;
}

// Table 37, one row per source equipment:
//   0: s32 source template id
//   4 + 32 k (k = 0..3): s32 target template id (the other 28 bytes of the entry are not read)
//   133: s8 default quality   134 + 6 (q - 1): s32 cost item of quality q   138 + 6 (q - 1): s16
//   its count (q = 1, 2)
class ExchangeRow {
 public:
  static constexpr int kTargets = 4;
  static constexpr int kSize = 146;

  explicit ExchangeRow(const void* bytes) : m_bytes(static_cast<const uint8_t*>(bytes)) {}

  bool Valid() const { return m_bytes != nullptr; }
  const uint8_t* Bytes() const { return m_bytes; }
  int32_t Source() const { return ReadAt<int32_t>(m_bytes, 0); }
  int32_t Target(int k) const { return ReadAt<int32_t>(m_bytes, 4 + 32 * k); }
  bool HasTarget(int32_t templateId) const {
    for (int k = 0; k < kTargets; ++k)
      if (Target(k) == templateId) return true;
    return false;
  }
  int8_t DefaultQuality() const { return ReadAt<int8_t>(m_bytes, 133); }
  // Qualities 1 and 2 cost an item; any other quality costs nothing (false).
  bool QualityCost(int quality, int32_t* item, int16_t* count) const {
    if (quality != 1 && quality != 2) return false;
    *item = ReadAt<int32_t>(m_bytes, 128 + 6 * quality);
    *count = ReadAt<int16_t>(m_bytes, 132 + 6 * quality);
    return true;
  }

 private:
  const uint8_t* m_bytes;
};

// Table 25, the materials of a template: 0: s32 template id; for j = 0..3, 4 + 12 j: s32
// material template id, 12 + 12 j: s32 count (8 + 12 j is not read).
class MaterialRow {
 public:
  static constexpr int kEntries = 4;
  static constexpr int kSize = 52;

  explicit MaterialRow(const void* bytes) : m_bytes(static_cast<const uint8_t*>(bytes)) {}

  bool Valid() const { return m_bytes != nullptr; }
  int32_t Item(int j) const { return ReadAt<int32_t>(m_bytes, 4 + 12 * j); }
  int32_t Count(int j) const { return ReadAt<int32_t>(m_bytes, 12 + 12 * j); }

 private:
  const uint8_t* m_bytes;
};

// What the preview shows for material entry j of the target: the units still needed (put
// only when above 0), and the number a text line names for what the source already counts
// for (line false: no line).
struct MaterialNeed {
  int32_t item = 0;
  int32_t count = 0;
  bool line = false;
  int32_t shown = 0;
};

// The source itself counts for one unit of a material that is its own template; otherwise
// the first source material of the same id (0 never matches) counts with its own count.
// Counts are the table's; differences wrap rather than overflow.
inline int32_t Less(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

inline MaterialNeed MaterialNeedOf(const MaterialRow& target, const MaterialRow& source,
                                   int32_t sourceTemplate, int j) {
  MaterialNeed need;
  need.item = target.Item(j);
  need.count = target.Count(j);
  if (need.item == sourceTemplate && need.item != 0) {
    need.count = Less(need.count, 1);
    need.line = true;
    need.shown = 1;
    return need;
  }
  if (!source.Valid() || need.item == 0) return need;
  for (int k = 0; k < MaterialRow::kEntries; ++k) {
    if (source.Item(k) != need.item) continue;
    need.count = Less(need.count, source.Count(k));
    need.line = true;
    need.shown = source.Count(k);
    break;
  }
  return need;
}

}  // namespace exchange
}  // namespace gearloom
