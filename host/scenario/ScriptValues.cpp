#include "ScriptValues.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Transcript.h"

namespace gearloom {
namespace standin {

namespace {

// Reads an argument list, pushing its values.
class ArgList {
 public:
  ArgList(lua_State* L, const std::string& text) : L(L), t(text) {}

  // Pushes the values; on failure pushes nothing and returns false with the reason.
  bool Push(int* count, std::string* why) {
    const int base = lua_gettop(L);
    *count = 0;
    Skip();
    while (i < t.size()) {
      if (!lua_checkstack(L, 2)) return Fail(base, "too many values", why);
      const size_t at = i;
      if (!Value()) {
        i = at;  // the value's first byte
        return Fail(base, m_why, why);
      }
      ++*count;
      Skip();
      if (i == t.size()) break;
      if (t[i] != ',') return Fail(base, "'" + std::string(1, t[i]) + "' after a value", why);
      ++i;
      Skip();
      if (i == t.size()) return Fail(base, "a value missing after ','", why);
    }
    return true;
  }

 private:
  bool Fail(int base, const std::string& reason, std::string* why) {
    lua_settop(L, base);
    *why = reason + " at byte " + std::to_string(i + 1);
    return false;
  }
  void Skip() {
    while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
  }
  bool Error(const char* reason) {
    m_why = reason;
    return false;
  }
  bool Value() {
    const char c = t[i];
    if (c == '\'' || c == '"') return String(c);
    if (c == '-') {
      ++i;
      Skip();
      return Number(true);
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return Number(false);
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      const size_t from = i;
      while (i < t.size() && (std::isalnum(static_cast<unsigned char>(t[i])) || t[i] == '_')) ++i;
      const std::string word = t.substr(from, i - from);
      if (word == "true" || word == "false")
        lua_pushboolean(L, word == "true");
      else if (word == "nil")
        lua_pushnil(L);
      else
        return Error("a name where a value belongs");
      return true;
    }
    return Error("not a value");
  }
  // As Lua's lexer reads a numeral, converted by Lua's own rule.
  bool Number(bool negative) {
    const size_t from = i;
    while (i < t.size() &&
           (std::isalnum(static_cast<unsigned char>(t[i])) || t[i] == '.' || t[i] == '_' ||
            ((t[i] == '+' || t[i] == '-') && (t[i - 1] == 'e' || t[i - 1] == 'E'))))
      ++i;
    if (i == from || !(std::isdigit(static_cast<unsigned char>(t[from])) || t[from] == '.'))
      return Error("not a number");
    lua_pushlstring(L, t.data() + from, i - from);
    const bool ok = lua_isnumber(L, -1) != 0;
    const lua_Number n = lua_tonumber(L, -1);
    lua_pop(L, 1);
    if (!ok) return Error("malformed number");
    lua_pushnumber(L, negative ? -n : n);
    return true;
  }
  // A quoted string with Lua 5.1's escapes; a line break inside ends it unfinished.
  bool String(char quote) {
    std::string out;
    for (++i; i < t.size(); ++i) {
      const char c = t[i];
      if (c == quote) {
        ++i;
        lua_pushlstring(L, out.data(), out.size());
        return true;
      }
      if (c == '\n' || c == '\r') break;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (++i == t.size()) break;
      static const char kFrom[] = "abfnrtv\n\r", kTo[] = "\a\b\f\n\r\t\v\n\n";
      const char* e = std::strchr(kFrom, t[i]);
      if (e != nullptr && *e != '\0') {
        out += kTo[e - kFrom];
      } else if (std::isdigit(static_cast<unsigned char>(t[i]))) {
        int v = 0;
        for (int k = 0; k < 3 && i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]));
             ++k, ++i)
          v = v * 10 + (t[i] - '0');
        --i;
        if (v > 255) return Error("escape sequence too large");
        out += static_cast<char>(v);
      } else {
        out += t[i];  // \\, \", \' and any other character stand for themselves
      }
    }
    return Error("unfinished string");
  }

  lua_State* const L;
  const std::string& t;
  size_t i = 0;
  std::string m_why;
};

}  // namespace

bool PushArgList(lua_State* L, const std::string& text, int* count, std::string* why) {
  return ArgList(L, text).Push(count, why);
}

bool HasWhere(const std::string& message) {
  const size_t end = std::min(message.find('\n'), message.size());
  for (size_t colon = message.find(':'); colon < end; colon = message.find(':', colon + 1)) {
    size_t digits = colon + 1;
    while (digits < end && std::isdigit(static_cast<unsigned char>(message[digits]))) ++digits;
    if (digits > colon + 1 && digits < end && message[digits] == ':') return true;
  }
  return false;
}

std::string ValueText(lua_State* L, int index, bool nested) {
  char number[40];
  switch (lua_type(L, index)) {
    case LUA_TNIL:
      return "nil";
    case LUA_TBOOLEAN:
      return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TNUMBER:
      std::snprintf(number, sizeof number, "%.14g", lua_tonumber(L, index));
      return number;
    case LUA_TSTRING: {
      size_t n = 0;
      const char* text = lua_tolstring(L, index, &n);
      return Quoted(std::string(text, n));
    }
    case LUA_TTABLE: {
      if (nested || !lua_checkstack(L, 3)) return "{...}";
      if (index < 0) index = lua_gettop(L) + index + 1;
      const int top = lua_gettop(L);
      std::vector<std::string> fields;
      lua_pushnil(L);
      bool more = false;
      while (lua_next(L, index) != 0) {
        if (fields.size() == 32) {
          more = true;
          break;
        }
        const std::string key = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2)
                                                               : "[" + ValueText(L, -2, true) + "]";
        fields.push_back(key + " = " + ValueText(L, -1, true));
        lua_pop(L, 1);
      }
      lua_settop(L, top);  // also when the list was cut short
      std::sort(fields.begin(), fields.end());
      if (more) fields.push_back("...");
      std::string out = "{";
      for (size_t i = 0; i < fields.size(); ++i) out += (i ? ", " : "") + fields[i];
      return out + "}";
    }
    default:
      return luaL_typename(L, index);
  }
}

}  // namespace standin
}  // namespace gearloom
