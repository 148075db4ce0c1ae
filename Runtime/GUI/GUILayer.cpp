/*
 * Draws the GUI elements a camera sees and finds the one under a point. The elements sit in one
 * registry shared by all layers: PostRender brings it up to date, sorts a copy by depth and draws
 * what the camera's culling mask admits, while HitTest reads the registry as it stands and keeps
 * the greatest depth under the point. The camera code reaches PostRender through a hook that
 * InstallGUILayerHooks sets.
 */
#include "Runtime/GUI/GUILayer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Utilities/LinearAllocator.h"
#include <algorithm>
#include <limits>
#include <vector>

IMPLEMENT_CLASS(GUILayer)
IMPLEMENT_OBJECT_SERIALIZE(GUILayer)

GUILayer::ElementSet GUILayer::ms_GUIElements;

namespace
{
// Layer 2 ("Ignore Raycast") never takes part in hit tests.
constexpr UInt32 kIgnoreRaycastBit = 1u << 2;
} // namespace

void GUILayer::PostRender()
{
    Camera* camera = QueryComponent<Camera>();
    if (camera == nullptr)
        return;
    const UInt32 cullingMask = camera->GetCullingMask();
    ms_GUIElements.apply_delayed();

    // The frame allocator holds the sorted copy: a draw allocates nothing on the heap.
    std::vector<GUIElement*, global_linear_allocator<GUIElement*>> elements;
    elements.reserve(ms_GUIElements.get_set().size());
    for (const PPtr<GUIElement>& reference : ms_GUIElements.get_set())
    {
        // A reference that resolves to no object is left out here, because the depth comparison
        // dereferences every pointer it is given.
        if (GUIElement* element = reference)
            elements.push_back(element);
    }
    std::sort(elements.begin(), elements.end(), SortGUIByDepth);
    for (GUIElement* element : elements)
    {
        // The pointer is tested before GetGameObject is used, so an element without a game object
        // is skipped.
        if (element->GetGameObjectPtr() != nullptr &&
            (cullingMask & element->GetGameObject().GetLayerMask()) != 0)
            element->RenderGUIElement();
    }
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPoint)
{
    Camera* camera = QueryComponent<Camera>();
    if (camera == nullptr)
        return nullptr;
    const Vector3f normalized = camera->ScreenToViewportPoint(Vector3f(screenPoint.x, screenPoint.y, 0.0f));
    if (!Rectf(0.0f, 0.0f, 1.0f, 1.0f).Contains(normalized.x, normalized.y))
        return nullptr;
    // Back to pixels in the viewport's own size: the elements measure their rectangles the same way,
    // so a camera that covers only part of the window hit-tests where it draws.
    const Rectf viewport = camera->GetScreenViewportRect();
    // In a viewport 400 pixels wide that starts at x = 400, screen x 500 normalizes to 0.25 and
    // becomes 100 here.
    const Vector2f point(normalized.x * viewport.width, normalized.y * viewport.height);
    const UInt32 layerMask = camera->GetCullingMask() & ~kIgnoreRaycastBit;

    GUIElement* result = nullptr;
    float bestDepth = -std::numeric_limits<float>::infinity();
    for (const PPtr<GUIElement>& reference : ms_GUIElements.get_set())
    {
        GUIElement* element = reference;
        if (element == nullptr || element->GetGameObjectPtr() == nullptr ||
            (layerMask & element->GetGameObject().GetLayerMask()) == 0)
            continue;
        if (element->HitTest(point, camera))
        {
            const float depth = element->GetDepth();
            // Strictly greater, so among equal depths the first in set order stays.
            if (depth > bestDepth)
            {
                bestDepth = depth;
                result = element;
            }
        }
    }
    return result;
}

void InstallGUILayerHooks()
{
    // Copies the current hooks first so that the others survive.
    CameraHooks hooks = GetCameraHooks();
    // The cast is unchecked: the caller must pass a GUILayer.
    hooks.guiLayerPostRender = [](Behaviour& layer, Camera&) { static_cast<GUILayer&>(layer).PostRender(); };
    SetCameraHooks(hooks);
}

int RegisterClass_GUIElement();
int RegisterClass_GUILayer();
int RegisterClass_GUITexture();
int RegisterClass_GUIText();

void RegisterGUILayerClasses()
{
    RegisterClass_GUIElement();
    RegisterClass_GUILayer();
    RegisterClass_GUITexture();
    RegisterClass_GUIText();
}
