# make deb: a Debian package of what `cmake --install` puts in place, built by CPack's DEB
# generator, with the copyright file and compressed changelog Debian asks for. Both are written
# from the files that hold their facts: the copyright from COPYING.md and the sound font's
# notice, the changelog and the package's description from the AppStream file.
set(QUENORA_DEB_MAINTAINER "Quenora developers <quenora@users.noreply.github.com>"
  CACHE STRING "The Debian package's maintainer")

set(metainfo ${PROJECT_SOURCE_DIR}/dist/io.github.quenora.Quenora.metainfo.xml)
set(debian_docs ${CMAKE_BINARY_DIR}/debian-docs)
add_custom_command(OUTPUT ${debian_docs}/copyright ${debian_docs}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUT=${debian_docs}
    "-DMAINTAINER=${QUENORA_DEB_MAINTAINER}" -P ${PROJECT_SOURCE_DIR}/cmake/DebianDocs.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/DebianDocs.cmake ${PROJECT_SOURCE_DIR}/COPYING.md
    ${PROJECT_SOURCE_DIR}/sound/SOUNDFONT-LICENSE ${metainfo}
  COMMENT "Writing the Debian copyright file and changelog" VERBATIM)
add_custom_target(quenora_debian_docs ALL
  DEPENDS ${debian_docs}/copyright ${debian_docs}/changelog.gz)

# The package's summary and description: the AppStream file's summary and first paragraph.
file(READ ${metainfo} xml)
string(REGEX MATCH "<summary>([^<]*)</summary>" _ "${xml}")
set(summary "${CMAKE_MATCH_1}")
string(REGEX MATCH "<description>[ \n]*<p>([^<]*)</p>" _ "${xml}")
# The description's lines at most 79 columns, as Debian's tools show them.
include(${PROJECT_SOURCE_DIR}/cmake/WrapText.cmake)
wrap_text(paragraph "${CMAKE_MATCH_1}" 79 "" "")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quenora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QUENORA_DEB_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${summary}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${paragraph}")
# The copyright file and the changelog join the staged tree; the manual page is compressed and
# the program stripped.
configure_file(${PROJECT_SOURCE_DIR}/cmake/DebianStage.cmake.in
  ${CMAKE_BINARY_DIR}/DebianStage.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/DebianStage.cmake)
include(CPack)
