// The `host` table's user interface: the hooks over cells, widgets and lists, drops, the item
// in the hand, widget draws, boxes, the mouse and cursor, and the item tool's menu and mode.
#include "HostTable.h"

#include <cstring>
#include <memory>
#include <vector>

#include "Fields.h"
#include "Transcript.h"
#include "common/ItemRecords.h"
#include "gearloom/modules/IEquipOther.h"

namespace gearloom {
namespace standin {

namespace {

int Drop(lua_State* L, Scenario* s) {
  const int sc = static_cast<int>(CheckWord(L, 1)), scell = static_cast<int>(CheckWord(L, 2));
  const int tc = static_cast<int>(CheckWord(L, 3)), tcell = static_cast<int>(CheckWord(L, 4));
  s->Line("drop " + CellText(sc, scell) + " on " + CellText(tc, tcell));
  return Played(L, s, s->host.quorel.PlayDrop(sc, scell, tc, tcell));
}

// host.move(sc, scell, tc, tcell): the player moves an item between cells (ItemMoved).
int Move(lua_State* L, Scenario* s) {
  const Param sc = CheckWord(L, 1), scell = CheckWord(L, 2);
  const Param tc = CheckWord(L, 3), tcell = CheckWord(L, 4);
  return Deliver(L, s,
                 "move " + CellText(static_cast<int>(sc), static_cast<int>(scell)) + " to " +
                     CellText(static_cast<int>(tc), static_cast<int>(tcell)),
                 ItemMoved.event, ItemMoved.sub, sc, scell, tc, tcell);
}

// host.button(id): the player presses a dialog's button (DialogButtonClicked).
int Button(lua_State* L, Scenario* s) {
  return Deliver(L, s, "button", DialogButtonClicked, CheckWord(L, 1), 0);
}

// A cell hook over (c, cell): its line, then its result.
template <int (Quorel::*Play)(int, int)>
int CellHook(lua_State* L, Scenario* s, const char* what) {
  const int c = static_cast<int>(CheckWord(L, 1)), cell = static_cast<int>(CheckWord(L, 2));
  s->Line(what + CellText(c, cell));
  return Played(L, s, (s->host.quorel.*Play)(c, cell));
}

int Use(lua_State* L, Scenario* s) { return CellHook<&Quorel::PlayCellUse>(L, s, "use "); }

int Click(lua_State* L, Scenario* s) { return CellHook<&Quorel::PlayCellClick>(L, s, "click "); }

// host.tooltip(c, cell[, x, y]): the tooltip over a cell with the cursor at (x, y).
int Tooltip(lua_State* L, Scenario* s) {
  const int c = static_cast<int>(CheckWord(L, 1)), cell = static_cast<int>(CheckWord(L, 2));
  const int x = static_cast<int>(CheckWord(L, 3)), y = static_cast<int>(CheckWord(L, 4));
  std::string text;
  s->host.quorel.PlayTooltip(c, cell, &text, x, y);
  s->Line("tooltip " + CellText(c, cell) + " " + Quoted(text));
  lua_pushstring(L, text.c_str());
  return 1;
}

// The item taken into the hand: ItemPicked with the item, where it lay, its class and
// subtype (template bytes 572 and 573).
int Pick(lua_State* L, Scenario* s) {
  const int c = static_cast<int>(CheckWord(L, 1)), cell = static_cast<int>(CheckWord(L, 2));
  IItemObject* item = s->host.tessen.GetItemAt(c, cell);
  const uint8_t* t = item != nullptr ? item->GetTemplate() : nullptr;
  s->hand.cell = {c, cell};
  s->hand.item = item;
  return Deliver(L, s, "pick " + CellText(c, cell), ItemPicked.event, ItemPicked.sub,
                 reinterpret_cast<Param>(item), reinterpret_cast<Param>(s->hand.cell.data()),
                 t != nullptr ? t[572] : 0, t != nullptr ? (t[573] | t[574] << 8) : 0);
}

// A module that ends the item-in-hand mode (CancelItemUse) is answered with PickCancelled,
// as the host does.
int UseOn(lua_State* L, Scenario* s) {
  const int c = static_cast<int>(CheckWord(L, 1)), cell = static_cast<int>(CheckWord(L, 2));
  s->hand.target = {c, cell};
  const int cancels = s->host.tessen.itemUseCancels;
  const int results = Deliver(L, s, "use hand on " + CellText(c, cell), ItemUsedOnTarget.event,
                              ItemUsedOnTarget.sub, reinterpret_cast<Param>(s->hand.item), 0,
                              reinterpret_cast<Param>(s->host.tessen.GetItemAt(c, cell)),
                              reinterpret_cast<Param>(s->hand.target.data()));
  if (s->host.tessen.itemUseCancels != cancels) {
    s->hand.item = nullptr;
    s->Line("item use cancelled");
    s->host.core.manager.Deliver(PickCancelled.event, PickCancelled.sub, 0, 0);
  }
  return results;
}

int CancelPick(lua_State* L, Scenario* s) {
  s->hand.item = nullptr;
  return Deliver(L, s, "cancel pick", PickCancelled.event, PickCancelled.sub, 0, 0);
}

// The widget host.draw uses for a number when no path is given.
std::string NumberedWidget(int number) { return "widget " + std::to_string(number); }

// host.widget{ path=, id=, x=, y=, w=, h=, properties={ {id=, index=, value=}, ... } }: a
// widget of the user interface by its path, with its number, rectangle and property values.
int AddWidget(lua_State* L, Scenario* s) {
  CheckTable(L, 1, "host.widget", kWidgetFields);
  const std::string path = FieldString(L, 1, "path");
  Widget* widget = s->host.quorel.WidgetAt(path);
  if (widget == nullptr) widget = &s->host.quorel.AddWidget(path);
  widget->id = FieldInt(L, 1, "id", widget->id);
  widget->rect = {FieldInt(L, 1, "x", widget->rect.x), FieldInt(L, 1, "y", widget->rect.y),
                  FieldInt(L, 1, "w", widget->rect.w), FieldInt(L, 1, "h", widget->rect.h)};
  RawField(L, 1, "properties");
  if (lua_istable(L, -1)) {
    const int t = lua_gettop(L);
    for (int i = 1; i <= static_cast<int>(lua_objlen(L, t)); ++i) {
      lua_rawgeti(L, t, i);
      if (lua_istable(L, -1)) {
        const int p = lua_gettop(L);
        WidgetProperty property;
        property.property = FieldInt(L, p, "id", 0);
        property.index = FieldInt(L, p, "index", 0);
        RawField(L, p, "value");
        property.value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        widget->Put(property);
      }
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
  return 0;
}

// host.draw(widgetNumber or {numbers...}, frames, path): the widgets' per-frame draw hook,
// frame by frame, the listed widgets in their order each frame; replies the server queued
// arrive between frames. Without a path each number draws the widget host.widget gave it.
int Draw(lua_State* L, Scenario* s) {
  constexpr int kMaxWidgets = 16;
  int numbers[kMaxWidgets];
  int count = 0;
  if (lua_istable(L, 1)) {
    const int listed = static_cast<int>(lua_objlen(L, 1));
    if (listed < 1 || listed > kMaxWidgets) return luaL_argerror(L, 1, "1 to 16 widget numbers");
    for (int i = 1; i <= listed; ++i) {
      lua_rawgeti(L, 1, i);
      const bool number = lua_isnumber(L, -1) != 0;
      const lua_Number v = lua_tonumber(L, -1);
      lua_pop(L, 1);
      if (!number || !(v >= -2147483648.0 && v <= 2147483647.0))
        return luaL_argerror(L, 1, "a list of widget numbers");
      numbers[count++] = static_cast<int>(v);
    }
  } else {
    numbers[count++] = static_cast<int>(CheckWord(L, 1));
  }
  const lua_Number n = luaL_optnumber(L, 2, 1);
  // Not a number, negative: no frame.
  const int frames = !(n > 0) ? 0 : n > 100000 ? 100000 : static_cast<int>(n);
  const bool hasPath = !lua_isnoneornil(L, 3);
  const char* path = luaL_optstring(L, 3, "");
  Widget* widgets[kMaxWidgets];
  std::string list;
  for (int k = 0; k < count; ++k) {
    Widget* widget = hasPath ? nullptr : s->host.quorel.WidgetAt(NumberedWidget(numbers[k]));
    if (widget == nullptr) widget = s->host.quorel.WidgetAt(path);
    if (widget == nullptr) widget = &s->host.quorel.AddWidget(path);
    widget->rect = RectOf(L, 4, widget->rect);
    widgets[k] = widget;
    list += (k == 0 ? "" : ", ") + std::to_string(numbers[k]);
  }
  s->Line((count == 1 ? "draw widget " : "draw widgets ") + list + " x" + std::to_string(frames));
  for (int i = 0; i < frames && s->Step(); ++i) {
    for (int k = 0; k < count; ++k) s->host.quorel.PlayWidgetFrameDraw(numbers[k], widgets[k]);
    if (!s->Nested()) s->Flush();
  }
  return 0;
}

// host.widget(number, x, y, w, h): the screen rectangle of that widget; host.widget{...}
// describes a widget by its path (AddWidget).
int WidgetRectOf(lua_State* L, Scenario* s) {
  if (lua_istable(L, 1)) return AddWidget(L, s);
  const int number = static_cast<int>(CheckWord(L, 1));
  const WidgetRect rect{
      static_cast<int32_t>(CheckWord(L, 2)), static_cast<int32_t>(CheckWord(L, 3)),
      static_cast<int32_t>(CheckWord(L, 4)), static_cast<int32_t>(CheckWord(L, 5))};
  const std::string name = NumberedWidget(number);
  if (Widget* widget = s->host.quorel.WidgetAt(name))
    widget->rect = rect;
  else
    s->host.quorel.AddWidget(name, rect);
  return 0;
}

// host.image(path, width, height, frames): the shape the image at path loads with; images
// loaded from it already (at start-up) take it too.
int ImageShape(lua_State* L, Scenario* s) {
  const char* path = luaL_checkstring(L, 1);
  const int width = static_cast<int>(CheckWord(L, 2)), height = static_cast<int>(CheckWord(L, 3));
  const int frames = static_cast<int>(CheckWord(L, 4));
  s->host.render.AddImage(path, width, height, frames);
  for (const std::unique_ptr<standin::Image>& image : s->host.render.images) {
    if (image->path != path) continue;
    image->width = width;
    image->height = height;
    image->frames = frames;
  }
  return 0;
}

// host.drawCell(c, cell[, {x=, y=, w=, h=}[, flags]]): the cell's draw hook over its
// rectangle (32 x 32 at 0, 0 by default) with the record's flags byte.
int DrawCell(lua_State* L, Scenario* s) {
  const int c = static_cast<int>(CheckWord(L, 1)), cell = static_cast<int>(CheckWord(L, 2));
  const WidgetRect rect = RectOf(L, 3, {0, 0, 32, 32});
  const auto flags = static_cast<uint8_t>(CheckWord(L, 4));
  s->Line("draw cell " + CellText(c, cell));
  return Played(L, s, s->host.quorel.PlayDraw(c, cell, rect, flags));
}

std::string IdList(const std::vector<int32_t>& ids) {
  std::string out = "[";
  for (size_t i = 0; i < ids.size(); ++i) out += (i ? ", " : "") + std::to_string(ids[i]);
  return out + "]";
}

// host.listRow(widgetPath, rowId): the list's layout and path hooks over one of its rows;
// returns the row's children as a list, for walking the list.
int ListRow(lua_State* L, Scenario* s) {
  const char* path = luaL_checkstring(L, 1);
  const int row = static_cast<int>(CheckWord(L, 2));
  Widget* widget = s->host.quorel.WidgetAt(path);
  RowLayout layout{};
  std::vector<int32_t> ids;
  const int laid = s->host.quorel.PlayListRowLayout(widget, row, &layout);
  const int walked = s->host.quorel.PlayListRowPath(widget, row, &ids);
  if (laid == 0 && walked == 0) {
    s->Line("row " + std::to_string(row) + ": not handled");
  } else {
    s->Line("row " + std::to_string(row) + " at " + std::to_string(layout.x) + "," +
            std::to_string(layout.y) + " " + std::to_string(layout.width) + "x" +
            std::to_string(layout.height) + " children " + IdList(layout.children) + " path " +
            IdList(ids));
  }
  lua_createtable(L, static_cast<int>(layout.children.size()), 0);
  for (size_t i = 0; i < layout.children.size(); ++i) {
    lua_pushinteger(L, layout.children[i]);
    lua_rawseti(L, -2, static_cast<int>(i) + 1);
  }
  return 1;
}

// host.box(boxId, button): the player closes a message box (1 = the first button).
int Box(lua_State* L, Scenario* s) {
  const int boxId = static_cast<int>(CheckWord(L, 1));
  const int button = static_cast<int>(CheckWord(L, 2));
  int style = 0;
  for (const MessageBox& b : s->host.quorel.messageBoxes)
    if (b.boxId == boxId) style = b.style;
  if (!lua_isnoneornil(L, 3)) style = static_cast<int>(CheckWord(L, 3));  // a box of the host
  s->Line("box " + std::to_string(boxId) + " button " + std::to_string(button));
  return Played(L, s, s->host.quorel.PlayMessageBoxClosed(style, button, boxId));
}

// host.mouse(x, y): MouseMoved with the 16-bit coordinates in p2's halves.
int Mouse(lua_State* L, Scenario* s) {
  const Param x = CheckWord(L, 1) & 0xFFFF, y = CheckWord(L, 2) & 0xFFFF;
  const Param p2 = static_cast<Param>(static_cast<uintptr_t>(x) | static_cast<uintptr_t>(y) << 16);
  return Deliver(L, s, "mouse " + Word(x) + "," + Word(y), MouseMoved.event, MouseMoved.sub, 0, p2);
}

// host.cursor(): the host asks which cursor to show; the result and the record's flag.
int Cursor(lua_State* L, Scenario* s) {
  uint8_t supplied = 0;
  s->Line("cursor query");
  const int result = s->host.quorel.PlayCursorQuery(&supplied);
  s->Result(result != 0 ? " -> " + std::to_string(result) + " flag " + std::to_string(supplied)
                        : std::string());
  lua_pushinteger(L, result);
  lua_pushinteger(L, supplied);
  return 2;
}

// host.enter(c, cell): the mouse enters a cell.
int Enter(lua_State* L, Scenario* s) { return CellHook<&Quorel::PlayMouseEnter>(L, s, "enter "); }

// host.hook14(c, cell): the cell hook of kind 14.
int Hook14(lua_State* L, Scenario* s) { return CellHook<&Quorel::PlayCell14>(L, s, "hook 14 "); }

// The item tool module, as other host code reaches it.
IEquipOther* ItemTools(Scenario* s) {
  return dynamic_cast<IEquipOther*>(s->host.core.manager.FindModule("EquipOther"));
}

// host.mode(on): the split-tool mode switched through the module's own operation.
int Mode(lua_State* L, Scenario* s) {
  const bool on = lua_isnumber(L, 1) ? lua_tonumber(L, 1) != 0 : lua_toboolean(L, 1) != 0;
  IEquipOther* tools = ItemTools(s);
  s->Line(std::string("mode ") + (on ? "on" : "off"));
  const bool changed = tools != nullptr && tools->SetMode(on);
  if (tools == nullptr) s->Complain("host.mode: no item tool module");
  return Played(L, s, changed ? 1 : 0);
}

// host.checkItem(c, cell)
int CheckItem(lua_State* L, Scenario* s) {
  const int c = static_cast<int>(CheckWord(L, 1)), cell = static_cast<int>(CheckWord(L, 2));
  IEquipOther* tools = ItemTools(s);
  s->Line("check item " + CellText(c, cell));
  if (tools == nullptr) s->Complain("host.checkItem: no item tool module");
  return Played(L, s, tools != nullptr && tools->CheckItem(0, c, cell) ? 1 : 0);
}

// host.menu(item, flag, kind): a menu with room for five entries, filled and printed.
int Menu(lua_State* L, Scenario* s) {
  const int item = static_cast<int>(CheckWord(L, 1));
  const bool flag = lua_toboolean(L, 2) != 0;
  const int kind = static_cast<int>(CheckWord(L, 3));
  constexpr size_t kEntry = 23108;
  std::vector<uint8_t> menu(4 + 5 * kEntry, 0);
  s->Line("menu of item " + std::to_string(item) + (flag ? " (flag)" : "") + " kind " +
          std::to_string(kind));
  if (IEquipOther* tools = ItemTools(s)) tools->AddMenuEntries(menu.data(), item, flag, kind);
  int32_t count = 0;
  std::memcpy(&count, menu.data(), 4);
  for (int32_t i = 0; i < count && i < 5; ++i) {
    const uint8_t* e = menu.data() + 4 + kEntry * static_cast<size_t>(i);
    int32_t command = 0, text = 0;
    std::memcpy(&command, e + 4, 4);
    std::memcpy(&text, e + 23080, 4);
    s->Line("  entry " + std::to_string(command) + " " +
            Quoted(std::string(reinterpret_cast<const char*>(e + 8),
                               strnlen(reinterpret_cast<const char*>(e + 8), 1024))) +
            " text " + std::to_string(text));
  }
  lua_pushinteger(L, count);
  return 1;
}

// host.stage(stage, value): the hook of kind 35.
int Stage(lua_State* L, Scenario* s) {
  const int stage = static_cast<int>(CheckWord(L, 1)), value = static_cast<int>(CheckWord(L, 2));
  s->Line("stage " + std::to_string(stage) + " value " + std::to_string(value));
  return Played(L, s, s->host.quorel.PlayStage(stage, value));
}

// host.cancelMode(): the host asks whether a mode ends; the result and the flag.
int CancelMode(lua_State* L, Scenario* s) {
  int32_t flag = 0;
  s->Line("cancel mode");
  const int result = s->host.quorel.PlayCancelModeQuery(&flag);
  s->Result(result != 0 ? " -> " + std::to_string(result) + " flag " + std::to_string(flag)
                        : std::string());
  lua_pushinteger(L, result);
  lua_pushinteger(L, flag);
  return 2;
}

}  // namespace

const luaL_Reg kInterfaceActions[] = {
    {"drop", Action<Drop>},
    {"use", Action<Use>},
    {"click", Action<Click>},
    {"tooltip", Action<Tooltip>},
    {"pick", Action<Pick>},
    {"useOn", Action<UseOn>},
    {"cancelPick", Action<CancelPick>},
    {"draw", Action<Draw>},
    {"drawCell", Action<DrawCell>},
    {"box", Action<Box>},
    {"widget", Action<WidgetRectOf>},
    {"image", Action<ImageShape>},
    {"listRow", Action<ListRow>},
    {"mouse", Action<Mouse>},
    {"cursor", Action<Cursor>},
    {"enter", Action<Enter>},
    {"hook14", Action<Hook14>},
    {"mode", Action<Mode>},
    {"checkItem", Action<CheckItem>},
    {"menu", Action<Menu>},
    {"stage", Action<Stage>},
    {"cancelMode", Action<CancelMode>},
    {"move", Action<Move>},
    {"button", Action<Button>},
    {nullptr, nullptr},
};

}  // namespace standin
}  // namespace gearloom
