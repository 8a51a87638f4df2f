// God-bless casting at the NPC: an equipment whose template names a charm kind is cast with a
// charm of that kind and 1000 money; the server rolls up to two new attributes, shown a second
// after the cast effect starts, and a second button asks the server to act on them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/ItemRecords.h"
#include "common/OwnedCells.h"
#include "common/Requests.h"
#include "gearloom/host/tables.h"
#include "gearloom/modules/IEquipGodBlessCast.h"

namespace gearloom {

namespace godbless {

inline constexpr const char kSourcePath[] = "GameLogic/Gearloom/EquipGodBlessCast.cpp";

inline constexpr int kGrid = 1652;
inline constexpr int kNpcService = 90;
inline constexpr int kService = 90;
inline constexpr uint8_t kOpCast = 15;
inline constexpr uint8_t kOpActOnRoll = 27;
inline constexpr uint8_t kActOnRollArgument = 2;
inline constexpr int kCastButton = 66300;
inline constexpr int kActOnRollButton = 66302;
inline constexpr int kChoiceDialog = -2;
inline constexpr int kRangeTable = 73;
inline constexpr int64_t kCastPrice = 1000;
inline constexpr uint32_t kDisplayDelayMs = 1000;

// Messages of "Oblen".
inline constexpr int kMsgCannotCast = 55104;
inline constexpr int kMsgNoCharm = 20176;
inline constexpr int kMsgNoMoney = 20175;

// UI events.
inline constexpr int kEventOpen = 439;          // "OnOpenGodBlessCastDlg"
inline constexpr int kEventEnableButton = 441;  // "EnableGodBlessButton"
inline constexpr int kEventCurrent = 442;       // "OnShowCurrentGodBless"
inline constexpr int kEventLatest = 443;        // "OnShowLatestGodBless"
inline constexpr int kEventButtonState = 444;   // "OnShowGodBlessBtn"
inline constexpr int kEventCharm = 445;         // "OnShowChooseCharm"

// CharmChoice values.
inline constexpr int kChoiceUnbound = 0;
inline constexpr int kChoiceBoundFirst = 1;
inline constexpr int kChoiceNone = 2;

// The god-bless fields of an ItemTemplate: the charm kind and the two keys of table 73.
class BlessTemplateView {
 public:
  static constexpr size_t kBytes = ItemTemplateAt::kBytes;
  explicit BlessTemplateView(const void* data) : m_view(data, kBytes) {}
  bool Present() const { return m_view.Present(); }
  int CharmKind() const { return m_view.S16(ItemTemplateAt::kBlessCharmKind); }
  int32_t RangeKey(int i) const {
    return m_view.S32(ItemTemplateAt::kBlessRangeKeys + 4 * static_cast<size_t>(i));
  }

 private:
  ByteView m_view;
};

// Table 73 rows: 46 + 8 x 40 entries {0 u8 attribute id | 2 u16 base value}.
inline constexpr size_t kRangeRowBytes = 46 + 8 * 40;

// The rolled attributes of a cast reply, as the server sent them:
//   0 u8 count | 1 four bytes per entry {u8 attribute id, u8 type, u16 value}, two entries
struct RolledAttributes {
  static constexpr size_t kBytes = 9;
  bool held = false;
  uint8_t bytes[kBytes] = {};
};

// The equipment a cast or a roll belongs to: its bag cell and template (cell -1: none).
struct CastEquipment {
  int32_t bagCell = -1;
  int32_t templateId = 0;
  bool operator==(const CastEquipment& o) const {
    return bagCell == o.bagCell && templateId == o.templateId;
  }
};

// A held roll: what was rolled, for which equipment, and the effect that shows it a second
// after it starts. Dropped as a whole.
struct Roll {
  RolledAttributes attributes;
  CastEquipment forEquipment;  // meaningful while the attributes are held
  uint8_t displayPending = 0;
  uint32_t effectStart = 0;
};

// The hosts found at start-up, in the order they are looked up. Each module made starts with
// none.
struct Shared {
  IQuorel* quorel = nullptr;
  IBrevanSoltra* actors = nullptr;  // looked up, not used further
  ITessen* tessen = nullptr;
  IVarrow* varrow = nullptr;
  IOblen* oblen = nullptr;
  ICadrix* cadrix = nullptr;
  ILumeth* lumeth = nullptr;
  IParvet* parvet = nullptr;
};

// What the dialog shows and the player chose; reset as a whole when it closes.
struct Dialog {
  uint8_t open = 0;
  owned::OwnedCell cast;  // display copy of the bag equipment
  Roll roll;
  int32_t charmChoice = kChoiceNone;
  int32_t charmKind = 0;  // of the equipment whose attributes were shown last
};

// The charm template for a kind and a choice; 0 when there is none.
int32_t CharmTemplate(int charmKind, int choice);

// The attribute text: one line per attribute found in the rows of the template's two table-73
// keys; at most two attributes, escaped for the quotes of a UI event, at most 1023 bytes.
inline constexpr size_t kAttrTextBytes = 1024;
void BuildAttributeText(char (&text)[kAttrTextBytes], int count, ByteView entries,
                        BlessTemplateView tpl, ICadrix* cadrix, ITessen* tessen);

}  // namespace godbless

class CEquipGodBlessCast final : public TModule<CEquipGodBlessCast, IEquipGodBlessCast> {
 public:
  static const EventMapEntry<CEquipGodBlessCast> kEventMap[];

  CEquipGodBlessCast();

  // IEquipGodBlessCast
  uint8_t IsUIOpen() override { return m_dialog.open; }

  // Event handlers, rows of kEventMap in order.
  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
  void CloseAtStop();  // at ModuleStop: what the module had open is closed
  int OnNpcServiceChosen(const ModuleEvent& e);
  int OnItemMoved(const ModuleEvent& e);
  int OnServiceReply(const ModuleEvent& e);
  int OnButtonClicked(const ModuleEvent& e);
  int OnChoiceSelected(const ModuleEvent& e);
  int OnChoiceCancelled(const ModuleEvent& e);
  int OnChoiceConfirmed(const ModuleEvent& e);

  // What the hooks and script functions do.
  void OpenDialog() { m_dialog.open = 1; }
  // Releases the cast item; the dialog's state starts afresh.
  void CloseDialog();
  // Places the bag item when the dialog takes it.
  void PutBagItem(int bagCell);
  void ClearCell();
  // Draws the cast item and moves the effect with it; false without a cast item.
  bool DrawCell(void* record, const HookDrawRecord& cell);
  IItemObject* CastCopy() const { return m_dialog.cast.item; }
  int CharmChoice() const { return m_dialog.charmChoice; }

 private:
  bool CheckBagItem(int bagCell);
  void Place(int bagCell);
  // Releases the cast item together with what was rolled for it.
  void DropCastItem();
  void ShowCharmText();
  void ShowCurrentAttributes(IItem* equipment);
  void ShowRolledAttributes(IItem* equipment);
  // The bag cell of the charm the cast takes, or -1.
  int FindCharmCell();
  void SendCast();
  void SendActOnRoll();
  // Holds the roll of a cast reply for the equipment the cast was sent for; the effect, when
  // it plays, shows it.
  void TakeRoll(ByteView rolledBytes);
  void PlayCastEffect();
  // The equipment in the cast cell now (cell -1 when empty).
  godbless::CastEquipment CurrentEquipment() const;
  void EffectStep(const HookDrawRecord& cell);

  godbless::Dialog m_dialog;
  owned::EffectPlayer m_effect;
  // The equipment of the cast request in flight: a reply after the dialog was closed and the
  // same equipment placed again still belongs to it.
  godbless::CastEquipment m_castSentFor;
};

}  // namespace gearloom
