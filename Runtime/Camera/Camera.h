// Runtime/Camera/Camera.h
// `Camera`: the behaviour that looks at the scene. It owns the projection and view
// settings, clears its target by its clear flags, culls the scene and runs the render loop, wrapped
// in the script messages "OnPreCull", "OnPreRender" and "OnPostRender" (sent to its game object) and
// in its per-camera layers. While active and enabled it is listed by the render manager, which calls
// Cull and Render once per frame.
//
// Matrices are cached with dirty flags: the world-to-camera matrix is Scale(1, 1, -1) times the
// transform's world-to-local matrix without scale (cameras look down +z of their transform), the
// projection follows field of view, aspect, near, far and the orthographic settings, unless a script
// set either matrix explicitly (it then stays until made implicit again).
//
// Rectangles: the normalized viewport rect is relative to the parent view (the target texture, or
// the window rectangle); the screen viewport rect is that in pixels clipped to the parent; the
// physical viewport rect is the screen rect mirrored for the screen orientation while the screen is
// the target; the render rectangle is what Setup hands to the device.
//
// The culler, the render loop, render textures, image filters, skybox and GUI layer are reached
// through CameraHooks.h; an invalid camera (IsValidToRender) is silently neither culled nor
// rendered. Main thread only. Camera.cpp holds the life cycle, settings, matrices, rectangles and point
// conversions; CameraRendering.cpp the culling and rendering.
#pragma once
#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include <string>
#include <vector>

class Transform;
class Cubemap;
class RenderLoop;
class ImageFilters;
struct SceneSlot;
namespace Quelt
{
class Culler;
}

// The reference type of a camera's target texture. The render-texture class (84) lives in a later
// library, so the camera keeps the reference by this tag type, which serializes exactly like
// PPtr<RenderTexture> ("PPtr<RenderTexture>", file ID and path ID) and is resolved by instance ID
// with a class check instead of a cast.
struct RenderTextureReferenceTag
{
    static int GetClassIDStatic() { return ClassID(RenderTexture); }
    static const char* GetClassStringStatic() { return "RenderTexture"; }
};
typedef PPtr<RenderTextureReferenceTag> RenderTextureReference;

class Camera : public Behaviour
{
    REGISTER_DERIVED_CLASS(Camera, Behaviour)
    DECLARE_OBJECT_SERIALIZE(Camera)

public:
    enum ClearMode : int // int-based: a script may set any number
    {
        kSkybox = 1,
        kSolidColour = 2,
        kDepthOnly = 3,
        kDontClear = 4
    };
    // Int-based: a file or script may hold any number (a loaded camera keeps -1 to 2).
    enum RenderingPath : int
    {
        kRenderingPathPlayerSetting = -1, // the player settings' default path
        kRenderingPathVertexLit = 0,
        kRenderingPathForward = 1,
        kRenderingPathDeferred = 2
    };
    enum RenderFlag
    {
        kRenderFlagStandalone = 1,      // render even when the camera is disabled
        kRenderFlagSetRenderTarget = 2, // set the viewport (and the target)
        kRenderFlagPrepareImageFilters = 4,
        kRenderFlagDontRestore = 8 // StandaloneRender: leave the device state as the render left it
    };
    enum
    {
        kNumLayers = 32
    };

    // The render loop is created, the visible list reserved, all layers culled, every dirty and
    // implicit flag set.
    Camera(BaseAllocator* allocator, ObjectCreationMode mode);
    // Releases the depth textures, leaves the render manager, drops the one-frame renderers and
    // deletes the culler and the render loop.
    ~Camera() override;

    // Registers the kTransformChanged handler (world-to-camera and world-to-clip become dirty).
    static void InitializeClass();
    static void CleanupClass() {}

    void Reset() override;
    // Rendering path clamped to -1..2; perspective near >= 0.01; far >= near + 0.01.
    void CheckConsistency() override;
    // The behaviour's handling; then (not for objects just read from a file) a listed camera is
    // re-sorted; dirty flags set, WindowSizeHasChanged, old clear flags converted.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ---- settings ----
    float GetFov() const { return m_FieldOfView; }
    void SetFov(float fov);
    float GetNear() const { return m_NearClip; }
    void SetNear(float nearPlane);
    float GetFar() const { return m_FarClip; }
    void SetFar(float farPlane);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float size);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool orthographic);
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float aspect);
    // Aspect = screen viewport width / height; the aspect becomes implicit again.
    void ResetAspect();
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    // ResetAspect when the aspect is implicit.
    void WindowSizeHasChanged();
    ClearMode GetClearFlags() const { return static_cast<ClearMode>(m_ClearFlags); }
    void SetClearFlags(ClearMode mode) { m_ClearFlags = static_cast<unsigned>(mode); }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    UInt32 GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(UInt32 mask) { m_CullingMask.m_Bits = mask; }
    float GetDepth() const { return m_Depth; }
    // Re-sorts a listed camera.
    void SetDepth(float depth);
    RenderingPath GetRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(RenderingPath path) { m_RenderingPath = path; }
    // The path to render with: the player settings' default for kRenderingPathPlayerSetting; forward
    // and deferred become vertex lit (the one path of this platform).
    RenderingPath CalculateRenderingPath() const;
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistances(const float distances[kNumLayers]);
    int GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(int mode) { m_DepthTextureMode = mode; }

    // The target texture when the reference resolves to a render texture, else null.
    Object* GetTargetTexture() const;
    // Moves a listed camera between the on-screen and off-screen lists.
    void SetTargetTexture(Object* renderTexture);
    // The texture rendered into this time (null = the screen, or gone). Kept by instance ID: scripts
    // called during the render may destroy it.
    Object* GetCurrentTargetTexture() const { return Object::IDToPointer(m_CurrentTargetTextureID); }
    void SetCurrentTargetTexture(Object* texture)
    {
        m_CurrentTargetTextureID = texture != nullptr ? texture->GetInstanceID() : 0;
    }
    int GetCurrentCubeFace() const { return m_CurrentTargetFace; }

    // `shader` is a Shader or null.
    void SetReplacementShader(Object* shader, const std::string& tag);
    Object* GetReplacementShader() const;
    const std::string& GetReplacementShaderTag() const { return m_ReplacementTag; }

    // ---- matrices ----
    const Matrix4x4f& GetProjectionMatrix() const;
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    Matrix4x4f GetClipToWorldMatrix() const;
    // The implicit projection with another near plane.
    void GetImplicitProjectionMatrix(float nearPlane, Matrix4x4f& out) const;
    // Explicit matrices stay until ResetWorldToCameraMatrix / ResetProjectionMatrix.
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    void ResetProjectionMatrix();
    bool IsImplicitWorldToCameraMatrix() const { return m_ImplicitWorldToCameraMatrix; }
    bool IsImplicitProjectionMatrix() const { return m_ImplicitProjectionMatrix; }
    bool IsImplicitAspect() const { return m_ImplicitAspect; }

    // World position of the transform (the origin without one).
    Vector3f GetPosition() const;
    const Vector3f& GetVelocity() const { return m_Velocity; }

    // ---- rectangles ----
    Rectf GetScreenViewportRect() const;
    // Stores the pixel rectangle as the normalized one: divided by the target texture's size, else the
    // window's; all zeros when that size is not positive.
    void SetScreenViewportRect(const Rectf& pixels);
    Rectf GetPhysicalViewportRect() const;
    Rectf GetRenderRectangle() const;
    // The world distance between the bottom corners of the screen viewport at the far plane.
    float CalculateFarPlaneWorldSpaceLength() const;

    // ---- point conversions ----
    // Viewport space is 0..1 across the camera's rect, screen space pixels from the window's bottom
    // left; z is the distance in world units in front of the camera, kept through the conversions.
    Vector3f ViewportToScreenPoint(const Vector3f& point) const;
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    // Zero when the point cannot be unprojected (see CameraUnProject).
    Vector3f ScreenToWorldPoint(const Vector3f& point) const;
    Vector3f ViewportToWorldPoint(const Vector3f& point) const;
    // `canProject` (may be null) receives whether the point could be projected; zero when not.
    Vector3f WorldToScreenPoint(const Vector3f& point, bool* canProject = nullptr) const;
    Vector3f WorldToViewportPoint(const Vector3f& point) const;
    // From the near plane through the screen point; from the camera's position along +z when the
    // point cannot be unprojected.
    Ray ScreenPointToRay(const Vector2f& point) const;
    Ray ViewportPointToRay(const Vector2f& point) const;

    // ---- rendering ----
    bool IsValidToRender() const;
    // False when forced into a render texture or the camera has a target texture; true with
    // multisampling; otherwise true exactly when the clear flags are neither skybox nor solid colour.
    bool GetUsesScreenForCompositing(bool forceIntoRenderTexture = false) const;
    // The material of an enabled Skybox component, else the render settings' skybox, else null.
    Object* GetSkyboxMaterial() const;

    // Culls from the transform's position with the world-to-clip matrix.
    void Cull();
    // The same for renders on demand (culls even while disabled).
    void StandaloneCull();
    void Cull(const Vector3f& position, const Matrix4x4f& worldToClip, bool useOcclusion, bool standalone);
    // `replacement` is a Shader or null (then the camera's own replacement shader and tag apply).
    void Render(int renderFlags, Object* replacement, const std::string& tag);
    // Render on demand: updates renderers, saves the device and render state (unless kRenderFlagDontRestore),
    // culls and renders with kRenderFlagStandalone added, then restores.
    void StandaloneRender(int renderFlags, Object* replacement, const std::string& tag);
    // Makes the camera current and sets it up for drawing (kRenderFlagStandalone |
    // kRenderFlagSetRenderTarget).
    void StandaloneSetup();
    // Sets the target, viewport and matrices on the device (see the flags).
    void Setup(int renderFlags);
    // Writes the camera's built-in shader values on the device and the global "_Reflection".
    void SetCameraShaderProps();
    // Clears the render rectangle by the clear flags, then draws the skybox when it applies.
    void Clear();
    // Draws the skybox when the clear flags are 1 and a skybox material exists.
    void RenderSkybox();
    // False with the errors of the checks; renders the faces of faceMask into a cubemap render
    // texture.
    bool StandaloneRenderToCubemap(Object* cubemapRenderTexture, int faceMask);
    // False with the errors of the checks (also while screen reads are refused: the faces are read
    // back from the device); renders each face of faceMask into a square temporary render texture
    // of the cubemap's side and reads it into that face, then updates the cubemap's image data.
    bool StandaloneRenderToCubemap(Cubemap* cubemap, int faceMask);

    // Called by the render loop's callers in place of the render loop (null: the render loop).
    typedef void PerformRenderFunction(Camera& camera, RenderLoop* loop, std::vector<SceneSlot*>& visible,
                                       Object* shader, const std::string& tag);
    void DoRender(PerformRenderFunction* callback, bool explicitReplacement, Object* shader,
                  const std::string& tag);

    // Render layers, in registration order.
    void AddRenderable(CameraRenderable* renderable) { m_RenderLayers.push_back(renderable); }
    void RemoveRenderable(CameraRenderable* renderable);
    const std::vector<CameraRenderable*>& GetRenderLayers() const { return m_RenderLayers; }
    void ClearIntermediateRenderers();

    // The image effects that run after this camera's scene (filled by scripts with OnRenderImage).
    ImageFilters& GetImageFilters() { return *m_ImageFilters; }
    const ImageFilters& GetImageFilters() const { return *m_ImageFilters; }

    std::vector<SceneSlot*>& GetVisibleList() { return m_VisibleList; }
    RenderLoop* GetRenderLoop() const { return m_RenderLoop; }
    // Storage for the culling scene's per-camera culler (created by the hooks on first use).
    Quelt::Culler*& GetCullerStorage() { return m_Culler; }

    // Copies the settings named in the engine's copy rule (not the implicit-projection flag, the
    // rendering path or the layer cull distances).
    void CopyFrom(const Camera& other);

private:
    Transform* GetTransformPtr() const;
    void OnTransformChanged(int mask);
    void DoRenderPreLayers();
    void DoRenderPostLayers();
    void DoRenderLastLayers();
    void UpdateDepthTextures();
    void CleanupDepthTextures();
    void SetAllDirty();
    // The face loop shared by both cube targets: each face of faceMask rendered into `target`
    // (activated at that face when `targetIsCube`), `readInto` (when not null) reading it back.
    void RenderCubeFaces(Object* target, bool targetIsCube, int faceMask, Cubemap* readInto);

    // Serialized.
    unsigned m_ClearFlags;
    ColorRGBAf m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    float m_NearClip;
    float m_FarClip;
    float m_FieldOfView;
    bool m_Orthographic;
    float m_OrthographicSize;
    float m_Depth;
    BitField m_CullingMask;
    RenderingPath m_RenderingPath;
    RenderTextureReference m_TargetTexture;

    // Run-time state.
    std::vector<SceneSlot*> m_VisibleList;
    std::vector<CameraRenderable*> m_RenderLayers;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    float m_LayerCullDistances[kNumLayers];
    float m_Aspect;
    Quelt::Culler* m_Culler = nullptr;
    RenderLoop* m_RenderLoop = nullptr;
    ImageFilters* m_ImageFilters = nullptr; // owned
    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    mutable bool m_DirtyWorldToCameraMatrix = true;
    mutable bool m_DirtyProjectionMatrix = true;
    mutable bool m_DirtyWorldToClipMatrix = true;
    bool m_ImplicitWorldToCameraMatrix = true;
    bool m_ImplicitProjectionMatrix = true;
    bool m_ImplicitAspect = true;
    int m_CurrentTargetTextureID = 0;
    int m_CurrentTargetFace = 0;
    PPtr<Object> m_ReplacementShader;
    std::string m_ReplacementTag;
    int m_DepthTextureMode = 0;
};

// Clears the rectangle (pixels, rounded and flipped for the device) under a scissor: kDontClear nothing,
// kDepthOnly depth and stencil, kSkybox depth and stencil when hasSkybox else everything, any other
// mode colour, depth and stencil. Nothing without a device.
void ClearFramebuffer(Camera::ClearMode mode, const Rectf& rect, const ColorRGBAf& color, bool hasSkybox,
                      float depth, int stencil);

// Converts clear flags of old data (values outside 1-4) as AwakeFromLoad does; `skyboxApplies` is
// whether an enabled Skybox component and a render-settings skybox exist and the camera is
// perspective.
unsigned ConvertOldClearFlags(unsigned flags, bool skyboxApplies);

template <class TransferFunction> void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersion(transfer, 2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags", kSimpleFieldFlag);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", kSimpleFieldFlag);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect", 0);
    transfer.Transfer(m_NearClip, "near clip plane", 0);
    transfer.Transfer(m_FarClip, "far clip plane", 0);
    transfer.Transfer(m_FieldOfView, "field of view", kSimpleFieldFlag);
    transfer.Transfer(m_Orthographic, "orthographic", 0);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size", 0);
    transfer.Transfer(m_Depth, "m_Depth", 0);
    transfer.Transfer(m_CullingMask, "m_CullingMask", 0);
    transfer.Transfer(m_RenderingPath, "m_RenderingPath", 0);
    transfer.Transfer(m_TargetTexture, "m_TargetTexture", 0);
}
