#include "Runtime/Mono/MonoRuntime.h"
#include "Libraries/RegisterMonoModules.h"
#include "Runtime/Mono/AssemblyFileCheck.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptCallDispatch.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::vector<std::string> gMonoPaths;
std::string gQueltEngineDLL;

namespace
{
bool gMonoRunning = false;

// The runtime's messages. A fatal one (an ahead-of-time image that does not load, a damaged assembly the
// checks before loading could not see) would abort the process; it ends it with status 1 and the
// runtime's message instead, without running exit handlers over a runtime in an unknown state.
void RuntimeLogHandler(const char* domain, const char* level, const char* message, mono_bool fatal, void*)
{
    if (!fatal)
    {
        std::fprintf(stderr, "%s%s%s: %s\n", domain ? domain : "", domain ? "-" : "", level ? level : "",
                     message ? message : "");
        return;
    }
    printf_console("The scripting runtime stopped the player: %s\n", message ? message : "(no message)");
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

// The runtime's plain output (its g_print). The root domain asks for "v2.0.50727", which Debian's
// runtime lacks: it says so in two lines and uses its 4.x profile. The player's console is not to carry
// that notice, so those two lines are left out; everything else the runtime prints goes on as it was.
void RuntimePrintHandler(const char* text, mono_bool)
{
    static const char* const kVersionNotice[] = {"WARNING: The requested runtime version ",
                                                 "Using default runtime: "};
    for (const char* notice : kVersionNotice)
        if (std::strncmp(text, notice, std::strlen(notice)) == 0)
            return;
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// The first problem of the core library that the runtime will load from the search folders, or empty.
std::string CheckCoreLibrary(const std::vector<std::string>& monoPaths)
{
    for (const std::string& folder : monoPaths)
    {
        const std::string path = AppendPathName(folder, std::string(kCoreLibraryName) + ".dll");
        if (!IsFileCreated(path))
            continue;
        AssemblyFileBytes bytes;
        if (!bytes.Read(path))
            return "The core library " + path + " cannot be read";
        // Read from disk, the runtime looks for the image beside the file a link resolves to.
        char resolved[PATH_MAX];
        const std::string loaded = realpath(path.c_str(), resolved) ? std::string(resolved) : path;
        return AssemblyFileCheck(monoPaths, IsMonoFullAot()).Check(loaded, bytes.Data(), bytes.Size());
    }
    return "The core library " + std::string(kCoreLibraryName) + ".dll is missing from " + monoPaths[0];
}
} // namespace

bool IsMonoRunning()
{
    return gMonoRunning;
}

bool IsPlatformPath(const std::string& path)
{
    return std::find(gMonoPaths.begin(), gMonoPaths.end(), path) != gMonoPaths.end();
}

int isPlatformCodeCallback(const char* imageName)
{
    std::string path = ConvertSeparatorsToQuelt(imageName ? imageName : "");
    const bool platform = IsPlatformPath(DeleteLastPathNameComponent(path));
    if (platform)
        printf_console("Platform assembly: %s (this message is harmless)\n", imageName);
    else
        printf_console("Non platform assembly: %s (this message is harmless)\n", imageName);
    return platform ? 1 : 0;
}

void SetSecurityMode()
{
    mono_security_set_core_clr_platform_callback(&isPlatformCodeCallback);
}

bool InitializeMonoFromMain(const std::vector<std::string>& monoPaths, const std::string& monoConfigPath, int,
                            const char**)
{
    if (monoPaths.empty())
        return false;
    for (size_t i = 0; i < monoPaths.size(); ++i)
        printf_console("Mono path[%d] = '%s'\n", static_cast<int>(i), monoPaths[i].c_str());
    mono_set_dirs(monoPaths[0].c_str(), monoConfigPath.c_str());
    std::string joined;
    for (size_t i = 0; i < monoPaths.size(); ++i)
        joined += (i ? ":" : "") + monoPaths[i];
    mono_set_assemblies_path(joined.c_str());
    gMonoPaths = monoPaths;
    gQueltEngineDLL = AppendPathName(monoPaths[0], "QueltEngine.dll");

    // The JIT evaluates floats in double precision like the -O=-float32 images; the AOT images carry
    // their own flags.
    // (mono_set_defaults is not in 6.8's public headers; the JIT's options take the same switch.)
    if (!IsMonoFullAot())
    {
        char option[] = "-O=-float32";
        char* options[] = {option};
        mono_jit_parse_options(1, options);
    }
    // File and line in stack traces (the assemblies carry .mdb files).
    mono_debug_init(MONO_DEBUG_FORMAT_MONO);
    mono_config_parse(nullptr);
    // The legacy unhandled-exception policy: an exception that no managed frame catches on a thread the
    // runtime created ends that thread, not the process. Mono 6.8 has no call for it; its configuration
    // reader sets it.
    mono_config_parse_memory("<configuration><runtime><legacyUnhandledExceptionPolicy enabled=\"1\"/>"
                             "</runtime></configuration>");
    // The class library reaches culture data, files and sockets through the runtime's native shim.
    // The system configuration that names it is not read (the configuration folder is the data
    // folder), so map it here to the system's copy, found by the dynamic loader.
    for (const char* shim : {"System.Native", "System.Net.Security.Native"})
        mono_dllmap_insert(nullptr, shim, nullptr, "libmono-native.so.0", nullptr);

    // The runtime loads the core library (and under full AOT its image) while it starts, and aborts when
    // it cannot: check them first.
    const std::string problem = CheckCoreLibrary(monoPaths);
    if (!problem.empty())
    {
        printf_console("%s\n", problem.c_str());
        return false;
    }

    mono_trace_set_print_handler(&RuntimePrintHandler);
    // On a crash in native code the runtime would otherwise fork a debugger from its signal handler:
    // after a crash inside malloc that fork waits for the allocator's lock for ever (the player hung
    // until killed), and its report files land in the working folder. Without it the runtime prints
    // the native stack and the process ends. A MONO_DEBUG of the user's own is kept.
    setenv("MONO_DEBUG", "no-gdb-backtrace", 0);
    MonoDomain* domain = mono_jit_init_version("Quelt Root Domain", "v2.0.50727");
    if (domain == nullptr)
        return false;
    mono_thread_set_main(mono_thread_current());
    mono_trace_set_log_handler(&RuntimeLogHandler, nullptr);
    InstallScriptingHostHooks();
    RegisterAllInternalCalls();
    gMonoRunning = true;
    return true;
}

void CleanupMono()
{
    RegisterLogPreprocessor(nullptr);
    RegisterLogCallback(nullptr, false);
    if (!gMonoRunning)
        return;
    gMonoRunning = false;
    ScriptCallDispatch::Uninstall();
    mono_runtime_set_shutting_down();
    mono_jit_cleanup(mono_get_root_domain());
    ResetScriptingHostHooks();
}
