// The socketing panel: start-up, carrying a gem, its use on an equipment with the checks and
// the confirmation box, placing the copies, the refresh event, the request and reply, taking
// items back, and the cell hooks with the built tooltip of a socketed gem.
#include "modules/gems/EquipBeset.h"

#include <lua.hpp>

#include <cstdio>
#include <cstring>

#include "common/ConfigTables.h"
#include "common/Descramble.h"
#include "common/HostCalls.h"
#include "common/HostNames.h"
#include "common/ItemDisplay.h"
#include "common/ItemRecords.h"
#include "common/LuaArgs.h"
#include "common/Requests.h"
#include "common/UIHooks.h"
#include "gearloom/modules/IEquipCardDecompose.h"
#include "modules/gems/EquipCardCompose.h"
#include "modules/gems/GemsGrid.h"

namespace gearloom {

namespace beset {
Shared g_shared;
}  // namespace beset

using namespace beset;

namespace {

// A gem template's accepted positions and attributes; an attribute id below 0 is none.
constexpr int kAcceptedCount = 17;
constexpr int kGemAttrCount = 3;
// An attribute of this type gets a percent sign after its number in WriteTooltip.
constexpr int kPercentType = 2;

// BesetRequest, 138 bytes:
//   0 4 | 1 ItemRef equipment | 5 ItemRef gem | 9 ItemRef charm (only with one) |
//   13 u8 first free hole | 14 u8 option (0 with a charm)
constexpr size_t kReqEquip = 1;
constexpr size_t kReqGem = 5;
constexpr size_t kReqCharm = 9;
constexpr size_t kReqHole = 13;
constexpr size_t kReqOption = 14;

constexpr size_t kItemTooltipChars = 1024;
constexpr size_t kHintChars = 128;

// GBK: 物品已经过期，不能进行宝石镶嵌
constexpr const char kExpiredText[] =
    "\xCE\xEF\xC6\xB7\xD2\xD1\xBE\xAD\xB9\xFD\xC6\xDA\xA3\xAC\xB2\xBB\xC4\xDC\xBD\xF8\xD0\xD0\xB1"
    "\xA6\xCA\xAF\xCF\xE2\xC7\xB6";
// GBK: 此装备为不可修理装备，要进行精炼请确认。
constexpr const char kNotRepairableText[] =
    "\xB4\xCB\xD7\xB0\xB1\xB8\xCE\xAA\xB2\xBB\xBF\xC9\xD0\xDE\xC0\xED\xD7\xB0\xB1\xB8\xA3\xAC\xD2"
    "\xAA\xBD\xF8\xD0\xD0\xBE\xAB\xC1\xB6\xC7\xEB\xC8\xB7\xC8\xCF\xA1\xA3";

int OnCellState(void* record, IWidget*);
int OnCellDraw(void* record, IWidget*);
int OnCellTooltip(void* record, IWidget*);
int OnCursorQuery(void* record, IWidget*);
int OnCellHook14(void* record, IWidget*);
int OnCellMouseEnter(void* record, IWidget*);
int OnMessageBoxClosed(void* record, IWidget*);
int ScriptSetOpen(lua_State* L);
int ScriptRemoveCell(lua_State* L);
int ScriptDoBeset(lua_State* L);
int ScriptGetCost(lua_State* L);
int ScriptStopCarry(lua_State* L);
int ScriptGetCardLevel(lua_State* L);

const HostLookup kHosts[] = {
    HostLookup::Stored(&hostname::StoredQuorel, &g_shared.quorel, kLineHosts),
    HostLookup::Stored(&hostname::RequestBufferHost, &g_shared.requestBuffer, kLineHosts),
    HostLookup::Stored(&hostname::StoredTessen, &g_shared.tessen, kLineHosts),
    HostLookup::Stored(&hostname::TipHost, &g_shared.tip),
    HostLookup::Stored(&hostname::ActorHost, &g_shared.actors, kLineHosts),
    HostLookup::Stored(&hostname::StoredOblen, &g_shared.oblen, kLineHosts),
    HostLookup::Stored(&hostname::StoredCadrix, &g_shared.cadrix, kLineHosts),
};
const HookRegistration kHooks[] = {
    {kHookCellStateQuery, &OnCellState, kContainerWorkGrid},
    {kHookCellDraw, &OnCellDraw, kContainerWorkGrid},
    {kHookCellTooltip, &OnCellTooltip, 0},
    {kHookCursorQuery, &OnCursorQuery, 0},
    {kHookCell14, &OnCellHook14, 0},
    {kHookCellMouseEnter, &OnCellMouseEnter, 0},
    {kHookMessageBoxClosed, &OnMessageBoxClosed, 0},
};
const ScriptFunction kFunctions[] = {
    {[] { return GL_STORED("lua_EquipBeset_SetOpen"); }, &ScriptSetOpen},
    {[] { return GL_STORED("lua_EquipBeset_RemoveCell"); }, &ScriptRemoveCell},
    {[] { return GL_STORED("lua_EquipBeset_DoBeset"); }, &ScriptDoBeset},
    {[] { return GL_STORED("lua_EquipBeset_GetCost"); }, &ScriptGetCost},
    {[] { return GL_STORED("lua_EquipBeset_StopCarry"); }, &ScriptStopCarry},
    {[] { return "BesetGetCardLevel"; }, &ScriptGetCardLevel},
};

// Built once on the first call, so start and stop work from the same description of hosts, hooks
// and functions.
const ModuleStartup& Startup() {
  static const ModuleStartup startup = ModuleStartup(kSourcePath, HostCheck::kSoft)
                                           .Closing<CEquipBeset, &CEquipBeset::CloseAtStop>()
                                           .Hosts(kHosts)
                                           .Quorel(&g_shared.quorel)
                                           .Hooks(kHooks)
                                           .Functions(kFunctions);
  return startup;
}

// Hooks and script functions reach the module only while it is started.
CEquipBeset* Module() { return CEquipBeset::Active(); }

// The grid hooks ask for an open module, not just a started one, because the work grid's cells are
// this dialog's only while it is open.
CEquipBeset* OpenModule() {
  CEquipBeset* m = Module();
  return m != nullptr && m->IsOpen() ? m : nullptr;
}

// Does not ask for an open dialog: a gem is picked up while the dialog is still closed, and the
// cursor hooks must answer during that time.
bool Carrying() {
  CEquipBeset* m = Module();
  return m != nullptr && m->IsCarrying();
}

IVarrow* Varrow() { return VarrowOf(g_shared.tessen); }
IItemContainer* Grid() { return gems::WorkGrid(g_shared.tessen); }
IItemObject* GridItem(int cell) { return gems::WorkGridItem(g_shared.tessen, cell); }
IItem* GridView(int cell) { return gems::WorkGridView(g_shared.tessen, cell); }

IItemObject* ItemAt(const GemLocation& at) {
  return ItemAt(g_shared.tessen, at.container, at.cell);
}

// The equipment the copy in cell 0 shows, through its view's source.
IItem* EquipSourceView() { return SourceItemOf(GridView(kEquipCell)); }

// The gem template id in the entry of hole 0 (0 when there is none).
int32_t GemInHoleZero(const EquipRecordView& record) {
  // An entry's place in the record is not its hole number, so the entries are searched by Hole().
  for (int i = 0; i < record.SocketEntries(); ++i) {
    const SocketEntryView entry = record.Socket(i);
    if (entry.Hole() == 0) return entry.GemTemplateId();
  }
  return 0;
}

bool HoldsGem(const EquipRecordView& record, int32_t gemId) {
  for (int i = 0; i < record.SocketEntries(); ++i)
    if (record.Socket(i).GemTemplateId() == gemId) return true;
  return false;
}

uint8_t BagCellOf(IItemObject* copy) { return ItemStateView(copy->GetState()).BagCell(); }

void ShowTip(const char* text) { gems::ShowTipOf(g_shared.tip, text); }

bool ComposePanelOpen() {
  CEquipCardCompose* compose = CEquipCardCompose::Active();
  return compose != nullptr && compose->IsOpen();
}

// A tooltip text built in place, cut at the limit.
class TooltipText {
 public:
  // m_size never passes kItemTooltipChars, so room cannot wrap below zero and the terminator fits
  // in the extra byte. With 1020 characters held, adding 10 copies 4, and later calls copy
  // nothing.
  void Add(std::string_view text) {
    const size_t room = kItemTooltipChars - m_size;
    const size_t n = text.size() < room ? text.size() : room;
    if (n > 0) std::memcpy(m_text + m_size, text.data(), n);
    m_size += n;
    m_text[m_size] = '\0';
  }
  const char* c_str() const { return m_text; }

 private:
  char m_text[kItemTooltipChars + 1] = {};
  size_t m_size = 0;
};
}  // namespace

const EventMapEntry<CEquipBeset> CEquipBeset::kEventMap[] = {
    {ModuleStart, &CEquipBeset::OnModuleStart},
    {ModuleStop, &CEquipBeset::OnModuleStop},
    {ServiceReply, &CEquipBeset::OnServiceReply},
    {MouseMoved, &CEquipBeset::OnMouseMoved},
    {InventoryChanged, &CEquipBeset::OnInventoryChanged},
    {ItemPicked, &CEquipBeset::OnItemPicked},
    {ItemUsedOnTarget, &CEquipBeset::OnItemUsedOnTarget},
    {PickCancelled, &CEquipBeset::OnPickCancelled},
    {},
};

// ---------------------------------------------------------------------------------------------
// Start-up, shut-down and events

int CEquipBeset::OnModuleStart(const ModuleEvent&) {
  StartModule(*this, GetKernel(), Startup());
  return 0;
}

int CEquipBeset::OnModuleStop(const ModuleEvent&) {
  StopModule(*this, Startup());
  return 0;
}

// A closed dialog is left alone, since SetOpen(false) clears the work grid whoever is using it at
// that moment.
void CEquipBeset::CloseAtStop() {
  if (m_dialog.open) SetOpen(false);
}

int CEquipBeset::OnServiceReply(const ModuleEvent& e) {
  const ServerReply reply = ServerReply::Of(e);
  if (!reply.Present() || reply.Operation() != kOperation) return 0;
  // A nonzero result is itself the id of the message to show. The dialog and the carried gem stay
  // as they are, so the player can send again.
  if (reply.Result() != 0) {
    ShowMessage(g_shared.oblen, reply.Result());
    return 1;
  }
  // Forgotten even when the dialog has been closed meanwhile: the gem at that place is spent, and
  // a later request must not name it again.
  m_dialog.carriedGem = GemLocation{};
  // Container 7 is this dialog's only while it is open.
  if (m_dialog.open) {
    Refresh();
    if (IItemContainer* grid = ContainerOf(g_shared.tessen, kContainerWorkGrid))
      grid->ClearCell(kGemCell);
  }
  ShowMessage(g_shared.oblen, kMsgDone);
  return 1;
}

int CEquipBeset::OnMouseMoved(const ModuleEvent& e) {
  return KeepCarryCursor(g_shared.mouseOrigin, g_shared.quorel, m_carrying, e);
}

int CEquipBeset::OnInventoryChanged(const ModuleEvent&) {
  // The copies in the grid show bag items through their source, so a change in the bag can change
  // the three flags Refresh works out.
  if (IsOpen()) Refresh();
  return 0;
}

// Starts the carrying only for a card taken from the bag while neither this dialog nor the
// composing panel is open. Only the gem's location is kept, not its pointer, so later steps look
// the item up again and notice when it is gone. Returns 1 when the pick is taken over, 0 to leave
// it to the host.
int CEquipBeset::OnItemPicked(const ModuleEvent& e) {
  ItemLocation at;
  if (e.p1 == 0 || !ItemLocation::Read(e.p2, &at)) return 0;
  if (m_carrying) {
    m_carrying = false;  // a second pick ends the carrying; the host takes the pick
    return 0;
  }
  if (IsOpen() || ComposePanelOpen()) return 0;
  IItemObject* item = ContainerItem(Varrow(), at.container, at.cell);
  if (item == nullptr || !ItemTakeable(item)) return 0;
  if (at.container != kContainerBag || item->GetKind() != kKindCard) return 0;
  m_carrying = true;
  m_dialog.carriedGem = GemLocation{kContainerBag, at.cell};
  SetCursor(g_shared.quorel, CarryCursor());
  return 1;
}

// Answers only for a card in hand while carrying; otherwise returns 0 and leaves the use to
// others. From there on it returns 1, refused or not. m_carrying is not cleared here: PlaceItems
// does that once both items are found, so after a refusal the player can try another equipment.
int CEquipBeset::OnItemUsedOnTarget(const ModuleEvent& e) {
  ItemLocation at;
  if (!ItemLocation::Read(e.p4, &at) || e.p1 == 0 || e.p3 == 0) return 0;
  auto* hand = reinterpret_cast<IItemObject*>(e.p1);
  auto* target = reinterpret_cast<IItemObject*>(e.p3);
  if (hand->GetKind() != kKindCard || !m_carrying) return 0;
  RestoreCursor(g_shared.quorel);
  // A refusal leaves the gem on the cursor.
  if (at.container == kContainerWorn) {
    ShowMessage(g_shared.oblen, kMsgWorn);
    return 1;
  }
  if (at.container != kContainerBag) return 1;
  switch (CheckUse(target, hand)) {
    case UseCheck::kPlace:
      PlaceItems(at.container, at.cell);
      break;
    case UseCheck::kConfirm:
      ShowCheckMessageBox(g_shared.quorel, kNotRepairableText, "Message", 4, 0, kConfirmBox);
      // Only the location is kept while the box is up. ConfirmClosed looks the equipment up again
      // from it, and the gem from carriedGem.
      m_pending = GemLocation{at.container, at.cell};
      break;
    case UseCheck::kRefused:
      break;
  }
  return 1;
}

// carriedGem is kept, because an open dialog still needs it for its request.
int CEquipBeset::OnPickCancelled(const ModuleEvent&) {
  m_carrying = false;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Hooks and script functions

namespace {

int OnCellState(void* record, IWidget*) {
  const HookCellRecord r(record);
  if (!r.valid() || OpenModule() == nullptr || r.container() != kContainerWorkGrid) return 0;
  // Other cells of the work grid are claimed with 1 but their record is left untouched.
  if (r.cell() != kEquipCell && r.cell() != kGemCell) return 1;
  CellStateAnswer answer;
  // The gem cell counts only beside an equipment.
  if (r.cell() == kGemCell && (GridView(kEquipCell) == nullptr || GridItem(kGemCell) == nullptr))
    answer.flag25 = answer.flag28 = 0;
  return AnswerCellState(record, kContainerWorkGrid, answer);
}

int OnCellDraw(void* record, IWidget*) {
  const HookDrawRecord r(record);
  if (!r.valid() || OpenModule() == nullptr || r.container() != kContainerWorkGrid) return 0;
  if (r.cell() != kEquipCell && r.cell() != kGemCell) return 0;
  if (IItem* view = ViewOf(GridItem(r.cell()))) view->DrawItem(record, 0, 0, 0, 0, 0, 0, 0);
  return 0;
}

int OnCellTooltip(void* record, IWidget*) {
  const HookCellRecord r(record);
  CEquipBeset* m = OpenModule();
  if (!r.valid() || m == nullptr || r.container() != kContainerWorkGrid) return 0;
  m->WriteTooltip(record, r.cell());
  return 1;
}

int OnCursorQuery(void* record, IWidget*) {
  return AnswerCarryCursorQuery(record, g_shared.quorel, Carrying());
}

int OnCellHook14(void* record, IWidget*) {
  return AnswerCarryCell14(record, g_shared.quorel, g_shared.tessen, Carrying());
}

int OnCellMouseEnter(void* record, IWidget*) {
  return AnswerCarryMouseEnter(record, g_shared.quorel, g_shared.tessen, Carrying());
}

int OnMessageBoxClosed(void* record, IWidget*) {
  CEquipBeset* m = Module();
  if (m == nullptr || !IsOwnMessageBox(record, kConfirmBox)) return 0;
  m->ConfirmClosed();
  return 0;
}

int ScriptSetOpen(lua_State* L) {
  // lua_tonumber gives 0 for anything that is not a number or a numeric string, the boolean true
  // included, so a script has to pass 1 to open.
  const bool open = lua_tonumber(L, 1) != 0;
  if (CEquipBeset* m = Module()) m->SetOpen(open);
  return 0;
}

int ScriptRemoveCell(lua_State* L) {
  const int cell = LuaIntArg(L, 1);
  if (CEquipBeset* m = Module()) m->RemoveCell(cell);
  return 0;
}

int ScriptDoBeset(lua_State* L) {
  // The two arguments are read differently. By lua_toboolean only nil and false are false, so a 0
  // here would ask for the charm, while the option below is a number and 0 turns it off.
  const bool wantCharm = lua_toboolean(L, 1) != 0;
  const bool option = lua_tonumber(L, 2) != 0;
  if (CEquipBeset* m = Module()) m->DoBeset(wantCharm, option);
  return 0;
}

int ScriptGetCost(lua_State* L) {
  CEquipBeset* m = Module();
  // Returning 0 pushes nothing, so the script sees nil while the module is not started.
  if (m == nullptr) return 0;
  lua_pushnumber(L, LevelCostOf(g_shared.cadrix, m->GetGemLevel(), LevelCost::kSocket));
  return 1;
}

int ScriptStopCarry(lua_State*) {
  if (CEquipBeset* m = Module()) m->StopCarrying();
  return 0;
}

int ScriptGetCardLevel(lua_State* L) {
  CEquipBeset* m = Module();
  if (m == nullptr) return 0;
  // The script gets -1 when the gem cell has no card behind it.
  lua_pushnumber(L, m->GetGemLevel());
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// What the hooks and script functions do

void CEquipBeset::SetOpen(bool open) {
  // Cleared on opening as well as on closing, so copies from an earlier use never show. Opening
  // only sets the flag; the player's socketing state is entered in OpenPanel and left below.
  if (IItemContainer* grid = Grid()) grid->ClearAll();
  if (open) {
    m_dialog.open = true;
    return;
  }
  // Drops the open flag and the carried gem together, so no request can be sent for a gem from a
  // closed dialog.
  m_dialog = Dialog{};
  if (IStateComponent* states = LocalPlayerStates(g_shared.actors))
    states->LeaveState(kSocketingState);
}

void CEquipBeset::ConfirmClosed() {
  // Either button places, but only what still passes the use checks: the bag may have
  // changed while the box was up.
  const GemLocation target = m_pending;
  // Taken and cleared at once, so one stored target serves one closing of the box.
  m_pending = GemLocation{};
  IItemObject* equipment = ItemAt(target);
  IItemObject* gem = ItemAt(m_dialog.carriedGem);
  if (target.container != kContainerBag || equipment == nullptr || gem == nullptr ||
      gem->GetKind() != kKindCard)
    return;
  // kConfirm passes just like kPlace: the question has already been put, and asking again would
  // bring the box up without end.
  if (CheckUse(equipment, gem) != UseCheck::kRefused) PlaceItems(target.container, target.cell);
}

// The option counts only when no fitting charm is in the bag, whether or not the charm is wanted.
// With a charm found, wantCharm false and option true, the request carries neither.
void CEquipBeset::DoBeset(bool wantCharm, bool option) {
  int container = 0, cell = -1;
  const bool found = FindBesetCharm(&container, &cell);
  SendBesetRequest(wantCharm && found, !found && option ? 1 : 0);
}

void CEquipBeset::WriteTooltip(void* record, int cell) {
  IItem* equipView = GridView(kEquipCell);
  if (cell == kEquipCell) {
    // The kind is tested on the original behind the copy, because the copy itself is of kind
    // kKindDisplayCopy. The tooltip is then taken from the copy's view.
    IItemObject* equip = ItemObjectOf(SourceItemOf(equipView));
    if (equip != nullptr && equip->GetKind() == kKindEquipment)
      AnswerTooltip(record, equipView->GetTooltip(nullptr, 0, 0), kItemTooltipChars);
    else
      AnswerTooltip(record, GL_STORED("Put an equipment here"), kHintChars);
    return;
  }
  IItemObject* gem = GridItem(kGemCell);
  if (cell != kGemCell || equipView == nullptr || gem == nullptr) return;
  // Without entries nothing is socketed: no gem id matches.
  IItem* source = equipView->GetSourceItem();
  const EquipRecordView equipRecord(EquipRecordOf(source));
  const int32_t socketed =
      equipRecord.SocketEntries() > 0 ? equipRecord.Socket(0).GemTemplateId() : 0;
  // A gem that is not yet socketed shows its ordinary item tooltip. The text built below is for
  // the gem the equipment already holds.
  if (gem->GetTemplateId() != socketed) {
    if (IItem* view = gem->GetView())
      AnswerTooltip(record, view->GetTooltip(nullptr, 0, 0), kItemTooltipChars);
    return;
  }
  const ByteView tpl(gem->GetTemplate(), ItemTemplateAt::kBytes);
  if (!tpl.Present()) return;
  TooltipText text;
  text.Add(GL_STORED("/F01/T01/C20"));
  text.Add(tpl.Text(ItemTemplateAt::kGemName, ItemTemplateAt::kBytes - ItemTemplateAt::kGemName));
  text.Add(GL_STORED("/C00\n"));
  text.Add("\n");
  text.Add(GL_STORED("/C27Socketed gem/C00"));
  text.Add("\n");
  // Each used attribute makes one line. A value of 25 with the percent type and a known name gives
  // +25%, a space and the name; another type leaves out the percent sign.
  for (int k = 0; k < kGemAttrCount; ++k) {
    const size_t at = ItemTemplateAt::kGemAttrs + AttributeEntryAt::kBytes * static_cast<size_t>(k);
    // Read as a signed byte, so a stored 0xFF is -1 and counts as no attribute.
    const int id = tpl.S8(at + AttributeEntryAt::kAttribute);
    const int value = tpl.U16(at + AttributeEntryAt::kValue);
    if (id < 0 || value <= 0) continue;
    char number[16];
    std::snprintf(number, sizeof number, "%d", value);
    text.Add(GL_STORED("/C011000+"));
    text.Add(number);
    if (tpl.U8(at + AttributeEntryAt::kType) == kPercentType) text.Add(GL_STORED("%"));
    text.Add(" ");
    const char* name = AttrNameOf(g_shared.tessen, id);
    if (name != nullptr) text.Add(name);
    text.Add(GL_STORED("/C00\n"));
  }
  text.Add(GL_STORED("\n/C27"));
  text.Add(tpl.Text(ItemTemplateAt::kDescription,
                    ItemTemplateAt::kBytes - ItemTemplateAt::kDescription));
  text.Add(GL_STORED("/C00\n"));
  AnswerTooltip(record, text.c_str(), kItemTooltipChars);
}

// ---------------------------------------------------------------------------------------------
// The use checks and placing

CEquipBeset::UseCheck CEquipBeset::CheckUse(IItemObject* target, IItemObject* hand) {
  // The tests run in a fixed order and the first failure ends them, most with a message of their
  // own; a missing host, view, grid, gem or template refuses silently. Nothing is changed here, so
  // ConfirmClosed can run the same checks again.
  if (g_shared.tessen == nullptr) return UseCheck::kRefused;
  if (g_shared.tessen->IsBusy(target) == 1 || g_shared.tessen->IsBusy(hand) == 1) {
    ShowMessage(g_shared.oblen, kMsgBusy);
    return UseCheck::kRefused;
  }
  if (g_shared.tessen->IsExpired(target, 0) || g_shared.tessen->IsExpired(hand, 0)) {
    if (g_shared.oblen != nullptr)
      g_shared.oblen->ShowFormattedMessage(0, kMsgExpired, kExpiredText);
    return UseCheck::kRefused;
  }
  if (target->GetKind() != kKindEquipment) {
    ShowMessage(g_shared.oblen, ComposePanelOpen() ? kMsgNotEquipmentComposing : kMsgNotEquipment);
    return UseCheck::kRefused;
  }
  IItemObject* gem = ItemAt(m_dialog.carriedGem);
  IItem* view = target->GetView();
  if (view == nullptr) return UseCheck::kRefused;
  const bool canTake = view->CanTakeGem();
  if (Grid() == nullptr || gem == nullptr || !canTake) {
    // Two refusals meet here. If the equipment could take a gem, the grid or the carried gem is
    // missing and nothing is said; otherwise a byte of the equipment's template picks one of two
    // messages.
    if (canTake) return UseCheck::kRefused;
    const ByteView tpl(target->GetTemplate(), ItemTemplateAt::kBytes);
    const bool first = tpl.Present() && tpl.U8(ItemTemplateAt::kRefusalChoice) == 0;
    ShowMessage(g_shared.oblen, first ? kMsgNoGemHere : kMsgNoGemHereOther);
    return UseCheck::kRefused;
  }
  if (IsSameGemKind(view, gem)) {
    ShowTip(GL_STORED("This equipment already holds a gem of that kind."));
    return UseCheck::kRefused;
  }
  const uint8_t* targetTemplate = target->GetTemplate();
  const uint8_t* gemTemplate = gem->GetTemplate();
  if (targetTemplate == nullptr || gemTemplate == nullptr) return UseCheck::kRefused;
  if (!IsPositionAccepted(targetTemplate, gemTemplate)) {
    ShowMessage(g_shared.oblen, kMsgPosition);
    return UseCheck::kRefused;
  }
  // Reached only when every other test has passed, so the player is asked about an equipment that
  // cannot be repaired only if the gem would fit.
  return ItemTemplateView(targetTemplate).Repairable() ? UseCheck::kPlace : UseCheck::kConfirm;
}

bool CEquipBeset::IsSameGemKind(IItem* targetView, IItemObject* gem) {
  const EquipRecordView record(EquipRecordOf(targetView));
  // The last two digits of a template id do not count towards the kind: 31205 and 31299 both give
  // 312 and exclude each other, while 31300 gives 313 and may join them.
  const int32_t kind = gem->GetTemplateId() / 100;
  for (int i = 0; i < record.SocketEntries(); ++i)
    if (record.Socket(i).GemTemplateId() / 100 == kind) return true;
  return false;
}

bool CEquipBeset::IsPositionAccepted(const uint8_t* targetTemplate, const uint8_t* gemTemplate) {
  const int position =
      ByteView(targetTemplate, ItemTemplateAt::kBytes).S8(ItemTemplateAt::kPosition);
  // A negative position must be refused before the search, since unused places in the gem's list
  // are negative too and would match it.
  if (position < 0 || position >= kWornPositions) return false;
  const ByteView gem(gemTemplate, ItemTemplateAt::kBytes);
  for (int k = 0; k < kAcceptedCount; ++k)
    if (gem.S8(ItemTemplateAt::kAcceptedPositions + static_cast<size_t>(k)) == position)
      return true;
  return false;
}

// Fills the dialog with display copies of the equipment and the carried gem; the originals stay
// where they are. All lookups come before the first change, so a vanished item leaves the carrying
// and the grid untouched.
void CEquipBeset::PlaceItems(int container, int cell) {
  if (container == -1 || cell == -1) return;
  IItemContainer* grid = Grid();
  IItemObject* target = ItemAt(g_shared.tessen, container, cell);
  IItemObject* gem = ItemAt(m_dialog.carriedGem);
  if (grid == nullptr || target == nullptr || gem == nullptr) return;
  IItemObject* gemCopy = g_shared.tessen->CreateItem(kKindDisplayCopy, gem->GetTemplateId());
  IItemObject* equipCopy = g_shared.tessen->CreateItem(kKindDisplayCopy, target->GetTemplateId());
  m_carrying = false;
  // The scripts hear of the dialog before the copies are in it.
  ShowBesetDialog();
  // The copies go in after the event because a script may answer it with SetOpen, which clears the
  // grid.
  if (equipCopy != nullptr) {
    grid->PutItem(kEquipCell, equipCopy, 1);
    // Ties the copy to its original. The socket record, the gem level and the hole to fill are all
    // read through this link, so it has to be set before Refresh runs.
    if (IItem* view = equipCopy->GetView()) view->SetSource(container, cell);
  }
  if (gemCopy != nullptr) {
    grid->PutItem(kGemCell, gemCopy, 1);
    if (IItem* view = gemCopy->GetView())
      view->SetSource(m_dialog.carriedGem.container, m_dialog.carriedGem.cell);
  }
  Refresh();
}

// Sets the flag itself, so the hooks treat the dialog as open even if no script calls SetOpen.
// Without the UI host it stays closed.
void CEquipBeset::ShowBesetDialog() {
  if (g_shared.quorel == nullptr) return;
  g_shared.quorel->FireUIEvent(kEventOpenDialog, OneIntFormat(), 1);
  m_dialog.open = true;
}

// Tells the scripts three things as 1 or 0: the gem shown is new to the equipment, a fitting charm
// is in the bag, and an unbound equipment is paired with a bound gem. Nothing is fired unless the
// equipment cell holds a display copy whose original has a socket record.
void CEquipBeset::Refresh() {
  IItemContainer* grid = Grid();
  IItem* view = GridView(kEquipCell);
  IItemObject* copy = ItemObjectOf(view);
  IItem* source = SourceItemOf(view);
  const uint8_t* record = EquipRecordOf(source);
  if (g_shared.quorel == nullptr || grid == nullptr || copy == nullptr ||
      copy->GetKind() != kKindDisplayCopy || record == nullptr)
    return;
  IItemObject* equip = grid->GetItem(kEquipCell);
  IItemObject* gem = grid->GetItem(kGemCell);
  const bool both = equip != nullptr && gem != nullptr;
  // Any hole counts, not just the first. If the record lists 31205, a shown 31205 gives 0 and a
  // shown 31305 gives 1.
  const bool newGem = both && gem->GetTemplateId() != -1 &&
                      !HoldsGem(EquipRecordView(record), gem->GetTemplateId());
  int charmContainer = 0, charmCell = -1;
  const bool charm = FindBesetCharm(&charmContainer, &charmCell);
  bool mismatch = false;
  if (both) {
    // Only a bound gem on an unbound equipment sets the flag; an equipment that is already bound
    // gives 0 with any gem.
    mismatch = ItemStateView(equip->GetState()).BoundFlag() == 0 &&
               ItemStateView(gem->GetState()).BoundFlag() != 0;
  }
  g_shared.quorel->FireUIEvent(kEventUpdateDialog, GL_STORED("%d, %d, %d"), newGem ? 1 : 0,
                               charm ? 1 : 0, mismatch ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// The gem, the charm and the request

int CEquipBeset::GetGemLevel() {
  // Goes through the source, because the copy in the cell is of kind kKindDisplayCopy and would
  // fail the card test.
  IItemObject* gem = ItemObjectOf(SourceItemOf(GridView(kGemCell)));
  if (gem == nullptr || gem->GetKind() != kKindCard) return -1;
  const ItemTemplateView tpl(gem->GetTemplate());
  return tpl.Present() ? tpl.Level() : -1;
}

// The gem's level decides the charm grade that is searched for. On failure *cell is -1; without a
// gem level *container is not written, so callers give it a value first.
bool CEquipBeset::FindBesetCharm(int* container, int* cell) {
  *cell = -1;
  const int level = GetGemLevel();
  if (level == -1) return false;
  *container = kContainerBag;
  *cell =
      FindCharmCell(g_shared.tessen, kSubtypeSocketCharm, CharmGrade(kSubtypeSocketCharm, level));
  return *cell != -1;
}

int CEquipBeset::FirstFreeHole(IItemObject* equipment) {
  return FirstFreeHoleOf(EquipRecordOf(ViewOf(equipment)));
}

// Builds the request from what the grid shows and sends it. Nothing local changes here: the gem
// cell and the carried gem are cleared only when OnServiceReply hears of success.
void CEquipBeset::SendBesetRequest(bool useCharm, uint8_t option) {
  if (m_dialog.carriedGem.container == -1 || m_dialog.carriedGem.cell == -1) {
    ShowTip(GL_STORED("Pick up a gem first."));
    return;
  }
  IItemObject* equip = GridItem(kEquipCell);
  IItemObject* gem = GridItem(kGemCell);
  if (equip == nullptr || gem == nullptr) return;
  RequestPayload payload(kOperation);
  payload.Put8(kReqOption, useCharm ? 0 : option);
  // The free hole is worked out from the original's record, not the copy's. The answer -1 for no
  // free hole becomes 255 in the byte.
  if (IItemObject* source = SourceObjectOf(equip))
    payload.Put8(kReqHole, static_cast<uint8_t>(FirstFreeHole(source)));
  payload.PutRef(kReqEquip, ItemRef::InBag(BagCellOf(equip), 1));
  payload.PutRef(kReqGem, ItemRef::InBag(BagCellOf(gem), 1));
  if (useCharm) {
    int container = 0, cell = -1;
    // Searched again here for its place. If no charm is found now, the field is simply not
    // written.
    if (FindBesetCharm(&container, &cell) && g_shared.tessen != nullptr)
      payload.PutRef(kReqCharm,
                     ItemRef::Make(g_shared.tessen->GetContainerCode(container), cell, 1));
  }
  SendRequest(*this, kService, payload);
}

// ---------------------------------------------------------------------------------------------
// Opening

int CEquipBeset::OpenPanel() {
  // Returns 0 when opening is refused and -1 when it may go on. Both refusals come before anything
  // is cleared, so the grid and the carried gem survive them.
  auto* decompose = FindModuleAs<IEquipCardDecompose>(Manager(), GL_STORED("EquipCardDecompose"));
  if (decompose != nullptr && decompose->IsOpen()) {
    ShowTip(GL_STORED("Close the other panel first."));
    return 0;
  }
  if (IActor* player = LocalPlayerOf(g_shared.actors)) {
    IStateComponent* states = player->GetStateComponent();
    if (states == nullptr || states->CanEnter(kSocketingState, 0, 0, 0, 0) == 0) {
      ShowTip(GL_STORED("You cannot socket gems now."));
      return 0;
    }
    // Entered only after CanEnter agreed. SetOpen(false) is what leaves this state again, so each
    // way of closing the dialog has to go through it.
    states->EnterState(kSocketingState, 0, 0, 0, 0);
  }
  if (IItemContainer* grid = Grid()) grid->ClearAll();
  m_dialog.carriedGem = GemLocation{};
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Taking items back

void CEquipBeset::RemoveCell(int cell) {
  // Takes back only what the dialog shows; the items in the bag are not touched.
  if (cell != kEquipCell && cell != kGemCell) return;
  IItemContainer* grid = Grid();
  if (grid == nullptr || !grid->HasItem(cell)) {
    RestoreCursor(g_shared.quorel);
    return;
  }
  if (cell == kEquipCell) {
    // The gem goes with the equipment, since the gem cell means nothing without one beside it.
    grid->ClearAll();
    m_dialog.carriedGem = GemLocation{};
    Refresh();
  } else {
    IItem* source = EquipSourceView();
    if (source == nullptr) return;
    const int32_t socketed = GemInHoleZero(EquipRecordView(source->GetEquipRecord()));
    IItemObject* shown = grid->GetItem(kGemCell);
    // A gem already in hole 0 cannot be taken out. With 31205 in the hole and 31305 shown, the
    // first call swaps the cell back to 31205, and a second call changes nothing.
    if (shown != nullptr && shown->GetTemplateId() != socketed) {
      grid->ClearCell(kGemCell);
      m_dialog.carriedGem = GemLocation{};
      // What the cell shows now is the gem already in hole 0.
      if (socketed != 0 && g_shared.tessen != nullptr)
        if (IItemObject* item = g_shared.tessen->CreateItem(kKindCard, socketed))
          grid->PutItem(kGemCell, item, 1);
      // After the swap the shown gem is one the record already holds, so the scripts are told it
      // is not new.
      Refresh();
    }
  }
  RestoreCursor(g_shared.quorel);
}

namespace beset {

// Gives the lowest hole without a gem, or -1 when there is no record or all holes are filled. With
// three holes and entries for hole 0 with gem 31205 and hole 1 with gem 0, hole 0 is taken and the
// answer is 1.
int FirstFreeHoleOf(const uint8_t* equipRecord) {
  const EquipRecordView record(equipRecord);
  if (!record.Present()) return -1;
  const int entries = record.SocketEntries();
  if (entries == 0) return 0;
  // Read as signed: a count of 0 or less means no hole at all.
  const int holes = record.Bytes().S8(EquipRecordAt::kHoleCount);
  if (holes <= 0) return -1;
  for (int h = 0; h < holes; ++h) {
    bool taken = false;
    for (int i = 0; i < entries; ++i) {
      const SocketEntryView entry = record.Socket(i);
      if (entry.Hole() != h) continue;
      // The first entry naming the hole decides, and a gem id of 0 in it leaves the hole free. A
      // hole that no entry names is free as well.
      taken = entry.GemTemplateId() != 0;
      break;
    }
    if (!taken) return h;
  }
  return -1;
}

}  // namespace beset

}  // namespace gearloom
