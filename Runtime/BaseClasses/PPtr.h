// Runtime/BaseClasses/PPtr.h
// References between engine objects and how objects leave memory.
//
// * `PPtr<T>` stores an instance ID. Resolving it answers null for 0, the live object when the table
//   has the ID, and otherwise asks the persistent manager to load it (only for positive IDs: a
//   run-time object that no longer exists is never looked up in files). An object whose class does
//   not derive from T's answers null: damaged data may name any object, and it is never used as a T.
// * `ImmediatePtr<T>` is one pointer-sized word: an address (bit 0 clear), an unresolved instance ID
//   with bit 0 set (ID | 1), or 0. The first GetPtr resolves the ID like a PPtr and keeps the result,
//   null included, so a missing target (or one of another class) stays null for good.
// * `dynamic_pptr_cast<T*>` answers the object when its class derives from T's class ID, else null.
//
// Destruction: delete_object_internal runs the virtual destructor and returns the memory to the
// object's own allocator; callers hold the object-creation lock. UnloadObject and DestroySingleObject
// take it themselves.
#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PersistentManagerHooks.h"
#include <cstdint>
#include <type_traits>

// Resolves an instance ID by the PPtr rule (main thread).
Object* PPtrInstanceIDToObject(int instanceID);
// For an ID above 0 the persistent manager's on-demand load; null for 0 and negative IDs.
Object* ReadObjectFromPersistentManager(int instanceID);
// Main thread: the PPtr rule. Other threads: the live object under the lock, else the persistent
// manager's threaded read.
Object* InstanceIDToObjectThreadSafe(int instanceID);
// True when the object is live, else the persistent manager's answer whether it could be loaded.
bool IsObjectAvailable(int instanceID);
void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier,
                                                 SInt32& instanceID);
void InstanceIDToLocalSerializedObjectIdentifier(SInt32 instanceID,
                                                 LocalSerializedObjectIdentifier& identifier);

// The object as T when its class derives from T's class ID, else null.
template <class TPointer> TPointer dynamic_pptr_cast(Object* object)
{
    static_assert(std::is_pointer_v<TPointer>, "dynamic_pptr_cast casts to a pointer type");
    typedef std::remove_cv_t<std::remove_pointer_t<TPointer>> Target;
    if (object != nullptr && object->IsDerivedFrom(Target::GetClassIDStatic()))
        return static_cast<TPointer>(object);
    return nullptr;
}

template <class T> class PPtr
{
public:
    PPtr() = default;
    PPtr(const T* object) : m_InstanceID(object ? object->GetInstanceID() : 0) {}
    static PPtr FromInstanceID(int instanceID)
    {
        PPtr pointer;
        pointer.m_InstanceID = instanceID;
        return pointer;
    }

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }

    // Resolving may load the object from its file.
    operator T*() const { return dynamic_pptr_cast<T*>(PPtrInstanceIDToObject(m_InstanceID)); }
    T* operator->() const { return *this; }
    T& operator*() const { return *static_cast<T*>(*this); }

    PPtr& operator=(const T* object)
    {
        m_InstanceID = object ? object->GetInstanceID() : 0;
        return *this;
    }
    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }
    bool operator<(const PPtr& other) const { return m_InstanceID < other.m_InstanceID; }

    static const char* GetTypeString() { return T::GetClassStringStatic(); }

private:
    SInt32 m_InstanceID = 0;
};

template <class T> class ImmediatePtr
{
public:
    ImmediatePtr() = default;
    ImmediatePtr(T* object) : m_Target(reinterpret_cast<uintptr_t>(object)) {}

    // Resolves a stored ID once (and keeps the result); then answers the address.
    T* GetPtr() const
    {
        if ((m_Target & 1) == 0)
            return reinterpret_cast<T*>(m_Target);
        T* object = dynamic_pptr_cast<T*>(PPtrInstanceIDToObject(UnresolvedInstanceID()));
        m_Target = reinterpret_cast<uintptr_t>(object);
        return object;
    }
    operator T*() const { return GetPtr(); }
    T* operator->() const { return GetPtr(); }
    T& operator*() const { return *GetPtr(); }

    void SetPtr(T* object) { m_Target = reinterpret_cast<uintptr_t>(object); }
    ImmediatePtr& operator=(T* object)
    {
        SetPtr(object);
        return *this;
    }

    // Stores an unresolved instance ID (what reading from a file or a clone stream does).
    void SetInstanceID(int instanceID)
    {
        m_Target = instanceID == 0 ? 0 : (static_cast<uintptr_t>(static_cast<intptr_t>(instanceID)) | 1);
    }
    // The instance ID without resolving.
    int GetInstanceID() const
    {
        if (m_Target & 1)
            return UnresolvedInstanceID();
        const T* object = reinterpret_cast<const T*>(m_Target);
        return object ? object->GetInstanceID() : 0;
    }
    bool IsResolved() const { return (m_Target & 1) == 0; }
    // The raw word (address, ID | 1, or 0).
    uintptr_t GetRawWord() const { return m_Target; }

    static const char* GetTypeString() { return T::GetClassStringStatic(); }

private:
    int UnresolvedInstanceID() const
    {
        return static_cast<int>(static_cast<intptr_t>(m_Target & ~uintptr_t(1)));
    }

    mutable uintptr_t m_Target = 0;
};

template <class TPointer, class T> TPointer dynamic_pptr_cast(const PPtr<T>& pointer)
{
    return dynamic_pptr_cast<TPointer>(static_cast<Object*>(static_cast<T*>(pointer)));
}

// Runs the object's destructor and returns its memory to its allocator; nothing for null. The caller
// holds the object-creation lock.
void delete_object_internal(Object* object);
// delete_object_internal under the lock; the object stays in its file.
void UnloadObject(Object* object);
// Unpersists a persistent object (forgetting it in its file too), then deletes it under the lock.
void DestroySingleObject(Object* object);
// Detaches the object from its file without forgetting it there, then unloads the live object; an
// object that is not loaded is not loaded for this.
void DestroyWithoutLoadingButDontDestroyFromFile(int instanceID);

// Set while callbacks run in which objects must not be destroyed at once (physics contact delivery,
// character moves). Deliveries nest: each true must be matched by a false, and destruction is
// allowed again only when the last one ends (a false without a true changes nothing).
void SetDisableImmediateDestruction(bool disable);
bool GetDisableImmediateDestruction();
