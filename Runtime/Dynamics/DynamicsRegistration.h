// Runtime/Dynamics/DynamicsRegistration.h
// Registers the physics classes (physics manager, physic material, colliders, rigid body, constant
// force). Every executable that loads physics data calls it before RegisterPlaceholderClasses.
#pragma once

void RegisterDynamicsClasses();

// Fills the entries lower areas leave to physics: an audio source on a rigid body takes the body's
// velocity. The player's start-up calls it.
void InstallDynamicsHooks();
