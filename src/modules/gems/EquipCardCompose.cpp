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

namespace gearloom {

namespace compose {

ModuleWide& Shared() {
  static ModuleWide shared;
  return shared;
}

namespace {

// A card's attributes: {s8 id; s8 type; u16 value} from ItemState byte 23, counted by byte 22.
constexpr size_t kStateAttrCount = 22;
constexpr size_t kStateAttrs = 23;
constexpr size_t kStateBound = 15;
constexpr size_t kAttrBytes = 4;
// The count byte can say up to 255; only the attributes inside the 257 bytes are read.
constexpr int kAttrsInState = static_cast<int>((257 - kStateAttrs) / kAttrBytes);

int AttrCount(const uint8_t* state) {
  const int n = state[kStateAttrCount];
  return n < kAttrsInState ? n : kAttrsInState;
}

const uint8_t* Attr(const uint8_t* state, int k) { return state + kStateAttrs + kAttrBytes * k; }

// Every attribute of x is found in y, where the first attribute of y with its id has the same
// type and value.
bool AttrsFoundIn(const uint8_t* x, const uint8_t* y) {
  const int nx = AttrCount(x), ny = AttrCount(y);
  for (int i = 0; i < nx; ++i) {
    const uint8_t* a = Attr(x, i);
    int k = 0;
    while (k < ny && Attr(y, k)[0] != a[0]) ++k;
    if (k == ny || std::memcmp(Attr(y, k) + 1, a + 1, kAttrBytes - 1) != 0) return false;
  }
  return true;
}

}  // namespace

bool CardsIdentical(const uint8_t* const states[kCardCells]) {
  for (int c = 1; c < kCardCells; ++c)
    if (!AttrsFoundIn(states[0], states[c])) return false;
  for (int c = 1; c < kCardCells; ++c)
    if (!AttrsFoundIn(states[c], states[0])) return false;
  return true;
}

}  // namespace compose

using namespace compose;

namespace {

// Template bytes of a card beyond the shared view: 556 s16 card kind | 584 s32 preview base.
constexpr size_t kTemplateCardKind = 556;
constexpr size_t kTemplatePreviewBase = 584;

constexpr size_t kCharmNameBytes = 49;
constexpr size_t kItemTooltipChars = 1024;

// GBK: 获取物品管理模块失败！
constexpr const char kNoItemSystem[] =
    "\xBB\xF1\xC8\xA1\xCE\xEF\xC6\xB7\xB9\xDC\xC0\xED\xC4\xA3\xBF\xE9\xCA\xA7\xB0\xDC\xA3\xA1";

// Hooks and script functions reach the module only while it is started.
CEquipCardCompose* Module() { return CEquipCardCompose::Active(); }

// The module, only while its panel is open.
CEquipCardCompose* OpenModule() {
  CEquipCardCompose* m = Module();
  return m != nullptr && m->open ? m : nullptr;
}

IVarrow* Varrow() { return VarrowOf(Shared().tessen); }

// The work grid, or null; unlike GetWorkGrid, never logged.
IItemContainer* Grid() {
  IVarrow* varrow = Varrow();
  return varrow != nullptr ? varrow->GetContainer(kContainerWorkGrid, 0) : nullptr;
}

IItemObject* GridItem(int cell) {
  IVarrow* varrow = Varrow();
  return varrow != nullptr ? varrow->GetCellItem(kContainerWorkGrid, 0, cell) : nullptr;
}

int TemplateLevel(IItemObject* item) { return ItemTemplateView(item->GetTemplate()).Level(); }

// Checks b to e of a card taken from the bag: the refusal message, or 0 when it may be placed.
// Without a template only the kind is checked.
int CardRefusal(IItemObject* item) {
  if (item->GetKind() != kKindCard) return kMsgNotCard;
  const ItemTemplateView tpl(item->GetTemplate());
  if (!tpl.Present()) return 0;
  if (tpl.Bytes().S16(kTemplateCardKind) == kRefusedCardKind) return kMsgCardKind;
  if (tpl.Level() >= kMaxCardLevel) return kMsgCardLevel;
  if (tpl.Class() != 0) return kMsgCardClass;
  return 0;
}

// Hooks in registration order.
const HookRegistration kHooks[] = {
    {kHookCellDrop, &CEquipCardCompose::OnComposeCardDrop, 0},
    {kHookCellDraw, &CEquipCardCompose::OnComposeCellDraw, kContainerWorkGrid},
    {kHookCellStateQuery, &CEquipCardCompose::OnComposeCellState, kContainerWorkGrid},
    {kHookCellTooltip, &CEquipCardCompose::OnComposeCellTooltip, 0},
    {kHookCellUse, &CEquipCardCompose::OnComposeCardUse, 0},
    {kHookWidgetFrameDraw, &CEquipCardCompose::OnComposeFrameDraw, kAnimWidget},
    {kHookWidgetFrameDraw, &CEquipCardCompose::OnComposeFrameDraw, kSecondWidget},
};

// Script functions in registration order, under stored names.
const ScriptFunction kFunctions[] = {
    {[] { return GL_STORED("lua_CardCompose_SetOpen"); }, &CEquipCardCompose::ComposeSetOpen},
    {[] { return GL_STORED("lua_CardCompose_Start"); }, &CEquipCardCompose::ComposeStart},
    {[] { return GL_STORED("lua_CardCompose_RemoveCard"); }, &CEquipCardCompose::ComposeRemoveCard},
    {[] { return GL_STORED("lua_CardCompose_GetCost"); }, &CEquipCardCompose::ComposeGetCost},
    {[] { return GL_STORED("lua_CardCompose_IsIdle"); }, &CEquipCardCompose::ComposeIsIdle},
    {[] { return GL_STORED("lua_CardCompose_Confirm"); }, &CEquipCardCompose::ComposeConfirm},
    {[] { return GL_STORED("lua_CardCompose_ResetPhase"); }, &CEquipCardCompose::ComposeResetPhase},
    {[] { return GL_STORED("lua_CardCompose_GetInfo"); }, &CEquipCardCompose::ComposeGetInfo},
};

const char* AnimationImagePath(size_t index) { return TheHeaderConstants().animationImages[index]; }

// The start-up tables point into the module, so they are made at each call; the shared
// start-up code only reads them during it.
template <class F>
void WithStartup(CEquipCardCompose& m, F&& run) {
  ModuleWide& w = Shared();
  const HostLookup hosts[] = {
      HostLookup::Stored(&hostname::StoredQuorel, &w.quorel, kLineHosts),
      HostLookup::Stored(&hostname::RequestBufferHost, &w.requestBuffer, kLineHosts),
      HostLookup::Stored(&hostname::StoredTessen, &w.tessen, kLineHosts),
      HostLookup::Stored(&hostname::TipHost, &w.tip, kLineHosts),
      HostLookup::Stored(&hostname::ActorHost, &w.actors, kLineHosts),
      HostLookup::Stored(&hostname::StoredOblen, &w.oblen, kLineHosts),
      HostLookup::Stored(&hostname::RenderHost, &w.render, kLineHosts),
      HostLookup::Stored(&hostname::StoredCadrix, &w.cadrix, kLineHosts),
      HostLookup::Stored(&hostname::SkillDataHost, &w.skillData, kLineSkillData),
      HostLookup::Stored(&hostname::LuaTableHost, &w.luaTable, kLineLuaTable),
      HostLookup::Stored(&hostname::CounterHostA, &w.counterA, kLineCounterA),
      HostLookup::Stored(&hostname::CounterHostB, &w.counterB, kLineCounterB),
  };
  const ImageSlot images[] = {
      {[] { return GL_STORED("Res\\UIRes\\ExEquipDlg\\cardcomposemixed.gsa"); }, &m.imageMixed},
      {[] { return GL_STORED("Res\\UIRes\\ExEquipDlg\\cardcomposeinvalid.gsa"); }, &m.imageInvalid},
      {[] { return AnimationImagePath(0); }, &m.animationImages[0], kLineImage},
      {[] { return AnimationImagePath(1); }, &m.animationImages[1], kLineImage},
      {[] { return AnimationImagePath(2); }, &m.animationImages[2], kLineImage},
      {[] { return AnimationImagePath(3); }, &m.animationImages[3], kLineImage},
      {[] { return AnimationImagePath(4); }, &m.animationImages[4], kLineImage},
      {[] { return AnimationImagePath(5); }, &m.animationImages[5], kLineImage},
      {[] { return AnimationImagePath(6); }, &m.animationImages[6], kLineImage},
      {[] { return AnimationImagePath(7); }, &m.animationImages[7], kLineImage},
  };
  ModuleStartup startup(kSourcePath, HostCheck::kSoft);
  startup.Hosts(hosts).Quorel(&w.quorel).Functions(kFunctions).FunctionsFirst().Hooks(kHooks);
  startup.Images(&w.render, images);
  run(startup);
}

}  // namespace

const EventMapEntry<CEquipCardCompose> CEquipCardCompose::kEventMap[] = {
    {ModuleStart, &CEquipCardCompose::OnModuleStart},
    {ModuleStop, &CEquipCardCompose::OnModuleStop},
    {ServiceReply, &CEquipCardCompose::OnServiceReply},
    {InventoryChanged, &CEquipCardCompose::OnInventoryChanged},
    {LockOperationNotice, &CEquipCardCompose::OnLockOperationNotice},
    {},
};

CEquipCardCompose::CEquipCardCompose() = default;
CEquipCardCompose::~CEquipCardCompose() = default;

// ---------------------------------------------------------------------------------------------
// Start-up, shut-down and events

int CEquipCardCompose::OnModuleStart(const ModuleEvent&) {
  open = false;
  WithStartup(*this, [this](const ModuleStartup& s) { StartModule(*this, GetKernel(), s); });
  return 0;
}

int CEquipCardCompose::OnModuleStop(const ModuleEvent&) {
  WithStartup(*this, [this](const ModuleStartup& s) { StopModule(*this, s); });
  if (previewItem != nullptr) previewItem->Release();
  previewItem = nullptr;
  return 0;
}

int CEquipCardCompose::OnInventoryChanged(const ModuleEvent&) {
  if (open) Refresh(true);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Opening

void CEquipCardCompose::OpenPanel(uint8_t newMode) {
  ModuleWide& w = Shared();
  IActor* player = LocalPlayerOf(w.actors);
  if (player == nullptr) return;
  if (CardPanelSiblingOpen(Manager())) {
    if (w.tip != nullptr) w.tip->ShowTip(TheHeaderConstants().cardComposeTip);
    return;
  }
  IStateComponent* states = player->GetStateComponent();
  if (states == nullptr || states->CanEnter(kComposingState, 0, 0, 0, 0) == 0) {
    if (w.tip != nullptr) w.tip->ShowTip(GL_STORED("You cannot compose cards now."));
    mode = newMode;
    return;
  }
  states->EnterState(kComposingState, 0, 0, 0, 0);
  previewType = kPreviewNone;
  if (IItemContainer* grid = GetWorkGrid()) grid->ClearAll();
  if (w.quorel != nullptr) {
    phase = 0;
    open = true;
    w.quorel->FireUIEvent(kEventOpenDialog, OneIntFormat(), 1);
  }
  mode = newMode;
}

IItemContainer* CEquipCardCompose::GetWorkGrid() {
  if (IVarrow* varrow = Varrow()) return varrow->GetContainer(kContainerWorkGrid, 0);
  ILogger* log = GetKernel() != nullptr ? GetKernel()->GetLogger() : nullptr;
  if (log != nullptr) log->Log(kLogChannel, "%s", kNoItemSystem);
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Placing cards

void CEquipCardCompose::PlaceCard(IItemContainer* grid, int cell, int bagCell) {
  ShowDisplayCopy(Shared().tessen, grid, cell, kContainerBag, bagCell);
  Refresh(false);
}

int CEquipCardCompose::OnComposeCardDrop(void* record, IWidget*) {
  const HookDropRecord r(record);
  if (!r.valid()) return 1;
  CEquipCardCompose* self = OpenModule();
  if (self == nullptr) return 0;
  IVarrow* varrow = Varrow();
  IItemObject* item = ContainerItem(varrow, r.sourceContainer(), r.sourceCell());
  IItemContainer* target =
      varrow != nullptr ? varrow->GetContainer(r.targetContainer(), 0) : nullptr;
  if (item == nullptr || target == nullptr || r.sourceContainer() != kContainerBag ||
      r.targetContainer() != kContainerWorkGrid || r.targetCell() == kResultCell)
    return 0;
  if (!ItemTakeable(item)) return 0;
  if (const int refusal = CardRefusal(item)) {
    ShowMessage(Shared().oblen, refusal);
    return 1;
  }
  // Any grid cell but the result cell: a card on the charm cell goes at the next refresh.
  self->PlaceCard(target, r.targetCell(), r.sourceCell());
  return 1;
}

int CEquipCardCompose::OnComposeCardUse(void* record, IWidget*) {
  const HookCellRecord r(record);
  CEquipCardCompose* self = OpenModule();
  if (!r.valid() || self == nullptr) return 0;
  IItemObject* item = ContainerItem(Varrow(), r.container(), r.cell());
  IItemContainer* grid = Grid();
  if (item == nullptr || !ItemTakeable(item) || r.container() != kContainerBag || grid == nullptr)
    return 0;
  int cell = 0;
  while (cell < kCardCells && grid->HasItem(cell)) ++cell;
  if (cell == kCardCells) return 0;
  if (const int refusal = CardRefusal(item)) {
    ShowMessage(Shared().oblen, refusal);
    return 1;
  }
  self->PlaceCard(grid, cell, r.cell());
  return 1;
}

// ---------------------------------------------------------------------------------------------
// The cards, the charm and the preview

bool CEquipCardCompose::AllCardsSameLevel() {
  IItemContainer* grid = Grid();
  if (grid == nullptr) return false;
  int level = 0;
  for (int c = 0; c < kCardCells; ++c) {
    IItemObject* card = grid->GetItem(c);
    if (card == nullptr || card->GetTemplate() == nullptr) return false;
    if (c == 0) level = TemplateLevel(card);
    if (TemplateLevel(card) != level) return false;
  }
  return true;
}

int CEquipCardCompose::GetComposeCardLevel() {
  if (!AllCardsSameLevel()) return -1;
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
    const uint8_t* state = card != nullptr ? card->GetState() : nullptr;
    if (state == nullptr) return 0;
    // Any non-zero bound byte counts, not only 1.
    bound += state[kStateBound] != 0 ? 1 : 0;
  }
  return bound;
}

bool CEquipCardCompose::FindComposeCharm(int* container, int* cell) {
  *cell = -1;
  const int level = GetComposeCardLevel();
  if (level == -1) return false;
  *container = kContainerBag;
  *cell =
      FindCharmCell(Shared().tessen, kSubtypeComposeCharm, CharmGrade(kSubtypeComposeCharm, level));
  return *cell != -1;
}

int CEquipCardCompose::CountComposeCharms() {
  const int level = GetComposeCardLevel();
  if (level == -1) return 0;
  return CountCharmsOf(Shared().tessen, kSubtypeComposeCharm,
                       CharmGrade(kSubtypeComposeCharm, level));
}

int CEquipCardCompose::UpdatePreviewType() {
  previewType = kPreviewNone;
  IItemContainer* grid = Grid();
  if (grid == nullptr) return previewType;
  IItemObject* cards[kCardCells];
  const uint8_t* states[kCardCells];
  for (int c = 0; c < kCardCells; ++c) {
    cards[c] = grid->GetItem(c);
    states[c] = cards[c] != nullptr ? cards[c]->GetState() : nullptr;
    if (states[c] == nullptr) return previewType = kPreviewInvalid;
  }
  if (!AllCardsSameLevel()) return previewType = kPreviewInvalid;
  for (int c = 1; c < kCardCells; ++c)
    if (states[c][kStateAttrCount] != states[0][kStateAttrCount])
      return previewType = kPreviewMixed;
  if (!CardsIdentical(states)) return previewType = kPreviewMixed;

  // The last bound card gives the preview; the key says whether it is bound.
  int key = 0;
  bool bound = false;
  for (int c = 0; c < kCardCells; ++c) {
    if (states[c][kStateBound] == 0) continue;
    key = c;
    bound = true;
  }
  const ItemTemplateView tpl(cards[key]->GetTemplate());
  int32_t previewKey = 0;
  if (tpl.Present()) {
    // Wraps like the host's 32-bit arithmetic instead of overflowing.
    const uint32_t base = tpl.Bytes().U32(kTemplatePreviewBase);
    previewKey = static_cast<int32_t>(base * 10u + (bound ? 1u : 0u));
  }
  if (previewItem != nullptr) previewItem->Release();
  previewItem = nullptr;
  ModuleWide& w = Shared();
  if (GetComposeCardLevel() < kMaxCardLevel &&
      FindRow(w.cadrix, kPreviewTable, previewKey, 4) != nullptr && w.tessen != nullptr) {
    previewItem = w.tessen->CreateFromTemplate(previewKey);
    if (previewItem != nullptr) previewItem->LoadState(states[key], ItemStateView::kBytes);
  }
  return previewType = kPreviewIdentical;
}

void CEquipCardCompose::Refresh(bool zeroBound) {
  ModuleWide& w = Shared();
  IItemContainer* grid = GetWorkGrid();
  if (grid == nullptr || w.quorel == nullptr || w.tessen == nullptr) return;
  UpdatePreviewType();
  const int level = GetComposeCardLevel();
  const bool shown = previewType == kPreviewIdentical || previewType == kPreviewMixed;
  if (!shown || phase == 5 || level == -1) {
    grid->ClearCell(kCharmCell);
    w.quorel->FireUIEvent(kEventUpdateDialog, GL_STORED("%d, %d, %d, %d"), 0, 0, 0, 0);
    return;
  }
  const int bound = zeroBound ? 0 : CountBoundCards();
  int container = 0, cell = -1;
  const bool found = FindComposeCharm(&container, &cell);
  const char* name = "";
  int charms = 0;
  if (found) {
    IItemObject* charm = w.tessen->GetItemAt(container, cell);
    if (charm != nullptr) name = w.tessen->GetItemName(charm->GetTemplateId());
    ShowDisplayCopy(w.tessen, grid, kCharmCell, container, cell);
    charms = CountComposeCharms();
  } else {
    const int32_t display = level * 10 + kCharmDisplayBase;
    name = w.tessen->GetItemName(display);
    if (IItemObject* shown = w.tessen->CreateFromTemplate(display))
      grid->PutItem(kCharmCell, shown, 1);
    else
      grid->ClearCell(kCharmCell);
  }
  // The name, cut before a character the 49 bytes would split, goes between quotes.
  char cut[kCharmNameBytes + 1];
  const size_t n = GbkCut(name, kCharmNameBytes);
  std::memcpy(cut, name != nullptr ? name : "", n);
  cut[n] = '\0';
  const QuotedText<4 * kCharmNameBytes + 1> quoted(cut);
  w.quorel->FireUIEvent(kEventUpdateDialog, GL_STORED("%d, %d, %d, '%s'"), found ? 1 : 0, charms,
                        bound, quoted.c_str());
}

// ---------------------------------------------------------------------------------------------
// Cell hooks

int CEquipCardCompose::OnComposeCellState(void* record, IWidget*) {
  if (OpenModule() == nullptr) return 0;
  CellStateAnswer answer;  // the cards are taken back with the script's remove function
  return AnswerCellState(record, kContainerWorkGrid, answer);
}

int CEquipCardCompose::OnComposeCellDraw(void* record, IWidget*) {
  const HookDrawRecord r(record);
  CEquipCardCompose* self = OpenModule();
  if (!r.valid() || self == nullptr || r.container() != kContainerWorkGrid) return 0;
  IItemObject* item = GridItem(r.cell());
  if (item != nullptr) {
    // The outro hides the cards it is about to take away.
    IItem* view = item->GetView();
    if (self->phase != 6 && view != nullptr) view->DrawItem(record, 0, 0, 0, 0, 0, 0, 0);
    return 0;
  }
  if (r.cell() != kResultCell) return 0;
  self->DrawResultCell(record);
  return 1;
}

void CEquipCardCompose::DrawResultCell(void* record) {
  if (phase == 6 && success) {
    // The composed card shows where the preview was.
    IItemObject* first = GridItem(0);
    IItem* view = first != nullptr ? first->GetView() : nullptr;
    if (view != nullptr) view->DrawItem(record, 0, 0, 0, 0, 0, 0, 0);
    return;
  }
  IImage* image = nullptr;
  switch (previewType) {
    case kPreviewIdentical:
      if (IItem* view = previewItem != nullptr ? previewItem->GetView() : nullptr)
        view->DrawItem(record, 0, 0, 0, 0, 0, 0, 0);
      return;
    case kPreviewMixed:
      image = imageMixed;
      break;
    case kPreviewInvalid:
      image = imageInvalid;
      break;
    default:
      return;
  }
  if (image == nullptr) return;
  const HookDrawRecord r(record);
  image->DrawFrame(r.x() + (r.width() - image->GetWidth()) / 2,
                   r.y() + (r.height() - image->GetHeight()) / 2, 0);
}

int CEquipCardCompose::OnComposeCellTooltip(void* record, IWidget*) {
  const HookCellRecord r(record);
  CEquipCardCompose* self = OpenModule();
  if (!r.valid() || self == nullptr || r.container() != kContainerWorkGrid) return 0;
  IItemObject* item = GridItem(r.cell());
  if (item != nullptr) {
    if (IItem* view = item->GetView())
      AnswerTooltip(record, view->GetTooltip(nullptr, 0, 0), kItemTooltipChars);
  } else if (r.cell() == kResultCell) {
    self->WriteResultTooltip(record);
  }
  return 1;
}

void CEquipCardCompose::WriteResultTooltip(void* record) {
  IItemContainer* grid = GetWorkGrid();
  IItemObject* first = grid != nullptr ? grid->GetItem(0) : nullptr;
  if (first == nullptr || first->GetTemplate() == nullptr) return;
  const int level = TemplateLevel(first);
  switch (previewType) {
    case kPreviewIdentical: {
      AnswerTooltip(record, GL_STORED("The card these four make"));
      IItem* view = previewItem != nullptr ? previewItem->GetView() : nullptr;
      if (view != nullptr)
        AnswerTooltip(record, view->GetTooltip(nullptr, 0, 0), kItemTooltipChars);
      return;
    }
    case kPreviewMixed: {
      char text[1024] = {};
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

// ---------------------------------------------------------------------------------------------
// Script functions of the panel

int CEquipCardCompose::ComposeSetOpen(lua_State* L) {
  const bool nowOpen = lua_tonumber(L, 1) != 0;
  CEquipCardCompose* self = Module();
  if (self == nullptr) return 0;
  self->open = nowOpen;
  if (IItemContainer* grid = self->GetWorkGrid()) grid->ClearAll();
  IStateComponent* states = nowOpen ? nullptr : LocalPlayerStates(Shared().actors);
  if (states != nullptr) states->LeaveState(kComposingState);
  return 0;
}

int CEquipCardCompose::ComposeRemoveCard(lua_State* L) {
  const int cell = LuaIntArg(L, 1);
  CEquipCardCompose* self = Module();
  // Only the panel's own cells: any other number would reach the host's container as is.
  if (self == nullptr || cell < 0 || cell > kCharmCell) return 0;
  IItemContainer* grid = self->GetWorkGrid();
  if (grid == nullptr || !grid->HasItem(cell)) return 0;
  grid->ClearCell(cell);
  self->Refresh(false);
  return 0;
}

int CEquipCardCompose::ComposeGetCost(lua_State* L) {
  CEquipCardCompose* self = Module();
  if (self == nullptr) return 0;
  const int level = self->GetComposeCardLevel();
  const int32_t cost =
      level != -1 ? LevelCostOf(Shared().cadrix, level, LevelCost::kCardCompose) : 0;
  lua_pushnumber(L, cost);
  return 1;
}

}  // namespace gearloom
