// The card-composing panel: start-up, opening, the card checks and placing, the preview of
// the result, the refresh event, and the cell hooks.
#include "modules/gems/EquipCardCompose.h"

#include <lua.hpp>

#include <cstdio>
#include <cstring>

#include "common/ConfigTables.h"
#include "common/Descramble.h"
#include "common/HeaderConstants.h"
#include "common/HostCalls.h"
#include "common/HostNames.h"
#include "common/ItemDisplay.h"
#include "common/ItemRecords.h"
#include "common/LuaArgs.h"
#include "common/ScriptText.h"
#include "common/SiblingPanels.h"
#include "common/UIHooks.h"
#include "modules/gems/EquipCardComposeRun.h"
#include "modules/gems/GemsGrid.h"

namespace gearloom {

namespace compose {

Shared g_shared;

namespace {

// The count byte can say up to 255; only the attributes inside the state are read.
constexpr int kAttrsInState =
    static_cast<int>((ItemStateAt::kBytes - ItemStateAt::kCardAttrs) / AttributeEntryAt::kBytes);

}  // namespace

}  // namespace compose

using namespace compose;

namespace {

// Longest charm name, in GBK bytes without the terminator, that Refresh() passes to the dialog.
constexpr size_t kCharmNameBytes = 49;
constexpr size_t kItemTooltipChars = 1024;

// GBK: 获取物品管理模块失败！
constexpr const char kNoItemSystem[] =
    "\xBB\xF1\xC8\xA1\xCE\xEF\xC6\xB7\xB9\xDC\xC0\xED\xC4\xA3\xBF\xE9\xCA\xA7\xB0\xDC\xA3\xA1";

// Declared ahead because the registration tables below take these addresses, while the bodies need
// the helpers that follow the tables.
int OnCardDrop(void* record, IWidget*);
int OnCellDraw(void* record, IWidget*);
int OnCellState(void* record, IWidget*);
int OnCellTooltip(void* record, IWidget*);
int OnCardUse(void* record, IWidget*);
int ScriptSetOpen(lua_State* L);
int ScriptRemoveCard(lua_State* L);
int ScriptGetCost(lua_State* L);

const char* AnimationImagePath(size_t index) { return TheHeaderConstants().animationImages[index]; }

}  // namespace

// The header declares this array without a size, so the empty last row marks its end. New handlers
// go above it.
const EventMapEntry<CEquipCardCompose> CEquipCardCompose::kEventMap[] = {
    {ModuleStart, &CEquipCardCompose::OnModuleStart},
    {ModuleStop, &CEquipCardCompose::OnModuleStop},
    {ServiceReply, &CEquipCardCompose::OnServiceReply},
    {InventoryChanged, &CEquipCardCompose::OnInventoryChanged},
    {LockOperationNotice, &CEquipCardCompose::OnLockOperationNotice},
    {},
};

namespace {

const CardPanelLookups kHosts(g_shared, {kLineHosts, kLineSkillData, kLineLuaTable, kLineCounterA,
                                         kLineCounterB});
// The run's frame draws and script functions are in EquipCardComposeRun.cpp.
const HookRegistration kHooks[] = {
    {kHookCellDrop, &OnCardDrop, 0},
    {kHookCellDraw, &OnCellDraw, kContainerWorkGrid},
    {kHookCellStateQuery, &OnCellState, kContainerWorkGrid},
    {kHookCellTooltip, &OnCellTooltip, 0},
    {kHookCellUse, &OnCardUse, 0},
    {kHookWidgetFrameDraw, &compose::OnFrameDraw, kAnimWidget},
    {kHookWidgetFrameDraw, &compose::OnFrameDraw, kSecondWidget},
};
// Under stored names.
const ScriptFunction kFunctions[] = {
    {[] { return GL_STORED("lua_CardCompose_SetOpen"); }, &ScriptSetOpen},
    {[] { return GL_STORED("lua_CardCompose_Start"); }, &compose::ScriptStart},
    {[] { return GL_STORED("lua_CardCompose_RemoveCard"); }, &ScriptRemoveCard},
    {[] { return GL_STORED("lua_CardCompose_GetCost"); }, &ScriptGetCost},
    {[] { return GL_STORED("lua_CardCompose_IsIdle"); }, &compose::ScriptIsIdle},
    {[] { return GL_STORED("lua_CardCompose_Confirm"); }, &compose::ScriptConfirm},
    {[] { return GL_STORED("lua_CardCompose_ResetPhase"); }, &compose::ScriptResetPhase},
    {[] { return GL_STORED("lua_CardCompose_GetInfo"); }, &compose::ScriptGetInfo},
};
// Each row ties a path to the slot that receives the image. In the animation rows the path index
// and the slot index must stay equal, because the run picks its images by that index. The lambdas
// capture nothing, so every index needs a row of its own.
const ImageSlot kImages[] = {
    {[] { return GL_STORED("Res\\UIRes\\ExEquipDlg\\cardcomposemixed.gsa"); },
     &g_shared.imageMixed},
    {[] { return GL_STORED("Res\\UIRes\\ExEquipDlg\\cardcomposeinvalid.gsa"); },
     &g_shared.imageInvalid},
    {[] { return AnimationImagePath(0); }, &g_shared.animationImages[0], kLineImage},
    {[] { return AnimationImagePath(1); }, &g_shared.animationImages[1], kLineImage},
    {[] { return AnimationImagePath(2); }, &g_shared.animationImages[2], kLineImage},
    {[] { return AnimationImagePath(3); }, &g_shared.animationImages[3], kLineImage},
    {[] { return AnimationImagePath(4); }, &g_shared.animationImages[4], kLineImage},
    {[] { return AnimationImagePath(5); }, &g_shared.animationImages[5], kLineImage},
    {[] { return AnimationImagePath(6); }, &g_shared.animationImages[6], kLineImage},
    {[] { return AnimationImagePath(7); }, &g_shared.animationImages[7], kLineImage},
};

const ModuleStartup& Startup() {
  static const ModuleStartup startup =
      ModuleStartup(kSourcePath, HostCheck::kSoft)
          .Closing<CEquipCardCompose, &CEquipCardCompose::CloseAtStop>()
          .Hosts(kHosts.rows)
          .Quorel(&g_shared.quorel)
          .Functions(kFunctions)
          .FunctionsFirst()
          .Hooks(kHooks)
          .Images(&g_shared.render, kImages);
  return startup;
}

// Hooks and script functions reach the module only while it is started.
CEquipCardCompose* Module() { return CEquipCardCompose::Active(); }

// The module, only while its panel is open.
CEquipCardCompose* OpenModule() {
  // IsOpen() is asked only after the null test. Hooks that must do nothing on a closed panel come
  // through here; the script functions use Module() and so also work while it is closed.
  CEquipCardCompose* m = Module();
  return m != nullptr && m->IsOpen() ? m : nullptr;
}

IVarrow* Varrow() { return VarrowOf(g_shared.tessen); }

// The work grid, or null; unlike GetWorkGrid, never logged.
IItemContainer* Grid() { return gems::WorkGrid(g_shared.tessen); }
IItemObject* GridItem(int cell) { return gems::WorkGridItem(g_shared.tessen, cell); }

// The item must not be null. Callers test the item first, and where the level decides something
// they test its template too.
int TemplateLevel(IItemObject* item) { return ItemTemplateView(item->GetTemplate()).Level(); }

// Checks b to e of a card taken from the bag: the refusal message, or 0 when it may be placed.
// Without a template only the kind is checked.
int CardRefusal(IItemObject* item) {
  // The first failing check picks the message, so the order matters: the kind needs no template
  // and comes first. With a limit of 9, a level 8 card passes and a level 9 card is refused with
  // kMsgCardLevel.
  if (item->GetKind() != kKindCard) return kMsgNotCard;
  const ItemTemplateView tpl(item->GetTemplate());
  if (!tpl.Present()) return 0;
  if (tpl.Bytes().S16(ItemTemplateAt::kCardKind) == kRefusedCardKind) return kMsgCardKind;
  if (tpl.Level() >= kMaxCardLevel) return kMsgCardLevel;
  if (tpl.Class() != 0) return kMsgCardClass;
  return 0;
}

}  // namespace

// The images are the class's: the first started instance loads them and the last one to stop
// releases them and empties their slots, so a module made while another runs leaves them.
CEquipCardCompose::CEquipCardCompose() = default;
CEquipCardCompose::~CEquipCardCompose() = default;

// ---- Start-up, shut-down and events ----

int CEquipCardCompose::OnModuleStart(const ModuleEvent&) {
  // Closed before the start-up runs, so OpenModule() gives null to the hooks until OpenPanel() or
  // the script opens the panel.
  m_dialog.open = false;
  StartModule(*this, GetKernel(), Startup());
  return 0;
}

int CEquipCardCompose::OnModuleStop(const ModuleEvent&) {
  StopModule(*this, Startup());
  // The destructor is defaulted and releases nothing, so the module's own preview item has to be
  // given back here.
  ReleasePreview();
  return 0;
}

void CEquipCardCompose::CloseAtStop() {
  if (m_dialog.open) SetOpen(false);
  ReleasePreview();
}

int CEquipCardCompose::OnInventoryChanged(const ModuleEvent&) {
  // Any inventory change can add or use up a charm, so the dialog is brought up to date. The true
  // argument makes this update report 0 bound cards. A closed panel is left alone.
  if (m_dialog.open) Refresh(true);
  return 0;
}

// ---- Hooks and script functions of the panel ----

namespace {

// Accepts a bag card dropped on the work grid. It returns 1 for an unreadable record, a refused
// card and a placed one, and 0 when the drop is not one this panel takes, such as one on result
// cell 4.
int OnCardDrop(void* record, IWidget*) {
  const HookDropRecord r(record);
  if (!r.valid()) return 1;
  CEquipCardCompose* m = OpenModule();
  if (m == nullptr) return 0;
  IVarrow* varrow = Varrow();
  IItemObject* item = ContainerItem(varrow, r.sourceContainer(), r.sourceCell());
  IItemContainer* target = ContainerOf(varrow, r.targetContainer());
  if (item == nullptr || target == nullptr || r.sourceContainer() != kContainerBag ||
      r.targetContainer() != kContainerWorkGrid || r.targetCell() == kResultCell)
    return 0;
  // An item that cannot be taken is passed over without a message, unlike a card that fails
  // CardRefusal().
  if (!ItemTakeable(item)) return 0;
  if (const int refusal = CardRefusal(item)) {
    ShowMessage(g_shared.oblen, refusal);
    return 1;
  }
  // Any grid cell but the result cell: a card on the charm cell goes at the next refresh.
  m->PlaceCard(target, r.targetCell(), r.sourceCell());
  return 1;
}

int OnCellDraw(void* record, IWidget*) {
  const HookDrawRecord r(record);
  CEquipCardCompose* m = OpenModule();
  if (!r.valid() || m == nullptr || r.container() != kContainerWorkGrid) return 0;
  return m->DrawCell(record, r.cell()) ? 1 : 0;
}

// The default answer is used unchanged; nothing about the single cell is looked up here.
int OnCellState(void* record, IWidget*) {
  if (OpenModule() == nullptr) return 0;
  CellStateAnswer answer;  // the cards are taken back with the script's remove function
  return AnswerCellState(record, kContainerWorkGrid, answer);
}

int OnCellTooltip(void* record, IWidget*) {
  const HookCellRecord r(record);
  CEquipCardCompose* m = OpenModule();
  if (!r.valid() || m == nullptr || r.container() != kContainerWorkGrid) return 0;
  m->WriteTooltip(record, r.cell());
  return 1;
}

// Using a bag card puts it into the first free card cell, so the player need not drag it. The grid
// is searched before the card is checked: with four cards in place the use is passed on with 0 and
// no refusal message appears.
int OnCardUse(void* record, IWidget*) {
  const HookCellRecord r(record);
  CEquipCardCompose* m = OpenModule();
  if (!r.valid() || m == nullptr) return 0;
  IItemObject* item = ContainerItem(Varrow(), r.container(), r.cell());
  IItemContainer* grid = Grid();
  if (item == nullptr || !ItemTakeable(item) || r.container() != kContainerBag || grid == nullptr)
    return 0;
  // With cells 0 and 1 filled the loop stops at 2. It ends at 4 when cells 0 to 3 are taken, so
  // the result and charm cells are not chosen.
  int cell = 0;
  while (cell < kCardCells && grid->HasItem(cell)) ++cell;
  if (cell == kCardCells) return 0;
  if (const int refusal = CardRefusal(item)) {
    ShowMessage(g_shared.oblen, refusal);
    return 1;
  }
  m->PlaceCard(grid, cell, r.cell());
  return 1;
}

int ScriptSetOpen(lua_State* L) {
  // lua_tonumber gives 0 for a missing argument, nil or a boolean, so each of these closes the
  // panel, even true. The script has to pass a non-zero number to open it.
  const bool open = lua_tonumber(L, 1) != 0;
  if (CEquipCardCompose* m = Module()) m->SetOpen(open);
  return 0;
}

int ScriptRemoveCard(lua_State* L) {
  const int cell = LuaIntArg(L, 1);
  if (CEquipCardCompose* m = Module()) m->RemoveCard(cell);
  return 0;
}

int ScriptGetCost(lua_State* L) {
  CEquipCardCompose* m = Module();
  // Without a module no value is pushed, so the script gets no result rather than a cost of 0.
  if (m == nullptr) return 0;
  lua_pushnumber(L, m->GetCost());
  return 1;
}

}  // namespace

// ---- What the hooks and script functions do ----

void CEquipCardCompose::SetOpen(bool open) {
  // Both directions empty the grid, so no cards carry over from one opening to the next. Only
  // closing leaves kComposingState, the state OpenPanel() entered; without that the player would
  // stay in it. No UI event is fired here.
  m_dialog.open = open;
  if (IItemContainer* grid = GetWorkGrid()) grid->ClearAll();
  IStateComponent* states = open ? nullptr : LocalPlayerStates(g_shared.actors);
  if (states != nullptr) states->LeaveState(kComposingState);
}

void CEquipCardCompose::PlaceCard(IItemContainer* grid, int cell, int bagCell) {
  // The grid gets a copy that stands for the bag cell, not the card itself. The refresh must
  // follow the placing, since it judges the grid as it finds it, and false makes it count the
  // bound cards.
  ShowDisplayCopy(g_shared.tessen, grid, cell, kContainerBag, bagCell);
  Refresh(false);
}

void CEquipCardCompose::RemoveCard(int cell) {
  // Only the open panel's own cells: any other number would reach the host's container as
  // is, and a closed panel's grid is another panel's.
  if (!m_dialog.open || cell < 0 || cell > kCharmCell) return;
  IItemContainer* grid = GetWorkGrid();
  if (grid == nullptr || !grid->HasItem(cell)) return;
  grid->ClearCell(cell);
  Refresh(false);
}

int CEquipCardCompose::GetCost() {
  // The level is -1 unless four cards of one level are in place. The cost is then reported as 0
  // and the price table is not asked.
  const int level = GetComposeCardLevel();
  return level != -1 ? LevelCostOf(g_shared.cadrix, level, LevelCost::kCardCompose) : 0;
}

bool CEquipCardCompose::DrawCell(void* record, int cell) {
  if (IItemObject* item = GridItem(cell)) {
    // The outro hides the cards it is about to take away; the host draws on.
    IItem* view = item->GetView();
    if (m_run.phase != 6 && view != nullptr) view->DrawItem(record, 0, 0, 0, 0, 0, 0, 0);
    return false;
  }
  // An empty card or charm cell is left to the host. Cell 4 normally holds no item, so this is how
  // the preview gets drawn.
  if (cell != kResultCell) return false;
  DrawResultCell(record);
  return true;
}

void CEquipCardCompose::WriteTooltip(void* record, int cell) {
  // An item in the cell takes precedence; the result text is written only when cell 4 is empty.
  if (IItemObject* item = GridItem(cell)) {
    if (IItem* view = item->GetView())
      AnswerTooltip(record, view->GetTooltip(nullptr, 0, 0), kItemTooltipChars);
  } else if (cell == kResultCell) {
    WriteResultTooltip(record);
  }
}

// Clearing the pointer lets this be called repeatedly, and keeps drawing and tooltips from using a
// released item.
void CEquipCardCompose::ReleasePreview() {
  if (m_previewItem != nullptr) m_previewItem->Release();
  m_previewItem = nullptr;
}

// ---- Opening ----

void CEquipCardCompose::OpenPanel(uint8_t newMode) {
  IActor* player = LocalPlayerOf(g_shared.actors);
  if (player == nullptr) return;
  // Returns before the mode or the player's state is touched, so a refusal caused by a sibling
  // panel leaves both as they were.
  if (CardPanelSiblingOpen(Manager())) {
    gems::ShowTipOf(g_shared.tip, TheHeaderConstants().cardComposeTip);
    return;
  }
  IStateComponent* states = player->GetStateComponent();
  // Asked before the state is entered. On this refusal the panel stays as it was, but the new mode
  // is still stored.
  if (states == nullptr || states->CanEnter(kComposingState, 0, 0, 0, 0) == 0) {
    gems::ShowTipOf(g_shared.tip, GL_STORED("You cannot compose cards now."));
    m_dialog.mode = newMode;
    return;
  }
  states->EnterState(kComposingState, 0, 0, 0, 0);
  // An earlier preview item may still be held. With kPreviewNone the result cell does not draw it,
  // and the next full comparison releases it.
  m_dialog.previewType = kPreviewNone;
  if (IItemContainer* grid = GetWorkGrid()) grid->ClearAll();
  if (g_shared.quorel != nullptr) {
    // Phase and open flag are set before the event goes out, so a handler that calls back already
    // finds an open, idle panel.
    m_run.phase = 0;
    m_dialog.open = true;
    g_shared.quorel->FireUIEvent(kEventOpenDialog, OneIntFormat(), 1);
  }
  m_dialog.mode = newMode;
}

IItemContainer* CEquipCardCompose::GetWorkGrid() {
  if (IVarrow* varrow = Varrow()) return varrow->GetContainer(kContainerWorkGrid, 0);
  LogText(GetKernel(), kLogChannel, kNoItemSystem);
  return nullptr;
}

// ---- The cards, the charm and the preview ----

bool CEquipCardCompose::AllCardsSameLevel() {
  // Uses the silent Grid(), because this runs on refreshes, cost queries and frame draws, where a
  // missing grid would fill the log.
  IItemContainer* grid = Grid();
  if (grid == nullptr) return false;
  int level = 0;
  for (int c = 0; c < kCardCells; ++c) {
    IItemObject* card = grid->GetItem(c);
    if (card == nullptr || card->GetTemplate() == nullptr) return false;
    // Cell 0 sets the level the others must match: 3, 3, 4, 3 fails at cell 2. An empty cell or a
    // card without a template has already ended the check.
    if (c == 0) level = TemplateLevel(card);
    if (TemplateLevel(card) != level) return false;
  }
  return true;
}

int CEquipCardCompose::GetComposeCardLevel() {
  if (!AllCardsSameLevel()) return -1;
  // The grid holds copies, so the level is taken from the source object behind cell 0. When that
  // object is missing or is no card the answer is -1, even if the four copies agree. Cost, charm
  // search and the dialog update all depend on this.
  IItemObject* card = SourceObjectOf(GridItem(0));
  if (card == nullptr || card->GetKind() != kKindCard || card->GetTemplate() == nullptr) return -1;
  return TemplateLevel(card);
}

int CEquipCardCompose::CountBoundCards() {
  IItemContainer* grid = Grid();
  if (grid == nullptr) return 0;
  int bound = 0;
  for (int c = 0; c < kCardCells; ++c) {
    IItemObject* card = grid->GetItem(c);
    const uint8_t* state = StateBytes(card);
    // All or nothing: one empty cell or missing state makes the whole count 0, not the count so
    // far. Bound bytes of 1, 0, 2, 0 give 2.
    if (state == nullptr) return 0;
    // Any non-zero bound byte counts, not only 1.
    bound += state[ItemStateAt::kBound] != 0 ? 1 : 0;
  }
  return bound;
}

bool CEquipCardCompose::FindComposeCharm(int* container, int* cell) {
  *cell = -1;
  // Without a valid level *container is not written, while *cell is already -1. Callers must test
  // the return value before using either.
  const int level = GetComposeCardLevel();
  if (level == -1) return false;
  *container = kContainerBag;
  *cell =
      FindCharmCell(g_shared.tessen, kSubtypeComposeCharm, CharmGrade(kSubtypeComposeCharm, level));
  return *cell != -1;
}

int CEquipCardCompose::CountComposeCharms() {
  const int level = GetComposeCardLevel();
  if (level == -1) return 0;
  // Subtype and grade are the same as in FindComposeCharm(), so the number shown belongs to the
  // charm that would be used.
  return CountCharmsOf(g_shared.tessen, kSubtypeComposeCharm,
                       CharmGrade(kSubtypeComposeCharm, level));
}

// Runs from the coarsest test to the finest and stops at the first that decides: missing card,
// differing level, differing attribute count, differing attributes. The early returns leave an
// older m_previewItem in place, so readers must look at the type before the item.
int CEquipCardCompose::UpdatePreviewType() {
  m_dialog.previewType = kPreviewNone;
  IItemContainer* grid = Grid();
  if (grid == nullptr) return m_dialog.previewType;
  IItemObject* cards[kCardCells];
  const uint8_t* states[kCardCells];
  for (int c = 0; c < kCardCells; ++c) {
    cards[c] = grid->GetItem(c);
    states[c] = StateBytes(cards[c]);
    // An empty cell has no state either, so fewer than four cards end here. Past this loop each
    // states entry can be read.
    if (states[c] == nullptr) return m_dialog.previewType = kPreviewInvalid;
  }
  if (!AllCardsSameLevel()) return m_dialog.previewType = kPreviewInvalid;
  // The counts must be compared separately, because CardsIdentical() only asks whether each
  // attribute is found on the other side. A card with the same attribute twice and a card with it
  // once would pass that test.
  for (int c = 1; c < kCardCells; ++c)
    if (states[c][ItemStateAt::kCardAttrCount] != states[0][ItemStateAt::kCardAttrCount])
      return m_dialog.previewType = kPreviewMixed;
  if (!CardsIdentical(states)) return m_dialog.previewType = kPreviewMixed;

  // The last bound card gives the preview; the key says whether it is bound.
  int key = 0;
  // Kept apart from key, since key 0 can mean either that card 0 is bound or that none is. Bound
  // bytes 0, 1, 0, 1 give key 3 and true; four zeros give key 0 and false.
  bool bound = false;
  for (int c = 0; c < kCardCells; ++c) {
    if (states[c][ItemStateAt::kBound] == 0) continue;
    key = c;
    bound = true;
  }
  const ItemTemplateView tpl(cards[key]->GetTemplate());
  int32_t previewKey = 0;
  if (tpl.Present()) {
    // Wraps like the host's 32-bit arithmetic instead of overflowing.
    const uint32_t base = tpl.Bytes().U32(ItemTemplateAt::kPreviewBase);
    // The last decimal digit carries the binding: a base of 1234 gives 12341 with a bound card and
    // 12340 without. When the template is absent the key stays 0.
    previewKey = static_cast<int32_t>(base * 10u + (bound ? 1u : 0u));
  }
  // The old item goes before a new one is made, or its reference would be lost. If no row or no
  // item is found the pointer stays null while the type is still kPreviewIdentical, so users of
  // the preview must allow for null.
  ReleasePreview();
  if (GetComposeCardLevel() < kMaxCardLevel &&
      FindRow(g_shared.cadrix, kPreviewTable, previewKey, 4) != nullptr &&
      g_shared.tessen != nullptr) {
    m_previewItem = g_shared.tessen->CreateFromTemplate(previewKey);
    // The new item takes over the state of the chosen card, so the preview shows that card's
    // attributes and not the bare template.
    if (m_previewItem != nullptr) m_previewItem->LoadState(states[key], ItemStateView::kBytes);
  }
  return m_dialog.previewType = kPreviewIdentical;
}

// Brings preview, charm cell and dialog into line with the grid, and has to be called after each
// change to the cards. With zeroBound the dialog is told 0 bound cards whatever the grid holds.
void CEquipCardCompose::Refresh(bool zeroBound) {
  IItemContainer* grid = GetWorkGrid();
  // If one of these is missing nothing is updated, and the preview type keeps its last value.
  if (grid == nullptr || g_shared.quorel == nullptr || g_shared.tessen == nullptr) return;
  // Must come first: the test below reads the type this call sets.
  UpdatePreviewType();
  const int level = GetComposeCardLevel();
  const bool shown =
      m_dialog.previewType == kPreviewIdentical || m_dialog.previewType == kPreviewMixed;
  // In phase 5, or when the cards make nothing, the charm is removed and the dialog gets four
  // zeros. The fourth value is then a number, while the full update sends a quoted name there, so
  // the event's handler has to accept both. OnServiceReply() sets phase 5 only after its own
  // refresh.
  if (!shown || m_run.phase == 5 || level == -1) {
    grid->ClearCell(kCharmCell);
    g_shared.quorel->FireUIEvent(kEventUpdateDialog, GL_STORED("%d, %d, %d, %d"), 0, 0, 0, 0);
    return;
  }
  const int bound = zeroBound ? 0 : CountBoundCards();
  int container = 0, cell = -1;
  const bool found = FindComposeCharm(&container, &cell);
  const char* name = "";
  int charms = 0;
  if (found) {
    // The name comes from the charm actually found in the bag, and the charm cell gets a copy that
    // stands for that bag cell.
    IItemObject* charm = g_shared.tessen->GetItemAt(container, cell);
    if (charm != nullptr) name = g_shared.tessen->GetItemName(charm->GetTemplateId());
    ShowDisplayCopy(g_shared.tessen, grid, kCharmCell, container, cell);
    charms = CountComposeCharms();
  } else {
    const int32_t display = level * 10 + kCharmDisplayBase;
    name = g_shared.tessen->GetItemName(display);
    if (IItemObject* shown = g_shared.tessen->CreateFromTemplate(display))
      grid->PutItem(kCharmCell, shown, 1);
    else
      grid->ClearCell(kCharmCell);
  }
  // The name, cut before a character the 49 bytes would split, goes between quotes.
  char cut[kCharmNameBytes + 1];
  const size_t n = GbkCut(name, kCharmNameBytes);
  // The empty string keeps a null name from reaching memcpy. The buffer has one byte more than the
  // longest cut, so the terminator fits even at 49 bytes.
  std::memcpy(cut, name != nullptr ? name : "", n);
  cut[n] = '\0';
  // The name travels inside quotes in the event's argument text, where a raw quote would end it
  // early. The size, 4 * 49 + 1 = 197, leaves four output bytes for each name byte and one for the
  // end.
  const QuotedText<4 * kCharmNameBytes + 1> quoted(cut);
  g_shared.quorel->FireUIEvent(kEventUpdateDialog, GL_STORED("%d, %d, %d, '%s'"), found ? 1 : 0,
                               charms, bound, quoted.c_str());
}

void CEquipCardCompose::DrawResultCell(void* record) {
  // This comes before the preview type because the reply has already reset that to kPreviewNone.
  // After a failure the switch below decides instead.
  if (m_run.phase == 6 && m_run.success) {
    // The composed card shows where the preview was.
    if (IItem* view = ViewOf(GridItem(0))) view->DrawItem(record, 0, 0, 0, 0, 0, 0, 0);
    return;
  }
  IImage* image = nullptr;
  switch (m_dialog.previewType) {
    case kPreviewIdentical:
      if (IItem* view = ViewOf(m_previewItem)) view->DrawItem(record, 0, 0, 0, 0, 0, 0, 0);
      return;
    case kPreviewMixed:
      image = g_shared.imageMixed;
      break;
    case kPreviewInvalid:
      image = g_shared.imageInvalid;
      break;
    default:
      return;
  }
  // The image may not have been loaded; the cell then stays empty.
  if (image == nullptr) return;
  const HookDrawRecord r(record);
  // Half the spare space goes on each side: a cell 40 wide and an image 30 wide give an offset of
  // 5.
  image->DrawFrame(r.x() + (r.width() - image->GetWidth()) / 2,
                   r.y() + (r.height() - image->GetHeight()) / 2, 0);
}

void CEquipCardCompose::WriteResultTooltip(void* record) {
  IItemObject* first = ItemIn(GetWorkGrid(), 0);
  // The texts need a level, and cell 0 supplies it. With that cell empty nothing is written,
  // whatever the preview type.
  if (first == nullptr || first->GetTemplate() == nullptr) return;
  const int level = TemplateLevel(first);
  switch (m_dialog.previewType) {
    case kPreviewIdentical: {
      AnswerTooltip(record, GL_STORED("The card these four make"));
      if (IItem* view = ViewOf(m_previewItem))
        AnswerTooltip(record, view->GetTooltip(nullptr, 0, 0), kItemTooltipChars);
      return;
    }
    case kPreviewMixed: {
      char text[1024] = {};
      // Composing raises the level by one, so four cards of level 3 announce level 4. snprintf
      // keeps the text inside the buffer.
      std::snprintf(text, sizeof text, GL_STORED("Makes one card of level %d"), level + 1);
      AnswerTooltip(record, text);
      return;
    }
    case kPreviewInvalid:
      AnswerTooltip(record, GL_STORED("Put in four cards of one level"));
      return;
    default:
      return;
  }
}

namespace compose {

namespace {

// The count byte comes from item data and can exceed what the state holds. Cutting it here keeps
// the attribute loops inside the state's bytes.
int AttrCount(const uint8_t* state) {
  const int n = state[ItemStateAt::kCardAttrCount];
  return n < kAttrsInState ? n : kAttrsInState;
}

// k must be below AttrCount() of the same state; the index is not checked here.
const uint8_t* Attr(const uint8_t* state, int k) {
  return state + ItemStateAt::kCardAttrs + AttributeEntryAt::kBytes * k;
}

// Every attribute of x is found in y, where the first attribute of y with its id has the same
// type and value.
bool AttrsFoundIn(const uint8_t* x, const uint8_t* y) {
  // The comparison runs from the type byte to the end of the entry, so it relies on the id lying
  // before the type and the value after it.
  const size_t id = AttributeEntryAt::kAttribute, type = AttributeEntryAt::kType;
  const int nx = AttrCount(x), ny = AttrCount(y);
  for (int i = 0; i < nx; ++i) {
    const uint8_t* a = Attr(x, i);
    // The search starts afresh for each attribute, so the order on the two cards does not matter.
    // Reaching ny means the id is absent, which must be tested before Attr(y, k) is read.
    int k = 0;
    while (k < ny && Attr(y, k)[id] != a[id]) ++k;
    // The type and the value together.
    if (k == ny || std::memcmp(Attr(y, k) + type, a + type, AttributeEntryAt::kBytes - type) != 0)
      return false;
  }
  return true;
}

}  // namespace

// Compares cards 1 to 3 with card 0, in both directions. One direction is not enough: attributes A
// on card 0 and A, B on card 1 pass the first loop, and only the second finds that B is missing
// from card 0. The pointers must not be null, which UpdatePreviewType() has checked before it
// calls.
bool CardsIdentical(const uint8_t* const states[kCardCells]) {
  for (int c = 1; c < kCardCells; ++c)
    if (!AttrsFoundIn(states[0], states[c])) return false;
  for (int c = 1; c < kCardCells; ++c)
    if (!AttrsFoundIn(states[c], states[0])) return false;
  return true;
}

}  // namespace compose

}  // namespace gearloom
