/*
 * Keeps a reverb zone's settings and mirrors them into a kit reverb unit that follows the zone's
 * Transform. A preset number either selects a built-in record, which is copied into the fields, or
 * leaves the fields themselves as the source. Adding the zone to the manager creates or
 * reactivates the unit, and removing it only deactivates the unit. Cleanup releases it, after
 * which Init can make a new one. The fields stay usable while there is no unit.
 */
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/ReverbPresets.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include <algorithm>

IMPLEMENT_CLASS(AudioReverbZone)
IMPLEMENT_OBJECT_SERIALIZE(AudioReverbZone)

namespace
{
AudioKitVector WorldPosition(const Quelt::Component& component)
{
    AudioKitVector out;
    if (const Transform* transform = component.QueryComponent<Transform>())
    {
        const Vector3f p = transform->GetPosition();
        out.x = p.x, out.y = p.y, out.z = p.z;
    }
    return out;
}
} // namespace

AudioReverbZone::AudioReverbZone(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_Node(this)
{
    ChangeProperties();
}

AudioReverbZone::~AudioReverbZone()
{
    Cleanup();
    // Unlinks the node directly, so no list keeps a pointer to the destroyed zone even when there
    // is no manager.
    m_Node.RemoveFromList();
}

AudioKitReverbProperties AudioReverbZone::GetReverbProperty(int preset) const
{
    // A number that is not a built-in preset means custom: the record starts as preset 0, so
    // members not set below still hold defined values, and the zone's fields replace the rest.
    if (IsReverbPreset(preset))
        return ::GetReverbPreset(preset);
    AudioKitReverbProperties record = ::GetReverbPreset(0);
    record.room = m_Room;
    record.roomHF = m_RoomHF;
    record.roomLF = m_RoomLF;
    record.decayTime = m_DecayTime;
    record.decayHFRatio = m_DecayHFRatio;
    record.reflections = m_Reflections;
    record.reflectionsDelay = m_ReflectionsDelay;
    record.reverb = m_Reverb;
    record.reverbDelay = m_ReverbDelay;
    record.hfReference = m_HFReference;
    record.lfReference = m_LFReference;
    record.roomRolloffFactor = m_RoomRolloffFactor;
    record.diffusion = m_Diffusion;
    record.density = m_Density;
    return record;
}

// Copies the chosen preset into the fields. For a custom preset the record was built from these
// same fields, so they keep their values; switching from a built-in preset to custom therefore
// starts from the built-in one's numbers.
void AudioReverbZone::ChangeProperties()
{
    const AudioKitReverbProperties record = GetReverbProperty(m_ReverbPreset);
    m_Room = record.room;
    m_RoomHF = record.roomHF;
    m_RoomLF = record.roomLF;
    m_DecayTime = record.decayTime;
    m_DecayHFRatio = record.decayHFRatio;
    m_Reflections = record.reflections;
    m_ReflectionsDelay = record.reflectionsDelay;
    m_Reverb = record.reverb;
    m_ReverbDelay = record.reverbDelay;
    m_HFReference = record.hfReference;
    m_LFReference = record.lfReference;
    m_RoomRolloffFactor = record.roomRolloffFactor;
    m_Diffusion = record.diffusion;
    m_Density = record.density;
}

void AudioReverbZone::SetFMODValues()
{
    if (m_Reverb3D == nullptr)
        return;
    const AudioKitVector position = WorldPosition(*this);
    m_Reverb3D->Set3DAttributes(&position, m_MinDistance, m_MaxDistance);
    const AudioKitReverbProperties record = GetReverbProperty(m_ReverbPreset);
    m_Reverb3D->SetProperties(&record);
}

void AudioReverbZone::VerifyValues()
{
    // The minimum is settled first because it is the floor for the maximum: distances of 10 and 4
    // become 10 and 10, and -5 and -2 become 0 and 0.
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance);
    m_Room = std::clamp<SInt32>(m_Room, -10000, 0);
    m_RoomHF = std::clamp<SInt32>(m_RoomHF, -10000, 0);
    m_RoomLF = std::clamp<SInt32>(m_RoomLF, -10000, 0);
    m_DecayTime = std::clamp(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = std::clamp(m_DecayHFRatio, 0.1f, 2.0f);
    m_Reflections = std::clamp<SInt32>(m_Reflections, -10000, 1000);
    m_ReflectionsDelay = std::clamp(m_ReflectionsDelay, 0.0f, 0.3f);
    m_Reverb = std::clamp<SInt32>(m_Reverb, -10000, 2000);
    m_ReverbDelay = std::clamp(m_ReverbDelay, 0.0f, 0.1f);
    m_HFReference = std::clamp(m_HFReference, 1000.0f, 20000.0f);
    m_LFReference = std::clamp(m_LFReference, 20.0f, 1000.0f);
    m_RoomRolloffFactor = std::clamp(m_RoomRolloffFactor, 0.0f, 10.0f);
    m_Diffusion = std::clamp(m_Diffusion, 0.0f, 100.0f);
    m_Density = std::clamp(m_Density, 0.0f, 100.0f);
}

void AudioReverbZone::SetReverbPreset(int preset)
{
    if (preset == m_ReverbPreset)
        return;
    m_ReverbPreset = preset;
    ChangeProperties();
    SetFMODValues();
}

void AudioReverbZone::Init()
{
    if (m_Reverb3D == nullptr)
    {
        AudioManager* manager = GetAudioManager();
        AudioKitSystem* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
        if (system == nullptr)
            return;
        // The unit is stored only on success, so after a failure m_Reverb3D stays null and the
        // next Init tries again.
        AudioKitReverb* reverb = nullptr;
        const int result = system->CreateReverb(&reverb);
        if (result != kAudioKitOK)
        {
            QUELT_LOG(AudioKitErrorString(result), "Runtime/Audio/AudioReverbZone", kLogModeError);
            return;
        }
        m_Reverb3D = reverb;
    }
    // Also reached with an existing unit, which RemoveFromManager had switched off; its values are
    // sent again because the zone may have changed meanwhile.
    m_Reverb3D->SetActive(true);
    SetFMODValues();
}

void AudioReverbZone::Cleanup()
{
    if (m_Reverb3D != nullptr)
        m_Reverb3D->Release();
    // Clearing the pointer makes a second Cleanup harmless and lets Init create a new unit.
    m_Reverb3D = nullptr;
}

void AudioReverbZone::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // With a built-in preset this overwrites the loaded field values by the preset's.
    ChangeProperties();
    SetFMODValues();
}

// Sends only position and distances; the reverb properties go out through SetFMODValues.
void AudioReverbZone::Update()
{
    if (m_Reverb3D == nullptr)
        return;
    const AudioKitVector position = WorldPosition(*this);
    m_Reverb3D->Set3DAttributes(&position, m_MinDistance, m_MaxDistance);
}

void AudioReverbZone::AddToManager()
{
    Init();
    // The zone is registered even if Init could not create a unit.
    if (AudioManager* manager = GetAudioManager())
        manager->AddAudioReverbZone(this);
}

void AudioReverbZone::RemoveFromManager()
{
    if (m_Reverb3D != nullptr)
        m_Reverb3D->SetActive(false);
    if (AudioManager* manager = GetAudioManager())
        manager->RemoveAudioReverbZone(this);
}
