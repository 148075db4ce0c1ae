// Runtime/Export/Generated/PhysicsBindings.h
// The scripts' view of a collision record: a new managed Collision seen from the side the record is
// being delivered to (the record's `flipped`): the other side's body and collider, the other side's
// velocity minus the receiver's, and the contact points with the receiver's collider first and the
// normals turned towards it. Null when the engine assembly has no Collision class.
#pragma once
#include "Runtime/Dynamics/Collision.h"
#include "Runtime/Mono/MonoIncludes.h"

MonoObject* ConvertContactToMono(const Collision& collision);
