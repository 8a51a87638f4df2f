// Fashion embroidery: the dialog's six modes (split, open hole and embroider from the NPC;
// clear, cut and rubbing from a tool applied in the bag), its grid of display cells with their
// bag locks, the tool cursor, the frame animation over the material cells and the eight server
// operations with their replies.
#pragma once

#include <cstdint>

#include "common/ItemDisplay.h"
#include "common/ItemRecords.h"
#include "common/ModuleStartup.h"
#include "common/Requests.h"
#include "gearloom/modules/IEquipEmbroider.h"

namespace gearloom {

class IQuorel;
class ITessen;
class IOblen;
class IWardel;
class IImage;
class IItemObject;
class IItemContainer;
class CRequestBufferHost;
class CClockHost;
class CActorHost;
class CTipHost;
class CRenderHost;
class HookDrawRecord;

namespace embroider {

inline constexpr const char kSourcePath[] = "GameLogic/Gearloom/EquipEmbroider.cpp";
inline constexpr int kLineHosts = 115;
inline constexpr int kLineImage = 289;

// EmbroiderMode.
enum EmbroiderMode : int {
  kClosed = -1,
  kSplit = 0,      // NPC service 105
  kOpenHole = 1,   // 106
  kEmbroider = 2,  // 107
  kClear = 3,      // the clear tool applied to a fashion
  kCut = 4,        // the cut tool
  kRubbing = 5,    // a rubbing item
};

// The tool in hand (toolCursor); also the index of its cursor name.
enum Tool : int { kToolClear = 0, kToolCut = 1, kToolRubbing = 2, kToolNone = 3 };

// MaterialKind: the argument of the material search.
enum MaterialKind : int {
  kHoleMaterial = 0,        // subtype 210
  kClearTool = 1,           // 213
  kEmbroideryMaterial = 2,  // 211
  kCutTool = 3,             // 214
  kRubbingItem = 4,         // 212
};
inline constexpr int kMaterialKinds = 5;
int SubtypeOf(int kind);  // 0 for a kind outside 0..4

inline constexpr int kServiceSplit = 105;
inline constexpr int kServiceOpenHole = 106;
inline constexpr int kServiceEmbroider = 107;

// Operation codes, byte 0 of each request and byte 2 of its reply.
inline constexpr int kOpSplit = 17;
inline constexpr int kOpOpenHole = 18;
inline constexpr int kOpEmbroider = 19;
inline constexpr int kOpClearHole = 20;
inline constexpr int kOpCutHole = 21;
inline constexpr int kOpRub = 22;
inline constexpr int kOpReEmbroider = 23;
inline constexpr int kOpKeepResult = 24;

inline constexpr int kLockOpClear = 40;
inline constexpr int kLockOpCut = 39;
inline constexpr int kMessageType = 22;

inline constexpr int kEmbroideryState = 49;  // the player's activity state
inline constexpr int kConfirmBox = 33;
inline constexpr int kConfirmBoxStyle = 1;
inline constexpr int kHoles = 3;
inline constexpr int OpenHoleCost[kHoles] = {1, 2, 6};

// UI events.
inline constexpr int kEventOpen = 490;       // "OnOpenEquipEmBroid"
inline constexpr int kEventSplit = 492;      // "OnUpdateEquipEmBroidSplit"
inline constexpr int kEventOpenHole = 493;   // "OnUpdateEquipEmBroidOpen"
inline constexpr int kEventEmbroider = 494;  // "OnUpdateEquipEmBroid"
inline constexpr int kEventClear = 495;      // "OnUpdateEquipEmBroidClear"
inline constexpr int kEventCut = 496;        // "OnUpdateEquipEmBroidCut"
inline constexpr int kEventRubbing = 497;    // "OnUpdateEquipEmBroidRubbing"

// Messages of "Oblen": the successes of operations 17 to 22 and 24, then the refusals.
inline constexpr int kMsgSplitDone = 55162;
inline constexpr int kMsgHoleOpened = 55163;
inline constexpr int kMsgEmbroidered = 55164;
inline constexpr int kMsgHoleCleared = 55165;
inline constexpr int kMsgHoleCut = 55166;
inline constexpr int kMsgRubbed = 55167;
inline constexpr int kMsgResultKept = 55168;
inline constexpr int kMsgClearExpired = 55169;
inline constexpr int kMsgClearNotFashion = 55170;
inline constexpr int kMsgCutNotFashion = 55171;
inline constexpr int kMsgRubNotFashion = 55172;
inline constexpr int kMsgRubExpired = 55173;
inline constexpr int kMsgRubAttributeTaken = 55174;
inline constexpr int kMsgSplitNotFashion = 55175;
inline constexpr int kMsgSplitExpired = 55176;
inline constexpr int kMsgOpenNotFashion = 55177;
inline constexpr int kMsgOpenExpired = 55178;
inline constexpr int kMsgNoHoleMaterial = 55179;
inline constexpr int kMsgEmbroiderNotFashion = 55180;
inline constexpr int kMsgEmbroiderExpired = 55181;
inline constexpr int kMsgNoEmbroideryMaterial = 55182;
inline constexpr int kMsgNoClearTool = 55183;
inline constexpr int kMsgNoCutTool = 55184;
inline constexpr int kMsgNoFashion = 55185;
inline constexpr int kMsgBusy = 55186;

// Cells of the work grid (container 7).
inline constexpr int kGrid = 7;
inline constexpr int kCellFashion = 0;
inline constexpr int kCellFirstHole = 1;  // 1, 2, 3: holes 0, 1, 2
inline constexpr int kCellMaterial = 4;   // mode 2: embroidery material; mode 5: the rubbing item
inline constexpr int kCellClearTool = 5;
inline constexpr int kCellBoundMarker = 6;

// Display items.
inline constexpr int32_t kShowEmbroideryMaterial = 20720010;
inline constexpr int32_t kShowClearTool = 20722010;
inline constexpr int32_t kShowUnbound = 20719010;
inline constexpr int32_t kShowBound = 20719011;

// The display item of an attribute of AttrDisplayTable, or 0 for another attribute.
int32_t DisplayItemOf(int attribute);

// GetTimeState.
enum TimeState : int { kNoTime = 0, kExpired = 1, kTimeLeft = 2, kUnlimited = 3 };

// HoleRecord, one hole entry of a fashion's state.
class HoleRecord {
 public:
  static constexpr size_t kBytes = HoleEntryAt::kBytes;
  explicit HoleRecord(ByteView view) : m_view(view) {}
  int8_t Hole() const { return m_view.S8(HoleEntryAt::kHole); }
  int8_t State() const { return m_view.S8(HoleEntryAt::kState); }
  int8_t Attribute() const { return m_view.S8(HoleEntryAt::kAttribute); }
  uint16_t Value() const { return m_view.U16(HoleEntryAt::kValue); }

 private:
  ByteView m_view;
};

// The view of one hole; all 0 for a hole without an entry.
struct HoleInfo {
  int state = 0;  // 2 = embroidered
  int attribute = 0;
  int value = 0;
};
inline constexpr int kHoleEmbroidered = 2;

// What a material search found on one side (bound or not): the bag cell of its first item,
// how many items and how many units.
struct MaterialSide {
  int firstCell = -1;
  int items = 0;
  int total = 0;
};
struct Materials {
  MaterialSide bound;
  MaterialSide unbound;
  int Total() const { return bound.total + unbound.total; }
  // The item a request names: the first bound one, else the first unbound one (-1: none).
  int FirstCell() const { return bound.items > 0 ? bound.firstCell : unbound.firstCell; }
};

// Kept beside the singleton: the hosts found at start-up, and the draw hook's two values,
// which live for the whole process.
struct Shared {
  IQuorel* quorel = nullptr;
  CRequestBufferHost* requests = nullptr;
  ITessen* tessen = nullptr;
  IOblen* oblen = nullptr;
  CClockHost* clock = nullptr;  // looked up, never used
  CActorHost* actors = nullptr;
  CTipHost* tip = nullptr;
  IWardel* wardel = nullptr;
  CRenderHost* render = nullptr;
  IImage* animImage = nullptr;  // the animation over cells 4 and 5
  bool drawnOnce = false;
  int animFrameCount = 0;  // the image's frame count, read on the first draw
  uint32_t lastStepTime = 0;
};
extern Shared g_shared;

// A re-embroider's result awaiting keep or drop: its hole, the new attribute and value.
struct Pending {
  int hole = -1;
  int attr = -1;
  int value = -1;
};

// The dialog: its mode, the placed items, the material counts shown, the result awaited, the
// animation frames and the open-hole request kept for the bound-shuttle confirmation.
struct Dialog {
  int mode = kClosed;
  BagCellLock fashionCell;  // the placed fashion's bag cell, locked while set
  BagCellLock secondCell;   // the placed tool's or rubbing item's bag cell
  int embroideryMaterialTotal = 0;
  int clearToolTotal = 0;
  Pending pending;
  int cell4Frame = -1;
  int cell5Frame = -1;
  RequestPayload keptOpenHoleRequest;
};

// The item tests; each gives false (or 0, -1, null) without "Tessen" or a record it needs.
bool IsFashion(IItemObject* item);
bool IsBound(IItemObject* item);
int GetTimeState(IItemObject* item);
// The remaining-time text in a static buffer valid until the next call; null unless the item
// is time-limited with seconds left.
const char* FormatRemainingTime(IItemObject* item);
int GetFashionValue(IItemObject* item);
bool ReadHoles(IItemObject* item, HoleInfo (&holes)[kHoles]);
// Looks through the whole bag for materials of a kind; false for a kind outside 0..4 or
// without "Tessen" or the bag. Expired timed items count only when acceptExpired is set.
bool CollectMaterials(int kind, Materials* out, bool acceptExpired);
bool IsEmbroideryTool(IItemObject* item, int toolKind);  // toolKind 1, 3 or 4
bool ReadRubbingAttribute(IItemObject* item, int* attribute, int* value);

}  // namespace embroider

class CEquipEmbroider final : public TModule<CEquipEmbroider, IEquipEmbroider> {
 public:
  static const EventMapEntry<CEquipEmbroider> kEventMap[];

  bool IsOpen() override { return m_dialog.mode != embroider::kClosed; }

  int OnModuleStart(const ModuleEvent& e);
  int OnModuleStop(const ModuleEvent& e);
  void CloseAtStop();  // at ModuleStop: what the module had open is closed
  int OnNpcServiceChosen(const ModuleEvent& e);
  int OnServiceReply(const ModuleEvent& e);
  int OnInventoryChanged(const ModuleEvent& e);
  int OnItemPicked(const ModuleEvent& e);
  int OnItemUsedOnTarget(const ModuleEvent& e);
  int OnPickCancelled(const ModuleEvent& e);

  // What the hooks and script functions do.
  // The placement of the dialog's mode (0, 1 or 2); false in any other mode.
  bool PlaceFashion(int bagCell);
  void PlaceForSplit(int bagCell);
  void PlaceForOpen(int bagCell);
  void PlaceForEmbroider(int bagCell);
  void ReleaseFashion();
  void ReleaseSecond();
  void ClearDisplayCell(int cell);  // only cells of the grid
  void SetAnimFrames(int cell4, int cell5);
  void ToggleStatus(int on);
  int DrawCell(const HookDrawRecord& record);
  int OnBoxClosed(void* record);

  void RequestSplit();
  void RequestOpenHole(int hole);
  void RequestEmbroider(int hole);
  void RequestClearHole(int hole) { RequestToolOnHole(embroider::kOpClearHole, hole); }
  void RequestCutHole(int hole) { RequestToolOnHole(embroider::kOpCutHole, hole); }
  void RequestRub(int hole);
  void RequestReEmbroider(int hole);
  void RequestKeepResult(int choice);

  // Closing (-1) forgets the kept re-embroider result and the open-hole request awaiting the
  // box: both belong to the dialog that was open.
  void SetMode(int mode);
  void ResetPending() { m_dialog.pending = embroider::Pending{}; }
  const embroider::Dialog& DialogState() const { return m_dialog; }
  int FashionCell() const { return m_dialog.fashionCell.Cell(); }
  int ToolCursor() const { return m_toolCursor; }

 private:
  IItemContainer* Grid() const;
  IItemContainer* Bag() const;
  IItemObject* FashionItem() const;  // the bag item at fashionCell, or null
  void LockCell(BagCellLock& lock, int bagCell);
  void LockFashionCell(int bagCell) { LockCell(m_dialog.fashionCell, bagCell); }
  void LockSecondCell(int bagCell) { LockCell(m_dialog.secondCell, bagCell); }
  void PutDisplayCopy(int gridCell, int bagCell);
  void PutDisplayItem(int gridCell, int32_t templateId, int count);
  void ShowFashion(int bagCell);
  void RefreshFashion();
  void RelinkFashionCopy();
  void RefreshHoles();
  void ShowMaterialCell(int gridCell, int kind, int32_t displayItem);
  // EnterClear, EnterCut and EnterRubbing; the rubbing item's attribute and value are shown.
  void EnterToolMode(int toolMode, int fashionBagCell, int toolBagCell, int attribute = -1,
                     int value = -1);
  int ApplyTool(IItemObject* tool, IItemObject* target);
  void RequestToolOnHole(int operation, int hole);
  // What every request on a hole needs: "Tessen", "Oblen", a placed fashion and hole 0..2.
  bool CanRequest(int hole) const;
  // Clears the request and writes bytes 0 to 5: operation, fashion reference, hole.
  void WriteHead(RequestPayload& out, int operation, int hole) const;
  // Bytes 0 to 9 of the shared send buffer: the head and the tool's reference.
  void WriteToBuffer(int operation, int hole, int toolCell);
  void WriteOpenHoleCells(const HostIntList& cells, const HostIntList& counts);
  void SendKeptOpenHole();
  void FireEmpty(int id);

  embroider::Dialog m_dialog;
  int m_toolCursor = embroider::kToolNone;  // the tool in hand
};

}  // namespace gearloom
