// Runtime/Serialize/ReferenceClassCheck.h
// The class check of references read from a serialized file: a reference whose target is known to be of
// a class that does not derive from the reference's class reads as null, so that no field ever holds an
// object of the wrong type (PPtr resolves without a check).
#pragma once
#include "Runtime/BaseClasses/ObjectDefines.h"

template <class T> class PPtr;
template <class T> class ImmediatePtr;

// The persistent manager's answer (PersistentManager::IsInstanceIDOfClassOrUnknown); true without one.
bool IsInstanceIDOfClassOrUnknown(SInt32 instanceID, int classID);

template <class T> int ReferencedClassID(const PPtr<T>*)
{
    return T::GetClassIDStatic();
}
template <class T> int ReferencedClassID(const ImmediatePtr<T>*)
{
    return T::GetClassIDStatic();
}

// The ID to store for a reference of type Reference read from a file.
template <class Reference> SInt32 CheckReferenceClass(SInt32 instanceID)
{
    const int classID = ReferencedClassID(static_cast<const Reference*>(nullptr));
    if (instanceID == 0 || classID == ClassID(Object))
        return instanceID;
    return IsInstanceIDOfClassOrUnknown(instanceID, classID) ? instanceID : 0;
}
