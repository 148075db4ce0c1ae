/*
 * Connects asset collection, level loading and the preload thread to the managed runtime through
 * small adapters that take and return engine types or plain pointers, so those areas need no
 * runtime types of their own. Each table is read, changed in a few entries and written back.
 */
#include "Runtime/Mono/ScriptRuntimeLoadingHooks.h"

#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"

namespace
{
void CollectManagedGarbage()
{
    // Asking for the highest generation takes in the younger ones as well, which makes this a full
    // collection.
    mono_gc_collect(mono_gc_max_generation());
}

void RebuildBehaviourInstance(Object* object)
{
    if (MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(object))
        behaviour->RebuildMonoInstance(nullptr);
}

bool WillUnloadScriptableObject(Object* object)
{
    MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(object);
    // An object that is not a MonoBehaviour has no say and answers true; otherwise the behaviour
    // decides.
    return behaviour == nullptr || behaviour->WillUnloadScriptableObject();
}

void* CurrentScriptDomain()
{
    return mono_domain_get();
}

// The loading thread reads script components, whose managed instances it builds: it must be attached
// to the domain that was current on the main thread when it started.
void AttachLoadingThread(void* domain)
{
    // With no domain the thread stays unattached, and DetachLoadingThread has to cope with that.
    if (domain != nullptr)
        mono_thread_attach(static_cast<MonoDomain*>(domain));
}

void DetachLoadingThread()
{
    // The current domain is kept per thread and is null on one that was never attached, so the
    // detach is skipped there.
    if (mono_domain_get() != nullptr)
        mono_thread_detach(mono_thread_current());
}
} // namespace

void InstallScriptRuntimeLoadingHooks()
{
    GarbageCollectionScriptHooks collection = GetGarbageCollectionScriptHooks();
    collection.collectManagedGarbage = &CollectManagedGarbage;
    collection.rebuildBehaviourInstance = &RebuildBehaviourInstance;
    collection.willUnloadScriptableObject = &WillUnloadScriptableObject;
    SetGarbageCollectionScriptHooks(collection);

    LevelLoadingHooks levels = GetLevelLoadingHooks();
    levels.collectScriptGarbage = &CollectManagedGarbage;
    SetLevelLoadingHooks(levels);

    PreloadManagerHooks preload = GetPreloadManagerHooks();
    preload.getCurrentScriptDomain = &CurrentScriptDomain;
    preload.attachThread = &AttachLoadingThread;
    preload.detachThread = &DetachLoadingThread;
    SetPreloadManagerHooks(preload);
}
