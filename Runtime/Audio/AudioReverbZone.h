// Runtime/Audio/AudioReverbZone.h
// `AudioReverbZone`: a 3-D reverb of the kit placed at its game object. The listener inside the
// minimum distance hears it fully; it fades out towards the maximum distance. The zone holds a preset
// number (0..26, a record of ReverbPresets) or, for 27 and above, user properties of its own; while a
// preset is selected the kit receives the preset's record whatever the fields hold.
//
// Enabling makes and activates the kit reverb, disabling deactivates it (the reverb survives), the
// manager's kit shutdown releases it and its reload makes it again (Init). Only the reverb's creation
// is checked: a failure logs the kit's error text and the zone stays silent. Main thread only.
#pragma once
#include "Platform/Audio/AudioKit.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Utilities/LinkedList.h"

class AudioReverbZone : public Behaviour
{
    REGISTER_DERIVED_CLASS(AudioReverbZone, Behaviour)
    DECLARE_OBJECT_SERIALIZE(AudioReverbZone)

public:
    AudioReverbZone(BaseAllocator* allocator, ObjectCreationMode mode);
    // Cleanup; leaves the manager's list.
    ~AudioReverbZone() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override { VerifyValues(); }
    // Position and distances only, once a frame from the manager.
    void Update() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The kit record for a preset number; the user setting takes record 0 with the zone's 14 values.
    AudioKitReverbProperties GetReverbProperty(int preset) const;
    // Fields 4..17 from the current preset's record (nothing for the user setting).
    void ChangeProperties();
    void SetFMODValues();
    void VerifyValues();
    void Init();
    void Cleanup();

    float GetMinDistance() const { return m_MinDistance; }
    void SetMinDistance(float value) { m_MinDistance = value, Changed(); }
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float value) { m_MaxDistance = value, Changed(); }
    int GetReverbPreset() const { return m_ReverbPreset; }
    void SetReverbPreset(int preset);

    // The properties, each stored, verified and applied by its setter.
    int GetRoom() const { return m_Room; }
    void SetRoom(int value) { m_Room = value, Changed(); }
    int GetRoomHF() const { return m_RoomHF; }
    void SetRoomHF(int value) { m_RoomHF = value, Changed(); }
    int GetRoomLF() const { return m_RoomLF; }
    void SetRoomLF(int value) { m_RoomLF = value, Changed(); }
    float GetDecayTime() const { return m_DecayTime; }
    void SetDecayTime(float value) { m_DecayTime = value, Changed(); }
    float GetDecayHFRatio() const { return m_DecayHFRatio; }
    void SetDecayHFRatio(float value) { m_DecayHFRatio = value, Changed(); }
    int GetReflections() const { return m_Reflections; }
    void SetReflections(int value) { m_Reflections = value, Changed(); }
    float GetReflectionsDelay() const { return m_ReflectionsDelay; }
    void SetReflectionsDelay(float value) { m_ReflectionsDelay = value, Changed(); }
    int GetReverb() const { return m_Reverb; }
    void SetReverb(int value) { m_Reverb = value, Changed(); }
    float GetReverbDelay() const { return m_ReverbDelay; }
    void SetReverbDelay(float value) { m_ReverbDelay = value, Changed(); }
    float GetHFReference() const { return m_HFReference; }
    void SetHFReference(float value) { m_HFReference = value, Changed(); }
    float GetLFReference() const { return m_LFReference; }
    void SetLFReference(float value) { m_LFReference = value, Changed(); }
    float GetRoomRolloffFactor() const { return m_RoomRolloffFactor; }
    void SetRoomRolloffFactor(float value) { m_RoomRolloffFactor = value, Changed(); }
    float GetDiffusion() const { return m_Diffusion; }
    void SetDiffusion(float value) { m_Diffusion = value, Changed(); }
    float GetDensity() const { return m_Density; }
    void SetDensity(float value) { m_Density = value, Changed(); }

    AudioKitReverb* GetKitReverb() const { return m_Reverb3D; }
    ListNode<AudioReverbZone>& GetManagerNode() { return m_Node; }

private:
    void Changed()
    {
        VerifyValues();
        SetFMODValues();
    }

    float m_MinDistance = 10.0f;
    float m_MaxDistance = 15.0f;
    SInt32 m_ReverbPreset = 1;
    SInt32 m_Room = -1000;
    SInt32 m_RoomHF = -100;
    float m_DecayTime = 1.49f;
    float m_DecayHFRatio = 0.83f;
    SInt32 m_Reflections = -2602;
    float m_ReflectionsDelay = 0.007f;
    SInt32 m_Reverb = 200;
    float m_ReverbDelay = 0.011f;
    float m_HFReference = 5000.0f;
    float m_RoomRolloffFactor = 0.0f;
    float m_Diffusion = 100.0f;
    float m_Density = 100.0f;
    float m_LFReference = 250.0f;
    SInt32 m_RoomLF = 0;

    AudioKitReverb* m_Reverb3D = nullptr;
    ListNode<AudioReverbZone> m_Node;
};

template <class TransferFunction> void AudioReverbZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_Reflections, "m_Reflections");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_Reverb, "m_Reverb");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomRolloffFactor, "m_RoomRolloffFactor");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
}
