/*
 * Describes the fields that a scenario script's tables may have, checks tables against these
 * descriptions, and turns them into C++ values and record bytes. A FieldSpec gives the Lua types a
 * field accepts; a RecordField gives the offset and width of a field that is written into a host
 * record. CheckTable and CheckFields walk a table and raise a Lua error at the first field that
 * doesn't fit. The readers after them take what they find, so PutRecord in particular must be
 * given a table that has passed the check with the same rows.
 */
#include "Fields.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/ItemRecords.h"
#include "common/LuaArgs.h"
#include "common/SkillData.h"

namespace gearloom {
namespace standin {

Param CheckWord(lua_State* L, int arg) {
  const lua_Number n = luaL_optnumber(L, arg, 0);
  // The range joins the signed and the unsigned 32-bit numbers, so a script can write -1 as well
  // as 4294967295. A missing argument is 0.
  if (!(n >= -2147483648.0 && n <= 4294967295.0)) luaL_argerror(L, arg, "out of the 32-bit range");
  // long long holds both ends of that range, so the conversion from floating point is defined for
  // negative numbers too.
  return static_cast<Param>(static_cast<long long>(n));
}

namespace {
// Short names for the Lua types in the tables below. X is the type of no value in a Lua table, so
// as a second type it means that no other type is accepted.
constexpr int N = LUA_TNUMBER, S = LUA_TSTRING, T = LUA_TTABLE, B = LUA_TBOOLEAN, X = LUA_TNONE;
}  // namespace

// Each row is a key, its type and a second accepted type. The empty row at the end has a null key
// and stops the search in CheckFields; without it the search runs off the array. A name may be a
// number, since FieldString reads numbers as text.
const FieldSpec kTemplateFields[] = {
    {"id", N, X}, {"kind", N, X}, {"name", S, N}, {"bytes", T, X}, {}};
// A template is given either as a number or as a table of its own, which is then checked against
// kTemplateFields and the template record.
const FieldSpec kItemFields[] = {{"container", N, X},
                                 {"cell", N, X},
                                 {"template", N, T},
                                 {"count", N, X},
                                 {"bound", N, B},
                                 {"equip", T, X},
                                 {"bytes", T, X},
                                 {"traits", T, X},
                                 {"guid", N, T},
                                 {"ints", T, X},
                                 {"props", T, X},
                                 {"state", T, X},
                                 {}};
// Just the field that isn't a record field; the others under `equip` are found in kEquipRecord.
static const FieldSpec kEquipFields[] = {{"sockets", T, X}, {}};
// The end row alone: each name is then looked up in the record rows.
static const FieldSpec kNoFields[] = {{}};
static const FieldSpec kSocketFields[] = {{"hole", N, X}, {"gem", N, X}, {}};
// A field with N and B takes 1 or true alike; FieldInt reads both as 1.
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
// The fields of a row given as a table; RowOf reads them and also takes a row given as a string.
const FieldSpec kRowFields[] = {{"size", N, X},  {"key", N, X},  {"bytes", T, X},
                                {"words", T, X}, {"ints", T, X}, {}};
const FieldSpec kScrollFields[] = {{"found", N, B}, {"entries", T, X}, {}};
const FieldSpec kWidgetFields[] = {{"path", S, X}, {"id", N, X}, {"x", N, X},          {"y", N, X},
                                   {"w", N, X},    {"h", N, X},  {"properties", T, X}, {}};
// `stats` and `bonus` get no check of their own in CheckOffsets, so they must be tables of numbers
// by number.
const FieldSpec kFightEntryFields[] = {{"index", N, X},   {"id", N, X},         {"name", S, N},
                                       {"parts", N, X},   {"partLevels", N, X}, {"stats", T, X},
                                       {"record", N, X},  {"power", N, X},      {"attr121", N, X},
                                       {"attr122", N, X}, {"bonus", T, X},      {}};
const FieldSpec kFightValueFields[] = {{"a", N, X}, {"b", N, X}, {}};

// The host records' named fields.
namespace {
using W = Width;
template <size_t n>
constexpr RecordRows Rows(size_t bytes, const RecordField (&fields)[n]) {
  // The count is taken from the array's type, so it follows when a field is added or removed.
  return {bytes, fields, static_cast<int>(n)};
}
using It = ItemTemplateAt;
using St = ItemStateAt;
using Eq = EquipRecordAt;

// A row is the name, offset, width, most entries and entry layout. A `most` of 0 means a single
// value; a higher one is the longest list, or for a text its room in bytes.
constexpr RecordField kAttributeFields[] = {
    {"attribute", AttributeEntryAt::kAttribute, W::kU8, 0, nullptr},
    {"type", AttributeEntryAt::kType, W::kU8, 0, nullptr},
    {"value", AttributeEntryAt::kValue, W::kU16, 0, nullptr}};
// As the layout of a list entry, its byte size is also the distance from one entry to the next.
constexpr RecordRows kAttributeEntry = Rows(AttributeEntryAt::kBytes, kAttributeFields);
constexpr RecordField kReserveFields[] = {{"current", ReserveAt::kCurrent, W::kS32, 0, nullptr},
                                          {"total", ReserveAt::kTotal, W::kS32, 0, nullptr},
                                          {"perUse", ReserveAt::kPerUse, W::kU16, 0, nullptr}};
constexpr RecordRows kReserve = Rows(ReserveAt::kBytes, kReserveFields);
constexpr RecordField kHoleFields[] = {{"hole", HoleEntryAt::kHole, W::kS8, 0, nullptr},
                                       {"state", HoleEntryAt::kState, W::kS8, 0, nullptr},
                                       {"attribute", HoleEntryAt::kAttribute, W::kS8, 0, nullptr},
                                       {"value", HoleEntryAt::kValue, W::kU16, 0, nullptr}};
constexpr RecordRows kHoleEntry = Rows(HoleEntryAt::kBytes, kHoleFields);
constexpr RecordField kModifierFields[] = {{"id", SkillModifierAt::kId, W::kS16, 0, nullptr},
                                           {"type", SkillModifierAt::kType, W::kS8, 0, nullptr},
                                           {"value", SkillModifierAt::kValue, W::kS32, 0, nullptr}};
constexpr RecordRows kSkillModifier = Rows(SkillModifierAt::kBytes, kModifierFields);

// A template's texts run to the next field named after them.
constexpr RecordField kTemplateRows[] = {
    {"gemName", It::kGemName, W::kText, It::kMemberName - It::kGemName, nullptr},
    {"memberName", It::kMemberName, W::kText, It::kEquipSort - It::kMemberName, nullptr},
    {"equipSort", It::kEquipSort, W::kU8, 0, nullptr},
    {"description", It::kDescription, W::kText, It::kPosition - It::kDescription, nullptr},
    {"position", It::kPosition, W::kS8, 0, nullptr},
    {"conditionFree", It::kConditionFree, W::kS32, 0, nullptr},
    {"cardKind", It::kCardKind, W::kS16, 0, nullptr},
    {"level", It::kLevel, W::kS16, 0, nullptr},
    {"class", It::kClass, W::kU8, 0, nullptr},
    {"subtype", It::kSubtype, W::kU16, 0, nullptr},
    {"decomposable", It::kDecomposable, W::kU8, 0, nullptr},
    {"previewBase", It::kPreviewBase, W::kS32, 0, nullptr},
    {"gemAttrs", It::kGemAttrs, W::kU8, 3, &kAttributeEntry},
    {"acceptedPositions", It::kAcceptedPositions, W::kS8, 17, nullptr},
    {"memberGrade", It::kMemberGrade, W::kS8, 0, nullptr},
    {"refineSplit", It::kRefineSplit, W::kU8, 0, nullptr},
    {"refinable", It::kRefinable, W::kU8, 0, nullptr},
    {"refusalChoice", It::kRefusalChoice, W::kU8, 0, nullptr},
    {"repairable", It::kRepairable, W::kU8, 0, nullptr},
    {"timeLimited", It::kTimeLimited, W::kU8, 0, nullptr},
    {"feeFactor", It::kFeeFactor, W::kS32, 0, nullptr},
    {"equipLevel", It::kEquipLevel, W::kS16, 0, nullptr},
    {"refinePriceBase", It::kRefinePriceBase, W::kS32, 0, nullptr},
    {"splitKey", It::kSplitKey, W::kU8, 0, nullptr},
    {"blessCharmKind", It::kBlessCharmKind, W::kS16, 0, nullptr},
    {"blessRangeKeys", It::kBlessRangeKeys, W::kS32, 2, nullptr},
    {"fashionValue", It::kFashionValue, W::kU8, 0, nullptr}};

// The equipment record's fields are under `equip`; its socket list under equip.sockets.
constexpr RecordField kStateRows[] = {
    {"bagCell", St::kBagCell, W::kU8, 0, nullptr},
    {"templateId", St::kTemplateId, W::kS32, 0, nullptr},
    {"stackCount", St::kStackCount, W::kS8, 0, nullptr},
    {"bound", St::kBound, W::kU8, 0, nullptr},
    {"rubAttribute", St::kRubAttribute, W::kS8, 0, nullptr},
    {"rubValue", St::kRubValue, W::kS32, 0, nullptr},
    {"materialTimed", St::kMaterialTimed, W::kU8, 0, nullptr},
    {"materialSecondsLeft", St::kMaterialSecondsLeft, W::kS32, 0, nullptr},
    {"cardAttrCount", St::kCardAttrCount, W::kU8, 0, nullptr},
    {"cardAttrs", St::kCardAttrs, W::kU8,
     static_cast<int>((St::kBytes - St::kCardAttrs) / AttributeEntryAt::kBytes), &kAttributeEntry},
    {"feeQuality", St::kFeeQuality, W::kS8, 0, nullptr},
    {"refineLevel", St::kRefineLevel, W::kS8, 0, nullptr},
    {"reserves", St::kReserves, W::kU8, 4, &kReserve},
    {"memberLevel", St::kMemberLevel, W::kU8, 0, nullptr},
    {"memberSocketCount", St::kMemberSocketCount, W::kU8, 0, nullptr},
    {"memberSocketIds", St::kMemberSocketIds, W::kS32,
     static_cast<int>((St::kMemberId - St::kMemberSocketIds) / 4), nullptr},
    {"memberId", St::kMemberId, W::kS32, 0, nullptr},
    {"askBound", St::kAskBound, W::kU8, 0, nullptr},
    {"socketCount", St::kSocketCount, W::kS8, 0, nullptr},
    {"equipTimed", St::kEquipTimed, W::kU8, 0, nullptr},
    {"equipSecondsLeft", St::kEquipSecondsLeft, W::kS32, 0, nullptr},
    {"refineAttrCount", St::kRefineAttrCount, W::kU8, 0, nullptr},
    {"refineAttrs", St::kRefineAttrs, W::kS32, 3, nullptr},
    {"holeCount", St::kHoleCount, W::kS8, 0, nullptr},
    {"holeEntries", St::kHoleEntries, W::kU8,
     static_cast<int>((St::kBytes - St::kHoleEntries) / HoleEntryAt::kBytes), &kHoleEntry},
    {"workLevel", St::kWorkLevel, W::kS8, 0, nullptr}};

// `holes` keeps the name the runner has always taken for the hole count.
constexpr RecordField kEquipRows[] = {{"level", Eq::kLevel, W::kS8, 0, nullptr},
                                      {"quality", Eq::kQuality, W::kU8, 0, nullptr},
                                      {"enhancement", Eq::kEnhancement, W::kS8, 0, nullptr},
                                      {"blessCount", Eq::kBlessCount, W::kS8, 0, nullptr},
                                      {"bless", Eq::kBless, W::kU8, 2, &kAttributeEntry},
                                      {"holes", Eq::kHoleCount, W::kU8, 0, nullptr},
                                      {"socketCount", Eq::kSocketCount, W::kS8, 0, nullptr},
                                      {"skillWord", Eq::kSkillWord, W::kS32, 0, nullptr}};

// `entries` is a list of tables. Where an entry layout is given, the layout sets the step and the
// inner widths, and the width in the row itself isn't used.
constexpr RecordField kSkillRows[] = {
    {"cost", SkillDataAt::kCost, W::kS32, 0, nullptr},
    {"entries", SkillDataAt::kEntries, W::kU8, SkillDataAt::kEntryCount, &kSkillModifier}};

size_t WidthBytes(Width w) {
  switch (w) {
    case W::kU8:
    case W::kS8:
      return 1;
    case W::kU16:
    case W::kS16:
      return 2;
    // The 32-bit widths. Text would land here too, but the check and PutRecord both deal with it
    // before they ask for a size.
    default:
      return 4;
  }
}
// The lowest and highest number a width holds. For 8 bits the span is 256, which gives -128 to 127
// signed and 0 to 255 unsigned.
void WidthRange(Width w, lua_Number* low, lua_Number* high) {
  const int bits = static_cast<int>(8 * WidthBytes(w));
  // The shift is done in 64 bits because a shift by 32 isn't defined for a 32-bit integer.
  const lua_Number span = static_cast<lua_Number>(1ull << bits);
  const bool sign = w == W::kS8 || w == W::kS16 || w == W::kS32;
  *low = sign ? -span / 2 : 0;
  *high = (sign ? span / 2 : span) - 1;
}
const RecordField* FindRow(const RecordRows& rows, const char* name) {
  for (int i = 0; i < rows.count; ++i)
    if (std::strcmp(rows.fields[i].name, name) == 0) return &rows.fields[i];
  return nullptr;
}
}  // namespace

const RecordRows kTemplateRecord = Rows(It::kBytes, kTemplateRows);
const RecordRows kStateRecord = Rows(St::kBytes, kStateRows);
const RecordRows kEquipRecord = Rows(Eq::kBytes, kEquipRows);
const RecordRows kSkillRecord = Rows(SkillDataAt::kBytes, kSkillRows);

// A table field: checked by the fields it may have, as a list, or as an offset table.
static void CheckOffsets(lua_State* L, int t, const char* what, const char* field);

// A number of a record field: a whole number (or true, false) the width holds.
static void CheckNumber(lua_State* L, int v, const char* what, const char* key, Width w) {
  const int type = lua_type(L, v);
  // Fits any width, as PutRecord writes it as 1 or 0.
  if (type == LUA_TBOOLEAN) return;
  // Looks at the actual type, so a text such as "5" is refused although Lua could convert it.
  if (type != LUA_TNUMBER)
    luaL_error(L, "%s: field '%s' is a %s, not a number", what, key, lua_typename(L, type));
  lua_Number low, high;
  WidthRange(w, &low, &high);
  const lua_Number n = lua_tonumber(L, v);
  // The range is tested first, so the cast to long long sees just numbers it can hold. NaN fails
  // the range test, and 2.5 fails the last one because it comes back as 2.
  if (!(n >= low && n <= high && n == static_cast<lua_Number>(static_cast<long long>(n)))) {
    char range[48];
    std::snprintf(range, sizeof range, "%.0f .. %.0f", low, high);
    luaL_error(L, "%s: field '%s' is %s, not a whole number in %s", what, key, lua_tostring(L, v),
               range);
  }
}
// The value at the top of the stack for the record field `f`.
static void CheckRecordField(lua_State* L, const char* what, const RecordField& f) {
  // An index counted from the bottom, which stays right while keys, values and messages are pushed
  // below.
  const int v = lua_gettop(L), type = lua_type(L, v);
  if (f.width == Width::kText) {
    if (type != LUA_TSTRING)
      luaL_error(L, "%s: field '%s' is a %s, not a string", what, f.name, lua_typename(L, type));
    // One byte is kept for the ending zero that PutRecord writes: with room for 32 bytes, 31 pass
    // and 32 are refused.
    if (lua_objlen(L, v) >= static_cast<size_t>(f.most))
      luaL_error(L, "%s: field '%s' is %d bytes, longer than its %d", what, f.name,
                 static_cast<int>(lua_objlen(L, v)), f.most - 1);
    return;
  }
  if (f.most == 0) return CheckNumber(L, v, what, f.name, f.width);
  if (type != LUA_TTABLE)
    luaL_error(L, "%s: field '%s' is a %s, not a list", what, f.name, lua_typename(L, type));
  const int n = static_cast<int>(lua_objlen(L, v));
  // PutRecord has no limit of its own, so this is what keeps a list from running into the fields
  // after it.
  if (n > f.most)
    luaL_error(L, "%s: field '%s' holds %d entries, more than its %d", what, f.name, n, f.most);
  lua_pushnil(L);
  while (lua_next(L, v) != 0) {
    const lua_Number i = lua_type(L, -2) == LUA_TNUMBER ? lua_tonumber(L, -2) : 0;
    // Keys must be whole numbers from 1 to the list's length, the ones PutRecord reads. A named
    // key counts as 0 and is refused, where otherwise its value would be silently left out.
    if (!(i >= 1 && i <= n && i == static_cast<int>(i)))
      luaL_error(L, "%s: field '%s' wants a list", what, f.name);
    if (f.entry == nullptr) {
      CheckNumber(L, lua_gettop(L), what, f.name, f.width);
    } else {
      if (!lua_istable(L, -1)) luaL_error(L, "%s: field '%s' wants a list of tables", what, f.name);
      // The longer name for messages is kept on the Lua stack, not in a std::string, so an error
      // raised inside the nested check leaves nothing unreleased. It also moves the entry one
      // place down, hence the - 1.
      lua_pushfstring(L, "%s %s", what, f.name);
      CheckFields(L, lua_gettop(L) - 1, lua_tostring(L, -1), kNoFields, f.entry);
      lua_pop(L, 1);
    }
    // Removes the value and leaves the key, which lua_next needs to find the next pair.
    lua_pop(L, 1);
  }
}

void CheckFields(lua_State* L, int t, const char* what, const FieldSpec* known,
                 const RecordRows* named) {
  // `t` must be an index from the bottom: the pushes from here on would shift one counted from the
  // top.
  lua_pushnil(L);
  while (lua_next(L, t) != 0) {
    // The key's type is tested before lua_tostring, which would turn a number key into a string in
    // place and confuse lua_next.
    if (lua_type(L, -2) != LUA_TSTRING)
      luaL_error(L, "%s: a field named by a %s", what, luaL_typename(L, -2));
    const char* key = lua_tostring(L, -2);
    const FieldSpec* f = known;
    while (f->key != nullptr && std::strcmp(f->key, key) != 0) ++f;
    if (f->key == nullptr) {
      // A name is first sought among the known fields and then among the record's, so a known
      // field hides a record field of the same name.
      const RecordField* row = named != nullptr ? FindRow(*named, key) : nullptr;
      if (row == nullptr) luaL_error(L, "%s: no field '%s'", what, key);
      CheckRecordField(L, what, *row);
      lua_pop(L, 1);
      continue;
    }
    const int type = lua_type(L, -1);
    if (type != f->type && type != f->other)
      luaL_error(L, "%s: field '%s' is a %s, not a %s", what, key, lua_typename(L, type),
                 lua_typename(L, f->type));
    // What a nested table may hold depends on the field's name alone, not on the table it was
    // found in.
    if (type == LUA_TTABLE) CheckOffsets(L, lua_gettop(L), what, key);
    lua_pop(L, 1);
  }
}
static void CheckOffsets(lua_State* L, int t, const char* what, const char* field) {
  // These four go back into CheckFields with their own lists, so a wrong name deep inside an item
  // is reported with the part it stands in.
  if (std::strcmp(field, "equip") == 0)
    return CheckFields(L, t, "host.item equip", kEquipFields, &kEquipRecord);
  if (std::strcmp(field, "state") == 0)
    return CheckFields(L, t, "host.item state", kNoFields, &kStateRecord);
  if (std::strcmp(field, "traits") == 0) return CheckFields(L, t, "host.item traits", kTraitFields);
  if (std::strcmp(field, "template") == 0)
    return CheckFields(L, t, "host.item template", kTemplateFields, &kTemplateRecord);
  // The contents of this field and of `properties` aren't checked here.
  if (std::strcmp(field, "entries") == 0) return;     // read as a list
  if (std::strcmp(field, "properties") == 0) return;  // a list of property tables
  if (std::strcmp(field, "names") == 0) {             // { first, second }: two texts
    for (int i = 1; i <= 2; ++i) {
      lua_rawgeti(L, t, i);
      // Either text may be left out. Entries other than 1 and 2 aren't looked at.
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
  // Any other table field is a set of numbers by offset, as `bytes` and `ints` are. Both types are
  // compared strictly, so the key "4" is refused where 4 is accepted.
  lua_pushnil(L);
  while (lua_next(L, t) != 0) {
    if (lua_type(L, -2) != LUA_TNUMBER || lua_type(L, -1) != LUA_TNUMBER)
      luaL_error(L, "%s: %s wants {[offset] = number}, not a %s key with a %s", what, field,
                 luaL_typename(L, -2), luaL_typename(L, -1));
    lua_pop(L, 1);
  }
}
void CheckTable(lua_State* L, int arg, const char* what, const FieldSpec* known,
                const RecordRows* named) {
  luaL_checktype(L, arg, LUA_TTABLE);
  CheckFields(L, arg, what, known, named);
}

void PutRecord(lua_State* L, int t, const RecordRows& rows, size_t base,
               void (*put)(void* to, size_t offset, uint8_t byte), void* to) {
  // Writes one number low byte first, as many bytes as its width has. For a 16-bit -2 the bytes
  // are FE and FF; the shift works on the unsigned form, so the sign bits come along as they are.
  const auto number = [&](int v, size_t at, Width w) {
    const auto n =
        static_cast<long long>(lua_isboolean(L, v) ? lua_toboolean(L, v) : lua_tonumber(L, v));
    for (size_t k = 0; k < WidthBytes(w); ++k)
      put(to, at + k, static_cast<uint8_t>(static_cast<unsigned long long>(n) >> (8 * k)));
  };
  for (int r = 0; r < rows.count; ++r) {
    const RecordField& f = rows.fields[r];
    // Goes through the record's rows and not through the table, so the order of the writes doesn't
    // depend on Lua's order of keys.
    RawField(L, t, f.name);
    const int v = lua_gettop(L);
    const size_t at = base + f.offset;
    // A field the script leaves out writes nothing, so the target keeps the bytes it had.
    if (lua_isnil(L, v)) {
    } else if (f.width == Width::kText) {
      size_t n;
      const char* text = lua_tolstring(L, v, &n);
      // Runs to k equal to n, one step past the text, to write the ending zero. The rest of the
      // field's room isn't cleared.
      for (size_t k = 0; k <= n; ++k) put(to, at + k, k < n ? static_cast<uint8_t>(text[k]) : 0);
    } else if (f.most == 0) {
      number(v, at, f.width);
    } else {
      // The step between entries is the entry layout's size for a list of tables and the number's
      // own width otherwise: in a list of 32-bit numbers the third entry is 8 bytes past the
      // first.
      const size_t step = f.entry != nullptr ? f.entry->bytes : WidthBytes(f.width);
      const int n = static_cast<int>(lua_objlen(L, v));
      for (int i = 0; i < n; ++i) {
        lua_rawgeti(L, v, i + 1);
        const size_t entryAt = at + step * static_cast<size_t>(i);
        // An entry's table is written by the same method, with the entry's own start as the base
        // for its offsets.
        if (f.entry != nullptr)
          PutRecord(L, lua_gettop(L), *f.entry, entryAt, put, to);
        else
          number(lua_gettop(L), entryAt, f.width);
        lua_pop(L, 1);
      }
    }
    lua_pop(L, 1);
  }
}

uint32_t FieldWord(lua_State* L, int index) {
  const lua_Number n = lua_tonumber(L, index);
  // A number outside the range becomes 0 and isn't clamped to the nearest end; -1 gives 0, and so
  // does NaN.
  return n >= 0 && n <= 4294967295.0 ? static_cast<uint32_t>(n) : 0;
}
WidgetRect RectOf(lua_State* L, int index, WidgetRect fallback) {
  // The fallback stands in for the whole rectangle. Once a table is given, a part missing from it
  // is 0 and not the fallback's part.
  if (!lua_istable(L, index)) return fallback;
  return {FieldInt(L, index, "x", 0), FieldInt(L, index, "y", 0), FieldInt(L, index, "w", 0),
          FieldInt(L, index, "h", 0)};
}

// Table fields: numbers are clamped into the int range before they are converted (LuaIntArg).
// Fields are read raw: no metamethod of a scenario's table runs (and raises) while the
// runner's objects are alive.
void RawField(lua_State* L, int t, const char* key) {
  lua_pushstring(L, key);
  // The key just pushed moves an index counted from the top by one, so -1 becomes -2; indexes from
  // the bottom and pseudo-indexes stay as they are. The value takes the key's place on the stack,
  // and the caller has to pop it.
  lua_rawget(L, t < 0 && t > LUA_REGISTRYINDEX ? t - 1 : t);
}
bool HasField(lua_State* L, int t, const char* key) {
  RawField(L, t, key);
  const bool has = !lua_isnil(L, -1);
  lua_pop(L, 1);
  return has;
}
// Takes numbers, texts that read as numbers, and true or false as 1 or 0; anything else, a missing
// field included, gives the fallback.
int FieldInt(lua_State* L, int t, const char* key, int fallback) {
  RawField(L, t, key);
  const int v = lua_isnumber(L, -1)    ? LuaIntArg(L, -1)
                : lua_isboolean(L, -1) ? lua_toboolean(L, -1)
                                       : fallback;
  lua_pop(L, 1);
  return v;
}
int64_t FieldNumber(lua_State* L, int t, const char* key, int64_t fallback) {
  RawField(L, t, key);
  lua_Number n = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : static_cast<lua_Number>(fallback);
  lua_pop(L, 1);
  // NaN would slip through both clamps, as it compares false with everything.
  if (!(n == n)) n = 0;
  // The limit lies a little inside the int64_t range, so the cast below is defined even for an
  // infinite number. Whole numbers above 2^53 may already be rounded, as they pass through a
  // double.
  if (n > 9.0e18) n = 9.0e18;
  if (n < -9.0e18) n = -9.0e18;
  return static_cast<int64_t>(n);
}
std::string FieldString(lua_State* L, int t, const char* key) {
  RawField(L, t, key);
  // The text is copied before the pop, after which Lua may free it. It ends at the first zero
  // byte; a missing field gives an empty string.
  std::string v = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
  lua_pop(L, 1);
  return v;
}
bool ReplyOf(lua_State* L, int index, ReplyBuilder* out) {
  // Made to count from the bottom, since three fields are pushed below: with five values on the
  // stack, -1 becomes 5.
  if (index < 0) index = lua_gettop(L) + index + 1;
  size_t n = 0;
  if (lua_type(L, index) == LUA_TSTRING) {
    const char* b = lua_tolstring(L, index, &n);
    uint8_t header[ServerReply::kHeaderBytes] = {};
    // A string shorter than the header is filled up with zeros, so a single byte 01 gives result 1
    // and op 0.
    std::memcpy(header, b, std::min(n, sizeof header));
    *out = ReplyBuilder(header[2], static_cast<int16_t>(header[0] | header[1] << 8));
    // Whatever follows the header is the reply's data, at the same offsets as in the string.
    if (n > sizeof header) out->PutBytes(sizeof header, b + sizeof header, n - sizeof header);
    return true;
  }
  if (!lua_istable(L, index)) return false;
  // After these three reads the result is at -3, the op at -2 and the data at -1.
  RawField(L, index, "result");
  RawField(L, index, "op");
  RawField(L, index, "data");
  // op is needed; result (0 when left out) and data must be of their kind when given.
  const bool shaped = (lua_isnil(L, -3) || lua_type(L, -3) == LUA_TNUMBER) &&
                      lua_type(L, -2) == LUA_TNUMBER &&
                      (lua_isnil(L, -1) || lua_type(L, -1) == LUA_TSTRING);
  // A result left out is nil, which reads as 0.
  const lua_Number result = lua_tonumber(L, -3), op = lua_tonumber(L, -2);
  const char* data = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &n) : nullptr;
  // The ranges are those of the types cast to below, so an op of 256 is refused and doesn't wrap
  // to 0.
  const bool ok = shaped && result >= -32768 && result <= 32767 && op >= 0 && op <= 255;
  // On failure `out` is left as it was.
  if (ok) {
    *out = ReplyBuilder(static_cast<uint8_t>(op), static_cast<int16_t>(result));
    if (data != nullptr && n > 0) out->PutBytes(ServerReply::kHeaderBytes, data, n);
  }
  // The data points into a string held by the Lua stack, so the pop has to come after the bytes
  // are copied.
  lua_pop(L, 3);
  return ok;
}

// Reads the list `key` of the table in argument 1 and returns how many numbers were stored.
// Entries past `most` are ignored, and `out` isn't written from the returned count on. A field
// that is missing or no table gives 0.
int IntList(lua_State* L, const char* key, int* out, int most) {
  RawField(L, 1, key);
  int n = 0;
  if (lua_istable(L, -1)) {
    for (; n < most && n < static_cast<int>(lua_objlen(L, -1)); ++n) {
      lua_rawgeti(L, -1, n + 1);
      out[n] = LuaIntArg(L, -1);
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
  return n;
}

ByteBuilder RowOf(lua_State* L, int r) {
  // A string is taken as the row's exact bytes, zeros included, so its length is the row's size.
  if (lua_type(L, r) == LUA_TSTRING) {
    size_t n;
    const char* b = lua_tolstring(L, r, &n);
    ByteBuilder row(n);
    if (n > 0) row.PutBytes(0, b, n);
    return row;
  }
  const int size = FieldInt(L, r, "size", 0);
  // The size is brought into 0 to 65536 before it becomes a size_t, where a negative one would
  // turn into a huge number.
  ByteBuilder row(static_cast<size_t>(size < 0 ? 0 : size > 65536 ? 65536 : size));
  // Written just when the script gives it, and before the offset tables, so those can overwrite
  // it: with key 7 and bytes {[0] = 9}, byte 0 ends up as 9. In the same way `ints` win over
  // `words` and `words` over `bytes` where they overlap.
  if (HasField(L, r, "key")) row.Put32(0, static_cast<uint32_t>(FieldInt(L, r, "key", 0)));
  ForBytes(L, r, "bytes", [&](size_t o, int v) { row.Put8(o, static_cast<uint8_t>(v)); });
  ForBytes(L, r, "words", [&](size_t o, int v) { row.Put16(o, static_cast<uint16_t>(v)); });
  ForBytes(L, r, "ints", [&](size_t o, int v) { row.Put32(o, static_cast<uint32_t>(v)); });
  return row;
}
void CheckRows(lua_State* L, const char* what) {
  luaL_checktype(L, 2, LUA_TTABLE);
  // Checks the entries from 1 to the list's length; keys outside that range aren't looked at.
  const int count = static_cast<int>(lua_objlen(L, 2));
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(L, 2, i);
    // A row that is no table, such as a string of raw bytes, has no field names to check and is
    // passed over.
    if (lua_istable(L, -1)) CheckFields(L, lua_gettop(L), what, kRowFields);
    lua_pop(L, 1);
  }
}

}  // namespace standin
}  // namespace gearloom
