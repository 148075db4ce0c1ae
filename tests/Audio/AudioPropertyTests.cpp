// What the source, filters and zone store and hand to the kit, and the rolloff callback's values.
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "tests/Audio/AudioTestSupport.h"
#include <limits>

// Play is not called, so there is no channel and the getters return the source's own stored fields
// after clamping.
TEST_F(AudioTest, SourceSettersClampWithoutAChannel)
{
    AudioClip& clip = MakeClip({{440.0, 0.5}}, 1.0);
    AudioSource& source = MakeSource(clip, Vector3f(0, 0, 0));
    source.SetVolume(1.5f);
    EXPECT_EQ(source.GetVolume(), 1.0f);
    source.SetVolume(-0.2f);
    EXPECT_EQ(source.GetVolume(), 0.0f);
    source.SetPitch(5.0f);
    EXPECT_EQ(source.GetPitch(), 5.0f); // not a movie clip: CheckConsistency limits it later
    source.CheckConsistency();
    EXPECT_EQ(source.GetPitch(), 3.0f);
    source.SetMinDistance(-2.0f);
    EXPECT_EQ(source.GetMinDistance(), 0.0f);
    // The order matters: a maximum of 2 is raised to the minimum of 4 already in place, so the
    // range cannot turn inside out.
    source.SetMinDistance(4.0f);
    source.SetMaxDistance(2.0f);
    EXPECT_EQ(source.GetMaxDistance(), 4.0f);
    // The spread is stored as a curve, and a plain value becomes a curve with a single key. 400 is
    // limited to 360 on the way in.
    source.SetSpread(400.0f);
    EXPECT_EQ(source.GetCustomSpreadCurve().GetKeyCount(), 1);
    EXPECT_EQ(source.GetSpread(), 360.0f);
    source.SetPanLevel(-1.0f);
    EXPECT_EQ(source.GetPanLevel(), 0.0f);
    // 300 is held to 255, the top of the range, and does not wrap round to a small number.
    source.SetPriority(300);
    EXPECT_EQ(source.GetPriority(), 255);
    source.SetPan(-4.0f);
    EXPECT_EQ(source.GetPan(), -1.0f);
}

TEST_F(AudioTest, PositionsInSecondsAndSamplesWithoutAChannel)
{
    AudioClip& clip = MakeClip({{440.0, 0.5}}, 3.0);
    AudioSource& source = MakeSource(clip, Vector3f(0, 0, 0));
    source.SetSecPosition(2.0f);
    // The clip's rate converts the time: 2 s * 44100 = 88200 samples. Reading seconds divides by
    // the same rate.
    EXPECT_EQ(source.GetSamplePosition(), 88200u);
    EXPECT_FLOAT_EQ(source.GetSecPosition(), 2.0f);
    // A negative or NaN time is position 0, never a wrapped huge one.
    source.SetSecPosition(-1.0f);
    EXPECT_EQ(source.GetSamplePosition(), 0u);
    source.SetSecPosition(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(source.GetSamplePosition(), 0u);
    // Without a clip there is no sample rate to convert with, so the position comes out as 0.
    source.SetAudioClip(nullptr);
    source.SetSecPosition(2.0f);
    EXPECT_EQ(source.GetSamplePosition(), 0u);
}

TEST_F(AudioTest, ANewMainChannelStartsAtTheStoredSamplePosition)
{
    MakeListener();
    AudioClip& clip = MakeClip({{440.0, 0.5}}, 3.0, false);
    AudioSource& source = MakeSource(clip, Vector3f(0, 0, 0));
    // Stored while no channel exists; Play has to carry it over to the channel that it creates.
    source.SetSamplePosition(44100);
    source.Play();
    m_Manager->Update();
    EXPECT_GE(source.GetSamplePosition(), 44100u);
    // 44100 samples are 1 s, and the tolerance of 0.01 s is 441 samples. Nothing is rendered in
    // between, so the position should hardly have moved.
    EXPECT_NEAR(source.GetSecPosition(), 1.0f, 0.01f);
}

TEST_F(AudioTest, RolloffCallbackGivesTheModesValues)
{
    AudioClip& clip = MakeClip({{440.0, 0.5}}, 1.0);
    AudioSource& source = MakeSource(clip, Vector3f(0, 0, 0));
    MakeListener();
    source.Play();
    // The callback receives only a channel and finds the source's mode and distances through it,
    // so the source must be playing first.
    const AudioKitChannel channel = source.GetMainChannel();
    ASSERT_TRUE(channel);

    // The logarithmic value is min / distance: 1 / 4 = 0.25, and 1 / 0.5 = 2, so it is not capped
    // at 1 inside the minimum distance. At distance 0 it stays finite, at 1000000.
    struct Case
    {
        AudioSource::RolloffMode mode;
        float minDistance, maxDistance, distance, expected;
    } cases[] = {
        {AudioSource::kRolloffLogarithmic, 1, 500, 4, 0.25f},
        {AudioSource::kRolloffLogarithmic, 1, 500, 0.5f, 2.0f},
        {AudioSource::kRolloffLogarithmic, 1, 500, 0, 1000000.0f},
        {AudioSource::kRolloffLinear, 1, 500, 250.5f, 0.5f},
        {AudioSource::kRolloffLinear, 1, 500, 600, -0.2004008f},
        {AudioSource::kRolloffLinear, 3, 3, 10, 1.0f},
        {AudioSource::kRolloffCustom, 1, 500, 5, 0.0f}, // no keys
        {AudioSource::RolloffMode(7), 1, 500, 5, 1.0f},
    };
    // The linear value is (max - distance) / (max - min): 249.5 / 499 = 0.5, and -100 / 499 =
    // -0.2004 past the maximum, where it is not clamped. Equal distances give 1 instead of a
    // division by zero, a custom curve without keys gives 0, and a mode outside the enum gives 1.
    for (const Case& c : cases)
    {
        source.SetRolloffMode(c.mode);
        // The minimum goes in first because SetMaxDistance holds the maximum to at least the
        // current minimum.
        source.SetMinDistance(c.minDistance);
        source.SetMaxDistance(c.maxDistance);
        // The tolerance grows with the expected value: 1e-4 for the ordinary cases, but 100 for
        // the value of 1000000, where floats are too coarse for less.
        EXPECT_NEAR(AudioSource::rolloffCallback(channel, c.distance), c.expected,
                    1e-4f * std::max(1.0f, c.expected))
            << c.mode << " at " << c.distance;
    }
}

TEST_F(AudioTest, RolloffCallbackResolvesOneShotsAndRefusesUnknownChannels)
{
    AudioClip& clip = MakeClip({{440.0, 0.5}}, 1.0);
    AudioSource& source = MakeSource(clip, Vector3f(0, 0, 0));
    source.SetMinDistance(2.0f);
    source.PlayOneShot(clip, 1.0f);
    ASSERT_EQ(source.GetOneShots().size(), 1u);
    const AudioKitChannel oneShot = source.GetOneShots()[0]->channel;
    void* userData = nullptr;
    oneShot.GetUserData(&userData);
    // The low bit of the user data marks a one-shot. Aligned objects leave that bit of their
    // address clear, so the callback can tell the kinds apart, and must clear the bit before using
    // the pointer.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(userData) & 1u, 1u);
    // The source's minimum distance of 2 gives 2 / 4 = 0.5.
    EXPECT_NEAR(AudioSource::rolloffCallback(oneShot, 4.0f), 0.5f, 1e-6f); // the owner's distances
    // An empty channel leads to no source and yields 0, silence, instead of an error.
    EXPECT_EQ(AudioSource::rolloffCallback(AudioKitChannel(), 4.0f), 0.0f);
}

TEST_F(AudioTest, CustomRolloffFollowsTheCurveClampedToItsRange)
{
    AudioClip& clip = MakeClip({{440.0, 0.5}}, 1.0);
    AudioSource& source = MakeSource(clip, Vector3f(0, 0, 0));
    source.Play();
    AnimationCurve& curve = source.GetCustomRolloffCurve();
    // The keys are placed at plain distances, 0 and 10, and not at fractions of the maximum
    // distance.
    curve.AddKey(AnimationCurve::Keyframe(0.0f, 1.0f));
    curve.AddKey(AnimationCurve::Keyframe(10.0f, 0.25f));
    source.SetRolloffMode(AudioSource::kRolloffCustom);
    EXPECT_NEAR(AudioSource::rolloffCallback(source.GetMainChannel(), 10.0f), 0.25f, 1e-5f);
    // Outside the keys the nearest end holds: 50 reads the last key's 0.25 and -3 the first key's
    // 1. The curve neither repeats nor continues its slope.
    EXPECT_NEAR(AudioSource::rolloffCallback(source.GetMainChannel(), 50.0f), 0.25f, 1e-5f);
    EXPECT_NEAR(AudioSource::rolloffCallback(source.GetMainChannel(), -3.0f), 1.0f, 1e-5f);
}

TEST_F(AudioTest, FiltersHandTheirFieldsToTheirUnits)
{
    Quelt::GameObject& object = MakeObject("Filters", Vector3f(0, 0, 0));
    AudioLowPassFilter& lowPass = Add<AudioLowPassFilter>(object);
    float value = 0.0f;
    ASSERT_NE(lowPass.GetDSP(), nullptr);
    // Parameter 0 is the cutoff. No setter has run yet, so the unit must have received the
    // filter's default when the component was added.
    lowPass.GetDSP()->GetParameter(0, &value);
    EXPECT_EQ(value, 5000.0f);
    lowPass.SetCutoffFrequency(5.0f);
    lowPass.CheckConsistency();
    EXPECT_EQ(lowPass.GetCutoffFrequency(), 10.0f);

    AudioEchoFilter& echo = Add<AudioEchoFilter>(object);
    // The field and the unit may differ: the filter keeps the 7 it was given, while the unit runs
    // with 10.
    echo.SetDelay(7);
    echo.GetDSP()->GetParameter(0, &value);
    EXPECT_EQ(value, 10.0f); // the kit clamps what it receives
    EXPECT_EQ(echo.GetDelay(), 7u);
    echo.SetDryMix(0.25f);
    echo.GetDSP()->GetParameter(3, &value);
    EXPECT_EQ(value, 0.25f);
    // This is -1 stored in an unsigned field. CheckConsistency brings it to the lower limit of 10,
    // not to the upper end of the range.
    echo.SetDelay(0xFFFFFFFFu);
    echo.CheckConsistency();
    EXPECT_EQ(echo.GetDelay(), 10u);

    AudioReverbFilter& reverb = Add<AudioReverbFilter>(object);
    // With preset 1 the unit gets the preset's values whatever the fields say. Only after the
    // switch to preset 27 does the filter's own room value of -50 reach it.
    reverb.SetReverbPreset(1);
    reverb.GetDSP()->GetParameter(AudioReverbFilter::kRoom, &value);
    EXPECT_EQ(value, -1000.0f);
    reverb.Set(AudioReverbFilter::kRoom, -50.0f); // the preset wins
    reverb.GetDSP()->GetParameter(AudioReverbFilter::kRoom, &value);
    EXPECT_EQ(value, -1000.0f);
    reverb.SetReverbPreset(27);
    reverb.Set(AudioReverbFilter::kRoom, -50.0f);
    reverb.GetDSP()->GetParameter(AudioReverbFilter::kRoom, &value);
    EXPECT_EQ(value, -50.0f);

    bool bypass = false;
    // Disabling keeps the unit and switches it to bypass, so GetDSP can still be used afterwards.
    lowPass.SetEnabled(false);
    lowPass.GetDSP()->GetBypass(&bypass);
    EXPECT_TRUE(bypass);
}

TEST_F(AudioTest, ReverbZonePresetsAndVerification)
{
    AudioReverbZone& zone = Add<AudioReverbZone>(MakeObject("Zone", Vector3f(0, 0, 0)));
    // A newly added zone already stands at preset 1, and its fields hold matching values before
    // any setter runs.
    EXPECT_EQ(zone.GetReverbPreset(), 1);
    EXPECT_EQ(zone.GetDecayTime(), 1.49f);
    EXPECT_EQ(zone.GetDiffusion(), 100.0f);
    AudioKitReverbProperties sent;
    // The zone stores -3000 and returns it, yet the kit keeps the preset's -1000. The getter
    // therefore does not tell what is being heard.
    zone.SetRoom(-3000);
    EXPECT_EQ(zone.GetRoom(), -3000);
    ASSERT_NE(zone.GetKitReverb(), nullptr);
    zone.GetKitReverb()->GetProperties(&sent);
    EXPECT_EQ(sent.room, -1000); // preset 1 is what the kit receives
    // Under preset 27 the zone's own fields are sent, so the same room value now arrives.
    zone.SetReverbPreset(27);
    zone.SetRoom(-3000);
    zone.GetKitReverb()->GetProperties(&sent);
    EXPECT_EQ(sent.room, -3000);
    // These setters limit the value at once, without CheckConsistency: 0.5 becomes 0.3, 500
    // becomes 1000 and -5 becomes 0.
    zone.SetReflectionsDelay(0.5f);
    EXPECT_FLOAT_EQ(zone.GetReflectionsDelay(), 0.3f);
    zone.SetHFReference(500.0f);
    EXPECT_EQ(zone.GetHFReference(), 1000.0f);
    zone.SetMinDistance(-5.0f);
    EXPECT_EQ(zone.GetMinDistance(), 0.0f);
    // Preset 0 sends its own -10000 for both levels and overrides the -3000 set above.
    zone.SetReverbPreset(0);
    zone.GetKitReverb()->GetProperties(&sent);
    EXPECT_EQ(sent.room, -10000);
    EXPECT_EQ(sent.roomHF, -10000);
}

TEST_F(AudioTest, ClipLoadModesAndBytes)
{
    AudioClip& clip = MakeClip({{440.0, 0.5}}, 0.5);
    EXPECT_EQ(clip.GetFrequency(), kRate);
    EXPECT_EQ(clip.GetChannelCount(), 1);
    EXPECT_NEAR(clip.GetLengthSec(), 0.5f, 0.001f);
    // 0.5 s * 44100 = 22050 samples in the single channel.
    EXPECT_EQ(clip.GetSampleCount(), 22050u);
    // The whole mode word is compared, so a change to any one flag fails here.
    EXPECT_EQ(clip.GetMode(), 0x4008852u);
    // A clip made at run time cannot re-read its bytes from a file, so it keeps them.
    EXPECT_FALSE(clip.GetAudioData().empty());

    // Built by hand because MakeClip expects its load to succeed.
    AudioClip& bad = *static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip)));
    m_Objects.insert(m_Objects.begin(), &bad);
    const UInt8 junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(bad.SetAudioData(junk, sizeof junk, true, false, AudioClip::kDecompressOnLoad, false, 0, 0));
    EXPECT_EQ(bad.GetAudioData().size(), sizeof junk); // kept after a failed load
    // Being ready says nothing about having a usable sound, so callers must still check the
    // channel, which is empty here.
    EXPECT_TRUE(bad.ReadyToPlay());
    EXPECT_FALSE(bad.CreateChannel());

    EXPECT_EQ(AudioClip::GetFormatFromExtension("MP3"), kAudioKitTypeMPEG);
    EXPECT_EQ(AudioClip::GetFormatFromExtension("ogg"), kAudioKitTypeUnknown);
}

TEST_F(AudioTest, SoftwareStreamClipsKeepOneInstancePerPlayback)
{
    AudioClip& clip = *static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip)));
    m_Objects.insert(m_Objects.begin(), &clip);
    const std::vector<UInt8> wav = MakeWav({{440.0, 0.5}}, 0.2);
    // Compressed in memory, a type the kit cannot keep compressed streams from memory.
    ASSERT_TRUE(clip.SetAudioData(wav.data(), unsigned(wav.size()), false, false,
                                  AudioClip::kCompressedInMemory, false, kAudioKitTypeUnknown, 0));
    EXPECT_EQ(clip.GetMode() & kAudioKitCreateStream, unsigned(kAudioKitCreateStream));
    // A stream has a single read position, so two playbacks at once cannot share one. The second
    // channel makes the clip hold a second sound instance.
    AudioKitChannel first = clip.CreateChannel();
    first.SetPaused(false);
    AudioKitChannel second = clip.CreateChannel();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(clip.GetCachedSoundCount(), 2u);
    // Once both have ended, the next playback reuses the first instance.
    second.SetPaused(false);
    std::vector<float> out(2 * 44100);
    // 22050 frames are 0.5 s, well past the clip's 0.2 s, so both instances are free when the
    // third channel is requested.
    m_Manager->GetFMODSystem()->RenderLoopback(out.data(), 22050);
    AudioKitChannel third = clip.CreateChannel();
    EXPECT_TRUE(third);
    EXPECT_EQ(clip.GetCachedSoundCount(), 2u);
}
