# `cmake --install`: the three programs and the suite's tools in bin/, the
# shipped settings and MIB definitions in share/corvan/ (where an installed
# program finds them, win::ShippedDir), a desktop entry and an icon for
# each program (share/applications, share/icons), and with shared layers
# the layer libraries in lib/corvan/ (found through the programs' run path).
foreach(program korvel drelmax reports)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/desktop/corvan-${program}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/desktop/corvan-${program}.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  endif()
endforeach()
install(TARGETS plenor trawl mibget matrixctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/etc/ DESTINATION ${CMAKE_INSTALL_DATADIR}/corvan/etc)
# simtest.mib describes the simulated network's test tables only.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/mibs/ DESTINATION ${CMAKE_INSTALL_DATADIR}/corvan/mibs
        FILES_MATCHING PATTERN "*.mib" PATTERN "simtest.mib" EXCLUDE)
if(CORVAN_SHARED_LAYERS)
  get_property(layers GLOBAL PROPERTY CORVAN_LAYERS)
  install(TARGETS ${layers} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/corvan)
endif()
