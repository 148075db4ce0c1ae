/*
 * Copies objects by writing each source into a memory store and reading it back into a fresh
 * object of the same class. CloneObjectImpl does the collecting, producing, copying and remapping,
 * and leaves the clones not yet awake; the public functions then name and place them.
 * AwakeAndActivateClonedObjects comes last, because it can run script code that expects finished
 * references and placement. The remap table links the steps: it holds instance IDs, sorted by
 * source, and both the awake and the search for the returned clone work from it.
 */
#include "Runtime/Serialize/CloneObject.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/TransferFunctions/TransferKinds.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

using Quelt::Component;
using Quelt::GameObject;

namespace
{
// RemapPPtrs options of the remap step: ClearOnClone references become null; references to objects
// outside the copied set that come from no file are kept (bit 1 is not set).
constexpr UInt32 kCloneRemapOptions = 6;

// Sets "m_IsActive" of a game object without running Activate (which would awake the components
// before their references are remapped): a transfer that visits the fields and writes that one only.
class SetActiveFieldTransfer
{
public:
    template <class T> void Transfer(T& data, const char* name, TransferMetaFlags = 0)
    {
        // Decided at compile time, since assigning 1 would not compile for each field type
        // visited. A field needs both this type and the name to be changed.
        if constexpr (std::is_same_v<T, UInt8>)
        {
            if (std::strcmp(name, "m_IsActive") == 0)
                data = 1;
        }
    }
};

// The clone recorded for the source ID, or 0.
SInt32 FindClone(const InstanceIDRemapTable& table, SInt32 sourceID)
{
    // A binary search, so the table must already be sorted by source ID.
    auto found =
        std::lower_bound(table.begin(), table.end(), sourceID,
                         [](const std::pair<SInt32, SInt32>& entry, SInt32 id) { return entry.first < id; });
    if (found != table.end() && found->first == sourceID)
        return found->second;
    return 0;
}

void CollectSources(Object& source, CloneObjectList& objects)
{
    GameObject* gameObject = dynamic_pptr_cast<GameObject*>(&source);
    if (gameObject == nullptr)
    {
        // A component stands for its whole game object, so cloning one also copies its siblings
        // and the child hierarchy. A component without a game object is copied alone, like an
        // asset.
        if (Component* component = dynamic_pptr_cast<Component*>(&source))
            gameObject = component->GetGameObjectPtr();
    }
    if (gameObject == nullptr)
    {
        objects.push_back(&source);
        return;
    }
    // Collecting starts at this transform, so parents of the source are not part of the copy.
    if (Transform* transform = gameObject->QueryComponent<Transform>())
    {
        CollectRecurse(*transform, objects);
        return;
    }
    objects.push_back(gameObject);
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        objects.push_back(gameObject->GetComponentPtrAtIndex(i));
}

// Streams the source into the clone through the store (reused from one object to the next).
void CopyThroughStore(Object& source, Object& clone, BlockMemoryCacher& store)
{
    StreamedBinaryWrite<false> write;
    write.Init(0, kNoBuildTargetPlatform);
    CachedWriter& writer = write.GetCachedWriter();
    writer.InitWrite(store);
    source.VirtualRedirectTransfer(write);
    const size_t length = writer.GetPosition();
    // Releases the writer's block before the reader locks blocks of the same store.
    writer.CompleteWriting();

    StreamedBinaryRead<false> read;
    read.Init(0);
    CachedReader& reader = read.GetCachedReader();
    reader.InitRead(store, 0, length);
    clone.VirtualRedirectTransfer(read);
    // The reader's destructor does not release its block, and the store is written again for the
    // next object.
    reader.End();
}

// Collect, produce, copy and remap; the table receives every (source, clone) pair.
Object* CloneObjectImpl(Object& source, InstanceIDRemapTable& table)
{
    CloneObjectList objects;
    objects.reserve(64);
    CollectSources(source, objects);

    table.reserve(table.size() + objects.size());
    LockObjectCreation();
    for (Object* object : objects)
    {
        if (object == nullptr)
            continue;
        // The creation lock is already held by this function, hence the variant that does not take
        // it.
        Object* clone = Object::Produce(object->GetClassID(), 0, nullptr, kCreateObjectDefaultNoLock);
        if (clone == nullptr)
        {
            ErrorString(std::string("Could not produce a clone of class ") + object->GetClassName());
            continue;
        }
        table.emplace_back(object->GetInstanceID(), clone->GetInstanceID());
    }
    UnlockObjectCreation();
    // FindClone needs this order, and it also fixes the order in which objects are copied,
    // remapped and queued for waking.
    std::sort(table.begin(), table.end());

    TemporaryAllocator allocator(&g_ForwardFrameAllocator);
    {
        // The inner scope destroys the store before the remap step and before the allocator it
        // points to.
        BlockMemoryCacher store(&allocator);
        for (const std::pair<SInt32, SInt32>& entry : table)
        {
            // Walks the table, not the collected list, so sources for which nothing was produced
            // are left out.
            Object* sourceObject = PPtr<Object>::FromInstanceID(entry.first);
            Object* clone = PPtr<Object>::FromInstanceID(entry.second);
            if (sourceObject == nullptr || clone == nullptr)
                continue;
            CopyThroughStore(*sourceObject, *clone, store);
            // Must follow the copy, which brings over the source's own active state; the clone of
            // an inactive game object is active too.
            if (GameObject* gameObject = dynamic_pptr_cast<GameObject*>(clone))
            {
                SetActiveFieldTransfer setActive;
                gameObject->Transfer(setActive);
            }
        }
    }

    // Until this pass the clones still refer to the sources. If source 10 was cloned as -20, a
    // reference to 10 becomes -20, while one to an object outside the table is kept or cleared
    // according to its flags.
    for (const std::pair<SInt32, SInt32>& entry : table)
    {
        if (Object* clone = PPtr<Object>::FromInstanceID(entry.second))
            RemapPPtrs(*clone, table, kCloneRemapOptions);
    }

    // The source's own clone, which for a component is the component and not the game object. Null
    // when no clone was produced for it, even if others of the hierarchy were.
    return PPtr<Object>::FromInstanceID(FindClone(table, source.GetInstanceID()));
}

void NameClone(Object& clone)
{
    // Appends without looking at the old name: "Crate(Clone)" becomes "Crate(Clone)(Clone)".
    std::string name = clone.GetName();
    name += "(Clone)";
    clone.SetName(name.c_str());
}

} // namespace

void CollectRecurse(Transform& transform, CloneObjectList& objects)
{
    // Returning here leaves out the children as well, not just this transform.
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    objects.push_back(gameObject);
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        objects.push_back(gameObject->GetComponentPtrAtIndex(i));
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectRecurse(transform.GetChild(i), objects);
}

Object* CloneObject(Object& source)
{
    InstanceIDRemapTable table;
    Object* clone = CloneObjectImpl(source, table);
    if (clone != nullptr)
        NameClone(*clone);
    // The ID is taken before the awake, because the pointer may no longer be valid afterwards.
    const SInt32 cloneID = clone != nullptr ? clone->GetInstanceID() : 0;
    // Runs even when the source's own clone is null, since the table can still hold other clones
    // that wait to be woken.
    AwakeAndActivateClonedObjects(table);
    // Script code run by the awake may have destroyed the clone.
    return Object::IDToPointer(cloneID);
}

Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation,
                          InstanceIDRemapTable& clonedObjects)
{
    Object* clone = CloneObjectImpl(source, clonedObjects);
    if (clone == nullptr)
        return nullptr;

    // Placement needs the game object, but the function still returns the clone of the source, so
    // a component source gives a component.
    GameObject* gameObject = dynamic_pptr_cast<GameObject*>(clone);
    if (gameObject == nullptr)
    {
        if (Component* component = dynamic_pptr_cast<Component*>(clone))
            gameObject = component->GetGameObjectPtr();
    }
    // Without a game object there is nothing to place, and position and rotation are not used.
    if (gameObject == nullptr)
    {
        NameClone(*clone);
        return clone;
    }

    Transform* transform = gameObject->QueryComponent<Transform>();
    NameClone(*gameObject);
    if (transform != nullptr)
    {
        // Placed before the awake step, so code run by the awake finds the clone at its final
        // position and rotation.
        transform->SetPosition(position);
        transform->SetRotationSafe(rotation);
    }
    return clone;
}

Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    InstanceIDRemapTable table;
    Object* clone = InstantiateObject(source, position, rotation, table);
    const SInt32 cloneID = clone != nullptr ? clone->GetInstanceID() : 0;
    AwakeAndActivateClonedObjects(table);
    return Object::IDToPointer(cloneID);
}

void AwakeAndActivateClonedObjects(const InstanceIDRemapTable& clonedObjects)
{
    AwakeFromLoadQueue queue;
    queue.Reserve(clonedObjects.size());
    // Fills the queue completely before waking anything, so the hide flags of all clones are
    // cleared before the first awake runs.
    for (const std::pair<SInt32, SInt32>& entry : clonedObjects)
    {
        Object* clone = PPtr<Object>::FromInstanceID(entry.second);
        if (clone == nullptr)
            continue;
        clone->SetHideFlags(0);
        queue.Add(*clone);
    }
    // The table's order within each kind: clones are not sorted again.
    queue.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}
