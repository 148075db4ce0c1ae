# quelt_script_benchmark(<name> SCRIPTS <assembly> FIXTURES <folder> SOURCES <file>... LIBS <target>...)
# A benchmark on the real runtime (full AOT, one runtime per process) with a Managed folder of its own,
# as a player's Data has it (the script manager takes only plain file names there): the build's engine
# assemblies linked beside the assembly <assembly>, built from the C# files of <folder>. The program
# gets the folders as QUELT_BENCH_MANAGED_DIR and QUELT_BENCH_DATA_DIR (the Managed folder's parent).
include(${CMAKE_SOURCE_DIR}/tests/DataBuilderScripts/LinkEngineAssemblies.cmake)
function(quelt_script_benchmark name)
  cmake_parse_arguments(ARG "" "SCRIPTS;FIXTURES" "SOURCES;LIBS" ${ARGN})
  set(data ${CMAKE_CURRENT_BINARY_DIR}/Data)
  quelt_link_engine_assemblies(${data}/Managed)
  quelt_managed_assembly(NAME ${ARG_SCRIPTS} OUTPUT_DIR ${data}/Managed
    SOURCES_DIR ${ARG_FIXTURES} REFERENCES QueltEngine)
  quelt_benchmark(${name} SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE
    QUELT_BENCH_MANAGED_DIR="${data}/Managed"
    QUELT_BENCH_DATA_DIR="${data}")
  add_dependencies(${name} managed_class_libraries managed_QueltEngine managed_${ARG_SCRIPTS})
endfunction()
