# Lua 5.1: the distribution's package on Linux. On Windows the client brings lua5.1.dll; the
# build makes its own from the distribution's source package, fetched into the build folder.
if(NOT WIN32)
  find_package(Lua 5.1 EXACT REQUIRED)
else()
  execute_process(
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/fetch-lua.sh ${CMAKE_BINARY_DIR}/lua-source
    OUTPUT_VARIABLE GEARLOOM_LUA_SOURCE OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE fetched)
  if(NOT fetched EQUAL 0)
    message(FATAL_ERROR "could not fetch the Lua 5.1 source package")
  endif()
  # The core and the standard libraries; not the stand-alone interpreter and compiler.
  set(lua_parts lapi lcode ldebug ldo ldump lfunc lgc llex lmem lobject lopcodes lparser
      lstate lstring ltable ltm lundump lvm lzio lauxlib lbaselib ldblib liolib lmathlib
      loslib ltablib lstrlib loadlib linit)
  list(TRANSFORM lua_parts PREPEND ${GEARLOOM_LUA_SOURCE}/src/)
  list(TRANSFORM lua_parts APPEND .c)
  add_library(lua51 SHARED ${lua_parts})
  set_target_properties(lua51 PROPERTIES OUTPUT_NAME lua5.1 PREFIX "" C_VISIBILITY_PRESET default)
  target_compile_definitions(lua51 PRIVATE LUA_BUILD_AS_DLL)
  target_compile_options(lua51 PRIVATE -w)
  target_include_directories(lua51 INTERFACE ${GEARLOOM_LUA_SOURCE}/src ${GEARLOOM_LUA_SOURCE}/etc)
  set(LUA_LIBRARIES lua51)
  set(LUA_INCLUDE_DIR ${GEARLOOM_LUA_SOURCE}/src ${GEARLOOM_LUA_SOURCE}/etc)
endif()
