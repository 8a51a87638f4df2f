/*
 * Carries a lock item from the pick to the request in three steps. Picking the tool stores its
 * location and arms the module, using it on a lockable piece of bag equipment stores the target
 * and opens the dialog, and the dialog's script function sends both locations with a number. The
 * armed flag belongs to the module object, while the locations and the open flag sit in g_shared,
 * so ResetLock has to clear both. The hooks only read the armed flag, to answer cursor and cell
 * queries while the tool is carried.
 */
#include "modules/itemtools/EquipLock.h"

#include "common/HostCalls.h"
#include "common/HostNames.h"
#include "common/ItemDisplay.h"
#include "common/ItemRecords.h"
#include "common/LuaArgs.h"
#include "common/ModuleStartup.h"
#include "common/Requests.h"
#include "common/UIHooks.h"
#include "gearloom/host/hosts.h"
#include "gearloom/host/items.h"
#include "gearloom/host/tables.h"
#include "gearloom/host/ui.h"

namespace gearloom {

namespace lock {
// The host pointers are null until start-up fills them through kHosts, hence the null tests in
// OpenLockDialog and SendLockRequest.
Shared g_shared;
}  // namespace lock

using namespace lock;

namespace {

// Declared ahead because kHooks and kFunctions below take their addresses, while the bodies follow
// the event handlers.
int OnLockCursor(void* record, IWidget*);
int OnLockCellHook14(void* record, IWidget*);
int OnLockMouseEnter(void* record, IWidget*);
int ScriptDoLock(lua_State* L);
int ScriptCancel(lua_State* L);

// Registered names of the script functions.
const char* DoLockName() { return GL_STORED("lua_EquipLock_DoLock"); }
const char* CancelName() { return GL_STORED("lua_EquipLock_Cancel"); }

}  // namespace

// Binds each module event to its handler; new rows go before the empty one, which stays last.
const EventMapEntry<CEquipLock> CEquipLock::kEventMap[] = {
    {ModuleStart, &CEquipLock::OnModuleStart},
    {ModuleStop, &CEquipLock::OnModuleStop},
    {MouseMoved, &CEquipLock::OnMouseMoved},
    {InventoryChanged, &CEquipLock::OnInventoryChanged},
    {ItemPicked, &CEquipLock::OnItemPicked},
    {ItemUsedOnTarget, &CEquipLock::OnItemUsedOnTarget},
    {PickCancelled, &CEquipLock::OnPickCancelled},
    {},
};

namespace {

// The tip host is looked up but neither checked nor used.
const HostLookup kHosts[] = {
    HostLookup::Stored(&hostname::StoredQuorel, &g_shared.ui, kLineHosts),
    HostLookup::Stored(&hostname::RequestBufferHost, &g_shared.requests, kLineHosts),
    HostLookup::Stored(&hostname::StoredTessen, &g_shared.items, kLineHosts),
    HostLookup::Stored(&hostname::TipHost, &g_shared.tips),
    HostLookup::Stored(&hostname::ActorHost, &g_shared.actors, kLineHosts),
    HostLookup::Stored(&hostname::StoredOblen, &g_shared.messages, kLineHosts),
    HostLookup::Stored(&hostname::StoredCadrix, &g_shared.tables, kLineHosts),
    HostLookup::Stored(&hostname::StoredWardel, &g_shared.wardel, kLineHosts),
};
// The three handlers of this module pass Armed() to the shared carry helpers, so their answers
// follow the lock mode at the time of the call.
const HookRegistration kHooks[] = {
    {kHookCellStateQuery, &DefaultUIHook, kContainerWorkGrid},
    {kHookCellTooltip, &DefaultUIHook, 0},
    {kHookCursorQuery, &OnLockCursor, 0},
    {kHookCell14, &OnLockCellHook14, 0},
    {kHookCellMouseEnter, &OnLockMouseEnter, 0},
};
const ScriptFunction kFunctions[] = {
    {&DoLockName, &ScriptDoLock},
    {&CancelName, &ScriptCancel},
};

// Built on the first call and then kept, so OnModuleStart and OnModuleStop work from the same
// hosts, hooks and functions.
const ModuleStartup& Startup() {
  static const ModuleStartup startup = ModuleStartup(kSourcePath, HostCheck::kSoft)
                                           .Closing<CEquipLock, &CEquipLock::CloseAtStop>()
                                           .Hosts(kHosts)
                                           .Quorel(&g_shared.ui)
                                           .Hooks(kHooks)
                                           .Functions(kFunctions);
  return startup;
}

}  // namespace

int CEquipLock::OnModuleStart(const ModuleEvent&) {
  StartModule(*this, GetKernel(), Startup());
  return 0;
}

int CEquipLock::OnModuleStop(const ModuleEvent&) {
  StopModule(*this, Startup());
  return 0;
}

// The lock dialog lives beside the singleton: a module made later must not find it open.
void CEquipLock::CloseAtStop() { g_shared.dialog = Dialog{}; }

int CEquipLock::OnMouseMoved(const ModuleEvent& e) {
  return KeepCarryCursor(g_shared.mouseOrigin, g_shared.ui, m_lockMode, e);
}

int CEquipLock::OnInventoryChanged(const ModuleEvent&) { return 0; }

// p1 the item, p2 where it lay, p3 its template class, p4 its subtype.
int CEquipLock::OnItemPicked(const ModuleEvent& e) {
  ItemLocation at;
  if (e.p1 == 0 || !ItemLocation::Read(e.p2, &at)) return 0;
  if (m_lockMode) {  // picking anything while armed puts the tool down
    m_lockMode = false;
    return 0;
  }
  // With the dialog open, another pick must not overwrite the stored tool location, which the
  // request still needs.
  if (g_shared.dialog.open) return 0;
  // The tool may come from any container.
  IItemObject* tool = ContainerItem(VarrowOf(g_shared.items), at.container, at.cell);
  // The tool is fetched again through its location and must pass ItemTakeable before its kind is
  // read. Class and subtype come from the event, not from the item.
  if (!ItemTakeable(tool) || tool->GetKind() != kKindConsumable || e.p3 != kToolClass ||
      e.p4 != kToolSubtype)
    return 0;
  // The location is stored, not the item pointer, because the request names container and cell.
  g_shared.dialog.toolContainer = at.container;
  g_shared.dialog.toolCell = at.cell;
  m_lockMode = true;
  SetCursor(g_shared.ui, CarryCursor());
  return 1;
}

// p1 the item in the hand, p3 the target, p4 where the target lies.
int CEquipLock::OnItemUsedOnTarget(const ModuleEvent& e) {
  ItemLocation at;
  if (!ItemLocation::Read(e.p4, &at) || e.p1 == 0 || e.p3 == 0) return 0;
  auto* hand = reinterpret_cast<IItemObject*>(e.p1);
  auto* target = reinterpret_cast<IItemObject*>(e.p3);
  // An item of another kind, or a use while not armed, is left alone with 0; past this point each
  // path returns 1.
  if (hand->GetKind() != kKindConsumable || !m_lockMode) return 0;
  RestoreCursor(g_shared.ui);
  // Every refusal below keeps the tool armed.
  if (at.container == kContainerBag) {
    if (target->GetKind() != kKindEquipment) {
      ShowMessage(g_shared.messages, kMsgNotEquipment);
      return 1;
    }
    IItem* view = target->GetView();
    // An item without a view or one that can't be locked ends here without a message.
    if (view == nullptr || !view->IsLockable()) return 1;
    g_shared.dialog.targetContainer = kContainerBag;
    g_shared.dialog.targetCell = at.cell;
    m_lockMode = false;
    OpenLockDialog();
    return 1;
  }
  // A target outside the bag is never accepted, and only worn equipment gets a message.
  if (at.container == kContainerWorn) ShowMessage(g_shared.messages, kMsgWornEquipment);
  return 1;
}

int CEquipLock::OnPickCancelled(const ModuleEvent&) {
  // Only the flag is cleared. Resetting the dialog here as well would make SendLockRequest refuse
  // if the cancel came while the dialog was open.
  m_lockMode = false;
  return 0;
}

namespace {

// May be null when no module is active, so callers test it; Armed() then answers false.
CEquipLock* Module() { return CEquipLock::Active(); }

bool Armed() {
  CEquipLock* m = Module();
  return m != nullptr && m->LockMode();
}

int OnLockCursor(void* record, IWidget*) {
  return AnswerCarryCursorQuery(record, g_shared.ui, Armed());
}

int OnLockCellHook14(void* record, IWidget*) {
  return AnswerCarryCell14(record, g_shared.ui, g_shared.items, Armed());
}

int OnLockMouseEnter(void* record, IWidget*) {
  return AnswerCarryMouseEnter(record, g_shared.ui, g_shared.items, Armed());
}

// lua_EquipLock_DoLock (number): a missing argument locks with 0.
int ScriptDoLock(lua_State* L) {
  const int number = LuaIntArg(L, 1);
  if (CEquipLock* m = Module()) {
    // Sending comes first because ResetLock sets the cells to -1 and closes the dialog, after
    // which nothing would be sent. The reset follows even when the send gave up, so a second call
    // sends nothing until a new target is accepted.
    m->SendLockRequest(number);
    m->ResetLock();
  }
  return 0;
}

int ScriptCancel(lua_State*) {
  if (CEquipLock* m = Module()) m->ResetLock();
  return 0;
}

}  // namespace

void CEquipLock::OpenLockDialog() {
  // Without the host the dialog isn't marked open, so a later SendLockRequest returns early; the
  // lock mode ends either way.
  if (g_shared.ui != nullptr) {
    g_shared.ui->FireUIEvent(kEventShowDialog, OneIntFormat(), 1);
    g_shared.dialog.open = true;
  }
  m_lockMode = false;
}

void CEquipLock::SendLockRequest(int number) {
  Dialog& dialog = g_shared.dialog;
  // Only a dialog opened for an accepted target sends: after a cancel or a first lock the
  // locations are -1 and would go out as 0xFF.
  if (!dialog.open || dialog.targetCell < 0 || dialog.toolCell < 0) return;
  // The codes replace the container numbers in the shared dialog itself, so ResetLock must follow
  // before the locations are used again.
  dialog.toolContainer = ToolContainerCode(dialog.toolContainer);
  dialog.targetContainer = ToolContainerCode(dialog.targetContainer);
  if (g_shared.requests == nullptr || g_shared.wardel == nullptr) return;
  UseItemOnItemMessage message;
  message.toolCode = static_cast<uint8_t>(dialog.toolContainer);
  message.toolCell = static_cast<uint8_t>(dialog.toolCell);
  message.targetCode = static_cast<uint8_t>(dialog.targetContainer);
  message.targetCell = static_cast<uint8_t>(dialog.targetCell);
  message.hasValue = true;
  // Only the low 16 bits go out: 70000 is sent as 4464 and -1 as 65535.
  message.value = static_cast<uint16_t>(number & 0xFFFF);
  // The message must be in the send buffer before SendWithLock, which is given the buffer's host
  // and the message type but not the message.
  if (!message.WriteTo(g_shared.requests->GetSendBuffer(), kSendBufferBytes)) return;
  SendWithLock(g_shared.wardel, g_shared.requests, kLockOperation,
               UseItemOnItemMessage::kMessageType);
}

void CEquipLock::ResetLock() {
  m_lockMode = false;
  // A fresh Dialog sets the four locations to -1 and open to false; the hosts and the mouse origin
  // stay.
  g_shared.dialog = Dialog{};
}

}  // namespace gearloom
