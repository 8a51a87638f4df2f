// The scenario runner's readers of Lua values: arguments as parameter words, set-up tables
// checked whole against the fields they may have, and fields read raw and clamped, so no
// metamethod of a scenario's table runs and no number is converted out of its range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <lua.hpp>
#include <string>

#include "ByteBuilder.h"
#include "RequestLog.h"
#include "gearloom/host/ui.h"
#include "gearloom/kernel.h"

namespace gearloom {
namespace standin {

// A Lua argument as a parameter word (0 when left out); an error outside the 32-bit range.
Param CheckWord(lua_State* L, int arg);

// The fields a set-up table may have, with the Lua types each takes (a second type, or
// LUA_TNONE); a list ends with an empty row.
struct FieldSpec {
  const char* key;
  int type, other;
};
extern const FieldSpec kTemplateFields[], kItemFields[], kPlayerFields[], kCurrencyFields[],
    kReplyFields[], kScrollFields[], kWidgetFields[], kFightEntryFields[], kFightValueFields[];

// A set-up table is checked whole before anything is built from it: an unknown field or a
// field of the wrong type is an error at the scenario's line. Offset tables ({[offset] =
// value}) take numbers for both.
void CheckFields(lua_State* L, int t, const char* what, const FieldSpec* known);
void CheckTable(lua_State* L, int arg, const char* what, const FieldSpec* known);
// The rows of argument 2, each checked as a row table.
void CheckRows(lua_State* L, const char* what);

// Numbers are clamped into the int range before they are converted.
int ClampInt(lua_Number n);
// A 32-bit word at a stack index: 0 outside 0 .. 2^32 - 1.
uint32_t FieldWord(lua_State* L, int index);
// Pushes field `key` of the table at t, read raw.
void RawField(lua_State* L, int t, const char* key);
bool HasField(lua_State* L, int t, const char* key);
int FieldInt(lua_State* L, int t, const char* key, int fallback);
int64_t FieldNumber(lua_State* L, int t, const char* key, int64_t fallback);
std::string FieldString(lua_State* L, int t, const char* key);
// A rectangle { x=, y=, w=, h= } at a stack index; `fallback` when there is none.
WidgetRect RectOf(lua_State* L, int index, WidgetRect fallback);
// Up to `most` numbers of the list in field `key` of argument 1; how many there were.
int IntList(lua_State* L, const char* key, int* out, int most);

// A field of the form { [offset] = value, ... }; offsets past 64 KiB are left out.
template <class Put>
void ForBytes(lua_State* L, int t, const char* field, Put put) {
  RawField(L, t, field);
  if (lua_istable(L, -1)) {
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
      const int offset = lua_isnumber(L, -2) ? ClampInt(lua_tonumber(L, -2)) : -1;
      if (offset >= 0 && offset < 65536)
        put(static_cast<size_t>(offset), ClampInt(lua_tonumber(L, -1)));
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
}

// A table row: a string of its bytes, or { size=, key= (s32 at 0), bytes={[offset]=u8},
// words={[offset]=u16}, ints={[offset]=u32} }.
ByteBuilder RowOf(lua_State* L, int r);
// A server's answer: a string of reply bytes, or a table with result (s16), op (u8) and data
// (the bytes after them). False for anything else.
bool ReplyOf(lua_State* L, int index, ReplyBuilder* out);

}  // namespace standin
}  // namespace gearloom
