// The item host's records as views (host memory, read only), item kinds, numbered properties,
// container ids and the charm grades.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/ByteRecord.h"

namespace gearloom {

// GetKind of an item object, GetTemplateKind of a template.
enum ItemKind : int {
  kKindDisplayCopy = 0,
  kKindConsumable = 1,  // consumable, material or tool
  kKindEquipment = 2,
  kKindCard = 7,  // card or gem
  kKindMaterial = 17,
};

// GetProp / SetProp numbers.
enum ItemProp : int {
  kPropStackCount = 2,
  kPropReservoirUse = 3,  // the reservoir refuses an item whose value is above 0
  kPropLockedUnits = 4,   // units of the stack that are locked
};

// A stack whose every unit is locked may not be taken by a dialog.
inline bool StackFullyLocked(int stackCount, int lockedUnits) { return lockedUnits == stackCount; }

// Container ids passed to GetContainer.
enum ContainerId : int {
  kContainerCursor = -1,  // with cell -1: the item on the cursor
  kContainerBag = 1,      // 120 cells
  kContainerShortcuts = 2,
  kContainerWorn = 3,  // 17 positions
  kContainerWorkGrid = 7,
  kContainerEquipGroupA = 8,
  kContainerExchange = 19,
  kContainerEquipGroupB = 30,
  kContainerSuitPreview = 67,
  kContainerSuitTabs = 69,
  kContainerExchangeA = 94,
  kContainerExchangeB = 95,
  kContainerReservoir = 109,
  kContainerSuitDropTarget = 1001,
  kContainerSplitFirst = 1513,
  kContainerSplitLast = 1516,
  kContainerTransfer = 1650,
  kContainerGodBless = 1652,
  kContainerReservoirB = 1810,
};

inline constexpr int kBagCells = 120;
inline constexpr int kShortcutSlots = 32;
inline constexpr int kWornPositions = 17;

// Template class of materials and tools.
inline constexpr int kClassMaterialOrTool = 58;

// The host's item records, one block of byte offsets each: every field a module or the
// stand-in reads or writes, named once. The views read through these names; a field a view
// has no accessor for is read by its name here.

// ItemTemplate, 1925 bytes. Templates of different kinds give some bytes different meanings
// (a gem's accepted positions overlap a group member's grade).
struct ItemTemplateAt {
  static constexpr size_t kId = 0;                   // s32 template id
  static constexpr size_t kName = 4;                 // NUL-terminated, ends before kLevel
  static constexpr size_t kGemName = 12;             // text: a gem's name as socketing shows it
  static constexpr size_t kMemberName = 28;          // text: a group member's name
  static constexpr size_t kEquipSort = 36;           // u8 (6 = fashion)
  static constexpr size_t kDescription = 44;         // text: a gem's description
  static constexpr size_t kPosition = 49;            // s8 equipment position
  static constexpr size_t kConditionFree = 50;       // s32 (-1 = the condition does not matter)
  static constexpr size_t kCardKind = 556;           // s16
  static constexpr size_t kLevel = 558;              // s16 level of a card, gem or stone
  static constexpr size_t kClass = 572;              // u8
  static constexpr size_t kSubtype = 573;            // u16
  static constexpr size_t kDecomposable = 583;       // u8 (0 = the stone is not decomposed)
  static constexpr size_t kPreviewBase = 584;        // s32 a card's compose preview base
  static constexpr size_t kGemAttrs = 592;           // 3 attribute entries
  static constexpr size_t kAcceptedPositions = 604;  // 17 x s8 positions a gem goes into
  static constexpr size_t kMemberGrade = 605;        // s8 a group member's grade
  static constexpr size_t kRefineSplit = 765;        // u8 (0 = not split by the refine split)
  static constexpr size_t kRefinable = 771;          // u8 (0 = not)
  static constexpr size_t kRefusalChoice = 772;      // u8 which socketing refusal is shown
  static constexpr size_t kRepairable = 774;         // u8 (0 = not)
  static constexpr size_t kTimeLimited = 775;        // u8
  static constexpr size_t kFeeFactor = 780;          // s32 the item tools' fee factor
  static constexpr size_t kEquipLevel = 794;         // s16
  static constexpr size_t kRefinePriceBase = 854;    // s32
  static constexpr size_t kSplitKey = 866;           // u8
  static constexpr size_t kBlessCharmKind = 1910;    // s16 (197 or 246; 0 = cannot be cast)
  static constexpr size_t kBlessRangeKeys = 1912;    // 2 x s32 keys of the god-bless ranges
  static constexpr size_t kFashionValue = 1924;      // u8
  static constexpr size_t kBytes = 1925;
};

// SocketEntry, 28 bytes: 5..27 unread.
struct SocketEntryAt {
  static constexpr size_t kHole = 0;           // s8 hole index (0 to 2)
  static constexpr size_t kGemTemplateId = 1;  // s32
  static constexpr size_t kBytes = 28;
};

// A 4-byte attribute entry: a god-bless attribute of an EquipRecord, a card's attribute in
// its state, a gem's in its template (the id read signed there).
struct AttributeEntryAt {
  static constexpr size_t kAttribute = 0;  // u8 attribute id
  static constexpr size_t kType = 1;       // u8
  static constexpr size_t kValue = 2;      // u16
  static constexpr size_t kBytes = 4;
};

// EquipRecord: an equipment's state from ItemState byte 16 on.
struct EquipRecordAt {
  static constexpr size_t kLevel = 9;         // s8 equipment (refine) level
  static constexpr size_t kQuality = 10;      // u8 (0 = the template's default)
  static constexpr size_t kEnhancement = 56;  // s8
  static constexpr size_t kBlessCount = 65;   // s8 (0..2)
  static constexpr size_t kBless = 66;        // 2 attribute entries
  static constexpr size_t kHoleCount = 80;    // u8
  static constexpr size_t kSocketCount = 81;  // s8
  static constexpr size_t kSockets = 82;      // SocketEntry list, kMaxSockets entries at most
  static constexpr size_t kSkillWord = 179;   // s32 the equipment's skill word (0: none)
  static constexpr size_t kBytes = 241;       // to the end of the state
  // The entries that fit between kSockets and the record's end.
  static constexpr int kMaxSockets = static_cast<int>((kBytes - kSockets) / SocketEntryAt::kBytes);
};
static_assert(EquipRecordAt::kMaxSockets == 5, "five socket entries fit in the record");

// HpMpReserve, 10 bytes: one reserve of a reservoir.
struct ReserveAt {
  static constexpr size_t kCurrent = 0;  // s32
  static constexpr size_t kTotal = 4;    // s32
  static constexpr size_t kPerUse = 8;   // u16
  static constexpr size_t kBytes = 10;
};

// HoleRecord, 6 bytes: one embroidery hole of a fashion; 3 unread.
struct HoleEntryAt {
  static constexpr size_t kHole = 0;       // s8 hole index (0..2)
  static constexpr size_t kState = 1;      // s8 (2 = embroidered)
  static constexpr size_t kAttribute = 2;  // s8
  static constexpr size_t kValue = 4;      // u16
  static constexpr size_t kBytes = 6;
};

// ItemState, 257 bytes. Which fields hold depends on the item: a material, a card, an
// equipment (its EquipRecord from byte 16), a fashion, a reservoir, a rubbing item.
struct ItemStateAt {
  static constexpr size_t kBagCell = 8;               // u8 (a built copy: its position)
  static constexpr size_t kTemplateId = 10;           // s32 in a state a module builds
  static constexpr size_t kStackCount = 14;           // s8
  static constexpr size_t kBound = 15;                // u8 (1 = bound)
  static constexpr size_t kEquip = 16;                // the EquipRecord
  static constexpr size_t kRubAttribute = 16;         // s8 the attribute a rubbing item carries
  static constexpr size_t kRubValue = 17;             // s32 its value
  static constexpr size_t kMaterialTimed = 21;        // u8
  static constexpr size_t kMaterialSecondsLeft = 22;  // s32
  static constexpr size_t kCardAttrCount = 22;        // u8
  static constexpr size_t kCardAttrs = 23;            // attribute entries
  static constexpr size_t kFeeQuality = 24;           // s8 the quality the item tools' fee reads
  static constexpr size_t kRefineLevel = kEquip + EquipRecordAt::kLevel;  // s8, byte 25
  static constexpr size_t kReserves = 43;           // 4 x HpMpReserve of a reservoir
  static constexpr size_t kMemberLevel = 44;        // u8 a group member's level
  static constexpr size_t kMemberSocketCount = 45;  // u8
  static constexpr size_t kMemberSocketIds = 46;    // s32 list
  static constexpr size_t kMemberId = 75;           // s32
  static constexpr size_t kAskBound = 90;  // u8 (0 = the bound material is used without asking)
  static constexpr size_t kSocketCount = kEquip + EquipRecordAt::kSocketCount;  // byte 97
  static constexpr size_t kSockets = kEquip + EquipRecordAt::kSockets;          // byte 98
  static constexpr size_t kEquipTimed = 182;                                    // u8
  static constexpr size_t kEquipSecondsLeft = 183;                              // s32
  static constexpr size_t kRefineAttrCount = 203;  // u8 the refine attributes' count
  static constexpr size_t kRefineAttrs = 204;      // 3 x s32 their values
  static constexpr size_t kHoleCount = 220;        // s8 a fashion's hole entries
  static constexpr size_t kHoleEntries = 221;      // HoleRecord list
  static constexpr size_t kWorkLevel = 239;        // s8 the refine level worked with (0 = unset)
  static constexpr size_t kBytes = 257;
};
static_assert(ItemStateAt::kEquip + EquipRecordAt::kBytes == ItemStateAt::kBytes,
              "the equipment record runs to the end of the state");

class ItemTemplateView {
 public:
  static constexpr size_t kBytes = ItemTemplateAt::kBytes;
  static constexpr size_t kNameOffset = ItemTemplateAt::kName;
  static constexpr size_t kNameBytes = ItemTemplateAt::kLevel - kNameOffset;

  explicit ItemTemplateView(const void* data, size_t size = kBytes) : m_view(data, size) {}
  bool Present() const { return m_view.Present(); }
  int32_t TemplateId() const { return m_view.S32(ItemTemplateAt::kId); }
  std::string_view Name() const { return m_view.Text(kNameOffset, kNameBytes); }
  int16_t Level() const { return m_view.S16(ItemTemplateAt::kLevel); }
  uint8_t Class() const { return m_view.U8(ItemTemplateAt::kClass); }
  uint16_t Subtype() const { return m_view.U16(ItemTemplateAt::kSubtype); }
  bool Repairable() const { return m_view.U8(ItemTemplateAt::kRepairable) != 0; }
  uint8_t EquipSort() const { return m_view.U8(ItemTemplateAt::kEquipSort); }
  bool TimeLimited() const { return m_view.U8(ItemTemplateAt::kTimeLimited) != 0; }
  uint8_t FashionValue() const { return m_view.U8(ItemTemplateAt::kFashionValue); }
  const ByteView& Bytes() const { return m_view; }

 private:
  ByteView m_view;
};

class SocketEntryView {
 public:
  static constexpr size_t kBytes = SocketEntryAt::kBytes;
  explicit SocketEntryView(ByteView view) : m_view(view) {}
  bool Present() const { return m_view.Has(0, kBytes); }
  int8_t Hole() const { return m_view.S8(SocketEntryAt::kHole); }
  int32_t GemTemplateId() const { return m_view.S32(SocketEntryAt::kGemTemplateId); }

 private:
  ByteView m_view;
};

struct BlessAttribute {
  uint8_t attribute = 0;
  uint8_t type = 0;
  uint16_t value = 0;
};

// The whole record, its socket entries included.
class EquipRecordView {
 public:
  static constexpr size_t kBytes = EquipRecordAt::kBytes;

  explicit EquipRecordView(const void* data, size_t size = kBytes) : m_view(data, size) {}
  explicit EquipRecordView(ByteView view) : m_view(view) {}
  bool Present() const { return m_view.Present(); }
  int8_t Level() const { return m_view.S8(EquipRecordAt::kLevel); }
  uint8_t Quality() const { return m_view.U8(EquipRecordAt::kQuality); }
  int8_t Enhancement() const { return m_view.S8(EquipRecordAt::kEnhancement); }
  int8_t BlessCount() const { return m_view.S8(EquipRecordAt::kBlessCount); }
  BlessAttribute Bless(int i) const;
  uint8_t HoleCount() const { return m_view.U8(EquipRecordAt::kHoleCount); }
  // The count as the record gives it (an s8: negative or beyond the entries that fit).
  int8_t SocketCount() const { return m_view.S8(EquipRecordAt::kSocketCount); }
  // The entries to read: as many as the count names, none for a count of 0 or less, never
  // more than lie whole inside the record.
  int SocketEntries() const;
  // Entry i of the socket list; not Present when i is outside the list or the record.
  SocketEntryView Socket(int i) const;
  const ByteView& Bytes() const { return m_view; }

 private:
  ByteView m_view;
};

class ItemStateView {
 public:
  static constexpr size_t kBytes = ItemStateAt::kBytes;
  static constexpr size_t kEquipOffset = ItemStateAt::kEquip;
  static constexpr size_t kCardAttrOffset = ItemStateAt::kCardAttrs;

  explicit ItemStateView(const void* data, size_t size = kBytes) : m_view(data, size) {}
  bool Present() const { return m_view.Present(); }
  uint8_t BagCell() const { return m_view.U8(ItemStateAt::kBagCell); }
  int8_t StackCount() const { return m_view.S8(ItemStateAt::kStackCount); }
  bool Bound() const { return m_view.U8(ItemStateAt::kBound) == 1; }
  // Some checks take any non-zero value.
  uint8_t BoundFlag() const { return m_view.U8(ItemStateAt::kBound); }
  bool MaterialTimed() const { return m_view.U8(ItemStateAt::kMaterialTimed) != 0; }
  int32_t MaterialSecondsLeft() const { return m_view.S32(ItemStateAt::kMaterialSecondsLeft); }
  uint8_t CardAttrCount() const { return m_view.U8(ItemStateAt::kCardAttrCount); }
  int32_t CardAttr(int i) const {
    return i < 0 ? 0 : m_view.S32(kCardAttrOffset + 4 * static_cast<size_t>(i));
  }
  bool EquipTimed() const { return m_view.U8(ItemStateAt::kEquipTimed) != 0; }
  int32_t EquipSecondsLeft() const { return m_view.S32(ItemStateAt::kEquipSecondsLeft); }
  EquipRecordView Equip() const {
    return EquipRecordView(m_view.Sub(kEquipOffset, EquipRecordView::kBytes));
  }
  const ByteView& Bytes() const { return m_view; }

 private:
  ByteView m_view;
};

inline BlessAttribute EquipRecordView::Bless(int i) const {
  BlessAttribute a;
  if (i < 0 || i > 1) return a;
  const size_t at = EquipRecordAt::kBless + AttributeEntryAt::kBytes * static_cast<size_t>(i);
  a.attribute = m_view.U8(at + AttributeEntryAt::kAttribute);
  a.type = m_view.U8(at + AttributeEntryAt::kType);
  a.value = m_view.U16(at + AttributeEntryAt::kValue);
  return a;
}

inline int EquipRecordView::SocketEntries() const {
  const size_t size = m_view.Size();
  const size_t whole = size > EquipRecordAt::kSockets
                           ? (size - EquipRecordAt::kSockets) / SocketEntryView::kBytes
                           : 0;
  const int fit = whole < static_cast<size_t>(EquipRecordAt::kMaxSockets)
                      ? static_cast<int>(whole)
                      : EquipRecordAt::kMaxSockets;
  const int count = SocketCount();
  return count < 0 ? 0 : count < fit ? count : fit;
}

inline SocketEntryView EquipRecordView::Socket(int i) const {
  if (i < 0 || i >= EquipRecordAt::kMaxSockets) return SocketEntryView(ByteView());
  return SocketEntryView(
      m_view.Sub(EquipRecordAt::kSockets + SocketEntryView::kBytes * static_cast<size_t>(i),
                 SocketEntryView::kBytes));
}

// Template subtypes.
enum ItemSubtype : int {
  kSubtypeScissors = 47,
  kSubtypeRubbing = 48,
  kSubtypeSocketCharm = 110,
  kSubtypeStoneSplitTool = 111,
  kSubtypeComposeCharm = 112,
  kSubtypeRefineCharm = 120,
  kSubtypeLockItem = 125,
  kSubtypeDecomposeCharm = 204,
  kSubtypeEmbroideryFirst = 210,
  kSubtypeEmbroideryLast = 214,
  kSubtypeTransferScroll = 244,
  kSubtypeReservoir = 262,
};

// The charm grade a search of the given charm subtype asks for, from the item's level
// (socketing: the gem's; composing: the card's; decomposing: the stone's; refine: the
// refine level). 0 for a subtype without a grade rule.
int CharmGrade(int subtype, int level);

}  // namespace gearloom
