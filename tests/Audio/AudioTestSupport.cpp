/*
 * Runs the engine and the audio kit for the tests and measures what they output. An environment
 * registered with GoogleTest starts the engine classes once per run, while the fixture builds
 * fresh managers for each test. Objects made through the helpers go into one list whose order
 * decides their destruction: clips at the front go last, and components go before their game
 * object. Sound is pulled from the kit on request, so time advances only when a test renders, and
 * changes that wait for the manager need its update first.
 */
#include "tests/Audio/AudioTestSupport.h"
#include "Runtime/Audio/AudioRegistration.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/EngineStartup.h"
#include <algorithm>
#include <cstring>

namespace
{
class AudioEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartEngineClasses(
            []
            {
                RegisterTransformClasses();
                RegisterMiscTimeClasses();
                RegisterAudioClasses();
            });
    }
    // Runs after the last test, when the fixtures have already destroyed their own objects.
    void TearDown() override { Object::CleanupAllClasses(); }
};

// The initialiser runs before main, which is early enough for GoogleTest to pick the environment
// up. GoogleTest then owns the object and deletes it.
[[maybe_unused]] ::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new AudioEnvironment);

} // namespace

double Mix::Rms(int channel, size_t from, size_t to) const
{
    double sum = 0.0;
    for (size_t f = from; f < to; ++f)
        sum += double(At(f, channel)) * At(f, channel);
    // An empty range returns 0 instead of dividing by zero.
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

size_t Mix::FirstSound(float threshold) const
{
    for (size_t f = 0; f < Frames(); ++f)
        if (std::fabs(At(f, 0)) > threshold || std::fabs(At(f, 1)) > threshold)
            return f;
    return Frames();
}

double Mix::Magnitude(int channel, size_t from, size_t to, double frequency) const
{
    // `w` is the phase advance per sample. The loop below is a resonator tuned to it, so one
    // frequency is measured without a full transform.
    const double w = 2.0 * M_PI * frequency / kRate, coefficient = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (size_t f = from; f < to; ++f)
    {
        const double s0 = At(f, channel) + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // A sine of amplitude A over N frames sums to A * N / 2, hence the factor 2 / N: 0.3 over 3072
    // frames gives 460.8, which reads back as 0.3. Rounding can push a power near zero below it,
    // so it is clamped before the root.
    return 2.0 * std::sqrt(std::max(power, 0.0)) / double(to - from);
}

void AudioTest::SetUp()
{
    // Play on awake goes through the delayed calls; velocities read the time manager.
    for (int slot : {int(ManagerContext::kTimeManager), int(ManagerContext::kDelayedCallManager)})
    {
        const int classID =
            slot == ManagerContext::kTimeManager ? ClassID(TimeManager) : ClassID(DelayedCallManager);
        Object* manager = Object::Produce(classID);
        manager->Reset();
        manager->AwakeFromLoad(kDefaultAwakeFromLoad);
        SetManagerPtrInContext(slot, static_cast<GameManager*>(manager));
    }
    // Has to come before AwakeFromLoad, since the kit is expected to be running once that returns.
    AudioManager::SetForcedOutput(kAudioKitOutputLoopback);
    m_Manager = static_cast<AudioManager*>(Object::Produce(ClassID(AudioManager)));
    SetManagerPtrInContext(ManagerContext::kAudioManager, m_Manager);
    m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_TRUE(m_Manager->IsKitRunning());
}

void AudioTest::TearDown()
{
    // Objects go while the manager still exists, newest first, so sources are gone before the
    // clips they play.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        DestroySingleObject(*it);
    m_Objects.clear();
    // The context entry is cleared first so that nothing can reach the manager through it during
    // its destruction.
    SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
    DestroySingleObject(m_Manager);
    AudioManager::SetForcedOutput(-1);
    for (int slot : {int(ManagerContext::kTimeManager), int(ManagerContext::kDelayedCallManager)})
    {
        DestroySingleObject(GetManagerPtrFromContext(slot));
        SetManagerPtrInContext(slot, nullptr);
    }
}

Quelt::GameObject& AudioTest::MakeObject(const char* name, const Vector3f& position)
{
    auto* gameObject = static_cast<Quelt::GameObject*>(Object::Produce(ClassID(GameObject)));
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->Activate();
    // Added before the transform below, so that reverse destruction takes the components first.
    m_Objects.push_back(gameObject);
    AddComponentOfClass(*gameObject, ClassID(Transform));
    SetPosition(*gameObject, position);
    return *gameObject;
}

Object* AudioTest::AddComponentOfClass(Quelt::GameObject& gameObject, int classID)
{
    Object* component = Object::Produce(classID);
    component->Reset();
    // Components go before their game object when the fixture tears down.
    m_Objects.push_back(component);
    gameObject.AddComponent(*static_cast<Quelt::Component*>(component));
    return component;
}

void AudioTest::SetPosition(Quelt::GameObject& gameObject, const Vector3f& position)
{
    // Needs a Transform on the object, as the query result is used unchecked. Only the transform
    // moves here; the kit follows at the next update.
    gameObject.QueryComponent<Transform>()->SetPosition(position);
}

AudioClip& AudioTest::MakeClip(std::initializer_list<std::pair<double, double>> tones, double seconds,
                               bool threeD)
{
    auto* clip = static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip)));
    m_Objects.insert(m_Objects.begin(), clip); // outlives the sources that play it
    const std::vector<UInt8> wav = MakeWav(tones, seconds);
    // EXPECT is used because ASSERT returns without a value and cannot be used in a function that
    // returns a reference.
    EXPECT_TRUE(clip->SetAudioData(wav.data(), unsigned(wav.size()), threeD, false,
                                   AudioClip::kDecompressOnLoad, false, kAudioKitTypeWAV, 0));
    return *clip;
}

AudioListener& AudioTest::MakeListener(const Vector3f& position)
{
    return Add<AudioListener>(MakeObject("Listener", position));
}

AudioSource& AudioTest::MakeSource(AudioClip& clip, const Vector3f& position)
{
    AudioSource& source = Add<AudioSource>(MakeObject("Source", position));
    source.SetAudioClip(&clip);
    return source;
}

Mix AudioTest::Render(int frames)
{
    Mix mix;
    // Two floats per frame, so this fits the stereo output only.
    mix.samples.assign(size_t(frames) * 2, 0.0f);
    EXPECT_EQ(m_Manager->GetFMODSystem()->RenderLoopback(mix.samples.data(), frames), kAudioKitOK);
    return mix;
}

Mix AudioTest::UpdateAndRender(int frames)
{
    // The update comes first so that new positions and states are in the kit before the frames are
    // mixed.
    m_Manager->Update();
    return Render(frames);
}
