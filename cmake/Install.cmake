# What `cmake --install` (and `make install`) puts under the prefix: the game program, its
# desktop entry and AppStream description, the icon at each size drawn in dist/icons, the
# manual page written by tools/manpage, and the licence with the notices of the libraries it links.
include(GNUInstallDirs)

install(TARGETS quenora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/dist/quenora.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/dist/io.github.quenora.Quenora.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/COPYING.md
  ${PROJECT_SOURCE_DIR}/dist/THIRD-PARTY-NOTICES.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quenora)

# dist/icons/quenora-N.png goes to the icon theme's NxN folder as quenora.png, the name the
# desktop entry's Icon= asks for.
file(GLOB icons CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/dist/icons/quenora-*.png)
foreach(icon IN LISTS icons)
  string(REGEX REPLACE ".*/quenora-([0-9]+)\\.png$" "\\1" size ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME quenora.png)
endforeach()

# The TSan tree builds no tools, so it has no manual page to install.
if(TARGET quenora_manpage_page)
  install(FILES ${QUENORA_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endif()
