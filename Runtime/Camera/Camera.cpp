#include "Runtime/Camera/Camera.h"
#include "External/vorlex/ShaderKeywords.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/Camera/ScreenManager.h"
#include "Runtime/GameCode/DestroyHold.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include <algorithm>
#include <cmath>

IMPLEMENT_CLASS_HAS_INIT(Camera)
IMPLEMENT_OBJECT_SERIALIZE(Camera)

namespace
{
Matrix4x4f MakeScale(float x, float y, float z)
{
    Matrix4x4f matrix;
    matrix.SetScale(Vector3f(x, y, z));
    return matrix;
}

// Built-in parameter numbers, looked up once.
struct CameraParamIndices
{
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
        if (currentCamera != nullptr)
            currentCamera->Setup(0);
    }
};
} // namespace

// ---- construction and life cycle ------------------------------------------------------------------

Camera::Camera(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode)
{
    m_VisibleList.reserve(200);
    m_ImageFilters = new ImageFilters();
    m_CullingMask.m_Bits = ~0u;
    std::fill(m_LayerCullDistances, m_LayerCullDistances + kNumLayers, 0.0f);
    Camera::Reset();
    m_RenderLoop = CameraServices::CreateRenderLoop(*this);
}

Camera::~Camera()
{
    CleanupDepthTextures();
    if (RenderManager* manager = GetRenderManager())
        manager->RemoveCamera(this);
    ClearIntermediateRenderers();
    CameraServices::DestroyCuller(*this);
    CameraServices::DeleteRenderLoop(m_RenderLoop);
    m_RenderLoop = nullptr;
    delete m_ImageFilters;
    m_ImageFilters = nullptr;
}

void Camera::InitializeClass()
{
    Quelt::GameObject::RegisterMessageHandler(
        ClassID(Camera), kTransformChanged,
        &MessageCallbackWithData<Camera, int, &Camera::OnTransformChanged>, kMessagePlainValue);
}

void Camera::OnTransformChanged(int)
{
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::SetAllDirty()
{
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::Reset()
{
    Super::Reset();
    m_ClearFlags = kSkybox;
    m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_FieldOfView = 60.0f;
    m_Orthographic = false;
    m_OrthographicSize = 100.0f;
    m_Depth = 0.0f;
    m_RenderingPath = -1;
    m_TargetTexture = RenderTextureReference();
    m_Aspect = 1.0f;
    SetAllDirty();
}

void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = std::clamp(m_RenderingPath, -1, 2);
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

unsigned ConvertOldClearFlags(unsigned flags, bool skyboxApplies)
{
    if (flags >= 1 && flags <= 4)
        return flags;
    if (skyboxApplies)
        return Camera::kSkybox;
    switch (flags)
    {
    case 256:
        return Camera::kDepthOnly;
    case 16384:
    case 16640:
        return Camera::kSolidColour;
    case 0:
        return Camera::kDontClear;
    default:
        return Camera::kSkybox;
    }
}

void Camera::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    RenderManager* manager = GetRenderManager();
    if ((mode & kDidLoadFromDisk) == 0 && IsAddedToManager() && manager != nullptr)
    {
        manager->RemoveCamera(this);
        manager->AddCamera(this);
    }
    SetAllDirty();
    WindowSizeHasChanged();

    if (m_ClearFlags < 1 || m_ClearFlags > 4)
    {
        bool skyboxApplies = false;
        if (!m_Orthographic && GetGameObjectPtr() != nullptr)
        {
            Behaviour* skybox =
                static_cast<Behaviour*>(GetGameObject().QueryComponentImplementation(ClassID(Skybox)));
            skyboxApplies = skybox != nullptr && skybox->GetEnabled() &&
                            CameraServices::GetRenderSettingsSkyboxMaterial() != nullptr;
        }
        m_ClearFlags = ConvertOldClearFlags(m_ClearFlags, skyboxApplies);
    }
}

void Camera::AddToManager()
{
    if (RenderManager* manager = GetRenderManager())
        manager->AddCamera(this);
    WindowSizeHasChanged();
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f::zero;
}

void Camera::RemoveFromManager()
{
    CameraServices::FlushCuller(*this);
    if (RenderManager* manager = GetRenderManager())
        manager->RemoveCamera(this);
}

// ---- settings ---------------------------------------------------------------------------------------

void Camera::SetFov(float fov)
{
    m_FieldOfView = fov;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::SetNear(float nearPlane)
{
    m_NearClip = nearPlane;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::SetFar(float farPlane)
{
    m_FarClip = farPlane;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::SetOrthographic(bool orthographic)
{
    m_Orthographic = orthographic;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
    m_ImplicitAspect = false;
}

void Camera::ResetAspect()
{
    const Rectf rect = GetScreenViewportRect();
    // An empty viewport keeps the previous aspect rather than an infinite or undefined one.
    if (rect.height > 0.0f)
        m_Aspect = rect.width / rect.height;
    m_ImplicitAspect = true;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    WindowSizeHasChanged();
}

void Camera::WindowSizeHasChanged()
{
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    if (IsActive() && GetEnabled())
    {
        RemoveFromManager();
        AddToManager();
    }
}

int Camera::CalculateRenderingPath() const
{
    int path = m_RenderingPath;
    if (path == -1)
    {
        PlayerSettings* settings = GetPlayerSettings();
        path = settings != nullptr ? settings->m_RenderingPath : 0;
    }
    if (path == 1 || path == 2)
        path = 0;
    return path;
}

void Camera::SetLayerCullDistances(const float distances[kNumLayers])
{
    std::copy(distances, distances + kNumLayers, m_LayerCullDistances);
}

Object* Camera::GetTargetTexture() const
{
    Object* texture = PPtrInstanceIDToObject(m_TargetTexture.GetInstanceID());
    return texture != nullptr && texture->IsDerivedFrom(ClassID(RenderTexture)) ? texture : nullptr;
}

void Camera::SetTargetTexture(Object* renderTexture)
{
    const int newID = renderTexture != nullptr ? renderTexture->GetInstanceID() : 0;
    if (newID == m_TargetTexture.GetInstanceID())
        return;
    Object* previous = GetTargetTexture();
    m_TargetTexture.SetInstanceID(newID);
    RenderManager* manager = GetRenderManager();
    if (manager == nullptr || !IsAddedToManager())
        return;
    const bool wasCurrent = manager->GetCurrentCameraPtr() == this;
    manager->RemoveCamera(this);
    manager->AddCamera(this);
    if (wasCurrent && previous != nullptr && GetTargetTexture() != nullptr)
        manager->SetCurrentCamera(this);
}

void Camera::SetReplacementShader(Object* shader, const std::string& tag)
{
    m_ReplacementShader = shader;
    m_ReplacementTag = tag;
}

Object* Camera::GetReplacementShader() const
{
    return m_ReplacementShader;
}

// ---- matrices -------------------------------------------------------------------------------------

Transform* Camera::GetTransformPtr() const
{
    return QueryComponent<Transform>();
}

Vector3f Camera::GetPosition() const
{
    Transform* transform = GetTransformPtr();
    return transform != nullptr ? transform->GetPosition() : Vector3f::zero;
}

void Camera::GetImplicitProjectionMatrix(float nearPlane, Matrix4x4f& out) const
{
    if (m_Orthographic)
        out.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize,
                     m_OrthographicSize, nearPlane, m_FarClip);
    else
        out.SetPerspective(m_FieldOfView, m_Aspect, nearPlane, m_FarClip);
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if (m_DirtyProjectionMatrix && m_ImplicitProjectionMatrix)
    {
        GetImplicitProjectionMatrix(m_NearClip, m_ProjectionMatrix);
        m_DirtyProjectionMatrix = false;
    }
    return m_ProjectionMatrix;
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    if (m_DirtyWorldToCameraMatrix && m_ImplicitWorldToCameraMatrix)
    {
        Transform* transform = GetTransformPtr();
        const Matrix4x4f worldToLocal =
            transform != nullptr ? transform->GetWorldToLocalMatrixNoScale() : Matrix4x4f::identity;
        m_WorldToCameraMatrix = MakeScale(1.0f, 1.0f, -1.0f) * worldToLocal;
        m_DirtyWorldToCameraMatrix = false;
    }
    return m_WorldToCameraMatrix;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    if (m_DirtyWorldToClipMatrix)
    {
        m_WorldToClipMatrix = GetProjectionMatrix() * GetWorldToCameraMatrix();
        m_DirtyWorldToClipMatrix = false;
    }
    return m_WorldToClipMatrix;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f inverse;
    InvertMatrix4x4_Full(GetWorldToCameraMatrix().GetPtr(), inverse.GetPtr());
    return inverse;
}

Matrix4x4f Camera::GetClipToWorldMatrix() const
{
    Matrix4x4f inverse;
    InvertMatrix4x4_Full(GetWorldToClipMatrix().GetPtr(), inverse.GetPtr());
    return inverse;
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_ImplicitWorldToCameraMatrix = false;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjectionMatrix = false;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCameraMatrix = true;
    m_DirtyWorldToCameraMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjectionMatrix = true;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

// ---- rectangles -----------------------------------------------------------------------------------

Rectf Camera::GetScreenViewportRect() const
{
    float parentWidth = 0.0f;
    float parentHeight = 0.0f;
    int textureWidth = 0;
    int textureHeight = 0;
    Object* target = GetTargetTexture();
    if (CameraServices::GetRenderTextureSize(target, textureWidth, textureHeight))
    {
        parentWidth = static_cast<float>(textureWidth);
        parentHeight = static_cast<float>(textureHeight);
    }
    else if (RenderManager* manager = GetRenderManager())
    {
        parentWidth = manager->GetWindowRect().width;
        parentHeight = manager->GetWindowRect().height;
    }
    const Rectf& viewport = m_NormalizedViewPortRect;
    Rectf rect(parentWidth * viewport.x, parentHeight * viewport.y, parentWidth * viewport.width,
               parentHeight * viewport.height);
    rect.Clamp(Rectf(0.0f, 0.0f, parentWidth, parentHeight));
    return rect;
}

void Camera::SetScreenViewportRect(const Rectf& pixels)
{
    float width = 0.0f;
    float height = 0.0f;
    int textureWidth = 0;
    int textureHeight = 0;
    if (CameraServices::GetRenderTextureSize(GetTargetTexture(), textureWidth, textureHeight))
    {
        width = static_cast<float>(textureWidth);
        height = static_cast<float>(textureHeight);
    }
    else if (RenderManager* manager = GetRenderManager())
    {
        width = manager->GetWindowRect().width;
        height = manager->GetWindowRect().height;
    }
    if (width > 0.0f && height > 0.0f)
        SetNormalizedViewportRect(
            Rectf(pixels.x / width, pixels.y / height, pixels.width / width, pixels.height / height));
    else
        SetNormalizedViewportRect(Rectf());
}

Rectf Camera::GetPhysicalViewportRect() const
{
    Rectf rect = GetScreenViewportRect();
    RenderManager* manager = GetRenderManager();
    if (IsRenderTextureActive() || manager == nullptr)
        return rect;
    const Rectf& window = manager->GetWindowRect();
    const int orientation = GetSurfaceScreenOrientation();
    if (orientation == kPortraitUpsideDown || orientation == kLandscapeLeft)
        rect.x = window.width - (rect.x + rect.width);
    if (orientation == kLandscapeRight || orientation == kPortraitUpsideDown)
        rect.y = window.height - (rect.y + rect.height);
    return rect;
}

Rectf Camera::GetRenderRectangle() const
{
    Object* current = GetCurrentTargetTexture();
    if (current != nullptr && current != GetTargetTexture())
    {
        int width = 0;
        int height = 0;
        if (CameraServices::GetRenderTextureSize(current, width, height))
            return Rectf(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    }
    return GetPhysicalViewportRect();
}

float Camera::CalculateFarPlaneWorldSpaceLength() const
{
    const Rectf rect = GetScreenViewportRect();
    const Vector3f left = ScreenToWorldPoint(Vector3f(rect.x, rect.y, m_FarClip));
    const Vector3f right = ScreenToWorldPoint(Vector3f(rect.x + rect.width, rect.y, m_FarClip));
    return Magnitude(left - right);
}

// ---- point conversions ----------------------------------------------------------------------------

Vector3f Camera::ViewportToScreenPoint(const Vector3f& point) const
{
    const Rectf rect = GetScreenViewportRect();
    return Vector3f(rect.x + point.x * rect.width, rect.y + point.y * rect.height, point.z);
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& point) const
{
    const Rectf rect = GetScreenViewportRect();
    return Vector3f((point.x - rect.x) / rect.width, (point.y - rect.y) / rect.height, point.z);
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& point) const
{
    int viewport[4];
    RectfToViewport(GetScreenViewportRect(), viewport);
    Vector3f world;
    CameraUnProject(point, GetCameraToWorldMatrix(), GetClipToWorldMatrix(), viewport, world);
    return world;
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& point) const
{
    return ScreenToWorldPoint(ViewportToScreenPoint(point));
}

Vector3f Camera::WorldToScreenPoint(const Vector3f& point, bool* canProject) const
{
    int viewport[4];
    RectfToViewport(GetScreenViewportRect(), viewport);
    Vector3f screen;
    const bool projected =
        CameraProject(point, GetCameraToWorldMatrix(), GetWorldToClipMatrix(), viewport, screen);
    if (canProject != nullptr)
        *canProject = projected;
    return screen;
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& point) const
{
    return ScreenToViewportPoint(WorldToScreenPoint(point));
}

Ray Camera::ScreenPointToRay(const Vector2f& point) const
{
    int viewport[4];
    RectfToViewport(GetScreenViewportRect(), viewport);
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Matrix4x4f clipToWorld = GetClipToWorldMatrix();
    Vector3f nearPoint, farPoint;
    const bool nearOk = CameraUnProject(Vector3f(point.x, point.y, m_NearClip), cameraToWorld, clipToWorld,
                                        viewport, nearPoint);
    const bool farOk = CameraUnProject(Vector3f(point.x, point.y, m_NearClip + 1.0f), cameraToWorld,
                                       clipToWorld, viewport, farPoint);
    if (nearOk && farOk)
        return Ray(nearPoint, Normalize(farPoint - nearPoint));
    return Ray(GetPosition(), Vector3f::zAxis);
}

Ray Camera::ViewportPointToRay(const Vector2f& point) const
{
    const Vector3f screen = ViewportToScreenPoint(Vector3f(point.x, point.y, 0.0f));
    return ScreenPointToRay(Vector2f(screen.x, screen.y));
}

// ---- rendering ------------------------------------------------------------------------------------

bool Camera::IsValidToRender() const
{
    const Rectf& rect = m_NormalizedViewPortRect;
    if (rect.width <= 0.00001f || rect.height <= 0.00001f)
        return false;
    if (rect.x > 1.0f || rect.x + rect.width < 0.0f || rect.y > 1.0f || rect.y + rect.height < 0.0f)
        return false;
    if (m_NearClip >= m_FarClip)
        return false;
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 1e-6f;
    return m_NearClip > 0.0f && std::fabs(m_FieldOfView) >= 1e-6f;
}

bool Camera::GetUsesScreenForCompositing(bool forceIntoRenderTexture) const
{
    if (forceIntoRenderTexture || GetTargetTexture() != nullptr)
        return false;
    // This device has no multisampled render surfaces, so anti-aliasing never forces the screen.
    return m_ClearFlags != kSkybox && m_ClearFlags != kSolidColour;
}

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
    Cull(GetPosition(), GetWorldToClipMatrix(), true, true);
}

void Camera::Cull(const Vector3f& position, const Matrix4x4f& worldToClip, bool useOcclusion, bool standalone)
{
    m_VisibleList.clear();
    if (!IsValidToRender())
        return;
    // Scripts called from here on (OnPreCull, visibility notices) may destroy this camera: it culls on.
    DestroyHold hold(*this);
    CameraServices::LockCuller(*this);
    MessageData data;
    SendMessageAny(kPreCull, data);

    if ((IsActive() && GetEnabled()) || standalone)
    {
        float relativeDistances[kNumLayers];
        for (int layer = 0; layer < kNumLayers; ++layer)
            relativeDistances[layer] =
                m_LayerCullDistances[layer] != 0.0f ? m_LayerCullDistances[layer] - m_FarClip : 0.0f;
        CameraCullParameters parameters;
        parameters.position = position;
        parameters.worldToClip = worldToClip;
        parameters.cullingMask = m_CullingMask.m_Bits;
        parameters.layerCullDistances = relativeDistances;
        parameters.useOcclusion = useOcclusion;
        TimeManager* time = GetTimeManager();
        parameters.frame = time != nullptr ? time->GetSceneFrameCount() : 0;
        CameraServices::Cull(*this, parameters, m_VisibleList);
    }
    CameraServices::UnlockCuller(*this);
}

void Camera::Setup(int renderFlags)
{
    if (renderFlags & kRenderFlagPrepareImageFilters)
        CameraServices::PrepareImageFilters(*this);

    Object* target = nullptr;
    if (!GetUsesScreenForCompositing(false))
    {
        Object* filterTexture = CameraServices::GetImageFilterTexture(*this);
        target = filterTexture != nullptr ? filterTexture : GetTargetTexture();
    }
    SetCurrentTargetTexture(target);

    RenderManager* manager = GetRenderManager();
    if (manager != nullptr)
        RectfToViewport(GetPhysicalViewportRect(), manager->GetCurrentViewPortWriteable());

    if (device == nullptr)
        return;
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
        Matrix4x4f rotation = localToWorld;
        rotation.SetPosition(Vector3f::zero);
        static const Vorlex::FastPropertyName s_Reflection("_Reflection");
        Vorlex::g_GlobalProperties->SetMatrix(s_Reflection, rotation * MakeScale(1.0f, -1.0f, 1.0f));
    }

    TimeManager* timeManager = GetTimeManager();
    const float t = timeManager != nullptr ? static_cast<float>(timeManager->GetTime()) : 0.0f;
    SetVector(values, indices.time, t / 20.0f, t, t * 2.0f, t * 3.0f);
    SetVector(values, indices.sinTime, std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f),
              std::sin(t));
    SetVector(values, indices.cosTime, std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f),
              std::cos(t));
    SetVector(values, indices.piTime, std::fmod(t, kPI), std::fmod(2.0f * t, kPI), std::fmod(3.0f * t, kPI),
              std::fmod(4.0f * t, kPI));

    SetVector(values, indices.projectionParams, device->GetInvertProjectionMatrix() ? -1.0f : 1.0f,
              m_NearClip, m_FarClip, 1.0f / m_FarClip);
    const Rectf screen = GetScreenViewportRect();
    SetVector(values, indices.screenParams, screen.width, screen.height, 1.0f + 1.0f / screen.width,
              1.0f + 1.0f / screen.height);
    const float r = m_FarClip / m_NearClip;
    SetVector(values, indices.zBufferParams, 1.0f - r, r, (1.0f - r) / m_FarClip, r / m_FarClip);
}

void ClearFramebuffer(Camera::ClearMode mode, const Rectf& rect, const ColorRGBAf& color, bool hasSkybox,
                      float depth, int stencil)
{
    if (mode == Camera::kDontClear || device == nullptr)
        return;
    unsigned flags = kGfxClearAll;
    if (mode == Camera::kDepthOnly || (mode == Camera::kSkybox && hasSkybox))
        flags = kGfxClearDepth | kGfxClearStencil;

    int pixels[4];
    RectfToViewport(rect, pixels);
    FlipScreenRectIfNeeded(*device, pixels);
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
    for (size_t i = m_RenderLayers.size(); i-- > 0;)
    {
        if (i < m_RenderLayers.size())
            m_RenderLayers[i]->PreRender();
    }
}

void Camera::DoRenderPostLayers()
{
    for (size_t i = 0; i < m_RenderLayers.size(); ++i)
        m_RenderLayers[i]->PostRender();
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
        shader = Object::IDToPointer(shaderID);
    }

    ClearFramebuffer(GetClearFlags(), GetRenderRectangle(), m_BackGroundColor,
                     shader == nullptr && GetSkyboxMaterial() != nullptr, 1.0f, 0);

    if (callback != nullptr)
        callback(*this, m_RenderLoop, m_VisibleList, shader, tag);
    else if (shader != nullptr)
        CameraServices::RenderSceneShaderReplacement(m_VisibleList, shader, tag);
    else
        CameraServices::DoRenderLoop(m_RenderLoop, CalculateRenderingPath(), m_VisibleList);

    if (device != nullptr)
        device->SetNormalizationBackface(kNormalizationDisabled, false);
    if (!explicitReplacement)
        SendMessageAny(kPostRender, data);
}

void Camera::Render(int renderFlags, Object* replacement, const std::string& tag)
{
    if (!IsValidToRender())
        return;
    // Scripts called while rendering (OnPreRender, OnRenderObject, OnRenderImage, OnPostRender) may
    // destroy this camera: it renders on and is destroyed afterwards.
    DestroyHold hold(*this);
    const bool explicitReplacement = replacement != nullptr;
    std::string replacementTag = tag;
    if (!explicitReplacement)
    {
        replacement = GetReplacementShader();
        replacementTag = m_ReplacementTag;
    }

    CameraServices::LockCuller(*this);
    const Vector3f position = GetPosition();
    TimeManager* time = GetTimeManager();
    m_Velocity = (position - m_LastPosition) * (time != nullptr ? time->GetInverseDeltaTime() : 0.0f);
    m_LastPosition = position;

    if (RenderManager* manager = GetRenderManager())
        manager->SetCurrentCamera(this);
    UpdateDepthTextures();

    Setup(renderFlags | (explicitReplacement ? 0 : kRenderFlagPrepareImageFilters));
    if (replacement == nullptr)
        DoRenderPreLayers();
    DoRender(nullptr, explicitReplacement, replacement, replacementTag);

    const bool drawsLayers = (renderFlags & kRenderFlagStandalone) || GetEnabled();
    if (drawsLayers)
    {
        if (replacement == nullptr)
            DoRenderPostLayers();
        if (!explicitReplacement)
            CameraServices::RenderImageFilters(*this);
        SetCurrentTargetTexture(GetTargetTexture());
    }
    if (drawsLayers && !explicitReplacement)
        DoRenderLastLayers();

    CameraServices::UnlockCuller(*this);
    ClearIntermediateRenderers();
    CameraServices::CleanupAfterRenderLoop(m_RenderLoop);
    CleanupDepthTextures();
}

void Camera::StandaloneRender(int renderFlags, Object* replacement, const std::string& tag)
{
    DestroyHold hold(*this);
    CameraServices::UpdateAllRenderers();
    const bool restore = (renderFlags & kRenderFlagDontRestore) == 0;
    SavedRenderState saved;
    if (restore)
        saved.Save();

    if (RenderManager* manager = GetRenderManager())
        manager->SetCurrentCamera(this);
    WindowSizeHasChanged();
    StandaloneCull();
    Render(renderFlags | kRenderFlagStandalone, replacement, tag);

    if (restore)
        saved.Restore();
}

void Camera::StandaloneSetup()
{
    if (RenderManager* manager = GetRenderManager())
        manager->SetCurrentCamera(this);
    Setup(kRenderFlagStandalone | kRenderFlagSetRenderTarget);
}

bool Camera::StandaloneRenderToCubemap(Object* cubemapRenderTexture, int faceMask)
{
    if (cubemapRenderTexture == nullptr || !cubemapRenderTexture->IsDerivedFrom(ClassID(RenderTexture)) ||
        !CameraServices::IsCubemapRenderTexture(cubemapRenderTexture))
    {
        DebugStringToFile("Render texture must be a cubemap", 0, "Runtime/Camera/Camera", 879, kLogModeError);
        return false;
    }
    if (!gGraphicsCaps.hasRenderToTexture || !gGraphicsCaps.hasRenderToCubemap)
        return false;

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
    RenderTexture* temporary = GetRenderBufferManager().GetTempBuffer(side, side, kCubeFaceDepthFormat,
                                                                      kRTFormatARGB32, false, true);
    if (temporary == nullptr)
    {
        DebugStringToFile("Error while rendering to cubemap - failed to get temporary render texture", 0,
                          "Runtime/Camera/Camera", 959, kLogModeError);
        return false;
    }
    const int cubemapID = cubemap->GetInstanceID();
    const int temporaryID = temporary->GetInstanceID();
    RenderCubeFaces(temporary, false, faceMask, cubemap);
    // A script of the faces' renders may have destroyed the cubemap or the temporary (the camera's
    // target meanwhile).
    if (RenderTexture* still = dynamic_pptr_cast<RenderTexture*>(Object::IDToPointer(temporaryID)))
        GetRenderBufferManager().ReleaseTempBuffer(still);
    if (Cubemap* still = dynamic_pptr_cast<Cubemap*>(Object::IDToPointer(cubemapID)))
        still->UpdateImageData();
    return true;
}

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
    projection.SetPerspective(90.0f, 1.0f, m_NearClip, m_FarClip);
    SetProjectionMatrix(projection);
    const Vector3f position = GetPosition();
    if (!targetIsCube)
        CameraServices::SetActiveRenderTexture(target, -1);
    for (int face = 0; face < 6; ++face)
    {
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
        view.SetOrthoNormalBasisInverse(Vector3f(basis[0][0], basis[0][1], basis[0][2]),
                                        Vector3f(basis[1][0], basis[1][1], basis[1][2]),
                                        Vector3f(basis[2][0], basis[2][1], basis[2][2]));
        Matrix4x4f translation;
        translation.SetTranslate(-position);
        SetWorldToCameraMatrix(view * translation);
        StandaloneCull();
        Render(kRenderFlagStandalone, nullptr, std::string());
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
    if (it != m_RenderLayers.end())
        m_RenderLayers.erase(it);
}

void Camera::ClearIntermediateRenderers()
{
    CameraServices::ClearIntermediateRenderers(*this);
}

void Camera::CopyFrom(const Camera& other)
{
    Transform* transform = GetTransformPtr();
    Transform* otherTransform = other.GetTransformPtr();
    if (transform != nullptr && otherTransform != nullptr)
    {
        transform->SetPosition(otherTransform->GetPosition());
        transform->SetRotation(otherTransform->GetRotation());
        transform->SetLocalScale(otherTransform->GetLocalScale());
    }
    if (GetGameObjectPtr() != nullptr && other.GetGameObjectPtr() != nullptr)
        GetGameObject().SetLayer(other.GetGameObject().GetLayer());

    m_ClearFlags = other.m_ClearFlags;
    m_BackGroundColor = other.m_BackGroundColor;
    m_NormalizedViewPortRect = other.m_NormalizedViewPortRect;
    m_CullingMask = other.m_CullingMask;
    m_Depth = other.m_Depth;
    m_Velocity = other.m_Velocity;
    m_LastPosition = other.m_LastPosition;
    m_OrthographicSize = other.m_OrthographicSize;
    m_FieldOfView = other.m_FieldOfView;
    m_NearClip = other.m_NearClip;
    m_FarClip = other.m_FarClip;
    m_Aspect = other.m_Aspect;
    m_WorldToCameraMatrix = other.m_WorldToCameraMatrix;
    m_ProjectionMatrix = other.m_ProjectionMatrix;
    m_WorldToClipMatrix = other.m_WorldToClipMatrix;
    m_DirtyWorldToCameraMatrix = other.m_DirtyWorldToCameraMatrix;
    m_DirtyProjectionMatrix = other.m_DirtyProjectionMatrix;
    m_DirtyWorldToClipMatrix = other.m_DirtyWorldToClipMatrix;
    m_ImplicitWorldToCameraMatrix = other.m_ImplicitWorldToCameraMatrix;
    m_ImplicitAspect = other.m_ImplicitAspect;
    m_Orthographic = other.m_Orthographic;
    m_TargetTexture = other.m_TargetTexture;
    m_CurrentTargetTextureID = other.m_CurrentTargetTextureID;
    m_ReplacementShader = other.m_ReplacementShader;
    m_ReplacementTag = other.m_ReplacementTag;
    m_DepthTextureMode = other.m_DepthTextureMode;
}
