# Runs one benchmark program briefly, twice over (a second world in the process finds what the first left,
# a table loaded again among them), and checks how it ends: the checks of the benchmarks' set-up.
#   cmake -DBENCH=<program> -DFILTER=<benchmarks> -DWORK=<scratch folder> -DSOURCE=<source tree>
#         [-DBREAK=empty_table|unknown_component] -P run_check.cmake
# Without BREAK the program must end well and log no fault of its set-up. With it, the program runs on a
# copy of the sample tables with Cat.xml empty, or on a copy of the resources whose friend list names a
# component nobody registers, and must fail, saying why.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(environment)
set(expected)
if(BREAK STREQUAL "empty_table")
  file(COPY ${SOURCE}/tools/sample_data/ DESTINATION ${WORK}/data)
  file(WRITE ${WORK}/data/Cat.xml "")
  list(APPEND environment TMB_BENCH_DATA=${WORK}/data)
  set(expected "set-up fault: data table Cat.xml")
elseif(BREAK STREQUAL "unknown_component")
  file(COPY ${SOURCE}/app/resources/ DESTINATION ${WORK}/resources)
  set(template ${WORK}/resources/Prefabs/UI/KilnUI/FriendListControls.template.json)
  file(READ ${template} text)
  string(REPLACE "\"TMBUIFriendsTabController\"" "\"TMBUINobodysController\"" broken "${text}")
  if(broken STREQUAL text)
    message(FATAL_ERROR "${template} names no TMBUIFriendsTabController to break")
  endif()
  file(WRITE ${template} "${broken}")
  list(APPEND environment TMB_BENCH_RESOURCES=${WORK}/resources)
  set(expected "set-up fault: template \"Prefabs/UI/KilnUI/FriendListControls\": unknown component type \"TMBUINobodysController\"")
elseif(DEFINED BREAK)
  message(FATAL_ERROR "BREAK is empty_table or unknown_component, not ${BREAK}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${environment} ${BENCH} --benchmark_filter=${FILTER} --benchmark_min_time=0
          --benchmark_repetitions=2
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
file(REMOVE_RECURSE ${WORK})
message("${out}")
if(DEFINED BREAK)
  if(status EQUAL 0)
    message(FATAL_ERROR "${BENCH} ended well with ${BREAK}")
  endif()
  string(FIND "${out}" "${expected}" at)
  if(at LESS 0)
    message(FATAL_ERROR "${BENCH} failed without saying \"${expected}\"")
  endif()
else()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${BENCH} failed (${status})")
  endif()
  string(FIND "${out}" "set-up fault" at)
  if(at GREATER_EQUAL 0)
    message(FATAL_ERROR "${BENCH} met a fault of its set-up")
  endif()
endif()
