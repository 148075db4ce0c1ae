// Native bodies of the audio classes' internal calls (tables: AudioSource, AudioListener, AudioSettings
// and AudioClip .bindings): thin forwards to the audio components and the audio manager.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

#include <algorithm>

namespace
{
// Gives scripts their view of audio sources, the listener and the output settings. Source calls
// resolve the component and forward to it, except for the retired volume and rolloff properties,
// which only log an error under this path. Listener and settings calls have no receiver: they ask
// the global audio manager and answer 0 or false while there is none. The sample helpers fill the
// script's own array in place, its length setting how many values are asked for.
constexpr const char* kSource = "Runtime/Audio/AudioSource";
} // namespace

// ---- AudioSource ----

// No longer supported: logs without resolving the source.
float AudioSource_Get_Custom_PropRolloffFactor(Reference<AudioSource>)
{
    QUELT_LOG("rolloffFactor is not supported anymore. Use min-, maxDistance and rolloffMode instead.",
              kSource, kLogModeError);
    return 0.0f;
}

// The value is dropped and nothing is raised, even for a destroyed source.
void AudioSource_Set_Custom_PropRolloffFactor(Reference<AudioSource>, float)
{
    QUELT_LOG("rolloffFactor is not supported anymore. Use min-, maxDistance and rolloffMode instead.",
              kSource, kLogModeError);
}

// No longer supported: logs without resolving the source.
float AudioSource_Get_Custom_PropMaxVolume(Reference<AudioSource>)
{
    QUELT_LOG("maxVolume is not supported anymore. Use min-, maxDistance and rolloffMode instead.", kSource,
              kLogModeError);
    return 0.0f;
}

void AudioSource_Set_Custom_PropMaxVolume(Reference<AudioSource>, float)
{
    QUELT_LOG("maxVolume is not supported anymore. Use min-, maxDistance and rolloffMode instead.", kSource,
              kLogModeError);
}

// No longer supported: logs without resolving the source.
float AudioSource_Get_Custom_PropMinVolume(Reference<AudioSource>)
{
    QUELT_LOG("minVolume is not supported anymore. Use min-, maxDistance and rolloffMode instead.", kSource,
              kLogModeError);
    return 0.0f;
}

void AudioSource_Set_Custom_PropMinVolume(Reference<AudioSource>, float)
{
    QUELT_LOG("minVolume is not supported anymore. Use min-, maxDistance and rolloffMode instead.", kSource,
              kLogModeError);
}

void AudioSource_SetAudioClip(Reference<AudioSource> self, Reference<AudioClip> value)
{
    AudioSource& source = self.GetReference();
    // A null, destroyed or foreign object clears the clip.
    source.SetAudioClip(value.GetPtr());
}

void AudioSource_CUSTOM_Play(Reference<AudioSource> self, UInt64 delay)
{
    AudioSource& source = self.GetReference();
    // The delay counts frames at 44100 Hz, whatever the output rate.
    if (delay != 0)
    {
        // Frames are rescaled to the output rate: at 22050 Hz, 101 becomes 50.5 and is cut to 50.
        // Without a manager the rate is 0, so the delay becomes 0 too.
        AudioManager* manager = GetAudioManager();
        const int rate = manager != nullptr ? manager->GetOutputSampleRate() : 0;
        delay = static_cast<UInt64>(static_cast<double>(delay) * (static_cast<double>(rate) / 44100.0));
    }
    source.Play(delay);
}

void AudioSource_CUSTOM_PlayOneShot(Reference<AudioSource> self, Reference<AudioClip> clip, float volumeScale)
{
    // The clip is looked at first: a missing one ends the call quietly, even on a destroyed source.
    AudioClip* resolved = clip.GetPtr();
    if (resolved == nullptr)
        return;
    self.GetReference().PlayOneShot(*resolved, volumeScale);
}

void AudioSource_CUSTOM_GetOutputDataHelper(Reference<AudioSource> self, MonoArray* samples, SInt32 channel)
{
    AudioSource& source = self.GetReference();
    // Tested after the source is resolved, so a destroyed source raises even for a missing array.
    // An empty array has no element 0 whose address could be handed on.
    if (samples == nullptr || mono_array_length(samples) == 0)
        return;
    source.GetOutputData(mono_array_addr(samples, float, 0), static_cast<int>(mono_array_length(samples)),
                         channel);
}

void AudioSource_CUSTOM_GetSpectrumDataHelper(Reference<AudioSource> self, MonoArray* samples, SInt32 channel,
                                              SInt32 window)
{
    // The source is resolved ahead of the array test, as in GetOutputDataHelper; channel and
    // window are passed on as the script gave them.
    AudioSource& source = self.GetReference();
    if (samples == nullptr || mono_array_length(samples) == 0)
        return;
    source.GetSpectrumData(mono_array_addr(samples, float, 0), static_cast<int>(mono_array_length(samples)),
                           channel, window);
}

// ---- AudioListener ----

float AudioListener_Get_Custom_PropVolume()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->GetVolume() : 0.0f;
}

MonoBoolean AudioListener_Get_Custom_PropPause()
{
    AudioManager* manager = GetAudioManager();
    // Any nonzero state counts as paused, not only the 2 that the setter passes.
    return manager != nullptr && manager->GetPauseState() != 0;
}

void AudioListener_Set_Custom_PropPause(MonoBoolean value)
{
    if (AudioManager* manager = GetAudioManager())
        manager->SetPause(value != 0 ? 2 : 0);
}

namespace
{
// The whole mix: the kit's master group, or null while the kit has none.
AudioKitChannelGroup* MasterGroup()
{
    AudioManager* manager = GetAudioManager();
    AudioKitSystem* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    AudioKitChannelGroup* group = nullptr;
    // The order matters: a null manager gives a null system, so the first test ends the chain
    // before the manager is used, and the kit is asked for its group only while it runs. A failed
    // request gives null, whatever was written to group.
    if (system == nullptr || !manager->IsKitRunning() || system->GetMasterChannelGroup(&group) != kAudioKitOK)
        return nullptr;
    return group;
}
} // namespace

void AudioListener_CUSTOM_GetOutputDataHelper(MonoArray* samples, SInt32 channel)
{
    AudioKitChannelGroup* master = MasterGroup();
    // Without a master group the call ends quietly and the script's samples keep their old values;
    // there is no receiver that could raise.
    if (master == nullptr || samples == nullptr || mono_array_length(samples) == 0)
        return;
    master->GetWaveData(mono_array_addr(samples, float, 0), static_cast<int>(mono_array_length(samples)),
                        channel);
}

void AudioListener_CUSTOM_GetSpectrumDataHelper(MonoArray* samples, SInt32 channel, SInt32 window)
{
    // Reads the whole mix rather than one source, under the same quiet exits as the listener's
    // GetOutputDataHelper.
    AudioKitChannelGroup* master = MasterGroup();
    if (master == nullptr || samples == nullptr || mono_array_length(samples) == 0)
        return;
    master->GetSpectrum(mono_array_addr(samples, float, 0), static_cast<int>(mono_array_length(samples)),
                        channel, window);
}

// ---- AudioSettings ----

SInt32 AudioSettings_Get_Custom_PropDriverCaps()
{
    AudioManager* manager = GetAudioManager();
    // The driver's speaker mode, which the manager reports apart from the one GetSpeakerMode
    // answers.
    return manager != nullptr ? manager->GetDriverSpeakerMode() : 0;
}

SInt32 AudioSettings_Get_Custom_PropSpeakerMode()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->GetSpeakerMode() : 0;
}

SInt32 AudioSettings_Get_Custom_PropOutputSampleRate()
{
    AudioManager* manager = GetAudioManager();
    // The same rate that Play scales its delay by.
    return manager != nullptr ? manager->GetOutputSampleRate() : 0;
}

// ---- AudioClip ----
