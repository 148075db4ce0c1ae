/*
 * Keeps one process-wide table of scripting callbacks and answers the engine's questions through
 * it. Each wrapper in ScriptingHost tests its hook, and most test the object too, before calling,
 * so the engine gets a fixed fallback while no host is installed.
 */
#include "Runtime/BaseClasses/ScriptingHostHooks.h"
#include "Runtime/BaseClasses/BaseObject.h"

namespace
{
// Starts with null hooks, so the wrappers already answer with their fallbacks before
// SetScriptingHostHooks runs.
ScriptingHostHooks gScriptingHostHooks;
}

// Replaces the whole table: a hook left null in the new one becomes absent, even if the old table
// had it.
void SetScriptingHostHooks(const ScriptingHostHooks& hooks)
{
    gScriptingHostHooks = hooks;
}

const ScriptingHostHooks& GetScriptingHostHooks()
{
    return gScriptingHostHooks;
}

namespace ScriptingHost
{
int GetScriptValidity(Object* script)
{
    // A null script gets the same answer as an absent hook.
    if (script == nullptr || gScriptingHostHooks.getScriptValidity == nullptr)
        return kScriptNotCompiled;
    return gScriptingHostHooks.getScriptValidity(script);
}

bool IsEditorScript(Object* script)
{
    return script != nullptr && gScriptingHostHooks.isEditorScript != nullptr &&
           gScriptingHostHooks.isEditorScript(script);
}

bool ScriptHasClass(Object* script)
{
    return script != nullptr && gScriptingHostHooks.scriptHasClass != nullptr &&
           gScriptingHostHooks.scriptHasClass(script);
}

std::string GetScriptName(Object* script)
{
    // This test must come first, because the fallback below dereferences the script.
    if (script == nullptr)
        return std::string();
    if (gScriptingHostHooks.getScriptName == nullptr)
        return script->GetName();
    return gScriptingHostHooks.getScriptName(script);
}

Object* GetBehaviourScript(Object* behaviour)
{
    if (behaviour == nullptr || gScriptingHostHooks.getBehaviourScript == nullptr)
        return nullptr;
    return gScriptingHostHooks.getBehaviourScript(behaviour);
}

bool BehaviourHasInstance(Object* behaviour)
{
    return behaviour != nullptr && gScriptingHostHooks.behaviourHasInstance != nullptr &&
           gScriptingHostHooks.behaviourHasInstance(behaviour);
}

std::string GetScriptFullClassName(Object* behaviour)
{
    if (behaviour == nullptr || gScriptingHostHooks.getScriptFullClassName == nullptr)
        return std::string();
    return gScriptingHostHooks.getScriptFullClassName(behaviour);
}

bool IsValidScriptString(const char* text)
{
    // Only the hook is tested here; the text pointer is passed on as it is.
    if (gScriptingHostHooks.isValidScriptString == nullptr)
        return true;
    return gScriptingHostHooks.isValidScriptString(text);
}
} // namespace ScriptingHost
