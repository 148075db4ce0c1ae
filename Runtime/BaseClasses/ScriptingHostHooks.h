// Runtime/BaseClasses/ScriptingHostHooks.h
// What the engine core asks of the scripting host, as a table of hooks that the scripting host fills
// at start-up (SetScriptingHostHooks). The core never includes or links the script runtime; every
// hook may be left null, and each caller states what an absent hook means (no script runtime: no
// wrappers, every text is accepted, no script component has a script).
#pragma once
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Utilities/HookTable.h"
#include <string>

// Validity of a script asset (MonoScript), as the scripting host reports it.
enum MonoScriptValidity
{
    kScriptValid = 0,             // usable behaviour script
    kScriptNotCompiled = -1,      // not compiled yet
    kScriptClassNameMismatch = 4, // no class in the script matches its file name
    kScriptClassIsAbstract = 5    // the class is abstract or an interface
    // any other value: the class does not derive from the behaviour base class
};

struct ScriptingHostHooks
{
    // ---- garbage-collector handles of cached script wrappers ----
    // mono_gchandle_new(object, pinned)
    UInt32 (*gcHandleNew)(MonoObject* object, bool pinned) = nullptr;
    // mono_gchandle_new_weakref(object, trackResurrection)
    UInt32 (*gcHandleNewWeakRef)(MonoObject* object, bool trackResurrection) = nullptr;
    // mono_gchandle_get_target(handle)
    MonoObject* (*gcHandleGetTarget)(UInt32 handle) = nullptr;
    // mono_gchandle_free(handle)
    void (*gcHandleFree)(UInt32 handle) = nullptr;
    // Clears the native-object pointer that a wrapper caches, so the script side sees the engine
    // object as destroyed (or looks it up again by instance ID).
    void (*clearWrapperNativePointer)(MonoObject* wrapper) = nullptr;

    // ---- strings ----
    // True when the runtime accepts the text as a UTF-8 string (mono_string_new_wrapper is non-null).
    // Absent: every text is accepted.
    bool (*isValidScriptString)(const char* text) = nullptr;

    // ---- script assets (MonoScript) ----
    // The validity code of a script asset (MonoScriptValidity). Absent: kScriptNotCompiled.
    int (*getScriptValidity)(Object* script) = nullptr;
    // Whether the script is an editor script. Absent: false.
    bool (*isEditorScript)(Object* script) = nullptr;
    // Whether a managed class was found for the script. Absent: false.
    bool (*scriptHasClass)(Object* script) = nullptr;
    // The script's name. Absent: the object's name.
    std::string (*getScriptName)(Object* script) = nullptr;

    // ---- script components (MonoBehaviour) ----
    // The behaviour's script asset, or null. Absent: null.
    Object* (*getBehaviourScript)(Object* behaviour) = nullptr;
    // Whether the behaviour has a live managed instance. Absent: false.
    bool (*behaviourHasInstance)(Object* behaviour) = nullptr;
    // The namespace-qualified class name of the behaviour's script. Absent: empty.
    std::string (*getScriptFullClassName)(Object* behaviour) = nullptr;
};

// Installs the hooks (copied); the scripting host calls it once at start-up and again with a default
// table when it shuts down.
void SetScriptingHostHooks(const ScriptingHostHooks& hooks);
const ScriptingHostHooks& GetScriptingHostHooks();
// The table's entries: whether the player fills each, and what an absent one answers (HookTable.h).
#define QUELT_SCRIPTING_HOST_HOOK_ENTRIES(ENTRY, T)                                                          \
    ENTRY(T, gcHandleNew, Player, "handle 0 (the wrapper is not held)")                                      \
    ENTRY(T, gcHandleNewWeakRef, Player, "handle 0")                                                         \
    ENTRY(T, gcHandleGetTarget, Player, "null")                                                              \
    ENTRY(T, gcHandleFree, Player, "nothing")                                                                \
    ENTRY(T, clearWrapperNativePointer, Player, "nothing (the wrapper keeps its pointer)")                   \
    ENTRY(T, isValidScriptString, Player, "every text is accepted")                                          \
    ENTRY(T, getScriptValidity, Player, "kScriptNotCompiled")                                                \
    ENTRY(T, isEditorScript, Player, "false")                                                                \
    ENTRY(T, scriptHasClass, Player, "false")                                                                \
    ENTRY(T, getScriptName, Player, "the object's name")                                                     \
    ENTRY(T, getBehaviourScript, Player, "null")                                                             \
    ENTRY(T, behaviourHasInstance, Player, "false")                                                          \
    ENTRY(T, getScriptFullClassName, Player, "empty")
QUELT_HOOK_TABLE_COVERS(ScriptingHostHooks, QUELT_SCRIPTING_HOST_HOOK_ENTRIES);

// The core's null-safe entry points to the hooks.
namespace ScriptingHost
{
int GetScriptValidity(Object* script);
bool IsEditorScript(Object* script);
bool ScriptHasClass(Object* script);
std::string GetScriptName(Object* script);
Object* GetBehaviourScript(Object* behaviour);
bool BehaviourHasInstance(Object* behaviour);
std::string GetScriptFullClassName(Object* behaviour);
bool IsValidScriptString(const char* text);
} // namespace ScriptingHost
