// tests/PlatformAudio/AudioDecoderTests.cpp
// Real sound files made at build time by make_sounds.sh (a 440 Hz sine at 22050 Hz, -6 dB, 0.5 s),
// read through the kit's sound creation and played.
#include "AudioKitFixture.h"

#include "Platform/Audio/AudioDecoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace
{
// Joins the sound directory, a compile-time string, with a bare file name. It does not check that
// the file exists.
std::string SoundPath(const char* name)
{
    return std::string(QUELT_AUDIO_TEST_SOUNDS) + "/" + name;
}

// A file that cannot be opened gives an empty vector, not an exception, so a caller that needs a
// clear failure has to check for emptiness itself.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // Stream buffer iterators take every byte as it is. Formatted extraction would skip the bytes
    // that happen to be whitespace and corrupt the sound.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Rising crossings with hysteresis, so the codecs' near-silent padding is not counted.
double ZeroCrossingFrequency(const AudioDecodedSound& sound)
{
    // A crossing counts only after the signal has been below -0.1 and then rises above 0.1. The
    // tones peak near 0.5, so each cycle passes both marks once, while noise smaller than 0.1
    // passes neither.
    int crossings = 0;
    size_t first = 0, last = 0;
    bool low = false;
    for (size_t f = 0; f < sound.frames; ++f)
    {
        // Samples are interleaved, so this index picks the first channel of frame f. The other
        // channels are not measured.
        float s = sound.samples[f * sound.channels];
        if (s < -0.1f)
            low = true;
        else if (low && s > 0.1f)
        {
            // Disarming here makes the rest of the same positive half-wave count for nothing until
            // the signal has gone low again.
            low = false;
            if (!crossings)
                first = f;
            last = f;
            ++crossings;
        }
    }
    // A run of n crossings spans n - 1 periods. For example, 219 crossings about 10925 frames
    // apart at 22050 Hz give 218 * 22050 / 10925, about 440 Hz. With fewer than two crossings
    // there is no distance to divide by, and the 0 returned fails the caller's comparison.
    return crossings > 1 ? (crossings - 1) * double(sound.frequency) / double(last - first) : 0.0;
}

// The largest absolute sample over all channels together, or 0 for a sound without samples.
float Peak(const AudioDecodedSound& sound)
{
    float peak = 0.0f;
    for (float s : sound.samples)
        peak = std::max(peak, std::fabs(s));
    return peak;
}
} // namespace

TEST(AudioDecoder, EachFormatDecodesToTheToneItHolds)
{
    // suggestedType is what the caller claims and type is what the decoder must report. Where they
    // differ, the decoder has to find the format from the bytes.
    struct Case
    {
        const char* file;
        int suggestedType;
        int type;
        int channels;
        int bits;
        // Half a second at 22050 Hz is 11025 frames. MPEG audio is coded in blocks of fixed size
        // with padding, so its decoded length may run over, and those rows allow up to 13000.
        size_t minFrames, maxFrames;
    } cases[] = {
        {"tone.wav", kAudioKitTypeWAV, kAudioKitTypeWAV, 1, 16, 11025, 11025},
        {"tone-stereo.wav", kAudioKitTypeUnknown, kAudioKitTypeWAV, 2, 16, 11025, 11025},
        {"tone24.wav", kAudioKitTypeUnknown, kAudioKitTypeWAV, 1, 24, 11025, 11025},
        {"tone.aiff", kAudioKitTypeUnknown, kAudioKitTypeAIFF, 1, 16, 11025, 11025},
        {"tone.ogg", kAudioKitTypeUnknown, kAudioKitTypeOggVorbis, 1, 16, 11025, 11025},
        {"tone.mp3", kAudioKitTypeMPEG, kAudioKitTypeMPEG, 1, 16, 11025, 13000},
        {"tone.mp2", kAudioKitTypeUnknown, kAudioKitTypeMPEG, 1, 16, 11025, 13000},
        // A wrong suggestion falls back to recognising the bytes.
        {"tone.wav", kAudioKitTypeMPEG, kAudioKitTypeWAV, 1, 16, 11025, 11025},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = ReadFile(SoundPath(c.file));
        // A missing sound file shows up here under its own name, before the decoder is blamed for
        // refusing an empty buffer.
        ASSERT_FALSE(bytes.empty()) << c.file;
        AudioDecodedSound sound;
        // The braces stand where the raw PCM test passes channels, rate and sample format. These
        // files carry that description in their own headers, so it stays at its defaults.
        ASSERT_EQ(DecodeAudio(bytes.data(), bytes.size(), c.suggestedType, {}, false, &sound), kAudioKitOK)
            << c.file;
        EXPECT_EQ(sound.type, c.type) << c.file;
        EXPECT_EQ(sound.channels, c.channels) << c.file;
        EXPECT_EQ(sound.bits, c.bits) << c.file;
        EXPECT_EQ(sound.frequency, 22050.0f) << c.file;
        EXPECT_GE(sound.frames, c.minFrames) << c.file;
        EXPECT_LE(sound.frames, c.maxFrames) << c.file;
        // Finding the tone at the right pitch checks more than the header fields: wrong sample
        // widths, byte order or channel interleaving would change the wave itself.
        EXPECT_NEAR(ZeroCrossingFrequency(sound), 440.0, 3.0) << c.file;
        // A level of -6 dB is 10^(-6/20), about 0.501 of full scale. The margin leaves room for
        // what the lossy codecs do to the peak.
        EXPECT_NEAR(Peak(sound), 0.5f, 0.05f) << c.file;
    }
}

TEST(AudioDecoder, ATrackerModuleRendersItsMelodyAndEnds)
{
    std::vector<uint8_t> bytes = ReadFile(SoundPath("tone.mod"));
    AudioDecodedSound sound;
    ASSERT_EQ(DecodeAudio(bytes.data(), bytes.size(), kAudioKitTypeMOD, {}, false, &sound), kAudioKitOK);
    EXPECT_EQ(sound.type, kAudioKitTypeMOD);
    // A module holds notes and instruments instead of a finished recording, so the channel count
    // and rate checked here are those the decoder renders at.
    EXPECT_EQ(sound.channels, 2);
    EXPECT_EQ(sound.frequency, 44100.0f);
    // 16 rows of 3 ticks at 125 BPM (20 ms a tick): about 0.96 s.
    EXPECT_NEAR(double(sound.frames) / 44100.0, 0.96, 0.1);
    // This only shows that the result is not silent. How loud a module comes out depends on its
    // instruments and mixing, so no exact peak is expected.
    EXPECT_GT(Peak(sound), 0.05f);
    // Recognised without a suggestion as well.
    AudioDecodedSound again;
    EXPECT_EQ(DecodeAudio(bytes.data(), bytes.size(), kAudioKitTypeUnknown, {}, false, &again), kAudioKitOK);
}

TEST(AudioDecoder, TruncatedAndUnknownBytesFailWithAClearResult)
{
    // Starts from good files, so that each damaged case differs from a decodable sound only by
    // where it is cut.
    std::vector<uint8_t> wav = ReadFile(SoundPath("tone.wav"));
    std::vector<uint8_t> aiff = ReadFile(SoundPath("tone.aiff"));
    std::vector<uint8_t> garbage(4000, 0x5A);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        // Two failures are kept apart: data of a known format that is cut short gives
        // kAudioKitErrFileBad, while bytes no decoder recognises give kAudioKitErrFormat.
        int expected;
    } cases[] = {
        {"wav cut inside its data chunk", std::vector<uint8_t>(wav.begin(), wav.begin() + 200),
         kAudioKitErrFileBad},
        {"wav cut inside its header", std::vector<uint8_t>(wav.begin(), wav.begin() + 20),
         kAudioKitErrFileBad},
        {"aiff cut inside its sound chunk", std::vector<uint8_t>(aiff.begin(), aiff.begin() + 300),
         kAudioKitErrFileBad},
        {"bytes no decoder knows", garbage, kAudioKitErrFormat},
    };
    for (const Case& c : cases)
    {
        AudioDecodedSound sound;
        EXPECT_EQ(DecodeAudio(c.bytes.data(), c.bytes.size(), kAudioKitTypeUnknown, {}, false, &sound),
                  c.expected)
            << c.what;
        // A failed decode must hand back no samples, so that a caller cannot take a partly decoded
        // sound for a whole one.
        EXPECT_TRUE(sound.samples.empty()) << c.what;
    }
    // A WAV whose data chunk claims more bytes than the file holds.
    std::vector<uint8_t> lying = wav;
    // The array also holds a terminating zero. The search below uses only the first four
    // characters, because in the file the size follows the tag directly.
    const char tag[] = "data";
    // Moves past the tag to the chunk's four-byte size field.
    size_t at = size_t(std::search(lying.begin(), lying.end(), tag, tag + 4) - lying.begin()) + 4;
    // If the tag is not found, the search gives the end of the vector and this fails. It also
    // guarantees that the four bytes overwritten next lie inside the buffer.
    ASSERT_LT(at + 4, lying.size());
    // WAV sizes are little-endian, so FF FF FF 7F reads as 0x7FFFFFFF, or 2147483647 bytes, the
    // largest positive signed 32-bit value and far more than the file has.
    for (size_t i = 0; i < 4; ++i)
        lying[at + i] = i == 3 ? 0x7F : 0xFF;
    AudioDecodedSound sound;
    EXPECT_EQ(DecodeAudio(lying.data(), lying.size(), kAudioKitTypeWAV, {}, false, &sound),
              kAudioKitErrFileBad);
}

TEST(AudioDecoder, RawPCMIsReadAsDescribed)
{
    // As signed values these are 0x4000 = 16384, 0xC000 = -16384, 0x7FFF = 32767 and 0x8000 =
    // -32768. Divided by 32768 they give 0.5, -0.5, just under 1, and -1.
    const uint8_t bytes[] = {0x00, 0x40, 0x00, 0xC0, 0xFF, 0x7F, 0x00, 0x80}; // 16-bit little-endian
    AudioDecodedSound sound;
    ASSERT_EQ(
        DecodeAudio(bytes, sizeof bytes, kAudioKitTypeRaw, {2, 8000, kAudioKitFormatPCM16}, false, &sound),
        kAudioKitOK);
    // Eight bytes at two channels of two bytes each make two frames, so samples holds four values
    // and index 3 is the right channel of the second frame.
    EXPECT_EQ(sound.frames, 2u);
    EXPECT_FLOAT_EQ(sound.samples[0], 0.5f);
    EXPECT_FLOAT_EQ(sound.samples[1], -0.5f);
    EXPECT_FLOAT_EQ(sound.samples[3], -1.0f);
    // Without channels the bytes cannot be divided into frames, so the description itself is
    // refused as an invalid parameter and not reported as a bad file.
    EXPECT_EQ(
        DecodeAudio(bytes, sizeof bytes, kAudioKitTypeRaw, {0, 8000, kAudioKitFormatPCM16}, false, &sound),
        kAudioKitErrInvalidParameter);
}

using AudioKitSounds = AudioKitFixture;

TEST_F(AudioKitSounds, SoundsAreMadeFromFilesAtAnOffsetFromMemoryAndThroughFileCallbacks)
{
    std::string path = SoundPath("tone.ogg");
    std::vector<uint8_t> ogg = ReadFile(path);

    AudioKitSound* fromFile = nullptr;
    ASSERT_EQ(m_System->CreateSound(path.c_str(), kAudioKit3D | kAudioKitCreateStream, nullptr, &fromFile),
              kAudioKitOK);
    // Handing the sound to m_Sounds lets TearDown release it, even if a later assertion leaves the
    // test early.
    m_Sounds.push_back(fromFile);
    unsigned length = 0;
    fromFile->GetLength(&length, kAudioKitTimeMS);
    // 11025 frames at 22050 Hz last 500 ms. The length is counted at the sound's own rate, not at
    // the mixer's 44100 Hz.
    EXPECT_EQ(length, 500u);
    int type = 0, channels = 0;
    fromFile->GetFormat(&type, nullptr, &channels, nullptr);
    EXPECT_EQ(type, kAudioKitTypeOggVorbis);
    float frequency = 0.0f;
    fromFile->GetDefaults(&frequency, nullptr, nullptr, nullptr);
    EXPECT_EQ(frequency, 22050.0f);

    // The same bytes behind 100 bytes of something else, read from the offset.
    std::string packed = testing::TempDir() + "packed-sounds.bin";
    {
        // The inner scope closes the stream, which flushes the file to disk before CreateSound
        // opens it.
        std::ofstream file(packed, std::ios::binary);
        file << std::string(100, 'x');
        file.write(reinterpret_cast<const char*>(ogg.data()), std::streamsize(ogg.size()));
        // The bytes after the sound make info.length matter as well: the data does not end where
        // the file ends.
        file << std::string(50, 'y');
    }
    AudioKitCreateSoundInfo info;
    info.fileOffset = 100;
    info.length = unsigned(ogg.size());
    AudioKitSound* atOffset = nullptr;
    ASSERT_EQ(m_System->CreateSound(packed.c_str(), kAudioKit2D, &info, &atOffset), kAudioKitOK);
    m_Sounds.push_back(atOffset);
    unsigned samples = 0;
    atOffset->GetLength(&samples, kAudioKitTimePCM);
    EXPECT_EQ(samples, 11025u);
    std::remove(packed.c_str());

    AudioKitSound* missing = nullptr;
    // A missing file has its own result code, and the output pointer must still be null
    // afterwards.
    EXPECT_EQ(m_System->CreateSound("/nonexistent/sound.wav", kAudioKit2D, nullptr, &missing),
              kAudioKitErrFileNotFound);
    EXPECT_EQ(missing, nullptr);

    // Stands in for an open file: the bytes to serve and how far reading has come. It belongs to
    // the test body, and the callbacks only borrow it.
    struct Reader
    {
        const std::vector<uint8_t>* bytes;
        size_t position = 0;
    } reader{&ogg};
    AudioKitCreateSoundInfo callbacks;
    callbacks.fileOpen = [](const char* name, unsigned* size, void** handle, void** user)
    {
        // The name is not text here. CreateSound below is given the address of reader as its name,
        // and this cast turns it back, which works as long as the kit hands the pointer on without
        // reading it as a string.
        Reader* r = reinterpret_cast<Reader*>(const_cast<char*>(name));
        *size = unsigned(r->bytes->size());
        *handle = r;
        *user = nullptr;
        return int(kAudioKitOK);
    };
    callbacks.fileRead = [](void* handle, void* buffer, unsigned wanted, unsigned* got, void*)
    {
        Reader* r = static_cast<Reader*>(handle);
        // Clamping to what is left keeps position from passing the end, so the subtraction cannot
        // wrap below zero.
        size_t n = std::min<size_t>(wanted, r->bytes->size() - r->position);
        std::memcpy(buffer, r->bytes->data() + r->position, n);
        r->position += n;
        *got = unsigned(n);
        // A short read still delivers its n bytes and reports the end of the file along with them.
        return n < wanted ? int(kAudioKitErrEndOfFile) : int(kAudioKitOK);
    };
    callbacks.fileSeek = [](void*, unsigned, void*) { return int(kAudioKitOK); };
    // Touches none of its arguments, so it may run even when TearDown releases the sound and
    // reader is already out of scope.
    callbacks.fileClose = [](void*, void*) { return int(kAudioKitOK); };
    AudioKitSound* throughCallbacks = nullptr;
    ASSERT_EQ(m_System->CreateSound(reinterpret_cast<const char*>(&reader),
                                    kAudioKit2D | kAudioKitCreateStream, &callbacks, &throughCallbacks),
              kAudioKitOK);
    m_Sounds.push_back(throughCallbacks);
    throughCallbacks->GetLength(&samples, kAudioKitTimePCM);
    EXPECT_EQ(samples, 11025u);

    // A 22050 Hz sound plays at its own rate: 440 Hz comes out at 440 Hz.
    AudioKitChannel channel = Play(fromFile);
    // fromFile was created as a 3D sound. Playing it as 2D keeps position and distance out of the
    // measurement.
    channel.SetMode(kAudioKit2D);
    Rendered out = Render(11025);
    // Each output frame must advance the source by half a frame. Stepping a whole frame each time
    // would make the tone 880 Hz.
    EXPECT_NEAR(out.Frequency(0, 0, 11025), 440.0, 3.0);
}

TEST_F(AudioKitSounds, SoundsCanBeMadeOnOtherThreadsWhileTheMixerRuns)
{
    std::vector<uint8_t> wav = ReadFile(SoundPath("tone.wav"));
    // A looping tone gives the mixer a voice to work on for as long as the loaders run.
    ASSERT_TRUE(Play(MakeSound(Tones({{440.0, 0.1}}, 1.0), kAudioKit2D | kAudioKitLoopNormal)));
    // Sized before the threads start, so the vector never reallocates and each thread writes only
    // its own element without a lock.
    std::vector<AudioKitSound*> made(4, nullptr);
    std::vector<std::thread> loaders;
    for (size_t i = 0; i < made.size(); ++i)
        loaders.emplace_back(
            [&, i]
            {
                // Each thread fills its own description. The encoded bytes are shared, but they
                // are only read and outlive the threads.
                AudioKitCreateSoundInfo info;
                info.length = unsigned(wav.size());
                m_System->CreateSound(reinterpret_cast<const char*>(wav.data()),
                                      kAudioKit2D | kAudioKitOpenMemory, &info, &made[i]);
            });
    // Mixes 20 * 512 = 10240 frames on this thread while sounds are being created on the others.
    for (int block = 0; block < 20; ++block)
        Render(512);
    // Joining comes before made is read, which makes the pointers the threads wrote visible here.
    // A thread that is still joinable when destroyed would end the program.
    for (std::thread& loader : loaders)
        loader.join();
    for (AudioKitSound* sound : made)
    {
        ASSERT_NE(sound, nullptr);
        // m_Sounds has no lock, so the loaders leave it alone and the sounds are added here, once
        // only one thread remains.
        m_Sounds.push_back(sound);
    }
}
