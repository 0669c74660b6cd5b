# Installs the build into a fresh prefix and checks what lands there: exactly the files a desktop
# needs, a program that runs, icons of the size their folder names, and a desktop entry and
# AppStream file that name what was installed.
#   BUILD_DIR   the build tree
#   PREFIX      where to install (emptied first)
#   VERSION     the version --version must print
cmake_minimum_required(VERSION 3.18)

include(${CMAKE_CURRENT_LIST_DIR}/expected.cmake)

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc})")
endif()

set(failures "")
file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
foreach(f IN LISTS expected)
  if(NOT f IN_LIST installed)
    string(APPEND failures "  ${f} is not installed\n")
  endif()
endforeach()
foreach(f IN LISTS installed)
  if(NOT f IN_LIST expected)
    string(APPEND failures "  ${f} is installed but not expected\n")
  endif()
endforeach()

execute_process(COMMAND "${PREFIX}/bin/quenora" --version OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "quenora ${VERSION}\n")
  string(APPEND failures "  the installed quenora --version gave ${rc}: ${out}\n")
endif()

# A PNG's width and height are the big-endian numbers at bytes 16 and 20.
foreach(f IN LISTS installed)
  if(f MATCHES "^share/icons/hicolor/([0-9]+)x[0-9]+/apps/")
    set(size ${CMAKE_MATCH_1})
    file(READ "${PREFIX}/${f}" header OFFSET 16 LIMIT 8 HEX)
    string(SUBSTRING "${header}" 0 8 width)
    string(SUBSTRING "${header}" 8 8 height)
    math(EXPR width "0x${width}")
    math(EXPR height "0x${height}")
    if(NOT width EQUAL size OR NOT height EQUAL size)
      string(APPEND failures "  ${f} is ${width} x ${height} pixels\n")
    endif()
  endif()
endforeach()

# The desktop entry starts the installed program and shows the installed icon; the AppStream
# file names the installed desktop entry.
# Every Exec line (the entry's and its actions', such as the level editor) starts it.
file(STRINGS "${PREFIX}/share/applications/quenora.desktop" execs REGEX "^Exec=")
file(STRINGS "${PREFIX}/share/applications/quenora.desktop" icon REGEX "^Icon=")
foreach(line IN LISTS execs)
  string(REGEX REPLACE "^Exec=([^ ]*).*" "\\1" exec "${line}")
  if(NOT "bin/${exec}" IN_LIST installed)
    string(APPEND failures "  Exec=${exec} is no installed program\n")
  endif()
endforeach()
string(REGEX REPLACE "^Icon=" "" icon "${icon}")
if(NOT "share/icons/hicolor/48x48/apps/${icon}.png" IN_LIST installed)
  string(APPEND failures "  Icon=${icon} is no installed icon\n")
endif()
file(READ "${PREFIX}/${metainfo}" xml)
if(NOT xml MATCHES "<launchable type=\"desktop-id\">quenora.desktop</launchable>")
  string(APPEND failures "  ${metainfo} does not launch quenora.desktop\n")
endif()

if(failures)
  message(FATAL_ERROR "the installed tree in ${PREFIX} is wrong:\n${failures}")
endif()
list(LENGTH installed count)
message(STATUS "${count} files installed as expected")
