// Runtime/Utilities/Random.h
// `Rand`, Marsaglia's xorshift128 generator (four 32-bit words x, y, z, w), its mappings to ranges,
// and the process-wide generators (directions and rotations: Runtime/Math/RandomDirections.h). The draw order
// of every mapping is fixed so that seeded sequences replay exactly. A Rand is not safe for concurrent use;
// each instance belongs to the main thread. Copying a Rand copies its sequence.
#pragma once
#include <cstdint>

class Rand
{
public:
    explicit Rand(uint32_t seed = 0) { SetSeed(seed); }

    // x = seed; y, z, w each the previous word times 1812433253 plus 1 (modulo 2^32).
    void SetSeed(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }

    uint32_t Get()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }

    // A value in [0, 1] from the low 23 bits of one draw; 0 for those bits all clear.
    float GetFloat() { return static_cast<float>(Get() & 0x7FFFFF) * kUnitScale; }

    uint32_t x, y, z, w;

    // The float whose bits are 0x34000001, one unit above 2^-23: the largest product is exactly 1.0.
    static constexpr float kUnitScale = 1.1920930e-7f;
};

// min + (draw mod (max - min)) in [min, max); for min > max, min - (draw mod (min - max)) in
// (max, min]; min itself, without drawing, when they are equal.
int RangedRandom(Rand& rand, int min, int max);
// (1 - t) max + t min with t = GetFloat(): t 0 gives max.
float RangedRandom(Rand& rand, float min, float max);

// The scripting API's generator, seeded with the calendar time at start-up.
extern Rand gScriptingRand;
// The particle generators, seeded 2, 3, 4 and 5 and reseeded at every level load
// (ResetParticleRandomGenerators) so that particle effects replay identically.
extern Rand gParticleAnimRand;
extern Rand gEllipsoidEmitterRand;
extern Rand gMeshEmitterRand;
extern Rand gEmitterRand;

// Reseeds the four particle generators with their start-up seeds; the level loader calls it.
void ResetParticleRandomGenerators();
