#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Serialize/PersistentManager.h"
#include <algorithm>
#include <cctype>

IMPLEMENT_CLASS(AudioClip)
IMPLEMENT_OBJECT_SERIALIZE(AudioClip)

namespace
{
constexpr unsigned kBaseMode =
    kAudioKitLoopNormal | kAudioKitSoftware | kAudioKitMpegSearch | kAudioKit3DCustomRolloff;

// Types the kit keeps compressed in memory and decodes while playing.
bool IsCompressibleType(int type)
{
    switch (type)
    {
    case 2:
    case 9:
    case 10:
    case 12:
    case 13:
    case 17:
    case 20:
    case 21:
    case 22:
        return true;
    default:
        return false;
    }
}
} // namespace

AudioClip::AudioClip(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}

AudioClip::~AudioClip()
{
    Cleanup();
}

void AudioClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Clips read on the loading thread made their sound there (AwakeFromLoadThreaded).
    if ((mode & 2) == 0)
        LoadSound();
}

void AudioClip::AwakeFromLoadThreaded()
{
    LoadSound();
}

unsigned AudioClip::GetMode() const
{
    unsigned mode = kBaseMode | (m_3D ? kAudioKit3D : kAudioKit2D);
    if (!m_StreamingInfo.path.empty())
        mode |= kAudioKitCreateStream;
    else if (m_Stream != kCompressedInMemory)
        mode |= kAudioKitOpenMemory;
    else if (IsCompressibleType(m_Type))
        mode |= kAudioKitOpenMemory | kAudioKitCreateCompressedSample;
    else
        mode |= kAudioKitOpenMemory | kAudioKitCreateStream;
    return mode;
}

AudioKitCreateSoundInfo AudioClip::GetExInfo() const
{
    AudioKitCreateSoundInfo info;
    const bool streamed = !m_StreamingInfo.path.empty();
    info.length = streamed ? m_StreamingInfo.size : static_cast<unsigned>(m_AudioData.size());
    info.fileOffset = streamed ? m_StreamingInfo.offset : 0;
    info.channels = m_Channels;
    info.defaultFrequency = m_Frequency;
    info.format = m_Format;
    info.suggestedSoundType = m_Type;
    return info;
}

int AudioClip::GetFormatFromExtension(const std::string& extension)
{
    std::string lower = extension;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "mp2" || lower == "mp3")
        return kAudioKitTypeMPEG;
    if (lower == "wav")
        return kAudioKitTypeWAV;
    if (lower == "it")
        return kAudioKitTypeIT;
    if (lower == "xm")
        return kAudioKitTypeXM;
    if (lower == "s3m")
        return kAudioKitTypeS3M;
    if (lower == "mod")
        return kAudioKitTypeMOD;
    return kAudioKitTypeUnknown;
}

bool AudioClip::LoadSound()
{
    Cleanup();
    m_Sound = CreateSound();
    if (m_Sound == nullptr)
        return false;
    m_LoadState = kLoaded;
    if (IsStreamMode() && !m_UseHardware)
        m_CachedSounds.emplace_back(m_Sound, AudioKitChannel());
    int type = 0, format = 0, channels = 0, bits = 0;
    if (m_Sound->GetFormat(&type, &format, &channels, &bits) == kAudioKitOK)
    {
        m_Channels = channels;
        m_BitsPerSample = bits;
    }
    float frequency = 0.0f;
    if (m_Sound->GetDefaults(&frequency, nullptr, nullptr, nullptr) == kAudioKitOK)
        m_Frequency = static_cast<int>(frequency);
    if (m_UseHardware && IsStreamMode())
    {
        m_Sound->Release();
        m_Sound = nullptr;
    }
    return true;
}

AudioKitSound* AudioClip::CreateSoundFromOwnBytes()
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr)
        return nullptr;
    if (!m_StreamingInfo.path.empty())
        return manager->CreateFMODSound(m_StreamingInfo.path.c_str(), GetExInfo(), GetMode(), m_UseHardware);
    if (m_AudioData.empty())
        return nullptr;
    return manager->CreateFMODSound(m_AudioData.data(), GetExInfo(), GetMode(), m_UseHardware);
}

AudioKitSound* AudioClip::CreateSound()
{
    if (m_ExternalStream)
        return m_Sound;
    AudioKitSound* sound = CreateSoundFromOwnBytes();
    // The kit has decoded or copied the bytes of a sound that is no stream. They are given up only
    // once that succeeded, and only when the clip's file can give them back (Reload).
    if (sound != nullptr && m_StreamingInfo.path.empty() && !IsStreamMode() && IsPersistent())
    {
        m_AudioData.clear();
        m_AudioData.shrink_to_fit();
    }
    return sound;
}

void AudioClip::Cleanup()
{
    if (!m_CachedSounds.empty())
    {
        for (auto& entry : m_CachedSounds)
        {
            if (entry.second)
                entry.second.Stop();
            if (entry.first != nullptr)
                entry.first->Release();
        }
        m_CachedSounds.clear();
    }
    else if (m_Sound != nullptr)
        m_Sound->Release();
    m_Sound = nullptr;
}

void AudioClip::Reload()
{
    if (m_AudioData.empty() && IsPersistent())
    {
        if (PersistentManager* persistent = GetPersistentManager())
            persistent->ReloadFromDisk(this);
    }
    LoadSound();
}

bool AudioClip::ReadyToPlay()
{
    if (!m_ExternalStream || m_LoadState == kLoaded)
        return true;
    if (LoadSound())
    {
        m_LoadState = kLoaded;
        return true;
    }
    m_LoadState = kNotLoaded;
    return false;
}

AudioKitChannel AudioClip::CreateChannel()
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr)
        return AudioKitChannel();
    AudioKitChannel channel;
    if (!IsStreamMode())
        channel = manager->GetFreeFMODChannel(m_Sound, true);
    else if (m_UseHardware)
    {
        if (m_Sound != nullptr)
            m_Sound->Release();
        m_Sound = CreateSoundFromOwnBytes();
        if (m_Sound != nullptr)
            m_Sound->SetMode(kAudioKitLoopOff);
        channel = manager->GetFreeFMODChannel(m_Sound, true);
    }
    else
    {
        AudioKitSystem* system = manager->GetFMODSystem();
        bool found = false;
        for (auto& entry : m_CachedSounds)
        {
            m_Sound = entry.first;
            AudioKitChannel& cached = entry.second;
            if (cached)
            {
                bool paused = false, playing = false;
                if (cached.GetPaused(&paused) == kAudioKitOK)
                {
                    cached.IsPlaying(&playing);
                    if (!playing && !paused)
                    {
                        channel = cached;
                        found = true;
                        break;
                    }
                    continue; // busy
                }
            }
            // Without a channel, or one the kit no longer knows: play this instance again.
            AudioKitChannel replay = cached;
            const int index = cached ? -2 : -1;
            if (system != nullptr && system->PlaySound(index, m_Sound, true, &replay) == kAudioKitOK)
            {
                cached = replay;
                channel = replay;
            }
            found = true;
            break;
        }
        if (!found)
        {
            AudioKitSound* sound = CreateSoundFromOwnBytes();
            if (sound == nullptr)
                return AudioKitChannel();
            m_Sound = sound;
            channel = manager->GetFreeFMODChannel(sound, true);
            if (!channel)
            {
                m_CachedSounds.emplace_back(sound, AudioKitChannel());
                return AudioKitChannel();
            }
            m_CachedSounds.emplace_back(sound, channel);
        }
    }
    if (channel)
        channel.SetMode(m_3D ? kAudioKit3D : kAudioKit2D);
    return channel;
}

bool AudioClip::SetAudioData(const unsigned char* data, unsigned size, bool threeD, bool useHardware,
                             int loadMode, bool externalStream, int type, int format)
{
    m_3D = threeD;
    m_UseHardware = useHardware;
    m_Stream = loadMode;
    m_ExternalStream = externalStream;
    m_Type = type;
    m_Format = format;
    m_AudioData.assign(data, data + size);
    return LoadSound();
}

float AudioClip::GetLengthSec() const
{
    if (m_Sound == nullptr)
        return 0.0f;
    unsigned length = 0;
    if (m_Sound->GetLength(&length, kAudioKitTimeMS) != kAudioKitOK)
        return 0.0f;
    return static_cast<float>(length) / 1000.0f;
}

unsigned AudioClip::GetSampleCount() const
{
    if (m_Sound == nullptr)
        return 0;
    unsigned length = 0;
    if (m_Sound->GetLength(&length, kAudioKitTimePCM) != kAudioKitOK)
        return 0;
    return length;
}
