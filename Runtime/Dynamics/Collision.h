// Runtime/Dynamics/Collision.h
// The collision record of one touching pair of actors in one fixed step, as the physics manager
// records it and hands it to the two sides' game objects (message argument type 100004). Both
// colliders of a contact point are seen from the first actor's side; `flipped` says which side the
// record is being delivered to (false: the first). Main thread only.
#pragma once
#include "Runtime/Math/Vector3.h"
#include <cstdint>
#include <vector>

class Collider;
class Rigidbody;

struct ContactPoint
{
    Collider* thisCollider = nullptr;  // the collider of the point's first shape; null for a removed shape
    Collider* otherCollider = nullptr; // of its second shape
    Vector3f point;
    Vector3f normal; // points from the second actor towards the first
};

struct Collision
{
    uint32_t events = 0; // 2 started, 4 ended, 8 touching; any combination
    bool flipped = false;
    Rigidbody* rigidbodies[2] = {nullptr, nullptr}; // null for a static actor
    Collider* colliders[2] = {nullptr, nullptr};    // the first shape of each actor
    Vector3f normalForceSum;
    Vector3f frictionForceSum;
    Vector3f relativeVelocity; // first actor's velocity minus the second's (0 for a non-dynamic actor)
    std::vector<ContactPoint> contacts;
};
