#include "Libraries/RegisterMonoModules.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoRuntime.h"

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
    const char* jit = std::getenv("QUELT_MONO_JIT");
    gFullAot = !(jit && std::strcmp(jit, "1") == 0);
    if (gFullAot)
        mono_jit_set_aot_mode(MONO_AOT_MODE_FULL);
}

void RegisterAllInternalCalls()
{
    RegisterAllStrippedInternalCalls();
}
