// Native bodies of the QueltEngine.GeometryUtility internal calls (table: GeometryUtility.bindings).
// Extraction into an array with room for fewer than six planes logs and writes nothing; the box test
// reads every plane of the array, however many (a null array has none and passes every box).
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

#include <mono/metadata/object.h>

void GeometryUtility_CUSTOM_Internal_ExtractPlanes(MonoArray* planes, Matrix4x4f& worldToProjectionMatrix)
{
    if (mono_array_length_safe(planes) < 6)
    {
        ErrorString("Extracting frustum planes needs an array of at least 6 planes");
        return;
    }
    ExtractProjectionPlanes(worldToProjectionMatrix, mono_array_addr(planes, Plane, 0));
}

MonoBoolean GeometryUtility_CUSTOM_TestPlanesAABB(MonoArray* planes, AABB& bounds)
{
    const int count = mono_array_length_safe(planes);
    if (count <= 32)
        return TestPlanesAABB(count > 0 ? mono_array_addr(planes, Plane, 0) : nullptr, count, bounds);
    // Beyond the 32 planes one mask can select: test them one at a time.
    for (int i = 0; i < count; ++i)
    {
        if (!IntersectAABBFrustum(bounds, mono_array_addr(planes, Plane, i), 1u))
            return false;
    }
    return true;
}
