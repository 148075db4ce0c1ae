namespace QueltEngine
{
// The scene's physics settings, layer rules and queries. Directions need not be unit length (they are
// normalised; a zero direction misses); the default distance is infinity and the default layer mask
// every layer but 2 (OverlapSphere: every layer).
public sealed partial class Physics
{
    // Every layer but 2 ("Ignore Raycast"), and every layer.
    const int kDefaultLayerMask = ~(1 << 2);
    const int kEveryLayer = ~0;
    const float kInfinity = float.PositiveInfinity;

    public static Vector3 gravity
    {
        get { Vector3 value; INTERNAL_get_gravity(out value); return value; }
        set { INTERNAL_set_gravity(ref value); }
    }

    public static float bounceTreshold { get { return bounceThreshold; } set { bounceThreshold = value; } }

    public static bool Raycast(Vector3 origin, Vector3 direction) { return Raycast(origin, direction, kInfinity, kDefaultLayerMask); }
    public static bool Raycast(Vector3 origin, Vector3 direction, float distance) { return Raycast(origin, direction, distance, kDefaultLayerMask); }
    public static bool Raycast(Vector3 origin, Vector3 direction, float distance, int layerMask)
    {
        return INTERNAL_CALL_Internal_RaycastTest(ref origin, ref direction, distance, layerMask);
    }
    public static bool Raycast(Vector3 origin, Vector3 direction, out RaycastHit hitInfo) { return Raycast(origin, direction, out hitInfo, kInfinity, kDefaultLayerMask); }
    public static bool Raycast(Vector3 origin, Vector3 direction, out RaycastHit hitInfo, float distance) { return Raycast(origin, direction, out hitInfo, distance, kDefaultLayerMask); }
    public static bool Raycast(Vector3 origin, Vector3 direction, out RaycastHit hitInfo, float distance, int layerMask)
    {
        return INTERNAL_CALL_Internal_Raycast(ref origin, ref direction, out hitInfo, distance, layerMask);
    }
    public static bool Raycast(Ray ray) { return Raycast(ray.origin, ray.direction, kInfinity, kDefaultLayerMask); }
    public static bool Raycast(Ray ray, float distance) { return Raycast(ray.origin, ray.direction, distance, kDefaultLayerMask); }
    public static bool Raycast(Ray ray, float distance, int layerMask) { return Raycast(ray.origin, ray.direction, distance, layerMask); }
    public static bool Raycast(Ray ray, out RaycastHit hitInfo) { return Raycast(ray.origin, ray.direction, out hitInfo, kInfinity, kDefaultLayerMask); }
    public static bool Raycast(Ray ray, out RaycastHit hitInfo, float distance) { return Raycast(ray.origin, ray.direction, out hitInfo, distance, kDefaultLayerMask); }
    public static bool Raycast(Ray ray, out RaycastHit hitInfo, float distance, int layerMask) { return Raycast(ray.origin, ray.direction, out hitInfo, distance, layerMask); }

    public static RaycastHit[] RaycastAll(Vector3 origin, Vector3 direction) { return RaycastAll(origin, direction, kInfinity, kDefaultLayerMask); }
    public static RaycastHit[] RaycastAll(Vector3 origin, Vector3 direction, float distance) { return RaycastAll(origin, direction, distance, kDefaultLayerMask); }
    public static RaycastHit[] RaycastAll(Vector3 origin, Vector3 direction, float distance, int layermask)
    {
        return INTERNAL_CALL_RaycastAll(ref origin, ref direction, distance, layermask);
    }
    public static RaycastHit[] RaycastAll(Ray ray) { return RaycastAll(ray.origin, ray.direction, kInfinity, kDefaultLayerMask); }
    public static RaycastHit[] RaycastAll(Ray ray, float distance) { return RaycastAll(ray.origin, ray.direction, distance, kDefaultLayerMask); }
    public static RaycastHit[] RaycastAll(Ray ray, float distance, int layerMask) { return RaycastAll(ray.origin, ray.direction, distance, layerMask); }

    public static bool Linecast(Vector3 start, Vector3 end) { return Linecast(start, end, kDefaultLayerMask); }
    public static bool Linecast(Vector3 start, Vector3 end, int layerMask)
    {
        Vector3 direction = end - start;
        return Raycast(start, direction, direction.magnitude, layerMask);
    }
    public static bool Linecast(Vector3 start, Vector3 end, out RaycastHit hitInfo) { return Linecast(start, end, out hitInfo, kDefaultLayerMask); }
    public static bool Linecast(Vector3 start, Vector3 end, out RaycastHit hitInfo, int layerMask)
    {
        Vector3 direction = end - start;
        return Raycast(start, direction, out hitInfo, direction.magnitude, layerMask);
    }

    public static Collider[] OverlapSphere(Vector3 position, float radius) { return OverlapSphere(position, radius, kEveryLayer); }
    public static Collider[] OverlapSphere(Vector3 position, float radius, int layerMask)
    {
        return INTERNAL_CALL_OverlapSphere(ref position, radius, layerMask);
    }

    public static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction) { RaycastHit hit; return CapsuleCast(point1, point2, radius, direction, out hit, kInfinity, kDefaultLayerMask); }
    public static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, float distance) { RaycastHit hit; return CapsuleCast(point1, point2, radius, direction, out hit, distance, kDefaultLayerMask); }
    public static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, float distance, int layerMask) { RaycastHit hit; return CapsuleCast(point1, point2, radius, direction, out hit, distance, layerMask); }
    public static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, out RaycastHit hitInfo) { return CapsuleCast(point1, point2, radius, direction, out hitInfo, kInfinity, kDefaultLayerMask); }
    public static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, out RaycastHit hitInfo, float distance) { return CapsuleCast(point1, point2, radius, direction, out hitInfo, distance, kDefaultLayerMask); }
    public static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, out RaycastHit hitInfo, float distance, int layerMask)
    {
        return INTERNAL_CALL_Internal_CapsuleCast(ref point1, ref point2, radius, ref direction, out hitInfo, distance, layerMask);
    }

    public static bool SphereCast(Vector3 origin, float radius, Vector3 direction, out RaycastHit hitInfo) { return CapsuleCast(origin, origin, radius, direction, out hitInfo, kInfinity, kDefaultLayerMask); }
    public static bool SphereCast(Vector3 origin, float radius, Vector3 direction, out RaycastHit hitInfo, float distance) { return CapsuleCast(origin, origin, radius, direction, out hitInfo, distance, kDefaultLayerMask); }
    public static bool SphereCast(Vector3 origin, float radius, Vector3 direction, out RaycastHit hitInfo, float distance, int layerMask) { return CapsuleCast(origin, origin, radius, direction, out hitInfo, distance, layerMask); }
    public static bool SphereCast(Ray ray, float radius) { RaycastHit hit; return SphereCast(ray, radius, out hit, kInfinity, kDefaultLayerMask); }
    public static bool SphereCast(Ray ray, float radius, float distance) { RaycastHit hit; return SphereCast(ray, radius, out hit, distance, kDefaultLayerMask); }
    public static bool SphereCast(Ray ray, float radius, float distance, int layerMask) { RaycastHit hit; return SphereCast(ray, radius, out hit, distance, layerMask); }
    public static bool SphereCast(Ray ray, float radius, out RaycastHit hitInfo) { return SphereCast(ray, radius, out hitInfo, kInfinity, kDefaultLayerMask); }
    public static bool SphereCast(Ray ray, float radius, out RaycastHit hitInfo, float distance) { return SphereCast(ray, radius, out hitInfo, distance, kDefaultLayerMask); }
    public static bool SphereCast(Ray ray, float radius, out RaycastHit hitInfo, float distance, int layerMask)
    {
        Vector3 origin = ray.origin;
        return CapsuleCast(origin, origin, radius, ray.direction, out hitInfo, distance, layerMask);
    }

    public static RaycastHit[] CapsuleCastAll(Vector3 point1, Vector3 point2, float radius, Vector3 direction) { return CapsuleCastAll(point1, point2, radius, direction, kInfinity, kDefaultLayerMask); }
    public static RaycastHit[] CapsuleCastAll(Vector3 point1, Vector3 point2, float radius, Vector3 direction, float distance) { return CapsuleCastAll(point1, point2, radius, direction, distance, kDefaultLayerMask); }
    public static RaycastHit[] CapsuleCastAll(Vector3 point1, Vector3 point2, float radius, Vector3 direction, float distance, int layermask)
    {
        return INTERNAL_CALL_CapsuleCastAll(ref point1, ref point2, radius, ref direction, distance, layermask);
    }
    public static RaycastHit[] SphereCastAll(Vector3 origin, float radius, Vector3 direction) { return CapsuleCastAll(origin, origin, radius, direction, kInfinity, kDefaultLayerMask); }
    public static RaycastHit[] SphereCastAll(Vector3 origin, float radius, Vector3 direction, float distance) { return CapsuleCastAll(origin, origin, radius, direction, distance, kDefaultLayerMask); }
    public static RaycastHit[] SphereCastAll(Vector3 origin, float radius, Vector3 direction, float distance, int layerMask) { return CapsuleCastAll(origin, origin, radius, direction, distance, layerMask); }
    public static RaycastHit[] SphereCastAll(Ray ray, float radius) { return SphereCastAll(ray.origin, radius, ray.direction, kInfinity, kDefaultLayerMask); }
    public static RaycastHit[] SphereCastAll(Ray ray, float radius, float distance) { return SphereCastAll(ray.origin, radius, ray.direction, distance, kDefaultLayerMask); }
    public static RaycastHit[] SphereCastAll(Ray ray, float radius, float distance, int layerMask) { return SphereCastAll(ray.origin, radius, ray.direction, distance, layerMask); }

    public static bool CheckSphere(Vector3 position, float radius) { return CheckSphere(position, radius, kDefaultLayerMask); }
    public static bool CheckSphere(Vector3 position, float radius, int layerMask) { return INTERNAL_CALL_CheckSphere(ref position, radius, layerMask); }
    public static bool CheckCapsule(Vector3 start, Vector3 end, float radius) { return CheckCapsule(start, end, radius, kDefaultLayerMask); }
    public static bool CheckCapsule(Vector3 start, Vector3 end, float radius, int layermask) { return INTERNAL_CALL_CheckCapsule(ref start, ref end, radius, layermask); }

    public static void IgnoreCollision(Collider collider1, Collider collider2) { IgnoreCollision(collider1, collider2, true); }
    public static void IgnoreLayerCollision(int layer1, int layer2) { IgnoreLayerCollision(layer1, layer2, true); }
}
}
