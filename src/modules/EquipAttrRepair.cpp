/*
 * Runs the repair dialog around a copy of the player's item. PutIntoGrid places the copy in the
 * work grid and locks the bag cell it came from, SendRepairRequest sends that cell to the server,
 * and OnServiceReply clears the copy and the lock on success. m_sourceCell remembers the locked
 * bag cell, -1 meaning none, and has to be released before another cell is locked. The host
 * interfaces and the time of the last request sit in g_shared, and each interface is tested for
 * null before use.
 */
#include "modules/EquipAttrRepair.h"

#include "gearloom/host/hosts.h"
#include "gearloom/host/items.h"
#include "gearloom/host/ui.h"

namespace gearloom {

namespace repair {
Shared g_shared;
}  // namespace repair

using namespace repair;

namespace {

constexpr int kEquipment = 2;

void ShowMessage(int id) {
  if (g_shared.messages != nullptr) g_shared.messages->ShowSystemMessage(id, 0);
}

IVarrow* ItemSystem() {
  return g_shared.items != nullptr ? g_shared.items->GetVarrow() : nullptr;
}

bool IsEquipment(IItemObject* item) { return item != nullptr && item->GetKind() == kEquipment; }

}  // namespace

const EventMapEntry<CEquipAttrRepair> CEquipAttrRepair::kEventMap[] = {
    {ModuleStart, &CEquipAttrRepair::OnModuleStart},
    {ModuleStop, &CEquipAttrRepair::OnModuleStop},
    {NpcServiceChosen, &CEquipAttrRepair::OnNpcServiceChosen},
    {ServiceReply, &CEquipAttrRepair::OnServiceReply},
    {},
};

int CEquipAttrRepair::OnNpcServiceChosen(const ModuleEvent& e) {
  // A different service or a missing UI answers 0; 1 means that the dialog event was fired.
  if (e.p2 != kService || g_shared.ui == nullptr) return 0;
  g_shared.ui->FireUIEvent(kEventOpenDialog, "%d", 1);
  return 1;
}

int CEquipAttrRepair::OnServiceReply(const ModuleEvent& e) {
  const ServerReply reply(reinterpret_cast<const void*>(e.p2));
  if (!reply.Valid() || g_shared.messages == nullptr || g_shared.items == nullptr) return 0;
  IVarrow* system = ItemSystem();
  if (system == nullptr || reply.Operation() != kOperation) return 0;
  // A result other than 0 is itself the id of the message to show.
  if (reply.Result() != 0) {
    // The cell and its lock stay, so the player can try again.
    ShowMessage(reply.Result());
    return 1;
  }
  ShowMessage(kMsgRepaired);
  if (IItemContainer* grid = system->GetContainer(kWorkGrid, 0)) {
    grid->ClearCell(kRepairCell);
    ReleaseSource();
  }
  return 1;
}

void CEquipAttrRepair::SetMode(bool on) {
  IStateComponent* states = nullptr;
  if (g_shared.actors != nullptr) {
    if (IActor* player = g_shared.actors->GetLocalPlayer()) states = player->GetStateComponent();
  }
  if (on) {
    // The mode counts as on even if there is no player or CanEnter refuses the state.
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
  if (m_repairMode == 0 || m_sourceCell == -1) return;
  ClearRepairCell();
}

void CEquipAttrRepair::ClearRepairCell() {
  // Released before the grid is looked up, so the bag cell is freed even when there is no work
  // grid.
  ReleaseSource();
  IVarrow* system = ItemSystem();
  if (IItemContainer* grid = system != nullptr ? system->GetContainer(kWorkGrid, 0) : nullptr)
    grid->ClearCell(kRepairCell);
}

void CEquipAttrRepair::PutIntoGrid(IItemContainer* bag, int cell, IItemContainer* grid) {
  if (bag == nullptr || grid == nullptr || g_shared.items == nullptr) return;
  if (bag->GetContainerId() != kBag || grid->GetContainerId() != kWorkGrid) return;
  IItemObject* item = bag->GetItem(cell);
  if (!IsEquipment(item)) return;
  IItemObject* copy = g_shared.items->CreateItem(0, item->GetTemplateId());
  // Every test comes before the first change, so a refused item leaves the earlier copy and its
  // lock in place.
  if (copy == nullptr) return;
  grid->ClearCell(kRepairCell);
  grid->PutItem(kRepairCell, copy, 1);
  // The copy has to know its bag cell, because SendRepairRequest takes the cell from this view.
  if (IItem* view = copy->GetView()) view->SetSource(kBag, cell);
  // The old lock goes first, because LockSource overwrites m_sourceCell. With cell 7 locked and
  // cell 12 placed, 7 is marked 0, then 12 is marked with its count; the other way round, 12 would
  // be unlocked again and 7 would stay locked.
  ReleaseSource();
  LockSource(cell);
}

void CEquipAttrRepair::LockSource(int cell) {
  IItemContainer* bag = g_shared.items != nullptr ? g_shared.items->GetContainer(kBag) : nullptr;
  if (bag == nullptr) return;
  IItemObject* item = bag->GetItem(cell);
  if (!IsEquipment(item)) return;
  bag->MarkCell(cell, item->GetProp(2));
  m_sourceCell = cell;
}

void CEquipAttrRepair::ReleaseSource() {
  // With nothing locked this returns at once, so repeated calls do no harm.
  if (m_sourceCell == -1 || g_shared.items == nullptr) return;
  IItemContainer* bag = g_shared.items->GetContainer(kBag);
  if (bag == nullptr) return;
  // The cell is unlocked whatever it holds now: the item may have moved since it was locked.
  bag->MarkCell(m_sourceCell, 0);
  m_sourceCell = -1;
}

void CEquipAttrRepair::SendRepairRequest() {
  if (g_shared.clock == nullptr || g_shared.items == nullptr || g_shared.messages == nullptr)
    return;
  IItemContainer* grid = g_shared.items->GetContainer(kWorkGrid);
  if (grid == nullptr) return;
  IItemObject* copy = grid->GetItem(kRepairCell);
  if (copy == nullptr) {
    ShowMessage(kMsgCellEmpty);
    return;
  }
  // Unsigned difference, so a clock that wrapped past 2^32 still measures the interval.
  const uint32_t now = g_shared.clock->GetTime();
  // A last time of 0xFFFFFFF0 and a present time of 0x10 give 32. A difference equal to the
  // interval is accepted.
  if (now - g_shared.lastRequestTime < kRequestInterval) {
    ShowMessage(kMsgTooSoon);
    return;
  }
  // The interval starts before the view and the buffer are tested, so an attempt that ends there
  // counts too.
  g_shared.lastRequestTime = g_shared.clock->GetTime();
  IItem* view = copy->GetView();
  if (view == nullptr) return;
  const int cell = view->GetCell();
  const int count = copy->GetProp(2);
  if (g_shared.requests == nullptr) return;
  // RepairPacket: 0 operation, 1..4 ItemRef {bag code 1, 0xFF, bag cell, count}.
  uint8_t* buffer = g_shared.requests->GetSendBuffer();
  if (buffer == nullptr) return;
  buffer[0] = kOperation;
  buffer[1] = kBag;
  buffer[2] = 0xFF;
  buffer[3] = static_cast<uint8_t>(cell);
  buffer[4] = static_cast<uint8_t>(count);
  // No pointer is passed: the bytes must already be in the buffer that GetSendBuffer returned.
  g_shared.requests->SendBuffer(kMessageType, kSendArgument, 0, 0);
}

}  // namespace gearloom
