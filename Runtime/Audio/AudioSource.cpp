/*
 * Plays a clip on one main channel of the audio kit, plus overlapping one-shots, and keeps their
 * sound in step with the component's fields. Play and PlayOneShot create a channel, route it
 * through SetupGroups, push the fields with AssignProps and hand the source to the audio manager.
 * Several setters write to the live main channel and read back what the kit kept; without a
 * channel they just store the value. DoUpdate sends position and velocity, retires ended one-shots
 * and drops a dead main channel. Stop ends every channel and releases the groups, so the next play
 * builds them again.
 */
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Misc/AudioHooks.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include <algorithm>
#include <cstdint>

IMPLEMENT_CLASS_HAS_INIT(AudioSource)
IMPLEMENT_OBJECT_SERIALIZE(AudioSource)

namespace
{
constexpr const char* kSource = "Runtime/Audio/AudioSource";
// Null until SetRigidbodyVelocityQuery installs a query; ComputeState then derives velocity from
// the change in position.
RigidbodyVelocityQuery s_RigidbodyVelocity = nullptr;

// Logs a kit failure and returns, so callers carry on after an error and must test the handles
// they depend on themselves.
void CheckKit(int result)
{
    if (result != kAudioKitOK)
        QUELT_LOG(AudioKitErrorString(result), kSource, kLogModeError);
}

AudioKitVector ToKit(const Vector3f& v)
{
    AudioKitVector out;
    out.x = v.x, out.y = v.y, out.z = v.z;
    return out;
}

// A curve of one key gives that key's value; otherwise the curve at the distance clamped to its range.
float EvaluateByDistance(const AnimationCurve& curve, float distance)
{
    if (curve.GetKeyCount() == 1)
        return curve.GetKey(0).value;
    // An empty curve has no first or last key to clamp to, so it is evaluated before GetRange is
    // reached.
    if (curve.GetKeyCount() == 0)
        return curve.Evaluate(distance);
    const std::pair<float, float> range = curve.GetRange();
    return curve.Evaluate(std::clamp(distance, range.first, range.second));
}

// Reads a curve as a single setting. For a curve of several keys this is just the first key, not
// the value at the present distance, and an empty curve gives 0.
float FirstKeyValue(const AnimationCurve& curve)
{
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

// Ended one-shots' records, kept for the next ones (sources play them again and again), up to a
// bound; never destroyed, so the records stay reachable until the process ends. Main thread only.
constexpr size_t kKeptOneShots = 32;
std::vector<AudioSource::OneShot*>& FreeOneShots()
{
    static std::vector<AudioSource::OneShot*>* const s_FreeOneShots =
        new std::vector<AudioSource::OneShot*>();
    return *s_FreeOneShots;
}

AudioSource::OneShot* NewOneShot()
{
    std::vector<AudioSource::OneShot*>& kept = FreeOneShots();
    if (kept.empty())
        return new AudioSource::OneShot();
    // A reused record still holds the channel, clip and source of its last use, so it is
    // overwritten with a fresh one before it is handed out.
    AudioSource::OneShot* oneShot = kept.back();
    kept.pop_back();
    *oneShot = AudioSource::OneShot();
    return oneShot;
}

// Takes ownership of the record: it is kept for reuse or, once 32 are kept, deleted. The caller
// must drop its pointer either way.
void ReleaseOneShot(AudioSource::OneShot* oneShot)
{
    std::vector<AudioSource::OneShot*>& kept = FreeOneShots();
    if (kept.size() >= kKeptOneShots)
    {
        delete oneShot;
        return;
    }
    // The full bound is reserved at the first release, so later releases never reallocate the
    // list.
    if (kept.capacity() == 0)
        kept.reserve(kKeptOneShots);
    kept.push_back(oneShot);
}

// Room for a few one-shots at once from the start: a source's first one-shot comes in play.
constexpr size_t kOneShotsReserved = 4;
} // namespace

void SetRigidbodyVelocityQuery(RigidbodyVelocityQuery query)
{
    s_RigidbodyVelocity = query;
}

// Makes the curve a constant: all its keys are replaced by one at time 0. The keys are edited in
// place, so the cache has to be invalidated by hand or the curve could still evaluate from its old
// keys.
void ReplaceOrAddSingleCurveValue(float value, AnimationCurve& curve)
{
    curve.GetKeys().assign(1, AnimationCurve::Keyframe(0.0f, value));
    curve.InvalidateCache();
}

AudioSource::AudioSource(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioBehaviour(allocator, mode), m_Node(this), m_ScheduleNode(this)
{
    ReplaceOrAddSingleCurveValue(1.0f, m_AudioParameters.panLevelCustomCurve);
    ReplaceOrAddSingleCurveValue(0.0f, m_AudioParameters.spreadCustomCurve);
    m_OneShots.reserve(kOneShotsReserved);
    // There is no channel and no one-shot yet, so the setters only bring the fields into range.
    AssignProps();
}

AudioSource::~AudioSource()
{
    // Stop already releases the groups; the second ReleaseGroups finds null pointers and does
    // nothing.
    Stop();
    ReleaseGroups();
    m_Node.RemoveFromList();
    m_ScheduleNode.RemoveFromList();
}

void AudioSource::InitializeClass()
{
    // A filter added to the game object while the wet group exists is inserted at once; without a
    // wet group ApplyFilters returns, and SetupGroups applies the filters when it makes one.
    Quelt::GameObject::RegisterMessageHandler(ClassID(AudioSource), kDidAddComponent,
                                              &MessageCallbackVoid<AudioSource, &AudioSource::ApplyFilters>,
                                              0);
}

// ---- life cycle ---------------------------------------------------------------------------------------

void AudioSource::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    AssignProps();
    // Seeds the position that ComputeState measures movement from. Otherwise an object loaded at x
    // = 100 with a last position of 0 would, at a step of 0.02 s, appear to move at 5000 units per
    // second and give a loud doppler jump.
    if (IsActive() &&
        (mode & (kDidLoadFromDisk | kInstantiateOrCreateFromCodeAwakeFromLoad | kActivateAwakeFromLoad)))
        if (const Transform* transform = QueryComponent<Transform>())
            m_LastPosition = transform->GetPosition();
}

void AudioSource::CheckConsistency()
{
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    m_Pitch = std::clamp(m_Pitch, -3.0f, 3.0f);
    m_Priority = std::clamp<SInt32>(m_Priority, 0, 255);
    m_DopplerLevel = std::clamp(m_DopplerLevel, 0.0f, 5.0f);
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    // Must follow the minimum's own clamp, since it uses the result: a minimum of 10 with a
    // maximum of 5 ends as 10 and 10.
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance);
    // Curves of two or more keys are left as they are; a single key is clamped and moved to time
    // 0.
    AnimationCurve& panLevel = m_AudioParameters.panLevelCustomCurve;
    if (panLevel.GetKeyCount() == 0)
        ReplaceOrAddSingleCurveValue(1.0f, panLevel);
    else if (panLevel.GetKeyCount() == 1)
        ReplaceOrAddSingleCurveValue(std::clamp(panLevel.GetKey(0).value, 0.0f, 1.0f), panLevel);
    AnimationCurve& spread = m_AudioParameters.spreadCustomCurve;
    if (spread.GetKeyCount() == 0)
        ReplaceOrAddSingleCurveValue(1.0f, spread);
    else if (spread.GetKeyCount() == 1)
        ReplaceOrAddSingleCurveValue(std::clamp(spread.GetKey(0).value, 0.0f, 1.0f), spread);
}

// Writes the fields alone. A channel that is already playing keeps its settings until AssignProps
// or a setter runs.
void AudioSource::Reset()
{
    Super::Reset();
    m_Priority = 128;
    m_MaxDistance = 500.0f;
    m_Pitch = m_Volume = m_DopplerLevel = m_MinDistance = 1.0f;
    m_Pan = 0.0f;
    m_Loop = m_Mute = m_BypassEffects = false;
    m_RolloffMode = kRolloffLogarithmic;
    m_PlayOnAwake = true;
    m_InsideConeAngle = m_OutsideConeAngle = 360.0f;
    m_OutsideConeVolume = 1.0f;
    ReplaceOrAddSingleCurveValue(1.0f, m_AudioParameters.panLevelCustomCurve);
    ReplaceOrAddSingleCurveValue(0.0f, m_AudioParameters.spreadCustomCurve);
}

void AudioSource::AddToManager()
{
    // Without a delayed-call manager (a tool that hosts the engine) nothing plays on awake.
    if (m_PlayOnAwake && IsWorldPlaying() && GetDelayedCallManager() != nullptr)
        CallPlayOnAwakeDelayed(&AudioSource::PlayOnAwakeDelayed, this);
}

// Runs some time after AddToManager asked for it, so every condition is tested again: the source
// may since have been disabled, started by a script or had its play-on-awake flag cleared.
void AudioSource::PlayOnAwakeDelayed(Object* object, void*)
{
    AudioSource* source = static_cast<AudioSource*>(object);
    if (IsWorldPlaying() && !source->IsPlaying() && source->IsActive() && source->m_PlayOnAwake)
        source->Play(0);
}

void AudioSource::RemoveFromManager()
{
    Stop();
}

void AudioSource::Deactivate(Quelt::DeactivateOperation operation)
{
    // For a level load neither the base class nor Stop runs here, so the sounds are not cut by
    // this call.
    if (operation == Quelt::kDeactivateForLevelLoad)
        return;
    Super::Deactivate(operation);
    Stop();
}

// Clearing the pointers makes repeated calls harmless and tells SetupGroups to create new groups.
void AudioSource::ReleaseGroups()
{
    if (m_WetGroup != nullptr)
        m_WetGroup->Release();
    if (m_DryGroup != nullptr)
        m_DryGroup->Release();
    m_WetGroup = nullptr;
    m_DryGroup = nullptr;
}

void AudioSource::Cleanup()
{
    Stop();
    // The filters are separate components of the same game object, so they are found through its
    // component list; a source without a game object has none to clean up.
    if (GetGameObjectPtr() != nullptr)
    {
        Quelt::GameObject& gameObject = GetGameObject();
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            if (Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), ClassID(AudioFilter)))
                static_cast<AudioFilter&>(gameObject.GetComponentAtIndex(i)).Cleanup();
    }
    ReleaseGroups();
}

// ---- groups and filters -------------------------------------------------------------------------------

void AudioSource::SetupGroups(AudioKitChannel* channel)
{
    // The groups are made on first need and kept until ReleaseGroups, so later calls only route
    // the channel. Without a manager or kit system the channel stays in the group it has.
    AudioManager* manager = GetAudioManager();
    AudioKitSystem* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (system == nullptr)
        return;
    if (m_DryGroup == nullptr)
    {
        system->CreateChannelGroup("Dry Group", &m_DryGroup);
        // A missing parent or a group that could not be created is reported as an invalid handle
        // instead of being dereferenced.
        CheckKit(manager->GetNoEffectsGroup() != nullptr && m_DryGroup != nullptr
                     ? manager->GetNoEffectsGroup()->AddGroup(m_DryGroup)
                     : kAudioKitErrInvalidHandle);
    }
    if (m_WetGroup == nullptr)
    {
        CheckKit(system->CreateChannelGroup("Wet Group", &m_WetGroup));
        if (m_WetGroup != nullptr)
            CheckKit(manager->GetEffectsGroup() != nullptr ? manager->GetEffectsGroup()->AddGroup(m_WetGroup)
                                                           : kAudioKitErrInvalidHandle);
        // A new wet group has no effects in it yet, so the game object's filters are inserted
        // right away.
        ApplyFilters();
    }
    // An empty channel still gets the groups made; only the routing is skipped.
    if (channel == nullptr || !*channel)
        return;
    // Ignoring the listener volume wins over bypassing effects. Filters sit on the wet group, so a
    // channel sent to either of the other two groups does not pass through them.
    AudioKitChannelGroup* target = m_IgnoreListenerVolume ? manager->GetIgnoreVolumeGroup()
                                   : m_BypassEffects      ? m_DryGroup
                                                          : m_WetGroup;
    channel->SetChannelGroup(target);
}

void AudioSource::ApplyFilters()
{
    if (m_WetGroup == nullptr || GetGameObjectPtr() == nullptr)
        return;
    Quelt::GameObject& gameObject = GetGameObject();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), ClassID(AudioFilter)))
            continue;
        AudioKitDSP* dsp = static_cast<AudioFilter&>(gameObject.GetComponentAtIndex(i)).GetDSP();
        if (dsp == nullptr)
            continue;
        // Each effect is taken out before it is added, so the method can run again on the same
        // group without inserting a filter twice. The filters go in by component order.
        CheckKit(dsp->Remove());
        CheckKit(m_WetGroup->AddDSP(dsp));
    }
}

// ---- playback -----------------------------------------------------------------------------------------

namespace
{
// Checks the type before the cast, so an ID that resolves to nothing or to another class gives
// null; callers have to test for it.
AudioClip* AsAudioClip(Object* object)
{
    return object != nullptr && object->IsDerivedFrom(ClassID(AudioClip)) ? static_cast<AudioClip*>(object)
                                                                          : nullptr;
}
} // namespace

AudioClip* AudioSource::GetAudioClip() const
{
    return AsAudioClip(PPtrInstanceIDToObject(m_AudioClip.GetInstanceID()));
}

AudioClip* AudioSource::OneShot::GetLoadedClip() const
{
    return AsAudioClip(Object::IDToPointer(clip.GetInstanceID()));
}

void AudioSource::Play(uint64_t delay)
{
    // One-shots paused by Pause resume even if the source has no clip to play.
    for (OneShot* oneShot : m_OneShots)
        oneShot->channel.SetPaused(false);
    AudioClip* clip = GetAudioClip();
    if (clip == nullptr || !clip->ReadyToPlay())
        return;
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr)
        return;
    // A paused channel continues from where it stopped, after the fields are pushed again. A
    // channel that is not paused is restarted from a new one.
    if (m_Channel)
    {
        bool paused = false;
        if (m_Channel.GetPaused(&paused) == kAudioKitOK && paused)
        {
            AssignProps();
            m_Channel.SetPaused(false);
            manager->AddAudioSource(this);
            return;
        }
        // This ends the one-shots and releases the groups as well; SetupGroups below creates the
        // groups again.
        Stop();
    }
    m_Channel = clip->CreateChannel();
    // rolloffCallback finds the source through this pointer. Its low bit is clear, which marks a
    // main channel.
    if (m_Channel)
        m_Channel.SetUserData(this);
    SetupGroups(&m_Channel);
    if (!m_Channel)
        return;
    // Must come after m_Channel is set, because the setters it calls reach the channel through
    // that member.
    AssignProps();
    // The same state serves the parameters and the last position, so the next velocity is measured
    // from exactly what the channel was given.
    const SourceState state = ComputeState();
    if (UpdateParameters(m_Channel, state))
        m_LastPosition = state.position;
    // The position stored while there was no channel becomes the starting point.
    m_Channel.SetPosition(m_SamplePosition, kAudioKitTimePCM);
    manager->ScheduleSource(this, delay);
    m_Paused = false;
}

void AudioSource::Pause()
{
    // Set even without a channel. IsPlaying reads it to tell a pause made here from a channel the
    // kit holds paused for another reason.
    m_Paused = true;
    if (m_Channel)
        m_Channel.SetPaused(true);
    for (OneShot* oneShot : m_OneShots)
        oneShot->channel.SetPaused(true);
}

// Channels are stopped before their groups are released. The emptied m_Channel makes later setters
// store their values only, and the one-shot list is cleared because its records now belong to the
// free list or are deleted.
void AudioSource::Stop()
{
    if (m_Channel)
        m_Channel.Stop();
    m_Channel = AudioKitChannel();
    for (OneShot* oneShot : m_OneShots)
    {
        oneShot->channel.Stop();
        ReleaseOneShot(oneShot);
    }
    m_OneShots.clear();
    ReleaseGroups();
    if (AudioManager* manager = GetAudioManager())
        manager->RemoveAudioSource(this);
    else
    {
        // With no manager to do it, the source leaves both lists itself, so no list keeps a node
        // of a destroyed source.
        m_Node.RemoveFromList();
        m_ScheduleNode.RemoveFromList();
    }
}

void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    OneShot* oneShot = NewOneShot();
    AudioKitChannel channel = clip.CreateChannel();
    SetupGroups(&channel);
    if (!channel)
    {
        // No channel was made, so the unused record goes back and the source is left without a new
        // one-shot.
        ReleaseOneShot(oneShot);
        return;
    }
    oneShot->channel = channel;
    // The low bit marks a one-shot record, which rolloffCallback must tell from a source: a record
    // at 0x1000 is stored as 0x1001. The bit is free because records are aligned, and the record
    // is a heap object of its own, so its address holds while m_OneShots grows.
    channel.SetUserData(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(oneShot) | 1u));
    oneShot->clip = &clip;
    oneShot->volumeScale = volumeScale;
    oneShot->source = this;
    if (const Transform* transform = QueryComponent<Transform>())
    {
        const AudioKitVector position = ToKit(transform->GetPosition());
        channel.Set3DAttributes(&position, nullptr);
    }
    // The record has to be in the list before AssignProps, which reaches one-shots through it, and
    // the channel is unpaused only once its volume, pitch and distances are set.
    m_OneShots.push_back(oneShot);
    AssignProps();
    channel.SetPaused(false);
    if (AudioManager* manager = GetAudioManager())
        manager->AddAudioSource(this);
}

// Looks at the main channel only; one-shots do not count. Unless Pause was called, a valid channel
// counts as playing even while the kit reports it paused. A handle the kit rejects gives false.
bool AudioSource::IsPlaying() const
{
    if (!m_Channel)
        return false;
    bool paused = false;
    if (m_Channel.GetPaused(&paused) != kAudioKitOK)
        return false;
    if (!m_Paused)
        return true;
    bool playing = false;
    m_Channel.IsPlaying(&playing);
    return playing && !paused;
}

void AudioSource::SetAudioClip(AudioClip* clip)
{
    // Assigning the same clip again leaves the sound running. A different one stops the main
    // channel only; one-shots hold their own clip and play on.
    if ((clip != nullptr ? clip->GetInstanceID() : 0) == m_AudioClip.GetInstanceID())
        return;
    if (m_Channel)
        m_Channel.Stop();
    m_Channel = AudioKitChannel();
    m_AudioClip = clip;
}

float AudioSource::GetSecPosition() const
{
    if (m_Channel)
    {
        unsigned milliseconds = 0;
        m_Channel.GetPosition(&milliseconds, kAudioKitTimeMS);
        return static_cast<float>(milliseconds) / 1000.0f;
    }
    // Without a channel the stored start position is converted: 22050 samples at 44100 Hz give 0.5
    // seconds. The frequency test keeps the division from being by zero.
    const AudioClip* clip = GetAudioClip();
    if (clip == nullptr || clip->GetFrequency() == 0)
        return 0.0f;
    return static_cast<float>(m_SamplePosition) / static_cast<float>(clip->GetFrequency());
}

void AudioSource::SetSecPosition(float seconds)
{
    // A negative or NaN time becomes 0 and a huge one saturates, never a wrapped unsigned position.
    if (m_Channel)
    {
        m_Channel.SetPosition(AudioKitSecondsToMilliseconds(seconds), kAudioKitTimeMS);
        return;
    }
    // Seconds need the clip's frequency to become samples, so without a clip the start position
    // falls back to 0.
    const AudioClip* clip = GetAudioClip();
    m_SamplePosition = clip != nullptr ? AudioKitSecondsToSamples(seconds, clip->GetFrequency()) : 0;
}

unsigned AudioSource::GetSamplePosition() const
{
    if (!m_Channel)
        return m_SamplePosition;
    unsigned position = 0;
    // If the kit cannot tell, for example because the channel has ended, the stored start position
    // is returned.
    if (m_Channel.GetPosition(&position, kAudioKitTimePCM) != kAudioKitOK)
        return m_SamplePosition;
    return position;
}

void AudioSource::SetSamplePosition(unsigned position)
{
    if (m_Channel)
        m_Channel.SetPosition(position, kAudioKitTimePCM);
    else
        m_SamplePosition = position;
}

// Without a channel this reports success and leaves the buffer untouched, so callers should fill
// it beforehand. GetOutputData does the same.
int AudioSource::GetSpectrumData(float* values, int count, int channelOffset, int window) const
{
    if (!m_Channel)
        return kAudioKitOK;
    return m_Channel.GetSpectrum(values, count, channelOffset, window);
}

int AudioSource::GetOutputData(float* values, int count, int channelOffset) const
{
    if (!m_Channel)
        return kAudioKitOK;
    return m_Channel.GetWaveData(values, count, channelOffset);
}

// ---- properties ---------------------------------------------------------------------------------------

void AudioSource::ForEachOneShotChannel(void (*apply)(OneShot&, AudioSource&))
{
    // The callback is a plain function pointer, so its lambdas cannot capture; the source reaches
    // them as the second argument. It must not add or remove one-shots during the loop.
    for (OneShot* oneShot : m_OneShots)
        apply(*oneShot, *this);
}

// A one-shot plays at the source's volume times its own scale: 0.5 and 0.8 give 0.4. Only the
// source's volume is clamped, not the scale or the product.
void AudioSource::SetVolume(float volume)
{
    m_Volume = std::clamp(volume, 0.0f, 1.0f);
    if (m_Channel)
        m_Channel.SetVolume(m_Volume);
    ForEachOneShotChannel([](OneShot& shot, AudioSource& self)
                          { shot.channel.SetVolume(self.m_Volume * shot.volumeScale); });
}

// Pitch is applied as a playback rate: 1.5 on a 44100 Hz clip sets 66150 Hz. Each one-shot uses
// its own clip's frequency, and one whose clip is not found keeps its rate. A movie's pitch is
// held to 0..3, so it cannot play backwards.
void AudioSource::SetPitch(float pitch)
{
    AudioClip* clip = GetAudioClip();
    if (clip != nullptr && clip->GetMovie() != nullptr)
        pitch = std::clamp(pitch, 0.0f, 3.0f);
    m_Pitch = pitch;
    if (clip != nullptr && m_Channel)
        m_Channel.SetFrequency(m_Pitch * static_cast<float>(clip->GetFrequency()));
    ForEachOneShotChannel(
        [](OneShot& shot, AudioSource& self)
        {
            if (const AudioClip* clip = shot.GetLoadedClip())
                shot.channel.SetFrequency(self.m_Pitch * static_cast<float>(clip->GetFrequency()));
        });
}

void AudioSource::SetLoop(bool loop)
{
    if (m_Channel)
        m_Channel.SetMode(loop ? kAudioKitLoopNormal : kAudioKitLoopOff);
    // One-shots never loop, whatever the source is set to, so they end and DoUpdate can retire
    // them.
    ForEachOneShotChannel([](OneShot& shot, AudioSource&) { shot.channel.SetMode(kAudioKitLoopOff); });
    m_Loop = loop;
}

void AudioSource::SetMute(bool mute)
{
    if (m_Channel)
    {
        m_Channel.SetMute(mute);
        // The field takes the state the channel reports, and the one-shots below follow the field.
        m_Channel.GetMute(&mute);
    }
    m_Mute = mute;
    ForEachOneShotChannel([](OneShot& shot, AudioSource& self) { shot.channel.SetMute(self.m_Mute); });
}

void AudioSource::SetPriority(int priority)
{
    if (m_Channel)
    {
        m_Channel.SetPriority(priority);
        // Starts from the old value, which stays if the kit cannot report one. Without a channel
        // the range is applied here, so 300 is stored as 255.
        int stored = m_Priority;
        if (m_Channel.GetPriority(&stored) == kAudioKitOK)
            m_Priority = stored;
    }
    else
        m_Priority = std::clamp(priority, 0, 255);
    ForEachOneShotChannel([](OneShot& shot, AudioSource& self)
                          { shot.channel.SetPriority(self.m_Priority); });
}

void AudioSource::SetDopplerLevel(float level)
{
    if (m_Channel)
    {
        m_Channel.Set3DDopplerLevel(level);
        m_Channel.Get3DDopplerLevel(&m_DopplerLevel);
    }
    else
        m_DopplerLevel = std::clamp(level, 0.0f, 5.0f);
    ForEachOneShotChannel([](OneShot& shot, AudioSource& self)
                          { shot.channel.Set3DDopplerLevel(self.m_DopplerLevel); });
}

// The kit takes both distances in one call, so the maximum is passed along and both are read back,
// as the kit may have adjusted either.
void AudioSource::SetMinDistance(float distance)
{
    distance = std::max(distance, 0.0f);
    if (m_Channel)
    {
        m_Channel.Set3DMinMaxDistance(distance, m_MaxDistance);
        m_Channel.Get3DMinMaxDistance(&m_MinDistance, &m_MaxDistance);
    }
    else
        m_MinDistance = distance;
    ForEachOneShotChannel([](OneShot& shot, AudioSource& self)
                          { shot.channel.Set3DMinMaxDistance(self.m_MinDistance, self.m_MaxDistance); });
}

void AudioSource::SetMaxDistance(float distance)
{
    // The maximum never goes below the minimum: asking for 5 with a minimum of 10 gives 10.
    distance = std::max(distance, m_MinDistance);
    if (m_Channel)
    {
        m_Channel.Set3DMinMaxDistance(m_MinDistance, distance);
        m_Channel.Get3DMinMaxDistance(&m_MinDistance, &m_MaxDistance);
    }
    else
        m_MaxDistance = distance;
    ForEachOneShotChannel([](OneShot& shot, AudioSource& self)
                          { shot.channel.Set3DMinMaxDistance(self.m_MinDistance, self.m_MaxDistance); });
}

void AudioSource::SetPan(float pan)
{
    if (m_Channel)
    {
        m_Channel.SetPan(pan);
        m_Channel.GetPan(&m_Pan);
    }
    else
        m_Pan = std::clamp(pan, -1.0f, 1.0f);
    ForEachOneShotChannel([](OneShot& shot, AudioSource& self) { shot.channel.SetPan(self.m_Pan); });
}

// The kit sets both angles and the volume together, so the three single setters pass the other two
// values from the fields. Without a channel the values are stored unclamped.
void AudioSource::SetConeSettings(float inside, float outside, float volume)
{
    if (m_Channel)
    {
        m_Channel.Set3DConeSettings(inside, outside, volume);
        m_Channel.Get3DConeSettings(&m_InsideConeAngle, &m_OutsideConeAngle, &m_OutsideConeVolume);
    }
    else
    {
        m_InsideConeAngle = inside;
        m_OutsideConeAngle = outside;
        m_OutsideConeVolume = volume;
    }
    ForEachOneShotChannel(
        [](OneShot& shot, AudioSource& self)
        {
            shot.channel.Set3DConeSettings(self.m_InsideConeAngle, self.m_OutsideConeAngle,
                                           self.m_OutsideConeVolume);
        });
}

void AudioSource::SetInsideConeAngle(float angle)
{
    SetConeSettings(angle, m_OutsideConeAngle, m_OutsideConeVolume);
}

void AudioSource::SetOutsideConeAngle(float angle)
{
    SetConeSettings(m_InsideConeAngle, angle, m_OutsideConeVolume);
}

void AudioSource::SetOutsideConeVolume(float volume)
{
    SetConeSettings(m_InsideConeAngle, m_OutsideConeAngle, volume);
}

float AudioSource::GetPanLevel() const
{
    return FirstKeyValue(m_AudioParameters.panLevelCustomCurve);
}

// Replaces a distance curve by one constant. The channel is not touched here; the next
// UpdateParameters sends the new level.
void AudioSource::SetPanLevel(float level)
{
    ReplaceOrAddSingleCurveValue(std::clamp(level, 0.0f, 1.0f), m_AudioParameters.panLevelCustomCurve);
}

float AudioSource::GetSpread() const
{
    return FirstKeyValue(m_AudioParameters.spreadCustomCurve) * 360.0f;
}

// The curve holds the spread as a fraction of a full circle: 90 degrees are stored as 0.25, and
// GetSpread and UpdateParameters multiply by 360 again.
void AudioSource::SetSpread(float degrees)
{
    ReplaceOrAddSingleCurveValue(std::clamp(degrees, 0.0f, 360.0f) / 360.0f,
                                 m_AudioParameters.spreadCustomCurve);
}

// The flag is stored first because SetupGroups reads it to choose the group; channels already
// playing move at once.
void AudioSource::SetBypassEffect(bool bypass)
{
    m_BypassEffects = bypass;
    if (m_Channel)
        SetupGroups(&m_Channel);
    for (OneShot* oneShot : m_OneShots)
        SetupGroups(&oneShot->channel);
}

void AudioSource::SetIgnoreListenerVolume(bool ignore)
{
    m_IgnoreListenerVolume = ignore;
    if (m_Channel)
        SetupGroups(&m_Channel);
    for (OneShot* oneShot : m_OneShots)
        SetupGroups(&oneShot->channel);
}

// Runs the setters on their own fields, which clamps the values and pushes them to the main
// channel and all listed one-shots. Calling it again is harmless.
void AudioSource::AssignProps()
{
    SetOutsideConeAngle(m_OutsideConeAngle);
    SetInsideConeAngle(m_InsideConeAngle);
    SetOutsideConeVolume(m_OutsideConeVolume);
    SetPriority(m_Priority);
    SetDopplerLevel(m_DopplerLevel);
    // The minimum goes first, because SetMaxDistance raises the maximum to it where needed.
    SetMinDistance(m_MinDistance);
    SetMaxDistance(m_MaxDistance);
    SetPan(m_Pan);
    SetPitch(m_Pitch);
    SetVolume(m_Volume);
    SetLoop(m_Loop);
    SetMute(m_Mute);
    SetBypassEffect(m_BypassEffects);
    AudioClip* clip = GetAudioClip();
    if (clip != nullptr && m_Channel)
        m_Channel.SetMode(clip->Is3D() ? kAudioKit3D : kAudioKit2D);
}

// ---- the 3-D update -----------------------------------------------------------------------------------

void AudioSource::FixedUpdate()
{
    // FixedUpdate and Update differ only in the phase they pass; the manager decides from the mode
    // and the game object whether this one does the work.
    if (AudioManager::IsVelocityUpdatePhase(m_VelocityUpdateMode, GetGameObjectPtr(), kVelocityUpdateFixed))
        DoUpdate();
}

void AudioSource::Update()
{
    if (AudioManager::IsVelocityUpdatePhase(m_VelocityUpdateMode, GetGameObjectPtr(), kVelocityUpdateDynamic))
        DoUpdate();
}

// Without a transform the default state is returned. A rigidbody's own velocity is preferred;
// otherwise movement since m_LastPosition is divided by the time step, so 0.5 units in 0.02 s give
// 25 units per second. It leaves m_LastPosition alone, so the caller must store the new position
// afterwards.
AudioSource::SourceState AudioSource::ComputeState() const
{
    SourceState state;
    const Transform* transform = QueryComponent<Transform>();
    if (transform == nullptr)
        return state;
    state.position = transform->GetPosition();
    Vector3f velocity;
    Object* rigidbody = GetGameObjectPtr() != nullptr
                            ? GetGameObject().QueryComponentImplementation(ClassID(Rigidbody))
                            : nullptr;
    if (rigidbody != nullptr && s_RigidbodyVelocity != nullptr && s_RigidbodyVelocity(*rigidbody, velocity))
        state.velocity = velocity;
    else
    {
        state.velocity = (state.position - m_LastPosition) * GetInverseDeltaTimeOrZero();
    }
    state.forward = NormalizeSafe(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
    return state;
}

bool AudioSource::UpdateParameters(AudioKitChannel channel)
{
    return UpdateParameters(channel, ComputeState());
}

// Returns false only for a handle the kit no longer knows, which tells the caller to drop the
// channel; other kit errors do not stop the update.
bool AudioSource::UpdateParameters(AudioKitChannel channel, const SourceState& state)
{
    bool playing = false;
    if (channel.IsPlaying(&playing) == kAudioKitErrInvalidHandle)
        return false;
    const AudioKitVector forward = ToKit(state.forward), position = ToKit(state.position),
                         velocity = ToKit(state.velocity);
    channel.Set3DConeOrientation(&forward);
    channel.Set3DAttributes(&position, &velocity);
    AudioManager* manager = GetAudioManager();
    const AudioListener* listener = manager != nullptr ? manager->GetAudioListener() : nullptr;
    // The curves below depend on the distance to the listener. Without one, the position and
    // velocity already sent are all that can be updated.
    if (listener == nullptr)
        return true;
    const float distance = Magnitude(state.position - listener->GetPosition());
    channel.Set3DPanLevel(EvaluateByDistance(m_AudioParameters.panLevelCustomCurve, distance));
    if (m_AudioClip.GetInstanceID() != 0)
        channel.Set3DSpread(EvaluateByDistance(m_AudioParameters.spreadCustomCurve, distance) * 360.0f);
    if (AudioLowPassFilter* lowPass = QueryComponent<AudioLowPassFilter>())
    {
        const AnimationCurve& curve = lowPass->GetCustomLowpassLevelCurve();
        // A curve of one key or none leaves the filter's cutoff as it was set.
        if (curve.GetKeyCount() > 1)
        {
            const std::pair<float, float> range = curve.GetRange();
            const float level = curve.Evaluate(std::clamp(distance, range.first, range.second));
            // Maps the level to a cutoff in hertz that falls as the level rises: 0 gives 22000,
            // 0.5 gives 11005 and 1 gives 10.
            lowPass->SetCutoffFrequency(22000.0f - 21990.0f * level);
        }
    }
    return true;
}

void AudioSource::DoUpdate()
{
    // Computed once for all channels, so each gets the same velocity; m_LastPosition moves on only
    // after the last of them.
    const SourceState state = ComputeState();
    bool updated = false;
    for (size_t i = 0; i < m_OneShots.size();)
    {
        OneShot* oneShot = m_OneShots[i];
        bool playing = true;
        // A failed query does not prove that the sound ended. UpdateParameters asks again and
        // returns false if the handle is really gone.
        if (oneShot->channel.IsPlaying(&playing) != kAudioKitOK)
            playing = true;
        if (playing && UpdateParameters(oneShot->channel, state))
        {
            updated = true;
            ++i;
            continue;
        }
        // The index stays put here, since erasing moves the next one-shot into this slot.
        oneShot->channel.Stop();
        ReleaseOneShot(oneShot);
        m_OneShots.erase(m_OneShots.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (m_Channel)
    {
        bool paused = false;
        const int result = m_Channel.GetPaused(&paused);
        // The kit has ended the channel, so the handle is emptied and the setters return to
        // storing values only. Other errors keep it.
        if (result == kAudioKitErrInvalidHandle)
            m_Channel = AudioKitChannel();
        else if (!paused && UpdateParameters(m_Channel, state))
            updated = true;
    }
    if (updated)
        m_LastPosition = state.position;
}

// Returns the gain for a distance, by the rolloff mode of the source behind the channel. A channel
// that leads to no source is silent.
float AudioSource::rolloffCallback(AudioKitChannel channel, float distance)
{
    void* userData = nullptr;
    if (channel.GetUserData(&userData) != kAudioKitOK || userData == nullptr)
        return 0.0f;
    // Undoes the tagging: 0x1001 has the low bit set, so the record at 0x1000 is read for its
    // source, while an even value is the source itself.
    const uintptr_t bits = reinterpret_cast<uintptr_t>(userData);
    const AudioSource* source = (bits & 1u) != 0
                                    ? reinterpret_cast<const OneShot*>(bits & ~uintptr_t(1))->source
                                    : static_cast<const AudioSource*>(userData);
    if (source == nullptr)
        return 0.0f;
    const float minDistance = source->m_MinDistance;
    const float maxDistance = source->m_MaxDistance;
    const AudioManager* manager = GetAudioManager();
    const float scale = manager != nullptr ? manager->GetRolloffScale() : 1.0f;
    switch (source->m_RolloffMode)
    {
    case kRolloffLogarithmic:
        // The rolloff scale stretches only the part beyond the minimum. With a minimum of 1, a
        // distance of 11 and a scale of 2, the distance becomes 21 and the gain 1/21 instead of
        // 1/11.
        if (minDistance < distance && scale != 1.0f)
            distance = minDistance + scale * (distance - minDistance);
        // Keeps the division below from being by zero when the listener is at the source.
        if (distance < 0.000001f)
            distance = 0.000001f;
        return minDistance / distance;
    case kRolloffLinear:
    {
        // Falls in a straight line between the two distances: with 10 and 50, a distance of 20
        // gives 30/40 = 0.75. Equal distances leave no slope to divide by, so the gain is full.
        const float range = maxDistance - minDistance;
        if (range <= 0.0f)
            return 1.0f;
        return (maxDistance - distance) / range;
    }
    case kRolloffCustom:
    {
        const AnimationCurve& curve = source->m_AudioParameters.rolloffCustomCurve;
        // A custom mode without keys is silent; otherwise distances outside the keys take the
        // value at the nearest end.
        if (curve.GetKeyCount() == 0)
            return 0.0f;
        const std::pair<float, float> range = curve.GetRange();
        return curve.Evaluate(std::clamp(distance, range.first, range.second));
    }
    default:
        return 1.0f;
    }
}
