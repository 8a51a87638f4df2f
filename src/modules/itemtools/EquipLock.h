// The equipment lock tool: picking the lock item arms lock mode with the carry cursor, using it
// on a bag equipment opens the lock dialog, and the dialog's script sends the tool message
// through the safety-lock check.
#pragma once

#include <cstdint>

#include "common/ToolCursor.h"
#include "gearloom/modules/IEquipLock.h"

namespace gearloom {

class IQuorel;
class ITessen;
class IOblen;
class ICadrix;
class IWardel;
class CRequestBufferHost;
class CTipHost;
class CActorHost;

namespace lock {

inline constexpr const char kSourcePath[] = "GameLogic/Gearloom/EquipLock.cpp";
inline constexpr int kLineHosts = 151;

// The lock item: kind 1 with template class 58 and subtype 125 (from the pick event).
inline constexpr int kToolClass = 58;
inline constexpr int kToolSubtype = 125;

inline constexpr int kLockOperation = 13;     // "Wardel"'s lock check
inline constexpr int kEventShowDialog = 353;  // "OnShowEquipLockDlg"

// Messages of "Oblen".
inline constexpr int kMsgNotEquipment = 51600;
inline constexpr int kMsgWornEquipment = 51601;

// The lock dialog: where the tool and its target lie (-1 until chosen) and whether it is open.
struct Dialog {
  int toolContainer = -1;
  int toolCell = -1;
  int targetContainer = -1;
  int targetCell = -1;
  bool open = false;
};

// Kept beside the singleton for the whole process: the hosts found at start-up, the lock
// dialog and the mouse origin.
struct Shared {
  IQuorel* ui = nullptr;
  CRequestBufferHost* requests = nullptr;
  ITessen* items = nullptr;
  CTipHost* tips = nullptr;
  CActorHost* actors = nullptr;
  IOblen* messages = nullptr;
  ICadrix* tables = nullptr;
  IWardel* wardel = nullptr;

  Dialog dialog;
  MouseOrigin mouseOrigin;
};
extern Shared g_shared;

}  // namespace lock

class CEquipLock final : public TModule<CEquipLock, IEquipLock> {
 public:
  static const EventMapEntry<CEquipLock> kEventMap[];

  void NoOp() override {}
  bool IsLockDialogOpen() override { return lock::g_shared.dialog.open; }

  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
  void CloseAtStop();  // at ModuleStop: what the module had open is closed
  int OnMouseMoved(const ModuleEvent& e);
  int OnInventoryChanged(const ModuleEvent& e);
  int OnItemPicked(const ModuleEvent& e);
  int OnItemUsedOnTarget(const ModuleEvent& e);
  int OnPickCancelled(const ModuleEvent& e);

  bool LockMode() const { return m_lockMode; }
  const lock::Dialog& LockDialog() const { return lock::g_shared.dialog; }
  // What the script functions do.
  void SendLockRequest(int number);
  void ResetLock();

 private:
  void OpenLockDialog();

  bool m_lockMode = false;  // a lock item is in the hand
};

}  // namespace gearloom
