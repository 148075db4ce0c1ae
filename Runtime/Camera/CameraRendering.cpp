// Runtime/Camera/CameraRendering.cpp
// The camera's rendering (Camera.h): whether it may render, culling, the device set-up with its
// matrices and the built-in shader values, clearing, the skybox and depth textures, the per-camera
// layers around the render loop, a render on demand (into the current target or the six faces of a
// cube map, with the device and render state put back afterwards) and its intermediate renderers.
#include "Runtime/Camera/Camera.h"

#include "External/vorlex/ShaderKeywords.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/GameCode/DestroyHold.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include <algorithm>
#include <cmath>

namespace
{
// Built-in parameter numbers, looked up once.
struct CameraParamIndices
{
    // Indices start at -1 and the code that writes values skips negative ones, so a name whose
    // lookup stores nothing is left out instead of landing in a wrong slot.
    int worldSpaceCameraPos = -1, projectionParams = -1, screenParams = -1, zBufferParams = -1;
    int time = -1, sinTime = -1, cosTime = -1, piTime = -1;
    int worldToCamera = -1, cameraToWorld = -1;

    CameraParamIndices()
    {
        IsVectorBuiltinParam("_WorldSpaceCameraPos", &worldSpaceCameraPos);
        IsVectorBuiltinParam("_ProjectionParams", &projectionParams);
        IsVectorBuiltinParam("_ScreenParams", &screenParams);
        IsVectorBuiltinParam("_ZBufferParams", &zBufferParams);
        IsVectorBuiltinParam("_Time", &time);
        IsVectorBuiltinParam("_SinTime", &sinTime);
        IsVectorBuiltinParam("_CosTime", &cosTime);
        IsVectorBuiltinParam("_PiTime", &piTime);
        IsMatrixBuiltinParam("_WorldToCamera", &worldToCamera);
        IsMatrixBuiltinParam("_CameraToWorld", &cameraToWorld);
    }
};

const CameraParamIndices& GetCameraParamIndices()
{
    // Being local to the function, the lookups run at the first call and not during static
    // initialisation.
    static const CameraParamIndices s_Indices;
    return s_Indices;
}

void SetVector(BuiltinShaderParamValues& values, int index, float x, float y, float z, float w)
{
    if (index >= 0)
        values.SetVectorParam(index, Vector4f(x, y, z, w));
}

// The device and render state that a render on demand puts back afterwards.
struct SavedRenderState
{
    int viewport[4] = {0, 0, 0, 0};
    Object* activeRenderTexture = nullptr;
    Camera* currentCamera = nullptr;
    Matrix4x4f view, world, projection;

    void Save()
    {
        if (device != nullptr)
        {
            device->GetViewport(viewport);
            view = device->GetViewMatrix();
            world = device->GetWorldMatrix();
            projection = device->GetProjectionMatrix();
        }
        activeRenderTexture = CameraServices::GetActiveRenderTexture();
        if (RenderManager* manager = GetRenderManager())
            currentCamera = manager->GetCurrentCameraPtr();
    }

    void Restore()
    {
        CameraServices::SetActiveRenderTexture(activeRenderTexture, -1);
        if (device != nullptr)
        {
            device->SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
            device->SetViewMatrix(view.GetPtr());
            device->SetWorldMatrix(world.GetPtr());
            device->SetProjectionMatrix(projection, false);
        }
        if (RenderManager* manager = GetRenderManager())
            manager->SetCurrentCamera(currentCamera);
        // Flags of 0 make Setup recompute the camera's viewport, matrices and shader values
        // without preparing image filters or changing the active target that was just put back.
        if (currentCamera != nullptr)
            currentCamera->Setup(0);
    }
};
} // namespace

bool Camera::IsValidToRender() const
{
    const Rectf& rect = m_NormalizedViewPortRect;
    if (rect.width <= 0.00001f || rect.height <= 0.00001f)
        return false;
    // Rejects a rectangle wholly outside the 0..1 range. For example x = -0.5 with width 0.4 ends
    // at -0.1 and fails, while one that overlaps the range in part still renders.
    if (rect.x > 1.0f || rect.x + rect.width < 0.0f || rect.y > 1.0f || rect.y + rect.height < 0.0f)
        return false;
    if (m_NearClip >= m_FarClip)
        return false;
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 1e-6f;
    // A perspective projection needs a near plane in front of the eye; the orthographic branch
    // above has no such condition. Near and far were already checked to be in order.
    return m_NearClip > 0.0f && std::fabs(m_FieldOfView) >= 1e-6f;
}

// Answers whether the camera must draw straight onto the screen. A depth-only or don't-clear
// camera without a target texture does, since it builds on the colours already there; Setup then
// leaves out the image filter texture.
bool Camera::GetUsesScreenForCompositing(bool forceIntoRenderTexture) const
{
    if (forceIntoRenderTexture || GetTargetTexture() != nullptr)
        return false;
    // This device has no multisampled render surfaces, so anti-aliasing never forces the screen.
    return m_ClearFlags != kSkybox && m_ClearFlags != kSolidColour;
}

// An enabled Skybox component with a material wins. A missing game object, a missing or disabled
// component, or a component without a material falls through to the render settings.
Object* Camera::GetSkyboxMaterial() const
{
    if (GetGameObjectPtr() != nullptr)
    {
        Behaviour* skybox =
            static_cast<Behaviour*>(GetGameObject().QueryComponentImplementation(ClassID(Skybox)));
        if (skybox != nullptr && skybox->GetEnabled())
        {
            if (Object* material = CameraServices::GetSkyboxComponentMaterial(*skybox))
                return material;
        }
    }
    return CameraServices::GetRenderSettingsSkyboxMaterial();
}

void Camera::Cull()
{
    Cull(GetPosition(), GetWorldToClipMatrix(), true, false);
}

void Camera::StandaloneCull()
{
    // Differs from Cull() in the last argument alone, which lets an inactive or disabled camera
    // fill its visible list for a render on demand.
    Cull(GetPosition(), GetWorldToClipMatrix(), true, true);
}

void Camera::Cull(const Vector3f& position, const Matrix4x4f& worldToClip, bool useOcclusion, bool standalone)
{
    // Cleared before the validity test, so a camera that cannot render ends with an empty list and
    // not with slots from an earlier cull.
    m_VisibleList.clear();
    if (!IsValidToRender())
        return;
    // Scripts called from here on (OnPreCull, visibility notices) may destroy this camera: it culls on.
    DestroyHold hold(*this);
    CameraServices::LockCuller(*this);
    MessageData data;
    SendMessageAny(kPreCull, data);

    // Tested after OnPreCull, because that script may switch the camera off. The list then stays
    // empty, and the unlock below still runs to match the lock.
    if ((IsActive() && GetEnabled()) || standalone)
    {
        float relativeDistances[kNumLayers];
        // Turns absolute layer distances into offsets from the far plane: with a far plane of
        // 1000, a layer distance of 200 becomes -800. A distance of 0 means unset and stays 0,
        // which culls at the far plane.
        for (int layer = 0; layer < kNumLayers; ++layer)
            relativeDistances[layer] =
                m_LayerCullDistances[layer] != 0.0f ? m_LayerCullDistances[layer] - m_FarClip : 0.0f;
        CameraCullParameters parameters;
        parameters.position = position;
        parameters.worldToClip = worldToClip;
        parameters.cullingMask = m_CullingMask.m_Bits;
        // Points at an array on this stack frame, so the cull hook must not keep the pointer after
        // it returns.
        parameters.layerCullDistances = relativeDistances;
        parameters.useOcclusion = useOcclusion;
        parameters.frame = GetSceneFrameCountOrZero();
        CameraServices::Cull(*this, parameters, m_VisibleList);
    }
    CameraServices::UnlockCuller(*this);
}

void Camera::Setup(int renderFlags)
{
    if (renderFlags & kRenderFlagPrepareImageFilters)
        CameraServices::PrepareImageFilters(*this);

    Object* target = nullptr;
    // Null stands for the screen. Otherwise the filters' texture comes before the camera's own
    // target texture, because the filters later write their result into that target.
    if (!GetUsesScreenForCompositing(false))
    {
        Object* filterTexture = CameraServices::GetImageFilterTexture(*this);
        target = filterTexture != nullptr ? filterTexture : GetTargetTexture();
    }
    SetCurrentTargetTexture(target);

    RenderManager* manager = GetRenderManager();
    // Updated even without a device. The screen branch below copies this viewport, so it has to be
    // computed first.
    if (manager != nullptr)
        RectfToViewport(GetPhysicalViewportRect(), manager->GetCurrentViewPortWriteable());

    if (device == nullptr)
        return;
    // Without this flag the active target and the device viewport stay as the caller left them;
    // matrices and shader values are still set.
    if (renderFlags & kRenderFlagSetRenderTarget)
    {
        int viewport[4] = {0, 0, 0, 0};
        if (target != nullptr)
        {
            const bool cubemap = CameraServices::IsCubemapRenderTexture(target);
            CameraServices::SetActiveRenderTexture(target, cubemap ? m_CurrentTargetFace : -1);
            RectfToViewport(GetRenderRectangle(), viewport);
        }
        else
        {
            CameraServices::SetActiveRenderTexture(nullptr, -1);
            if (manager != nullptr)
                std::copy(manager->GetCurrentViewPort(), manager->GetCurrentViewPort() + 4, viewport);
        }
        // The flip needs the finished pixel rectangle and the newly activated target, so it comes
        // after both branches and just before the viewport is set.
        FlipScreenRectIfNeeded(*device, viewport);
        device->SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }

    device->SetProjectionMatrix(GetProjectionMatrix(), m_Orthographic);
    device->SetViewMatrix(GetWorldToCameraMatrix().GetPtr());
    SetCameraShaderProps();
}

void Camera::SetCameraShaderProps()
{
    if (device == nullptr)
        return;
    const CameraParamIndices& indices = GetCameraParamIndices();
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();

    // These matrices come from the transform with its scale left out, not from the view matrix
    // given to the device. An overridden view, such as the one RenderCubeFaces sets for each face,
    // therefore does not show in them.
    Transform* transform = GetTransformPtr();
    const Vector3f position = GetPosition();
    const Matrix4x4f worldToLocal =
        transform != nullptr ? transform->GetWorldToLocalMatrixNoScale() : Matrix4x4f::identity;
    const Matrix4x4f localToWorld =
        transform != nullptr ? transform->GetLocalToWorldMatrixNoScale() : Matrix4x4f::identity;
    SetVector(values, indices.worldSpaceCameraPos, position.x, position.y, position.z, 0.0f);
    if (indices.worldToCamera >= 0)
        values.SetMatrixParam(indices.worldToCamera, worldToLocal);
    if (indices.cameraToWorld >= 0)
        values.SetMatrixParam(indices.cameraToWorld, localToWorld);

    if (Vorlex::g_GlobalProperties != nullptr)
    {
        // Keeps the rotation and drops the position, then mirrors y before rotating. A
        // camera-space direction (0, 1, 0) thus becomes the opposite of the camera's up axis in
        // world space.
        Matrix4x4f rotation = localToWorld;
        rotation.SetPosition(Vector3f::zero);
        static const Vorlex::FastPropertyName s_Reflection("_Reflection");
        Vorlex::g_GlobalProperties->SetMatrix(s_Reflection, rotation * MakeScale(1.0f, -1.0f, 1.0f));
    }

    TimeManager* timeManager = GetTimeManager();
    const float t = timeManager != nullptr ? static_cast<float>(timeManager->GetTime()) : 0.0f;
    // The four components are the same time at different speeds: at t = 40 they are 2, 40, 80 and
    // 120. Without a time manager t is 0.
    SetVector(values, indices.time, t / 20.0f, t, t * 2.0f, t * 3.0f);
    SetVector(values, indices.sinTime, std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f),
              std::sin(t));
    SetVector(values, indices.cosTime, std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f),
              std::cos(t));
    // Wrapping at pi keeps the values small however long the game runs. At t = 4 the first
    // component is about 0.858 and the second, from 8, about 1.717.
    SetVector(values, indices.piTime, std::fmod(t, kPI), std::fmod(2.0f * t, kPI), std::fmod(3.0f * t, kPI),
              std::fmod(4.0f * t, kPI));

    // The sign in x tells shaders whether the device renders with an inverted projection; y, z and
    // w hold near, far and 1/far.
    SetVector(values, indices.projectionParams, device->GetInvertProjectionMatrix() ? -1.0f : 1.0f,
              m_NearClip, m_FarClip, 1.0f / m_FarClip);
    const Rectf screen = GetScreenViewportRect();
    // The last two components are one plus the size of a pixel, so a width of 480 gives about
    // 1.00208 and a shader gets 1/width by subtracting 1.
    SetVector(values, indices.screenParams, screen.width, screen.height, 1.0f + 1.0f / screen.width,
              1.0f + 1.0f / screen.height);
    // Factors for turning a depth buffer value d into linear depth as 1 / (x * d + y). With near 1
    // and far 100 they are -99, 100, -0.99 and 1: d = 0 gives 0.01, which is near/far, and d = 1
    // gives 1.
    const float r = m_FarClip / m_NearClip;
    SetVector(values, indices.zBufferParams, 1.0f - r, r, (1.0f - r) / m_FarClip, r / m_FarClip);
}

void ClearFramebuffer(Camera::ClearMode mode, const Rectf& rect, const ColorRGBAf& color, bool hasSkybox,
                      float depth, int stencil)
{
    if (mode == Camera::kDontClear || device == nullptr)
        return;
    unsigned flags = kGfxClearAll;
    // A skybox will cover the colour, so clearing it would be wasted work. In skybox mode without
    // a material the colour is cleared too, or old pixels would remain.
    if (mode == Camera::kDepthOnly || (mode == Camera::kSkybox && hasSkybox))
        flags = kGfxClearDepth | kGfxClearStencil;

    int pixels[4];
    RectfToViewport(rect, pixels);
    FlipScreenRectIfNeeded(*device, pixels);
    // A device clear is bounded by the scissor rectangle and not by the viewport, so the scissor
    // keeps it inside this camera's area. It is switched off afterwards so that later draws are
    // not clipped.
    device->SetScissorRect(pixels[0], pixels[1], pixels[2], pixels[3]);
    device->SetScissor(true);
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    device->Clear(flags, rgba, depth, stencil);
    device->SetScissor(false);
}

void Camera::Clear()
{
    ClearFramebuffer(GetClearFlags(), GetRenderRectangle(), m_BackGroundColor, GetSkyboxMaterial() != nullptr,
                     1.0f, 0);
    // Here the skybox is drawn right after the clear, whereas DoRender makes no such call itself.
    RenderSkybox();
}

void Camera::RenderSkybox()
{
    if (m_ClearFlags != kSkybox)
        return;
    CameraServices::RenderSkybox(*this, GetSkyboxMaterial());
}

void Camera::UpdateDepthTextures()
{
    // A built-in keyword: its index never changes, and a lookup by name every frame allocated.
    static const int kSoftParticles = keywords::Create("SOFTPARTICLES_ON");
    // The mask is global with one bit per keyword, so a bit left set elsewhere would otherwise
    // carry over into this camera's shader choice.
    g_ShaderKeywords &= ~(1u << kSoftParticles);
    // The deferred adjustments never apply (CalculateRenderingPath never answers 2), and this device
    // can render no depth textures (shader level below 20), so a depth texture mode has no effect.
    const int mode = m_DepthTextureMode;
    if (mode == 0)
        return;
    if (!CameraServices::AreRenderTexturesAvailable())
        return;
    if (gGraphicsCaps.shaderCaps < 20)
        return;
}

void Camera::CleanupDepthTextures()
{
    // No depth textures are ever made on this device (see UpdateDepthTextures).
}

void Camera::DoRenderPreLayers()
{
    // Comparing before decrementing keeps the unsigned index from wrapping: three layers are
    // visited as 2, 1, 0, and an empty list not at all.
    for (size_t i = m_RenderLayers.size(); i-- > 0;)
    {
        // PreRender may take layers out through RemoveRenderable. If layer 2 of three removes two
        // of them, index 1 is past the end and is skipped, and the loop goes on with 0.
        if (i < m_RenderLayers.size())
            m_RenderLayers[i]->PreRender();
    }
}

void Camera::DoRenderPostLayers()
{
    for (size_t i = 0; i < m_RenderLayers.size(); ++i)
        m_RenderLayers[i]->PostRender();
    // The OnRenderObject callbacks run once per camera, after all of its layers.
    if (RenderManager* manager = GetRenderManager())
        manager->InvokeOnRenderObjectCallbacks();
}

void Camera::DoRenderLastLayers()
{
    if (GetGameObjectPtr() == nullptr || !CameraServices::HasGUILayerPostRender())
        return;
    Behaviour* layer =
        static_cast<Behaviour*>(GetGameObject().QueryComponentImplementation(ClassID(GUILayer)));
    if (layer != nullptr && layer->GetEnabled())
        CameraServices::GUILayerPostRender(*layer, *this);
}

// Clears, then draws the visible list that an earlier cull left. A replacement shader passed in by
// the caller suppresses the OnPreRender and OnPostRender messages; the camera's own replacement
// shader keeps them.
void Camera::DoRender(PerformRenderFunction* callback, bool explicitReplacement, Object* shader,
                      const std::string& tag)
{
    if (!IsValidToRender())
        return;
    MessageData data;
    if (!explicitReplacement)
    {
        // The script may destroy the replacement shader (the camera's own one).
        const int shaderID = shader != nullptr ? shader->GetInstanceID() : 0;
        SendMessageAny(kPreRender, data);
        // Looking the shader up again by ID gives null if the script destroyed it, and the camera
        // then draws with its normal render loop.
        shader = Object::IDToPointer(shaderID);
    }

    // A replacement shader counts as having no skybox, so skybox mode clears the colour as well.
    ClearFramebuffer(GetClearFlags(), GetRenderRectangle(), m_BackGroundColor,
                     shader == nullptr && GetSkyboxMaterial() != nullptr, 1.0f, 0);

    // A callback takes over the whole draw and has to apply the shader and tag itself, as neither
    // branch below then runs.
    if (callback != nullptr)
        callback(*this, m_RenderLoop, m_VisibleList, shader, tag);
    else if (shader != nullptr)
        CameraServices::RenderSceneShaderReplacement(m_VisibleList, shader, tag);
    else
        CameraServices::DoRenderLoop(m_RenderLoop, CalculateRenderingPath(), m_VisibleList);

    // Resets what the draw may have left on the device, before OnPostRender scripts can draw.
    if (device != nullptr)
        device->SetNormalizationBackface(kNormalizationDisabled, false);
    if (!explicitReplacement)
        SendMessageAny(kPostRender, data);
}

// Draws the current visible list without culling, so Cull or StandaloneCull must run first with
// the same matrices. The culler stays locked from before the set-up until the layers are done.
void Camera::Render(int renderFlags, Object* replacement, const std::string& tag)
{
    if (!IsValidToRender())
        return;
    // Scripts called while rendering (OnPreRender, OnRenderObject, OnRenderImage, OnPostRender) may
    // destroy this camera: it renders on and is destroyed afterwards.
    DestroyHold hold(*this);
    // Recorded before the camera's own replacement shader is filled in below. From then on a
    // non-null replacement no longer tells who supplied it, yet messages, image filters and the
    // GUI layer depend on that.
    const bool explicitReplacement = replacement != nullptr;
    std::string replacementTag = tag;
    if (!explicitReplacement)
    {
        replacement = GetReplacementShader();
        replacementTag = m_ReplacementTag;
    }

    CameraServices::LockCuller(*this);
    const Vector3f position = GetPosition();
    // Movement since the previous Render divided by the frame time: 0.5 units at an inverse delta
    // of 50 gives 25 units per second. A second render from the same place sets the velocity to
    // zero.
    m_Velocity = (position - m_LastPosition) * GetInverseDeltaTimeOrZero();
    m_LastPosition = position;

    if (RenderManager* manager = GetRenderManager())
        manager->SetCurrentCamera(this);
    UpdateDepthTextures();

    Setup(renderFlags | (explicitReplacement ? 0 : kRenderFlagPrepareImageFilters));
    if (replacement == nullptr)
        DoRenderPreLayers();
    DoRender(nullptr, explicitReplacement, replacement, replacementTag);

    // Read after the draw, so a script that disables the camera while it renders also stops the
    // post layers, image filters and GUI layer, unless this is a standalone render.
    const bool drawsLayers = (renderFlags & kRenderFlagStandalone) || GetEnabled();
    if (drawsLayers)
    {
        if (replacement == nullptr)
            DoRenderPostLayers();
        if (!explicitReplacement)
            CameraServices::RenderImageFilters(*this);
        // The filters have now written their result, so the camera points back at its real target
        // before the GUI layer is drawn over the filtered picture.
        SetCurrentTargetTexture(GetTargetTexture());
    }
    if (drawsLayers && !explicitReplacement)
        DoRenderLastLayers();

    CameraServices::UnlockCuller(*this);
    // One-frame renderers are dropped once this camera has drawn them, or they would show up again
    // in its next render.
    ClearIntermediateRenderers();
    CameraServices::CleanupAfterRenderLoop(m_RenderLoop);
    CleanupDepthTextures();
}

void Camera::StandaloneRender(int renderFlags, Object* replacement, const std::string& tag)
{
    DestroyHold hold(*this);
    // Renderers changed since the last regular update must be current before the cull below tests
    // them.
    CameraServices::UpdateAllRenderers();
    const bool restore = (renderFlags & kRenderFlagDontRestore) == 0;
    SavedRenderState saved;
    // Saved before the current camera is replaced below, otherwise Restore would bring back this
    // camera and not the previous one.
    if (restore)
        saved.Save();

    if (RenderManager* manager = GetRenderManager())
        manager->SetCurrentCamera(this);
    WindowSizeHasChanged();
    // Fills the visible list that Render draws, even when the camera is disabled.
    StandaloneCull();
    Render(renderFlags | kRenderFlagStandalone, replacement, tag);

    if (restore)
        saved.Restore();
}

void Camera::StandaloneSetup()
{
    if (RenderManager* manager = GetRenderManager())
        manager->SetCurrentCamera(this);
    // Leaves the target, viewport and matrices in place for the caller to draw with; nothing is
    // saved or restored here.
    Setup(kRenderFlagStandalone | kRenderFlagSetRenderTarget);
}

bool Camera::StandaloneRenderToCubemap(Object* cubemapRenderTexture, int faceMask)
{
    // The class is checked before the hook is asked, so an object of another type does not reach
    // it.
    if (cubemapRenderTexture == nullptr || !cubemapRenderTexture->IsDerivedFrom(ClassID(RenderTexture)) ||
        !CameraServices::IsCubemapRenderTexture(cubemapRenderTexture))
    {
        DebugStringToFile("Render texture must be a cubemap", 0, "Runtime/Camera/Camera", 879, kLogModeError);
        return false;
    }
    if (!gGraphicsCaps.hasRenderToTexture || !gGraphicsCaps.hasRenderToCubemap)
        return false;

    // The faces are drawn straight into the cube map. The true below means they were attempted: a
    // mask of 0 draws none and still gives true.
    RenderCubeFaces(cubemapRenderTexture, true, faceMask, nullptr);
    return true;
}

bool Camera::StandaloneRenderToCubemap(Cubemap* cubemap, int faceMask)
{
    // A 16-bit depth buffer (the render textures' depth format 1).
    const int kCubeFaceDepthFormat = 1;
    if (cubemap == nullptr)
    {
        DebugStringToFile("Cubemap is null", 0, "Runtime/Camera/Camera", 938, kLogModeError);
        return false;
    }
    const TextureFormat format = cubemap->GetTextureFormat();
    if (format != kTexFormatARGB32 && format != kTexFormatRGB24)
    {
        DebugStringToFile("Unsupported cubemap format - needs to be ARGB32 or RGB24", 0,
                          "Runtime/Camera/Camera", 943, kLogModeError);
        return false;
    }
    if (!gGraphicsCaps.hasRenderToTexture)
        return false;
    // The faces come back through a device read, which a downloaded texture without permission
    // forbids for scripts as it forbids Texture2D.ReadPixels of the screen.
    if (!Texture2D::s_ScreenReadAllowed)
    {
        DebugStringToFile("Rendering to a cubemap reads the screen back, which is not allowed after a "
                          "downloaded texture without proper crossdomain.xml authorization",
                          0, "Runtime/Camera/Camera", 950, kLogModeError);
        return false;
    }
    CameraServices::UpdateAllRenderers();
    const int side = cubemap->GetDataWidth();
    // One square buffer as wide as a face serves every face in turn: each is rendered into it and
    // read back into the cubemap before the next overwrites it.
    RenderTexture* temporary = GetRenderBufferManager().GetTempBuffer(side, side, kCubeFaceDepthFormat,
                                                                      kRTFormatARGB32, false, true);
    if (temporary == nullptr)
    {
        DebugStringToFile("Error while rendering to cubemap - failed to get temporary render texture", 0,
                          "Runtime/Camera/Camera", 959, kLogModeError);
        return false;
    }
    // IDs are taken while both objects surely exist, because the pointers may dangle after the
    // scripts of the renders have run.
    const int cubemapID = cubemap->GetInstanceID();
    const int temporaryID = temporary->GetInstanceID();
    RenderCubeFaces(temporary, false, faceMask, cubemap);
    // A script of the faces' renders may have destroyed the cubemap or the temporary (the camera's
    // target meanwhile).
    if (RenderTexture* still = dynamic_pptr_cast<RenderTexture*>(Object::IDToPointer(temporaryID)))
        GetRenderBufferManager().ReleaseTempBuffer(still);
    // Done once after all faces, and skipped if the cubemap is gone.
    if (Cubemap* still = dynamic_pptr_cast<Cubemap*>(Object::IDToPointer(cubemapID)))
        still->UpdateImageData();
    return true;
}

// Renders the chosen faces from the camera's position by overriding its target, projection and
// view, then undoes the overrides. With a cube target each face is drawn directly; otherwise all
// go through one flat target and are copied into readInto.
void Camera::RenderCubeFaces(Object* target, bool targetIsCube, int faceMask, Cubemap* readInto)
{
    // (x axis, y axis, z axis) of the view of each face.
    static const float kFaceBases[6][3][3] = {
        {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};

    DestroyHold hold(*this);
    // The scripts of each face's render may destroy the target or the cubemap: both are looked up
    // again by instance ID before each use, and the faces stop once the target is gone.
    const int targetID = target->GetInstanceID();
    const int readIntoID = readInto != nullptr ? readInto->GetInstanceID() : 0;
    SavedRenderState saved;
    saved.Save();
    if (RenderManager* manager = GetRenderManager())
        manager->SetCurrentCamera(this);
    const RenderTextureReference previousTarget = m_TargetTexture;
    m_TargetTexture.SetInstanceID(targetID);

    Matrix4x4f projection;
    // A 90 degree view with aspect 1 covers exactly one cube side, so six of them meet without
    // gaps.
    projection.SetPerspective(90.0f, 1.0f, m_NearClip, m_FarClip);
    SetProjectionMatrix(projection);
    const Vector3f position = GetPosition();
    if (!targetIsCube)
        CameraServices::SetActiveRenderTexture(target, -1);
    for (int face = 0; face < 6; ++face)
    {
        // Bit n selects face n: a mask of 5 (binary 101) renders faces 0 and 2.
        if ((faceMask & (1 << face)) == 0)
            continue;
        target = Object::IDToPointer(targetID);
        if (target == nullptr)
            break;
        m_CurrentTargetFace = targetIsCube ? face : 0;
        if (targetIsCube)
            CameraServices::SetActiveRenderTexture(target, face);
        if (device != nullptr)
            device->SetUserBackfaceMode(true);
        const float(*basis)[3] = kFaceBases[face];
        Matrix4x4f view;
        // A view looks down its own negative z axis, so face 0 with z axis (-1, 0, 0) looks along
        // +x. The camera's own rotation plays no part, and the faces stay aligned with the world
        // axes.
        view.SetOrthoNormalBasisInverse(Vector3f(basis[0][0], basis[0][1], basis[0][2]),
                                        Vector3f(basis[1][0], basis[1][1], basis[1][2]),
                                        Vector3f(basis[2][0], basis[2][1], basis[2][2]));
        Matrix4x4f translation;
        translation.SetTranslate(-position);
        // The translation applies first, moving the camera position to the origin, and the face's
        // rotation follows. The other order would rotate the scene around the world origin.
        SetWorldToCameraMatrix(view * translation);
        // Each face sees different objects, so the cull is repeated after its view matrix is set.
        StandaloneCull();
        Render(kRenderFlagStandalone, nullptr, std::string());
        // Looked up again, since the render just ran scripts that may have destroyed the target.
        target = Object::IDToPointer(targetID);
        if (readIntoID != 0 && target != nullptr)
        {
            // Image filters or scripts of the render may have left another target active.
            CameraServices::SetActiveRenderTexture(target, -1);
            if (Cubemap* cubemap = dynamic_pptr_cast<Cubemap*>(Object::IDToPointer(readIntoID)))
            {
                const int side = cubemap->GetDataWidth();
                cubemap->ReadPixels(face, 0, 0, side, side, 0, 0, false, false);
            }
        }
    }

    // The camera's own target and derived matrices have to be back before Restore, which may call
    // Setup on this very camera and would otherwise set up the last face again.
    m_TargetTexture = previousTarget;
    SetAllDirty();
    m_ImplicitWorldToCameraMatrix = true;
    m_ImplicitProjectionMatrix = true;
    saved.Restore();
    if (device != nullptr)
        device->SetUserBackfaceMode(false);
}

void Camera::RemoveRenderable(CameraRenderable* renderable)
{
    std::vector<CameraRenderable*>::iterator it =
        std::find(m_RenderLayers.begin(), m_RenderLayers.end(), renderable);
    // Removes the first match and ignores an unknown renderable. Erasing shifts the later layers
    // down, which is why DoRenderPreLayers checks its index again.
    if (it != m_RenderLayers.end())
        m_RenderLayers.erase(it);
}

void Camera::ClearIntermediateRenderers()
{
    CameraServices::ClearIntermediateRenderers(*this);
}
