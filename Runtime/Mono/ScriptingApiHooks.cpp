/*
 * Keeps one process-wide table of function pointers and sends the host's calls through it, testing
 * each pointer first, so a call made before the table is set does nothing or answers null.
 */
#include "Runtime/Mono/ScriptingApiHooks.h"

namespace
{
ScriptingApiHooks gScriptingApiHooks;
}

void SetScriptingApiHooks(const ScriptingApiHooks& hooks)
{
    gScriptingApiHooks = hooks;
}

const ScriptingApiHooks& GetScriptingApiHooks()
{
    return gScriptingApiHooks;
}

namespace ScriptingApi
{
void RegisterInternalCalls()
{
    if (gScriptingApiHooks.registerInternalCalls != nullptr)
        gScriptingApiHooks.registerInternalCalls();
}

MonoObject* ConvertCollision(const Collision& collision)
{
    return gScriptingApiHooks.convertCollision != nullptr ? gScriptingApiHooks.convertCollision(collision)
                                                          : nullptr;
}
} // namespace ScriptingApi
