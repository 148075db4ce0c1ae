// Runtime/Export/Generated/PhysicsBindings.h
// What the physics bindings share (PhysicsBindings.cpp, RigidbodyBindings.cpp, ColliderBindings.cpp)
// and what the engine's messages need of them.
//
// The scripts' view of a collision record: a new managed Collision seen from the side the record is
// being delivered to (the record's `flipped`): the other side's body and collider, the other side's
// velocity minus the receiver's, and the contact points with the receiver's collider first and the
// normals turned towards it. Null when the engine assembly has no Collision class.
#pragma once
#include "Runtime/Dynamics/Collision.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoIncludes.h"

#include <vector>

struct RaycastHit;
struct ScriptRaycastHit;

MonoObject* ConvertContactToMono(const Collision& collision);

// ---- the managed RaycastHit: written field by field at the offsets the runtime reports, the collider
// through the write barrier ----
// Writes one hit into a managed RaycastHit's data, the collider as its managed object.
void WriteHit(void* managed, const RaycastHit& hit);
// Clears the collider of a managed RaycastHit (a query that finds nothing leaves no stale reference).
void ClearHitCollider(ScriptRaycastHit& hit);
// A new managed RaycastHit array of the hits; null when the engine assembly has no RaycastHit.
MonoArray* HitArray(const std::vector<RaycastHit>& hits);

// A direction to use as unit length; false for one too short to have a direction.
bool UnitDirection(const Vector3f& direction, Vector3f& unit);
