// Runtime/Serialize/CloneObject.h
// Copies of objects made at run time: a game object with its whole transform hierarchy and
// components, a single component (its game object and hierarchy come along), or a plain asset.
//
// One clone operation:
//   1. collects the sources (a hierarchy parents first, each game object before its components, in
//      component and child order; a plain asset alone);
//   2. produces one fresh object of each source's class under the object-creation lock, and records
//      (source instance ID -> clone instance ID) in a remap table sorted by source ID;
//   3. copies each source into its clone through the streamed binary layout (references copied as the
//      sources' instance IDs); cloned game objects are active;
//   4. rewrites the clones' references through the table: references to copied sources point at their
//      clones, ClearOnClone references become null, NullIfNotRemapped references that leave the copied
//      set become null (so the root clone has no father), every other reference keeps pointing at the
//      source's target (shared assets stay shared);
//   5. names the clone ("(Clone)" appended; a component renames its game object);
//   6. awakes every clone with AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad), only after
//      all clones are read and remapped.
// Clones are ordinary objects: not persistent, no hide flags.
//
// Sources must be live (or loadable) objects of registered, producible classes; a class that produces
// nothing is logged and left out of the copy. Main thread only: the temporary storage comes from the
// frame allocator. The object-creation lock is held only while the clones are produced.
#pragma once
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/LinearAllocator.h"

#include <vector>

class Object;
class Transform;

// The sources of one clone operation, in collection order (frame memory).
typedef std::vector<Object*, global_linear_allocator<Object*>> CloneObjectList;

// Clones the source (and its hierarchy), appends "(Clone)" to the clone's name and awakes all clones.
// Answers the clone of the source itself (a component for a component), or null, also when the awake
// destroyed it (the answer is looked up again after the awake).
Object* CloneObject(Object& source);

// Clones as CloneObject, names the clone, places the clone's root at the world position and rotation
// (when it has a transform), then awakes all clones. Answers the clone of the source, or null (as
// CloneObject, also when the awake destroyed it).
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation);

// The same without the awake step: `clonedObjects` receives the remap table (source ID -> clone ID,
// sorted by source ID), and the caller awakes its clones with AwakeAndActivateClonedObjects.
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation,
                          InstanceIDRemapTable& clonedObjects);

// Appends the transform's game object, then its components in component order, then the same for
// each child in child order. Nothing for a transform without a game object.
void CollectRecurse(Transform& transform, CloneObjectList& objects);

// Clears the hide flags of every clone of the table and awakes them
// (kInstantiateOrCreateFromCodeAwakeFromLoad) in the awake queue's order: assets and other objects,
// rigidbodies, game objects and components, then script components; within each group in table order.
void AwakeAndActivateClonedObjects(const InstanceIDRemapTable& clonedObjects);
