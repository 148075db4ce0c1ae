/*
 * Checks the conversions between float and byte colors, including out-of-range input, and the
 * per-channel interpolation.
 */
#include <limits>

#include <gtest/gtest.h>

#include "Runtime/Math/Color.h"

TEST(NormalizedToByte, ClampsScalesAndRounds)
{
    struct Case
    {
        float value;
        uint8_t expected;
    };
    // Scaling is by 255 with 0.5 added before truncation: 0.499 gives 127.745, hence 127. NaN
    // fails every ordered comparison, so the clamp must be arranged to send it to 0.
    const Case cases[] = {{-1.0f, 0},
                          {0.0f, 0},
                          {0.5f, 128}, // 127.5 + 0.5
                          {0.499f, 127},
                          {1.0f, 255},
                          {7.0f, 255},
                          {std::numeric_limits<float>::infinity(), 255},
                          {-std::numeric_limits<float>::infinity(), 0},
                          {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(NormalizedToByte(c.value), c.expected) << c.value;
}

TEST(ColorConversion, EveryByteSurvivesTheRoundTrip)
{
    for (int value = 0; value < 256; ++value)
    {
        const uint8_t byte = static_cast<uint8_t>(value);
        // Green runs opposite to red and alpha is fixed, so swapped channels show up.
        const ColorRGBA32 original(byte, static_cast<uint8_t>(255 - value), byte, 7);
        const ColorRGBAf asFloat = original;
        EXPECT_EQ(asFloat.r, value / 255.0f);
        ColorRGBA32 back;
        back.Set(asFloat);
        EXPECT_EQ(back, original) << value;
    }
}

TEST(ColorConversion, SetConvertsEachChannelInOrder)
{
    ColorRGBA32 c;
    // 0.2 * 255 = 51 and 0.6 * 255 = 153.
    c.Set(ColorRGBAf(1.0f, 0.0f, 0.2f, 0.6f));
    EXPECT_EQ(c, ColorRGBA32(255, 0, 51, 153));
    EXPECT_EQ(ColorRGBA32(ColorRGBAf(-3, 2, 0.5f, 1)), ColorRGBA32(0, 255, 128, 255));
}

TEST(ColorLerp, InterpolatesEachChannel)
{
    // At 0.25 the result is a quarter of the way from the first color to the second, so green
    // falls from 1 to 0.75.
    const ColorRGBAf result = Lerp(ColorRGBAf(0, 1, 0.5f, 0), ColorRGBAf(1, 0, 0.5f, 1), 0.25f);
    EXPECT_EQ(result, ColorRGBAf(0.25f, 0.75f, 0.5f, 0.25f));
}
