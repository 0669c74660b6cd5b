# Runs an asset generator and compares what it writes, byte for byte, with the committed files.
#   GENERATOR ARG1 [ARG2]  the command; one of the arguments is OUT_DIR
#   OUT_DIR                where it writes (emptied first)
#   REFERENCE_DIR          the committed files
#   PATTERN                which files count (default: all)
#   WHAT                   what they are, for the messages
# A committed file the generator does not write fails, and so does one it writes that is not
# committed.
cmake_minimum_required(VERSION 3.16)
if(NOT PATTERN)
  set(PATTERN "*")
endif()
file(REMOVE_RECURSE "${OUT_DIR}")
file(MAKE_DIRECTORY "${OUT_DIR}")
execute_process(COMMAND "${GENERATOR}" "${ARG1}" ${ARG2} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed (${rc})")
endif()

file(GLOB generated RELATIVE "${OUT_DIR}" "${OUT_DIR}/${PATTERN}")
file(GLOB committed RELATIVE "${REFERENCE_DIR}" "${REFERENCE_DIR}/${PATTERN}")
set(failures "")
foreach(name IN LISTS committed)
  if(NOT name IN_LIST generated)
    string(APPEND failures "  ${name} is committed but not generated\n")
  endif()
endforeach()
foreach(name IN LISTS generated)
  if(NOT name IN_LIST committed)
    string(APPEND failures "  ${name} is generated but not committed\n")
    continue()
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files
                          "${OUT_DIR}/${name}" "${REFERENCE_DIR}/${name}"
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    string(APPEND failures "  ${name} differs from what the generator writes\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "generated ${WHAT} do not match ${REFERENCE_DIR}:\n${failures}")
endif()
list(LENGTH generated count)
message(STATUS "${count} ${WHAT} match ${REFERENCE_DIR}")
