// The stone split tool: start-up, arming, the use on an equipment that opens the dialog with
// its stones, the selection and its frame, cost and lost-stone answers, the request through
// the safety-lock check and the reply.
#include "modules/gems/StoneSplit.h"

#include <lua.hpp>

#include "common/ConfigTables.h"
#include "common/Descramble.h"
#include "common/HostCalls.h"
#include "common/HostNames.h"
#include "common/ItemDisplay.h"
#include "common/ItemRecords.h"
#include "common/LuaArgs.h"
#include "common/Requests.h"
#include "common/UIHooks.h"
#include "gearloom/modules/IEquipBeset.h"
#include "modules/gems/GemsGrid.h"

namespace gearloom {

namespace stonesplit {

ModuleWide& Shared() {
  static ModuleWide shared;
  return shared;
}

}  // namespace stonesplit

using namespace stonesplit;

namespace {

constexpr size_t kTooltipChars = 4095;

// Hooks and script functions reach the module only while it is started.
CStoneSplit* Module() { return CStoneSplit::Active(); }

CStoneSplit* OpenModule() {
  CStoneSplit* m = Module();
  return m != nullptr && m->open ? m : nullptr;
}

bool Armed() {
  CStoneSplit* m = Module();
  return m != nullptr && m->armed;
}

IVarrow* Varrow() { return VarrowOf(Shared().tessen); }
IItemContainer* Grid() { return gems::WorkGrid(Shared().tessen); }
IItemObject* GridItem(int cell) { return gems::WorkGridItem(Shared().tessen, cell); }

bool IsSplitTool(IItemObject* item) {
  const ItemTemplateView tpl(item->GetTemplate());
  return tpl.Present() && tpl.Subtype() == kSubtypeStoneSplitTool;
}

void ShowTip(const char* text) { gems::ShowTipOf(Shared().tip, text); }

const HookRegistration kHooks[] = {
    {kHookCellStateQuery, &CStoneSplit::OnStoneSplitCellState, kContainerWorkGrid},
    {kHookCellDraw, &CStoneSplit::OnStoneSplitCellDraw, kContainerWorkGrid},
    {kHookCellTooltip, &CStoneSplit::OnStoneSplitTooltip, 0},
    {kHookCursorQuery, &CStoneSplit::OnStoneSplitCursor, 0},
    {kHookCell14, &CStoneSplit::OnStoneSplitCellHook14, 0},
    {kHookCellMouseEnter, &CStoneSplit::OnStoneSplitMouseEnter, 0},
};

const ScriptFunction kFunctions[] = {
    {[] { return GL_STORED("lua_StoneSplit_SetOpen"); }, &CStoneSplit::lua_SplitSetOpen},
    {[] { return GL_STORED("lua_StoneSplit_SelectCell"); }, &CStoneSplit::lua_SplitSelectCell},
    {[] { return GL_STORED("lua_StoneSplit_DoSplit"); }, &CStoneSplit::lua_SplitDoSplit},
    {[] { return GL_STORED("lua_StoneSplit_EndItemUse"); }, &CStoneSplit::lua_SplitEndItemUse},
    {[] { return "IsDisappearStone"; }, &CStoneSplit::IsDisappearStone},
    {[] { return "lua_SplitGetCost"; }, &CStoneSplit::lua_SplitGetCost},
};

template <class F>
void WithStartup(CStoneSplit& m, F&& run) {
  ModuleWide& w = Shared();
  const HostLookup hosts[] = {
      HostLookup::Stored(&hostname::StoredQuorel, &w.quorel, kLineHosts),
      HostLookup::Stored(&hostname::RequestBufferHost, &w.requestBuffer, kLineHosts),
      HostLookup::Stored(&hostname::StoredTessen, &w.tessen, kLineHosts),
      HostLookup::Stored(&hostname::TipHost, &w.tip),
      HostLookup::Stored(&hostname::ActorHost, &w.actors, kLineHosts),
      HostLookup::Stored(&hostname::StoredOblen, &w.oblen, kLineHosts),
      HostLookup::Stored(&hostname::RenderHost, &w.render, kLineHosts),
      HostLookup::Stored(&hostname::StoredWardel, &w.wardel),
      HostLookup::Stored(&hostname::StoredCadrix, &w.cadrix),
  };
  const ImageSlot images[] = {
      {[] { return GL_STORED("Res\\UIRes\\ExEquipDlg\\stonesplitframe.gsa"); }, &m.frameImage},
  };
  ModuleStartup startup(kSourcePath, HostCheck::kSoft);
  startup.Hosts(hosts).Quorel(&w.quorel).Hooks(kHooks).Functions(kFunctions);
  startup.Images(&w.render, images);
  run(startup);
}

}  // namespace

const EventMapEntry<CStoneSplit> CStoneSplit::kEventMap[] = {
    {ModuleStart, &CStoneSplit::OnModuleStart},
    {ModuleStop, &CStoneSplit::OnModuleStop},
    {ServiceReply, &CStoneSplit::OnServiceReply},
    {MouseMoved, &CStoneSplit::OnMouseMoved},
    {ItemPicked, &CStoneSplit::OnItemPicked},
    {ItemUsedOnTarget, &CStoneSplit::OnItemUsedOnTarget},
    {PickCancelled, &CStoneSplit::OnPickCancelled},
    {},
};

// ---------------------------------------------------------------------------------------------
// Start-up, shut-down and events

int CStoneSplit::OnModuleStart(const ModuleEvent&) {
  WithStartup(*this, [this](const ModuleStartup& s) { StartModule(*this, GetKernel(), s); });
  return 0;
}

int CStoneSplit::OnModuleStop(const ModuleEvent&) {
  WithStartup(*this, [this](const ModuleStartup& s) { StopModule(*this, s); });
  return 0;
}

int CStoneSplit::OnServiceReply(const ModuleEvent& e) {
  const ServerReply reply = ServerReply::Of(e);
  if (!reply.Present() || reply.Operation() != kOperation) return 0;
  ShowMessage(Shared().oblen, reply.Result() != 0 ? reply.Result() : kMsgSplit);
  // Container 7 may be another panel's by now.
  Reset(open);
  return 1;
}

int CStoneSplit::OnMouseMoved(const ModuleEvent& e) {
  return KeepCarryCursor(Shared().mouseOrigin, Shared().quorel, armed, e);
}

int CStoneSplit::OnItemPicked(const ModuleEvent& e) {
  ItemLocation at;
  if (e.p1 == 0 || !ItemLocation::Read(e.p2, &at)) return 0;
  if (armed) {
    armed = false;  // picking anything while armed disarms
    return 0;
  }
  IItemObject* item = ContainerItem(Varrow(), at.container, at.cell);
  if (item == nullptr || !ItemTakeable(item) || at.container != kContainerBag ||
      item->GetKind() != kKindConsumable || !IsSplitTool(item))
    return 0;
  toolContainer = kContainerBag;
  toolCell = at.cell;
  armed = true;
  if (IQuorel* quorel = Shared().quorel) quorel->SetCursor(CarryCursor());
  return 1;
}

int CStoneSplit::OnItemUsedOnTarget(const ModuleEvent& e) {
  ItemLocation at;
  if (!ItemLocation::Read(e.p4, &at) || e.p1 == 0 || e.p3 == 0) return 0;
  auto* hand = reinterpret_cast<IItemObject*>(e.p1);
  auto* target = reinterpret_cast<IItemObject*>(e.p3);
  if (!IsSplitTool(hand) || !armed) return 0;
  ModuleWide& w = Shared();
  if (w.quorel != nullptr) w.quorel->RestoreCursor();
  if (at.container != kContainerBag && at.container != kContainerWorn) return 0;
  if (target->GetKind() != kKindEquipment || target->GetState() == nullptr) {
    ShowTip(GL_STORED("Use the split tool on an equipment."));
    return 0;
  }
  IModuleManager* owner = GetOwner();
  auto* beset = owner != nullptr
                    ? dynamic_cast<IEquipBeset*>(owner->FindModule(GL_STORED("EquipBeset")))
                    : nullptr;
  if (beset != nullptr && beset->IsOpen()) {
    ShowTip(GL_STORED("Close the socketing panel first."));
    return 0;
  }
  IItem* view = target->GetView();
  IItemContainer* grid = Grid();
  ShowStones(grid, view != nullptr ? view->GetEquipRecord() : nullptr, at.container, at.cell);
  return 0;
}

int CStoneSplit::OnPickCancelled(const ModuleEvent&) {
  armed = false;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The dialog

void CStoneSplit::ShowStones(IItemContainer* grid, const uint8_t* equipRecord, int container,
                             int cell) {
  // Each opening starts from an empty grid and a fresh location, so nothing of an earlier
  // equipment is shown or split.
  if (grid != nullptr) grid->ClearAll();
  equipContainer = equipCell = selectedCell = -1;
  const EquipRecordView record(equipRecord);
  const int entries = record.SocketCount();
  if (grid == nullptr || !record.Present() || entries <= 0) {
    OpenDialog(0, 0);
    return;
  }
  int filled = 0;
  for (int i = 0; i < entries; ++i) {
    const SocketEntryView entry = record.Socket(i);
    if (entry.Present() && entry.GemTemplateId() != 0) ++filled;
  }
  OpenDialog(entries, filled);
  ITessen* tessen = Shared().tessen;
  for (int i = 0; i < entries && tessen != nullptr; ++i) {
    const SocketEntryView entry = record.Socket(i);
    if (!entry.Present()) break;
    const int hole = entry.Hole();
    if (hole < 0 || hole >= kStoneCells || entry.GemTemplateId() == 0) continue;
    if (IItemObject* stone = tessen->CreateItem(kKindCard, entry.GemTemplateId()))
      grid->PutItem(hole, stone, 1);
  }
  equipContainer = container;
  equipCell = cell;
  RefreshSelection();
}

void CStoneSplit::OpenDialog(int entries, int filled) {
  if (IQuorel* quorel = Shared().quorel) {
    quorel->FireUIEvent(kEventOpenDialog, GL_STORED("%d, %d, %d"), 1, entries, filled);
    open = true;
  }
  armed = false;
}

IItem* CStoneSplit::SelectedView() {
  return selectedCell != -1 ? gems::WorkGridView(Shared().tessen, selectedCell) : nullptr;
}

void CStoneSplit::RefreshSelection() {
  IQuorel* quorel = Shared().quorel;
  if (quorel == nullptr || !open) return;
  quorel->FireUIEvent(kEventUpdateDialog, OneIntFormat(), SelectedView() != nullptr ? 1 : 0);
}

void CStoneSplit::Reset(bool clearGrid) {
  if (clearGrid)
    if (IItemContainer* grid = Grid()) grid->ClearAll();
  open = armed = false;
  equipContainer = equipCell = selectedCell = toolContainer = toolCell = -1;
}

int CStoneSplit::GetSelectedStoneLevel() {
  IItem* view = SelectedView();
  IItemObject* stone = view != nullptr ? view->GetItemObject() : nullptr;
  if (stone == nullptr || stone->GetKind() != kKindCard) return -1;
  const ItemTemplateView tpl(stone->GetTemplate());
  return tpl.Present() ? tpl.Level() : -1;
}

bool CStoneSplit::IsSelectedStoneLost() {
  IItem* view = SelectedView();
  IItemObject* stone = view != nullptr ? view->GetItemObject() : nullptr;
  const ItemTemplateView tpl(stone != nullptr ? stone->GetTemplate() : nullptr);
  return tpl.Present() && tpl.Class() != 0;
}

void CStoneSplit::SendStoneSplitRequest() {
  ModuleWide& w = Shared();
  if (selectedCell == -1) LogCheckFailure(GetKernel(), kSourcePath, kLineNoSelection);
  // Only a stone the dialog shows is split.
  if (SelectedView() == nullptr) return;
  if (toolContainer == -1) {
    ShowTip(GL_STORED("You have no split tool."));
    return;
  }
  ByteWriter out = SendBufferWriter(w.requestBuffer);
  if (!out.Has(0, kRequestBytes) || w.tessen == nullptr) return;
  out.Put8(0, kOperation);
  ItemRef::Make(w.tessen->GetContainerCode(equipContainer), equipCell, 1).WriteTo(out, 1);
  ItemRef::Make(w.tessen->GetContainerCode(toolContainer), toolCell, 1).WriteTo(out, 5);
  out.Put8(9, static_cast<uint8_t>(selectedCell));
  out.Put8(10, 0);
  SendWithLock(w.wardel, w.requestBuffer, kLockOperation, kMessageType, kLockValue);
}

// ---------------------------------------------------------------------------------------------
// Hooks

int CStoneSplit::OnStoneSplitCellState(void* record, IWidget*) {
  if (OpenModule() == nullptr) return 0;
  return AnswerCellState(record, kContainerWorkGrid, CellStateAnswer{});
}

int CStoneSplit::OnStoneSplitCellDraw(void* record, IWidget*) {
  const HookDrawRecord r(record);
  CStoneSplit* self = OpenModule();
  if (!r.valid() || self == nullptr || r.container() != kContainerWorkGrid) return 0;
  IItemObject* item = GridItem(r.cell());
  IItem* view = item != nullptr ? item->GetView() : nullptr;
  if (view != nullptr) view->DrawItem(record, 0, 0, 0, 0, 0, 0, 0);
  IImage* frame = self->frameImage;
  if (r.cell() == self->selectedCell && frame != nullptr) {
    // The host's rectangle may hold any 32-bit values: the sums are made in 64 bits and the
    // position wraps to 32 as the host's own arithmetic would.
    const int64_t x = int64_t{r.x()} + (int64_t{r.width()} - frame->GetWidth()) / 2 - 1;
    const int64_t y = int64_t{r.y()} + (int64_t{r.height()} - frame->GetHeight()) / 2;
    frame->DrawFrame(static_cast<int32_t>(static_cast<uint32_t>(x)),
                     static_cast<int32_t>(static_cast<uint32_t>(y)), 0);
  }
  return 1;
}

int CStoneSplit::OnStoneSplitTooltip(void* record, IWidget*) {
  const HookCellRecord r(record);
  if (!r.valid() || OpenModule() == nullptr || r.container() != kContainerWorkGrid) return 0;
  IItemObject* item = GridItem(r.cell());
  IItem* view = item != nullptr ? item->GetView() : nullptr;
  if (view != nullptr) AnswerTooltip(record, view->GetTooltip(nullptr, 0, 0), kTooltipChars);
  return 1;
}

int CStoneSplit::OnStoneSplitCursor(void* record, IWidget*) {
  return AnswerCarryCursorQuery(record, Shared().quorel, Armed());
}

int CStoneSplit::OnStoneSplitCellHook14(void* record, IWidget*) {
  return AnswerCarryCell14(record, Shared().quorel, Shared().tessen, Armed());
}

int CStoneSplit::OnStoneSplitMouseEnter(void* record, IWidget*) {
  return AnswerCarryMouseEnter(record, Shared().quorel, Shared().tessen, Armed());
}

// ---------------------------------------------------------------------------------------------
// Script functions

int CStoneSplit::lua_SplitSetOpen(lua_State* L) {
  const bool nowOpen = lua_tonumber(L, 1) != 0;
  CStoneSplit* self = Module();
  if (self == nullptr) return 0;
  const bool wasOpen = self->open;
  self->open = nowOpen;
  if (nowOpen) return 0;
  self->Reset(wasOpen);
  // The state the socketing and card panels enter; this dialog never enters it itself.
  if (IStateComponent* states = LocalPlayerStates(Shared().actors))
    states->LeaveState(kClosingState);
  return 0;
}

int CStoneSplit::lua_SplitSelectCell(lua_State* L) {
  const int cell = LuaIntArg(L, 1);
  CStoneSplit* self = Module();
  if (self == nullptr || cell < 0 || cell >= kStoneCells || GridItem(cell) == nullptr) return 0;
  self->selectedCell = cell;
  self->RefreshSelection();
  return 0;
}

int CStoneSplit::lua_SplitDoSplit(lua_State*) {
  if (CStoneSplit* self = Module()) self->SendStoneSplitRequest();
  return 0;
}

int CStoneSplit::lua_SplitEndItemUse(lua_State*) {
  if (ITessen* tessen = Shared().tessen) tessen->CancelItemUse();
  return 0;
}

int CStoneSplit::IsDisappearStone(lua_State* L) {
  CStoneSplit* self = Module();
  if (self == nullptr) return 0;
  lua_pushboolean(L, self->IsSelectedStoneLost() ? 1 : 0);
  return 1;
}

int CStoneSplit::lua_SplitGetCost(lua_State* L) {
  CStoneSplit* self = Module();
  if (self == nullptr) return 0;
  lua_pushnumber(
      L, LevelCostOf(Shared().cadrix, self->GetSelectedStoneLevel(), LevelCost::kStoneSplit));
  return 1;
}

}  // namespace gearloom
