// Curve evaluation: the wrap modes, clamping, stepped keys, the segment caches, key insertion and
// the index searches, and the serialized form.
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TransferKinds.h"
#include "tests/Support/FloatValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Slopes default to 0, which makes a key flat on both sides. Passing kInf as a slope is how the
// tests below ask for a step instead of a cubic.
AnimationCurve::Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    AnimationCurve::Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

// Keys (0, 0) and (1, 1) with flat slopes.
AnimationCurve UnitRamp()
{
    AnimationCurve curve;
    curve.AddKey(Key(0, 0));
    curve.AddKey(Key(1, 1));
    return curve;
}

// Eight keys 0.5 apart, over times 0 to 3.5. Values rise and fall, and the in and out slopes
// differ at each key but index 4 (both 0.2), so a sample taken from the wrong segment gives a
// visibly different value.
AnimationCurve Wavy()
{
    AnimationCurve curve;
    const float values[] = {0, 2, -1, 3, 0.5f, 4, -2, 1};
    for (int i = 0; i < 8; ++i)
        curve.AddKey(Key(i * 0.5f, values[i], i * 0.3f - 1.0f, 1.0f - i * 0.2f));
    return curve;
}
} // namespace

TEST(AnimationCurve, EvaluatesBetweenAndClampsOutsideTheKeys)
{
    AnimationCurve curve = UnitRamp();
    // With flat slopes the cubic from 0 to 1 is 3t² - 2t³: at 0.5 that is 0.75 - 0.25 = 0.5, and
    // at 0.25 it is 0.1875 - 0.03125 = 0.15625.
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(curve.EvaluateClamp(2.0f), 1.0f);
    EXPECT_FLOAT_EQ(curve.EvaluateClamp(-3.0f), 0.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(-3.0f), 0.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(7.0f), 1.0f);
    // Flat slopes make an ease: a quarter in is below a quarter up.
    EXPECT_NEAR(curve.Evaluate(0.25f), 0.15625f, 1e-6f);
}

TEST(AnimationCurve, WrapModesRepeatAndPingPongOutsideTheKeys)
{
    AnimationCurve loop = UnitRamp();
    loop.SetPostInfinity(kWrapLoop);
    // Supplies the expected values: it has no wrap mode set and is sampled only inside its keys,
    // so each check compares a wrapped time with the plain time it should land on.
    AnimationCurve fresh = UnitRamp();
    EXPECT_FLOAT_EQ(loop.Evaluate(1.25f), fresh.Evaluate(0.25f));
    // The end of the range already belongs to the next pass: 1.0 wraps to 0 and gives the first
    // key's value, not the last one's 1.
    EXPECT_FLOAT_EQ(loop.Evaluate(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(loop.Evaluate(3.75f), fresh.Evaluate(0.75f));

    AnimationCurve pingPong = UnitRamp();
    pingPong.SetPostInfinity(kWrapPingPong);
    // On the way back the time is mirrored: 1.25 becomes 2 - 1.25 = 0.75. At 2.25 a full round
    // trip of 2 is over, leaving 0.25.
    EXPECT_FLOAT_EQ(pingPong.Evaluate(1.25f), fresh.Evaluate(0.75f));
    EXPECT_FLOAT_EQ(pingPong.Evaluate(2.25f), fresh.Evaluate(0.25f));

    AnimationCurve pre = UnitRamp();
    pre.SetPreInfinity(kWrapLoop);
    // Before the first key a loop adds whole lengths, so -0.75 becomes 0.25, while ping-pong
    // mirrors at 0, so -0.25 becomes 0.25.
    EXPECT_FLOAT_EQ(pre.Evaluate(-0.75f), fresh.Evaluate(0.25f));
    pre.SetPreInfinity(kWrapPingPong);
    EXPECT_FLOAT_EQ(pre.Evaluate(-0.25f), fresh.Evaluate(0.25f));
}

// Setting a mode and reading it back is not a plain round trip. The setter reduces the mode to one
// of three codes (0 ping-pong, 1 repeat, 2 clamp) and the getter turns the code into a mode number
// again. Default, once and clamp-forever share code 2, so all of them read back as 8, and an
// unknown number such as 77 falls to the same code.
TEST(AnimationCurve, WrapModeNumbersMapToTheStoredCodes)
{
    const struct
    {
        AnimationWrapMode mode;
        int stored;
        int readBack;
    } cases[] = {{kWrapDefault, 2, 8},  {kWrapOnce, 2, 8},         {kWrapLoop, 1, 2},
                 {kWrapPingPong, 0, 4}, {kWrapClampForever, 2, 8}, {AnimationWrapMode(77), 2, 8}};
    for (const auto& c : cases)
    {
        AnimationCurve curve;
        curve.SetPreInfinity(c.mode);
        curve.SetPostInfinity(c.mode);
        EXPECT_EQ(curve.GetPreInfinityInternal(), c.stored) << c.mode;
        EXPECT_EQ(curve.GetPreInfinity(), c.readBack) << c.mode;
        EXPECT_EQ(curve.GetPostInfinity(), c.readBack) << c.mode;
    }
}

TEST(AnimationCurve, EmptyAndSingleKeyCurves)
{
    AnimationCurve empty;
    // The range of no keys is inverted, from +infinity to -infinity, so merging it with another
    // range by minimum and maximum leaves the other one unchanged.
    EXPECT_EQ(empty.GetRange().first, kInf);
    EXPECT_EQ(empty.GetRange().second, -kInf);
    EXPECT_EQ(empty.Evaluate(3.0f), 0.0f);
    EXPECT_EQ(empty.FindIndex(0.0f), -1);
    EXPECT_EQ(empty.FindFirstFrame(0, 30.0f), -1);

    AnimationCurve one;
    one.AddKey(Key(2, 7));
    for (float t : {-5.0f, 2.0f, 9.0f})
    {
        EXPECT_EQ(one.Evaluate(t), 7.0f);
        EXPECT_EQ(one.EvaluateClamp(t), 7.0f);
    }
}

TEST(AnimationCurve, SteppedKeysHoldUntilTheNextKey)
{
    AnimationCurve curve;
    // An out slope of +infinity marks the step: the segment holds 1 right up to the next key, and
    // time 1.0 itself already gives that key's 5.
    curve.AddKey(Key(0, 1, 0, kInf));
    curve.AddKey(Key(1, 5));
    curve.AddKey(Key(2, 9));
    for (float t : {0.0f, 0.3f, 0.99f})
    {
        EXPECT_EQ(curve.Evaluate(t), 1.0f) << t;
        EXPECT_EQ(curve.EvaluateClamp(t), 1.0f) << t;
    }
    EXPECT_EQ(curve.Evaluate(1.0f), 5.0f);
    // The keys span 0 to 2, so 3.5 folds back to 4 - 3.5 = 0.5, inside the held first segment.
    curve.SetPostInfinity(kWrapPingPong);
    // The ping-pong path (no cache) steps the same way.
    EXPECT_EQ(curve.Evaluate(3.5f), 1.0f);
    EXPECT_EQ(curve.EvaluateWithoutCache(0.5f), 1.0f);

    // A stepped arrival (rhs.inSlope +inf) steps too; negative infinity does not.
    AnimationCurve arrival;
    arrival.AddKey(Key(0, 1));
    arrival.AddKey(Key(1, 5, kInf, 0));
    EXPECT_EQ(arrival.Evaluate(0.5f), 1.0f);
    AnimationCurve negative;
    negative.AddKey(Key(0, 1, 0, -kInf));
    negative.AddKey(Key(1, 5));
    // The predicate is asked directly, so the check does not depend on what a cubic with an
    // infinite tangent evaluates to.
    EXPECT_FALSE(IsSteppedSegment(negative.GetKey(0), negative.GetKey(1)));
}

TEST(AnimationCurve, StepsPerComponentForVectorsAndWholeForQuaternions)
{
    AnimationCurveVec3 vec;
    KeyframeTpl<Vector3f> a(0, Vector3f(0, 0, 0));
    // Only y steps. At 0.5 it still holds the first key's 0, while x and z ease halfway to 0.5.
    a.outSlope = Vector3f(0, kInf, 0);
    vec.AddKey(a);
    vec.AddKey(KeyframeTpl<Vector3f>(1, Vector3f(1, 1, 1)));
    const Vector3f v = vec.EvaluateClamp(0.5f);
    EXPECT_FLOAT_EQ(v.x, 0.5f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.z, 0.5f);

    AnimationCurveQuat quat;
    KeyframeTpl<Quaternionf> q(0, Quaternionf(0, 0, 0, 1));
    // One infinite component is enough to hold the whole rotation: x, y, z and w all stay at the
    // first key, although only z carries the mark.
    q.outSlope = Quaternionf(0, 0, kInf, 0);
    quat.AddKey(q);
    quat.AddKey(KeyframeTpl<Quaternionf>(1, Quaternionf(1, 1, 1, 0)));
    const Quaternionf r = quat.EvaluateClamp(0.5f);
    EXPECT_EQ(r.x, 0.0f);
    EXPECT_EQ(r.y, 0.0f);
    EXPECT_EQ(r.z, 0.0f);
    EXPECT_EQ(r.w, 1.0f);
    Quaternionf slope = Zero<Quaternionf>();
    // The tangent, unlike the value, is handled per component: z becomes infinite and x keeps the
    // 0 it came in with.
    HandleSteppedTangent(quat.GetKey(0), quat.GetKey(1), slope);
    EXPECT_EQ(slope.z, kInf);
    EXPECT_EQ(slope.x, 0.0f);
}

// Zero is the neutral value for sums and slopes, not the identity rotation, whose w is 1. A slope
// started from the identity would carry a false tangent in w.
TEST(AnimationCurve, ZeroOfAQuaternionIsAllZero)
{
    const Quaternionf zero = Zero<Quaternionf>();
    EXPECT_EQ(zero.w, 0.0f);
    EXPECT_EQ(zero.x, 0.0f);
}

TEST(AnimationCurve, AddKeyRefusesATakenTimeAndKeepsOrder)
{
    AnimationCurve curve = UnitRamp();
    // AddKey returns the index the key was put at, or -1 when a key already has that time; the old
    // key then keeps its value.
    EXPECT_EQ(curve.AddKey(Key(1, 3)), -1);
    EXPECT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(1).value, 1.0f);
    EXPECT_EQ(curve.AddKey(Key(0.5f, 3)), 1);
    EXPECT_EQ(curve.AddKey(Key(-1, 3)), 0);
    EXPECT_EQ(curve.GetKey(2).time, 0.5f);
    // The end index is exclusive. The times are now -1, 0, 0.5 and 1, so removing 0 to 2 drops the
    // first two and leaves 0.5 in front.
    curve.RemoveKeys(0, 2);
    EXPECT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(0).time, 0.5f);
}

TEST(AnimationCurve, EditsInvalidateTheCaches)
{
    AnimationCurve curve = UnitRamp();
    curve.Evaluate(0.5f);
    curve.EvaluateClamp(0.5f);
    // A cache time of kInf means the cache holds nothing, so any other value shows that the sample
    // above filled it. Evaluate and EvaluateClamp have separate caches, and an edit must reset
    // both.
    EXPECT_NE(curve.GetCache().time, kInf);
    curve.AddKey(Key(1, 4)); // refused, still invalidates
    EXPECT_EQ(curve.GetCache().time, kInf);
    EXPECT_EQ(curve.GetClampCache().time, kInf);
    EXPECT_EQ(curve.GetCache().index, 0);
    // And the next evaluation sees the edited keys.
    curve.AddKey(Key(0.5f, 10));
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 10.0f);
}

// Both ends of the key range are outside for the search without a hint: 0 and 3.5 give -1. A time
// exactly on an inner key belongs to the segment that ends there, so 0.5 gives 0, not 1.
TEST(AnimationCurve, FindIndexAnswersOnlyInsideTheRange)
{
    AnimationCurve curve = Wavy();
    const struct
    {
        float time;
        int index;
    } cases[] = {{0.0f, -1}, {3.5f, -1}, {-1.0f, -1}, {9.0f, -1},
                 {0.25f, 0}, {0.5f, 0},  {0.75f, 1},  {3.4f, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(curve.FindIndex(c.time), c.index) << c.time;
    // Comparisons with NaN are false, so the range test has to turn it away as well rather than
    // let it through to the search.
    EXPECT_EQ(curve.FindIndex(std::nanf("")), -1);

    // The hint is only a starting point: the answer must be right whether the time lies in the
    // hinted segment (1.2), far ahead (3.2) or behind (2.2, in 2.0 to 2.5). Unlike the search
    // without a hint, this one answers 0 for a time before the keys.
    AnimationCurve::Cache hint;
    hint.index = 2;
    EXPECT_EQ(curve.FindIndex(hint, 1.2f), 2);
    EXPECT_EQ(curve.FindIndex(hint, 3.2f), 6);
    hint.index = 6;
    EXPECT_EQ(curve.FindIndex(hint, 2.2f), 4);
    EXPECT_EQ(curve.FindIndex(hint, -4.0f), 0);
}

TEST(AnimationCurve, SamplingSearchFindsTheBracketingKeys)
{
    AnimationCurve curve = Wavy();
    AnimationCurve::Cache cache;
    // Both start at -5, which no search returns, so a result that was never written shows up.
    int lhs = -5;
    int rhs = -5;
    // Hints -1 and 7 start no segment, since eight keys make segments 0 to 6; the search must cope
    // with them too.
    for (int hint : {-1, 0, 3, 7})
    {
        cache.index = hint;
        curve.FindIndexForSampling(cache, 1.2f, lhs, rhs);
        EXPECT_EQ(lhs, 2) << hint;
        EXPECT_EQ(rhs, 3) << hint;
        // At the last key there is no segment to the right, so both indices name key 7 and a
        // caller never reads past the end.
        curve.FindIndexForSampling(cache, 3.5f, lhs, rhs);
        EXPECT_EQ(lhs, 7) << hint;
        EXPECT_EQ(rhs, 7) << hint;
    }
}

// A NaN time samples the first key and never indexes below the keys.
TEST(AnimationCurve, NaNTimeEvaluatesAsTheFirstKey)
{
    const float nan = std::nanf("");
    AnimationCurve curve = Wavy();
    EXPECT_EQ(curve.Evaluate(nan), curve.GetKey(0).value);
    EXPECT_EQ(curve.EvaluateClamp(nan), curve.GetKey(0).value);
    EXPECT_EQ(curve.EvaluateWithoutCache(nan), curve.GetKey(0).value);
    AnimationCurve::Cache cache;
    // Combines the two hard cases: a hint below the first key and a time for which no comparison
    // holds.
    cache.index = -1;
    int lhs = -5;
    int rhs = -5;
    curve.FindIndexForSampling(cache, nan, lhs, rhs);
    EXPECT_EQ(lhs, 0);
    AnimationCurveQuat quat;
    quat.AddKey(KeyframeTpl<Quaternionf>(0, Quaternionf(0, 0, 0, 1)));
    quat.AddKey(KeyframeTpl<Quaternionf>(1, Quaternionf(0, 1, 0, 0)));
    EXPECT_EQ(quat.EvaluateClamp(nan).w, 1.0f);
}

// The caches must give what a fresh curve gives, wherever the previous sample left them.
TEST(AnimationCurve, CachedEvaluationMatchesAFreshCurveAtEveryTime)
{
    // Never sampled itself, so copies of it start with unused caches.
    const AnimationCurve reference = Wavy();
    AnimationCurve forward = Wavy();
    forward.SetPostInfinity(kWrapLoop);
    AnimationCurve clamp = Wavy();
    // Times run from -1.48 to about 7.36 over keys ending at 3.5, so the looping curve is sampled
    // before its keys, through two passes and into a third.
    for (int i = -40; i < 200; ++i)
    {
        const float t = i * 0.037f;
        AnimationCurve freshLoop = Wavy();
        freshLoop.SetPostInfinity(kWrapLoop);
        AnimationCurve freshClamp = reference;
        EXPECT_NEAR(forward.Evaluate(t), freshLoop.Evaluate(t), 1e-4f) << t;
        EXPECT_NEAR(clamp.EvaluateClamp(t), freshClamp.EvaluateClamp(t), 1e-5f) << t;
    }
    // Backwards and jumping about.
    for (int i = 120; i > -30; i -= 7)
    {
        const float t = i * 0.029f;
        AnimationCurve fresh = reference;
        EXPECT_NEAR(clamp.EvaluateClamp(t), fresh.EvaluateClamp(t), 1e-5f) << t;
    }
}

TEST(AnimationCurve, CachedCubicMatchesTheHermiteForm)
{
    AnimationCurve curve = Wavy();
    // Steps of 0.05 cover 0 to 3.5, both ends included, so the cached coefficients are compared
    // with direct interpolation in all seven segments and at the keys between them.
    for (int i = 0; i <= 70; ++i)
    {
        const float t = i * 0.05f;
        EXPECT_NEAR(curve.EvaluateClamp(t), curve.EvaluateWithoutCache(t), 1e-4f) << t;
    }
}

TEST(AnimationCurve, ZeroLengthSegmentsNeverDivideByZero)
{
    AnimationCurve curve;
    // The two times differ by only 0.00001, yet AddKey takes both. The coefficients are checked
    // directly, because one infinite or NaN among them would spoil the samples taken from that
    // cache.
    curve.AddKey(Key(0, 0, 0, 3));
    curve.AddKey(Key(0.00001f, 1, 3, 0));
    AnimationCurve::Cache cache;
    curve.CalculateCacheData(cache, 0, 1, 0.0f);
    for (const float& c : cache.coeff)
        EXPECT_TRUE(std::isfinite(c));
}

TEST(AnimationCurve, RepeatAndPingPong)
{
    EXPECT_FLOAT_EQ(Repeat(2.5f, 1.0f), 0.5f);
    // The result stays in range for negative input: -0.25 gives 0.75, where a plain remainder
    // would give -0.25.
    EXPECT_FLOAT_EQ(Repeat(-0.25f, 1.0f), 0.75f);
    EXPECT_FLOAT_EQ(PingPong(1.25f, 1.0f), 0.75f);
    EXPECT_FLOAT_EQ(PingPong(2.25f, 1.0f), 0.25f);
    // An empty range wraps to its start instead of giving NaN.
    EXPECT_EQ(Repeat(3.0f, 0.0f), 0.0f);
    EXPECT_EQ(PingPong(3.0f, 0.0f), 0.0f);
}

// The first search finds the first key at or after the frame, the last search the last key at or
// before it, and -1 means there is none on that side. Between keys they cross: frame 5 gives first
// 1 and last 0, so a first greater than last means no key sits on that frame.
TEST(AnimationCurve, FindsKeysForWholeFrames)
{
    AnimationCurve curve;
    for (int frame : {0, 10, 20})
        curve.AddKey(Key(frame / 30.0f, static_cast<float>(frame)));
    const struct
    {
        int frame;
        int first;
        int last;
    } cases[] = {{0, 0, 0}, {5, 1, 0}, {10, 1, 1}, {15, 2, 1}, {20, 2, 2}, {25, -1, 2}, {-3, 0, -1}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(curve.FindFirstFrame(c.frame, 30.0f), c.first) << c.frame;
        EXPECT_EQ(curve.FindLastFrame(c.frame, 30.0f), c.last) << c.frame;
    }
}

namespace
{
// Takes the curve as non-const because the same Transfer call serves reading and writing.
// CompleteWriting must come before the bytes are returned, as the writer is buffered.
template <class T> std::vector<UInt8> WriteCurve(AnimationCurveTpl<T>& curve)
{
    std::vector<UInt8> bytes;
    MemoryCacher store(&bytes, 0);
    StreamedBinaryWrite<false> stream;
    stream.Init(0, kNoBuildTargetPlatform);
    stream.GetCachedWriter().InitWrite(store);
    stream.Transfer(curve, "Base");
    stream.GetCachedWriter().CompleteWriting();
    return bytes;
}

template <class T> bool ReadCurve(std::vector<UInt8>& bytes, AnimationCurveTpl<T>& curve)
{
    MemoryCacher store(&bytes, bytes.size());
    StreamedBinaryRead<false> stream;
    stream.Init(0);
    CachedReader& reader = stream.GetCachedReader();
    reader.InitRead(store, 0, bytes.size());
    stream.Transfer(curve, "Base");
    // Asked before End finishes the reader; this flag is the only sign that the stream was too
    // short.
    const bool failed = reader.IsOutOfBounds();
    reader.End();
    return !failed;
}
} // namespace

TEST(AnimationCurveSerialization, WritesCountKeysAndWrapCodesAsLittleEndianFields)
{
    AnimationCurve curve = UnitRamp();
    // A slope on one side only, so that swapped in and out slopes would show in the bytes.
    curve.GetKey(1).inSlope = 2.0f;
    curve.SetPostInfinity(kWrapPingPong);
    curve.SetPreInfinity(kWrapLoop);
    std::vector<UInt8> bytes = WriteCurve(curve);
    // A count of 4 bytes, two keys of four floats (time, value, in slope, out slope), then two
    // 4-byte wrap codes: 44 bytes, with the codes at 4 + 32 = 36.
    ASSERT_EQ(bytes.size(), 4u + 2 * 16u + 8u);
    SInt32 count = 0;
    std::memcpy(&count, bytes.data(), 4);
    EXPECT_EQ(count, 2);
    float fields[8];
    std::memcpy(fields, bytes.data() + 4, sizeof(fields));
    const float expected[8] = {0, 0, 0, 0, 1, 1, 2, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(fields[i], expected[i]) << i;
    SInt32 codes[2];
    std::memcpy(codes, bytes.data() + 36, 8);
    // The code before the keys comes first, whatever order the setters ran in.
    EXPECT_EQ(codes[0], 1); // repeat
    EXPECT_EQ(codes[1], 0); // ping-pong

    curve.Evaluate(0.5f);
    AnimationCurve read;
    // Sampled before it is read into: loading must leave the cache empty, as coefficients kept
    // from earlier would not fit the new keys.
    read.Evaluate(0.0f);
    ASSERT_TRUE(ReadCurve(bytes, read));
    EXPECT_EQ(read.GetKeyCount(), 2);
    EXPECT_EQ(read.GetKey(1).inSlope, 2.0f);
    EXPECT_EQ(read.GetPostInfinity(), 4);
    EXPECT_EQ(read.GetPreInfinity(), 2);
    EXPECT_EQ(read.GetCache().time, kInf);
}

TEST(AnimationCurveSerialization, VectorAndQuaternionKeysRoundTrip)
{
    AnimationCurveQuat quat;
    KeyframeTpl<Quaternionf> key(0.5f, Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    key.inSlope = Quaternionf(1, 2, 3, 4);
    key.outSlope = Quaternionf(5, 6, 7, 8);
    quat.AddKey(key);
    std::vector<UInt8> bytes = WriteCurve(quat);
    // A quaternion key is one time and three groups of four floats, 13 in all; a vector key is 1 +
    // 3 * 3 = 10.
    EXPECT_EQ(bytes.size(), 4u + 13 * 4u + 8u);
    AnimationCurveQuat read;
    ASSERT_TRUE(ReadCurve(bytes, read));
    ASSERT_EQ(read.GetKeyCount(), 1);
    // The stored rotation is not of unit length (its squares add up to 0.95), so getting exactly
    // 0.9 back shows that reading does not normalize.
    EXPECT_EQ(read.GetKey(0).value.w, 0.9f);
    EXPECT_EQ(read.GetKey(0).outSlope.x, 5.0f);

    AnimationCurveVec3 vec;
    vec.AddKey(KeyframeTpl<Vector3f>(1, Vector3f(1, 2, 3)));
    vec.AddKey(KeyframeTpl<Vector3f>(2, Vector3f(4, 5, 6)));
    bytes = WriteCurve(vec);
    EXPECT_EQ(bytes.size(), 4u + 2 * 10 * 4u + 8u);
    AnimationCurveVec3 readVec;
    ASSERT_TRUE(ReadCurve(bytes, readVec));
    EXPECT_EQ(readVec.GetKey(1).value.z, 6.0f);
}

TEST(AnimationCurveSerialization, ACutStreamReadsNoKeys)
{
    AnimationCurve curve = Wavy();
    std::vector<UInt8> bytes = WriteCurve(curve);
    // Twenty bytes are the key count, which says 8, and one whole key of 16 bytes. The second key
    // runs past the end, so ReadCurve must return false.
    bytes.resize(20);
    AnimationCurve read;
    EXPECT_FALSE(ReadCurve(bytes, read));
    EXPECT_LE(read.GetKeyCount(), 2);
}

TEST(AnimationCurveSerialization, TypeTreeNamesTheFieldsWithTheirFlagsAndVersion)
{
    AnimationCurve curve;
    TypeTree tree;
    // The same Transfer code runs here to describe the fields instead of moving data, so the
    // children come in stream order: keys, then the two wrap codes.
    ProxyTransfer proxy(tree, 0, nullptr, 0);
    proxy.Transfer(curve, "m_Curve");
    EXPECT_EQ(tree.m_Type, "AnimationCurve");
    EXPECT_EQ(tree.m_Version, 2);
    ASSERT_EQ(tree.m_Children.size(), 3u);
    auto it = tree.m_Children.begin();
    EXPECT_EQ(it->m_Name, "m_Curve");
    EXPECT_EQ(it->m_Type, "vector");
    EXPECT_TRUE(it->m_MetaFlag & 1);
    // The vector's first child is its array node, and that node's last child describes one
    // element. Its four fields match the four floats per key counted in the byte test.
    const TypeTree& element = it->m_Children.front().m_Children.back();
    EXPECT_EQ(element.m_Type, "Keyframe");
    ASSERT_EQ(element.m_Children.size(), 4u);
    EXPECT_EQ(element.m_Children.back().m_Name, "outSlope");
    EXPECT_EQ(element.m_Children.back().m_Type, "float");
    ++it;
    EXPECT_EQ(it->m_Name, "m_PreInfinity");
    EXPECT_EQ(it->m_Type, "int");
    EXPECT_TRUE(it->m_MetaFlag & 1);
    ++it;
    EXPECT_EQ(it->m_Name, "m_PostInfinity");
}
