/*
 * Finds a game object's bounding box by trying its renderer first, then the mesh of its mesh
 * filter, and last a zero box with the result false. The local and world versions share the same
 * two lookups and differ only in the space of the box they ask for or compute.
 */
#include "Runtime/GameCode/GameObjectBounds.h"
#include "Runtime/GameCode/RenderingServiceHooks.h"
#include "Runtime/Transform/Transform.h"

namespace
{
AABB ZeroBox()
{
    return AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

// The first renderer of the game object when it has a box to give, else null.
Quelt::Component* RendererWithBox(Quelt::GameObject& gameObject)
{
    Quelt::Component* renderer = gameObject.QueryComponentImplementation(ClassID(Renderer));
    // A renderer that is inactive or hidden counts as no renderer, so the callers go on to the
    // mesh filter.
    return renderer != nullptr && HasAABB(*renderer) ? renderer : nullptr;
}

Object* MeshFilterMesh(Quelt::GameObject& gameObject)
{
    Quelt::Component* meshFilter = gameObject.QueryComponentImplementation(ClassID(MeshFilter));
    return meshFilter != nullptr ? RenderingServices::GetMeshFilterSharedMesh(*meshFilter) : nullptr;
}
} // namespace

bool HasAABB(Quelt::Component& renderer)
{
    return renderer.IsActive() && RenderingServices::IsRendererVisible(renderer);
}

bool CalculateLocalAABB(Quelt::GameObject& gameObject, AABB& box)
{
    if (Quelt::Component* renderer = RendererWithBox(gameObject))
    {
        box = RenderingServices::GetRendererLocalAABB(*renderer);
        return true;
    }
    if (Object* mesh = MeshFilterMesh(gameObject))
    {
        box = RenderingServices::GetMeshLocalAABB(*mesh);
        return true;
    }
    box = ZeroBox();
    return false;
}

bool CalculateWorldAABB(Quelt::GameObject& gameObject, AABB& box)
{
    if (Quelt::Component* renderer = RendererWithBox(gameObject))
    {
        box = RenderingServices::GetRendererWorldAABB(*renderer);
        return true;
    }
    if (Object* mesh = MeshFilterMesh(gameObject))
    {
        const AABB local = RenderingServices::GetMeshLocalAABB(*mesh);
        Transform* transform =
            Object::IsPlaceholderClass(ClassID(Transform)) ? nullptr : gameObject.QueryComponent<Transform>();
        // Mesh boxes are in mesh space: one centred on the origin, under a transform that only
        // moves by (5, 0, 0), comes out the same size and centred on (5, 0, 0).
        if (transform != nullptr)
        {
            Matrix4x4f matrix;
            const TransformType type = transform->CalculateTransformMatrix(matrix);
            TransformAABB(local, matrix, type, box);
        }
        else
            box = local;
        return true;
    }
    box = ZeroBox();
    return false;
}

AABB CalculateWorldAABB(Quelt::GameObject& gameObject)
{
    AABB box;
    // The result is dropped, so a caller that must tell failure from a real zero box needs the
    // other overload.
    CalculateWorldAABB(gameObject, box);
    return box;
}
