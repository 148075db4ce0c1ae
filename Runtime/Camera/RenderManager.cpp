/*
 * Keeps the cameras to be drawn in two lists ordered by depth, one for cameras with a target
 * texture and one for the rest, and culls and renders each enabled camera in turn. Scripts may add
 * or remove cameras during that walk, so such changes wait in two queues and are applied once the
 * walk is over. It also stores renderables by render queue and runs the callbacks of behaviours
 * that listen for object rendering. A render layer enters and leaves through the camera found
 * beside it.
 */
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/ScreenManager.h"
#include "Runtime/GameCode/DestroyHold.h"
#include <algorithm>

IMPLEMENT_CLASS_HAS_INIT(RenderManager)
IMPLEMENT_OBJECT_SERIALIZE(RenderManager)
IMPLEMENT_ABSTRACT_CLASS(RenderLayer)
IMPLEMENT_OBJECT_SERIALIZE(RenderLayer)

namespace
{
void SetRenderManagerWindowRect(const Rectf& window, const Rectf&)
{
    // The manager may not exist when the window changes; the call then does nothing.
    if (RenderManager* manager = GetRenderManager())
        manager->SetWindowRect(window);
}

void RemoveByID(RenderManager::CameraContainer& cameras, int instanceID)
{
    // Comparing IDs finds a camera's entry even when the camera itself no longer exists. All
    // matches go, not just the first.
    cameras.remove_if([instanceID](const PPtr<Camera>& camera)
                      { return camera.GetInstanceID() == instanceID; });
}
} // namespace

RenderManager::RenderManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode)
{
}

RenderManager::~RenderManager()
{
    m_OnRenderObjects.clear();
    // Renderables are held as plain pointers: clearing drops the entries and destroys no object.
    m_Renderables.clear();
    m_Cameras.clear();
    m_OffScreenCameras.clear();
    m_CamerasToAdd.clear();
    m_CamerasToRemove.clear();
}

void RenderManager::InitializeClass()
{
    ScreenManagerHooks hooks = GetScreenManagerHooks();
    hooks.setWindowRect = &SetRenderManagerWindowRect;
    SetScreenManagerHooks(hooks);
}

void RenderManager::CleanupClass()
{
    ScreenManagerHooks hooks = GetScreenManagerHooks();
    // Clears the entry only if it is still this function, so a hook installed by someone else
    // since then survives.
    if (hooks.setWindowRect == &SetRenderManagerWindowRect)
    {
        hooks.setWindowRect = nullptr;
        SetScreenManagerHooks(hooks);
    }
}

void RenderManager::RenderCameraList(CameraContainer& cameras)
{
    // The list cannot change during the walk: additions and removals are queued while inside render.
    for (const PPtr<Camera>& reference : cameras)
    {
        Camera* camera = reference;
        // Set before the test below, so a disabled or vanished entry also passes through here;
        // RemoveCamera may change it during the walk.
        m_CurrentCamera = camera;
        if (camera == nullptr || !camera->GetEnabled())
            continue;
        // Its scripts may destroy it; that waits until it has rendered.
        DestroyHold hold(*camera);
        camera->Cull();
        // A script's OnPreCull may have disabled the camera.
        if (camera->GetEnabled())
            camera->Render(Camera::kRenderFlagSetRenderTarget, nullptr, std::string());
    }
}

void RenderManager::RenderOffscreenCameras()
{
    m_InsideRenderOrCull = true;
    int savedViewport[4];
    // Rendering to textures may change the current viewport; the saved four values are put back so
    // that later code sees the one from before.
    std::copy(m_CurrentViewPort, m_CurrentViewPort + 4, savedViewport);
    RenderCameraList(m_OffScreenCameras);
    std::copy(savedViewport, savedViewport + 4, m_CurrentViewPort);
    // Must be cleared before the queues are applied: with the flag still set, AddCamera and
    // RemoveCamera would only queue the same requests again.
    m_InsideRenderOrCull = false;
    AddRemoveCamerasDelayed();
}

void RenderManager::RenderCameras()
{
    m_InsideRenderOrCull = true;
    RenderCameraList(m_Cameras);
    m_InsideRenderOrCull = false;
    AddRemoveCamerasDelayed();
}

void RenderManager::RemoveFromQueuesAndLists(int instanceID, bool fromLists)
{
    // The queues are cleaned in either case; the lists only on request, because erasing from them
    // during RenderCameraList could invalidate its iterator.
    RemoveByID(m_CamerasToAdd, instanceID);
    RemoveByID(m_CamerasToRemove, instanceID);
    if (fromLists)
    {
        RemoveByID(m_Cameras, instanceID);
        RemoveByID(m_OffScreenCameras, instanceID);
    }
}

void RenderManager::AddCamera(Camera* camera)
{
    if (camera == nullptr)
        return;
    const PPtr<Camera> reference(camera);
    if (m_InsideRenderOrCull)
    {
        // The latest request wins: a camera removed and then added in one render leaves only the
        // addition. Together with RemoveCamera this keeps an ID in at most one queue, and once
        // there.
        RemoveByID(m_CamerasToRemove, reference.GetInstanceID());
        RemoveByID(m_CamerasToAdd, reference.GetInstanceID());
        m_CamerasToAdd.push_back(reference);
        return;
    }

    // Taking the camera out first makes a repeated call a move, which picks up a changed depth or
    // target texture without listing it twice.
    RemoveFromQueuesAndLists(reference.GetInstanceID(), true);
    CameraContainer& cameras = camera->GetTargetTexture() != nullptr ? m_OffScreenCameras : m_Cameras;
    const float depth = camera->GetDepth();
    CameraContainer::iterator position = cameras.begin();
    for (; position != cameras.end(); ++position)
    {
        Camera* listed = *position;
        // The strict comparison puts a camera after those of equal depth: adding depth 0 to -1, 0,
        // 1 inserts it just before 1. Entries whose camera is gone are passed over.
        if (listed != nullptr && listed->GetDepth() > depth)
            break;
    }
    cameras.insert(position, reference);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    if (camera == nullptr)
        return;
    const int instanceID = camera->GetInstanceID();
    // Also cancels an addition still waiting. During a render the camera stays listed and its
    // removal is queued instead.
    RemoveFromQueuesAndLists(instanceID, !m_InsideRenderOrCull);
    if (m_InsideRenderOrCull)
        m_CamerasToRemove.push_back(PPtr<Camera>(camera));

    if (m_CurrentCamera == camera)
    {
        // While inside render the removed camera is still listed (and may be being destroyed): it
        // never becomes current again, nor does a listed camera that no longer exists.
        m_CurrentCamera = nullptr;
        // The replacement is the first existing camera of the on-screen list, thus the one in
        // front by depth order; cameras with a target texture are not considered.
        for (const PPtr<Camera>& reference : m_Cameras)
        {
            if (reference.GetInstanceID() == instanceID)
                continue;
            if (Camera* listed = reference)
            {
                m_CurrentCamera = listed;
                break;
            }
        }
    }
}

void RenderManager::AddRemoveCamerasDelayed()
{
    CameraContainer toRemove;
    // Swapped into a local list because RemoveCamera erases from the member queue, which would
    // break a walk over it. The additions below are swapped out for the same reason.
    toRemove.swap(m_CamerasToRemove);
    for (const PPtr<Camera>& reference : toRemove)
    {
        if (Camera* camera = reference)
            RemoveCamera(camera);
        else
            RemoveFromQueuesAndLists(reference.GetInstanceID(), true);
    }

    CameraContainer toAdd;
    toAdd.swap(m_CamerasToAdd);
    for (const PPtr<Camera>& reference : toAdd)
    {
        if (Camera* camera = reference)
            AddCamera(camera);
    }
}

void RenderManager::SetWindowRect(const Rectf& rect)
{
    m_WindowRect = rect;
    // Only cameras drawing to the window are told; those in the off-screen list are not.
    for (const PPtr<Camera>& reference : m_Cameras)
    {
        if (Camera* camera = reference)
            camera->WindowSizeHasChanged();
    }
}

void RenderManager::AddCameraRenderable(Renderable* renderable, int renderQueue)
{
    m_Renderables.insert(std::make_pair(renderQueue, renderable));
}

void RenderManager::RemoveCameraRenderable(Renderable* renderable)
{
    // The key is the queue, not the renderable, so the whole container is searched, and the walk
    // continues after a match because one renderable may be listed under several queues.
    for (Renderables::iterator it = m_Renderables.begin(); it != m_Renderables.end();)
    {
        if (it->second == renderable)
            it = m_Renderables.erase(it);
        else
            ++it;
    }
}

bool RenderManager::HasCameraRenderable(const Renderable* renderable) const
{
    // The pointer is compared and never followed.
    for (const auto& entry : m_Renderables)
        if (entry.second == renderable)
            return true;
    return false;
}

void RenderManager::InvokeOnRenderObjectCallbacks()
{
    if (m_OnRenderObjects.empty())
        return;
    // Removal-safe walk: the nodes wait in a private list and go back one by one before their call.
    OnRenderObjectList pending;
    pending.swap(m_OnRenderObjects);
    while (!pending.empty())
    {
        BehaviourListNode& node = pending.front();
        // Adding the node back also takes it out of the private list, which is what ends the loop.
        // As it is listed again before its call, a behaviour can remove itself during the
        // callback; one added meanwhile joins the member list and is first called next time.
        m_OnRenderObjects.push_back(node);
        if (node.GetData() != nullptr)
            CameraServices::InvokeOnRenderObject(*node.GetData());
    }
}

void RenderLayer::AddToManager()
{
    // Without a camera beside the layer nothing is registered.
    if (Camera* camera = QueryComponent<Camera>())
        camera->AddRenderable(this);
}

void RenderLayer::RemoveFromManager()
{
    if (Camera* camera = QueryComponent<Camera>())
        camera->RemoveRenderable(this);
}
