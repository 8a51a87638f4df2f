// Showing bag items in dialog grids as display copies, locking the bag cells they copy, and
// finding charms in the bag.
#pragma once

#include "gearloom/host/items.h"

namespace gearloom {

// A dialog takes an item only while some unit of its stack is not locked (properties 2, 4).
bool ItemTakeable(IItemObject* item);

// The bag cell a grid cell's copy keeps locked; -1 while none is.
class BagCellLock {
 public:
  int Cell() const { return m_cell; }
  // Releases the cell locked before, then locks `cell` for `count` units.
  void Lock(IItemContainer* bag, int cell, int count);
  // MarkCell (cell, 0) and forget it; nothing while no cell is locked.
  void Release(IItemContainer* bag);

 private:
  int m_cell = -1;
};

// Shows the item of a bag cell in a grid cell: a copy made with CreateItem (0, template id),
// put in the cleared cell with PutItem (cell, copy, 1) and linked to its source with
// SetSource (1, bag cell). The copy, or null (and nothing made) when a host object is
// missing, the source is not a bag item or the cell is not one of the grid's.
IItemObject* ShowDisplayCopy(ITessen* tessen, IItemContainer* grid, int gridCell,
                             int sourceContainer, int bagCell);

// The same, and the bag cell locked for the item's stack count while the copy is shown.
IItemObject* ShowLockedCopy(ITessen* tessen, IItemContainer* grid, int gridCell,
                            int sourceContainer, int bagCell, BagCellLock& lock);

// The display copy's source object, when the copy has a view and the view a source.
inline IItemObject* SourceObjectOf(IItemObject* copy) {
  IItem* view = copy != nullptr ? copy->GetView() : nullptr;
  IItem* source = view != nullptr ? view->GetSourceItem() : nullptr;
  return source != nullptr ? source->GetItemObject() : nullptr;
}

// Takes a copy out of its grid cell; with a lock, the bag cell is released so the same item
// can be taken again.
void TakeOutCopy(IItemContainer* grid, int gridCell, IItemContainer* bag,
                 BagCellLock* lock = nullptr);

// Bag cell of a charm of that subtype and grade, an unbound one first, else a bound one;
// -1 when the bag holds none (or without "Tessen").
int FindCharmCell(ITessen* tessen, int subtype, int grade);
// How many such charms the bag holds, bound or not; 0 without "Tessen".
int CountCharmsOf(ITessen* tessen, int subtype, int grade);

}  // namespace gearloom
