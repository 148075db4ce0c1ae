#include "Libraries/RegisterMonoModules.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingApiHooks.h"

#include <cstdlib>
#include <cstring>

namespace
{
bool gFullAot = true;
bool gModeChosen = false;
} // namespace

bool IsMonoFullAot()
{
    return gFullAot;
}

void RegisterMonoModules()
{
    if (gModeChosen)
        return;
    gModeChosen = true;
    // Debian's runtime aborts ("Cannot transition thread ... from STATE_BLOCKING") under its default
    // hybrid suspend when a collection meets a thread inside a native call; classic signal-based
    // suspension has no such states. Read when the runtime initialises; a value the user set wins.
    setenv("MONO_THREADS_SUSPEND", "preemptive", 0);
    const char* jit = std::getenv("QUELT_MONO_JIT");
    gFullAot = !(jit && std::strcmp(jit, "1") == 0);
    if (gFullAot)
        mono_jit_set_aot_mode(MONO_AOT_MODE_FULL);
}

void RegisterAllInternalCalls()
{
    ScriptingApi::RegisterInternalCalls();
}
