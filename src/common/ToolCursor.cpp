/*
 * Decides when the carry cursor is set during mouse moves and when the normal one comes back over
 * an item, measuring moves from the first recorded position.
 */
#include "common/ToolCursor.h"

namespace gearloom {

bool MouseOrigin::FarFrom(int x, int y) const {
  const int64_t dx = static_cast<int64_t>(x) - m_x;
  const int64_t dy = static_cast<int64_t>(y) - m_y;
  // The truncated root is above 5 exactly when the squared distance reaches 36.
  return dx * dx + dy * dy >= 36;
}

int KeepCarryCursorMoving(MouseOrigin& origin, IQuorel* quorel, bool carrying,
                          const ModuleEvent& e) {
  const int x = MouseX(e);
  const int y = MouseY(e);
  // Recorded before the carrying test, so a move with an empty hand can set the origin; the first
  // move itself is never far.
  origin.See(x, y);
  if (!carrying || quorel == nullptr || !origin.FarFrom(x, y)) return 0;
  quorel->SetCursor(CarryCursor());
  return 1;
}

bool RestoreCursorOverItem(void* record, IQuorel* quorel, ITessen* items, bool carrying) {
  const HookCellRecord cell(record);
  if (!cell.valid() || !carrying || items == nullptr || quorel == nullptr) return false;
  if (items->GetItemAt(cell.container(), cell.cell()) == nullptr) return false;
  quorel->RestoreCursor();
  return true;
}

}  // namespace gearloom
