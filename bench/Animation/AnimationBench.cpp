// Sampling cost of the Animation component: 200 animated hierarchies of 20 transforms (a root and a
// chain of 19), each playing two blended looping clips that move, turn and scale every transform.
// One iteration is one frame: every component advances its states and writes the blended pose back
// into its transforms (time per frame; the counter us_per_hierarchy divides it by the 200).
// BM_SampleAndWriteBack: the frame as the manager runs it (UpdateAnimation on each component), against
// the same frame written by hand in the same run: the clips' curves evaluated at the looped time for each
// transform, mixed 0.6/0.4, written into the transforms and one change message per hierarchy. The
// fastest frame of each is kept; counters "us_per_frame", "bare_us_per_frame" and "x_bare".
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/DataBuilder/BuilderStartup.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include <string>
#include <vector>

namespace
{
// Builds a crowd of bone chains and runs two writers over the same transforms in each iteration,
// first the engine's components, then a hand-written loop, timing the two apart. MakeClip
// generates both clips; Scene builds the hierarchies that play them, and its PrepareBare looks up
// the curves and transforms that BareFrame walks. The two sides agree only through repeated
// values: the bone paths, the one-second clip length and the 0.6/0.4 weights. The engine must be
// started before any object is produced, and PrepareBare must run before BareFrame.
constexpr int kHierarchies = 200;
constexpr int kTransformsPerHierarchy = 20;

// Registers the engine and its two managers on the first call only, through the initializer of a
// function-local static. Later calls do nothing, so a Scene can be built again for each
// repetition.
void StartEngineOnce()
{
    static const bool started = []
    {
        // Has to come first: the managers produced next are looked up by class ID.
        InitializeDataBuilderEngine();
        SetManagerPtrInContext(ManagerContext::kTimeManager,
                               static_cast<GameManager*>(Object::Produce(ClassID(TimeManager))));
        SetManagerPtrInContext(ManagerContext::kAnimationManager,
                               static_cast<GameManager*>(Object::Produce(ClassID(AnimationManager))));
        return true;
    }();
    (void)started;
}

// Nine keys at 0, 0.125 and so on up to 1.0, whose values cycle through -amplitude, 0 and
// +amplitude. The phase is cut to an integer and shifts the cycle: phase 0 and amplitude 0.5 start
// -0.5, 0, 0.5, while phase 1 starts 0, 0.5, -0.5. Phases that differ by 3 give the same curve.
AnimationCurve Wave(float phase, float amplitude)
{
    AnimationCurve curve;
    for (int i = 0; i <= 8; ++i)
    {
        AnimationCurve::Keyframe key(i * 0.125f, amplitude * ((i + static_cast<int>(phase)) % 3 - 1));
        // The slopes alternate in sign from key to key, so the segments bend instead of being
        // straight lines between the values.
        key.inSlope = key.outSlope = amplitude * (i % 2 ? 1.0f : -1.0f);
        curve.AddKey(key);
    }
    curve.SetPostInfinity(kWrapLoop);
    return curve;
}

// A clip moving, turning and scaling every transform of a chain of `depth` below its root.
AnimationClip* MakeClip(const char* name, float phase)
{
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip)));
    clip->SetName(name);
    std::string path;
    for (int depth = 0; depth < kTransformsPerHierarchy; ++depth)
    {
        const AnimationCurve wave = Wave(phase + depth, 0.5f);
        const AnimationCurve turn = Wave(phase + depth + 1, 0.3f);
        const AnimationCurve one = Wave(phase, 0.0f);
        for (const char* channel : {"m_LocalPosition.x", "m_LocalPosition.y", "m_LocalScale.z"})
            clip->SetCurve(path, ClassID(Transform), PPtr<MonoScript>(), channel, &wave);
        clip->SetCurve(path, ClassID(Transform), PPtr<MonoScript>(), "m_LocalRotation.y", &turn);
        clip->SetCurve(path, ClassID(Transform), PPtr<MonoScript>(), "m_LocalRotation.w", &one);
        // Extends the path for the next depth: empty for the root, then Bone1, then Bone1/Bone2.
        // These must match the object names the Scene constructor gives and the paths ChannelsOf
        // rebuilds.
        path += (path.empty() ? "" : "/") + std::string("Bone") + std::to_string(depth + 1);
    }
    clip->SetWrapMode(kWrapLoop);
    clip->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return clip;
}

// Owns the two clips and the hierarchies for one benchmark run. The pointers in the channel and
// chain tables are borrowed from them, so those tables are usable only while the clips and objects
// live.
struct Scene
{
    std::vector<Animation*> animations;
    std::vector<Quelt::GameObject*> roots;
    AnimationClip* walk = nullptr;
    AnimationClip* run = nullptr;

    Scene()
    {
        StartEngineOnce();
        GetTimeManager()->ResetTime();
        walk = MakeClip("walk", 0);
        run = MakeClip("run", 1);
        for (int h = 0; h < kHierarchies; ++h)
        {
            Quelt::GameObject* root = CreateGameObject("Root", "Transform", nullptr);
            roots.push_back(root);
            Transform* father = root->QueryComponent<Transform>();
            for (int depth = 1; depth < kTransformsPerHierarchy; ++depth)
            {
                Quelt::GameObject* bone =
                    CreateGameObject("Bone" + std::to_string(depth), "Transform", nullptr);
                Transform* transform = bone->QueryComponent<Transform>();
                // Parenting each bone to the one before makes a single chain, which PrepareBare
                // relies on when it follows first children only.
                transform->SetParent(father);
                father = transform;
            }
            Animation* animation = static_cast<Animation*>(AddComponent(*root, ClassID(Animation)));
            animation->AddClip(*walk);
            animation->AddClip(*run);
            // The weights are repeated as constants in BareFrame; change both together or the two
            // sides no longer mix the same pose.
            animation->Blend("walk", 0.6f, 0.0f);
            animation->Blend("run", 0.4f, 0.0f);
            animations.push_back(animation);
        }
    }
    // The hand-written frame's view: each hierarchy's transforms by depth, and each clip's curves of a
    // depth (position, rotation, scale).
    struct Channels
    {
        const AnimationCurveVec3* position;
        const AnimationCurveQuat* rotation;
        const AnimationCurveVec3* scale;
    };
    std::vector<std::vector<Transform*>> chains;
    std::vector<Channels> walkChannels, runChannels;

    // Finds a clip's curves by comparing path strings, once per depth, so that BareFrame can index
    // them without any search. A depth with no matching curve keeps a null pointer, which
    // BareFrame would dereference; MakeClip sets position, rotation and scale channels on every
    // path.
    static std::vector<Channels> ChannelsOf(AnimationClip& clip)
    {
        std::vector<Channels> channels;
        std::string path;
        for (int depth = 0; depth < kTransformsPerHierarchy; ++depth)
        {
            Channels c{};
            for (auto& curve : clip.GetPositionCurves())
                if (curve.path == path)
                    c.position = &curve.curve;
            for (auto& curve : clip.GetRotationCurves())
                if (curve.path == path)
                    c.rotation = &curve.curve;
            for (auto& curve : clip.GetScaleCurves())
                if (curve.path == path)
                    c.scale = &curve.curve;
            channels.push_back(c);
            path += (path.empty() ? "" : "/") + std::string("Bone") + std::to_string(depth + 1);
        }
        return channels;
    }

    // Fills the tables for BareFrame. Index n of a chain and of the channel tables is the same
    // depth, the root being 0. Chains are appended, so a second call would list every hierarchy
    // twice.
    void PrepareBare()
    {
        walkChannels = ChannelsOf(*walk);
        runChannels = ChannelsOf(*run);
        for (Quelt::GameObject* root : roots)
        {
            std::vector<Transform*> chain;
            for (Transform* t = root->QueryComponent<Transform>(); t != nullptr;
                 t = t->GetChildrenCount() > 0 ? &t->GetChild(0) : nullptr)
                chain.push_back(t);
            chains.push_back(chain);
        }
    }

    void BareFrame(double time)
    {
        // The clips' last key lies at 1.0, so the remainder is the looped clip time: 2.25 s
        // samples at 0.25. EvaluateClamp is therefore given times from 0 up to, but not including,
        // 1.
        const float t = static_cast<float>(std::fmod(time, 1.0));
        for (std::vector<Transform*>& chain : chains)
        {
            for (size_t depth = 0; depth < chain.size(); ++depth)
            {
                const Channels& a = walkChannels[depth];
                const Channels& b = runChannels[depth];
                Transform& transform = *chain[depth];
                transform.GetLocalPositionRef() =
                    0.6f * a.position->EvaluateClamp(t) + 0.4f * b.position->EvaluateClamp(t);
                const Quaternionf qa = a.rotation->EvaluateClamp(t), qb = b.rotation->EvaluateClamp(t);
                // A quaternion and its negative are the same rotation. When the dot product is
                // negative, the second weight is flipped so the two add up rather than cancel: w
                // of 1 and -1 gives 0.6 + 0.4 = 1, where an unflipped mix would leave 0.2. The sum
                // is not unit length in general, hence the normalizing.
                const float sign =
                    qa.x * qb.x + qa.y * qb.y + qa.z * qb.z + qa.w * qb.w < 0.0f ? -0.4f : 0.4f;
                transform.GetLocalRotationRef() =
                    NormalizeSafe(Quaternionf(0.6f * qa.x + sign * qb.x, 0.6f * qa.y + sign * qb.y,
                                              0.6f * qa.z + sign * qb.z, 0.6f * qa.w + sign * qb.w));
                transform.GetLocalScaleRef() =
                    0.6f * a.scale->EvaluateClamp(t) + 0.4f * b.scale->EvaluateClamp(t);
                transform.RecalculateTransformType();
            }
            // Sent from the root after the whole chain is written, because the writes above go
            // straight through references to the stored values.
            chain[0]->SendTransformChanged(11);
        }
    }

    ~Scene()
    {
        // The roots carry the Animation components that were given the clips, so they are
        // destroyed before the clips.
        for (Quelt::GameObject* root : roots)
            DestroyObjectHighLevel(root, true);
        DestroySingleObject(walk);
        DestroySingleObject(run);
    }
};

void BM_SampleAndWriteBack(benchmark::State& state)
{
    Scene scene;
    scene.PrepareBare();
    double time = 0.0;
    // An untimed update at time 0, so that the first measured frame is an ordinary step of 1/60 s.
    for (auto& animation : scene.animations)
        animation->UpdateAnimation(time);
    double engineBest = 1e30, bareBest = 1e30;
    for (auto _ : state)
    {
        time += 1.0 / 60.0;
        GetTimeManager()->SetTime(time);
        const auto start = std::chrono::steady_clock::now();
        for (Animation* animation : scene.animations)
            animation->UpdateAnimation(time);
        const auto middle = std::chrono::steady_clock::now();
        // Runs after the engine's frame at the same time value and overwrites the same transforms,
        // so both sides touch the same memory.
        scene.BareFrame(time);
        const auto end = std::chrono::steady_clock::now();
        const double engine = std::chrono::duration<double>(middle - start).count();
        engineBest = std::min(engineBest, engine);
        bareBest = std::min(bareBest, std::chrono::duration<double>(end - middle).count());
        // Only the engine's share becomes the reported time; the bare frame shows up in the
        // counters alone.
        state.SetIterationTime(engine);
    }
    state.counters["us_per_frame"] = engineBest * 1e6;
    state.counters["bare_us_per_frame"] = bareBest * 1e6;
    state.counters["us_per_hierarchy"] = engineBest * 1e6 / kHierarchies;
    state.counters["x_bare"] = engineBest / bareBest;
}
} // namespace

// Manual time makes the library use the value from SetIterationTime instead of its own clock,
// which would also count the bare frame.
BENCHMARK(BM_SampleAndWriteBack)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false);
