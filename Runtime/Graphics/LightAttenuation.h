// The normalised attenuation of lights, shared by the light component and the built-in
// attenuation texture.
#pragma once

// For x = squared distance / squared range: a = 1 / (1 + 25x) up to x = 0.64, then a linear fade
// to 0 at x = 1; 0 beyond.
inline float LightAttenuateNormalized(float x)
{
    const float a = 1.0f / (1.0f + 25.0f * x);
    if (x < 0.64f)
        return a;
    if (x > 1.0f)
        return 0.0f;
    return a * (1.0f - (x - 0.64f) / 0.36f);
}
