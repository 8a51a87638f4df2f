/*
 * Runs the dialog that transfers an old equipment's attributes to a new one. Events arrive through
 * kEventMap, while hooks and script functions reach the active instance through Module(). A bag
 * item goes through Place, which sorts it into a cell, checks the pair and the qualities and asks
 * the server for a preview; the reply fills the third cell. The button leads to a confirmation or
 * a scroll choice, and either ends in SendTransfer. The cells own their item copies, g_shared
 * holds the host pointers, and m_transfer is one payload reused by every transfer.
 */
#include "modules/attributes/EquipAttrMerge.h"

#include <cstring>

#include "common/Descramble.h"
#include "common/Diagnostics.h"
#include "common/HostCalls.h"
#include "common/HostNames.h"
#include "common/ItemDisplay.h"
#include "common/ItemRecords.h"
#include "common/ModuleStartup.h"
#include "common/ScriptText.h"
#include "common/UIHooks.h"
#include "modules/attributes/ExchangeRows.h"

namespace gearloom {

namespace attrmerge {
namespace {

// Texts shown with message 53000, GBK.
// 请放入正确的装备进行装备属性转移
constexpr char kTextWrongItem[] =
    "\xC7\xEB\xB7\xC5\xC8\xEB\xD5\xFD\xC8\xB7\xB5\xC4\xD7\xB0\xB1\xB8\xBD\xF8\xD0\xD0\xD7\xB0"
    "\xB1\xB8\xCA\xF4\xD0\xD4\xD7\xAA\xD2\xC6";
// 请放入对应的装备进行属性转移
constexpr char kTextNotAPair[] =
    "\xC7\xEB\xB7\xC5\xC8\xEB\xB6\xD4\xD3\xA6\xB5\xC4\xD7\xB0\xB1\xB8\xBD\xF8\xD0\xD0\xCA\xF4"
    "\xD0\xD4\xD7\xAA\xD2\xC6";
// 新装备的品质要低于旧装备品质才可进行转移
constexpr char kTextQuality[] =
    "\xD0\xC2\xD7\xB0\xB1\xB8\xB5\xC4\xC6\xB7\xD6\xCA\xD2\xAA\xB5\xCD\xD3\xDA\xBE\xC9\xD7\xB0"
    "\xB1\xB8\xC6\xB7\xD6\xCA\xB2\xC5\xBF\xC9\xBD\xF8\xD0\xD0\xD7\xAA\xD2\xC6";
// 装备品质卷轴材料不足，无法转移
constexpr char kTextNoScrolls[] =
    "\xD7\xB0\xB1\xB8\xC6\xB7\xD6\xCA\xBE\xED\xD6\xE1\xB2\xC4\xC1\xCF\xB2\xBB\xD7\xE3\xA3\xAC"
    "\xCE\xDE\xB7\xA8\xD7\xAA\xD2\xC6";
// %s/C00×%d
constexpr char kNeedFormat[] = "%s/C00\xA1\xC1%d";

// The choice between bound and unbound scrolls; "\n" is the two characters.
// \n\n转移后，旧装备的属性将覆盖到新装备。\n当新旧装备或转移材料是绑定的，转移后的装备将变成绑定。
constexpr char kChoiceQuestion[] =
    "\\n\\n\xD7\xAA\xD2\xC6\xBA\xF3\xA3\xAC\xBE\xC9\xD7\xB0\xB1\xB8\xB5\xC4\xCA\xF4\xD0\xD4\xBD"
    "\xAB\xB8\xB2\xB8\xC7\xB5\xBD\xD0\xC2\xD7\xB0\xB1\xB8\xA1\xA3\\n\xB5\xB1\xD0\xC2\xBE\xC9\xD7"
    "\xB0\xB1\xB8\xBB\xF2\xD7\xAA\xD2\xC6\xB2\xC4\xC1\xCF\xCA\xC7\xB0\xF3\xB6\xA8\xB5\xC4\xA3\xAC"
    "\xD7\xAA\xD2\xC6\xBA\xF3\xB5\xC4\xD7\xB0\xB1\xB8\xBD\xAB\xB1\xE4\xB3\xC9\xB0\xF3\xB6\xA8\xA1"
    "\xA3";
// 优先使用/C20已绑定/C00的装备品质卷轴
constexpr char kChoiceBound[] =
    "\xD3\xC5\xCF\xC8\xCA\xB9\xD3\xC3/C20\xD2\xD1\xB0\xF3\xB6\xA8/C00\xB5\xC4\xD7\xB0\xB1\xB8"
    "\xC6\xB7\xD6\xCA\xBE\xED\xD6\xE1";
// 使用/C20未绑定/C00的装备品质卷轴
constexpr char kChoiceUnbound[] =
    "\xCA\xB9\xD3\xC3/C20\xCE\xB4\xB0\xF3\xB6\xA8/C00\xB5\xC4\xD7\xB0\xB1\xB8\xC6\xB7\xD6\xCA"
    "\xBE\xED\xD6\xE1";

const char* FourStringFormat() { return GL_STORED("'%s', '%s', '%s', '%s'"); }

}  // namespace
}  // namespace attrmerge

using namespace attrmerge;

namespace {

// At file level because the lookup table and Startup() below take the addresses of its fields, and
// the free hook functions have no instance to read from.
Shared g_shared;

// Null while no instance is active, so each caller tests it before use.
CEquipAttrMerge* Module() { return CEquipAttrMerge::Active(); }

// Declared ahead of their bodies because the hook and function tables below name them.
int OnCellTooltip(void* record, IWidget*);
int OnCellDraw(void* record, IWidget*);
int OnCellStateQuery(void* record, IWidget*);
int OnCellUse(void* record, IWidget*);
int ScriptOpenUI(lua_State* L);
int ScriptCloseUI(lua_State* L);

const char* OpenUIName() { return "lua_EquipAttrMerge_OpenUI"; }
const char* CloseUIName() { return "lua_EquipAttrMerge_CloseUI"; }

}  // namespace

const EventMapEntry<CEquipAttrMerge> CEquipAttrMerge::kEventMap[] = {
    {ModuleStart, &CEquipAttrMerge::OnModuleStart},
    {ModuleStop, &CEquipAttrMerge::OnModuleStop},
    {NpcServiceChosen, &CEquipAttrMerge::OnNpcServiceChosen},
    {ItemMoved, &CEquipAttrMerge::OnItemMoved},
    {ServiceReply, &CEquipAttrMerge::OnServiceReply},
    {DialogButtonClicked, &CEquipAttrMerge::OnButtonClicked},
    {MessageAnswered, &CEquipAttrMerge::OnMessageAnswered},
    {ChoiceConfirmed, &CEquipAttrMerge::OnChoiceConfirmed},
    {ChoiceSelected, &CEquipAttrMerge::OnChoiceSelected},
    {},
};

namespace {

// Looked up unchecked: a missing host only turns its calls off.
const HostLookup kHosts[] = {
    HostLookup::Plain(hostname::kQuorel, &g_shared.quorel),
    HostLookup::Plain(hostname::kBrevanSoltra, &g_shared.actors),
    HostLookup::Plain(hostname::kTessen, &g_shared.tessen),
    HostLookup::Plain(hostname::kVarrow, &g_shared.varrow),
    HostLookup::Plain(hostname::kOblen, &g_shared.oblen),
    HostLookup::Plain(hostname::kCadrix, &g_shared.cadrix),
    HostLookup::Plain(hostname::kLumeth, &g_shared.lumeth),
    HostLookup::Plain(hostname::kParvet, &g_shared.parvet),
};
// The dialog's cells' hooks, and use again on the bag.
const HookRegistration kHooks[] = {
    {kHookCellTooltip, &OnCellTooltip, kGrid},       {kHookCellDraw, &OnCellDraw, kGrid},
    {kHookCellStateQuery, &OnCellStateQuery, kGrid}, {kHookCellUse, &OnCellUse, kGrid},
    {kHookCellUse, &OnCellUse, kContainerBag},
};
const ScriptFunction kFunctions[] = {
    {&OpenUIName, &ScriptOpenUI},
    {&CloseUIName, &ScriptCloseUI},
};

// Built at the first call and shared by start and stop, so both work from the same tables.
// Quorel() gets the address of the pointer, not its value: at the first start the lookups have not
// filled it yet.
const ModuleStartup& Startup() {
  static const ModuleStartup startup =
      ModuleStartup(kSourcePath, HostCheck::kNone)
          .Closing<CEquipAttrMerge, &CEquipAttrMerge::CloseAtStop>()
          .Hosts(kHosts)
          .Quorel(&g_shared.quorel)
          .Hooks(kHooks)
          .Functions(kFunctions);
  return startup;
}

// The result can be null; the callers test it before they ask for a row.
IConfigTable* PairTable() { return TableOf(g_shared.cadrix, kPairTable); }

// Fields read from a row: s32 at 0 the old template id, s32 at 4 the new one, s8 at 8 the old
// equipment's fallback quality, and from 9 one byte per quality step with its scroll count. A row
// can be absent, so test Present() before reading.
ByteView PairRow(IConfigTable* table, int index) {
  return ByteView(table->GetRow(index), kPairRowBytes);
}

}  // namespace

// The host pointers are not members, so a new instance resets them to start without those of an
// earlier one.
CEquipAttrMerge::CEquipAttrMerge() { g_shared = Shared{}; }

int CEquipAttrMerge::OnModuleStart(const ModuleEvent&) {
  StartModule(*this, GetKernel(), Startup());
  // Has to follow StartModule, whose lookups fill cadrix. Without the table, Quality() has no
  // default to fall back on and answers 0.
  if (g_shared.cadrix != nullptr) g_shared.qualityTable = g_shared.cadrix->GetTable(kQualityTable);
  return 0;
}

int CEquipAttrMerge::OnModuleStop(const ModuleEvent&) {
  StopModule(*this, Startup());
  if (g_shared.lumeth != nullptr) m_effect.Stop(g_shared.lumeth);
  return 0;
}

// Handed to Startup() as the closing step, so that stopping the module also releases the item
// copies.
void CEquipAttrMerge::CloseAtStop() { CloseDialog(); }

int CEquipAttrMerge::OnNpcServiceChosen(const ModuleEvent& e) {
  // Only tells the scripts to open their window. The dialog counts as closed here until a script
  // calls back into OpenDialog.
  if (e.p2 == kNpcService) FireUIEvent(g_shared.quorel, kEventOpen, OneIntFormat(), 1);
  return 0;
}

// p1 and p2 are the container and cell the item leaves, p3 and p4 those it is dropped on. A drop
// from the bag answers 1 even if Place refuses the item; a drag out of the grid answers 0.
int CEquipAttrMerge::OnItemMoved(const ModuleEvent& e) {
  if (!m_dialog.open) return 0;
  if (e.p1 == kContainerBag && e.p3 == kGrid) {
    Place(static_cast<int>(e.p2), static_cast<int>(e.p4));
    return 1;
  }
  if (e.p1 == kGrid && e.p2 >= 0 && e.p2 < kCellCount) {
    m_dialog.cells[e.p2].Clear();
    Refresh();
    FireUIEvent(g_shared.quorel, kEventOpen, FourStringFormat(), "", "", "", "");
  }
  return 0;
}

int CEquipAttrMerge::OnServiceReply(const ModuleEvent& e) {
  const ServerReply reply = ServerReply::Of(e);
  if (!reply.Present()) return 0;
  if (reply.Operation() == kOpTransfer) {
    // A failed transfer keeps both equipments in their cells, so the player can try again without
    // placing them anew.
    if (reply.Result() != 0) {
      ShowMessage(g_shared.oblen, reply.Result());
      return 1;
    }
    if (g_shared.lumeth != nullptr) m_effect.Play(g_shared.lumeth);
    m_dialog.cells[kNewCell].Clear();
    m_dialog.cells[kOldCell].Clear();
    Refresh();
    return 1;
  }
  if (reply.Operation() == kOpPreview) {
    // A failed preview carries no item state: show why and build nothing.
    if (reply.Result() != 0) {
      ShowMessage(g_shared.oblen, reply.Result());
      return 0;
    }
    // The player may have emptied the cell between the request and this reply, and the item is
    // dereferenced below.
    if (!m_dialog.cells[kNewCell].filled() || g_shared.tessen == nullptr) return 0;
    m_dialog.cells[kPreviewCell].Clear();
    IItemObject* preview =
        g_shared.tessen->CreateItem(kKindEquipment, m_dialog.cells[kNewCell].item->GetTemplateId());
    const ByteView state = reply.Data();
    // LoadState is given the full state size, so a shorter reply must not reach it. The cell takes
    // over the new object and releases it in Clear(); an object no cell takes is released here.
    if (preview != nullptr && state.Has(0, ItemStateView::kBytes)) {
      preview->LoadState(state.Data(), ItemStateView::kBytes);
      m_dialog.cells[kPreviewCell].item = preview;
    } else if (preview != nullptr) {
      preview->Release();
    }
  }
  return 0;
}

int CEquipAttrMerge::OnButtonClicked(const ModuleEvent& e) {
  if (e.p1 != kTransferButton || g_shared.oblen == nullptr) return 0;
  // Without scrolls to spend there is nothing to choose, and a plain confirmation is enough.
  // Need() is also 0 while a cell is empty; SendTransfer tests for that again after the answer.
  if (Need() == 0) {
    g_shared.oblen->ShowSystemMessage(kMsgConfirm, 0);
    return 1;
  }
  // preferBound starts at 1 once the dialog is shown, in line with the bound option being listed
  // first.
  if (owned::ShowChoice(g_shared.parvet, {kChoiceQuestion, kChoiceBound, kChoiceUnbound},
                        kChoiceDialog))
    m_dialog.preferBound = 1;
  return 1;
}

int CEquipAttrMerge::OnMessageAnswered(const ModuleEvent& e) {
  if (e.p1 != kMsgConfirm) return 0;
  // Any other answer to this box is still taken as handled, but sends nothing.
  if (e.p2 == 1) SendTransfer();
  return 1;
}

int CEquipAttrMerge::OnChoiceConfirmed(const ModuleEvent& e) {
  if (e.p1 != kChoiceDialog) return 0;
  SendTransfer();
  return 1;
}

int CEquipAttrMerge::OnChoiceSelected(const ModuleEvent& e) {
  if (e.p1 != kChoiceDialog || g_shared.tessen == nullptr) return 0;
  // Set before the search below, because FindScrolls reads it. Selection 1 means bound scrolls
  // first, any other value unbound ones.
  m_dialog.preferBound = e.p2 == 1 ? 1 : 0;
  m_transfer.Put8(0, kOpTransfer);
  // FindScrolls writes entries behind this byte but leaves the count alone, so after the trial it
  // stays 0 until SendTransfer sets it.
  m_transfer.Put8(9, 0);
  // Only a trial: the entries are picked again when the transfer is sent.
  owned::AcceptChoice(*this, FindScrolls(Need()) >= 0);
  return 1;
}

namespace {

// Hooks.

int OnCellTooltip(void* record, IWidget*) {
  CEquipAttrMerge* m = Module();
  if (m == nullptr) return 0;
  const HookCellRecord r(record);
  if (!r.valid()) return 1;
  // A closed dialog or a foreign container is left to the host (0). A cell of the grid answers 1
  // even when its number is out of range and no text is copied.
  if (!m->IsOpen() || r.container() != kGrid) return 0;
  if (r.cell() >= 0 && r.cell() < kCellCount) owned::CopyTooltip(m->Cell(r.cell()).item, r);
  return 1;
}

int OnCellDraw(void* record, IWidget*) {
  CEquipAttrMerge* m = Module();
  if (m == nullptr) return 0;
  const HookDrawRecord r(record);
  if (!r.valid()) return 1;
  if (r.container() != kGrid) return 0;
  // DrawCell indexes the cells without a test of its own, so the range is checked here.
  if (r.cell() < 0 || r.cell() >= kCellCount) return 1;
  m->DrawCell(record, r);
  return 1;
}

int OnCellStateQuery(void* record, IWidget*) {
  const HookCellRecord r(record);
  if (!r.valid()) return 1;
  CellStateAnswer answer;
  answer.flag26 = r.cell() != kPreviewCell ? 1 : 0;  // the preview cannot be dragged out
  return AnswerCellState(record, kGrid, answer);
}

int OnCellUse(void* record, IWidget*) {
  CEquipAttrMerge* m = Module();
  const HookCellRecord r(record);
  if (!r.valid() || m == nullptr || !m->IsOpen()) return 0;
  // Both registrations of this hook end up here, and the record's container tells them apart.
  // Using a grid cell takes its item out.
  if (r.container() == kGrid) {
    m->TakeOut(r.cell());
    return 0;
  }
  if (r.container() == kContainerBag) {
    // While the dialog is open every use of a bag item is taken by it.
    m->PutBagItem(r.cell());
    return 1;
  }
  return 0;
}

// Script functions.

int ScriptOpenUI(lua_State*) {
  if (CEquipAttrMerge* m = Module()) m->OpenDialog();
  return 0;
}

int ScriptCloseUI(lua_State*) {
  if (CEquipAttrMerge* m = Module()) m->CloseDialog();
  return 0;
}

}  // namespace

// The dialog.

void CEquipAttrMerge::OpenDialog() {
  // Moves, tooltips and cell uses are ignored until this is set. Refresh then gives the scripts
  // the button state for the cells as they are.
  m_dialog.open = 1;
  Refresh();
}

void CEquipAttrMerge::CloseDialog() {
  for (owned::OwnedCell& c : m_dialog.cells) c.Clear();  // the copies are ours to release
  m_dialog = Dialog{};
}

void CEquipAttrMerge::TakeOut(int cell) {
  // The preview cannot be taken out by itself. It is built from both equipments, so it goes as
  // soon as either of them leaves.
  if (cell != kNewCell && cell != kOldCell) return;
  m_dialog.cells[cell].Clear();
  m_dialog.cells[kPreviewCell].Clear();
  Refresh();
}

void CEquipAttrMerge::DrawCell(void* record, const HookDrawRecord& cell) {
  owned::DrawCopy(m_dialog.cells[cell.cell()].item, record);
  m_effect.MoveToCentre(g_shared.lumeth, cell);
}

// Answers the cell the item belongs in, or a negative number: -2 when the bag lookup refused it,
// -1 when it has no template or stands in no pair. Only an item with a template but no pair gets
// the text.
int CEquipAttrMerge::SortBagItem(int bagCell) {
  if (g_shared.tessen == nullptr) return -1;
  bool refused = false;
  IItemObject* item =
      owned::TakeableBagEquipment(g_shared.tessen, g_shared.oblen, bagCell, &refused);
  if (refused) return -2;
  const ItemTemplateView tpl(TemplateBytes(item));
  if (!tpl.Present()) return -1;
  if (IConfigTable* table = PairTable()) {
    const int rows = table->RowCount();
    // The first matching row decides. With rows 10/20 and 20/30, template 20 stops at the first
    // row and answers kNewCell; the old column has precedence only within one row.
    for (int i = 0; i < rows; ++i) {
      const ByteView row = PairRow(table, i);
      if (!row.Present()) continue;
      // The old column first: a template may stand in both.
      if (row.S32(0) == tpl.TemplateId()) return kOldCell;
      if (row.S32(4) == tpl.TemplateId()) return kNewCell;
    }
  }
  ShowText(kTextWrongItem);
  return -1;
}

bool CEquipAttrMerge::PairValid() {
  // A single equipment has no partner to disagree with, so the first one placed passes.
  if (!BothFilled()) return true;
  IConfigTable* table = PairTable();
  if (table == nullptr || g_shared.tessen == nullptr) return false;
  // The check reads the bag through the remembered source cells, not the copies, so it fails if
  // either cell is empty by now. Both ids must stand in the same row: with rows 10/20 and 30/40,
  // old 10 and new 40 are no pair.
  IItemObject* oldItem =
      g_shared.tessen->GetItemAt(kContainerBag, m_dialog.cells[kOldCell].sourceCell);
  IItemObject* newItem =
      g_shared.tessen->GetItemAt(kContainerBag, m_dialog.cells[kNewCell].sourceCell);
  if (oldItem == nullptr || newItem == nullptr) return false;
  const ItemTemplateView oldTpl(oldItem->GetTemplate());
  const ItemTemplateView newTpl(newItem->GetTemplate());
  if (!oldTpl.Present() || !newTpl.Present()) return false;
  const int rows = table->RowCount();
  for (int i = 0; i < rows; ++i) {
    const ByteView row = PairRow(table, i);
    if (row.Present() && row.S32(0) == oldTpl.TemplateId() && row.S32(4) == newTpl.TemplateId())
      return true;
  }
  return false;
}

int CEquipAttrMerge::Quality(int cell) {
  // The copy's view leads to the bag item, whose own view holds the equipment record.
  IItemObject* item = SourceObjectOf(m_dialog.cells[cell].item);
  IItem* view = ViewOf(item);
  if (view == nullptr) return 0;
  const EquipRecordView record(view->GetEquipRecord());
  if (!record.Present()) return 0;
  // A quality on the equipment itself wins. A stored 0 falls back to the default of its template's
  // row in the quality table, and to 0 without such a row.
  if (record.Quality() != 0) return record.Quality();
  if (g_shared.qualityTable == nullptr) return 0;
  const int templateId = item->GetTemplateId();
  const int rows = g_shared.qualityTable->RowCount();
  for (int i = 0; i < rows; ++i) {
    const exchange::ExchangeRow row(g_shared.qualityTable->GetRow(i));
    if (row.Present() && row.Source() == templateId) return row.DefaultQuality();
  }
  return 0;
}

// The number of scrolls the transfer costs. 0 stands for a free transfer as well as for an empty
// cell, a missing table or an old template without a row.
int CEquipAttrMerge::Need() {
  if (!BothFilled()) return 0;
  const int qNew = Quality(kNewCell);
  const int qOld = Quality(kOldCell);
  IConfigTable* table = PairTable();
  if (table == nullptr) return 0;
  const int32_t key = m_dialog.cells[kOldCell].item->GetTemplateId();
  // The lookup reads 4 bytes at the key's address, hence the int32_t local. The row is found by
  // the old template alone.
  const ByteView row(table->LookupRow(&key, 4), kPairRowBytes);
  return row.Present() ? ScrollNeed(row, qNew, qOld) : 0;
}

// A wanted of -1 accepts whichever cell SortBagItem names; any other value must equal it.
void CEquipAttrMerge::Place(int bagCell, int wanted) {
  if (g_shared.tessen == nullptr || g_shared.varrow == nullptr) return;
  IItemObject* bagItem = g_shared.tessen->GetItemAt(kContainerBag, bagCell);
  if (bagItem == nullptr) return;
  const int k = SortBagItem(bagCell);
  // An old equipment dropped on the new one's cell, or anything on the preview: nothing.
  if (k < 0 || (wanted != -1 && k != wanted)) return;
  m_dialog.cells[k].Clear();
  m_dialog.cells[kPreviewCell].Clear();
  if (!m_dialog.cells[k].Fill(g_shared.tessen, bagItem, bagCell)) return;
  // The copy goes in before the checks because PairValid and Quality read the cells. A failed
  // check clears this cell only and leaves the other equipment in place.
  if (!PairValid()) {
    m_dialog.cells[k].Clear();
    ShowText(kTextNotAPair);
    return;
  }
  // Only an old quality below the new one is refused: old 2 with new 3 fails, old 3 with new 3
  // passes.
  if (BothFilled() && Quality(kOldCell) < Quality(kNewCell)) {
    m_dialog.cells[k].Clear();
    ShowText(kTextQuality);
    return;
  }
  Refresh();
  SendPreview();
  UpdateNeedText();
}

void CEquipAttrMerge::Refresh() {
  if (g_shared.quorel == nullptr) return;
  const bool both = BothFilled();
  g_shared.quorel->FireUIEvent(kEventEnableButton, OneIntFormat(), both ? 1 : 0);
  // With both cells filled the need text is left to UpdateNeedText, which computes it.
  if (!both) g_shared.quorel->FireUIEvent(kEventNeed, "'%s'", "");
}

void CEquipAttrMerge::UpdateNeedText() {
  if (g_shared.quorel == nullptr) return;
  char text[260] = "";
  const int need = Need();
  if (need > 0 && g_shared.tessen != nullptr) {
    // The text goes between quotes; the escaped name leaves room for the count.
    const QuotedText<sizeof text - 24> name(g_shared.tessen->GetItemName(kScrollTemplate));
    // The name takes at most 235 bytes, the fixed part 6, the number 10 and the terminator 1: 252
    // of the 260.
    FormatText(text, sizeof text, kNeedFormat, name.c_str(), need);
  }
  // Fired with the empty text too, so that a pair needing no scrolls wipes the text of the one
  // before.
  g_shared.quorel->FireUIEvent(kEventNeed, "'%s'", text);
}

void CEquipAttrMerge::SendPreview() {
  if (!BothFilled()) return;
  // A new payload for each preview, unlike m_transfer: the old equipment's reference at 1, the new
  // one's at 5.
  RequestPayload preview(kOpPreview);
  owned::PutCopyRef(preview, 1, m_dialog.cells[kOldCell].item);
  owned::PutCopyRef(preview, 5, m_dialog.cells[kNewCell].item);
  SendRequest(*this, kPreviewService, preview);
}

int CEquipAttrMerge::FindScrolls(int need) {
  if (g_shared.tessen == nullptr) return -1;
  // The host writes the entries here; only those it reports go into the payload, so the
  // bytes past them keep what an earlier request left.
  uint8_t entries[4 * kScrollCapacity] = {};
  // Capacity on the way in, number of entries on the way out. It is clamped before it becomes a
  // size, since a negative count would turn into a huge one. Three entries fill bytes 10 to 21 of
  // the payload.
  int count = kScrollCapacity;
  const bool found = g_shared.tessen->FindScrollRefs(entries, &count, need, kSubtypeTransferScroll,
                                                     m_dialog.preferBound) != 0;
  if (count < 0) count = 0;
  if (count > kScrollCapacity) count = kScrollCapacity;
  m_transfer.PutBytes(10, entries, 4 * static_cast<size_t>(count));
  return found ? count : -1;
}

void CEquipAttrMerge::SendTransfer() {
  if (!BothFilled()) return;
  // Layout: 0 u8 25 | 1 ItemRef old | 5 ItemRef new | 9 u8 entry count | 10.. 4-byte entries
  m_transfer.Put8(0, kOpTransfer);
  owned::PutCopyRef(m_transfer, 5, m_dialog.cells[kNewCell].item);
  owned::PutCopyRef(m_transfer, 1, m_dialog.cells[kOldCell].item);
  // The payload still holds the count of the last transfer, so it is zeroed first; a transfer
  // without cost then goes out with no entries.
  m_transfer.Put8(9, 0);
  const int need = Need();
  if (need > 0) {
    const int count = FindScrolls(need);
    // Nothing is sent when the scrolls do not suffice, and the cells stay as they are.
    if (count < 0) {
      ShowText(kTextNoScrolls);
      return;
    }
    m_transfer.Put8(9, static_cast<uint8_t>(count));
  }
  SendRequest(*this, kTransferService, m_transfer);
}

void CEquipAttrMerge::ShowText(const char* text) {
  // Our own fixed texts, without placeholders.
  if (g_shared.oblen != nullptr) g_shared.oblen->ShowFormattedMessage(0, kFreeTextMessage, text);
}

namespace attrmerge {

// Adds up the scrolls of the steps from the new quality up to, but not including, the old one.
// From 1 to 3 it reads bytes 10 and 11; if they hold 2 and 4, the need is 6. A start at or above
// the end costs 0. The row must be present.
int ScrollNeed(ByteView row, int newQuality, int oldQuality) {
  int end = oldQuality != 0 ? oldQuality : row.S8(8);
  // Caps the last step, so a large quality value cannot carry the loop beyond the step bytes.
  if (end > kMaxQualityStep) end = kMaxQualityStep;
  // A negative start would read before the steps: -1 would add byte 8, the fallback quality.
  const int start = newQuality < 0 ? 0 : newQuality;
  int need = 0;
  for (int i = start; i < end; ++i) need += row.U8(9 + static_cast<size_t>(i));
  return need;
}

}  // namespace attrmerge

}  // namespace gearloom
