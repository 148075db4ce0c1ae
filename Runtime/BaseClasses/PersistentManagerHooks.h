// Runtime/BaseClasses/PersistentManagerHooks.h
// What references need of the persistent manager, as hooks that the persistent manager fills when it
// exists (SetPersistentManagerHooks). Until then, or for any hook left null, no object can be loaded
// from a file: positive IDs that are not live resolve to null, nothing is "available", and
// unpersisting does nothing.
#pragma once
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Utilities/HookTable.h"

// The pair under which a reference is written in a serialized file.
struct LocalSerializedObjectIdentifier
{
    SInt32 localSerializedFileIndex = 0;
    SInt32 localIdentifierInFile = 0;
};

// Unpersist modes of MakeObjectUnpersistent.
enum UnpersistMode
{
    kDontDestroyFromFile = 0, // the file keeps the object
    kDestroyFromFile = 1      // the object is also forgotten in its file
};

struct PersistentManagerHooks
{
    // Loads the object of a positive ID from its file on demand (main thread); null when it cannot.
    Object* (*readObject)(int instanceID) = nullptr;
    // The same from a non-main thread (the loading thread).
    Object* (*readObjectThreaded)(int instanceID) = nullptr;
    // Whether the object of the ID could be loaded from a file.
    bool (*isObjectAvailable)(int instanceID) = nullptr;
    // Detaches the object from its file (UnpersistMode).
    void (*makeObjectUnpersistent)(int instanceID, UnpersistMode mode) = nullptr;
    // Conversions for the file being read or written.
    void (*localSerializedObjectIdentifierToInstanceID)(const LocalSerializedObjectIdentifier& identifier,
                                                        SInt32& instanceID) = nullptr;
    void (*instanceIDToLocalSerializedObjectIdentifier)(
        SInt32 instanceID, LocalSerializedObjectIdentifier& identifier) = nullptr;
};

// Installs the hooks (copied).
void SetPersistentManagerHooks(const PersistentManagerHooks& hooks);
const PersistentManagerHooks& GetPersistentManagerHooks();
// The table's entries: whether the player fills each, and what an absent one answers (HookTable.h).
#define QUELT_PERSISTENT_MANAGER_HOOK_ENTRIES(ENTRY, T)                                                      \
    ENTRY(T, readObject, Player,                                                                             \
          "null: an ID that is not live resolves to null (nothing loads from a file)")                       \
    ENTRY(T, readObjectThreaded, Player, "null: the loading thread loads nothing from a file")               \
    ENTRY(T, isObjectAvailable, Player, "false")                                                             \
    ENTRY(T, makeObjectUnpersistent, Player, "nothing (the file keeps the object)")                          \
    ENTRY(T, localSerializedObjectIdentifierToInstanceID, Player, "instance ID 0")                           \
    ENTRY(T, instanceIDToLocalSerializedObjectIdentifier, Player, "the empty identifier (0, 0)")
QUELT_HOOK_TABLE_COVERS(PersistentManagerHooks, QUELT_PERSISTENT_MANAGER_HOOK_ENTRIES);
