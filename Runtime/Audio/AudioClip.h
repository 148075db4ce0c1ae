// Runtime/Audio/AudioClip.h
// `AudioClip`: the sound asset. It holds a whole encoded file (WAV, AIFF, MP2/MP3, Ogg Vorbis or a
// tracker module) inline, or a place in the streaming resource image, and the kit sound made from it.
// It chooses how the kit loads the bytes (GetMode), hands paused kit channels to audio sources
// (CreateChannel: one stream instance per simultaneous playback for software streams) and reports
// its length and format.
//
// Download clips (InitStream): the sound is made from a web request's bytes through the kit's file
// callbacks (WWWOpen .. WWWClose) once the request is complete; until then the clip is not ready and
// ReadyToPlay retries. The clip holds one reference on the request until it is destroyed.
//
// Movie clips (InitStream with a movie): the sound is a user-fed kit stream of 16-bit mono PCM at
// 22050 Hz that the kit reads through pcmread, from the front of the clip's PCM queue, in pieces of
// exactly kMovieReadSamples; the movie's player fills the queue (QueuePCM) as its movie plays. A piece
// not yet queued in full is not taken (the kit plays silence and asks again). The clip does not own
// its movie.
//
// Encoded bytes: a decode-on-load or compressed clip gives its bytes up once the kit has made its
// sound; they are kept when the kit failed (so a retry can succeed) and for clips that no file can
// give back (made at run time), and streamed clips never load them into memory.
//
// Threads: LoadSound runs on the loading thread for clips read there (the kit's sound creation is
// thread-safe) and on the main thread otherwise; everything else is main-thread only. Kit failures
// are not logged: the clip has no sound and sources do not play it.
#pragma once
#include "Platform/Audio/AudioKit.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/ResourceImage.h"
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class WWW;
class MovieDecoder;

class AudioClip : public NamedObject
{
    REGISTER_DERIVED_CLASS(AudioClip, NamedObject)
    DECLARE_OBJECT_SERIALIZE(AudioClip)

public:
    // "m_Stream" load modes. Int-based: a file may hold any number (any but 1 decodes on load).
    enum LoadMode : int
    {
        kDecompressOnLoad = 0,
        kCompressedInMemory = 1,
        kStreamFromDisc = 2
    };
    // m_LoadState values.
    enum
    {
        kLoaded = 0,
        kNotLoaded = 3
    };
    // The PCM of movie clips: frequency, channels, and the samples the kit reads at a time.
    static constexpr int kMovieFrequency = 22050;
    static constexpr int kMovieChannels = 1;
    static constexpr int kMovieReadSamples = 4096;

    AudioClip(BaseAllocator* allocator, ObjectCreationMode mode);
    // Cleanup; frees the bytes and lists.
    ~AudioClip() override;
    static void InitializeClass() {}
    static void CleanupClass() {}

    // LoadSound, unless the clip was read on the loading thread (`kDidLoadThreaded`), which loaded it
    // there.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;

    bool LoadSound();
    AudioKitSound* CreateSound();
    // Stops and releases every kit sound of the clip.
    void Cleanup();
    // Re-reads a clip without bytes from its file, then LoadSound.
    void Reload();
    bool ReadyToPlay();
    // A new paused channel in the clip's 2-D or 3-D mode, or null.
    AudioKitChannel CreateChannel();
    // Stores the flags and a copy of the bytes, then LoadSound.
    bool SetAudioData(const unsigned char* data, unsigned size, bool threeD, bool useHardware,
                      LoadMode loadMode, bool externalStream, int type, int format);

    // The kit mode word for sounds made from the clip's own bytes.
    unsigned GetMode() const;
    AudioKitCreateSoundInfo GetExInfo() const;
    static int GetFormatFromExtension(const std::string& extension);
    // Makes this a download clip of `www`: the type comes from the extension of the URL's path; an
    // unknown one logs "Streaming of '...' on this platform is not supported" and answers false. Else
    // takes a reference and loads. Then, with a movie, makes this a movie clip of it and loads.
    bool InitStream(WWW* www, MovieDecoder* movie);
    WWW* GetWWW() const { return m_WWW; }

    // The kit's file callbacks over a download (the file name is the request): every read of the
    // received bytes is bracketed by the request's lock.
    static int WWWOpen(const char* name, unsigned* fileSize, void** handle, void** userData);
    static int WWWRead(void* handle, void* buffer, unsigned sizeBytes, unsigned* bytesRead, void* userData);
    static int WWWSeek(void* handle, unsigned position, void* userData);
    static int WWWClose(void* handle, void* userData);

    // The kit's PCM read callback of a movie clip (the clip is the sound's user data): exactly
    // `dataBytes` from the front of the queue, or kAudioKitErrNotReady (nothing taken) when fewer are
    // queued. Called on the mixer's thread.
    static int pcmread(AudioKitSound* sound, void* data, unsigned dataBytes);
    // Appends interleaved samples to a movie clip's queue (any thread).
    void QueuePCM(const int16_t* samples, size_t count);
    size_t GetQueuedPCMBytes() const;

    float GetLengthSec() const;
    unsigned GetSampleCount() const;
    int GetChannelCount() const { return m_Channels; }
    int GetFrequency() const { return m_Frequency; }
    int GetBitsPerSample() const { return m_BitsPerSample; }
    MovieDecoder* GetMovie() const { return m_Movie; }
    bool Is3D() const { return m_3D; }
    void Set3D(bool threeD) { m_3D = threeD; }
    bool GetUseHardware() const { return m_UseHardware; }
    LoadMode GetLoadMode() const { return m_Stream; }
    int GetType() const { return m_Type; }
    int GetLoadState() const { return m_LoadState; }
    const std::vector<UInt8>& GetAudioData() const { return m_AudioData; }
    const StreamingInfo& GetStreamingInfo() const { return m_StreamingInfo; }
    AudioKitSound* GetSound() const { return m_Sound; }
    size_t GetCachedSoundCount() const { return m_CachedSounds.size(); }

    // For the data builder: the clip's bytes and format as read from a sound file.
    void SetEncodedData(std::vector<UInt8> bytes, int type) { m_AudioData = std::move(bytes), m_Type = type; }
    // For the data builder: the clip's bytes moved to a streaming resource image; written as the
    // image's offset and size instead of inline bytes.
    void SetStreamedPlace(const std::string& imagePath, uint32_t offset, uint32_t size)
    {
        m_StreamingInfo.path = imagePath, m_StreamingInfo.offset = offset, m_StreamingInfo.size = size;
        m_AudioData.clear();
    }

private:
    bool IsStreamMode() const { return (GetMode() & kAudioKitCreateStream) != 0; }
    // A sound from the streaming path or the bytes, without freeing them.
    AudioKitSound* CreateSoundFromOwnBytes();

    SInt32 m_Format = 0;
    SInt32 m_Type = 0;
    bool m_3D = true;
    bool m_UseHardware = false;
    LoadMode m_Stream = kDecompressOnLoad;
    std::vector<UInt8> m_AudioData;

    AudioKitSound* m_Sound = nullptr;
    std::vector<std::pair<AudioKitSound*, AudioKitChannel>> m_CachedSounds;
    int m_Frequency = 0;
    int m_Channels = 0;
    int m_BitsPerSample = 0;
    StreamingInfo m_StreamingInfo;
    bool m_ExternalStream = false;
    WWW* m_WWW = nullptr; // holds one reference
    MovieDecoder* m_Movie = nullptr;
    int m_LoadState = kNotLoaded;
    std::deque<UInt8> m_PCMQueue;
    mutable std::mutex m_PCMQueueMutex;
};

template <class TransferFunction> void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersion(transfer, 3);
    transfer.Transfer(m_Format, "m_Format", kHintBit4);
    transfer.Transfer(m_Type, "m_Type", kHintBit4);
    transfer.Transfer(m_3D, "m_3D", kHintBit4);
    transfer.Transfer(m_UseHardware, "m_UseHardware", kHintBit4);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_Stream, "m_Stream", kHintBit4);
    // A streamed clip read from a file with a streaming resource image keeps only where its bytes lie.
    if constexpr (requires { transfer.GetCachedReader().SetActiveResourceImage(kStreamingResourceImage); })
    {
        CachedReader& reader = transfer.GetCachedReader();
        if (m_Stream == kStreamFromDisc)
            reader.SetActiveResourceImage(kStreamingResourceImage);
        if (reader.GetActiveResourceImage() != nullptr)
        {
            UInt32 size = 0, offset = 0;
            transfer.Transfer(size, "ri_size");
            transfer.Transfer(offset, "ri_offset");
            reader.GetStreamingInfo(offset, size, m_StreamingInfo);
            reader.ClearActiveResourceImage();
            m_AudioData.clear();
            return;
        }
    }
    if constexpr (requires { transfer.GetCachedWriter(); })
    {
        if (m_Stream == kStreamFromDisc && !m_StreamingInfo.path.empty())
        {
            UInt32 size = m_StreamingInfo.size, offset = m_StreamingInfo.offset;
            transfer.Transfer(size, "ri_size");
            transfer.Transfer(offset, "ri_offset");
            return;
        }
    }
    if (transfer.IsReading())
        m_StreamingInfo = StreamingInfo();
    transfer.Transfer(m_AudioData, "m_AudioData");
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
}
