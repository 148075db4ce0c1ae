namespace QueltEngine
{
// A body that the physics simulation moves. Values only the simulation keeps (velocities, centre of
// mass, inertia, sleep thresholds) are neither saved nor cloned.
public partial class Rigidbody : Component
{
    public Vector3 velocity { get { Vector3 v; INTERNAL_get_velocity(out v); return v; } set { INTERNAL_set_velocity(ref value); } }
    public Vector3 angularVelocity { get { Vector3 v; INTERNAL_get_angularVelocity(out v); return v; } set { INTERNAL_set_angularVelocity(ref value); } }
    public Vector3 centerOfMass { get { Vector3 v; INTERNAL_get_centerOfMass(out v); return v; } set { INTERNAL_set_centerOfMass(ref value); } }
    public Vector3 worldCenterOfMass { get { Vector3 v; INTERNAL_get_worldCenterOfMass(out v); return v; } }
    public Vector3 inertiaTensor { get { Vector3 v; INTERNAL_get_inertiaTensor(out v); return v; } set { INTERNAL_set_inertiaTensor(ref value); } }
    public Quaternion inertiaTensorRotation { get { Quaternion q; INTERNAL_get_inertiaTensorRotation(out q); return q; } set { INTERNAL_set_inertiaTensorRotation(ref value); } }
    public Vector3 position { get { Vector3 v; INTERNAL_get_position(out v); return v; } set { INTERNAL_set_position(ref value); } }
    public Quaternion rotation { get { Quaternion q; INTERNAL_get_rotation(out q); return q; } set { INTERNAL_set_rotation(ref value); } }

    public void SetDensity(float density) { INTERNAL_CALL_SetDensity(density); }
    public void SetMaxAngularVelocity(float a) { maxAngularVelocity = a; }

    public void AddForce(Vector3 force, ForceMode mode) { INTERNAL_CALL_AddForce(ref force, mode); }
    public void AddForce(Vector3 force) { AddForce(force, ForceMode.Force); }
    public void AddForce(float x, float y, float z) { AddForce(new Vector3(x, y, z), ForceMode.Force); }
    public void AddForce(float x, float y, float z, ForceMode mode) { AddForce(new Vector3(x, y, z), mode); }
    public void AddRelativeForce(Vector3 force, ForceMode mode) { INTERNAL_CALL_AddRelativeForce(ref force, mode); }
    public void AddRelativeForce(Vector3 force) { AddRelativeForce(force, ForceMode.Force); }
    public void AddRelativeForce(float x, float y, float z) { AddRelativeForce(new Vector3(x, y, z), ForceMode.Force); }
    public void AddRelativeForce(float x, float y, float z, ForceMode mode) { AddRelativeForce(new Vector3(x, y, z), mode); }
    public void AddTorque(Vector3 torque, ForceMode mode) { INTERNAL_CALL_AddTorque(ref torque, mode); }
    public void AddTorque(Vector3 torque) { AddTorque(torque, ForceMode.Force); }
    public void AddTorque(float x, float y, float z) { AddTorque(new Vector3(x, y, z), ForceMode.Force); }
    public void AddTorque(float x, float y, float z, ForceMode mode) { AddTorque(new Vector3(x, y, z), mode); }
    public void AddRelativeTorque(Vector3 torque, ForceMode mode) { INTERNAL_CALL_AddRelativeTorque(ref torque, mode); }
    public void AddRelativeTorque(Vector3 torque) { AddRelativeTorque(torque, ForceMode.Force); }
    public void AddRelativeTorque(float x, float y, float z) { AddRelativeTorque(new Vector3(x, y, z), ForceMode.Force); }
    public void AddRelativeTorque(float x, float y, float z, ForceMode mode) { AddRelativeTorque(new Vector3(x, y, z), mode); }
    public void AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode) { INTERNAL_CALL_AddForceAtPosition(ref force, ref position, mode); }
    public void AddForceAtPosition(Vector3 force, Vector3 position) { AddForceAtPosition(force, position, ForceMode.Force); }
    public void AddExplosionForce(float explosionForce, Vector3 explosionPosition, float explosionRadius, float upwardsModifier, ForceMode mode)
    {
        INTERNAL_CALL_AddExplosionForce(explosionForce, ref explosionPosition, explosionRadius, upwardsModifier, mode);
    }
    public void AddExplosionForce(float explosionForce, Vector3 explosionPosition, float explosionRadius, float upwardsModifier)
    {
        AddExplosionForce(explosionForce, explosionPosition, explosionRadius, upwardsModifier, ForceMode.Force);
    }
    public void AddExplosionForce(float explosionForce, Vector3 explosionPosition, float explosionRadius)
    {
        AddExplosionForce(explosionForce, explosionPosition, explosionRadius, 0.0f, ForceMode.Force);
    }

    public Vector3 ClosestPointOnBounds(Vector3 position) { Vector3 v; INTERNAL_CALL_ClosestPointOnBounds(ref position, out v); return v; }
    public Vector3 GetRelativePointVelocity(Vector3 relativePoint) { Vector3 v; INTERNAL_CALL_GetRelativePointVelocity(ref relativePoint, out v); return v; }
    public Vector3 GetPointVelocity(Vector3 worldPoint) { Vector3 v; INTERNAL_CALL_GetPointVelocity(ref worldPoint, out v); return v; }
    public void MovePosition(Vector3 position) { INTERNAL_CALL_MovePosition(ref position); }
    public void MoveRotation(Quaternion rot) { INTERNAL_CALL_MoveRotation(ref rot); }
    public void Sleep() { INTERNAL_CALL_Sleep(); }
    public bool IsSleeping() { return INTERNAL_CALL_IsSleeping(); }
    public void WakeUp() { INTERNAL_CALL_WakeUp(); }

    public bool SweepTest(Vector3 direction, out RaycastHit hitInfo) { return SweepTest(direction, out hitInfo, float.PositiveInfinity); }
    public bool SweepTest(Vector3 direction, out RaycastHit hitInfo, float distance) { return INTERNAL_CALL_SweepTest(ref direction, out hitInfo, distance); }
    public RaycastHit[] SweepTestAll(Vector3 direction) { return SweepTestAll(direction, float.PositiveInfinity); }
    public RaycastHit[] SweepTestAll(Vector3 direction, float distance) { return INTERNAL_CALL_SweepTestAll(ref direction, distance); }
}
}
