// The reference for the library's load: a shared library with the same dependencies (the C++
// run time and Lua) and one exported function, which does nothing at load.
extern "C" {
#include <lua.h>
}

extern "C" __attribute__((visibility("default"))) int TrivialEntry(lua_State* L) {
  return L != nullptr ? lua_gettop(L) : 0;
}
