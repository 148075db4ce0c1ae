// Native bodies of the QueltEngine.AssetBundle internal calls (table: AssetBundle.bindings) and of
// WWW.assetBundle: the bundle's container searched like the resource manager's.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/Generated/AsyncOperationBindings.h"
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Export/Generated/ResourceLoadMatching.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <vector>

// Lets scripts look up, load and unload the assets of a bundle. A name selects a range of
// container entries, and reading an entry's asset brings the object in from its file when needed;
// the result is then held against the type the script asked for. The synchronous calls do this on
// the spot, while the asynchronous one starts a preload operation and hands back a managed request
// that owns it. Every call resolves the bundle through GetReference, so a destroyed one raises
// instead of answering null.
MonoObject* AssetBundle_Get_Custom_PropMainAsset(Reference<AssetBundle> self)
{
    Object* asset = self.GetReference().GetMainAsset().asset; // loads on demand
    return ObjectToMonoObject(asset);
}

MonoBoolean AssetBundle_CUSTOM_Contains(Reference<AssetBundle> self, MonoString* name)
{
    AssetBundle& bundle = self.GetReference();
    const AssetBundle::Range range = bundle.GetPathRange(MonoStringToCpp(name));
    // Only the range is tested and no entry's asset is read, so a name can be reported here while
    // Load still answers null because nothing under it fits the type.
    return range.first != range.second;
}

MonoObject* AssetBundle_CUSTOM_Load(Reference<AssetBundle> self, MonoString* name, MonoReflectionType* type)
{
    MonoClass* wanted = WantedClass(type);
    AssetBundle& bundle = self.GetReference();
    const AssetBundle::Range range = bundle.GetPathRange(MonoStringToCpp(name));
    // Several entries may share one name: the first that fits the type wins, and later ones are
    // not loaded.
    for (auto entry = range.first; entry != range.second; ++entry)
    {
        Object* object = entry->second.asset; // loads the object from its file when needed
        if (object == nullptr)
            continue;
        if (MonoObject* match = MatchOf(*object, wanted, type))
            return match;
    }
    return nullptr;
}

MonoObject* AssetBundle_CUSTOM_LoadAsync(Reference<AssetBundle> self, MonoString* name,
                                         MonoReflectionType* type)
{
    AssetBundle& bundle = self.GetReference();
    PreloadLevelOperation* operation = PreloadLevelOperation::LoadAssetBundle(bundle, MonoStringToCpp(name));
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager != nullptr ? manager->GetCommonClasses().assetBundleRequest : nullptr;
    // Tested before the wrapper is made: CreateManagedAsyncOperation would replace a null class by
    // the common AsyncOperation one. No managed object owns the operation yet, so its reference is
    // dropped here.
    if (klass == nullptr)
    {
        operation->Release();
        return nullptr;
    }
    MonoObject* request = CreateManagedAsyncOperation(operation, klass);
    // No release on this path: CreateManagedAsyncOperation has already dropped the reference when
    // it could not make the object.
    if (request == nullptr)
        return nullptr;
    // The bundle, the name and the type as passed, in field order.
    MonoObject* receiver = ObjectToMonoObject(&bundle);
    const struct
    {
        const char* field;
        MonoObject* value;
    } fields[] = {{"m_Bundle", receiver},
                  {"m_AssetName", reinterpret_cast<MonoObject*>(name)},
                  {"m_AssetType", reinterpret_cast<MonoObject*>(type)}};
    for (const auto& entry : fields)
    {
        // A reference field takes the object itself, through the runtime's write barrier.
        if (MonoClassField* field = mono_class_get_field_from_name(klass, entry.field))
            mono_field_set_value(request, field, entry.value);
    }
    return request;
}

MonoArray* AssetBundle_CUSTOM_LoadAll(Reference<AssetBundle> self, MonoReflectionType* type)
{
    MonoClass* wanted = WantedClass(type);
    AssetBundle& bundle = self.GetReference();
    std::vector<MonoObject*> found;
    const AssetBundle::Range range = bundle.GetAll();
    for (auto entry = range.first; entry != range.second; ++entry)
    {
        Object* object = entry->second.asset;
        if (object == nullptr)
            continue;
        MonoObject* wrapper = ObjectToMonoObject(object);
        if (WrapperMatches(wrapper, wanted))
            found.push_back(wrapper);
        // A game object is tried twice, as itself and through its component of the type, so one
        // entry can add two results or none.
        if (object->IsDerivedFrom(ClassID(GameObject)))
            if (MonoObject* component =
                    MonoGetComponentImplementation(static_cast<Quelt::GameObject&>(*object), type))
                found.push_back(component);
    }
    return ObjectArray(found);
}

void AssetBundle_CUSTOM_Unload(Reference<AssetBundle> self, MonoBoolean unloadAllLoadedObjects)
{
    UnloadAssetBundleFiles(self.GetReference(), unloadAllLoadedObjects != 0);
}
