// The stand-in user interface: hooks by kind, filter and module id, one real Lua 5.1 state for
// the script functions, the UI events the modules fire, cursors, message boxes and widgets.
// The Play* helpers take the host's side of each hook kind and return the callback's result.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "HostModule.h"
#include "gearloom/host/ui.h"

namespace gearloom {
namespace standin {

class Widget final : public IWidget {
 public:
  explicit Widget(std::string path, WidgetRect rect = {}) : path(std::move(path)), rect(rect) {}
  int SetProperty(WidgetProperty& p) override;
  int GetProperty(WidgetProperty& p) override;  // the value last set, or what a test put there
  void GetWidgetRect(WidgetRect* out) override {
    if (out != nullptr) *out = rect;
  }
  int GetWidgetId() override { return id; }

  // Last value of a property (by id and index), or null.
  const WidgetProperty* Property(int id, int index = 0) const;
  void Put(const WidgetProperty& p) { properties[{p.property, p.index}] = p; }

  std::string path;
  WidgetRect rect;
  int id = 0;  // the widget's number, as a test sets it
  std::map<std::pair<int, int>, WidgetProperty> properties;
  std::vector<WidgetProperty> sets;  // every SetProperty, in order
  // The host's list of every widget's SetProperty with the widget's path, when it keeps one.
  std::vector<std::pair<std::string, WidgetProperty>>* log = nullptr;
};

// key = value on the table at a stack index of a real script state (nothing when the value
// there is not a table).
void SetTableField(lua_State* L, const char* key, int value, int index);

// Records every SetField and sets the field in the script state. Base is ILuaTable or a host
// module that offers the same operation.
template <class Base>
class FieldRecorder : public Base {
 public:
  void SetField(lua_State* L, const char* key, int value, int index) override {
    fields.push_back({key != nullptr ? key : "", value});
    SetTableField(L, key, value, index);
  }
  struct Field {
    std::string key;
    int value;
  };
  std::vector<Field> fields;
};

class LuaTable : public FieldRecorder<ILuaTable> {};

struct HookEntry {
  int kind;
  UIHook callback;
  int moduleId;
  int filter;
};

struct UIEvent {
  int id;
  std::string text;
  const char* name;  // the event's name in the library's event list, null when it has none
};

struct LuaRegistration {
  std::string name;
  int moduleId;
};

struct MessageBox {
  std::string text;
  std::string caption;
  int style;
  Param value;
  int boxId;
  std::string title;
};

// What a list-row layout hook (kind 26) left in its record.
struct RowLayout {
  int32_t x, y, width, height;
  std::vector<int32_t> children;  // the first child count ids, at most eight
};

// What a cell-state query left in the record.
struct CellState {
  int result;
  uint8_t flag24, flag25, flag26, flag28;
};

class Quorel : public HostModule<IQuorel> {
 public:
  static constexpr size_t kEventTextSize = 4096;  // FireUIEvent texts are cut there

  Quorel();
  ~Quorel();
  Quorel(const Quorel&) = delete;
  Quorel& operator=(const Quorel&) = delete;

  // IQuorel
  IWidget* FindWidget(const char* path) override;
  void FireUIEvent(int id, const char* format, ...) override;
  void RegisterUIHook(int kind, UIHook callback, int moduleId, int filter, Param, Param,
                      Param) override;
  void UnregisterUIHooks(int moduleId) override;
  void SetCursor(const char* name) override;
  void RestoreCursor() override;
  void RegisterLuaFunction(const char* name, lua_CFunction function, int moduleId) override;
  ILuaTable* GetLuaTable() override { return &luaTable; }
  void SetHookCursor(const char* name) override;
  void ShowMessageBox(const char* text, const char* caption, int style, Param value, int boxId,
                      Param, Param, Param, const char* title) override;

  lua_State* L() const { return m_L; }
  // Runs a chunk in the script state; "" on success, else the error message.
  std::string RunLua(const std::string& chunk);

  Widget& AddWidget(const std::string& path, WidgetRect rect = {});
  Widget* WidgetAt(std::string_view path);

  // The hooks of one kind that apply to a container or widget id, in registration order.
  size_t HookCount(int kind, int filter) const;
  size_t HookCountOf(int moduleId) const;
  // The texts of the recorded UI events with this id, in order.
  std::vector<std::string> TextsOf(int id) const;

  // Calls the hooks of `kind` that apply to `filter` (their own filter or 0) in
  // registration order until one returns non-zero; that result, else 0.
  int Fire(int kind, int filter, void* record, IWidget* widget = nullptr);

  int PlayCursorQuery(uint8_t* supplied);
  CellState PlayCellState(int container, int cell, CellState before = {0, 0, 0, 0, 0});
  int PlayCellClick(int container, int cell);
  int PlayCell14(int container, int cell);
  int PlayCellUse(int container, int cell);
  int PlayDrop(int sourceContainer, int sourceCell, int targetContainer, int targetCell);
  int PlayDraw(int container, int cell, WidgetRect rect = {0, 0, 32, 32}, uint8_t flags = 0);
  int PlayMouseEnter(int container, int cell);
  int PlayMouseLeave(int container, int cell);
  int PlayWidgetFrameDraw(int widgetNumber, IWidget* widget);
  // The tooltip hook over a cell with its 4096-byte buffer; *text gets what it left there.
  int PlayTooltip(int container, int cell, std::string* text, int x = 0, int y = 0);
  int PlayMessageBoxClosed(int style, int button, int boxId);
  int PlayStage(int stage, int value);
  int PlayCancelModeQuery(int32_t* flag);
  // The list hooks of kinds 26 and 27 over a row of the widget; *out gets what they wrote
  // (the path: its first count ids, at most 64).
  int PlayListRowLayout(IWidget* widget, int rowId, RowLayout* out);
  int PlayListRowPath(IWidget* widget, int rowId, std::vector<int32_t>* out);

  std::vector<HookEntry> hooks;  // every registration, in order (read only: Register adds)
  std::vector<UIEvent> events;
  std::vector<LuaRegistration> luaFunctions;
  std::vector<MessageBox> messageBoxes;
  std::vector<std::string> cursorCalls;  // "Set:<name>", "Restore", "Hook:<name>"
  std::string cursor = "Normal";         // what SetCursor/RestoreCursor left
  std::string hookCursor;                // what the last cursor query set
  std::vector<std::string> widgetLookups;
  LuaTable luaTable;
  bool failFindWidget = false;  // every FindWidget answers null
  bool makeWidgets = false;     // FindWidget makes a widget it does not know yet
  // Every SetProperty on a widget this host made, with the widget's path, in order.
  std::vector<std::pair<std::string, WidgetProperty>> propertySets;
  // Called with each UI event after it is recorded (the scenario runner's handlers).
  std::function<void(const UIEvent&)> onUIEvent;
  // Off: UI events and widget look-ups are neither recorded nor handed to onUIEvent (a
  // benchmark counting a module's allocations keeps the recorded texts out of its count).
  bool recording = true;

 private:
  // The registrations again by kind, in order, so a hook call walks only its own kind's.
  static constexpr int kIndexedKinds = 64;
  std::vector<HookEntry>* KindList(int kind);
  void Reindex();

  lua_State* m_L;
  std::map<std::string, std::unique_ptr<Widget>, std::less<>> m_widgets;  // found by any text
  std::vector<HookEntry> m_byKind[kIndexedKinds];
  std::vector<HookEntry> m_otherKinds;  // kinds outside the index, walked whole
};

}  // namespace standin
}  // namespace gearloom
