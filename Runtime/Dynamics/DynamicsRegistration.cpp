#include "Runtime/Dynamics/DynamicsRegistration.h"

int RegisterClass_PhysicsManager();
int RegisterClass_PhysicMaterial();
int RegisterClass_Collider();
int RegisterClass_BoxCollider();
int RegisterClass_SphereCollider();
int RegisterClass_CapsuleCollider();
int RegisterClass_Rigidbody();
int RegisterClass_ConstantForce();

void RegisterDynamicsClasses()
{
    RegisterClass_PhysicsManager();
    RegisterClass_PhysicMaterial();
    RegisterClass_Collider();
    RegisterClass_BoxCollider();
    RegisterClass_SphereCollider();
    RegisterClass_CapsuleCollider();
    RegisterClass_Rigidbody();
    RegisterClass_ConstantForce();
}
