#include "modules/attributes/EquipAttrRepair.h"

#include "common/HostCalls.h"
#include "common/HostNames.h"
#include "common/ItemDisplay.h"
#include "common/ItemRecords.h"
#include "common/LuaArgs.h"
#include "common/ModuleStartup.h"
#include "common/Requests.h"
#include "gearloom/host/hosts.h"
#include "gearloom/host/items.h"
#include "gearloom/host/ui.h"

namespace gearloom {

namespace repair {
Shared g_shared;
}  // namespace repair

using namespace repair;

namespace {

int OnCellDrop(void* record, IWidget*);
int OnCellUse(void* record, IWidget*);
int OnCellClick(void* record, IWidget*);
int ScriptSetMode(lua_State* L);
int ScriptCancel(lua_State* L);
int ScriptRequest(lua_State* L);

// Registered names of the script functions.
const char* SetModeName() { return GL_STORED("RepairSetMode"); }
const char* CancelName() { return GL_STORED("RepairCancel"); }
const char* RequestName() { return GL_STORED("RepairRequest"); }

}  // namespace

const EventMapEntry<CEquipAttrRepair> CEquipAttrRepair::kEventMap[] = {
    {ModuleStart, &CEquipAttrRepair::OnModuleStart},
    {ModuleStop, &CEquipAttrRepair::OnModuleStop},
    {NpcServiceChosen, &CEquipAttrRepair::OnNpcServiceChosen},
    {ServiceReply, &CEquipAttrRepair::OnServiceReply},
    {},
};

namespace {

const HostLookup kHosts[] = {
    HostLookup::Stored(&hostname::StoredQuorel, &g_shared.quorel, kLineHosts),
    HostLookup::Stored(&hostname::RequestBufferHost, &g_shared.requests, kLineHosts),
    HostLookup::Stored(&hostname::StoredTessen, &g_shared.tessen, kLineHosts),
    HostLookup::Stored(&hostname::StoredOblen, &g_shared.oblen, kLineHosts),
    HostLookup::Stored(&hostname::ClockHost, &g_shared.clock, kLineHosts),
    HostLookup::Stored(&hostname::ActorHost, &g_shared.actors, kLineHosts),
};
const HookRegistration kHooks[] = {
    {kHookCellDrop, &OnCellDrop, 0},
    {kHookCellUse, &OnCellUse, 0},
    {kHookCellClick, &OnCellClick, 0},
};
const ScriptFunction kFunctions[] = {
    {&SetModeName, &ScriptSetMode},
    {&CancelName, &ScriptCancel},
    {&RequestName, &ScriptRequest},
};

const ModuleStartup& Startup() {
  static const ModuleStartup startup =
      ModuleStartup(kSourcePath, HostCheck::kSoft)
          .Closing<CEquipAttrRepair, &CEquipAttrRepair::CloseAtStop>()
          .Hosts(kHosts)
          .Quorel(&g_shared.quorel)
          .Hooks(kHooks)
          .Functions(kFunctions);
  return startup;
}

}  // namespace

// A bag cell locked for the repair cell would stay locked after the module is gone.
CEquipAttrRepair::~CEquipAttrRepair() {
  if (m_lock.Cell() != -1) ReleaseSource();
}

int CEquipAttrRepair::OnModuleStart(const ModuleEvent&) {
  StartModule(*this, GetKernel(), Startup());
  return 0;
}

int CEquipAttrRepair::OnModuleStop(const ModuleEvent&) {
  StopModule(*this, Startup());
  return 0;
}

// Leaving the mode gives the bag item back and leaves the repair state.
void CEquipAttrRepair::CloseAtStop() {
  if (m_repairMode != 0 || m_lock.Cell() != -1) SetMode(false);
}

int CEquipAttrRepair::OnNpcServiceChosen(const ModuleEvent& e) {
  if (e.p2 != kService || g_shared.quorel == nullptr) return 0;
  g_shared.quorel->FireUIEvent(kEventOpenDialog, "%d", 1);
  return 1;
}

int CEquipAttrRepair::OnServiceReply(const ModuleEvent& e) {
  const ServerReply reply = ServerReply::Of(e);
  if (!reply.Present() || g_shared.oblen == nullptr || g_shared.tessen == nullptr) return 0;
  IVarrow* system = VarrowOf(g_shared.tessen);
  if (system == nullptr || reply.Operation() != kOperation) return 0;
  if (reply.Result() != 0) {
    // The cell and its lock stay, so the player can try again.
    ShowMessage(g_shared.oblen, reply.Result());
    return 1;
  }
  ShowMessage(g_shared.oblen, kMsgRepaired);
  ClearRepairCell();  // the shared grid's cell 0 may show another dialog's item
  return 1;
}

namespace {

bool IsEquipment(IItemObject* item) { return item != nullptr && item->GetKind() == kKindEquipment; }

CEquipAttrRepair* Module() { return CEquipAttrRepair::Active(); }

bool InRepairMode() {
  CEquipAttrRepair* m = Module();
  return m != nullptr && m->IsRepairMode() != 0;
}

// CellDrop: bag equipment dropped on the repair cell is put into the grid.
int OnCellDrop(void* record, IWidget*) {
  const HookDropRecord drop(record);
  if (!drop.valid() || !InRepairMode() || g_shared.tessen == nullptr || g_shared.oblen == nullptr)
    return 0;
  IVarrow* system = VarrowOf(g_shared.tessen);
  if (system == nullptr) return 0;
  IItemContainer* from = system->GetContainer(drop.sourceContainer(), 0);
  IItemContainer* to = system->GetContainer(drop.targetContainer(), 0);
  if (from == nullptr || to == nullptr) return 0;
  IItemObject* item = from->GetItem(drop.sourceCell());
  if (item == nullptr || item->GetView() == nullptr) return 0;
  if (drop.sourceContainer() == kBag && drop.targetContainer() == kWorkGrid &&
      drop.targetCell() == kRepairCell) {
    if (IsEquipment(item))
      Module()->PutIntoGrid(from, drop.sourceCell(), to);
    else
      ShowMessage(g_shared.oblen, kMsgNotEquipment);
    return 1;
  }
  // Worn equipment is refused with a message, and the host still handles the drop.
  if (drop.sourceContainer() == kWornEquipment && drop.targetContainer() == kWorkGrid)
    ShowMessage(g_shared.oblen, kMsgFromWorn);
  return 0;
}

// CellUse: using bag equipment puts it into the grid; shortcuts are swallowed meanwhile.
int OnCellUse(void* record, IWidget*) {
  const HookCellRecord use(record);
  if (!use.valid() || g_shared.tessen == nullptr || g_shared.oblen == nullptr) return 0;
  IVarrow* system = VarrowOf(g_shared.tessen);
  if (system == nullptr) return 0;
  IItemContainer* from = system->GetContainer(use.container(), 0);
  IItemContainer* grid = system->GetContainer(kWorkGrid, 0);
  if (from == nullptr || grid == nullptr) return 0;
  IItemObject* item = from->GetItem(use.cell());
  if (item == nullptr || !InRepairMode()) return 0;
  if (use.container() == kBag) {
    if (IsEquipment(item))
      Module()->PutIntoGrid(from, use.cell(), grid);
    else
      ShowMessage(g_shared.oblen, kMsgNotEquipment);
    return 1;
  }
  return use.container() == kShortcutBar ? 1 : 0;
}

// CellClick: clicks on the shortcut bar are swallowed in repair mode.
int OnCellClick(void* record, IWidget*) {
  const HookCellRecord click(record);
  return click.valid() && click.container() == kShortcutBar && InRepairMode() ? 1 : 0;
}

int ScriptSetMode(lua_State* L) {
  if (lua_gettop(L) != 1) return 0;
  const int on = LuaIntArg(L, 1);
  if (CEquipAttrRepair* m = Module()) m->SetMode(on != 0);
  return 0;
}

int ScriptCancel(lua_State* L) {
  if (lua_gettop(L) != 1) return 0;
  if (CEquipAttrRepair* m = Module()) m->CancelCell();
  return 0;
}

int ScriptRequest(lua_State*) {
  if (CEquipAttrRepair* m = Module()) m->RequestRepair();
  return 0;
}

}  // namespace

void CEquipAttrRepair::SetMode(bool on) {
  IStateComponent* states = LocalPlayerStates(g_shared.actors);
  if (on) {
    m_repairMode = 1;
    if (states != nullptr && states->CanEnter(kRepairingState, 0, 0, 0, 0) != 0)
      states->EnterState(kRepairingState, 0, 0, 0, 0);
    return;
  }
  m_repairMode = 0;
  if (states != nullptr) states->LeaveState(kRepairingState);
  // Leaving the mode gives the bag item back: a lock held past the dialog would keep the
  // item unusable.
  ClearRepairCell();
}

void CEquipAttrRepair::CancelCell() {
  if (m_repairMode != 0) ClearRepairCell();
}

void CEquipAttrRepair::ClearRepairCell() {
  // With nothing of ours shown, cell 0 of the shared work grid is left alone.
  if (m_lock.Cell() == -1) return;
  IVarrow* system = VarrowOf(g_shared.tessen);
  ReleaseSource();
  if (IItemContainer* grid = ContainerOf(system, kWorkGrid)) grid->ClearCell(kRepairCell);
}

void CEquipAttrRepair::PutIntoGrid(IItemContainer* bag, int cell, IItemContainer* grid) {
  if (bag == nullptr || grid == nullptr || g_shared.tessen == nullptr) return;
  if (bag->GetContainerId() != kBag || grid->GetContainerId() != kWorkGrid) return;
  if (!IsEquipment(bag->GetItem(cell))) return;
  // The previous bag cell is released before the new one is locked.
  ShowLockedCopy(g_shared.tessen, grid, kRepairCell, kBag, cell, m_lock);
}

void CEquipAttrRepair::ReleaseSource() {
  if (g_shared.tessen == nullptr) return;
  // The cell is unlocked whatever it holds now: the item may have moved since it was locked.
  if (IItemContainer* bag = g_shared.tessen->GetContainer(kBag)) m_lock.Release(bag);
}

void CEquipAttrRepair::RequestRepair() {
  if (g_shared.clock == nullptr || g_shared.tessen == nullptr || g_shared.oblen == nullptr) return;
  IItemContainer* grid = g_shared.tessen->GetContainer(kWorkGrid);
  if (grid == nullptr) return;
  IItemObject* copy = grid->GetItem(kRepairCell);
  if (copy == nullptr) {
    ShowMessage(g_shared.oblen, kMsgCellEmpty);
    return;
  }
  // Unsigned difference, so a clock that wrapped past 2^32 still measures the interval.
  const uint32_t now = g_shared.clock->GetTime();
  if (now - g_shared.lastRequestTime < kRequestInterval) {
    ShowMessage(g_shared.oblen, kMsgTooSoon);
    return;
  }
  g_shared.lastRequestTime = g_shared.clock->GetTime();
  IItem* view = copy->GetView();
  if (view == nullptr || g_shared.requests == nullptr) return;
  // RepairPacket: 0 u8 operation | 1..4 ItemRef of the bag item {1, 0xFF, cell, count}.
  ByteWriter out = SendBufferWriter(g_shared.requests);
  out.Put8(0, kOperation);
  ItemRef::InBag(view->GetCell(), copy->GetProp(kPropStackCount)).WriteTo(out, 1);
  SendBufferMessage(g_shared.requests, kMessageType);
}

}  // namespace gearloom
