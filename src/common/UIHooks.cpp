/*
 * Turns raw hook records and host calls into uniform answers: 1 when the helper acted, 0 when the
 * record, host or mode ruled it out. Each record is wrapped and tested before its fields are
 * touched.
 */
#include "common/UIHooks.h"

#include <algorithm>

#include "common/ScriptText.h"

namespace gearloom {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-zero-length"
void FireWithoutValues(IQuorel* quorel, int id) {
  if (quorel != nullptr) quorel->FireUIEvent(id, "");
}
#pragma GCC diagnostic pop

int AnswerCursorQuery(void* record, IQuorel* quorel, bool modeOn, const char* cursor) {
  HookCursorRecord r(record);
  // All tests come before the first write, so a 0 answer leaves the record and the cursor
  // unchanged.
  if (!r.valid() || !modeOn || quorel == nullptr) return 0;
  r.set_supplied(1);
  quorel->SetHookCursor(cursor);
  return 1;
}

int AnswerCellState(void* record, int container, const CellStateAnswer& answer) {
  HookCellRecord r(record);
  if (!r.valid() || r.container() != container) return 0;
  // A negative value skips its flag. A default CellStateAnswer leaves flag24 alone and writes 1, 0
  // and 1 to flags 25, 26 and 28.
  if (answer.flag24 >= 0) r.set_flag24(static_cast<uint8_t>(answer.flag24));
  if (answer.flag25 >= 0) r.set_flag25(static_cast<uint8_t>(answer.flag25));
  if (answer.flag26 >= 0) r.set_flag26(static_cast<uint8_t>(answer.flag26));
  if (answer.flag28 >= 0) r.set_flag28(static_cast<uint8_t>(answer.flag28));
  return 1;
}

int AnswerTooltip(void* record, const char* text, size_t limit) {
  HookCellRecord r(record);
  if (!r.valid() || text == nullptr) return 0;
  SetTooltipText(r, text, limit);
  return 1;
}

void SetTooltipText(const HookCellRecord& record, const char* text, size_t limit) {
  // The cap keeps one byte free for the terminator: a limit of 5000 becomes 4095.
  record.SetText(text, GbkCut(text, std::min(limit, HookCellRecord::kTextBytes - 1)));
}

void ShowCheckMessageBox(IQuorel* quorel, const char* text, const char* caption, int style,
                         Param value, int boxId) {
  if (quorel != nullptr)
    quorel->ShowMessageBox(text, caption, style, value, boxId, 0, 0, 0, kMessageBoxTitle);
}

bool IsOwnMessageBox(void* record, int boxId) {
  HookMessageBoxRecord r(record);
  return r.valid() && r.boxId() == boxId;
}

bool SetWidgetProperty(IQuorel* quorel, const char* path, int id, double value, int index) {
  // A null host and an unknown path both end as a null widget, so one test covers them.
  IWidget* widget = quorel != nullptr ? quorel->FindWidget(path) : nullptr;
  if (widget == nullptr) return false;
  WidgetProperty p(value);
  p.property = id;
  p.index = index;
  widget->SetProperty(p);
  return true;
}

}  // namespace gearloom
