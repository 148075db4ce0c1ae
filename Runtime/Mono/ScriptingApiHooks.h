// Runtime/Mono/ScriptingApiHooks.h
// What the scripting host asks of the scripting API library (Runtime/Export/Generated), which sits
// above every area and so above the host: a table of hooks that the API's installer
// (InstallScriptingApiHooks) fills and the player's and the data builder's start-up call before the
// runtime starts. Every hook may be left null; each entry point says what an absent hook means.
#pragma once
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/HookTable.h"

struct Collision;

struct ScriptingApiHooks
{
    // Registers every internal call with the runtime (the generated registration).
    void (*registerInternalCalls)() = nullptr;
    // The managed Collision of a collision record, seen from the side it is delivered to.
    MonoObject* (*convertCollision)(const Collision& collision) = nullptr;
};

// Installs the hooks (copied).
void SetScriptingApiHooks(const ScriptingApiHooks& hooks);
const ScriptingApiHooks& GetScriptingApiHooks();
// The table's entries: whether the player fills each, and what an absent one answers (HookTable.h).
#define QUELT_SCRIPTING_API_HOOK_ENTRIES(ENTRY, T)                                                           \
    ENTRY(T, registerInternalCalls, Player,                                                                  \
          "no internal call is registered (a script calling one gets the runtime's missing-method error)")   \
    ENTRY(T, convertCollision, Player, "null (the message's parameter is null)")
QUELT_HOOK_TABLE_COVERS(ScriptingApiHooks, QUELT_SCRIPTING_API_HOOK_ENTRIES);

// The host's null-safe entry points to the hooks.
namespace ScriptingApi
{
// Absent: no internal call is registered (a script calling one gets the runtime's missing-method error).
void RegisterInternalCalls();
// Absent: null (the message's parameter is null).
MonoObject* ConvertCollision(const Collision& collision);
} // namespace ScriptingApi
