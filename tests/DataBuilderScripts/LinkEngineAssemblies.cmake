# quelt_link_engine_assemblies(<folder>): makes <folder> a Managed folder of its own that holds
# symbolic links to the build's engine assembly and class libraries (with their AOT images and debug
# data), so that a test can build its own script assemblies into it beside them. The links may dangle
# until the managed targets are built.
function(quelt_link_engine_assemblies folder)
  file(MAKE_DIRECTORY ${folder})
  set(files QueltEngine.dll QueltEngine.dll.mdb QueltEngine.dll.so)
  foreach(lib IN LISTS QUELT_MANAGED_CLASS_LIBRARIES)
    list(APPEND files ${lib}.dll ${lib}.dll.so)
  endforeach()
  foreach(f IN LISTS files)
    if(NOT EXISTS ${folder}/${f} AND NOT IS_SYMLINK ${folder}/${f})
      file(CREATE_LINK ${QUELT_MANAGED_DIR}/${f} ${folder}/${f} SYMBOLIC)
    endif()
  endforeach()
endfunction()
