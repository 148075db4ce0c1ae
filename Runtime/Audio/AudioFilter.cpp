/*
 * Wraps six kinds of kit effect unit as components whose settings are plain fields. The base class
 * makes, bypasses and releases the unit, while a subclass picks the unit type in its constructor,
 * limits its fields in CheckConsistency and sends them by parameter index in Update. A field can
 * be written before a unit exists, because SetParameter then does nothing and a later Update sends
 * the stored value. Making a unit does not send the fields, so Init has to be followed by Update
 * before the unit sounds as configured.
 */
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/ReverbPresets.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include <algorithm>

IMPLEMENT_ABSTRACT_CLASS(AudioFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioFilter)
IMPLEMENT_CLASS(AudioLowPassFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioLowPassFilter)
IMPLEMENT_CLASS(AudioHighPassFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioHighPassFilter)
IMPLEMENT_CLASS(AudioEchoFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioEchoFilter)
IMPLEMENT_CLASS(AudioChorusFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioChorusFilter)
IMPLEMENT_CLASS(AudioDistortionFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioDistortionFilter)
IMPLEMENT_CLASS(AudioReverbFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioReverbFilter)

namespace
{
void Clamp(float& value, float low, float high)
{
    value = std::clamp(value, low, high);
}
} // namespace

// ---- AudioFilter -------------------------------------------------------------------------------------

AudioFilter::AudioFilter(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}

AudioFilter::~AudioFilter()
{
    // Cleanup is not virtual, so calling it from the destructor is well defined.
    Cleanup();
}

void AudioFilter::Init()
{
    // Makes repeated calls harmless: an existing unit keeps its place in its chain and its bypass
    // state.
    if (m_DSP != nullptr)
        return;
    AudioManager* manager = GetAudioManager();
    AudioKitSystem* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    // The system handle outlives a kit shutdown, so a non-null handle alone does not prove that
    // units can be made; the running flag has to be checked too.
    if (system == nullptr || !manager->IsKitRunning())
        return;
    // The unit goes into a local first, so m_DSP stays null when creation fails and the next
    // GetDSP tries again.
    AudioKitDSP* dsp = nullptr;
    if (system->CreateDSPByType(m_DSPType, &dsp) != kAudioKitOK)
        return;
    m_DSP = dsp;
    m_DSP->SetBypass(!GetEnabled());
}

AudioKitDSP* AudioFilter::GetDSP()
{
    Init();
    return m_DSP;
}

void AudioFilter::Cleanup()
{
    if (m_DSP != nullptr)
        m_DSP->Release();
    // Clearing the pointer lets Cleanup run twice, as it does in a kit shutdown that reaches a
    // filter through its listener and then directly.
    m_DSP = nullptr;
}

void AudioFilter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Sends freshly loaded values to a unit that already exists; without one this has no effect,
    // and AddToManager sends them later.
    Update();
}

void AudioFilter::AddToManager()
{
    Init();
    Update();
    // Done last, so the unit becomes audible only after its parameters are in. It is also needed
    // when Init returned early, since a unit made while the filter was disabled is still bypassed.
    if (m_DSP != nullptr)
        m_DSP->SetBypass(false);
}

void AudioFilter::RemoveFromManager()
{
    if (m_DSP != nullptr)
        m_DSP->SetBypass(true);
}

void AudioFilter::SetParameter(int index, float value)
{
    if (m_DSP != nullptr)
        m_DSP->SetParameter(index, value);
}

// ---- the five simple filters -------------------------------------------------------------------------

AudioLowPassFilter::AudioLowPassFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioFilter(allocator, mode)
{
    m_DSPType = kAudioKitDSPLowPass;
}

void AudioLowPassFilter::CheckConsistency()
{
    Clamp(m_CutoffFrequency, 10.0f, 22000.0f);
    Clamp(m_LowpassResonanceQ, 1.0f, 10.0f);
}

void AudioLowPassFilter::Update()
{
    SetParameter(0, m_CutoffFrequency);
    SetParameter(1, m_LowpassResonanceQ);
}

AudioHighPassFilter::AudioHighPassFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioFilter(allocator, mode)
{
    m_DSPType = kAudioKitDSPHighPass;
}

void AudioHighPassFilter::CheckConsistency()
{
    Clamp(m_CutoffFrequency, 10.0f, 22000.0f);
    Clamp(m_HighpassResonanceQ, 1.0f, 10.0f);
}

void AudioHighPassFilter::Update()
{
    SetParameter(0, m_CutoffFrequency);
    SetParameter(1, m_HighpassResonanceQ);
}

AudioEchoFilter::AudioEchoFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioFilter(allocator, mode)
{
    m_DSPType = kAudioKitDSPEcho;
}

void AudioEchoFilter::CheckConsistency()
{
    // The cast comes before the clamp because an unsigned comparison would turn 0xFFFFFFFF into
    // 5000 instead. Ordinary values work as expected: 0 becomes 10, 500 stays and 6000 becomes
    // 5000.
    const SInt32 delay = static_cast<SInt32>(m_Delay);
    m_Delay = static_cast<UInt32>(std::clamp<SInt32>(delay, 10, 5000));
    Clamp(m_DecayRatio, 0.0f, 1.0f);
    Clamp(m_WetMix, 0.0f, 1.0f);
    Clamp(m_DryMix, 0.0f, 1.0f);
}

void AudioEchoFilter::Update()
{
    // The unit's channel limit (parameter 2) keeps its default.
    SetParameter(0, static_cast<float>(m_Delay));
    SetParameter(1, m_DecayRatio);
    // The unit takes dry before wet, the reverse of the order in which the fields are declared.
    SetParameter(3, m_DryMix);
    SetParameter(4, m_WetMix);
}

AudioChorusFilter::AudioChorusFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioFilter(allocator, mode)
{
    m_DSPType = kAudioKitDSPChorus;
}

void AudioChorusFilter::CheckConsistency()
{
    // Relies on the four mix levels being adjacent in the enum, indexes 0 to 3.
    for (int i = kDryMix; i <= kWetMix3; ++i)
        Clamp(m_Values[i], 0.0f, 1.0f);
    Clamp(m_Values[kDelay], 0.1f, 100.0f);
    Clamp(m_Values[kRate], 0.0f, 20.0f);
    Clamp(m_Values[kDepth], 0.0f, 1.0f);
    Clamp(m_Values[kFeedback], 0.0f, 1.0f);
}

void AudioChorusFilter::Update()
{
    // The enum value doubles as the unit's parameter index, so reordering the enum would send
    // values to the wrong parameters.
    for (int i = 0; i < kParameterCount; ++i)
        SetParameter(i, m_Values[i]);
}

AudioDistortionFilter::AudioDistortionFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioFilter(allocator, mode)
{
    m_DSPType = kAudioKitDSPDistortion;
}

void AudioDistortionFilter::CheckConsistency()
{
    Clamp(m_DistortionLevel, 0.0f, 1.0f);
}

void AudioDistortionFilter::Update()
{
    SetParameter(0, m_DistortionLevel);
}

// ---- the reverb filter -------------------------------------------------------------------------------

AudioReverbFilter::AudioReverbFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioFilter(allocator, mode)
{
    m_DSPType = kAudioKitDSPSFXReverb;
}

void AudioReverbFilter::CheckConsistency()
{
    Clamp(m_Values[kDryLevel], -10000.0f, 0.0f);
    Clamp(m_Values[kRoom], -10000.0f, 0.0f);
    Clamp(m_Values[kRoomHF], -10000.0f, 0.0f);
    Clamp(m_Values[kRoomRolloff], 0.0f, 10.0f);
    Clamp(m_Values[kDecayTime], 0.1f, 20.0f);
    Clamp(m_Values[kDecayHFRatio], 0.1f, 2.0f);
    // Reflections and reverb may go above zero, up to 1000 and 2000, unlike the dry and room
    // levels, which stop at 0.
    Clamp(m_Values[kReflectionsLevel], -10000.0f, 1000.0f);
    Clamp(m_Values[kReverbLevel], -10000.0f, 2000.0f);
    Clamp(m_Values[kReverbDelay], 0.0f, 0.1f);
    Clamp(m_Values[kDiffusion], 0.0f, 100.0f);
    Clamp(m_Values[kDensity], 0.0f, 100.0f);
    Clamp(m_Values[kHFReference], 20.0f, 20000.0f);
    Clamp(m_Values[kRoomLF], -10000.0f, 0.0f);
    Clamp(m_Values[kLFReference], 20.0f, 1000.0f);
}

void AudioReverbFilter::ChangeProperties()
{
    if (!IsReverbPreset(m_ReverbPreset))
        return;
    // The leading :: is needed because the member GetReverbPreset, which takes no argument, hides
    // the free function of the same name. The dry level and the reflections delay are not taken
    // from the preset and keep their own values.
    const AudioKitReverbProperties& preset = ::GetReverbPreset(m_ReverbPreset);
    m_Values[kRoom] = static_cast<float>(preset.room);
    m_Values[kRoomHF] = static_cast<float>(preset.roomHF);
    m_Values[kRoomLF] = static_cast<float>(preset.roomLF);
    m_Values[kReflectionsLevel] = static_cast<float>(preset.reflections);
    m_Values[kReverbLevel] = static_cast<float>(preset.reverb);
    m_Values[kDecayTime] = preset.decayTime;
    m_Values[kDecayHFRatio] = preset.decayHFRatio;
    m_Values[kReverbDelay] = preset.reverbDelay;
    m_Values[kHFReference] = preset.hfReference;
    m_Values[kLFReference] = preset.lfReference;
    m_Values[kRoomRolloff] = preset.roomRolloffFactor;
    m_Values[kDiffusion] = preset.diffusion;
    m_Values[kDensity] = preset.density;
}

void AudioReverbFilter::Update()
{
    // Copying the preset first means that it wins over single writes: with preset 3 active,
    // Set(kRoom, x) stores x, but this call puts the preset's room value back before anything is
    // sent. Writes to preset fields last only with the user setting, 27.
    ChangeProperties();
    for (int i = 0; i < kParameterCount; ++i)
        SetParameter(i, m_Values[i]);
}

void AudioReverbFilter::SetReverbPreset(int preset)
{
    // Going from a preset back to 27 leaves that preset's values in the fields, so they become the
    // starting point for user edits.
    m_ReverbPreset = preset;
    ChangeProperties();
    Update();
}
