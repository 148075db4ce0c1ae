// Runtime/Mono/MonoExportUtility.h
// The wrapper contract between engine objects and their managed objects, and what the bindings use
// to cross the boundary.
//
// A managed engine object (QueltEngine.Object and everything derived from it) holds, after the
// runtime's two-word header, the engine object's instance ID (SInt32) and a cached engine pointer
// (0 when none); the script manager checks these offsets by field name at start-up. An engine object
// has at most one wrapper at a time and holds it through a strong pinned GC handle, so the raw
// pointer it caches beside the handle never moves. A script component's managed object
// is its script instance, which the component makes itself: ObjectToMonoObjectImpl never makes one.
//
// Resolution (the bindings' receivers and engine-object arguments):
//   Reference<T>::GetReference  the engine object, or raises System.NullReferenceException with an
//                               empty message (never returns null);
//   Reference<T>::GetPtr        the engine object or null, never raises; an object found by instance
//                               ID is returned only when its class derives from T.
// Raising unwinds straight into the managed caller without running native destructors: resolve
// before acquiring anything (or raise through RaiseAfterScope, MonoException.h).
#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/MonoException.h"
#include "Runtime/Mono/MonoUtility.h"
#include <cstdint>
#include <vector>

template <class T> class PPtr;

// The 64-bit integers that managed long and ulong cross as (the core names only 32 bits and less).
typedef int64_t SInt64;
typedef uint64_t UInt64;

// The managed engine object as native code sees it.
struct MonoObjectWrapperLayout
{
    MonoObject header;
    SInt32 instanceID;
    void* cachedPtr;
};

// The managed object of a native record without instance ID (m_NativeRecord is its first field).
struct MonoNativeRecordLayout
{
    MonoObject header;
    void* nativeRecord;
};

inline SInt32 GetWrapperInstanceID(MonoObject* wrapper)
{
    return wrapper ? reinterpret_cast<MonoObjectWrapperLayout*>(wrapper)->instanceID : 0;
}
inline void* GetWrapperCachedPtr(MonoObject* wrapper)
{
    return wrapper ? reinterpret_cast<MonoObjectWrapperLayout*>(wrapper)->cachedPtr : nullptr;
}

// Resolves a wrapper: cached pointer, else the live object of its instance ID, else the object
// loaded from its file; null when none. `classID` -1 skips the class test of the ID lookup.
Object* ResolveWrapperSlow(MonoObject* wrapper, int classID);
// Every internal call on an engine object resolves it: the cached pointer is answered in place.
inline Object* ResolveWrapper(MonoObject* wrapper, int classID)
{
    if (wrapper != nullptr)
        if (void* cached = reinterpret_cast<MonoObjectWrapperLayout*>(wrapper)->cachedPtr)
            return static_cast<Object*>(cached);
    return ResolveWrapperSlow(wrapper, classID);
}

template <class T> class Reference
{
public:
    MonoObject* GetScriptingObject() const { return m_Object; }
    bool IsNull() const { return m_Object == nullptr; }
    SInt32 GetInstanceID() const { return GetWrapperInstanceID(m_Object); }

    T& GetReference() const
    {
        Object* object = m_Object ? ResolveWrapperUnchecked() : nullptr;
        if (object == nullptr)
            RaiseNullExceptionObject(m_Object);
        return *static_cast<T*>(object);
    }
    T* GetPtr() const { return static_cast<T*>(ResolveWrapper(m_Object, T::GetClassIDStatic())); }
    operator T*() const { return GetPtr(); }

private:
    Object* ResolveWrapperUnchecked() const { return ResolveWrapper(m_Object, -1); }
    MonoObject* m_Object; // exactly the managed argument: this type crosses as one word
};

// A managed object that stands for a native record through m_NativeRecord.
template <class T> class MonoWeakReference
{
public:
    MonoObject* GetScriptingObject() const { return m_Object; }
    T& GetReference() const
    {
        void* record = m_Object ? reinterpret_cast<MonoNativeRecordLayout*>(m_Object)->nativeRecord : nullptr;
        if (record == nullptr)
            RaiseNullExceptionObject(m_Object);
        return *static_cast<T*>(record);
    }

private:
    MonoObject* m_Object;
};

// The wrapper of an engine object, made on first request (null object, script components without
// instance and classes without managed class give null).
MonoObject* ObjectToMonoObjectMake(Object* object);
// Bindings answer a wrapper on most calls, nearly always one made already: that is answered in place.
inline MonoObject* ObjectToMonoObjectImpl(Object* object)
{
    if (object != nullptr)
        if (MonoObject* cached = object->GetCachedMonoObject())
            return cached;
    return ObjectToMonoObjectMake(object);
}
MonoObject* ObjectToMonoObjectImpl2(Object* object);
template <class T> inline MonoObject* ObjectToMonoObject(T* object)
{
    return ObjectToMonoObjectImpl(object);
}
// Binds `wrapper` to the engine object under the object-creation lock and answers the wrapper that
// now stands for it: the given one, or the one bound already (the given one is then dropped).
MonoObject* SetWrappedPtr(MonoObject* wrapper, Object* object);
bool IsInstanceValid(MonoObject* wrapper);
Object* MonoObjectToObject(MonoObject* wrapper);
// The wrapper of the object with that instance ID (loading it when needed; on the loading thread
// under the object-creation lock); null for 0 or nothing found. The class, index, field and object
// arguments are unused.
MonoObject* TransferPPtrToMonoObject(int instanceID, MonoClass* klass, int index, MonoClassField* field,
                                     MonoObject* instance, bool threadedLoading);

// A managed array of the managed class of `classID`, element i being the wrapper of entry i.
MonoArray* ContainerToMonoObjectArray(const std::vector<Object*>& objects, int classID);
MonoArray* ContainerToMonoObjectArray(const std::vector<PPtr<Object>>& objects, int classID);

// Native records without instance ID that scripts hold (animation states and the like). The record
// keeps its managed object through one strong pinned handle and never a raw pointer; destroying the
// record leaves the managed object with m_NativeRecord 0.
class TrackedReferenceBase
{
public:
    TrackedReferenceBase() = default;
    TrackedReferenceBase(const TrackedReferenceBase&) = delete;
    TrackedReferenceBase& operator=(const TrackedReferenceBase&) = delete;
    ~TrackedReferenceBase();
    UInt32 m_MonoObjectReference = 0;
};
// The record's managed object, made (no constructor) when it has none or it was collected.
MonoObject* TrackedReferenceBaseToMonoObjectImpl(TrackedReferenceBase* record, MonoClass* klass);

// A managed object of the class with no constructor run; null for a null class.
MonoObject* CreateScriptingObject(MonoClass* klass);

// Fills the engine core's scripting-host hooks (GC handles, wrapper pointer clearing, strings);
// ResetScriptingHostHooks installs the empty table again.
void InstallScriptingHostHooks();
void ResetScriptingHostHooks();
