// The managed audio API run by scripts on the real runtime, over an audio manager on the kit's
// loopback output: clamps and read-backs, the deprecated members, the readers' refusals, the filters'
// and the zone's properties, delayed play, the listener's pause and the whole mix read by a script.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Audio/WavBytes.h"
#include "tests/Support/ConsoleCapture.h"
#include "tests/Support/ScriptFixtureRuntime.h"

#include <gtest/gtest.h>

namespace
{
// Registered during static initialization, so the environment exists before the tests run.
// googletest takes ownership of the pointer and deletes it; the variable is there only so that the
// call has somewhere to run.
[[maybe_unused]] ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(
    new ScriptFixtureRuntime(QUELT_TEST_MANAGED_DIR, "QueltAudioScripts.dll", "the audio scripts",
                             "QueltAudioTest", "AudioScripts"));

std::string CallString(const char* method)
{
    return ScriptFixtureRuntime::CallString(method);
}

// Each test gets a fresh audio manager placed in the manager context, and only the tests that call
// MakeSpeaker also get a clip and a game object, which TearDown then destroys.
class AudioScripts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The output has to be forced before the manager awakes, since the kit is expected to be
        // running as soon as AwakeFromLoad returns.
        AudioManager::SetForcedOutput(kAudioKitOutputLoopback);
        m_Manager = static_cast<AudioManager*>(Object::Produce(ClassID(AudioManager)));
        SetManagerPtrInContext(ManagerContext::kAudioManager, m_Manager);
        m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
        ASSERT_TRUE(m_Manager->IsKitRunning());
    }
    void TearDown() override
    {
        // Tests that skip MakeSpeaker leave both the speaker and the clip null, so one check
        // covers the two.
        if (m_Speaker != nullptr)
        {
            // The pointers are copied out first, so that no component is looked up in the game
            // object's list once destruction has begun.
            std::vector<Object*> components;
            for (int i = 0; i < m_Speaker->GetComponentCount(); ++i)
                components.push_back(m_Speaker->GetComponentPtrAtIndex(i));
            for (Object* component : components)
                DestroySingleObject(component);
            DestroySingleObject(m_Speaker);
            // The clip goes last, after the source that was given it.
            DestroySingleObject(m_Clip);
        }
        // The context lets go of the manager before it is destroyed, so it is not left holding a
        // dangling pointer.
        SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
        DestroySingleObject(m_Manager);
        // The forced output outlives the manager, so -1 replaces the loopback choice before the
        // next test.
        AudioManager::SetForcedOutput(-1);
    }

    // An active "Speaker" with a source of a 2-D clip of a 440 Hz tone.
    AudioSource& MakeSpeaker()
    {
        m_Clip = static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip)));
        // One second of a single tone; PlaySpeaker reads this back as length 1, frequency 44100
        // and 1 channel.
        const std::vector<UInt8> wav = MakeWav({{440.0, 0.5}}, 1.0);
        EXPECT_TRUE(m_Clip->SetAudioData(wav.data(), unsigned(wav.size()), false, false,
                                         AudioClip::kDecompressOnLoad, false, kAudioKitTypeWAV, 0));
        auto* gameObject = static_cast<Quelt::GameObject*>(Object::Produce(ClassID(GameObject)));
        m_Speaker = gameObject;
        gameObject->Reset();
        gameObject->SetName("Speaker");
        gameObject->Activate();
        for (int classID : {ClassID(Transform), ClassID(AudioSource)})
        {
            Object* component = Object::Produce(classID);
            component->Reset();
            gameObject->AddComponent(*static_cast<Quelt::Component*>(component));
        }
        AudioSource& source = *gameObject->QueryComponent<AudioSource>();
        source.SetAudioClip(m_Clip);
        return source;
    }

    // Pulls the given number of frames from the loopback output. Each frame takes two floats, so
    // 4096 frames fill 8192.
    std::vector<float> Render(int frames)
    {
        std::vector<float> out(size_t(frames) * 2);
        m_Manager->GetFMODSystem()->RenderLoopback(out.data(), frames);
        return out;
    }

    AudioManager* m_Manager = nullptr;
    AudioClip* m_Clip = nullptr;
    Quelt::GameObject* m_Speaker = nullptr;
};
} // namespace

TEST_F(AudioScripts, SourcePropertiesClampAndTheRetiredOnesOnlyLog)
{
    // The capture has to exist before the script runs, or the message logged by rolloffFactor
    // would be missed.
    ConsoleCapture console;
    EXPECT_EQ(CallString("SourceProperties"),
              "volume 1 0, spread 360, panLevel 1, maxDistance 3, rolloff Linear, "
              "rolloffFactor 0, velocity FixedStep, isPlaying False");
    EXPECT_NE(
        console.Text().find("rolloffFactor is not supported anymore. Use min-, maxDistance and rolloffMode "
                            "instead."),
        std::string::npos);
}

TEST_F(AudioScripts, ReadersWithoutAChannelOrWithABadLengthReturnZeros)
{
    EXPECT_EQ(CallString("Readers"), "spectrum 100, output 256, sum 0");
}

TEST_F(AudioScripts, FilterAndZonePropertiesKeepTheirUnits)
{
    EXPECT_EQ(CallString("FiltersAndZone"),
              "echo 12 0, reflectionsDelay 0.2 0.3, diffusion 100, hangar room -1000 "
              "decay 10.05, filter room -1000");
}

TEST_F(AudioScripts, PlayWithADelayIsPlayingAtOnceAndPauseStopsIt)
{
    AudioSource& source = MakeSpeaker();
    EXPECT_EQ(CallString("PlayDelayed"), "isPlaying True, rate 44100, paused False, resumed True");
    // The native source is asked too, so the script's answer is checked against the object it
    // drives.
    EXPECT_TRUE(source.IsPlaying());
}

TEST_F(AudioScripts, AScriptReadsTheWholeMixAndPausesThePlayingSources)
{
    MakeSpeaker();
    EXPECT_EQ(CallString("PlaySpeaker"), "length 1, frequency 44100, channels 1");
    m_Manager->Update();
    // The order matters: the script starts the source, the manager updates, frames are rendered,
    // and only then is there a mix for MixLevel to hear.
    Render(4096);
    EXPECT_EQ(CallString("MixLevel"), "heard");
    EXPECT_EQ(CallString("Pause"), "paused True False, resumed False True");
}

TEST_F(AudioScripts, PlayClipAtPointPlaysOnAGameObjectOfItsOwn)
{
    MakeSpeaker();
    EXPECT_EQ(CallString("PlayAtPoint"), "at 1 2 3, volume 0.5, playing True, same clip True");
}
