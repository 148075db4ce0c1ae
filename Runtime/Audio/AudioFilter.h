// Runtime/Audio/AudioFilter.h
// The six filter components (low-pass, high-pass, echo, chorus, distortion, reverb) over the
// abstract `AudioFilter`. Each wraps one kit DSP unit and keeps the unit's parameters as serialized
// fields. A filter places its unit nowhere itself: the AudioSource on the same game object chains it
// onto the source's wet group, or the AudioListener there onto the manager's effects group.
//
// The unit is made on first request (GetDSP or AddToManager) in bypass when the filter is disabled;
// enabling clears the bypass and disabling sets it, without moving the unit out of its chain.
// `Update` hands every field to the unit's parameters (nothing without a unit); it runs on
// AddToManager, AwakeFromLoad, every property write and, for the low-pass filter, every 3-D update
// of a source on its game object that uses its curve. Property writes store unchanged values;
// CheckConsistency limits the fields to their ranges, and the kit clamps what it receives.
// Kit results are not checked. Main thread only.
#pragma once
#include "Platform/Audio/AudioKit.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/GameCode/Behaviour.h"

class AudioFilter : public Behaviour
{
    REGISTER_DERIVED_CLASS(AudioFilter, Behaviour)
    DECLARE_OBJECT_SERIALIZE(AudioFilter)

public:
    AudioFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    // Releases the unit.
    ~AudioFilter() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Hands the fields to the unit.
    void Update() override = 0;

    // The unit, made first when there is none; null when the kit could not make it.
    AudioKitDSP* GetDSP();
    void Init();
    // Releases the unit and forgets it; the next request makes a new one.
    void Cleanup();
    int GetDSPType() const { return m_DSPType; }

protected:
    // Sets one parameter when the unit exists.
    void SetParameter(int index, float value);

    int m_DSPType = 0;
    AudioKitDSP* m_DSP = nullptr;
};

class AudioLowPassFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioLowPassFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE(AudioLowPassFilter)

public:
    AudioLowPassFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    void CheckConsistency() override;
    void Update() override;

    float GetCutoffFrequency() const { return m_CutoffFrequency; }
    void SetCutoffFrequency(float value) { m_CutoffFrequency = value, Update(); }
    float GetLowpassResonanceQ() const { return m_LowpassResonanceQ; }
    void SetLowpassResonanceQ(float value) { m_LowpassResonanceQ = value, Update(); }
    // Read by the sources on the same game object: with more than one key it lowers the cutoff by
    // distance (Runtime/Audio/AudioSource.h).
    AnimationCurve& GetCustomLowpassLevelCurve() { return m_LowpassLevelCustomCurve; }

private:
    float m_CutoffFrequency = 5000.0f;
    float m_LowpassResonanceQ = 1.0f;
    AnimationCurve m_LowpassLevelCustomCurve;
};

class AudioHighPassFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioHighPassFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE(AudioHighPassFilter)

public:
    AudioHighPassFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    void CheckConsistency() override;
    void Update() override;

    float GetCutoffFrequency() const { return m_CutoffFrequency; }
    void SetCutoffFrequency(float value) { m_CutoffFrequency = value, Update(); }
    float GetHighpassResonanceQ() const { return m_HighpassResonanceQ; }
    void SetHighpassResonanceQ(float value) { m_HighpassResonanceQ = value, Update(); }

private:
    float m_CutoffFrequency = 5000.0f;
    float m_HighpassResonanceQ = 1.0f;
};

class AudioEchoFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioEchoFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE(AudioEchoFilter)

public:
    AudioEchoFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    // The delay is compared as a signed number, so a stored 0xFFFFFFFF becomes 10.
    void CheckConsistency() override;
    void Update() override;

    UInt32 GetDelay() const { return m_Delay; }
    void SetDelay(UInt32 value) { m_Delay = value, Update(); }
    float GetDecayRatio() const { return m_DecayRatio; }
    void SetDecayRatio(float value) { m_DecayRatio = value, Update(); }
    float GetWetMix() const { return m_WetMix; }
    void SetWetMix(float value) { m_WetMix = value, Update(); }
    float GetDryMix() const { return m_DryMix; }
    void SetDryMix(float value) { m_DryMix = value, Update(); }

private:
    UInt32 m_Delay = 500;
    float m_DecayRatio = 0.5f;
    float m_WetMix = 1.0f;
    float m_DryMix = 1.0f;
};

class AudioChorusFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioChorusFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE(AudioChorusFilter)

public:
    // Parameter order of the unit.
    enum
    {
        kDryMix,
        kWetMix1,
        kWetMix2,
        kWetMix3,
        kDelay,
        kRate,
        kDepth,
        kFeedback,
        kParameterCount
    };
    AudioChorusFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    void CheckConsistency() override;
    void Update() override;

    float Get(int parameter) const { return m_Values[parameter]; }
    void Set(int parameter, float value) { m_Values[parameter] = value, Update(); }

private:
    float m_Values[kParameterCount] = {0.5f, 0.5f, 0.5f, 0.5f, 40.0f, 0.8f, 0.03f, 0.0f};
};

class AudioDistortionFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioDistortionFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE(AudioDistortionFilter)

public:
    AudioDistortionFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    void CheckConsistency() override;
    void Update() override;

    float GetDistortionLevel() const { return m_DistortionLevel; }
    void SetDistortionLevel(float value) { m_DistortionLevel = value, Update(); }

private:
    float m_DistortionLevel = 0.5f;
};

class AudioReverbFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioReverbFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE(AudioReverbFilter)

public:
    // The unit's parameters, in order; the fields are held in this order.
    enum
    {
        kDryLevel,
        kRoom,
        kRoomHF,
        kRoomRolloff,
        kDecayTime,
        kDecayHFRatio,
        kReflectionsLevel,
        kReflectionsDelay,
        kReverbLevel,
        kReverbDelay,
        kDiffusion,
        kDensity,
        kHFReference,
        kRoomLF,
        kLFReference,
        kParameterCount
    };
    AudioReverbFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    void CheckConsistency() override;
    // ChangeProperties, then parameters 0..14.
    void Update() override;

    int GetReverbPreset() const { return m_ReverbPreset; }
    void SetReverbPreset(int preset);
    // Copies preset 0..26's values into 13 fields; the user setting (any other value) changes nothing.
    void ChangeProperties();

    float Get(int parameter) const { return m_Values[parameter]; }
    void Set(int parameter, float value) { m_Values[parameter] = value, Update(); }

private:
    float m_Values[kParameterCount] = {0.0f, 0.0f,  0.0f,   10.0f,  1.0f,    0.5f, -10000.0f, 0.0f,
                                       0.0f, 0.04f, 100.0f, 100.0f, 5000.0f, 0.0f, 250.0f};
    SInt32 m_ReverbPreset = 27;
};

template <class TransferFunction> void AudioFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template <class TransferFunction> void AudioLowPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_LowpassResonanceQ, "m_LowpassResonanceQ");
    transfer.Transfer(m_LowpassLevelCustomCurve, "lowpassLevelCustomCurve");
}

template <class TransferFunction> void AudioHighPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_HighpassResonanceQ, "m_HighpassResonanceQ");
}

template <class TransferFunction> void AudioEchoFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_DecayRatio, "m_DecayRatio");
    transfer.Transfer(m_WetMix, "m_WetMix");
    transfer.Transfer(m_DryMix, "m_DryMix");
}

template <class TransferFunction> void AudioChorusFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Values[kDryMix], "m_DryMix");
    transfer.Transfer(m_Values[kWetMix1], "m_WetMix1");
    transfer.Transfer(m_Values[kWetMix2], "m_WetMix2");
    transfer.Transfer(m_Values[kWetMix3], "m_WetMix3");
    transfer.Transfer(m_Values[kDelay], "m_Delay");
    transfer.Transfer(m_Values[kRate], "m_Rate");
    transfer.Transfer(m_Values[kDepth], "m_Depth");
    transfer.Transfer(m_Values[kFeedback], "m_FeedBack");
}

template <class TransferFunction> void AudioDistortionFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DistortionLevel, "m_DistortionLevel");
}

template <class TransferFunction> void AudioReverbFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Values[kDryLevel], "m_DryLevel");
    transfer.Transfer(m_Values[kRoom], "m_Room");
    transfer.Transfer(m_Values[kRoomHF], "m_RoomHF");
    transfer.Transfer(m_Values[kRoomRolloff], "m_RoomRolloff");
    transfer.Transfer(m_Values[kDecayTime], "m_DecayTime");
    transfer.Transfer(m_Values[kDecayHFRatio], "m_DecayHFRatio");
    transfer.Transfer(m_Values[kReflectionsLevel], "m_ReflectionsLevel");
    transfer.Transfer(m_Values[kReverbLevel], "m_ReverbLevel");
    transfer.Transfer(m_Values[kReverbDelay], "m_ReverbDelay");
    transfer.Transfer(m_Values[kDiffusion], "m_Diffusion");
    transfer.Transfer(m_Values[kDensity], "m_Density");
    transfer.Transfer(m_Values[kHFReference], "m_HFReference");
    transfer.Transfer(m_Values[kRoomLF], "m_RoomLF");
    transfer.Transfer(m_Values[kLFReference], "m_LFReference");
    transfer.Transfer(m_Values[kReflectionsDelay], "m_ReflectionsDelay");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
}
