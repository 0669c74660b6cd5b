# Fails when a file under SOURCE_DIR includes a path that climbs out of its folder ("../"):
# rooms reach each other as "room/header.h" through the roots they may use. Touches STAMP when
# all is well.
file(GLOB_RECURSE files ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h)
set(bad "")
foreach(f IN LISTS files)
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
  foreach(line IN LISTS lines)
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
    string(APPEND bad "  src/${rel}: ${line}\n")
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "includes must name a room (\"res/tiles.h\"), not climb out of one:\n${bad}")
endif()
file(TOUCH ${STAMP})
