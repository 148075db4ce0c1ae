/*
 * Turns a clip's inline bytes, streamed place, download or movie into kit sounds and hands out
 * channels that play them. LoadSound is the centre: it drops the old sounds through Cleanup, lets
 * CreateSound pick the source, then copies format and frequency back from the kit. GetMode and
 * GetExInfo work from the clip's fields, so these must be set before LoadSound runs. For software
 * streams m_Sound is one of the instances in m_CachedSounds, and that list owns them. The download
 * callbacks share one DownloadReadState from open to close; pcmread and QueuePCM share the PCM
 * queue under its mutex.
 */
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include <algorithm>
#include <cctype>
#include <cstring>

IMPLEMENT_CLASS(AudioClip)
IMPLEMENT_OBJECT_SERIALIZE(AudioClip)

namespace
{
constexpr unsigned kBaseMode =
    kAudioKitLoopNormal | kAudioKitSoftware | kAudioKitMpegSearch | kAudioKit3DCustomRolloff;

// Types the kit keeps compressed in memory and decodes while playing.
bool IsCompressibleType(int type)
{
    // A type not listed here makes GetMode open a kCompressedInMemory clip as a stream over its
    // inline bytes, which then have to stay in memory.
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
    // The sounds go before the request: one made from a download reads through the request, so the
    // clip's reference has to outlast it.
    Cleanup();
    if (m_WWW != nullptr)
        m_WWW->Release();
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
    // The streaming path is tested first and wins over m_Stream. A clip set to kStreamFromDisc but
    // without a path falls to the second branch: its bytes are opened from memory and it doesn't
    // count as a stream in IsStreamMode.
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
    // A streamed clip is a slice of a larger image file, so size and offset locate it there;
    // inline bytes are used whole, from offset 0.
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
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 may be.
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
    // InitStream refuses a download whose extension ends up here.
    return kAudioKitTypeUnknown;
}

bool AudioClip::LoadSound()
{
    // Every load starts from nothing, so a failed one leaves the clip without a sound, even if it
    // had one before.
    Cleanup();
    m_Sound = CreateSound();
    if (m_Sound == nullptr)
        return false;
    m_LoadState = kLoaded;
    // The first software stream instance enters the list with no channel, so the first
    // CreateChannel plays it instead of opening another.
    if (IsStreamMode() && !m_UseHardware)
        m_CachedSounds.emplace_back(m_Sound, AudioKitChannel());
    int type = 0, format = 0, channels = 0, bits = 0;
    // What the kit reports replaces the stored values; when a query fails, the earlier ones stay.
    if (m_Sound->GetFormat(&type, &format, &channels, &bits) == kAudioKitOK)
    {
        m_Channels = channels;
        m_BitsPerSample = bits;
    }
    float frequency = 0.0f;
    if (m_Sound->GetDefaults(&frequency, nullptr, nullptr, nullptr) == kAudioKitOK)
        m_Frequency = static_cast<int>(frequency);
    // A hardware stream is opened here only to learn its format, so the release must follow the
    // queries above. CreateChannel opens it again for each playback.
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
    if (m_ExternalStream && m_WWW != nullptr)
    {
        AudioManager* manager = GetAudioManager();
        // Anything short of full progress yields no sound; ReadyToPlay tries again later.
        if (manager == nullptr || m_WWW->GetProgress() != 1.0f)
            return nullptr;
        return manager->CreateFMODSoundFromWWW(m_WWW, m_3D, m_Type, m_Format, m_Frequency, m_Channels);
    }
    if (m_ExternalStream && m_Movie != nullptr)
    {
        m_Frequency = kMovieFrequency;
        m_Channels = kMovieChannels;
        AudioManager* manager = GetAudioManager();
        return manager != nullptr ? manager->CreateFMODSoundFromMovie(this, m_3D) : nullptr;
    }
    // An external clip with neither request nor movie has no source of its own. Coming from
    // LoadSound, m_Sound has just been cleared, so the answer is null.
    if (m_ExternalStream)
        return m_Sound;
    AudioKitSound* sound = CreateSoundFromOwnBytes();
    // The kit has decoded or copied the bytes of a sound that is no stream. They are given up only
    // once that succeeded, and only when the clip's file can give them back (Reload).
    if (sound != nullptr && m_StreamingInfo.path.empty() && !IsStreamMode() && IsPersistent())
    {
        // clear alone keeps the capacity; shrink_to_fit asks for the memory back.
        m_AudioData.clear();
        m_AudioData.shrink_to_fit();
    }
    return sound;
}

void AudioClip::Cleanup()
{
    // With a filled list, m_Sound is one of its entries. Releasing it separately as well would
    // release the same sound twice, hence the either-or. Each channel is stopped before its sound
    // goes.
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
    // Clips that are not external answer true even without a sound; only downloads and movies are
    // loaded on demand here. A request at progress 0.5 gives false, and the first call after it
    // reaches 1.0 loads the sound and gives true.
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
    // A sound that is no stream can play on several channels at once, so all playbacks share
    // m_Sound.
    if (!IsStreamMode())
        channel = manager->GetFreeFMODChannel(m_Sound, true);
    else if (m_UseHardware)
    {
        // A hardware stream has one instance at a time: the previous one is released before the
        // next is opened.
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
        // Looks for an instance that is free. With one entry, the first call plays it; a second
        // call while it still plays finds it busy and opens a second instance below.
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
                    // A paused channel counts as busy: channels are handed out paused, so its
                    // source may not have started it yet.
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
            // The index tells PlaySound whether `replay` comes in holding an earlier channel (-2)
            // or empty (-1).
            const int index = cached ? -2 : -1;
            if (system != nullptr && system->PlaySound(index, m_Sound, true, &replay) == kAudioKitOK)
            {
                cached = replay;
                channel = replay;
            }
            // Reached when PlaySound failed too: the search ends, no further instance is opened,
            // and the caller gets a null channel.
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
                // The new sound is kept even though no channel was free. The list then owns it,
                // and the next call can play it instead of opening yet another.
                m_CachedSounds.emplace_back(sound, AudioKitChannel());
                return AudioKitChannel();
            }
            m_CachedSounds.emplace_back(sound, channel);
        }
    }
    // Set on every channel handed out, since Set3D may have changed m_3D after the sound was made.
    if (channel)
        channel.SetMode(m_3D ? kAudioKit3D : kAudioKit2D);
    return channel;
}

bool AudioClip::SetAudioData(const unsigned char* data, unsigned size, bool threeD, bool useHardware,
                             LoadMode loadMode, bool externalStream, int type, int format)
{
    m_3D = threeD;
    m_UseHardware = useHardware;
    m_Stream = loadMode;
    m_ExternalStream = externalStream;
    m_Type = type;
    m_Format = format;
    // The clip keeps its own copy, so the caller may free `data` after the call.
    m_AudioData.assign(data, data + size);
    return LoadSound();
}

namespace
{
// The extension of a URL's path: after its last dot, before any query or fragment ("" without one).
std::string UrlPathExtension(const std::string& url)
{
    const size_t scheme = url.find("://");
    // The search starts behind "://" so that the scheme's slashes don't count as the path. A URL
    // that is only a host has no path, and the dots in its name are not taken for an extension.
    const size_t pathStart = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (pathStart == std::string::npos)
        return std::string();
    // npos is the largest size_t, so min picks whichever mark exists, or the earlier of two:
    // "/music/song.MP3?id=7" gives "MP3".
    const size_t pathEnd = std::min(url.find('?', pathStart), url.find('#', pathStart));
    const std::string path =
        url.substr(pathStart, pathEnd == std::string::npos ? std::string::npos : pathEnd - pathStart);
    const size_t dot = path.rfind('.');
    // A slash after the last dot means the dot belongs to a folder, as in "/v1.2/song", which has
    // no extension.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return std::string();
    return path.substr(dot + 1);
}

// A kit file handle over a download.
struct DownloadReadState
{
    WWW* www = nullptr;
    unsigned position = 0;
    unsigned size = 0;
};
} // namespace

bool AudioClip::InitStream(WWW* www, MovieDecoder* movie)
{
    m_WWW = www;
    if (www != nullptr)
    {
        std::string extension = UrlPathExtension(www->GetUrl());
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        m_Type = GetFormatFromExtension(extension);
        if (m_Type == kAudioKitTypeUnknown)
        {
            ErrorString(("Streaming of '" + extension + "' on this platform is not supported").c_str());
            // No reference was taken yet, so the pointer must be cleared or the destructor would
            // release one the clip doesn't hold.
            m_WWW = nullptr;
            return false;
        }
        www->Retain();
        m_ExternalStream = true;
        // The result is ignored because an unfinished request fails here as a matter of course;
        // ReadyToPlay repeats the load.
        LoadSound();
    }
    m_Movie = movie;
    if (movie == nullptr)
        return true;
    m_ExternalStream = true;
    LoadSound();
    return true;
}

int AudioClip::pcmread(AudioKitSound* sound, void* data, unsigned dataBytes)
{
    void* userData = nullptr;
    if (sound == nullptr || sound->GetUserData(&userData) != kAudioKitOK || userData == nullptr)
        return kAudioKitErrInvalidParameter;
    AudioClip& clip = *static_cast<AudioClip*>(userData);
    // Held from the size test to the erase, so the queue can't change in between while another
    // thread calls QueuePCM.
    std::lock_guard<std::mutex> lock(clip.m_PCMQueueMutex);
    if (clip.m_PCMQueue.size() < dataBytes)
        return kAudioKitErrNotReady;
    const auto end = clip.m_PCMQueue.begin() + dataBytes;
    std::copy(clip.m_PCMQueue.begin(), end, static_cast<UInt8*>(data));
    clip.m_PCMQueue.erase(clip.m_PCMQueue.begin(), end);
    return kAudioKitOK;
}

void AudioClip::QueuePCM(const int16_t* samples, size_t count)
{
    const UInt8* bytes = reinterpret_cast<const UInt8*>(samples);
    std::lock_guard<std::mutex> lock(m_PCMQueueMutex);
    // `count` is in samples and the queue in bytes: 4096 samples add 8192 bytes, one full piece
    // for pcmread.
    m_PCMQueue.insert(m_PCMQueue.end(), bytes, bytes + count * sizeof(int16_t));
}

size_t AudioClip::GetQueuedPCMBytes() const
{
    std::lock_guard<std::mutex> lock(m_PCMQueueMutex);
    return m_PCMQueue.size();
}

int AudioClip::WWWOpen(const char* name, unsigned* fileSize, void** handle, void** userData)
{
    // The name is no text but the request's own pointer, passed through the kit's file name
    // argument.
    WWW* www = reinterpret_cast<WWW*>(const_cast<char*>(name));
    if (www == nullptr)
        return kAudioKitErrInvalidParameter;
    www->LockPartialData();
    const size_t received = www->GetPartialSize();
    if (received == 0)
    {
        www->UnlockPartialData();
        return kAudioKitErrNotReady;
    }
    // The size is estimated from the progress; a progress of 0 (or less) says nothing and would
    // divide by zero: the bytes received stand for the size then.
    const double progress = www->GetProgress();
    // 1000 bytes at progress 0.25 give 4000; at progress 1 the estimate is the received size
    // itself.
    double estimate =
        progress > 0.0 ? static_cast<double>(received) / progress : static_cast<double>(received);
    // Converting a double beyond the range of unsigned is undefined, and a tiny progress can push
    // the estimate there.
    estimate = std::min(estimate, 4294967295.0);
    // Belongs to the open file; WWWClose deletes it.
    DownloadReadState* state = new DownloadReadState();
    state->www = www;
    state->size = static_cast<unsigned>(estimate);
    if (fileSize != nullptr)
        *fileSize = state->size;
    *handle = www;
    *userData = state;
    www->UnlockPartialData();
    return kAudioKitOK;
}

int AudioClip::WWWRead(void* handle, void* buffer, unsigned sizeBytes, unsigned* bytesRead, void* userData)
{
    DownloadReadState* state = static_cast<DownloadReadState*>(userData);
    if (handle == nullptr || state == nullptr)
        return kAudioKitErrInvalidParameter;
    WWW* www = state->www;
    www->LockPartialData();
    const size_t received = www->GetPartialSize();
    // A seek may go past what has arrived. Without this test the unsigned subtraction below would
    // wrap to a huge count.
    if (received < state->position)
    {
        www->UnlockPartialData();
        return kAudioKitErrNotReady;
    }
    const unsigned count = static_cast<unsigned>(std::min<size_t>(received - state->position, sizeBytes));
    if (count > 0)
        std::memcpy(buffer, www->GetPartialData() + state->position, count);
    if (bytesRead != nullptr)
        *bytesRead = count;
    state->position += count;
    www->UnlockPartialData();
    // A short read still delivers its bytes: with 1000 received, position 900 and 200 asked, 100
    // are copied, the position becomes 1000 and the answer is end of file.
    return count < sizeBytes ? kAudioKitErrEndOfFile : kAudioKitOK;
}

int AudioClip::WWWSeek(void* handle, unsigned position, void* userData)
{
    DownloadReadState* state = static_cast<DownloadReadState*>(userData);
    if (handle == nullptr || state == nullptr)
        return kAudioKitErrInvalidParameter;
    // The limit is the size estimated at open, not the bytes received; a position equal to it is
    // allowed. Only the state is touched, so no lock is needed.
    if (position > state->size)
        return kAudioKitErrSeekFailed;
    state->position = position;
    return kAudioKitOK;
}

int AudioClip::WWWClose(void* handle, void* userData)
{
    if (handle == nullptr)
        return kAudioKitErrInvalidParameter;
    // Only the read state is freed. The request stays, as its reference belongs to the clip.
    delete static_cast<DownloadReadState*>(userData);
    return kAudioKitOK;
}

float AudioClip::GetLengthSec() const
{
    // A movie clip reports 0 even when it has a sound. So does a hardware stream between LoadSound
    // and its first CreateChannel, because m_Sound is null then.
    if (m_Movie != nullptr || m_Sound == nullptr)
        return 0.0f;
    unsigned length = 0;
    if (m_Sound->GetLength(&length, kAudioKitTimeMS) != kAudioKitOK)
        return 0.0f;
    return static_cast<float>(length) / 1000.0f;
}

unsigned AudioClip::GetSampleCount() const
{
    if (m_Movie != nullptr || m_Sound == nullptr)
        return 0;
    unsigned length = 0;
    if (m_Sound->GetLength(&length, kAudioKitTimePCM) != kAudioKitOK)
        return 0;
    return length;
}
