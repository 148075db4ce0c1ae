// Sampling cost of the Animation component: 200 animated hierarchies of 20 transforms (a root and a
// chain of 19), each playing two blended looping clips that move, turn and scale every transform.
// One iteration is one frame: every component advances its states and writes the blended pose back
// into its transforms (time per frame; the counter us_per_hierarchy divides it by the 200).
// BM_SampleAndWriteBack: the frame as the manager runs it (UpdateAnimation on each component).
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/DataBuilder/BuilderStartup.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
constexpr int kHierarchies = 200;
constexpr int kTransformsPerHierarchy = 20;

void StartEngineOnce()
{
    static const bool started = []
    {
        InitializeDataBuilderEngine();
        SetManagerPtrInContext(ManagerContext::kTimeManager,
                               static_cast<GameManager*>(Object::Produce(ClassID(TimeManager))));
        SetManagerPtrInContext(ManagerContext::kAnimationManager,
                               static_cast<GameManager*>(Object::Produce(ClassID(AnimationManager))));
        return true;
    }();
    (void)started;
}

AnimationCurve Wave(float phase, float amplitude)
{
    AnimationCurve curve;
    for (int i = 0; i <= 8; ++i)
    {
        AnimationCurve::Keyframe key(i * 0.125f, amplitude * ((i + static_cast<int>(phase)) % 3 - 1));
        key.inSlope = key.outSlope = amplitude * (i % 2 ? 1.0f : -1.0f);
        curve.AddKey(key);
    }
    curve.SetPostInfinity(2);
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
        path += (path.empty() ? "" : "/") + std::string("Bone") + std::to_string(depth + 1);
    }
    clip->SetWrapMode(2);
    clip->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return clip;
}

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
                transform->SetParent(father);
                father = transform;
            }
            Animation* animation = static_cast<Animation*>(AddComponent(*root, ClassID(Animation)));
            animation->AddClip(*walk);
            animation->AddClip(*run);
            animation->Blend("walk", 0.6f, 0.0f);
            animation->Blend("run", 0.4f, 0.0f);
            animations.push_back(animation);
        }
    }
    ~Scene()
    {
        for (Quelt::GameObject* root : roots)
            DestroyObjectHighLevel(root, true);
        DestroySingleObject(walk);
        DestroySingleObject(run);
    }
};

void BM_SampleAndWriteBack(benchmark::State& state)
{
    Scene scene;
    double time = 0.0;
    for (auto& animation : scene.animations)
        animation->UpdateAnimation(time);
    for (auto _ : state)
    {
        time += 1.0 / 60.0;
        GetTimeManager()->SetTime(time);
        for (Animation* animation : scene.animations)
            animation->UpdateAnimation(time);
    }
    state.counters["us_per_hierarchy"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kHierarchies * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK(BM_SampleAndWriteBack)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(false);
