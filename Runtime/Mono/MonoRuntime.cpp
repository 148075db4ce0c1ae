#include "Runtime/Mono/MonoRuntime.h"
#include "Libraries/RegisterMonoModules.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <algorithm>

std::vector<std::string> gMonoPaths;
std::string gQueltEngineDLL;

namespace
{
bool gMonoRunning = false;
}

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
    // The class library reaches culture data, files and sockets through the runtime's native shim.
    // The system configuration that names it is not read (the configuration folder is the data
    // folder), so map it here to the system's copy, found by the dynamic loader.
    for (const char* shim : {"System.Native", "System.Net.Security.Native"})
        mono_dllmap_insert(nullptr, shim, nullptr, "libmono-native.so.0", nullptr);

    MonoDomain* domain = mono_jit_init_version("Quelt Root Domain", "v2.0.50727");
    if (domain == nullptr)
        return false;
    mono_thread_set_main(mono_thread_current());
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
    mono_runtime_set_shutting_down();
    mono_jit_cleanup(mono_get_root_domain());
    ResetScriptingHostHooks();
}
