#include "modules/itemtools/EquipEmbroider.h"

#include <array>

#include "common/Descramble.h"
#include "common/Diagnostics.h"
#include "common/HeaderConstants.h"
#include "common/HostCalls.h"
#include "common/HostNames.h"
#include "common/ItemRecords.h"
#include "common/LuaArgs.h"
#include "common/ModuleStartup.h"
#include "common/UIHooks.h"
#include "gearloom/host/hosts.h"
#include "gearloom/host/items.h"
#include "gearloom/host/render.h"
#include "gearloom/host/ui.h"
#include "platform/Platform.h"

namespace gearloom {

namespace embroider {

Shared g_shared;

namespace {

// Confirmation box 33, GBK:
// 使用了已绑定的织女梭，使用后时装将会/C27与角色绑定/C00，是否确认使用？
constexpr char kBoundShuttleText[] =
    "\xca\xb9\xd3\xc3\xc1\xcb\xd2\xd1\xb0\xf3\xb6\xa8\xb5\xc4\xd6\xaf\xc5\xae\xcb\xf3\xa3\xac\xca"
    "\xb9\xd3\xc3\xba\xf3\xca\xb1\xd7\xb0\xbd\xab\xbb\xe1/C27\xd3\xeb\xbd\xc7\xc9\xab\xb0\xf3\xb6"
    "\xa8/C00\xa3\xac\xca\xc7\xb7\xf1\xc8\xb7\xc8\xcf\xca\xb9\xd3\xc3\xa3\xbf";
// 提示
constexpr char kBoundShuttleCaption[] = "\xcc\xe1\xca\xbe";

const char* ImagePath() { return GL_STORED("Res\\UIRes\\ExEquipDlg\\embroidanim.gsa"); }
const char* DaysFormat() { return GL_STORED("%d days"); }
const char* HoursFormat() { return GL_STORED("%d hours"); }
const char* MinutesFormat() { return GL_STORED("%d minutes"); }
const char* SecondsFormat() { return GL_STORED("%d seconds"); }

constexpr uint8_t kSortFashion = 6;

// AttrDisplayTable: the attributes a hole shows, with their display items.
constexpr struct {
  int attribute;
  int32_t displayItem;
} AttrDisplayTable[] = {
    {21, 20721010}, {18, 20721011}, {26, 20721012}, {25, 20721013}, {5, 20721014},
    {6, 20721015},  {14, 20721016}, {62, 20721017}, {63, 20721018},
};

constexpr int kSubtypes[kMaterialKinds] = {210, 213, 211, 214, 212};

HoleRecord HoleEntry(const ByteView& state, int i) {
  return HoleRecord(
      state.Sub(ItemStateAt::kHoleEntries + HoleRecord::kBytes * i, HoleRecord::kBytes));
}

bool HoleInRange(int hole) { return static_cast<unsigned>(hole) < static_cast<unsigned>(kHoles); }

ItemTemplateView TemplateOf(IItemObject* item) { return ItemTemplateView(TemplateBytes(item)); }
ItemStateView StateOf(IItemObject* item) { return ItemStateView(StateBytes(item)); }

// Tools and materials: template and state, kind 1 or 17, class 58 and the subtype.
bool IsMaterialOf(IItemObject* item, int subtype) {
  const ItemTemplateView tpl = TemplateOf(item);
  if (!tpl.Present() || !StateOf(item).Present()) return false;
  const int kind = item->GetKind();
  return (kind == kKindConsumable || kind == kKindMaterial) &&
         tpl.Class() == kClassMaterialOrTool && tpl.Subtype() == subtype;
}

}  // namespace

}  // namespace embroider

using namespace embroider;

namespace {

// The module while it is started, else null.
CEquipEmbroider* Module() { return CEquipEmbroider::Active(); }

// The cursors of the clear tool, the cut tool and the rubbing item, in that order.
const std::array<const char*, 3>& EmbroiderCursorNames() {
  return TheHeaderConstants().embroideryCursors;
}
const char* CursorOf(int tool) {
  return tool >= 0 && tool < 3 ? EmbroiderCursorNames()[tool] : nullptr;
}

// The two ints an item event's parameter points to: container and cell.
struct CellPair {
  int container;
  int cell;
};
bool ReadCellPair(Param p, CellPair* out) {
  const ByteView v(reinterpret_cast<const void*>(p), 8);
  if (!v.Present()) return false;
  out->container = v.S32(0);
  out->cell = v.S32(4);
  return true;
}

int OnEmbroiderCellDrop(void* record, IWidget*);
int OnEmbroiderCellUse(void* record, IWidget*);
int OnEmbroiderCellState(void* record, IWidget*);
int OnEmbroiderCellDraw(void* record, IWidget*);
int OnEmbroiderCursor(void* record, IWidget*);
int OnEmbroiderBoxClosed(void* record, IWidget*);
int lua_EquipEmbroider_ToggleStatus(lua_State* L);
int lua_EquipEmbroider_ClearUISlot(lua_State* L);
int lua_EquipEmbroider_ReleaseFashion(lua_State* L);
int lua_EquipEmbroider_GetHoleInfo(lua_State* L);
int lua_EquipEmbroider_SetMode(lua_State* L);
int lua_EquipEmbroider_Split(lua_State* L);
int lua_EquipEmbroider_GetOpenHoleCost(lua_State* L);
int lua_EquipEmbroider_ReleaseSecond(lua_State* L);
int lua_EquipEmbroider_HasFashion(lua_State* L);
int lua_EquipEmbroider_ResetPending(lua_State* L);
int lua_EquipEmbroider_GetPendingResult(lua_State* L);
int lua_EquipEmbroider_SetAnimFrames(lua_State* L);
int lua_EquipEmbroider_IsSecondBound(lua_State* L);
int lua_EquipEmbroider_IsFashionBound(lua_State* L);
template <void (CEquipEmbroider::*Request)(int)>
int IntRequest(lua_State* L);

}  // namespace

// --- Tables.

const EventMapEntry<CEquipEmbroider> CEquipEmbroider::kEventMap[] = {
    {ModuleStart, &CEquipEmbroider::OnModuleStart},
    {ModuleStop, &CEquipEmbroider::OnModuleStop},
    {NpcServiceChosen, &CEquipEmbroider::OnNpcServiceChosen},
    {ServiceReply, &CEquipEmbroider::OnServiceReply},
    {InventoryChanged, &CEquipEmbroider::OnInventoryChanged},
    {ItemPicked, &CEquipEmbroider::OnItemPicked},
    {ItemUsedOnTarget, &CEquipEmbroider::OnItemUsedOnTarget},
    {PickCancelled, &CEquipEmbroider::OnPickCancelled},
    {},
};

namespace {

const HostLookup kHosts[] = {
    HostLookup::Stored(&hostname::StoredQuorel, &g_shared.quorel, kLineHosts),
    HostLookup::Stored(&hostname::RequestBufferHost, &g_shared.requests, kLineHosts),
    HostLookup::Stored(&hostname::StoredTessen, &g_shared.tessen, kLineHosts),
    HostLookup::Stored(&hostname::StoredOblen, &g_shared.oblen, kLineHosts),
    HostLookup::Stored(&hostname::ClockHost, &g_shared.clock, kLineHosts),
    HostLookup::Stored(&hostname::ActorHost, &g_shared.actors, kLineHosts),
    HostLookup::Stored(&hostname::TipHost, &g_shared.tip, kLineHosts),
    HostLookup::Stored(&hostname::StoredWardel, &g_shared.wardel),  // not checked
    HostLookup::Stored(&hostname::RenderHost, &g_shared.render, kLineHosts),
};

const HookRegistration kHooks[] = {
    {kHookCellDrop, &OnEmbroiderCellDrop, 0},
    {kHookCellUse, &OnEmbroiderCellUse, 0},
    {kHookCellClick, &DefaultUIHook, 0},
    {kHookCellStateQuery, &OnEmbroiderCellState, kGrid},
    {kHookCellDraw, &OnEmbroiderCellDraw, kGrid},
    {kHookCursorQuery, &OnEmbroiderCursor, 0},
    {kHookMessageBoxClosed, &OnEmbroiderBoxClosed, 0},
};

#define GEARLOOM_STORED_NAME(name) [] { return GL_STORED(#name); }
const ScriptFunction kFunctions[] = {
    {GEARLOOM_STORED_NAME(lua_EquipEmbroider_ToggleStatus), &lua_EquipEmbroider_ToggleStatus},
    {GEARLOOM_STORED_NAME(lua_EquipEmbroider_ClearUISlot), &lua_EquipEmbroider_ClearUISlot},
    {GEARLOOM_STORED_NAME(lua_EquipEmbroider_ReleaseFashion), &lua_EquipEmbroider_ReleaseFashion},
    {GEARLOOM_STORED_NAME(lua_EquipEmbroider_GetHoleInfo), &lua_EquipEmbroider_GetHoleInfo},
    {GEARLOOM_STORED_NAME(lua_EquipEmbroider_SetMode), &lua_EquipEmbroider_SetMode},
    {GEARLOOM_STORED_NAME(lua_EquipEmbroider_Split), &lua_EquipEmbroider_Split},
    {GEARLOOM_STORED_NAME(lua_EquipEmbroider_GetOpenHoleCost), &lua_EquipEmbroider_GetOpenHoleCost},
    {GEARLOOM_STORED_NAME(lua_EquipEmbroider_OpenHole),
     &IntRequest<&CEquipEmbroider::RequestOpenHole>},
    {GEARLOOM_STORED_NAME(lua_EquipEmbroider_Embroider),
     &IntRequest<&CEquipEmbroider::RequestEmbroider>},
    {GEARLOOM_STORED_NAME(lua_EquipEmbroider_ReleaseSecond), &lua_EquipEmbroider_ReleaseSecond},
    {GEARLOOM_STORED_NAME(lua_EquipEmbroider_ClearHole),
     &IntRequest<&CEquipEmbroider::RequestClearHole>},
    {GEARLOOM_STORED_NAME(lua_EquipEmbroider_CutHole),
     &IntRequest<&CEquipEmbroider::RequestCutHole>},
    {GEARLOOM_STORED_NAME(lua_EquipEmbroider_Rub), &IntRequest<&CEquipEmbroider::RequestRub>},
    {GEARLOOM_STORED_NAME(lua_EquipEmbroider_HasFashion), &lua_EquipEmbroider_HasFashion},
    // Read as a number and truncated, which LuaIntArg does for every hole.
    {GEARLOOM_STORED_NAME(lua_EquipEmbroider_ReEmbroider),
     &IntRequest<&CEquipEmbroider::RequestReEmbroider>},
    {GEARLOOM_STORED_NAME(lua_EquipEmbroider_ResetPending), &lua_EquipEmbroider_ResetPending},
    {GEARLOOM_STORED_NAME(lua_EquipEmbroider_GetPendingResult),
     &lua_EquipEmbroider_GetPendingResult},
    {GEARLOOM_STORED_NAME(lua_EquipEmbroider_ConfirmReEmbroider),
     &IntRequest<&CEquipEmbroider::RequestKeepResult>},
    {GEARLOOM_STORED_NAME(lua_EquipEmbroider_SetAnimFrames), &lua_EquipEmbroider_SetAnimFrames},
    {GEARLOOM_STORED_NAME(lua_EquipEmbroider_IsSecondBound), &lua_EquipEmbroider_IsSecondBound},
    {GEARLOOM_STORED_NAME(lua_EquipEmbroider_IsFashionBound), &lua_EquipEmbroider_IsFashionBound},
};
#undef GEARLOOM_STORED_NAME

const ImageSlot kImages[] = {{&ImagePath, &g_shared.animImage, kLineImage}};

const ModuleStartup& Startup() {
  static const ModuleStartup startup =
      ModuleStartup(kSourcePath, HostCheck::kSoft)
          .Closing<CEquipEmbroider, &CEquipEmbroider::CloseAtStop>()
          .Hosts(kHosts)
          .Quorel(&g_shared.quorel)
          .Hooks(kHooks)
          .Functions(kFunctions)
          .Images(&g_shared.render, kImages);
  return startup;
}

}  // namespace

// --- Handlers.

int CEquipEmbroider::OnModuleStart(const ModuleEvent&) {
  StartModule(*this, GetKernel(), Startup());
  return 0;
}

int CEquipEmbroider::OnModuleStop(const ModuleEvent&) {
  StopModule(*this, Startup());
  return 0;
}

// A stopped dialog keeps no copy in the grid and no bag item locked, and the player leaves
// the embroidery state it was in.
void CEquipEmbroider::CloseAtStop() {
  const bool open = m_dialog.mode != kClosed;
  if (!open && m_dialog.fashionCell.Cell() < 0 && m_dialog.secondCell.Cell() < 0) return;
  for (int cell = kCellFashion; cell <= kCellBoundMarker; ++cell) ClearDisplayCell(cell);
  ReleaseFashion();
  ReleaseSecond();
  if (open) ToggleStatus(0);
  m_dialog = Dialog();
}

int CEquipEmbroider::OnNpcServiceChosen(const ModuleEvent& e) {
  if (e.p2 < kServiceSplit || e.p2 > kServiceEmbroider) return 0;
  m_dialog.mode = static_cast<int>(e.p2 - kServiceSplit);
  FireUIEvent(g_shared.quorel, kEventOpen, "%d,%d", m_dialog.mode, 1);
  return 1;
}

// Every reply goes on to the other modules, this module's own included.
int CEquipEmbroider::OnServiceReply(const ModuleEvent& e) {
  const ServerReply reply = ServerReply::Of(e);
  IQuorel* ui = g_shared.quorel;
  if (!reply.Present() || g_shared.oblen == nullptr || ui == nullptr || g_shared.tip == nullptr)
    return 0;
  const int op = reply.Operation();
  if (op < kOpSplit || op > kOpKeepResult) return 0;
  if (reply.Result() != 0) {
    // The hole of a failed re-embroider is forgotten, so no keep-or-drop can follow it.
    if (op == kOpReEmbroider) m_dialog.pending.hole = -1;
    if (op != kOpRub) ShowMessage(g_shared.oblen, reply.Result());
    return 0;
  }
  switch (op) {
    case kOpSplit:
      ShowMessage(g_shared.oblen, kMsgSplitDone);
      // The work grid is the other panels' too: only the open dialog's cells are emptied.
      if (g_shared.tessen != nullptr && IsOpen()) {
        ClearDisplayCell(kCellFashion);
        ClearDisplayCell(kCellBoundMarker);
        ReleaseFashion();
        ui->FireUIEvent(kEventSplit, "%d,%d,'%s'", -1, -1, "");
      }
      break;
    case kOpOpenHole:
      ShowMessage(g_shared.oblen, kMsgHoleOpened);
      RefreshFashion();
      ui->FireUIEvent(kEventOpenHole, "%d", 1);
      break;
    case kOpEmbroider:
      ShowMessage(g_shared.oblen, kMsgEmbroidered);
      RefreshFashion();
      m_dialog.cell4Frame = 0;
      m_dialog.cell5Frame = -1;
      ui->FireUIEvent(kEventEmbroider, "%d", 1);
      break;
    case kOpClearHole:
    case kOpCutHole:
      ShowMessage(g_shared.oblen, op == kOpClearHole ? kMsgHoleCleared : kMsgHoleCut);
      ReleaseSecond();
      RefreshFashion();
      FireEmpty(op == kOpClearHole ? kEventClear : kEventCut);
      break;
    case kOpRub:
      ShowMessage(g_shared.oblen, kMsgRubbed);
      ui->FireUIEvent(kEventOpen, "%d,%d", kRubbing, 0);
      break;
    case kOpReEmbroider:
      RefreshFashion();
      // The new attribute at data byte 0, its value at data bytes 2 and 3.
      m_dialog.pending.value = reply.Data().U16(2);
      m_dialog.pending.attr = reply.Data().S8(0);
      m_dialog.cell4Frame = 0;
      m_dialog.cell5Frame = 0;
      ui->FireUIEvent(kEventEmbroider, "%d", 1);
      break;
    case kOpKeepResult:
      ShowMessage(g_shared.oblen, kMsgResultKept);
      RefreshFashion();
      ResetPending();
      ui->FireUIEvent(kEventEmbroider, "%d", 1);
      break;
  }
  return 0;
}

int CEquipEmbroider::OnInventoryChanged(const ModuleEvent&) {
  if (m_dialog.mode == kEmbroider && m_dialog.fashionCell.Cell() >= 0) {
    ShowMaterialCell(kCellMaterial, kEmbroideryMaterial, kShowEmbroideryMaterial);
    ShowMaterialCell(kCellClearTool, kClearTool, kShowClearTool);
  }
  return 0;
}

// p1 the item, p2 its {container, cell}, p3 its template class, p4 its subtype.
int CEquipEmbroider::OnItemPicked(const ModuleEvent& e) {
  CellPair from{};
  if (g_shared.quorel == nullptr || e.p1 == 0 || !ReadCellPair(e.p2, &from)) return 0;
  if (from.container != kContainerBag || e.p3 != kClassMaterialOrTool) return 0;
  int tool = kToolNone;
  if (e.p4 == SubtypeOf(kClearTool))
    tool = kToolClear;
  else if (e.p4 == SubtypeOf(kCutTool))
    tool = kToolCut;
  else if (e.p4 == SubtypeOf(kRubbingItem))
    tool = kToolRubbing;
  if (tool == kToolNone) return 0;
  m_toolCursor = tool;
  g_shared.quorel->SetCursor(CursorOf(m_toolCursor));
  return 1;
}

// p1 the tool in hand, p3 the target item, p4 the target's {container, cell}.
int CEquipEmbroider::OnItemUsedOnTarget(const ModuleEvent& e) {
  CellPair target{};
  if (!ReadCellPair(e.p4, &target)) return 0;
  IItemObject* tool = reinterpret_cast<IItemObject*>(e.p1);
  IItemObject* item = reinterpret_cast<IItemObject*>(e.p3);
  if (g_shared.oblen == nullptr || g_shared.tessen == nullptr || !StateOf(tool).Present() ||
      !StateOf(item).Present() || target.container != kContainerBag || m_toolCursor == kToolNone ||
      m_dialog.mode != kClosed)
    return 0;
  if (ApplyTool(tool, item) == 0) return 0;
  g_shared.tessen->CancelItemUse();
  m_toolCursor = kToolNone;
  return 1;
}

int CEquipEmbroider::OnPickCancelled(const ModuleEvent&) {
  m_toolCursor = kToolNone;
  return 0;
}

namespace {

// --- Hooks.

int OnEmbroiderCellDrop(void* record, IWidget*) {
  const HookDropRecord drop(record);
  CEquipEmbroider* m = Module();
  if (!drop.valid() || m == nullptr || drop.sourceContainer() != kContainerBag ||
      drop.targetContainer() != kGrid || drop.targetCell() != kCellFashion)
    return 0;
  return m->PlaceFashion(drop.sourceCell()) ? 1 : 0;
}

int OnEmbroiderCellUse(void* record, IWidget*) {
  const HookCellRecord use(record);
  CEquipEmbroider* m = Module();
  if (!use.valid() || m == nullptr || use.container() != kContainerBag) return 0;
  return m->PlaceFashion(use.cell()) ? 1 : 0;
}

int OnEmbroiderCellState(void* record, IWidget*) {
  CEquipEmbroider* m = Module();
  if (m == nullptr || !m->IsOpen()) return 0;
  CellStateAnswer answer;
  answer.flag26 = 0;
  answer.flag28 = 1;
  return AnswerCellState(record, kGrid, answer);
}

int OnEmbroiderCellDraw(void* record, IWidget*) {
  const HookDrawRecord draw(record);
  CEquipEmbroider* m = Module();
  return draw.valid() && m != nullptr ? m->DrawCell(draw) : 0;
}

int OnEmbroiderCursor(void* record, IWidget*) {
  CEquipEmbroider* m = Module();
  const bool inHand = m != nullptr && m->ToolCursor() != kToolNone;
  return AnswerCursorQuery(record, g_shared.quorel, inHand,
                           inHand ? CursorOf(m->ToolCursor()) : "");
}

int OnEmbroiderBoxClosed(void* record, IWidget*) {
  CEquipEmbroider* m = Module();
  return m != nullptr ? m->OnBoxClosed(record) : 0;
}

// --- Script functions. Those that take arguments act only on exactly that many.

bool Args(lua_State* L, int n) { return lua_gettop(L) == n; }

int lua_EquipEmbroider_ToggleStatus(lua_State* L) {
  if (!Args(L, 1)) return 0;
  const int on = LuaIntArg(L, 1);
  if (CEquipEmbroider* m = Module()) m->ToggleStatus(on);
  return 0;
}

int lua_EquipEmbroider_ClearUISlot(lua_State* L) {
  if (!Args(L, 1)) return 0;
  const int cell = LuaIntArg(L, 1);
  if (CEquipEmbroider* m = Module()) m->ClearDisplayCell(cell);
  return 0;
}

int lua_EquipEmbroider_ReleaseFashion(lua_State*) {
  if (CEquipEmbroider* m = Module()) m->ReleaseFashion();
  return 0;
}

// A table {key = value, ...} built through the host's script-table object.
struct Field {
  const char* key;
  int value;
};
void PushFields(lua_State* L, ILuaTable* table, const Field (&fields)[3]) {
  lua_createtable(L, 0, 0);
  for (const Field& f : fields) table->SetField(L, f.key, f.value, -1);
}

int lua_EquipEmbroider_GetHoleInfo(lua_State* L) {
  const int hole = Args(L, 1) ? LuaIntArg(L, 1) : -1;
  CEquipEmbroider* m = Module();
  ILuaTable* table = LuaTableOf(g_shared.quorel);
  HoleInfo holes[kHoles];
  if (m == nullptr || table == nullptr || g_shared.tessen == nullptr || m->FashionCell() < 0 ||
      !HoleInRange(hole) ||
      !ReadHoles(g_shared.tessen->GetItemAt(kContainerBag, m->FashionCell()), holes)) {
    lua_pushnil(L);
    return 1;
  }
  const HoleInfo& h = holes[hole];
  PushFields(L, table, {{"nHoleStat", h.state}, {"nAttr", h.attribute}, {"nValue", h.value}});
  return 1;
}

int lua_EquipEmbroider_SetMode(lua_State* L) {
  if (!Args(L, 1)) return 0;
  const int mode = LuaIntArg(L, 1);
  CEquipEmbroider* m = Module();
  if (m != nullptr && mode >= kClosed && mode <= kRubbing) m->SetMode(mode);
  return 0;
}

int lua_EquipEmbroider_Split(lua_State*) {
  if (CEquipEmbroider* m = Module()) m->RequestSplit();
  return 0;
}

int lua_EquipEmbroider_GetOpenHoleCost(lua_State* L) {
  const int hole = Args(L, 1) ? LuaIntArg(L, 1) : -1;
  if (HoleInRange(hole))
    lua_pushinteger(L, OpenHoleCost[hole]);
  else
    lua_pushnil(L);
  return 1;
}

// The functions that hand their one integer (a hole, or the choice) to a request.
template <void (CEquipEmbroider::*Request)(int)>
int IntRequest(lua_State* L) {
  if (!Args(L, 1)) return 0;
  const int value = LuaIntArg(L, 1);
  if (CEquipEmbroider* m = Module()) (m->*Request)(value);
  return 0;
}

int lua_EquipEmbroider_ReleaseSecond(lua_State*) {
  if (CEquipEmbroider* m = Module()) m->ReleaseSecond();
  return 0;
}

int lua_EquipEmbroider_HasFashion(lua_State* L) {
  CEquipEmbroider* m = Module();
  lua_pushinteger(L, m != nullptr && m->FashionCell() >= 0 ? 1 : 0);
  return 1;
}

int lua_EquipEmbroider_ResetPending(lua_State*) {
  if (CEquipEmbroider* m = Module()) m->ResetPending();
  return 0;
}

int lua_EquipEmbroider_GetPendingResult(lua_State* L) {
  CEquipEmbroider* m = Module();
  ILuaTable* table = LuaTableOf(g_shared.quorel);
  const Pending* pending = m != nullptr ? &m->DialogState().pending : nullptr;
  if (pending == nullptr || table == nullptr || m->FashionCell() < 0 || pending->hole == -1 ||
      pending->attr == -1 || pending->value == -1) {
    lua_pushnil(L);
    return 1;
  }
  PushFields(L, table,
             {{"nHoleIndex", pending->hole}, {"nAttr", pending->attr}, {"nValue", pending->value}});
  return 1;
}

int lua_EquipEmbroider_SetAnimFrames(lua_State* L) {
  if (!Args(L, 2)) return 0;
  const int a = LuaIntArg(L, 1);
  const int b = LuaIntArg(L, 2);
  if (CEquipEmbroider* m = Module()) m->SetAnimFrames(a, b);
  return 0;
}

// Whether the bag item a lock holds has a non-zero bound byte.
int PushBoundOf(lua_State* L, const BagCellLock& lock) {
  IItemObject* item = g_shared.tessen != nullptr && lock.Cell() >= 0
                          ? g_shared.tessen->GetItemAt(kContainerBag, lock.Cell())
                          : nullptr;
  lua_pushinteger(L, IsBound(item) ? 1 : 0);
  return 1;
}

int lua_EquipEmbroider_IsSecondBound(lua_State* L) {
  CEquipEmbroider* m = Module();
  if (m == nullptr) return lua_pushinteger(L, 0), 1;
  return PushBoundOf(L, m->DialogState().secondCell);
}

int lua_EquipEmbroider_IsFashionBound(lua_State* L) {
  CEquipEmbroider* m = Module();
  if (m == nullptr) return lua_pushinteger(L, 0), 1;
  return PushBoundOf(L, m->DialogState().fashionCell);
}

}  // namespace

// --- Placements and tools.

bool CEquipEmbroider::PlaceFashion(int bagCell) {
  switch (m_dialog.mode) {
    case kSplit:
      PlaceForSplit(bagCell);
      return true;
    case kOpenHole:
      PlaceForOpen(bagCell);
      return true;
    case kEmbroider:
      PlaceForEmbroider(bagCell);
      return true;
    default:
      return false;
  }
}

namespace {

// The bag item a placement takes: "Tessen", "Quorel" and "Oblen" known and the cell filled.
IItemObject* PlaceableItem(int bagCell) {
  if (g_shared.tessen == nullptr || g_shared.quorel == nullptr || g_shared.oblen == nullptr)
    return nullptr;
  return ItemIn(g_shared.tessen->GetContainer(kContainerBag), bagCell);
}

// The checks every placement makes: a fashion that has not run out. False after a refusal
// (with its message, when it has one).
bool PlaceableFashion(IItemObject* item, int notFashion, int expired, int* timeState) {
  if (!IsFashion(item)) {
    ShowMessage(g_shared.oblen, notFashion);
    return false;
  }
  *timeState = GetTimeState(item);
  if (*timeState == kNoTime) return false;
  if (*timeState == kExpired) {
    ShowMessage(g_shared.oblen, expired);
    return false;
  }
  return true;
}

// Whether one of the fashion's first hole entries (three at most) is embroidered with the
// attribute, whatever hole index it names.
bool HasEmbroidered(IItemObject* fashion, int attribute) {
  const ByteView state = StateOf(fashion).Bytes();
  const int n = state.S8(ItemStateAt::kHoleCount);
  for (int i = 0; i < n && i < kHoles; ++i) {
    const HoleRecord entry = HoleEntry(state, i);
    if (entry.State() == kHoleEmbroidered && entry.Attribute() == attribute) return true;
  }
  return false;
}

}  // namespace

void CEquipEmbroider::PlaceForSplit(int bagCell) {
  IItemObject* item = PlaceableItem(bagCell);
  int time = kNoTime;
  if (item == nullptr || !PlaceableFashion(item, kMsgSplitNotFashion, kMsgSplitExpired, &time))
    return;
  if (g_shared.tessen->IsBusy(item) != 0) {
    ShowMessage(g_shared.oblen, kMsgBusy);
    return;
  }
  const bool bound = IsBound(item);
  ClearDisplayCell(kCellBoundMarker);
  ShowFashion(bagCell);
  PutDisplayItem(kCellBoundMarker, bound ? kShowBound : kShowUnbound, 1);
  const char* text = time == kTimeLeft ? FormatRemainingTime(item) : nullptr;
  g_shared.quorel->FireUIEvent(kEventSplit, "%d,%d,'%s'", GetFashionValue(item), time,
                               text != nullptr ? text : "");
}

void CEquipEmbroider::PlaceForOpen(int bagCell) {
  IItemObject* item = PlaceableItem(bagCell);
  int time = kNoTime;
  if (item == nullptr || !PlaceableFashion(item, kMsgOpenNotFashion, kMsgOpenExpired, &time))
    return;
  ShowFashion(bagCell);
  RefreshHoles();
  g_shared.quorel->FireUIEvent(kEventOpenHole, "%d", 1);
}

void CEquipEmbroider::PlaceForEmbroider(int bagCell) {
  IItemObject* item = PlaceableItem(bagCell);
  int time = kNoTime;
  if (item == nullptr ||
      !PlaceableFashion(item, kMsgEmbroiderNotFashion, kMsgEmbroiderExpired, &time))
    return;
  ShowFashion(bagCell);
  RefreshHoles();
  ShowMaterialCell(kCellMaterial, kEmbroideryMaterial, kShowEmbroideryMaterial);
  ShowMaterialCell(kCellClearTool, kClearTool, kShowClearTool);
  g_shared.quorel->FireUIEvent(kEventEmbroider, "%d", 1);
}

// 1 when the tool opened its mode; 0 after a refusal, the tool staying in hand.
int CEquipEmbroider::ApplyTool(IItemObject* tool, IItemObject* target) {
  const int fashionBagCell = StateOf(target).BagCell();
  const int toolBagCell = StateOf(tool).BagCell();
  switch (m_toolCursor) {
    case kToolClear: {
      if (!IsEmbroideryTool(tool, kClearTool)) return 0;
      if (!IsFashion(target)) return ShowMessage(g_shared.oblen, kMsgClearNotFashion), 0;
      const int time = GetTimeState(target);
      if (time == kNoTime) return 0;
      if (time == kExpired) return ShowMessage(g_shared.oblen, kMsgClearExpired), 0;
      EnterToolMode(kClear, fashionBagCell, toolBagCell);
      return 1;
    }
    case kToolCut:
      // An expired fashion may still be cut.
      if (!IsEmbroideryTool(tool, kCutTool)) return 0;
      if (!IsFashion(target)) return ShowMessage(g_shared.oblen, kMsgCutNotFashion), 0;
      EnterToolMode(kCut, fashionBagCell, toolBagCell);
      return 1;
    case kToolRubbing: {
      if (!IsEmbroideryTool(tool, kRubbingItem)) return 0;
      if (!IsFashion(target)) return ShowMessage(g_shared.oblen, kMsgRubNotFashion), 0;
      const int time = GetTimeState(target);
      if (time == kNoTime) return 0;
      if (time == kExpired) return ShowMessage(g_shared.oblen, kMsgRubExpired), 0;
      int attribute = -1, value = -1;
      if (!ReadRubbingAttribute(tool, &attribute, &value)) {
        attribute = value = -1;
      } else if (HasEmbroidered(target, attribute)) {
        return ShowMessage(g_shared.oblen, kMsgRubAttributeTaken), 0;
      }
      EnterToolMode(kRubbing, fashionBagCell, toolBagCell, attribute, value);
      return 1;
    }
    default:
      return 0;
  }
}

void CEquipEmbroider::EnterToolMode(int toolMode, int fashionBagCell, int toolBagCell,
                                    int attribute, int value) {
  m_dialog.mode = toolMode;
  FireUIEvent(g_shared.quorel, kEventOpen, "%d,%d", m_dialog.mode, 1);
  ShowFashion(fashionBagCell);
  // The lock releases the cell of a tool applied before this one.
  LockSecondCell(toolBagCell);
  if (toolMode == kRubbing) PutDisplayCopy(kCellMaterial, toolBagCell);
  RefreshHoles();
  if (g_shared.quorel == nullptr) return;
  if (toolMode == kClear) FireEmpty(kEventClear);
  if (toolMode == kCut) FireEmpty(kEventCut);
  if (toolMode == kRubbing) g_shared.quorel->FireUIEvent(kEventRubbing, "%d,%d", attribute, value);
}

// --- Cells and locks.

IItemContainer* CEquipEmbroider::Grid() const { return ContainerOf(g_shared.tessen, kGrid); }

IItemContainer* CEquipEmbroider::Bag() const { return ContainerOf(g_shared.tessen, kContainerBag); }

IItemObject* CEquipEmbroider::FashionItem() const {
  IItemContainer* bag = Bag();
  return bag != nullptr && m_dialog.fashionCell.Cell() >= 0
             ? bag->GetItem(m_dialog.fashionCell.Cell())
             : nullptr;
}

void CEquipEmbroider::LockCell(BagCellLock& lock, int bagCell) {
  IItemContainer* bag = Bag();
  IItemObject* item = ItemIn(bag, bagCell);
  if (item != nullptr) lock.Lock(bag, bagCell, item->GetProp(kPropStackCount));
}

// The cell locked is unlocked whatever it holds now: the item may have moved since. A kept
// re-embroider result belongs to the fashion and goes with it.
void CEquipEmbroider::ReleaseFashion() {
  if (g_shared.tessen != nullptr) m_dialog.fashionCell.Release(Bag());
  ResetPending();
}

void CEquipEmbroider::ReleaseSecond() {
  if (g_shared.tessen != nullptr) m_dialog.secondCell.Release(Bag());
}

void CEquipEmbroider::ClearDisplayCell(int cell) {
  IItemContainer* grid = Grid();
  if (grid != nullptr && cell >= 0 && cell < grid->CellCount()) grid->ClearCell(cell);
}

void CEquipEmbroider::PutDisplayCopy(int gridCell, int bagCell) {
  ShowDisplayCopy(g_shared.tessen, Grid(), gridCell, kContainerBag, bagCell);
}

void CEquipEmbroider::PutDisplayItem(int gridCell, int32_t templateId, int count) {
  IItemContainer* grid = Grid();
  if (grid == nullptr || gridCell < 0 || gridCell >= grid->CellCount()) return;
  IItemObject* item = g_shared.tessen->CreateFromTemplate(templateId);
  grid->ClearCell(gridCell);
  if (item != nullptr) grid->PutItem(gridCell, item, count);
}

// The fashion of a bag cell in grid cell 0, its bag cell locked in place of the one before.
void CEquipEmbroider::ShowFashion(int bagCell) {
  ReleaseFashion();
  ClearDisplayCell(kCellFashion);
  PutDisplayCopy(kCellFashion, bagCell);
  LockFashionCell(bagCell);
}

// After a reply: the copy linked to the fashion's cell again and its holes shown afresh.
void CEquipEmbroider::RefreshFashion() {
  RelinkFashionCopy();
  RefreshHoles();
}

void CEquipEmbroider::RelinkFashionCopy() {
  IItemContainer* grid = Grid();
  IItemObject* copy =
      grid != nullptr && m_dialog.fashionCell.Cell() >= 0 ? grid->GetItem(kCellFashion) : nullptr;
  if (IItem* view = ViewOf(copy)) view->SetSource(kContainerBag, m_dialog.fashionCell.Cell());
}

void CEquipEmbroider::RefreshHoles() {
  if (m_dialog.fashionCell.Cell() < 0 || g_shared.tessen == nullptr || g_shared.quorel == nullptr)
    return;
  HoleInfo holes[kHoles];
  if (!ReadHoles(FashionItem(), holes)) return;
  for (int i = 0; i < kHoles; ++i) ClearDisplayCell(kCellFirstHole + i);
  for (int i = 0; i < kHoles; ++i) {
    const int32_t shown = DisplayItemOf(holes[i].attribute);
    if (holes[i].state == kHoleEmbroidered && shown != 0)
      PutDisplayItem(kCellFirstHole + i, shown, 1);
  }
}

void CEquipEmbroider::ShowMaterialCell(int gridCell, int kind, int32_t displayItem) {
  IItemContainer* grid = Grid();
  if (grid == nullptr) return;
  Materials found;
  const int total = kind >= 0 && CollectMaterials(kind, &found, true) ? found.Total() : 0;
  grid->ClearCell(gridCell);
  PutDisplayItem(gridCell, displayItem, total != 0 ? total : 1);
  if (kind == kEmbroideryMaterial) m_dialog.embroideryMaterialTotal = total;
  if (kind == kClearTool) m_dialog.clearToolTotal = total;
}

void CEquipEmbroider::SetMode(int mode) {
  m_dialog.mode = mode;
  if (mode != kClosed) return;
  ResetPending();
  m_dialog.keptOpenHoleRequest.Reset(0);
}

void CEquipEmbroider::SetAnimFrames(int cell4, int cell5) {
  // Every negative frame means no animation: one below -1 would be drawn and count up.
  m_dialog.cell4Frame = cell4 < 0 ? -1 : cell4;
  m_dialog.cell5Frame = cell5 < 0 ? -1 : cell5;
}

void CEquipEmbroider::ToggleStatus(int on) {
  IStateComponent* states = LocalPlayerStates(g_shared.actors);
  if (states == nullptr) return;
  if (on != 1) {
    states->LeaveState(kEmbroideryState);
  } else if (states->TestState(kEmbroideryState) != 0) {
    states->EnterState(kEmbroideryState, 0, 0, 0, 0);
  }
}

// --- The animation over cells 4 and 5.

int CEquipEmbroider::DrawCell(const HookDrawRecord& record) {
  const int cell = record.cell();
  if (g_shared.tessen == nullptr || g_shared.animImage == nullptr || record.container() != kGrid ||
      (cell != kCellMaterial && cell != kCellClearTool) || m_dialog.fashionCell.Cell() < 0 ||
      m_dialog.mode != kEmbroider)
    return 0;
  IItemObject* item = g_shared.tessen->GetItemAt(record.container(), cell);
  if (item == nullptr) return 0;
  if (IItem* view = item->GetView()) view->DrawItem(record.data(), 0, 0, 0, 0, 0, 0, 0);
  const int count =
      cell == kCellMaterial ? m_dialog.embroideryMaterialTotal : m_dialog.clearToolTotal;
  g_shared.tessen->DrawCount(record.data(), count, count != 0 ? 0xFFFFFFFFu : 0xFFFF0000u, 0);

  Shared& w = g_shared;
  const bool first = !w.drawnOnce;
  if (first) {
    w.drawnOnce = true;
    w.animFrameCount = g_shared.animImage->FrameCount();
    w.lastStepTime = platform::TickCount();
  }
  if (m_dialog.cell4Frame >= w.animFrameCount) m_dialog.cell4Frame = -1;
  if (m_dialog.cell5Frame >= w.animFrameCount) m_dialog.cell5Frame = -1;
  const int x = record.x() - record.width() / 2;
  const int y = record.y() - record.height() / 2;
  const int frame = cell == kCellMaterial ? m_dialog.cell4Frame : m_dialog.cell5Frame;
  if (frame != -1) g_shared.animImage->DrawFrameEx(x, y, frame, 16, -1);

  // One step of both animations per 20 ms, counted on the unsigned clock.
  const uint32_t now = platform::TickCount();
  if (now - w.lastStepTime < 20) return 1;
  if (m_dialog.cell4Frame != -1) ++m_dialog.cell4Frame;
  if (m_dialog.cell5Frame != -1) ++m_dialog.cell5Frame;
  w.lastStepTime = now;
  return 1;
}

// --- Requests.

void CEquipEmbroider::WriteHead(RequestPayload& out, int operation, int hole) const {
  // 0 u8 operation | 1..4 ItemRef of the fashion {1, 0xFF, cell, 1} | 5 u8 hole
  out.Reset(static_cast<uint8_t>(operation));
  out.PutRef(1, ItemRef::InBag(m_dialog.fashionCell.Cell(), 1));
  out.Put8(5, static_cast<uint8_t>(hole));
}

void CEquipEmbroider::RequestSplit() {
  if (g_shared.oblen == nullptr || m_dialog.mode != kSplit) return;
  if (m_dialog.fashionCell.Cell() < 0) {
    ShowMessage(g_shared.oblen, kMsgNoFashion);
    return;
  }
  RequestPayload payload;
  WriteHead(payload, kOpSplit, 0);
  SendRequest(*this, kServiceSplit, payload);
}

void CEquipEmbroider::WriteOpenHoleCells(const HostIntList& cells, const HostIntList& counts) {
  // 6 u16 number of cells found | 8.. up to ten ItemRef {1, 0xFF, cell, count}
  constexpr int kMaxRefs = 10;
  m_dialog.keptOpenHoleRequest.Put16(6, static_cast<uint16_t>(cells.size));
  for (int k = 0; k < cells.size && k < kMaxRefs; ++k) {
    const int count = k < counts.size ? counts.data[k] : 0;
    m_dialog.keptOpenHoleRequest.PutRef(8 + 4 * static_cast<size_t>(k),
                                        ItemRef::InBag(cells.data[k], count));
  }
}

void CEquipEmbroider::RequestOpenHole(int hole) {
  if (!CanRequest(hole) || FashionItem() == nullptr) return;
  Materials found;
  if (!CollectMaterials(kHoleMaterial, &found, false)) return;
  const int need = OpenHoleCost[hole];
  WriteHead(m_dialog.keptOpenHoleRequest, kOpOpenHole, hole);

  int cellData[kBagCells];
  int countData[kBagCells];
  HostIntList cells{cellData, 0, kBagCells};
  HostIntList counts{countData, 0, kBagCells};
  // Each search gets empty lists: a host that appends would otherwise hand the second search
  // the cells of the first, short one too.
  const auto search = [&](int searchMode) {
    cells.size = counts.size = 0;
    return g_shared.tessen->FindMaterials(kClassMaterialOrTool, SubtypeOf(kHoleMaterial), &cells,
                                          &counts, need, searchMode, 1) >= 0;
  };
  constexpr int kUnboundOnly = 1;
  constexpr int kBoundToo = 2;
  const bool bound = IsBound(FashionItem());
  if (!bound && search(kUnboundOnly)) {
    WriteOpenHoleCells(cells, counts);
    SendKeptOpenHole();
    return;
  }
  if (!search(kBoundToo)) {
    ShowMessage(g_shared.oblen, kMsgNoHoleMaterial);
    return;
  }
  WriteOpenHoleCells(cells, counts);
  if (bound) {
    SendKeptOpenHole();
    return;
  }
  // Bound shuttles would bind the fashion: the request waits for the player's yes.
  ShowCheckMessageBox(g_shared.quorel, kBoundShuttleText, kBoundShuttleCaption, kConfirmBoxStyle,
                      kConfirmBox, kConfirmBox);
}

int CEquipEmbroider::OnBoxClosed(void* record) {
  const HookMessageBoxRecord box(record);
  if (!IsOwnMessageBox(record, kConfirmBox) || box.style() != kConfirmBoxStyle ||
      box.button() != 1 || m_dialog.fashionCell.Cell() < 0)
    return 0;
  // Only the request built for the fashion placed now: another one may have been placed
  // while the box was open.
  const ByteView kept = m_dialog.keptOpenHoleRequest.View();
  if (kept.U8(0) != kOpOpenHole ||
      kept.U32(1) != ItemRef::InBag(m_dialog.fashionCell.Cell(), 1).Packed())
    return 0;
  SendKeptOpenHole();
  return 1;
}

// A request goes out once: what was sent is forgotten, so a box answered later (one shown
// before a request sent without it, or a second yes) sends nothing.
void CEquipEmbroider::SendKeptOpenHole() {
  SendRequest(*this, kServiceOpenHole, m_dialog.keptOpenHoleRequest);
  m_dialog.keptOpenHoleRequest.Reset(0);
}

bool CEquipEmbroider::CanRequest(int hole) const {
  return g_shared.tessen != nullptr && g_shared.oblen != nullptr &&
         m_dialog.fashionCell.Cell() >= 0 && HoleInRange(hole);
}

namespace {

// The bag cell of the item a request names: the first bound one of the kind, else the first
// unbound one. -1 when there is none, after `missing` is shown for an empty bag.
int FirstMaterialCell(int kind, int missing) {
  Materials found;
  if (!CollectMaterials(kind, &found, true)) return -1;
  if (found.Total() == 0) {
    ShowMessage(g_shared.oblen, missing);
    return -1;
  }
  return found.FirstCell();
}

}  // namespace

void CEquipEmbroider::RequestEmbroider(int hole) {
  if (!CanRequest(hole)) return;
  const int material = FirstMaterialCell(kEmbroideryMaterial, kMsgNoEmbroideryMaterial);
  if (material < 0) return;
  // 6..9 ItemRef of the embroidery material
  RequestPayload payload;
  WriteHead(payload, kOpEmbroider, hole);
  payload.PutRef(6, ItemRef::InBag(material, 1));
  SendRequest(*this, kServiceEmbroider, payload);
}

// Operations 20 and 21: the placed tool, else the first one of the bag, through the lock check.
void CEquipEmbroider::RequestToolOnHole(int operation, int hole) {
  if (!CanRequest(hole) || g_shared.requests == nullptr || g_shared.wardel == nullptr) return;
  const bool clear = operation == kOpClearHole;
  int toolCell = m_dialog.secondCell.Cell();
  if (toolCell < 0)
    toolCell =
        FirstMaterialCell(clear ? kClearTool : kCutTool, clear ? kMsgNoClearTool : kMsgNoCutTool);
  if (toolCell < 0) return;
  WriteToBuffer(operation, hole, toolCell);
  SendWithLock(g_shared.wardel, g_shared.requests, clear ? kLockOpClear : kLockOpCut, kMessageType);
}

void CEquipEmbroider::RequestRub(int hole) {
  if (!CanRequest(hole) || g_shared.requests == nullptr || g_shared.wardel == nullptr ||
      m_dialog.secondCell.Cell() < 0)
    return;
  WriteToBuffer(kOpRub, hole, m_dialog.secondCell.Cell());
  SendBufferMessage(g_shared.requests, kMessageType);
}

void CEquipEmbroider::WriteToBuffer(int operation, int hole, int toolCell) {
  // 0..5 the head | 6..9 ItemRef of the tool; the buffer's later bytes are left as they are
  constexpr size_t kWritten = 10;
  RequestPayload message;
  WriteHead(message, operation, hole);
  message.PutRef(6, ItemRef::InBag(toolCell, 1));
  SendBufferWriter(g_shared.requests).PutBytes(0, message.Data(), kWritten);
}

void CEquipEmbroider::RequestReEmbroider(int hole) {
  if (!CanRequest(hole)) return;
  const int material = FirstMaterialCell(kEmbroideryMaterial, kMsgNoEmbroideryMaterial);
  if (material < 0) return;
  const int clearTool = FirstMaterialCell(kClearTool, kMsgNoClearTool);
  if (clearTool < 0) return;
  // The result of an earlier hole is forgotten: it must not show under this one.
  ResetPending();
  m_dialog.pending.hole = hole;
  // 6..9 ItemRef of the embroidery material | 10..13 ItemRef of the clear tool
  RequestPayload payload;
  WriteHead(payload, kOpReEmbroider, hole);
  payload.PutRef(6, ItemRef::InBag(material, 1));
  payload.PutRef(10, ItemRef::InBag(clearTool, 1));
  SendRequest(*this, kServiceEmbroider, payload);
}

void CEquipEmbroider::RequestKeepResult(int choice) {
  if (m_dialog.fashionCell.Cell() < 0 || !HoleInRange(m_dialog.pending.hole)) return;
  // 6 u8 decision: 2 for the script's choice 1, else 1
  RequestPayload payload;
  WriteHead(payload, kOpKeepResult, m_dialog.pending.hole);
  payload.Put8(6, choice == 1 ? 2 : 1);
  SendRequest(*this, kServiceEmbroider, payload);
}

void CEquipEmbroider::FireEmpty(int id) { FireWithoutValues(g_shared.quorel, id); }

// --- Item tests.

namespace embroider {

int SubtypeOf(int kind) { return kind >= 0 && kind < kMaterialKinds ? kSubtypes[kind] : 0; }

int32_t DisplayItemOf(int attribute) {
  for (const auto& row : AttrDisplayTable)
    if (row.attribute == attribute) return row.displayItem;
  return 0;
}

bool IsFashion(IItemObject* item) {
  if (g_shared.tessen == nullptr || item == nullptr || item->GetKind() != kKindEquipment)
    return false;
  return TemplateOf(item).EquipSort() == kSortFashion;
}

bool IsBound(IItemObject* item) {
  const ItemStateView state = StateOf(item);
  return state.Present() && state.BoundFlag() != 0;
}

int GetTimeState(IItemObject* item) {
  const ItemTemplateView tpl = TemplateOf(item);
  const ItemStateView state = StateOf(item);
  if (!tpl.Present() || !state.Present()) return kNoTime;
  if (!tpl.TimeLimited()) return kUnlimited;
  return state.EquipSecondsLeft() > 0 ? kTimeLeft : kExpired;
}

const char* FormatRemainingTime(IItemObject* item) {
  static char text[128];
  if (GetTimeState(item) != kTimeLeft) return nullptr;
  const int s = StateOf(item).EquipSecondsLeft();
  // Each unit rounds up (without passing the int range); exactly one minute shows as seconds.
  const auto roundUp = [s](int unit) { return s / unit + (s % unit != 0 ? 1 : 0); };
  text[0] = '\0';
  if (s >= 86400)
    FormatText(text, sizeof text, DaysFormat(), roundUp(86400));
  else if (s >= 3600)
    FormatText(text, sizeof text, HoursFormat(), roundUp(3600));
  else if (s > 60)
    FormatText(text, sizeof text, MinutesFormat(), roundUp(60));
  else
    FormatText(text, sizeof text, SecondsFormat(), s);
  return text;
}

int GetFashionValue(IItemObject* item) {
  return IsFashion(item) ? TemplateOf(item).FashionValue() : -1;
}

bool ReadHoles(IItemObject* item, HoleInfo (&holes)[kHoles]) {
  if (!IsFashion(item)) return false;
  const ItemStateView state = StateOf(item);
  if (!state.Present()) return false;
  for (HoleInfo& h : holes) h = HoleInfo();
  const int n = state.Bytes().S8(ItemStateAt::kHoleCount);
  for (int i = 0; i < n && i < kHoles; ++i) {
    const HoleRecord entry = HoleEntry(state.Bytes(), i);
    const int hole = entry.Hole();
    if (!HoleInRange(hole)) break;
    holes[hole].state = entry.State();
    holes[hole].attribute = entry.Attribute();
    holes[hole].value = entry.Value();
  }
  return true;
}

bool CollectMaterials(int kind, Materials* out, bool acceptExpired) {
  if (out == nullptr) return false;
  *out = Materials();
  if (kind < 0 || kind >= kMaterialKinds || g_shared.tessen == nullptr) return false;
  IItemContainer* bag = g_shared.tessen->GetContainer(kContainerBag);
  if (bag == nullptr) return false;
  const int cells = bag->CellCount();
  for (int c = 0; c < cells; ++c) {
    IItemObject* item = bag->GetItem(c);
    if (!IsMaterialOf(item, kSubtypes[kind])) continue;
    const ItemStateView state = StateOf(item);
    if (!acceptExpired && state.MaterialTimed() && state.MaterialSecondsLeft() <= 0) continue;
    MaterialSide& side = state.BoundFlag() != 0 ? out->bound : out->unbound;
    if (side.items++ == 0) side.firstCell = state.BagCell();
    side.total += state.StackCount();
  }
  return true;
}

bool IsEmbroideryTool(IItemObject* item, int toolKind) {
  if (toolKind != kClearTool && toolKind != kCutTool && toolKind != kRubbingItem) return false;
  return IsMaterialOf(item, kSubtypes[toolKind]);
}

bool ReadRubbingAttribute(IItemObject* item, int* attribute, int* value) {
  const ItemStateView state = StateOf(item);
  if (!state.Present()) return false;
  const int carried = state.Bytes().S8(ItemStateAt::kRubAttribute);
  if (DisplayItemOf(carried) == 0) return false;
  if (attribute != nullptr) *attribute = carried;
  if (value != nullptr) *value = state.Bytes().S32(ItemStateAt::kRubValue);
  return true;
}

}  // namespace embroider

}  // namespace gearloom
