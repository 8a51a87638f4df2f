/*
 * Plays the host's user interface towards the modules: it takes their hooks, widget calls, events
 * and script functions, records them, and calls the hooks back. A registration goes into one
 * ordered list and, as a copy, into a list for its kind; Fire walks the latter, so the two must
 * change together. The Play* functions build a zeroed byte record, write their inputs into it,
 * pass it to Fire and, where they have outputs, read back what the callbacks left. A recorded call
 * is appended to its list before Note runs, because Note takes the place from the list's size.
 */
#include "Quorel.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/UIEventNames.h"

namespace gearloom {
namespace standin {

// Keeps both a history and a current value: setting the same property and index twice leaves two
// entries in sets but one in properties, holding the later value.
int Widget::SetProperty(WidgetProperty& p) {
  sets.push_back(p);
  if (log != nullptr) {
    log->emplace_back(path, p);
    Note(journal, JournalEntry::kWidgetSet, *log);
  }
  Put(p);
  return 0;
}

// A property never set gives -1 and leaves p untouched. Otherwise only value and text are written,
// since property and index are the key the caller asked with.
int Widget::GetProperty(WidgetProperty& p) {
  const WidgetProperty* known = Property(p.property, p.index);
  if (known == nullptr) return -1;
  p.value = known->value;
  p.text = known->text;
  return 0;
}

// The pointer leads into the map, so a later Put under the same key changes what it shows.
const WidgetProperty* Widget::Property(int id, int index) const {
  auto it = properties.find({id, index});
  return it != properties.end() ? &it->second : nullptr;
}

void SetTableField(lua_State* L, const char* key, int value, int index) {
  if (L == nullptr || key == nullptr || !lua_istable(L, index)) return;
  lua_pushinteger(L, value);
  // The push above moved a table addressed from the top one place down, so -1 becomes -2. Positive
  // indices and pseudo-indices (LUA_REGISTRYINDEX and below) do not shift. lua_setfield pops the
  // value, leaving the stack as it was.
  lua_setfield(L, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index, key);
}

// luaL_newstate gives null when memory runs out, hence the null checks on m_L in the methods that
// use it.
Quorel::Quorel() : m_L(luaL_newstate()) {
  if (m_L != nullptr) luaL_openlibs(m_L);
}

Quorel::~Quorel() {
  if (m_L != nullptr) lua_close(m_L);
}

IWidget* Quorel::FindWidget(const char* path) {
  // Noted before any outcome is known, so failed look-ups are listed too, a null path as "".
  if (recording) widgetLookups.emplace_back(path != nullptr ? path : "");
  if (failFindWidget || path == nullptr) return nullptr;
  Widget* widget = WidgetAt(path);
  return widget != nullptr || !makeWidgets ? widget : &AddWidget(path);
}

void Quorel::FireUIEvent(int id, const char* format, ...) {
  char text[kEventTextSize];
  text[0] = '\0';
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    // Longer texts are cut to kEventTextSize - 1 characters plus the terminator; a null format
    // leaves the text empty.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
  }
  if (!recording) return;
  events.push_back({id, text, ::gearloom::UIEventNameOf(id)});
  Note(journal, JournalEntry::kUIEvent, events);
  if (onUIEvent) onUIEvent(events.back());
}

void Quorel::RegisterUIHook(int kind, UIHook callback, int moduleId, int filter, Param, Param,
                            Param) {
  hooks.push_back({kind, callback, moduleId, filter});
  // Registering the same hook twice keeps two entries, and Fire calls both.
  KindList(kind)->push_back(hooks.back());
}

// The survivors keep their registration order. The lists by kind hold copies, so they are rebuilt
// afterwards; without that Fire would go on calling the dropped hooks.
void Quorel::UnregisterUIHooks(int moduleId) {
  std::vector<HookEntry> kept;
  for (const HookEntry& h : hooks)
    if (h.moduleId != moduleId) kept.push_back(h);
  hooks.swap(kept);
  Reindex();
}

// Kinds 0 to 63 have a list each; -1 or 64, for example, goes to the shared one, which can
// therefore mix kinds.
std::vector<HookEntry>* Quorel::KindList(int kind) {
  return kind >= 0 && kind < kIndexedKinds ? &m_byKind[kind] : &m_otherKinds;
}

void Quorel::Reindex() {
  for (std::vector<HookEntry>& list : m_byKind) list.clear();
  m_otherKinds.clear();
  for (const HookEntry& h : hooks) KindList(h.kind)->push_back(h);
}

void Quorel::SetCursor(const char* name) {
  cursor = name != nullptr ? name : "";
  cursorCalls.push_back("Set:" + cursor);
  Note(journal, JournalEntry::kCursor, cursorCalls);
}

void Quorel::RestoreCursor() {
  // Goes back to "Normal" whatever was set before; earlier cursors are not stacked.
  cursor = "Normal";
  cursorCalls.emplace_back("Restore");
  Note(journal, JournalEntry::kCursor, cursorCalls);
}

void Quorel::RegisterLuaFunction(const char* name, lua_CFunction function, int moduleId) {
  if (name == nullptr) return;
  // Recorded even without a script state. A second registration of a name replaces the Lua global
  // but adds another entry here.
  luaFunctions.push_back({name, moduleId});
  if (m_L == nullptr) return;
  lua_pushcfunction(m_L, function);
  lua_setglobal(m_L, name);
}

void Quorel::SetHookCursor(const char* name) {
  hookCursor = name != nullptr ? name : "";
  cursorCalls.push_back("Hook:" + hookCursor);
  Note(journal, JournalEntry::kCursor, cursorCalls);
}

// Only records the box and returns at once; the answer is played separately through
// PlayMessageBoxClosed.
void Quorel::ShowMessageBox(const char* text, const char* caption, int style, Param value,
                            int boxId, Param, Param, Param, const char* title) {
  messageBoxes.push_back(
      {text ? text : "", caption ? caption : "", style, value, boxId, title ? title : ""});
  Note(journal, JournalEntry::kMessageBox, messageBoxes);
}

std::string Quorel::RunLua(const std::string& chunk) {
  if (m_L == nullptr) return "no script state";
  // Either step, when it fails, leaves exactly one value on the stack, the error, which is popped
  // below. A successful call asks for no results and leaves nothing.
  if (luaL_loadbuffer(m_L, chunk.data(), chunk.size(), "=chunk") != 0 ||
      lua_pcall(m_L, 0, 0, 0) != 0) {
    const char* message = lua_tostring(m_L, -1);
    // lua_tostring gives null for an error value such as a table, hence the fallback. The text is
    // copied before the pop, after which Lua may free it.
    std::string error = message != nullptr ? message : "error";
    lua_pop(m_L, 1);
    return error;
  }
  return std::string();
}

Widget& Quorel::AddWidget(const std::string& path, WidgetRect rect) {
  auto& slot = m_widgets[path];
  // Adding a path again destroys the widget that was there, so pointers to the old one must not be
  // kept. The new widget takes the journal pointer as it is now; a later change of it does not
  // reach the widget.
  slot = std::make_unique<Widget>(path, rect);
  slot->log = &propertySets;
  slot->journal = journal;
  return *slot;
}

Widget* Quorel::WidgetAt(std::string_view path) {
  auto it = m_widgets.find(path);
  return it != m_widgets.end() ? it->second.get() : nullptr;
}

size_t Quorel::HookCount(int kind, int filter) const {
  size_t n = 0;
  // With hooks of this kind filtered 0, 5 and 7, asking for 5 counts two. Asking for 0 counts only
  // those registered with 0.
  for (const HookEntry& h : hooks) n += h.kind == kind && (h.filter == 0 || h.filter == filter);
  return n;
}

size_t Quorel::HookCountOf(int moduleId) const {
  size_t n = 0;
  for (const HookEntry& h : hooks) n += h.moduleId == moduleId;
  return n;
}

std::vector<std::string> Quorel::TextsOf(int id) const {
  std::vector<std::string> texts;
  for (const UIEvent& e : events)
    if (e.id == id) texts.push_back(e.text);
  return texts;
}

int Quorel::Fire(int kind, int filter, void* record, IWidget* widget) {
  // A callback may register or drop hooks; walk by index over what was there at the start.
  const std::vector<HookEntry>& list = *KindList(kind);
  // Hooks added by a callback lie beyond this count and wait for the next Fire; the second bound
  // in the loop covers a list that shrank meanwhile.
  const size_t count = list.size();
  for (size_t i = 0; i < count && i < list.size(); ++i) {
    // A copy, because a callback that registers a hook may make the vector move its entries.
    const HookEntry h = list[i];
    // The kind is compared again for the sake of the shared list, where other kinds can sit.
    if (h.kind != kind || (h.filter != 0 && h.filter != filter) || h.callback == nullptr) continue;
    const int result = h.callback(record, widget);
    if (result != 0) return result;
  }
  return 0;
}

namespace {

void Put32(uint8_t* record, size_t offset, int32_t v) {
  // The cast keeps the bit pattern of negative numbers: -1 is stored as four FF bytes, and 258 as
  // 02 01 00 00.
  detail::StoreLittleEndian(record + offset, static_cast<uint32_t>(v), 4);
}

// A cell record: its container and cell.
template <size_t N>
void PutCell(uint8_t (&record)[N], int container, int cell) {
  Put32(record, HookCellRecord::kContainer, container);
  Put32(record, HookCellRecord::kCell, cell);
}

}  // namespace

int Quorel::PlayCursorQuery(uint8_t* supplied) {
  uint8_t record[HookCursorRecord::kBytes] = {};
  // Filter 0 reaches only hooks registered with filter 0.
  const int result = Fire(kHookCursorQuery, 0, record);
  if (supplied != nullptr) *supplied = HookCursorRecord(record).supplied();
  return result;
}

CellState Quorel::PlayCellState(int container, int cell, CellState before) {
  uint8_t record[HookCellRecord::kStateBytes] = {};
  PutCell(record, container, cell);
  const HookCellRecord r(record);
  // The flags go in before the hooks run, so one that no hook changes comes back as given.
  // before.result is not used.
  r.set_flag24(before.flag24);
  r.set_flag25(before.flag25);
  r.set_flag26(before.flag26);
  r.set_flag28(before.flag28);
  CellState after{};
  after.result = Fire(kHookCellStateQuery, container, record);
  after.flag24 = r.flag24();
  after.flag25 = r.flag25();
  after.flag26 = r.flag26();
  after.flag28 = r.flag28();
  return after;
}

// The container is both written to the record and used as the filter. These functions return only
// the hook's result; whatever a callback writes to the record is dropped.
#define GEARLOOM_PLAY_CELL(Name, kind)                \
  int Quorel::Name(int container, int cell) {         \
    uint8_t record[HookCellRecord::kStateBytes] = {}; \
    PutCell(record, container, cell);                 \
    return Fire(kind, container, record);             \
  }
GEARLOOM_PLAY_CELL(PlayCellClick, kHookCellClick)
GEARLOOM_PLAY_CELL(PlayCell14, kHookCell14)
GEARLOOM_PLAY_CELL(PlayCellUse, kHookCellUse)
GEARLOOM_PLAY_CELL(PlayMouseEnter, kHookCellMouseEnter)
GEARLOOM_PLAY_CELL(PlayMouseLeave, kHookCellMouseLeave)
#undef GEARLOOM_PLAY_CELL

int Quorel::PlayDrop(int sourceContainer, int sourceCell, int targetContainer, int targetCell) {
  uint8_t record[HookDropRecord::kBytes] = {};
  Put32(record, HookDropRecord::kSourceContainer, sourceContainer);
  Put32(record, HookDropRecord::kSourceCell, sourceCell);
  Put32(record, HookDropRecord::kTargetContainer, targetContainer);
  Put32(record, HookDropRecord::kTargetCell, targetCell);
  // The target's container is the filter: a drop from 1 to 2 reaches hooks filtered 2 or 0, not
  // those filtered 1.
  return Fire(kHookCellDrop, targetContainer, record);
}

int Quorel::PlayDraw(int container, int cell, WidgetRect rect, uint8_t flags) {
  uint8_t record[HookDrawRecord::kBytes] = {};
  Put32(record, HookDrawRecord::kX, rect.x);
  Put32(record, HookDrawRecord::kY, rect.y);
  Put32(record, HookDrawRecord::kWidth, rect.w);
  Put32(record, HookDrawRecord::kHeight, rect.h);
  Put32(record, HookDrawRecord::kContainer, container);
  Put32(record, HookDrawRecord::kCell, cell);
  // A single byte, so it is stored directly; Put32 would write over the three bytes after it.
  record[HookDrawRecord::kFlags] = flags;
  return Fire(kHookCellDraw, container, record);
}

int Quorel::PlayWidgetFrameDraw(int widgetNumber, IWidget* widget) {
  uint8_t record[HookWidgetRecord::kBytes] = {};
  Put32(record, HookWidgetRecord::kWidget, widgetNumber);
  return Fire(kHookWidgetFrameDraw, widgetNumber, record, widget);
}

int Quorel::PlayTooltip(int container, int cell, std::string* text, int x, int y) {
  // Host memory the size the callbacks may fill: the text buffer ends the record.
  std::vector<uint8_t> record(HookCellRecord::kTooltipBytes, 0);
  Put32(record.data(), HookCellRecord::kContainer, container);
  Put32(record.data(), HookCellRecord::kCell, cell);
  Put32(record.data(), HookCellRecord::kX, x);
  Put32(record.data(), HookCellRecord::kY, y);
  const int result = Fire(kHookCellTooltip, container, record.data());
  if (text != nullptr) {
    // The length is bounded because a callback may fill the whole buffer and leave no terminator.
    // If none writes, the zeroed record gives "".
    const char* buffer = reinterpret_cast<const char*>(record.data() + HookCellRecord::kTextOffset);
    *text = std::string(buffer, strnlen(buffer, HookCellRecord::kTextBytes));
  }
  return result;
}

int Quorel::PlayMessageBoxClosed(int style, int button, int boxId) {
  uint8_t record[HookMessageBoxRecord::kBytes] = {};
  Put32(record, HookMessageBoxRecord::kStyle, style);
  Put32(record, HookMessageBoxRecord::kButton, button);
  Put32(record, HookMessageBoxRecord::kBoxId, boxId);
  // The box id is not a filter; callbacks tell boxes apart by reading it from the record.
  return Fire(kHookMessageBoxClosed, 0, record);
}

int Quorel::PlayStage(int stage, int value) {
  uint8_t record[HookStageRecord::kBytes] = {};
  Put32(record, HookStageRecord::kStage, stage);
  Put32(record, HookStageRecord::kValue, value);
  return Fire(kHookKind35, 0, record);
}

int Quorel::PlayCancelModeQuery(int32_t* flag) {
  uint8_t record[HookFlagRecord::kBytes] = {};
  const int result = Fire(kHookCancelModeQuery, 0, record);
  if (flag != nullptr) *flag = HookFlagRecord(record).flag();
  return result;
}

int Quorel::PlayListRowLayout(IWidget* widget, int rowId, RowLayout* out) {
  uint8_t record[HookRowLayoutRecord::kBytes] = {};
  Put32(record, HookListRowRecord::kRowId, rowId);
  // Without a widget the filter is 0, so hooks registered for a particular widget are passed over.
  const int filter = widget != nullptr ? widget->GetWidgetId() : 0;
  const int result = Fire(kHookListRowLayout, filter, record, widget);
  if (out != nullptr) {
    const HookRowLayoutRecord r(record);
    *out = {r.x(), r.y(), r.width(), r.height(), {}};
    // The count comes from the callback and is not taken at its word: 12 gives eight ids, a
    // negative one gives none.
    for (int32_t i = 0;
         i < r.childCount() && i < static_cast<int32_t>(HookRowLayoutRecord::kMaxChildren); ++i)
      out->children.push_back(r.child(static_cast<size_t>(i)));
  }
  return result;
}

int Quorel::PlayListRowPath(IWidget* widget, int rowId, std::vector<int32_t>* out) {
  uint8_t record[HookRowPathRecord::kBytes] = {};
  Put32(record, HookListRowRecord::kRowId, rowId);
  const int filter = widget != nullptr ? widget->GetWidgetId() : 0;
  const int result = Fire(kHookListRowPath, filter, record, widget);
  if (out != nullptr) {
    const HookRowPathRecord r(record);
    // Emptied even when no hook answers, so ids from an earlier call never remain. The ids are
    // read whatever the result was, and a count of 100 yields 64.
    out->clear();
    for (int32_t i = 0; i < r.count() && i < static_cast<int32_t>(HookRowPathRecord::kMaxIds); ++i)
      out->push_back(r.id(static_cast<size_t>(i)));
  }
  return result;
}

}  // namespace standin
}  // namespace gearloom
