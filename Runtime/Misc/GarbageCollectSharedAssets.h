// Runtime/Misc/GarbageCollectSharedAssets.h
// The unused-asset collection: finds every object that nothing reaches any more from the scene, the
// game managers, the objects marked to be kept (hide-flag value 4), the asset bundles or live script
// objects, unloads it, then closes the serialized files opened from disk. It runs after a level was
// loaded in place of another and when a script asks for it.
//
// Marking uses the temporary flags of each object (flag-word bits 5-12; kReachedMark, kProcessedMark,
// kScriptInstanceLostMark below), cleared at the start of every collection and kept afterwards.
// References are followed through each object's RemapPPtrTransfer with an explicit stack; only live
// objects are followed, nothing is loaded for marking.
//
// Script side: the collection weakens the handles of the cached script wrappers of every candidate,
// runs a full managed collection, and restores the handles; an object whose wrapper survived counts as
// referenced by scripts. The managed collection and the script-component operations go through the
// hooks below, which the scripting host fills (absent hooks: no managed collection, nothing rebuilt,
// unused scriptable objects are deleted).
//
// Prints "\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n" to the
// console. The only logged message is "Marking game object for unloading BUG" (an inconsistency; the
// game object stays alive).
//
// Main thread only. Locks: the persistent manager's main mutex, then the object-creation lock, are held
// from the unloading of game objects to the closing of the streams, so the loading thread can neither
// register objects in between nor deadlock against the collection (it takes them in the same order).
// Callers make sure no preload operation is reading meanwhile.
#pragma once
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"

#include "Runtime/Utilities/HookTable.h"
#include <vector>

class Object;

// What the collection asks of the scripting host.
struct GarbageCollectionScriptHooks
{
    // A full collection of the managed heap's highest generation (mono_gc_collect with
    // mono_gc_max_generation). Absent: no managed collection runs, so every wrapper survives.
    void (*collectManagedGarbage)() = nullptr;
    // Gives a script component whose managed instance was collected a new one
    // (MonoBehaviour::RebuildMonoInstance). Absent: nothing.
    void (*rebuildBehaviourInstance)(Object* behaviour) = nullptr;
    // Whether an unused scriptable object (a script component without game object) may be deleted
    // (MonoBehaviour::WillUnloadScriptableObject). Absent: true.
    bool (*willUnloadScriptableObject)(Object* behaviour) = nullptr;
};

// Installs the hooks (copied); the player fills them at start-up from the scripting host.
void SetGarbageCollectionScriptHooks(const GarbageCollectionScriptHooks& hooks);
const GarbageCollectionScriptHooks& GetGarbageCollectionScriptHooks();
// The table's entries: whether the player fills each, and what an absent one answers (HookTable.h).
#define QUELT_GARBAGE_COLLECTION_SCRIPT_HOOK_ENTRIES(ENTRY, T)                                               \
    ENTRY(T, collectManagedGarbage, Player, "nothing (every wrapper survives)")                              \
    ENTRY(T, rebuildBehaviourInstance, Player, "nothing")                                                    \
    ENTRY(T, willUnloadScriptableObject, Player, "true")
QUELT_HOOK_TABLE_COVERS(GarbageCollectionScriptHooks, QUELT_GARBAGE_COLLECTION_SCRIPT_HOOK_ENTRIES);

// The null-safe entry points; each line says what an absent hook answers.
namespace GarbageCollectionServices
{
void CollectManagedGarbage();                       // absent: nothing (every wrapper survives)
void RebuildBehaviourInstance(Object& behaviour);   // absent: nothing
bool WillUnloadScriptableObject(Object& behaviour); // absent: true
} // namespace GarbageCollectionServices

// The marks, as bits of Object's temporary flags.
enum GarbageCollectionMarks
{
    kReachedMark = 1 << 0,           // queued or done (flag-word bit 5, 0x20)
    kProcessedMark = 1 << 1,         // reached and its references followed, or need not be (0x40)
    kScriptInstanceLostMark = 1 << 2 // a script component whose managed instance was collected (0x80)
};

// Follows references from roots, marking what it reaches.
class GarbageCollector : public GenerateIDFunctor
{
public:
    // Marks the object reached; an object that ignores dependency tracking is processed at once
    // (its references are not followed), any other goes onto the pending stack.
    void AddNeedsProcessingInternal(Object& object);
    // Called for every reference of the object being followed: a live, not yet reached object is
    // marked as above. Answers the ID unchanged.
    SInt32 GenerateInstanceID(SInt32 instanceID, TransferMetaFlags metaFlags = 0) override;
    // Marks the roots, then follows the pending stack (depth first) until it is empty. With
    // `sceneObjects`, a root game object that is not persistent is processed at once and its
    // components are marked.
    void CollectWithRoots(const std::vector<Object*>& roots, bool sceneObjects);

private:
    std::vector<Object*> m_Pending;
};

// The whole collection. `scriptReferences`: objects whose script wrappers survive the managed
// collection are kept (both engine callers pass true).
void GarbageCollectSharedAssets(bool scriptReferences);

// Deletes each listed object that is alive, derives from `classID`, is not processed and does not
// carry Object::kDontSaveHideFlag. The caller holds the object-creation lock.
void UnloadUnused(const std::vector<SInt32>& instanceIDs, int classID);
