// Clips, the binder and the Animation component on real game objects: curves drive transforms and
// component fields, states blend by weight and layer, cross-fades and queued clips follow their
// timing, additive states add, and the manager keeps per-frame and fixed-step components apart.
// The engine starts as the data builder starts it; time is driven by hand.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/GameCode/NotificationManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/DataBuilder/BuilderStartup.h"
#include "tests/Support/AllocationProbe.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
AnimationCurve Line(float t0, float v0, float t1, float v1)
{
    const float slope = (v1 - v0) / (t1 - t0);
    AnimationCurve curve;
    AnimationCurve::Keyframe a(t0, v0);
    a.inSlope = a.outSlope = slope;
    AnimationCurve::Keyframe b(t1, v1);
    b.inSlope = b.outSlope = slope;
    curve.AddKey(a);
    curve.AddKey(b);
    return curve;
}

class AnimationTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        InitializeDataBuilderEngine();
        // The player's start-up installs the animation area's hooks (renderer visibility, deferred
        // destruction); the builder's does not.
        InstallAnimationHooks();
        if (GetTimeManager() == nullptr)
            SetManagerPtrInContext(ManagerContext::kTimeManager,
                                   static_cast<GameManager*>(Object::Produce(ClassID(TimeManager))));
        if (GetNotificationManagerPtr() == nullptr)
            SetManagerPtrInContext(ManagerContext::kNotificationManager,
                                   static_cast<GameManager*>(Object::Produce(ClassID(NotificationManager))));
        if (GetAnimationManager() == nullptr)
            SetManagerPtrInContext(ManagerContext::kAnimationManager,
                                   static_cast<GameManager*>(Object::Produce(ClassID(AnimationManager))));
    }

    void SetUp() override { GetTimeManager()->ResetTime(); }

    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectHighLevel(object, true);
    }

    Transform& Make(const char* name, Transform* father = nullptr)
    {
        Quelt::GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        Transform& transform = *gameObject->QueryComponent<Transform>();
        if (father != nullptr)
            transform.SetParent(father);
        return transform;
    }

    Animation& AddAnimation(Transform& root)
    {
        return *static_cast<Animation*>(AddComponent(root.GetGameObject(), ClassID(Animation)));
    }

    AnimationClip& MakeClip(const char* name)
    {
        AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip)));
        clip->SetName(name);
        clip->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        m_Objects.push_back(clip->GetInstanceID());
        return *clip;
    }

    // A clip moving `path` along x from `from` to `to` over one second.
    AnimationClip& MoveClip(const char* name, const char* path, float from, float to,
                            AnimationWrapMode wrapMode = kWrapLoop)
    {
        AnimationClip& clip = MakeClip(name);
        const AnimationCurve x = Line(0, from, 1, to);
        clip.SetCurve(path, ClassID(Transform), PPtr<MonoScript>(), "m_LocalPosition.x", &x);
        clip.SetWrapMode(wrapMode);
        return clip;
    }

    // Moves the game clock (states enabled meanwhile start from it) and updates the component.
    static void Advance(Animation& animation, double time)
    {
        GetTimeManager()->SetTime(time);
        animation.UpdateAnimation(time);
    }

    std::vector<int> m_Objects;
};
} // namespace

TEST_F(AnimationTest, SetCurveBuildsTransformChannelsAndFloatCurves)
{
    LogCapture log;
    AnimationClip& clip = MakeClip("clip");
    const AnimationCurve y = Line(0, 2, 1, 4);
    clip.SetCurve("", ClassID(Transform), PPtr<MonoScript>(), "localPosition.y", &y);
    ASSERT_EQ(clip.GetPositionCurves().size(), 1u);
    const AnimationCurveVec3& position = clip.GetPositionCurves()[0].curve;
    ASSERT_EQ(position.GetKeyCount(), 2);
    EXPECT_EQ(position.GetKey(1).value.x, 0.0f);
    EXPECT_EQ(position.GetKey(1).value.y, 4.0f);

    // Rotation components keyed at different times merge into one curve.
    const AnimationCurve a = Line(0, 0, 1, 1);
    const AnimationCurve b = Line(0.5f, 0, 2, 1);
    clip.SetCurve("Arm", ClassID(Transform), PPtr<MonoScript>(), "m_LocalRotation.x", &a);
    clip.SetCurve("Arm", ClassID(Transform), PPtr<MonoScript>(), "m_LocalRotation.w", &b);
    ASSERT_EQ(clip.GetRotationCurves().size(), 1u);
    EXPECT_EQ(clip.GetRotationCurves()[0].curve.GetKeyCount(), 4);

    clip.SetCurve("Arm", ClassID(Transform), PPtr<MonoScript>(), "m_LocalRotation", &a);
    EXPECT_TRUE(
        log.Contains("Can't assign curve because m_LocalRotation is not a valid Transform property."));
    clip.SetCurve("", ClassID(Transform), PPtr<MonoScript>(), "m_LocalPosition.x", nullptr);
    EXPECT_TRUE(log.Contains("Can't remove individual position animation curve m_LocalPosition.x"));
    EXPECT_EQ(clip.GetPositionCurves().size(), 1u);
    clip.SetCurve("", ClassID(Transform), PPtr<MonoScript>(), "m_LocalPosition", nullptr);
    EXPECT_TRUE(clip.GetPositionCurves().empty());

    // Another transform property is a float curve; its range widens the clip's with the events.
    const AnimationCurve late = Line(0.5f, 0, 2, 1);
    clip.ClearCurves();
    clip.SetCurve("", ClassID(Transform), PPtr<MonoScript>(), "m_LocalEulerAngles.x", &late);
    EXPECT_EQ(clip.GetFloatCurves().size(), 1u);
    AnimationEvent first;
    first.time = 3;
    first.functionName = "first";
    AnimationEvent second = first;
    second.functionName = "second";
    clip.AddRuntimeEvent(first);
    clip.AddRuntimeEvent(second);
    EXPECT_EQ(clip.GetEvents()[0].functionName, "second");
    EXPECT_EQ(clip.GetRange(), (std::pair<float, float>(0.5f, 3.0f)));
    clip.ClearCurves();
    clip.GetEvents().clear();
    clip.ClipWasModified();
    EXPECT_EQ(clip.GetRange(), (std::pair<float, float>(0.0f, 1.0f)));
}

TEST_F(AnimationTest, BinderResolvesPathsChannelsFieldsAndMaterialProperties)
{
    Transform& root = Make("Root");
    Transform& arm = Make("Arm", &root);
    Transform& hand = Make("Hand", &arm);
    Camera* camera = static_cast<Camera*>(AddComponent(hand.GetGameObject(), ClassID(Camera)));
    ASSERT_NE(camera, nullptr);

    AnimationBinder& binder = GetAnimationBinder();
    BoundCurve bound;
    CurveID position{"Arm/Hand", ClassID(Transform), "m_LocalPosition", nullptr, 0};
    ASSERT_TRUE(binder.BindCurve(position, bound, root));
    EXPECT_EQ(bound.targetPtr, &hand.GetLocalPositionRef());
    EXPECT_EQ(bound.targetType, static_cast<unsigned>(kBindTransformPosition));
    EXPECT_FALSE(
        binder.BindCurve({"Arm/Nowhere", ClassID(Transform), "m_LocalPosition", nullptr, 0}, bound, root));
    // Component fields through the type description: a float, a bool, a boolean byte; not an int.
    ASSERT_TRUE(binder.BindCurve({"Arm/Hand", ClassID(Camera), "field of view", nullptr, 0}, bound, root));
    EXPECT_EQ(bound.targetType, static_cast<unsigned>(kBindFloat));
    *static_cast<float*>(bound.targetPtr) = 33.0f;
    EXPECT_EQ(camera->GetFov(), 33.0f);
    ASSERT_TRUE(binder.BindCurve({"Arm/Hand", ClassID(Camera), "orthographic", nullptr, 0}, bound, root));
    EXPECT_EQ(bound.targetType, static_cast<unsigned>(kBindFloatToBool));
    ASSERT_TRUE(binder.BindCurve({"Arm/Hand", ClassID(Camera), "m_Enabled", nullptr, 0}, bound, root));
    EXPECT_EQ(bound.targetType, static_cast<unsigned>(kBindFloatToBool));
    EXPECT_FALSE(binder.BindCurve({"Arm/Hand", ClassID(Camera), "m_ClearFlags", nullptr, 0}, bound, root));

    const struct
    {
        const char* attribute;
        bool binds;
        unsigned type;
        int component;
        int slot;
    } materials[] = {
        {"_Color.a", true, kBindMaterialColor, 3, 0},
        {"[1]._Color.g", true, kBindMaterialColor, 1, 1},
        {"_MainTex.offset.y", true, kBindMaterialTextureScaleOffset, 3, 0},
        {"_MainTex.scale.x", true, kBindMaterialTextureScaleOffset, 0, 0},
        {"_MainTex.rotation", true, kBindMaterialTextureRotation, 0, 0},
        {"_Shininess", true, kBindMaterialFloat, 0, 0},
        {"_Color.q", false, 0, 0, 0},
        {"[2]nodot", false, 0, 0, 0},
    };
    for (const auto& m : materials)
    {
        void* ptr = nullptr;
        unsigned type = 0;
        EXPECT_EQ(binder.CalculateTargetPtr(21, camera, m.attribute, ptr, type), m.binds) << m.attribute;
        if (!m.binds)
            continue;
        EXPECT_EQ(BindTypeOf(type), m.type) << m.attribute;
        EXPECT_EQ(MaterialComponentOf(type), m.component) << m.attribute;
        EXPECT_EQ(reinterpret_cast<intptr_t>(ptr), m.slot) << m.attribute;
    }

    // Binding a lookup: the missing path is dropped and the rest renumbered; only the topmost
    // animated transforms are roots; the mask says which channels move.
    CurveIDLookup lookup;
    const CurveID ids[] = {{"Missing", ClassID(Transform), "m_LocalPosition", nullptr, 0},
                           {"Arm", ClassID(Transform), "m_LocalRotation", nullptr, 0},
                           {"Arm/Hand", ClassID(Transform), "m_LocalScale", nullptr, 0}};
    for (const CurveID& id : ids)
    {
        CurveID hashed = id;
        hashed.hash = CalculateCurveHash(id.path, id.attribute, id.classID);
        lookup.emplace(hashed, static_cast<int>(lookup.size()));
    }
    AnimationBinder::BoundCurves curves;
    AnimationBinder::BoundMaterials boundMaterials;
    AnimationBinder::AffectedRoots roots;
    int mask = 0;
    binder.BindCurves(lookup, root, curves, boundMaterials, roots, mask);
    EXPECT_EQ(lookup.size(), 2u);
    ASSERT_EQ(curves.size(), 2u);
    for (const auto& entry : lookup)
        EXPECT_EQ(curves[static_cast<size_t>(entry.second)].targetObject,
                  entry.first.path == "Arm" ? static_cast<Object*>(&arm) : static_cast<Object*>(&hand));
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0], &arm);
    EXPECT_EQ(mask, 10);
}

TEST_F(AnimationTest, PlayingAClipMovesTheChildAlongItsCurve)
{
    Transform& root = Make("Root");
    Transform& arm = Make("Arm", &root);
    Animation& animation = AddAnimation(root);
    AnimationClip& clip = MoveClip("reach", "Arm", 0, 4);
    animation.AddClip(clip);
    EXPECT_EQ(animation.GetStateCount(), 1);
    animation.Play("reach", kPlayStopLayer);
    Advance(animation, 10.0);
    Advance(animation, 10.25);
    EXPECT_NEAR(arm.GetLocalPosition().x, 1.0f, 1e-5f);
    Advance(animation, 11.5);
    EXPECT_NEAR(arm.GetLocalPosition().x, 2.0f, 1e-4f); // looped: 1.5 s is 0.5 s into the clip
    // A component without clips has no states and joins no list.
    Animation& empty = AddAnimation(Make("Empty"));
    EXPECT_EQ(empty.GetStateCount(), 0);
    EXPECT_FALSE(empty.GetManagerNode().IsInList());
}

TEST_F(AnimationTest, StatesBlendByWeightAndLayer)
{
    Transform& root = Make("Root");
    Transform& arm = Make("Arm", &root);
    Animation& animation = AddAnimation(root);
    animation.AddClip(MoveClip("low", "Arm", 0, 0));  // holds x 0
    animation.AddClip(MoveClip("high", "Arm", 8, 8)); // holds x 8
    AnimationState& low = *animation.GetState("low");
    AnimationState& high = *animation.GetState("high");
    animation.Blend("low", 1, 0);
    animation.Blend("high", 1, 0);
    Advance(animation, 0.0);
    Advance(animation, 0.1);
    EXPECT_NEAR(arm.GetLocalPosition().x, 4.0f, 1e-4f); // two weights of 1 in one layer: half each

    high.SetLayer(1);
    high.SetWeight(0.25f);
    animation.Sample();
    EXPECT_NEAR(arm.GetLocalPosition().x, 2.0f, 1e-4f); // 0.25 from layer 1, the rest from layer 0

    high.SetWeight(1.0f);
    animation.Sample();
    EXPECT_NEAR(arm.GetLocalPosition().x, 8.0f, 1e-4f); // a full upper layer takes everything
    low.SetWeight(0.2f);
    high.SetEnabled(false);
    animation.Sample();
    EXPECT_NEAR(arm.GetLocalPosition().x, 0.0f, 1e-4f); // a lone weight is normalized to all of it
}

// Blended rotations: each state's quaternion joins the sum on the sum's side (a value of the other sign,
// the same rotation, is negated first), then the sum is normalized. Half of no turn and half of 90 degrees
// about z is 45 degrees, whichever sign the clip stores the 90 degrees with.
TEST_F(AnimationTest, BlendedRotationsMeetOnOneSideAndAreNormalized)
{
    const float h = 0.70710677f;
    const struct
    {
        const char* name;
        float z, w; // the turned clip's rotation about z
    } cases[] = {{"stored positive", h, h}, {"stored negated", -h, -h}};
    for (const auto& c : cases)
    {
        GetTimeManager()->ResetTime();
        Transform& root = Make("Root");
        Transform& arm = Make("Arm", &root);
        Animation& animation = AddAnimation(root);
        const float still[4] = {0, 0, 0, 1}, turned[4] = {0, 0, c.z, c.w};
        const char* components[4] = {"m_LocalRotation.x", "m_LocalRotation.y", "m_LocalRotation.z",
                                     "m_LocalRotation.w"};
        AnimationClip& a = MakeClip("still");
        AnimationClip& b = MakeClip("turned");
        for (int k = 0; k < 4; ++k)
        {
            const AnimationCurve first = Line(0, still[k], 1, still[k]);
            const AnimationCurve second = Line(0, turned[k], 1, turned[k]);
            a.SetCurve("Arm", ClassID(Transform), PPtr<MonoScript>(), components[k], &first);
            b.SetCurve("Arm", ClassID(Transform), PPtr<MonoScript>(), components[k], &second);
        }
        a.SetWrapMode(kWrapLoop);
        b.SetWrapMode(kWrapLoop);
        animation.AddClip(a);
        animation.AddClip(b);
        animation.Blend("still", 1, 0);
        animation.Blend("turned", 1, 0);
        Advance(animation, 0.0);
        Advance(animation, 0.1);
        const Quaternionf q = arm.GetLocalRotation();
        // q and -q are the same rotation; which one comes out follows the order of the states.
        const float sign = q.w < 0.0f ? -1.0f : 1.0f;
        EXPECT_NEAR(q.x, 0.0f, 1e-5f) << c.name;
        EXPECT_NEAR(q.y, 0.0f, 1e-5f) << c.name;
        EXPECT_NEAR(sign * q.z, 0.38268343f, 1e-5f) << c.name;
        EXPECT_NEAR(sign * q.w, 0.92387953f, 1e-5f) << c.name;
    }
}

TEST_F(AnimationTest, CrossFadeMovesTheWeightOverItsLengthAndStopsTheOther)
{
    Transform& root = Make("Root");
    Transform& arm = Make("Arm", &root);
    Animation& animation = AddAnimation(root);
    animation.AddClip(MoveClip("walk", "Arm", 0, 0));
    animation.AddClip(MoveClip("run", "Arm", 10, 10));
    animation.Play("walk", kPlayStopLayer);
    Advance(animation, 1.0);
    animation.CrossFade("run", 0.5f, kPlayStopLayer);
    AnimationState& walk = *animation.GetState("walk");
    AnimationState& run = *animation.GetState("run");
    Advance(animation, 1.25);
    EXPECT_NEAR(run.GetWeight(), 0.5f, 1e-4f);
    EXPECT_NEAR(walk.GetWeight(), 0.5f, 1e-4f);
    EXPECT_NEAR(arm.GetLocalPosition().x, 5.0f, 1e-3f);
    Advance(animation, 1.5);
    EXPECT_FALSE(walk.GetEnabled());
    EXPECT_TRUE(run.GetEnabled());
    EXPECT_NEAR(arm.GetLocalPosition().x, 10.0f, 2e-3f); // the stopped state's last tiny share

    // A fade of 0.001 s or less switches at once.
    animation.CrossFade("walk", 0.001f, kPlayStopLayer);
    EXPECT_EQ(walk.GetWeight(), 1.0f);
    EXPECT_FALSE(run.GetEnabled());
    EXPECT_EQ(run.GetWeight(), 0.0f);
}

TEST_F(AnimationTest, AQueuedClipStartsWhenTheLayerStopsAndIsRemovedAfterwards)
{
    Transform& root = Make("Root");
    Transform& arm = Make("Arm", &root);
    Animation& animation = AddAnimation(root);
    animation.AddClip(MoveClip("once", "Arm", 0, 1, kWrapOnce));
    animation.AddClip(MoveClip("next", "Arm", 5, 6, kWrapOnce));
    animation.Play("once", kPlayStopLayer);
    AnimationState* clone = animation.QueueCrossFade("next", 0, kQueueAfterOthers, kPlayStopLayer);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetName(), "next - Queued Clone");
    EXPECT_EQ(animation.GetStateCount(), 3);
    Advance(animation, 0.0);
    Advance(animation, 0.5);
    EXPECT_FALSE(clone->GetEnabled());
    EXPECT_NEAR(arm.GetLocalPosition().x, 0.5f, 1e-4f);
    // The first clip passes its end: it stops, and the clone starts in the same update at time 0.
    Advance(animation, 1.05);
    EXPECT_FALSE(animation.GetState("once")->GetEnabled());
    EXPECT_TRUE(clone->GetEnabled());
    EXPECT_TRUE(animation.IsPlaying("next"));
    // The stopped state's last pose still takes its tiny share in this sample.
    EXPECT_NEAR(arm.GetLocalPosition().x, 5.0f, 1e-3f);
    Advance(animation, 1.55);
    EXPECT_NEAR(arm.GetLocalPosition().x, 5.5f, 1e-4f);
    // Once the clone has played and stopped, it is removed at the next update.
    Advance(animation, 2.2);
    Advance(animation, 2.3);
    EXPECT_EQ(animation.GetStateCount(), 2);
    EXPECT_FALSE(animation.IsPlaying("next"));
}

TEST_F(AnimationTest, AdditiveStatesAddTheirMotionFromTheirFirstKey)
{
    Transform& root = Make("Root");
    Transform& arm = Make("Arm", &root);
    Animation& animation = AddAnimation(root);
    animation.AddClip(MoveClip("base", "Arm", 3, 3));
    animation.AddClip(MoveClip("nudge", "Arm", 1, 2)); // adds 0 .. 1
    AnimationState& nudge = *animation.GetState("nudge");
    nudge.SetBlendMode(kBlendModeAdditive);
    nudge.SetLayer(5);
    animation.Blend("base", 1, 0);
    animation.Blend("nudge", 2, 0); // weight clamped to 1 for adding
    Advance(animation, 0.0);
    Advance(animation, 0.5);
    EXPECT_NEAR(arm.GetLocalPosition().x, 3.5f, 1e-4f);
}

TEST_F(AnimationTest, FloatAndBoolFieldsOfComponentsAreAnimated)
{
    Transform& root = Make("Root");
    Camera* camera = static_cast<Camera*>(AddComponent(root.GetGameObject(), ClassID(Camera)));
    Animation& animation = AddAnimation(root);
    AnimationClip& clip = MakeClip("zoom");
    const AnimationCurve fov = Line(0, 20, 1, 60);
    const AnimationCurve ortho = Line(0, 0, 1, 0.0005f);
    clip.SetCurve("", ClassID(Camera), PPtr<MonoScript>(), "field of view", &fov);
    clip.SetCurve("", ClassID(Camera), PPtr<MonoScript>(), "orthographic", &ortho);
    animation.AddClip(clip);
    animation.Play("zoom", kPlayStopLayer);
    Advance(animation, 0.0);
    Advance(animation, 0.5);
    EXPECT_NEAR(camera->GetFov(), 40.0f, 1e-3f);
    EXPECT_FALSE(camera->GetOrthographic()); // 0.00025 is within the bool threshold
    // Destroying the animated component drops the bindings; the next sample rebinds without it.
    DestroyObjectHighLevel(camera, true);
    EXPECT_TRUE(animation.GetBoundCurves().empty());
    Advance(animation, 0.7);
}

TEST_F(AnimationTest, PhysicsAnimatingComponentsUpdateInTheFixedList)
{
    Transform& root = Make("Root");
    Make("Arm", &root);
    Animation& animation = AddAnimation(root);
    animation.AddClip(MoveClip("reach", "Arm", 0, 1));
    EXPECT_EQ(animation.GetStateCount(), 1);
    AnimationManager& manager = *GetAnimationManager();
    auto listed = [&](AnimationManager::AnimationList& list)
    {
        for (auto& node : list)
            if (node.GetData() == &animation)
                return true;
        return false;
    };
    EXPECT_TRUE(listed(manager.GetFrameList()));
    animation.SetAnimatePhysics(true);
    EXPECT_TRUE(listed(manager.GetFixedList()));
    EXPECT_FALSE(listed(manager.GetFrameList()));
}

TEST_F(AnimationTest, EventsAddedDuringAnEventWalkWaitForItsEnd)
{
    AnimationClip& clip = MakeClip("events");
    AnimationEvent event;
    event.time = 0.5f;
    event.functionName = "later";
    clip.BeginEventWalk();
    clip.AddRuntimeEvent(event);
    EXPECT_TRUE(clip.GetEvents().empty());
    clip.EndEventWalk();
    ASSERT_EQ(clip.GetEvents().size(), 1u);
    EXPECT_EQ(clip.GetEvents()[0].functionName, "later");
}

TEST_F(AnimationTest, AClipOfNoLengthWrapsToItsStart)
{
    Transform& root = Make("Root");
    Make("Arm", &root);
    Animation& animation = AddAnimation(root);
    AnimationClip& clip = MakeClip("still");
    AnimationCurve one;
    one.AddKey(AnimationCurve::Keyframe(0, 1));
    clip.SetCurve("Arm", ClassID(Transform), PPtr<MonoScript>(), "m_LocalPosition.x", &one);
    clip.SetWrapMode(kWrapLoop);
    animation.AddClip(clip);
    animation.Play("still", kPlayStopLayer);
    Advance(animation, 0.0);
    Advance(animation, 0.7);
    AnimationState& state = *animation.GetState("still");
    EXPECT_EQ(state.GetRange(), (std::pair<float, float>(0.0f, 0.0f)));
    EXPECT_EQ(state.GetWrappedTime(), 0.0f);
    EXPECT_EQ(state.GetNormalizedTime(), 0.0f);
    EXPECT_EQ(WrapTime(5.0f, {0.0f, 0.0f}, kWrapPingPong), 0.0f);
}

TEST_F(AnimationTest, CompressedRotationCurvesRoundTripThroughTheClipsStoredForm)
{
    const struct
    {
        std::vector<float> times;
        std::vector<float> decoded;
    } cases[] = {
        {{0.0f, 0.5f, 1.0f}, {0.0f, 0.5f, 1.0f}},
        {{0.0f, 0.333f}, {0.0f, 0.33f}},
        {{-1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 2.0f}}, // measured from the earliest key
    };
    for (const auto& c : cases)
    {
        AnimationCurveQuat curve;
        for (float t : c.times)
        {
            KeyframeTpl<Quaternionf> key(t, Quaternionf(0.0f, std::sin(t), 0.0f, std::cos(t)));
            key.inSlope = key.outSlope = Quaternionf(0.0f, 0.5f, 0.0f, -0.25f);
            curve.AddKey(key);
        }
        curve.SetPostInfinity(kWrapLoop);
        CompressedAnimationCurve record;
        record.CompressQuatCurve("Arm", curve);
        EXPECT_EQ(record.m_Slopes.m_NumItems, 4 * c.times.size()); // equal in and out slopes: stored once
        std::string path;
        AnimationCurveQuat back;
        record.DecompressQuatCurve(path, back);
        EXPECT_EQ(path, "Arm");
        EXPECT_EQ(back.GetPostInfinity(), 2);
        ASSERT_EQ(back.GetKeyCount(), static_cast<int>(c.decoded.size()));
        for (int i = 0; i < back.GetKeyCount(); ++i)
        {
            EXPECT_NEAR(back.GetKey(i).time, c.decoded[static_cast<size_t>(i)], 1e-6f);
            EXPECT_NEAR(back.GetKey(i).value.y, curve.GetKey(i).value.y, 0.01f);
            EXPECT_EQ(back.GetKey(i).outSlope.y, back.GetKey(i).inSlope.y);
        }
    }

    // A key whose out-slope differs keeps both; a record whose parts disagree decodes to no keys.
    AnimationCurveQuat differing;
    KeyframeTpl<Quaternionf> key(0.0f, Quaternionf(0, 0, 0, 1));
    key.outSlope = Quaternionf(1, 0, 0, 0);
    differing.AddKey(key);
    CompressedAnimationCurve record;
    record.CompressQuatCurve("", differing);
    EXPECT_EQ(record.m_Slopes.m_NumItems, 8u);
    record.m_Values.m_NumItems = 3;
    std::string path;
    AnimationCurveQuat back;
    record.DecompressQuatCurve(path, back);
    EXPECT_EQ(back.GetKeyCount(), 0);

    // Parts that disagree are refused before anything is sized: 0-bit times name 2^24 keys in no
    // bytes, the rotations hold one key (a file of a hundred bytes once asked for 870 MB).
    CompressedAnimationCurve boasting;
    boasting.CompressQuatCurve("", differing);
    boasting.m_Times.m_NumItems = kMaxPackedItems;
    boasting.m_Times.m_BitSize = 0;
    boasting.m_Times.m_Data.clear();
    {
        AllocationProbe probe;
        AnimationCurveQuat none;
        boasting.DecompressQuatCurve(path, none);
        EXPECT_EQ(none.GetKeyCount(), 0);
        if (AllocationProbe::Available())
        {
            EXPECT_LT(probe.GetLargest(), size_t(1) << 20);
        }
    }

    // A compressed clip written and read back keeps its rotation curve; the plain list is ignored.
    AnimationClip& clip = MakeClip("turn");
    const AnimationCurve y = Line(0, 0, 1, 0.5f);
    const AnimationCurve w = Line(0, 1, 1, 0.8f);
    clip.SetCurve("Arm", ClassID(Transform), PPtr<MonoScript>(), "m_LocalRotation.y", &y);
    clip.SetCurve("Arm", ClassID(Transform), PPtr<MonoScript>(), "m_LocalRotation.w", &w);
    clip.SetCompressed(true);
    AnimationClip& copy = MakeClip("copy");
    CopySerialized(clip, copy);
    ASSERT_EQ(copy.GetRotationCurves().size(), 1u);
    EXPECT_EQ(copy.GetRotationCurves()[0].path, "Arm");
    EXPECT_NEAR(copy.GetRotationCurves()[0].curve.EvaluateClamp(0.5f).y, 0.25f, 0.02f);
}

TEST_F(AnimationTest, ARendererCullsForOneAnimationAndLeavesItsListWhenDestroyed)
{
    Transform& root = Make("Root");
    Transform& body = Make("Body", &root);
    Quelt::Component* renderer = AddComponent(body.GetGameObject(), ClassID(MeshRenderer));
    ASSERT_NE(renderer, nullptr);
    Animation& outer = AddAnimation(root);
    outer.AddClip(MoveClip("outer", "Body", 0, 1));
    outer.SetAnimateOnlyIfVisible(true);
    ASSERT_EQ(outer.GetStateCount(), 1);
    ASSERT_EQ(outer.GetContainedRenderers().size(), 1u);
    EXPECT_EQ(static_cast<Quelt::Component*>(outer.GetContainedRenderers()[0]), renderer);

    // A second culling component over the same renderer turns its own culling off and says so.
    LogCapture log;
    Animation& inner = AddAnimation(body);
    inner.AddClip(MoveClip("inner", "", 0, 1));
    inner.SetAnimateOnlyIfVisible(true);
    ASSERT_EQ(inner.GetStateCount(), 1);
    EXPECT_FALSE(inner.GetAnimateOnlyIfVisible());
    EXPECT_TRUE(inner.GetContainedRenderers().empty());
    EXPECT_TRUE(
        log.Contains("Multiple visibility culling animations in the same hierarchy, animation culling for "
                     "animation component in Body will be turned off."));
    EXPECT_TRUE(outer.GetAnimateOnlyIfVisible());

    DestroyObjectHighLevel(renderer, true);
    EXPECT_TRUE(outer.GetContainedRenderers().empty());
}
