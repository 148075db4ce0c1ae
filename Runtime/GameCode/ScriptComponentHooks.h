// Runtime/GameCode/ScriptComponentHooks.h
// What adding, removing, finding and destroying components ask of the scripting host about script
// components (MonoBehaviour) and their script classes, as a table of hooks that the
// scripting host fills at start-up. The core never includes or links the script runtime; every hook
// may be left null, and the entry points below say what an absent hook answers (in short: no
// runtime, no managed classes and no scripts to find).
//
// The script asset of a script component, its validity, name and editor flag are read through
// ScriptingHostHooks.h.
#pragma once
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Utilities/HookTable.h"
#include <string>
#include <vector>

// The script runtime's class type; the same declaration as the runtime's own.
typedef struct _MonoClass MonoClass;

namespace Quelt
{
class Component;
}

struct ScriptComponentHooks
{
    // The runtime script (MonoScript asset) of that class name, or null.
    Object* (*findRuntimeScriptByName)(const char* name) = nullptr;
    // The runtime script whose class is `klass`, or null.
    Object* (*findRuntimeScriptByClass)(MonoClass* klass) = nullptr;
    // The managed class that stands for an engine class, or null.
    MonoClass* (*classIDToMonoClass)(int classID) = nullptr;
    // The managed class of a script asset, or null when none was found.
    MonoClass* (*getScriptClass)(Object* script) = nullptr;
    // Whether the script asset's class is an interface.
    bool (*isScriptClassInterface)(Object* script) = nullptr;
    // True when `klass` derives from `base` or implements it (equality is tested by the caller).
    bool (*isSubclassOf)(MonoClass* klass, MonoClass* base) = nullptr;
    std::string (*getClassNamespace)(MonoClass* klass) = nullptr;
    std::string (*getClassName)(MonoClass* klass) = nullptr;
    // The component types a script class declares as required, in declaration order; entries may be
    // null (empty slots).
    std::vector<MonoClass*> (*getRequiredComponents)(MonoClass* scriptClass) = nullptr;
    // Gives a freshly produced script component its script (no managed instance yet).
    void (*setBehaviourScript)(Object* behaviour, Object* script) = nullptr;
    // The class of the script component's live managed instance, or null when it has none.
    MonoClass* (*getBehaviourInstanceClass)(Object* behaviour) = nullptr;
    // Whether the script component's own destruction has begun (its destroy-time callbacks ran).
    bool (*isBehaviourDestructionBegun)(Object* behaviour) = nullptr;
};

// Installs the hooks (copied); called again with a default table when the scripting host shuts down.
void SetScriptComponentHooks(const ScriptComponentHooks& hooks);
const ScriptComponentHooks& GetScriptComponentHooks();
// The table's entries: whether the player fills each, and what an absent one answers (HookTable.h).
#define QUELT_SCRIPT_COMPONENT_HOOK_ENTRIES(ENTRY, T)                                                        \
    ENTRY(T, findRuntimeScriptByName, Player, "null")                                                        \
    ENTRY(T, findRuntimeScriptByClass, Player, "null")                                                       \
    ENTRY(T, classIDToMonoClass, Player, "null")                                                             \
    ENTRY(T, getScriptClass, Player, "null")                                                                 \
    ENTRY(T, isScriptClassInterface, Player, "false")                                                        \
    ENTRY(T, isSubclassOf, Player, "false (only equal classes match)")                                       \
    ENTRY(T, getClassNamespace, Player, "empty")                                                             \
    ENTRY(T, getClassName, Player, "empty")                                                                  \
    ENTRY(T, getRequiredComponents, Player, "none")                                                          \
    ENTRY(T, setBehaviourScript, Player, "nothing")                                                          \
    ENTRY(T, getBehaviourInstanceClass, Player, "null")                                                      \
    ENTRY(T, isBehaviourDestructionBegun, Player, "false")
QUELT_HOOK_TABLE_COVERS(ScriptComponentHooks, QUELT_SCRIPT_COMPONENT_HOOK_ENTRIES);

namespace ScriptComponents
{
// True for MonoBehaviour components (or derived).
bool IsScriptComponent(const Object& object);
Object* FindRuntimeScript(const char* name); // absent: null
Object* FindRuntimeScript(MonoClass* klass); // absent: null
MonoClass* ClassIDToMonoClass(int classID);  // absent: null
MonoClass* GetScriptClass(Object* script);   // null script or absent: null
bool IsScriptClassInterface(Object* script); // absent: false
// Equal, or derived / implementing by the hook; false when either is null.
bool IsSameOrSubclass(MonoClass* klass, MonoClass* base);
std::string GetClassNamespace(MonoClass* klass);                       // absent: empty
std::string GetClassName(MonoClass* klass);                            // absent: empty
std::vector<MonoClass*> GetRequiredComponents(MonoClass* scriptClass); // absent or null class: none
void SetBehaviourScript(Object* behaviour, Object* script);            // absent: nothing
MonoClass* GetBehaviourInstanceClass(Object* behaviour);               // absent: null
bool IsBehaviourDestructionBegun(Object* behaviour);                   // absent: false
// The script class of a script component (the class of its script), or null.
MonoClass* GetBehaviourScriptClass(Object* behaviour);
} // namespace ScriptComponents
