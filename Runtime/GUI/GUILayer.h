// Runtime/GUI/GUILayer.h
// `GUILayer` (class 92): the camera component that draws every registered GUI element, back to front
// by depth, after its camera has rendered, and answers which element lies under a screen point.
//
// The registry of elements is one `delayed_set` for the whole process: adds and removes are queued in
// the order asked and applied only at the start of a layer draw, so an element enabled during a frame
// is hit-testable only after the next draw, and one disabled stays hit-testable until then.
// A camera draws an element when its culling mask has the element's game-object layer; hit tests
// never see elements on layer 2 ("Ignore Raycast").
// Main thread only.
#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GUI/GUIElement.h"
#include "Runtime/Utilities/MemoryPool.h"
#include <list>
#include <set>

// A set whose changes are queued and applied in order on request.
template <class T> class delayed_set
{
public:
    typedef std::set<T, std::less<T>, memory_pool<T>> set_type;

    void add_delayed(const T& value) { m_Pending.emplace_back(true, value); }
    void remove_delayed(const T& value) { m_Pending.emplace_back(false, value); }
    // In request order: an add inserts when absent, a remove erases when present; the queue empties.
    void apply_delayed()
    {
        for (const auto& [add, value] : m_Pending)
        {
            if (add)
                m_Set.insert(value);
            else
                m_Set.erase(value);
        }
        m_Pending.clear();
    }
    const set_type& get_set() const { return m_Set; }
    size_t pending_count() const { return m_Pending.size(); }
    void clear()
    {
        m_Set.clear();
        m_Pending.clear();
    }

private:
    set_type m_Set;
    std::list<std::pair<bool, T>, memory_pool<std::pair<bool, T>>> m_Pending;
};

class GUILayer : public RenderLayer
{
    REGISTER_DERIVED_CLASS(GUILayer, RenderLayer)
    DECLARE_OBJECT_SERIALIZE(GUILayer)
public:
    GUILayer(BaseAllocator* allocator, ObjectCreationMode mode) : RenderLayer(allocator, mode) {}

    // The layer is found through its camera, never registered.
    void AddToManager() override {}
    void RemoveFromManager() override {}
    void PreRender() override {}
    // Applies the queued registry changes, then draws the elements the camera's mask sees, ascending
    // depth. Nothing without a camera on the game object.
    void PostRender() override;
    // The element of greatest depth under the pixel point (ties: lowest instance ID), or null when
    // the point is outside the camera's viewport. Works on the registry as last applied.
    GUIElement* HitTest(const Vector2f& screenPoint);

    typedef delayed_set<PPtr<GUIElement>> ElementSet;
    static ElementSet ms_GUIElements;
};

// Fills CameraHooks::guiLayerPostRender (the player's start-up calls it).
void InstallGUILayerHooks();
// Registers GUIElement (133), GUILayer (92), GUITexture (131) and GUIText (132).
void RegisterGUILayerClasses();

template <class TransferFunction> void GUILayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
