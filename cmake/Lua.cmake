# Lua 5.1: the distribution's package on Linux; the Windows build brings its own DLL.
if(NOT WIN32)
  find_package(Lua 5.1 EXACT REQUIRED)
endif()
