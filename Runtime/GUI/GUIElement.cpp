/*
 * Queues GUI elements into and out of the registry that all GUI layers share, and answers hit
 * tests from the screen rectangle and depth queries from the transform.
 */
#include "Runtime/GUI/GUIElement.h"
#include "Runtime/GUI/GUILayer.h"
#include "Runtime/Transform/Transform.h"

IMPLEMENT_ABSTRACT_CLASS(GUIElement)
IMPLEMENT_OBJECT_SERIALIZE(GUIElement)

void GUIElement::AddToManager()
{
    GUILayer::ms_GUIElements.add_delayed(PPtr<GUIElement>(this));
}

void GUIElement::RemoveFromManager()
{
    GUILayer::ms_GUIElements.remove_delayed(PPtr<GUIElement>(this));
}

bool GUIElement::HitTest(const Vector2f& point, const Camera* camera)
{
    return GetScreenRect(camera).Contains(point.x, point.y);
}

float GUIElement::GetDepth() const
{
    const Transform* transform = QueryComponent<Transform>();
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

bool SortGUIByDepth(const GUIElement* a, const GUIElement* b)
{
    // Strict, as std::sort requires: equal depths compare false both ways.
    return a->GetDepth() < b->GetDepth();
}
