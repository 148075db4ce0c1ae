// Runtime/Audio/AudioSource.h
// `AudioSource`: the component that makes sound. It plays one AudioClip on a main channel and, beside
// it, any number of overlapping one-shot channels, each playing a clip once. Every channel is placed
// in 3-D at the game object. The source owns a "Dry Group" (under the manager's no-effects group) and
// a "Wet Group" (under the effects group, with the filters of its game object chained on); its
// channels play through the ignore-volume group, the dry group (bypass effects) or the wet group.
//
// Main channel: idle -> (Play) scheduled (made paused, started by the manager's next Update, on the
// DSP clock plus the delay) -> playing -> paused (Pause; Play resumes at once) / finished (the kit
// ended it; the next update forgets it). Stop, RemoveFromManager, Deactivate and Cleanup lead to idle.
// `IsPlaying` is true from Play until the channel ends, also while a delayed start waits.
//
// Every fixed step or frame (the velocity update mode decides) the source hands the kit position,
// velocity and cone orientation and, with a listener, the pan level, spread and low-pass cutoff that
// its curves give for the distance. `rolloffCallback` (installed by the manager) turns a channel's
// distance into a gain by logarithmic, linear or custom-curve rolloff; it only reads and returns the
// raw value (the kit clamps what it applies). Channel user data: the main channel carries the source,
// a one-shot the address of its OneShot record with bit 0 set.
//
// A one-shot names its clip by instance ID: a clip destroyed or unloaded while its one-shots play
// stops their channels (its sounds go), and the source no longer reads it; the next update drops them.
//
// Kit results of the group and filter calls are logged with the kit's error text; others are
// ignored but for the invalid-handle answer of the playing and paused queries, which marks an ended
// channel. Main thread only.
#pragma once
#include "Platform/Audio/AudioKit.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LinkedList.h"
#include <cstdint>
#include <vector>

class AudioClip;
class Transform;

// The distance curves of a source, in memory order pan level, spread, rolloff.
struct AudioParameters
{
    AnimationCurve panLevelCustomCurve;
    AnimationCurve spreadCustomCurve;
    AnimationCurve rolloffCustomCurve;
};

// The rigid body's linear velocity in world space; the player installs physics' answer (false: no
// velocity known).
typedef bool (*RigidbodyVelocityQuery)(Object& rigidbody, Vector3f& velocity);
void SetRigidbodyVelocityQuery(RigidbodyVelocityQuery query);

// Replaces the curve's keys by one key at time 0 with `value` and zero slopes.
void ReplaceOrAddSingleCurveValue(float value, AnimationCurve& curve);

class AudioSource : public AudioBehaviour
{
    REGISTER_DERIVED_CLASS(AudioSource, AudioBehaviour)
    DECLARE_OBJECT_SERIALIZE(AudioSource)

public:
    enum RolloffMode : int // int-based: a script may set any number
    {
        kRolloffLogarithmic = 0,
        kRolloffLinear = 1,
        kRolloffCustom = 2
    };

    struct OneShot
    {
        AudioKitChannel channel;
        PPtr<AudioClip> clip;
        float volumeScale = 0.0f;
        AudioSource* source = nullptr;

        // The clip while it is loaded; null once it was destroyed or unloaded (nothing is loaded).
        AudioClip* GetLoadedClip() const;
    };

    AudioSource(BaseAllocator* allocator, ObjectCreationMode mode);
    ~AudioSource() override;
    // Registers the kDidAddComponent handler (ApplyFilters).
    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(Quelt::DeactivateOperation operation) override;
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ---- playback ----
    // `delay` in output samples after the manager's next update.
    void Play(uint64_t delay = 0);
    void Pause();
    void Stop();
    void PlayOneShot(AudioClip& clip, float volumeScale);
    bool IsPlaying() const;
    bool IsPlayingScripting() const { return IsPlaying(); }
    AudioClip* GetAudioClip() const;
    void SetAudioClip(AudioClip* clip);
    float GetSecPosition() const;
    void SetSecPosition(float seconds);
    unsigned GetSamplePosition() const;
    void SetSamplePosition(unsigned position);
    // Forward to the main channel; without one the array is untouched (0 returned).
    int GetSpectrumData(float* values, int count, int channelOffset, int window) const;
    int GetOutputData(float* values, int count, int channelOffset) const;

    // ---- properties ----
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetPitch() const { return m_Pitch; }
    void SetPitch(float pitch);
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool loop);
    bool GetMute() const { return m_Mute; }
    void SetMute(bool mute);
    int GetPriority() const { return m_Priority; }
    void SetPriority(int priority);
    float GetDopplerLevel() const { return m_DopplerLevel; }
    void SetDopplerLevel(float level);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMinDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float distance);
    float GetPan() const { return m_Pan; }
    void SetPan(float pan);
    RolloffMode GetRolloffMode() const { return m_RolloffMode; }
    void SetRolloffMode(RolloffMode mode) { m_RolloffMode = mode; }
    AnimationCurve& GetCustomRolloffCurve() { return m_AudioParameters.rolloffCustomCurve; }
    AnimationCurve& GetCustomPanLevelCurve() { return m_AudioParameters.panLevelCustomCurve; }
    AnimationCurve& GetCustomSpreadCurve() { return m_AudioParameters.spreadCustomCurve; }
    float GetPanLevel() const;
    void SetPanLevel(float level);
    float GetSpread() const;
    void SetSpread(float degrees);
    bool GetBypassEffect() const { return m_BypassEffects; }
    void SetBypassEffect(bool bypass);
    bool GetIgnoreListenerVolume() const { return m_IgnoreListenerVolume; }
    void SetIgnoreListenerVolume(bool ignore);
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool playOnAwake) { m_PlayOnAwake = playOnAwake; }
    AudioVelocityUpdateMode GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(AudioVelocityUpdateMode mode) { m_VelocityUpdateMode = mode; }
    void SetInsideConeAngle(float angle);
    void SetOutsideConeAngle(float angle);
    void SetOutsideConeVolume(float volume);

    // ---- life cycle and updates ----
    void Cleanup();
    void ApplyFilters();
    void SetupGroups(AudioKitChannel* channel);
    void AssignProps();
    bool UpdateParameters(AudioKitChannel channel);
    void DoUpdate();
    static void PlayOnAwakeDelayed(Object* object, void* userData);
    static float rolloffCallback(AudioKitChannel channel, float distance);

    // For tests and the managed side.
    AudioKitChannel GetMainChannel() const { return m_Channel; }
    size_t GetOneShotCount() const { return m_OneShots.size(); }
    const std::vector<OneShot*>& GetOneShots() const { return m_OneShots; }
    AudioKitChannelGroup* GetDryGroup() const { return m_DryGroup; }
    AudioKitChannelGroup* GetWetGroup() const { return m_WetGroup; }
    bool IsPausedFlagSet() const { return m_Paused; }

private:
    friend class AudioManager;
    // The position, velocity and forward direction of one update.
    struct SourceState
    {
        Vector3f position, velocity, forward;
    };
    SourceState ComputeState() const;
    bool UpdateParameters(AudioKitChannel channel, const SourceState& state);
    void ForEachOneShotChannel(void (*apply)(OneShot&, AudioSource&));
    void ReleaseGroups();
    void SetConeSettings(float inside, float outside, float volume);

    PPtr<AudioClip> m_AudioClip;
    bool m_PlayOnAwake = true;
    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    bool m_Loop = false;
    bool m_Mute = false;
    SInt32 m_Priority = 128;
    float m_DopplerLevel = 1.0f;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 500.0f;
    float m_Pan = 0.0f;
    RolloffMode m_RolloffMode = kRolloffLogarithmic;
    bool m_BypassEffects = false;
    AudioParameters m_AudioParameters;

    float m_InsideConeAngle = 360.0f;
    float m_OutsideConeAngle = 360.0f;
    float m_OutsideConeVolume = 1.0f;
    AudioKitChannel m_Channel;
    std::vector<OneShot*> m_OneShots;
    AudioKitChannelGroup* m_DryGroup = nullptr;
    AudioKitChannelGroup* m_WetGroup = nullptr;
    bool m_IgnoreListenerVolume = false;
    AudioVelocityUpdateMode m_VelocityUpdateMode = kVelocityUpdateAuto;
    Vector3f m_LastPosition = Vector3f(0.0f, 0.0f, 0.0f);
    unsigned m_SamplePosition = 0;
    bool m_Paused = true;
    ListNode<AudioSource> m_Node;
    ListNode<AudioSource> m_ScheduleNode;
    uint64_t m_ScheduledDelay = 0;
};

template <class TransferFunction> void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersion(transfer, 2);
    transfer.Transfer(m_AudioClip, "m_audioClip", KeepReferenceFlag);
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", kSimpleFieldFlag);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan, "Pan2D");
    transfer.Transfer(m_RolloffMode, "rolloffMode");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_AudioParameters.rolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_AudioParameters.panLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_AudioParameters.spreadCustomCurve, "spreadCustomCurve");
}
