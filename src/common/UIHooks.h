// The conventions every module's hooks follow: the cursor query, cell state, tooltips,
// message boxes and widget properties, and the stored one-integer UI event format. Each
// helper tests its record and host first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/Descramble.h"
#include "gearloom/host/ui.h"

namespace gearloom {

// The one-integer format of a UI event, kept as a stored text (some modules fire theirs
// with the plain "%d").
inline const char* OneIntFormat() { return GL_STORED("%d"); }

// Fires a UI event that carries no values: its format is the empty text. Nothing without
// "Quorel".
void FireWithoutValues(IQuorel* quorel, int id);
// The stored one-string format: a text put whole into a name, a tooltip or a level text.
inline const char* OneStringFormat() { return GL_STORED("%s"); }

// CursorQuery: while the module's mode is on, sets the record's flag to 1, calls
// SetHookCursor (cursor) and returns 1; otherwise 0 and the flag stays as it is.
int AnswerCursorQuery(void* record, IQuorel* quorel, bool modeOn, const char* cursor);

// The CellStateQuery flags a module writes on its own cells; -1 leaves a flag alone.
struct CellStateAnswer {
  int flag24 = -1;
  int flag26 = 0;  // 1 on cells whose item the player may drag back out
  int flag28 = 1;
  int flag25 = 1;  // 0 on a cell that shows nothing the player can use
};

// CellStateQuery for the module's container: writes the flags and returns 1; a null record
// or another container returns 0 and leaves every flag alone.
int AnswerCellState(void* record, int container, const CellStateAnswer& answer);

// CellTooltip: copies at most `limit` characters (never more than 4095) into the record's
// buffer and terminates it; 1, or 0 for a null record or text.
int AnswerTooltip(void* record, const char* text, size_t limit = HookCellRecord::kTextBytes - 1);
// The same copy into a valid record; a null text leaves the empty text. A GBK character the
// limit would split is left out whole.
void SetTooltipText(const HookCellRecord& record, const char* text,
                    size_t limit = HookCellRecord::kTextBytes - 1);

// ShowMessageBox (text, caption, style, value, box id, 0, 0, 0, "Check Message").
void ShowCheckMessageBox(IQuorel* quorel, const char* text, const char* caption, int style,
                         Param value, int boxId);

// MessageBoxClosed: true only for a record of the module's own box id.
bool IsOwnMessageBox(void* record, int boxId);

// Finds the widget and sets property `id` (with index) to `value`; a missing host or widget
// skips the call. Returns whether it was set.
bool SetWidgetProperty(IQuorel* quorel, const char* path, int id, double value, int index = 0);

}  // namespace gearloom
