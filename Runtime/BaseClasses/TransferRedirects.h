// Runtime/BaseClasses/TransferRedirects.h
// The transfer kinds' definitions for the sources that expand IMPLEMENT_OBJECT_SERIALIZE. BaseObject.h
// includes this at its end, after `Object` is complete.
//
// PPtr.h includes BaseObject.h before it declares the references, so when PPtr.h is the first header of
// a source, this file is reached while PPtr.h is still incomplete. The declarations below are the ones
// the transfer kinds' templates name before their instantiation; PPtr.h defines them in full.
#pragma once
#include "Runtime/BaseClasses/ObjectDefines.h"

#include "Runtime/BaseClasses/PersistentManagerHooks.h"

template <class T> class PPtr;
template <class T> class ImmediatePtr;
void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier,
                                                 SInt32& instanceID);
void InstanceIDToLocalSerializedObjectIdentifier(SInt32 instanceID,
                                                 LocalSerializedObjectIdentifier& identifier);

#include "Runtime/Serialize/TransferFunctions/TransferKinds.h"
