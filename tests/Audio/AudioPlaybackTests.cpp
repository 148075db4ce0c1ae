// Sources, the listener and the manager heard through the loopback output.
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "tests/Audio/AudioTestSupport.h"

namespace
{
// At 44100 Hz this is about 93 ms, longer than the 50 ms clips used below, so one rendered block
// is enough for such a clip to run out.
constexpr int kBlock = 4096;
}

TEST_F(AudioTest, StartUpBuildsTheGroupTreeAndAppliesTheMasterVolume)
{
    AudioKitChannelGroup* parent = nullptr;
    ASSERT_EQ(m_Manager->GetEffectsGroup()->GetParent(&parent), kAudioKitOK);
    EXPECT_EQ(parent, m_Manager->GetMasterGroup());
    ASSERT_EQ(m_Manager->GetNoEffectsGroup()->GetParent(&parent), kAudioKitOK);
    EXPECT_EQ(parent, m_Manager->GetMasterGroup());
    ASSERT_EQ(m_Manager->GetIgnoreVolumeGroup()->GetParent(&parent), kAudioKitOK);
    // The call still succeeds for a group without a parent and hands back null. Being outside the
    // master group is what keeps this group clear of the master volume.
    EXPECT_EQ(parent, nullptr);
    EXPECT_EQ(m_Manager->GetOutputSampleRate(), kRate);

    m_Manager->SetVolume(0.25f);
    float volume = 0.0f;
    m_Manager->GetMasterGroup()->GetVolume(&volume);
    EXPECT_FLOAT_EQ(volume, 0.25f);
    EXPECT_FLOAT_EQ(m_Manager->GetVolume(), 0.25f);
}

TEST_F(AudioTest, TheNewestListenerIsTheCurrentOne)
{
    AudioListener& first = MakeListener();
    AudioListener& second = MakeListener(Vector3f(5, 0, 0));
    EXPECT_EQ(m_Manager->GetAudioListener(), &second);
    // Disabling the newest listener has to hand the role back to the older one that is still
    // enabled.
    second.SetEnabled(false);
    EXPECT_EQ(m_Manager->GetAudioListener(), &first);
}

TEST_F(AudioTest, ASourceToTheRightOfTheListenerIsLouderOnTheRight)
{
    MakeListener();
    AudioClip& clip = MakeClip({{440.0, 0.5}}, 1.0);
    AudioSource& source = MakeSource(clip, Vector3f(3, 0, 0));
    source.Play();
    EXPECT_TRUE(source.IsPlaying());
    const Mix mix = UpdateAndRender(kBlock);
    // Channel 1 is the right one: the listener faces +z and the source sits on +x. The absolute
    // level on the next line is needed because a ratio alone would also hold for a nearly silent
    // mix.
    EXPECT_GT(mix.Rms(1), 3.0 * mix.Rms(0));
    EXPECT_GT(mix.Rms(1), 0.01);
}

TEST_F(AudioTest, ScheduledStartLandsOnTheExactSample)
{
    MakeListener();
    AudioClip& clip = MakeClip({{440.0, 0.5}}, 1.0, false);
    // Delays are in samples and all lie below kBlock, so each start falls inside the one block
    // that is rendered. Zero and one catch off-by-one errors at the block's edge.
    for (uint64_t delay : {0ull, 1ull, 1000ull, 3000ull})
    {
        AudioSource& source = MakeSource(clip, Vector3f(0, 0, 0));
        source.Play(delay);
        EXPECT_TRUE(source.IsPlaying()) << delay; // already while the start waits
        const Mix mix = UpdateAndRender(kBlock);
        // The tone starts at phase 0, so its first audible sample follows the start by a few frames.
        const size_t first = mix.FirstSound(1e-3f);
        EXPECT_GE(first, delay) << delay;
        EXPECT_LE(first, delay + 3) << delay;
        // The stop and the extra block clear this tone out of the output, so the next pass
        // measures its own source only.
        source.Stop();
        Render(kBlock);
    }
}

TEST_F(AudioTest, OneShotsOverlapAndNeverLoop)
{
    MakeListener();
    AudioClip& clip = MakeClip({{440.0, 0.25}}, 0.05, false);
    AudioSource& source = MakeSource(clip, Vector3f(0, 0, 0));
    // The loop flag is set to show that one-shots disregard it: looping ones would still be
    // counted at the end of the test.
    source.SetLoop(true);
    source.PlayOneShot(clip, 1.0f);
    // 1024 frames is less than half of the clip's 2205, so the level is taken while the tone is
    // still sounding.
    const Mix one = UpdateAndRender(1024);
    source.Stop();
    Render(kBlock);
    source.PlayOneShot(clip, 1.0f);
    source.PlayOneShot(clip, 1.0f);
    EXPECT_EQ(source.GetOneShotCount(), 2u);
    EXPECT_FALSE(source.IsPlaying()); // one-shots are not the main channel
    const Mix two = UpdateAndRender(1024);
    // Both shots start on the same sample, so they add in phase and the level doubles. At 0.25
    // each, the sum peaks at 0.5 and stays below full scale.
    EXPECT_NEAR(two.Rms(0), 2.0 * one.Rms(0), 0.05 * one.Rms(0));
    // Both end after the clip's 50 ms and the next update forgets them.
    Render(kBlock);
    m_Manager->Update();
    EXPECT_EQ(source.GetOneShotCount(), 0u);
}

TEST_F(AudioTest, PauseSilencesAndPlayResumesWithoutDelay)
{
    MakeListener();
    AudioClip& clip = MakeClip({{440.0, 0.5}}, 2.0, false);
    AudioSource& source = MakeSource(clip, Vector3f(0, 0, 0));
    source.Play();
    EXPECT_GT(UpdateAndRender(kBlock).Rms(0), 0.1);
    source.Pause();
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_LT(UpdateAndRender(kBlock).Rms(0), 1e-6);
    // Taken while paused, as the reference that shows the later Play continues from here instead
    // of starting over.
    const unsigned position = source.GetSamplePosition();
    source.Play(100000); // a paused channel resumes at once: the delay is ignored
    // A delay of 100000 samples is far longer than the block, so honouring it would leave the
    // whole block silent.
    EXPECT_LT(UpdateAndRender(kBlock).FirstSound(), 10u);
    // A full block of progress rules out both a late start and a jump back to the beginning.
    EXPECT_GE(source.GetSamplePosition(), position + kBlock);
}

TEST_F(AudioTest, ThePlayersPauseSilencesAndResumesExactlyThePlayingSources)
{
    MakeListener();
    AudioClip& clip = MakeClip({{440.0, 0.5}}, 2.0, false);
    AudioSource& playing = MakeSource(clip, Vector3f(0, 0, 0));
    AudioSource& stopped = MakeSource(clip, Vector3f(0, 0, 0));
    playing.Play();
    UpdateAndRender(kBlock);
    // Pausing twice must leave the count at 1: a source that is already held is not counted again.
    m_Manager->SetPause(2);
    EXPECT_EQ(m_Manager->GetPausedSourceCount(), 1);
    m_Manager->SetPause(2);
    EXPECT_EQ(m_Manager->GetPausedSourceCount(), 1);
    // Going from 2 to 1 must not let the source sound again; only 0 releases it.
    m_Manager->SetPause(1);
    EXPECT_LT(UpdateAndRender(kBlock).Rms(0), 1e-6);
    m_Manager->SetPause(0);
    EXPECT_EQ(m_Manager->GetPausedSourceCount(), 0);
    EXPECT_TRUE(playing.IsPlaying());
    // A source that was not playing when the pause began must not be started by its end.
    EXPECT_FALSE(stopped.IsPlaying());
    EXPECT_GT(UpdateAndRender(kBlock).Rms(0), 0.1);
}

TEST_F(AudioTest, ALowPassFilterOnTheSourceRemovesTheHighTone)
{
    MakeListener();
    // The two tones lie on either side of the 1000 Hz cutoff, and their sum peaks at no more than
    // 0.6, so clipping adds no stray frequencies.
    AudioClip& clip = MakeClip({{200.0, 0.3}, {8000.0, 0.3}}, 1.0, false);
    AudioSource& source = MakeSource(clip, Vector3f(0, 0, 0));
    AudioLowPassFilter& lowPass = Add<AudioLowPassFilter>(source.GetGameObject());
    lowPass.SetCutoffFrequency(1000.0f);
    source.Play();
    const Mix filtered = UpdateAndRender(kBlock);
    // The first 1024 frames are left out so that the filter's start-up does not blur the reading.
    EXPECT_LT(filtered.Magnitude(0, 1024, kBlock, 8000.0), 0.03);
    EXPECT_GT(filtered.Magnitude(0, 1024, kBlock, 200.0), 0.2);

    // Disabled, the unit stays in the chain in bypass: both tones pass.
    lowPass.SetEnabled(false);
    // No manager update comes in between, so disabling the filter has to reach the running unit
    // directly.
    const Mix bypassed = Render(kBlock);
    EXPECT_GT(bypassed.Magnitude(0, 1024, kBlock, 8000.0), 0.2);

    // Bypassing effects routes the source past its filters too.
    lowPass.SetEnabled(true);
    // The filter is enabled again by now, so the high tone can return only through the changed
    // routing.
    source.SetBypassEffect(true);
    EXPECT_GT(Render(kBlock).Magnitude(0, 1024, kBlock, 8000.0), 0.2);
}

TEST_F(AudioTest, AListenerFilterActsOnEverySourceThatDoesNotBypassEffects)
{
    AudioListener& listener = MakeListener();
    // The filter sits on the listener's object and the source has none, so the missing 200 Hz tone
    // shows that the listener's chain processes the source's sound.
    AudioHighPassFilter& highPass = Add<AudioHighPassFilter>(listener.GetGameObject());
    highPass.SetCutoffFrequency(3000.0f);
    AudioClip& clip = MakeClip({{200.0, 0.3}, {8000.0, 0.3}}, 1.0, false);
    AudioSource& source = MakeSource(clip, Vector3f(0, 0, 0));
    source.Play();
    const Mix mix = UpdateAndRender(kBlock);
    EXPECT_LT(mix.Magnitude(0, 1024, kBlock, 200.0), 0.03);
    EXPECT_GT(mix.Magnitude(0, 1024, kBlock, 8000.0), 0.2);
}

TEST_F(AudioTest, IgnoringTheListenerVolumeSkipsTheMasterVolume)
{
    MakeListener();
    AudioClip& clip = MakeClip({{440.0, 0.5}}, 1.0, false);
    AudioSource& source = MakeSource(clip, Vector3f(0, 0, 0));
    m_Manager->SetVolume(0.0f);
    source.Play();
    EXPECT_LT(UpdateAndRender(kBlock).Rms(0), 1e-6);
    // Set while the source is playing and heard without a manager update, so the flag must act on
    // the live channel. The master volume is still 0 here.
    source.SetIgnoreListenerVolume(true);
    EXPECT_GT(Render(kBlock).Rms(0), 0.1);
}

TEST_F(AudioTest, AReverbZoneAddsATailInsideItsRadiusOnly)
{
    AudioListener& listener = MakeListener();
    AudioClip& clip = MakeClip({{440.0, 0.5}}, 0.05, false);
    Quelt::GameObject& zoneObject = MakeObject("Zone", Vector3f(0, 0, 0));
    AudioReverbZone& zone = Add<AudioReverbZone>(zoneObject);
    zone.SetReverbPreset(3); // room: a short tail
    // Plays one 50 ms shot and returns the level of the second block after it. The clip's 2205
    // frames end inside the first block of 4096, so frames 4096 to 8191 hold only what the reverb
    // adds.
    auto tailAfterShot = [&]()
    {
        AudioSource& source = MakeSource(clip, Vector3f(0, 0, 0));
        source.PlayOneShot(clip, 1.0f);
        m_Manager->Update();
        Render(kBlock);
        const Mix tail = Render(kBlock); // the clip has ended: what is heard is the reverb
        source.Stop();
        // Forty blocks are about 3.7 seconds, time for the tail to die away before the next call
        // measures.
        for (int i = 0; i < 40; ++i)
            Render(kBlock);
        return tail.Rms(0);
    };
    // The clip is 2-D, so moving the listener does not change the dry sound, only whether the zone
    // applies. DoUpdate passes the new position on before the shot.
    SetPosition(listener.GetGameObject(), Vector3f(100, 0, 0));
    listener.DoUpdate();
    const double outside = tailAfterShot();
    SetPosition(listener.GetGameObject(), Vector3f(0, 0, 0));
    listener.DoUpdate();
    const double inside = tailAfterShot();
    EXPECT_GT(inside, 1e-3);
    EXPECT_LT(outside, 1e-5);
    EXPECT_EQ(zone.GetRoom(), -1000);

    // Disabled, the zone's reverb is inactive.
    zone.SetEnabled(false);
    // The listener is still at the zone's centre, so the silence comes from disabling the zone and
    // not from distance.
    EXPECT_LT(tailAfterShot(), 1e-5);
}

TEST_F(AudioTest, OutputAndSpectrumReadersReturnTheMixedSignal)
{
    MakeListener();
    AudioClip& clip = MakeClip({{1378.125, 0.5}}, 1.0, false); // bin 64 of a 1024-bin spectrum
    AudioSource& source = MakeSource(clip, Vector3f(0, 0, 0));
    // The fill value 7 shows whether the call wrote anything: it returns OK even though no channel
    // exists.
    std::vector<float> before(256, 7.0f);
    EXPECT_EQ(source.GetOutputData(before.data(), 256, 0), kAudioKitOK);
    EXPECT_EQ(before[0], 7.0f); // no main channel: untouched
    source.Play();
    const Mix mix = UpdateAndRender(kBlock);
    std::vector<float> master(256);
    ASSERT_EQ(m_Manager->GetMasterGroup()->GetWaveData(master.data(), 256, 0), kAudioKitOK);
    // The group returns its latest 256 frames, which are the end of the rendered block: index 0
    // matches frame 4096 - 256 = 3840.
    for (int i = 0; i < 256; ++i)
        EXPECT_NEAR(master[size_t(i)], mix.At(kBlock - 256 + size_t(i), 0), 1e-5f) << i;
    std::vector<float> spectrum(1024);
    // 1024 bins cover 0 to 22050 Hz, about 21.53 Hz each, and 64 of them make 1378.125 Hz. A tone
    // exactly on a bin gives a clear peak even with the rectangular window.
    ASSERT_EQ(source.GetSpectrumData(spectrum.data(), 1024, 0, kAudioKitWindowRectangular), kAudioKitOK);
    EXPECT_EQ(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin(), 64);
    // A spectrum of 100 entries and an output request with -1 as its last argument are both
    // refused, and the buffer keeps its fill value of 3.
    std::vector<float> refused(100, 3.0f);
    source.GetSpectrumData(refused.data(), 100, 0, 0);
    EXPECT_EQ(refused[0], 3.0f);
    source.GetOutputData(refused.data(), 100, -1);
    EXPECT_EQ(refused[0], 3.0f);
}

TEST_F(AudioTest, ASpeakerModeChangeRestartsTheKitWithEveryClipAndFilter)
{
    AudioListener& listener = MakeListener();
    AudioHighPassFilter& highPass = Add<AudioHighPassFilter>(listener.GetGameObject());
    highPass.SetCutoffFrequency(3000.0f);
    Quelt::GameObject& loose = MakeObject("Loose filter", Vector3f(0, 0, 0));
    AudioEchoFilter& echo = Add<AudioEchoFilter>(loose); // beside neither a source nor a listener
    // Checked before the change so that the restart is known to happen with a live unit that
    // belongs to no source or listener.
    ASSERT_NE(echo.GetDSP(), nullptr);
    AudioClip& clip = MakeClip({{200.0, 0.3}, {8000.0, 0.3}}, 1.0, false);
    AudioSource& source = MakeSource(clip, Vector3f(0, 0, 0));
    source.Play();
    UpdateAndRender(kBlock);

    m_Manager->SetSpeakerMode(kAudioKitSpeakerMono);
    EXPECT_EQ(m_Manager->GetActiveSpeakerMode(), kAudioKitSpeakerMono);
    EXPECT_FALSE(source.IsPlaying()); // sources are not restarted
    EXPECT_NE(clip.GetSound(), nullptr);
    source.Play();
    // The output now has one channel, so the block is read here directly: Render sizes its buffer
    // and lays out its Mix for stereo.
    std::vector<float> mono(kBlock);
    m_Manager->Update();
    ASSERT_EQ(m_Manager->GetFMODSystem()->RenderLoopback(mono.data(), kBlock), kAudioKitOK);
    Mix mix;
    // Each mono sample is written twice to form the interleaved pairs that Mix measures.
    for (float sample : mono)
        mix.samples.insert(mix.samples.end(), {sample, sample});
    // The listener's filter is back on the effects group.
    EXPECT_LT(mix.Magnitude(0, 1024, kBlock, 200.0), 0.03);
    EXPECT_GT(mix.Magnitude(0, 1024, kBlock, 8000.0), 0.2);
    // Setting the same mode again reloads nothing.
    const AudioKitSound* sound = clip.GetSound();
    m_Manager->SetSpeakerMode(kAudioKitSpeakerMono);
    // An unchanged pointer shows that the clip's sound was not rebuilt.
    EXPECT_EQ(clip.GetSound(), sound);
}

namespace
{
// Held at file scope because the query is a plain function pointer and has no argument through
// which a test could pass a velocity.
Vector3f s_RigidbodyVelocity;
bool FakeRigidbodyVelocity(Object&, Vector3f& velocity)
{
    velocity = s_RigidbodyVelocity;
    return true;
}

// Frequency from rising zero crossings of one channel.
double ZeroCrossingFrequency(const Mix& mix, size_t from, size_t to)
{
    int crossings = 0;
    size_t first = 0, last = 0;
    // Starts one past `from` because each step also looks at the frame before it.
    for (size_t f = from + 1; f < to; ++f)
        if (mix.At(f - 1, 0) < 0.0f && mix.At(f, 0) >= 0.0f)
        {
            if (crossings++ == 0)
                first = f;
            last = f;
        }
    // N crossings enclose N - 1 periods: 41 crossings spread over 4000 frames give 40 * 44100 /
    // 4000 = 441 Hz. With fewer than two there is no span to divide by, and the result is 0.
    return crossings > 1 ? double(crossings - 1) * kRate / double(last - first) : 0.0;
}
} // namespace

TEST_F(AudioTest, ASourceMovingTowardsTheListenerIsHeardHigherByTheDopplerFactor)
{
    MakeListener();
    AudioClip& clip = MakeClip({{441.0, 0.5}}, 2.0);
    AudioSource& source = MakeSource(clip, Vector3f(0, 0, 10));
    // The source's own rigid body gives its velocity: 34 units/s towards the listener.
    AddComponentOfClass(source.GetGameObject(), ClassID(Rigidbody));
    SetRigidbodyVelocityQuery(&FakeRigidbodyVelocity);
    // The transform stays at z = 10 throughout, so the pitch change comes from the reported
    // velocity alone.
    s_RigidbodyVelocity = Vector3f(0, 0, -34);
    source.Play();
    m_Manager->FixedUpdate(); // a rigid body puts the source on the fixed step
    // Two blocks give roughly 70 periods after the skipped start, so a crossing that is off by one
    // frame shifts the result by well under 1 Hz.
    const Mix approaching = UpdateAndRender(2 * kBlock);
    s_RigidbodyVelocity = Vector3f(0, 0, 0);
    m_Manager->FixedUpdate();
    const Mix still = UpdateAndRender(2 * kBlock);
    // The query is not part of the fixture, so it is removed here to keep this velocity out of
    // later tests.
    SetRigidbodyVelocityQuery(nullptr);
    EXPECT_EQ(source.GetVelocityUpdateMode(), kVelocityUpdateFixed);
    EXPECT_NEAR(ZeroCrossingFrequency(still, 1024, 2 * kBlock), 441.0, 2.0);
    // With sound travelling at 340 units/s this is 441 * 340 / 306 = 490 Hz.
    EXPECT_NEAR(ZeroCrossingFrequency(approaching, 1024, 2 * kBlock), 441.0 * 340.0 / (340.0 - 34.0), 3.0);
}

TEST_F(AudioTest, LinearRolloffHalvesTheLevelHalfwayToTheMaximumDistance)
{
    MakeListener();
    AudioClip& clip = MakeClip({{440.0, 0.5}}, 1.0);
    AudioSource& near = MakeSource(clip, Vector3f(0, 0, 1));
    near.SetRolloffMode(AudioSource::kRolloffLinear);
    near.SetMaxDistance(21.0f);
    near.Play();
    const double full = UpdateAndRender(kBlock).Rms(0, 1024, kBlock);
    // The gain is (max - distance) / (max - min). With a minimum of 1 that is 20 / 20 = 1 at
    // distance 1 and 10 / 20 = 0.5 at distance 11. The source stays straight ahead, so panning
    // does not change between the two readings.
    SetPosition(near.GetGameObject(), Vector3f(0, 0, 11));
    m_Manager->Update();
    Render(kBlock); // the kit moves the gain over a block
    const double half = Render(kBlock).Rms(0, 1024, kBlock);
    EXPECT_GT(full, 0.1);
    EXPECT_NEAR(half / full, 0.5, 0.02);
}
