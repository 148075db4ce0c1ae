// Runtime/Mono/MonoRuntime.h
// Bringing the embedded runtime up and down (main thread, once per process).
//
// RegisterMonoModules (Libraries/RegisterMonoModules.h) runs first and chooses the execution mode:
// full AOT, the player's mode, or the JIT for development when the environment sets QUELT_MONO_JIT=1
// (with -O=-float32, so floats evaluate like the -O=-float32 images). InitializeMonoFromMain then
// prints "Mono path[%d] = '%s'" per search directory, gives the runtime its directories (the first
// as assembly and configuration root, all of them joined with ':' as the assemblies path), starts
// file-and-line debug information, sets the legacy unhandled-exception policy (an exception no managed
// frame catches on a thread the runtime created ends that thread, not the process; Mono 6.8 takes it
// from configuration text), checks the core library and its image as AssemblyFileCheck.h does (a
// problem is printed and answers false: the runtime would abort on them), creates the one root domain
// "Quelt Root Domain" ("v2.0.50727": the runtime uses its 4.x profile; its two-line notice of that is
// kept off the console, the rest of its plain output passes), marks the
// calling thread as the runtime's main thread, fills the engine core's scripting hooks and registers
// every internal call. It answers false when the domain cannot be created; nothing after that step
// happens then. From then on a fatal runtime error (an image the runtime cannot load, for one) ends the
// process with status 1 and a line with the runtime's message, not an abort.
//
// Debian's Mono 6.8 lacks these switches of the original start-up, so they are not set: the security
// and verifier modes, the socket-security check, and the shutdown calls mono_threads_set_shutting_down,
// mono_thread_pool_cleanup and mono_thread_suspend_all_other_threads. CleanupMono removes the log
// preprocessor, marks the runtime as shutting down and ends it with mono_jit_cleanup.
#pragma once
#include <string>
#include <vector>

bool InitializeMonoFromMain(const std::vector<std::string>& monoPaths, const std::string& monoConfigPath,
                            int argc, const char** argv);
void CleanupMono();
// Installs the platform-code callback (the security modes themselves are off and have no switch).
void SetSecurityMode();
// 1 when the assembly's directory (path without its last component, separators as '/') is one of
// the search directories, else 0; prints which it is.
int isPlatformCodeCallback(const char* imageName);
bool IsPlatformPath(const std::string& path);
// True after a successful InitializeMonoFromMain until CleanupMono. The core library in the search
// folders (kCoreLibraryName) passed its check then: while the runtime runs, the checks of other
// assemblies take that reference as usable instead of reading it again.
bool IsMonoRunning();
constexpr const char kCoreLibraryName[] = "mscorlib";
// Whether RegisterMonoModules chose full AOT.
bool IsMonoFullAot();

extern std::vector<std::string> gMonoPaths;
extern std::string gQueltEngineDLL;
