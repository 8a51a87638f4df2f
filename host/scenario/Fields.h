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
#include "common/LuaArgs.h"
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
    kReplyFields[], kScrollFields[], kWidgetFields[], kFightEntryFields[], kFightValueFields[],
    kRowFields[];

// The named fields of a host record: one row per field, its Lua name, its offset (the
// record's names in src/common) and its width. A number is written little-endian at the
// width and must fit it (true and false are 1 and 0); a text keeps its NUL within `most`
// bytes; a list holds up to `most` numbers, or entries of the record `entry`, one after the
// other from the offset.
enum class Width : uint8_t { kU8, kS8, kU16, kS16, kU32, kS32, kText };
struct RecordRows;
struct RecordField {
  const char* name;
  size_t offset;
  Width width;
  int most;                 // a text's bytes, a list's entries; 0 for one number
  const RecordRows* entry;  // a list of records; null for a list of numbers
};
struct RecordRows {
  size_t bytes;  // the record's size: a list's step
  const RecordField* fields;
  int count;
};
extern const RecordRows kTemplateRecord, kStateRecord, kEquipRecord, kSkillRecord;

// A set-up table is checked whole before anything is built from it: an unknown field, a
// field of the wrong type or a record field's value that does not fit is an error at the
// scenario's line. Offset tables ({[offset] = value}) take numbers for both.
void CheckFields(lua_State* L, int t, const char* what, const FieldSpec* known,
                 const RecordRows* named = nullptr);
// Writes the record fields the (checked) table at t names, in the rows' order, through
// put(offset, byte).
void PutRecord(lua_State* L, int t, const RecordRows& rows, size_t base,
               void (*put)(void* to, size_t offset, uint8_t byte), void* to);
template <class Builder>
void PutRecord(lua_State* L, int t, const RecordRows& rows, Builder* b, size_t base = 0) {
  PutRecord(
      L, t, rows, base,
      [](void* to, size_t o, uint8_t v) { static_cast<Builder*>(to)->Byte(o, v); }, b);
}
void CheckTable(lua_State* L, int arg, const char* what, const FieldSpec* known,
                const RecordRows* named = nullptr);
// The rows of argument 2, each checked as a row table.
void CheckRows(lua_State* L, const char* what);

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
      const int offset = lua_isnumber(L, -2) ? LuaIntArg(L, -2) : -1;
      if (offset >= 0 && offset < 65536) put(static_cast<size_t>(offset), LuaIntArg(L, -1));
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
