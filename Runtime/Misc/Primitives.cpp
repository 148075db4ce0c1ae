/*
 * Builds a ready-made shape by picking one row of a constant table and making a game object from
 * its names. The components are created first and filled afterwards: mesh, then collider, then
 * material. The collider step relies on the mesh already being set. A component that the query
 * does not find is skipped.
 */
#include "Runtime/Misc/Primitives.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/GameCode/RenderingServiceHooks.h"
#include "Runtime/Misc/BuiltinResourceManager.h"

namespace
{
struct PrimitiveRow
{
    const char* name;
    const char* colliderClass;
    const char* meshName;
};

// The cylinder takes a capsule collider: there is no collider of its own shape.
constexpr PrimitiveRow kPrimitives[] = {{"Sphere", "SphereCollider", "New-Sphere.fbx"},
                                        {"Capsule", "CapsuleCollider", "New-Capsule.fbx"},
                                        {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx"},
                                        {"Cube", "BoxCollider", "Cube.fbx"},
                                        {"Plane", "MeshCollider", "New-Plane.fbx"}};

} // namespace

Quelt::GameObject* CreatePrimitive(PrimitiveType type)
{
    // Runs before the table is indexed: a type of 7 or -1 returns null and no object is created.
    if (type < kPrimitiveSphere || type > kPrimitivePlane)
        return nullptr;
    // The enum value is the row index, so the rows must keep the enum's order: 3 (kPrimitiveCube)
    // picks "Cube" with a BoxCollider.
    const PrimitiveRow& row = kPrimitives[type];
    Quelt::GameObject* gameObject =
        CreateGameObject(row.name, "MeshFilter", row.colliderClass, "MeshRenderer", nullptr);
    BuiltinResourceManager& resources = GetBuiltinResourceManager();

    if (Quelt::Component* meshFilter = gameObject->QueryComponentImplementation(ClassID(MeshFilter)))
        RenderingServices::SetMeshFilterSharedMesh(*meshFilter,
                                                   resources.GetResource(ClassID(Mesh), row.meshName));
    // The collider was added before the mesh was known: fit it to the bounds now.
    if (Quelt::Component* collider = gameObject->QueryComponentImplementation(ClassID(Collider)))
        SmartResetObject(*collider);
    if (Quelt::Component* renderer = gameObject->QueryComponentImplementation(ClassID(Renderer)))
        RenderingServices::SetRendererMaterial(
            *renderer, resources.GetResource(ClassID(Material), "Default-Diffuse.mat"), 0);
    return gameObject;
}
