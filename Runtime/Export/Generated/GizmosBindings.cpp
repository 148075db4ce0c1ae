// Native bodies of the QueltEngine.Gizmos internal calls (table: Gizmos.bindings): the player draws no
// gizmos, so every drawing call returns at once, the setters are ignored and the getters answer white
// and the identity.
#include "Runtime/Mono/MonoExportUtility.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

void Gizmos_CUSTOM_DrawLine(Vector3f&, Vector3f&) {}
void Gizmos_CUSTOM_DrawWireSphere(Vector3f&, float) {}
void Gizmos_CUSTOM_DrawSphere(Vector3f&, float) {}
void Gizmos_CUSTOM_DrawWireCube(Vector3f&, Vector3f&) {}
void Gizmos_CUSTOM_DrawCube(Vector3f&, Vector3f&) {}
void Gizmos_CUSTOM_DrawIcon(Vector3f&, MonoString*) {}
void Gizmos_CUSTOM_DrawGUITexture(Rectf&, Reference<Texture>, SInt32, SInt32, SInt32, SInt32,
                                  Reference<Quelt::Material>)
{
}
void Gizmos_CUSTOM_DrawFrustum(Vector3f&, float, float, float, float) {}

void Gizmos_CUSTOM_INTERNAL_get_color(ColorRGBAf& value)
{
    value = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
}

void Gizmos_CUSTOM_INTERNAL_set_color(ColorRGBAf&) {}

void Gizmos_CUSTOM_INTERNAL_get_matrix(Matrix4x4f& value)
{
    value = Matrix4x4f::identity;
}

void Gizmos_CUSTOM_INTERNAL_set_matrix(Matrix4x4f&) {}
