/*
 * Supplies the device half of GUI clipping through two hooks that InstallGUIClipDevice fills in.
 * One builds a small alpha mask texture and ties it to a matrix name in the global shader
 * properties; the other prepares a repaint by setting the viewport, the clip rectangle and the
 * projection. Setting the rectangle recomputes the matrix under that same name, so the mask
 * follows the rectangle without being rebuilt. Rectangle and texture are shared by the whole
 * process.
 */
#include "Runtime/GUI/GUIClipDevice.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"

#include <cmath>

namespace
{
Rectf s_ClipRect;
PPtr<Texture2D> gGUIClipTexture;

// 16 x 16 alpha texels: opaque inside, transparent on the one-texel border; point filtered, clamped.
void InitializeClipTexture()
{
    // Without a global sheet there is nowhere to bind the mask, so the texture is not made yet and
    // a later call can do it.
    if (static_cast<Texture2D*>(gGUIClipTexture) != nullptr || Vorlex::g_GlobalProperties == nullptr)
        return;
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    if (texture == nullptr)
        return;
    texture->Reset();
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture->SetHideFlags(13);
    if (!texture->InitTexture(16, 16, kTexFormatAlpha8, 0, 1))
        return;
    uint8_t* texels = texture->GetRawImageData();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            texels[y * 16 + x] = (x == 0 || x == 15 || y == 0 || y == 15) ? 0 : 255;
    // Nearest filtering keeps the mask's edge hard, and clamping keeps positions outside the
    // rectangle on the border: u = 1.4 reads texel 15 (alpha 0), where repeating would read column
    // 6 of the opaque interior.
    texture->SetFilterMode(kTexFilterNearest);
    texture->SetWrapMode(kTexWrapClamp);
    texture->UpdateImageData();
    const Vorlex::FastPropertyName name("_GUIClipTexture");
    Vorlex::g_GlobalProperties->SetTexture(name, texture);
    if (Vorlex::TexEnv* environment = Vorlex::g_GlobalProperties->GetTexEnv(name))
    {
        environment->SetMatrixName(Vorlex::FastPropertyName("_GUIClipTextureMatrix"));
        environment->SetTexGen(kTexGenEyeLinear);
    }
    gGUIClipTexture = texture;
}

void ApplyRepaint(int screenWidth, int screenHeight, const Rectf& visibleRect, float left, float right,
                  float bottom, float top, const Matrix4x4f& matrix)
{
    if (device == nullptr)
        return;
    SetGLViewport(*device,
                  Rectf(0.0f, 0.0f, static_cast<float>(screenWidth), static_cast<float>(screenHeight)));
    GUIStyle::SetGUIClipRect(visibleRect);
    Matrix4x4f projection;
    if (!(std::fabs(right - left) > 0.0f) || !(std::fabs(top - bottom) > 0.0f))
    {
        // A clip without area shows nothing; its pixel matrix would divide by zero. Every vertex lands
        // beyond the far plane instead (depth 2 of 1), where the device clips it away.
        projection.Get(2, 3) = 2.0f;
        projection.Get(3, 3) = 1.0f;
    }
    else
    {
        CalcPixelMatrix(Rectf(left, bottom, right - left, top - bottom), projection);
        // The GUI matrix acts on the vertices first, then the pixel projection; the texel offsets
        // go onto the combined result.
        projection = projection * matrix;
        ApplyTexelOffsetsToPixelMatrix(*device, false, projection);
    }
    device->SetProjectionMatrix(projection, true);
    // Identity, because the GUI matrix is already in the projection; putting it here too would
    // apply it twice.
    device->SetViewMatrix(Matrix4x4f::identity.GetPtr());
}
} // namespace

Matrix4x4f GUIStyle::CalculateGUIClipTextureMatrix(const Rectf& rect)
{
    Matrix4x4f m = Matrix4x4f::identity;
    // The negated tests also send NaN sizes here, away from the division.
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
        // With x = 100 and width = 200 the scale is 0.004375 and the offset -0.375, so 100 maps to
        // 0.0625 and 300 to 0.9375, the two edges of the opaque interior.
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

void GUIStyle::SetGUIClipRect(const Rectf& rect)
{
    s_ClipRect = rect;
    static const Vorlex::FastPropertyName kMatrixName("_GUIClipTextureMatrix");
    const Matrix4x4f matrix = CalculateGUIClipTextureMatrix(rect);
    // The name is one of the built-in matrix parameters, which texture environments read before any
    // sheet; the global sheet keeps a copy for readers that look there.
    if (kMatrixName.IsBuiltinMatrix())
        Vorlex::GetBuiltinParamValues().SetMatrixParam(kMatrixName.BuiltinIndex(), matrix);
    if (Vorlex::g_GlobalProperties != nullptr)
        Vorlex::g_GlobalProperties->SetMatrix(kMatrixName, matrix);
}

const Rectf& GUIStyle::GetGUIClipRect()
{
    return s_ClipRect;
}

Texture2D* GUIStyle::GetGUIClipTexture()
{
    return gGUIClipTexture;
}

void InstallGUIClipDevice()
{
    // Starts from the current hooks so that members other than these two keep their values.
    GUIClipDeviceHooks hooks = GetGUIClipDeviceHooks();
    hooks.applyRepaint = &ApplyRepaint;
    hooks.initializeClipTexture = &InitializeClipTexture;
    SetGUIClipDeviceHooks(hooks);
}
