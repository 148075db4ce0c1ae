// Native bodies of the QueltEngine.Transform internal calls (table: Transform.bindings). Every body
// resolves the transform first (a null or destroyed one raises the null-reference exception) and then
// reads a field or calls one operation of the engine transform; only LookAt, GetChild, set_parent,
// DetachChildren, IsChildOf and Find decide something themselves.
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

// ---- pose ----

// The stored local rotation exactly, not normalised.
void Transform_GetLocalRotation(Reference<Transform> self, Quaternionf& value)
{
    value = self.GetReference().GetLocalRotation();
}

// ---- hierarchy ----

// A parent that is gone counts as no parent. The engine refuses the transform itself or one of its
// descendants without a word; the world pose is kept.
void Transform_SetParent(Reference<Transform> self, Reference<Transform> value)
{
    Transform& transform = self.GetReference();
    transform.SetParent(value.GetPtr(), Transform::kWorldPositionStays);
}

MonoObject* Transform_Get_Custom_PropRoot(Reference<Transform> self)
{
    return ObjectToMonoObject(&self.GetReference().GetRoot());
}

MonoObject* Transform_CUSTOM_GetChild(Reference<Transform> self, SInt32 index)
{
    Transform& transform = self.GetReference();
    if (index < 0 || index >= transform.GetChildrenCount())
        RaiseMonoException("Transform child out of bounds");
    return ObjectToMonoObject(&transform.GetChild(index));
}

// Each SetParent takes the first child out of the list; every former child keeps its world pose.
void Transform_CUSTOM_DetachChildren(Reference<Transform> self)
{
    Transform& transform = self.GetReference();
    while (transform.GetChildrenCount() > 0)
        transform.GetChild(0).SetParent(nullptr, Transform::kWorldPositionStays);
}

MonoObject* Transform_CUSTOM_Find(Reference<Transform> self, MonoString* name)
{
    Transform& transform = self.GetReference();
    Transform* found = FindRelativeTransformWithPath(transform, MonoStringToCpp(name).c_str());
    return ObjectToMonoObject(found);
}

MonoBoolean Transform_CUSTOM_IsChildOf(Reference<Transform> self, Reference<Transform> parent)
{
    Transform& transform = self.GetReference();
    return IsChildOrSameTransform(transform, parent.GetReference());
}

// ---- orientation ----

// When no look rotation exists for (forward, up) because up is parallel to the view direction, the
// transform still turns: the shortest rotation from +z to the direction. A target at the transform's
// own position changes nothing.
void Transform_CUSTOM_LookAt(Reference<Transform> self, Vector3f& worldPosition, Vector3f& worldUp)
{
    Transform& transform = self.GetReference();
    Vector3f forward = worldPosition - transform.GetPosition();
    Quaternionf rotation = Quaternionf::identity();
    if (LookRotationToQuaternion(forward, worldUp, &rotation))
    {
        transform.SetRotationSafe(rotation);
        return;
    }
    const float length = Magnitude(forward);
    if (length > Vector3f::epsilon)
    {
        Matrix3x3f matrix;
        matrix.SetFromToRotation(Vector3f::zAxis, forward / length);
        MatrixToQuaternion(matrix, rotation);
        transform.SetRotationSafe(rotation);
    }
}

// Radians; an axis too short to give a direction leaves the rotation unchanged.
void Transform_CUSTOM_RotateAround(Reference<Transform> self, Vector3f& axis, float angle)
{
    self.GetReference().RotateAroundSafe(axis, angle);
}
