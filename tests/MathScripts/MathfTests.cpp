// Mathf on the real runtime: the managed functions (each evaluated in double and rounded to single on
// return) and the power-of-two functions and the noise through their internal calls.
#include "tests/MathScripts/MathTestSupport.h"
#include "tests/Support/FloatValues.h"

#include <cmath>
#include <limits>

using namespace MathTest;

namespace
{
// The result of the double computation rounded once, as the managed members return it.
float Single(double value)
{
    // The argument must still be a double: a computation done in float would round at each step
    // and could end on a neighbouring value.
    return static_cast<float>(value);
}

// Builds a managed float[] of the list's length. The returned pointer goes to Call as it is, since
// Argument passes a managed object itself and not its address.
MonoArray* FloatArray(std::initializer_list<float> values)
{
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_single_class(), values.size());
    int i = 0;
    for (float v : values)
        mono_array_set(array, float, i++, v);
    return array;
}
} // namespace

TEST(MonoMathf, RoundingWrappersGiveHalvesToTheEvenNeighbour)
{
    // 2.5 lies halfway and goes to the even 2, while 3.5 goes to the even 4; rounding halves away
    // from zero would give 3 for the first.
    EXPECT_EQ(Call<float>("QueltEngine.Mathf:Round(single)", 2.5f), 2.0f);
    EXPECT_EQ(Call<float>("QueltEngine.Mathf:Round(single)", 3.5f), 4.0f);
    EXPECT_EQ(Call<float>("QueltEngine.Mathf:Round(single)", -2.5f), -2.0f);
    EXPECT_EQ(Call<int>("QueltEngine.Mathf:RoundToInt(single)", 0.5f), 0);
    EXPECT_EQ(Call<int>("QueltEngine.Mathf:RoundToInt(single)", 1.5f), 2);
    // A plain conversion to int would cut -0.5 to 0; the floor is -1, and the ceiling is 0.
    EXPECT_EQ(Call<int>("QueltEngine.Mathf:FloorToInt(single)", -0.5f), -1);
    EXPECT_EQ(Call<int>("QueltEngine.Mathf:CeilToInt(single)", -0.5f), 0);
    EXPECT_EQ(Call<float>("QueltEngine.Mathf:Log(single,single)", 8.0f, 2.0f), 3.0f);
    // The wrappers hand the runtime's double result back rounded once.
    EXPECT_EQ(Call<float>("QueltEngine.Mathf:Sin(single)", 1.0f), Single(std::sin(1.0)));
    // The first argument is y and the second x: (1, -1) means y = 1, x = -1, an angle of three
    // quarters of pi. Swapped arguments would give a negative angle.
    EXPECT_EQ(Call<float>("QueltEngine.Mathf:Atan2(single,single)", 1.0f, -1.0f),
              Single(std::atan2(1.0, -1.0)));
}

TEST(MonoMathf, ComparisonsAnswerTheSecondArgumentForNotANumber)
{
    // Zero of either sign counts as positive. NaN fails the comparison with 0 and so falls to -1.
    EXPECT_EQ(Call<float>("QueltEngine.Mathf:Sign(single)", 0.0f), 1.0f);
    EXPECT_EQ(Call<float>("QueltEngine.Mathf:Sign(single)", -0.0f), 1.0f);
    EXPECT_EQ(Call<float>("QueltEngine.Mathf:Sign(single)", kNaN), -1.0f);
    // NaN is neither below 0 nor above 1, so it passes through the clamp unchanged.
    EXPECT_TRUE(std::isnan(Call<float>("QueltEngine.Mathf:Clamp01(single)", kNaN)));
    // The minimum test comes first.
    EXPECT_EQ(Call<float>("QueltEngine.Mathf:Clamp(single,single,single)", 5.0f, 10.0f, 0.0f), 10.0f);
    // With the limits reversed, 5 is below the minimum 10, which is returned before the maximum 0
    // is looked at.
    EXPECT_EQ(Call<int>("QueltEngine.Mathf:Clamp(int,int,int)", 5, 10, 0), 10);
    // The comparison with NaN is false, and the second argument is the fallback: Min(NaN, 1) is 1,
    // but Min(1, NaN) is NaN. The order of the arguments therefore matters.
    EXPECT_EQ(Call<float>("QueltEngine.Mathf:Min(single,single)", kNaN, 1.0f), 1.0f);
    EXPECT_TRUE(std::isnan(Call<float>("QueltEngine.Mathf:Min(single,single)", 1.0f, kNaN)));
    // An empty array has no smallest element and gives 0 instead of throwing.
    EXPECT_EQ(Call<float>("QueltEngine.Mathf:Min(single[])", FloatArray({})), 0.0f);
    // The extremes sit in the middle of the array, so neither the first nor the last element would
    // pass for the answer.
    EXPECT_EQ(Call<float>("QueltEngine.Mathf:Max(single[])", FloatArray({3.0f, 7.0f, -1.0f, 5.0f})), 7.0f);
    EXPECT_EQ(Call<float>("QueltEngine.Mathf:Min(single[])", FloatArray({3.0f, 7.0f, -1.0f, 5.0f})), -1.0f);
}

TEST(MonoMathf, ApproximatelyHasARelativeToleranceAndAnAbsoluteFloor)
{
    const char* approximately = "QueltEngine.Mathf:Approximately(single,single)";
    // 1.0000001f is one float step above 1, about 1.2e-7. The relative tolerance lies between that
    // and the 1e-5 of the next check.
    EXPECT_TRUE(Call<bool>(approximately, 1.0f, 1.0000001f));
    EXPECT_FALSE(Call<bool>(approximately, 1.0f, 1.00001f));
    EXPECT_TRUE(Call<bool>(approximately, 0.0f, 1e-45f)); // below the floor of 8 smallest floats
    // 1e-30 is tiny but far above the absolute floor, and a tolerance relative to it is smaller
    // still, so it is not taken for 0.
    EXPECT_FALSE(Call<bool>(approximately, 0.0f, 1e-30f));
}

// Functions of three floats with the results the managed rules give exactly.
TEST(MonoMathf, InterpolationAndAngleFunctions)
{
    struct Case
    {
        const char* member;
        float a, b, c;
        float expected;
    };
    // LerpAngle takes the short way from 350 to 10, which is +20, and half of it ends at 360.
    // InverseLerp also works on a falling range: (2 - 10) / (0 - 10) = 0.8. Gamma keeps the sign
    // of its value: 0.5 squared is 0.25, returned as -0.25. Lerp limits its fraction of 1.5 to 1
    // and so stops at 4.
    const Case cases[] = {
        {"QueltEngine.Mathf:LerpAngle(single,single,single)", 350, 10, 0.5f, 360}, // not wrapped
        {"QueltEngine.Mathf:MoveTowardsAngle(single,single,single)", 350, 10, 5, 355},
        {"QueltEngine.Mathf:MoveTowards(single,single,single)", 1, 3, 5, 3},
        {"QueltEngine.Mathf:MoveTowards(single,single,single)", 1, 3, -1, 0}, // away from the target
        {"QueltEngine.Mathf:InverseLerp(single,single,single)", 5, 5, 5, 0},
        {"QueltEngine.Mathf:InverseLerp(single,single,single)", 10, 0, 2, 0.8f},
        {"QueltEngine.Mathf:InverseLerp(single,single,single)", 0, 10, -1, 0},
        {"QueltEngine.Mathf:InverseLerp(single,single,single)", 0, 10, 12, 1},
        {"QueltEngine.Mathf:Gamma(single,single,single)", -0.5f, 1, 2, -0.25f},
        {"QueltEngine.Mathf:Gamma(single,single,single)", 3, 1, 2, 3}, // outside the range it passes
        {"QueltEngine.Mathf:SmoothStep(single,single,single)", 0, 10, 0.5f, 5},
        {"QueltEngine.Mathf:Lerp(single,single,single)", 2, 4, 1.5f, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call<float>(c.member, c.a, c.b, c.c), c.expected) << c.member << " " << c.a << " " << c.b;

    struct TwoCase
    {
        const char* member;
        float a, b;
        float expected;
    };
    // The angle difference is brought into the range above -180 up to 180: 340 becomes -20, while
    // 180 stays positive and 540 turns into 180. Repeat wraps -1 to 2, not to a negative
    // remainder, and PingPong has turned back by 1 after reaching 3.
    const TwoCase twoCases[] = {
        {"QueltEngine.Mathf:DeltaAngle(single,single)", 10, 350, -20},
        {"QueltEngine.Mathf:DeltaAngle(single,single)", 0, 180, 180},
        {"QueltEngine.Mathf:DeltaAngle(single,single)", 0, 540, 180},
        {"QueltEngine.Mathf:Repeat(single,single)", -1, 3, 2},
        {"QueltEngine.Mathf:PingPong(single,single)", 4, 3, 2},
    };
    for (const TwoCase& c : twoCases)
        EXPECT_EQ(Call<float>(c.member, c.a, c.b), c.expected) << c.member << " " << c.a << " " << c.b;
}

// value - from rounded to single and then divided by the unrounded to - from differs here from the
// all-double quotient: the difference is a store, the divisor is not.
TEST(MonoMathf, InverseLerpRoundsTheDifferenceBeforeDividing)
{
    const float from = 0.001f, to = 10.0f, value = 0.0374f;
    // The first rounding: the difference is narrowed to float, while the divisor on the next line
    // stays a double.
    const float difference = static_cast<float>(static_cast<double>(value) - from);
    const float expected = Single(difference / (static_cast<double>(to) - from));
    // Guards the choice of numbers. If both ways of computing gave the same float, the check below
    // could not tell them apart.
    ASSERT_NE(expected, Single((static_cast<double>(value) - from) / (static_cast<double>(to) - from)));
    EXPECT_EQ(Call<float>("QueltEngine.Mathf:InverseLerp(single,single,single)", from, to, value), expected);
}

TEST(MonoMathf, SmoothDampStopsAtTheTargetInsteadOfPassingIt)
{
    const char* smoothDamp = "QueltEngine.Mathf:SmoothDamp(single,single,single&,single,single,single)";
    // The values are named variables because Invoke takes addresses, and velocity is both read and
    // written. A speed of 100 for 0.1 seconds would carry the value far past the target 1, so the
    // result is held at 1 and the velocity is cleared. The infinite maximum speed keeps the speed
    // limit out of the test.
    float current = 0, target = 1, velocity = 100, smoothTime = 0.3f, maxSpeed = INFINITY, deltaTime = 0.1f;
    EXPECT_EQ(Unbox<float>(Invoke(smoothDamp, nullptr,
                                  {&current, &target, &velocity, &smoothTime, &maxSpeed, &deltaTime})),
              1.0f);
    EXPECT_EQ(velocity, 0.0f);

    // A smooth time of 0 is 0.0001.
    float velocityA = 2, velocityB = 2, zero = 0, floor = 0.0001f;
    current = 0;
    target = 5;
    // The step is a tenth of the smallest smooth time, short enough for the value to be still on
    // its way.
    deltaTime = 0.00001f;
    const float a = Unbox<float>(
        Invoke(smoothDamp, nullptr, {&current, &target, &velocityA, &zero, &maxSpeed, &deltaTime}));
    const float b = Unbox<float>(
        Invoke(smoothDamp, nullptr, {&current, &target, &velocityB, &floor, &maxSpeed, &deltaTime}));
    EXPECT_EQ(a, b);
    EXPECT_EQ(velocityA, velocityB);
    // Strictly between start and target: had both calls simply stopped at 5, their equality would
    // prove nothing about the smooth time.
    EXPECT_GT(a, 0.0f);
    EXPECT_LT(a, 5.0f);

    // At the target, a paused frame (deltaTime 0) stays there at rest (the velocity was 0 / 0).
    float atRest = 0, paused = 0;
    current = 4;
    target = 4;
    EXPECT_EQ(Unbox<float>(
                  Invoke(smoothDamp, nullptr, {&current, &target, &atRest, &smoothTime, &maxSpeed, &paused})),
              4.0f);
    // NaN equals nothing, itself included, so this check would also fail on a 0 / 0.
    EXPECT_EQ(atRest, 0.0f);
}

TEST(MonoMathf, PowerOfTwoFunctionsTakeTheValueAsUnsigned)
{
    // As unsigned, -1 is the largest 32-bit value; the next power would be 2^32, which wraps to 0.
    // 0x40000001 goes up to 0x80000000, which reads as INT32_MIN when signed.
    const std::pair<int, int> next[] = {
        {0, 0}, {1, 1}, {5, 8}, {8, 8}, {1025, 2048}, {-1, 0}, {0x40000001, INT32_MIN}};
    for (auto [value, expected] : next)
        EXPECT_EQ(Call<int>("QueltEngine.Mathf:NextPowerOfTwo(int)", value), expected) << value;
    // A tie goes to the larger power: 3 lies midway between 2 and 4 and gives 4, 6 gives 8 and 12
    // gives 16. 5 is nearer to 4.
    const std::pair<int, int> closest[] = {{3, 4}, {5, 4}, {6, 8}, {12, 16}, {0, 0}, {1, 1}};
    for (auto [value, expected] : closest)
        EXPECT_EQ(Call<int>("QueltEngine.Mathf:ClosestPowerOfTwo(int)", value), expected) << value;
    // The test accepts a value with at most one bit set, so 0 passes, and so does INT32_MIN, whose
    // one bit is the sign bit. -2 has many bits set.
    const std::pair<int, bool> power[] = {{0, true},         {1, true},   {6, false},
                                          {INT32_MIN, true}, {-2, false}, {1024, true}};
    for (auto [value, expected] : power)
        EXPECT_EQ(Call<bool>("QueltEngine.Mathf:IsPowerOfTwo(int)", value), expected) << value;
}

TEST(MonoMathf, PerlinNoiseIsNormalisedAndMirrored)
{
    const char* noise = "QueltEngine.Mathf:PerlinNoise(single,single)";
    // Gradient noise is 0 at integer points, which normalise to 0.69 / 1.483.
    EXPECT_EQ(Call<float>(noise, 0.0f, 0.0f), 0.69f / 1.483f);
    EXPECT_EQ(Call<float>(noise, 3.0f, 7.0f), 0.69f / 1.483f);
    // The sign of x makes no difference: -1.5 gives the same noise as 1.5.
    EXPECT_EQ(Call<float>(noise, -1.5f, 2.25f), Call<float>(noise, 1.5f, 2.25f));
    // Between integer points the noise has to leave its middle value, which rules out a function
    // that returns a constant.
    EXPECT_NE(Call<float>(noise, 1.5f, 2.25f), 0.69f / 1.483f);
}
