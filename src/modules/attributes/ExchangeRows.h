// The exchange module's configuration rows and the preview reply's material arithmetic.
// The host owns the bytes; the views only read them.
#pragma once

#include <cstdint>

#include "common/ByteRecord.h"

namespace gearloom {
namespace exchange {

// Table 37, one row per source equipment:
//   0 s32 source template id | 4 + 32 k (k = 0..3) s32 target template id (the rest of each
//   32-byte entry is not read) | 133 s8 default quality | 134 s32 quality-1 cost item |
//   138 s16 its count | 140 s32 quality-2 cost item | 144 s16 its count
class ExchangeRow {
 public:
  static constexpr int kTargets = 4;
  static constexpr size_t kBytes = 146;

  explicit ExchangeRow(const uint8_t* data) : m_view(data, kBytes) {}

  bool Present() const { return m_view.Present(); }
  const uint8_t* Data() const { return m_view.Data(); }
  int32_t Source() const { return m_view.S32(0); }
  int32_t Target(int k) const { return m_view.S32(4 + 32 * k); }
  bool HasTarget(int32_t templateId) const {
    for (int k = 0; k < kTargets; ++k)
      if (Target(k) == templateId) return true;
    return false;
  }
  int8_t DefaultQuality() const { return m_view.S8(133); }
  // Qualities 1 and 2 cost an item; any other costs nothing (false).
  bool QualityCost(int quality, int32_t* item, int16_t* count) const {
    if (quality != 1 && quality != 2) return false;
    *item = m_view.S32(128 + 6 * quality);
    *count = m_view.S16(132 + 6 * quality);
    return true;
  }

 private:
  ByteView m_view;
};

// Table 25, the materials of a template:
//   0 s32 template id | for j = 0..3: 4 + 12 j s32 material template id, 8 + 12 j unread,
//   12 + 12 j s32 count
class MaterialRow {
 public:
  static constexpr int kEntries = 4;
  static constexpr size_t kBytes = 52;

  explicit MaterialRow(const uint8_t* data) : m_view(data, kBytes) {}

  bool Present() const { return m_view.Present(); }
  int32_t Item(int j) const { return m_view.S32(4 + 12 * j); }
  int32_t Count(int j) const { return m_view.S32(12 + 12 * j); }

 private:
  ByteView m_view;
};

// What the preview shows for material entry j of the target: the units still needed (put
// only when above 0), and whether a text line names what the source already counts for.
struct MaterialNeed {
  int32_t item = 0;
  int32_t count = 0;
  bool line = false;
  int32_t shown = 0;  // the number on that line
};

// Counts are the table's; differences wrap rather than overflow.
inline int32_t Less(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// The source itself counts for one unit of a material that is its own template; otherwise
// the first source material of the same id (0 never matches) counts with its own count.
inline MaterialNeed MaterialNeedOf(const MaterialRow& target, const MaterialRow& source,
                                   int32_t sourceTemplate, int j) {
  MaterialNeed need;
  need.item = target.Item(j);
  need.count = target.Count(j);
  if (need.item == 0) return need;
  if (need.item == sourceTemplate) {
    need.count = Less(need.count, 1);
    need.line = true;
    need.shown = 1;
    return need;
  }
  if (!source.Present()) return need;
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
