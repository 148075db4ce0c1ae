// Runtime/Camera/Camera.cpp
// The camera (Camera.h), in sections: construction and life cycle | settings | matrices | rectangles |
// point conversions | copying another camera's settings. Its rendering is in CameraRendering.cpp.
#include "Runtime/Camera/Camera.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/ScreenManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Transform/Transform.h"
#include <algorithm>

// Keeps a camera's settings and derives its matrices, pixel rectangles and point conversions from
// them. Setters store a value and raise dirty flags; the const matrix getters rebuild their
// mutable caches on the next read, with world-to-clip built from the other two. The rectangles
// start from the target texture's size or else the window's, and they feed both the implicit
// aspect and the conversions between screen and world. While the camera is listed by the render
// manager, a change of depth or target takes it out and adds it again, so the manager can file it
// anew.
IMPLEMENT_CLASS_HAS_INIT(Camera)
IMPLEMENT_OBJECT_SERIALIZE(Camera)

// ---- construction and life cycle ------------------------------------------------------------------

Camera::Camera(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode)
{
    m_VisibleList.reserve(200);
    m_ImageFilters = new ImageFilters();
    // Set here and not in Reset, so resetting a camera keeps its culling mask and its layer cull
    // distances.
    m_CullingMask.m_Bits = ~0u;
    std::fill(m_LayerCullDistances, m_LayerCullDistances + kNumLayers, 0.0f);
    // The serialized fields have no initializers in the class, so this call gives them their first
    // values. It comes before the render loop is created, because that hook receives this camera.
    Camera::Reset();
    m_RenderLoop = CameraServices::CreateRenderLoop(*this);
}

// The camera leaves the manager before its render loop and image filters are deleted, so the
// manager does not list a camera whose parts are gone. The manager itself may already be null at
// shutdown.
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

// The projection does not depend on the transform, so its cache stays valid. With an explicit view
// matrix the first flag just stays raised, because GetWorldToCameraMatrix also asks for the
// implicit flag.
void Camera::OnTransformChanged(int)
{
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

// Matrices set explicitly survive this: their getters rebuild only when the matrix is both dirty
// and implicit.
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
    m_RenderingPath = kRenderingPathPlayerSetting;
    m_TargetTexture = RenderTextureReference();
    // A starting value only: the implicit flag is left as it was, and an implicit aspect is
    // replaced at the next WindowSizeHasChanged.
    m_Aspect = 1.0f;
    SetAllDirty();
}

// Near is corrected first because far is checked against the corrected value: a perspective camera
// with near 0 and far 0 ends with 0.01 and 0.02. An orthographic camera may keep a near plane of
// zero or below, so near -5 and far -10 give far -4.99.
void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = std::clamp(m_RenderingPath, kRenderingPathPlayerSetting, kRenderingPathDeferred);
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

// Values from 1 to 4 pass unchanged, so converting twice does no harm. For other values the skybox
// test comes before the switch and wins: 16640 gives kSkybox when a skybox applies and
// kSolidColour when not.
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
    // Depth or target may have changed with the new data, so the camera is taken out and added
    // again to get its proper place.
    if ((mode & kDidLoadFromDisk) == 0 && IsAddedToManager() && manager != nullptr)
    {
        manager->RemoveCamera(this);
        manager->AddCamera(this);
    }
    SetAllDirty();
    // The aspect is not serialized; when implicit it is worked out here from the loaded viewport
    // rect and target.
    WindowSizeHasChanged();

    // The field is unsigned, so a negative number stored by a script shows up as a value above 4
    // and is converted too.
    if (m_ClearFlags < 1 || m_ClearFlags > 4)
    {
        bool skyboxApplies = false;
        // An orthographic camera skips the lookup and counts as having no skybox, so its old value
        // 0 becomes kDontClear.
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
    // Movement made while the camera was not listed is dropped: the last position restarts at the
    // present one and the velocity at zero.
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f::zero;
}

// The culler is flushed while the camera is still listed. SetTargetTexture and AwakeFromLoad call
// the manager directly and so bypass this flush and the velocity restart in AddToManager.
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
    // Both flags are needed, here and in the setters below: GetWorldToClipMatrix looks only at its
    // own flag and would otherwise return a product made with the old projection. While the
    // projection is explicit, the new value has no effect until ResetProjectionMatrix.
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
    // Pins the aspect: window and viewport changes leave it alone until ResetAspect is called.
    m_ImplicitAspect = false;
}

// Uses the clipped pixel rectangle, so a viewport reaching past its parent gets the aspect of the
// part inside. In a 960 by 640 window, a normalized width of 0.5 at full height gives 480 / 640 =
// 0.75.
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

// Going through the full remove and add means that a new depth on an active, enabled camera also
// flushes the culler and sets the velocity to zero.
void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    if (IsActive() && GetEnabled())
    {
        RemoveFromManager();
        AddToManager();
    }
}

Camera::RenderingPath Camera::CalculateRenderingPath() const
{
    RenderingPath path = m_RenderingPath;
    if (path == kRenderingPathPlayerSetting)
    {
        PlayerSettings* settings = GetPlayerSettings();
        path = settings != nullptr ? static_cast<RenderingPath>(settings->m_RenderingPath)
                                   : kRenderingPathVertexLit;
    }
    // Tested after the player settings are read, because their default may itself be forward or
    // deferred.
    if (path == kRenderingPathForward || path == kRenderingPathDeferred)
        path = kRenderingPathVertexLit;
    return path;
}

// The array parameter is really a pointer, so the caller must supply kNumLayers readable floats;
// the length is not checked.
void Camera::SetLayerCullDistances(const float distances[kNumLayers])
{
    std::copy(distances, distances + kNumLayers, m_LayerCullDistances);
}

// Resolved anew on each call, so a texture destroyed in the meantime yields null and the
// rectangles fall back to the window size.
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
    // Must be resolved before the ID is overwritten, since GetTargetTexture reads that ID.
    Object* previous = GetTargetTexture();
    m_TargetTexture.SetInstanceID(newID);
    RenderManager* manager = GetRenderManager();
    if (manager == nullptr || !IsAddedToManager())
        return;
    // Asked before the camera leaves the manager. The current camera is put back only for a switch
    // between two live textures, not for one to or from the screen.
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

// Works from the settings alone: it neither reads nor fills the cached projection and ignores an
// explicit one. The orthographic size is half the view height, so size 100 with aspect 1.5 spans
// -150 to 150 across and -100 to 100 up.
void Camera::GetImplicitProjectionMatrix(float nearPlane, Matrix4x4f& out) const
{
    if (m_Orthographic)
        out.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize,
                     m_OrthographicSize, nearPlane, m_FarClip);
    else
        out.SetPerspective(m_FieldOfView, m_Aspect, nearPlane, m_FarClip);
}

// The cache is mutable, so this const call may write to the camera. The returned reference is to
// that cache, and its contents change with a later rebuild.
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
        // The right factor applies first: a point 5 units ahead has local z 5 and gets
        // camera-space z -5. Leaving out the scale keeps a scaled transform from stretching the
        // view.
        m_WorldToCameraMatrix = MakeScale(1.0f, 1.0f, -1.0f) * worldToLocal;
        m_DirtyWorldToCameraMatrix = false;
    }
    return m_WorldToCameraMatrix;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    if (m_DirtyWorldToClipMatrix)
    {
        // Calling the getters, and not reading the fields, refreshes whichever factor is stale
        // before the product is taken.
        m_WorldToClipMatrix = GetProjectionMatrix() * GetWorldToCameraMatrix();
        m_DirtyWorldToClipMatrix = false;
    }
    return m_WorldToClipMatrix;
}

// Inverted anew on each call, so code that converts several points should fetch it once. A full
// inverse is used because an explicit matrix can be more than a rotation and a translation.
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
    // Stops the getter from overwriting the explicit matrix, even if its dirty flag is or becomes
    // raised.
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
    // The cache still holds the explicit matrix, so it must be marked dirty or the getter would go
    // on returning it.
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
    // When no texture size is available the window's size is used, and without a manager the
    // parent stays 0 by 0, which gives an empty rectangle.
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
    // Only the parent's size counts, not the window's own offset. With a 960 by 640 parent, the
    // normalized rect (0.5, 0, 0.5, 1) becomes x 480, y 0, width 480, height 640.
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
    // Finds the parent size the same way as GetScreenViewportRect, so a rectangle inside the
    // parent reads back as it was set, apart from rounding. Parts outside are stored as given and
    // clipped only on reading.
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
    // Upside down mirrors both axes, landscape left only x and landscape right only y. In a window
    // 480 wide, a rect at x 0 with width 120 moves to 480 - (0 + 120) = 360.
    if (orientation == kPortraitUpsideDown || orientation == kLandscapeLeft)
        rect.x = window.width - (rect.x + rect.width);
    if (orientation == kLandscapeRight || orientation == kPortraitUpsideDown)
        rect.y = window.height - (rect.y + rect.height);
    return rect;
}

Rectf Camera::GetRenderRectangle() const
{
    Object* current = GetCurrentTargetTexture();
    // While rendering into a texture other than the camera's own target, the whole texture is used
    // and the normalized viewport is ignored. If its size cannot be read, the physical rectangle
    // serves instead.
    if (current != nullptr && current != GetTargetTexture())
    {
        int width = 0;
        int height = 0;
        if (CameraServices::GetRenderTextureSize(current, width, height))
            return Rectf(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    }
    return GetPhysicalViewportRect();
}

// Both corners are taken at depth m_FarClip, so their distance is the view's width there. An
// implicit perspective view of 60 degrees with aspect 1 and far 1000 gives 2 * 1000 * tan(30
// degrees), about 1155.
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
    // For a rect at x 480 with width 480, viewport x 0.5 becomes 480 + 0.5 * 480 = 720;
    // ScreenToViewportPoint takes 720 back to 0.5.
    return Vector3f(rect.x + point.x * rect.width, rect.y + point.y * rect.height, point.z);
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& point) const
{
    const Rectf rect = GetScreenViewportRect();
    // Needs a viewport with a width and height above zero, since both are divisors.
    return Vector3f((point.x - rect.x) / rect.width, (point.y - rect.y) / rect.height, point.z);
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& point) const
{
    int viewport[4];
    RectfToViewport(GetScreenViewportRect(), viewport);
    Vector3f world;
    // The camera-to-world matrix goes in beside the clip inverse because z is a distance from the
    // camera, not a depth-buffer value.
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
    // The success flag is dropped here. A point that cannot be projected comes back as screen zero
    // and is still converted, so with a rect at x 480 and width 480 its viewport x is -1. Callers
    // who must tell the cases apart need WorldToScreenPoint.
    return ScreenToViewportPoint(WorldToScreenPoint(point));
}

Ray Camera::ScreenPointToRay(const Vector2f& point) const
{
    int viewport[4];
    RectfToViewport(GetScreenViewportRect(), viewport);
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Matrix4x4f clipToWorld = GetClipToWorldMatrix();
    Vector3f nearPoint, farPoint;
    // The direction comes from two points under the same pixel, at the near plane and one unit
    // beyond it, so it does not depend on the far plane. This serves both projections:
    // orthographic rays come out parallel.
    const bool nearOk = CameraUnProject(Vector3f(point.x, point.y, m_NearClip), cameraToWorld, clipToWorld,
                                        viewport, nearPoint);
    const bool farOk = CameraUnProject(Vector3f(point.x, point.y, m_NearClip + 1.0f), cameraToWorld,
                                       clipToWorld, viewport, farPoint);
    if (nearOk && farOk)
        return Ray(nearPoint, Normalize(farPoint - nearPoint));
    // The fallback direction is the world z axis and does not follow the camera's rotation.
    return Ray(GetPosition(), Vector3f::zAxis);
}

Ray Camera::ViewportPointToRay(const Vector2f& point) const
{
    // The depth of 0 is a filler; only x and y go on to ScreenPointToRay.
    const Vector3f screen = ViewportToScreenPoint(Vector3f(point.x, point.y, 0.0f));
    return ScreenPointToRay(Vector2f(screen.x, screen.y));
}

// ---- copying another camera's settings -----------------------------------------------------------

void Camera::CopyFrom(const Camera& other)
{
    Transform* transform = GetTransformPtr();
    Transform* otherTransform = other.GetTransformPtr();
    if (transform != nullptr && otherTransform != nullptr)
    {
        // Position and rotation are copied in world space but scale is local, so under differently
        // scaled parents the overall scales can differ. The implicit view matrix leaves scale out
        // anyway.
        transform->SetPosition(otherTransform->GetPosition());
        transform->SetRotation(otherTransform->GetRotation());
        transform->SetLocalScale(otherTransform->GetLocalScale());
    }
    if (GetGameObjectPtr() != nullptr && other.GetGameObjectPtr() != nullptr)
        GetGameObject().SetLayer(other.GetGameObject().GetLayer());

    // The fields are assigned directly, not through the setters, which would raise dirty flags or
    // work out an implicit aspect from this camera.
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
    // Each cached matrix travels with its dirty flag, so a stale cache stays marked stale. This
    // has to follow the transform writes above, whose change message would raise the flags again.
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
