// bench/Support/BenchPlayer.h
// The set-up of the benchmarks that run the whole player in process (the game's bundle, the stock
// scripts' scene): the headless shell at a size, the preferences in a folder of the run's own and the
// software GL driver, and static managed methods found by description and run.
#pragma once
#include "Classes/EAGLView.h"
#include "Classes/ShellGlobals.h"
#include "PlatformDependent/iPhonePlayer/QueltPlayer.h"

#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/object.h>

#include <cstdlib>
#include <filesystem>

// What QueltInitApplication needs first: the preferences under `dataHome`, llvmpipe unless the
// environment names a driver, a headless shell of the given size and the player's entry points.
inline void PrepareBenchPlayer(const std::filesystem::path& dataHome, int width, int height,
                               const char* title)
{
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    (void)&gGlobals; // keeps the shell's process-wide services linked

    ShellConfig config;
    config.windowMode = GLESWindow::kHeadless;
    config.viewWidth = width;
    config.viewHeight = height;
    config.title = title;
    SetShellConfig(config);
    InstallQueltPlayerEntryPoints();
}

// The method of `klass` that `description` names ("Namespace.Class:Method(int)"), or null.
inline MonoMethod* FindManagedMethod(MonoClass* klass, const char* description)
{
    if (klass == nullptr)
        return nullptr;
    MonoMethodDesc* desc = mono_method_desc_new(description, true);
    MonoMethod* method = mono_method_desc_search_in_class(desc, klass);
    mono_method_desc_free(desc);
    return method;
}

// Runs a static managed method; false when it threw.
inline bool InvokeStatic(MonoMethod* method, void** args, MonoObject** result = nullptr)
{
    MonoObject* exception = nullptr;
    MonoObject* answer = mono_runtime_invoke(method, nullptr, args, &exception);
    if (result != nullptr)
        *result = answer;
    return exception == nullptr;
}
