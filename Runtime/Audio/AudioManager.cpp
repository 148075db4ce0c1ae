/*
 * Owns the audio kit system, its channel groups and the lists of sources, listeners and reverb
 * zones, and drives them each frame. Start-up configures the output, opens the kit and builds the
 * groups; a speaker mode change shuts all of that down and builds it again on the same system
 * object. A source's m_Node sits in the playing or the paused list, while a scheduled source waits
 * on its separate schedule node until the next Update starts it. The system pointer tells whether
 * the system object exists, and m_KitRunning whether start-up finished.
 */
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include <vector>

IMPLEMENT_CLASS(AudioManager)
IMPLEMENT_OBJECT_SERIALIZE(AudioManager)

namespace
{
constexpr const char* kSource = "Runtime/Audio/AudioManager";
constexpr int kMaxChannels = 100;
constexpr unsigned kStreamBufferBytes = 64000;
constexpr int kDSPBufferCount = 4;

// A negative value means that no output is forced.
int s_ForcedOutput = -1;

// What the handheld's driver takes as its audio-session settings; the kit accepts and ignores it.
struct AudioSessionDriverData
{
    int sessionCategory = 1; // 1 ambient (mixes with other audio), 2 solo ambient
    bool forceSpeakerOutput = false;
    bool mixWithOthers = true;
};

void LogKitError(const char* message, int result, int mode = kLogModeError)
{
    // The kit's error text is appended directly, so messages bring their own trailing separator.
    QUELT_LOG(std::string(message) + AudioKitErrorString(result), kSource, mode);
}

AudioKitVector ToKit(const Vector3f& v)
{
    AudioKitVector out;
    out.x = v.x;
    out.y = v.y;
    out.z = v.z;
    return out;
}

// Searches by class instead of walking the manager's lists, which hold only objects that were
// added to them. The downcast is sound because the search asked for that class.
template <class T> std::vector<T*> FindAll()
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(T::GetClassIDStatic(), &objects);
    std::vector<T*> result;
    result.reserve(objects.size());
    for (Object* object : objects)
        result.push_back(static_cast<T*>(object));
    return result;
}
} // namespace

AudioManager::AudioManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode)
{
}

AudioManager::~AudioManager()
{
    // The kit is closed while the system still exists, since clips, filters and groups give back
    // their kit objects through it. The system is released after that, and the lists are emptied
    // last so that no node stays linked to a destroyed list.
    CloseFMOD();
    if (m_FMODSystem != nullptr)
        m_FMODSystem->Release();
    m_FMODSystem = nullptr;
    m_Sources.clear();
    m_PausedSources.clear();
    m_Listeners.clear();
    m_ScheduledSources.clear();
    m_ReverbZones.clear();
}

void AudioManager::SetForcedOutput(int output)
{
    // Takes effect at the next start-up; a running kit keeps its output.
    s_ForcedOutput = output;
}

int AudioManager::GetForcedOutput()
{
    return s_ForcedOutput;
}

// ---- start-up -----------------------------------------------------------------------------------------

bool AudioManager::InitFMOD()
{
    // The system object survives CloseFMOD, so a reload skips creation and initializes the same
    // object again. A null pointer after this method means that creation failed; a later failure
    // leaves the pointer set and m_KitRunning false.
    if (m_FMODSystem == nullptr)
    {
        const int result = AudioKitSystem::Create(&m_FMODSystem);
        if (result != kAudioKitOK)
        {
            LogKitError("FMOD failed to initialize ... ", result);
            m_FMODSystem = nullptr;
            return false;
        }
    }
    if (!InitNormal())
        return false;
    int result = m_FMODSystem->SetStreamBufferSize(kStreamBufferBytes, kAudioKitTimeRawBytes);
    if (result != kAudioKitOK)
    {
        LogKitError("FMOD failed to initialize ... ", result);
        return false;
    }
    result = m_FMODSystem->SetCallback(&AudioManager::systemCallback);
    if (result != kAudioKitOK)
    {
        LogKitError("FMOD failed to setup system callbacks ... ", result);
        return false;
    }
    result = m_FMODSystem->Set3DRolloffCallback(&AudioSource::rolloffCallback);
    if (result != kAudioKitOK)
    {
        LogKitError("FMOD failed to setup channel callbacks ... ", result);
        return false;
    }
    result = m_FMODSystem->GetMasterChannelGroup(&m_MasterGroup);
    // Each step runs only if the one before it succeeded, so a single check at the end reports the
    // first failure.
    if (result == kAudioKitOK)
        result = m_FMODSystem->CreateChannelGroup(nullptr, &m_IgnoreVolumeGroup);
    if (result == kAudioKitOK)
        result = m_FMODSystem->CreateChannelGroup(nullptr, &m_EffectsGroup);
    if (result == kAudioKitOK)
        result = m_FMODSystem->CreateChannelGroup(nullptr, &m_NoEffectsGroup);
    if (result != kAudioKitOK)
    {
        LogKitError("FMOD failed to setup channel groups ... ", result);
        return false;
    }
    // Both groups hang under the master group, so its volume scales channels with and without
    // effects alike.
    m_MasterGroup->AddGroup(m_NoEffectsGroup);
    m_MasterGroup->AddGroup(m_EffectsGroup);
    m_IgnoreVolumeGroup->SetVolume(1.0f);
    // Records the requested mode, not the one InitNormal may have lowered to suit the driver.
    // AwakeFromLoad and SetSpeakerMode compare the two fields, and a lowered value here would make
    // them restart the kit although the request had not changed.
    m_ActiveSpeakerMode = m_DefaultSpeakerMode;
    // Set last, so the flag is true only when every step above has succeeded.
    m_KitRunning = true;
    return true;
}

bool AudioManager::InitNormal()
{
    int result = kAudioKitOK;
    // A forced output skips the driver count. Otherwise a machine without sound drivers gets the
    // silent output, so start-up can go on and the rest of the engine still has a kit to talk to.
    if (s_ForcedOutput >= 0)
        result = m_FMODSystem->SetOutput(s_ForcedOutput);
    else
    {
        int drivers = 0;
        result = m_FMODSystem->GetNumDrivers(&drivers);
        if (result == kAudioKitOK && drivers == 0)
            result = m_FMODSystem->SetOutput(kAudioKitOutputNoSound);
    }
    if (result != kAudioKitOK)
    {
        LogKitError("FMOD failed to initialize nosound device... ", result);
        return false;
    }

    int driver = 0;
    unsigned caps = 0;
    result = m_FMODSystem->GetDriver(&driver);
    if (result == kAudioKitOK)
        result = m_FMODSystem->GetDriverCaps(driver, &caps, &m_DriverSpeakerMode);
    if (result != kAudioKitOK)
    {
        LogKitError("FMOD failed to get driver capabilities ... ", result);
        return false;
    }

    m_ActiveSpeakerMode = m_DefaultSpeakerMode;
    // Takes the smaller of the two enum values: a request of 3 on a driver that reports 2 gives 2,
    // and a request of 1 stays 1. A ProLogic request is kept whatever the driver reports.
    if (m_DriverSpeakerMode < m_ActiveSpeakerMode && m_DefaultSpeakerMode != kAudioKitSpeakerProLogic)
        m_ActiveSpeakerMode = m_DriverSpeakerMode;
    result = m_FMODSystem->SetSpeakerMode(m_ActiveSpeakerMode);
    // Only a warning: start-up goes on with whatever speaker mode the kit has.
    if (result != kAudioKitOK)
        LogKitError("FMOD failed to set speaker mode ... ", result, kLogModeWarning);

    AudioSessionDriverData driverData;
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    const bool overrideMusic = settings != nullptr && settings->overrideIPodMusic;
    // Without player settings the session mixes with other audio, the same as when
    // overrideIPodMusic is off.
    driverData.sessionCategory = overrideMusic ? 2 : 1;
    driverData.forceSpeakerOutput = false;
    driverData.mixWithOthers = !overrideMusic;

    // Zero leaves the kit's own buffer size in place.
    if (m_DSPBufferSize != 0)
    {
        result = m_FMODSystem->SetDSPBufferSize(static_cast<unsigned>(m_DSPBufferSize), kDSPBufferCount);
        if (result != kAudioKitOK)
        {
            LogKitError("FMOD failed to set DSP Buffer size ... ", result);
            return false;
        }
    }
    // Comes last because the output, speaker mode and buffer size above have to be settled before
    // the mixer starts.
    result = m_FMODSystem->Init(kMaxChannels, 0, &driverData);
    if (result != kAudioKitOK)
    {
        LogKitError("FMOD failed to initialize ... ", result);
        return false;
    }
    return true;
}

int AudioManager::systemCallback(AudioKitSystem* system, int type, void*, void*)
{
    // The kit reports other events through the same callback; they are accepted and ignored.
    if (type != kAudioKitCallbackDeviceListChanged || system == nullptr)
        return kAudioKitOK;
    int drivers = 0;
    int result = system->GetNumDrivers(&drivers);
    if (result != kAudioKitOK)
        return result;
    // With no device left there is nothing to switch to, so this counts as success. When a device
    // appears later, the next notification selects driver 0.
    if (drivers == 0)
        return kAudioKitOK;
    result = system->SetDriver(0);
    if (result != kAudioKitOK)
        QUELT_LOG(std::string("FMOD failed to initialize default device...(") + AudioKitErrorString(result) +
                      ")",
                  kSource, kLogModeError);
    return result;
}

void AudioManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The first load starts the kit and clears the pause state. Later loads find the system in
    // place and restart it only when the speaker mode has changed.
    if (m_FMODSystem == nullptr)
    {
        InitFMOD();
        m_PauseState = 0;
        if (m_FMODSystem == nullptr)
            return;
    }
    if (m_ActiveSpeakerMode != m_DefaultSpeakerMode)
    {
        ReloadFMODSounds();
        if (m_FMODSystem == nullptr)
            return;
    }
    // Has to follow the possible reload, which fetches the master group anew. m_Volume is the
    // stored setting and m_CurrentVolume the live one, so a load discards what SetVolume had set.
    m_CurrentVolume = m_Volume;
    if (m_MasterGroup != nullptr)
        m_MasterGroup->SetVolume(m_CurrentVolume);
    m_FMODSystem->Set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale);
}

void AudioManager::SetSpeakerMode(AudioKitSpeakerMode speakerMode)
{
    m_DefaultSpeakerMode = speakerMode;
    // An unchanged mode returns without the costly restart, which stops all sounds.
    if (m_DefaultSpeakerMode != m_ActiveSpeakerMode)
        ReloadFMODSounds();
}

void AudioManager::ReloadFMODSounds()
{
    CloseFMOD();
    InitFMOD();
    // Clips come back first, once the kit is up again. Listeners and zones then rebuild the units
    // that CloseFMOD made them drop; sources are not restarted here.
    for (AudioClip* clip : FindAll<AudioClip>())
        clip->Reload();
    for (ListenerNode& node : m_Listeners)
        node->ApplyFilters();
    for (ReverbZoneNode& node : m_ReverbZones)
        node->Init();
}

void AudioManager::CloseFMOD()
{
    // The order below runs from users to owners: sources, listeners, zones and filters let go
    // first, then the groups, then the clips' sounds, and the kit closes last. Closing earlier
    // would leave these objects holding pointers to things the kit had already freed.
    if (m_FMODSystem == nullptr)
        return;
    for (AudioSource* source : FindAll<AudioSource>())
        source->Cleanup();
    for (AudioListener* listener : FindAll<AudioListener>())
        listener->Cleanup();
    for (AudioReverbZone* zone : FindAll<AudioReverbZone>())
        zone->Cleanup();
    // Filters beside neither a source nor a listener hold units too; the kit frees them on close, so
    // they must forget them now.
    for (AudioFilter* filter : FindAll<AudioFilter>())
        filter->Cleanup();
    // The master group goes after its children. The null check covers a start-up that failed
    // before all the groups were made, and clearing each pointer makes a second shutdown harmless.
    for (AudioKitChannelGroup** group :
         {&m_IgnoreVolumeGroup, &m_NoEffectsGroup, &m_EffectsGroup, &m_MasterGroup})
    {
        if (*group != nullptr)
            (*group)->Release();
        *group = nullptr;
    }
    for (AudioClip* clip : FindAll<AudioClip>())
        clip->Cleanup();
    // Closes the system without releasing it, so that InitFMOD can open it again.
    m_FMODSystem->Close();
    m_KitRunning = false;
}

// ---- the frame loop -----------------------------------------------------------------------------------

void AudioManager::Update()
{
    if (m_FMODSystem == nullptr)
        return;
    // While the lock is held the mixer clock stands still, so every source started in this pass is
    // timed from the same clock reading and equal delays begin together.
    m_FMODSystem->LockDSP();
    unsigned high = 0, low = 0;
    m_FMODSystem->GetDSPClock(&high, &low);
    // Joins the two halves into one 64-bit count: high 1 and low 16 give 4294967312.
    const uint64_t clock = (static_cast<uint64_t>(high) << 32) | low;
    for (auto it = m_ScheduledSources.begin(); it != m_ScheduledSources.end();)
    {
        AudioSource& source = **it;
        ++it;
        AudioKitChannel channel = source.m_Channel;
        // A delay of zero needs no start time; the channel simply begins when it is unpaused
        // below.
        if (source.m_ScheduledDelay != 0 && channel)
        {
            // The sum is made in 64 bits so that a carry reaches the high word: clock 4294967290
            // plus delay 10 is 4294967300, sent as high 1 and low 4.
            const uint64_t start = clock + source.m_ScheduledDelay;
            channel.SetDelay(kAudioKitDelayDSPClockStart, static_cast<unsigned>(start >> 32),
                             static_cast<unsigned>(start & 0xFFFFFFFFu));
        }
        // Applied after the start time is set, so the channel cannot begin too early. A source
        // paused while it was waiting stays paused.
        if (channel)
            channel.SetPaused(source.m_Paused);
        // From here on the source counts as playing, and the source loop below already updates it
        // in this same frame.
        m_Sources.push_back(source.m_Node);
    }
    m_FMODSystem->UnlockDSP();
    // The schedule nodes stay linked during the loop and are dropped together here.
    m_ScheduledSources.clear();

    // Listeners go before sources because sources measure their distance from the listener's
    // stored position. In these loops the iterator moves on before the call, since an update may
    // unlink the current node.
    for (auto it = m_Listeners.begin(); it != m_Listeners.end();)
    {
        AudioListener& listener = **it;
        ++it;
        listener.Update();
    }
    for (auto it = m_Sources.begin(); it != m_Sources.end();)
    {
        AudioSource& source = **it;
        ++it;
        source.Update();
    }
    for (auto it = m_ReverbZones.begin(); it != m_ReverbZones.end();)
    {
        AudioReverbZone& zone = **it;
        ++it;
        zone.Update();
    }
    // Runs last so that the kit works with the positions and settings of this frame.
    m_FMODSystem->Update();
}

void AudioManager::FixedUpdate()
{
    if (m_FMODSystem == nullptr)
        return;
    // Keeps the same order as the frame update, listeners before sources, but leaves zones and the
    // kit's own update to Update.
    for (auto it = m_Listeners.begin(); it != m_Listeners.end();)
    {
        AudioListener& listener = **it;
        ++it;
        listener.FixedUpdate();
    }
    for (auto it = m_Sources.begin(); it != m_Sources.end();)
    {
        AudioSource& source = **it;
        ++it;
        source.FixedUpdate();
    }
}

void AudioManager::SetPause(int pauseState)
{
    m_PauseState = pauseState;
    // State 1 is only recorded; no source is touched.
    if (pauseState == 1)
        return;
    if (pauseState == 2)
    {
        for (auto it = m_Sources.begin(); it != m_Sources.end();)
        {
            AudioSource& source = **it;
            ++it;
            // Only sources playing at this moment move to the paused list, so resuming does not
            // start ones that were already stopped or paused. The push relinks the node, which is
            // why the iterator has already moved on.
            if (source.IsPlaying())
            {
                source.Pause();
                m_PausedSources.push_back(source.m_Node);
            }
        }
        return;
    }
    // Play moves a resumed source out of the paused list (into m_Sources or the schedule); one whose
    // clip is missing or not ready stays, so walk a snapshot.
    std::vector<AudioSource*> paused;
    for (SourceNode& node : m_PausedSources)
        paused.push_back(node.GetData());
    for (AudioSource* source : paused)
        source->Play(0);
}

// ---- settings -----------------------------------------------------------------------------------------

void AudioManager::SetVolume(float volume)
{
    if (m_FMODSystem == nullptr)
        return;
    // Changes only the live volume and leaves m_Volume alone. Without a system nothing is stored.
    m_CurrentVolume = volume;
    if (m_MasterGroup != nullptr)
        m_MasterGroup->SetVolume(volume);
}

int AudioManager::GetOutputSampleRate() const
{
    // Zero stands for an unknown rate, both when the kit is not running and when the query fails.
    if (m_FMODSystem == nullptr || !m_KitRunning)
        return 0;
    int rate = 0, channels = 0;
    if (m_FMODSystem->GetSoftwareFormat(&rate, &channels) != kAudioKitOK)
        return 0;
    return rate;
}

void AudioManager::UpdateListener(const Vector3f& position, const Vector3f& velocity, const Vector3f& up,
                                  const Vector3f& forward)
{
    if (m_FMODSystem == nullptr)
        return;
    // The kit takes forward before up, the reverse of this method's parameters. All four are
    // vectors of the same type, so a mix-up would compile without complaint.
    const AudioKitVector p = ToKit(position), v = ToKit(velocity), f = ToKit(forward), u = ToKit(up);
    m_FMODSystem->Set3DListenerAttributes(0, &p, &v, &f, &u);
}

AudioListener* AudioManager::GetAudioListener() const
{
    if (m_Listeners.empty())
        return nullptr;
    // The last listener in the list is also the last one updated in a pass, so it matches what the
    // kit was given. The cast is there only to call back() on the const list.
    return const_cast<List<ListenerNode>&>(m_Listeners).back().GetData();
}

AudioVelocityUpdateMode AudioManager::GetAutomaticUpdateMode(Quelt::GameObject& gameObject) const
{
    const Transform* transform = gameObject.QueryComponent<Transform>();
    // A rigid body on the object itself or on any ancestor selects the fixed step, because physics
    // moves such objects then and positions sampled per frame would give uneven velocities. A
    // camera parented to a car with a Rigidbody is therefore fixed, and one without such a parent
    // is dynamic.
    if (gameObject.QueryComponentImplementation(ClassID(Rigidbody)) != nullptr)
        return kVelocityUpdateFixed;
    for (const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
    {
        if (parent->GetGameObjectPtr() != nullptr &&
            parent->GetGameObject().QueryComponentImplementation(ClassID(Rigidbody)) != nullptr)
            return kVelocityUpdateFixed;
    }
    return kVelocityUpdateDynamic;
}

bool AudioManager::IsVelocityUpdatePhase(AudioVelocityUpdateMode& mode, Quelt::GameObject* gameObject,
                                         AudioVelocityUpdateMode phase)
{
    // Resolves the automatic mode once and writes it back to the caller's field, so a rigid body
    // added later does not change it. Without a game object or manager the mode stays automatic,
    // which matches neither the fixed nor the dynamic phase, and the caller skips its update.
    if (mode == kVelocityUpdateAuto && gameObject != nullptr)
        if (AudioManager* manager = GetAudioManager())
            mode = manager->GetAutomaticUpdateMode(*gameObject);
    return mode == phase;
}

void AudioManager::AddAudioSource(AudioSource* source)
{
    m_Sources.push_back(source->m_Node);
}

void AudioManager::RemoveAudioSource(AudioSource* source)
{
    // A source can be on the playing or paused list through one node and on the schedule through
    // the other, so both are unlinked.
    source->m_Node.RemoveFromList();
    source->m_ScheduleNode.RemoveFromList();
}

void AudioManager::ScheduleSource(AudioSource* source, uint64_t delay)
{
    // Takes the source off the playing or paused list; this is how a resumed source leaves the
    // paused list. Until the next Update it is on the schedule alone, so the source loops do not
    // visit it.
    source->m_Node.RemoveFromList();
    // Counted in ticks of the kit's DSP clock, to which Update adds it.
    source->m_ScheduledDelay = delay;
    m_ScheduledSources.push_back(source->m_ScheduleNode);
}

void AudioManager::AddAudioListener(AudioListener* listener)
{
    m_Listeners.push_back(listener->GetManagerNode());
}

void AudioManager::RemoveAudioListener(AudioListener* listener)
{
    listener->GetManagerNode().RemoveFromList();
}

void AudioManager::AddAudioReverbZone(AudioReverbZone* zone)
{
    m_ReverbZones.push_back(zone->GetManagerNode());
}

void AudioManager::RemoveAudioReverbZone(AudioReverbZone* zone)
{
    zone->GetManagerNode().RemoveFromList();
}

namespace
{
template <class ListT> int CountNodes(const ListT& list)
{
    // Walks the whole list, so the cost grows with its length.
    int count = 0;
    for (auto it = list.begin(); it != list.end(); ++it)
        ++count;
    return count;
}
} // namespace

int AudioManager::GetSourceCount() const
{
    // Leaves out paused and scheduled sources, which are on their own lists.
    return CountNodes(m_Sources);
}

int AudioManager::GetPausedSourceCount() const
{
    return CountNodes(m_PausedSources);
}

int AudioManager::GetScheduledSourceCount() const
{
    return CountNodes(m_ScheduledSources);
}

// ---- kit channels and sounds --------------------------------------------------------------------------

AudioKitChannel AudioManager::GetFreeFMODChannel(AudioKitSound* sound, bool paused)
{
    AudioKitChannel channel;
    if (m_FMODSystem == nullptr || sound == nullptr)
        return AudioKitChannel();
    // Index -1 lets the kit choose a free channel. Failure gives an empty handle, which callers
    // can test as a boolean.
    if (m_FMODSystem->PlaySound(-1, sound, paused, &channel) != kAudioKitOK)
        return AudioKitChannel();
    return channel;
}

AudioKitSound* AudioManager::CreateFMODSoundFromWWW(WWW* www, bool threeD, int type, int format,
                                                    int frequency, int channels)
{
    if (m_FMODSystem == nullptr)
        return nullptr;
    AudioKitCreateSoundInfo info;
    info.decodeBufferSize = 16384;
    info.defaultFrequency = frequency;
    info.format = format;
    info.channels = channels;
    info.suggestedSoundType = type;
    // The WWW object serves as both the user data and the name passed to CreateSound. That name is
    // a pointer in disguise and not a path, so only the four file callbacks set below can open it.
    info.userData = www;
    info.fileOpen = &AudioClip::WWWOpen;
    info.fileRead = &AudioClip::WWWRead;
    info.fileSeek = &AudioClip::WWWSeek;
    info.fileClose = &AudioClip::WWWClose;
    unsigned mode = kAudioKitCreateStream | kAudioKitSoftware | (threeD ? kAudioKit3D : kAudioKit2D);
    if (type == kAudioKitTypeMPEG)
        mode |= kAudioKitMpegSearch | kAudioKit3DCustomRolloff | kAudioKitLoopNormal;
    else
        mode |= kAudioKitIgnoreTags | kAudioKit3DCustomRolloff | kAudioKitLoopNormal;
    // Raw data has no header to describe it, so the format, frequency and channel count in info
    // are what the kit goes by.
    if (type == kAudioKitTypeRaw)
        mode |= kAudioKitOpenRaw;
    AudioKitSound* sound = nullptr;
    if (m_FMODSystem->CreateSound(reinterpret_cast<const char*>(www), mode, &info, &sound) != kAudioKitOK ||
        sound == nullptr)
        return nullptr;
    // The sound is created loopable and then switched to play once, so looping has to be turned on
    // explicitly.
    sound->SetMode(kAudioKitLoopOff);
    return sound;
}

AudioKitSound* AudioManager::CreateFMODSoundFromMovie(AudioClip* clip, bool threeD)
{
    if (m_FMODSystem == nullptr || clip == nullptr)
        return nullptr;
    AudioKitCreateSoundInfo info;
    info.length = 0;
    info.decodeBufferSize = AudioClip::kMovieReadSamples;
    info.format = kAudioKitFormatPCM16;
    info.defaultFrequency = clip->GetFrequency();
    info.channels = clip->GetChannelCount();
    // There is no file behind this sound, which is why CreateSound gets a null name: the kit asks
    // the clip's pcmread callback for samples, with the format, rate and channel count declared
    // here.
    info.pcmReadCallback = &AudioClip::pcmread;
    info.userData = clip;
    const unsigned mode = kAudioKitOpenUser | kAudioKitCreateStream | kAudioKitSoftware |
                          kAudioKitIgnoreTags | kAudioKit3DCustomRolloff | kAudioKitLoopNormal |
                          (threeD ? kAudioKit3D : kAudioKit2D);
    AudioKitSound* sound = nullptr;
    if (m_FMODSystem->CreateSound(nullptr, mode, &info, &sound) != kAudioKitOK || sound == nullptr)
        return nullptr;
    sound->SetMode(kAudioKitLoopOff);
    return sound;
}

AudioKitSound* AudioManager::CreateFMODSound(const void* nameOrData, AudioKitCreateSoundInfo info,
                                             unsigned mode, bool useHardware)
{
    if (m_FMODSystem == nullptr)
        return nullptr;
    // MPEG streams go to the platform's decoder first; the policy word tells it whether the hardware
    // decoder may be tried (0) or only software (1).
    static const uint32_t kHardwareFirst = 0, kSoftwareOnly = 1;
    if ((mode & kAudioKitCreateStream) != 0 && info.suggestedSoundType == kAudioKitTypeMPEG)
    {
        // Info was passed by value, so rewriting the type and codec data does not reach the
        // caller.
        info.suggestedSoundType = kAudioKitTypeAudioQueue;
        info.extraCodecData = useHardware ? &kHardwareFirst : &kSoftwareOnly;
    }
    AudioKitSound* sound = nullptr;
    const char* name = static_cast<const char*>(nameOrData);
    int result = m_FMODSystem->CreateSound(name, mode, &info, &sound);
    // A format refusal is retried once as plain MPEG. A streamed MPEG that the platform decoder
    // rejects thus falls back to the kit's own decoder, while other errors are final and give
    // null.
    if (result == kAudioKitErrFormat)
    {
        info.suggestedSoundType = kAudioKitTypeMPEG;
        result = m_FMODSystem->CreateSound(name, mode, &info, &sound);
    }
    if (result != kAudioKitOK || sound == nullptr)
        return nullptr;
    sound->SetMode(kAudioKitLoopOff);
    return sound;
}
