/*
 * Switches the running game to objects that were loaded beforehand and whose instance IDs the
 * caller passes in. A normal load shields the kept objects, tears down the old world, brings in
 * the new managers, collects unused assets and then wakes the kept objects again. Main data and
 * additive levels use shorter sequences of the same helpers. The keep set and the current level
 * number live in one global object, and services such as input, quality settings and lightmaps are
 * reached through a hook table whose empty entries do nothing or answer 0. The order of the steps
 * matters throughout, since teardown and collection both decide by flags and references set just
 * before.
 */
#include "Runtime/Misc/LevelLoading.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/GameCode/RenderingServiceHooks.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Random.h"

// The one instance behind the free functions DontDestroyOnLoad and PlayerLoadLevelFromThread.
LevelLoading gLoadLevel;

namespace
{
const char* const kLevelLoadingSource = "Runtime/Misc/LevelLoading";
constexpr const char* kMainDataPath = "mainData";

LevelLoadingHooks gLevelLoadingHooks;

void CallHook(void (*hook)())
{
    if (hook != nullptr)
        hook();
}

// Closes the file's stream unless it is held in memory or comes from the download cache.
void CloseLevelStream(const std::string& path)
{
    PersistentManager* manager = GetPersistentManager();
    if (manager != nullptr && !manager->HasMemoryOrCachedSerializedFile(path))
        manager->UnloadStream(path);
}

void IntegrateAllThreadedObjects()
{
    if (PersistentManager* manager = GetPersistentManager())
        manager->IntegrateAllThreadedObjects();
}

void DestroyInstanceIDs(const std::vector<SInt32>& instanceIDs)
{
    for (SInt32 instanceID : instanceIDs)
    {
        // Destroying a parent destroys its children, which are then gone.
        if (Object* object = Object::IDToPointer(instanceID))
            DestroyObjectHighLevel(object);
    }
}

void RunAfterLoadingDelayedCalls()
{
    if (DelayedCallManager* delayed = GetDelayedCallManager())
        delayed->Update(kAfterLoadingCompleted);
}

void AwakePhysicsManager()
{
    if (GameManager* physics = GetManagerPtrFromContext(ManagerContext::kPhysicsManager))
        physics->AwakeFromLoad(kDefaultAwakeFromLoad);
}
} // namespace

void SetLevelLoadingHooks(const LevelLoadingHooks& hooks)
{
    gLevelLoadingHooks = hooks;
}

const LevelLoadingHooks& GetLevelLoadingHooks()
{
    return gLevelLoadingHooks;
}

namespace LevelLoadingServices
{
void HideOnScreenKeyboard()
{
    CallHook(gLevelLoadingHooks.hideOnScreenKeyboard);
}

void ResetInput()
{
    CallHook(gLevelLoadingHooks.resetInput);
}

void ApplyQualitySettings()
{
    CallHook(gLevelLoadingHooks.applyQualitySettings);
}

void ReleaseGraphicsCaches()
{
    CallHook(gLevelLoadingHooks.flushTextMeshes);
    CallHook(gLevelLoadingHooks.releaseRenderTextures);
    CallHook(gLevelLoadingHooks.invalidateGraphicsState);
}

void CollectScriptGarbage()
{
    CallHook(gLevelLoadingHooks.collectScriptGarbage);
}

void UpdateParticles()
{
    CallHook(gLevelLoadingHooks.updateParticles);
}

// MergeLightmapData passes the loaded settings to learn how many lightmaps arrive;
// PatchRendererLightmapIndices passes null to get the offset for them. Without a hook the answer
// is 0, and the merge then neither patches nor appends.
int GetLightmapCount(Object* lightmapSettings)
{
    return gLevelLoadingHooks.getLightmapCount != nullptr
               ? gLevelLoadingHooks.getLightmapCount(lightmapSettings)
               : 0;
}

void ShiftLightmapIndex(Object& object, int offset)
{
    if (gLevelLoadingHooks.shiftLightmapIndex != nullptr)
        gLevelLoadingHooks.shiftLightmapIndex(object, offset);
}

void AppendLightmaps(Object& loadedLightmapSettings)
{
    if (gLevelLoadingHooks.appendLightmaps != nullptr)
        gLevelLoadingHooks.appendLightmaps(loadedLightmapSettings);
}
} // namespace LevelLoadingServices

// ---- the keep set -----------------------------------------------------------------------------------------

void LevelLoading::ResetLoadLevel(int level)
{
    // Forgets the kept objects without touching them; at the next level load they are shielded
    // only if registered again or referenced by a kept object.
    m_KeepSet.clear();
    m_LoadedLevel = level;
}

void DontDestroyOnLoad(Object* object)
{
    if (object != nullptr)
        gLoadLevel.DontDestroyOnLoad(*object);
}

void PreventCleanupInPlaymodeWorkaround(Object* object)
{
    // The player's world is always playing.
    DontDestroyOnLoad(object);
}

// ---- a normal level load ----------------------------------------------------------------------------------

void LevelLoading::LoadLevel(int level, const std::string& levelFile,
                             const std::vector<SInt32>& loadedObjectIDs)
{
    LevelLoadingServices::HideOnScreenKeyboard();

    // The survivors: the kept objects and everything they reference.
    std::set<SInt32> survivors;
    for (const PPtr<Object>& kept : m_KeepSet)
    {
        // An entry whose object has died is skipped. The IDs go into a set, so an object
        // referenced by several kept ones is handled once.
        if (Object* object = Object::IDToPointer(kept.GetInstanceID()))
            CollectPPtrs(*object, survivors);
    }
    std::vector<SInt32> flaggedForLoad;
    std::vector<SInt32> deactivated;
    for (SInt32 instanceID : survivors)
    {
        Object* object = Object::IDToPointer(instanceID);
        if (object == nullptr)
            continue;
        // Don't-save makes the teardown pass it by.
        if (!object->TestHideFlag(kDontSaveHideFlag))
        {
            // Records just the objects that gain the flag here. One that already carried it is not
            // listed, so it still has the flag after the load.
            flaggedForLoad.push_back(instanceID);
            object->SetHideFlags(object->GetHideFlags() | kDontSaveHideFlag);
        }
        if (object->IsDerivedFrom(ClassID(GameObject)))
        {
            Quelt::GameObject& gameObject = static_cast<Quelt::GameObject&>(*object);
            if (gameObject.IsActive())
            {
                // Only game objects that were active are noted, so a kept object that was inactive
                // before the load is not switched on after it.
                deactivated.push_back(instanceID);
                gameObject.Deactivate(Quelt::kDeactivateForLevelLoad);
            }
        }
    }

    DestroyWorld(true);

    // The flag must come off before the new level is completed: the asset collection in there
    // treats don't-save objects as roots, so assets used by the kept objects would hold on as
    // roots themselves instead of through references.
    for (SInt32 instanceID : flaggedForLoad)
    {
        if (Object* object = Object::IDToPointer(instanceID))
            object->SetHideFlags(object->GetHideFlags() & ~kDontSaveHideFlag);
    }

    // Set before the completion, so code that runs during it already sees the new level number.
    m_LoadedLevel = level;
    CompletePreloadManagerLoadLevel(levelFile, loadedObjectIDs);

    for (SInt32 instanceID : deactivated)
    {
        Object* object = Object::IDToPointer(instanceID);
        // Checked again because the object may have been destroyed or activated while the level
        // was being completed.
        if (object != nullptr && object->IsDerivedFrom(ClassID(GameObject)) &&
            !static_cast<Quelt::GameObject*>(object)->IsActive())
            static_cast<Quelt::GameObject*>(object)->Activate();
    }

    MessageData data;
    data.SetData(level, kMessagePlainValue);
    // Goes out after the reactivation above, when the kept objects that had been switched off are
    // active again.
    SendMessageToEveryone(kLevelWasLoaded, data);

    // Every level starts with the same particle sequences.
    gParticleAnimRand.SetSeed(2);
    gEllipsoidEmitterRand.SetSeed(3);
    gMeshEmitterRand.SetSeed(4);
    gEmitterRand.SetSeed(5);

    if (TimeManager* time = GetTimeManager())
        time->DidFinishLoadingLevel();
}

void PlayerLoadLevelFromThread(int level, const std::string& levelFile,
                               const std::vector<SInt32>& loadedObjectIDs)
{
    gLoadLevel.LoadLevel(level, levelFile, loadedObjectIDs);
}

// Appends to the list without clearing it. Persistent game objects, which belong to assets, and
// don't-save ones are left out; the latter is how LoadLevel protects its survivors.
void CollectSceneGameObjects(std::vector<SInt32>& instanceIDs)
{
    std::vector<SInt32> gameObjects;
    Object::FindAllDerivedObjects(ClassID(GameObject), &gameObjects);
    for (SInt32 instanceID : gameObjects)
    {
        Object* object = Object::IDToPointer(instanceID);
        if (object != nullptr && !object->IsPersistent() && !object->TestHideFlag(kDontSaveHideFlag))
            instanceIDs.push_back(instanceID);
    }
}

// The argument is ignored. Game objects are destroyed before the level's managers, and the physics
// scene is recreated last, after both are gone.
void DestroyWorld(bool)
{
    RenderingServices::FlushCuller(nullptr);

    std::vector<SInt32> sceneObjects;
    CollectSceneGameObjects(sceneObjects);
    DestroyInstanceIDs(sceneObjects);

    std::vector<SInt32> levelManagers;
    CollectLevelGameManagers(levelManagers);
    DestroyInstanceIDs(levelManagers);

    if (GameManager* physics = GetManagerPtrFromContext(ManagerContext::kPhysicsManager))
        physics->PhysicsRecreateScene();
}

void CompletePreloadManagerLoadLevel(const std::string& levelFile, const std::vector<SInt32>& loadedObjectIDs)
{
    LevelLoadingServices::ResetInput();
    LoadManagers(loadedObjectIDs);
    IntegrateAllThreadedObjects();
    CloseLevelStream(levelFile);
    // Problems of the level's managers are not reported here: LoadManagers created the missing ones.
    ResetManagerContextFromLoaded();
    // Runs after the old world is destroyed, so assets that only it used are no longer reached,
    // and after the context reset, because the collection takes the managers found in the context
    // as roots.
    GarbageCollectSharedAssets(true);
    CleanupAfterLoad();
    LevelLoadingServices::ApplyQualitySettings();
}

void CleanupAfterLoad()
{
    LevelLoadingServices::ReleaseGraphicsCaches();
    LevelLoadingServices::CollectScriptGarbage();
    LevelLoadingServices::UpdateParticles();
    RenderingServices::UpdateAllRenderers();
    AwakePhysicsManager();
    // Calls waiting for the end of loading run last, after the caches, renderers and physics
    // manager have been brought up to date.
    RunAfterLoadingDelayedCalls();
}

// ---- the main data and additive levels --------------------------------------------------------------------

void CompletePreloadMainData(const std::vector<SInt32>& loadedObjectIDs)
{
    // Unlike a level load, this destroys no scene game objects and runs no asset collection; it
    // replaces the level's managers and finishes the integration.
    LevelLoadingServices::ResetInput();
    std::vector<SInt32> levelManagers;
    CollectLevelGameManagers(levelManagers);
    DestroyInstanceIDs(levelManagers);
    LoadManagers(loadedObjectIDs);
    IntegrateAllThreadedObjects();
    CloseLevelStream(kMainDataPath);
    AwakePhysicsManager();
    RunAfterLoadingDelayedCalls();
    LevelLoadingServices::ApplyQualitySettings();
}

void PostLoadLevelAdditive(const std::string& levelFile, const std::vector<SInt32>* loadedObjectIDs)
{
    // Without an ID list the lightmap merge is skipped and just the stream is closed.
    if (loadedObjectIDs != nullptr)
        MergeLightmapData(*loadedObjectIDs);
    CloseLevelStream(levelFile);
}

void MergeLightmapData(const std::vector<SInt32>& loadedObjectIDs)
{
    Object* loadedSettings = nullptr;
    for (SInt32 instanceID : loadedObjectIDs)
    {
        Object* object = Object::IDToPointer(instanceID);
        if (object != nullptr && object->IsDerivedFrom(ClassID(LightmapSettings)))
        {
            // The first settings object found is used; later ones in the list are not looked at.
            loadedSettings = object;
            break;
        }
    }
    if (loadedSettings == nullptr)
        return;
    if (LevelLoadingServices::GetLightmapCount(loadedSettings) > 0)
    {
        // Patching comes before appending because the offset is the current lightmap count. With 3
        // lightmaps present and 2 arriving, loaded indices 0 and 1 become 3 and 4; after
        // appending, the offset would wrongly be 5.
        PatchRendererLightmapIndices(loadedObjectIDs);
        LevelLoadingServices::AppendLightmaps(*loadedSettings);
    }
    // Destroyed even when it brought no lightmaps, so the loaded settings do not remain beside the
    // current ones.
    DestroyObjectHighLevel(loadedSettings);
}

void PatchRendererLightmapIndices(const std::vector<SInt32>& loadedObjectIDs)
{
    const int offset = LevelLoadingServices::GetLightmapCount(nullptr);
    // With no lightmaps present the loaded indices already fit.
    if (offset == 0)
        return;
    for (SInt32 instanceID : loadedObjectIDs)
    {
        // Every live loaded object is passed on; which of them carry a lightmap index is left to
        // the hook.
        if (Object* object = Object::IDToPointer(instanceID))
            LevelLoadingServices::ShiftLightmapIndex(*object, offset);
    }
}

// ---- unloading a file's objects ---------------------------------------------------------------------------

void DestroyAllAtPath(const std::string& path)
{
    PersistentManager* manager = GetPersistentManager();
    if (manager == nullptr)
        return;
    std::set<SInt32> loaded;
    manager->GetLoadedInstanceIDsAtPath(path, loaded);
    {
        // The engine's lock order: the persistent manager's main mutex before the object-creation lock.
        Mutex::AutoLock mainLock(manager->GetMainMutex());
        LockObjectCreation();
        for (SInt32 instanceID : loaded)
            delete_object_internal(Object::IDToPointer(instanceID));
        // Released by hand inside the scope, so the object-creation lock comes off before the main
        // mutex.
        UnlockObjectCreation();
    }
    loaded.clear();
    // Asks a second time to see whether anything survived the deletion. Leftovers are logged as an
    // error, but the path's objects are still removed from the manager below.
    manager->GetLoadedInstanceIDsAtPath(path, loaded);
    if (!loaded.empty())
        QUELT_LOG("UnloadAssetBundle failed", kLevelLoadingSource, kLogModeError);
    manager->RemoveObjectsFromPath(path);
}
