# Fails when a file under SOURCE_DIR includes a path that climbs out of its folder ("../"):
# rooms reach each other as "room/header.h" through the roots they may use. Fails too when a
# file outside browser/ asks whether it is built for the browser (__EMSCRIPTEN__): what the
# browser does differently lives in its own room. Touches STAMP when all is well.
file(GLOB_RECURSE files ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h)
set(bad "")
set(browserOnly "")
foreach(f IN LISTS files)
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
  foreach(line IN LISTS lines)
    string(APPEND bad "  src/${rel}: ${line}\n")
  endforeach()
  if(NOT rel MATCHES "^browser/")
    file(STRINGS ${f} lines REGEX "__EMSCRIPTEN__")
    foreach(line IN LISTS lines)
      string(APPEND browserOnly "  src/${rel}: ${line}\n")
    endforeach()
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "includes must name a room (\"res/tiles.h\"), not climb out of one:\n${bad}")
endif()
if(browserOnly)
  message(FATAL_ERROR "only src/browser/ may ask for the browser build (__EMSCRIPTEN__):\n"
    "${browserOnly}")
endif()
file(TOUCH ${STAMP})
