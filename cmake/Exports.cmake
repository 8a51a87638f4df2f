# Only the seventeen factories leave the library.
if(WIN32)
  set_target_properties(gearloom PROPERTIES OUTPUT_NAME Gearloom PREFIX "")
else()
  target_link_options(gearloom PRIVATE
    "-Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/src/exports/gearloom.map"
    -Wl,--no-undefined)
endif()
