// The split dialogs: start-up, showing a dialog, checking and placing a source, the results,
// dragging and using cells, the buttons' requests, the replies and the card count.
#include "modules/gems/EquipSplit.h"

#include <lua.hpp>

#include "common/HostCalls.h"
#include "common/HostNames.h"
#include "common/ItemRecords.h"
#include "common/LuaArgs.h"
#include "common/Requests.h"
#include "common/UIHooks.h"

namespace gearloom {

namespace split {
// The hosts behind every call here. The constructor blanks it and the kHosts lookups point into
// it, so its pointers stay null until OnModuleStart has run.
Shared g_shared;
}  // namespace split

using namespace split;

namespace {

// Request: 0 op | 1 ItemRef of the source (all zero without its copy or view).
constexpr size_t kReqSource = 1;

// Indexed directly by mode, refine first and material second, so kRefine and kMaterial have to
// stay 0 and 1 in step with this order. kConfirmPaths follows the same rule.
const char* const kDialogPaths[] = {"UI.quorel.SplitDlg_Refine", "UI.quorel.SplitDlg_Material"};
const char* const kConfirmPaths[] = {"UI.quorel.SplitDlg_Refine.ConfirmButton",
                                     "UI.quorel.SplitDlg_Material.ConfirmButton"};

// Guards the path arrays against a mode out of range. It also vets grid numbers, because a
// dialog's mode and its source grid share one number: PlaceSource(m->Mode(), ...) and
// ReleaseGrid(dialog) both depend on that.
bool IsMode(int mode) { return mode == kRefine || mode == kMaterial; }

// The source grid and the result grid of a dialog.
int ResultGridOf(int sourceGrid) {
  // Expects one of the two source grids; anything but the refine source is answered with the
  // material results.
  return sourceGrid == kRefineSource ? kRefineResult : kMaterialResult;
}

bool IsSourceContainer(Param c) {
  return c == kContainerRefineSource || c == kContainerMaterialSource;
}
bool IsResultContainer(Param c) {
  return c == kContainerRefineResult || c == kContainerMaterialResult;
}

// Hooks and script functions reach the module only while it is started.
CEquipSplit* Module() { return CEquipSplit::Active(); }

// Declared ahead because the hook and function tables below take the addresses, while the bodies
// need the module's methods and come later.
int OnCellTooltip(void* record, IWidget*);
int OnCellDraw(void* record, IWidget*);
int OnCellState(void* record, IWidget*);
int OnCellUse(void* record, IWidget*);
int ScriptOpenUI(lua_State* L);
int ScriptCloseUI(lua_State* L);
int ScriptGetEquipCardNum(lua_State* L);

const HostLookup kHosts[] = {
    HostLookup::Plain(hostname::kQuorel, &g_shared.quorel),
    HostLookup::Plain(hostname::kBrevanSoltra, &g_shared.actors),
    HostLookup::Plain(hostname::kTessen, &g_shared.tessen),
    HostLookup::Plain(hostname::kVarrow, &g_shared.varrow),
    HostLookup::Plain(hostname::kOblen, &g_shared.oblen),
    HostLookup::Plain(hostname::kCadrix, &g_shared.cadrix),
};
// Each hook on each of the four containers, then the use hook on the bag too.
constexpr int kContainers[] = {kContainerRefineSource, kContainerRefineResult,
                               kContainerMaterialSource, kContainerMaterialResult};
// The bag row lets a used bag item become the source. OnCellUse therefore sees bag uses as well
// and has to tell them from uses in the dialogs' own cells.
const HookRegistration kHooks[] = {
    {kHookCellTooltip, &OnCellTooltip, kContainers[0]},
    {kHookCellTooltip, &OnCellTooltip, kContainers[1]},
    {kHookCellTooltip, &OnCellTooltip, kContainers[2]},
    {kHookCellTooltip, &OnCellTooltip, kContainers[3]},
    {kHookCellDraw, &OnCellDraw, kContainers[0]},
    {kHookCellDraw, &OnCellDraw, kContainers[1]},
    {kHookCellDraw, &OnCellDraw, kContainers[2]},
    {kHookCellDraw, &OnCellDraw, kContainers[3]},
    {kHookCellStateQuery, &OnCellState, kContainers[0]},
    {kHookCellStateQuery, &OnCellState, kContainers[1]},
    {kHookCellStateQuery, &OnCellState, kContainers[2]},
    {kHookCellStateQuery, &OnCellState, kContainers[3]},
    {kHookCellUse, &OnCellUse, kContainers[0]},
    {kHookCellUse, &OnCellUse, kContainers[1]},
    {kHookCellUse, &OnCellUse, kContainers[2]},
    {kHookCellUse, &OnCellUse, kContainers[3]},
    {kHookCellUse, &OnCellUse, kContainerBag},
};
const ScriptFunction kFunctions[] = {
    {[] { return "lua_EquipSplit_OpenUI"; }, &ScriptOpenUI},
    {[] { return "lua_EquipSplit_CloseUI"; }, &ScriptCloseUI},
    {[] { return "lua_EquipSplit_GetEquipCardNum"; }, &ScriptGetEquipCardNum},
};

// Built on the first call and kept for the life of the program, so OnModuleStart and OnModuleStop
// work from the same description of hosts, hooks and functions.
const ModuleStartup& Startup() {
  static const ModuleStartup startup = ModuleStartup(kSourcePath, HostCheck::kNone)
                                           .Closing<CEquipSplit, &CEquipSplit::CloseAtStop>()
                                           .Hosts(kHosts)
                                           .Quorel(&g_shared.quorel)
                                           .Hooks(kHooks)
                                           .Functions(kFunctions);
  return startup;
}

}  // namespace

const EventMapEntry<CEquipSplit> CEquipSplit::kEventMap[] = {
    {ModuleStart, &CEquipSplit::OnModuleStart},
    {ModuleStop, &CEquipSplit::OnModuleStop},
    {NpcServiceChosen, &CEquipSplit::OnNpcServiceChosen},
    {ItemMoved, &CEquipSplit::OnItemMoved},
    {ServiceReply, &CEquipSplit::OnServiceReply},
    {DialogButtonClicked, &CEquipSplit::OnDialogButtonClicked},
    {},
};

CEquipSplit::CEquipSplit() { g_shared = Shared{}; }

CEquipSplit::~CEquipSplit() { m_grids.ReleaseAll(); }

// StartModule has to come first: it fills g_shared from kHosts, and only then is there an item
// host to hand to the grids. Without that host, RefreshResults can create no result items.
int CEquipSplit::OnModuleStart(const ModuleEvent&) {
  StartModule(*this, GetKernel(), Startup());
  m_grids.itemHost = g_shared.tessen;
  return 0;
}

// The grids are released once more after StopModule, since CloseAtStop touches them only when a
// dialog was open. Releasing twice is harmless here, as an emptied cell is simply cleared again.
int CEquipSplit::OnModuleStop(const ModuleEvent&) {
  StopModule(*this, Startup());
  m_grids.ReleaseAll();
  return 0;
}

void CEquipSplit::CloseAtStop() {
  if (m_dialog.open) Close(m_dialog.mode);
}

// This only makes the dialog's widget visible. The module counts as open after the script calls
// lua_EquipSplit_OpenUI, and until then bag items are not accepted as a source.
int CEquipSplit::OnNpcServiceChosen(const ModuleEvent& e) {
  if (e.p2 == kMaterialNpcService) ShowDialog(kMaterial);
  if (e.p2 == kRefineNpcService) ShowDialog(kRefine);
  return 0;
}

// Handles two kinds of drag: out of a dialog cell, which drops the copy there, and from the bag
// onto a source grid, which places a new source. Returns 1 for moves it takes and 0 for the rest.
int CEquipSplit::OnItemMoved(const ModuleEvent& e) {
  if (g_shared.oblen == nullptr || g_shared.tessen == nullptr) return 0;
  const Param source = e.p1, target = e.p3;
  const bool looked = source == kContainerBag || IsSourceContainer(source) ||
                      IsResultContainer(source) || IsSourceContainer(target);
  if (!looked) return 0;
  if (IsResultContainer(target)) return 1;  // the result grids take no drops
  // The grids hold display copies, so dragging one out only removes the copy, wherever it is
  // dropped. This test precedes the bag test because the source container decides which case
  // applies.
  if (IsSourceContainer(source) || IsResultContainer(source)) {
    TakeOut(GridOf(static_cast<int>(source)), e.p2);
    return 1;
  }
  if (source != kContainerBag) return 0;
  if (!m_dialog.open || !IsSourceContainer(target)) return 0;
  const int bagCell = static_cast<int>(e.p2);
  // A drag is stricter than a use: it demands a busy value of exactly 0.
  if (BagItemFree(bagCell, true))
    PlaceSource(GridOf(static_cast<int>(target)), kContainerBag, bagCell);
  return 1;
}

int CEquipSplit::OnServiceReply(const ModuleEvent& e) {
  const ServerReply reply = ServerReply::Of(e);
  if (!reply.Present()) return 0;
  const int op = reply.Operation();
  // Replies with another operation are left alone with 0, before their result code is read or
  // shown.
  if (op != kOpRefine && op != kOpMaterial) return 0;
  if (reply.Result() != 0) {
    ShowMessage(g_shared.oblen, reply.Result());  // the source stays for another try
    return 1;
  }
  const int dialog = op == kOpRefine ? kRefine : kMaterial;
  // The source must go before RefreshResults, which reads cell 0 and clears the result grid when
  // it finds nothing there. The button is disabled because the next split needs a newly placed
  // source.
  m_grids.ReleaseGrid(dialog);
  SetConfirmEnabled(dialog, 0.0);
  RefreshResults(dialog);
  return 1;
}

int CEquipSplit::OnDialogButtonClicked(const ModuleEvent& e) {
  if (e.p1 < kFirstButton || e.p1 > kLastButton) return 0;
  // Every id of the range is the dialogs'; only two send.
  if (e.p1 == kRefineButton) SendSplitRequest(kRefine);
  if (e.p1 == kMaterialButton) SendSplitRequest(kMaterial);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Hooks and script functions

namespace {

// Serves all four dialog containers: GridOf turns the container into a grid and GridItem finds the
// copy whose tooltip is shown. A container outside the dialogs gets 0.
int OnCellTooltip(void* record, IWidget*) {
  CEquipSplit* m = Module();
  if (m == nullptr) return 0;
  const HookCellRecord r(record);
  if (!r.valid()) return 1;
  const int grid = GridOf(r.container());
  if (grid < 0) return 0;
  owned::CopyTooltip(m->GridItem(grid, r.cell()), r);
  return 1;
}

int OnCellDraw(void* record, IWidget*) {
  CEquipSplit* m = Module();
  if (m == nullptr) return 0;
  const HookDrawRecord r(record);
  if (!r.valid()) return 1;
  const int grid = GridOf(r.container());
  if (grid < 0) return 0;
  owned::DrawCopy(m->GridItem(grid, r.cell()), record);
  return 1;
}

int OnCellState(void* record, IWidget*) {
  if (Module() == nullptr) return 0;
  const HookCellRecord r(record);
  if (!r.valid()) return 1;
  CellStateAnswer answer;
  // Only a source can be dragged back out.
  answer.flag26 = IsSourceContainer(r.container()) ? 1 : -1;
  return GridOf(r.container()) < 0 ? 0 : AnswerCellState(record, r.container(), answer);
}

// A use in a dialog cell takes its copy out, and a use in the bag places that item in the open
// dialog. The hosts are checked here because BagItemFree and PlaceSource call them without a check
// of their own.
int OnCellUse(void* record, IWidget*) {
  CEquipSplit* m = Module();
  const HookCellRecord r(record);
  if (m == nullptr || !r.valid()) return 0;
  if (g_shared.tessen == nullptr || g_shared.oblen == nullptr) return 1;
  const int grid = GridOf(r.container());
  if (grid >= 0) {
    m->TakeOut(grid, r.cell());
    return 1;
  }
  if (r.container() != kContainerBag) return 0;
  // With no dialog open the bag use is declined with 0 and no message.
  if (!m->IsOpen()) return 0;
  if (m->BagItemFree(r.cell(), false)) m->PlaceSource(m->Mode(), kContainerBag, r.cell());
  return 1;
}

// The mode is checked here because Open stores it unchecked, and OnCellUse later passes it on as a
// grid number.
int ScriptOpenUI(lua_State* L) {
  if (lua_gettop(L) < 1) return 0;
  const int mode = LuaIntArg(L, 1);
  CEquipSplit* m = Module();
  if (m != nullptr && IsMode(mode)) m->Open(mode);
  return 0;
}

int ScriptCloseUI(lua_State* L) {
  if (lua_gettop(L) < 1) return 0;
  const int mode = LuaIntArg(L, 1);
  CEquipSplit* m = Module();
  if (m != nullptr && IsMode(mode)) m->Close(mode);
  return 0;
}

// Without an argument the script gets no value at all; with one it gets a number, which is 0 for
// an unknown mode or an empty source cell.
int ScriptGetEquipCardNum(lua_State* L) {
  if (lua_gettop(L) < 1) return 0;
  const int mode = LuaIntArg(L, 1);
  CEquipSplit* m = Module();
  lua_pushinteger(L, m != nullptr ? m->CardCount(mode) : 0);
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// What the hooks and script functions do

void CEquipSplit::Open(int mode) {
  m_dialog.open = true;
  m_dialog.mode = mode;
  SetConfirmEnabled(mode, 0.0);
}

// Releases all four grids, whichever mode is given, so no copy from either dialog outlives a
// close.
void CEquipSplit::Close(int mode) {
  m_dialog = Dialog{};
  m_grids.ReleaseAll();
  SetConfirmEnabled(mode, 0.0);
}

// ---------------------------------------------------------------------------------------------
// The dialogs

void CEquipSplit::ShowDialog(int dialog) {
  if (IsMode(dialog)) SetWidgetProperty(g_shared.quorel, kDialogPaths[dialog], kPropShown, 1.0);
}

void CEquipSplit::SetConfirmEnabled(int dialog, double value) {
  if (IsMode(dialog))
    SetWidgetProperty(g_shared.quorel, kConfirmPaths[dialog], kPropEnabled, value);
}

// The table key is a single byte of the item's template, so items whose templates share that byte
// share a split row. It is asked for bag items in CheckSource and for their copies in
// RefreshResults. Null when the template or the table is absent.
const uint8_t* CEquipSplit::SplitRowOf(IItemObject* item) {
  const ItemTemplateView tpl(TemplateBytes(item));
  IConfigTable* table = TableOf(g_shared.cadrix, kSplitTable);
  if (!tpl.Present() || table == nullptr) return nullptr;
  const uint8_t key = tpl.Bytes().U8(ItemTemplateAt::kSplitKey);
  return table->LookupRow(&key, 1);
}

// Three kinds of answer: kSourceOk, kSourceRefused for a refusal without a message, or the id of
// the message that explains it. PlaceSource tells them apart, so a new refusal needs either an id
// or kSourceRefused.
int CEquipSplit::CheckSource(int grid, int container, int cell) {
  IItemObject* item = ItemAt(g_shared.tessen, container, cell);
  if (item == nullptr) return kSourceRefused;
  const bool refine = grid == kRefineSource;
  if (item->GetKind() != kKindEquipment)
    return refine ? kMsgRefineNotEquipment : kMsgMaterialRefused;
  const ItemTemplateView tpl(item->GetTemplate());
  if (!tpl.Present()) return kSourceRefused;
  if (refine) {
    if (tpl.Bytes().U8(ItemTemplateAt::kRefineSplit) == 0) return kMsgNotRefineSplit;
    IItem* view = item->GetView();
    if (view == nullptr) return kSourceRefused;
    const int level = view->GetRefineLevel();
    // The level is bounded before it picks a stone count from the row. Level 0, for example, ends
    // here with kMsgRefineLevel and the table is never asked.
    if (level < 1 || level > kMaxRefineLevel) return kMsgRefineLevel;
    const SplitRowView row(SplitRowOf(item));
    if (!row.Present()) return kMsgNoRefineRow;
    return row.Stones(level) == 0 ? kMsgRefineLevel : kSourceOk;
  }
  const SplitRowView row(SplitRowOf(item));
  if (!row.Present()) return kMsgNoMaterialRow;
  // One product with both an id and a count above 0 is enough; the other entries may be blank.
  for (int i = 0; i < SplitRowView::kProducts; ++i)
    if (row.ProductId(i) > 0 && row.ProductCount(i) > 0) return kSourceOk;
  return kMsgMaterialRefused;
}

// The check runs before the old copy is released, so a refused item leaves the earlier source, its
// results and the button as they were. The caller must have made sure that g_shared.tessen is set.
void CEquipSplit::PlaceSource(int grid, int container, int cell) {
  if (!IsMode(grid)) return;
  const int check = CheckSource(grid, container, cell);
  if (check != kSourceOk) {
    if (check != kSourceRefused) ShowMessage(g_shared.oblen, check);
    return;
  }
  m_grids.Release(grid, 0);
  // The copy remembers the bag cell its item comes from.
  if (IItemObject* item = g_shared.tessen->GetItemAt(container, cell))
    m_grids.cells[grid][0].Fill(g_shared.tessen, item, cell);
  SetConfirmEnabled(grid, 1.0);
  RefreshResults(grid);
}

// Reads the level from the equipment behind the display copy, through the copy's view. Any missing
// link gives 0, which RefreshResults treats as no level to show.
int CEquipSplit::CopyRefineLevel(IItemObject* copy) {
  IItem* view = copy != nullptr && copy->GetKind() == kKindDisplayCopy ? copy->GetView() : nullptr;
  if (view == nullptr || view->GetItemKind() != kKindEquipment) return 0;
  IEquipItem* equipment = owned::AsEquipment(view->GetSourceItem());
  return equipment != nullptr ? equipment->GetRefineLevel() : 0;
}

// Rebuilds the result grid from the copy in source cell 0, so callers change that cell first.
// Material shows each product of the split row; refine shows one stone and reports the count by
// event.
void CEquipSplit::RefreshResults(int grid) {
  if (g_shared.quorel == nullptr || !IsMode(grid)) return;
  const int results = ResultGridOf(grid);
  IItemObject* source = m_grids.Item(grid, 0);
  if (grid == kMaterialSource) {
    if (source == nullptr || source->GetTemplate() == nullptr) {
      m_grids.ReleaseGrid(results);
      return;
    }
    const SplitRowView row(SplitRowOf(source));
    if (!row.Present()) return;
    // Product i goes to result cell i, so a gap in the row stays a gap: with products 0 and 2
    // filled, cell 1 is blank. The cells are indexed without a check, so kProducts must not exceed
    // kGridCells.
    for (int i = 0; i < SplitRowView::kProducts; ++i) {
      // A cell the row does not fill shows nothing, not the last source's product.
      m_grids.Release(results, i);
      if (row.ProductId(i) <= 0 || m_grids.itemHost == nullptr) continue;
      IItemObject* product = m_grids.itemHost->CreateFromTemplate(row.ProductId(i));
      if (product != nullptr) product->SetProp(kPropStackCount, row.ProductCount(i));
      m_grids.cells[results][i].item = product;
    }
    return;
  }
  if (source == nullptr || source->GetView() == nullptr) {
    m_grids.ReleaseGrid(results);
    // The zeros replace the stone count that the last source announced; clearing the cell alone
    // would not tell the UI.
    g_shared.quorel->FireUIEvent(kEventUpdate, "%d, %d, %d", 0, 0, 0);
    return;
  }
  const SplitRowView row(SplitRowOf(source));
  if (!row.Present()) return;
  const int level = CopyRefineLevel(source);
  if (level == 0 || level > kMaxRefineLevel) return;
  const int count = row.Stones(level);
  m_grids.Release(results, 0);
  IItemObject* stone =
      m_grids.itemHost != nullptr ? m_grids.itemHost->CreateFromTemplate(row.StoneId()) : nullptr;
  // The cell shows one stone; the event tells how many.
  if (stone != nullptr) stone->SetProp(kPropStackCount, count >= 1 ? 1 : 0);
  m_grids.cells[results][0].item = stone;
  // A row with 5 stones for this level leaves a stack of 1 in the cell and sends 0, 0, 5.
  g_shared.quorel->FireUIEvent(kEventUpdate, "%d, %d, %d", 0, 0, count);
}

// Emptying a source cell also rebuilds the results and disables the button. Emptying a result cell
// changes nothing else.
void CEquipSplit::TakeOut(int grid, Param cell) {
  // The host's cell number is checked before it picks a cell.
  if (cell < 0 || cell >= kGridCells) return;
  m_grids.Release(grid, static_cast<int>(cell));
  if (grid != kRefineSource && grid != kMaterialSource) return;
  RefreshResults(grid);
  SetConfirmEnabled(grid, 0.0);
}

// With anyBusyValue set, only a busy value of 0 counts as free; without it, everything except 1
// does. A value of 2 thus stops a drag but not a use. An item that is not free brings up kMsgBusy.
bool CEquipSplit::BagItemFree(int bagCell, bool anyBusyValue) {
  IItemObject* item = ContainerItem(VarrowOf(g_shared.tessen), kContainerBag, bagCell);
  const int busy = g_shared.tessen->IsBusy(item);
  if (anyBusyValue ? busy == 0 : busy != 1) return true;
  ShowMessage(g_shared.oblen, kMsgBusy);
  return false;
}

// Nothing is cleared on sending: the copy stays in its cell until OnServiceReply reports success,
// so a failed split can be sent again.
void CEquipSplit::SendSplitRequest(int dialog) {
  RequestPayload payload(dialog == kRefine ? kOpRefine : kOpMaterial);
  owned::PutCopyRef(payload, kReqSource, m_grids.Item(dialog, 0));
  SendRequest(*this, dialog == kRefine ? kRefineService : kMaterialService, payload);
}

// Counts on the equipment behind the source copy. The mode is checked first because Item would
// accept a result grid's number too.
int CEquipSplit::CardCount(int dialog) {
  IItemObject* copy = IsMode(dialog) ? m_grids.Item(dialog, 0) : nullptr;
  if (copy == nullptr || copy->GetKind() != kKindDisplayCopy) return 0;
  IEquipItem* equipment = owned::AsEquipment(SourceViewOf(copy));
  const EquipRecordView record(equipment != nullptr ? equipment->GetEquipRecord() : nullptr);
  // The entries the record holds: a count beyond them, or below 0, is not handed on.
  return record.SocketEntries();
}

namespace split {

// The -1 for any other container, the bag included, is how the hooks recognise cells that are not
// the dialogs'.
int GridOf(int container) {
  switch (container) {
    case kContainerRefineSource:
      return kRefineSource;
    case kContainerMaterialSource:
      return kMaterialSource;
    case kContainerRefineResult:
      return kRefineResult;
    case kContainerMaterialResult:
      return kMaterialResult;
    default:
      return -1;
  }
}

}  // namespace split

// ---------------------------------------------------------------------------------------------
// The grids

IItemObject* SplitGrids::Item(int grid, int cell) const {
  // Both indexes are checked here and in Release, so hook code may pass on the host's cell numbers
  // and gets null for one out of range.
  if (grid < 0 || grid >= kGridCount || cell < 0 || cell >= kGridCells) return nullptr;
  return cells[grid][cell].item;
}

void SplitGrids::Release(int grid, int cell) {
  if (grid < 0 || grid >= kGridCount || cell < 0 || cell >= kGridCells) return;
  cells[grid][cell].Clear();
}

void SplitGrids::ReleaseGrid(int grid) {
  // Goes through Release, so a grid number out of range clears nothing.
  for (int c = 0; c < kGridCells; ++c) Release(grid, c);
}

void SplitGrids::ReleaseAll() {
  for (int g = 0; g < kGridCount; ++g) ReleaseGrid(g);
}

}  // namespace gearloom
