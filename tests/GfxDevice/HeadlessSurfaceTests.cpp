/*
 * Checks the offscreen surface on its own, with no device on top. Each test creates a
 * HeadlessGLES, clears it through plain GL calls and compares the bytes read back. Create has to
 * succeed before the GL calls, because they need its context.
 */
#include "GfxTestFixture.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

TEST(HeadlessGLES, ClearColourReadsBackAtEveryCorner)
{
    HeadlessGLES surface;
    ASSERT_TRUE(surface.Create(32, 16)) << surface.GetError();
    EXPECT_EQ(surface.GetWidth(), 32);
    EXPECT_EQ(surface.GetHeight(), 16);
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const std::vector<uint8_t> pixels = surface.ReadPixels();
    ASSERT_EQ(pixels.size(), 32u * 16u * 4u);
    // Row-major pixel indices: the last, 15 * 32 + 31 = 511, covers bytes 2044 to 2047 of 2048.
    for (int corner : {0, 31, 15 * 32, 15 * 32 + 31})
    {
        EXPECT_EQ(pixels[corner * 4 + 0], 255);
        EXPECT_NEAR(pixels[corner * 4 + 1], 128, 1);
        EXPECT_EQ(pixels[corner * 4 + 2], 0);
        EXPECT_EQ(pixels[corner * 4 + 3], 255);
    }
    // Column 32 is one past the edge; alpha 0 tells it from cleared pixels.
    const HeadlessGLES::Pixel outside = surface.ReadPixel(32, 0);
    EXPECT_EQ(outside.a, 0);
}

TEST(HeadlessGLES, RefusesEmptySizeAndCanBeRecreated)
{
    HeadlessGLES surface;
    EXPECT_FALSE(surface.Create(0, 10));
    EXPECT_FALSE(surface.IsCreated());
    EXPECT_FALSE(surface.GetError().empty());
    ASSERT_TRUE(surface.Create(8, 8)) << surface.GetError();
    surface.Destroy();
    EXPECT_FALSE(surface.IsCreated());
    ASSERT_TRUE(surface.Create(4, 4)) << surface.GetError();
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(surface.ReadPixel(3, 3).b, 255);
}
