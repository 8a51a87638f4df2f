// The `host` table's item model: templates, items and their cells, currency, the quality
// scrolls, attribute names, the exchange's gate and the item-lock test.
#include "HostTable.h"

#include "Fields.h"
#include "Transcript.h"
#include "common/ItemRecords.h"
#include "common/LuaArgs.h"

namespace gearloom {
namespace standin {

namespace {

// host.template{ id=, kind=, name=, the template's named fields (level=, subtype=,
// refinable= ...), bytes={[o]=b} }
int AddTemplate(lua_State* L, int t, Scenario* s) {
  const int id = FieldInt(L, t, "id", 0);
  TemplateBuilder b(id, FieldInt(L, t, "kind", 1));
  const std::string name = FieldString(L, t, "name");
  if (!name.empty()) b.Name(name);
  PutRecord(L, t, kTemplateRecord, &b);
  ForBytes(L, t, "bytes", [&](size_t o, int v) { b.Byte(o, static_cast<uint8_t>(v)); });
  s->host.tessen.AddTemplate(b);
  return id;
}

int Template(lua_State* L, Scenario* s) {
  CheckTable(L, 1, "host.template", kTemplateFields, &kTemplateRecord);
  lua_pushinteger(L, AddTemplate(L, 1, s));
  return 1;
}

// host.item{ container=1, cell=, template=id or {...}, count=1, bound=,
//            equip={ the record's named fields, sockets= }, state={ named fields },
//            bytes={}, ints={}, traits={...} }
int Item(lua_State* L, Scenario* s) {
  CheckTable(L, 1, "host.item", kItemFields);
  RawField(L, 1, "template");
  const bool inlineTemplate = lua_istable(L, -1);
  const int templateId = inlineTemplate ? AddTemplate(L, lua_gettop(L), s) : LuaIntArg(L, -1);
  lua_pop(L, 1);
  const int container = FieldInt(L, 1, "container", kBag);
  const int cell = FieldInt(L, 1, "cell", 0);
  StateBuilder state;
  if (HasField(L, 1, "bound")) state.Bound(static_cast<uint8_t>(FieldInt(L, 1, "bound", 0)));
  RawField(L, 1, "equip");
  if (lua_istable(L, -1)) {
    const int e = lua_gettop(L);
    EquipRecordBuilder equip;
    // sockets={ {hole=, gem=}, ... }: the socket entries in order, and their count.
    RawField(L, e, "sockets");
    if (lua_istable(L, -1)) {
      const int n = static_cast<int>(lua_objlen(L, -1));
      for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, -1, i);
        if (lua_istable(L, -1)) {
          const int entry = lua_gettop(L);
          equip.Socket(static_cast<int8_t>(FieldInt(L, entry, "hole", 0)),
                       FieldInt(L, entry, "gem", 0));
        }
        lua_pop(L, 1);
      }
    }
    lua_pop(L, 1);
    PutRecord(L, e, kEquipRecord, &equip);
    state.Equip(equip);
  }
  lua_pop(L, 1);
  RawField(L, 1, "state");
  if (lua_istable(L, -1)) PutRecord(L, lua_gettop(L), kStateRecord, &state);
  lua_pop(L, 1);
  ForBytes(L, 1, "bytes", [&](size_t o, int v) { state.Byte(o, static_cast<uint8_t>(v)); });
  ForBytes(L, 1, "ints", [&](size_t o, int v) { state.Int(o, static_cast<uint32_t>(v)); });
  ItemObject& item =
      s->host.tessen.AddItem(container, cell, templateId, state, FieldInt(L, 1, "count", 1));
  ForBytes(L, 1, "props", [&](size_t n, int v) { item.SetProp(static_cast<int>(n), v); });
  RawField(L, 1, "traits");
  if (lua_istable(L, -1)) {
    const int t = lua_gettop(L);
    ItemTraits& tr = item.traits;
    tr.expired = FieldInt(L, t, "expired", tr.expired) != 0;
    tr.busy = FieldInt(L, t, "busy", tr.busy);
    tr.quality = FieldInt(L, t, "quality", tr.quality);
    tr.grade = FieldInt(L, t, "grade", tr.grade);
    tr.refineLevel = FieldInt(L, t, "refineLevel", tr.refineLevel);
    tr.condition = FieldInt(L, t, "condition", tr.condition);
    tr.equipPos = FieldInt(L, t, "equipPos", tr.equipPos);
    tr.lockable = FieldInt(L, t, "lockable", tr.lockable) != 0;
    tr.tooltip = FieldString(L, t, "tooltip");
    tr.canSplit = FieldInt(L, t, "canSplit", tr.canSplit) != 0;
    tr.splitFee = FieldInt(L, t, "splitFee", tr.splitFee) != 0;
    tr.restricted = FieldInt(L, t, "restricted", tr.restricted) != 0;
    RawField(L, t, "names");  // { first, second }: a tool's two name texts
    if (lua_istable(L, -1)) {
      for (int i = 0; i < 2; ++i) {
        lua_rawgeti(L, -1, i + 1);
        if (lua_isstring(L, -1)) tr.nameTexts[i] = lua_tostring(L, -1);
        lua_pop(L, 1);
      }
    }
    lua_pop(L, 1);
    tr.mayWear = FieldInt(L, t, "mayWear", tr.mayWear);
    tr.wearState = FieldInt(L, t, "wearState", tr.wearState) != 0;
  }
  lua_pop(L, 1);
  // guid: a number below 2^53, or { low, high }.
  RawField(L, 1, "guid");
  if (lua_istable(L, -1)) {
    lua_rawgeti(L, -1, 1);
    lua_rawgeti(L, -2, 2);
    item.SetGuid(static_cast<uint32_t>(FieldWord(L, -2)), static_cast<uint32_t>(FieldWord(L, -1)));
    lua_pop(L, 2);
  } else if (lua_isnumber(L, -1)) {
    const lua_Number g = lua_tonumber(L, -1);
    const uint64_t guid = g >= 0 && g < 9007199254740992.0 ? static_cast<uint64_t>(g) : 0;
    item.SetGuid(static_cast<uint32_t>(guid), static_cast<uint32_t>(guid >> 32));
  }
  lua_pop(L, 1);
  s->Line("item " + std::to_string(templateId) + " in " + std::to_string(container) + ":" +
          std::to_string(cell));
  return 0;
}

// host.currency{ gold=, money=, second= }
int Currency(lua_State* L, Scenario* s) {
  CheckTable(L, 1, "host.currency", kCurrencyFields);
  Tessen& t = s->host.tessen;
  t.gold = FieldNumber(L, 1, "gold", t.gold);
  t.money = FieldNumber(L, 1, "money", t.money);
  t.secondMoney = FieldNumber(L, 1, "second", t.secondMoney);
  return 0;
}

// host.units(container, cell, count[, locked]): the stack in a cell holds `count` units
// (property 2), `locked` of them locked (property 4). host.units(count): the display copies
// the modules create from now on hold `count` units.
int Units(lua_State* L, Scenario* s) {
  if (lua_gettop(L) <= 1) {
    s->host.tessen.copyUnits = static_cast<int>(CheckWord(L, 1));
    s->Line("units of new display copies = " + std::to_string(s->host.tessen.copyUnits));
    return 0;
  }
  const int c = static_cast<int>(CheckWord(L, 1)), cell = static_cast<int>(CheckWord(L, 2));
  const int count = static_cast<int>(CheckWord(L, 3));
  const bool hasLocked = !lua_isnoneornil(L, 4);
  const int locked = static_cast<int>(CheckWord(L, 4));
  IItemObject* item = s->host.tessen.GetItemAt(c, cell);
  if (item == nullptr) {
    s->Complain("host.units: no item in " + CellText(c, cell));
    return 0;
  }
  item->SetProp(kPropStackCount, count);
  if (hasLocked) item->SetProp(kPropLockedUnits, locked);
  s->Line("units " + CellText(c, cell) + " = " + std::to_string(count) +
          (hasLocked ? " (" + std::to_string(locked) + " locked)" : std::string()));
  return 0;
}

// host.cell(container, cell): what the cell shows, as a transcript line; returns the
// template id and the units, or nothing for an empty cell.
int Cell(lua_State* L, Scenario* s) {
  const int c = static_cast<int>(CheckWord(L, 1)), cell = static_cast<int>(CheckWord(L, 2));
  ItemObject* item = static_cast<ItemObject*>(s->host.tessen.GetItemAt(c, cell));
  if (item == nullptr) {
    s->Line("cell " + CellText(c, cell) + ": empty");
    return 0;
  }
  const int units = item->GetProp(kPropStackCount);
  const bool copy = item->kind == kKindDisplayCopy;
  // A display copy shows a template (and the bag cell it copies); its units only when set.
  std::string line = "cell " + CellText(c, cell) + ": " + (copy ? "copy of template " : "") +
                     std::to_string(item->templateId);
  const std::string name = s->host.tessen.GetItemName(item->templateId);
  if (!name.empty()) line += " " + Quoted(name);
  if (!copy || units != 0) line += " x" + std::to_string(units);
  if (copy && item->sourceCell >= 0)
    line += " (of " + CellText(item->sourceContainer, item->sourceCell) + ")";
  s->Line(line);
  lua_pushinteger(L, item->templateId);
  lua_pushinteger(L, units);
  return 2;
}

// host.scrolls{ found=, entries={u32, ...} }: what the item host's quality-scroll search
// answers and the 4-byte entries it writes.
int Scrolls(lua_State* L, Scenario* s) {
  CheckTable(L, 1, "host.scrolls", kScrollFields);
  Tessen& t = s->host.tessen;
  t.scrollsFound = FieldInt(L, 1, "found", 0) != 0;
  t.scrollEntries.clear();
  RawField(L, 1, "entries");
  const int count = lua_istable(L, -1) ? static_cast<int>(lua_objlen(L, -1)) : 0;
  for (int i = 1; i <= count && i <= 64; ++i) {
    lua_rawgeti(L, -1, i);
    const lua_Number n = lua_tonumber(L, -1);
    t.scrollEntries.push_back(n >= 0 && n <= 4294967295.0 ? static_cast<uint32_t>(n) : 0);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  s->Line(std::string("scrolls ") + (t.scrollsFound ? "found" : "not found") + ", " +
          std::to_string(t.scrollEntries.size()) + " entries");
  return 0;
}

// host.attrNames{ [id] = name, ... }: the item host's attribute names.
int AttrNames(lua_State* L, Scenario* s) {
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_pushnil(L);
  while (lua_next(L, 1) != 0) {
    if (lua_type(L, -2) == LUA_TNUMBER && lua_type(L, -1) == LUA_TSTRING)
      s->host.tessen.attrNames[LuaIntArg(L, -2)] = lua_tostring(L, -1);
    lua_pop(L, 1);
  }
  return 0;
}

// host.gate(open): whether the exchange's gate lets it take and give back its source.
int Gate(lua_State* L, Scenario* s) {
  luaL_checkany(L, 1);
  s->host.exchangeGate.open = lua_toboolean(L, 1) != 0;
  s->Line(std::string("gate ") + (s->host.exchangeGate.open ? "open" : "closed"));
  return 0;
}

// host.itemLock(answer): what the item-lock test answers from now on (0: free).
int ItemLock(lua_State* L, Scenario* s) {
  s->host.itemLocks.answer = static_cast<uint8_t>(CheckWord(L, 1));
  return 0;
}

}  // namespace

const luaL_Reg kItemActions[] = {
    {"template", Action<Template>}, {"item", Action<Item>},
    {"currency", Action<Currency>}, {"gate", Action<Gate>},
    {"scrolls", Action<Scrolls>},   {"attrNames", Action<AttrNames>},
    {"units", Action<Units>},       {"cell", Action<Cell>},
    {"itemLock", Action<ItemLock>}, {nullptr, nullptr},
};

}  // namespace standin
}  // namespace gearloom
