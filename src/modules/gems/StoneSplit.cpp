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
// The process-wide state that the free hook and script functions below share with the class, since
// they have no instance at hand. Start-up fills the hosts and the frame image through the tables
// below. A pointer may be null, so most uses test it first.
Shared g_shared;
}  // namespace stonesplit

using namespace stonesplit;

namespace {

constexpr size_t kTooltipChars = 4095;

// Declared ahead because the hook and function tables take these addresses, while the definitions
// stand further down, after the event handlers.
int OnCellState(void* record, IWidget*);
int OnCellDraw(void* record, IWidget*);
int OnTooltip(void* record, IWidget*);
int OnCursorQuery(void* record, IWidget*);
int OnCellHook14(void* record, IWidget*);
int OnMouseEnter(void* record, IWidget*);
int ScriptSetOpen(lua_State* L);
int ScriptSelectCell(lua_State* L);
int ScriptDoSplit(lua_State* L);
int ScriptEndItemUse(lua_State* L);
int ScriptIsDisappearStone(lua_State* L);
int ScriptGetCost(lua_State* L);

}  // namespace

// The header declares this array without a size, so the empty last row marks its end; a new row
// belongs above it.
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

namespace {

// Pairs the name of a host with the address of the shared pointer it fills. The tip, lock and cost
// hosts are looked up without a line number.
const HostLookup kHosts[] = {
    HostLookup::Stored(&hostname::StoredQuorel, &g_shared.quorel, kLineHosts),
    HostLookup::Stored(&hostname::RequestBufferHost, &g_shared.requests, kLineHosts),
    HostLookup::Stored(&hostname::StoredTessen, &g_shared.tessen, kLineHosts),
    HostLookup::Stored(&hostname::TipHost, &g_shared.tip),
    HostLookup::Stored(&hostname::ActorHost, &g_shared.actors, kLineHosts),
    HostLookup::Stored(&hostname::StoredOblen, &g_shared.oblen, kLineHosts),
    HostLookup::Stored(&hostname::RenderHost, &g_shared.render, kLineHosts),
    HostLookup::Stored(&hostname::StoredWardel, &g_shared.wardel),
    HostLookup::Stored(&hostname::StoredCadrix, &g_shared.cadrix),
};
// Only the state and draw hooks are registered for the work grid. OnTooltip is registered with 0
// and has to test the container itself.
const HookRegistration kHooks[] = {
    {kHookCellStateQuery, &OnCellState, kContainerWorkGrid},
    {kHookCellDraw, &OnCellDraw, kContainerWorkGrid},
    {kHookCellTooltip, &OnTooltip, 0},
    {kHookCursorQuery, &OnCursorQuery, 0},
    {kHookCell14, &OnCellHook14, 0},
    {kHookCellMouseEnter, &OnMouseEnter, 0},
};
const ScriptFunction kFunctions[] = {
    {[] { return GL_STORED("lua_StoneSplit_SetOpen"); }, &ScriptSetOpen},
    {[] { return GL_STORED("lua_StoneSplit_SelectCell"); }, &ScriptSelectCell},
    {[] { return GL_STORED("lua_StoneSplit_DoSplit"); }, &ScriptDoSplit},
    {[] { return GL_STORED("lua_StoneSplit_EndItemUse"); }, &ScriptEndItemUse},
    {[] { return "IsDisappearStone"; }, &ScriptIsDisappearStone},
    {[] { return "lua_SplitGetCost"; }, &ScriptGetCost},
};
const ImageSlot kImages[] = {
    {[] { return GL_STORED("Res\\UIRes\\ExEquipDlg\\stonesplitframe.gsa"); }, &g_shared.frameImage},
};

// Built on the first call and then reused, so start and stop work from the same tables. Closing
// ties CloseAtStop into StopModule.
const ModuleStartup& Startup() {
  static const ModuleStartup startup = ModuleStartup(kSourcePath, HostCheck::kSoft)
                                           .Closing<CStoneSplit, &CStoneSplit::CloseAtStop>()
                                           .Hosts(kHosts)
                                           .Quorel(&g_shared.quorel)
                                           .Hooks(kHooks)
                                           .Functions(kFunctions)
                                           .Images(&g_shared.render, kImages);
  return startup;
}

// Hooks and script functions reach the module only while it is started.
CStoneSplit* Module() { return CStoneSplit::Active(); }

// Null unless the module is started and its dialog is open. The grid hooks go through this because
// container 7 also serves other panels, whose cells they must leave alone.
CStoneSplit* OpenModule() {
  CStoneSplit* m = Module();
  return m != nullptr && m->IsOpen() ? m : nullptr;
}

// A module that is not started counts as unarmed, so the carry-cursor hooks can pass the result on
// without a null test.
bool Armed() {
  CStoneSplit* m = Module();
  return m != nullptr && m->IsArmed();
}

IVarrow* Varrow() { return VarrowOf(g_shared.tessen); }
IItemContainer* Grid() { return gems::WorkGrid(g_shared.tessen); }
IItemObject* GridItem(int cell) { return gems::WorkGridItem(g_shared.tessen, cell); }

// The item must not be null, as it is dereferenced at once; a missing template gives false.
bool IsSplitTool(IItemObject* item) {
  const ItemTemplateView tpl(item->GetTemplate());
  return tpl.Present() && tpl.Subtype() == kSubtypeStoneSplitTool;
}

void ShowTip(const char* text) { gems::ShowTipOf(g_shared.tip, text); }

}  // namespace

// The frame image is each module's own: a module made starts without one.
// The frame image is the class's: the last started instance to stop releases it and empties
// its slot, so a module made while another runs leaves it.
CStoneSplit::CStoneSplit() = default;

// ---- Start-up, shut-down and events ----

int CStoneSplit::OnModuleStart(const ModuleEvent&) {
  StartModule(*this, GetKernel(), Startup());
  return 0;
}

int CStoneSplit::OnModuleStop(const ModuleEvent&) {
  StopModule(*this, Startup());
  return 0;
}

// Skipped while the dialog is closed, because SetOpen(false) would still ask the player to leave
// kClosingState.
void CStoneSplit::CloseAtStop() {
  if (m_dialog.open) SetOpen(false);
}

// Ends the dialog on a reply to operation 6, whether the split worked or failed. Result 0 shows
// message 20146; another result is itself the message id. Replies to other operations return 0 and
// change nothing.
int CStoneSplit::OnServiceReply(const ModuleEvent& e) {
  const ServerReply reply = ServerReply::Of(e);
  if (!reply.Present() || reply.Operation() != kOperation) return 0;
  ShowMessage(g_shared.oblen, reply.Result() != 0 ? reply.Result() : kMsgSplit);
  // Container 7 may be another panel's by now.
  Reset(m_dialog.open);
  return 1;
}

int CStoneSplit::OnMouseMoved(const ModuleEvent& e) {
  return KeepCarryCursor(g_shared.mouseOrigin, g_shared.quorel, m_tool.armed, e);
}

// Arms the module when a split tool is picked in the bag. Picking the tool in bag cell 7 leaves
// m_tool as armed, bag, 7; a second pick only clears the armed flag and returns 0.
int CStoneSplit::OnItemPicked(const ModuleEvent& e) {
  ItemLocation at;
  if (e.p1 == 0 || !ItemLocation::Read(e.p2, &at)) return 0;
  if (m_tool.armed) {
    m_tool.armed = false;  // picking anything while armed disarms
    return 0;
  }
  IItemObject* item = ContainerItem(Varrow(), at.container, at.cell);
  // The null test has to come first, since ItemTakeable, GetKind and IsSplitTool all receive the
  // item.
  if (item == nullptr || !ItemTakeable(item) || at.container != kContainerBag ||
      item->GetKind() != kKindConsumable || !IsSplitTool(item))
    return 0;
  // This location is kept beyond the armed phase: the split request names the tool by it.
  m_tool.container = kContainerBag;
  m_tool.cell = at.cell;
  m_tool.armed = true;
  SetCursor(g_shared.quorel, CarryCursor());
  return 1;
}

// p1 is the item in hand, p3 the target and p4 the target's location. A refusal leaves m_tool
// unchanged; on success ShowStones disarms it through OpenDialog.
int CStoneSplit::OnItemUsedOnTarget(const ModuleEvent& e) {
  ItemLocation at;
  if (!ItemLocation::Read(e.p4, &at) || e.p1 == 0 || e.p3 == 0) return 0;
  auto* hand = reinterpret_cast<IItemObject*>(e.p1);
  auto* target = reinterpret_cast<IItemObject*>(e.p3);
  // Tested before the cursor is restored, so the use of some other item does not disturb a cursor
  // this module never set.
  if (!IsSplitTool(hand) || !m_tool.armed) return 0;
  RestoreCursor(g_shared.quorel);
  if (at.container != kContainerBag && at.container != kContainerWorn) return 0;
  if (target->GetKind() != kKindEquipment || target->GetState() == nullptr) {
    ShowTip(GL_STORED("Use the split tool on an equipment."));
    return 0;
  }
  // Opening this dialog empties the work grid, which the gem dialogs share, so it is refused while
  // the socketing panel is open.
  auto* beset = FindModuleAs<IEquipBeset>(GetOwner(), GL_STORED("EquipBeset"));
  if (beset != nullptr && beset->IsOpen()) {
    ShowTip(GL_STORED("Close the socketing panel first."));
    return 0;
  }
  ShowStones(Grid(), EquipRecordOf(target->GetView()), at.container, at.cell);
  return 0;
}

// Clears only the armed flag. The tool's container and cell stay, because an open dialog still
// needs them for its request.
int CStoneSplit::OnPickCancelled(const ModuleEvent&) {
  m_tool.armed = false;
  return 0;
}

// ---- Hooks and script functions ----

namespace {

int OnCellState(void* record, IWidget*) {
  if (OpenModule() == nullptr) return 0;
  return AnswerCellState(record, kContainerWorkGrid, CellStateAnswer{});
}

// The item is drawn before the frame so that the frame lies on top of it. An empty cell of the
// grid still returns 1.
int OnCellDraw(void* record, IWidget*) {
  const HookDrawRecord r(record);
  CStoneSplit* m = OpenModule();
  if (!r.valid() || m == nullptr || r.container() != kContainerWorkGrid) return 0;
  if (IItem* view = ViewOf(GridItem(r.cell()))) view->DrawItem(record, 0, 0, 0, 0, 0, 0, 0);
  IImage* frame = g_shared.frameImage;
  if (r.cell() == m->GetDialog().selectedCell && frame != nullptr) {
    // The host's rectangle may hold any 32-bit values: the sums are made in 64 bits and the
    // position wraps to 32 as the host's own arithmetic would.
    const int64_t x = int64_t{r.x()} + (int64_t{r.width()} - frame->GetWidth()) / 2 - 1;
    // For a cell at 100, 200 of 40 by 40 and a frame of 44 by 44, x is 100 - 2 - 1 = 97 and y is
    // 200 - 2 = 198; only x takes the extra pixel.
    const int64_t y = int64_t{r.y()} + (int64_t{r.height()} - frame->GetHeight()) / 2;
    frame->DrawFrame(static_cast<int32_t>(static_cast<uint32_t>(x)),
                     static_cast<int32_t>(static_cast<uint32_t>(y)), 0);
  }
  return 1;
}

// Returns 1 for an empty work grid cell too, without giving a text.
int OnTooltip(void* record, IWidget*) {
  const HookCellRecord r(record);
  if (!r.valid() || OpenModule() == nullptr || r.container() != kContainerWorkGrid) return 0;
  if (IItem* view = ViewOf(GridItem(r.cell())))
    AnswerTooltip(record, view->GetTooltip(nullptr, 0, 0), kTooltipChars);
  return 1;
}

int OnCursorQuery(void* record, IWidget*) {
  return AnswerCarryCursorQuery(record, g_shared.quorel, Armed());
}

int OnCellHook14(void* record, IWidget*) {
  return AnswerCarryCell14(record, g_shared.quorel, g_shared.tessen, Armed());
}

int OnMouseEnter(void* record, IWidget*) {
  return AnswerCarryMouseEnter(record, g_shared.quorel, g_shared.tessen, Armed());
}

// lua_tonumber gives 0 for a missing argument and for a boolean, so a script must pass a non-zero
// number to open; anything else closes.
int ScriptSetOpen(lua_State* L) {
  const bool open = lua_tonumber(L, 1) != 0;
  if (CStoneSplit* m = Module()) m->SetOpen(open);
  return 0;
}

int ScriptSelectCell(lua_State* L) {
  const int cell = LuaIntArg(L, 1);
  if (CStoneSplit* m = Module()) m->SelectCell(cell);
  return 0;
}

int ScriptDoSplit(lua_State*) {
  if (CStoneSplit* m = Module()) m->SendStoneSplitRequest();
  return 0;
}

// Goes straight to the item host and leaves m_tool as it is.
int ScriptEndItemUse(lua_State*) {
  if (ITessen* tessen = g_shared.tessen) tessen->CancelItemUse();
  return 0;
}

// Without a started module nothing is pushed and the script receives no value; with a module but
// no lost stone selected it receives false.
int ScriptIsDisappearStone(lua_State* L) {
  CStoneSplit* m = Module();
  if (m == nullptr) return 0;
  lua_pushboolean(L, m->IsSelectedStoneLost() ? 1 : 0);
  return 1;
}

// The level is -1 when no stone is selected, and it is handed to LevelCostOf as it is.
int ScriptGetCost(lua_State* L) {
  CStoneSplit* m = Module();
  if (m == nullptr) return 0;
  lua_pushnumber(L,
                 LevelCostOf(g_shared.cadrix, m->GetSelectedStoneLevel(), LevelCost::kStoneSplit));
  return 1;
}

}  // namespace

// ---- The dialog ----

void CStoneSplit::SetOpen(bool open) {
  // Read before the flag is overwritten, since Reset may clear the work grid only if this dialog
  // was showing in it. Opening by this route sets the flag alone: it fires no event and fills no
  // cell.
  const bool wasOpen = m_dialog.open;
  m_dialog.open = open;
  if (open) return;
  Reset(wasOpen);
  // The state the socketing and card panels enter; this dialog never enters it itself.
  if (IStateComponent* states = LocalPlayerStates(g_shared.actors))
    states->LeaveState(kClosingState);
}

// A cell outside 0 to 2 or an empty one is ignored, and the earlier selection stays.
void CStoneSplit::SelectCell(int cell) {
  if (cell < 0 || cell >= kStoneCells || GridItem(cell) == nullptr) return;
  m_dialog.selectedCell = cell;
  RefreshSelection();
}

// Fills the dialog from the equipment's socket record. The order is empty the grid, reset the
// dialog, announce it, create the stones, then store the equipment's location and send the
// selection state.
void CStoneSplit::ShowStones(IItemContainer* grid, const uint8_t* equipRecord, int container,
                             int cell) {
  // Each opening starts from an empty grid and a fresh location, so nothing of an earlier
  // equipment is shown or split.
  if (grid != nullptr) grid->ClearAll();
  // This also clears the open flag, so without a UI host OpenDialog leaves the dialog closed.
  m_dialog = Dialog{};
  const EquipRecordView record(equipRecord);
  // The dialog is told of the entries the record holds, whatever a count beyond them says.
  const int entries = record.SocketEntries();
  // An equipment without a readable record or sockets opens an empty dialog, and its location
  // stays at -1.
  if (grid == nullptr || !record.Present() || entries == 0) {
    OpenDialog(0, 0);
    return;
  }
  // Entries with gem ids 501, 0 and 502 give filled = 2, so the open event carries 1, 3, 2.
  int filled = 0;
  for (int i = 0; i < entries; ++i)
    if (record.Socket(i).GemTemplateId() != 0) ++filled;
  OpenDialog(entries, filled);
  ITessen* tessen = g_shared.tessen;
  for (int i = 0; i < entries && tessen != nullptr; ++i) {
    const SocketEntryView entry = record.Socket(i);
    // The cell comes from the entry's hole, not from its index: entry 0 with hole 2 is shown in
    // cell 2. An entry with a hole beyond 2 is counted above but not shown.
    const int hole = entry.Hole();
    if (hole < 0 || hole >= kStoneCells || entry.GemTemplateId() == 0) continue;
    if (IItemObject* stone = tessen->CreateItem(kKindCard, entry.GemTemplateId()))
      grid->PutItem(hole, stone, 1);
  }
  m_dialog.equipContainer = container;
  m_dialog.equipCell = cell;
  // Nothing is selected yet, so this event carries 0.
  RefreshSelection();
}

void CStoneSplit::OpenDialog(int entries, int filled) {
  if (IQuorel* quorel = g_shared.quorel) {
    quorel->FireUIEvent(kEventOpenDialog, GL_STORED("%d, %d, %d"), 1, entries, filled);
    m_dialog.open = true;
  }
  // Only the armed flag goes. The tool's container and cell must survive until
  // SendStoneSplitRequest reads them.
  m_tool.armed = false;
}

// Also null when the selected cell has lost its item, which is why callers test the view and not
// just the cell number.
IItem* CStoneSplit::SelectedView() {
  return m_dialog.selectedCell != -1 ? gems::WorkGridView(g_shared.tessen, m_dialog.selectedCell)
                                     : nullptr;
}

void CStoneSplit::RefreshSelection() {
  IQuorel* quorel = g_shared.quorel;
  if (quorel == nullptr || !m_dialog.open) return;
  quorel->FireUIEvent(kEventUpdateDialog, OneIntFormat(), SelectedView() != nullptr ? 1 : 0);
}

// Forgets the tool's location along with the dialog, so another split needs the tool to be picked
// again.
void CStoneSplit::Reset(bool clearGrid) {
  if (clearGrid)
    if (IItemContainer* grid = Grid()) grid->ClearAll();
  m_dialog = Dialog{};
  m_tool = Tool{};
}

// Gives -1 when nothing is selected, the item is not a card or its template is missing.
int CStoneSplit::GetSelectedStoneLevel() {
  IItemObject* stone = ItemObjectOf(SelectedView());
  if (stone == nullptr || stone->GetKind() != kKindCard) return -1;
  const ItemTemplateView tpl(stone->GetTemplate());
  return tpl.Present() ? tpl.Level() : -1;
}

// A non-zero template class is what marks a stone as lost; a missing template answers false.
bool CStoneSplit::IsSelectedStoneLost() {
  IItemObject* stone = ItemObjectOf(SelectedView());
  const ItemTemplateView tpl(TemplateBytes(stone));
  return tpl.Present() && tpl.Class() != 0;
}

// Writes the 11-byte request into the shared send buffer and hands it to the lock check. The
// dialog keeps its state until the reply, where OnServiceReply resets it.
void CStoneSplit::SendStoneSplitRequest() {
  // This only logs; the view test below is what stops a request without a selection.
  if (m_dialog.selectedCell == -1) LogCheckFailure(GetKernel(), kSourcePath, kLineNoSelection);
  // Only a stone the dialog shows is split.
  if (SelectedView() == nullptr) return;
  // The container is -1 after a Reset, or when no tool was picked since.
  if (m_tool.container == -1) {
    ShowTip(GL_STORED("You have no split tool."));
    return;
  }
  ByteWriter out = SendBufferWriter(g_shared.requests);
  // The room is checked once for all 11 bytes, before the first write.
  if (!out.Has(0, kRequestBytes) || g_shared.tessen == nullptr) return;
  out.Put8(StoneSplitRequestAt::kOperation, kOperation);
  // References carry the host's container code, not the container number. The equipment takes
  // bytes 1 to 4 and the tool bytes 5 to 8.
  ItemRef::Make(g_shared.tessen->GetContainerCode(m_dialog.equipContainer), m_dialog.equipCell, 1)
      .WriteTo(out, StoneSplitRequestAt::kEquipment);
  ItemRef::Make(g_shared.tessen->GetContainerCode(m_tool.container), m_tool.cell, 1)
      .WriteTo(out, StoneSplitRequestAt::kTool);
  // The narrowing loses nothing, as SelectCell admits only 0 to 2.
  out.Put8(StoneSplitRequestAt::kSelectedCell, static_cast<uint8_t>(m_dialog.selectedCell));
  out.Put8(StoneSplitRequestAt::kZero, 0);
  SendWithLock(g_shared.wardel, g_shared.requests, kLockOperation, kMessageType, kLockValue);
}

}  // namespace gearloom
