/*
 * Carries out what scripts ask of the engine: finding and adding components, sending messages,
 * delayed invokes, destroying and finding objects, and creating scriptable objects. A managed type
 * is turned into its class, then into an engine class ID or a script-class mark, which decides
 * between the engine's own component query and a comparison of the instances' classes. The main
 * thread keeps these answers in fixed tables of raw runtime pointers, which
 * ResetScriptingTypeCaches must empty when the assemblies reload. Messages and disabling run
 * script code that may destroy objects, so those paths hold instance IDs and resolve them again
 * after each step.
 */
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LinearAllocator.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using Quelt::GameObject;

namespace
{
constexpr int kInvokeMode = kRunFixedFrameRate | kRunDynamicFrameRate; // 3
constexpr int kDontSaveHideFlag = 4;
constexpr size_t kStackScratchBytes = 2000;

// A null on either side answers false, so a behaviour without an instance or a class that was not
// found matches nothing. The last argument makes the runtime test interfaces too, which lets a
// lookup by interface type find the scripts that implement it.
bool IsSameOrSubclass(MonoClass* klass, MonoClass* base)
{
    return klass != nullptr && base != nullptr &&
           (klass == base || mono_class_is_subclass_of(klass, base, true));
}

// The runtime's object class query enters and leaves its GC-unsafe state (thread-local lookups) on
// every call. An object's vtable (the first word of its public header) belongs to one class in the
// one domain, so the main thread keeps vtable -> class answers; a reload clears them.
struct VTableClassEntry
{
    MonoVTable* vtable = nullptr;
    MonoClass* klass = nullptr;
};
// Has to stay a power of two, because the slot is cut out of the hash by masking with the size
// minus one.
constexpr size_t kVTableCacheSize = 512;
VTableClassEntry gVTableClassCache[kVTableCacheSize];

// `mainThread`: the caller is on the main thread (asked once per call into the engine).
MonoClass* ClassOfObject(MonoObject* object, bool mainThread)
{
    if (object == nullptr)
        return nullptr;
    // The table has no lock, so other threads neither read nor fill it and ask the runtime each
    // time.
    if (!mainThread)
        return mono_object_get_class(object);
    MonoVTable* vtable = object->vtable;
    const uintptr_t bits = reinterpret_cast<uintptr_t>(vtable);
    // One slot per hash, with no probing. For a vtable at 0x12340 the shifts give 0x1234 and 0x9,
    // their exclusive or is 0x123D, and the mask 0x1FF leaves slot 61.
    VTableClassEntry& entry = gVTableClassCache[((bits >> 4) ^ (bits >> 13)) & (kVTableCacheSize - 1)];
    // The whole pointer is compared, so two vtables that share a slot evict each other and cost a
    // runtime query, but do not give a wrong class.
    if (entry.vtable != vtable)
    {
        entry.klass = mono_object_get_class(object);
        entry.vtable = vtable;
    }
    return entry.klass;
}

// The cast is unchecked: the caller must have seen that the component's class ID is MonoBehaviour
// or derived from it. A behaviour without an instance gives null.
MonoClass* InstanceClass(Object* component, bool mainThread)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(component);
    return ClassOfObject(behaviour->GetInstance(), mainThread);
}

MonoClass* InstanceClass(Object* component)
{
    return InstanceClass(component, Thread::CurrentThreadIsMainThread());
}

// Null both when Transform is reported as a placeholder class and when the game object has none;
// the callers treat either as having no parents and no children.
Transform* TransformOf(GameObject& gameObject)
{
    if (Object::IsPlaceholderClass(ClassID(Transform)))
        return nullptr;
    return gameObject.QueryComponent<Transform>();
}

// The format must hold exactly one %s. Text beyond 1023 characters is cut off, so a very long
// class name shortens the message and does not overrun the buffer.
std::string Formatted(const char* format, const char* text)
{
    char buffer[1024];
    std::snprintf(buffer, sizeof(buffer), format, text);
    return buffer;
}

// ---- invoke calls ----

void ForwardInvokeDelayed(Object* object, void* userData)
{
    // The method is looked up by name only when the call falls due, and a behaviour that has no
    // instance by then is skipped. This function's address also marks a delayed call as one of
    // Invoke's: CancelInvoke and IsInvoking search by it.
    MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour*>(object);
    if (behaviour != nullptr && behaviour->GetInstance() != nullptr)
        behaviour->CallMethodIfAvailable(static_cast<const char*>(userData));
}

// Invoke's copies of method names: short ones in blocks kept for reuse (a script invokes and cancels
// again and again), longer ones from the heap. Main thread only, as the delayed calls are.
constexpr size_t kInvokeNameBlock = 64;

// Never destroyed: the blocks stay reachable until the process ends.
std::vector<char*>& FreeInvokeNames()
{
    static std::vector<char*>* const s_FreeInvokeNames = new std::vector<char*>();
    return *s_FreeInvokeNames;
}

// The block size counts the terminator: a name of 63 characters still fits a block, one of 64 is
// duplicated on the heap. ForwardInvokeDelayedCleanup repeats this length test to learn where a
// copy came from, so the text of a copy must not change while the call is pending.
char* CopyInvokeName(const char* name)
{
    const size_t length = std::strlen(name);
    if (length >= kInvokeNameBlock)
        return strdup(name);
    char* block = nullptr;
    std::vector<char*>& freeNames = FreeInvokeNames();
    if (!freeNames.empty())
    {
        block = freeNames.back();
        freeNames.pop_back();
    }
    else if ((block = static_cast<char*>(std::malloc(kInvokeNameBlock))) == nullptr)
        return nullptr;
    // Copies the terminator as well; the length is at most 63 here, so at most 64 bytes are
    // written.
    std::memcpy(block, name, length + 1);
    return block;
}

// Nothing but the length tells the two origins apart: "Fire" goes back to the list, while a name
// of 64 characters or more is freed. Blocks on the list are not returned to the heap, so their
// number follows the most short names pending at one time.
void ForwardInvokeDelayedCleanup(void* userData)
{
    char* name = static_cast<char*>(userData);
    if (std::strlen(name) >= kInvokeNameBlock)
        std::free(name);
    else
        FreeInvokeNames().push_back(name);
}

// Compares the text and not the pointers, because each Invoke holds its own copy of the name. Both
// cancelling and querying use this test.
bool ShouldCancelInvoke(void* callUserData, void* matchData)
{
    return std::strcmp(static_cast<const char*>(callUserData), static_cast<const char*>(matchData)) == 0;
}

// ---- messages ----

// Script code run by a receiver may destroy any of these game objects outright, so the walk holds
// instance IDs and resolves each one again before it is used.
bool IsAlive(SInt32 instanceID)
{
    return Object::IDToPointer(instanceID) != nullptr;
}

// The ancestors are taken before anything is sent: a receiver that destroys its own game object
// takes the parent link with it.
bool SendToGameObjectAndParents(GameObject& gameObject, const char* name, MonoObject* argument, int options)
{
    // Filled from the nearest parent up to the root, which is also the order in which the
    // ancestors hear the message.
    std::vector<SInt32> ancestors;
    Transform* transform = TransformOf(gameObject);
    for (Transform* parent = transform ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
    {
        if (GameObject* owner = parent->GetGameObjectPtr())
            ancestors.push_back(owner->GetInstanceID());
    }
    bool received = SendMonoMessage(gameObject, name, argument, options);
    for (SInt32 id : ancestors)
    {
        // An ancestor destroyed by an earlier receiver no longer resolves and is passed over. The
        // send stands to the left of the || on purpose: with `received` first, one success would
        // short-circuit the sends to the remaining ancestors.
        if (GameObject* owner = dynamic_pptr_cast<GameObject*>(Object::IDToPointer(id)))
            received = SendMonoMessage(*owner, name, argument, options) || received;
    }
    return received;
}

// A receiver may destroy any game object of the hierarchy (itself or a sibling) or move children: the
// children are taken as instance IDs before any of them hears, and each is resolved again at its turn.
bool Broadcast(GameObject& gameObject, const char* name, MonoObject* argument, int options)
{
    // Taken before the send, since the reference itself must not be touched once a receiver has
    // destroyed the game object.
    const SInt32 id = gameObject.GetInstanceID();
    bool received = SendMonoMessage(gameObject, name, argument, options);
    if (!IsAlive(id))
        return received;
    Transform* transform = TransformOf(gameObject);
    if (transform == nullptr)
        return received;
    std::vector<SInt32> children;
    children.reserve(static_cast<size_t>(transform->GetChildrenCount()));
    // Only direct children are listed; the deeper levels are reached by the recursion below, which
    // lists each level when it gets there.
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            children.push_back(child->GetInstanceID());
    }
    for (SInt32 childID : children)
    {
        // Goes depth first, so a child's whole subtree hears before the next child does. An
        // inactive child receives nothing itself, as SendMonoMessage refuses it, but the walk
        // still goes down to its children. The recursive call comes before `received` so that it
        // is not short-circuited.
        if (GameObject* child = dynamic_pptr_cast<GameObject*>(Object::IDToPointer(childID)))
            received = Broadcast(*child, name, argument, options) || received;
        // Once the game object of this level is gone, its remaining children are not told.
        if (!IsAlive(id))
            break;
    }
    return received;
}

// OnDisable may destroy the game object (the walk ends) or any of its behaviours.
void DisableBehavioursOf(GameObject& gameObject)
{
    Quelt::ComponentWalk walk(gameObject);
    for (int i = walk.Next(); i >= 0; i = walk.Next())
    {
        // The class ID at the index is tested before the pointer is fetched, which is what makes
        // the static cast below valid.
        if (!Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), ClassID(Behaviour)))
            continue;
        if (Behaviour* behaviour = static_cast<Behaviour*>(gameObject.GetComponentPtrAtIndex(i)))
            behaviour->SetEnabled(false);
    }
}

// Mode 2 takes everything. Mode 0 leaves out objects with the hide flag, and any other mode also
// asks IsActiveSceneObject. An inactive game object without the flag is thus selected by 0 and 2
// but not by 1, and one with the flag only by 2.
bool SelectedByFindMode(Object& object, int findMode)
{
    if (findMode == 2)
        return true;
    if (object.TestHideFlag(kDontSaveHideFlag))
        return false;
    return findMode == 0 || IsActiveSceneObject(object);
}

// The new object has no script yet: a caller has to give it one with SetScript before resetting
// and awakening it.
MonoBehaviour* NewScriptComponent()
{
    return static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
}
} // namespace

// ---- classes ------------------------------------------------------------------------------------

namespace
{
// System.Type -> class and class -> engine class ID are asked on every GetComponent(typeof(T)); the
// runtime's own answers go through its handle stack and a class-name lookup each time. Both are
// kept here, per runtime type and per class (neither moves nor changes while the assemblies stay
// loaded; a reload clears them). Only the main thread, where scripts run, uses and fills them.
struct TypeClassEntry
{
    MonoType* type = nullptr;
    MonoClass* klass = nullptr;
};
struct ClassIDEntry
{
    MonoClass* klass = nullptr;
    // -1 is read together with isScriptClass: when that is set, the class has to be matched
    // against the managed instances; when it is not, no engine class is known and a lookup finds
    // nothing.
    int classID = -1;
    bool isScriptClass = false;
    // A concrete script component class: its vtable, which an instance of exactly this class carries.
    MonoVTable* exactVTable = nullptr;
};
// A power of two, as TypeCacheSlot masks with it. The type, class and component-type tables share
// this size and the same slot function.
constexpr size_t kTypeCacheSize = 512;
constexpr uint32_t kTypeAttributeInterface = 0x0020; // TypeAttributes.Interface
// A null key marks an empty slot in these tables, so a null pointer must be turned away before it
// is compared with an entry, or it would match an empty one.
TypeClassEntry gTypeClassCache[kTypeCacheSize];
ClassIDEntry gClassIDCache[kTypeCacheSize];
// GetComponent(typeof(T)) keeps both answers of a runtime type in one entry as well: a repeated
// lookup then costs one read and no calls. Filled only from the two kept answers above.
struct ComponentTypeEntry
{
    MonoType* type = nullptr;
    MonoClass* klass = nullptr;
    int classID = -1;
    bool isScriptClass = false;
    MonoVTable* exactVTable = nullptr;
};
ComponentTypeEntry gComponentTypeCache[kTypeCacheSize];

// Where a System.RuntimeType keeps its runtime type (its RuntimeTypeHandle field), found through the
// runtime's field offsets; -1 when not found or when it disagreed with the runtime's own answer.
struct RuntimeTypeLayout
{
    bool probed = false;
    MonoVTable* runtimeTypeVTable = nullptr;
    int typeOffset = -1;
};
RuntimeTypeLayout gRuntimeTypeLayout;

// The low four bits are dropped because aligned allocations leave them zero; mixing in the higher
// bits spreads pointers that lie at regular distances.
size_t TypeCacheSlot(const void* key)
{
    const uintptr_t bits = reinterpret_cast<uintptr_t>(key);
    return static_cast<size_t>((bits >> 4) ^ (bits >> 13)) & (kTypeCacheSize - 1);
}

void ProbeRuntimeTypeLayout()
{
    RuntimeTypeLayout& layout = gRuntimeTypeLayout;
    // Set before anything can fail, so that a runtime without the expected fields is probed once
    // and not on every lookup. ResetScriptingTypeCaches clears it again.
    layout.probed = true;
    MonoImage* corlib = mono_get_corlib();
    MonoClass* runtimeType = corlib ? mono_class_from_name(corlib, "System", "RuntimeType") : nullptr;
    MonoClass* handle = corlib ? mono_class_from_name(corlib, "System", "RuntimeTypeHandle") : nullptr;
    MonoClassField* impl = runtimeType ? mono_class_get_field_from_name(runtimeType, "_impl") : nullptr;
    MonoClassField* value = handle ? mono_class_get_field_from_name(handle, "value") : nullptr;
    // The offset stays -1 here, and RuntimeTypeOf then always asks the runtime.
    if (impl == nullptr || value == nullptr)
        return;
    // A value type's field offsets count the boxed object's header.
    layout.runtimeTypeVTable = mono_class_vtable(mono_domain_get(), runtimeType);
    // Both offsets include an object header, but the handle lies inside the RuntimeType without
    // one of its own, so one header is taken off. With a 16-byte header, _impl at 16 and value at
    // 16, the pointer is read at 16 + 16 - 16 = 16.
    layout.typeOffset =
        static_cast<int>(mono_field_get_offset(impl) + mono_field_get_offset(value) - sizeof(MonoObject));
}

MonoType* RuntimeTypeOf(MonoReflectionType* type)
{
    const RuntimeTypeLayout& layout = gRuntimeTypeLayout;
    // The offset holds only for objects of exactly the RuntimeType class, hence the vtable test;
    // any other Type object goes through the runtime call.
    if (layout.typeOffset >= 0 && layout.runtimeTypeVTable != nullptr &&
        reinterpret_cast<MonoObject*>(type)->vtable == layout.runtimeTypeVTable)
        return *reinterpret_cast<MonoType**>(reinterpret_cast<char*>(type) + layout.typeOffset);
    return mono_reflection_type_get_type(type);
}

// Sorts a class into one of two kinds. A class outside the engine assembly, or one that is or
// derives from MonoBehaviour, is a script class and answers -1 with the flag set. The rest are
// looked up by name in the engine's class table.
int LookUpEngineClassID(MonoClass* klass, bool& isScriptClass)
{
    isScriptClass = false;
    MonoManager* manager = GetMonoManagerPtr();
    // Without a class or a manager the answer is -1 with the flag cleared, which callers take as
    // nothing to find.
    if (klass == nullptr || manager == nullptr)
        return -1;
    const bool inEngine = mono_class_get_image(klass) == manager->GetEngineImage();
    // The image alone does not decide: a MonoBehaviour subclass that lives in the engine assembly
    // is still a script class. Conversely, any class from another assembly counts as one, even if
    // no component can be of it; the instance comparison then simply finds no match.
    if (!inEngine || IsSameOrSubclass(klass, manager->GetCommonClasses().monoBehaviour))
    {
        isScriptClass = true;
        return -1;
    }
    // Only the short name is looked up; the namespace plays no part.
    return Object::StringToClassID(mono_class_get_name(klass));
}
} // namespace

// Has to run on the main thread, which uses these tables without a lock, and whenever the
// assemblies are reloaded. The entries are keyed by address: if a new class or vtable came to lie
// where an old one was, a leftover entry would match it and answer with the old class.
void ResetScriptingTypeCaches()
{
    ResetMonoArrayClassCache();
    // Also clears `probed`, so the next main-thread lookup finds the field offsets and the
    // RuntimeType vtable anew.
    gRuntimeTypeLayout = RuntimeTypeLayout();
    for (VTableClassEntry& entry : gVTableClassCache)
        entry = VTableClassEntry();
    for (TypeClassEntry& entry : gTypeClassCache)
        entry = TypeClassEntry();
    for (ClassIDEntry& entry : gClassIDCache)
        entry = ClassIDEntry();
    for (ComponentTypeEntry& entry : gComponentTypeCache)
        entry = ComponentTypeEntry();
}

namespace
{
// Null for a null type. On the main thread it reads the runtime type straight from the managed
// object where the layout is known and looks the class up by that pointer; other threads take the
// two runtime calls.
MonoClass* TypeToClass(MonoReflectionType* type, bool mainThread)
{
    if (type == nullptr)
        return nullptr;
    if (!mainThread)
        return mono_class_from_mono_type(mono_reflection_type_get_type(type));
    // Probing waits for the first main-thread lookup after start or reset, when a domain is there
    // to ask for the vtable.
    if (!gRuntimeTypeLayout.probed)
        ProbeRuntimeTypeLayout();
    MonoType* runtimeType = RuntimeTypeOf(type);
    if (runtimeType == nullptr)
        return nullptr;
    TypeClassEntry& entry = gTypeClassCache[TypeCacheSlot(runtimeType)];
    // A hit needs no further check, because an entry is only written after its type was confirmed
    // by the runtime below.
    if (entry.type == runtimeType)
        return entry.klass;
    // A miss checks the read against the runtime's answer; a disagreement turns the read off.
    MonoType* answered = mono_reflection_type_get_type(type);
    if (answered != runtimeType)
    {
        // An offset of -1 stops the direct read here and in the component-type table alike until
        // the next reset. This call goes on with the runtime's own answer.
        gRuntimeTypeLayout.typeOffset = -1;
        return answered ? mono_class_from_mono_type(answered) : nullptr;
    }
    MonoClass* klass = mono_class_from_mono_type(runtimeType);
    // A null class is not kept, so a type that cannot be resolved now is asked again next time.
    if (klass != nullptr)
    {
        entry.type = runtimeType;
        entry.klass = klass;
    }
    return klass;
}

// Puts the table in front of LookUpEngineClassID. `exactVTable`, when wanted, receives the vtable
// of a concrete script component class and null in every other case.
int ClassIDOfClass(MonoClass* klass, bool mainThread, bool& isScriptClass, MonoVTable** exactVTable = nullptr)
{
    // Cleared first, because the uncached path below returns without setting it.
    if (exactVTable)
        *exactVTable = nullptr;
    if (klass == nullptr || !mainThread)
        return LookUpEngineClassID(klass, isScriptClass);
    ClassIDEntry& entry = gClassIDCache[TypeCacheSlot(klass)];
    if (entry.klass != klass)
    {
        // Writes the flag straight into the slot while the old key still stands there; the key and
        // the other fields must therefore be replaced, or the slot emptied, before leaving.
        const int classID = LookUpEngineClassID(klass, entry.isScriptClass);
        // Without a manager the lookup could not really decide, so its answer is not kept: the
        // slot is emptied and the class is asked again later. The flag is read out before the slot
        // is cleared.
        if (GetMonoManagerPtr() == nullptr)
        {
            isScriptClass = entry.isScriptClass;
            entry = ClassIDEntry();
            return classID;
        }
        entry.klass = klass;
        entry.classID = classID;
        entry.exactVTable = nullptr;
        MonoClass* behaviourClass = GetMonoManagerPtr()->GetCommonClasses().monoBehaviour;
        constexpr uint32_t kNotConcrete = MONO_TYPE_ATTR_ABSTRACT | kTypeAttributeInterface;
        // An abstract class or an interface has no instance of exactly its own type, so it gets no
        // vtable to compare with, and neither does a class that is not a MonoBehaviour. Their
        // lookups rely on the subclass test alone.
        if (entry.isScriptClass && (mono_class_get_flags(klass) & kNotConcrete) == 0 &&
            IsSameOrSubclass(klass, behaviourClass))
            entry.exactVTable = mono_class_vtable(mono_domain_get(), klass);
    }
    isScriptClass = entry.isScriptClass;
    if (exactVTable)
        *exactVTable = entry.exactVTable;
    return entry.classID;
}
} // namespace

MonoClass* MonoReflectionTypeToClass(MonoReflectionType* type)
{
    return TypeToClass(type, Thread::CurrentThreadIsMainThread());
}

int EngineClassIDOfType(MonoClass* klass, bool& isScriptClass)
{
    return ClassIDOfClass(klass, Thread::CurrentThreadIsMainThread(), isScriptClass);
}

// ---- components ---------------------------------------------------------------------------------

namespace
{
// The kept entry of a runtime type when the main thread has one; null sends the caller the long way.
const ComponentTypeEntry* FindComponentType(MonoReflectionType* type)
{
    // Does not probe the layout itself: until TypeToClass has done so the offset is -1, and the
    // first lookup takes the long way.
    const RuntimeTypeLayout& layout = gRuntimeTypeLayout;
    if (type == nullptr || layout.typeOffset < 0 || layout.runtimeTypeVTable == nullptr ||
        reinterpret_cast<MonoObject*>(type)->vtable != layout.runtimeTypeVTable)
        return nullptr;
    MonoType* runtimeType = *reinterpret_cast<MonoType**>(reinterpret_cast<char*>(type) + layout.typeOffset);
    const ComponentTypeEntry& entry = gComponentTypeCache[TypeCacheSlot(runtimeType)];
    // The null test matters, since an empty slot has a null type too and would otherwise pass for
    // a hit.
    return runtimeType != nullptr && entry.type == runtimeType ? &entry : nullptr;
}

// Keeps the answers just found when both lookups kept theirs (they did not change the layout read).
void KeepComponentType(MonoReflectionType* type, MonoClass* klass)
{
    const RuntimeTypeLayout& layout = gRuntimeTypeLayout;
    if (layout.typeOffset < 0 || layout.runtimeTypeVTable == nullptr ||
        reinterpret_cast<MonoObject*>(type)->vtable != layout.runtimeTypeVTable)
        return;
    MonoType* runtimeType = *reinterpret_cast<MonoType**>(reinterpret_cast<char*>(type) + layout.typeOffset);
    // Each table keeps one entry per slot, so either answer may be missing: ClassIDOfClass keeps
    // nothing without a manager, and TypeToClass may have turned the direct read off. The copy is
    // made only when both entries still belong to this type and class.
    const TypeClassEntry& kept = gTypeClassCache[TypeCacheSlot(runtimeType)];
    const ClassIDEntry& keptID = gClassIDCache[TypeCacheSlot(klass)];
    if (runtimeType == nullptr || kept.type != runtimeType || kept.klass != klass || keptID.klass != klass)
        return;
    ComponentTypeEntry& entry = gComponentTypeCache[TypeCacheSlot(runtimeType)];
    entry.type = runtimeType;
    entry.klass = klass;
    entry.classID = keptID.classID;
    entry.isScriptClass = keptID.isScriptClass;
    entry.exactVTable = keptID.exactVTable;
}
} // namespace

MonoObject* MonoGetComponentImplementation(GameObject& gameObject, MonoReflectionType* type)
{
    const bool mainThread = Thread::CurrentThreadIsMainThread();
    MonoClass* klass = nullptr;
    bool isScriptClass = false;
    MonoVTable* exactVTable = nullptr;
    int classID = -1;
    // Other threads never touch the table. On a hit all four answers come from one entry, and
    // neither the type nor the class is looked up.
    if (const ComponentTypeEntry* entry = mainThread ? FindComponentType(type) : nullptr)
    {
        klass = entry->klass;
        classID = entry->classID;
        isScriptClass = entry->isScriptClass;
        exactVTable = entry->exactVTable;
    }
    else
    {
        klass = TypeToClass(type, mainThread);
        if (klass == nullptr)
            return nullptr;
        classID = ClassIDOfClass(klass, mainThread, isScriptClass, &exactVTable);
        // Comes after both lookups, because it copies from the entries they have just filled.
        if (mainThread)
            KeepComponentType(type, klass);
    }
    // An engine class is answered by the game object's own query on the class ID, without
    // comparing managed classes; -1 here means that the engine knows no such class.
    if (!isScriptClass)
        return classID == -1 ? nullptr
                             : ObjectToMonoObjectImpl(gameObject.QueryComponentImplementation(classID));
    // Goes in component order, so of several matching scripts the first one on the game object is
    // returned.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        // Script components are exactly of the engine class nearly always: that test comes first; the
        // transform, nearly always the first component, is never one and skips the class table.
        const int componentClassID = gameObject.GetComponentClassIDAtIndex(i);
        if (componentClassID == ClassID(Transform))
            continue;
        if (componentClassID != ClassID(MonoBehaviour) &&
            !Object::IsDerivedFromClassID(componentClassID, ClassID(MonoBehaviour)))
            continue;
        Object* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr)
            continue;
        // An instance of exactly the wanted class answers at once; others go through the class test.
        MonoObject* instance = static_cast<MonoBehaviour*>(component)->GetInstance();
        if (instance != nullptr && exactVTable != nullptr && instance->vtable == exactVTable)
            return instance;
        // Covers derived classes, base classes and interfaces. A behaviour without an instance has
        // a null class and fails here, so the loop does not return a null wrapper early.
        if (IsSameOrSubclass(InstanceClass(component, mainThread), klass))
            return instance;
    }
    return nullptr;
}

MonoObject* MonoGetComponentImplementation(GameObject& gameObject, const char* name)
{
    const int classID = Object::StringToClassID(name ? name : "");
    // An engine component of that name wins over a script of the same name. An engine class that
    // is not a component falls through to the scripts.
    if (classID != -1 && Object::IsDerivedFromClassID(classID, ClassID(Component)))
        return ObjectToMonoObjectImpl(gameObject.QueryComponentImplementation(classID));
    MonoManager* manager = GetMonoManagerPtr();
    // A name no script has, a missing manager and a script without a class all end in the same
    // null answer.
    MonoScript* script = manager && name ? manager->FindRuntimeScript(std::string(name)) : nullptr;
    MonoClass* klass = script ? script->GetClass() : nullptr;
    if (klass == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), ClassID(MonoBehaviour)))
            continue;
        Object* component = gameObject.GetComponentPtrAtIndex(i);
        if (component != nullptr && IsSameOrSubclass(InstanceClass(component), klass))
            return static_cast<MonoBehaviour*>(component)->GetInstance();
    }
    return nullptr;
}

// Answers null only when a class cannot be found; a game object without a match gets an array of
// length zero. With `typedArray` the elements have the asked type, otherwise they are Component.
MonoArray* MonoGetComponentsImplementation(GameObject& gameObject, MonoReflectionType* type, bool typedArray)
{
    MonoClass* klass = MonoReflectionTypeToClass(type);
    if (klass == nullptr)
        return nullptr;
    bool isScriptClass = false;
    const int classID = EngineClassIDOfType(klass, isScriptClass);
    // Per-frame scratch memory: the list lives at most until the end of the frame.
    std::vector<Object*, global_linear_allocator<Object*>> found;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        const int componentClassID = gameObject.GetComponentClassIDAtIndex(i);
        // The same split as in the single lookup: scripts are compared by the class of their
        // instances, engine components by class ID. A class that is neither matches nothing and
        // leaves the list empty.
        if (isScriptClass)
        {
            if (!Object::IsDerivedFromClassID(componentClassID, ClassID(MonoBehaviour)))
                continue;
            Object* component = gameObject.GetComponentPtrAtIndex(i);
            if (component != nullptr && IsSameOrSubclass(InstanceClass(component), klass))
                found.push_back(component);
        }
        else if (classID != -1 && Object::IsDerivedFromClassID(componentClassID, classID))
        {
            if (Object* component = gameObject.GetComponentPtrAtIndex(i))
                found.push_back(component);
        }
    }
    MonoClass* elementClass = typedArray ? klass : MonoManager::ClassIDToMonoClass(ClassID(Component));
    if (elementClass == nullptr)
        return nullptr;
    // Allocated only after the search, when the number of matches is known.
    MonoArray* array = NewMonoArray(elementClass, found.size());
    for (size_t i = 0; i < found.size(); ++i)
        mono_array_setref(array, i, ObjectToMonoObjectImpl(found[i]));
    return array;
}

namespace
{
// The new component's wrapper; null with the refusal logged. A component that its own script code
// destroyed while it was added (no refusal) answers null silently: the game object may be gone too,
// so it is named by the ID taken before.
MonoObject* AddedComponentOrLog(Quelt::Component* component, const std::string& error, int gameObjectID)
{
    if (component != nullptr)
        return ObjectToMonoObjectImpl(component);
    if (!error.empty())
        QUELT_LOG(error, __FILE__, kLogModeLog, gameObjectID);
    return nullptr;
}
} // namespace

// Resolves the type to an engine class ID, or to MonoBehaviour plus a script, and leaves the
// actual adding and its refusals to AddComponent.
MonoObject* MonoAddComponentWithType(GameObject& gameObject, MonoReflectionType* type)
{
    MonoClass* klass = MonoReflectionTypeToClass(type);
    if (klass == nullptr)
        return nullptr;
    bool isScriptClass = false;
    int classID = EngineClassIDOfType(klass, isScriptClass);
    MonoScript* script = nullptr;
    if (isScriptClass)
    {
        MonoManager* manager = GetMonoManagerPtr();
        script = manager ? manager->FindRuntimeScript(klass) : nullptr;
        // A class that no loaded script stands for gets a script made from the class itself, so it
        // can still be added.
        if (script == nullptr)
            script = CreateMonoScriptFromMonoClass(klass);
        // A script class has -1 as its ID; the component created is a MonoBehaviour, and the
        // script says which class it runs.
        classID = ClassID(MonoBehaviour);
    }
    std::string error;
    // Taken before adding, as the new component's own code may destroy the game object that a
    // refusal would have to name.
    const int gameObjectID = gameObject.GetInstanceID();
    Quelt::Component* component = AddComponent(gameObject, classID, script, &error);
    return AddedComponentOrLog(component, error, gameObjectID);
}

MonoObject* MonoAddComponent(GameObject& gameObject, const char* name)
{
    std::string error;
    const int gameObjectID = gameObject.GetInstanceID();
    Quelt::Component* component = AddComponent(gameObject, name, &error);
    return AddedComponentOrLog(component, error, gameObjectID);
}

// ---- messages -----------------------------------------------------------------------------------

bool SendMonoMessage(GameObject& gameObject, const char* name, MonoObject* argument, int)
{
    // An inactive game object hears nothing. The options argument is not looked at, so the only
    // sign of a missing receiver is the false answer.
    if (!gameObject.IsActive() || name == nullptr)
        return false;
    bool received = false;
    // A receiver may destroy the game object (the walk ends), its own or another component, or add
    // components (they hear it too).
    Quelt::ComponentWalk walk(gameObject);
    for (int i = walk.Next(); i >= 0; i = walk.Next())
    {
        // Compares for exactly MonoBehaviour, whereas the component lookups above also accept
        // class IDs derived from it.
        if (gameObject.GetComponentClassIDAtIndex(i) != ClassID(MonoBehaviour))
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            continue;
        // Searched separately on each behaviour; one that lacks the method is passed over and does
        // not count as a receiver.
        MonoMethod* method = behaviour->FindMethod(name);
        if (method == nullptr)
            continue;
        behaviour->InvokeMethodOrCoroutineChecked(method, nullptr, argument);
        received = true;
    }
    return received;
}

bool SendMonoMessageUpwards(GameObject& gameObject, const char* name, MonoObject* argument, int options)
{
    return SendToGameObjectAndParents(gameObject, name, argument, options);
}

bool BroadcastMonoMessage(GameObject& gameObject, const char* name, MonoObject* argument, int options)
{
    return Broadcast(gameObject, name, argument, options);
}

// ---- invoke -------------------------------------------------------------------------------------

void InvokeDelayed(MonoBehaviour& behaviour, const char* name, float delay, float repeatRate)
{
    // Zero means that the call does not repeat. The test is written as a negated "larger than" so
    // that NaN is refused as well: 0 and 0.5 pass, while 0.000001, -1 and NaN raise.
    if (repeatRate != 0.0f && !(repeatRate > 0.00001f))
        RaiseMonoException("Invoke repeat rate has to be larger than 0.00001F)");
    DelayedCallManager* calls = GetDelayedCallManager();
    if (calls == nullptr || name == nullptr)
        return;
    // The call outlives the caller's string, so it carries its own copy, and the cleanup function
    // is passed along to give that copy back. The behaviour is passed as a PPtr and not as a raw
    // pointer, since it may be gone before the delay is over.
    calls->CallDelayed(&ForwardInvokeDelayed, PPtr<Object>(&behaviour), delay, CopyInvokeName(name),
                       repeatRate, &ForwardInvokeDelayedCleanup, kInvokeMode);
}

void CancelInvoke(MonoBehaviour& behaviour, const char* name)
{
    DelayedCallManager* calls = GetDelayedCallManager();
    if (calls == nullptr)
        return;
    // With a null name no match function is passed, so names are not compared and the behaviour
    // and the forwarding function alone pick the calls. The const_cast is harmless because
    // ShouldCancelInvoke only reads the text.
    calls->CancelCallDelayed(PPtr<Object>(&behaviour), &ForwardInvokeDelayed,
                             name ? &ShouldCancelInvoke : nullptr, const_cast<char*>(name));
}

bool IsInvoking(MonoBehaviour& behaviour, const char* name)
{
    DelayedCallManager* calls = GetDelayedCallManager();
    if (calls == nullptr)
        return false;
    // Selects calls exactly as CancelInvoke does, so what this reports for a name is what
    // cancelling that name would match.
    return calls->HasDelayedCall(PPtr<Object>(&behaviour), &ForwardInvokeDelayed,
                                 name ? &ShouldCancelInvoke : nullptr, const_cast<char*>(name));
}

// ---- destroying ---------------------------------------------------------------------------------

void DestroyObjectMono(int instanceID, float delay)
{
    Object* object = PPtr<Object>::FromInstanceID(instanceID);
    if (object == nullptr)
        return;
    // Without a delay the behaviours are disabled right now, although the object itself only goes
    // at the delayed step. With a positive delay they stay enabled in the meantime.
    if (delay <= 0.0f)
    {
        if (Behaviour* behaviour = dynamic_pptr_cast<Behaviour*>(object))
            behaviour->SetEnabled(false);
        else if (GameObject* gameObject = dynamic_pptr_cast<GameObject*>(object))
        {
            DisableBehavioursOf(*gameObject);
            // The reference is used again only if the ID still resolves, because an OnDisable just
            // run may have destroyed the game object.
            Transform* transform = IsAlive(instanceID) ? TransformOf(*gameObject) : nullptr;
            // A child's OnDisable may destroy it or a sibling: the children are taken first.
            std::vector<SInt32> children;
            // Goes one level down: the direct children's behaviours are disabled here, those of
            // deeper descendants are not.
            for (int i = 0; transform != nullptr && i < transform->GetChildrenCount(); ++i)
            {
                if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                    children.push_back(child->GetInstanceID());
            }
            for (SInt32 childID : children)
            {
                // Checked before every child, since each child's OnDisable can destroy the parent
                // as well.
                if (!IsAlive(instanceID))
                    break;
                if (GameObject* child = dynamic_pptr_cast<GameObject*>(Object::IDToPointer(childID)))
                    DisableBehavioursOf(*child);
            }
        }
        // Disabling ran script code, which may have destroyed the object meanwhile.
        object = PPtr<Object>::FromInstanceID(instanceID);
        if (object == nullptr)
            return;
    }
    DestroyObjectDelayed(object, delay);
}

namespace
{
// A depth and not a flag, since a log callback can itself log and enter another scope; the inner
// scope's end must not clear the outer one. Only the main thread changes it, so it needs no lock.
int s_MainThreadLogCallbackDepth = 0;
} // namespace

// The thread is asked once and remembered, so the destructor takes back exactly what this
// constructor added. A scope on another thread leaves the count alone.
LogCallbackScope::LogCallbackScope() : m_OnMainThread(Thread::CurrentThreadIsMainThread())
{
    if (m_OnMainThread)
        ++s_MainThreadLogCallbackDepth;
}

LogCallbackScope::~LogCallbackScope()
{
    if (m_OnMainThread)
        --s_MainThreadLogCallbackDepth;
}

// Destroys at once, except when the main thread is inside a LogCallbackScope, where the object is
// handed to the delayed step. The unnamed flag has no effect.
void DestroyObjectMonoImmediate(Object* object, bool)
{
    if (object == nullptr)
        return;
    if (s_MainThreadLogCallbackDepth > 0 && Thread::CurrentThreadIsMainThread())
    {
        // Nothing runs before the delayed step, so the object stays whole for the code that logged.
        DestroyObjectDelayed(object, 0.0f);
        return;
    }
    DestroyObjectHighLevel(object, false);
}

// ---- finding ------------------------------------------------------------------------------------

bool IsActiveSceneObject(Object& object)
{
    // Persistent objects do not belong to the scene, whatever their active state.
    if (object.IsPersistent())
        return false;
    if (GameObject* gameObject = dynamic_pptr_cast<GameObject*>(&object))
        return gameObject->IsActive();
    Quelt::Component* component = dynamic_pptr_cast<Quelt::Component*>(&object);
    // An object that is neither a game object nor a component has no active state and counts as
    // active.
    if (component == nullptr)
        return true;
    if (MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour*>(&object))
    {
        // A scriptable object is a MonoBehaviour too, but is created without a game object that
        // could be active, so it is answered before the component test below.
        MonoScript* script = behaviour->GetScript();
        if (script != nullptr && script->GetScriptType() == kScriptKindScriptableObject)
            return true;
    }
    return component->IsActive();
}

// Gathers candidates by engine class ID, filters them by mode and managed class, and wraps what is
// left. A type that is null or unknown to the engine logs an error and gives null; a search
// without matches gives an empty array.
MonoArray* MonoFindObjectsOfType(MonoReflectionType* type, int findMode)
{
    MonoClass* klass = MonoReflectionTypeToClass(type);
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    const int classID = GetClassIDFromMonoClass(klass);
    if (classID == -1)
    {
        ErrorString(
            std::string(
                "FindAllObjectsOfType: The type has to be derived from QueltEngine.Object. Type is ") +
            mono_class_get_name(klass) + ".");
        return nullptr;
    }
    std::vector<SInt32> ids;
    Object::FindAllDerivedObjects(classID, &ids);
    // Puts the result in ascending order of instance ID, independent of the order in which the
    // search met the objects; negative IDs come first.
    std::sort(ids.begin(), ids.end());

    // One pointer per ID: on the stack when that takes fewer than 2000 bytes.
    Object* stackScratch[kStackScratchBytes / sizeof(Object*)];
    std::vector<Object*> heapScratch;
    Object** kept = stackScratch;
    // With 8-byte pointers the stack array has 250 slots: 249 IDs take 1992 bytes and stay on the
    // stack, while 250 take 2000 and go to the heap. The choice goes by the number of candidates,
    // which is never less than the number kept.
    if (ids.size() * sizeof(Object*) >= kStackScratchBytes)
    {
        heapScratch.resize(ids.size());
        kept = heapScratch.data();
    }
    size_t count = 0;
    for (SInt32 id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (object == nullptr || !SelectedByFindMode(*object, findMode))
            continue;
        // Made here only to test it: an object that has no wrapper is left out, so that it does
        // not take up a place in the array.
        MonoObject* wrapper = ObjectToMonoObjectImpl(object);
        if (wrapper == nullptr)
            continue;
        // All script components share the engine class MonoBehaviour, so the class ID search
        // cannot tell them apart and the wrapper's managed class decides. Other objects were
        // already sorted by their class ID.
        if (object->IsDerivedFrom(ClassID(MonoBehaviour)) &&
            !IsSameOrSubclass(mono_object_get_class(wrapper), klass))
            continue;
        kept[count++] = object;
    }
    // Sized by the objects kept and not by the IDs found, so the array has no unused places at its
    // end.
    MonoArray* array = NewMonoArray(klass, count);
    for (size_t i = 0; i < count; ++i)
        mono_array_setref(array, i, ObjectToMonoObjectImpl(kept[i]));
    return array;
}

// ---- scriptable objects and game objects ----------------------------------------------------------

void ResetAndApplyDefaultReferencesOnNewMonoBehaviour(MonoBehaviour& behaviour)
{
    // The behaviour must have its script by now. Awakening comes last so that it finds the values
    // the two resets have set.
    behaviour.Reset();
    behaviour.SmartReset();
    behaviour.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

// Finds the script by name and checks it in three steps, each with its own message: that it
// exists, that it is a scriptable object, and that it has a class. Every refusal returns before a
// native object is produced.
MonoObject* CreateScriptableObject(const std::string& className)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoScript* script = manager ? manager->FindRuntimeScript(className) : nullptr;
    if (script == nullptr)
    {
        ErrorString(Formatted("Instance of %s couldn't be created because there is no script with that name.",
                              className.c_str()));
        return nullptr;
    }
    // Accepts the plain scriptable object kind only; the lookup by class further down takes the
    // editor kind as well.
    if (script->GetScriptType() != kScriptKindScriptableObject)
    {
        ErrorString(Formatted("Instance of %s couldn't be created. The the script class needs to derive from "
                              "ScriptableObject.",
                              className.c_str()));
        return nullptr;
    }
    if (script->GetClass() == nullptr)
    {
        ErrorString(
            Formatted("Instance of %s couldn't be created. All script needs to successfully compile first!",
                      className.c_str()));
        return nullptr;
    }
    MonoBehaviour* behaviour = NewScriptComponent();
    if (behaviour == nullptr)
        return nullptr;
    // Has to precede the reset and awake calls, which work on the script's instance.
    behaviour->SetScript(PPtr<MonoScript>(script));
    ResetAndApplyDefaultReferencesOnNewMonoBehaviour(*behaviour);
    return behaviour->GetInstance();
}

// Shared by creation from a type and by adoption of an object made with new. It logs the reason
// for each refusal, so the callers return silently on null. A missing manager is reported in the
// same way as a missing script.
MonoScript* FindScriptableObjectFromClass(MonoClass* klass)
{
    if (klass == nullptr)
    {
        ErrorString("Instance couldn't be created because type was null.");
        return nullptr;
    }
    MonoManager* manager = GetMonoManagerPtr();
    MonoScript* script = manager ? manager->FindRuntimeScript(klass) : nullptr;
    const char* name = mono_class_get_name(klass);
    if (script == nullptr)
    {
        ErrorString(
            Formatted("Instance of %s couldn't be created because there is no script with that name.", name));
        return nullptr;
    }
    const int kind = script->GetScriptType();
    if (kind == kScriptKindScriptableObject || kind == kScriptKindEditorScriptableObject)
    {
        // The kind can be right while the class is absent, so the class is tested separately and
        // has its own message.
        if (script->GetClass() != nullptr)
            return script;
        ErrorString(Formatted(
            "Instance of %s couldn't be created. All script needs to successfully compile first!", name));
        return nullptr;
    }
    ErrorString(Formatted("Instance of %s couldn't be created. The the script class needs to derive from "
                          "ScriptableObject.",
                          name));
    return nullptr;
}

MonoObject* CreateScriptableObjectWithType(MonoReflectionType* type)
{
    // A null type needs no test here: it becomes a null class, which the lookup logs and refuses.
    MonoScript* script = FindScriptableObjectFromClass(MonoReflectionTypeToClass(type));
    if (script == nullptr)
        return nullptr;
    MonoBehaviour* behaviour = NewScriptComponent();
    if (behaviour == nullptr)
        return nullptr;
    behaviour->SetScript(PPtr<MonoScript>(script));
    ResetAndApplyDefaultReferencesOnNewMonoBehaviour(*behaviour);
    return behaviour->GetInstance();
}

// Gives a native side to a scriptable object that a script made with new: it warns, then builds a
// behaviour around the managed object that already exists.
void CreateEngineScriptableObject(MonoObject* object)
{
    // An instance ID other than zero means that the wrapper already belongs to a native object, so
    // a second call for it does nothing.
    if (object == nullptr || GetWrapperInstanceID(object) != 0)
        return;
    MonoClass* klass = mono_object_get_class(object);
    const std::string nameSpace = mono_class_get_namespace(klass);
    const std::string name = mono_class_get_name(klass);
    // The dot is added only when there is a namespace: Item in Game reads "Game.Item must be
    // instantiated ... instead of new Item.", and without a namespace it starts with "Item".
    const std::string warning =
        nameSpace + (nameSpace.empty() ? "" : ".") + name +
        " must be instantiated using the ScriptableObject.CreateInstance method instead of new " + name + ".";
    WarningString(warning);
    MonoScript* script = FindScriptableObjectFromClass(klass);
    // The lookup has logged its error after the warning above; the managed object stays without a
    // native side.
    if (script == nullptr)
        return;
    MonoBehaviour* behaviour = NewScriptComponent();
    if (behaviour == nullptr)
        return;
    // Passes the existing managed object along with the script, where the other two creators pass
    // the script alone and then return the instance the behaviour holds.
    behaviour->SetScript(PPtr<MonoScript>(script), object);
    ResetAndApplyDefaultReferencesOnNewMonoBehaviour(*behaviour);
}

GameObject* MonoCreateGameObject(const char* name)
{
    // Only a null name gets the default; an empty one is passed on as it is.
    return CreateGameObject(name ? name : "New Game Object", "Transform", nullptr);
}
