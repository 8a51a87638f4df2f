// The attribute transfer at the NPC: the attributes of an old equipment are carried over to
// the new equipment configuration table 84 names as its successor. The dialog's three cells
// (new, old, preview) hold display copies the module owns and draws itself.
#pragma once

#include <cstdint>

#include "common/OwnedCells.h"
#include "common/Requests.h"
#include "gearloom/host/tables.h"
#include "gearloom/modules/IEquipAttrMerge.h"

namespace gearloom {

namespace attrmerge {

inline constexpr const char kSourcePath[] = "GameLogic/Gearloom/EquipAttrMerge.cpp";

inline constexpr int kGrid = 1650;
inline constexpr int kNewCell = 0;
inline constexpr int kOldCell = 1;
inline constexpr int kPreviewCell = 2;
inline constexpr int kCellCount = 3;

inline constexpr int kNpcService = 121;
inline constexpr int kTransferService = 121;
inline constexpr int kPreviewService = 5;
inline constexpr uint8_t kOpTransfer = 25;
inline constexpr uint8_t kOpPreview = 26;

inline constexpr int kPairTable = 84;
inline constexpr int kQualityTable = 37;
inline constexpr int kTransferButton = 66301;
inline constexpr int kChoiceDialog = -1;
inline constexpr int kScrollCapacity = 32;
inline constexpr int kScrollTemplate = 20732010;  // the quality scroll, named in the need text
inline constexpr int kMaxQualityStep = 2;         // table 84 has counts for steps 0 and 1

// Messages of "Oblen".
inline constexpr int kMsgConfirm = 55304;  // answered with MessageAnswered
inline constexpr int kFreeTextMessage = 53000;

// UI events.
inline constexpr int kEventOpen = 440;          // "OnOpenEquipMergeDlg"
inline constexpr int kEventEnableButton = 446;  // "EnableEquipMergeButton"
inline constexpr int kEventNeed = 447;          // "OnUpdateNeedCharm"

// Table 84, one row per old equipment:
//   0 s32 old template id (key) | 4 s32 new template id | 8 s8 fallback quality of the old |
//   9 u8 scrolls for quality step 0 | 10 u8 scrolls for step 1
inline constexpr size_t kPairRowBytes = 11;
// Table 37 is the exchange table: its rows are read as exchange::ExchangeRow.

// The hosts found at start-up, in the order they are looked up, and the table fetched with
// them. Each module made starts with none.
struct Shared {
  IQuorel* quorel = nullptr;
  IBrevanSoltra* actors = nullptr;  // looked up, not used further
  ITessen* tessen = nullptr;
  IVarrow* varrow = nullptr;
  IOblen* oblen = nullptr;
  ICadrix* cadrix = nullptr;
  ILumeth* lumeth = nullptr;
  IParvet* parvet = nullptr;
  IConfigTable* qualityTable = nullptr;
};

// What the dialog shows and the player chose; reset as a whole when it closes.
struct Dialog {
  uint8_t open = 0;
  owned::OwnedCell cells[kCellCount];  // new, old, preview
  uint8_t preferBound = 0;             // the item host takes bound scrolls first
};

// Scrolls a transfer needs: the row's step counts from the new quality up to the old one
// (the row's fallback when the old reads 0), the old capped at 2.
int ScrollNeed(ByteView pairRow, int newQuality, int oldQuality);

}  // namespace attrmerge

class CEquipAttrMerge final : public TModule<CEquipAttrMerge, IEquipAttrMerge> {
 public:
  static const EventMapEntry<CEquipAttrMerge> kEventMap[];

  CEquipAttrMerge();

  // IEquipAttrMerge
  uint8_t IsOpen() override { return m_dialog.open; }

  // Event handlers, rows of kEventMap in order.
  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
  void CloseAtStop();  // at ModuleStop: what the module had open is closed
  int OnNpcServiceChosen(const ModuleEvent& e);
  int OnItemMoved(const ModuleEvent& e);
  int OnServiceReply(const ModuleEvent& e);
  int OnButtonClicked(const ModuleEvent& e);
  int OnMessageAnswered(const ModuleEvent& e);
  int OnChoiceConfirmed(const ModuleEvent& e);
  int OnChoiceSelected(const ModuleEvent& e);

  // What the hooks and script functions do.
  void OpenDialog();
  // Releases the cells' items; the dialog's state starts afresh.
  void CloseDialog();
  // Places a bag item the player used: into whichever cell it sorts into.
  void PutBagItem(int bagCell) { Place(bagCell, -1); }
  // Takes the new or the old equipment out with the preview; other cells are left alone.
  void TakeOut(int cell);
  // Draws a cell's item and moves the effect to the cell's centre.
  void DrawCell(void* record, const HookDrawRecord& cell);
  const owned::OwnedCell& Cell(int cell) const { return m_dialog.cells[cell]; }
  uint8_t PreferBound() const { return m_dialog.preferBound; }

 private:
  // Sorts the bag item into cell 1 (old) or 0 (new) by table 84; -1 not placeable, -2 refused.
  int SortBagItem(int bagCell);
  // Both the new and the old equipment are placed.
  bool BothFilled() const {
    return m_dialog.cells[attrmerge::kNewCell].filled() &&
           m_dialog.cells[attrmerge::kOldCell].filled();
  }
  bool PairValid();
  int Quality(int cell);
  int Need();
  // wanted -1: any cell.
  void Place(int bagCell, int wanted);
  void Refresh();
  void UpdateNeedText();
  void SendPreview();
  void SendTransfer();
  // FindScrollRefs into the payload's entries; the number written, or -1 when too few.
  int FindScrolls(int need);
  void ShowText(const char* text);

  attrmerge::Dialog m_dialog;
  RequestPayload m_transfer;  // kept between requests, rewritten in part by each
  owned::EffectPlayer m_effect;
};

}  // namespace gearloom
