# The Windows build: every program and DLL in the build folder, so the programs find the
# library and lua5.1.dll beside them; tests and discovery run under wine in the build's own
# prefix (scripts/wine-start.sh starts its server before CTest).
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
set(GEARLOOM_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
if(CMAKE_CROSSCOMPILING)
  # The 64-bit build runs under the 64-bit loader, which Debian keeps off the PATH.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    find_program(GEARLOOM_WINE wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH REQUIRED)
  else()
    find_program(GEARLOOM_WINE wine REQUIRED)
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${GEARLOOM_WINEPREFIX} WINEDEBUG=-all
      WINEDLLOVERRIDES=mscoree,mshtml= ${GEARLOOM_WINE})
  # Paths compiled into the tests: wine shows the build machine's root as drive Z:.
  set(GEARLOOM_TARGET_ROOT "Z:")
endif()
