# Checks the Debian package that `make deb` built: it holds what `cmake --install` puts in
# place (the install test's list) under /usr, the program in /usr/games and the manual page
# compressed as Debian keeps them, plus Debian's copyright file and compressed changelog; its
# dependencies were worked out from the program; and lintian finds no error in it. Lintian's
# warnings and notes are printed, not failed on.
#   DEB      the package file
#   VERSION  the version it must carry
cmake_minimum_required(VERSION 3.18)
set(BINDIR games)
include(${CMAKE_CURRENT_LIST_DIR}/../install/expected.cmake)

set(failures "")
execute_process(COMMAND dpkg-deb --contents ${DEB} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dpkg-deb cannot read ${DEB}")
endif()
# "-rw-r--r-- root/root  1234 2026-12-15 00:00 ./usr/bin/quenora": files only, not folders.
string(REGEX MATCHALL "\n-[^\n]* \\./[^\n]*" lines "\n${listing}")
set(packed "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES " root/root ")
    string(APPEND failures "  not owned by root: ${line}\n")
  endif()
  if(NOT line MATCHES " \\./usr/")
    string(REGEX REPLACE ".* \\./" "/" line "${line}")
    string(APPEND failures "  ${line} is outside /usr\n")
    continue()
  endif()
  string(REGEX REPLACE ".* \\./usr/" "" f "${line}")
  list(APPEND packed ${f})
endforeach()
list(TRANSFORM expected REPLACE "^(share/man/.*)" "\\1.gz")
set(wanted ${expected} share/doc/quenora/copyright share/doc/quenora/changelog.gz)
foreach(f IN LISTS wanted)
  if(NOT f IN_LIST packed)
    string(APPEND failures "  /usr/${f} is not in the package\n")
  endif()
endforeach()
foreach(f IN LISTS packed)
  if(NOT f IN_LIST wanted)
    string(APPEND failures "  /usr/${f} is in the package but not installed by cmake --install\n")
  endif()
endforeach()

# The dependencies come from dpkg-shlibdeps: the libraries the program links, with versions.
foreach(field Package Version Architecture Depends)
  execute_process(COMMAND dpkg-deb --field ${DEB} ${field} OUTPUT_VARIABLE ${field}
    OUTPUT_STRIP_TRAILING_WHITESPACE)
endforeach()
if(NOT Package STREQUAL "quenora" OR NOT Version STREQUAL "${VERSION}")
  string(APPEND failures "  the package is '${Package}' '${Version}', not quenora ${VERSION}\n")
endif()
foreach(lib libsdl2 libpng16 zlib1g libmad0 libpixman-1 libsoxr0 libc6)
  if(NOT Depends MATCHES "(^|, )${lib}[-0-9a-z.]* \\(>= ")
    string(APPEND failures "  Depends names no ${lib} with its version: ${Depends}\n")
  endif()
endforeach()
get_filename_component(name ${DEB} NAME)
if(NOT name STREQUAL "quenora_${VERSION}_${Architecture}.deb")
  string(APPEND failures "  the file is ${name}, not quenora_${VERSION}_${Architecture}.deb\n")
endif()

# Lintian, as Debian's archive would run it; its tags go to the log either way.
execute_process(COMMAND lintian --fail-on error --display-info ${DEB}
  OUTPUT_VARIABLE tags ERROR_VARIABLE tags RESULT_VARIABLE rc)
if(tags)
  message(STATUS "lintian:\n${tags}")
endif()
if(NOT rc EQUAL 0)
  string(APPEND failures "  lintian found errors (${rc})\n")
endif()

if(failures)
  message(FATAL_ERROR "the package ${DEB} is wrong:\n${failures}")
endif()
list(LENGTH packed count)
message(STATUS "${name}: ${count} files as installed, and Debian's own; depends on ${Depends}")
