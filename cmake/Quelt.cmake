# Small helpers so that each area's CMakeLists.txt stays a few lines long.

# Adds a sub-folder when it has a CMakeLists.txt (areas arrive one by one).
function(quelt_add_area dir)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_BINARY_DIR}/${dir})
  endif()
endfunction()

# Libraries and the folders they are made of: every folder that compiles engine sources has its own
# CMakeLists.txt saying which library its files join.
#
# quelt_library(<name> [SOURCES <file>...] [NO_FOLDER_SOURCES] [DEPS <target>...] [PRIVATE_DEPS <target>...])
#   Declares the static library <name> in its home folder (the folder of the calling CMakeLists.txt)
#   and the libraries it links. Its sources are the home folder's .cpp/.c files that no other target
#   of the folder takes (or exactly SOURCES, or none with NO_FOLDER_SOURCES), plus the files that
#   other folders give it with quelt_library_sources. The source root is the include root: code
#   includes "Runtime/Utilities/Foo.h". A library without any source is header-only (INTERFACE).
#
# quelt_library_sources(<name> [<file>...])
#   The named files of this folder (by default every .cpp/.c of it that no other target of the folder
#   takes) join the library <name>, declared in its own home folder. Folders may be read before or
#   after that one; the files of a library that is never declared (an optional area that is not
#   built) are not compiled.
#
# In a folder shared by two libraries, one of them takes "the rest" and the files of the other are
# named; the rest is worked out when the folder's CMakeLists.txt is done, so the order of the calls
# in it does not matter.
function(quelt_library name)
  cmake_parse_arguments(ARG "NO_FOLDER_SOURCES" "" "FOLDERS;SOURCES;EXCLUDE;DEPS;PRIVATE_DEPS" ${ARGN})
  if(ARG_EXCLUDE)
    message(FATAL_ERROR "quelt_library(${name}): a folder names the files it gives to another library "
                        "(quelt_library_sources) instead of excluding patterns")
  endif()
  foreach(dir IN LISTS ARG_FOLDERS)
    get_filename_component(dir ${CMAKE_SOURCE_DIR}/${dir} ABSOLUTE)
    if(NOT dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
      message(FATAL_ERROR "quelt_library(${name}): ${dir} joins the library from its own CMakeLists.txt "
                          "(quelt_library_sources)")
    endif()
  endforeach()

  _quelt_folder_sources(folder_sources)
  get_property(pending GLOBAL PROPERTY QUELT_LIBRARY_PENDING_${name})
  if(NOT folder_sources AND NOT ARG_SOURCES AND NOT pending)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} Threads::Threads)
    return()
  endif()
  add_library(${name} STATIC)
  set_property(GLOBAL APPEND PROPERTY QUELT_LIBRARIES ${name})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads PRIVATE ${ARG_PRIVATE_DEPS})
  if(pending)
    target_sources(${name} PRIVATE ${pending})
    set_property(GLOBAL PROPERTY QUELT_LIBRARY_PENDING_${name})
  endif()
  if(ARG_SOURCES)
    _quelt_claim(${name} ${ARG_SOURCES})
  elseif(NOT ARG_NO_FOLDER_SOURCES)
    _quelt_claim_rest(${name})
  endif()
endfunction()

function(quelt_library_sources name)
  if(ARGN)
    _quelt_claim(${name} ${ARGN})
  else()
    _quelt_claim_rest(${name})
  endif()
endfunction()

# The .cpp/.c files of the current folder (not of its sub-folders), sorted.
function(_quelt_folder_sources out)
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(SORT found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Gives files of the current folder to a library, now or when it is declared.
function(_quelt_give name)
  if(NOT ARGN)
    return()
  endif()
  if(TARGET ${name})
    target_sources(${name} PRIVATE ${ARGN})
  else()
    set_property(GLOBAL APPEND PROPERTY QUELT_LIBRARY_PENDING_${name} ${ARGN})
  endif()
endfunction()

function(_quelt_claim name)
  set(files)
  foreach(file IN LISTS ARGN)
    get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(dir ${file} DIRECTORY)
    if(NOT dir STREQUAL CMAKE_CURRENT_SOURCE_DIR OR NOT EXISTS ${file})
      message(FATAL_ERROR "${name}: ${file} is not a source file of ${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
    list(APPEND files ${file})
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY QUELT_CLAIMED_SOURCES ${files})
  _quelt_give(${name} ${files})
endfunction()

function(_quelt_claim_rest name)
  get_property(rest_owner DIRECTORY PROPERTY QUELT_REST_OWNER)
  if(rest_owner)
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: the rest of the folder already joins ${rest_owner}; "
                        "name the files that join ${name}")
  endif()
  set_property(DIRECTORY PROPERTY QUELT_REST_OWNER ${name})
  # Deferred arguments are expanded when the call runs: put the name in now.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _quelt_give_rest [[${name}]])")
endfunction()

# At the end of the folder's CMakeLists.txt: the files that neither a named claim nor another target
# of the folder (a program's main file) takes.
function(_quelt_give_rest name)
  _quelt_folder_sources(rest)
  get_property(taken DIRECTORY PROPERTY QUELT_CLAIMED_SOURCES)
  get_property(targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    if(target STREQUAL name)
      continue()
    endif()
    get_target_property(target_sources ${target} SOURCES)
    if(NOT target_sources)
      continue()
    endif()
    foreach(file IN LISTS target_sources)
      get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      list(APPEND taken ${file})
    endforeach()
  endforeach()
  if(taken)
    list(REMOVE_ITEM rest ${taken})
  endif()
  _quelt_give(${name} ${rest})
endfunction()

# quelt_add_gtest(<target> [WORKING_DIRECTORY <dir>] [SHARDS <n>] [COST <seconds>]
#                 [ENVIRONMENT <var=value>...])
# Registers a GoogleTest program with ctest as one process, or as SHARDS processes that each run their
# share of the cases through GoogleTest's own sharding. One process per case spent most of the suite's
# time starting processes (the sanitizers, the GL driver and the scripting runtime each start once per
# process), and every further shard starts them again and repeats the player runs that a program's
# checks share: a second shard for every program cost the default suite 143.7 CPU-seconds against
# 118.4 with one, the ASan suite 435.1 against 378.6. The programs are enough to spread over the cores;
# only a program that would be the suite's longest alone takes more shards. COST (about its seconds)
# starts it first where ctest has no times of an earlier run yet, as in a fresh clone, instead of last
# and alone. A failing shard prints GoogleTest's list of the failed cases.
# Every shard draws with one llvmpipe thread (LP_NUM_THREADS): by default the driver starts one per
# core, whose hand-offs cost more CPU time than they save when ctest already runs several shards at
# once (the game's level 1 flight at 960x640: 7.1 to 7.7 CPU-seconds with 15 threads, 6.4 to 6.6 with
# one), and the pictures do not depend on it; the suite then draws alike on any machine.
set(QUELT_TEST_SHARDS 1 CACHE STRING "ctest shards of a GoogleTest program that names none")
function(quelt_add_gtest target)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY;SHARDS;COST" "ENVIRONMENT" ${ARGN})
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS ${QUELT_TEST_SHARDS})
  endif()
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(test ${target}.${number}of${ARG_SHARDS})
    add_test(NAME ${test} COMMAND ${target} WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY})
    set_tests_properties(${test} PROPERTIES
      TIMEOUT 1200
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index};LP_NUM_THREADS=1;${ARG_ENVIRONMENT}")
    if(ARG_COST)
      set_tests_properties(${test} PROPERTIES COST ${ARG_COST})
    endif()
  endforeach()
endfunction()

# quelt_test(NAME FOLDER <dir> LIBS <target>... [GL])
# One GoogleTest binary of every .cpp in the folder, registered with ctest.
# Tests run with the test folder's source path as working directory so fixtures are found.
# GL: the program opens GL contexts; it gets the driver handling of tests/Support/GLDriverLeaks.cpp.
function(quelt_test name)
  cmake_parse_arguments(ARG "GL" "FOLDER" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${ARG_FOLDER}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(ARG_GL)
    target_link_libraries(${name} PRIVATE QueltTestGLDriver)
  endif()
  quelt_add_gtest(${name} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/${ARG_FOLDER})
endfunction()

# quelt_benchmark(NAME SOURCES <file>... LIBS <target>...)
function(quelt_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  add_dependencies(benchmarks ${name})
endfunction()

# Precompiled standard headers. Nearly nine tenths of what a source of this tree hands the compiler
# are the standard library's headers (about 50,000 lines behind every file), parsed again for every
# file. One precompiled header per kind of code is made once per build folder and reused by every
# target of that kind: test code (compiled without optimisation in every build, tests/CMakeLists.txt;
# with GoogleTest's headers too) and engine code (libraries, programs, tools, benchmarks) where it is
# compiled without optimisation or by clang (the asan, tsan and fuzz builds). Engine code that GCC
# optimises takes none: parsing is a small part of its time (a fifth), and GCC 12 loses the silence
# of the standard headers' own warnings in optimised code that includes them from a precompiled
# header (false -Warray-bounds in std::string). A target whose flags differ from its kind's (the fuzz targets' coverage flags) takes
# none either, since a precompiled header only serves code compiled with the flags it was made with.
set(QUELT_PRECOMPILED_STD_HEADERS
  <algorithm> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <deque>
  <filesystem> <fstream> <functional> <limits> <list> <map> <memory> <mutex> <set> <sstream>
  <string> <thread> <type_traits> <unordered_map> <utility> <vector>)

# quelt_optimize_under_sanitizers(<source>...)
# The sanitizer build compiles the engine at -O1 (the fuzzers' flags, which it shares); a few sources
# run over whole pictures or whole tables on every start, and without optimization they took most of
# each test player's start. They stay instrumented, only at -O2 (so without the shared precompiled
# header, which is made at the build's own level, and outside the batches).
function(quelt_optimize_under_sanitizers)
  if(QUELT_SANITIZE)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS -O2 SKIP_PRECOMPILE_HEADERS ON
                                SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# quelt_precompiled_header_target(<name> [HEADERS <header>...])
# Declares, in the calling folder (whose compile options it takes), the target that makes a kind's
# precompiled header.
function(quelt_precompiled_header_target name)
  cmake_parse_arguments(ARG "" "" "HEADERS" ${ARGN})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Compiled only to make the precompiled header of its kind of code.\n")
  endif()
  add_library(${name} OBJECT ${source})
  target_link_libraries(${name} PRIVATE Threads::Threads)
  set(headers)
  foreach(header IN LISTS QUELT_PRECOMPILED_STD_HEADERS ARG_HEADERS)
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
  endforeach()
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# At the end of the top-level CMakeLists.txt: every target that compiles C++ reuses its kind's header.
function(quelt_use_precompiled_headers)
  _quelt_all_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$" OR target MATCHES "^quelt_pch_")
      continue()
    endif()
    # C-only targets (the LZMA SDK's sources) mark themselves: the headers are C++.
    get_target_property(plain_c ${target} QUELT_PLAIN_C)
    if(plain_c)
      continue()
    endif()
    get_target_property(imported ${target} IMPORTED)
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(imported OR source_dir MATCHES "^${CMAKE_SOURCE_DIR}/fuzz" OR options MATCHES "fsanitize=fuzzer")
      continue()
    endif()
    if(source_dir MATCHES "^${CMAKE_SOURCE_DIR}/tests" AND TARGET quelt_pch_tests)
      target_precompile_headers(${target} REUSE_FROM quelt_pch_tests)
    elseif(NOT source_dir MATCHES "^${CMAKE_SOURCE_DIR}/tests" AND TARGET quelt_pch_engine)
      target_precompile_headers(${target} REUSE_FROM quelt_pch_engine)
    endif()
  endforeach()
endfunction()

function(_quelt_all_targets dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _quelt_all_targets(${subdir} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
