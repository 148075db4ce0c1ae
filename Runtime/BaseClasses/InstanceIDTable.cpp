// The instance-ID table, run-time ID allocation, reference resolution and destruction.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include <algorithm>
#include <google/dense_hash_map>
#include <vector>

namespace
{
// Robert Jenkins' 32-bit integer hash.
struct InstanceIDHashFunctor
{
    size_t operator()(SInt32 instanceID) const
    {
        UInt32 a = static_cast<UInt32>(instanceID);
        a = (a + 0x7ed55d16u) + (a << 12);
        a = (a ^ 0xc761c23cu) ^ (a >> 19);
        a = (a + 0x165667b1u) + (a << 5);
        a = (a + 0xd3a2646cu) ^ (a << 9);
        a = (a + 0xfd7046c5u) + (a << 3);
        a = (a ^ 0xb55a4f09u) ^ (a >> 16);
        return a;
    }
};

typedef google::dense_hash_map<SInt32, Object*, InstanceIDHashFunctor> InstanceIdToObjectPtrHashMap;

constexpr SInt32 kEmptyInstanceID = -1;
constexpr SInt32 kDeletedInstanceID = -2;
// 131072 buckets; the table doubles once more than half of them are in use. sparsehash sizes the table so
// that the expected count stays strictly below half, hence one less.
constexpr size_t kInitialBucketCount = 0x20000;
constexpr size_t kExpectedLiveObjects = kInitialBucketCount / 2 - 1;
constexpr SInt32 kFirstRunTimeInstanceIDCounter = -10;
constexpr SInt32 kRunTimeInstanceIDsAfterManagers = -10000;

InstanceIdToObjectPtrHashMap& IDToPointerMap()
{
    static InstanceIdToObjectPtrHashMap* table = []
    {
        auto* created = new InstanceIdToObjectPtrHashMap(kExpectedLiveObjects);
        created->set_empty_key(kEmptyInstanceID);
        created->set_deleted_key(kDeletedInstanceID);
        // The table would otherwise shrink after deletions and rehash again while a level loads.
        created->min_load_factor(0.0f);
        return created;
    }();
    return *table;
}

// The table's two markers never name an object; IDs that arrive from data may still hold them.
bool IsUsableInstanceID(SInt32 instanceID)
{
    return instanceID != 0 && instanceID != kEmptyInstanceID && instanceID != kDeletedInstanceID;
}

// The table's objects again, one list per class (the object's own class ID, by index), so that a search
// for a class visits the lists of its derived classes only. Each object knows its list and its position
// there, so leaving is a swap with the list's last object. Lists keep their storage when they shrink: a
// level reloaded or objects made and destroyed every frame do not allocate again.
struct ObjectsByClass
{
    std::vector<std::vector<Object*>> lists;
    std::vector<int> classIDs; // ascending: every class ID that has had a list
};

ObjectsByClass& ClassIndex()
{
    static ObjectsByClass* index = new ObjectsByClass();
    return *index;
}

SInt32 gLowestInstanceID = kFirstRunTimeInstanceIDCounter;
// Deliveries nest (a physics delivery inside another's callbacks), so the ban is a count.
int gDisableImmediateDestructionCount = 0;
} // namespace

// The table and its per-class lists change together, under the object-creation lock: an object is in its
// class's list while the table maps its ID to it, and never once it is freed.
class ObjectInstanceIDTable
{
public:
    static void Insert(Object* object)
    {
        const SInt32 instanceID = object->GetInstanceID();
        if (!IsUsableInstanceID(instanceID))
            return;
        Object*& entry = IDToPointerMap()[instanceID];
        // A stale object under the same ID is no longer found through the table, nor by class.
        if (entry != nullptr && entry != object)
            RemoveFromClassList(entry);
        entry = object;
        AddToClassList(object);
    }

    static void Remove(Object* object)
    {
        if (IsUsableInstanceID(object->m_InstanceID))
        {
            InstanceIdToObjectPtrHashMap& table = IDToPointerMap();
            auto found = table.find(object->m_InstanceID);
            // Only this object's own entry: a stale object must not unregister a newer one.
            if (found != table.end() && found->second == object)
                table.erase(found);
        }
        // Whatever the table says: a freed object must never be found by class.
        RemoveFromClassList(object);
    }

    template <class Visit> static int VisitClassesDerivedFrom(int classID, Visit visit)
    {
        const ObjectsByClass& index = ClassIndex();
        int count = 0;
        for (int indexed : index.classIDs)
        {
            const std::vector<Object*>& list = index.lists[static_cast<size_t>(indexed)];
            if (!list.empty() && Object::IsDerivedFromClassID(indexed, classID))
            {
                count += static_cast<int>(list.size());
                visit(list);
            }
        }
        return count;
    }

private:
    static void AddToClassList(Object* object)
    {
        if (object->m_ClassIndexSlot >= 0)
            return;
        // The class as the object answers once it is built (registration follows construction).
        const int classID = object->GetClassID();
        if (classID < 0 || static_cast<UInt32>(classID) >= Object::kNotIndexedClassID)
            return;
        ObjectsByClass& index = ClassIndex();
        if (static_cast<size_t>(classID) >= index.lists.size())
            index.lists.resize(static_cast<size_t>(classID) + 1);
        auto known = std::lower_bound(index.classIDs.begin(), index.classIDs.end(), classID);
        if (known == index.classIDs.end() || *known != classID)
            index.classIDs.insert(known, classID);
        std::vector<Object*>& list = index.lists[static_cast<size_t>(classID)];
        object->m_IndexedClassID = static_cast<UInt32>(classID);
        object->m_ClassIndexSlot = static_cast<SInt32>(list.size());
        list.push_back(object);
    }

    static void RemoveFromClassList(Object* object)
    {
        const SInt32 slot = object->m_ClassIndexSlot;
        if (slot < 0)
            return;
        std::vector<Object*>& list = ClassIndex().lists[object->m_IndexedClassID];
        Object* last = list.back();
        list[static_cast<size_t>(slot)] = last;
        last->m_ClassIndexSlot = slot;
        list.pop_back();
        object->m_ClassIndexSlot = -1;
        object->m_IndexedClassID = Object::kNotIndexedClassID;
    }
};

Mutex& GetObjectCreationMutex()
{
    static Mutex* gCreateObjectMutex = new Mutex();
    return *gCreateObjectMutex;
}

void LockObjectCreation()
{
    GetObjectCreationMutex().Lock();
}

void UnlockObjectCreation()
{
    GetObjectCreationMutex().Unlock();
}

Object::~Object()
{
    ObjectInstanceIDTable::Remove(this);
    if (m_CachedMonoObject != nullptr || m_MonoObjectHandle != 0)
        SetCachedMonoObject(nullptr);
    m_InstanceID = 0;
}

void Object::AllocateAndAssignInstanceID(Object* object)
{
    Mutex::AutoLock lock(GetObjectCreationMutex());
    AllocateAndAssignInstanceIDNoLock(object);
}

void Object::AllocateAndAssignInstanceIDNoLock(Object* object)
{
    gLowestInstanceID -= 2;
    object->m_InstanceID = gLowestInstanceID;
    ObjectInstanceIDTable::Insert(object);
}

void Object::RegisterInstanceID(Object* object)
{
    Mutex::AutoLock lock(GetObjectCreationMutex());
    RegisterInstanceIDNoLock(object);
}

void Object::RegisterInstanceIDNoLock(Object* object)
{
    ObjectInstanceIDTable::Insert(object);
}

void Object::DoneLoadingManagers()
{
    if (gLowestInstanceID > kRunTimeInstanceIDsAfterManagers)
        gLowestInstanceID = kRunTimeInstanceIDsAfterManagers;
}

Object* Object::IDToPointer(int instanceID)
{
    if (!IsUsableInstanceID(instanceID))
        return nullptr;
    const InstanceIdToObjectPtrHashMap& table = IDToPointerMap();
    auto found = table.find(instanceID);
    return found == table.end() ? nullptr : found->second;
}

Object* Object::IDToPointerThreadSafe(int instanceID)
{
    Mutex::AutoLock lock(GetObjectCreationMutex());
    return IDToPointer(instanceID);
}

void Object::CheckInstanceIDsLoaded(SInt32* instanceIDs, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (IDToPointer(instanceIDs[i]) != nullptr)
            instanceIDs[i] = 0;
    }
}

int Object::FindObjectsOfType(int classID, std::vector<Object*>* objects)
{
    return ObjectInstanceIDTable::VisitClassesDerivedFrom(classID,
                                                          [objects](const std::vector<Object*>& list)
                                                          {
                                                              if (objects != nullptr)
                                                                  objects->insert(objects->end(),
                                                                                  list.begin(), list.end());
                                                          });
}

int Object::FindAllDerivedObjects(int classID, std::vector<SInt32>* instanceIDs)
{
    return ObjectInstanceIDTable::VisitClassesDerivedFrom(classID,
                                                          [instanceIDs](const std::vector<Object*>& list)
                                                          {
                                                              if (instanceIDs == nullptr)
                                                                  return;
                                                              for (const Object* object : list)
                                                                  instanceIDs->push_back(
                                                                      object->GetInstanceID());
                                                          });
}

size_t Object::GetLiveObjectCount()
{
    return IDToPointerMap().size();
}

size_t Object::GetInstanceIDTableBucketCount()
{
    return IDToPointerMap().bucket_count();
}

// ---- references -------------------------------------------------------------------------------------

Object* ReadObjectFromPersistentManager(int instanceID)
{
    if (instanceID <= 0)
        return nullptr;
    const PersistentManagerHooks& hooks = GetPersistentManagerHooks();
    return hooks.readObject != nullptr ? hooks.readObject(instanceID) : nullptr;
}

Object* PPtrInstanceIDToObject(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = Object::IDToPointer(instanceID))
        return object;
    return ReadObjectFromPersistentManager(instanceID);
}

Object* InstanceIDToObjectThreadSafe(int instanceID)
{
    if (Thread::CurrentThreadIsMainThread())
        return PPtrInstanceIDToObject(instanceID);
    if (Object* object = Object::IDToPointerThreadSafe(instanceID))
        return object;
    if (instanceID <= 0)
        return nullptr;
    const PersistentManagerHooks& hooks = GetPersistentManagerHooks();
    return hooks.readObjectThreaded != nullptr ? hooks.readObjectThreaded(instanceID) : nullptr;
}

bool IsObjectAvailable(int instanceID)
{
    if (Object::IDToPointer(instanceID) != nullptr)
        return true;
    if (instanceID <= 0)
        return false;
    const PersistentManagerHooks& hooks = GetPersistentManagerHooks();
    return hooks.isObjectAvailable != nullptr && hooks.isObjectAvailable(instanceID);
}

void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier,
                                                 SInt32& instanceID)
{
    const PersistentManagerHooks& hooks = GetPersistentManagerHooks();
    if (hooks.localSerializedObjectIdentifierToInstanceID != nullptr)
        hooks.localSerializedObjectIdentifierToInstanceID(identifier, instanceID);
    else
        instanceID = 0;
}

void InstanceIDToLocalSerializedObjectIdentifier(SInt32 instanceID,
                                                 LocalSerializedObjectIdentifier& identifier)
{
    const PersistentManagerHooks& hooks = GetPersistentManagerHooks();
    if (hooks.instanceIDToLocalSerializedObjectIdentifier != nullptr)
        hooks.instanceIDToLocalSerializedObjectIdentifier(instanceID, identifier);
    else
        identifier = LocalSerializedObjectIdentifier();
}

// ---- destruction -------------------------------------------------------------------------------------

void delete_object_internal(Object* object)
{
    if (object == nullptr)
        return;
    BaseAllocator* allocator = object->GetMemoryAllocator();
    object->~Object();
    (allocator != nullptr ? allocator : &g_DefaultAllocator)->Deallocate(object);
}

void UnloadObject(Object* object)
{
    if (object == nullptr)
        return;
    Mutex::AutoLock lock(GetObjectCreationMutex());
    delete_object_internal(object);
}

void DestroySingleObject(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent())
    {
        const PersistentManagerHooks& hooks = GetPersistentManagerHooks();
        if (hooks.makeObjectUnpersistent != nullptr)
            hooks.makeObjectUnpersistent(object->GetInstanceID(), kDestroyFromFile);
    }
    Mutex::AutoLock lock(GetObjectCreationMutex());
    delete_object_internal(object);
}

void DestroyWithoutLoadingButDontDestroyFromFile(int instanceID)
{
    const PersistentManagerHooks& hooks = GetPersistentManagerHooks();
    if (hooks.makeObjectUnpersistent != nullptr)
        hooks.makeObjectUnpersistent(instanceID, kDontDestroyFromFile);
    UnloadObject(Object::IDToPointer(instanceID));
}

void SetDisableImmediateDestruction(bool disable)
{
    if (disable)
        ++gDisableImmediateDestructionCount;
    else if (gDisableImmediateDestructionCount > 0)
        --gDisableImmediateDestructionCount;
}

bool GetDisableImmediateDestruction()
{
    return gDisableImmediateDestructionCount > 0;
}

// ---- persistent-manager hooks ---------------------------------------------------------------------------

namespace
{
PersistentManagerHooks gPersistentManagerHooks;
}

void SetPersistentManagerHooks(const PersistentManagerHooks& hooks)
{
    gPersistentManagerHooks = hooks;
}

const PersistentManagerHooks& GetPersistentManagerHooks()
{
    return gPersistentManagerHooks;
}
