// Runtime/BaseClasses/BaseObject.h
// `Object`, the base of every engine object, with the two process-wide services it carries as static
// members:
//
// * The class registry. Each class records its callbacks (`RegisterInitializeClassCallback`, done by
//   its `RegisterClass_<Name>()`); `InitializeAllClasses` then registers every class in ascending
//   class-ID order and builds the registered-class set and the ms_MaxClassID x ms_MaxClassID
//   derived-from matrix, so that `IsDerivedFrom` is one bit lookup. Class IDs that arrive from data
//   (files, component lists) may be out of range or negative: every query treats such an ID as
//   "not registered, derived from nothing". The registry is built on the main thread at start-up and
//   read-only afterwards.
// * The instance-ID table (`ms_IDToPointer`): every live, registered object by its instance ID.
//   Run-time objects get negative even IDs (-12, -14, ...; from -10002 on after DoneLoadingManagers);
//   positive IDs belong to the persistent manager. Changes happen under the object-creation lock
//   (LockObjectCreation); main-thread lookups take no lock. Beside it the table keeps the same objects
//   in one list per class, so that finding the objects of a class visits only the lists of the classes
//   derived from it instead of every bucket of the table.
//
// Objects are created only through `Produce` / a class's `PRODUCE` and freed through
// `delete_object_internal` (PPtr.h), which returns them to the allocator that made them.
#pragma once
#include "Runtime/BaseClasses/DynamicBitset.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include <map>
#include <new>
#include <string>
#include <vector>

class Mutex;

class Object
{
public:
    // Signature of every class's PRODUCE.
    typedef Object* (*FactoryFunction)(BaseAllocator* allocator, ObjectCreationMode mode);
    typedef void (*ClassCallback)();

    // The registry record of one class.
    struct RTTI
    {
        RTTI* base = nullptr;              // null for Object
        FactoryFunction factory = nullptr; // null, or answers null, for abstract classes
        int classID = -1;
        std::string className;
        int size = 0;
        bool isAbstract = false;
        // Registered by RegisterPlaceholderClasses for a class whose owning area is not built yet.
        // Such a class can be produced in memory; the persistent manager refuses to read it from a file.
        bool isPlaceholder = false;
    };

    // kDontSaveHideFlag ("don't save", the third of the four bits): the object outlives level changes and
    // unused-asset collections.
    static constexpr int kDontSaveHideFlag = 4;
    static constexpr int kAllHideFlags = 15;

    static constexpr int kDefaultMaxClassID = 200;
    // m_IndexedClassID of an object in no per-class list; class IDs from here on are not indexed (no
    // class registry reaches them, so no search would find such an object anyway).
    static constexpr UInt32 kNotIndexedClassID = (1u << 19) - 1;

    Object(BaseAllocator* allocator, ObjectCreationMode mode);
    // Leaves the instance-ID table, releases the cached script wrapper and sets the ID to 0. The table
    // change is made without taking the object-creation lock: delete_object_internal's callers hold it.
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Virtual operations in slot order.
    virtual void AwakeFromLoad(AwakeFromLoadMode) {}
    virtual void AwakeFromLoadThreaded() {}
    virtual void CheckConsistency() {}
    virtual void Reset() {}
    virtual void SmartReset() {}
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char*) {}
    // Clears the hide flags.
    virtual void ClearPropertiesForCopySerialized();
    virtual bool ShouldIgnoreInGarbageDependencyTracking() { return false; }
    virtual int GetClassID() const { return ClassID(Object); }
    // Stores the low 4 bits as the hide flags.
    virtual void SetHideFlags(int flags);
    virtual int GetRuntimeMemorySize() const { return 0; }
    virtual bool CanAssignMonoVariable(const char*, Object*) { return false; }
    virtual bool GetNeedsPerObjectTypeTree() const { return false; }
    // Object transfers nothing; classes override the ProxyTransfer, StreamedBinaryWrite<false>,
    // StreamedBinaryRead<false> and RemapPPtrTransfer entries (ObjectDefines.h).
    virtual void VirtualRedirectTransfer(ProxyTransfer&) {}
    virtual void VirtualRedirectTransfer(SafeBinaryRead&) {}
    virtual void VirtualRedirectTransfer(StreamedBinaryWrite<true>&) {}
    virtual void VirtualRedirectTransfer(StreamedBinaryWrite<false>&) {}
    virtual void VirtualRedirectTransfer(StreamedBinaryRead<true>&) {}
    virtual void VirtualRedirectTransfer(StreamedBinaryRead<false>&) {}
    virtual void VirtualRedirectTransfer(RemapPPtrTransfer&) {}

    static int GetClassIDStatic() { return ClassID(Object); }
    static const char* GetClassStringStatic() { return "Object"; }
    static const char* GetTypeString() { return "Object"; }
    template <class TransferFunction> void Transfer(TransferFunction&) {}

    // ---- fields ----------------------------------------------------------------------------------
    int GetInstanceID() const { return m_InstanceID; }
    // For the persistent manager and Produce: the ID only, the table is not touched.
    void SetInstanceIDNoRegister(int instanceID) { m_InstanceID = instanceID; }
    BaseAllocator* GetMemoryAllocator() const { return m_Allocator; }

    bool IsPersistent() const { return m_IsPersistent; }
    void SetIsPersistent(bool persistent) { m_IsPersistent = persistent; }
    int GetHideFlags() const { return m_HideFlags; }
    bool TestHideFlag(int flag) const { return (m_HideFlags & flag) != 0; }
    int GetTemporaryFlags() const { return m_TemporaryFlags; }
    void SetTemporaryFlags(int flags) { m_TemporaryFlags = static_cast<UInt32>(flags) & 0xFF; }

    // The name of the object's own class.
    const std::string& GetClassName() const;
    // True when the object's class is `classID` or derives from it.
    bool IsDerivedFrom(int classID) const { return IsDerivedFromClassID(GetClassID(), classID); }

    // ---- script-wrapper cache (called by the scripting host through its hooks) --------------------
    MonoObject* GetCachedMonoObject() const { return m_CachedMonoObject; }
    UInt32 GetMonoObjectHandle() const { return m_MonoObjectHandle; }
    // With a wrapper: takes a pinned strong handle on it and caches it. With null: when a handle is
    // held, clears the wrapper's native pointer, frees the handle and clears both fields.
    void SetCachedMonoObject(MonoObject* wrapper);
    // When a handle is held: releases the wrapper (as SetCachedMonoObject(null)) and keeps a weak
    // handle with resurrection tracking on the same wrapper instead.
    void SetupWeakHandle();
    // When a handle is held: reads its target, frees it, and caches a live target again. Answers
    // whether the target was alive (false when no handle was held).
    bool RevertWeakHandle();

    // ---- class registry ----------------------------------------------------------------------------
    // Records the three callbacks of a class (register must be set; initialize and cleanup may be
    // null). A second recording for one class ID logs "ClassID: %d is already registered. ClassID's
    // have to be unique" and the later callbacks win.
    static void RegisterInitializeClassCallback(int classID, ClassCallback registerClass,
                                                ClassCallback initializeClass, ClassCallback cleanupClass);
    // True when any callback is recorded for the class ID (placeholder registration asks this).
    static bool HasRecordedClassCallbacks(int classID);
    // Runs the recorded register callback of a class that is not registered yet (for registering a
    // base chain whose classes belong to other areas); nothing otherwise.
    static void CallRegisterClassCallback(int classID);
    // Registers Object itself (no base, no factory, abstract).
    static void RegisterClass();
    // Creates the record unless the class ID is registered already. A base ID that is not registered
    // leaves the base link null.
    static void RegisterClass(int classID, int baseClassID, const std::string& name, int size,
                              FactoryFunction factory, bool isAbstract, bool isPlaceholder = false);
    static void SetMaximumClassID(unsigned maxClassID) { ms_MaxClassID = maxClassID; }
    static UInt32 GetMaximumClassID() { return ms_MaxClassID; }
    // Runs the recorded register callbacks in ascending class-ID order and builds the bit sets.
    static void InitializeAllClasses();
    // Runs the recorded initialize callbacks in ascending class-ID order.
    static void CallInitializeClass();
    // Runs the recorded cleanup callbacks in ascending class-ID order, then frees the callback table.
    static void CleanupAllClasses();

    static RTTI* ClassIDToRTTI(int classID);
    // The class name, or a shared empty string for an unregistered ID.
    static const std::string& ClassIDToString(int classID);
    // The class ID, or -1 for an unregistered name.
    static int StringToClassID(const std::string& name);
    static int StringToClassID(const char* name);
    // The base's class ID; 0 when the class has no base or is not registered.
    static int GetSuperCassID(int classID);
    // One bit of the derived-from matrix; false for IDs outside [0, ms_MaxClassID).
    static bool IsDerivedFromClassID(int derivedClassID, int baseClassID);
    // Appends, ascending, every registered class derived from the base (the base included).
    static void FindAllDerivedClasses(int baseClassID, std::vector<SInt32>& derived, bool onlyNonAbstract);
    // True when the class is registered as a placeholder (see RTTI::isPlaceholder).
    static bool IsPlaceholderClass(int classID);
    // True when the class is registered.
    static bool IsClassRegistered(int classID);
    // Every registered class in ascending class-ID order.
    static const std::map<int, RTTI>& GetRegisteredClasses();

    // Creates an object of the class. A non-zero instance ID is stored and entered in the table
    // (kCreateObjectDefault under the lock, kCreateObjectDefaultNoLock without it,
    // kCreateObjectFromNonMainThread not at all); with ID 0 a run-time ID is allocated (without the lock
    // for kCreateObjectDefaultNoLock). Null for unregistered or abstract classes (no ID is used then).
    // Does not call Reset or AwakeFromLoad.
    static Object* Produce(int classID, int instanceID = 0, BaseAllocator* allocator = nullptr,
                           ObjectCreationMode mode = kCreateObjectDefault);

    // ---- instance IDs ------------------------------------------------------------------------------
    // Lowers the run-time counter by 2, gives the object that ID and enters it in the table (under the
    // object-creation lock; the NoLock form is for callers that hold it).
    static void AllocateAndAssignInstanceID(Object* object);
    static void AllocateAndAssignInstanceIDNoLock(Object* object);
    // Enters an object that already carries an ID.
    static void RegisterInstanceID(Object* object);
    static void RegisterInstanceIDNoLock(Object* object);
    // Moves the run-time counter to -10000 unless it is lower already.
    static void DoneLoadingManagers();
    // The live object or null; main thread, no lock.
    static Object* IDToPointer(int instanceID);
    static Object* IDToPointerNoThreadCheck(int instanceID) { return IDToPointer(instanceID); }
    // The same lookup under the object-creation lock, from any thread.
    static Object* IDToPointerThreadSafe(int instanceID);
    // Replaces by 0 every ID whose object is live.
    static void CheckInstanceIDsLoaded(SInt32* instanceIDs, int count);
    // Counts the live objects derived from the class, appending them when a vector is given: grouped by
    // their own class in ascending class-ID order, in no defined order within a class. The result is a
    // copy, so callers may destroy objects while they walk it (look each up again by ID when destroying
    // one can destroy others).
    static int FindObjectsOfType(int classID, std::vector<Object*>* objects = nullptr);
    static int FindAllDerivedObjects(int classID, std::vector<SInt32>* instanceIDs = nullptr);
    // Number of live objects in the table.
    static size_t GetLiveObjectCount();
    // The table's bucket count (pre-sized so a level load does not rehash).
    static size_t GetInstanceIDTableBucketCount();

private:
    friend void delete_object_internal(Object* object);
    friend class ObjectInstanceIDTable;

    BaseAllocator* m_Allocator;
    SInt32 m_InstanceID;
    UInt32 m_IsPersistent : 1;
    UInt32 m_HideFlags : 4;
    UInt32 m_TemporaryFlags : 8;
    // The class the object is filed under in the per-class index of live objects, and its position
    // there (kNotIndexedClassID and -1 while it is in no list); kept by the instance-ID table.
    UInt32 m_IndexedClassID : 19;
    UInt32 m_MonoObjectHandle;
    SInt32 m_ClassIndexSlot;
    MonoObject* m_CachedMonoObject;

    static UInt32 ms_MaxClassID;
    static dynamic_bitset ms_IsDerivedFromBitMap;
};

// Takes and releases the object-creation lock (recursive), for callers that create or destroy several
// objects as one step.
void LockObjectCreation();
void UnlockObjectCreation();
// The object-creation lock itself (innermost in the engine's lock order).
Mutex& GetObjectCreationMutex();

// Allocates an instance of T from the allocator (the default allocator when null) and constructs it.
template <class T, bool kAbstract>
Object* ObjectDefinesDetail::Producer<T, kAbstract>::Produce(BaseAllocator* allocator,
                                                             ObjectCreationMode mode)
{
    static_assert(alignof(T) <= alignof(std::max_align_t), "BaseAllocator only guarantees max_align_t");
    if (allocator == nullptr)
        allocator = &g_DefaultAllocator;
    void* memory = allocator->Allocate(sizeof(T));
    if (memory == nullptr)
        return nullptr;
    return new (memory) T(allocator, mode);
}

// The transfer kinds' definitions, so that every class source can expand IMPLEMENT_OBJECT_SERIALIZE.
#include "Runtime/BaseClasses/TransferRedirects.h"
