// The refine dialog: start-up, the equipment cell and its checks, the bound-material
// question, the cell hooks, the materials shown in the work grid and the dialog refresh.
#include "modules/refine/EquipRefine.h"

#include <lua.hpp>

#include <algorithm>

#include "common/Descramble.h"
#include "common/Diagnostics.h"
#include "common/HeaderConstants.h"
#include "common/HostCalls.h"
#include "common/HostNames.h"
#include "common/ItemDisplay.h"
#include "common/LuaArgs.h"
#include "common/UIHooks.h"

namespace gearloom {

namespace refine {

// Hooks and script functions are free functions without an object, so the host pointers, images
// and open-dialog state they need sit here. kHosts and kImages below store straight into its
// members, which makes it the one place a handler looks for a host.
Shared g_shared;

}  // namespace refine

using namespace refine;

namespace {

// GBK: 装备已过期，不可精炼
constexpr const char kExpiredText[] =
    "\xD7\xB0\xB1\xB8\xD2\xD1\xB9\xFD\xC6\xDA\xA3\xAC\xB2\xBB\xBF\xC9\xBE\xAB\xC1\xB6";
// GBK: 此装备为不可修理装备，要进行精炼请确认。
constexpr const char kNotRepairableText[] =
    "\xB4\xCB\xD7\xB0\xB1\xB8\xCE\xAA\xB2\xBB\xBF\xC9\xD0\xDE\xC0\xED\xD7\xB0\xB1\xB8\xA3\xAC"
    "\xD2\xAA\xBD\xF8\xD0\xD0\xBE\xAB\xC1\xB6\xC7\xEB\xC8\xB7\xC8\xCF\xA1\xA3";
// GBK: \n\n    使用已绑定的%s进行装备精炼，<10 tabs>精炼无论成功与否，装备都将会与您绑定，
// <10 tabs>绑定后的装备无法交易，您确定要进行该操作吗？  ("\n" is backslash and n)
constexpr const char kBoundQuestionFormat[] =
    "\\n\\n    \xCA\xB9\xD3\xC3\xD2\xD1\xB0\xF3\xB6\xA8\xB5\xC4%s"
    "\xBD\xF8\xD0\xD0\xD7\xB0\xB1\xB8\xBE\xAB\xC1\xB6\xA3\xAC"
    "\t\t\t\t\t\t\t\t\t\t"
    "\xBE\xAB\xC1\xB6\xCE\xDE\xC2\xDB\xB3\xC9\xB9\xA6\xD3\xEB\xB7\xF1\xA3\xAC"
    "\xD7\xB0\xB1\xB8\xB6\xBC\xBD\xAB\xBB\xE1\xD3\xEB\xC4\xFA\xB0\xF3\xB6\xA8\xA3\xAC"
    "\t\t\t\t\t\t\t\t\t\t"
    "\xB0\xF3\xB6\xA8\xBA\xF3\xB5\xC4\xD7\xB0\xB1\xB8\xCE\xDE\xB7\xA8\xBD\xBB\xD2\xD7\xA3\xAC"
    "\xC4\xFA\xC8\xB7\xB6\xA8\xD2\xAA\xBD\xF8\xD0\xD0\xB8\xC3\xB2\xD9\xD7\xF7\xC2\xF0\xA3\xBF";

constexpr int kPropShortOfUnits = 11;  // on the first material copy when units are missing
constexpr int kPlayerLevelAttr = 103;
// The player may be this many levels below the equipment's own level and still refine it;
// CanRefineEquip subtracts it from the template's level.
constexpr int kPlayerLevelMargin = 5;
constexpr int kHoverFrameMs = 50;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Accepts null. The kind is tested before the view is fetched and the view before its record, so
// after true a caller may go through GetView() to GetEquipRecord() without testing either again.
bool IsEquipmentWithRecord(IItemObject* item) {
  IItem* view = item != nullptr && item->GetKind() == kKindEquipment ? item->GetView() : nullptr;
  return view != nullptr && view->GetEquipRecord() != nullptr;
}

// The paths of the refine images and the empty cell's tooltip, built at load.
const char* RefineImagePath(size_t index) {
  // The index is not checked. The rows of kImages pass 0 to 10, and the empty cell's tooltip is
  // read from the same array at kRefineTooltip.
  return TheHeaderConstants().refineImagesAndText[index];
}

// Hooks and script functions, defined below the handlers.
int OnCellStateQuery(void* record, IWidget* widget);
int OnCellTooltip(void* record, IWidget* widget);
int OnCellDraw(void* record, IWidget* widget);
int OnCellDrop(void* record, IWidget* widget);
int OnCellMouseEnter(void* record, IWidget* widget);
int OnCellMouseLeave(void* record, IWidget* widget);
int OnCellUse(void* record, IWidget* widget);
int OnMessageBoxClosed(void* record, IWidget* widget);
int lua_Refine_SetOpen(lua_State* L);
int lua_Refine_ClearEquip(lua_State* L);
int lua_Refine_IsIdle(lua_State* L);
int lua_Refine_GetNextRowValue(lua_State* L);
int lua_Refine_GetEquipInfoByte(lua_State* L);
int lua_Refine_GetRowValue(lua_State* L);
int lua_Refine_ReleaseMaterials(lua_State* L);
int lua_Refine_GetIsFamilyRefine(lua_State* L);
int lua_Refine_UpdateUIStatus(lua_State* L);

}  // namespace

// InventoryChanged and 3100/21 go to a handler that only returns 0, so neither touches the dialog.
// The shown materials are refilled on ItemMessage and once the bound-material choice is confirmed.
const EventMapEntry<CEquipRefine> CEquipRefine::kEventMap[] = {
    {ModuleStart, &CEquipRefine::OnModuleStart},
    {ModuleStop, &CEquipRefine::OnModuleStop},
    {ServiceReply, &CEquipRefine::OnServiceReply},
    {ItemMessage, &CEquipRefine::OnItemMessage},
    {InventoryChanged, &CEquipRefine::OnIgnoredEvent},
    {ChoiceSelected, &CEquipRefine::OnChoiceSelected},
    {ChoiceConfirmed, &CEquipRefine::OnChoiceConfirmed},
    {ChoiceCancelled, &CEquipRefine::OnChoiceCancelled},
    {LockOperationNotice, &CEquipRefine::OnLockOperationNotice},
    {LockOperationGranted, &CEquipRefine::OnLockOperationGranted},
    {3100, 21, &CEquipRefine::OnIgnoredEvent},
    {},
};

namespace {

// Each row pairs a lookup with the g_shared slot that takes its result. TipHost stands here twice
// and serves two slots, firstTip and tip; the tips and the choice dialog below go through tip.
const HostLookup kHosts[] = {
    HostLookup::Stored(&hostname::StoredQuorel, &g_shared.quorel, kLineHosts),
    HostLookup::Stored(&hostname::StoredTessen, &g_shared.tessen, kLineHosts),
    HostLookup::Stored(&hostname::RequestBufferHost, &g_shared.requests, kLineHosts),
    HostLookup::Stored(&hostname::TipHost, &g_shared.firstTip, kLineHosts),
    HostLookup::Stored(&hostname::RenderHost, &g_shared.render, kLineHosts),
    HostLookup::Stored(&hostname::ClockHost, &g_shared.clock, kLineHosts),
    HostLookup::Stored(&hostname::TipHost, &g_shared.tip, kLineHosts),
    HostLookup::Stored(&hostname::ActorHost, &g_shared.actors, kLineHosts),
    HostLookup::Stored(&hostname::StoredOblen, &g_shared.oblen, kLineHosts),
    HostLookup::Stored(&hostname::StoredCadrix, &g_shared.cadrix, kLineHosts),
    HostLookup::Stored(&hostname::SkillDataHost, &g_shared.skillData, kLineSkillData),
    HostLookup::Stored(&hostname::SkillHost, &g_shared.skills, kLineSkill),
    HostLookup::Stored(&hostname::LuaTableHost, &g_shared.luaTable, kLineLuaTable),
    HostLookup::Stored(&hostname::CounterHostA, &g_shared.counterA, kLineCounterA),
    HostLookup::Stored(&hostname::CounterHostB, &g_shared.counterB, kLineCounterB),
    HostLookup::Plain(hostname::kWardel, &g_shared.wardel, kLineWardel),
};
// The path in each row is a function, so it is fetched when the row is used and not while this
// table is initialised. Slot i of refineImages takes path i; keep the two numbers equal when
// adding a row.
const ImageSlot kImages[] = {
    {[] { return GL_STORED("Res\\UIRes\\ExEquipDlg\\refinehover.gsa"); }, &g_shared.hoverImage},
    {[] { return RefineImagePath(0); }, &g_shared.refineImages[0], kLineImage},
    {[] { return RefineImagePath(1); }, &g_shared.refineImages[1], kLineImage},
    {[] { return RefineImagePath(2); }, &g_shared.refineImages[2], kLineImage},
    {[] { return RefineImagePath(3); }, &g_shared.refineImages[3], kLineImage},
    {[] { return RefineImagePath(4); }, &g_shared.refineImages[4], kLineImage},
    {[] { return RefineImagePath(5); }, &g_shared.refineImages[5], kLineImage},
    {[] { return RefineImagePath(6); }, &g_shared.refineImages[6], kLineImage},
    {[] { return RefineImagePath(7); }, &g_shared.refineImages[7], kLineImage},
    {[] { return RefineImagePath(8); }, &g_shared.refineImages[8], kLineImage},
    {[] { return RefineImagePath(9); }, &g_shared.refineImages[9], kLineImage},
    {[] { return RefineImagePath(10); }, &g_shared.refineImages[10], kLineImage},
};

// The run's and the costs' rows come from their files, so the tables are made at the first
// start, when every file's rows are there.
const ModuleStartup& Startup() {
  // Script functions in registration order; the first ten go under stored names.
  static const ScriptFunction functions[] = {
      kRunRows.start,
      {[] { return GL_STORED("lua_EquipRefine_SetOpen"); }, &lua_Refine_SetOpen},
      {[] { return GL_STORED("lua_EquipRefine_ClearEquip"); }, &lua_Refine_ClearEquip},
      kCostRows.moneyCost,
      {[] { return GL_STORED("lua_EquipRefine_IsIdle"); }, &lua_Refine_IsIdle},
      {[] { return GL_STORED("lua_EquipRefine_GetNextRowValue"); }, &lua_Refine_GetNextRowValue},
      {[] { return GL_STORED("lua_EquipRefine_GetEquipInfoByte"); }, &lua_Refine_GetEquipInfoByte},
      {[] { return GL_STORED("lua_EquipRefine_GetRowValue"); }, &lua_Refine_GetRowValue},
      {[] { return GL_STORED("lua_EquipRefine_ReleaseMaterials"); }, &lua_Refine_ReleaseMaterials},
      kRunRows.resetAnim,
      kCostRows.discountInfo,
      {[] { return "lua_Refine_GetIsFamilyRefine"; }, &lua_Refine_GetIsFamilyRefine},
      {[] { return "lua_Refine_UpdateUIStatus"; }, &lua_Refine_UpdateUIStatus},
      kRunRows.setParam,
      kRunRows.clearParam,
      kRunRows.setSwitch,
      kRunRows.openOneCycle,
      kRunRows.canDo,
  };
  // Hooks in registration order.
  static const HookRegistration hooks[] = {
      {kHookCellStateQuery, &OnCellStateQuery, kContainerWorkGrid},
      {kHookCellTooltip, &OnCellTooltip, 0},
      {kHookCellDraw, &OnCellDraw, kContainerWorkGrid},
      {kHookCellDrop, &OnCellDrop, 0},
      {kHookCellMouseEnter, &OnCellMouseEnter, 0},
      {kHookCellMouseLeave, &OnCellMouseLeave, 0},
      {kHookCellUse, &OnCellUse, 0},
      kRunRows.frameDraw57,
      kRunRows.frameDraw58,
      {kHookMessageBoxClosed, &OnMessageBoxClosed, 0},
  };
  // Built on the first call and the same object ever after, so OnModuleStop hands StopModule
  // exactly the tables that StartModule was given. The function and hook arrays are static too, so
  // they outlive this call along with the object that refers to them.
  static const ModuleStartup startup = ModuleStartup(kSourcePath, HostCheck::kSoft)
                                           .Closing<CEquipRefine, &CEquipRefine::CloseAtStop>()
                                           .Hosts(kHosts)
                                           .Quorel(&g_shared.quorel)
                                           .Functions(functions)
                                           .FunctionsFirst()
                                           .Hooks(hooks)
                                           .Images(&g_shared.render, kImages);
  return startup;
}

}  // namespace

CEquipRefine::CEquipRefine() = default;

// The dialog's shared values live beside the singleton: a module made later must not find
// this one's dialog open, its bag cells marked or its hover running.
CEquipRefine::~CEquipRefine() {
  // The marks must go while the object still lives: m_materialMarks is the record of which bag
  // cells carry one, and it is lost with the instance.
  ReleaseMaterialMarks();
  g_shared.dialog = SharedDialog{};
  // The images are the class's: the last started instance to stop releases them and empties
  // their slots, so an instance released while another runs leaves them.
}

// ---- Start-up and shut-down ----

int CEquipRefine::OnModuleStart(const ModuleEvent&) {
  // StartModule comes first because it fills g_shared.cadrix, which the table lookup needs.
  // Without a table LookupRefineRow returns null, no material need is resolved, and RefreshDialog
  // reports the dialog as not ready.
  StartModule(*this, GetKernel(), Startup());
  ICadrix* cadrix = g_shared.cadrix;
  if (cadrix != nullptr) m_refineTable = cadrix->GetTable(kRefineTableId);
  return 0;
}

int CEquipRefine::OnModuleStop(const ModuleEvent&) {
  StopModule(*this, Startup());
  return 0;
}

// A release with the dialog open closes it: grid, marks, cycle and the refine state.
void CEquipRefine::CloseAtStop() {
  // The flag is tested because SetDialogOpen(false) does its work regardless of it: it would
  // switch the automatic run off and take the player out of the refine state even with no dialog
  // open.
  if (g_shared.dialog.refineDialogOpen) SetDialogOpen(false);
}

// ---- Events ----

int CEquipRefine::OnItemMessage(const ModuleEvent&) {
  // Bag cells may have changed, so marks and copies are built anew from the flag already decided;
  // the question is not asked again. With cell 0 empty the fill stops at once and the refresh
  // sends the blank dialog.
  if (g_shared.dialog.refineDialogOpen) RefillMaterials(m_dialog.boundAllowed);
  return 0;
}

int CEquipRefine::OnIgnoredEvent(const ModuleEvent&) { return 0; }

// Picking an option only stores the flag and posts ChoiceAccepted. The grid keeps its materials
// until OnChoiceConfirmed refills it.
int CEquipRefine::OnChoiceSelected(const ModuleEvent& e) {
  if (e.p1 != kBoundChoiceDialog) return 0;
  m_dialog.boundAllowed = e.p2 == 1 ? 1 : 0;
  PostEventEx(ChoiceAccepted.event, ChoiceAccepted.sub, 1, 0, 0, 0, 0);
  return 0;
}

// boundChoice has three values: -1 not answered, 0 no bound material, 1 bound material. An answer
// of 2 in p2, for example, stores 0 in both fields, and the refill then searches for unbound units
// alone.
int CEquipRefine::OnChoiceConfirmed(const ModuleEvent& e) {
  if (e.p1 != kBoundChoiceDialog) return 0;
  m_dialog.boundChoice = e.p2 == 1 ? 1 : 0;
  m_dialog.boundAllowed =
      static_cast<uint8_t>(m_dialog.boundChoice);  // the flag the refills and request use
  RefillMaterials(m_dialog.boundAllowed);
  return 0;
}

// Cancelling takes the equipment out again instead of leaving it in cell 0 without materials, and
// sets boundChoice back to -1 for the next item.
int CEquipRefine::OnChoiceCancelled(const ModuleEvent& e) {
  if (e.p1 == kBoundChoiceDialog) ClearEquipment();
  return 0;
}

// ---- Hooks and script functions ----

namespace {

// Null while no instance is active. Hooks and script functions can be called at such a time, so
// they test the result before using it.
CEquipRefine* Module() { return CEquipRefine::Active(); }

// The hooks act only while the dialog is open and the module started.
bool DialogActive() { return g_shared.dialog.refineDialogOpen != 0 && Module() != nullptr; }

int OnCellStateQuery(void* record, IWidget*) {
  if (!DialogActive()) return 0;
  CellStateAnswer answer;
  answer.flag26 = 1;  // the player may drag the item back out
  return AnswerCellState(record, kContainerWorkGrid, answer);
}

int OnCellTooltip(void* record, IWidget*) {
  // An item shows its own tooltip and an empty cell 0 the stored hint. An empty material cell sets
  // no text but still answers 1.
  const HookCellRecord r(record);
  if (!r.valid() || !DialogActive() || r.container() != kContainerWorkGrid) return 0;
  IItemObject* item = ItemAt(g_shared.tessen, kContainerWorkGrid, r.cell());
  if (item != nullptr) {
    if (IItem* view = item->GetView()) SetTooltipText(r, view->GetTooltip(nullptr, 0, 0));
  } else if (r.cell() == 0) {
    SetTooltipText(r, TheHeaderConstants().refineImagesAndText[HeaderConstants::kRefineTooltip]);
  }
  return 1;
}

int OnCellDraw(void* record, IWidget*) {
  const HookDrawRecord r(record);
  CEquipRefine* m = Module();
  Shared& w = g_shared;
  if (!r.valid() || !w.dialog.refineDialogOpen || m == nullptr) return 0;
  IItemObject* item = ItemAt(w.tessen, r.container(), r.cell());
  // The frame follows from the clock, so no counter is kept: with 8 frames at time 1230, 1230 / 50
  // is 24 and 24 % 8 gives frame 0. The test for frames above 0 keeps the remainder from dividing
  // by zero. It is drawn ahead of the item, which therefore lies on top.
  if (w.dialog.hoverCell == 0 && r.cell() == 0 && w.hoverImage != nullptr && w.clock != nullptr) {
    const int frames = w.hoverImage->FrameCount();
    if (frames > 0)
      w.hoverImage->DrawFrame(r.x() - 4, r.y() - 4,
                              static_cast<int>(w.clock->GetTime() / kHoverFrameMs % frames));
  }
  IItem* view = ViewOf(item);
  if (r.container() != kContainerWorkGrid || view == nullptr) return 0;
  view->DrawItem(record, 0, 0, 0, 0, 0, 0, 0);
  // Cell 0 holds the equipment, which gets no number; the counts below belong to the material
  // cells.
  if (r.cell() == 0) return 1;
  if (item->GetKind() != kKindDisplayCopy) {  // the placeholder: no unit at all
    w.tessen->DrawCount(record, 0, kRed, 0);
    return 1;
  }
  // Every material cell shows the units held; red on the first when they are too few.
  const int count = m->ShownUnitCount();
  // Only the first copy can carry the property, so when units are short cell 1 turns red and the
  // other cells stay white.
  w.tessen->DrawCount(record, count, item->GetProp(kPropShortOfUnits) != 0 ? kRed : kWhite, 0);
  return 1;
}

int OnCellDrop(void* record, IWidget*) {
  const HookDropRecord r(record);
  if (!r.valid()) return 1;
  CEquipRefine* m = Module();
  Shared& w = g_shared;
  if (!w.dialog.refineDialogOpen || m == nullptr || w.tessen == nullptr || w.oblen == nullptr)
    return 0;
  // The item is read from its source cell and nothing is moved by hand: TakeEquipment gets the
  // position, and the grid only ever receives a display copy made from it.
  IItemObject* item = ContainerItem(CEquipRefine::Varrow(), r.sourceContainer(), r.sourceCell());
  if (item == nullptr || item->GetView() == nullptr) return 0;
  // Cell 0 is the only cell that takes equipment. The answer is 1 even when TakeEquipment refuses
  // the item or asks a question first, since it deals with those cases itself.
  if (r.sourceContainer() == kContainerBag && r.targetContainer() == kContainerWorkGrid &&
      r.targetCell() == 0) {
    m->TakeEquipment(item, r.sourceContainer(), r.sourceCell(), false);
    return 1;
  }
  if (r.sourceContainer() == kContainerWorn && r.targetContainer() == kContainerWorkGrid)
    ShowMessage(w.oblen, kMsgFromWorn);
  return 0;
}

int OnCellMouseEnter(void* record, IWidget*) {
  const HookCellRecord r(record);
  if (!r.valid() || !DialogActive()) return 0;
  IItemObject* item = CellItemOf(CEquipRefine::Varrow(), r.container(), r.cell());
  // hoverCell names the grid cell to animate, not the cell under the pointer. Hovering over
  // equipment in bag cell 12 stores 0, so OnCellDraw lights up the cell where that equipment would
  // go; any other item stores -1.
  g_shared.dialog.hoverCell = item != nullptr && item->GetKind() == kKindEquipment ? 0 : -1;
  return 0;
}

int OnCellMouseLeave(void* record, IWidget*) {
  const HookCellRecord r(record);
  if (!r.valid() || !DialogActive()) return 0;
  g_shared.dialog.hoverCell = -1;
  return 0;
}

// While the dialog is open every use of a bag item comes here.
int OnCellUse(void* record, IWidget*) {
  const HookCellRecord r(record);
  CEquipRefine* m = Module();
  Shared& w = g_shared;
  if (!r.valid() || m == nullptr || !m->IsOpen() || w.tessen == nullptr || w.oblen == nullptr)
    return 0;
  IItemObject* item = ContainerItem(CEquipRefine::Varrow(), r.container(), r.cell());
  // Uses outside the bag are left alone with 0. For a bag item the answer is 1 whether or not
  // TakeEquipment accepts it.
  if (item == nullptr || CEquipRefine::DialogGrid() == nullptr || r.container() != kContainerBag)
    return 0;
  m->TakeEquipment(item, r.container(), r.cell(), false);
  return 1;
}

// Either button places the item, but only what the cell holds now and only when it still
// passes every check, the dialog being open among them.
int OnMessageBoxClosed(void* record, IWidget*) {
  const HookMessageBoxRecord r(record);
  CEquipRefine* m = Module();
  if (!r.valid() || m == nullptr || r.boxId() != kConfirmBox) return 0;
  // The position is taken and emptied before the tests, so a close that is then turned down leaves
  // nothing behind for a later box to place.
  const BoxPending pending = m->TakeBoxPending();
  if (pending.container == -1 || pending.cell == -1 || !g_shared.dialog.refineDialogOpen ||
      g_shared.tessen == nullptr)
    return 0;
  // The cell is read again because its item may have moved while the box was open. Passing true
  // skips only the question about repair; level, busy and expiry checks still run.
  IItemObject* item = ContainerItem(CEquipRefine::Varrow(), pending.container, pending.cell);
  if (item != nullptr) m->TakeEquipment(item, pending.container, pending.cell, true);
  return 0;
}

int lua_Refine_SetOpen(lua_State* L) {
  CEquipRefine* m = Module();
  if (m == nullptr) return 0;
  // lua_tonumber yields 0 for a missing or non-numeric argument, so such a call closes the dialog.
  m->SetDialogOpen(lua_tonumber(L, 1) != 0);
  return 0;
}

int lua_Refine_ClearEquip(lua_State* L) {
  CEquipRefine* m = Module();
  if (m == nullptr) return 0;
  lua_tonumber(L, 1);  // read, not used
  // Cell 0 may be emptied from script only while no refine run is going on; otherwise the call
  // does nothing.
  if (m->IsIdle()) m->ClearEquipment();
  return 0;
}

int lua_Refine_IsIdle(lua_State* L) {
  CEquipRefine* m = Module();
  // Returning no value makes the result nil in the script, which differs from the 0 pushed for a
  // module that is not idle.
  if (m == nullptr) return 0;
  lua_pushnumber(L, m->IsIdle() ? 1 : 0);
  return 1;
}

int lua_Refine_GetNextRowValue(lua_State* L) {
  CEquipRefine* m = Module();
  if (m == nullptr) return 0;
  IItem* view = CellViewOf(CEquipRefine::Varrow(), kContainerWorkGrid, 0);
  IItemObject* item = ItemObjectOf(SourceItemOf(view));
  int32_t value = 0;
  if (item != nullptr && item->GetKind() == kKindEquipment && item->GetState() != nullptr) {
    // The row wanted is that of the next level: equipment at level 4 reads row 5. With no such
    // row, as may happen at the top level, the script gets 0.
    const RefineRowView row(m->LookupRefineRow(m->CurrentRefineLevel() + 1));
    if (row.Present()) value = row.ScriptValue10();
  }
  lua_pushnumber(L, value);
  return 1;
}

int lua_Refine_GetEquipInfoByte(lua_State* L) {
  if (Module() == nullptr) return 0;
  IItemObject* item = CEquipRefine::PlacedSourceObject();
  // Stays 0 for an empty cell 0 and for a source item without an equipment record, so the script
  // receives a number as long as the module runs.
  int value = 0;
  if (IsEquipmentWithRecord(item))
    value = EquipRecordView(item->GetView()->GetEquipRecord()).Level();
  lua_pushnumber(L, value);
  return 1;
}

int lua_Refine_GetRowValue(lua_State* L) {
  CEquipRefine* m = Module();
  if (m == nullptr) return 0;
  // The level comes from the script unchecked; a level without a row answers 0.
  const RefineRowView row(m->LookupRefineRow(LuaIntArg(L, 1)));
  lua_pushnumber(L, row.Present() ? row.ScriptValue6() : 0);
  return 1;
}

int lua_Refine_ReleaseMaterials(lua_State*) {
  if (CEquipRefine* m = Module()) m->ReleaseMaterialMarks();
  return 0;
}

int lua_Refine_GetIsFamilyRefine(lua_State* L) {
  CEquipRefine* m = Module();
  if (m == nullptr) return 0;
  lua_pushnumber(L, m->IsFamilyRefine());
  return 1;
}

int lua_Refine_UpdateUIStatus(lua_State*) {
  if (CEquipRefine* m = Module()) m->RefreshDialog(1);
  return 0;
}

}  // namespace

// ---- Opening and clearing the dialog ----

uint8_t CEquipRefine::IsOpen() { return g_shared.dialog.refineDialogOpen; }

void CEquipRefine::OpenPanel(uint8_t familyFlag) {
  Shared& w = g_shared;
  // Entering the refine state is tried before any dialog field changes, so a refusal leaves the
  // dialog just as it was. Without a local player the state is skipped and the panel still opens.
  if (IActor* player = LocalPlayerOf(g_shared.actors)) {
    IStateComponent* states = player->GetStateComponent();
    if (states == nullptr || states->CanEnter(kRefiningState, 0, 0, 0, 0) == 0) {
      if (w.tip != nullptr) w.tip->ShowTip(GL_STORED("You cannot refine equipment now."));
      return;
    }
    states->EnterState(kRefiningState, 0, 0, 0, 0);
  }
  m_dialog.familyRefine = familyFlag;
  w.dialog.refineDialogOpen = 1;
  ReleaseMaterialMarks();  // the grid that showed them is emptied
  if (IItemContainer* grid = DialogGrid()) grid->ClearAll();
  if (w.quorel != nullptr) {
    // Set before the event goes out, so the run is already idle when the interface reacts to it.
    // PlaceEquipment accepts an item in kRunIdle only.
    m_dialog.RefineAnimState = kRunIdle;
    w.quorel->FireUIEvent(kEventOpenDialog, OneIntFormat(), 1);
  }
}

// Works in both directions, but only closing touches the player's state: it leaves kRefiningState,
// which OpenPanel entered. Opening through here does not enter it. The flag is set first, so
// whatever the clearing below sets off sees the new value.
void CEquipRefine::SetDialogOpen(bool open) {
  g_shared.dialog.refineDialogOpen = open ? 1 : 0;
  ClearEquipment();
  ReleaseMaterialMarks();  // also when cell 0 was empty, so nothing refreshed them away
  if (!open) SwitchAutoOff();
  IStateComponent* states = open ? nullptr : LocalPlayerStates(g_shared.actors);
  if (states != nullptr) states->LeaveState(kRefiningState);
}

IVarrow* CEquipRefine::Varrow() { return VarrowOf(g_shared.tessen); }

IItemContainer* CEquipRefine::DialogGrid() {
  IVarrow* varrow = Varrow();
  return ContainerOf(varrow, kContainerWorkGrid);
}

// The grid is emptied before RefreshDialog, which then finds no item in cell 0 and sends the blank
// dialog, a unit count of 0 and the release of the marks. boundChoice is reset even if the cell
// was empty, so an old answer cannot carry over to another item.
void CEquipRefine::ClearEquipment() {
  IItemContainer* grid = DialogGrid();
  if (grid != nullptr && grid->GetItem(0) != nullptr) {
    grid->ClearAll();
    g_shared.dialog.hoverCell = -1;
    RefreshDialog(1);
  }
  m_dialog.boundChoice = -1;
}

// ---- The equipment cell ----

int32_t CEquipRefine::ShownUnitCount() const {
  // Counts what the player holds, not what one cell stands for. With 3 unbound and 4 bound units
  // it gives 7 when bound material is allowed and 3 when it is not.
  return m_dialog.unboundCount + (m_dialog.boundAllowed == 1 ? m_dialog.boundCount : 0);
}

BoxPending CEquipRefine::TakeBoxPending() {
  const BoxPending pending = m_dialog.boxPending;
  m_dialog.boxPending = BoxPending{};
  return pending;
}

// Shows a message for equipment that fails a rule, but returns false silently for other kinds,
// leaving TakeEquipment to choose the text for those.
bool CEquipRefine::CanRefineEquip(IItemObject* item) {
  IItem* view = ViewOf(item);
  if (view == nullptr || item->GetKind() != kKindEquipment) return false;
  const uint8_t* info = view->GetEquipInfo();
  // Either missing pointer is logged, but only missing info refuses the item here. A missing
  // record shows up later, when GetPlacedEquipLevel answers -1 and FillMaterials stops.
  if (info == nullptr || view->GetEquipRecord() == nullptr)
    LogCheckFailure(GetKernel(), kSourcePath, kLineEquipRecords);
  if (info == nullptr) return false;

  IActor* player = LocalPlayerOf(g_shared.actors);
  const int playerLevel = player != nullptr ? player->GetActorAttr(kPlayerLevelAttr, 0) : 0;
  const ByteView tpl(info, ItemTemplateAt::kBytes);
  if (tpl.U8(ItemTemplateAt::kRefinable) == 0) {
    ShowMessage(g_shared.oblen, kMsgNotRefinable);
    return false;
  }
  // Equipment of level 80 needs a player of level 75: 75 < 75 is false and passes, 74 is refused.
  // When there is no local player the level counts as 0, so equipment up to level 5 passes and
  // level 6 does not.
  if (playerLevel < tpl.S16(ItemTemplateAt::kEquipLevel) - kPlayerLevelMargin) {
    ShowMessage(g_shared.oblen, kMsgPlayerLevel);
    return false;
  }
  if (view->GetRefineLevel() >= kMaxRefineLevel) {
    ShowMessage(g_shared.oblen, kMsgTopLevel);
    return false;
  }
  return true;
}

// Uses g_shared.tessen without testing it; the hooks that call this test it first. The order
// matters: the question about repair returns early, and the busy and expiry checks then run when
// the confirmed call comes back.
void CEquipRefine::TakeEquipment(IItemObject* item, int container, int cell, bool confirmed) {
  Shared& w = g_shared;
  if (!CanRefineEquip(item)) {
    if (item == nullptr || item->GetKind() == kKindEquipment) return;  // already reported
    IItemContainer* grid = DialogGrid();
    const bool full = grid != nullptr && grid->GetItem(0) != nullptr;
    ShowMessage(g_shared.oblen, full ? kMsgNotEquipmentCellFull : kMsgNotEquipment);
    return;
  }
  const uint8_t* tpl = item->GetTemplate();
  if (tpl == nullptr) return;
  if (!confirmed && !ItemTemplateView(tpl).Repairable()) {
    // Placed when the box closes, after the checks have run again on that cell.
    ShowCheckMessageBox(w.quorel, kNotRepairableText, "Message", 4, 0, kConfirmBox);
    // Keeps the position and not the item pointer, which may no longer be valid when the box
    // closes. A second question replaces the position stored by the first.
    m_dialog.boxPending = {container, cell};
    return;
  }
  if (w.tessen->IsBusy(item) == 1) {
    ShowMessage(g_shared.oblen, kMsgBusy);
    return;
  }
  if (w.tessen->IsExpired(item, 0)) {
    if (w.oblen != nullptr) w.oblen->ShowFormattedMessage(0, kMsgExpired, kExpiredText);
    return;
  }
  PlaceEquipment(container, cell);
}

void CEquipRefine::PlaceEquipment(int container, int cell) {
  if (container == -1 || cell == -1) return;
  ITessen* tessen = g_shared.tessen;
  IItemObject* item = ContainerItem(Varrow(), container, cell);
  IItemContainer* grid = DialogGrid();
  // A running cycle keeps the equipment it started with: outside kRunIdle nothing in the grid
  // changes and no message appears.
  if (item == nullptr || grid == nullptr || m_dialog.RefineAnimState != kRunIdle) return;

  IItemObject* copy = ShowDisplayCopy(tessen, grid, 0, container, cell);
  if (copy == nullptr) return;
  // Forgets the answer given for the previous equipment, so the check that follows asks again for
  // this one if it has to.
  m_dialog.boundChoice = -1;
  CheckBoundMaterialUse(copy);
}

void CEquipRefine::CheckBoundMaterialUse(IItemObject* copy) {
  const uint8_t* stateBytes = copy->GetState();
  if (stateBytes == nullptr) return;
  const ItemStateView state(stateBytes);
  Shared& w = g_shared;
  // An item that is already bound, or whose kAskBound byte is 0, allows bound material without a
  // question. With BoundFlag 0 and kAskBound 1 the result is 0 and the player is asked below.
  m_dialog.boundAllowed =
      state.BoundFlag() != 0 || state.Bytes().U8(ItemStateAt::kAskBound) == 0 ? 1 : 0;
  if (m_dialog.boundAllowed == 1 || w.tip == nullptr) {
    // Without the question the bound material is used: the flag says so as well, so that
    // refills and the request take the same units as this fill.
    m_dialog.boundAllowed = 1;
    RefillMaterials(1);
    return;
  }
  if (m_dialog.boundChoice == -1) {
    const char* name = GL_STORED("\xBE\xAB\xC1\xB6\xCA\xAF");  // GBK: 精炼石
    char question[512];
    char first[256];
    char second[256];
    FormatText(question, sizeof question, kBoundQuestionFormat, name);
    // GBK: 使用绑定的%s / 不使用绑定的%s
    FormatText(first, sizeof first, GL_STORED("\xCA\xB9\xD3\xC3\xB0\xF3\xB6\xA8\xB5\xC4%s"), name);
    FormatText(second, sizeof second,
               GL_STORED("\xB2\xBB\xCA\xB9\xD3\xC3\xB0\xF3\xB6\xA8\xB5\xC4%s"), name);
    // No materials are filled yet: the equipment waits in cell 0 until a choice event arrives. The
    // choice handlers compare p1 with this id and ignore events of other dialogs.
    w.tip->ShowChoiceDialog(question, first, second, kBoundChoiceDialog);
    return;
  }
  RefillMaterials(m_dialog.boundChoice == 1 ? 1 : 0);
}

// ---- Materials ----

void CEquipRefine::RefillMaterials(uint8_t boundFlag) {
  // The order counts. FillMaterials overwrites the list of marks, so the old ones must be taken
  // off the bag first, and RefreshDialog counts the copies in the grid, so it must come after the
  // fill.
  ReleaseMaterialMarks();
  FillMaterials(boundFlag);
  RefreshDialog(boundFlag);
}

const uint8_t* CEquipRefine::LookupRefineRow(int32_t level) const {
  // A null result covers both a missing table and a missing row; callers wrap it in RefineRowView
  // and ask Present() before reading a value.
  return m_refineTable != nullptr ? m_refineTable->LookupRow(&level, 4) : nullptr;
}

ResolvedMaterials CEquipRefine::ResolveMaterials(IItemObject* item, uint8_t boundFlag) {
  ResolvedMaterials r;
  IItem* view = item != nullptr && item->GetKind() == kKindEquipment ? item->GetView() : nullptr;
  if (view == nullptr || view->GetEquipRecord() == nullptr || item->GetTemplate() == nullptr)
    return r;
  // The level is that of the equipment in cell 0, not read from the item passed in, so item must
  // be the source of that cell's copy. At level 4 the target is 5 and row 5 gives the need. At
  // kMaxRefineLevel the target falls out of range and the result keeps its defaults.
  const int32_t target = CurrentRefineLevel() + 1;
  const RefineRowView row(LookupRefineRow(target));
  if (!row.Present() || target < 1 || target > kMaxRefineLevel) return r;
  r.boundId = boundFlag ? kBoundMaterial : 0;
  r.unboundId = kUnboundMaterial;
  r.need = row.UnitsNeeded();
  return r;
}

bool CEquipRefine::CollectMaterials(IItemObject* item, uint8_t boundFlag, MaterialList& list) {
  list.clear();
  const ResolvedMaterials r = ResolveMaterials(item, boundFlag);
  ITessen* tessen = g_shared.tessen;
  IItemContainer* bag = ContainerOf(tessen, kContainerBag);
  if (r.unboundId <= 0 || r.need <= 0 || bag == nullptr) return false;

  // The bound cells, then the unbound ones, in one scratch array that keeps its storage.
  std::vector<int32_t>& cells = m_materialCells;
  // Two halves of need entries each. For need 5 with bound material allowed and 2 bound units
  // found, entries 0 and 1 hold their cells and the search for the other 3 writes from entry 5.
  // Entries not filled keep -1 and are dropped when the list is built.
  cells.assign(2 * static_cast<size_t>(r.need), -1);
  int32_t* bound = cells.data();
  int32_t* unbound = cells.data() + r.need;
  if (boundFlag) {
    // A count outside 0..need from the host must not size the second search.
    const int found = std::clamp(bag->FindTemplateUnits(1, r.boundId, bound, r.need), 0,
                                 static_cast<int>(r.need));
    if (found < r.need) bag->FindTemplateUnits(1, r.unboundId, unbound, r.need - found);
  } else {
    bag->FindTemplateUnits(1, r.unboundId, unbound, r.need);
  }
  for (int32_t cell : cells)
    if (cell != -1) list.push_back({kContainerBag, cell});
  // True means at least one unit was found, not that there are enough; a caller has to compare the
  // list's size with the need.
  return !list.empty();
}

void CEquipRefine::FillMaterials(uint8_t boundFlag) {
  ITessen* tessen = g_shared.tessen;
  IItemContainer* grid = ContainerOf(tessen, kContainerWorkGrid);
  IItemObject* placed = ItemIn(grid, 0);
  if (placed == nullptr || placed->GetView() == nullptr) return;
  // -1 means cell 0 has no usable equipment, while 0 is a valid level that goes on to the fill.
  const int level = GetPlacedEquipLevel();
  if (level == -1) return;
  // Reached when the placed equipment has risen to the top level since it was put in. In a refill,
  // the refresh that follows finds the grid empty and blanks the dialog.
  if (level >= kMaxRefineLevel) {
    grid->ClearAll();
    ShowMessage(g_shared.oblen, kMsgTopLevel);
    return;
  }
  const int cells = grid->CellCount();
  // Starts at 1 so that the equipment's copy in cell 0 stays while the old material copies go.
  for (int c = 1; c < cells; ++c) grid->ClearCell(c);

  IItem* source = placed->GetView()->GetSourceItem();
  if (source == nullptr) return;
  IItemObject* equipment = source->GetItemObject();
  const ResolvedMaterials r = ResolveMaterials(equipment, boundFlag);
  // Room for as many units as this equipment needs, in the grid's lists and in the request's,
  // so that the run that sends them allocates nothing; the lists keep it for later runs.
  if (r.need > 0) {
    const size_t room = 2 * static_cast<size_t>(r.need);
    m_materialCells.reserve(room);
    m_shownMaterials.reserve(room);
    m_requestMaterials.reserve(room);
  }
  MaterialList& list = m_shownMaterials;
  CollectMaterials(equipment, boundFlag, list);

  if (!list.empty()) {
    if (tessen->GetContainer(kContainerBag) != nullptr) MarkMaterials(list);
    // One copy per unit, never past the grid's last cell.
    const int shown = std::min(static_cast<int>(list.size()), std::max(cells - 1, 0));
    for (int i = 0; i < shown; ++i) {
      IItemObject* copy = ShowDisplayCopy(tessen, grid, i + 1, list[i].container, list[i].cell);
      if (copy == nullptr) continue;  // the bag item is gone
      if (i == 0) {
        // Holdings are counted once per fill. boundCount is left as it was when bound material is
        // not in use, and ShownUnitCount then leaves it out.
        if (r.boundId != 0) m_dialog.boundCount = tessen->CountItems(r.boundId);
        m_dialog.unboundCount = tessen->CountItems(r.unboundId);
        // With 3 units found for a need of 5 the first copy is flagged, which OnCellDraw turns
        // into a red number.
        if (static_cast<int>(list.size()) < r.need) copy->SetProp(kPropShortOfUnits, 1);
      }
    }
  } else if (r.unboundId > 0 && cells > 1) {
    // Shows which material is wanted when the player has none. Its kind is not kKindDisplayCopy,
    // and by that OnCellDraw draws a red 0 and RefreshDialog does not count it as a unit.
    if (IItemObject* placeholder = tessen->CreateItem(kKindConsumable, r.unboundId))
      grid->PutItem(1, placeholder, 1);
  }
  FireUIEvent(g_shared.quorel, kEventStoneNumber, OneIntFormat(), r.need);
}

// Starts by wiping the stored marks without touching the bag, so ReleaseMaterialMarks must have
// run before, or cells marked earlier would stay marked with nothing left to release them.
void CEquipRefine::MarkMaterials(const MaterialList& list) {
  for (MaterialMark& m : m_materialMarks) m = MaterialMark{};
  int marked = 0;
  for (const MaterialMark& unit : list) {
    if (marked == refine::kBagCells) break;
    bool seen = false;
    // The list has one entry per unit, and a stack may supply several. Units from cells 4, 4, 4
    // and 9 become two marks, 4 and 9.
    for (int i = 0; i < marked && !seen; ++i)
      seen = m_materialMarks[i].container == unit.container && m_materialMarks[i].cell == unit.cell;
    if (!seen) m_materialMarks[marked++] = unit;
  }
  ITessen* tessen = g_shared.tessen;
  IItemContainer* bag = ContainerOf(tessen, kContainerBag);
  if (bag == nullptr) return;
  for (int i = 0; i < marked; ++i) {
    IItemObject* item = tessen->GetItemAt(m_materialMarks[i].container, m_materialMarks[i].cell);
    // The mark covers the whole stack, not just the units needed from it; ReleaseMaterialMarks
    // sets it back to 0.
    if (item != nullptr) bag->MarkCell(m_materialMarks[i].cell, item->GetProp(kPropStackCount));
  }
}

void CEquipRefine::ReleaseMaterialMarks() {
  // Several paths release twice in a row, for instance SetDialogOpen after ClearEquipment; with
  // nothing marked this returns before any host is asked.
  if (std::none_of(std::begin(m_materialMarks), std::end(m_materialMarks),
                   [](const MaterialMark& m) { return m.cell >= 0; }))
    return;
  ITessen* tessen = g_shared.tessen;
  IItemContainer* bag = ContainerOf(tessen, kContainerBag);
  // If the bag cannot be reached the stored marks are kept, so that a later call can still take
  // them off.
  if (bag == nullptr) return;
  for (MaterialMark& m : m_materialMarks) {
    if (m.cell < 0) continue;
    bag->MarkCell(m.cell, 0);
    m = MaterialMark{};
  }
}

// ---- Refresh and the refine level ----

void CEquipRefine::RefreshDialog(uint8_t boundFlag) {
  Shared& w = g_shared;
  IVarrow* varrow = Varrow();
  IItemContainer* grid = DialogGrid();
  if (w.quorel == nullptr || grid == nullptr) return;
  IItemObject* placed = varrow->GetCellItem(kContainerWorkGrid, 0, 0);
  IItem* view = ViewOf(placed);
  if (view == nullptr) {
    // Nothing is placed, so every field of the dialog is blanked, and the marks are dropped
    // because there is no longer anything they belong to.
    w.quorel->FireUIEvent(kEventUpdateDialog, "%d, '%s', '%s', '%s', %d", 0, "", "", "", 0);
    ReleaseMaterialMarks();
    w.quorel->FireUIEvent(kEventStoneNumber, OneIntFormat(), 0);
    return;
  }
  IItem* source = view->GetSourceItem();
  if (source == nullptr) return;
  // Only the need is read, and ResolveMaterials gives the same need for either flag. That is why
  // ClearEquipment and the script function can pass 1 whatever the player chose.
  m_dialog.need1 = ResolveMaterials(source->GetItemObject(), boundFlag).need;

  // Nothing to refine to (no row, no table) is not ready either.
  int ready = m_dialog.need1 > 0 ? 1 : 0;
  const int cells = grid->CellCount();
  // Every needed unit must have its copy in cells 1 to need1. With a need of 5 and 3 copies the
  // loop stops at cell 4 and ready is 0. A need larger than the grid also ends as not ready,
  // because cells past the end count as empty.
  for (int c = 1; c <= m_dialog.need1 && ready; ++c) {
    IItemObject* unit = c < cells ? grid->GetItem(c) : nullptr;
    if (unit == nullptr || unit->GetKind() != kKindDisplayCopy) ready = 0;
  }

  FireDialogUpdate(ready, placed->GetState());
  if (!ready) w.quorel->FireUIEvent(kEventStoneNumber, OneIntFormat(), m_dialog.need1);
}

IItemObject* CEquipRefine::PlacedSourceObject() {
  // Cell 0 holds only a display copy; level and state have to be read from, and written to, the
  // item it stands for.
  return SourceObjectOf(CellItemOf(Varrow(), kContainerWorkGrid, 0));
}

int CEquipRefine::CurrentRefineLevel() {
  IItemObject* source = PlacedSourceObject();
  const uint8_t* state = StateBytes(source);
  if (state == nullptr) return 0;
  // The host's record keeps the level worked with; an unset one is taken from the refine
  // level, written through the host.
  if (state[ItemStateAt::kWorkLevel] == 0)
    WriteState8(source, ItemStateAt::kWorkLevel, state[ItemStateAt::kRefineLevel]);
  // Read again because the write went through the host. With work level 0 and refine level 3, 3 is
  // written and returned here; if both are 0 the result is 0 and the next target is level 1.
  const uint8_t* after = StateBytes(source);
  // The byte is taken as signed: 255 comes back as -1, which makes the target 0, a level
  // ResolveMaterials turns down.
  return after != nullptr ? static_cast<int8_t>(after[ItemStateAt::kWorkLevel]) : 0;
}

int CEquipRefine::GetPlacedEquipLevel() {
  ITessen* tessen = g_shared.tessen;
  IItemObject* placed = ItemAt(tessen, kContainerWorkGrid, 0);
  return IsEquipmentWithRecord(SourceObjectOf(placed)) ? CurrentRefineLevel() : -1;
}

}  // namespace gearloom
