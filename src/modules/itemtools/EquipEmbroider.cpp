// The embroidery dialog: start-up, its event handlers, hooks and script functions, the
// placements and tools, its cells and locks, and the animation over the material cells. The
// item tests are in EquipEmbroiderItems.cpp, the server operations in EquipEmbroiderRequests.cpp.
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

// Holds the hosts, the animation image and the animation's clock for the whole process. The hooks
// and script functions read it directly, and because the clock lives here and not in the dialog,
// both animated cells step by the same time.
Shared g_shared;

namespace {

const char* ImagePath() { return GL_STORED("Res\\UIRes\\ExEquipDlg\\embroidanim.gsa"); }

// The material counts drawn over cells 4 and 5: white, red when there is none.
constexpr uint32_t kCountColour = 0xFFFFFFFFu;
constexpr uint32_t kNoneLeftColour = 0xFFFF0000u;
constexpr int kAnimFrameFlags = 16;
// DrawCell takes the steps, so this is the shortest time between two frames; slower drawing slows
// the animation.
constexpr uint32_t kAnimStepMs = 20;  // one step of both animations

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
// The tool number is the index into the names, so the numbering of the tools and the order of the
// names must stay in step. A number outside 0 to 2 gives null.
const char* CursorOf(int tool) {
  return tool >= 0 && tool < 3 ? EmbroiderCursorNames()[tool] : nullptr;
}

// The two ints an item event's parameter points to: container and cell.
struct CellPair {
  int container;
  int cell;
};
// The parameter is an address in integer form. A null one returns false and leaves the output
// untouched; otherwise eight bytes are read, the container at 0 and the cell at 4.
bool ReadCellPair(Param p, CellPair* out) {
  const ByteView v(reinterpret_cast<const void*>(p), 8);
  if (!v.Present()) return false;
  out->container = v.S32(0);
  out->cell = v.S32(4);
  return true;
}

// Declared here because the tables below need the addresses before the definitions, which follow
// the event handlers.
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
// One template body serves the seven script functions that pass a single integer to a request; the
// request member is the template argument.
template <void (CEquipEmbroider::*Request)(int)>
int IntRequest(lua_State* L);

}  // namespace

// ---- Tables ----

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

// The pointers filled here can still be null later on, so the handlers test the hosts they need
// before acting.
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

// The state and draw hooks are registered for the grid. The drop and use hooks are registered with
// 0 and compare the containers themselves.
const HookRegistration kHooks[] = {
    {kHookCellDrop, &OnEmbroiderCellDrop, 0},
    {kHookCellUse, &OnEmbroiderCellUse, 0},
    {kHookCellClick, &DefaultUIHook, 0},
    {kHookCellStateQuery, &OnEmbroiderCellState, kGrid},
    {kHookCellDraw, &OnEmbroiderCellDraw, kGrid},
    {kHookCursorQuery, &OnEmbroiderCursor, 0},
    {kHookMessageBoxClosed, &OnEmbroiderBoxClosed, 0},
};

// Turns the identifier into the string the scripts call, so renaming an identifier here renames
// the script function too. Entries served by IntRequest have a script name but no C++ function of
// that name.
#define GEARLOOM_STORED_NAME(name) [] { return GL_STORED(#name); }
// The names do not all match the requests behind them: lua_EquipEmbroider_ConfirmReEmbroider runs
// RequestKeepResult.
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

// Made on the first call and used for both start and stop, so what is undone at the stop comes
// from the same tables as what was set up.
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

// ---- Handlers ----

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
  // The mode alone does not tell whether there is work to do. A script can close the mode through
  // SetMode, which releases no lock, so the two locked cells are tested as well.
  const bool open = m_dialog.mode != kClosed;
  if (!open && m_dialog.fashionCell.Cell() < 0 && m_dialog.secondCell.Cell() < 0) return;
  for (int cell = kCellFashion; cell <= kCellBoundMarker; ++cell) ClearDisplayCell(cell);
  ReleaseFashion();
  ReleaseSecond();
  // Left out when the dialog was not open, so a state this dialog is not showing for is not ended
  // here.
  if (open) ToggleStatus(0);
  // Comes last, because the releases above need the cell numbers held in m_dialog.
  m_dialog = Dialog();
}

int CEquipEmbroider::OnNpcServiceChosen(const ModuleEvent& e) {
  // The range test guards the subtraction below, which turns a service into a mode: kServiceSplit
  // gives mode 0 and the service after it mode 1. Services and modes must therefore keep the same
  // order.
  if (e.p2 < kServiceSplit || e.p2 > kServiceEmbroider) return 0;
  m_dialog.mode = static_cast<int>(e.p2 - kServiceSplit);
  FireUIEvent(g_shared.quorel, kEventOpen, "%d,%d", m_dialog.mode, 1);
  return 1;
}

// Every reply goes on to the other modules, this module's own included.
int CEquipEmbroider::OnServiceReply(const ModuleEvent& e) {
  // Handles the replies from kOpSplit to kOpKeepResult. A non-zero result is a message id and ends
  // the handling; a success shows its own message where there is one, brings the cells up to date
  // and tells the scripts.
  const ServerReply reply = ServerReply::Of(e);
  IQuorel* ui = g_shared.quorel;
  if (!reply.Present() || g_shared.oblen == nullptr || ui == nullptr || g_shared.tip == nullptr)
    return 0;
  const int op = reply.Operation();
  if (op < kOpSplit || op > kOpKeepResult) return 0;
  if (reply.Result() != 0) {
    // The hole of a failed re-embroider is forgotten, so no keep-or-drop can follow it.
    if (op == kOpReEmbroider) m_dialog.pending.hole = -1;
    // A failed rubbing shows no message here.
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
        // The same event PlaceForSplit fires with a value, a time and a text; -1, -1 and an empty
        // text tell the scripts that no fashion is placed.
        ui->FireUIEvent(kEventSplit, "%d,%d,'%s'", -1, -1, "");
      }
      break;
    case kOpOpenHole:
      ShowMessage(g_shared.oblen, kMsgHoleOpened);
      // Run before the event, so the grid already shows the new holes when the scripts react.
      RefreshFashion();
      ui->FireUIEvent(kEventOpenHole, "%d", 1);
      break;
    case kOpEmbroider:
      ShowMessage(g_shared.oblen, kMsgEmbroidered);
      RefreshFashion();
      // Frame 0 starts the animation over the material cell and -1 keeps the other cell still. A
      // re-embroidery starts both.
      m_dialog.cell4Frame = 0;
      m_dialog.cell5Frame = -1;
      ui->FireUIEvent(kEventEmbroider, "%d", 1);
      break;
    case kOpClearHole:
    case kOpCutHole:
      ShowMessage(g_shared.oblen, op == kOpClearHole ? kMsgHoleCleared : kMsgHoleCut);
      // The tool's bag cell is unlocked, while the fashion stays placed and locked.
      ReleaseSecond();
      RefreshFashion();
      FireWithoutValues(g_shared.quorel, op == kOpClearHole ? kEventClear : kEventCut);
      break;
    case kOpRub:
      ShowMessage(g_shared.oblen, kMsgRubbed);
      // Opening the dialog sends 1 as the second value; here it is 0. The mode itself is not
      // changed in this handler.
      ui->FireUIEvent(kEventOpen, "%d,%d", kRubbing, 0);
      break;
    case kOpReEmbroider:
      RefreshFashion();
      // The reply supplies the value and the attribute; the hole is not written here. The
      // attribute is a signed byte, so 0xFF reads as -1, which GetPendingResult takes as no
      // result.
      m_dialog.pending.value = reply.Data().U16(ReEmbroiderReplyAt::kValue);
      m_dialog.pending.attr = reply.Data().S8(ReEmbroiderReplyAt::kAttribute);
      m_dialog.cell4Frame = 0;
      m_dialog.cell5Frame = 0;
      ui->FireUIEvent(kEventEmbroider, "%d", 1);
      break;
    case kOpKeepResult:
      ShowMessage(g_shared.oblen, kMsgResultKept);
      RefreshFashion();
      // The kept result is settled, so it must not be offered again.
      ResetPending();
      ui->FireUIEvent(kEventEmbroider, "%d", 1);
      break;
  }
  return 0;
}

// Counts the materials again, as the totals drawn over cells 4 and 5 are stored numbers and would
// otherwise go stale. Outside the embroider mode, or without a fashion, those cells are not in
// use.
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
  // Two numberings meet here: kClearTool, kCutTool and kRubbingItem are item kinds used to find a
  // subtype, while kToolClear, kToolCut and kToolRubbing say which cursor is in hand.
  int tool = kToolNone;
  if (e.p4 == SubtypeOf(kClearTool))
    tool = kToolClear;
  else if (e.p4 == SubtypeOf(kCutTool))
    tool = kToolCut;
  else if (e.p4 == SubtypeOf(kRubbingItem))
    tool = kToolRubbing;
  if (tool == kToolNone) return 0;
  m_toolCursor = tool;
  // Sets the cursor at once; from here on OnEmbroiderCursor answers with the same one for as long
  // as m_toolCursor is set.
  g_shared.quorel->SetCursor(CursorOf(m_toolCursor));
  return 1;
}

// p1 the tool in hand, p3 the target item, p4 the target's {container, cell}.
int CEquipEmbroider::OnItemUsedOnTarget(const ModuleEvent& e) {
  CellPair target{};
  if (!ReadCellPair(e.p4, &target)) return 0;
  IItemObject* tool = reinterpret_cast<IItemObject*>(e.p1);
  IItemObject* item = reinterpret_cast<IItemObject*>(e.p3);
  // A tool works only on a bag item and only while the dialog is closed, so it cannot replace the
  // fashion of an open dialog.
  if (g_shared.oblen == nullptr || g_shared.tessen == nullptr || !StateOf(tool).Present() ||
      !StateOf(item).Present() || target.container != kContainerBag || m_toolCursor == kToolNone ||
      m_dialog.mode != kClosed)
    return 0;
  // A refused target leaves the tool in hand, and the player can try another item without picking
  // it again.
  if (ApplyTool(tool, item) == 0) return 0;
  // The host's item use is ended as well as the module's own state; otherwise the item would stay
  // in use after the dialog has opened.
  g_shared.tessen->CancelItemUse();
  m_toolCursor = kToolNone;
  return 1;
}

int CEquipEmbroider::OnPickCancelled(const ModuleEvent&) {
  m_toolCursor = kToolNone;
  return 0;
}

namespace {

// ---- Hooks ----

int OnEmbroiderCellDrop(void* record, IWidget*) {
  // Only a drop from the bag onto the fashion cell counts. The material cells are filled by the
  // module and take no drops.
  const HookDropRecord drop(record);
  CEquipEmbroider* m = Module();
  if (!drop.valid() || m == nullptr || drop.sourceContainer() != kContainerBag ||
      drop.targetContainer() != kGrid || drop.targetCell() != kCellFashion)
    return 0;
  // A fashion that is refused still returns 1, because PlaceFashion reports whether the mode takes
  // placements, not whether the item was accepted.
  return m->PlaceFashion(drop.sourceCell()) ? 1 : 0;
}

// Using a bag item places it just as a drop does. In a mode without placements this returns 0.
int OnEmbroiderCellUse(void* record, IWidget*) {
  const HookCellRecord use(record);
  CEquipEmbroider* m = Module();
  if (!use.valid() || m == nullptr || use.container() != kContainerBag) return 0;
  return m->PlaceFashion(use.cell()) ? 1 : 0;
}

// Answers only while the dialog is open, since the grid also serves other panels.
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
  // True only with a module present, which is what makes the use of m in the call below valid.
  const bool inHand = m != nullptr && m->ToolCursor() != kToolNone;
  return AnswerCursorQuery(record, g_shared.quorel, inHand,
                           inHand ? CursorOf(m->ToolCursor()) : "");
}

int OnEmbroiderBoxClosed(void* record, IWidget*) {
  CEquipEmbroider* m = Module();
  return m != nullptr ? m->OnBoxClosed(record) : 0;
}

// ---- Script functions ----

// Those that take arguments act only on exactly that many.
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
// Leaves the new table on top of the stack as the function's one result, which is also why the
// fields are set at index -1. The array type fixes the number of fields at three.
void PushFields(lua_State* L, ILuaTable* table, const Field (&fields)[3]) {
  lua_createtable(L, 0, 0);
  for (const Field& f : fields) table->SetField(L, f.key, f.value, -1);
}

// Reads the bag item itself and not the copy in the grid, so the answer reflects the item's
// present state. A wrong argument count becomes hole -1 and, like a missing fashion or host, ends
// in nil.
int lua_EquipEmbroider_GetHoleInfo(lua_State* L) {
  const int hole = Args(L, 1) ? LuaIntArg(L, 1) : -1;
  CEquipEmbroider* m = Module();
  ILuaTable* table = LuaTableOf(g_shared.quorel);
  // Filled by ReadHoles, the last operand of the test below, so it is read only after that call
  // succeeded.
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
  // A mode outside kClosed to kRubbing is dropped without a change.
  if (m != nullptr && mode >= kClosed && mode <= kRubbing) m->SetMode(mode);
  return 0;
}

int lua_EquipEmbroider_Split(lua_State*) {
  if (CEquipEmbroider* m = Module()) m->RequestSplit();
  return 0;
}

// Depends on the table alone, so it answers without a started module or a placed fashion. The
// range test protects the array index.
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
  // For example, lua_EquipEmbroider_CutHole(2) arrives here and calls RequestCutHole(2). The value
  // is not checked at this point and goes to the request as given.
  if (!Args(L, 1)) return 0;
  const int value = LuaIntArg(L, 1);
  if (CEquipEmbroider* m = Module()) (m->*Request)(value);
  return 0;
}

int lua_EquipEmbroider_ReleaseSecond(lua_State*) {
  if (CEquipEmbroider* m = Module()) m->ReleaseSecond();
  return 0;
}

// Pushes the integers 1 and 0, not booleans. In Lua 0 counts as true, so a script has to compare
// the number.
int lua_EquipEmbroider_HasFashion(lua_State* L) {
  CEquipEmbroider* m = Module();
  lua_pushinteger(L, m != nullptr && m->FashionCell() >= 0 ? 1 : 0);
  return 1;
}

int lua_EquipEmbroider_ResetPending(lua_State*) {
  if (CEquipEmbroider* m = Module()) m->ResetPending();
  return 0;
}

// Gives a table only when the hole, the attribute and the value are all set and the fashion is
// still placed. A single -1 among them means there is nothing to decide and gives nil.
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
  // Looks at whatever the locked cell holds now, since the lock remembers a cell number and not an
  // item. With no cell locked the item is null.
  IItemObject* item = g_shared.tessen != nullptr && lock.Cell() >= 0
                          ? g_shared.tessen->GetItemAt(kContainerBag, lock.Cell())
                          : nullptr;
  lua_pushinteger(L, IsBound(item) ? 1 : 0);
  return 1;
}

int lua_EquipEmbroider_IsSecondBound(lua_State* L) {
  CEquipEmbroider* m = Module();
  // The comma pushes 0 first and then returns 1, the number of results.
  if (m == nullptr) return lua_pushinteger(L, 0), 1;
  return PushBoundOf(L, m->DialogState().secondCell);
}

int lua_EquipEmbroider_IsFashionBound(lua_State* L) {
  CEquipEmbroider* m = Module();
  if (m == nullptr) return lua_pushinteger(L, 0), 1;
  return PushBoundOf(L, m->DialogState().fashionCell);
}

}  // namespace

// ---- Placements and tools ----

bool CEquipEmbroider::PlaceFashion(int bagCell) {
  // True means that the mode accepts placements, even if the item itself was refused with a
  // message. The closed mode and the three tool modes return false; a tool mode gets its fashion
  // from EnterToolMode.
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

void CEquipEmbroider::PlaceForSplit(int bagCell) {
  IItemObject* item = PlaceableItem(bagCell);
  int time = kNoTime;
  if (item == nullptr || !PlaceableFashion(item, kMsgSplitNotFashion, kMsgSplitExpired, &time))
    return;
  // Every refusal comes before ShowFashion, which releases the previous fashion; a refused item
  // therefore leaves the earlier one placed and locked.
  if (g_shared.tessen->IsBusy(item) != 0) {
    ShowMessage(g_shared.oblen, kMsgBusy);
    return;
  }
  const bool bound = IsBound(item);
  ClearDisplayCell(kCellBoundMarker);
  ShowFashion(bagCell);
  // The marker shows the player whether the fashion is bound. It is an item made from a display
  // template, not a copy of anything in the bag.
  PutDisplayItem(kCellBoundMarker, bound ? kShowBound : kShowUnbound, 1);
  // A text exists only for a fashion with time left. The null pointer of the other cases must
  // become an empty string, because the event's format has a %s.
  const char* text = time == kTimeLeft ? FormatRemainingTime(item) : nullptr;
  g_shared.quorel->FireUIEvent(kEventSplit, "%d,%d,'%s'", GetFashionValue(item), time,
                               text != nullptr ? text : "");
}

// ShowFashion has to run before RefreshHoles, which finds the fashion through the locked cell and
// does nothing while that is negative.
void CEquipEmbroider::PlaceForOpen(int bagCell) {
  IItemObject* item = PlaceableItem(bagCell);
  int time = kNoTime;
  if (item == nullptr || !PlaceableFashion(item, kMsgOpenNotFashion, kMsgOpenExpired, &time))
    return;
  ShowFashion(bagCell);
  RefreshHoles();
  g_shared.quorel->FireUIEvent(kEventOpenHole, "%d", 1);
}

// Besides the holes this mode shows the two material cells. OnInventoryChanged repeats those two
// calls whenever the bag changes.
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
  // The locations come from the items' own state records, which the caller has already found
  // present.
  const int fashionBagCell = StateOf(target).BagCell();
  const int toolBagCell = StateOf(tool).BagCell();
  int time = kNoTime;
  switch (m_toolCursor) {
    case kToolClear:
      if (!IsEmbroideryTool(tool, kClearTool) ||
          !PlaceableFashion(target, kMsgClearNotFashion, kMsgClearExpired, &time))
        return 0;
      EnterToolMode(kClear, fashionBagCell, toolBagCell);
      return 1;
    case kToolCut:
      // An expired fashion may still be cut.
      if (!IsEmbroideryTool(tool, kCutTool)) return 0;
      // The message is shown first and the comma then yields 0, so the tool stays in hand.
      if (!IsFashion(target)) return ShowMessage(g_shared.oblen, kMsgCutNotFashion), 0;
      EnterToolMode(kCut, fashionBagCell, toolBagCell);
      return 1;
    case kToolRubbing: {
      if (!IsEmbroideryTool(tool, kRubbingItem) ||
          !PlaceableFashion(target, kMsgRubNotFashion, kMsgRubExpired, &time))
        return 0;
      int attribute = -1, value = -1;
      // Only an attribute that can be read is compared with those on the fashion. If it cannot be
      // read the dialog still opens.
      if (!ReadRubbingAttribute(tool, &attribute, &value)) {
        // Both are set again, as a failed read may have changed one of them; the scripts then
        // receive -1, -1.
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
  // Set before the event, which carries the mode to the scripts. The cells are filled only after
  // that.
  m_dialog.mode = toolMode;
  FireUIEvent(g_shared.quorel, kEventOpen, "%d,%d", m_dialog.mode, 1);
  ShowFashion(fashionBagCell);
  // The lock releases the cell of a tool applied before this one.
  LockSecondCell(toolBagCell);
  // Rubbing shows the item in use in the material cell; the clear and cut modes put nothing there.
  if (toolMode == kRubbing) PutDisplayCopy(kCellMaterial, toolBagCell);
  RefreshHoles();
  if (g_shared.quorel == nullptr) return;
  if (toolMode == kClear) FireWithoutValues(g_shared.quorel, kEventClear);
  if (toolMode == kCut) FireWithoutValues(g_shared.quorel, kEventCut);
  if (toolMode == kRubbing) g_shared.quorel->FireUIEvent(kEventRubbing, "%d,%d", attribute, value);
}

// ---- Cells and locks ----

IItemContainer* CEquipEmbroider::Grid() const { return ContainerOf(g_shared.tessen, kGrid); }

IItemContainer* CEquipEmbroider::Bag() const { return ContainerOf(g_shared.tessen, kContainerBag); }

// The real item in the bag, not the grid's copy. Null while no fashion cell is locked or when the
// bag cannot be reached.
IItemObject* CEquipEmbroider::FashionItem() const {
  IItemContainer* bag = Bag();
  return bag != nullptr && m_dialog.fashionCell.Cell() >= 0
             ? bag->GetItem(m_dialog.fashionCell.Cell())
             : nullptr;
}

// An empty bag cell locks nothing and leaves the lock as it was. The lock is given the whole stack
// count.
void CEquipEmbroider::LockCell(BagCellLock& lock, int bagCell) {
  IItemContainer* bag = Bag();
  IItemObject* item = ItemIn(bag, bagCell);
  if (item != nullptr) lock.Lock(bag, bagCell, item->GetProp(kPropStackCount));
}

// The cell locked is unlocked whatever it holds now: the item may have moved since. A kept
// re-embroider result belongs to the fashion and goes with it.
void CEquipEmbroider::ReleaseFashion() {
  // Without the item host there is no bag to unlock the cell in, but the pending result is dropped
  // all the same.
  if (g_shared.tessen != nullptr) m_dialog.fashionCell.Release(Bag());
  ResetPending();
}

void CEquipEmbroider::ReleaseSecond() {
  if (g_shared.tessen != nullptr) m_dialog.secondCell.Release(Bag());
}

// Scripts can pass any number here, so the cell is checked against the grid's own size.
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
  // The cell is emptied even if the item could not be created, so it never goes on showing what it
  // held before.
  grid->ClearCell(gridCell);
  if (item != nullptr) grid->PutItem(gridCell, item, count);
}

// The fashion of a bag cell in grid cell 0, its bag cell locked in place of the one before.
void CEquipEmbroider::ShowFashion(int bagCell) {
  // The old lock is released before the new one is taken. Placing the same bag cell again
  // therefore unlocks it and then locks it anew, and a pending re-embroider result is dropped on
  // the way.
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

// Points the view of the copy in cell 0 back at the fashion's bag cell. Without a placed fashion
// or a copy there is nothing to link.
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
  // Reading comes before clearing, so holes that cannot be read leave the cells as they were.
  if (!ReadHoles(FashionItem(), holes)) return;
  for (int i = 0; i < kHoles; ++i) ClearDisplayCell(kCellFirstHole + i);
  for (int i = 0; i < kHoles; ++i) {
    // A hole gets an item only if it is embroidered and its attribute has a display item. With
    // just hole 1 embroidered, kCellFirstHole + 1 is filled and the other hole cells stay empty.
    const int32_t shown = DisplayItemOf(holes[i].attribute);
    if (holes[i].state == kHoleEmbroidered && shown != 0)
      PutDisplayItem(kCellFirstHole + i, shown, 1);
  }
}

void CEquipEmbroider::ShowMaterialCell(int gridCell, int kind, int32_t displayItem) {
  IItemContainer* grid = Grid();
  if (grid == nullptr) return;
  Materials found;
  // A negative kind or a failed collection counts as none.
  const int total = kind >= 0 && CollectMaterials(kind, &found, true) ? found.Total() : 0;
  grid->ClearCell(gridCell);
  // With no material left the icon is still put in the cell, with a count of 1. The stored total
  // stays 0, and from it DrawCell writes a red 0 over the icon.
  PutDisplayItem(gridCell, displayItem, total != 0 ? total : 1);
  if (kind == kEmbroideryMaterial) m_dialog.embroideryMaterialTotal = total;
  if (kind == kClearTool) m_dialog.clearToolTotal = total;
}

// Closing drops the pending result and the kept open-hole request, but it releases no lock,
// empties no cell and fires no event; the scripts have separate functions for the locks and cells.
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

// Only exactly 1 asks to enter the embroidery state; any other number leaves it. Entering also
// depends on TestState giving a non-zero answer.
void CEquipEmbroider::ToggleStatus(int on) {
  IStateComponent* states = LocalPlayerStates(g_shared.actors);
  if (states == nullptr) return;
  if (on != 1) {
    states->LeaveState(kEmbroideryState);
  } else if (states->TestState(kEmbroideryState) != 0) {
    states->EnterState(kEmbroideryState, 0, 0, 0, 0);
  }
}

// ---- The animation over cells 4 and 5 ----

int CEquipEmbroider::DrawCell(const HookDrawRecord& record) {
  const int cell = record.cell();
  // Returning 0 leaves the cell to others. Only the two material cells are drawn here, and only in
  // the embroider mode with a fashion placed.
  if (g_shared.tessen == nullptr || g_shared.animImage == nullptr || record.container() != kGrid ||
      (cell != kCellMaterial && cell != kCellClearTool) || m_dialog.fashionCell.Cell() < 0 ||
      m_dialog.mode != kEmbroider)
    return 0;
  IItemObject* item = g_shared.tessen->GetItemAt(record.container(), cell);
  if (item == nullptr) return 0;
  if (IItem* view = item->GetView()) view->DrawItem(record.data(), 0, 0, 0, 0, 0, 0, 0);
  // The stored total is drawn and not the item's own count, which is 1 when nothing is left.
  const int count =
      cell == kCellMaterial ? m_dialog.embroideryMaterialTotal : m_dialog.clearToolTotal;
  g_shared.tessen->DrawCount(record.data(), count, count != 0 ? kCountColour : kNoneLeftColour, 0);

  Shared& w = g_shared;
  // The frame count and the starting time are taken at the first draw of the process and not again
  // when a dialog reopens.
  const bool first = !w.drawnOnce;
  if (first) {
    w.drawnOnce = true;
    w.animFrameCount = g_shared.animImage->FrameCount();
    w.lastStepTime = platform::TickCount();
  }
  // Ends a finished animation. With 12 frames the last one drawn is 11; the step to 12 turns into
  // -1 here, before anything is drawn with it. Both counters are checked, whichever cell is being
  // drawn.
  if (m_dialog.cell4Frame >= w.animFrameCount) m_dialog.cell4Frame = -1;
  if (m_dialog.cell5Frame >= w.animFrameCount) m_dialog.cell5Frame = -1;
  // Moves the image up and left by half a cell, which centres an image twice the cell's size. A
  // cell at x 100 and 40 wide has its middle at 120; an 80 wide image drawn from 80 has it there
  // too.
  const int x = record.x() - record.width() / 2;
  const int y = record.y() - record.height() / 2;
  const int frame = cell == kCellMaterial ? m_dialog.cell4Frame : m_dialog.cell5Frame;
  if (frame != -1) g_shared.animImage->DrawFrameEx(x, y, frame, kAnimFrameFlags, -1);

  // Counted on the unsigned clock.
  const uint32_t now = platform::TickCount();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF6 to 0x0000000A
  // it is 20, enough for a step.
  if (now - w.lastStepTime < kAnimStepMs) return 1;
  // One step moves both counters, and the shared time then keeps the other cell's draw from
  // stepping again within 20 ms. A draw that comes 100 ms late still advances by one frame only.
  if (m_dialog.cell4Frame != -1) ++m_dialog.cell4Frame;
  if (m_dialog.cell5Frame != -1) ++m_dialog.cell5Frame;
  w.lastStepTime = now;
  return 1;
}

}  // namespace gearloom
