#include "Runtime/GUI/GUIClipDevice.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"

namespace
{
Rectf s_ClipRect;

void ApplyRepaint(int screenWidth, int screenHeight, const Rectf& visibleRect, float left, float right,
                  float bottom, float top, const Matrix4x4f& matrix)
{
    if (device == nullptr)
        return;
    SetGLViewport(*device,
                  Rectf(0.0f, 0.0f, static_cast<float>(screenWidth), static_cast<float>(screenHeight)));
    GUIStyle::SetGUIClipRect(visibleRect);
    Matrix4x4f projection;
    CalcPixelMatrix(Rectf(left, bottom, right - left, top - bottom), projection);
    projection = projection * matrix;
    ApplyTexelOffsetsToPixelMatrix(*device, false, projection);
    device->SetProjectionMatrix(projection, true);
    device->SetViewMatrix(Matrix4x4f::identity.GetPtr());
}
} // namespace

namespace GUIStyle
{
Matrix4x4f CalculateGUIClipTextureMatrix(const Rectf& rect)
{
    Matrix4x4f m = Matrix4x4f::identity;
    if (!(rect.width > 0.0f) || !(rect.height > 0.0f))
    {
        // Every position lands on the transparent border texel.
        m.Get(0, 0) = 0.0f;
        m.Get(1, 1) = 0.0f;
        m.Get(0, 3) = 0.0f;
        m.Get(1, 3) = 0.0f;
    }
    else
    {
        m.Get(0, 0) = 0.875f / rect.width;
        m.Get(1, 1) = 0.875f / rect.height;
        m.Get(0, 3) = 0.0625f - rect.x * m.Get(0, 0);
        m.Get(1, 3) = 0.0625f - rect.y * m.Get(1, 1);
    }
    m.Get(2, 2) = 0.0f;
    m.Get(2, 3) = 1.0f;
    m.Get(3, 3) = 1.0f;
    return m;
}

void SetGUIClipRect(const Rectf& rect)
{
    s_ClipRect = rect;
    static const Vorlex::FastPropertyName kMatrixName("_GUIClipTextureMatrix");
    if (Vorlex::g_GlobalProperties != nullptr)
        Vorlex::g_GlobalProperties->SetMatrix(kMatrixName, CalculateGUIClipTextureMatrix(rect));
}

const Rectf& GetGUIClipRect()
{
    return s_ClipRect;
}
} // namespace GUIStyle

void InstallGUIClipDevice()
{
    GUIClipDeviceHooks hooks = GetGUIClipDeviceHooks();
    hooks.applyRepaint = &ApplyRepaint;
    SetGUIClipDeviceHooks(hooks);
}
