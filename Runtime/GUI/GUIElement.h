// Runtime/GUI/GUIElement.h
// `GUIElement` (class 133, abstract): the base of screen-space elements drawn by every camera's GUI
// layer. While active and enabled an element is queued for the layer registry (GUILayer.h); each
// element type draws itself and says where it lies on the screen.
// Main thread only.
#pragma once
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class Camera;

class GUIElement : public Behaviour
{
    REGISTER_DERIVED_CLASS(GUIElement, Behaviour)
    DECLARE_OBJECT_SERIALIZE(GUIElement)
public:
    GUIElement(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}

    // Queue an add or a remove in the layer registry; applied at the start of the next layer draw.
    void AddToManager() override;
    void RemoveFromManager() override;
    // Draws the element now, in the current camera's viewport.
    virtual void RenderGUIElement() = 0;
    // Pixels, y upward from the lower-left corner of the camera's viewport, or of the whole window
    // for a null camera.
    virtual Rectf GetScreenRect(const Camera* camera) = 0;

    // Whether the pixel point lies in GetScreenRect (far edges excluded).
    bool HitTest(const Vector2f& point, const Camera* camera);
    // The drawing depth: the z of the transform's local position; 0 without a transform.
    float GetDepth() const;
};

// Ascending depth.
bool SortGUIByDepth(const GUIElement* a, const GUIElement* b);

template <class TransferFunction> void GUIElement::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
