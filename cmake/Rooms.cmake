# The rooms of src/ as targets of their own. The quenora_room(...) lines of CMakeLists.txt are
# the one list of the rooms and of what each may use; CONTRIBUTING.md's table says the same for
# people, and quenora_check_rooms refuses to configure where the two disagree.
#
# rooms/<root>/ holds symbolic links to what a root exposes: rooms/res/res -> src/res, and so
# on, one for each room that quenora_room declares; quenora_room_part exposes single headers
# (rooms/kitcalls/kit/ogc.h, rooms/hostservices/host/services.h; rooms/kitport/kit/ the kit's
# calls and its port). A room's target searches only its own folder and the roots it USES.

set(QUENORA_ROOMS ${CMAKE_BINARY_DIR}/rooms)

function(quenora_expose link target)
  get_filename_component(dir ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  if(IS_SYMLINK ${link})
    file(REMOVE ${link})
  endif()
  file(CREATE_LINK ${target} ${link} SYMBOLIC)
endfunction()

# quenora_room(NAME [HEADERS_ONLY] [FRONT_END] [WEB_ONLY] USES root... [EXTRA source...]
#              [EXCLUDE file...]): the room src/NAME, exposed as the root NAME, which may use the
# roots of USES (rooms, or parts of quenora_room_part). It is an object library of
# src/NAME/*.cpp, less the files named in EXCLUDE; not for a room of headers alone
# (HEADERS_ONLY), nor outside the web build for one of the web build only (WEB_ONLY). Each room
# but a front end (FRONT_END) and one of headers alone goes into the game's library,
# quenora_core (see quenora_core_rooms).
function(quenora_room name)
  cmake_parse_arguments(ROOM "HEADERS_ONLY;FRONT_END;WEB_ONLY" "" "USES;EXTRA;EXCLUDE" ${ARGN})
  quenora_expose(${QUENORA_ROOMS}/${name}/${name} ${PROJECT_SOURCE_DIR}/src/${name})
  set_property(GLOBAL APPEND PROPERTY QUENORA_ROOM_NAMES ${name})
  set_property(GLOBAL PROPERTY QUENORA_ROOM_USES_${name} ${ROOM_USES})
  if(ROOM_HEADERS_ONLY OR (ROOM_WEB_ONLY AND NOT EMSCRIPTEN))
    return()
  endif()
  if(NOT ROOM_FRONT_END)
    set_property(GLOBAL APPEND PROPERTY QUENORA_CORE_ROOMS ${name})
  endif()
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

# quenora_room_part(PART ROOM header...): the root PART, which exposes only these headers of
# src/ROOM, to be included as "ROOM/header".
function(quenora_room_part part room)
  foreach(header IN LISTS ARGN)
    quenora_expose(${QUENORA_ROOMS}/${part}/${room}/${header}
      ${PROJECT_SOURCE_DIR}/src/${room}/${header})
    set_property(GLOBAL APPEND PROPERTY QUENORA_ROOM_PART_${part} ${room}/${header})
  endforeach()
endfunction()

# The rooms of the game's library in the order they were declared, into VAR.
function(quenora_core_rooms var)
  get_property(rooms GLOBAL PROPERTY QUENORA_CORE_ROOMS)
  set(${var} ${rooms} PARENT_SCOPE)
endfunction()

# Fails to configure where the rooms table of FILE (CONTRIBUTING.md: a row "| `src/NAME/` |
# what it holds | what it may include |" for each room) and the rooms quenora_room declared
# differ: a room in one and not in the other, or another list of what a room may include. The
# table names a room by its name and a part by its headers ("`kit/ogc.h`"); "nothing" is no
# room at all, and "SDL" is a library, not a room.
function(quenora_check_rooms file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} text)
  string(REPLACE ";" "," text "${text}")
  string(REGEX MATCHALL "\n\\| `src/[a-z]+/` \\|[^\n]*" rows "${text}")
  get_property(declared GLOBAL PROPERTY QUENORA_ROOM_NAMES)
  set(tabled "")
  set(problems "")
  foreach(row IN LISTS rows)
    if(NOT row MATCHES "^\n\\| `src/([a-z]+)/` \\|.*\\| ([^|]*) \\|$")
      string(APPEND problems "  a row of the table without what its room may include:${row}\n")
      continue()
    endif()
    set(room ${CMAKE_MATCH_1})
    string(REPLACE "`" "" may "${CMAKE_MATCH_2}")
    string(REPLACE ", " ";" may "${may}")
    list(REMOVE_ITEM may SDL nothing)
    list(SORT may)
    list(APPEND tabled ${room})
    if(NOT room IN_LIST declared)
      string(APPEND problems "  src/${room}/ is in the table but no quenora_room declares it\n")
      continue()
    endif()
    get_property(uses GLOBAL PROPERTY QUENORA_ROOM_USES_${room})
    set(named "")
    foreach(root IN LISTS uses)
      get_property(headers GLOBAL PROPERTY QUENORA_ROOM_PART_${root})
      if(headers)
        list(APPEND named ${headers})
      else()
        list(APPEND named ${root})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES named)
    list(SORT named)
    if(NOT "${named}" STREQUAL "${may}")
      string(REPLACE ";" ", " named "${named}")
      string(REPLACE ";" ", " may "${may}")
      string(APPEND problems "  src/${room}/ may include \"${may}\" in the table, but its "
        "quenora_room line USES \"${named}\"\n")
    endif()
  endforeach()
  foreach(room IN LISTS declared)
    if(NOT room IN_LIST tabled)
      string(APPEND problems "  quenora_room declares ${room}, which has no row in the table\n")
    endif()
  endforeach()
  if(problems)
    message(FATAL_ERROR "${file}'s rooms table and the quenora_room lines of CMakeLists.txt "
      "disagree:\n${problems}")
  endif()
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
