# Only the seventeen factories leave the library.
if(WIN32)
  # Gearloom.def numbers them 1 to 17 in the order of their names.
  set_target_properties(gearloom PROPERTIES OUTPUT_NAME Gearloom PREFIX "")
  target_sources(gearloom PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src/exports/Gearloom.def)
else()
  target_link_options(gearloom PRIVATE
    "-Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/src/exports/gearloom.map"
    -Wl,--no-undefined)
endif()
