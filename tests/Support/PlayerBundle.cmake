# quelt_player_bundle(<target> BUNDLE <folder> PROJECT <description> [SCRIPTS <assembly>]
#                     [BUILDER_ARGS <arg>...] [DEPENDS <file or target>...])
# A bundle that a test plays with the real plovex: the data builder writes <folder>/Data from the
# project description, beside links to the build's engine assemblies and built-in resources. SCRIPTS
# names a fixture assembly made with quelt_managed_assembly(NAME <assembly> OUTPUT_DIR
# ${CMAKE_CURRENT_BINARY_DIR}/<assembly> ...); it is placed in the bundle as Assembly-CSharp.dll with
# its image and debug data, under a name of its own so that the game's scripts can be a target too.
# Every bundle ships the stock scripts' assembly, Assembly-CSharp-firstpass.dll, as the game does.
include(${CMAKE_SOURCE_DIR}/tests/DataBuilderScripts/LinkEngineAssemblies.cmake)

function(quelt_player_bundle target)
  cmake_parse_arguments(ARG "" "BUNDLE;PROJECT;SCRIPTS" "BUILDER_ARGS;DEPENDS" ${ARGN})
  set(managed ${ARG_BUNDLE}/Data/Managed)
  quelt_link_engine_assemblies(${managed})
  foreach(f Assembly-CSharp-firstpass.dll Assembly-CSharp-firstpass.dll.mdb Assembly-CSharp-firstpass.dll.so)
    if(NOT EXISTS ${managed}/${f} AND NOT IS_SYMLINK ${managed}/${f})
      file(CREATE_LINK ${QUELT_MANAGED_DIR}/${f} ${managed}/${f} SYMBOLIC)
    endif()
  endforeach()
  set(builtin "${CMAKE_BINARY_DIR}/Data/quelt default resources")
  if(NOT EXISTS "${ARG_BUNDLE}/Data/quelt default resources"
     AND NOT IS_SYMLINK "${ARG_BUNDLE}/Data/quelt default resources")
    file(CREATE_LINK "${builtin}" "${ARG_BUNDLE}/Data/quelt default resources" SYMBOLIC)
  endif()

  set(script_outputs)
  if(ARG_SCRIPTS)
    set(suffixes .dll .dll.mdb)
    if(QUELT_MANAGED_AOT)
      list(APPEND suffixes .dll.so)
    endif()
    set(script_dir ${CMAKE_CURRENT_BINARY_DIR}/${ARG_SCRIPTS})
    set(script_inputs)
    set(copies)
    foreach(suffix IN LISTS suffixes)
      list(APPEND script_inputs ${script_dir}/${ARG_SCRIPTS}${suffix})
      list(APPEND script_outputs ${managed}/Assembly-CSharp${suffix})
      list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy ${script_dir}/${ARG_SCRIPTS}${suffix}
                                 ${managed}/Assembly-CSharp${suffix})
    endforeach()
    add_custom_command(OUTPUT ${script_outputs} ${copies} DEPENDS ${script_inputs}
      COMMENT "Placing ${ARG_SCRIPTS} as Assembly-CSharp.dll in ${ARG_BUNDLE}" VERBATIM)
  endif()

  # The builder hosts the runtime for the project (hence the runtime's sanitizer options).
  add_custom_command(OUTPUT ${ARG_BUNDLE}/Data/mainData
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=${QUELT_RUNTIME_ASAN_OPTIONS}
            $<TARGET_FILE:quelt-databuilder> ${ARG_PROJECT} ${ARG_BUNDLE}/Data ${ARG_BUILDER_ARGS}
    DEPENDS ${ARG_PROJECT} quelt-databuilder ${script_outputs} ${ARG_DEPENDS}
    COMMENT "Building the data of ${ARG_BUNDLE}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${ARG_BUNDLE}/Data/mainData)
  add_dependencies(${target} managed_QueltEngine managed_class_libraries)
  if(TARGET managed_Assembly-CSharp-firstpass)
    add_dependencies(${target} managed_Assembly-CSharp-firstpass)
  endif()
  if(ARG_SCRIPTS)
    add_dependencies(${target} managed_${ARG_SCRIPTS})
  endif()
  if(TARGET gamedata)
    add_dependencies(${target} gamedata)
  endif()
endfunction()
