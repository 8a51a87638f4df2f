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

namespace gearloom {

namespace decompose {

ModuleWide& Shared() {
  static ModuleWide shared;
  return shared;
}

}  // namespace decompose

using namespace decompose;

namespace {

// Template byte 583: 0 when the stone cannot be decomposed.
constexpr size_t kTemplateDecomposable = 583;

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

// Hooks and script functions reach the module only while it is started.
CEquipCardDecompose* Module() { return CEquipCardDecompose::Active(); }

CEquipCardDecompose* OpenModule() {
  CEquipCardDecompose* m = Module();
  return m != nullptr && m->open ? m : nullptr;
}

IVarrow* Varrow() { return VarrowOf(Shared().tessen); }

int TemplateLevel(IItemObject* item) { return ItemTemplateView(item->GetTemplate()).Level(); }

// The item of cell 4 when its template says a level of 4 or more, else null.
IItemObject* PlacedStone(IItemContainer* grid) {
  IItemObject* stone = grid != nullptr ? grid->GetItem(kStoneCell) : nullptr;
  if (stone == nullptr || stone->GetTemplate() == nullptr) return nullptr;
  return TemplateLevel(stone) >= kMinStoneLevel ? stone : nullptr;
}

void Log(IKernel* kernel, const char* text) {
  ILogger* log = kernel != nullptr ? kernel->GetLogger() : nullptr;
  if (log != nullptr) log->Log(kLogChannel, "%s", text);
}

const HookRegistration kHooks[] = {
    {kHookCellDrop, &CEquipCardDecompose::OnDecomposeStoneDrop, 0},
    {kHookCellDraw, &DefaultUIHook, kContainerWorkGrid},
    {kHookCellStateQuery, &CEquipCardDecompose::OnDecomposeCellState, kContainerWorkGrid},
    {kHookCellUse, &CEquipCardDecompose::OnDecomposeCellUse, 0},
};

const ScriptFunction kFunctions[] = {
    {[] { return "DecomposeClearEquip"; }, &CEquipCardDecompose::DecomposeClearEquip},
    {[] { return "DecomposeToggleStatus"; }, &CEquipCardDecompose::DecomposeToggleStatus},
    {[] { return "DecomposeGetCost"; }, &CEquipCardDecompose::DecomposeGetCost},
    {[] { return "DecomposeCard"; }, &CEquipCardDecompose::DecomposeCard},
    {[] { return "CountStoneDeComposeCharm"; }, &CEquipCardDecompose::CountStoneDeComposeCharm},
};

template <class F>
void WithStartup(F&& run) {
  ModuleWide& w = Shared();
  const CardPanelLookups hosts(
      w, {kLineHosts, kLineSkillData, kLineLuaTable, kLineCounterA, kLineCounterB});
  ModuleStartup startup(kSourcePath, HostCheck::kSoft);
  startup.Hosts(hosts.rows).Quorel(&w.quorel).Functions(kFunctions).FunctionsFirst().Hooks(kHooks);
  run(startup);
}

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
  open = false;
  WithStartup([this](const ModuleStartup& s) { StartModule(*this, GetKernel(), s); });
  return 0;
}

int CEquipCardDecompose::OnModuleStop(const ModuleEvent&) {
  WithStartup([this](const ModuleStartup& s) { StopModule(*this, s); });
  return 0;
}

int CEquipCardDecompose::OnServiceReply(const ModuleEvent& e) {
  const ServerReply reply = ServerReply::Of(e);
  if (!reply.Present() || reply.Operation() != kOperation) return 0;
  if (!open) return 1;  // taken without a word
  ModuleWide& w = Shared();
  if (reply.Result() != 0) {
    ShowMessage(w.oblen, reply.Result());
    return 1;
  }
  ShowMessage(w.oblen, kMsgDecomposed);
  if (IItemContainer* grid = GetWorkGrid()) grid->ClearAll();
  if (w.quorel != nullptr) w.quorel->FireUIEvent(kEventCheck, "%d", 1);
  open = true;  // ready for the next stone
  return 1;
}

int CEquipCardDecompose::OnInventoryChanged(const ModuleEvent&) {
  if (!open) return 0;
  IItemContainer* grid = GetWorkGrid();
  IItemObject* stone = grid != nullptr ? grid->GetItem(kStoneCell) : nullptr;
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
  open = false;
  if (IQuorel* ui = Shared().quorel) ui->FireUIEvent(kEventOpen, OneIntFormat(), 0);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Opening

void CEquipCardDecompose::OpenPanel() {
  ModuleWide& w = Shared();
  IActor* player = LocalPlayerOf(w.actors);
  if (player == nullptr) return;
  IStateComponent* states = nullptr;
  const bool refused = CardPanelSiblingOpen(Manager()) ||
                       (states = player->GetStateComponent()) == nullptr ||
                       states->TestState(kDecomposingState) == 0;
  if (refused) {
    if (w.tip != nullptr) w.tip->ShowTip(kRefusedTip);
    return;
  }
  states->EnterState(kDecomposingState, 0, 0, 0, 0);
  if (IItemContainer* grid = GetWorkGrid()) grid->ClearAll();
  if (w.quorel != nullptr) {
    open = true;
    w.quorel->FireUIEvent(kEventOpen, OneIntFormat(), 1);
  }
}

IItemContainer* CEquipCardDecompose::GetWorkGrid() {
  IVarrow* varrow = Varrow();
  IItemContainer* grid = varrow != nullptr ? varrow->GetContainer(kContainerWorkGrid, 0) : nullptr;
  if (grid == nullptr) Log(GetKernel(), kNoItemSystem);
  return grid;
}

// ---------------------------------------------------------------------------------------------
// The stone

bool CEquipCardDecompose::PlaceStone(int container, int cell) {
  ModuleWide& w = Shared();
  IItemObject* item = w.tessen != nullptr ? ContainerItem(Varrow(), container, cell) : nullptr;
  if (item == nullptr || !ItemTakeable(item)) return false;
  // Before the container: any other item used anywhere while the panel is open is refused.
  if (item->GetKind() != kKindCard) {
    ShowMessage(w.oblen, kMsgNotStone);
    return false;
  }
  if (container != kContainerBag) return false;
  const ItemTemplateView tpl(item->GetTemplate());
  if (!tpl.Present()) return false;
  const int level = tpl.Level();
  if (level < kMinStoneLevel || tpl.Bytes().U8(kTemplateDecomposable) == 0) {
    ShowMessage(w.oblen, level < kMinStoneLevel ? kMsgStoneLevel : kMsgNotDecomposable);
    return false;
  }
  IItemContainer* grid = GetWorkGrid();
  if (grid == nullptr) return false;
  grid->ClearCell(kStoneCell);
  IItemObject* copy = ShowDisplayCopy(w.tessen, grid, kStoneCell, container, cell);
  if (copy == nullptr) return false;
  const int templateId = copy->GetTemplateId();
  if (templateId > kPreviewOffset) {
    for (int c = 0; c < kPreviewCells; ++c)
      if (IItemObject* preview = w.tessen->CreateFromTemplate(templateId - kPreviewOffset))
        grid->PutItem(c, preview, 1);
  }
  if (IItemObject* charm = w.tessen->CreateFromTemplate(level * 10 + kCharmDisplayBase))
    grid->PutItem(kCharmCell, charm, 1);
  AnnounceCharm(level);
  return true;
}

void CEquipCardDecompose::AnnounceCharm(int level) {
  ModuleWide& w = Shared();
  if (w.quorel == nullptr) return;
  const char* name =
      w.tessen != nullptr ? w.tessen->GetItemName(level * 10 + kCharmDisplayBase) : nullptr;
  // The name, cut before a character the 50 bytes would split, goes between quotes.
  char cut[kCharmNameBytes + 1];
  const size_t n = GbkCut(name, kCharmNameBytes);
  std::memcpy(cut, name != nullptr ? name : "", n);
  cut[n] = '\0';
  const QuotedText<4 * kCharmNameBytes + 1> quoted(cut);
  w.quorel->FireUIEvent(kEventCheck, "0, '%s' ", quoted.c_str());
}

int CEquipCardDecompose::GetStoneLevel() {
  IItemContainer* grid = GetWorkGrid();
  if (PlacedStone(grid) == nullptr) return -1;
  IVarrow* varrow = Varrow();
  IItem* view =
      varrow != nullptr ? varrow->GetCellView(kContainerWorkGrid, 0, kStoneCell) : nullptr;
  IItem* source = view != nullptr ? view->GetSourceItem() : nullptr;
  IItemObject* stone = source != nullptr ? source->GetItemObject() : nullptr;
  if (stone == nullptr || stone->GetKind() != kKindCard || stone->GetTemplate() == nullptr)
    return -1;
  return TemplateLevel(stone);
}

int CEquipCardDecompose::FindDecomposeCharm() {
  const int level = GetStoneLevel();
  if (level == -1) return -1;
  return FindCharmCell(Shared().tessen, kSubtypeDecomposeCharm,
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
  const int charm = FindDecomposeCharm();
  if (charm != -1) payload.PutRef(kReqCharm, ItemRef::InBag(charm, 1));
  SendRequest(*this, kService, payload);
}

// ---------------------------------------------------------------------------------------------
// Hooks

int CEquipCardDecompose::OnDecomposeStoneDrop(void* record, IWidget*) {
  const HookDropRecord r(record);
  CEquipCardDecompose* self = OpenModule();
  if (!r.valid() || self == nullptr || r.targetContainer() != kContainerWorkGrid ||
      r.targetCell() != kStoneCell)
    return 0;
  return self->PlaceStone(r.sourceContainer(), r.sourceCell()) ? 1 : 0;
}

int CEquipCardDecompose::OnDecomposeCellState(void* record, IWidget*) {
  if (OpenModule() == nullptr) return 0;
  return AnswerCellState(record, kContainerWorkGrid, CellStateAnswer());
}

int CEquipCardDecompose::OnDecomposeCellUse(void* record, IWidget*) {
  const HookCellRecord r(record);
  CEquipCardDecompose* self = OpenModule();
  if (!r.valid() || self == nullptr) return 0;
  return self->PlaceStone(r.container(), r.cell()) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Script functions

int CEquipCardDecompose::DecomposeClearEquip(lua_State* L) {
  const int cell = LuaIntArg(L, 1);
  CEquipCardDecompose* self = Module();
  if (self == nullptr || cell != kStoneCell) return 0;
  IItemContainer* grid = self->GetWorkGrid();
  if (grid == nullptr || !grid->HasItem(kStoneCell)) return 0;
  // The previews of cells 0 to 3 stay until the next stone.
  grid->ClearCell(kStoneCell);
  grid->ClearCell(kCharmCell);
  return 0;
}

int CEquipCardDecompose::DecomposeToggleStatus(lua_State* L) {
  if (lua_gettop(L) != 1) return 0;
  const bool nowOpen = lua_tonumber(L, 1) != 0;
  CEquipCardDecompose* self = Module();
  if (self == nullptr) return 0;
  self->open = nowOpen;
  if (IItemContainer* grid = self->GetWorkGrid()) grid->ClearAll();
  IStateComponent* states = nowOpen ? nullptr : LocalPlayerStates(Shared().actors);
  if (states != nullptr) states->LeaveState(kDecomposingState);
  return 0;
}

int CEquipCardDecompose::DecomposeGetCost(lua_State* L) {
  CEquipCardDecompose* self = Module();
  if (self == nullptr) return 0;
  IItemObject* stone = PlacedStone(self->GetWorkGrid());
  const int32_t cost = stone != nullptr ? LevelCostOf(Shared().cadrix, TemplateLevel(stone),
                                                      LevelCost::kCardDecompose)
                                        : 0;
  lua_pushnumber(L, cost);
  return 1;
}

int CEquipCardDecompose::DecomposeCard(lua_State*) {
  if (CEquipCardDecompose* self = OpenModule()) self->SendDecomposeRequest();
  return 0;
}

int CEquipCardDecompose::CountStoneDeComposeCharm(lua_State* L) {
  CEquipCardDecompose* self = Module();
  if (self == nullptr) return 0;
  const int level = self->GetStoneLevel();
  const int count = level == -1 ? 0
                                : CountCharmsOf(Shared().tessen, kSubtypeDecomposeCharm,
                                                CharmGrade(kSubtypeDecomposeCharm, level));
  lua_pushinteger(L, count);
  lua_pushinteger(L, level);
  return 2;
}

}  // namespace gearloom
