// Card decomposing at the NPC: one card stone of level 4 or more in work-grid cell 4, the four
// items it breaks into in cells 0 to 3 and the charm of its level in cell 5; the request with
// the stone and a decompose charm from the bag, and its reply.
#pragma once

#include <cstdint>

#include "gearloom/modules/IEquipCardDecompose.h"
#include "modules/gems/CardPanelHosts.h"

namespace gearloom {

namespace decompose {

inline constexpr const char kSourcePath[] = "GameLogic/Gearloom/EquipCardDecompose.cpp";

// Check lines of the soft start-up report.
inline constexpr int kLineHosts = 244;
inline constexpr int kLineSkillData = 247;
inline constexpr int kLineLuaTable = 250;
inline constexpr int kLineCounterA = 253;
inline constexpr int kLineCounterB = 256;

inline constexpr int kDecomposingState = 48;  // the player's activity state while open
inline constexpr int kPreviewCells = 4;       // cells 0 to 3 show what the stone gives
inline constexpr int kStoneCell = 4;
inline constexpr int kCharmCell = 5;
inline constexpr int kMinStoneLevel = 4;
inline constexpr int kPreviewOffset = 10;  // the previews' template id is the stone's minus 10

inline constexpr int kNpcService = 102;
inline constexpr int kService = 102;
inline constexpr uint8_t kOperation = 16;

// The charm display item of stone level L: L * 10 + 21331990.
inline constexpr int32_t kCharmDisplayBase = 21331990;
inline constexpr size_t kCharmNameBytes = 50;

// Messages of "Oblen".
inline constexpr int kMsgNotStone = 24664;
inline constexpr int kMsgNotDecomposable = 24665;
inline constexpr int kMsgStoneLevel = 24668;
inline constexpr int kMsgDecomposed = 20109;

// UI events.
inline constexpr int kEventOpen = 487;   // "OnOpenStoneDecompose"
inline constexpr int kEventCheck = 488;  // "OnCheckDecompose"

// The hosts found at ModuleStart, kept beside the singleton and never cleared.
struct Shared : CardPanelHosts {};
extern Shared g_shared;

}  // namespace decompose

class CEquipCardDecompose final : public TModule<CEquipCardDecompose, IEquipCardDecompose> {
 public:
  static const EventMapEntry<CEquipCardDecompose> kEventMap[];

  // IEquipCardDecompose
  void OpenPanel() override;
  bool IsOpen() override { return m_open; }

  // Event handlers, rows of kEventMap in order.
  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
  void CloseAtStop();  // at ModuleStop: what the module had open is closed
  int OnServiceReply(const ModuleEvent& e);
  int OnInventoryChanged(const ModuleEvent& e);
  int OnNpcServiceChosen(const ModuleEvent& e);
  int OnLockOperationNotice(const ModuleEvent& e);

  // What the hooks and script functions do.
  // Puts a display copy of the stone and its previews into the grid; false when not placed.
  bool PlaceStone(int container, int cell);
  void ClearStone(int cell);
  void SetOpen(bool open);
  int GetCost();
  // The level of the stone in cell 4, or -1.
  int GetStoneLevel();
  void SendDecomposeRequest();

 private:
  // Container 7, or null (logged).
  IItemContainer* GetWorkGrid();
  // Bag cell of a decompose charm for the stone, or -1.
  int FindDecomposeCharm();
  // 488 with the name of the charm display item of that stone level.
  void AnnounceCharm(int level);

  bool m_open = false;
};

}  // namespace gearloom
