/*
 * Defines the shared generators and maps their draws to ranges. Each mapping takes one draw,
 * except the integer one with equal bounds, which takes none.
 */
#include "Runtime/Utilities/Random.h"

#include <ctime>

Rand gScriptingRand(static_cast<uint32_t>(time(nullptr)));
Rand gParticleAnimRand(2);
Rand gEllipsoidEmitterRand(3);
Rand gMeshEmitterRand(4);
Rand gEmitterRand(5);

void ResetParticleRandomGenerators()
{
    gParticleAnimRand.SetSeed(2);
    gEllipsoidEmitterRand.SetSeed(3);
    gMeshEmitterRand.SetSeed(4);
    gEmitterRand.SetSeed(5);
}

int RangedRandom(Rand& rand, int min, int max)
{
    if (min < max)
    {
        // Unsigned arithmetic holds spans too wide for int: from -2000000000 to 2000000000 the
        // range is 4000000000.
        const uint32_t range = static_cast<uint32_t>(max) - static_cast<uint32_t>(min);
        return static_cast<int>(static_cast<uint32_t>(min) + rand.Get() % range);
    }
    if (min > max)
    {
        const uint32_t range = static_cast<uint32_t>(min) - static_cast<uint32_t>(max);
        return static_cast<int>(static_cast<uint32_t>(min) - rand.Get() % range);
    }
    return min;
}

float RangedRandom(Rand& rand, float min, float max)
{
    const float t = rand.GetFloat();
    return (1.0f - t) * max + t * min;
}
