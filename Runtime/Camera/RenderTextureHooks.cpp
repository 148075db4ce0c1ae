/*
 * Connects render textures, image filters and the grab pass to the function tables through which
 * camera, device, shader, level-loading and frame-loop code call them. InstallRenderTextureHooks
 * copies each shared table, replaces its own entries and stores the table back, so entries filled
 * by others survive. The adapters in the anonymous namespace receive plain Object pointers and
 * narrow them before use. The grab pass keeps state between calls in gGrabTexture, through which
 * each new grab returns the previous buffer to the pool.
 */
#include "Runtime/Camera/RenderTextureHooks.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/ShaderRuntimeHooks.h"
#include "Runtime/Shaders/TexEnv.h"

namespace
{
// The pool buffer taken by the last grab. Null before the first grab, after ForgetGrabTexture, and
// when the pool had no buffer to give.
PPtr<RenderTexture> gGrabTexture;

// Checked downcast: a null object and an object of another class both give null, so callers need
// only one test.
RenderTexture* AsRenderTexture(Object* object)
{
    return object != nullptr && object->IsDerivedFrom(ClassID(RenderTexture))
               ? static_cast<RenderTexture*>(object)
               : nullptr;
}

// Writes width and height only when it returns true; otherwise the caller's values stay as they
// were.
bool GetRenderTextureSize(Object* object, int& width, int& height)
{
    RenderTexture* texture = AsRenderTexture(object);
    if (texture == nullptr)
        return false;
    width = texture->GetWidth();
    height = texture->GetHeight();
    return true;
}

bool IsCubemapRenderTexture(Object* object)
{
    RenderTexture* texture = AsRenderTexture(object);
    return texture != nullptr && texture->GetIsCubemap();
}

// A null object and one that is no render texture both reach SetActive as null, so they have the
// same effect.
void SetActiveRenderTexture(Object* object, int face)
{
    RenderTexture::SetActive(AsRenderTexture(object), face, 0);
}

Object* GetActiveRenderTexture()
{
    return RenderTexture::GetActive();
}

// This platform renders only vertex lit, so no camera forces an intermediate texture.
bool ForcesIntermediateTexture(const Camera& camera)
{
    return camera.CalculateRenderingPath() == Camera::kRenderingPathDeferred;
}

// Prepare and DoRender are both given the answer of ForcesIntermediateTexture, so they agree only
// while the camera's rendering path stays the same between the two calls.
void PrepareImageFilters(Camera& camera)
{
    camera.GetImageFilters().Prepare(ForcesIntermediateTexture(camera));
}

Object* GetImageFilterTexture(const Camera& camera)
{
    return camera.GetImageFilters().GetTargetTexture();
}

void RenderImageFilters(Camera& camera)
{
    camera.GetImageFilters().DoRender(AsRenderTexture(camera.GetTargetTexture()),
                                      ForcesIntermediateTexture(camera));
}

// Without a device the answer is true.
bool IsActiveRenderTargetWithColor()
{
    return device == nullptr || IsActiveRenderTargetWithColorGLES(*device);
}
} // namespace

void GarbageCollectRenderBuffers()
{
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->GarbageCollect();
}

void GrabScreenIntoTemporaryTexture()
{
    RenderManager* manager = GetRenderManager();
    Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
    // Leaving here keeps the previous grab in gGrabTexture, still to be returned by a later grab.
    if (camera == nullptr || device == nullptr)
        return;
    int width, height;
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        width = active->GetWidth();
        height = active->GetHeight();
    }
    else
    {
        const Rectf rect = camera->GetScreenViewportRect();
        // Adding 0.5 before the truncating cast rounds to the nearest pixel: 639.6 becomes 640.1
        // and then 640.
        width = static_cast<int>(static_cast<unsigned>(rect.width + 0.5f));
        height = static_cast<int>(static_cast<unsigned>(rect.height + 0.5f));
    }

    RenderBufferManager& pool = GetRenderBufferManager();
    // The old buffer goes back before a new one is requested, so the grab pass holds at most one
    // pool buffer.
    pool.ReleaseTempBuffer(gGrabTexture);
    RenderTexture* texture = pool.GetTempBuffer(width, height, 2, kRTFormatARGB32, false, false);
    // Stored before the null test: after a failed request the variable is null, and the next grab
    // cannot release the old buffer a second time.
    gGrabTexture = texture;
    if (texture == nullptr)
        return;

    int rect[4];
    RectfToViewport(camera->GetRenderRectangle(), rect);
    texture->GrabPixels(rect[0], rect[1], rect[2], rect[3]);
    // Only a positive texel height is negated, so a texture that already carries a negative one is
    // not flipped back.
    if (!device->UsesOpenGLTextureCoords() && texture->GetTexelSizeY() > 0.0f)
        texture->SetTexelSize(texture->GetTexelSizeX(), -texture->GetTexelSizeY());
    texture->SetFilterMode(kTexFilterBilinear);
    Vorlex::TexEnv* environment = texture->SetGlobalProperty(Vorlex::kSLPropGrabTexture);
    if (environment == nullptr)
        return;

    // Scale and offset map clip space from -1..1 to 0..1. With 0.5 the top edge, y = 1, lands on
    // 1; with -0.5 it lands on 0, which turns the image over.
    const float ySign =
        device->GetInvertProjectionMatrix() || device->UsesOpenGLTextureCoords() ? 0.5f : -0.5f;
    Matrix4x4f toTexture;
    toTexture.SetScale(Vector3f(0.5f, ySign, 0.5f));
    toTexture.SetPosition(Vector3f(0.5f, 0.5f, 0.5f));
    // The projection stands on the right, so it is applied first and the mapping to texture space
    // second.
    environment->SetTextureMatrix(toTexture * camera->GetProjectionMatrix());
    environment->SetTexGen(kTexGenEyeLinear);
}

void ForgetGrabTexture()
{
    gGrabTexture = PPtr<RenderTexture>();
}

void InstallRenderTextureHooks()
{
    CameraHooks camera = GetCameraHooks();
    camera.getRenderTextureSize = &GetRenderTextureSize;
    camera.isCubemapRenderTexture = &IsCubemapRenderTexture;
    camera.setActiveRenderTexture = &SetActiveRenderTexture;
    camera.prepareImageFilters = &PrepareImageFilters;
    camera.getImageFilterTexture = &GetImageFilterTexture;
    camera.renderImageFilters = &RenderImageFilters;
    SetCameraHooks(camera);

    // The cameras' active-texture and availability questions forward to these two tables.
    GfxDeviceHooks gfx = GetGfxDeviceHooks();
    gfx.getActiveRenderTexture = &GetActiveRenderTexture;
    gfx.isActiveRenderTargetWithColor = &IsActiveRenderTargetWithColor;
    SetGfxDeviceHooks(gfx);

    Vorlex::ShaderRuntimeHooks shaders = Vorlex::GetShaderRuntimeHooks();
    shaders.areRenderTexturesAvailable = &RenderTexture::IsEnabled;
    shaders.grabScreen = &GrabScreenIntoTemporaryTexture;
    shaders.forgetGrabTexture = &ForgetGrabTexture;
    Vorlex::SetShaderRuntimeHooks(shaders);

    LevelLoadingHooks levels = GetLevelLoadingHooks();
    levels.releaseRenderTextures = &RenderTexture::ReleaseAll;
    SetLevelLoadingHooks(levels);

    PlayerLoopHooks loop = GetPlayerLoopHooks();
    loop.garbageCollectRenderBuffers = &GarbageCollectRenderBuffers;
    SetPlayerLoopHooks(loop);
}
