# Runs fuzz targets for SECONDS each on their seed corpora and prints what each did:
#   cmake -DDIR=build-san/tests/fuzz [-DTARGETS="fuzz_png bmp"] [-DSECONDS=60] [-DSMOKE=ON]
#         -P tests/fuzz/RunFuzzers.cmake
# DIR is tests/fuzz of a tree built with -DQUENORA_FUZZ=ON. New inputs are kept in
# DIR/corpus/<target> (a smoke starts afresh from the seeds, in DIR/smoke/<target>), findings go
# to DIR/findings/<target>/ and each run's output to DIR/logs/<target>.log. A target that fails
# fails the whole run, after the others have run.
include(${DIR}/fuzzers.cmake)
separate_arguments(TARGETS UNIX_COMMAND "${TARGETS}")
if(NOT TARGETS)
  set(TARGETS ${FUZZ_TARGETS})
endif()
if(NOT SECONDS)
  set(SECONDS 60)
endif()
# The input files the targets write each execution go to memory when they can.
if(NOT DEFINED ENV{TMPDIR} AND IS_DIRECTORY /dev/shm)
  set(ENV{TMPDIR} /dev/shm)
endif()
if(NOT DEFINED ENV{UBSAN_OPTIONS})
  set(ENV{UBSAN_OPTIONS} print_stacktrace=1)
endif()
math(EXPR limit "${SECONDS} * 4 + 60")

set(failed "")
set(summary "")
foreach(t IN LISTS TARGETS)
  if(NOT DEFINED FUZZ_FLAGS_${t} AND DEFINED FUZZ_FLAGS_fuzz_${t})
    set(t fuzz_${t}) # a short name
  endif()
  if(NOT DEFINED FUZZ_FLAGS_${t})
    message(FATAL_ERROR "${t} is not a fuzz target here; there are: ${FUZZ_TARGETS}")
  endif()
  set(findings ${DIR}/findings/${t})
  if(SMOKE)
    set(corpus ${DIR}/smoke/${t})
    set(log ${DIR}/logs/${t}.smoke.log)
    file(REMOVE_RECURSE ${corpus})
  else()
    set(corpus ${DIR}/corpus/${t})
    set(log ${DIR}/logs/${t}.log)
    message(STATUS "${t}: fuzzing for ${SECONDS} s")
  endif()
  file(MAKE_DIRECTORY ${corpus} ${findings} ${DIR}/logs)
  # Inputs that once showed a fault are run first, every time: the target's own, and those of
  # the target whose input it reads too.
  set(regressions "")
  foreach(r IN ITEMS ${t} ${FUZZ_SEEDS_${t}})
    if(IS_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/regressions/${r})
      list(APPEND regressions ${CMAKE_CURRENT_LIST_DIR}/regressions/${r})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES regressions)
  # A single allocation above 512 MB, or a process above 2 GB, is a finding; the loaders' own
  # lines (stdout, stderr) are dropped, libFuzzer's and the sanitizers' are kept.
  execute_process(
    COMMAND ${DIR}/${t} -max_total_time=${SECONDS} -print_final_stats=1 -close_fd_mask=3
      -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=20 -artifact_prefix=${findings}/
      ${FUZZ_FLAGS_${t}} ${corpus} ${DIR}/seeds/${FUZZ_SEEDS_${t}} ${regressions}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT ${limit})
  file(WRITE ${log} "${out}")

  string(REGEX MATCH "number_of_executed_units: *([0-9]+)" m "${out}")
  set(runs "${CMAKE_MATCH_1}")
  string(REGEX MATCH "average_exec_per_sec: *([0-9]+)" m "${out}")
  set(speed "${CMAKE_MATCH_1}")
  string(REGEX MATCHALL "cov: [0-9]+ ft: [0-9]+ corp: [0-9]+" states "${out}")
  set(cov "?")
  set(ft "?")
  set(corp "?")
  if(states)
    list(GET states -1 last)
    string(REGEX MATCH "cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+)" m "${last}")
    set(cov ${CMAKE_MATCH_1})
    set(ft ${CMAKE_MATCH_2})
    set(corp ${CMAKE_MATCH_3})
  endif()
  set(line "${t}: ${runs} runs, ${speed} exec/s, cov ${cov} ft ${ft}, corpus ${corp}")
  if(NOT rc EQUAL 0)
    string(REGEX MATCH "Test unit written to ([^\n]*)" m "${out}")
    set(line "${line}; FAILED (${rc}): ${CMAKE_MATCH_1}")
    list(APPEND failed ${t})
    if(SMOKE)
      message("${out}")
    endif()
  endif()
  message(STATUS "${line}")
  string(APPEND summary "  ${line}\n")
endforeach()

if(NOT SMOKE)
  message("\nFuzzing ${SECONDS} s a target:\n${summary}"
    "Logs in ${DIR}/logs, findings in ${DIR}/findings.")
endif()
if(failed)
  message(FATAL_ERROR "Findings in: ${failed} (see ${DIR}/findings and ${DIR}/logs)")
endif()
