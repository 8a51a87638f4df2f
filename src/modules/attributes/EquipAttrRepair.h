// Attribute repair (NPC service 83): the one-cell repair grid with its bag lock, repair mode
// and the player's repairing state, and the throttled repair request.
#pragma once

#include <cstdint>

#include "common/ItemDisplay.h"
#include "gearloom/modules/IEquipAttrRepair.h"

namespace gearloom {

class IQuorel;
class ITessen;
class IOblen;
class IItemContainer;
class CRequestBufferHost;
class CClockHost;
class CActorHost;

namespace repair {

inline constexpr const char kSourcePath[] = "GameLogic/Gearloom/EquipAttrRepair.cpp";
inline constexpr int kLineHosts = 107;

inline constexpr int kService = 83;
inline constexpr int kOperation = 14;
inline constexpr int kRepairingState = 2;
inline constexpr uint32_t kRequestInterval = 3000;  // ms between two accepted requests
inline constexpr int kMessageType = 22;

inline constexpr int kBag = 1;
inline constexpr int kShortcutBar = 2;
inline constexpr int kWornEquipment = 3;
inline constexpr int kWorkGrid = 7;
inline constexpr int kRepairCell = 0;

inline constexpr int kEventOpenDialog = 433;  // "OnOpenEquipRepairDlg"

// Messages of "Oblen".
inline constexpr int kMsgNotEquipment = 54159;
inline constexpr int kMsgFromWorn = 54160;
inline constexpr int kMsgTooSoon = 54162;
inline constexpr int kMsgCellEmpty = 54163;
inline constexpr int kMsgRepaired = 54164;

// Kept beside the singleton: the hosts found at start-up and the throttle's stamp, which
// lives for the whole process.
struct Shared {
  IQuorel* quorel = nullptr;
  CRequestBufferHost* requests = nullptr;
  ITessen* tessen = nullptr;
  IOblen* oblen = nullptr;
  CClockHost* clock = nullptr;
  CActorHost* actors = nullptr;
  uint32_t lastRequestTime = 0;
};
extern Shared g_shared;

}  // namespace repair

class CEquipAttrRepair final : public TModule<CEquipAttrRepair, IEquipAttrRepair> {
 public:
  static const EventMapEntry<CEquipAttrRepair> kEventMap[];

  ~CEquipAttrRepair();

  int IsRepairMode() override { return m_repairMode; }

  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
  void CloseAtStop();  // at ModuleStop: what the module had open is closed
  int OnNpcServiceChosen(const ModuleEvent& e);
  int OnServiceReply(const ModuleEvent& e);

  // What the hooks and script functions do.
  void SetMode(bool on);
  void CancelCell();
  void RequestRepair();
  void PutIntoGrid(IItemContainer* bag, int cell, IItemContainer* grid);
  int SourceCell() const { return m_lock.Cell(); }

 private:
  void ReleaseSource();
  // Releases the shown bag item and empties the repair cell; nothing when none is shown.
  void ClearRepairCell();

  uint8_t m_repairMode = 0;
  BagCellLock m_lock;  // the bag cell of the item shown in the repair cell
};

}  // namespace gearloom
