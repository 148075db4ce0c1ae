// Runtime/Camera/RenderManager.h
// The render manager (manager-context slot 6): knows every active camera and renders them
// once per frame, off-screen cameras (those with a target texture) first, then on-screen cameras,
// each list in ascending depth (cameras of equal depth in the order they were added).
//
// Cameras are listed by instance ID: an entry whose camera no longer exists is skipped wherever a
// list is walked. While either walk runs ("inside render"), AddCamera and RemoveCamera only queue
// the change; the queues are applied right after the walk, removals first, so a camera that was
// queued for removal and then for addition ends up listed.
//
// It also holds the window rectangle and the pixel viewport of the camera set up last, the camera
// renderables (objects such as projectors and halos drawn at a fixed render queue inside every
// camera's render loop) and the scripts that have an OnRenderObject method.
//
// RenderLayer (abstract) is the base of per-camera layers: while active and enabled it is
// registered with the Camera on its game object through its CameraRenderable side.
// Main thread only.
#pragma once
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Rect.h"
#include <list>
#include <map>

class Camera;

// An object drawn by the render loop at its render queue inside every camera render.
class Renderable
{
public:
    virtual ~Renderable() = default;
    virtual void RenderRenderable() = 0;
};

// A per-camera layer called around the camera's drawing.
class CameraRenderable
{
public:
    virtual ~CameraRenderable() = default;
    virtual void PreRender() = 0;
    virtual void PostRender() = 0;
};

class RenderManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(RenderManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(RenderManager)

public:
    typedef std::list<PPtr<Camera>> CameraContainer;
    typedef std::multimap<int, Renderable*> Renderables;
    typedef List<BehaviourListNode> OnRenderObjectList;

    RenderManager(BaseAllocator* allocator, ObjectCreationMode mode);
    // Empties the OnRenderObject list (unlinking its nodes), the renderables and the camera lists.
    ~RenderManager() override;

    // Fills the screen manager's window-rectangle hook with SetWindowRect.
    static void InitializeClass();
    static void CleanupClass();

    // Walks the off-screen cameras: each becomes the current camera; an enabled one is culled and,
    // when still enabled, rendered (Camera::kRenderFlagSetRenderTarget). The current viewport is restored
    // afterwards, then the queued list changes are applied.
    void RenderOffscreenCameras();
    // The same over the on-screen cameras, without restoring the current viewport.
    void RenderCameras();

    // Inside render: queues the addition (cancelling a queued removal). Otherwise takes the camera
    // out of every list and queue and inserts it in the off-screen list when its target texture
    // resolves to a render texture, else in the on-screen list, before the first camera of greater
    // depth.
    void AddCamera(Camera* camera);
    // Drops queued additions and removals of the camera; then inside render queues the removal,
    // otherwise takes it out of both lists. When it is the current camera, the first other on-screen
    // camera that exists becomes current (null when there is none).
    void RemoveCamera(Camera* camera);
    // Applies the queued removals, then the queued additions.
    void AddRemoveCamerasDelayed();
    bool IsInsideRender() const { return m_InsideRenderOrCull; }

    const CameraContainer& GetOnscreenCameras() const { return m_Cameras; }
    const CameraContainer& GetOffscreenCameras() const { return m_OffScreenCameras; }

    Camera* GetCurrentCameraPtr() const { return m_CurrentCamera; }
    Camera& GetCurrentCamera() const { return *m_CurrentCamera; }
    void SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera; }

    // Stores the window rectangle, then tells every on-screen camera that the window size changed.
    void SetWindowRect(const Rectf& rect);
    const Rectf& GetWindowRect() const { return m_WindowRect; }
    Rectf GetZeroBaseWindowRect() const { return Rectf(0.0f, 0.0f, m_WindowRect.width, m_WindowRect.height); }

    // The pixel viewport (x, y, width, height) of the camera set up last.
    const int* GetCurrentViewPort() const { return m_CurrentViewPort; }
    int* GetCurrentViewPortWriteable() { return m_CurrentViewPort; }

    // The same renderable may be added more than once; equal queues keep insertion order.
    void AddCameraRenderable(Renderable* renderable, int renderQueue);
    // Erases every entry of the renderable.
    void RemoveCameraRenderable(Renderable* renderable);
    bool HasCameraRenderable(const Renderable* renderable) const;
    const Renderables& GetRenderables() const { return m_Renderables; }

    // The scripting host links the node of every script behaviour whose class has OnRenderObject.
    OnRenderObjectList& GetOnRenderObjectList() { return m_OnRenderObjects; }
    // Calls each listed script's OnRenderObject (CameraHooks::invokeOnRenderObject); scripts may leave
    // or join the list meanwhile: one that leaves before its turn is not called, one that joins waits
    // for the next call.
    void InvokeOnRenderObjectCallbacks();

private:
    void RenderCameraList(CameraContainer& cameras);
    void RemoveFromQueuesAndLists(int instanceID, bool fromLists);

    Camera* m_CurrentCamera = nullptr;
    CameraContainer m_Cameras;
    CameraContainer m_OffScreenCameras;
    CameraContainer m_CamerasToAdd;
    CameraContainer m_CamerasToRemove;
    bool m_InsideRenderOrCull = false;
    Rectf m_WindowRect = Rectf(0.0f, 0.0f, 128.0f, 128.0f);
    int m_CurrentViewPort[4] = {0, 0, 128, 128};
    Renderables m_Renderables;
    OnRenderObjectList m_OnRenderObjects;
};

// The manager of slot 6 is reached with GetRenderManager() (ManagerContext.h; null while absent).

class RenderLayer : public Behaviour, public CameraRenderable
{
    REGISTER_DERIVED_CLASS(RenderLayer, Behaviour)
    DECLARE_OBJECT_SERIALIZE(RenderLayer)

public:
    RenderLayer(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}

    // Registers with the Camera of the game object; nothing when it has none.
    void AddToManager() override;
    void RemoveFromManager() override;
};

template <class TransferFunction> void RenderManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template <class TransferFunction> void RenderLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
