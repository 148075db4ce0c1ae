# Batched builds: each target compiles its sources in batches, each batch one translation unit that
# includes them (made by CMake's UNITY_BUILD property). A test file parses its headers (GoogleTest's,
# the engine's) once per batch instead of once per file, and the engine's inline code is compiled once
# per batch: each build folder's build took about two fifths less CPU time (the README's cost line
# has the measures).
#
# Files of one batch share one anonymous namespace and see one another's file-level names, so two
# files of a target that define the same file-local helper cannot share a batch. Such files are
# compiled on their own (QUELT_UNBATCHED_SOURCES below) rather than renamed. The list is worked out for
# the whole target at once, not for the batches of today, so that a file added to a folder (which
# moves the batch boundaries) does not bring two of them together. A build error such as
# "redefinition of '{anonymous}::Foo'" or "reference to 'Foo' is ambiguous" in a Unity/unity_N_cxx.cxx
# names a file to add here (or a helper to give a name of its own); `python3 cmake/batch_clashes.py
# build/default` lists every such file of a configured build folder.
option(QUELT_BATCHED_BUILD "Compile each target's sources in batches" ON)
set(QUELT_BATCH_SIZE 16 CACHE STRING "Sources per batch")
set(CMAKE_UNITY_BUILD ${QUELT_BATCHED_BUILD})
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${QUELT_BATCH_SIZE})
# GCC warns of a class that uses a file-local type in any file but the main one; in a batch every
# source is included, so the test fixtures of anonymous namespaces would all be reported.
# Clang reports an unused private field only where one translation unit defines every member of its
# class, which a batch does far more often than a file (BaseObject's padding bits).
if(QUELT_BATCHED_BUILD)
  add_compile_options($<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>
                      $<$<COMPILE_LANG_AND_ID:CXX,Clang>:-Wno-unused-private-field>)
endif()

# Relative to the source root, or to the build folder for generated sources.
set(QUELT_UNBATCHED_SOURCES
  Platform/Audio/AudioKitDSP.cpp
  Platform/Audio/AudioKitMixer.cpp
  Platform/Physics/KitQueries.cpp
  Runtime/Animation/AnimationClip.cpp
  Runtime/Animation/AnimationState.cpp
  Runtime/Animation/CurveUtility.cpp
  Runtime/Audio/AudioSource.cpp
  Runtime/Camera/RenderBufferManager.cpp
  Runtime/Camera/RenderTexture.cpp
  Runtime/Camera/ScreenCapture.cpp
  Runtime/Camera/TextureReadback.cpp
  Runtime/Dynamics/Collider.cpp
  Runtime/Dynamics/PhysicsManager.cpp
  Runtime/Dynamics/PrimitiveColliders.cpp
  Runtime/Dynamics/Rigidbody.cpp
  Runtime/Export/Generated/MeshBindings.cpp
  Runtime/Export/Generated/ObjectServicesBindings.cpp
  Runtime/Export/Generated/PhysicsBindings.cpp
  Runtime/GUI/GUIPass.cpp
  Runtime/GUI/GUIStyleTextField.cpp
  Runtime/GameCode/GameObjectUtility.cpp
  Runtime/GameCode/RenderingServiceHooks.cpp
  Runtime/GfxDevice/opengles/GfxDeviceGLES.cpp
  Runtime/GfxDevice/opengles/RenderTextureGLES.cpp
  Runtime/GfxDevice/opengles/TextureUploadGLES.cpp
  Runtime/Graphics/Image/ImageOperations.cpp
  Runtime/Graphics/MatrixStack.cpp
  Runtime/Graphics/Texture.cpp
  Runtime/Graphics/Texture2D.cpp
  Runtime/Graphics/Texture2DPixels.cpp
  Runtime/Input/PlayerPrefs.cpp
  Runtime/Misc/PlayerLoop.cpp
  Runtime/Misc/PlayerSettings.cpp
  Runtime/Mono/MonoBehaviour.cpp
  Runtime/Mono/MonoBehaviourGUI.cpp
  Runtime/Mono/MonoManager.cpp
  Runtime/Mono/ScriptingServices.cpp
  Runtime/Serialize/ThreadedLoading.cpp
  Runtime/Shaders/Pass.cpp
  Runtime/Shaders/PropertySheet.cpp
  Runtime/Shaders/TexEnv.cpp
  Tools/DataBuilder/PrimitiveMeshes.cpp
  bench/PhysicsKit/JointBench.cpp
  tests/AnimationCurves/CurveUtilityTests.cpp
  tests/Camera/CameraSettingsTests.cpp
  tests/Camera/RenderManagerTests.cpp
  tests/Camera/RenderTextureTests.cpp
  tests/GUI/GUIControlsPlayerTests.cpp
  tests/Game/BombTests.cpp
  tests/Game/ResultScreenTests.cpp
  tests/Game/ScrollListTests.cpp
  tests/Loading/PreloadManagerTests.cpp
  tests/Loading/ThreadedLoadingTests.cpp
  tests/MathScripts/MathfTests.cpp
  tests/MathScripts/VectorTests.cpp
  tests/Mono/ConstructorRowTests.cpp
  tests/Mono/bindings/Libraries/RegisterInternalCalls.cpp
  tests/MonoFields/ScriptFieldValueTests.cpp
  tests/Network/ViewIDTests.cpp
  tests/Particles/ParticleTestSupport.cpp
  tests/Player/PlovexProcessTests.cpp
  tests/Player/SkinnedMeshBundleTests.cpp
  tests/ScriptedPlayer/DestroyInCallbacksTests.cpp
  tests/ScriptedPlayer/LibraryBundleTests.cpp
  tests/ScriptedPlayer/ScriptedAnimationTests.cpp
  tests/ScriptedPlayer/ScriptedLevelTests.cpp
  tests/ScriptedPlayer/ScriptedServicesTests.cpp
  tests/Shell/ShellSurfaceTests.cpp
  tests/Utilities/MemoryPoolTests.cpp
)

# At the end of the top-level CMakeLists.txt, once every target exists.
function(quelt_apply_batch_exceptions)
  set(separate)
  foreach(file IN LISTS QUELT_UNBATCHED_SOURCES)
    list(APPEND separate ${CMAKE_SOURCE_DIR}/${file} ${CMAKE_BINARY_DIR}/${file})
  endforeach()
  _quelt_all_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(imported ${target} IMPORTED)
    if(imported OR NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(binary_dir ${target} BINARY_DIR)
    foreach(file IN LISTS sources)
      if(IS_ABSOLUTE ${file})
        set(path ${file})
      elseif(EXISTS ${source_dir}/${file})
        set(path ${source_dir}/${file})
      else()
        set(path ${binary_dir}/${file})
      endif()
      cmake_path(NORMAL_PATH path)
      if(path IN_LIST separate)
        set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()
