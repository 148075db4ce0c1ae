/*
 * Checks the random generator, the range helpers on top of it, the process-wide particle
 * generators and the Perlin noise function. The generator's state is four public words, so a test
 * can set them to force a chosen draw or copy the object to replay one. The noise tests rely on
 * fixed properties (zero at whole coordinates, mirror symmetry, a period of 256) and on a few
 * reference values.
 */
#include "Runtime/Utilities/PerlinNoise.h"
#include "Runtime/Utilities/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace
{
void SetState(Rand& rand, uint32_t x, uint32_t y, uint32_t z, uint32_t w)
{
    rand.x = x;
    rand.y = y;
    rand.z = z;
    rand.w = w;
}

bool SameState(const Rand& a, const Rand& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
} // namespace

TEST(Rand, SeedZeroGivesTheDocumentedStateAndFirstOutput)
{
    Rand rand;
    rand.SetSeed(0);
    // Seeding starts from x = 0 and makes each further word from the one before: previous *
    // 1812433253 + 1. That gives y = 1, and z and w as computed here.
    const uint32_t z = 1812433253u + 1u;
    const uint32_t w = 1812433253u * z + 1u; // modulo 2^32
    EXPECT_EQ(z, 0x6C078966u);
    EXPECT_EQ(w, 0x714ACB3Fu);
    EXPECT_EQ(rand.x, 0u);
    EXPECT_EQ(rand.y, 1u);
    EXPECT_EQ(rand.z, z);
    EXPECT_EQ(rand.w, w);
    EXPECT_EQ(rand.Get(), w ^ (w >> 19)); // t is 0 for x = 0
    EXPECT_EQ(rand.w, 0x714AC516u);
    // The state moved along by one word.
    EXPECT_EQ(rand.x, 1u);
    EXPECT_EQ(rand.y, z);
    EXPECT_EQ(rand.z, w);
}

TEST(Rand, CopiesReplayTheSameSequence)
{
    Rand original(1234);
    original.Get();
    // The copy is taken after a draw, so it must carry the current state, not the seed.
    Rand copy = original;
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(original.Get(), copy.Get());
}

TEST(RangedRandom, IntegerRangesCoverTheirHalfOpenInterval)
{
    Rand rand(7);
    const Rand before = rand;
    EXPECT_EQ(RangedRandom(rand, 3, 3), 3);
    EXPECT_TRUE(SameState(rand, before)); // no draw for an empty range

    std::set<int> reversed, forward;
    for (int i = 0; i < 300; ++i)
    {
        // The first bound is included and the second is not, also when they are reversed: 5 and 2
        // give 5, 4 or 3, counting down.
        reversed.insert(RangedRandom(rand, 5, 2));
        forward.insert(RangedRandom(rand, -2, 1));
    }
    EXPECT_EQ(reversed, (std::set<int>{3, 4, 5}));
    EXPECT_EQ(forward, (std::set<int>{-2, -1, 0}));

    // The modulo is taken on the unsigned draw.
    SetState(rand, 0, 0, 0, 0x7FFFFFFFu);
    // A copy reveals the coming draw without moving rand on.
    Rand probe = rand;
    const uint32_t draw = probe.Get();
    EXPECT_EQ(RangedRandom(rand, 10, 17), static_cast<int>(10 + draw % 7));
}

TEST(RangedRandom, FloatRangeRunsFromMaxAtZeroToMinAtTheTop)
{
    float scale = Rand::kUnitScale;
    uint32_t bits;
    memcpy(&bits, &scale, sizeof(bits));
    // One step above 2^-23. The largest 23-bit draw times exactly 2^-23 would stay just below 1;
    // with this scale the product rounds to 1.0f, so the far end of a float range can be reached.
    EXPECT_EQ(bits, 0x34000001u);
    EXPECT_EQ(static_cast<float>(0x7FFFFF) * Rand::kUnitScale, 1.0f);

    Rand rand;
    SetState(rand, 0, 0, 0, 0); // the next draw is 0
    EXPECT_EQ(RangedRandom(rand, 10.0f, 20.0f), 20.0f);
    // With x = 0 the draw is w ^ (w >> 19). Here w >> 19 is 15, which fills the four low zero bits
    // and gives 0x7FFFFF.
    SetState(rand, 0, 0, 0, 0x7FFFF0u); // the next draw has all 23 low bits set
    EXPECT_EQ(RangedRandom(rand, 10.0f, 20.0f), 10.0f);

    rand.SetSeed(99);
    for (int i = 0; i < 1000; ++i)
    {
        const float value = RangedRandom(rand, -3.0f, 5.0f);
        ASSERT_GE(value, -3.0f);
        ASSERT_LE(value, 5.0f);
    }
}

TEST(ProcessRandomGenerators, ParticleGeneratorsReseedToTheirStartValues)
{
    // Seeds and generators are paired by position, so the two lists must keep the same order.
    const uint32_t seeds[] = {2, 3, 4, 5};
    Rand* generators[] = {&gParticleAnimRand, &gEllipsoidEmitterRand, &gMeshEmitterRand, &gEmitterRand};
    // Draw once first, so that a reset that did nothing would be noticed.
    for (Rand* generator : generators)
        generator->Get();
    ResetParticleRandomGenerators();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(SameState(*generators[i], Rand(seeds[i]))) << seeds[i];
}

TEST(PerlinNoise, IsZeroOnTheLatticeSymmetricAndPeriodic)
{
    for (float x : {0.0f, 1.0f, 2.0f, 17.0f, 255.0f, 256.0f})
        for (float y : {0.0f, 3.0f, 100.0f})
            EXPECT_EQ(PerlinNoise::Noise(x, y), 0.0f) << x << "," << y;

    EXPECT_EQ(PerlinNoise::Noise(-1.5f, 2.25f), PerlinNoise::Noise(1.5f, 2.25f));
    EXPECT_EQ(PerlinNoise::Noise(1.5f, -2.25f), PerlinNoise::Noise(1.5f, 2.25f));
    // 257.5 is 1.5 + 256 and, below, 258.25 is 2.25 + 256: one full period on either axis.
    EXPECT_EQ(PerlinNoise::Noise(257.5f, 2.25f), PerlinNoise::Noise(1.5f, 2.25f));
    EXPECT_EQ(PerlinNoise::Noise(1.5f, 258.25f), PerlinNoise::Noise(1.5f, 2.25f));
}

TEST(PerlinNoise, HugeAndNonFiniteInputsGiveFiniteValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float max = std::numeric_limits<float>::max();
    // Beyond 2^24 every float is a whole number: on the lattice in both, on a lattice line in one.
    for (float huge : {5e9f, -5e9f, 1e30f, max, -max})
    {
        EXPECT_EQ(PerlinNoise::Noise(huge, huge), 0.0f) << huge;
        // With one coordinate off the lattice the value need not be zero, so only its bound is
        // checked. A NaN would fail this comparison as well.
        for (float value : {PerlinNoise::Noise(huge, 0.5f), PerlinNoise::Noise(0.5f, huge)})
            EXPECT_LE(std::fabs(value), 1.0f) << huge;
    }
    // Still periodic where halves are representable (2^22 + 1.5).
    EXPECT_EQ(PerlinNoise::Noise(4194305.5f, 2.25f), PerlinNoise::Noise(1.5f, 2.25f));
    for (float bad : {inf, -inf, nan})
    {
        // An infinity or NaN in either coordinate must give exactly 0 and not spread into the
        // result.
        EXPECT_EQ(PerlinNoise::Noise(bad, 2.25f), 0.0f) << bad;
        EXPECT_EQ(PerlinNoise::Noise(1.5f, bad), 0.0f) << bad;
    }
}

TEST(PerlinNoise, MatchesTheReferenceImprovedNoiseOnThePlane)
{
    // Values of the reference algorithm at z = 0, evaluated in double precision.
    const struct
    {
        float x, y;
        double expected;
    } cases[] = {
        {1.5f, 2.25f, 0.34912109375},
        {0.5f, 0.5f, -0.25},
        {0.3f, 0.7f, -0.114156},
        {10.1f, 3.6f, -0.00973830144},
    };
    // Noise works in float and the expected values in double, hence a small tolerance in place of
    // equality.
    for (const auto& c : cases)
        EXPECT_NEAR(PerlinNoise::Noise(c.x, c.y), c.expected, 2e-6) << c.x << "," << c.y;
}
