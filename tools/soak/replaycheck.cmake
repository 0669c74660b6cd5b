# A stopped soak run replayed by the game program ends where the soak saw it end: what a failing
# run writes shows the failure. Plays the runs of seed SEED up to run RUN with SOAK in DIR, the
# earlier ones for FRAMES frames and run RUN to frame FRAME, runs the replay it prints, and
# compares the last line of the game's frame trace with the state the soak printed. The runs
# before it check that a run starts as the game does at power-on, whatever ran before.
cmake_minimum_required(VERSION 3.16)
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
execute_process(COMMAND "${SOAK}" --seed ${SEED} --frames ${FRAMES} --stop-at ${RUN}:${FRAME}
                        --quiet --fail-dir .
                WORKING_DIRECTORY "${DIR}" OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the soak failed (${rc}):\n${out}")
endif()
string(REGEX MATCH "stopped at frame ${FRAME}: {([^}]*)}" stopped "${out}")
set(state "${CMAKE_MATCH_1}")
string(REGEX MATCH "replay: ([^\n]*)" replay "${out}")
set(command "${CMAKE_MATCH_1}")
if(NOT state OR NOT command)
  message(FATAL_ERROR "no state or replay in the soak's lines:\n${out}")
endif()
execute_process(COMMAND sh -c "${command}" WORKING_DIRECTORY "${DIR}" RESULT_VARIABLE rc
                OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the replay failed (${rc}): ${command}")
endif()
file(STRINGS "${DIR}/trace.json" lines)
list(GET lines -1 last)
if(NOT last MATCHES "\"frame\":${FRAME},")
  message(FATAL_ERROR "the replay's trace ends elsewhere: ${last}")
endif()
string(REPLACE "," ";" fields "${state}")
foreach(field IN LISTS fields)
  string(FIND "${last}" "${field}," at)
  if(at LESS 0)
    string(FIND "${last}" "${field}}" at)
  endif()
  if(at LESS 0)
    message(FATAL_ERROR "the soak saw ${field}; the replay's last frame is ${last}")
  endif()
endforeach()
