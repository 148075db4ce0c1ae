// Runtime/Audio/AudioListener.h
// `AudioListener`: the component that hears. On its update step it gives the kit's one 3-D listener
// the position, velocity (from positions only, never from a rigid body) and orientation of its game
// object; its stored position is what the sources measure their distance from. The filter
// components on its game object act on every channel that plays through the manager's effects
// group. With several enabled listeners the one added last ends every pass as the kit's listener.
// No kit result is checked. Main thread only.
#pragma once
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LinkedList.h"

class Transform;

class AudioListener : public AudioBehaviour
{
    REGISTER_DERIVED_CLASS(AudioListener, AudioBehaviour)
    DECLARE_OBJECT_SERIALIZE(AudioListener)

public:
    AudioListener(BaseAllocator* allocator, ObjectCreationMode mode);
    ~AudioListener() override;
    // Registers the kDidAddComponent handler (ApplyFilters).
    static void InitializeClass();
    static void CleanupClass() {}

    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Moves the units of the game object's filters onto the manager's effects group.
    void ApplyFilters();
    void DoUpdate();
    // Releases the filters' units (the manager's kit shutdown).
    void Cleanup();
    Transform* GetCurrentTransform() const;

    const Vector3f& GetPosition() const { return m_LastPosition; }
    AudioVelocityUpdateMode GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(AudioVelocityUpdateMode mode) { m_VelocityUpdateMode = mode; }
    ListNode<AudioListener>& GetManagerNode() { return m_Node; }

private:
    Vector3f m_LastPosition = Vector3f(0.0f, 0.0f, 0.0f);
    AudioVelocityUpdateMode m_VelocityUpdateMode = kVelocityUpdateAuto;
    ListNode<AudioListener> m_Node;
};

template <class TransferFunction> void AudioListener::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
