/*
 * Gathers the scene slots visible to a camera and notifies the renderers that asked to hear before
 * they are drawn. Cull passes planes, distances and a callback to the scene; MarkVisibleFunc fills
 * the caller's list and a temporary notification list, and messages go out once the scene has
 * finished. Live cullers sit in a shared set, which lets FlushAll empty their lists before the
 * scene releases the slots those lists point to. A counter shared by all cullers marks periods
 * when flushing is reported as an error.
 */
#include "Runtime/Camera/Culler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GameCode/DestroyHold.h"
#include "Runtime/Utilities/LogAssert.h"
#include <optional>
#include <set>

namespace Quelt
{
namespace
{
const char* const kCullerSource = "Runtime/Camera/Culler";

std::set<Culler*>& Cullers()
{
    // Allocated on first use and never deleted, so a culler destroyed during program shutdown can
    // still remove itself from the set.
    static std::set<Culler*>* s_Cullers = new std::set<Culler*>;
    return *s_Cullers;
}

void AdjustBusyCount(int delta)
{
    gDebugLocked += delta;
}
} // namespace

Culler::Culler()
{
    Cullers().insert(this);
}

Culler::~Culler()
{
    Flush();
    ClearIntermediateRendererList(m_IntermediateRenderers, 0);
    Cullers().erase(this);
}

void Culler::SetLocked(bool locked)
{
    // Calls must be paired, since this counts rather than sets a flag: two locks need two unlocks
    // before the counter returns to its earlier value.
    AdjustBusyCount(locked ? 1 : -1);
}

void Culler::Cull(const Vector3f& position, const Matrix4x4f& worldToClip, unsigned long cullingMask,
                  const float* layerDistances, std::vector<IntermediateRenderer*>* intermediate,
                  std::vector<SceneSlot*>& visible, bool useOcclusion, int frame)
{
    AdjustBusyCount(1);
    // The flag stays set while messages are delivered, so a script that culls with this same
    // object ends up here. Going on would replace the list pointers and let the scene refill lists
    // still in use. The rejected call leaves its visible list untouched and takes back its own
    // count.
    if (m_IsCulling)
    {
        QUELT_LOG("Recursive culling with the same camera is not possible", kCullerSource, kLogModeError);
        AdjustBusyCount(-1);
        return;
    }
    std::vector<SceneSlot*> willRender;
    m_IsCulling = true;
    // This pointer is kept after Cull returns so that Flush can empty the caller's list. The
    // vector must therefore stay alive until another Cull replaces the pointer or the culler is
    // destroyed. Cull appends and does not clear earlier entries.
    m_VisibleList = &visible;
    m_WillRenderList = &willRender;

    Scene* scene = GetCullingScene();
    if (cullingMask != 0 && scene != nullptr)
    {
        Plane planes[6];
        ExtractProjectionPlanes(worldToClip, planes);
        // When given, layerDistances must hold 32 entries, one for each layer. This array and the
        // planes are locals passed by pointer, so they are valid only during the scene's Cull.
        float farDistances[32];
        for (int layer = 0; layer < 32; ++layer)
            farDistances[layer] =
                planes[5].distance + (layerDistances != nullptr ? layerDistances[layer] : 0.0f);
        CullParameters parameters;
        parameters.viewer = position;
        parameters.callback = &MarkVisibleFunc;
        parameters.userData = this;
        parameters.planes = planes;
        parameters.cullingMask = static_cast<UInt32>(cullingMask);
        parameters.layerFarDistances = farDistances;
        parameters.cameraIntermediate = intermediate;
        parameters.useOcclusion = useOcclusion;
        parameters.frame = frame;
        scene->Cull(parameters);
    }

    // Messages wait until the scene's cull is over, so these scripts do not run in the middle of
    // it. The loop relies on nothing being appended to willRender meanwhile, which the recursion
    // check ensures.
    for (SceneSlot* slot : willRender)
    {
        // A script may have removed the renderer since it was listed.
        if (slot->m_Node == nullptr)
            continue;
        // Delivered to the renderer's game object, where scripts receive it.
        Object* renderer = slot->m_Node->m_Renderer->GetRendererObject();
        if (renderer != nullptr && renderer->IsDerivedFrom(ClassID(Component)))
        {
            MessageData data;
            static_cast<Quelt::Component*>(renderer)->SendMessageAny(kOnWillRenderObject, data);
        }
    }
    // willRender is a local, so the pointer to it is cleared before it goes out of scope.
    m_WillRenderList = nullptr;
    m_IsCulling = false;
    AdjustBusyCount(-1);
}

void Culler::MarkVisibleFunc(void* userData, RendererNode& node, const Plane*, int frame, bool intermediate)
{
    Culler& culler = *static_cast<Culler*>(userData);
    // Intermediate renderers are listed only if they already have a slot; none is created here,
    // and they get no will-render message.
    if (intermediate)
    {
        if (node.m_Slot != nullptr)
            culler.m_VisibleList->push_back(node.m_Slot);
        return;
    }
    // "OnBecameVisible", sent when the slot is made, may destroy the renderer: that waits until it is
    // listed. A renderer that keeps its slot hears nothing and is not held (holding it read each
    // visible renderer's object once more every frame).
    std::optional<DestroyHold> hold;
    if (node.m_Slot == nullptr)
        hold.emplace(node.m_Renderer->GetRendererObject());
    CreateOrUpdateSceneSlot(node, frame);
    // The node can still lack a slot after the call above, and is then left out of both lists.
    if (node.m_Slot == nullptr)
        return;
    if (node.m_Slot->m_SendWillRender != 0)
        culler.m_WillRenderList->push_back(node.m_Slot);
    culler.m_VisibleList->push_back(node.m_Slot);
}

void Culler::Flush()
{
    // The error is only a report; the list is cleared either way. Clearing drops the pointers and
    // leaves the slots themselves alone.
    if (gDebugLocked != 0 && m_VisibleList != nullptr && !m_VisibleList->empty())
        QUELT_LOG(
            "Flushing Culler but we havent completed rendering. Are you setting material.shader inside of "
            "a Render call?",
            kCullerSource, kLogModeError);
    if (m_VisibleList != nullptr)
        m_VisibleList->clear();
}

void Culler::FlushAll()
{
    if (gDebugLocked != 0)
        QUELT_LOG(
            "Flushing Culler but we havent completed rendering. Are you setting material.shader inside of "
            "a Render call?",
            kCullerSource, kLogModeError);
    // The lists must be emptied before the slots are released, or they would keep pointers to
    // released slots.
    for (Culler* culler : Cullers())
        culler->Flush();
    if (Scene* scene = GetCullingScene())
        scene->ReleaseAllSlots();
}
} // namespace Quelt

Quelt::Culler& GetCameraCuller(Camera& camera)
{
    // A reference to the camera's own pointer, so the culler created on first use is stored there
    // and later calls return the same one.
    Quelt::Culler*& storage = camera.GetCullerStorage();
    if (storage == nullptr)
        storage = new Quelt::Culler;
    return *storage;
}

void DestroyCameraCuller(Camera& camera)
{
    Quelt::Culler*& storage = camera.GetCullerStorage();
    delete storage;
    // Resetting the pointer makes a repeated call harmless and lets GetCameraCuller create a fresh
    // culler later.
    storage = nullptr;
}
