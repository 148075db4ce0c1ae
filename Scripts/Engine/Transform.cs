using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace QueltEngine
{
// Position, rotation and scale of a game object in local and world space, its parent and children,
// and conversions between the spaces. The hierarchy and the native math are the engine's; the members
// here compose them. Angles are degrees except RotateAround (axis, angle) and RotateAroundLocal, which
// take radians. Enumerating a transform walks its children in order.
public partial class Transform : Component, IEnumerable
{
    // The single-precision value nearest to pi / 180.
    const float kDegreesToRadians = 0.0174532924f;

    public Vector3 position
    {
        // Inlined into scripts: the value then passes to the internal call in place, without a call
        // and the copy through registers that a call of its own makes.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        get { Vector3 value; INTERNAL_get_position(out value); return value; }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        set { INTERNAL_set_position(ref value); }
    }

    public Vector3 localPosition
    {
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        get { Vector3 value; INTERNAL_get_localPosition(out value); return value; }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        set { INTERNAL_set_localPosition(ref value); }
    }

    public Vector3 eulerAngles
    {
        get { return rotation.eulerAngles; }
        set { rotation = Quaternion.Euler(value); }
    }

    public Vector3 localEulerAngles
    {
        get { Vector3 value; INTERNAL_get_localEulerAngles(out value); return value; }
        set { INTERNAL_set_localEulerAngles(ref value); }
    }

    public Vector3 right
    {
        get { return rotation * Vector3.right; }
        set { rotation = Quaternion.FromToRotation(Vector3.right, value); }
    }

    public Vector3 up
    {
        get { return rotation * Vector3.up; }
        set { rotation = Quaternion.FromToRotation(Vector3.up, value); }
    }

    public Vector3 forward
    {
        get { return rotation * Vector3.forward; }
        set { rotation = Quaternion.LookRotation(value); }
    }

    public Quaternion rotation
    {
        get { Quaternion value; INTERNAL_get_rotation(out value); return value; }
        set { INTERNAL_set_rotation(ref value); }
    }

    public Quaternion localRotation
    {
        get { Quaternion value; INTERNAL_get_localRotation(out value); return value; }
        set { INTERNAL_set_localRotation(ref value); }
    }

    public Vector3 localScale
    {
        get { Vector3 value; INTERNAL_get_localScale(out value); return value; }
        set { INTERNAL_set_localScale(ref value); }
    }

    public Vector3 lossyScale
    {
        get { Vector3 value; INTERNAL_get_lossyScale(out value); return value; }
    }

    public Matrix4x4 worldToLocalMatrix
    {
        get { Matrix4x4 value; INTERNAL_get_worldToLocalMatrix(out value); return value; }
    }

    public Matrix4x4 localToWorldMatrix
    {
        get { Matrix4x4 value; INTERNAL_get_localToWorldMatrix(out value); return value; }
    }

    public void Translate(Vector3 translation)
    {
        Translate(translation, Space.Local);
    }

    public void Translate(Vector3 translation, Space relativeTo)
    {
        if (relativeTo == Space.Global)
            position = position + translation;
        else
            position = position + TransformDirection(translation);
    }

    public void Translate(float x, float y, float z)
    {
        Translate(new Vector3(x, y, z), Space.Local);
    }

    public void Translate(float x, float y, float z, Space relativeTo)
    {
        Translate(new Vector3(x, y, z), relativeTo);
    }

    // Along the axes of another transform; a null or destroyed one means world axes.
    public void Translate(Vector3 translation, Transform relativeTo)
    {
        if (relativeTo)
            position = position + relativeTo.TransformDirection(translation);
        else
            position = position + translation;
    }

    public void Translate(float x, float y, float z, Transform relativeTo)
    {
        Translate(new Vector3(x, y, z), relativeTo);
    }

    public void Rotate(Vector3 eulerAngles)
    {
        Rotate(eulerAngles, Space.Local);
    }

    // In world space the rotation by E about the world axes is formed as R * ((R^-1 * E) * R), in that
    // order of products.
    public void Rotate(Vector3 eulerAngles, Space relativeTo)
    {
        Quaternion euler = Quaternion.Euler(eulerAngles.x, eulerAngles.y, eulerAngles.z);
        if (relativeTo == Space.Local)
        {
            localRotation = localRotation * euler;
        }
        else
        {
            Quaternion current = rotation;
            rotation = current * ((Quaternion.Inverse(current) * euler) * current);
        }
    }

    public void Rotate(float xAngle, float yAngle, float zAngle)
    {
        Rotate(new Vector3(xAngle, yAngle, zAngle), Space.Local);
    }

    public void Rotate(float xAngle, float yAngle, float zAngle, Space relativeTo)
    {
        Rotate(new Vector3(xAngle, yAngle, zAngle), relativeTo);
    }

    public void Rotate(Vector3 axis, float angle)
    {
        Rotate(axis, angle, Space.Local);
    }

    public void Rotate(Vector3 axis, float angle, Space relativeTo)
    {
        float radians = angle * kDegreesToRadians;
        if (relativeTo == Space.Local)
            RotateAround(transform.TransformDirection(axis), radians);
        else
            RotateAround(axis, radians);
    }

    // Degrees: the position swings about the point and the orientation turns by the same angle.
    public void RotateAround(Vector3 point, Vector3 axis, float angle)
    {
        Vector3 current = position;
        Quaternion turn = Quaternion.AngleAxis(angle, axis);
        Vector3 offset = turn * (current - point);
        position = point + offset;
        RotateAround(axis, angle * kDegreesToRadians);
    }

    // Radians, about a world axis through the transform's position.
    public void RotateAround(Vector3 axis, float angle)
    {
        INTERNAL_CALL_RotateAround(this, ref axis, angle);
    }

    // Radians, about an axis in the parent's space.
    public void RotateAroundLocal(Vector3 axis, float angle)
    {
        INTERNAL_CALL_RotateAroundLocal(this, ref axis, angle);
    }

    public void LookAt(Transform target)
    {
        LookAt(target, Vector3.up);
    }

    // A null or destroyed target leaves the rotation as it is.
    public void LookAt(Transform target, Vector3 worldUp)
    {
        if (target)
            LookAt(target.position, worldUp);
    }

    public void LookAt(Vector3 worldPosition, Vector3 worldUp)
    {
        INTERNAL_CALL_LookAt(this, ref worldPosition, ref worldUp);
    }

    public void LookAt(Vector3 worldPosition)
    {
        Vector3 worldUp = Vector3.up;
        INTERNAL_CALL_LookAt(this, ref worldPosition, ref worldUp);
    }

    public Vector3 TransformDirection(Vector3 direction)
    {
        Vector3 value;
        INTERNAL_CALL_TransformDirection(this, ref direction, out value);
        return value;
    }

    public Vector3 TransformDirection(float x, float y, float z)
    {
        return TransformDirection(new Vector3(x, y, z));
    }

    public Vector3 InverseTransformDirection(Vector3 direction)
    {
        Vector3 value;
        INTERNAL_CALL_InverseTransformDirection(this, ref direction, out value);
        return value;
    }

    public Vector3 InverseTransformDirection(float x, float y, float z)
    {
        return InverseTransformDirection(new Vector3(x, y, z));
    }

    public Vector3 TransformPoint(Vector3 position)
    {
        Vector3 value;
        INTERNAL_CALL_TransformPoint(this, ref position, out value);
        return value;
    }

    public Vector3 TransformPoint(float x, float y, float z)
    {
        return TransformPoint(new Vector3(x, y, z));
    }

    public Vector3 InverseTransformPoint(Vector3 position)
    {
        Vector3 value;
        INTERNAL_CALL_InverseTransformPoint(this, ref position, out value);
        return value;
    }

    public Vector3 InverseTransformPoint(float x, float y, float z)
    {
        return InverseTransformPoint(new Vector3(x, y, z));
    }

    public Transform FindChild(string name)
    {
        return Find(name);
    }

    public IEnumerator GetEnumerator()
    {
        return new Enumerator(this);
    }

    // Reads the child count again at every step; children added or removed meanwhile do not adjust the
    // index.
    private sealed class Enumerator : IEnumerator
    {
        Transform outer;
        int currentIndex = -1;

        internal Enumerator(Transform outer)
        {
            this.outer = outer;
        }

        public object Current
        {
            get { return outer.GetChild(currentIndex); }
        }

        public bool MoveNext()
        {
            int childCount = outer.childCount;
            return ++currentIndex < childCount;
        }

        public void Reset()
        {
            currentIndex = -1;
        }
    }
}
}
