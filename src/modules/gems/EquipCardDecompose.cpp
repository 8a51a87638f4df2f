// The card-decomposing panel: start-up, opening against the sibling panels, placing a stone by
// drop and use with its previews, the charm, the cost, the request and its reply, and the
// lock notice.
#include "modules/gems/EquipCardDecompose.h"

#include <lua.hpp>

#include <cstring>

#include "common/ConfigTables.h"
#include "common/HostCalls.h"
#include "common/ItemDisplay.h"
#include "common/ItemRecords.h"
#include "common/LuaArgs.h"
#include "common/Requests.h"
#include "common/ScriptText.h"
#include "common/SiblingPanels.h"
#include "common/UIHooks.h"
#include "modules/gems/GemsGrid.h"

namespace gearloom {

namespace decompose {
// Defined ahead of kHosts, which is constructed from it, so it is initialised first within this
// file.
Shared g_shared;
}  // namespace decompose

using namespace decompose;

namespace {

// Request: 0 op | 1 ItemRef of the stone | 5 ItemRef of the charm (each all zero when absent).
constexpr size_t kReqStone = 1, kReqCharm = 5;

constexpr int kLockClosePanel = 6;  // the lock operation whose notice closes the panel
constexpr int kLockNoticeClose = 2;

// GBK: 当前状态无法执行宝石分解操作
constexpr const char kRefusedTip[] =
    "\xB5\xB1\xC7\xB0\xD7\xB4\xCC\xAC\xCE\xDE\xB7\xA8\xD6\xB4\xD0\xD0\xB1\xA6\xCA\xAF\xB7\xD6"
    "\xBD\xE2\xB2\xD9\xD7\xF7";
// GBK: 获取物品管理模块失败！
constexpr const char kNoItemSystem[] =
    "\xBB\xF1\xC8\xA1\xCE\xEF\xC6\xB7\xB9\xDC\xC0\xED\xC4\xA3\xBF\xE9\xCA\xA7\xB0\xDC\xA3\xA1";
// GBK: 引用物品失败！
constexpr const char kNoStoneView[] = "\xD2\xFD\xD3\xC3\xCE\xEF\xC6\xB7\xCA\xA7\xB0\xDC\xA3\xA1";

// Declared ahead because kHooks and kFunctions take these addresses; the definitions further down
// reopen the same unnamed namespace.
int OnStoneDrop(void* record, IWidget*);
int OnCellState(void* record, IWidget*);
int OnCellUse(void* record, IWidget*);
int ScriptClearEquip(lua_State* L);
int ScriptToggleStatus(lua_State* L);
int ScriptGetCost(lua_State* L);
int ScriptDecomposeCard(lua_State* L);
int ScriptCountCharms(lua_State* L);

const CardPanelLookups kHosts(g_shared, {kLineHosts, kLineSkillData, kLineLuaTable, kLineCounterA,
                                         kLineCounterB});
// The drop and use rows name no container, so their handlers filter for themselves: OnStoneDrop
// checks the target cell, and OnCellUse leaves the source container to PlaceStone.
const HookRegistration kHooks[] = {
    {kHookCellDrop, &OnStoneDrop, 0},
    {kHookCellDraw, &DefaultUIHook, kContainerWorkGrid},
    {kHookCellStateQuery, &OnCellState, kContainerWorkGrid},
    {kHookCellUse, &OnCellUse, 0},
};
const ScriptFunction kFunctions[] = {
    {[] { return "DecomposeClearEquip"; }, &ScriptClearEquip},
    {[] { return "DecomposeToggleStatus"; }, &ScriptToggleStatus},
    {[] { return "DecomposeGetCost"; }, &ScriptGetCost},
    {[] { return "DecomposeCard"; }, &ScriptDecomposeCard},
    {[] { return "CountStoneDeComposeCharm"; }, &ScriptCountCharms},
};

// Built on the first call and then reused, so StopModule is handed the very description
// StartModule was given.
const ModuleStartup& Startup() {
  static const ModuleStartup startup =
      ModuleStartup(kSourcePath, HostCheck::kSoft)
          .Closing<CEquipCardDecompose, &CEquipCardDecompose::CloseAtStop>()
          .Hosts(kHosts.rows)
          .Quorel(&g_shared.quorel)
          .Functions(kFunctions)
          .FunctionsFirst()
          .Hooks(kHooks);
  return startup;
}

// Hooks and script functions reach the module only while it is started.
CEquipCardDecompose* Module() { return CEquipCardDecompose::Active(); }

// Null when the module is not started and also when its panel is closed. Script functions that
// must work with the panel closed, such as the toggle that opens it, use Module() instead.
CEquipCardDecompose* OpenModule() {
  CEquipCardDecompose* m = Module();
  return m != nullptr && m->IsOpen() ? m : nullptr;
}

IVarrow* Varrow() { return VarrowOf(g_shared.tessen); }

// Needs a non-null item; callers make sure that it has a template before they ask for the level.
int TemplateLevel(IItemObject* item) { return ItemTemplateView(item->GetTemplate()).Level(); }

// The item of cell 4 when its template says a level of 4 or more, else null.
IItemObject* PlacedStone(IItemContainer* grid) {
  IItemObject* stone = ItemIn(grid, kStoneCell);
  if (stone == nullptr || stone->GetTemplate() == nullptr) return nullptr;
  return TemplateLevel(stone) >= kMinStoneLevel ? stone : nullptr;
}

void Log(IKernel* kernel, const char* text) { LogText(kernel, kLogChannel, text); }

}  // namespace

const EventMapEntry<CEquipCardDecompose> CEquipCardDecompose::kEventMap[] = {
    {ModuleStart, &CEquipCardDecompose::OnModuleStart},
    {ModuleStop, &CEquipCardDecompose::OnModuleStop},
    {ServiceReply, &CEquipCardDecompose::OnServiceReply},
    {InventoryChanged, &CEquipCardDecompose::OnInventoryChanged},
    {NpcServiceChosen, &CEquipCardDecompose::OnNpcServiceChosen},
    {LockOperationNotice, &CEquipCardDecompose::OnLockOperationNotice},
    {},
};

// ---------------------------------------------------------------------------------------------
// Start-up, shut-down and events

int CEquipCardDecompose::OnModuleStart(const ModuleEvent&) {
  // Reset before StartModule, so a hook or script function reached from then on finds the panel
  // closed.
  m_open = false;
  StartModule(*this, GetKernel(), Startup());
  return 0;
}

int CEquipCardDecompose::OnModuleStop(const ModuleEvent&) {
  StopModule(*this, Startup());
  return 0;
}

// Named in Startup() as the closing step. Going through SetOpen(false) empties the grid and takes
// the player out of the decomposing state; with the panel already closed, neither is touched.
void CEquipCardDecompose::CloseAtStop() {
  if (m_open) SetOpen(false);
}

// Returns 0 for a reply to another operation and 1 for one taken here. A non-zero result is itself
// the number of the message to show, and it leaves the stone in the grid; only success empties the
// grid.
int CEquipCardDecompose::OnServiceReply(const ModuleEvent& e) {
  const ServerReply reply = ServerReply::Of(e);
  if (!reply.Present() || reply.Operation() != kOperation) return 0;
  if (!m_open) return 1;  // taken without a word
  if (reply.Result() != 0) {
    ShowMessage(g_shared.oblen, reply.Result());
    return 1;
  }
  ShowMessage(g_shared.oblen, kMsgDecomposed);
  if (IItemContainer* grid = GetWorkGrid()) grid->ClearAll();
  // AnnounceCharm fires the same event with a leading 0 and the charm's name; the 1 here marks a
  // finished decomposition.
  FireUIEvent(g_shared.quorel, kEventCheck, "%d", 1);
  m_open = true;  // ready for the next stone
  return 1;
}

// Changes no cell: it only fires the charm event again for the level of the stone on show.
int CEquipCardDecompose::OnInventoryChanged(const ModuleEvent&) {
  if (!m_open) return 0;
  IItemObject* stone = ItemIn(GetWorkGrid(), kStoneCell);
  if (stone != nullptr && stone->GetTemplate() != nullptr) AnnounceCharm(TemplateLevel(stone));
  return 0;
}

int CEquipCardDecompose::OnNpcServiceChosen(const ModuleEvent& e) {
  if (e.p2 == kNpcService) OpenPanel();
  return 0;
}

int CEquipCardDecompose::OnLockOperationNotice(const ModuleEvent& e) {
  if (e.p1 != kLockClosePanel || e.p2 != kLockNoticeClose) return 0;
  // The grid and the player's state stay: the panel's script clears them when it closes.
  m_open = false;
  // OpenPanel fires this event with 1. The flag is already cleared here, so a script that calls
  // back during the event finds the panel closed.
  FireUIEvent(g_shared.quorel, kEventOpen, OneIntFormat(), 0);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Hooks and script functions

namespace {

// Returns 1 only when a stone was placed. A drop on a preview cell or on the charm cell gives 0
// before PlaceStone is asked.
int OnStoneDrop(void* record, IWidget*) {
  const HookDropRecord r(record);
  CEquipCardDecompose* m = OpenModule();
  if (!r.valid() || m == nullptr || r.targetContainer() != kContainerWorkGrid ||
      r.targetCell() != kStoneCell)
    return 0;
  return m->PlaceStone(r.sourceContainer(), r.sourceCell()) ? 1 : 0;
}

int OnCellState(void* record, IWidget*) {
  if (OpenModule() == nullptr) return 0;
  return AnswerCellState(record, kContainerWorkGrid, CellStateAnswer());
}

// A used item has no target cell, so it goes to the stone cell if PlaceStone accepts it. Refusal
// messages can therefore appear for items that are not cards.
int OnCellUse(void* record, IWidget*) {
  const HookCellRecord r(record);
  CEquipCardDecompose* m = OpenModule();
  if (!r.valid() || m == nullptr) return 0;
  return m->PlaceStone(r.container(), r.cell()) ? 1 : 0;
}

int ScriptClearEquip(lua_State* L) {
  const int cell = LuaIntArg(L, 1);
  if (CEquipCardDecompose* m = Module()) m->ClearStone(cell);
  return 0;
}

int ScriptToggleStatus(lua_State* L) {
  if (lua_gettop(L) != 1) return 0;
  // The argument has to be numeric: lua_tonumber yields 0 for a boolean, even true, and 0 closes
  // the panel.
  const bool open = lua_tonumber(L, 1) != 0;
  if (CEquipCardDecompose* m = Module()) m->SetOpen(open);
  return 0;
}

int ScriptGetCost(lua_State* L) {
  CEquipCardDecompose* m = Module();
  if (m == nullptr) return 0;
  lua_pushnumber(L, m->GetCost());
  return 1;
}

int ScriptDecomposeCard(lua_State*) {
  if (CEquipCardDecompose* m = OpenModule()) m->SendDecomposeRequest();
  return 0;
}

int ScriptCountCharms(lua_State* L) {
  CEquipCardDecompose* m = Module();
  if (m == nullptr) return 0;
  const int level = m->GetStoneLevel();
  // Level -1 means no usable stone. It is answered with the pair 0, -1 and never reaches
  // CharmGrade as if it were a level.
  const int count = level == -1 ? 0
                                : CountCharmsOf(g_shared.tessen, kSubtypeDecomposeCharm,
                                                CharmGrade(kSubtypeDecomposeCharm, level));
  lua_pushinteger(L, count);
  lua_pushinteger(L, level);
  return 2;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// What the hooks and script functions do

void CEquipCardDecompose::ClearStone(int cell) {
  if (cell != kStoneCell) return;
  IItemContainer* grid = GetWorkGrid();
  if (grid == nullptr || !grid->HasItem(kStoneCell)) return;
  // The previews of cells 0 to 3 stay until the next stone.
  grid->ClearCell(kStoneCell);
  // The charm on show was chosen by the stone's level, so it goes when the stone goes.
  grid->ClearCell(kCharmCell);
}

// The grid is emptied in both directions, but the player's state is only left, on closing.
// Entering it is the work of OpenPanel, so opening through the script function does not do it.
void CEquipCardDecompose::SetOpen(bool open) {
  m_open = open;
  if (IItemContainer* grid = GetWorkGrid()) grid->ClearAll();
  IStateComponent* states = open ? nullptr : LocalPlayerStates(g_shared.actors);
  if (states != nullptr) states->LeaveState(kDecomposingState);
}

// Takes the level from the display copy in the grid, whereas GetStoneLevel goes back to the source
// item. Without a stone of sufficient level the cost is 0.
int CEquipCardDecompose::GetCost() {
  IItemObject* stone = PlacedStone(GetWorkGrid());
  return stone != nullptr
             ? LevelCostOf(g_shared.cadrix, TemplateLevel(stone), LevelCost::kCardDecompose)
             : 0;
}

// ---------------------------------------------------------------------------------------------
// Opening

void CEquipCardDecompose::OpenPanel() {
  IActor* player = LocalPlayerOf(g_shared.actors);
  if (player == nullptr) return;
  IStateComponent* states = nullptr;
  // The order matters: states is assigned inside the chain, and TestState runs only once it is
  // known to be non-null. If a sibling panel is open, states stays null, but the refusal returns
  // before it is used.
  const bool refused = CardPanelSiblingOpen(Manager()) ||
                       (states = player->GetStateComponent()) == nullptr ||
                       states->TestState(kDecomposingState) == 0;
  if (refused) {
    gems::ShowTipOf(g_shared.tip, kRefusedTip);
    return;
  }
  states->EnterState(kDecomposingState, 0, 0, 0, 0);
  if (IItemContainer* grid = GetWorkGrid()) grid->ClearAll();
  if (g_shared.quorel != nullptr) {
    // Set before the event, so that hooks and script functions called while the panel opens
    // already see it as open.
    m_open = true;
    g_shared.quorel->FireUIEvent(kEventOpen, OneIntFormat(), 1);
  }
}

// Looks the grid up anew on each call and keeps no pointer. A failed lookup is logged here, so
// callers need not report it.
IItemContainer* CEquipCardDecompose::GetWorkGrid() {
  IItemContainer* grid = gems::WorkGrid(g_shared.tessen);
  if (grid == nullptr) Log(GetKernel(), kNoItemSystem);
  return grid;
}

// ---------------------------------------------------------------------------------------------
// The stone

bool CEquipCardDecompose::PlaceStone(int container, int cell) {
  // All checks on the item come before the first change to the grid, so a refused item leaves the
  // stone already there in place.
  IItemObject* item = ContainerItem(Varrow(), container, cell);
  if (item == nullptr || !ItemTakeable(item)) return false;
  // Before the container: any other item used anywhere while the panel is open is refused.
  if (item->GetKind() != kKindCard) {
    ShowMessage(g_shared.oblen, kMsgNotStone);
    return false;
  }
  if (container != kContainerBag) return false;
  const ItemTemplateView tpl(item->GetTemplate());
  if (!tpl.Present()) return false;
  const int level = tpl.Level();
  if (level < kMinStoneLevel || tpl.Bytes().U8(ItemTemplateAt::kDecomposable) == 0) {
    // Level is reported first: with a minimum of 4, a level 3 card gets the level message even if
    // its template also forbids decomposing.
    ShowMessage(g_shared.oblen, level < kMinStoneLevel ? kMsgStoneLevel : kMsgNotDecomposable);
    return false;
  }
  IItemContainer* grid = GetWorkGrid();
  if (grid == nullptr) return false;
  grid->ClearCell(kStoneCell);
  // Only a display copy enters the grid. SendDecomposeRequest later reads the stone's bag cell
  // from the copy's view. If no copy is made, the previous stone has already been cleared.
  IItemObject* copy = ShowDisplayCopy(g_shared.tessen, grid, kStoneCell, container, cell);
  if (copy == nullptr) return false;
  const int templateId = copy->GetTemplateId();
  // A preview's template id is the stone's id less kPreviewOffset; the test keeps that difference
  // above zero. Each preview cell gets an item of its own.
  if (templateId > kPreviewOffset) {
    for (int c = 0; c < kPreviewCells; ++c)
      if (IItemObject* preview = g_shared.tessen->CreateFromTemplate(templateId - kPreviewOffset))
        grid->PutItem(c, preview, 1);
  }
  // Level 5, for example, gives kCharmDisplayBase + 50. This item is for show and appears whether
  // or not the player owns such a charm; AnnounceCharm uses the same id, so name and picture
  // agree.
  if (IItemObject* charm = g_shared.tessen->CreateFromTemplate(level * 10 + kCharmDisplayBase))
    grid->PutItem(kCharmCell, charm, 1);
  AnnounceCharm(level);
  return true;
}

void CEquipCardDecompose::AnnounceCharm(int level) {
  if (g_shared.quorel == nullptr) return;
  const char* name = ItemNameOf(g_shared.tessen, level * 10 + kCharmDisplayBase);
  // The name, cut before a character the 50 bytes would split, goes between quotes.
  char cut[kCharmNameBytes + 1];
  // GBK characters may take two bytes: if bytes 50 and 51 form one character, the cut falls at 49.
  // For a null name the empty literal serves as source, since memcpy needs a valid pointer even
  // for zero bytes.
  const size_t n = GbkCut(name, kCharmNameBytes);
  std::memcpy(cut, name != nullptr ? name : "", n);
  cut[n] = '\0';
  // Room for four bytes per byte of the name plus the terminator, 201 in all for 50. The result
  // stands between single quotes in the event's arguments.
  const QuotedText<4 * kCharmNameBytes + 1> quoted(cut);
  g_shared.quorel->FireUIEvent(kEventCheck, "0, '%s' ", quoted.c_str());
}

int CEquipCardDecompose::GetStoneLevel() {
  IItemContainer* grid = GetWorkGrid();
  if (PlacedStone(grid) == nullptr) return -1;
  // The copy in the grid is not enough: the level comes from the source item behind it, so the
  // answer is -1 when that item is gone or is no longer a card.
  IItemObject* stone = ItemObjectOf(SourceItemOf(gems::WorkGridView(g_shared.tessen, kStoneCell)));
  if (stone == nullptr || stone->GetKind() != kKindCard || stone->GetTemplate() == nullptr)
    return -1;
  return TemplateLevel(stone);
}

// Returns the cell that SendDecomposeRequest puts into a bag reference, or -1 when there is no
// usable stone or no charm of the matching grade.
int CEquipCardDecompose::FindDecomposeCharm() {
  const int level = GetStoneLevel();
  if (level == -1) return -1;
  return FindCharmCell(g_shared.tessen, kSubtypeDecomposeCharm,
                       CharmGrade(kSubtypeDecomposeCharm, level));
}

void CEquipCardDecompose::SendDecomposeRequest() {
  RequestPayload payload(kOperation);
  IItemContainer* grid = GetWorkGrid();
  if (grid == nullptr) return;
  if (IItemObject* stone = grid->GetItem(kStoneCell)) {
    // Without a view the stone's place is not known: the request goes without it.
    if (IItem* view = stone->GetView())
      payload.PutRef(kReqStone, ItemRef::InBag(view->GetCell(), 1));
    else
      Log(GetKernel(), kNoStoneView);
  }
  // Searched for at sending time, not remembered from PlaceStone, so the reference names the cell
  // the charm is in now. The item in kCharmCell is only a picture and is not consulted.
  const int charm = FindDecomposeCharm();
  if (charm != -1) payload.PutRef(kReqCharm, ItemRef::InBag(charm, 1));
  SendRequest(*this, kService, payload);
}

}  // namespace gearloom
