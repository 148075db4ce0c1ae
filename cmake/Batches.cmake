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
# 32 rather than 16: the libraries and test programs of more than 16 files compile as fewer, larger
# batches, which parse and instantiate their shared headers fewer times (a tenth less CPU time for the
# default and asan build folders, measured side by side on fresh clones).
set(QUELT_BATCH_SIZE 32 CACHE STRING "Sources per batch")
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

# Relative to the source root, or to the build folder for generated sources; each with the reason it
# cannot share a batch (tools/check_layers.py refuses a name without one).
set(QUELT_UNBATCHED_SOURCES
  Runtime/Animation/CurveUtility.cpp  # its RoundHalfUp() is also AnimationCurve.cpp's
  Runtime/Audio/AudioSource.cpp  # its kSource and ToKit() are also AudioManager.cpp's
  Runtime/Camera/RenderBufferManager.cpp  # its own kSourceFile (the log's source name)
  Runtime/Camera/RenderTexture.cpp  # its own kSourceFile (the log's source name)
  Runtime/Camera/ScreenCapture.cpp  # its own kSourceFile (the log's source name)
  Runtime/Camera/TextureReadback.cpp  # its own kSourceFile (the log's source name)
  Runtime/Export/Generated/MeshBindings.cpp  # its EngineValueClass() and FieldOffset() are also other bindings'
  Runtime/Export/Generated/PhysicsBindings.cpp  # its Manager() is the physics manager, NetworkBindings.cpp's the network's
  Runtime/GUI/GUIPass.cpp  # GUIManager.h's List meets ManagedAssemblyFile.cpp's List()
  Runtime/GUI/GUIStyleTextField.cpp  # its Multiply() is also GUIStyle.cpp's
  Runtime/GameCode/GameObjectUtility.cpp  # its TransformOf() is also DestroyHold.cpp's
  Runtime/GameCode/RenderingServiceHooks.cpp  # its ZeroBox() is also GameObjectBounds.cpp's
  Runtime/GfxDevice/opengles/RenderTextureGLES.cpp  # its own kSourceFile (the log's source name)
  Runtime/GfxDevice/opengles/TextureUploadGLES.cpp  # its own kSourceFile (the log's source name)
  Runtime/Graphics/Image/ImageOperations.cpp  # its own kSourceFile (the log's source name)
  Runtime/Graphics/MatrixStack.cpp  # its own kSourceFile (the log's source name)
  Runtime/Graphics/Texture.cpp  # its own kSourceFile (the log's source name)
  Runtime/Graphics/Texture2D.cpp  # its own kSourceFile (the log's source name)
  Runtime/Graphics/Texture2DPixels.cpp  # its own kSourceFile (the log's source name)
  Runtime/Input/PlayerPrefs.cpp  # its own kFileName (as DeviceIdentifier.cpp has)
  Runtime/Misc/PlayerLoop.cpp  # calls render-loop functions that PlayerLoopServices' like-named ones make ambiguous
  Runtime/Misc/PlayerSettings.cpp  # its hook table s_Hooks (as PlayerLoopHooks.cpp has)
  Runtime/Mono/MonoBehaviour.cpp  # GUIManager.h's List meets ManagedAssemblyFile.cpp's List()
  Runtime/Mono/MonoBehaviourGUI.cpp  # GUIManager.h's List meets ManagedAssemblyFile.cpp's List()
  Runtime/Mono/MonoManager.cpp  # its DerivesFrom() is also AnimationEventFiring.cpp's
  Runtime/Mono/ScriptingServices.cpp  # its kTypeAttributeInterface and Formatted() are also other host files'
  Runtime/Serialize/ThreadedLoading.cpp  # its own kPersistentManagerSource (as PersistentManager.cpp has)
  Runtime/Shaders/Pass.cpp  # its own kSourceFile (the log's source name)
  Runtime/Shaders/PropertySheet.cpp  # its own kSourceFile (the log's source name)
  Runtime/Shaders/TexEnv.cpp  # its own kSourceFile (the log's source name)
  Tools/DataBuilder/PrimitiveMeshes.cpp  # its Plane() meets the engine's Plane type that other builder files see
  tests/AnimationCurves/CurveUtilityTests.cpp  # its Key() is also AnimationCurveTests.cpp's
  tests/Camera/CameraSettingsTests.cpp  # its kFull and kRed are also CameraRenderingTests.cpp's
  tests/Camera/RenderManagerTests.cpp  # its kFull, kRed and kGreen are also CameraRenderingTests.cpp's
  tests/Camera/RenderTextureTests.cpp  # its kRed and kGreen are also CameraRenderingTests.cpp's
  tests/Game/BombTests.cpp  # its Call() is also SettingsTests.cpp's
  tests/Game/ResultScreenTests.cpp  # its Call() is also SettingsTests.cpp's
  tests/Loading/PreloadManagerTests.cpp  # its CallbackCounts and Count...() are also LevelLoadingTests.cpp's
  tests/Loading/ThreadedLoadingTests.cpp  # its kShared is also LevelLoadingTests.cpp's
  tests/Mono/ConstructorRowTests.cpp  # includes the Mono headers, whose names MonoIncludes.h restates
  tests/Mono/bindings/Libraries/RegisterInternalCalls.cpp  # includes the Mono headers, whose names MonoIncludes.h restates
  tests/MonoFields/ScriptFieldValueTests.cpp  # its NewInstance() is also ScriptFieldSelectionTests.cpp's
  tests/Network/ViewIDTests.cpp  # its Scene() meets the engine's Scene type
  tests/Particles/ParticleTestSupport.cpp  # sees the engine's Collider, which ColliderTests.cpp's own Collider meets
  tests/Player/SkinnedMeshBundleTests.cpp  # its kProject is also RenderTextureBundleTests.cpp's
  tests/Shell/ShellSurfaceTests.cpp  # clang: its fixture ShellTest meets the namespace ShellTest of the others
  tests/Utilities/MemoryPoolTests.cpp  # its IsAligned() is also AllocatorTests.cpp's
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
