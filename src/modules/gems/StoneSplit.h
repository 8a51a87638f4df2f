// The stone split tool: the split tool picked in the bag arms the module with the carry cursor;
// used on an equipment it opens the dialog, whose work grid shows the socketed stones in cells
// 0 to 2; the scripts select one and split it through the safety-lock check.
#pragma once

#include <cstdint>

#include "gearloom/modules/IStoneSplit.h"

#include "common/ModuleStartup.h"
#include "common/ToolCursor.h"
#include "gearloom/host/hosts.h"
#include "gearloom/host/items.h"
#include "gearloom/host/render.h"
#include "gearloom/host/tables.h"
#include "gearloom/host/ui.h"

namespace gearloom {

namespace stonesplit {

inline constexpr const char kSourcePath[] = "GameLogic/Gearloom/StoneSplit.cpp";
inline constexpr int kLineHosts = 155;
inline constexpr int kLineNoSelection = 316;

inline constexpr int kStoneCells = 3;  // holes 0 to 2 show in cells 0 to 2
inline constexpr int kClosingState = 5;
inline constexpr uint8_t kOperation = 6;
inline constexpr int kLockOperation = 7;
inline constexpr int kMessageType = 22;
inline constexpr int kLockValue = 13;

inline constexpr int kMsgSplit = 20146;

// UI events.
inline constexpr int kEventOpenDialog = 168;    // "OnOpenStoneSplitDlg"
inline constexpr int kEventUpdateDialog = 169;  // "OnUpdateStoneSplit"

// StoneSplitRequest, 11 bytes at the start of the shared send buffer:
//   0 6 | 1 ItemRef equipment | 5 ItemRef tool | 9 u8 selected cell | 10 0
inline constexpr size_t kRequestBytes = 11;

// The hosts and the frame image found at ModuleStart and the first mouse position ever seen,
// kept beside the singleton for the whole process.
struct Shared {
  IQuorel* quorel = nullptr;
  CRequestBufferHost* requestBuffer = nullptr;
  ITessen* tessen = nullptr;
  CTipHost* tip = nullptr;
  CActorHost* actors = nullptr;
  IOblen* oblen = nullptr;
  CRenderHost* render = nullptr;
  IWardel* wardel = nullptr;
  ICadrix* cadrix = nullptr;
  IImage* frameImage = nullptr;
  MouseOrigin mouseOrigin;
};
extern Shared g_shared;

// The dialog: open, the equipment whose stones it shows and the selected cell.
struct Dialog {
  bool open = false;
  int equipContainer = -1;
  int equipCell = -1;
  int selectedCell = -1;
};

// The split tool in the hand.
struct Tool {
  bool armed = false;
  int container = -1;
  int cell = -1;
};

}  // namespace stonesplit

class CStoneSplit final : public TModule<CStoneSplit, IStoneSplit> {
 public:
  static const EventMapEntry<CStoneSplit> kEventMap[];

  CStoneSplit();

  // IStoneSplit
  bool IsOpen() override { return m_dialog.open; }

  // Event handlers, rows of kEventMap in order.
  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
  void CloseAtStop();  // at ModuleStop: what the module had open is closed
  int OnServiceReply(const ModuleEvent& e);
  int OnMouseMoved(const ModuleEvent& e);
  int OnItemPicked(const ModuleEvent& e);
  int OnItemUsedOnTarget(const ModuleEvent& e);
  int OnPickCancelled(const ModuleEvent& e);

  // What the hooks and script functions do.
  const stonesplit::Dialog& GetDialog() const { return m_dialog; }
  const stonesplit::Tool& GetTool() const { return m_tool; }
  bool IsArmed() const { return m_tool.armed; }
  void SetOpen(bool open);
  void SelectCell(int cell);
  int GetSelectedStoneLevel();
  bool IsSelectedStoneLost();
  void SendStoneSplitRequest();

 private:
  // Clears the state; the work grid only when the dialog owned it.
  void Reset(bool clearGrid);
  void OpenDialog(int entries, int filled);
  void ShowStones(IItemContainer* grid, const uint8_t* equipRecord, int container, int cell);
  void RefreshSelection();
  // The view of the selected cell, or null when none is selected.
  IItem* SelectedView();

  stonesplit::Dialog m_dialog;
  stonesplit::Tool m_tool;
};

}  // namespace gearloom
