/*
 * Checks that random samples stay within their shapes, then that each function consumes the
 * generator in a fixed order. The order test copies the generator, repeats the draws by hand and
 * compares values and final states.
 */
#include "Runtime/Math/RandomDirections.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Equal words mean both generators continue identically, so an extra or missing draw is caught
// even when the values agree.
bool SameState(const Rand& a, const Rand& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
} // namespace

TEST(RandomDirections, LieOnOrInsideTheirShapes)
{
    Rand rand(5);
    for (int i = 0; i < 1000; ++i)
    {
        const Vector2f onCircle = RandomUnitVector2(rand);
        ASSERT_NEAR(std::hypot(onCircle.x, onCircle.y), 1.0f, 1e-5f);
        const Vector2f inDisc = RandomPointInsideUnitCircle(rand);
        ASSERT_LE(std::hypot(inDisc.x, inDisc.y), 1.0f + 1e-5f);
        const Vector3f onSphere = RandomUnitVector(rand);
        ASSERT_NEAR(Magnitude(onSphere), 1.0f, 1e-5f);
        const Vector3f inBall = RandomPointInsideUnitSphere(rand);
        ASSERT_LE(Magnitude(inBall), 1.0f + 1e-5f);
        const Quaternionf q = RandomQuaternion(rand);
        // Of the two quaternions for each rotation, the one with non-negative w is returned.
        ASSERT_GE(q.w, 0.0f);
        ASSERT_NEAR(Magnitude(q), 1.0f, 1e-5f);
    }
}

TEST(RandomDirections, DrawInTheDocumentedOrder)
{
    Rand rand(11);
    Rand replay = rand;
    const Vector2f disc = RandomPointInsideUnitCircle(rand);
    const float angle = RangedRandom(replay, 0.0f, 6.2831855f);
    // The square root spreads points evenly over the area: a draw of 0.25 gives radius 0.5, which
    // encloses a quarter of the disc.
    const float radius = std::pow(RangedRandom(replay, 0.0f, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(disc.x, std::cos(angle) * radius);
    EXPECT_FLOAT_EQ(disc.y, std::sin(angle) * radius);

    const Vector3f ball = RandomPointInsideUnitSphere(rand);
    const float z = RangedRandom(replay, -1.0f, 1.0f);
    const float turn = RangedRandom(replay, 0.0f, 6.2831855f);
    // In the ball a cube root does this, from the low 23 bits of a raw draw.
    const float scale = std::pow((replay.Get() & 0x7FFFFF) * Rand::kUnitScale, 0.33333334f);
    EXPECT_FLOAT_EQ(ball.z, z * scale);
    EXPECT_FLOAT_EQ(ball.x, std::sqrt(1.0f - z * z) * std::cos(turn) * scale);
    EXPECT_TRUE(SameState(rand, replay));

    RandomQuaternion(rand);
    for (int i = 0; i < 4; ++i)
        replay.Get();
    EXPECT_TRUE(SameState(rand, replay));
}
