// Gem socketing: a bag gem carried on the cursor and used on a bag equipment puts display
// copies of both into work-grid cells 0 (equipment) and 1 (gem); the dialog's scripts ask for
// the cost, take items back and send the socketing request with an optional charm.
#pragma once

#include <cstdint>

#include "gearloom/modules/IEquipBeset.h"

#include "common/ModuleStartup.h"
#include "common/ToolCursor.h"
#include "gearloom/host/hosts.h"
#include "gearloom/host/items.h"
#include "gearloom/host/tables.h"
#include "gearloom/host/ui.h"

namespace gearloom {

namespace beset {

inline constexpr const char kSourcePath[] = "GameLogic/Gearloom/EquipBeset.cpp";
inline constexpr int kLineHosts = 146;

inline constexpr int kSocketingState = 5;
inline constexpr int kEquipCell = 0;
inline constexpr int kGemCell = 1;
inline constexpr int kConfirmBox = 24;
inline constexpr int kService = 11;
inline constexpr uint8_t kOperation = 4;

// Messages of "Oblen".
inline constexpr int kMsgDone = 20035;
inline constexpr int kMsgNotEquipment = 20031;
inline constexpr int kMsgPosition = 20128;
inline constexpr int kMsgNoGemHere = 20129;
inline constexpr int kMsgNoGemHereOther = 20147;
inline constexpr int kMsgWorn = 20148;
inline constexpr int kMsgNotEquipmentComposing = 20155;
inline constexpr int kMsgBusy = 20158;
inline constexpr int kMsgExpired = 53000;

// UI events.
inline constexpr int kEventOpenDialog = 64;    // "OnOpenEquipBesetDlg"
inline constexpr int kEventUpdateDialog = 65;  // "OnUpdateEquipBeset"

// Where the carried gem lies.
struct GemLocation {
  int container = -1;
  int cell = -1;
};

// The hosts found at ModuleStart and the first mouse position ever seen, kept beside the
// singleton for the whole process.
struct Shared {
  IQuorel* quorel = nullptr;
  CRequestBufferHost* requestBuffer = nullptr;  // looked up, not used
  ITessen* tessen = nullptr;
  CTipHost* tip = nullptr;
  CActorHost* actors = nullptr;
  IOblen* oblen = nullptr;
  ICadrix* cadrix = nullptr;
  MouseOrigin mouseOrigin;
};
extern Shared g_shared;

// The dialog: open, and the bag gem it was opened with.
struct Dialog {
  bool open = false;
  GemLocation carriedGem;
};

// The first hole of an EquipRecord without a gem: 0 without socket entries, -1 without holes
// or when every hole holds a gem. Entries past the record are not read.
int FirstFreeHoleOf(const uint8_t* equipRecord);

}  // namespace beset

class CEquipBeset final : public TModule<CEquipBeset, IEquipBeset> {
 public:
  static const EventMapEntry<CEquipBeset> kEventMap[];

  // IEquipBeset
  int OpenPanel() override;
  bool IsOpen() override { return m_dialog.open; }

  // Event handlers, rows of kEventMap in order.
  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
  void CloseAtStop();  // at ModuleStop: what the module had open is closed
  int OnServiceReply(const ModuleEvent& e);
  int OnMouseMoved(const ModuleEvent& e);
  int OnInventoryChanged(const ModuleEvent& e);
  int OnItemPicked(const ModuleEvent& e);
  int OnItemUsedOnTarget(const ModuleEvent& e);
  int OnPickCancelled(const ModuleEvent& e);

  // What the hooks and script functions do.
  bool IsCarrying() const { return m_carrying; }
  void StopCarrying() { m_carrying = false; }
  // The bag equipment waiting on the confirmation box, {-1, -1} when none.
  const beset::GemLocation& PendingTarget() const { return m_pending; }
  void SetOpen(bool open);
  void ConfirmClosed();
  void RemoveCell(int cell);
  void DoBeset(bool wantCharm, bool option);
  int GetGemLevel();
  void WriteTooltip(void* record, int cell);

 private:
  // What a use of the carried gem on a bag equipment comes to.
  enum class UseCheck { kRefused, kPlace, kConfirm };
  // The checks of a use on a bag target, with their messages and tips.
  UseCheck CheckUse(IItemObject* target, IItemObject* hand);
  void PlaceItems(int container, int cell);
  void ShowBesetDialog();
  void Refresh();
  bool IsSameGemKind(IItem* targetView, IItemObject* gem);
  bool IsPositionAccepted(const uint8_t* targetTemplate, const uint8_t* gemTemplate);
  bool FindBesetCharm(int* container, int* cell);
  int FirstFreeHole(IItemObject* equipment);
  void SendBesetRequest(bool useCharm, uint8_t option);

  beset::Dialog m_dialog;
  beset::GemLocation m_pending;  // the target of the confirmation box
  bool m_carrying = false;
};

}  // namespace gearloom
