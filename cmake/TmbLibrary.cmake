# Each top folder's include root: a folder of links to the folder itself and to the folders that
# cmake/layers.txt lets it use (sources and generated headers), so an include of a folder above it
# does not compile. The spellings stay "core/x.h".
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/layers.txt tmb_layer_lines)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/cmake/layers.txt)
foreach(line ${tmb_layer_lines})
  string(REGEX REPLACE "#.*" "" line "${line}")
  if(line MATCHES "^([A-Za-z0-9_]+):(.*)$")
    set(folder ${CMAKE_MATCH_1})
    string(REGEX MATCHALL "[A-Za-z0-9_]+" uses "${CMAKE_MATCH_2}")
    set(TMB_LAYER_USES_${folder} ${folder} ${uses})
  endif()
endforeach()

# tmb_include_root(<folder> <out_var>): makes the folder's include root and names it in <out_var>.
function(tmb_include_root folder out_var)
  if(NOT DEFINED TMB_LAYER_USES_${folder})
    message(FATAL_ERROR "${folder} is not in cmake/layers.txt: add it with the folders it may use")
  endif()
  set(root ${PROJECT_BINARY_DIR}/include/${folder})
  set(generated_root ${PROJECT_BINARY_DIR}/include/${folder}.generated)
  set(${out_var} ${root} ${generated_root} PARENT_SCOPE)
  get_property(made GLOBAL PROPERTY TMB_INCLUDE_ROOT_${folder})
  if(made)
    return()
  endif()
  set_property(GLOBAL PROPERTY TMB_INCLUDE_ROOT_${folder} TRUE)
  file(REMOVE_RECURSE ${root} ${generated_root})
  file(MAKE_DIRECTORY ${root} ${generated_root})
  foreach(used ${TMB_LAYER_USES_${folder}})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${used} ${root}/${used} SYMBOLIC)
    # Generated message headers ("net/common.tmb.h") live in the build tree.
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/generated/${used})
    file(CREATE_LINK ${PROJECT_BINARY_DIR}/generated/${used} ${generated_root}/${used} SYMBOLIC)
  endforeach()
endfunction()

# Headers nearly every source includes, parsed once per target instead of once per source: the
# standard library and JSON; the tests add GoogleTest. Only outside headers: our own stay out, so a
# missing include of ours still fails to compile.
set(TMB_PCH_HEADERS
    <algorithm> <any> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <filesystem> <functional>
    <map> <memory> <mutex> <optional> <set> <sstream> <stdexcept> <string> <string_view> <thread>
    <unordered_map> <utility> <vector> <nlohmann/json.hpp>)

# tmb_batch_by_weight(<target> <sources>...): batches the sources that include the network front (or a
# test fixture holding one) or a generated message header apart from those that include neither.
# Those headers cost several seconds of parsing per batch, and one source of a batch that
# needs them makes all of it pay. The includes are read when the build is configured; a stale split
# only costs time.
function(tmb_batch_by_weight target)
  get_target_property(size ${target} UNITY_BUILD_BATCH_SIZE)
  set(heavy)
  set(light)
  foreach(src ${ARGN})
    file(STRINGS ${src} lines REGEX "^#include \"[a-z_/]*(front/network|front_fixture|recording_front|\\.tmb)\\.h\"")
    list(FILTER lines EXCLUDE REGEX "(enums/common|_fwd)\\.tmb\\.h")
    if(lines)
      list(APPEND heavy ${src})
    else()
      list(APPEND light ${src})
    endif()
  endforeach()
  # Split only where both kinds exist and it makes no more batches than plain batching would: an extra
  # batch of a few sources costs more than it saves its neighbours.
  set(split 0)
  foreach(kind heavy light)
    list(LENGTH ${kind} count)
    if(count GREATER 0)
      math(EXPR batches "(${count} + ${size} / 2) / ${size}")
      if(batches LESS 1)
        set(batches 1)
      endif()
      math(EXPR split "${split} + ${batches}")
    endif()
  endforeach()
  list(LENGTH ARGN all)
  math(EXPR plain "(${all} + ${size} - 1) / ${size}")
  if(NOT heavy OR NOT light OR split GREATER plain)
    return()
  endif()
  set_property(TARGET ${target} PROPERTY UNITY_BUILD_MODE GROUP)
  tmb_spread_groups(${target} heavy ${size} ${heavy})
  tmb_spread_groups(${target} light ${size} ${light})
endfunction()

# tmb_spread_groups(<target> <prefix> <per batch> <sources>...): the sources in as many batches as
# whole batches of the given size make, spread evenly, so no batch is left with one or two.
function(tmb_spread_groups target prefix per)
  list(LENGTH ARGN count)
  if(count EQUAL 0)
    return()
  endif()
  math(EXPR batches "(${count} + ${per} / 2) / ${per}")
  if(batches LESS 1)
    set(batches 1)
  endif()
  set(i 0)
  foreach(src ${ARGN})
    math(EXPR group "${i} * ${batches} / ${count}")
    set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${prefix}_${group})
    math(EXPR i "${i} + 1")
  endforeach()
endfunction()

# tmb_batch_generated(<target> <sources>...): generated message files three to a batch, apart from the
# target's other sources. One such file takes as long as a batch of handwritten ones; together they
# share the message runtime's headers and their imports (three took 16 % less CPU as one batch than
# apart), and a batch of all of them would hold the rest of the build up.
function(tmb_batch_generated target)
  set(generated ${ARGN})
  list(FILTER generated INCLUDE REGEX "\\.tmb\\.cpp$")
  set(written ${ARGN})
  list(FILTER written EXCLUDE REGEX "\\.tmb\\.cpp$")
  get_target_property(size ${target} UNITY_BUILD_BATCH_SIZE)
  set_property(TARGET ${target} PROPERTY UNITY_BUILD_MODE GROUP)
  tmb_spread_groups(${target} messages 3 ${generated})
  tmb_spread_groups(${target} sources ${size} ${written})
  # Options set on a source would take it out of its batch, so the generated code's go on its batches.
  if(TMB_MESSAGE_CODE_OPTIONS)
    set(batches)
    foreach(src ${generated})
      get_source_file_property(group ${src} TARGET_DIRECTORY ${target} UNITY_GROUP)
      list(APPEND batches ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir/Unity/unity_${group}_cxx.cxx)
    endforeach()
    list(REMOVE_DUPLICATES batches)
    set_source_files_properties(${batches} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS
                                "${TMB_MESSAGE_CODE_OPTIONS}")
  endif()
endfunction()

# tmb_library(<name> [BATCH_BY_WEIGHT] [DEPS <targets>...] [EXCLUDE <subfolders>...])
# One static library per folder, from every .cpp under it but those of the EXCLUDE subfolders (libraries
# of their own).
function(tmb_library name)
  cmake_parse_arguments(ARG "BATCH_BY_WEIGHT" "" "DEPS;SOURCES;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(sub ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${sub}/")
  endforeach()
  list(APPEND srcs ${ARG_SOURCES})
  if(NOT srcs)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// no sources yet\n")
    set(srcs ${stub})
  endif()
  add_library(${name} STATIC ${srcs})
  set(generated_srcs ${srcs})
  list(FILTER generated_srcs INCLUDE REGEX "\\.tmb\\.cpp$")
  if(TMB_UNITY AND ARG_BATCH_BY_WEIGHT)
    tmb_batch_by_weight(${name} ${srcs})
  elseif(TMB_UNITY AND generated_srcs)
    tmb_batch_generated(${name} ${srcs})
  elseif(generated_srcs AND TMB_MESSAGE_CODE_OPTIONS)
    set_source_files_properties(${generated_srcs} PROPERTIES COMPILE_OPTIONS "${TMB_MESSAGE_CODE_OPTIONS}")
  endif()
  tmb_include_root(${name} roots)
  target_include_directories(${name} PUBLIC ${roots})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(TMB_PCH)
    target_link_libraries(${name} PRIVATE nlohmann_json::nlohmann_json)
    target_precompile_headers(${name} PRIVATE ${TMB_PCH_HEADERS})
  endif()
endfunction()

# tmb_test(<folder> [DEPS <targets>...])
# One GoogleTest executable per test folder, from every .cpp under it.
function(tmb_test folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(exe test_${folder})
  add_executable(${exe} ${srcs})
  if(TMB_UNITY)
    set_target_properties(${exe} PROPERTIES UNITY_BUILD_BATCH_SIZE ${TMB_TEST_UNITY_BATCH})
    tmb_batch_by_weight(${exe} ${srcs})
  endif()
  target_link_libraries(${exe} PRIVATE ${ARG_DEPS} tmb_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${exe} PRIVATE ${TMB_TEST_CODE_OPTIONS})
  if(TMB_PCH)
    target_link_libraries(${exe} PRIVATE nlohmann_json::nlohmann_json)
    target_precompile_headers(${exe} PRIVATE ${TMB_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS ${folder})
endfunction()

# tmb_paths_header(<folder>): "<folder>/paths.h" in the build tree names the source tree and the
# client's executable. A header rather than compiler definitions, so that only the sources that
# include it differ between two checkouts and the compiler cache serves the rest.
function(tmb_paths_header folder)
  set(content "#pragma once\n#define TMB_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\"\n")
  if(TARGET tamblet)
    string(APPEND content "#define TMB_TAMBLET \"$<TARGET_FILE:tamblet>\"\n")
  endif()
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/generated/${folder}/paths.h CONTENT "${content}")
endfunction()
