// Native bodies of the QueltEngine.GL internal calls (table: GL.bindings), all on the graphics device
// (nothing happens without one). Begin takes the managed modes 4 triangles, 5 strip, 7 quads and 1
// lines, raising for any other; PushMatrix saves the view, world and projection matrices on their
// stacks and PopMatrix loads the stacks' tops back; clearing depth clears stencil too.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/MatrixStack.h"
#include "Runtime/Mono/MonoException.h"
#include "Runtime/Mono/MonoExportUtility.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

// The mode is settled before the device is looked at, so an invalid one raises even when there is
// no device.
void GL_CUSTOM_Begin(SInt32 mode)
{
    GfxPrimitiveType type;
    switch (mode)
    {
    case 4:
        type = kPrimitiveTriangles;
        break;
    case 5:
        type = kPrimitiveTriangleStrip;
        break;
    case 7:
        type = kPrimitiveQuads;
        break;
    case 1:
        type = kPrimitiveLines;
        break;
    default:
        // This must not return: type is still unset here and would be passed to ImmediateBegin.
        RaiseMonoException("Invalid mode for GL.Begin");
    }
    if (device != nullptr)
        device->ImmediateBegin(type);
}

void GL_CUSTOM_End()
{
    if (device != nullptr)
        device->ImmediateEnd();
}

void GL_CUSTOM_Vertex3(float x, float y, float z)
{
    if (device != nullptr)
        device->ImmediateVertex(x, y, z);
}

// The vector forms unpack into the float forms, so the device check stays in one place.
void GL_CUSTOM_Vertex(Vector3f& v)
{
    GL_CUSTOM_Vertex3(v.x, v.y, v.z);
}

void GL_CUSTOM_Color(ColorRGBAf& c)
{
    if (device != nullptr)
        device->ImmediateColor(c.r, c.g, c.b, c.a);
}

// Goes through ImmediateTexCoordAll, whereas the MultiTexCoord calls name a single unit. The
// two-component forms of both pass 0 for z.
void GL_CUSTOM_TexCoord3(float x, float y, float z)
{
    if (device != nullptr)
        device->ImmediateTexCoordAll(x, y, z);
}

void GL_CUSTOM_TexCoord2(float x, float y)
{
    GL_CUSTOM_TexCoord3(x, y, 0.0f);
}

void GL_CUSTOM_TexCoord(Vector3f& v)
{
    GL_CUSTOM_TexCoord3(v.x, v.y, v.z);
}

void GL_CUSTOM_MultiTexCoord3(SInt32 unit, float x, float y, float z)
{
    if (device != nullptr)
        device->ImmediateTexCoord(unit, x, y, z);
}

void GL_CUSTOM_MultiTexCoord2(SInt32 unit, float x, float y)
{
    GL_CUSTOM_MultiTexCoord3(unit, x, y, 0.0f);
}

void GL_CUSTOM_MultiTexCoord(SInt32 unit, Vector3f& v)
{
    GL_CUSTOM_MultiTexCoord3(unit, v.x, v.y, v.z);
}

void GL_CUSTOM_LoadOrtho()
{
    if (device != nullptr)
        LoadFullScreenOrthoMatrix(*device, -1.0f, 100.0f, false);
}

// The rectangle comes from the camera being rendered, so with no current camera the matrices stay
// as they are.
void GL_CUSTOM_LoadPixelMatrix()
{
    RenderManager* manager = GetRenderManager();
    Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
    if (camera != nullptr && device != nullptr)
        LoadPixelMatrix(camera->GetScreenViewportRect(), *device, true, true);
}

void GL_CUSTOM_LoadPixelMatrixArgs(float left, float right, float bottom, float top)
{
    // Rectf takes a corner and a size, not two corners: left 10, right 110, bottom 20, top 70
    // become x 10, y 20, width 100, height 50.
    if (device != nullptr)
        LoadPixelMatrix(Rectf(left, bottom, right - left, top - bottom), *device, true, true);
}

void GL_CUSTOM_LoadProjectionMatrix(Matrix4x4f& mat)
{
    if (device != nullptr)
        device->SetProjectionMatrix(mat, false);
}

// Resets the view matrix only; the world and projection matrices are not touched here.
void GL_CUSTOM_LoadIdentity()
{
    if (device != nullptr)
        device->SetViewMatrix(Matrix4x4f::identity.GetPtr());
}

void GL_CUSTOM_INTERNAL_get_modelview(Matrix4x4f& value)
{
    // Set first so the script gets a defined matrix even without a device.
    value = Matrix4x4f::identity;
    if (device != nullptr)
        device->GetMatrix(value.GetPtr());
}

// The whole modelview is stored as the view matrix; a world matrix set through MultMatrix is not
// reset here.
void GL_CUSTOM_INTERNAL_set_modelview(Matrix4x4f& value)
{
    if (device != nullptr)
        device->SetViewMatrix(value.GetPtr());
}

// Hands the matrix over as the world matrix as it stands; nothing here multiplies it with the
// current one.
void GL_CUSTOM_MultMatrix(Matrix4x4f& mat)
{
    if (device != nullptr)
        device->SetWorldMatrix(mat.GetPtr());
}

// Pushes one entry on each of three stacks that outlive the call, so every push needs a matching
// PopMatrix to keep their depths equal.
void GL_CUSTOM_PushMatrix()
{
    if (device == nullptr)
        return;
    GetViewMatrixStack().Push(device->GetViewMatrix());
    GetWorldMatrixStack().Push(device->GetWorldMatrix());
    GetProjectionMatrixStack().Push(device->GetProjectionMatrix());
}

void GL_CUSTOM_PopMatrix()
{
    if (device == nullptr)
        return;
    // The stacks are separate, so the order among the pops is free, but each must be popped before
    // its top is read below.
    GetWorldMatrixStack().Pop();
    GetViewMatrixStack().Pop();
    GetProjectionMatrixStack().Pop();
    device->SetViewMatrix(GetViewMatrixStack().GetMatrix().GetPtr());
    device->SetWorldMatrix(GetWorldMatrixStack().GetMatrix().GetPtr());
    device->SetProjectionMatrix(GetProjectionMatrixStack().GetMatrix(), false);
}

void GL_CUSTOM_Viewport(Rectf& pixelRect)
{
    if (device != nullptr)
        SetGLViewport(*device, pixelRect);
}

void GL_CUSTOM_GetGPUProjectionMatrix(Matrix4x4f& proj, MonoBoolean, Matrix4x4f& value)
{
    // The device adjustment works in place on the copy, leaving proj unchanged. Without a device
    // the script gets its own matrix back.
    value = proj;
    if (device != nullptr)
        CalculateDeviceProjectionMatrix(value, device->UsesOpenGLTextureCoords(), false);
}

void GL_CUSTOM_SetRevertBackfacing(MonoBoolean revertBackFaces)
{
    if (device != nullptr)
        device->SetUserBackfaceMode(revertBackFaces != 0);
}

void GL_CUSTOM_InvalidateState()
{
    if (device == nullptr)
        return;
    // The pair around the invalidation makes PopMatrix set the view, world and projection matrices
    // on the device again afterwards, and keeps the stacks balanced.
    GL_CUSTOM_PushMatrix();
    device->InvalidateState();
    GL_CUSTOM_PopMatrix();
}

void GL_CUSTOM_Clear(MonoBoolean clearDepth, MonoBoolean clearColor, ColorRGBAf& backgroundColor)
{
    if (device == nullptr)
        return;
    // Flags add up: depth alone gives depth and stencil, both arguments give all three, and
    // neither gives 0, with Clear still called. Depth is cleared to 1 and stencil to 0.
    unsigned flags = 0;
    if (clearColor)
        flags |= kGfxClearColor;
    if (clearDepth)
        flags |= kGfxClearDepth | kGfxClearStencil;
    const float color[4] = {backgroundColor.r, backgroundColor.g, backgroundColor.b, backgroundColor.a};
    device->Clear(flags, color, 1.0f, 0);
}

// Clears depth (and stencil) when asked, then draws the camera's skybox, when it has one, around it.
void GL_CUSTOM_ClearWithSkybox(MonoBoolean clearDepth, MonoObject* camera)
{
    if (device == nullptr)
        return;
    if (clearDepth)
    {
        // Clear takes a colour in any case, but the colour flag is not set, so this one is not
        // asked for.
        const float black[4] = {0, 0, 0, 0};
        device->Clear(kGfxClearDepth | kGfxClearStencil, black, 1.0f, 0);
    }
    // Resolved after the clear, so a camera that resolves to null still gets the depth clear, and
    // the call then ends without an exception.
    auto* resolved = static_cast<Camera*>(ResolveWrapper(camera, ClassID(Camera)));
    if (resolved == nullptr)
        return;
    Object* material = resolved->GetSkyboxMaterial();
    // The material arrives as a plain Object, so its class is checked before the cast; anything
    // else, or none, draws no skybox.
    if (material != nullptr && material->IsDerivedFrom(ClassID(Material)))
        Skybox::RenderSkybox(static_cast<Quelt::Material*>(material), *resolved);
}
