/*
 * Frees unused objects by mark and sweep. A first marking pass starts from the roots and follows
 * references through a transfer that reports each one to the collector. The script wrappers are
 * then weakened, a managed collection is run, and objects whose wrapper survived seed a second
 * marking pass. The sweep deletes what is still unprocessed and repairs script components that
 * lost their managed instance. The steps communicate through the mark bits on the objects and
 * through lists of instance IDs, which are resolved again before use because objects may disappear
 * in between.
 */
#include "Runtime/Misc/GarbageCollectSharedAssets.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/TransferKinds.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"

using Quelt::Component;
using Quelt::GameObject;

namespace
{
GarbageCollectionScriptHooks gScriptHooks;

// Options of the marking transfer.
constexpr UInt32 kMarkingTransferOptions = 0x2002000;

// True when at least one bit of `mark` is set, so a combined mask of 3 would already match an
// object that is reached (1) but not processed (2); the callers here pass single bits.
bool HasMark(const Object& object, int mark)
{
    return (object.GetTemporaryFlags() & mark) != 0;
}

// Adds to the marks already there: a script component marked lost (4) that the second marking pass
// then reaches and processes ends with 7.
void AddMark(Object& object, int mark)
{
    object.SetTemporaryFlags(object.GetTemporaryFlags() | mark);
}

bool IsScriptComponent(const Object& object)
{
    return object.IsDerivedFrom(ClassID(MonoBehaviour));
}

// The script component's game object when it is alive; nothing is loaded for this.
GameObject* LiveGameObjectOf(Object& behaviour)
{
    Component* component = dynamic_pptr_cast<Component*>(&behaviour);
    if (component == nullptr)
        return nullptr;
    return dynamic_pptr_cast<GameObject*>(Object::IDToPointer(component->GetGameObjectInstanceID()));
}

} // namespace

namespace GarbageCollectionServices
{
void CollectManagedGarbage()
{
    if (gScriptHooks.collectManagedGarbage != nullptr)
        gScriptHooks.collectManagedGarbage();
}

void RebuildBehaviourInstance(Object& behaviour)
{
    if (gScriptHooks.rebuildBehaviourInstance != nullptr)
        gScriptHooks.rebuildBehaviourInstance(&behaviour);
}

bool WillUnloadScriptableObject(Object& behaviour)
{
    if (gScriptHooks.willUnloadScriptableObject == nullptr)
        return true;
    return gScriptHooks.willUnloadScriptableObject(&behaviour);
}
} // namespace GarbageCollectionServices

using GarbageCollectionServices::WillUnloadScriptableObject;

void SetGarbageCollectionScriptHooks(const GarbageCollectionScriptHooks& hooks)
{
    gScriptHooks = hooks;
}

const GarbageCollectionScriptHooks& GetGarbageCollectionScriptHooks()
{
    return gScriptHooks;
}

// ---- marking -------------------------------------------------------------------------------------------

void GarbageCollector::AddNeedsProcessingInternal(Object& object)
{
    if (object.ShouldIgnoreInGarbageDependencyTracking())
    {
        // Both marks at once keep the object off the stack while the sweep still counts it as in
        // use. What it refers to is not followed from here and has to be reached by another path.
        AddMark(object, kReachedMark | kProcessedMark);
        return;
    }
    AddMark(object, kReachedMark);
    m_Pending.push_back(&object);
}

SInt32 GarbageCollector::GenerateInstanceID(SInt32 instanceID, TransferMetaFlags)
{
    if (instanceID == 0)
        return instanceID;
    Object* object = Object::IDToPointer(instanceID);
    // The reached mark is set before the object is stacked, which ends cycles: if A and B refer to
    // each other, following B finds A already marked and pushes nothing.
    if (object != nullptr && !HasMark(*object, kReachedMark))
        AddNeedsProcessingInternal(*object);
    return instanceID;
}

void GarbageCollector::CollectWithRoots(const std::vector<Object*>& roots, bool sceneObjects)
{
    for (Object* root : roots)
    {
        // With `sceneObjects` false this stays null, so a game object among the roots is followed
        // like any other object.
        GameObject* gameObject = sceneObjects ? dynamic_pptr_cast<GameObject*>(root) : nullptr;
        if (gameObject != nullptr && !gameObject->IsPersistent())
        {
            // Marked processed without a transfer of its own; its components are stacked directly
            // below instead.
            AddMark(*gameObject, kReachedMark | kProcessedMark);
            for (const GameObject::ComponentPair& entry : gameObject->GetComponentContainer())
            {
                Object* component = Object::IDToPointer(entry.second.GetInstanceID());
                if (component == nullptr || HasMark(*component, kReachedMark))
                    continue;
                // Transforms are followed too: damaged data can leave a parent or child transform
                // that only the hierarchy reaches, and the scene still names it.
                AddNeedsProcessingInternal(*component);
            }
        }
        else if (root != nullptr && !HasMark(*root, kReachedMark))
            AddNeedsProcessingInternal(*root);
    }

    RemapPPtrTransfer transfer(kMarkingTransferOptions, false);
    // Routes the references the transfer meets to GenerateInstanceID, which returns the same ID,
    // so following an object leaves its references as they were.
    transfer.SetGenerateIDFunctor(this);
    while (!m_Pending.empty())
    {
        // Popped before the transfer, because the transfer pushes newly found objects onto this
        // same stack; popping afterwards could remove one of those instead.
        Object* object = m_Pending.back();
        m_Pending.pop_back();
        object->VirtualRedirectTransfer(transfer);
        AddMark(*object, kReachedMark | kProcessedMark);
    }
}

// ---- the collection ------------------------------------------------------------------------------------

void UnloadUnused(const std::vector<SInt32>& instanceIDs, int classID)
{
    for (SInt32 instanceID : instanceIDs)
    {
        // Resolved at its turn, so an object that went away after the list was made is skipped.
        Object* object = Object::IDToPointer(instanceID);
        if (object == nullptr || !object->IsDerivedFrom(classID) || HasMark(*object, kProcessedMark) ||
            object->TestHideFlag(Object::kDontSaveHideFlag))
            continue;
        delete_object_internal(object);
    }
}

void GarbageCollectSharedAssets(bool scriptReferences)
{
    // Kept for the closing message, which reports a net difference: 1200 objects here and 950 at
    // the end print 250, and objects created meanwhile lower the figure.
    const int liveAtStart = static_cast<int>(Object::GetLiveObjectCount());

    // 1. Clear the marks; gather wrappers, game objects and roots.
    std::vector<Object*> objects;
    Object::FindObjectsOfType(ClassID(Object), &objects);
    std::vector<Object*> roots;
    std::vector<SInt32> wrapped;
    std::vector<SInt32> gameObjects;
    for (Object* object : objects)
    {
        // Marks outlive a collection, so a processed mark left from the previous run would keep an
        // unused object alive.
        object->SetTemporaryFlags(0);
        if (object->GetCachedMonoObject() != nullptr)
            wrapped.push_back(object->GetInstanceID());
        const bool kept = object->TestHideFlag(Object::kDontSaveHideFlag);
        if (object->GetClassID() == ClassID(GameObject))
        {
            gameObjects.push_back(object->GetInstanceID());
            // A persistent game object is a root only when flagged to be kept. Otherwise it is
            // merely listed, and step 4 unloads it unless a marking pass processes it.
            if (!object->IsPersistent() || kept)
                roots.push_back(object);
        }
        else if (object->GetClassID() == ClassID(AssetBundle) || kept)
            roots.push_back(object);
    }
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        // A manager that is already a root through its hide flag is listed twice; the second entry
        // finds the reached mark and is passed over.
        if (GameManager* manager = GetManagerPtrFromContext(slot))
            roots.push_back(manager);
    }

    // 2. Everything the scene, the managers and the kept objects reach.
    GarbageCollector collector;
    collector.CollectWithRoots(roots, true);

    // 3. What only script code still holds: weaken the wrappers, collect, see which survived.
    const auto isProcessedScript = [](Object& object)
    { return IsScriptComponent(object) && HasMark(object, kProcessedMark); };
    // Script components already known to be in use are left out, so their handles are not
    // weakened. Other wrapped objects take part even when processed; if such a wrapper is
    // collected, the object itself still stays.
    for (SInt32 instanceID : wrapped)
    {
        Object* object = Object::IDToPointer(instanceID);
        if (object != nullptr && !isProcessedScript(*object))
            object->SetupWeakHandle();
    }
    GarbageCollectionServices::CollectManagedGarbage();
    std::vector<Object*> heldByScripts;
    for (SInt32 instanceID : wrapped)
    {
        Object* object = Object::IDToPointer(instanceID);
        // Must pick the same objects as the weakening loop, so that each weakened handle is
        // restored. The marks it tests may therefore not change for objects still to come in this
        // loop.
        if (object == nullptr || isProcessedScript(*object))
            continue;
        const bool survived = object->RevertWeakHandle();
        if (survived && scriptReferences && !HasMark(*object, kReachedMark))
            collector.AddNeedsProcessingInternal(*object);
        // Remembered for step 4, which rebuilds, reloads or deletes the component depending on
        // whether its game object is alive.
        if (!survived && IsScriptComponent(*object))
            AddMark(*object, kScriptInstanceLostMark);
    }
    // Adds no roots and just drains the stack filled above, so that what script-held objects refer
    // to is kept as well. Draining inside the loop could mark a later script component processed,
    // and the test there would then skip it with its handle still weak.
    collector.CollectWithRoots(std::vector<Object*>(), false);

    // 4. Unload. The main mutex goes first, as everywhere the two locks meet: the loading thread holds
    // it while it takes the object-creation lock.
    PersistentManager* persistentManager = GetPersistentManager();
    if (persistentManager != nullptr)
        persistentManager->Lock();
    LockObjectCreation();

    for (SInt32 instanceID : gameObjects)
    {
        // Components go together with their game object, which is why this runs before the
        // remaining objects are sorted below.
        GameObject* gameObject = dynamic_pptr_cast<GameObject*>(Object::IDToPointer(instanceID));
        if (gameObject != nullptr && !HasMark(*gameObject, kProcessedMark))
            UnloadGameObjectAndComponents(*gameObject);
    }

    std::vector<SInt32> reloadList;
    std::vector<SInt32> scriptObjects;
    std::vector<SInt32> unusedAssets;
    objects.clear();
    // Listed afresh, because pointers gathered in step 1 may belong to objects unloaded by the
    // loop above.
    Object::FindObjectsOfType(ClassID(Object), &objects);
    for (Object* object : objects)
    {
        const bool processed = HasMark(*object, kProcessedMark);
        if (IsScriptComponent(*object))
        {
            GameObject* gameObject = LiveGameObjectOf(*object);
            // A live game object is enough to keep a script component, even one that marking did
            // not process.
            if (gameObject != nullptr || processed)
            {
                if (HasMark(*object, kScriptInstanceLostMark))
                {
                    // The new managed instance is made first; the reload loop below then reads the
                    // component's data from disk again.
                    if (gameObject != nullptr)
                        GarbageCollectionServices::RebuildBehaviourInstance(*object);
                    reloadList.push_back(object->GetInstanceID());
                }
            }
            else
                scriptObjects.push_back(object->GetInstanceID());
        }
        else if (processed)
            continue;
        else if (object->GetClassID() == ClassID(GameObject))
            QUELT_LOG("Marking game object for unloading BUG", "Runtime/Misc/GarbageCollectSharedAssets",
                      kLogModeError);
        else
            unusedAssets.push_back(object->GetInstanceID());
    }

    for (SInt32 instanceID : scriptObjects)
    {
        // The scripting host can refuse through its hook, and the object then stays alive.
        Object* object = Object::IDToPointer(instanceID);
        if (object != nullptr && WillUnloadScriptableObject(*object))
            delete_object_internal(object);
    }

    for (SInt32 instanceID : reloadList)
    {
        Object* object = PPtr<Object>::FromInstanceID(instanceID);
        if (object == nullptr)
            continue;
        // An entry without a live game object got onto the list through its processed mark; it is
        // deleted here, not reloaded.
        if (LiveGameObjectOf(*object) != nullptr)
        {
            if (persistentManager != nullptr)
                persistentManager->ReloadFromDisk(object);
        }
        else
            delete_object_internal(object);
    }

    // ClassID(Object) lets every type through, so the mark and the hide flag alone decide.
    UnloadUnused(unusedAssets, ClassID(Object));

    const int liveNow = static_cast<int>(Object::GetLiveObjectCount());
    printf_console("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                   liveAtStart - liveNow, liveNow);

    if (persistentManager != nullptr)
        persistentManager->UnloadNonDirtyStreams();
    // The locks are released in the reverse of the order in which they were taken.
    UnlockObjectCreation();
    if (persistentManager != nullptr)
        persistentManager->Unlock();
}
