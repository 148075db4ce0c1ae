// Runtime/Dynamics/DynamicsRegistration.h
// Registers the physics classes (physics manager, physic material, colliders, rigid body, constant
// force). Every executable that loads physics data calls it before RegisterPlaceholderClasses.
#pragma once

void RegisterDynamicsClasses();

class Object;
struct Vector3f;

// The linear velocity in world space of `object` when it is a rigid body (false otherwise): the
// answer to audio's rigid-body velocity query, which the player's start-up installs.
bool GetRigidbodyVelocity(Object& object, Vector3f& velocity);
