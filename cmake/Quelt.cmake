# Small helpers so that each area's CMakeLists.txt stays a few lines long.

# Adds a sub-folder when it has a CMakeLists.txt (areas arrive one by one).
function(quelt_add_area dir)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_BINARY_DIR}/${dir})
  endif()
endfunction()

# quelt_library(NAME FOLDERS <dir>... [SOURCES <file>...] [EXCLUDE <regex>...]
#               [DEPS <target>...] [PRIVATE_DEPS <target>...])
# A static library of every .cpp/.c in the given folders (relative to the source root), plus SOURCES,
# less the files whose path matches an EXCLUDE expression (for a folder shared by two libraries).
# The source root is the include root: code includes "Runtime/Utilities/Foo.h".
function(quelt_library name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;SOURCES;EXCLUDE;DEPS;PRIVATE_DEPS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_FOLDERS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  foreach(file IN LISTS ARG_SOURCES)
    list(APPEND sources ${CMAKE_SOURCE_DIR}/${file})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    # Header-only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} Threads::Threads)
  endif()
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
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/${ARG_FOLDER}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
endfunction()

# quelt_benchmark(NAME SOURCES <file>... LIBS <target>...)
function(quelt_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
