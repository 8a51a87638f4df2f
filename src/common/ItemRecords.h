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

// ItemTemplate:
//   0 s32 template id | 4 name, NUL-terminated | 36 u8 equipment sort (6 = fashion) |
//   558 s16 level of a card, gem or stone | 572 u8 class | 573 u16 subtype |
//   774 u8 repairable (0 = not) | 775 u8 time-limited | 1924 u8 fashion value
class ItemTemplateView {
 public:
  static constexpr size_t kBytes = 1925;
  static constexpr size_t kNameOffset = 4;
  static constexpr size_t kNameBytes = 558 - kNameOffset;

  explicit ItemTemplateView(const void* data, size_t size = kBytes) : m_view(data, size) {}
  bool Present() const { return m_view.Present(); }
  int32_t TemplateId() const { return m_view.S32(0); }
  std::string_view Name() const { return m_view.Text(kNameOffset, kNameBytes); }
  int16_t Level() const { return m_view.S16(558); }
  uint8_t Class() const { return m_view.U8(572); }
  uint16_t Subtype() const { return m_view.U16(573); }
  bool Repairable() const { return m_view.U8(774) != 0; }
  uint8_t EquipSort() const { return m_view.U8(36); }
  bool TimeLimited() const { return m_view.U8(775) != 0; }
  uint8_t FashionValue() const { return m_view.U8(1924); }
  const ByteView& Bytes() const { return m_view; }

 private:
  ByteView m_view;
};

// SocketEntry, 28 bytes: 0 s8 hole index (0 to 2) | 1 s32 gem template id | 5..27 unread
class SocketEntryView {
 public:
  static constexpr size_t kBytes = 28;
  explicit SocketEntryView(ByteView view) : m_view(view) {}
  bool Present() const { return m_view.Has(0, kBytes); }
  int8_t Hole() const { return m_view.S8(0); }
  int32_t GemTemplateId() const { return m_view.S32(1); }

 private:
  ByteView m_view;
};

// One god-bless attribute: {u8 attribute; u8 type; u16 value}.
struct BlessAttribute {
  uint8_t attribute = 0;
  uint8_t type = 0;
  uint16_t value = 0;
};

// EquipRecord:
//   9 s8 equipment level | 10 u8 quality (0 = the template's default) | 56 s8 enhancement |
//   65 s8 god-bless count (0..2) | 66 two BlessAttribute | 80 u8 holes |
//   81 s8 socket entries | 82 28 x n SocketEntry
class EquipRecordView {
 public:
  static constexpr size_t kMaxSockets = 3;
  static constexpr size_t kSocketOffset = 82;
  static constexpr size_t kBytes = kSocketOffset + kMaxSockets * SocketEntryView::kBytes;

  explicit EquipRecordView(const void* data, size_t size = kBytes) : m_view(data, size) {}
  explicit EquipRecordView(ByteView view) : m_view(view) {}
  bool Present() const { return m_view.Present(); }
  int8_t Level() const { return m_view.S8(9); }
  uint8_t Quality() const { return m_view.U8(10); }
  int8_t Enhancement() const { return m_view.S8(56); }
  int8_t BlessCount() const { return m_view.S8(65); }
  BlessAttribute Bless(int i) const;
  uint8_t HoleCount() const { return m_view.U8(80); }
  int8_t SocketCount() const { return m_view.S8(81); }
  // Entry i of the socket list; not Present when i is outside the record.
  SocketEntryView Socket(int i) const;
  const ByteView& Bytes() const { return m_view; }

 private:
  ByteView m_view;
};

// ItemState, 257 bytes:
//   8 u8 bag cell | 14 s8 stack count | 15 u8 bound | 21 u8 material timed |
//   22 s32 material seconds left (a card: 22 u8 attribute count, 23.. 4-byte attributes) |
//   16.. an equipment's EquipRecord | 182 u8 equipment timed | 183 s32 equipment seconds left
class ItemStateView {
 public:
  static constexpr size_t kBytes = 257;
  static constexpr size_t kEquipOffset = 16;
  static constexpr size_t kCardAttrOffset = 23;

  explicit ItemStateView(const void* data, size_t size = kBytes) : m_view(data, size) {}
  bool Present() const { return m_view.Present(); }
  uint8_t BagCell() const { return m_view.U8(8); }
  int8_t StackCount() const { return m_view.S8(14); }
  bool Bound() const { return m_view.U8(15) == 1; }
  uint8_t BoundFlag() const { return m_view.U8(15); }  // some checks take any non-zero value
  bool MaterialTimed() const { return m_view.U8(21) != 0; }
  int32_t MaterialSecondsLeft() const { return m_view.S32(22); }
  uint8_t CardAttrCount() const { return m_view.U8(22); }
  int32_t CardAttr(int i) const {
    return i < 0 ? 0 : m_view.S32(kCardAttrOffset + 4 * static_cast<size_t>(i));
  }
  bool EquipTimed() const { return m_view.U8(182) != 0; }
  int32_t EquipSecondsLeft() const { return m_view.S32(183); }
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
  const size_t at = 66 + 4 * static_cast<size_t>(i);
  a.attribute = m_view.U8(at);
  a.type = m_view.U8(at + 1);
  a.value = m_view.U16(at + 2);
  return a;
}

inline SocketEntryView EquipRecordView::Socket(int i) const {
  if (i < 0) return SocketEntryView(ByteView());
  return SocketEntryView(m_view.Sub(
      kSocketOffset + SocketEntryView::kBytes * static_cast<size_t>(i), SocketEntryView::kBytes));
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
