namespace QueltEngine
{
// Frustum planes and the box-against-planes test the engine's own culling uses.
public sealed partial class GeometryUtility
{
    // The six planes (left, right, bottom, top, near, far) of the camera's view volume, in world space,
    // normals pointing inwards.
    public static Plane[] CalculateFrustumPlanes(Camera camera)
    {
        return CalculateFrustumPlanes(camera.projectionMatrix * camera.worldToCameraMatrix);
    }

    public static Plane[] CalculateFrustumPlanes(Matrix4x4 worldToProjectionMatrix)
    {
        Plane[] planes = new Plane[6];
        Internal_ExtractPlanes(planes, worldToProjectionMatrix);
        return planes;
    }

    private static void Internal_ExtractPlanes(Plane[] planes, Matrix4x4 worldToProjectionMatrix)
    {
        INTERNAL_CALL_Internal_ExtractPlanes(planes, ref worldToProjectionMatrix);
    }

    // True when the box lies inside or across every plane's inner half-space (touching counts as inside).
    public static bool TestPlanesAABB(Plane[] planes, Bounds bounds)
    {
        return INTERNAL_CALL_TestPlanesAABB(planes, ref bounds);
    }
}
}
