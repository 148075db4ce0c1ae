// Runtime/Audio/AudioManager.h
// `AudioManager` (manager-context slot 3): the global audio settings and the one audio-kit system.
// It starts the kit when its settings are loaded (output, speaker mode, buffer sizes), builds the
// fixed tree of four channel groups every channel plays through, keeps the registries of sources,
// listeners and reverb zones and drives them from the frame loop, starts scheduled sources on an
// exact sample of the kit's DSP clock, pauses and resumes sources with the player, and restarts the
// kit with every clip, filter and reverb zone when the speaker mode changes.
//
//   m_MasterGroup (the kit's master group, volume m_CurrentVolume) -> the output
//     m_NoEffectsGroup   every source's "Dry Group"
//     m_EffectsGroup     the listener's filter units; every source's "Wet Group" with its filters
//   m_IgnoreVolumeGroup  (outside the master group, volume 1) channels that ignore the listener volume
//
// Registries are intrusive lists (constant-time, allocation-free moves); iteration runs oldest first.
// Start-up failures are logged as errors naming the failed step and the kit's error text (the speaker
// mode failure is a warning) and leave the system in place: later calls fail inside the kit and no
// sound is heard. Main thread only; the kit mixes on its own thread and `Update` holds the kit's DSP
// lock only while it reads the clock and arms the scheduled channels.
#pragma once
#include "Platform/Audio/AudioKit.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LinkedList.h"
#include <cstdint>

class AudioSource;
class AudioListener;
class AudioReverbZone;
class AudioClip;
namespace Quelt
{
class GameObject;
}

class WWW;

class AudioManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(AudioManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(AudioManager)

public:
    AudioManager(BaseAllocator* allocator, ObjectCreationMode mode);
    // CloseFMOD, releases the kit system and empties the registries.
    ~AudioManager() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    // Starts the kit when there is none yet (pause state 0), reloads on a changed speaker mode, then
    // applies the master volume and the 3-D settings.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // ---- start-up and shutdown ----
    bool InitFMOD();
    bool InitNormal();
    // Cleanup of every source, listener, reverb zone and clip; releases the groups; closes the kit.
    void CloseFMOD();
    // CloseFMOD, InitFMOD, then every clip reloaded, every listener's filters and every zone made again.
    void ReloadFMODSounds();
    void SetSpeakerMode(AudioKitSpeakerMode speakerMode);
    static int systemCallback(AudioKitSystem* system, int type, void* data1, void* data2);

    // ---- the frame loop ----
    void FixedUpdate();
    void Update();
    // 1: nothing more; 2: pauses every playing source and remembers it; 0: plays the remembered ones.
    void SetPause(int pauseState);
    int GetPauseState() const { return m_PauseState; }

    // ---- settings ----
    // Ignored without a kit system; unclamped otherwise.
    void SetVolume(float volume);
    float GetVolume() const { return m_CurrentVolume; }
    AudioKitSpeakerMode GetSpeakerMode() const { return m_DefaultSpeakerMode; }
    AudioKitSpeakerMode GetActiveSpeakerMode() const { return m_ActiveSpeakerMode; }
    AudioKitSpeakerMode GetDriverSpeakerMode() const { return m_DriverSpeakerMode; }
    float GetRolloffScale() const { return m_RolloffScale; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    float GetSpeedOfSound() const { return m_SpeedOfSound; }
    int GetDSPBufferSize() const { return m_DSPBufferSize; }
    // The kit's output rate; 0 while the kit is not running.
    int GetOutputSampleRate() const;

    // ---- listeners, sources, zones ----
    // Kit listener 0 gets position, velocity, forward, up (nothing without a kit system).
    void UpdateListener(const Vector3f& position, const Vector3f& velocity, const Vector3f& up,
                        const Vector3f& forward);
    // The newest registered listener, or null.
    AudioListener* GetAudioListener() const;
    // Fixed when the object or an ancestor has a Rigidbody, else dynamic.
    AudioVelocityUpdateMode GetAutomaticUpdateMode(Quelt::GameObject& gameObject) const;
    // Whether a listener or source of velocity update mode `mode` updates in `phase` (kVelocityUpdateFixed
    // from FixedUpdate, kVelocityUpdateDynamic from Update). An automatic mode (0) is first resolved from
    // the game object and stored; without a game object or an audio manager it stays automatic and never
    // updates.
    static bool IsVelocityUpdatePhase(AudioVelocityUpdateMode& mode, Quelt::GameObject* gameObject,
                                      AudioVelocityUpdateMode phase);
    void AddAudioSource(AudioSource* source);
    void RemoveAudioSource(AudioSource* source);
    void ScheduleSource(AudioSource* source, uint64_t delay);
    void AddAudioListener(AudioListener* listener);
    void RemoveAudioListener(AudioListener* listener);
    void AddAudioReverbZone(AudioReverbZone* zone);
    void RemoveAudioReverbZone(AudioReverbZone* zone);

    // ---- kit objects ----
    AudioKitSystem* GetFMODSystem() const { return m_FMODSystem; }
    // Whether InitFMOD completed since the last CloseFMOD.
    bool IsKitRunning() const { return m_KitRunning; }
    AudioKitChannelGroup* GetMasterGroup() const { return m_MasterGroup; }
    AudioKitChannelGroup* GetEffectsGroup() const { return m_EffectsGroup; }
    AudioKitChannelGroup* GetNoEffectsGroup() const { return m_NoEffectsGroup; }
    AudioKitChannelGroup* GetIgnoreVolumeGroup() const { return m_IgnoreVolumeGroup; }

    // Plays the sound on a free kit channel; null without a kit system or on failure.
    AudioKitChannel GetFreeFMODChannel(AudioKitSound* sound, bool paused);
    // Sound creation for clips (callable from the loading thread; the kit's creation is thread-safe).
    AudioKitSound* CreateFMODSound(const void* nameOrData, AudioKitCreateSoundInfo info, unsigned mode,
                                   bool useHardware);
    // A stream sound read from a download through the clip's file callbacks; null without a kit
    // system or on failure.
    AudioKitSound* CreateFMODSoundFromWWW(WWW* www, bool threeD, int type, int format, int frequency,
                                          int channels);
    // A user-fed stream of the movie clip's PCM (AudioClip::pcmread, at the clip's frequency and
    // channel count); null without a kit system or on failure.
    AudioKitSound* CreateFMODSoundFromMovie(AudioClip* clip, bool threeD);

    // The kit output InitNormal selects instead of probing the drivers: -1 (the default) probes;
    // kAudioKitOutputLoopback lets tests render the mix into memory. Read at the next InitFMOD.
    static void SetForcedOutput(int output);
    static int GetForcedOutput();

    // Registry sizes (for tests and the player's report).
    int GetSourceCount() const;
    int GetPausedSourceCount() const;
    int GetScheduledSourceCount() const;

    typedef ListNode<AudioSource> SourceNode;
    typedef ListNode<AudioListener> ListenerNode;
    typedef ListNode<AudioReverbZone> ReverbZoneNode;

private:
    friend class AudioSource;
    float m_Volume = 1.0f;
    float m_SpeedOfSound = 347.0f;
    float m_DopplerFactor = 1.0f;
    AudioKitSpeakerMode m_DefaultSpeakerMode = kAudioKitSpeakerStereo;
    float m_RolloffScale = 1.0f;
    int m_DSPBufferSize = 0;

    AudioKitSystem* m_FMODSystem = nullptr;
    bool m_KitRunning = false;
    float m_CurrentVolume = 1.0f;
    int m_PauseState = 0;
    List<SourceNode> m_Sources;
    List<SourceNode> m_PausedSources;
    List<ListenerNode> m_Listeners;
    List<SourceNode> m_ScheduledSources;
    List<ReverbZoneNode> m_ReverbZones;
    AudioKitChannelGroup* m_MasterGroup = nullptr;
    AudioKitChannelGroup* m_EffectsGroup = nullptr;
    AudioKitChannelGroup* m_NoEffectsGroup = nullptr;
    AudioKitChannelGroup* m_IgnoreVolumeGroup = nullptr;
    AudioKitSpeakerMode m_ActiveSpeakerMode = kAudioKitSpeakerStereo;
    AudioKitSpeakerMode m_DriverSpeakerMode = kAudioKitSpeakerStereo;
};

template <class TransferFunction> void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Volume, "m_Volume", kSimpleFieldFlag);
    transfer.Transfer(m_SpeedOfSound, "m_SpeedOfSound");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DSPBufferSize, "iOS DSP Buffer Size");
}
