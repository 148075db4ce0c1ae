// libFuzzer target for loading animation clips, with their compressed rotation curves (key times in
// hundredths, packed quaternions and slopes): the input is a serialized file, and every clip in it is
// read (the compressed curves are unpacked as they are read) and woken as the player loads one, then
// used as the player uses it: its range is taken, its rotations are made continuous, every curve is
// evaluated (cached, clamped and uncached) at times inside, at the ends of and outside its keys, and
// the clip is sampled onto a small hierarchy of transforms through the binder in each wrap mode, as
// `SampleAnimation` does. No input may crash, read out of bounds, leak or hit undefined behaviour.
#include "fuzz/SerializedFileInput.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace
{
// The hierarchy the clips are sampled onto: a root and the child paths "child" and "child/grandchild",
// which the seed clips animate.
Quelt::GameObject* s_Root = nullptr;
std::vector<Transform*> s_Transforms;

void RegisterClipClasses()
{
    RegisterTransformClasses();
    RegisterClass_AnimationClip();
}

Transform& TransformOf(Quelt::GameObject* gameObject)
{
    return *gameObject->QueryComponent<Transform>();
}

void MakeHierarchyOnce()
{
    if (s_Root != nullptr)
        return;
    s_Root = CreateGameObject("root", "Transform", nullptr);
    Quelt::GameObject* child = CreateGameObject("child", "Transform", nullptr);
    Quelt::GameObject* grandchild = CreateGameObject("grandchild", "Transform", nullptr);
    TransformOf(child).SetParent(&TransformOf(s_Root));
    TransformOf(grandchild).SetParent(&TransformOf(child));
    s_Transforms = {&TransformOf(s_Root), &TransformOf(child), &TransformOf(grandchild)};
}

// Every input starts from the same pose, whatever the one before wrote.
void ResetPose()
{
    for (Transform* transform : s_Transforms)
    {
        transform->SetLocalPosition(Vector3f(0, 0, 0));
        transform->SetLocalRotation(Quaternionf(0, 0, 0, 1));
        transform->SetLocalScale(Vector3f(1, 1, 1));
    }
}

// Times inside, at the ends of and outside the range, and the times a frame loop never gives.
std::vector<float> SampleTimes(std::pair<float, float> range)
{
    const float span = range.second - range.first;
    return {range.first,
            range.second,
            range.first + 0.37f * span,
            range.first - 0.5f * span - 1.0f,
            range.second + 2.5f * span + 1.0f,
            0.0f,
            std::numeric_limits<float>::quiet_NaN(),
            std::numeric_limits<float>::infinity(),
            -std::numeric_limits<float>::infinity()};
}

template <class Curves> void EvaluateCurves(Curves& curves)
{
    for (auto& entry : curves)
    {
        auto& curve = entry.curve;
        for (float time : SampleTimes(curve.GetRange()))
        {
            curve.Evaluate(time);
            curve.EvaluateWithoutCache(time);
            // The clamped form needs a key; its callers only use it on curves with two or more.
            if (curve.GetKeyCount() >= 2)
                curve.EvaluateClamp(time);
        }
    }
}

void UseClip(Object& object)
{
    AnimationClip& clip = static_cast<AnimationClip&>(object);
    const std::pair<float, float> range = clip.GetRange();
    clip.EnsureQuaternionContinuity();
    EvaluateCurves(clip.GetRotationCurves());
    EvaluateCurves(clip.GetPositionCurves());
    EvaluateCurves(clip.GetScaleCurves());
    EvaluateCurves(clip.GetFloatCurves());

    ResetPose();
    for (AnimationWrapMode wrapMode :
         {clip.GetWrapMode(), kWrapOnce, kWrapLoop, kWrapPingPong, kWrapClampForever})
    {
        for (float time : SampleTimes(range))
            SampleAnimation(*s_Root, clip, time, wrapMode);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartSerializedFileInputOnce(&RegisterClipClasses);
    MakeHierarchyOnce();
    ForEachLoadedObject(data, size, ClassID(AnimationClip), &UseClip);
    return 0;
}
