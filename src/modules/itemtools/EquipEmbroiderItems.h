// The embroidery module's item tests and their tables: which items are fashions, tools and
// materials, a fashion's time state and holes, the material search over the bag, the
// attribute a rubbing item carries and the checks a placement makes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/ByteRecord.h"
#include "common/HostCalls.h"
#include "common/ItemRecords.h"

namespace gearloom {

namespace embroider {

inline constexpr int kHoles = 3;

// MaterialKind: the argument of the material search.
enum MaterialKind : int {
  kHoleMaterial = 0,        // subtype 210
  kClearTool = 1,           // 213
  kEmbroideryMaterial = 2,  // 211
  kCutTool = 3,             // 214
  kRubbingItem = 4,         // 212
};
inline constexpr int kMaterialKinds = 5;
int SubtypeOf(int kind);  // 0 for a kind outside 0..4

// The display item of an attribute of AttrDisplayTable, or 0 for another attribute.
int32_t DisplayItemOf(int attribute);

// GetTimeState.
enum TimeState : int { kNoTime = 0, kExpired = 1, kTimeLeft = 2, kUnlimited = 3 };

// HoleRecord, one hole entry of a fashion's state.
class HoleRecord {
 public:
  static constexpr size_t kBytes = HoleEntryAt::kBytes;
  explicit HoleRecord(ByteView view) : m_view(view) {}
  int8_t Hole() const { return m_view.S8(HoleEntryAt::kHole); }
  int8_t State() const { return m_view.S8(HoleEntryAt::kState); }
  int8_t Attribute() const { return m_view.S8(HoleEntryAt::kAttribute); }
  uint16_t Value() const { return m_view.U16(HoleEntryAt::kValue); }

 private:
  ByteView m_view;
};

// The view of one hole; all 0 for a hole without an entry.
struct HoleInfo {
  int state = 0;  // 2 = embroidered
  int attribute = 0;
  int value = 0;
};
inline constexpr int kHoleEmbroidered = 2;

// What a material search found on one side (bound or not): the bag cell of its first item,
// how many items and how many units.
struct MaterialSide {
  int firstCell = -1;
  int items = 0;
  int total = 0;
};
struct Materials {
  MaterialSide bound;
  MaterialSide unbound;
  int Total() const { return bound.total + unbound.total; }
  // The item a request names: the first bound one, else the first unbound one (-1: none).
  int FirstCell() const { return bound.items > 0 ? bound.firstCell : unbound.firstCell; }
};

// The records of an item; views over nothing without "Tessen"'s records.
inline ItemTemplateView TemplateOf(IItemObject* item) {
  return ItemTemplateView(TemplateBytes(item));
}
inline ItemStateView StateOf(IItemObject* item) { return ItemStateView(StateBytes(item)); }

// Hole 0 to 2.
inline bool HoleInRange(int hole) {
  return static_cast<unsigned>(hole) < static_cast<unsigned>(kHoles);
}

// The item tests; each gives false (or 0, -1, null) without "Tessen" or a record it needs.
bool IsFashion(IItemObject* item);
bool IsBound(IItemObject* item);
int GetTimeState(IItemObject* item);
// The remaining-time text in a static buffer valid until the next call; null unless the item
// is time-limited with seconds left.
const char* FormatRemainingTime(IItemObject* item);
int GetFashionValue(IItemObject* item);
bool ReadHoles(IItemObject* item, HoleInfo (&holes)[kHoles]);
// Looks through the whole bag for materials of a kind; false for a kind outside 0..4 or
// without "Tessen" or the bag. Expired timed items count only when acceptExpired is set.
bool CollectMaterials(int kind, Materials* out, bool acceptExpired);
bool IsEmbroideryTool(IItemObject* item, int toolKind);  // toolKind 1, 3 or 4
bool ReadRubbingAttribute(IItemObject* item, int* attribute, int* value);
// Whether one of the fashion's first hole entries (three at most) is embroidered with the
// attribute, whatever hole index it names.
bool HasEmbroidered(IItemObject* fashion, int attribute);

// The bag item a placement takes: "Tessen", "Quorel" and "Oblen" known and the cell filled.
IItemObject* PlaceableItem(int bagCell);
// The checks every placement (and a clear or rubbing tool) makes: a fashion that has not run
// out, its time state in *timeState. False after a refusal (with its message, when it has one).
bool PlaceableFashion(IItemObject* item, int notFashion, int expired, int* timeState);

}  // namespace embroider
}  // namespace gearloom
