// Native bodies of the QueltEngine.Caching internal calls (table: Caching.bindings) over the caching
// manager (Runtime/Misc/CachingManager.h).
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"

namespace
{
// Reports the size figures of the current cache and a list of the known caches to scripts. The
// size getters go through this accessor on each call, so they follow whichever cache the manager
// holds as current; the index instead asks the manager for its caches, and the last two calls give
// fixed answers.
Cache& Current()
{
    return GetCachingManager().GetCurrentCache();
}

// The managed CacheIndex record.
struct MonoCacheIndex
{
    // Field order and types must match the managed record, since the array elements are written
    // through this layout.
    MonoString* name;
    SInt32 bytesUsed;
    SInt32 expires;
};
} // namespace

SInt32 Caching_Get_Custom_PropSpaceUsed()
{
    return static_cast<SInt32>(static_cast<UInt32>(Current().GetBytesUsed()));
}

SInt64 Caching_Get_Custom_PropSpaceFree()
{
    return Current().GetBytesAllowed() - Current().GetBytesUsed();
}

SInt32 Caching_Get_Custom_PropSpaceAvailable()
{
    // Both figures are cut to 32 bits before subtracting; with 100 allowed and 150 used the
    // difference wraps and reads as -50.
    const UInt32 allowed = static_cast<UInt32>(Current().GetBytesAllowed());
    const UInt32 used = static_cast<UInt32>(Current().GetBytesUsed());
    return static_cast<SInt32>(allowed - used);
}

MonoArray* Caching_Get_Custom_PropIndex()
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager != nullptr ? manager->GetCommonClasses().cacheIndex : nullptr;
    // A missing class gives null, while an empty list of caches gives an empty array.
    if (klass == nullptr)
        return nullptr;
    const std::vector<CacheIndexEntry> caches = GetCachingManager().GetCacheIndices();
    MonoArray* array = mono_array_new(mono_domain_get(), klass, caches.size());
    for (size_t i = 0; i < caches.size(); ++i)
    {
        MonoCacheIndex* record = reinterpret_cast<MonoCacheIndex*>(
            mono_array_addr_with_size(array, sizeof(MonoCacheIndex), static_cast<uintptr_t>(i)));
        record->bytesUsed = static_cast<SInt32>(static_cast<UInt32>(caches[i].bytesUsed));
        record->expires = caches[i].expires;
        // A reference inside the array: through the write barrier.
        mono_gc_wbarrier_generic_store(&record->name,
                                       reinterpret_cast<MonoObject*>(MonoStringNew(caches[i].name.c_str())));
    }
    return array;
}

MonoBoolean Caching_CUSTOM_DeleteFromCache(MonoString*)
{
    // Nothing is removed, whatever the name.
    return false;
}

SInt32 Caching_CUSTOM_GetVersionFromCache(MonoString*)
{
    return -1;
}
