#include "common/ItemDisplay.h"

#include "common/ItemRecords.h"

namespace gearloom {

bool ItemTakeable(IItemObject* item) {
  if (item == nullptr) return false;
  // With a stack of 5, 3 locked units leave the item takeable and 5 do not. Two zeros also compare
  // equal, so such an item is refused.
  return !StackFullyLocked(item->GetProp(kPropStackCount), item->GetProp(kPropLockedUnits));
}

void BagCellLock::Lock(IItemContainer* bag, int cell, int count) {
  if (bag == nullptr) return;
  // One object remembers one cell. Going from cell 4 to 9 clears the mark on 4 first; otherwise it
  // would stay, since m_cell is overwritten below.
  Release(bag);
  bag->MarkCell(cell, count);
  m_cell = cell;
}

void BagCellLock::Release(IItemContainer* bag) {
  if (m_cell < 0) return;
  if (bag != nullptr) bag->MarkCell(m_cell, 0);
  m_cell = -1;
}

namespace {

// The copy of a bag item already looked up (null: none). The cell is checked first: a copy
// the grid would not take would be made and never released.
IItemObject* ShowCopyOf(ITessen* tessen, IItemContainer* grid, int gridCell, IItemObject* source,
                        int bagCell) {
  if (source == nullptr || gridCell < 0 || gridCell >= grid->CellCount()) return nullptr;
  IItemObject* copy = tessen->CreateItem(kKindDisplayCopy, source->GetTemplateId());
  if (copy == nullptr) return nullptr;
  grid->ClearCell(gridCell);
  grid->PutItem(gridCell, copy, 1);
  if (IItem* view = copy->GetView()) view->SetSource(kContainerBag, bagCell);
  return copy;
}

// The bag item a copy may be made of, or null.
IItemObject* CopySource(ITessen* tessen, IItemContainer* grid, int sourceContainer, int bagCell) {
  if (tessen == nullptr || grid == nullptr || sourceContainer != kContainerBag) return nullptr;
  return tessen->GetItemAt(kContainerBag, bagCell);
}

}  // namespace

IItemObject* ShowDisplayCopy(ITessen* tessen, IItemContainer* grid, int gridCell,
                             int sourceContainer, int bagCell) {
  return ShowCopyOf(tessen, grid, gridCell, CopySource(tessen, grid, sourceContainer, bagCell),
                    bagCell);
}

IItemObject* ShowLockedCopy(ITessen* tessen, IItemContainer* grid, int gridCell,
                            int sourceContainer, int bagCell, BagCellLock& lock) {
  IItemObject* source = CopySource(tessen, grid, sourceContainer, bagCell);
  IItemObject* copy = ShowCopyOf(tessen, grid, gridCell, source, bagCell);
  if (copy == nullptr) return nullptr;
  // A non-null copy implies that both tessen and source are non-null here.
  lock.Lock(tessen->GetContainer(kContainerBag), bagCell, source->GetProp(kPropStackCount));
  return copy;
}

void TakeOutCopy(IItemContainer* grid, int gridCell, IItemContainer* bag, BagCellLock* lock) {
  if (grid != nullptr) grid->ClearCell(gridCell);
  if (lock != nullptr) lock->Release(bag);
}

int FindCharmCell(ITessen* tessen, int subtype, int grade) {
  if (tessen == nullptr) return -1;
  // The fourth argument selects binding: 0 unbound, 1 bound, and 2 in CountCharms for both.
  const int unbound = tessen->FindCharm(1, 0, subtype, 0, grade);
  if (unbound != -1) return unbound;
  return tessen->FindCharm(1, 0, subtype, 1, grade);
}

int CountCharmsOf(ITessen* tessen, int subtype, int grade) {
  return tessen != nullptr ? tessen->CountCharms(1, 0, subtype, 2, grade) : 0;
}

}  // namespace gearloom
