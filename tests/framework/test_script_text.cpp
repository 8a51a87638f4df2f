#include "common/ScriptText.h"

#include <climits>
#include <cstdio>

#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "CaseTrace.h"
#include "common/DecimalText.h"

namespace gearloom {
namespace {

// What Lua reads back from 'escaped', or a note of why it could not.
std::string ReadBack(const char* escaped) {
  lua_State* L = luaL_newstate();
  const std::string chunk = std::string("return '") + escaped + "'";
  std::string result = "<does not load>";
  if (luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0 && lua_isstring(L, -1))
    result.assign(lua_tostring(L, -1), lua_objlen(L, -1));
  lua_close(L);
  return result;
}

TEST(ScriptText, EscapedNamesReadBackAsThemselves) {
  const char* const kNames[] = {
      "plain",
      "it's",
      "back\\slash",
      "\"quoted\"",
      "line\nbreak",
      ("\x01\x1f"
       "7"),
      "') os.exit() --",
      "\xb0\x5c\xd6\x27",  // GBK pairs whose trail bytes are \ and '
  };
  for (const char* name : kNames) {
    CASE_TRACE(name);
    char out[64];
    EXPECT_EQ(ReadBack(EscapeLuaQuoted(name, out, sizeof out)), name);
  }
}

TEST(ScriptText, EscapeIsBoundedAndNeverCutsAnEscapeOrACharacter) {
  struct Case {
    const char* text;
    size_t size;
    const char* expected;
  } const kCases[] = {
      {"abcdef", 4, "abc"},
      {"ab'c", 4, "ab"},  // the escape of ' needs two bytes
      {"a\xb0\xa1"
       "b",
       3, "a"},  // the pair does not fit after a
      {"a\xb0\xa1"
       "b",
       4, "a\xb0\xa1"},
      {"\x01", 4, ""},  // a control byte's escape is four bytes
      {nullptr, 4, ""},
  };
  for (const Case& c : kCases) {
    CASE_TRACE(c.expected);
    char out[16];
    EXPECT_STREQ(EscapeLuaQuoted(c.text, out, c.size), c.expected);
  }
}

TEST(ScriptText, GbkCutStopsBeforeASplitCharacter) {
  struct Case {
    const char* text;
    size_t max;
    size_t expected;
  } const kCases[] = {
      {"abc", 2, 2},    {"ab\xb0\xa1", 3, 2}, {"ab\xb0\xa1", 4, 4}, {"\xb0\xa1\xb0\xa1", 3, 2},
      {"ab\xb0", 3, 3},  // a lead byte at the end stands alone
      {"ab", 10, 2},    {nullptr, 5, 0},
  };
  for (const Case& c : kCases) {
    CASE_TRACE(c.max);
    EXPECT_EQ(GbkCut(c.text, c.max), c.expected);
  }
}

// The digits the draws write by hand are the text "%d" gives, the most negative int included.
TEST(DecimalText, IsTheTextOfPercentD) {
  for (int v : {0, 7, -7, 10, 99, 100, -100, 123456, 987654321, INT_MAX, INT_MIN, INT_MIN + 1}) {
    CASE_TRACE(::testing::Message() << v);
    char expected[kDecimalTextBytes];
    std::snprintf(expected, sizeof expected, "%d", v);
    char text[kDecimalTextBytes];
    EXPECT_STREQ(DecimalText(v, text), expected);
  }
}

}  // namespace
}  // namespace gearloom
