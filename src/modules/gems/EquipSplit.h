// The split dialogs an NPC opens: the refine split (service 61) turns a refined equipment back
// into refine stones, the material split (service 60) breaks one into up to four products.
// Their four grids (containers 1513 to 1516) show items the module creates, owns and draws.
#pragma once

#include <cstdint>

#include "common/ByteRecord.h"
#include "common/OwnedCells.h"
#include "gearloom/modules/IEquipSplit.h"

namespace gearloom {

namespace split {

inline constexpr const char kSourcePath[] = "GameLogic/Gearloom/EquipSplit.cpp";

// The dialogs' modes, which are also the grids of their sources.
enum Mode : int { kRefine = 0, kMaterial = 1 };

// Grids and the containers they fill.
inline constexpr int kRefineSource = 0;    // 1513
inline constexpr int kMaterialSource = 1;  // 1515
inline constexpr int kRefineResult = 2;    // 1514
inline constexpr int kMaterialResult = 3;  // 1516
inline constexpr int kGridCount = 4;
inline constexpr int kGridCells = 4;
inline constexpr int kContainerRefineSource = 1513;
inline constexpr int kContainerRefineResult = 1514;
inline constexpr int kContainerMaterialSource = 1515;
inline constexpr int kContainerMaterialResult = 1516;

// The grid a container shows, or -1.
int GridOf(int container);

inline constexpr int kRefineNpcService = 61;
inline constexpr int kMaterialNpcService = 60;
inline constexpr int kRefineService = 61;
inline constexpr int kMaterialService = 60;
inline constexpr uint8_t kOpRefine = 10;
inline constexpr uint8_t kOpMaterial = 9;

inline constexpr int kFirstButton = 66200;
inline constexpr int kLastButton = 66298;
inline constexpr int kRefineButton = 66201;
inline constexpr int kMaterialButton = 66202;

inline constexpr int kSplitTable = 60;
inline constexpr int kMaxRefineLevel = 16;

// Widget properties.
inline constexpr int kPropShown = 209;
inline constexpr int kPropEnabled = 205;

// Messages of "Oblen".
inline constexpr int kMsgMaterialRefused = 54100;
inline constexpr int kMsgRefineNotEquipment = 54101;
inline constexpr int kMsgRefineLevel = 54102;
inline constexpr int kMsgNotRefineSplit = 54103;
inline constexpr int kMsgNoRefineRow = 54104;
inline constexpr int kMsgNoMaterialRow = 54105;
inline constexpr int kMsgBusy = 20158;

inline constexpr int kEventUpdate = 408;  // "OnEquipSplitUpdateUI"

// SplitRow, a row of table 60 keyed by its first byte:
//   0 u8 split key | 1 + 6i s32 product template id (i = 0..3) | 5 + 6i s16 its count |
//   25 s32 refine stone template id | 27 + 2L s16 stones for refine level L (L = 1..16)
class SplitRowView {
 public:
  static constexpr size_t kBytes = 27 + 2 * (kMaxRefineLevel + 1);
  static constexpr int kProducts = 4;

  explicit SplitRowView(const void* row) : m_view(row, kBytes) {}
  bool Present() const { return m_view.Present(); }
  int32_t ProductId(int i) const { return m_view.S32(1 + 6 * static_cast<size_t>(i)); }
  int16_t ProductCount(int i) const { return m_view.S16(5 + 6 * static_cast<size_t>(i)); }
  int32_t StoneId() const { return m_view.S32(25); }
  // Level 0 would overlap the stone id: only 1 to 16 are read.
  int16_t Stones(int level) const {
    return level >= 1 && level <= kMaxRefineLevel ? m_view.S16(27 + 2 * static_cast<size_t>(level))
                                                  : 0;
  }

 private:
  ByteView m_view;
};

// What a source check found.
inline constexpr int kSourceOk = 0;
inline constexpr int kSourceRefused = -1;  // refused without a message

// The hosts found at ModuleStart. Each module made starts with none.
struct Shared {
  IQuorel* quorel = nullptr;
  IBrevanSoltra* actors = nullptr;  // looked up, not used
  IOblen* oblen = nullptr;
  ITessen* tessen = nullptr;
  IVarrow* varrow = nullptr;  // looked up, not used
  ICadrix* cadrix = nullptr;
};
extern Shared g_shared;

// The dialog: open, and which of the two it is.
struct Dialog {
  bool open = false;
  int mode = kRefine;
};

}  // namespace split

// The items shown in the four grids, created and owned by the module.
struct SplitGrids {
  owned::OwnedCell cells[split::kGridCount][split::kGridCells];
  ITessen* itemHost = nullptr;

  // The item in a cell, or null (also for a cell outside the grids).
  IItemObject* Item(int grid, int cell) const;
  // Releases the cell's item; a cell outside the grids releases nothing.
  void Release(int grid, int cell);
  void ReleaseGrid(int grid);
  void ReleaseAll();
};

class CEquipSplit final : public TModule<CEquipSplit, IEquipSplit> {
 public:
  static const EventMapEntry<CEquipSplit> kEventMap[];

  CEquipSplit();
  ~CEquipSplit() override;

  // IEquipSplit
  bool IsOpen() override { return m_dialog.open; }

  // Event handlers, rows of kEventMap in order.
  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
  void CloseAtStop();  // at ModuleStop: what the module had open is closed
  int OnNpcServiceChosen(const ModuleEvent& e);
  int OnItemMoved(const ModuleEvent& e);
  int OnServiceReply(const ModuleEvent& e);
  int OnDialogButtonClicked(const ModuleEvent& e);

  // What the hooks and script functions do.
  int Mode() const { return m_dialog.mode; }
  // The item a grid cell shows, or null (also for a cell outside the grids).
  IItemObject* GridItem(int grid, int cell) const { return m_grids.Item(grid, cell); }
  void Open(int mode);
  void Close(int mode);
  // Takes what the player moved out of a grid cell (or used there) back out of it.
  void TakeOut(int grid, Param cell);
  // A bag item that may be placed: false, with message 20158, while it is busy.
  bool BagItemFree(int bagCell, bool anyBusyValue);
  void PlaceSource(int grid, int container, int cell);
  // kSourceOk, kSourceRefused or the refusal's message id.
  int CheckSource(int grid, int container, int cell);
  int CardCount(int mode);

 private:
  // Property 209 of the dialog of that mode.
  void ShowDialog(int mode);
  // Property 205 of the confirm button of that mode.
  void SetConfirmEnabled(int mode, double value);
  void RefreshResults(int grid);
  // The table row of an item's template, or null.
  const uint8_t* SplitRowOf(IItemObject* item);
  // The refine level behind the refine source's copy; 0 when it cannot be read.
  int CopyRefineLevel(IItemObject* copy);
  void SendSplitRequest(int mode);

  split::Dialog m_dialog;
  SplitGrids m_grids;
};

}  // namespace gearloom
