#include "modules/attributes/EquipExchange.h"

#include <cstring>

#include "common/ConfigTables.h"
#include "common/Diagnostics.h"
#include "common/HostCalls.h"
#include "common/HostNames.h"
#include "common/ItemDisplay.h"
#include "common/ItemRecords.h"
#include "common/LuaArgs.h"
#include "common/ModuleStartup.h"
#include "common/Requests.h"
#include "common/ScriptText.h"
#include "gearloom/host/hosts.h"
#include "gearloom/host/items.h"
#include "gearloom/host/tables.h"
#include "gearloom/host/ui.h"

namespace gearloom {

using namespace exchange;

namespace {

// "%s/C00×%d": a material's name and a number (× in GBK).
constexpr const char kMaterialLine[] = "%s/C00\xA1\xC1%d";
// Both arguments land between single quotes, so an item name has to be escaped before it goes in;
// ShowPreviewReply does that with QuotedText.
constexpr const char kCutOffFormat[] = "'%s', '%s'";

// Must stay one object at a fixed address: kHosts holds pointers to its fields, so the constructor
// resets it by assignment.
Shared g_shared;

// Hooks and script functions are plain functions with no object passed in, so they reach the
// module here. The result can be null and has to be tested before use.
CEquipExchange* Module() { return CEquipExchange::Active(); }

// Declared ahead because the hook and function tables below take these addresses before the bodies
// appear.
int OnCellUse(void* record, IWidget*);
int OnCellDrop(void* record, IWidget*);
int ScriptMarkItemChosen(lua_State* L);
int ScriptDoEquipUpdate(lua_State* L);
int ScriptOnEndUpgrade(lua_State* L);

const char* MarkItemChosenName() { return "MarkItemChosen"; }
const char* DoEquipUpdateName() { return "DoEquipUpdate"; }
const char* OnEndUpgradeName() { return "OnEndUpgrade"; }

}  // namespace

// The header declares this array without a size, so the empty last entry marks its end and has to
// stay last.
const EventMapEntry<CEquipExchange> CEquipExchange::kEventMap[] = {
    {ModuleStart, &CEquipExchange::OnModuleStart},
    {ModuleStop, &CEquipExchange::OnModuleStop},
    {ServiceReply, &CEquipExchange::OnServiceReply},
    {},
};

namespace {

// Ties a host name to the g_shared field that receives the pointer and to the line number given
// for its check.
const HostLookup kHosts[] = {
    HostLookup::Stored(&hostname::StoredQuorel, &g_shared.quorel, kLineQuorel),
    HostLookup::Stored(&hostname::StoredCadrix, &g_shared.cadrix, kLineCadrix),
    HostLookup::Stored(&hostname::StoredOblen, &g_shared.oblen, kLineOblen),
    HostLookup::Stored(&hostname::StoredTessen, &g_shared.tessen, kLineTessen),
    HostLookup::Stored(&hostname::ExchangeGateHost, &g_shared.gate, kLineGate),
};
// Use and drop are registered with 0 instead of a container, so their handlers pick out the bag
// and the exchange grid themselves.
const HookRegistration kHooks[] = {
    {kHookCellDraw, &DefaultUIHook, kDrawnGrid},  // the host draws container 94 itself
    {kHookCellUse, &OnCellUse, 0},
    {kHookCellDrop, &OnCellDrop, 0},
};
const ScriptFunction kFunctions[] = {
    {&MarkItemChosenName, &ScriptMarkItemChosen},
    {&DoEquipUpdateName, &ScriptDoEquipUpdate},
    {&OnEndUpgradeName, &ScriptOnEndUpgrade},
};

const ModuleStartup& Startup() {
  static const ModuleStartup startup = ModuleStartup(kSourcePath, HostCheck::kHard)
                                           .Closing<CEquipExchange, &CEquipExchange::CloseAtStop>()
                                           .Hosts(kHosts)
                                           .Quorel(&g_shared.quorel)
                                           .Hooks(kHooks)
                                           .Functions(kFunctions);
  return startup;
}

}  // namespace

CEquipExchange::CEquipExchange() { g_shared = Shared{}; }

int CEquipExchange::OnModuleStart(const ModuleEvent&) {
  // A missing host stops the start-up: nothing is registered and the table is not fetched.
  if (!StartModule(*this, GetKernel(), Startup())) return 0;
  // Fetched after the hard host check has passed, which is why cadrix is used here without a null
  // test.
  g_shared.exchangeTable = g_shared.cadrix->GetTable(kExchangeTable);
  return 0;
}

int CEquipExchange::OnModuleStop(const ModuleEvent&) {
  StopModule(*this, Startup());
  return 0;
}

// The copies the dialog shows go with it; nothing is told to the scripts.
void CEquipExchange::CloseAtStop() {
  IItemContainer* grid = Grid();
  if (grid != nullptr && grid->HasItems() != 0) grid->ClearAll();
  m_dialog = Dialog{};
}

int CEquipExchange::OnServiceReply(const ModuleEvent& e) {
  const ServerReply reply = ServerReply::Of(e);
  if (!reply.Present()) return 0;
  // Every failed reply is shown here, whatever module's operation it answers.
  if (reply.Result() != 0 && g_shared.oblen != nullptr) {
    ShowMessage(g_shared.oblen, reply.Result());
    return 1;
  }
  // The result is tested again because a failed reply gets this far when oblen is null, and its
  // data must not be read as a preview.
  if (reply.Operation() == kOpPreview && reply.Result() == 0) ShowPreviewReply(reply.Data().Data());
  return 0;
}

namespace {

// CellUse: using a bag item offers it as the source; using the source cell takes it back.
// The host always goes on with its own handling.
int OnCellUse(void* record, IWidget*) {
  const HookCellRecord use(record);
  if (!use.valid()) {
    ReportAssert("pMoveItem", kSourcePath, kLineUseRecord);
    return 0;
  }
  // Negative container or cell numbers are dropped before they are compared or passed on as an
  // index.
  CEquipExchange* m = Module();
  if (m == nullptr || use.container() < 0 || use.cell() < 0) return 0;
  // The container is compared first, so the gate is asked only for cells that concern this dialog.
  if (use.container() == kBag && m->GateOpen())
    m->PutSource(kBag, use.cell());
  else if (use.container() == kExchangeGrid && m->GateOpen() && use.cell() == kSourceCell)
    m->ClearSource();
  return 0;
}

// CellDrop: a bag item dropped anywhere on the dialog becomes the source; the source dragged
// out of its cell is taken back.
int OnCellDrop(void* record, IWidget*) {
  const HookDropRecord drop(record);
  CEquipExchange* m = Module();
  if (!drop.valid() || m == nullptr || drop.sourceContainer() < 0) return 0;
  // The target cell is not looked at, and PutSource puts the copy into the source cell wherever
  // the drop landed.
  if (drop.sourceContainer() == kBag && drop.targetContainer() == kExchangeGrid && m->GateOpen())
    m->PutSource(kBag, drop.sourceCell());
  else if (drop.sourceContainer() == kExchangeGrid && m->GateOpen() &&
           drop.sourceCell() == kSourceCell)
    m->ClearSource();
  return 0;
}

// Takes one argument, the cell of the target list that the player marked. The 0 returned is the
// number of Lua results.
int ScriptMarkItemChosen(lua_State* L) {
  if (lua_gettop(L) != 1) ReportAssert("lua_gettop(ls) == 1", kSourcePath, kLineMarkArgs);
  const int cell = LuaIntArg(L, 1);
  if (CEquipExchange* m = Module()) m->MarkChosen(cell);
  return 0;
}

int ScriptDoEquipUpdate(lua_State*) {
  if (CEquipExchange* m = Module()) m->SendExchange();
  return 0;
}

int ScriptOnEndUpgrade(lua_State*) {
  if (CEquipExchange* m = Module()) m->ClearDialog();
  return 0;
}

}  // namespace

// Finds the exchange row for a source template by linear scan; the first match wins. Null means no
// table, no match, or a scan that was cut short.
const uint8_t* CEquipExchange::FindBySource(int sourceTemplateId) {
  if (g_shared.exchangeTable == nullptr) return nullptr;
  const int rows = g_shared.exchangeTable->RowCount();
  for (int i = 0; i < rows; ++i) {
    const ExchangeRow row(g_shared.exchangeTable->GetRow(i));
    if (!row.Present()) return nullptr;  // the scan ends at the first unreadable row
    if (row.Source() == sourceTemplateId) return row.Data();
  }
  return nullptr;
}

// Scans like FindBySource but skips an unreadable row and goes on, so rows behind a gap are still
// found. When several rows lead to the same target, the first one is returned.
const uint8_t* CEquipExchange::FindByTarget(int targetTemplateId) {
  if (g_shared.exchangeTable == nullptr) return nullptr;
  const int rows = g_shared.exchangeTable->RowCount();
  for (int i = 0; i < rows; ++i) {
    const ExchangeRow row(g_shared.exchangeTable->GetRow(i));
    if (row.Present() && row.HasTarget(targetTemplateId)) return row.Data();
  }
  return nullptr;
}

IItemContainer* CEquipExchange::Grid() {
  return ContainerOf(VarrowOf(g_shared.tessen), kExchangeGrid);
}

// A null gate counts as closed, so the hooks then neither place nor clear a source.
bool CEquipExchange::GateOpen() {
  return g_shared.gate != nullptr && g_shared.gate->CheckGate(kGateCheck);
}

// Turns a cell of the target list into a template id. The old choice is dropped first, so a bad or
// empty cell leaves no target chosen, and SendExchange then sends nothing.
void CEquipExchange::MarkChosen(int cell) {
  m_dialog.chosen = 0;
  IItemContainer* list = ContainerOf(VarrowOf(g_shared.tessen), kTargetList);
  if (list == nullptr) return;
  // The cell comes from the script: only a cell of the list that holds an item names a target.
  if (cell < 0 || cell >= list->CellCount()) return;
  if (IItemObject* item = list->GetItem(cell)) m_dialog.chosen = item->GetTemplateId();
}

void CEquipExchange::SendExchange() {
  // Without a chosen target and a placed source the server would be asked to exchange
  // nothing (or the wrong cell). A cleared dialog keeps the source's cell but no longer
  // shows it, so the copy in the source cell must still be there.
  if (m_dialog.chosen == 0 || m_dialog.sourceContainer <= 0 || m_dialog.sourceCell < 0) return;
  IItemContainer* grid = Grid();
  if (grid == nullptr || grid->GetItem(kSourceCell) == nullptr) return;
  SendOperation(kOpExchange);
}

// Builds the request shared by preview and exchange, which differ just in byte 0 (12 or 11). The
// caller must have checked the source, since a container or cell of -1 would be cut down to a byte
// here.
void CEquipExchange::SendOperation(int operation) {
  if (g_shared.tessen == nullptr) return;
  int code = m_dialog.sourceContainer;
  int unused1 = 0;
  int unused2 = 0;
  // Passed by address so the host can replace the container number with the code the request
  // needs; the other two outputs are not used.
  g_shared.tessen->FillItemRefBytes(&code, &unused1, &unused2);
  // ExchangeRequest: 0 operation, 1..4 u32 target template, 5: 1, 6: source container code,
  // 7: source cell, 8: 1; the rest of the 138 bytes stays 0.
  RequestPayload payload(static_cast<uint8_t>(operation));
  payload.Put32(1, static_cast<uint32_t>(m_dialog.chosen));
  payload.Put8(5, 1);
  payload.Put8(6, static_cast<uint8_t>(code));
  payload.Put8(7, static_cast<uint8_t>(m_dialog.sourceCell));
  payload.Put8(8, 1);
  SendRequest(*this, kServiceCode, payload);
}

// Checks a bag item and shows a copy of it as the source. The tests run from cheap to specific,
// and a refusal leaves both the grid and m_dialog as they were. The bag item itself stays where it
// is.
void CEquipExchange::PutSource(int container, int cell) {
  IVarrow* system = VarrowOf(g_shared.tessen);
  if (g_shared.gate == nullptr || system == nullptr) return;
  IItemContainer* from = system->GetContainer(container, 0);
  IItemContainer* grid = system->GetContainer(kExchangeGrid, 0);
  if (grid == nullptr) return;
  IItemObject* item = ItemIn(from, cell);
  if (item == nullptr || item->GetView() == nullptr || item->GetKind() != kKindEquipment) {
    ShowMessage(g_shared.oblen, kMsgWrongItem);
    return;
  }
  const ExchangeRow row(FindBySource(item->GetTemplateId()));
  if (!row.Present()) {
    ShowMessage(g_shared.oblen, kMsgNotASource);
    return;
  }
  // An empty target cell passes this test, but Preview then finds no target and removes the copy
  // again.
  IItemObject* target = grid->GetItem(kTargetCell);
  if (target != nullptr && !row.HasTarget(target->GetTemplateId())) {
    ShowMessage(g_shared.oblen, kMsgNotASource);
    return;
  }
  IItemObject* copy = g_shared.tessen->CreateItem(kKindDisplayCopy, item->GetTemplateId());
  if (copy == nullptr) {
    ReportAssert("false", kSourcePath, kLineCopy);
    return;
  }
  grid->ClearCell(kSourceCell);
  grid->PutItem(kSourceCell, copy, 1);
  // The copy carries its origin, so code holding just the copy, such as QualityCostOf, can get
  // back to the real item's record.
  if (IItem* view = copy->GetView()) view->SetSource(container, cell);
  // Has to be set before Preview, because the request it sends reads the container and cell from
  // m_dialog.
  m_dialog.sourceContainer = container;
  m_dialog.sourceCell = cell;
  Preview();
}

// Once the source cell is empty, Preview takes its ClearDialog branch, so the result and material
// cells go too and no request is sent. The -1 values then mark the source as gone.
void CEquipExchange::ClearSource() {
  IItemContainer* grid = Grid();
  if (grid == nullptr) return;
  grid->ClearCell(kSourceCell);
  Preview();
  m_dialog.sourceContainer = -1;
  m_dialog.sourceCell = -1;
}

void CEquipExchange::Preview() {
  if (g_shared.tessen == nullptr) {
    ReportAssert("false", kSourcePath, kLinePreviewTessen);
    return;
  }
  if (g_shared.cadrix == nullptr) {
    ReportAssert("false", kSourcePath, kLinePreviewCadrix);
    return;
  }
  IItemContainer* grid = Grid();
  IItemObject* source = ItemIn(grid, kSourceCell);
  IItemObject* target = ItemIn(grid, kTargetCell);
  // The copy's state bytes and the target's row serve as conditions here; their contents are not
  // sent.
  const void* state = StateBytes(source);
  const uint8_t* targetRow =
      target != nullptr ? FindRow(g_shared.cadrix, kTargetTable, target->GetTemplateId(), 4)
                        : nullptr;
  // Nothing to preview: a source put before a target is chosen does not stay.
  if (source == nullptr || target == nullptr || state == nullptr || targetRow == nullptr) {
    ClearDialog();
    return;
  }
  if (m_dialog.sourceContainer == -1 || m_dialog.sourceCell == -1) return;
  SendOperation(kOpPreview);
}

// Empties the source, result and preview cells and blanks both text lines. The target cell and
// m_dialog are left alone, so a chosen target survives.
void CEquipExchange::ClearDialog() {
  if (IItemContainer* grid = Grid()) {
    grid->ClearCell(kSourceCell);
    grid->ClearCell(kResultCell);
    // Every cell the preview reply may have filled, the quality cost's last one included.
    for (int cell = kFirstMaterialCell; cell <= kLastPreviewCell; ++cell) grid->ClearCell(cell);
  }
  FireUIEvent(g_shared.quorel, kEventCutOff, kCutOffFormat, "", "");
}

const uint8_t* CEquipExchange::MaterialsOf(int32_t templateId) {
  return FindRow(g_shared.cadrix, kMaterialTable, templateId, 4);
}

// Looks up the item's kind first because CreateItem needs it along with the template. Uses tessen
// unchecked: the caller's grid was reached through it.
void CEquipExchange::PutMaterial(IItemContainer* grid, int cell, int32_t item, int count) {
  IItemObject* material = g_shared.tessen->CreateItem(g_shared.tessen->GetTemplateKind(item), item);
  if (material != nullptr) grid->PutItemCount(cell, material, count, 1);
}

// Reads the quality from the real item behind the copy. A recorded quality of 0 falls back to the
// row's default, and the row then gives the item and count for that quality. The outputs may be
// used only when this returns true.
bool CEquipExchange::QualityCostOf(IItemObject* source, int32_t* item, int16_t* count) {
  const EquipRecordView record(EquipRecordOf(ViewOf(SourceObjectOf(source))));
  if (!record.Present()) return false;
  const ExchangeRow row(FindBySource(source->GetTemplateId()));
  if (!row.Present()) return false;
  const int quality = record.Quality() != 0 ? record.Quality() : row.DefaultQuality();
  return row.QualityCost(quality, item, count);
}

void CEquipExchange::ShowPreviewReply(const uint8_t* replyState) {
  // LoadState gets this local array, so it works apart from the reply's own buffer.
  uint8_t state[ItemStateView::kBytes];
  std::memcpy(state, replyState, sizeof state);
  IItemContainer* grid = Grid();
  IItemObject* source = ItemIn(grid, kSourceCell);
  IItemObject* target = ItemIn(grid, kTargetCell);
  // The player may have emptied a cell while the request was under way, so both items are looked
  // up afresh.
  if (source == nullptr || target == nullptr) {
    ReportAssert("false", kSourcePath, kLinePreviewCells);
    return;
  }
  // The result is built from the target's kind and template but carries the state the server sent.
  if (IItemObject* result =
          g_shared.tessen->CreateItem(target->GetKind(), target->GetTemplateId())) {
    result->LoadState(state, ItemStateView::kBytes);
    grid->PutItem(kResultCell, result, 1);
  }
  const int32_t sourceTemplate = source->GetTemplateId();
  const int32_t targetTemplate = target->GetTemplateId();
  const MaterialRow sourceRow(MaterialsOf(sourceTemplate));
  const MaterialRow targetRow(MaterialsOf(targetTemplate));
  int32_t costItem = 0;
  int16_t costCount = 0;
  const bool costs = QualityCostOf(source, &costItem, &costCount);
  // Zeroed, so a preview with fewer than two lines sends empty strings for the others.
  char lines[MaterialRow::kEntries][kLineBytes] = {};
  int nextCell = kFirstMaterialCell;
  int nextLine = 0;
  // Materials fill cells from 8 upward without gaps. With needs of 3, 0, 2 and 0, the materials
  // land in 8 and 9 and the cost ends in 10. Four materials use 8 to 11 and push the cost to 12,
  // the last cell ClearDialog empties.
  for (int j = 0; j < MaterialRow::kEntries; ++j) {
    if (targetRow.Present()) {
      const MaterialNeed need = MaterialNeedOf(targetRow, sourceRow, sourceTemplate, j);
      if (need.count > 0) PutMaterial(grid, nextCell++, need.item, need.count);
      if (need.line) {
        // The line goes between quotes; the escaped name leaves room for the count.
        const QuotedText<kLineBytes - 24> name(g_shared.tessen->GetItemName(need.item));
        FormatText(lines[nextLine++], kLineBytes, kMaterialLine, name.c_str(), need.shown);
      }
    }
    // The cost goes after the materials so far; a later material may take its cell.
    if (costs) PutMaterial(grid, nextCell, costItem, costCount);
    // Sent on each pass with the lines ready so far, so the last pass leaves the finished pair on
    // show.
    FireUIEvent(g_shared.quorel, kEventCutOff, kCutOffFormat, lines[0], lines[1]);
  }
}

}  // namespace gearloom
