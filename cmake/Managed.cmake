# Managed (C#) assemblies: compiled with Mono's mcs, then to full-AOT images with mono.
#
# Interface (configure time, after include(cmake/Managed.cmake)):
#
#   quelt_managed_assembly(NAME <name>
#                          [SOURCES_DIR <dir>...]     every .cs below these folders (recursive, sorted)
#                          [SOURCES <file>...]        more .cs files, compiled after those of SOURCES_DIR
#                          [REFERENCES <ref>...]      another quelt_managed_assembly NAME, or a class library
#                                                     name such as System.Core
#                          [OUTPUT_DIR <dir>]         default ${QUELT_MANAGED_DIR}
#                          [NO_AOT_PADDING])          only for proving the padding is needed
#     Builds <OUTPUT_DIR>/<name>.dll and .dll.mdb and, with QUELT_MANAGED_AOT, <name>.dll.so.
#     Creates the target managed_<name>, part of `managed` and `all`. Skips cleanly (no target,
#     a status line) when the folders hold no .cs file.
#
#   Variables: QUELT_MANAGED_AVAILABLE (mcs and mono found), QUELT_MANAGED_DIR (the Data/Managed
#   folder holding the class library copies and their images), QUELT_MANAGED_AOT (option),
#   QUELT_MANAGED_CACHE_DIR (shared store of class library images; empty = none).
#
# Why the steps look as they do (Debian's Mono 6.8):
#   - mcs must run without MONO_PATH exported (warning CS8001).
#   - mono --aot on a copy of a class library needs MONO_PATH set to the copy's folder, and writes
#     temporaries to TMPDIR; -O=-float32 evaluates float arithmetic in double precision, rounded
#     at each store (Mono 6.8 defaults to single precision); --debug keeps file and line in
#     stack traces (with mcs -debug's .mdb beside the assembly).
#   - An assembly with N internal-call methods loses up to N-1 of the last methods of its method
#     table from the AOT image. Every assembly therefore ends with a generated padding class whose
#     never-called methods occupy the tail of the table; the build checks the compiled table and
#     fails when the padding is not last. The padding methods live in a closure class because mcs
#     emits compiler-generated classes (iterators, closures, anonymous types) after all declared
#     classes: only a compiler-generated class of the padding's own comes after those.

# ---------------------------------------------------------------------------------------------
# Build steps: cmake -DQUELT_MANAGED_STEP=<step> -DARGS_FILE=<file> -P Managed.cmake
# ---------------------------------------------------------------------------------------------
if(CMAKE_SCRIPT_MODE_FILE AND DEFINED QUELT_MANAGED_STEP)
  cmake_minimum_required(VERSION 3.25)
  include(${ARGS_FILE})
  unset(ENV{MONO_PATH})

  # Runs a command; on failure prints its output and stops the build.
  function(_qm_run what log)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(log)
      file(WRITE ${log} "${out}")
    endif()
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${what} failed (${rc}):\n${out}")
    endif()
    set(_qm_out "${out}" PARENT_SCOPE)
  endfunction()

  # Full-AOT compile of one assembly; mono writes <dll>.so beside it through a temporary + rename.
  function(_qm_aot dll)
    get_filename_component(name ${dll} NAME)
    file(MAKE_DIRECTORY ${WORK_DIR}/tmp)
    string(REPLACE ";" ":" path "${SEARCH_DIRS}")
    _qm_run("AOT compile of ${name}" ${WORK_DIR}/${name}.aot.log
      ${CMAKE_COMMAND} -E env MONO_PATH=${path} TMPDIR=${WORK_DIR}/tmp
      ${MONO} ${AOT_FLAGS} ${dll})
    if(NOT EXISTS ${dll}.so)
      message(FATAL_ERROR "AOT compile of ${name} wrote no image:\n${_qm_out}")
    endif()
  endfunction()

  if(QUELT_MANAGED_STEP STREQUAL "classlib")
    # The image depends on every class library (they reference one another), the compiler and
    # the flags; the key covers them all so an image is reused only for identical inputs.
    set(key "v1;${AOT_FLAGS}")
    foreach(f IN LISTS ALL_DLLS MONO_REAL)
      file(SHA256 ${f} h)
      list(APPEND key ${h})
    endforeach()
    string(SHA256 key "${key}")
    set(dll ${DIR}/${LIBRARY}.dll)
    set(cached ${CACHE_DIR}/${key}/${LIBRARY}.dll.so)
    if(CACHE_DIR AND EXISTS ${cached})
      file(COPY_FILE ${cached} ${dll}.so.tmp)
      file(RENAME ${dll}.so.tmp ${dll}.so)
      return()
    endif()
    _qm_aot(${dll})
    if(CACHE_DIR)
      # Temporary + rename: another build folder may be storing the same image right now.
      string(RANDOM LENGTH 12 tag)
      file(MAKE_DIRECTORY ${CACHE_DIR}/${key})
      file(COPY_FILE ${dll}.so ${cached}.${tag})
      file(RENAME ${cached}.${tag} ${cached})
    endif()
    return()
  endif()

  if(QUELT_MANAGED_STEP STREQUAL "closure")
    execute_process(COMMAND ${MONO} ${CHECK_TOOL} --closure ${DIR} ${FILES}
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
      file(REMOVE ${STAMP})
      message(FATAL_ERROR "The class libraries of Data/Managed reference libraries the build does not "
        "ship; add them to QUELT_MANAGED_CLASS_LIBRARIES (cmake/Managed.cmake):\n${out}")
    endif()
    file(WRITE ${STAMP} "${out}")
    return()
  endif()

  if(QUELT_MANAGED_STEP STREQUAL "assembly")
    set(dll ${OUTPUT_DIR}/${NAME}.dll)
    set(padding_file ${WORK_DIR}/${NAME}.AotPadding.cs)
    set(padding_class QueltAotPadding)

    # Writes the padding: one closure class with `count` never-called methods, which mcs emits
    # after every other class of the assembly (the padding file is compiled last).
    function(_qm_write_padding count)
      set(body "")
      foreach(i RANGE 1 ${count})
        string(APPEND body "            () => { k++; },\n")
      endforeach()
      file(WRITE ${padding_file}
        "// Generated by the build: keeps the AOT image complete (see cmake/Managed.cmake).\n"
        "internal static class ${padding_class}\n{\n"
        "    static System.Action[] Padding()\n    {\n        int k = 0;\n"
        "        return new System.Action[] {\n${body}        };\n    }\n}\n")
    endfunction()

    function(_qm_compile with_padding)
      set(files ${SOURCES})
      if(with_padding)
        list(APPEND files ${padding_file})
      endif()
      file(REMOVE ${dll} ${dll}.mdb ${dll}.so)
      _qm_run("mcs (${NAME})" "" ${MCS} -nologo -debug -target:library -optimize
        -out:${dll} ${REFERENCE_ARGS} ${files})
      if(_qm_out)
        message("${_qm_out}")
      endif()
    endfunction()

    # Reads the compiled method table: internal calls, and padding methods at its tail.
    function(_qm_inspect)
      _qm_run("checking ${NAME}.dll" "" ${MONO} ${CHECK_TOOL} ${dll} ${padding_class} ${SEARCH_DIRS})
      string(REGEX MATCH "(^|\n)icalls ([0-9]+)" m "${_qm_out}")
      set(icalls ${CMAKE_MATCH_2} PARENT_SCOPE)
      string(REGEX MATCH "(^|\n)tail ([0-9]+)" m "${_qm_out}")
      set(tail ${CMAKE_MATCH_2} PARENT_SCOPE)
      set(report "${_qm_out}" PARENT_SCOPE)
    endfunction()

    # A first guess from the sources; the compiled table has the last word.
    set(guess 0)
    if(PADDING)
      foreach(src IN LISTS SOURCES)
        file(READ ${src} text)
        string(REGEX MATCHALL "MethodImplOptions[ \t\r\n]*\\.[ \t\r\n]*InternalCall" found "${text}")
        list(LENGTH found n)
        math(EXPR guess "${guess} + ${n}")
      endforeach()
    endif()
    file(REMOVE ${padding_file})
    if(guess GREATER 0)
      _qm_write_padding(${guess})
    endif()
    _qm_compile(${guess})
    _qm_inspect()
    if(PADDING AND tail LESS icalls)
      _qm_write_padding(${icalls})
      _qm_compile(TRUE)
      _qm_inspect()
      if(tail LESS icalls)
        file(REMOVE ${dll} ${dll}.mdb)
        message(FATAL_ERROR "${NAME}.dll: ${icalls} internal calls need as many padding methods at "
          "the end of the method table, found ${tail}; the compiler put other methods after the "
          "padding:\n${report}")
      endif()
    endif()
    file(WRITE ${WORK_DIR}/${NAME}.methods.txt "${report}")
    # A reference the player's Managed folder will not hold stops the runtime when it loads the image.
    string(REGEX MATCHALL "(^|\n)missing [^\n]+" missing "${report}")
    if(missing)
      string(REGEX REPLACE "(^|\n)missing " ";" missing "${missing}")
      list(FILTER missing EXCLUDE REGEX "^$")
      list(JOIN missing ", " missing)
      file(REMOVE ${dll} ${dll}.mdb)
      message(FATAL_ERROR "${NAME}.dll references ${missing}, which the build does not ship beside it "
        "(a class library must be in QUELT_MANAGED_CLASS_LIBRARIES, cmake/Managed.cmake)")
    endif()

    if(AOT)
      _qm_aot(${dll})
    endif()
    return()
  endif()

  message(FATAL_ERROR "unknown managed build step '${QUELT_MANAGED_STEP}'")
endif()

# ---------------------------------------------------------------------------------------------
# Configure time
# ---------------------------------------------------------------------------------------------
option(QUELT_MANAGED_AOT "Compile the managed assemblies to full-AOT images (off: JIT development)" ON)
set(QUELT_MANAGED_CACHE_DIR "${CMAKE_SOURCE_DIR}/build/managed-cache" CACHE PATH
  "Class library AOT images shared by build folders (keyed by their inputs); empty for none")
set(QUELT_MONO_LIBRARY_DIR "/usr/lib/mono/4.5" CACHE PATH "Mono's class libraries")
set(QUELT_MANAGED_DIR ${CMAKE_BINARY_DIR}/Data/Managed)
# The class libraries scripts may use and every library they reference (System and System.Security
# reference System.Numerics, LINQ lives in System.Core). The build checks that the list is closed under
# references and fails naming a library that is missing from it: the runtime cannot load an
# ahead-of-time image whose references are absent.
set(QUELT_MANAGED_CLASS_LIBRARIES
  mscorlib System System.Core System.Xml System.Configuration System.Security Mono.Security System.Numerics)
set(QUELT_MANAGED_AOT_FLAGS --debug -O=-float32 --aot=full)

find_program(QUELT_MCS mcs)
find_program(QUELT_MONO mono)

add_custom_target(managed ALL)

set(QUELT_MANAGED_AVAILABLE OFF)
if(NOT QUELT_MCS OR NOT QUELT_MONO)
  message(WARNING "mcs or mono not found: the managed assemblies are not built")
else()
  set(QUELT_MANAGED_AVAILABLE ON)
endif()

set(_qm_script ${CMAKE_CURRENT_LIST_FILE})
set(_qm_tools ${CMAKE_BINARY_DIR}/managed-build)

# Writes a file only when its content changes, so steps depending on it rebuild only then.
function(_qm_write_if_changed path)
  # ARGV<n> rather than ARGN: the content may hold semicolons.
  set(content "")
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE 1 ${last})
    string(APPEND content "${ARGV${i}}")
  endforeach()
  file(WRITE ${path}.new "${content}")
  file(COPY_FILE ${path}.new ${path} ONLY_IF_DIFFERENT)
  file(REMOVE ${path}.new)
endfunction()

# The method-table checker used by every assembly step (runs under mono's JIT, never AOT).
set(_qm_check_source [=[
// Lists what the AOT padding depends on in a compiled assembly: its internal calls and how many
// methods at the end of the method table belong to the padding class (or classes nested in it), and
// the referenced assemblies that none of the search folders holds ("missing <name>").
// With --closure, checks that a folder's assemblies reference only assemblies of the folder.
using System;
using System.Collections.Generic;
using System.IO;
using System.Reflection;

static class QueltManagedCheck
{
    static bool Holds(string[] dirs, string name)
    {
        foreach (string d in dirs)
            if (File.Exists(Path.Combine(d, name + ".dll")))
                return true;
        return false;
    }

    // Prints "missing <name> (referenced by <assembly>)" for every reference outside the folder.
    static int Closure(string folder, string[] files)
    {
        int missing = 0;
        foreach (string file in files)
        {
            Assembly assembly = Assembly.ReflectionOnlyLoadFrom(Path.Combine(folder, file));
            foreach (AssemblyName reference in assembly.GetReferencedAssemblies())
            {
                if (Holds(new string[] { folder }, reference.Name))
                    continue;
                Console.WriteLine("missing " + reference.Name + " (referenced by " + file + ")");
                missing++;
            }
        }
        return missing == 0 ? 0 : 1;
    }

    static int Main(string[] args)
    {
        if (args.Length >= 2 && args[0] == "--closure")
        {
            string[] files = new string[args.Length - 2];
            Array.Copy(args, 2, files, 0, files.Length);
            return Closure(args[1], files);
        }
        if (args.Length < 2)
        {
            Console.Error.WriteLine("usage: QueltManagedCheck.exe <assembly> <padding class> [search dir...]\n" +
                                    "       QueltManagedCheck.exe --closure <folder> <assembly file>...");
            return 2;
        }
        string padding = args[1];
        string[] dirs = new string[args.Length - 2];
        Array.Copy(args, 2, dirs, 0, dirs.Length);
        AppDomain.CurrentDomain.AssemblyResolve += (sender, e) =>
        {
            string file = new AssemblyName(e.Name).Name + ".dll";
            foreach (string d in dirs)
            {
                string p = Path.Combine(d, file);
                if (File.Exists(p))
                    return Assembly.LoadFrom(p);
            }
            return null;
        };
        Assembly loaded = Assembly.LoadFile(Path.GetFullPath(args[0]));
        foreach (AssemblyName reference in loaded.GetReferencedAssemblies())
            if (!Holds(dirs, reference.Name))
                Console.WriteLine("missing " + reference.Name);
        Module module = loaded.ManifestModule;
        int icalls = 0;
        int tail = 0;
        int rows = 0;
        for (int row = 1; ; row++)
        {
            MethodBase m;
            try
            {
                m = module.ResolveMethod(0x06000000 | row);
            }
            catch (ArgumentOutOfRangeException)
            {
                break;
            }
            rows = row;
            string owner = m.DeclaringType == null ? "<Module>" : m.DeclaringType.FullName;
            if ((m.GetMethodImplementationFlags() & MethodImplAttributes.InternalCall) != 0)
                icalls++;
            bool isPadding = owner == padding || owner.StartsWith(padding + "+");
            if (!isPadding && tail > 0)
                Console.WriteLine("after padding: " + owner + "::" + m.Name);
            tail = isPadding ? tail + 1 : 0;
        }
        Console.WriteLine("methods " + rows);
        Console.WriteLine("icalls " + icalls);
        Console.WriteLine("tail " + tail);
        return 0;
    }
}
]=])

if(QUELT_MANAGED_AVAILABLE)
  file(MAKE_DIRECTORY ${_qm_tools} ${QUELT_MANAGED_DIR})
  _qm_write_if_changed(${_qm_tools}/QueltManagedCheck.cs "${_qm_check_source}")
  set(_qm_check_tool ${_qm_tools}/QueltManagedCheck.exe)
  add_custom_command(OUTPUT ${_qm_check_tool}
    COMMAND ${CMAKE_COMMAND} -E env --unset=MONO_PATH
            ${QUELT_MCS} -nologo -out:${_qm_check_tool} ${_qm_tools}/QueltManagedCheck.cs
    DEPENDS ${_qm_tools}/QueltManagedCheck.cs
    COMMENT "Building the managed method-table checker"
    VERBATIM)
  add_custom_target(managed_check_tool DEPENDS ${_qm_check_tool})

  # Copies (never links) of the class libraries, then their images.
  get_filename_component(_qm_mono_real ${QUELT_MONO} REALPATH)
  set(_qm_classlib_dlls)
  set(_qm_classlib_names)
  foreach(lib IN LISTS QUELT_MANAGED_CLASS_LIBRARIES)
    set(src ${QUELT_MONO_LIBRARY_DIR}/${lib}.dll)
    if(NOT EXISTS ${src})
      file(GLOB src /usr/lib/mono/gac/${lib}/*/${lib}.dll)
      list(SORT src)
      if(src)
        list(GET src -1 src)
      endif()
    endif()
    if(NOT src OR NOT EXISTS ${src})
      message(STATUS "Managed: class library ${lib} not found, not copied")
      continue()
    endif()
    get_filename_component(src ${src} REALPATH)
    add_custom_command(OUTPUT ${QUELT_MANAGED_DIR}/${lib}.dll
      COMMAND ${CMAKE_COMMAND} -E copy ${src} ${QUELT_MANAGED_DIR}/${lib}.dll
      DEPENDS ${src}
      COMMENT "Copying ${lib}.dll to Data/Managed"
      VERBATIM)
    list(APPEND _qm_classlib_dlls ${QUELT_MANAGED_DIR}/${lib}.dll)
    list(APPEND _qm_classlib_names ${lib})
  endforeach()
  set(QUELT_MANAGED_CLASS_LIBRARY_DLLS ${_qm_classlib_dlls})
  # Checked once the copies are there: every library they reference is among them.
  set(_qm_closure_stamp ${_qm_tools}/class-library-closure.txt)
  set(args ${_qm_tools}/closure.cmake)
  set(_qm_classlib_files)
  foreach(lib IN LISTS _qm_classlib_names)
    list(APPEND _qm_classlib_files ${lib}.dll)
  endforeach()
  _qm_write_if_changed(${args}
    "set(DIR [==[${QUELT_MANAGED_DIR}]==])\n"
    "set(FILES [==[${_qm_classlib_files}]==])\n"
    "set(MONO [==[${QUELT_MONO}]==])\n"
    "set(CHECK_TOOL [==[${_qm_check_tool}]==])\n"
    "set(STAMP [==[${_qm_closure_stamp}]==])\n")
  add_custom_command(OUTPUT ${_qm_closure_stamp}
    COMMAND ${CMAKE_COMMAND} -DQUELT_MANAGED_STEP=closure -DARGS_FILE=${args} -P ${_qm_script}
    DEPENDS ${_qm_classlib_dlls} ${_qm_check_tool} ${args} ${_qm_script}
    COMMENT "Checking that the class libraries reference only shipped libraries"
    VERBATIM)
  add_custom_target(managed_class_library_copies DEPENDS ${_qm_classlib_dlls} ${_qm_closure_stamp})
  add_dependencies(managed_class_library_copies managed_check_tool)

  set(_qm_classlib_outputs ${_qm_classlib_dlls})
  if(QUELT_MANAGED_AOT)
    foreach(lib IN LISTS _qm_classlib_names)
      set(args ${_qm_tools}/classlib-${lib}.cmake)
      _qm_write_if_changed(${args}
        "set(LIBRARY [==[${lib}]==])\n"
        "set(DIR [==[${QUELT_MANAGED_DIR}]==])\n"
        "set(ALL_DLLS [==[${_qm_classlib_dlls}]==])\n"
        "set(MONO [==[${QUELT_MONO}]==])\n"
        "set(MONO_REAL [==[${_qm_mono_real}]==])\n"
        "set(AOT_FLAGS [==[${QUELT_MANAGED_AOT_FLAGS}]==])\n"
        "set(SEARCH_DIRS [==[${QUELT_MANAGED_DIR}]==])\n"
        "set(CACHE_DIR [==[${QUELT_MANAGED_CACHE_DIR}]==])\n"
        "set(WORK_DIR [==[${_qm_tools}]==])\n")
      add_custom_command(OUTPUT ${QUELT_MANAGED_DIR}/${lib}.dll.so
        COMMAND ${CMAKE_COMMAND} -DQUELT_MANAGED_STEP=classlib -DARGS_FILE=${args} -P ${_qm_script}
        DEPENDS ${_qm_classlib_dlls} ${args} ${_qm_script} ${_qm_mono_real}
        COMMENT "AOT-compiling ${lib}.dll"
        VERBATIM)
      list(APPEND _qm_classlib_outputs ${QUELT_MANAGED_DIR}/${lib}.dll.so)
    endforeach()
  endif()
  add_custom_target(managed_class_libraries DEPENDS ${_qm_classlib_outputs})
  add_dependencies(managed_class_libraries managed_class_library_copies)
  add_dependencies(managed managed_class_libraries)
endif()

function(quelt_managed_assembly)
  cmake_parse_arguments(ARG "NO_AOT_PADDING" "NAME;OUTPUT_DIR" "SOURCES_DIR;SOURCES;REFERENCES" ${ARGN})
  if(NOT ARG_NAME)
    message(FATAL_ERROR "quelt_managed_assembly: NAME is required")
  endif()
  if(NOT QUELT_MANAGED_AVAILABLE)
    return()
  endif()
  set(name ${ARG_NAME})
  set(out_dir ${QUELT_MANAGED_DIR})
  if(ARG_OUTPUT_DIR)
    set(out_dir ${ARG_OUTPUT_DIR})
  endif()

  # Source order is the method-table order; file(GLOB) sorts, and the padding comes last.
  set(sources)
  foreach(dir IN LISTS ARG_SOURCES_DIR)
    get_filename_component(dir ${dir} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cs)
    list(APPEND sources ${found})
  endforeach()
  foreach(src IN LISTS ARG_SOURCES)
    get_filename_component(src ${src} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
    list(APPEND sources ${src})
  endforeach()
  if(NOT sources)
    message(STATUS "Managed: ${name} has no C# sources yet, skipped")
    return()
  endif()

  set(ref_args)
  set(ref_depends)
  set(search_dirs ${out_dir})
  foreach(ref IN LISTS ARG_REFERENCES)
    get_property(ref_dll GLOBAL PROPERTY QUELT_MANAGED_ASSEMBLY_${ref})
    if(ref_dll)
      list(APPEND ref_args -r:${ref_dll})
      list(APPEND ref_depends ${ref_dll})
      get_filename_component(ref_dir ${ref_dll} DIRECTORY)
      list(APPEND search_dirs ${ref_dir})
    else()
      list(APPEND ref_args -r:${ref}.dll)
    endif()
  endforeach()
  list(APPEND search_dirs ${QUELT_MANAGED_DIR})
  list(REMOVE_DUPLICATES search_dirs)

  set(work ${CMAKE_CURRENT_BINARY_DIR}/managed-${name})
  file(MAKE_DIRECTORY ${work} ${out_dir})
  set(padding TRUE)
  if(ARG_NO_AOT_PADDING)
    set(padding FALSE)
  endif()
  set(args ${work}/step.cmake)
  _qm_write_if_changed(${args}
    "set(NAME [==[${name}]==])\n"
    "set(SOURCES [==[${sources}]==])\n"
    "set(REFERENCE_ARGS [==[${ref_args}]==])\n"
    "set(OUTPUT_DIR [==[${out_dir}]==])\n"
    "set(SEARCH_DIRS [==[${search_dirs}]==])\n"
    "set(WORK_DIR [==[${work}]==])\n"
    "set(MCS [==[${QUELT_MCS}]==])\n"
    "set(MONO [==[${QUELT_MONO}]==])\n"
    "set(CHECK_TOOL [==[${_qm_check_tool}]==])\n"
    "set(AOT_FLAGS [==[${QUELT_MANAGED_AOT_FLAGS}]==])\n"
    "set(AOT ${QUELT_MANAGED_AOT})\n"
    "set(PADDING ${padding})\n")

  set(dll ${out_dir}/${name}.dll)
  set(outputs ${dll} ${dll}.mdb)
  if(QUELT_MANAGED_AOT)
    list(APPEND outputs ${dll}.so)
  endif()
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -DQUELT_MANAGED_STEP=assembly -DARGS_FILE=${args} -P ${_qm_script}
    DEPENDS ${sources} ${ref_depends} ${args} ${_qm_script} ${_qm_check_tool} ${QUELT_MANAGED_CLASS_LIBRARY_DLLS}
    COMMENT "Building managed assembly ${name}.dll"
    VERBATIM)
  # Outputs of other folders' custom commands need target-level ordering as well. The class
  # library images are not awaited: compiling against the copied metadata is enough.
  add_custom_target(managed_${name} ALL DEPENDS ${outputs})
  add_dependencies(managed_${name} managed_check_tool managed_class_library_copies)
  foreach(ref IN LISTS ARG_REFERENCES)
    if(TARGET managed_${ref})
      add_dependencies(managed_${name} managed_${ref})
    endif()
  endforeach()
  add_dependencies(managed managed_${name})
  set_property(GLOBAL PROPERTY QUELT_MANAGED_ASSEMBLY_${name} ${dll})
endfunction()

# The sanitizer options of every process that hosts the scripting runtime: the collector scans native
# stacks conservatively, so ASan's fake stacks would hide references from it, and the runtime's own
# allocations outlive the process by design.
set(QUELT_RUNTIME_ASAN_OPTIONS "detect_stack_use_after_return=0:detect_leaks=0")

# Registers a test program that hosts the runtime (run in the test's source folder), with those
# options under the sanitizers; SHARDS and COST as for quelt_add_gtest.
#   quelt_discover_runtime_tests(<target> [SHARDS <n>] [COST <seconds>])
function(quelt_discover_runtime_tests target)
  set(env)
  if(QUELT_SANITIZE)
    set(env ENVIRONMENT "ASAN_OPTIONS=${QUELT_RUNTIME_ASAN_OPTIONS}")
  endif()
  quelt_add_gtest(${target} ${ARGN} ${env})
endfunction()

# A test program of the calling folder's .cpp files that runs the folder's C# fixtures (Fixtures/,
# built as the assembly <assembly>) on the real runtime, with the engine started as the data builder
# starts it. The fixtures land beside links to the build's engine assemblies in a Managed folder of
# the test's own, as a player's Data has; the program finds it as QUELT_TEST_MANAGED_DIR. Nothing is
# made when the managed build is not available.
#   quelt_script_test(<target> ASSEMBLY <assembly>)
function(quelt_script_test target)
  cmake_parse_arguments(ARG "" "ASSEMBLY" "" ${ARGN})
  if(NOT QUELT_MANAGED_AVAILABLE OR NOT TARGET QueltMono OR NOT TARGET managed_QueltEngine)
    return()
  endif()
  include(${CMAKE_SOURCE_DIR}/tests/DataBuilderScripts/LinkEngineAssemblies.cmake)
  set(managed ${CMAKE_CURRENT_BINARY_DIR}/Data/Managed)
  quelt_link_engine_assemblies(${managed})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  quelt_managed_assembly(NAME ${ARG_ASSEMBLY} OUTPUT_DIR ${managed}
    SOURCES_DIR ${folder}/Fixtures REFERENCES QueltEngine)

  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE QueltDataBuilder GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE QUELT_TEST_MANAGED_DIR="${managed}")
  add_dependencies(${target} managed_class_libraries managed_QueltEngine managed_${ARG_ASSEMBLY})
  quelt_discover_runtime_tests(${target})
endfunction()
