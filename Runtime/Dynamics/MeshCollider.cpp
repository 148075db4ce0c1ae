/*
 * Gives a game object a collision shape built from a mesh. Create drops the old shape, takes the
 * mesh's shared kit mesh or cooks one of its own, and CreateShape describes it to the base class;
 * Cleanup undoes both. The setters, a scale change and a load with changed values lead back to
 * Create, while ReCreate keeps the kit mesh. m_KitMesh, m_KitMeshConvex and m_SharedPhysicsMesh
 * describe the kit mesh in use and must agree, since Cleanup relies on them to release it
 * correctly.
 */
#include "Runtime/Dynamics/MeshCollider.h"

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Dynamics/MeshCooking.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GameCode/RenderingServiceHooks.h"
#include "Runtime/Transform/Transform.h"

QUELT_IMPLEMENT_CLASS_INTERNAL(MeshCollider, false, &MeshCollider::InitializeClass,
                               &MeshCollider::CleanupClass)
IMPLEMENT_OBJECT_SERIALIZE(MeshCollider)

namespace
{
// The mesh's cached kit mesh of the kind, cooked unscaled on first use (a failed cook is tried again).
void* SharedKitMesh(Mesh& mesh, bool convex)
{
    void* cached = convex ? mesh.GetCachedConvexMesh() : mesh.GetCachedTriangleMesh();
    if (cached)
        return cached;
    Matrix4x4f identity;
    identity.SetIdentity();
    void* cooked = CreateKitCollisionMesh(mesh, convex, identity, kScaleIdentity);
    if (convex)
        mesh.SetCachedConvexMesh(cooked);
    else
        mesh.SetCachedTriangleMesh(cooked);
    return cooked;
}
} // namespace

MeshCollider::MeshCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Collider(allocator, mode), m_SmoothSphereCollisions(false), m_Convex(false), m_SharedPhysicsMesh(false),
      m_BuiltMeshID(0), m_MeshNode(this), m_KitMesh(nullptr), m_KitMeshConvex(false)
{
}

MeshCollider::~MeshCollider()
{
    // Inside this destructor the call runs MeshCollider's own Cleanup; once the base destructor
    // runs, that override can no longer be reached and a kit mesh of the collider's own would stay
    // unreleased.
    Cleanup();
}

void MeshCollider::InitializeClass()
{
    Quelt::GameObject::RegisterMessageHandler(
        ClassID(MeshCollider), kDidDeleteMesh,
        [](Object* receiver, int, MessageData&)
        {
            if (MeshCollider* collider = dynamic_cast<MeshCollider*>(receiver))
                collider->DidDeleteMesh();
        },
        0);
}

void MeshCollider::Reset()
{
    Super::Reset();
    // The mesh filter lives in the render loop's library: its mesh comes through the rendering hooks.
    Quelt::Component* filter =
        GetGameObjectPtr() ? GetGameObjectPtr()->QueryComponentImplementation(ClassID(MeshFilter)) : nullptr;
    if (filter && !static_cast<Mesh*>(m_Mesh))
    {
        const PPtr<Mesh> mesh(dynamic_cast<Mesh*>(RenderingServices::GetMeshFilterSharedMesh(*filter)));
        if (mesh != m_Mesh)
        {
            m_Mesh = mesh;
            if (IsActive())
                Create(nullptr);
        }
    }
    m_SmoothSphereCollisions = false;
    m_Convex = false;
}

void MeshCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // A live shape follows the stored values (a clone or a script may have changed them).
    if (m_Shape)
    {
        // Goes by the kind the kit mesh was built as, since loading writes m_Convex directly. If
        // the rebuild here also picks up a new mesh, SetSharedMesh below finds its ID already
        // built and returns, so one load does not cook twice.
        if (m_Convex != m_KitMeshConvex)
            SetConvex(m_Convex);
        SetSharedMesh(m_Mesh);
    }
    Super::AwakeFromLoad(mode);
}

void MeshCollider::Create(const Rigidbody* ignoreRigidbody)
{
    // Must run before m_SharedPhysicsMesh is set below: Cleanup reads the old flag to decide
    // whether the old kit mesh is the collider's to release.
    if (m_Shape || m_KitMesh)
        Cleanup();
    Mesh* mesh = m_Mesh;
    if (!mesh)
    {
        m_BuiltMeshID = 0;
        return;
    }
    m_BuiltMeshID = mesh->GetInstanceID();
    if (mesh->GetCollisionTriangles().size() <= 2 || mesh->GetCollisionVertexCount() == 0)
        return;
    Matrix4x4f scale;
    scale.SetIdentity();
    TransformType type = kScaleIdentity;
    if (Transform* t = QueryComponent<Transform>())
        type = t->CalculateTransformMatrixScaleDelta(scale);
    if (!(type & (kScaleUniform | kScaleNonUniform)))
        scale.SetIdentity();
    void* kitMesh = nullptr;
    // While the mesh's loading-thread cooks wait for its main-thread awake, its cache holds byte
    // streams, not kit meshes (nor may a cook of ours take their place): the collider cooks its own.
    if ((type & (kScaleUniform | kScaleNonUniform)) || mesh->IsCollisionMeshDirty() ||
        mesh->HasParkedCollisionStreams())
    {
        m_SharedPhysicsMesh = false;
        kitMesh = CreateKitCollisionMesh(*mesh, m_Convex, scale, type);
    }
    else
    {
        m_SharedPhysicsMesh = true;
        kitMesh = SharedKitMesh(*mesh, m_Convex);
    }
    if (!kitMesh)
        return;
    m_MeshNode.RemoveFromList();
    mesh->AddObjectUser(m_MeshNode);
    CreateShape(kitMesh, m_Convex, ignoreRigidbody);
}

void MeshCollider::CreateShape(void* kitMesh, bool convex, const Rigidbody* ignoreRigidbody)
{
    if (!kitMesh)
        return;
    m_KitMesh = kitMesh;
    m_KitMeshConvex = convex;
    PhysicsKit::ShapeDescription description;
    if (convex)
    {
        description.type = PhysicsKit::kShapeConvex;
        description.convexMesh = static_cast<PhysicsKit::ConvexMesh*>(kitMesh);
    }
    else
    {
        description.type = PhysicsKit::kShapeMesh;
        description.triangleMesh = static_cast<PhysicsKit::TriangleMesh*>(kitMesh);
        if (m_SmoothSphereCollisions)
            description.flags |= PhysicsKit::kShapeSmoothSphereCollisions;
    }
    FinalizeCreate(description, true, ignoreRigidbody);
}

void MeshCollider::Cleanup()
{
    m_MeshNode.RemoveFromList();
    // The base cleanup comes between saving the pointer and releasing it, so the shape is gone
    // before the kit mesh it was made from.
    void* kitMesh = m_KitMesh;
    const bool convex = m_KitMeshConvex;
    m_KitMesh = nullptr;
    Collider::Cleanup();
    if (kitMesh && !m_SharedPhysicsMesh)
        ReleaseKitCollisionMesh(kitMesh, convex);
}

// A new placement around the kit mesh the shape has: no new cook.
void MeshCollider::ReCreate()
{
    if (!m_Shape)
        return;
    void* kitMesh = m_KitMesh;
    // Calling the base version by name skips this class's Cleanup, so the kit mesh, its ownership
    // flag and the link to the mesh all stay.
    Collider::Cleanup();
    CreateShape(kitMesh, m_KitMeshConvex, nullptr);
}

void MeshCollider::ScaleChanged()
{
    // Scale is cooked into the points, so for an unedited mesh going from 1 to 2 leaves the shared
    // kit mesh for an own cook, and going back to 1 returns to the shared one.
    Create(nullptr);
}

void MeshCollider::TransformChanged(int mask)
{
    RePoseAfterTransformChange(mask);
}

void MeshCollider::SetConvex(bool convex)
{
    m_Convex = convex;
    if (m_Shape)
        Create(nullptr);
}

void MeshCollider::SetSmoothSphereCollisions(bool smooth)
{
    m_SmoothSphereCollisions = smooth;
    if (m_Shape)
        Create(nullptr);
}

void MeshCollider::SetSharedMesh(PPtr<Mesh> mesh)
{
    // An ID of 0 means nothing is built, though m_Mesh may already be set on a collider that was
    // inactive; assigning null must then still be stored, so 0 never counts as unchanged.
    if (mesh.GetInstanceID() == m_BuiltMeshID && m_BuiltMeshID != 0)
        return;
    m_Mesh = mesh;
    if (IsActive())
        Create(nullptr);
}
