# The rooms of src/ as targets of their own (see the table in CMakeLists.txt).
#
# rooms/<root>/ holds symbolic links to what a root exposes: rooms/res/res -> src/res, and so
# on; rooms/kitcalls/kit/ogc.h and rooms/hostservices/host/services.h expose one header each,
# rooms/kitport/kit/ the kit's calls and its port. A room's target searches only its own folder
# and the roots it USES.

set(QUENORA_ROOMS ${CMAKE_BINARY_DIR}/rooms)

function(quenora_expose link target)
  get_filename_component(dir ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  if(IS_SYMLINK ${link})
    file(REMOVE ${link})
  endif()
  file(CREATE_LINK ${target} ${link} SYMBOLIC)
endfunction()

foreach(room base kit host desktop browser wii res audio game levels solver)
  quenora_expose(${QUENORA_ROOMS}/${room}/${room} ${PROJECT_SOURCE_DIR}/src/${room})
endforeach()
quenora_expose(${QUENORA_ROOMS}/kitcalls/kit/ogc.h ${PROJECT_SOURCE_DIR}/src/kit/ogc.h)
quenora_expose(${QUENORA_ROOMS}/kitport/kit/ogc.h ${PROJECT_SOURCE_DIR}/src/kit/ogc.h)
quenora_expose(${QUENORA_ROOMS}/kitport/kit/port.h ${PROJECT_SOURCE_DIR}/src/kit/port.h)
quenora_expose(${QUENORA_ROOMS}/hostservices/host/services.h
  ${PROJECT_SOURCE_DIR}/src/host/services.h)

# quenora_room(NAME USES root... [EXTRA source...] [EXCLUDE file...]): an object library of
# src/NAME/*.cpp, less the files named in EXCLUDE.
function(quenora_room name)
  cmake_parse_arguments(ROOM "" "" "USES;EXTRA;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  foreach(file IN LISTS ROOM_EXCLUDE)
    list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/src/${name}/${file})
  endforeach()
  add_library(quenora_${name} OBJECT ${sources} ${ROOM_EXTRA})
  set(dirs ${QUENORA_ROOMS}/${name})
  foreach(root IN LISTS ROOM_USES)
    list(APPEND dirs ${QUENORA_ROOMS}/${root})
  endforeach()
  target_include_directories(quenora_${name} PRIVATE ${dirs})
  add_dependencies(quenora_${name} quenora_check_includes)
endfunction()

# Includes that climb out of their folder would slip past the rooms, and a browser check outside
# the browser room would bring the browser back into the others: refuse both at build time.
file(GLOB_RECURSE QUENORA_ROOM_FILES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/rooms/includes-checked
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/src
    -DSTAMP=${CMAKE_BINARY_DIR}/rooms/includes-checked -P ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
  DEPENDS ${QUENORA_ROOM_FILES} ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
  COMMENT "Checking that no include climbs out of its room and only the browser room asks for the browser build")
add_custom_target(quenora_check_includes DEPENDS ${CMAKE_BINARY_DIR}/rooms/includes-checked)
