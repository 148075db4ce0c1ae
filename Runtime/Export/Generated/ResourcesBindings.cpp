// Native bodies of the QueltEngine.Resources loads (table: Resources.bindings): the resource
// manager's container searched by path and filtered by a managed type, the built-in resources, and
// the unused-asset collection as an asynchronous operation.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/Generated/AsyncOperationBindings.h"
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Export/Generated/ResourceLoadMatching.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <vector>

// The wanted class of a type argument; a null type raises before anything else is looked at.
MonoClass* WantedClass(MonoReflectionType* type)
{
    if (type == nullptr)
        RaiseNullException("%s", ""); // an empty message
    return MonoReflectionTypeToClass(type);
}

bool WrapperMatches(MonoObject* wrapper, MonoClass* wanted)
{
    return wrapper != nullptr && wanted != nullptr && mono_object_isinst(wrapper, wanted) != nullptr;
}

// The object's wrapper when it is of the wanted type; else, for a game object, its first component of
// that type; else null.
MonoObject* MatchOf(Object& object, MonoClass* wanted, MonoReflectionType* type)
{
    MonoObject* wrapper = ObjectToMonoObject(&object);
    if (WrapperMatches(wrapper, wanted))
        return wrapper;
    if (object.IsDerivedFrom(ClassID(GameObject)))
        return MonoGetComponentImplementation(static_cast<Quelt::GameObject&>(object), type);
    return nullptr;
}

MonoArray* ObjectArray(const std::vector<MonoObject*>& wrappers)
{
    MonoClass* objectClass = gClassIDToClass ? gClassIDToClass[ClassID(Object)] : nullptr;
    MonoArray* array = mono_array_new(mono_domain_get(), objectClass, wrappers.size());
    for (size_t i = 0; i < wrappers.size(); ++i)
        mono_array_setref(array, i, wrappers[i]);
    return array;
}

MonoObject* Resources_CUSTOM_Load(MonoString* path, MonoReflectionType* systemTypeInstance)
{
    MonoClass* wanted = WantedClass(systemTypeInstance);
    ResourceManager* resources = GetResourceManager();
    if (resources == nullptr)
        return nullptr;
    const ResourceManager::Range range = resources->GetPathRange(MonoStringToCpp(path));
    for (auto entry = range.first; entry != range.second; ++entry)
    {
        Object* object = entry->second; // loads the object from its file when needed
        if (object == nullptr)
            continue;
        if (MonoObject* match = MatchOf(*object, wanted, systemTypeInstance))
            return match;
    }
    return nullptr;
}

// Entries below the path as whole components (all of them for the empty path), in key order; a game
// object that matches and also has a component of the type gives both.
MonoArray* Resources_CUSTOM_LoadAll(MonoString* path, MonoReflectionType* systemTypeInstance)
{
    MonoClass* wanted = WantedClass(systemTypeInstance);
    std::vector<MonoObject*> found;
    if (ResourceManager* resources = GetResourceManager())
    {
        const std::string prefix = ToLower(MonoStringToCpp(path));
        const ResourceManager::Range range = resources->GetAll();
        for (auto entry = range.first; entry != range.second; ++entry)
        {
            if (!StartsWithPath(entry->first, prefix))
                continue;
            Object* object = entry->second;
            if (object == nullptr)
                continue;
            MonoObject* wrapper = ObjectToMonoObject(object);
            if (WrapperMatches(wrapper, wanted))
                found.push_back(wrapper);
            if (object->IsDerivedFrom(ClassID(GameObject)))
                if (MonoObject* component = MonoGetComponentImplementation(
                        static_cast<Quelt::GameObject&>(*object), systemTypeInstance))
                    found.push_back(component);
        }
    }
    return ObjectArray(found);
}

// A built-in resource by file name, of the engine class the type names.
MonoObject* Resources_CUSTOM_GetBuiltinResource(MonoReflectionType* type, MonoString* path)
{
    MonoClass* klass = WantedClass(type);
    const int classID = klass ? GetClassIDFromMonoClass(klass) : -1;
    if (classID == -1)
        return nullptr;
    return ObjectToMonoObject(GetBuiltinResourceManager().GetResource(classID, MonoStringToCpp(path)));
}

// Asset paths are an editor's; the player has none.
MonoObject* Resources_CUSTOM_LoadAssetAtPath(MonoString*, MonoReflectionType*)
{
    return nullptr;
}
