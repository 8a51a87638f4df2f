// The carry cursor the tool modules (socketing, item tools, stone split, lock) show while a
// tool or gem is in the hand, and the hook answers and mouse rule that keep it.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/Descramble.h"
#include "common/UIHooks.h"
#include "gearloom/host/items.h"
#include "gearloom/host/ui.h"

namespace gearloom {

// Where an item event's item lies: ItemPicked's p2 and ItemUsedOnTarget's p4 point to
// {s32 container; s32 cell} in host memory.
struct ItemLocation {
  int32_t container = -1;
  int32_t cell = -1;

  // False, and the location unset, for a null parameter.
  static bool Read(Param p, ItemLocation* out) {
    if (p == 0) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(p);
    std::memcpy(&out->container, bytes, 4);
    std::memcpy(&out->cell, bytes + 4, 4);
    return true;
  }
};

// One stored cursor name shared by all of them.
inline const char* CarryCursor() { return GL_STORED("Cursor_Carry"); }

// The position of the first MouseMoved a module ever receives, kept for the rest of the
// process (each module keeps its own).
class MouseOrigin {
 public:
  // Records (x, y) when nothing was recorded yet.
  void See(int x, int y) {
    if (m_set) return;
    m_set = true;
    m_x = x;
    m_y = y;
  }
  bool IsSet() const { return m_set; }
  // The distance from the origin, truncated to an integer, is above 5. Coordinates are 16-bit,
  // so the squares are summed in 64 bits.
  bool FarFrom(int x, int y) const;

 private:
  bool m_set = false;
  int m_x = 0;
  int m_y = 0;
};

// KeepCarryCursor's work once the move is one it must look at.
int KeepCarryCursorMoving(MouseOrigin& origin, IQuorel* quorel, bool carrying,
                          const ModuleEvent& e);

// MouseMoved: records the origin on the first move; while `carrying`, a move farther than 5
// from it sets the carry cursor and answers 1; otherwise 0. The event comes every frame: with
// the origin recorded and nothing carried it is answered here and then.
inline int KeepCarryCursor(MouseOrigin& origin, IQuorel* quorel, bool carrying,
                           const ModuleEvent& e) {
  if (!carrying && origin.IsSet()) return 0;
  return KeepCarryCursorMoving(origin, quorel, carrying, e);
}

// CursorQuery while carrying: the record's flag 1 and the carry cursor, 1; otherwise 0.
inline int AnswerCarryCursorQuery(void* record, IQuorel* quorel, bool carrying) {
  return AnswerCursorQuery(record, quorel, carrying, CarryCursor());
}

// While carrying, over a cell of a HookCellRecord that holds an item (GetItemAt): the normal
// cursor comes back. True when it was restored.
bool RestoreCursorOverItem(void* record, IQuorel* quorel, ITessen* items, bool carrying);

// CellHook14 restores the cursor over an item and always lets the host go on (0).
inline int AnswerCarryCell14(void* record, IQuorel* quorel, ITessen* items, bool carrying) {
  RestoreCursorOverItem(record, quorel, items, carrying);
  return 0;
}

// CellMouseEnter: 1 when it restored the cursor, else 0.
inline int AnswerCarryMouseEnter(void* record, IQuorel* quorel, ITessen* items, bool carrying) {
  return RestoreCursorOverItem(record, quorel, items, carrying) ? 1 : 0;
}

}  // namespace gearloom
