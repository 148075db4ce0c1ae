// Clips fed by a download: the format by the URL's extension, not ready until the download is
// complete, the download kept by the clip, and the kit's file callbacks over the received bytes.
#include "Runtime/Misc/WWW.h"
#include "tests/Audio/AudioTestSupport.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
// A download whose bytes and progress the test sets; it counts its locks and notes its deletion.
class FakeDownload : public WWW
{
public:
    FakeDownload(std::string url, bool* deleted) : m_Url(std::move(url)), m_Deleted(deleted) {}
    ~FakeDownload() override
    {
        if (m_Deleted != nullptr)
            *m_Deleted = true;
    }

    const uint8_t* GetData() override { return bytes.data(); }
    const uint8_t* GetPartialData() override { return bytes.data(); }
    size_t GetSize() override { return bytes.size(); }
    size_t GetPartialSize() override { return bytes.size(); }
    float GetETA() override { return 0.0f; }
    void LockPartialData() override { ++locks; }
    void UnlockPartialData() override { --locks; }
    void Cancel() override {}
    bool IsDone() override { return progress == 1.0f; }
    float GetProgress() override { return progress; }
    float GetUploadProgress() override { return 1.0f; }
    const char* GetError() override { return nullptr; }
    std::string GetUrl() override { return m_Url; }
    bool HasDownloadedOrMayBlock() override { return IsDone(); }
    void BlockUntilDone() override {}
    Type GetType() override { return kPlainRequest; }

    std::vector<UInt8> bytes;
    float progress = 0.0f;
    int locks = 0;

private:
    std::string m_Url;
    bool* m_Deleted;
};

AudioClip& NewClip(std::vector<Object*>& objects)
{
    AudioClip& clip = *static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip)));
    objects.insert(objects.begin(), &clip);
    return clip;
}
} // namespace

TEST_F(AudioTest, ADownloadClipTakesItsFormatFromTheExtensionOfTheURLsPath)
{
    struct Case
    {
        const char* url;
        int type; // kAudioKitTypeUnknown: refused
    };
    const Case cases[] = {
        {"http://127.0.0.1/tone.WAV", kAudioKitTypeWAV},
        {"http://127.0.0.1/tone.mp3?name=other.wav", kAudioKitTypeMPEG},
        {"http://127.0.0.1/song.xm#part", kAudioKitTypeXM},
        {"http://127.0.0.1/sounds.mp3/tone", kAudioKitTypeUnknown},
        {"http://127.0.0.1/tone.ogg", kAudioKitTypeUnknown},
        {"http://127.0.0.1", kAudioKitTypeUnknown},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        bool deleted = false;
        FakeDownload* download = new FakeDownload(c.url, &deleted);
        download->Retain();
        AudioClip& clip = NewClip(m_Objects);
        EXPECT_EQ(clip.InitStream(download, nullptr), c.type != kAudioKitTypeUnknown);
        if (c.type != kAudioKitTypeUnknown)
        {
            EXPECT_EQ(clip.GetType(), c.type);
            EXPECT_EQ(clip.GetWWW(), download);
        }
        else
            EXPECT_EQ(clip.GetWWW(), nullptr);
        download->Release();
        // A clip that took the download keeps it; a refused one holds no reference.
        EXPECT_EQ(deleted, c.type == kAudioKitTypeUnknown);
        // The clip goes here, not at tear-down: its download's deletion writes the flag, which lives
        // only as long as this pass of the loop.
        m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), &clip));
        DestroySingleObject(&clip);
        EXPECT_TRUE(deleted);
    }
}

TEST_F(AudioTest, ADownloadClipIsReadyOnceItsDownloadIsCompleteAndKeepsIt)
{
    bool deleted = false;
    FakeDownload* download = new FakeDownload("http://127.0.0.1/tone.wav", &deleted);
    download->Retain();
    const std::vector<UInt8> wav = MakeWav({{440.0, 0.5}}, 0.5);
    download->bytes.assign(wav.begin(), wav.begin() + wav.size() / 2);
    AudioClip& clip = NewClip(m_Objects);
    clip.Set3D(false);
    ASSERT_TRUE(clip.InitStream(download, nullptr));
    EXPECT_FALSE(clip.ReadyToPlay());
    EXPECT_FALSE(clip.CreateChannel());

    download->bytes = wav;
    download->progress = 1.0f;
    download->Release(); // the clip's reference remains
    EXPECT_FALSE(deleted);
    ASSERT_TRUE(clip.ReadyToPlay());
    EXPECT_EQ(download->locks, 0);
    EXPECT_EQ(clip.GetSampleCount(), 22050u);
    EXPECT_EQ(clip.GetFrequency(), kRate);

    MakeListener();
    AudioSource& source = MakeSource(clip, Vector3f(0, 0, 1));
    source.Play();
    const Mix mix = UpdateAndRender(4096);
    EXPECT_GT(mix.Magnitude(0, 0, mix.Frames(), 440.0), 0.05);

    // The clip's reference is the last one.
    source.Stop();
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), &clip));
    DestroySingleObject(&clip);
    EXPECT_TRUE(deleted);
}

// The kit's file callbacks over the bytes received so far. The size is estimated from the progress; a
// progress of 0 never divides: the received bytes stand for the size.
TEST(AudioDownloadFile, CallbacksReadTheReceivedBytesUnderTheDownloadsLock)
{
    FakeDownload download("http://127.0.0.1/tone.wav", nullptr);
    unsigned size = 7;
    void* handle = nullptr;
    void* state = nullptr;
    EXPECT_EQ(AudioClip::WWWOpen(nullptr, &size, &handle, &state), kAudioKitErrInvalidParameter);
    const char* name = reinterpret_cast<const char*>(&download);
    EXPECT_EQ(AudioClip::WWWOpen(name, &size, &handle, &state), kAudioKitErrNotReady);
    EXPECT_EQ(download.locks, 0);

    struct Case
    {
        float progress;
        unsigned size;
    };
    download.bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (const Case& c : {Case{0.0f, 10}, Case{0.5f, 20}, Case{1.0f, 10}})
    {
        SCOPED_TRACE(c.progress);
        download.progress = c.progress;
        ASSERT_EQ(AudioClip::WWWOpen(name, &size, &handle, &state), kAudioKitOK);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(download.locks, 0);
        EXPECT_EQ(AudioClip::WWWClose(handle, state), kAudioKitOK);
    }

    ASSERT_EQ(AudioClip::WWWOpen(name, &size, &handle, &state), kAudioKitOK);
    UInt8 buffer[8] = {};
    unsigned got = 0;
    EXPECT_EQ(AudioClip::WWWRead(handle, buffer, 6, &got, state), kAudioKitOK);
    EXPECT_EQ(got, 6u);
    EXPECT_EQ(AudioClip::WWWRead(handle, buffer, 8, &got, state), kAudioKitErrEndOfFile);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(std::memcmp(buffer, download.bytes.data() + 6, 4), 0);
    EXPECT_EQ(AudioClip::WWWSeek(handle, 11, state), kAudioKitErrSeekFailed);
    EXPECT_EQ(AudioClip::WWWSeek(handle, 2, state), kAudioKitOK);
    EXPECT_EQ(AudioClip::WWWRead(handle, buffer, 1, &got, state), kAudioKitOK);
    EXPECT_EQ(buffer[0], 3);
    // Fewer bytes than the position (a download that restarted): not ready.
    EXPECT_EQ(AudioClip::WWWSeek(handle, 10, state), kAudioKitOK);
    download.bytes.resize(4);
    EXPECT_EQ(AudioClip::WWWRead(handle, buffer, 1, &got, state), kAudioKitErrNotReady);
    EXPECT_EQ(download.locks, 0);
    EXPECT_EQ(AudioClip::WWWClose(handle, state), kAudioKitOK);
    EXPECT_EQ(AudioClip::WWWClose(nullptr, nullptr), kAudioKitErrInvalidParameter);
}
