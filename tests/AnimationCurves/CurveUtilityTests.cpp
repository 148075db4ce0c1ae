// Curve editing: smooth slopes, moving keys, clipping frame ranges, in-between keys, combining
// component curves and quaternion continuity.
#include "Runtime/Animation/CurveUtility.h"
#include "tests/Support/FloatValues.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Builds short curves whose slopes and values can be worked out by hand, runs one editing function
// on each, and reads the keys back. Scalar keys come from Key(), whose slopes are flat unless
// given, so a non-zero slope read back after an edit comes from that edit or from an explicit
// argument. The editing functions change the curve they are handed, so checks later in a test
// depend on the calls before them. Where a result must follow an earlier shape, it is compared
// with Evaluate or EvaluateClamp on an untouched curve.
AnimationCurve::Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    AnimationCurve::Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}
} // namespace

TEST(CurveUtility, AddKeySmoothTangentsAveragesTheNeighbouringChords)
{
    AnimationCurve curve;
    curve.AddKey(Key(0, 0));
    curve.AddKey(Key(2, 2));
    // The new key at (1, 5) has chords of 5 from the left and -3 to the right, and their mean is
    // 1. The end keys have a single chord each, so they take 5 and -3 whole.
    EXPECT_EQ(AddKeySmoothTangents(curve, 1, 5), 1);
    EXPECT_FLOAT_EQ(curve.GetKey(1).inSlope, 1.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(1).outSlope, 1.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(0).outSlope, 5.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(2).inSlope, -3.0f);
    // A taken time changes nothing.
    EXPECT_EQ(AddKeySmoothTangents(curve, 1, 9), -1);
    EXPECT_FLOAT_EQ(curve.GetKey(1).value, 5.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(0).outSlope, 5.0f);

    AnimationCurve empty;
    // With no neighbours there is no chord to average, so the first key gets flat slopes and index
    // 0.
    EXPECT_EQ(AddKeySmoothTangents(empty, 3, 4), 0);
    EXPECT_EQ(empty.GetKey(0).inSlope, 0.0f);
    EXPECT_EQ(empty.GetKey(0).outSlope, 0.0f);
}

TEST(CurveUtility, RecalculateSplineSlopeBiasLeansToOneSide)
{
    AnimationCurve curve;
    curve.AddKey(Key(0, 0));
    curve.AddKey(Key(1, 2));
    curve.AddKey(Key(2, 0));
    curve.AddKey(Key(3, 3));
    RecalculateSplineSlope(curve, 1, 1.0f); // all weight on the incoming chord
    EXPECT_FLOAT_EQ(curve.GetKey(1).outSlope, 2.0f);
    // The chords at key 1 are (2 - 0) / 1 = 2 coming in and (0 - 2) / 1 = -2 going out, so bias -1
    // selects the outgoing one.
    RecalculateSplineSlope(curve, 1, -1.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(1).outSlope, -2.0f);

    // As a loop the first key looks back across the range to the key before the last.
    RecalculateSplineSlopeLoop(curve, 0, 0.0f);
    // s1 = (0 - 0) / (0 - 2) = 0, s2 = (2 - 0) / 1 = 2.
    EXPECT_FLOAT_EQ(curve.GetKey(0).inSlope, 1.0f);
}

TEST(CurveUtility, MoveCurveKeyKeepsTheOldTimeNextToANeighbour)
{
    AnimationCurve curve;
    curve.AddKey(Key(0, 0));
    curve.AddKey(Key(1, 1));
    curve.AddKey(Key(2, 2));
    // The wanted time is only 0.000005 s from key 2. The key takes the new value but stays at time
    // 1, which keeps key times distinct and ordered.
    EXPECT_EQ(MoveCurveKey(curve, 1, Key(2.000005f, 7)), 1);
    EXPECT_EQ(curve.GetKey(1).time, 1.0f);
    EXPECT_EQ(curve.GetKey(1).value, 7.0f);
    // Moving past the key at time 2 changes the order, so the returned index is 2 and the caller
    // must use it instead of the old one.
    EXPECT_EQ(MoveCurveKey(curve, 1, Key(3, 8)), 2);
    EXPECT_EQ(curve.GetKey(2).time, 3.0f);
    EXPECT_EQ(MoveCurveKey(curve, 0, Key(-1, 8)), 0);
    EXPECT_EQ(curve.GetKey(0).time, -1.0f);
    AnimationCurve single;
    single.AddKey(Key(0, 0));
    EXPECT_EQ(MoveCurveKey(single, 0, Key(4, 1)), 0);
    EXPECT_EQ(single.GetKey(0).time, 4.0f);
}

TEST(CurveUtility, ClipKeepsTheFramesOfTheRangeMovedToZero)
{
    AnimationCurve curve;
    for (int frame = 0; frame <= 30; ++frame)
        curve.AddKey(Key(frame / 30.0f, static_cast<float>(frame)));
    // Both end frames are kept: 5 to 25 gives 25 - 5 + 1 = 21 keys. Key i was frame i + 5, which
    // its value still shows after the times are shifted.
    ASSERT_TRUE(ClipAnimationCurve(curve, 5, 25, 30.0f));
    ASSERT_EQ(curve.GetKeyCount(), 21);
    for (int i = 0; i <= 20; ++i)
    {
        EXPECT_NEAR(curve.GetKey(i).time, i / 30.0f, 1e-6f);
        EXPECT_EQ(curve.GetKey(i).value, static_cast<float>(i + 5));
    }
}

TEST(CurveUtility, ClipReplacesTheEndKeysByInBetweenKeys)
{
    AnimationCurve curve;
    // A slope of 30 per second at 30 frames per second makes a straight line whose value equals
    // the frame number, so the clipped ends should read 5 and 15.
    for (int frame : {0, 10, 20})
        curve.AddKey(Key(frame / 30.0f, static_cast<float>(frame), 30.0f, 30.0f));
    // The clip edits the curve in place, so the expected values need a copy taken beforehand.
    AnimationCurve original = curve;
    ASSERT_TRUE(ClipAnimationCurve(curve, 5, 15, 30.0f));
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_NEAR(curve.GetKey(0).time, 0.0f, 1e-6f);
    EXPECT_NEAR(curve.GetKey(1).time, 10 / 30.0f, 1e-6f);
    EXPECT_NEAR(curve.GetKey(0).value, original.Evaluate(5 / 30.0f), 1e-4f);
    EXPECT_NEAR(curve.GetKey(1).value, original.Evaluate(15 / 30.0f), 1e-4f);
}

TEST(CurveUtility, ClipToOneFrameLeavesNoKeys)
{
    const struct
    {
        int first;
        // The keys span frames 0 to 30. The cases are a range of zero length, one wholly after the
        // last key and one wholly before the first.
        int last;
    } cases[] = {{7, 7}, {40, 50}, {-10, -5}};
    for (const auto& c : cases)
    {
        AnimationCurve curve;
        curve.AddKey(Key(0, 0));
        curve.AddKey(Key(1, 1));
        // A false return still empties the curve; a caller that needs the old keys must copy them
        // first.
        EXPECT_FALSE(ClipAnimationCurve(curve, c.first, c.last, 30.0f)) << c.first;
        EXPECT_EQ(curve.GetKeyCount(), 0);
    }
    AnimationCurve one;
    one.AddKey(Key(0, 0));
    EXPECT_FALSE(ClipAnimationCurve(one, 0, 10, 30.0f));
    EXPECT_EQ(one.GetKeyCount(), 0);
}

TEST(CurveUtility, InBetweenKeysLieOnTheCurve)
{
    AnimationCurve curve;
    curve.AddKey(Key(0, 0, 0, 1));
    curve.AddKey(Key(2, 3, -1, 0));
    const AnimationCurve::Keyframe mid = CalculateInbetweenKey(curve, 0.7f);
    EXPECT_NEAR(mid.value, curve.Evaluate(0.7f), 1e-5f);
    const float h = 0.001f;
    // The slope is checked against a central difference over 0.7 ± 0.001. Dividing by so small a
    // step magnifies float rounding, hence the looser tolerance.
    EXPECT_NEAR(mid.outSlope, (curve.Evaluate(0.7f + h) - curve.Evaluate(0.7f - h)) / (2 * h), 1e-2f);

    // A time before the left key gives that key's value with flat slopes, not the curve extended
    // backwards along its slope.
    const AnimationCurve::Keyframe before = CalculateInbetweenKey(curve.GetKey(0), curve.GetKey(1), -1.0f);
    EXPECT_EQ(before.time, -1.0f);
    EXPECT_EQ(before.value, 0.0f);
    EXPECT_EQ(before.inSlope, 0.0f);
    EXPECT_EQ(before.outSlope, 0.0f);

    AnimationCurve stepped;
    // An infinite slope marks a step: the value 1 holds until the next key, and the in-between key
    // must stay infinite to keep holding.
    stepped.AddKey(Key(0, 1, 0, kInf));
    stepped.AddKey(Key(1, 4));
    const AnimationCurve::Keyframe held = CalculateInbetweenKey(stepped, 0.5f);
    EXPECT_EQ(held.value, 1.0f);
    EXPECT_EQ(held.outSlope, kInf);
}

TEST(CurveUtility, CombineIntoAnEmptyCurveSetsOneComponent)
{
    AnimationCurve y;
    y.AddKey(Key(0, 2, 1, 3));
    y.AddKey(Key(1, 4));
    AnimationCurveVec3 vec;
    CombineCurve(y, 1, vec);
    ASSERT_EQ(vec.GetKeyCount(), 2);
    EXPECT_EQ(vec.GetKey(0).value.x, 0.0f);
    EXPECT_EQ(vec.GetKey(0).value.y, 2.0f);
    EXPECT_EQ(vec.GetKey(0).value.z, 0.0f);
    EXPECT_EQ(vec.GetKey(0).inSlope.y, 1.0f);
    EXPECT_EQ(vec.GetKey(0).outSlope.y, 3.0f);
}

TEST(CurveUtility, CombineMergesTheKeyTimesOfAllComponents)
{
    AnimationCurve x;
    x.AddKey(Key(0, 0));
    x.AddKey(Key(0.5f, 1));
    x.SetPostInfinity(kWrapLoop);
    AnimationCurve y;
    y.AddKey(Key(0, 10));
    y.AddKey(Key(1, 20));
    AnimationCurveVec3 vec;
    CombineCurve(x, 0, vec);
    CombineCurve(y, 1, vec);
    ASSERT_EQ(vec.GetKeyCount(), 3);
    EXPECT_EQ(vec.GetKey(2).time, 1.0f);
    EXPECT_EQ(vec.GetPostInfinity(), 2);
    // Every component follows its own curve at every key time.
    for (int i = 0; i < 3; ++i)
    {
        const float t = vec.GetKey(i).time;
        EXPECT_NEAR(vec.GetKey(i).value.x, x.EvaluateClamp(t), 1e-5f) << t;
        EXPECT_NEAR(vec.GetKey(i).value.y, y.EvaluateClamp(t), 1e-5f) << t;
    }
    // Merging gives y a key at 0.5 that it never had. Its value is 15, and it needs slope 15 to
    // keep the old shape: y(0.25) is then 11.5625, while a flat key there would give 12.5.
    EXPECT_NEAR(vec.EvaluateClamp(0.25f).y, y.EvaluateClamp(0.25f), 1e-4f);
}

TEST(CurveUtility, QuaternionContinuityFlipsIntoOneHemisphere)
{
    AnimationCurveQuat curve;
    const Quaternionf q(0.0f, 0.6f, 0.0f, 0.8f);
    curve.AddKey(KeyframeTpl<Quaternionf>(0, q));
    // Negating all four components leaves the rotation the same, but interpolating between q and
    // -q would pass through zero. Both keys end with the sign of the last one, and being equal
    // they have zero slope.
    curve.AddKey(KeyframeTpl<Quaternionf>(1, Quaternionf(-q.x, -q.y, -q.z, -q.w)));
    EnsureQuaternionContinuityAndRecalculateSlope(curve);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_FLOAT_EQ(curve.GetKey(i).value.y, -0.6f);
        EXPECT_FLOAT_EQ(curve.GetKey(i).value.w, -0.8f);
        EXPECT_FLOAT_EQ(curve.GetKey(i).outSlope.w, 0.0f);
    }

    AnimationCurveQuat loop;
    loop.AddKey(KeyframeTpl<Quaternionf>(0, q));
    loop.AddKey(KeyframeTpl<Quaternionf>(1, Quaternionf(0.6f, 0.0f, 0.0f, 0.8f)));
    // The w of -0.79 differs from key 1's 0.8, so the checks tell a negated key from one
    // overwritten with its neighbour.
    loop.AddKey(KeyframeTpl<Quaternionf>(2, Quaternionf(-0.6f, 0.0f, 0.0f, -0.79f)));
    EnsureQuaternionContinuityLoopFrame(loop);
    EXPECT_FLOAT_EQ(loop.GetKey(2).value.x, 0.6f);
    EXPECT_FLOAT_EQ(loop.GetKey(2).value.w, 0.79f);
}

TEST(CurveUtility, AddLoopingFrameClosesTheCurve)
{
    AnimationCurve curve;
    curve.AddKey(Key(0, 1, 0, 2));
    curve.AddKey(Key(0.5f, 3));
    // Frame 30 at 30 frames per second is time 1, where a key with the first key's value is added.
    AddLoopingFrame(curve, 30, 30.0f);
    ASSERT_EQ(curve.GetKeyCount(), 3);
    EXPECT_EQ(curve.GetKey(2).time, 1.0f);
    EXPECT_EQ(curve.GetKey(2).value, 1.0f);
    // The wrapped neighbour's time difference is taken as it stands (across the whole range): key 0
    // looks back to key 1 at -0.5 s, the last key forward to it at -0.5 s.
    EXPECT_FLOAT_EQ(curve.GetKey(0).outSlope, 4.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(2).inSlope, -4.0f);
}
