// The embroidery module's item tests, over the records of the items "Tessen" hands over, and
// the checks a placement makes.
#include "modules/itemtools/EquipEmbroiderItems.h"

#include "common/Descramble.h"
#include "common/Diagnostics.h"
#include "common/HostCalls.h"
#include "modules/itemtools/EquipEmbroider.h"

namespace gearloom {
namespace embroider {

namespace {

const char* DaysFormat() { return GL_STORED("%d days"); }
const char* HoursFormat() { return GL_STORED("%d hours"); }
const char* MinutesFormat() { return GL_STORED("%d minutes"); }
const char* SecondsFormat() { return GL_STORED("%d seconds"); }
constexpr size_t kTimeTextBytes = 128;
constexpr int kSecondsPerMinute = 60;
constexpr int kSecondsPerHour = 3600;
constexpr int kSecondsPerDay = 86400;

constexpr uint8_t kSortFashion = 6;

// AttrDisplayTable: the attributes a hole shows, with their display items.
constexpr struct {
  int attribute;
  int32_t displayItem;
} AttrDisplayTable[] = {
    {21, 20721010}, {18, 20721011}, {26, 20721012}, {25, 20721013}, {5, 20721014},
    {6, 20721015},  {14, 20721016}, {62, 20721017}, {63, 20721018},
};

// Indexed by MaterialKind, so the order matters: kind 1 gives 213 and kind 2 gives 211.
constexpr int kSubtypes[kMaterialKinds] = {210, 213, 211, 214, 212};

// Entries lie back to back, so entry 2 starts two record lengths past kHoleEntries. The index i is
// a list position; which hole the entry describes is told by its Hole().
HoleRecord HoleEntry(const ByteView& state, int i) {
  return HoleRecord(
      state.Sub(ItemStateAt::kHoleEntries + HoleRecord::kBytes * i, HoleRecord::kBytes));
}

// Tools and materials: template and state, kind 1 or 17, class 58 and the subtype.
bool IsMaterialOf(IItemObject* item, int subtype) {
  const ItemTemplateView tpl = TemplateOf(item);
  // Both records must be present before GetKind is called, because CollectMaterials passes on what
  // GetItem returned for a cell without testing it.
  if (!tpl.Present() || !StateOf(item).Present()) return false;
  const int kind = item->GetKind();
  return (kind == kKindConsumable || kind == kKindMaterial) &&
         tpl.Class() == kClassMaterialOrTool && tpl.Subtype() == subtype;
}

}  // namespace

int SubtypeOf(int kind) { return kind >= 0 && kind < kMaterialKinds ? kSubtypes[kind] : 0; }

int32_t DisplayItemOf(int attribute) {
  // Attribute 18 gives 20721011; 7 has no row and gives 0, which ReadRubbingAttribute takes as a
  // refusal, so no row may use 0 as its display item.
  for (const auto& row : AttrDisplayTable)
    if (row.attribute == attribute) return row.displayItem;
  return 0;
}

bool IsFashion(IItemObject* item) {
  if (g_shared.tessen == nullptr || item == nullptr || item->GetKind() != kKindEquipment)
    return false;
  return TemplateOf(item).EquipSort() == kSortFashion;
}

bool IsBound(IItemObject* item) {
  const ItemStateView state = StateOf(item);
  return state.Present() && state.BoundFlag() != 0;
}

int GetTimeState(IItemObject* item) {
  const ItemTemplateView tpl = TemplateOf(item);
  const ItemStateView state = StateOf(item);
  if (!tpl.Present() || !state.Present()) return kNoTime;
  // The seconds count only for a time-limited item; with exactly 0 left it is expired.
  if (!tpl.TimeLimited()) return kUnlimited;
  return state.EquipSecondsLeft() > 0 ? kTimeLeft : kExpired;
}

const char* FormatRemainingTime(IItemObject* item) {
  static char text[kTimeTextBytes];
  // Past this test s is at least 1, and a null return leaves the text of an earlier call in the
  // buffer.
  if (GetTimeState(item) != kTimeLeft) return nullptr;
  const int s = StateOf(item).EquipSecondsLeft();
  // Each unit rounds up (without passing the int range); exactly one minute shows as seconds.
  const auto roundUp = [s](int unit) { return s / unit + (s % unit != 0 ? 1 : 0); };
  text[0] = '\0';
  // The unit is chosen from s before rounding: 90000 is one day and 3600 seconds and shows as 2
  // days, 61 shows as 2 minutes, and 3599 shows as 60 minutes.
  if (s >= kSecondsPerDay)
    FormatText(text, sizeof text, DaysFormat(), roundUp(kSecondsPerDay));
  else if (s >= kSecondsPerHour)
    FormatText(text, sizeof text, HoursFormat(), roundUp(kSecondsPerHour));
  else if (s > kSecondsPerMinute)
    FormatText(text, sizeof text, MinutesFormat(), roundUp(kSecondsPerMinute));
  else
    FormatText(text, sizeof text, SecondsFormat(), s);
  return text;
}

int GetFashionValue(IItemObject* item) {
  return IsFashion(item) ? TemplateOf(item).FashionValue() : -1;
}

bool ReadHoles(IItemObject* item, HoleInfo (&holes)[kHoles]) {
  if (!IsFashion(item)) return false;
  const ItemStateView state = StateOf(item);
  if (!state.Present()) return false;
  // Cleared only after the refusals, so a false return leaves the caller's array as it was.
  for (HoleInfo& h : holes) h = HoleInfo();
  const int n = state.Bytes().S8(ItemStateAt::kHoleCount);
  for (int i = 0; i < n && i < kHoles; ++i) {
    const HoleRecord entry = HoleEntry(state.Bytes(), i);
    // An entry with Hole() 2 fills holes[2] wherever it stands in the list, and a later entry for
    // the same hole replaces it. An index outside 0 to 2 ends the reading, but the holes filled so
    // far stay and the result is still true.
    const int hole = entry.Hole();
    if (!HoleInRange(hole)) break;
    holes[hole].state = entry.State();
    holes[hole].attribute = entry.Attribute();
    holes[hole].value = entry.Value();
  }
  return true;
}

bool CollectMaterials(int kind, Materials* out, bool acceptExpired) {
  // Once this test is passed, a false return leaves *out reset, with firstCell -1 and counts of 0.
  // True only means that the bag was searched; it may have found nothing.
  if (out == nullptr) return false;
  *out = Materials();
  if (kind < 0 || kind >= kMaterialKinds || g_shared.tessen == nullptr) return false;
  IItemContainer* bag = g_shared.tessen->GetContainer(kContainerBag);
  if (bag == nullptr) return false;
  const int cells = bag->CellCount();
  for (int c = 0; c < cells; ++c) {
    IItemObject* item = bag->GetItem(c);
    if (!IsMaterialOf(item, kSubtypes[kind])) continue;
    const ItemStateView state = StateOf(item);
    if (!acceptExpired && state.MaterialTimed() && state.MaterialSecondsLeft() <= 0) continue;
    MaterialSide& side = state.BoundFlag() != 0 ? out->bound : out->unbound;
    // The old count is tested, so only the first item of a side sets firstCell. Bound stacks of 5
    // and 3 give items 2 and total 8.
    if (side.items++ == 0) side.firstCell = state.BagCell();
    side.total += state.StackCount();
  }
  return true;
}

bool IsEmbroideryTool(IItemObject* item, int toolKind) {
  // This also keeps the index into kSubtypes in range; the two material kinds are refused here.
  if (toolKind != kClearTool && toolKind != kCutTool && toolKind != kRubbingItem) return false;
  return IsMaterialOf(item, kSubtypes[toolKind]);
}

bool ReadRubbingAttribute(IItemObject* item, int* attribute, int* value) {
  const ItemStateView state = StateOf(item);
  if (!state.Present()) return false;
  const int carried = state.Bytes().S8(ItemStateAt::kRubAttribute);
  // An attribute without a display item is refused before either output is written.
  if (DisplayItemOf(carried) == 0) return false;
  if (attribute != nullptr) *attribute = carried;
  if (value != nullptr) *value = state.Bytes().S32(ItemStateAt::kRubValue);
  return true;
}

bool HasEmbroidered(IItemObject* fashion, int attribute) {
  const ByteView state = StateOf(fashion).Bytes();
  const int n = state.S8(ItemStateAt::kHoleCount);
  for (int i = 0; i < n && i < kHoles; ++i) {
    const HoleRecord entry = HoleEntry(state, i);
    if (entry.State() == kHoleEmbroidered && entry.Attribute() == attribute) return true;
  }
  return false;
}

IItemObject* PlaceableItem(int bagCell) {
  // Only "Tessen" is used here; the other two are required so that a placement can rely on them
  // afterwards.
  if (g_shared.tessen == nullptr || g_shared.quorel == nullptr || g_shared.oblen == nullptr)
    return nullptr;
  return ItemIn(g_shared.tessen->GetContainer(kContainerBag), bagCell);
}

bool PlaceableFashion(IItemObject* item, int notFashion, int expired, int* timeState) {
  if (!IsFashion(item)) {
    ShowMessage(g_shared.oblen, notFashion);
    return false;
  }
  *timeState = GetTimeState(item);
  // A missing record is refused without a message, unlike the two other refusals. *timeState is
  // written only once the item has proved to be a fashion.
  if (*timeState == kNoTime) return false;
  if (*timeState == kExpired) {
    ShowMessage(g_shared.oblen, expired);
    return false;
  }
  return true;
}

}  // namespace embroider
}  // namespace gearloom
