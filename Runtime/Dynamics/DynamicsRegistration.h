// Runtime/Dynamics/DynamicsRegistration.h
// Registers the physics classes (physics manager, physic material, colliders, rigid body, constant
// force). Every executable that loads physics data calls it before RegisterPlaceholderClasses.
#pragma once

void RegisterDynamicsClasses();
