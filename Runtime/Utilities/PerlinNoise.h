// Runtime/Utilities/PerlinNoise.h
// Two-dimensional gradient noise: Ken Perlin's improved noise evaluated on the plane z = 0, about
// -1 to 1. Mirror-symmetric about both axes (coordinates are taken as absolute values), 0 at every
// integer point, repeating every 256 units. Pure; safe on any thread.
#pragma once

class PerlinNoise
{
public:
    static float Noise(float x, float y);
};
