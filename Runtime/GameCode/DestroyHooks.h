// Runtime/GameCode/DestroyHooks.h
// What immediate destruction (DestroyObjectHighLevel) asks of the areas above the core before it
// destroys: an area walking objects that a script may destroy from inside the walk takes the
// destruction over and performs it when the walk ends. The animation area fills the table at start-up;
// the hook may be left null, and then every destruction happens at once. Main thread only.
#pragma once
#include "Runtime/Utilities/HookTable.h"

class Object;

struct DestroyHooks
{
    // True when the destruction of `object` was taken over (it is performed later, with `force`).
    bool (*deferImmediateDestroy)(Object& object, bool force) = nullptr;
};

// Installs the hooks (copied); a later area sets only its own entries (get, change, set).
void SetDestroyHooks(const DestroyHooks& hooks);
const DestroyHooks& GetDestroyHooks();
// The table's entries: whether the player fills each, and what an absent one answers (HookTable.h).
#define QUELT_DESTROY_HOOK_ENTRIES(ENTRY, T)                                                                 \
    ENTRY(T, deferImmediateDestroy, Player, "false (destroyed at once)")
QUELT_HOOK_TABLE_COVERS(DestroyHooks, QUELT_DESTROY_HOOK_ENTRIES);

namespace DestroyServices
{
bool DeferImmediateDestroy(Object& object, bool force); // absent: false (destroyed at once)
} // namespace DestroyServices
