/*
 * Answers the engine's questions about scripts and their classes by forwarding them to one
 * installed table of hooks. Most entry points check both their pointer argument and the hook, and
 * answer null, false or an empty value when either is missing, so callers can chain them without
 * checks in between. Only the script component test needs no hook.
 */
#include "Runtime/GameCode/ScriptComponentHooks.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ScriptingHostHooks.h"

namespace
{
ScriptComponentHooks gScriptComponentHooks;
}

void SetScriptComponentHooks(const ScriptComponentHooks& hooks)
{
    gScriptComponentHooks = hooks;
}

const ScriptComponentHooks& GetScriptComponentHooks()
{
    return gScriptComponentHooks;
}

namespace ScriptComponents
{
bool IsScriptComponent(const Object& object)
{
    // Decided by the engine's own class hierarchy, so it works before the table is installed.
    return object.IsDerivedFrom(ClassID(MonoBehaviour));
}

Object* FindRuntimeScript(const char* name)
{
    if (name == nullptr || gScriptComponentHooks.findRuntimeScriptByName == nullptr)
        return nullptr;
    return gScriptComponentHooks.findRuntimeScriptByName(name);
}

Object* FindRuntimeScript(MonoClass* klass)
{
    if (klass == nullptr || gScriptComponentHooks.findRuntimeScriptByClass == nullptr)
        return nullptr;
    return gScriptComponentHooks.findRuntimeScriptByClass(klass);
}

MonoClass* ClassIDToMonoClass(int classID)
{
    if (gScriptComponentHooks.classIDToMonoClass == nullptr)
        return nullptr;
    return gScriptComponentHooks.classIDToMonoClass(classID);
}

MonoClass* GetScriptClass(Object* script)
{
    if (script == nullptr || gScriptComponentHooks.getScriptClass == nullptr)
        return nullptr;
    return gScriptComponentHooks.getScriptClass(script);
}

bool IsScriptClassInterface(Object* script)
{
    if (script == nullptr || gScriptComponentHooks.isScriptClassInterface == nullptr)
        return false;
    return gScriptComponentHooks.isScriptClassInterface(script);
}

bool IsSameOrSubclass(MonoClass* klass, MonoClass* base)
{
    // Comes before the equality test, so two null classes don't count as the same class.
    if (klass == nullptr || base == nullptr)
        return false;
    // Identical classes are settled here without the hook; with no hook installed, a real subclass
    // is answered with false.
    if (klass == base)
        return true;
    return gScriptComponentHooks.isSubclassOf != nullptr && gScriptComponentHooks.isSubclassOf(klass, base);
}

std::string GetClassNamespace(MonoClass* klass)
{
    if (klass == nullptr || gScriptComponentHooks.getClassNamespace == nullptr)
        return std::string();
    return gScriptComponentHooks.getClassNamespace(klass);
}

std::string GetClassName(MonoClass* klass)
{
    if (klass == nullptr || gScriptComponentHooks.getClassName == nullptr)
        return std::string();
    return gScriptComponentHooks.getClassName(klass);
}

std::vector<MonoClass*> GetRequiredComponents(MonoClass* scriptClass)
{
    // An empty list can therefore mean no requirements, no class or no hook.
    if (scriptClass == nullptr || gScriptComponentHooks.getRequiredComponents == nullptr)
        return {};
    return gScriptComponentHooks.getRequiredComponents(scriptClass);
}

void SetBehaviourScript(Object* behaviour, Object* script)
{
    // Only the behaviour is required; a null script goes through to the hook.
    if (behaviour != nullptr && gScriptComponentHooks.setBehaviourScript != nullptr)
        gScriptComponentHooks.setBehaviourScript(behaviour, script);
}

MonoClass* GetBehaviourInstanceClass(Object* behaviour)
{
    // Asks about the class of the behaviour's instance, whereas GetBehaviourScriptClass goes by
    // the script assigned to it.
    if (behaviour == nullptr || gScriptComponentHooks.getBehaviourInstanceClass == nullptr)
        return nullptr;
    return gScriptComponentHooks.getBehaviourInstanceClass(behaviour);
}

bool IsBehaviourDestructionBegun(Object* behaviour)
{
    if (behaviour == nullptr || gScriptComponentHooks.isBehaviourDestructionBegun == nullptr)
        return false;
    return gScriptComponentHooks.isBehaviourDestructionBegun(behaviour);
}

MonoClass* GetBehaviourScriptClass(Object* behaviour)
{
    // Takes two steps, behaviour to script and script to class. A behaviour without a script gives
    // null, because GetScriptClass accepts a null script.
    return GetScriptClass(ScriptingHost::GetBehaviourScript(behaviour));
}
} // namespace ScriptComponents
