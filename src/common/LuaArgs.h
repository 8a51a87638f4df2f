// Reading script arguments: numbers are clamped into the int range before they are
// converted, so no double outside it reaches an integer cast.
#pragma once

#include <climits>

#include <lua.hpp>

namespace gearloom {

// The number at `index`, truncated toward zero like lua_tointeger; 0 for a non-number and for
// NaN, INT_MIN or INT_MAX beyond the range.
inline int LuaIntArg(lua_State* L, int index) {
  const lua_Number n = lua_tonumber(L, index);
  if (!(n == n)) return 0;
  if (n <= static_cast<lua_Number>(INT_MIN)) return INT_MIN;
  if (n >= static_cast<lua_Number>(INT_MAX)) return INT_MAX;
  return static_cast<int>(n);
}

}  // namespace gearloom
