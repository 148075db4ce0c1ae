// Platform/Audio/AudioKit.h
// The audio kit: decodes sounds, mixes channels through a tree of channel groups with insert chains
// of DSP units, places channels in 3-D around one listener, applies 3-D reverbs, and hands the final
// mix to OpenAL Soft as one direct stream. The mixer is our own; OpenAL only outputs.
//
// Index (and the source that implements each part)
//   Result codes, mode bits and other numbers
//   AudioKitCreateSoundInfo       how a sound's bytes are read
//   AudioKitReverbProperties      the 124-byte reverb record of the 3-D reverbs
//   AudioKitChannel               a handle to a playing voice; stale handles answer kAudioKitErrInvalidHandle
//                                 (AudioKitChannel.cpp)
//   AudioKitSound                 decoded audio (AudioKitSound.cpp; decoders in AudioDecoder.cpp)
//   AudioKitChannelGroup          a bus of the group tree (AudioKitChannelGroup.cpp)
//   AudioKitDSP                   an effect unit (AudioKitDSPUnit.cpp; the effects in AudioKitDSP.cpp)
//   AudioKitReverb                a 3-D reverb (AudioKitReverb.cpp)
//   AudioKitSystem                the one object everything is created from (AudioKitSystem.cpp)
// Inside the kit (AudioKitInternal.h): the 3-D maths (AudioKit3D.cpp), the mixer (AudioKitMixer.cpp),
// the output thread (AudioKitOutputThread.cpp) over the OpenAL stream (AudioKitOutput.cpp), and the
// output taps (AudioKitTaps.cpp).
//
// Every operation returns a result code, 0 for success. Setters clamp their value to the
// parameter's range and refuse NaN with kAudioKitErrInvalidParameter, leaving the state unchanged.
//
// Threads: the mixer runs on its own thread (device and no-sound output) or inside
// `RenderLoopback` (loopback output, driven synchronously by the caller). Every call takes the
// kit's one lock, so calls are safe from any thread; `CreateSound` decodes outside the lock, so
// sounds may be made on a loading thread while the mixer runs. The 3-D rolloff callback is only
// called from `Update` and from the channel setters that change a channel's 3-D volume, so on the
// thread that calls those (the main thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// ---- Result codes ---------------------------------------------------------------------------
enum
{
    kAudioKitOK = 0,
    kAudioKitErrInitialization = 1, // the system is not initialised, or already is
    kAudioKitErrOutput = 2,         // the output could not be opened
    kAudioKitErrFileNotFound = 18,
    kAudioKitErrFileBad = 19, // the bytes are truncated or inconsistent
    kAudioKitErrSeekFailed = 20,
    kAudioKitErrEndOfFile = 22,
    kAudioKitErrFormat = 25,        // no decoder understands the bytes
    kAudioKitErrChannelsBusy = 30,  // no channel free and none of lower importance to steal
    kAudioKitErrInvalidHandle = 36, // a stopped, ended or stolen channel, or a null object
    kAudioKitErrInvalidParameter = 37,
    kAudioKitErrNotReady = 56,
};

// The text for a result code, for log messages.
const char* AudioKitErrorString(int result);

// ---- Mode bits (sounds and channels) --------------------------------------------------------
enum : unsigned
{
    kAudioKitLoopOff = 0x1,
    kAudioKitLoopNormal = 0x2,
    kAudioKit2D = 0x8,
    kAudioKit3D = 0x10,
    kAudioKitSoftware = 0x40,
    kAudioKitCreateStream = 0x80,
    kAudioKitCreateCompressedSample = 0x200,
    kAudioKitOpenUser = 0x400,   // fed by the create info's PCM read callback
    kAudioKitOpenMemory = 0x800, // the name argument points at `length` bytes
    kAudioKitOpenRaw = 0x1000,   // headerless PCM described by the create info
    kAudioKitMpegSearch = 0x8000,
    kAudioKitIgnoreTags = 0x2000000,
    kAudioKit3DCustomRolloff = 0x4000000, // the system's rolloff callback gives the distance gain
};

// Time units for lengths and positions.
enum : unsigned
{
    kAudioKitTimeMS = 1,
    kAudioKitTimePCM = 2,
    kAudioKitTimeRawBytes = 8,
};

// Sound types (suggested types and what `GetFormat` reports).
enum
{
    kAudioKitTypeUnknown = 0,
    kAudioKitTypeAIFF = 2,
    kAudioKitTypeIT = 10,
    kAudioKitTypeMOD = 12,
    kAudioKitTypeMPEG = 13,
    kAudioKitTypeOggVorbis = 14,
    kAudioKitTypeRaw = 16,
    kAudioKitTypeS3M = 17,
    kAudioKitTypeWAV = 20,
    kAudioKitTypeXM = 21,
    kAudioKitTypeAudioQueue = 24, // the handheld's own MPEG decoder; decoded here by the MPEG decoder
};

// Sample formats of raw and user-fed sounds.
enum
{
    kAudioKitFormatNone = 0,
    kAudioKitFormatPCM8 = 1,
    kAudioKitFormatPCM16 = 2,
    kAudioKitFormatPCM24 = 3,
    kAudioKitFormatPCM32 = 4,
    kAudioKitFormatPCMFloat = 5,
};

// Output types for `SetOutput`.
enum
{
    kAudioKitOutputAutoDetect = 0, // the default device when there is one, else no sound
    kAudioKitOutputNoSound = 2,    // the mixer runs in real time into nothing
    kAudioKitOutputLoopback = 3,   // OpenAL's loopback device; the caller renders with `RenderLoopback`
};

// Speaker modes. Int-based: a settings file or a script may give any number, kept as given (the
// system refuses one outside those it mixes for).
enum AudioKitSpeakerMode : int
{
    kAudioKitSpeakerRaw = 0,
    kAudioKitSpeakerMono = 1,
    kAudioKitSpeakerStereo = 2,
    kAudioKitSpeakerQuad = 3,
    kAudioKitSpeakerSurround = 4,
    kAudioKitSpeaker5Point1 = 5,
    kAudioKitSpeaker7Point1 = 6,
    kAudioKitSpeakerProLogic = 7,
};

// DSP unit types for `CreateDSPByType`, and their parameter indices.
enum
{
    kAudioKitDSPLowPass = 3,    // 0 cutoff Hz (10..22000, 5000), 1 resonance Q (1..10, 1)
    kAudioKitDSPHighPass = 5,   // 0 cutoff Hz (10..22000, 5000), 1 resonance Q (1..10, 1)
    kAudioKitDSPEcho = 6,       // 0 delay ms (10..5000, 500), 1 decay ratio (0..1, 0.5),
                                // 2 channel limit (0..16, 0), 3 dry mix (0..1, 1), 4 wet mix (0..1, 1)
    kAudioKitDSPDistortion = 8, // 0 level (0..1, 0.5)
    kAudioKitDSPChorus = 12,    // 0 dry mix, 1..3 wet mix of the three taps (0..1, 0.5), 4 delay ms
                                // (0.1..100, 40), 5 rate Hz (0..20, 0.8), 6 depth (0..1, 0.03),
                                // 7 feedback (0..1, 0)
    kAudioKitDSPSFXReverb = 18, // 15 parameters, see AudioKitDSP.cpp's table (I3DL2 fields)
};

// Windows of the spectrum queries; any other value is rectangular.
enum
{
    kAudioKitWindowRectangular = 0,
    kAudioKitWindowTriangle = 1,
    kAudioKitWindowHamming = 2,
    kAudioKitWindowHanning = 3,
    kAudioKitWindowBlackman = 4,
    kAudioKitWindowBlackmanHarris = 5,
};

// Start delays for `AudioKitChannel::SetDelay`.
enum
{
    kAudioKitDelayDSPClockStart = 1, // start on the given output sample of the DSP clock
};

// System callback types.
enum
{
    kAudioKitCallbackDeviceListChanged = 0,
};

// Spectrum lengths the spectrum queries accept (powers of two).
constexpr int kAudioKitMinSpectrumLength = 64;
constexpr int kAudioKitMaxSpectrumLength = 8192;
// Frames of signal history each channel and group keeps for the output taps.
constexpr int kAudioKitHistoryFrames = 2 * kAudioKitMaxSpectrumLength;

struct AudioKitVector
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

class AudioKitSystem;
class AudioKitSound;
class AudioKitChannel;
class AudioKitChannelGroup;
class AudioKitDSP;
class AudioKitReverb;
struct AudioKitSystemState;

// File callbacks a sound can be read through instead of the file system (e.g. a download).
// `name` is the opaque name given to `CreateSound`.
using AudioKitFileOpen = int (*)(const char* name, unsigned* fileSize, void** handle, void** userData);
using AudioKitFileClose = int (*)(void* handle, void* userData);
using AudioKitFileRead = int (*)(void* handle, void* buffer, unsigned sizeBytes, unsigned* bytesRead,
                                 void* userData);
using AudioKitFileSeek = int (*)(void* handle, unsigned position, void* userData);
// Fills exactly `dataBytes` bytes of PCM for a user-fed sound; any result but 0 gives silence.
// Called on the mixer's thread.
using AudioKitPCMRead = int (*)(AudioKitSound* sound, void* data, unsigned dataBytes);
// Turns a 3-D channel's distance to the listener into a gain; the mixer clamps it to [0, 1].
using AudioKitRolloffCallback = float (*)(AudioKitChannel channel, float distance);
using AudioKitSystemCallback = int (*)(AudioKitSystem* system, int type, void* data1, void* data2);

// How `CreateSound` reads its bytes. Zero fields mean "not given".
struct AudioKitCreateSoundInfo
{
    unsigned length = 0;              // bytes at `name` (memory) or bytes to read from the offset (file)
    unsigned fileOffset = 0;          // where the sound starts in the file
    int channels = 0;                 // raw and user-fed sounds
    int defaultFrequency = 0;         // raw and user-fed sounds; overrides nothing for others
    int format = kAudioKitFormatNone; // raw and user-fed sounds
    unsigned decodeBufferSize = 0;    // frames a user-fed sound asks for at a time
    AudioKitPCMRead pcmReadCallback = nullptr;
    void* userData = nullptr; // the sound's user data
    int suggestedSoundType = kAudioKitTypeUnknown;
    AudioKitFileOpen fileOpen = nullptr;
    AudioKitFileClose fileClose = nullptr;
    AudioKitFileRead fileRead = nullptr;
    AudioKitFileSeek fileSeek = nullptr;
    const void* extraCodecData = nullptr; // accepted and unused
};

// The reverb record of the 3-D reverbs, in its fixed 124-byte layout. Levels in millibels.
struct AudioKitReverbProperties
{
    int instance = 0;
    int environment = -1; // -1: off, the reverb adds nothing
    float environmentSize = 7.5f;
    float environmentDiffusion = 1.0f;
    int room = -10000;
    int roomHF = -10000;
    int roomLF = 0;
    float decayTime = 1.0f;
    float decayHFRatio = 1.0f;
    float decayLFRatio = 1.0f;
    int reflections = -2602;
    float reflectionsDelay = 0.007f;
    float reflectionsPan[3] = {0, 0, 0};
    int reverb = 200;
    float reverbDelay = 0.011f;
    float reverbPan[3] = {0, 0, 0};
    float echoTime = 0.25f;
    float echoDepth = 0.0f;
    float modulationTime = 0.25f;
    float modulationDepth = 0.0f;
    float airAbsorptionHF = -5.0f;
    float hfReference = 5000.0f;
    float lfReference = 250.0f;
    float roomRolloffFactor = 0.0f;
    float diffusion = 0.0f;
    float density = 0.0f;
    unsigned flags = 0x33F;
};
static_assert(sizeof(AudioKitReverbProperties) == 124, "the reverb record keeps its 124-byte layout");

// A handle to one voice of the channel pool. Copyable; a default-made handle is null. Once the
// voice has stopped, ended or been stolen by a more important sound, every call answers
// kAudioKitErrInvalidHandle.
class AudioKitChannel
{
public:
    AudioKitChannel() = default;
    explicit operator bool() const { return m_System != nullptr; }
    bool operator==(const AudioKitChannel& other) const = default;

    int SetPaused(bool paused);
    int GetPaused(bool* paused) const;
    int IsPlaying(bool* playing) const; // true while it has a sound, also when paused or waiting to start
    int Stop();
    // Starts the (paused or not) channel on output sample (high << 32 | low) of the DSP clock.
    int SetDelay(int type, unsigned clockHigh, unsigned clockLow);
    int GetDelay(int type, unsigned* clockHigh, unsigned* clockLow) const;
    int SetChannelGroup(AudioKitChannelGroup* group); // null: the master group
    int GetChannelGroup(AudioKitChannelGroup** group) const;
    int SetMode(unsigned mode); // loop (off / normal), 2-D / 3-D and custom-rolloff bits
    int GetMode(unsigned* mode) const;
    int Set3DAttributes(const AudioKitVector* position, const AudioKitVector* velocity);
    int Get3DAttributes(AudioKitVector* position, AudioKitVector* velocity) const;
    int Set3DMinMaxDistance(float minDistance, float maxDistance);
    int Get3DMinMaxDistance(float* minDistance, float* maxDistance) const;
    // Angles in degrees 0..360 (inside at most outside), outside volume 0..1.
    int Set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume);
    int Get3DConeSettings(float* insideAngle, float* outsideAngle, float* outsideVolume) const;
    int Set3DConeOrientation(const AudioKitVector* orientation); // zero vector: no cone
    int Set3DPanLevel(float level);                              // 0 plays as 2-D, 1 fully placed in 3-D
    int Get3DPanLevel(float* level) const;
    int Set3DSpread(float degrees); // 0..360
    int Get3DSpread(float* degrees) const;
    int Set3DDopplerLevel(float level); // 0..5
    int Get3DDopplerLevel(float* level) const;
    int SetVolume(float volume); // 0..1
    int GetVolume(float* volume) const;
    int SetFrequency(float frequency); // Hz; negative plays backwards
    int GetFrequency(float* frequency) const;
    int SetPan(float pan); // -1 left .. 1 right
    int GetPan(float* pan) const;
    int SetMute(bool mute);
    int GetMute(bool* mute) const;
    int SetPriority(int priority); // 0 most important .. 255 least
    int GetPriority(int* priority) const;
    int SetPosition(unsigned position, unsigned timeUnit);
    int GetPosition(unsigned* position, unsigned timeUnit) const;
    int SetUserData(void* userData);
    int GetUserData(void** userData) const;
    int GetCurrentSound(AudioKitSound** sound) const;
    // The channel's most recent output samples of one output channel, oldest first. Refused
    // (array untouched) for a negative or too large channel offset or more samples than held.
    int GetWaveData(float* values, int count, int channelOffset) const;
    // Magnitudes of `count` bins (a power of two, 64..8192) from 0 Hz upward over the latest
    // 2 x count samples; a sine of amplitude A reads about A in its bin.
    int GetSpectrum(float* values, int count, int channelOffset, int window) const;

private:
    friend class AudioKitSystem;
    friend struct AudioKitSystemState;
    AudioKitChannel(AudioKitSystem* system, uint32_t index, uint32_t generation)
        : m_System(system), m_Index(index), m_Generation(generation)
    {
    }
    AudioKitSystem* m_System = nullptr;
    uint32_t m_Index = 0;
    uint32_t m_Generation = 0;
};

// Decoded audio: interleaved float frames, or a feed for user-fed sounds. Owned by its creator,
// freed by `Release`, which stops every channel that plays it.
class AudioKitSound
{
public:
    int Release();
    int SetMode(unsigned mode); // loop bits and 2-D / 3-D default for new channels
    int GetMode(unsigned* mode) const;
    int GetFormat(int* type, int* format, int* channels, int* bits) const;
    int GetDefaults(float* frequency, float* volume, float* pan, int* priority) const;
    int GetLength(unsigned* length, unsigned timeUnit) const;
    int SetUserData(void* userData);
    int GetUserData(void** userData) const;

private:
    friend class AudioKitSystem;
    friend struct AudioKitSystemState;
    friend class AudioKitChannel;
    AudioKitSound() = default;
    // A count of this sound's frames in the time unit asked for (lengths and play positions).
    int FramesIn(double frames, unsigned timeUnit, unsigned* value) const;
    AudioKitSystem* m_System = nullptr;
    unsigned m_Mode = 0;
    int m_Type = kAudioKitTypeUnknown;
    int m_Format = kAudioKitFormatPCM16;
    int m_Channels = 1;
    int m_Bits = 16;
    float m_Frequency = 44100.0f;
    std::vector<float> m_Samples; // interleaved
    size_t m_Frames = 0;
    void* m_UserData = nullptr;
    AudioKitPCMRead m_PCMRead = nullptr; // user-fed
    unsigned m_DecodeFrames = 0;
};

// A bus: its channels and child groups are summed, run through its DSP chain in order of
// addition, scaled by its volume and passed to its parent (or straight to the output without one).
class AudioKitChannelGroup
{
public:
    int Release(); // children and channels move to the master group; the master group stays
    int AddGroup(AudioKitChannelGroup* child);
    int SetVolume(float volume); // 0..1
    int GetVolume(float* volume) const;
    int AddDSP(AudioKitDSP* dsp); // appended at the output end of the chain
    int GetNumDSPs(int* count) const;
    int GetWaveData(float* values, int count, int channelOffset) const;
    int GetSpectrum(float* values, int count, int channelOffset, int window) const;
    int GetParent(AudioKitChannelGroup** parent) const;

private:
    friend class AudioKitSystem;
    friend struct AudioKitSystemState;
    friend class AudioKitDSP;
    AudioKitChannelGroup() = default;
    AudioKitSystem* m_System = nullptr;
    AudioKitChannelGroup* m_Parent = nullptr;
    std::vector<AudioKitChannelGroup*> m_Children;
    std::vector<AudioKitDSP*> m_DSPs;
    float m_Volume = 1.0f;
    bool m_IsMaster = false;
    std::vector<float> m_Buffer;
    // Units at the head of the chain the mixer already ran on this block (beside its siblings').
    size_t m_DSPsDone = 0;
    std::vector<float> m_History;
    size_t m_HistoryWrite = 0;
    size_t m_HistoryCount = 0;
};

class AudioKitDSPProcessor;

// One effect unit; it processes while it sits in a group's chain and is not bypassed.
class AudioKitDSP
{
public:
    ~AudioKitDSP();
    int Release();                            // leaves its chain and is freed
    int Remove();                             // leaves its chain
    int SetParameter(int index, float value); // clamped to the parameter's range, NaN refused
    int GetParameter(int index, float* value) const;
    int GetNumParameters(int* count) const;
    int SetBypass(bool bypass);
    int GetBypass(bool* bypass) const;
    int GetType(int* type) const;

private:
    friend class AudioKitSystem;
    friend struct AudioKitSystemState;
    friend class AudioKitChannelGroup;
    AudioKitDSP() = default;
    AudioKitSystem* m_System = nullptr;
    AudioKitChannelGroup* m_Group = nullptr;
    std::unique_ptr<AudioKitDSPProcessor> m_Processor;
    bool m_Bypass = false;
};

// A 3-D reverb placed in the world: the listener inside its minimum distance hears it fully, the
// effect fades out towards its maximum distance. Where several overlap the strongest one is heard.
class AudioKitReverb
{
public:
    int Release();
    int SetProperties(const AudioKitReverbProperties* properties);
    int GetProperties(AudioKitReverbProperties* properties) const;
    int Set3DAttributes(const AudioKitVector* position, float minDistance, float maxDistance);
    int Get3DAttributes(AudioKitVector* position, float* minDistance, float* maxDistance) const;
    int SetActive(bool active);
    int GetActive(bool* active) const;

private:
    friend class AudioKitSystem;
    friend struct AudioKitSystemState;
    AudioKitReverb() = default;
    AudioKitSystem* m_System = nullptr;
    AudioKitReverbProperties m_Properties;
    AudioKitVector m_Position;
    float m_MinDistance = 0.0f;
    float m_MaxDistance = 0.0f;
    bool m_Active = false;
};

// Converts seconds (or milliseconds) to an unsigned sample position: negative and NaN give 0,
// values past the unsigned range give its maximum, so a negative time never wraps to a huge position.
unsigned AudioKitSecondsToSamples(double seconds, double sampleRate);
unsigned AudioKitSecondsToMilliseconds(double seconds);

class AudioKitSystem
{
public:
    static int Create(AudioKitSystem** system);
    ~AudioKitSystem();
    int Release(); // closes and frees the system with every sound, group, unit and reverb still alive

    // Before Init.
    int GetNumDrivers(int* count) const; // output devices OpenAL can open; 0 without sound hardware
    int GetDriverInfo(int id, std::string* name) const;
    int GetDriver(int* id) const;
    int SetDriver(int id); // while running on automatic output, moves the output to that device
    int GetDriverCaps(int id, unsigned* caps, AudioKitSpeakerMode* speakerMode) const;
    int SetOutput(int output);
    int GetOutput(int* output) const;
    int SetSpeakerMode(AudioKitSpeakerMode speakerMode); // raw, mono, stereo and pro logic; others refused
    int GetSpeakerMode(AudioKitSpeakerMode* speakerMode) const;
    int SetSoftwareFormat(int sampleRate); // 8000..192000
    int SetDSPBufferSize(unsigned length, int count);
    int GetDSPBufferSize(unsigned* length, int* count) const;
    int Init(int maxChannels, unsigned flags, void* extraDriverData);
    int Close(); // stops the output and every channel; the system can be initialised again

    int SetStreamBufferSize(unsigned size, unsigned timeUnit);
    // Called from `Update` (outside the kit's lock) when the list of output devices has changed.
    int SetCallback(AudioKitSystemCallback callback);
    int Set3DRolloffCallback(AudioKitRolloffCallback callback);
    int Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    int Get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale) const;
    int Set3DListenerAttributes(int listener, const AudioKitVector* position, const AudioKitVector* velocity,
                                const AudioKitVector* forward, const AudioKitVector* up);
    int Get3DListenerAttributes(int listener, AudioKitVector* position, AudioKitVector* velocity,
                                AudioKitVector* forward, AudioKitVector* up) const;
    int GetSoftwareFormat(int* sampleRate, int* outputChannels) const;
    int LockDSP();
    int UnlockDSP();
    int GetDSPClock(unsigned* high, unsigned* low) const;
    // Applies the frame's 3-D changes: distances, rolloff (through the callback), pan, Doppler and
    // the listener's place among the 3-D reverbs. Call once a frame on the main thread.
    int Update();
    int GetChannelsPlaying(int* count) const;

    int CreateSound(const char* nameOrData, unsigned mode, const AudioKitCreateSoundInfo* info,
                    AudioKitSound** sound);
    // index -1: a free channel (stealing the least important if none is free); -2: reuse `*channel`.
    int PlaySound(int index, AudioKitSound* sound, bool paused, AudioKitChannel* channel);
    int GetMasterChannelGroup(AudioKitChannelGroup** group);
    int CreateChannelGroup(const char* name, AudioKitChannelGroup** group);
    int CreateDSPByType(int type, AudioKitDSP** dsp);
    int CreateReverb(AudioKitReverb** reverb);

    // Loopback output only: mixes `frames` frames and renders them through OpenAL's loopback device
    // into `out` (interleaved float, the output channel count per frame).
    int RenderLoopback(float* out, int frames);

private:
    friend class AudioKitChannel;
    friend class AudioKitSound;
    friend class AudioKitChannelGroup;
    friend class AudioKitDSP;
    friend class AudioKitReverb;
    friend struct AudioKitSystemState;
    AudioKitSystem();
    std::unique_ptr<AudioKitSystemState> m_Impl;
};
