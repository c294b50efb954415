# Helpers that keep each folder's CMakeLists.txt to a few lines.
#
#   varnok_static_part(name [LINK ...])      static part of the layout, hidden symbols
#   varnok_shared_library(name MACRO X [LINK ...])  shared library, API exported by macro X
#   varnok_plugin(name KIND ext [SOURCES ...] [LINK ...])  plug-in module name.ext
#   varnok_tests([LINK ...] [DISPLAY stem ...] [INCLUDE dir ...])  one test program per tests/test_*.cpp
#   varnok_benchmarks([LINK ...])            one benchmark per bench/bench_*.cpp
#                                            (built with everything unless VARNOK_BENCHMARKS is off)
#   Both take TAG, the programs' name prefix (default: the folder, "/" made "_"),
#   so that a folder's subfolders keep their programs' names.
#
# Sources are the folder's src/*.cpp unless SOURCES is given.

set(VARNOK_PLUGIN_KINDS 2dio 3dio 2dare 3zari)
set(VARNOK_EXPORT_2dio GetInfo2DIO)
set(VARNOK_EXPORT_3dio GetInfo3DIO)
set(VARNOK_EXPORT_2dare GetInfo2DAPI)
set(VARNOK_EXPORT_3zari GetInfo3DAPI)
set_property(GLOBAL PROPERTY VARNOK_PLUGINS "")
set_property(GLOBAL PROPERTY VARNOK_EXPORT_KINDS
  "2dio=GetInfo2DIO;3dio=GetInfo3DIO;2dare=GetInfo2DAPI;3zari=GetInfo3DAPI")

function(_varnok_sources out)
  cmake_parse_arguments(S "" "" "SOURCES" ${ARGN})
  if(S_SOURCES)
    set(${out} ${S_SOURCES} PARENT_SCOPE)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
    set(${out} ${srcs} PARENT_SCOPE)
  endif()
endfunction()

function(_varnok_hidden target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

function(varnok_static_part name)
  cmake_parse_arguments(A "" "" "SOURCES;LINK" ${ARGN})
  _varnok_sources(srcs SOURCES ${A_SOURCES})
  add_library(${name} STATIC ${srcs})
  _varnok_hidden(${name})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  if(A_LINK)
    target_link_libraries(${name} PUBLIC ${A_LINK})
  endif()
endfunction()

function(varnok_shared_library name)
  cmake_parse_arguments(A "" "MACRO" "SOURCES;LINK;PRIVATE_LINK" ${ARGN})
  _varnok_sources(srcs SOURCES ${A_SOURCES})
  add_library(${name} SHARED ${srcs})
  _varnok_hidden(${name})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_compile_definitions(${name} PRIVATE ${A_MACRO}_BUILDING=1)
  # Static parts linked in stay private to this library.
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
  if(A_LINK)
    target_link_libraries(${name} PUBLIC ${A_LINK})
  endif()
  if(A_PRIVATE_LINK)
    target_link_libraries(${name} PRIVATE ${A_PRIVATE_LINK})
  endif()
endfunction()

# A plug-in exports exactly one C function; the version script hides the rest,
# including template instances that the standard headers mark visible.
function(varnok_plugin name)
  cmake_parse_arguments(A "ALLOW_UNDEFINED" "KIND;EXPORT" "SOURCES;LINK" ${ARGN})
  if(NOT A_EXPORT)
    set(A_EXPORT ${VARNOK_EXPORT_${A_KIND}})
  endif()
  if(NOT A_EXPORT)
    message(FATAL_ERROR "varnok_plugin(${name}): unknown kind ${A_KIND} and no EXPORT")
  endif()
  _varnok_sources(srcs SOURCES ${A_SOURCES})
  add_library(${name} MODULE ${srcs})
  _varnok_hidden(${name})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports)
  # Written only when its text changes, so a configure relinks nothing.
  file(CONFIGURE OUTPUT ${script} CONTENT "{ global: ${A_EXPORT}; local: *; };\n" @ONLY)
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".${A_KIND}"
    LINK_DEPENDS ${script})
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,--version-script=${script})
  if(NOT A_ALLOW_UNDEFINED)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/include)
  endif()
  if(A_LINK)
    target_link_libraries(${name} PRIVATE ${A_LINK})
  endif()
  set_property(GLOBAL APPEND PROPERTY VARNOK_PLUGINS ${name})
  get_property(kinds GLOBAL PROPERTY VARNOK_EXPORT_KINDS)
  if(NOT "${A_KIND}=${A_EXPORT}" IN_LIST kinds)
    set_property(GLOBAL APPEND PROPERTY VARNOK_EXPORT_KINDS "${A_KIND}=${A_EXPORT}")
  endif()
endfunction()

function(varnok_tests)
  cmake_parse_arguments(A "" "TAG" "LINK;DISPLAY;INCLUDE" ${ARGN})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" tag ${folder})
  if(A_TAG)
    set(tag ${A_TAG})
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_*.cpp)
  foreach(src IN LISTS tests)
    get_filename_component(stem ${src} NAME_WE)
    set(exe ${tag}_${stem})
    add_executable(${exe} ${src})
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
      BUILD_RPATH "${VARNOK_BIN_DIR}")
    target_link_libraries(${exe} PRIVATE ${A_LINK} GTest::gtest GTest::gtest_main Threads::Threads)
    target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR}/testing ${A_INCLUDE})
    target_compile_definitions(${exe} PRIVATE
      VARNOK_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
      VARNOK_BIN_DIR="${VARNOK_BIN_DIR}"
      VARNOK_BUILD_DIR="${CMAKE_BINARY_DIR}")
    set(home ${CMAKE_BINARY_DIR}/test-home/${exe})
    set(env VARNOK_HOME=${home} ${VARNOK_TEST_ENVIRONMENT})
    list(FIND A_DISPLAY ${stem} shown)
    if(shown GREATER -1)
      add_test(NAME ${folder}/${stem} COMMAND ${VARNOK_TEST_LAUNCHER} ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${exe}>)
      set_tests_properties(${folder}/${stem} PROPERTIES LABELS "${folder};display"
        RESOURCE_LOCK display TIMEOUT 300
        ENVIRONMENT "${env}")
    else()
      add_test(NAME ${folder}/${stem} COMMAND ${VARNOK_TEST_LAUNCHER} $<TARGET_FILE:${exe}>)
      set_tests_properties(${folder}/${stem} PROPERTIES LABELS "${folder}" TIMEOUT 300
        ENVIRONMENT "${env};VARNOK_HEADLESS=1")
    endif()
    file(MAKE_DIRECTORY ${home})
  endforeach()
endfunction()

# A test of the folder run in COUNT shards, side by side: for programs of many
# long cases. The first shard keeps the test's name.
function(varnok_test_shards stem count)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" tag ${folder})
  get_test_property(${folder}/${stem} ENVIRONMENT env)
  set_tests_properties(${folder}/${stem} PROPERTIES TIMEOUT 900
    ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${count};GTEST_SHARD_INDEX=0")
  math(EXPR last "${count} - 1")
  foreach(i RANGE 1 ${last})
    add_test(NAME ${folder}/${stem}_${i} COMMAND ${VARNOK_TEST_LAUNCHER} $<TARGET_FILE:${tag}_${stem}>)
    set_tests_properties(${folder}/${stem}_${i} PROPERTIES LABELS ${folder} TIMEOUT 900
      ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${count};GTEST_SHARD_INDEX=${i}")
  endforeach()
endfunction()

function(varnok_benchmarks)
  cmake_parse_arguments(A "" "TAG" "LINK" ${ARGN})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" tag ${folder})
  if(A_TAG)
    set(tag ${A_TAG})
  endif()
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/bench_*.cpp)
  foreach(src IN LISTS benches)
    get_filename_component(stem ${src} NAME_WE)
    set(exe ${tag}_${stem})
    add_executable(${exe} ${src})
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
      BUILD_RPATH "${VARNOK_BIN_DIR}")
    target_link_libraries(${exe} PRIVATE ${A_LINK} benchmark::benchmark benchmark::benchmark_main)
    # peer.h: the ratio to a peer or a limit measured in the same program.
    target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR}/algorithms/bench)
    if(NOT VARNOK_BENCHMARKS)
      set_target_properties(${exe} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  endforeach()
endfunction()

# One test over every plug-in of the program folder: each exports only its entry.
function(varnok_export_check)
  get_property(kinds GLOBAL PROPERTY VARNOK_EXPORT_KINDS)
  get_property(plugins GLOBAL PROPERTY VARNOK_PLUGINS)
  add_test(NAME plugins/exports COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-exports ${VARNOK_BIN_DIR} ${kinds})
  set_tests_properties(plugins/exports PROPERTIES LABELS plugins TIMEOUT 120)
endfunction()
