#include "Fields.h"

#include <algorithm>
#include <cstring>

namespace gearloom {
namespace standin {

Param CheckWord(lua_State* L, int arg) {
  const lua_Number n = luaL_optnumber(L, arg, 0);
  if (!(n >= -2147483648.0 && n <= 4294967295.0)) luaL_argerror(L, arg, "out of the 32-bit range");
  return static_cast<Param>(static_cast<long long>(n));
}

namespace {
constexpr int N = LUA_TNUMBER, S = LUA_TSTRING, T = LUA_TTABLE, B = LUA_TBOOLEAN, X = LUA_TNONE;
}  // namespace

const FieldSpec kTemplateFields[] = {{"id", N, X},    {"kind", N, X},       {"name", S, N},
                                     {"level", N, X}, {"class", N, X},      {"subtype", N, X},
                                     {"bytes", T, X}, {"repairable", N, B}, {}};
const FieldSpec kItemFields[] = {{"container", N, X}, {"cell", N, X},   {"template", N, T},
                                 {"count", N, X},     {"bound", N, B},  {"equip", T, X},
                                 {"bytes", T, X},     {"traits", T, X}, {"guid", N, T},
                                 {"ints", T, X},      {"props", T, X},  {}};
static const FieldSpec kEquipFields[] = {{"level", N, X}, {"quality", N, X}, {"enhancement", N, X},
                                         {"holes", N, X}, {"sockets", T, X}, {}};
static const FieldSpec kSocketFields[] = {{"hole", N, X}, {"gem", N, X}, {}};
static const FieldSpec kTraitFields[] = {
    {"expired", N, B},     {"busy", N, B},       {"quality", N, X},   {"grade", N, X},
    {"refineLevel", N, X}, {"condition", N, X},  {"equipPos", N, X},  {"lockable", N, B},
    {"tooltip", S, X},     {"mayWear", N, B},    {"wearState", N, B}, {"canSplit", N, B},
    {"splitFee", N, B},    {"restricted", N, B}, {"names", T, X},     {}};
const FieldSpec kPlayerFields[] = {{"level", N, X},
                                   {"npc", N, X},
                                   {"appearanceA", N, X},
                                   {"appearanceB", N, X},
                                   {"id", N, X},
                                   {"blocked", N, B},
                                   {}};
const FieldSpec kCurrencyFields[] = {{"gold", N, X}, {"money", N, X}, {"second", N, X}, {}};
const FieldSpec kReplyFields[] = {{"result", N, X}, {"op", N, X}, {"data", S, X}, {}};
static const FieldSpec kRowFields[] = {{"size", N, X},  {"key", N, X},  {"bytes", T, X},
                                       {"words", T, X}, {"ints", T, X}, {}};
const FieldSpec kScrollFields[] = {{"found", N, B}, {"entries", T, X}, {}};
const FieldSpec kWidgetFields[] = {{"path", S, X}, {"id", N, X}, {"x", N, X},          {"y", N, X},
                                   {"w", N, X},    {"h", N, X},  {"properties", T, X}, {}};
const FieldSpec kFightEntryFields[] = {{"index", N, X},   {"id", N, X},         {"name", S, N},
                                       {"parts", N, X},   {"partLevels", N, X}, {"stats", T, X},
                                       {"record", N, X},  {"power", N, X},      {"attr121", N, X},
                                       {"attr122", N, X}, {"bonus", T, X},      {}};
const FieldSpec kFightValueFields[] = {{"a", N, X}, {"b", N, X}, {}};

// A table field: checked by the fields it may have, as a list, or as an offset table.
static void CheckOffsets(lua_State* L, int t, const char* what, const char* field);

void CheckFields(lua_State* L, int t, const char* what, const FieldSpec* known) {
  lua_pushnil(L);
  while (lua_next(L, t) != 0) {
    if (lua_type(L, -2) != LUA_TSTRING)
      luaL_error(L, "%s: a field named by a %s", what, luaL_typename(L, -2));
    const char* key = lua_tostring(L, -2);
    const FieldSpec* f = known;
    while (f->key != nullptr && std::strcmp(f->key, key) != 0) ++f;
    if (f->key == nullptr) luaL_error(L, "%s: no field '%s'", what, key);
    const int type = lua_type(L, -1);
    if (type != f->type && type != f->other)
      luaL_error(L, "%s: field '%s' is a %s, not a %s", what, key, lua_typename(L, type),
                 lua_typename(L, f->type));
    if (type == LUA_TTABLE) CheckOffsets(L, lua_gettop(L), what, key);
    lua_pop(L, 1);
  }
}
static void CheckOffsets(lua_State* L, int t, const char* what, const char* field) {
  if (std::strcmp(field, "equip") == 0) return CheckFields(L, t, "host.item equip", kEquipFields);
  if (std::strcmp(field, "traits") == 0) return CheckFields(L, t, "host.item traits", kTraitFields);
  if (std::strcmp(field, "template") == 0)
    return CheckFields(L, t, "host.item template", kTemplateFields);
  if (std::strcmp(field, "entries") == 0) return;     // read as a list
  if (std::strcmp(field, "properties") == 0) return;  // a list of property tables
  if (std::strcmp(field, "names") == 0) {             // { first, second }: two texts
    for (int i = 1; i <= 2; ++i) {
      lua_rawgeti(L, t, i);
      if (!lua_isnil(L, -1) && lua_type(L, -1) != LUA_TSTRING)
        luaL_error(L, "%s: names wants {first, second} texts", what);
      lua_pop(L, 1);
    }
    return;
  }
  if (std::strcmp(field, "sockets") == 0) {  // a list of {hole=, gem=}
    lua_pushnil(L);
    while (lua_next(L, t) != 0) {
      if (lua_type(L, -2) != LUA_TNUMBER || lua_type(L, -1) != LUA_TTABLE)
        luaL_error(L, "%s: sockets wants a list of {hole=, gem=}", what);
      CheckFields(L, lua_gettop(L), "host.item socket", kSocketFields);
      lua_pop(L, 1);
    }
    return;
  }
  lua_pushnil(L);
  while (lua_next(L, t) != 0) {
    if (lua_type(L, -2) != LUA_TNUMBER || lua_type(L, -1) != LUA_TNUMBER)
      luaL_error(L, "%s: %s wants {[offset] = number}, not a %s key with a %s", what, field,
                 luaL_typename(L, -2), luaL_typename(L, -1));
    lua_pop(L, 1);
  }
}
void CheckTable(lua_State* L, int arg, const char* what, const FieldSpec* known) {
  luaL_checktype(L, arg, LUA_TTABLE);
  CheckFields(L, arg, what, known);
}

uint32_t FieldWord(lua_State* L, int index) {
  const lua_Number n = lua_tonumber(L, index);
  return n >= 0 && n <= 4294967295.0 ? static_cast<uint32_t>(n) : 0;
}
WidgetRect RectOf(lua_State* L, int index, WidgetRect fallback) {
  if (!lua_istable(L, index)) return fallback;
  return {FieldInt(L, index, "x", 0), FieldInt(L, index, "y", 0), FieldInt(L, index, "w", 0),
          FieldInt(L, index, "h", 0)};
}

// Table fields: numbers are clamped into the int range before they are converted.
int ClampInt(lua_Number n) {
  if (!(n == n)) return 0;
  if (n <= -2147483648.0) return INT32_MIN;
  if (n >= 2147483647.0) return INT32_MAX;
  return static_cast<int>(n);
}
// Fields are read raw: no metamethod of a scenario's table runs (and raises) while the
// runner's objects are alive.
void RawField(lua_State* L, int t, const char* key) {
  lua_pushstring(L, key);
  lua_rawget(L, t < 0 && t > LUA_REGISTRYINDEX ? t - 1 : t);
}
bool HasField(lua_State* L, int t, const char* key) {
  RawField(L, t, key);
  const bool has = !lua_isnil(L, -1);
  lua_pop(L, 1);
  return has;
}
int FieldInt(lua_State* L, int t, const char* key, int fallback) {
  RawField(L, t, key);
  const int v = lua_isnumber(L, -1)    ? ClampInt(lua_tonumber(L, -1))
                : lua_isboolean(L, -1) ? lua_toboolean(L, -1)
                                       : fallback;
  lua_pop(L, 1);
  return v;
}
int64_t FieldNumber(lua_State* L, int t, const char* key, int64_t fallback) {
  RawField(L, t, key);
  lua_Number n = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : static_cast<lua_Number>(fallback);
  lua_pop(L, 1);
  if (!(n == n)) n = 0;
  if (n > 9.0e18) n = 9.0e18;
  if (n < -9.0e18) n = -9.0e18;
  return static_cast<int64_t>(n);
}
std::string FieldString(lua_State* L, int t, const char* key) {
  RawField(L, t, key);
  std::string v = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
  lua_pop(L, 1);
  return v;
}
bool ReplyOf(lua_State* L, int index, ReplyBuilder* out) {
  if (index < 0) index = lua_gettop(L) + index + 1;
  size_t n = 0;
  if (lua_type(L, index) == LUA_TSTRING) {
    const char* b = lua_tolstring(L, index, &n);
    uint8_t header[ServerReply::kHeaderBytes] = {};
    std::memcpy(header, b, std::min(n, sizeof header));
    *out = ReplyBuilder(header[2], static_cast<int16_t>(header[0] | header[1] << 8));
    if (n > sizeof header) out->PutBytes(sizeof header, b + sizeof header, n - sizeof header);
    return true;
  }
  if (!lua_istable(L, index)) return false;
  RawField(L, index, "result");
  RawField(L, index, "op");
  RawField(L, index, "data");
  // op is needed; result (0 when left out) and data must be of their kind when given.
  const bool shaped = (lua_isnil(L, -3) || lua_type(L, -3) == LUA_TNUMBER) &&
                      lua_type(L, -2) == LUA_TNUMBER &&
                      (lua_isnil(L, -1) || lua_type(L, -1) == LUA_TSTRING);
  const lua_Number result = lua_tonumber(L, -3), op = lua_tonumber(L, -2);
  const char* data = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &n) : nullptr;
  const bool ok = shaped && result >= -32768 && result <= 32767 && op >= 0 && op <= 255;
  if (ok) {
    *out = ReplyBuilder(static_cast<uint8_t>(op), static_cast<int16_t>(result));
    if (data != nullptr && n > 0) out->PutBytes(ServerReply::kHeaderBytes, data, n);
  }
  lua_pop(L, 3);
  return ok;
}

int IntList(lua_State* L, const char* key, int* out, int most) {
  RawField(L, 1, key);
  int n = 0;
  if (lua_istable(L, -1)) {
    for (; n < most && n < static_cast<int>(lua_objlen(L, -1)); ++n) {
      lua_rawgeti(L, -1, n + 1);
      out[n] = ClampInt(lua_tonumber(L, -1));
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
  return n;
}

ByteBuilder RowOf(lua_State* L, int r) {
  if (lua_type(L, r) == LUA_TSTRING) {
    size_t n;
    const char* b = lua_tolstring(L, r, &n);
    ByteBuilder row(n);
    if (n > 0) row.PutBytes(0, b, n);
    return row;
  }
  const int size = FieldInt(L, r, "size", 0);
  ByteBuilder row(static_cast<size_t>(size < 0 ? 0 : size > 65536 ? 65536 : size));
  if (HasField(L, r, "key")) row.Put32(0, static_cast<uint32_t>(FieldInt(L, r, "key", 0)));
  ForBytes(L, r, "bytes", [&](size_t o, int v) { row.Put8(o, static_cast<uint8_t>(v)); });
  ForBytes(L, r, "words", [&](size_t o, int v) { row.Put16(o, static_cast<uint16_t>(v)); });
  ForBytes(L, r, "ints", [&](size_t o, int v) { row.Put32(o, static_cast<uint32_t>(v)); });
  return row;
}
void CheckRows(lua_State* L, const char* what) {
  luaL_checktype(L, 2, LUA_TTABLE);
  const int count = static_cast<int>(lua_objlen(L, 2));
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(L, 2, i);
    if (lua_istable(L, -1)) CheckFields(L, lua_gettop(L), what, kRowFields);
    lua_pop(L, 1);
  }
}

}  // namespace standin
}  // namespace gearloom
