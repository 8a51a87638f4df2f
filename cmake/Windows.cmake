# The Windows build: every program and DLL in the build folder, so the programs find the
# library and lua5.1.dll beside them; tests and discovery run under wine in the build's own
# prefix (scripts/wine-start.sh starts its server before CTest).
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
set(GEARLOOM_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
if(CMAKE_CROSSCOMPILING)
  find_program(GEARLOOM_WINE wine REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${GEARLOOM_WINEPREFIX} WINEDEBUG=-all
      WINEDLLOVERRIDES=mscoree,mshtml= ${GEARLOOM_WINE})
  # Paths compiled into the tests: wine shows the build machine's root as drive Z:.
  set(GEARLOOM_TARGET_ROOT "Z:")
endif()
