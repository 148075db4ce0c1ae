/*
 * Calls the registration function of each physics class, then installs the mesh cooking hooks. It
 * also answers a velocity query on a plain Object by casting it to a Rigidbody.
 */
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/Dynamics/MeshCooking.h"
#include "Runtime/Dynamics/Rigidbody.h"

int RegisterClass_PhysicsManager();
int RegisterClass_PhysicMaterial();
int RegisterClass_Collider();
int RegisterClass_BoxCollider();
int RegisterClass_SphereCollider();
int RegisterClass_CapsuleCollider();
int RegisterClass_RaycastCollider();
int RegisterClass_MeshCollider();
int RegisterClass_WheelCollider();
int RegisterClass_CharacterController();
int RegisterClass_Rigidbody();
int RegisterClass_ConstantForce();
namespace Quelt
{
// These functions are defined inside the namespace, so they must be declared there too: a global
// declaration would name a different function and fail to link.
int RegisterClass_Joint();
int RegisterClass_FixedJoint();
int RegisterClass_HingeJoint();
int RegisterClass_SpringJoint();
int RegisterClass_CharacterJoint();
int RegisterClass_ConfigurableJoint();
} // namespace Quelt

void RegisterDynamicsClasses()
{
    RegisterClass_PhysicsManager();
    RegisterClass_PhysicMaterial();
    RegisterClass_Collider();
    RegisterClass_BoxCollider();
    RegisterClass_SphereCollider();
    RegisterClass_CapsuleCollider();
    RegisterClass_RaycastCollider();
    RegisterClass_MeshCollider();
    RegisterClass_WheelCollider();
    RegisterClass_CharacterController();
    RegisterClass_Rigidbody();
    RegisterClass_ConstantForce();
    // Joint goes ahead of FixedJoint, HingeJoint and ConfigurableJoint, which derive from it.
    Quelt::RegisterClass_Joint();
    Quelt::RegisterClass_FixedJoint();
    Quelt::RegisterClass_HingeJoint();
    Quelt::RegisterClass_SpringJoint();
    Quelt::RegisterClass_CharacterJoint();
    Quelt::RegisterClass_ConfigurableJoint();
    InstallMeshCookingHooks();
}

bool GetRigidbodyVelocity(Object& object, Vector3f& velocity)
{
    // On a false return `velocity` is left as the caller had it.
    Rigidbody* body = dynamic_pptr_cast<Rigidbody*>(&object);
    if (body == nullptr)
        return false;
    velocity = body->GetVelocity();
    return true;
}
