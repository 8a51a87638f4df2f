// The work grid (container 7) of the gem dialogs, reached through "Tessen"'s "Varrow"; each
// gives null without its host, container, item or view.
#pragma once

#include "common/HostCalls.h"
#include "common/ItemRecords.h"
#include "gearloom/host/items.h"

namespace gearloom {
namespace gems {

inline IItemContainer* WorkGrid(ITessen* tessen) {
  return ContainerOf(VarrowOf(tessen), kContainerWorkGrid);
}

inline IItemObject* WorkGridItem(ITessen* tessen, int cell) {
  return CellItemOf(VarrowOf(tessen), kContainerWorkGrid, cell);
}

inline IItem* WorkGridView(ITessen* tessen, int cell) {
  return CellViewOf(VarrowOf(tessen), kContainerWorkGrid, cell);
}

inline void ShowTipOf(CTipHost* tip, const char* text) {
  if (tip != nullptr) tip->ShowTip(text);
}

}  // namespace gems
}  // namespace gearloom
