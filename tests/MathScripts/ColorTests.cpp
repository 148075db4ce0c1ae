// Color and Color32 on the real runtime: the byte conversion truncates after clamping, nothing else
// clamps, and equality goes through the Vector4 form.
#include "tests/MathScripts/MathTestSupport.h"

using namespace MathTest;

namespace
{
// The conversion runs through the managed implicit operator, so the tests see the bytes that a
// script would get.
ColorRGBA32 ToBytes(ColorRGBAf c)
{
    return Call<ColorRGBA32>("QueltEngine.Color32:op_Implicit(Color)", c);
}
} // namespace

TEST(MonoColor, BytesAreClampedThenTruncated)
{
    EXPECT_EQ(ToBytes(ColorRGBAf(1, 0.5f, 0, 2)), ColorRGBA32(255, 127, 0, 255)); // 127.5 truncates
    // Before truncation the channels are -765, 254.745, 1 and 0.9945. Rounding to nearest would
    // give 255 and 1 where 254 and 0 are expected.
    EXPECT_EQ(ToBytes(ColorRGBAf(-3, 0.999f, 1.0f / 255, 0.0039f)), ColorRGBA32(0, 254, 1, 0));
    // The way back divides by 255, so 128 becomes about 0.50196. Since 0.5 turns into 127, a round
    // trip does not restore it.
    EXPECT_EQ(Call<ColorRGBAf>("QueltEngine.Color32:op_Implicit(Color32)", ColorRGBA32(255, 128, 0, 255)),
              ColorRGBAf(1, 0.501960814f, 0, 1));
}

TEST(MonoColor, OperatorsDoNotClampAndIncludeAlpha)
{
    const ColorRGBAf white = Call<ColorRGBAf>("QueltEngine.Color:get_white()");
    EXPECT_EQ(Call<ColorRGBAf>("QueltEngine.Color:op_Multiply(Color,single)", white, 2.0f),
              ColorRGBAf(2, 2, 2, 2));
    EXPECT_EQ(
        Call<ColorRGBAf>("QueltEngine.Color:op_Subtraction(Color,Color)", ColorRGBAf(0, 0, 0, 0), white),
        ColorRGBAf(-1, -1, -1, -1));
    // Multiplication works channel by channel, alpha included: 4 * 0.25 = 1.
    EXPECT_EQ(Call<ColorRGBAf>("QueltEngine.Color:op_Multiply(Color,Color)", ColorRGBAf(0.5f, 2, 3, 4),
                               ColorRGBAf(2, 0.5f, 0, 0.25f)),
              ColorRGBAf(1, 1, 0, 1));
    // Lerp limits the factor, not the channels: 3 acts as 1 and gives white, where an unlimited
    // factor would give 3 in each channel.
    EXPECT_EQ(
        Call<ColorRGBAf>("QueltEngine.Color:Lerp(Color,Color,single)", ColorRGBAf(0, 0, 0, 0), white, 3.0f),
        white);
    // The constructor without an alpha argument makes the colour opaque.
    EXPECT_EQ(Construct<ColorRGBAf>("QueltEngine.Color:.ctor(single,single,single)", 0.1f, 0.2f, 0.3f),
              ColorRGBAf(0.1f, 0.2f, 0.3f, 1));
}

TEST(MonoColor, EqualityIsApproximateEqualsIsExact)
{
    ColorRGBAf red = Call<ColorRGBAf>("QueltEngine.Color:get_red()");
    // The alpha differs from 1 by about 1e-6, within the tolerance of the operator but still a
    // different float. A difference of 0.01 below is enough to count as unequal.
    ColorRGBAf almost(1, 0, 0, 1.000001f);
    EXPECT_TRUE(Call<bool>("QueltEngine.Color:op_Equality(Color,Color)", red, almost));
    EXPECT_FALSE(CallOn<bool>("QueltEngine.Color:Equals(object)", red, Box("Color", &almost)));
    EXPECT_TRUE(Call<bool>("QueltEngine.Color:op_Inequality(Color,Color)", red, ColorRGBAf(1, 0, 0, 0.99f)));
}

TEST(MonoColor, NamedColoursAndGrayscale)
{
    // The named yellow is not pure (1, 1, 0). Its green and blue are 235/255 and 4/255, the two
    // decimal factors in the grayscale sum below.
    ColorRGBAf yellow = Call<ColorRGBAf>("QueltEngine.Color:get_yellow()");
    EXPECT_EQ(yellow, ColorRGBAf(1, 235.0f / 255, 4.0f / 255, 1));
    EXPECT_EQ(Call<ColorRGBAf>("QueltEngine.Color:get_grey()"), ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(Call<ColorRGBAf>("QueltEngine.Color:get_clear()"), ColorRGBAf(0, 0, 0, 0));
    // One expression in double, rounded once.
    EXPECT_EQ(
        CallOn<float>("QueltEngine.Color:get_grayscale()", yellow),
        static_cast<float>(double(0.299f) + double(0.587f) * 0.921568632f + double(0.114f) * 0.0156862754f));

    ColorRGBAf c(0.25f, 0.5f, 0.75f, 1);
    EXPECT_EQ(Text(Invoke("QueltEngine.Color:ToString()", &c, {})), "RGBA(0.250, 0.500, 0.750, 1.000)");
    // Index 4 is the first one past the four channels. The int is passed by address, and the
    // exception is identified by its type name.
    int four = 4;
    EXPECT_EQ(Thrown("QueltEngine.Color:get_Item(int)", &c, {&four}), "IndexOutOfRangeException");
}
