// Blend, depth and raster state objects, clearing, scissor and the state cache.
#include "GfxTestFixture.h"

namespace
{
// Colour and alpha factors are set separately. The default mask of 15 has all four channel bits
// on, and fields not assigned here keep the defaults of GfxBlendState.
GfxBlendState Blend(int src, int dst, int srcAlpha, int dstAlpha, int alphaTest = kFuncDisabled,
                    int mask = 15)
{
    GfxBlendState state;
    state.srcBlend = src;
    state.dstBlend = dst;
    state.srcBlendAlpha = srcAlpha;
    state.dstBlendAlpha = dstAlpha;
    state.alphaTest = alphaTest;
    state.renderTargetWriteMask = mask;
    return state;
}

GfxDepthState Depth(bool write, int func)
{
    GfxDepthState state;
    state.depthWrite = write;
    state.depthFunc = func;
    return state;
}
} // namespace

TEST_F(GfxDeviceTest, ClearFillsColourAndDepth)
{
    ClearTo(0.2f, 0.4f, 0.6f);
    // 0.2, 0.4 and 0.6 times 255 give 51, 102 and 153; the tolerance of 1 allows for rounding.
    EXPECT_PIXEL_NEAR(Pixel(0, 0), 51, 102, 153, 1);
    EXPECT_PIXEL_NEAR(Pixel(63, 63), 51, 102, 153, 1);
    // glClear skips depth while depth writes are masked, so Clear has to switch them on, and they
    // stay on afterwards.
    EXPECT_TRUE(Integer(GL_DEPTH_WRITEMASK));
}

TEST_F(GfxDeviceTest, EqualDescriptionsShareOneStateObject)
{
    // Equal descriptions give the same pointer, so two callers may hold one object, and neither
    // may treat it as its own. A difference in a single field, such as the depth write flag below,
    // is enough for a separate object.
    DeviceBlendState* a = m_Device->CreateBlendState(Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, 1, 0));
    DeviceBlendState* b = m_Device->CreateBlendState(Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, 1, 0));
    DeviceBlendState* c = m_Device->CreateBlendState(Blend(kBlendOne, kBlendOne, 1, 0));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(m_Device->CreateDepthState(Depth(true, kFuncLess)),
              m_Device->CreateDepthState(Depth(true, kFuncLess)));
    EXPECT_NE(m_Device->CreateDepthState(Depth(true, kFuncLess)),
              m_Device->CreateDepthState(Depth(false, kFuncLess)));
    GfxRasterState raster;
    raster.cullMode = kCullFront;
    EXPECT_EQ(m_Device->CreateRasterState(raster), m_Device->CreateRasterState(raster));
    EXPECT_EQ(a->sourceState.srcBlend, kBlendSrcAlpha);
}

// The cache skips a request whose value is in effect: GL changed behind the device's back stays
// changed until the cache is invalidated.
TEST_F(GfxDeviceTest, RepeatedBlendStateIssuesNoGLCallUntilInvalidated)
{
    DeviceBlendState* alpha = m_Device->CreateBlendState(Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, 1, 0));
    m_Device->SetBlendState(alpha, 0.0f);
    EXPECT_TRUE(Enabled(GL_BLEND));
    EXPECT_EQ(Integer(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(Integer(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);

    glDisable(GL_BLEND);
    m_Device->SetBlendState(alpha, 0.0f);
    // Blending still off is the visible trace of the skipped request: a glEnable from the device
    // would have turned it on again.
    EXPECT_FALSE(Enabled(GL_BLEND));

    m_Device->InvalidateState();
    m_Device->SetBlendState(alpha, 0.0f);
    EXPECT_TRUE(Enabled(GL_BLEND));
}

TEST_F(GfxDeviceTest, OneZeroBlendingSwitchesBlendingOffWithoutBlendFunc)
{
    // Leaves a recognisable blend function in GL. One/zero gives source * 1 + destination * 0, the
    // same as no blending, so the device only disables GL_BLEND; GL_DST_COLOR surviving as the
    // source factor proves that glBlendFunc was not called.
    m_Device->SetBlendState(m_Device->CreateBlendState(Blend(kBlendDstColor, kBlendZero, 1, 0)), 0.0f);
    ASSERT_TRUE(Enabled(GL_BLEND));
    m_Device->SetBlendState(m_Device->CreateBlendState(Blend(kBlendOne, kBlendZero, kBlendOne, kBlendZero)),
                            0.0f);
    EXPECT_FALSE(Enabled(GL_BLEND));
    EXPECT_EQ(Integer(GL_BLEND_SRC), GL_DST_COLOR);
}

TEST_F(GfxDeviceTest, BlendFactorsWithoutGLEquivalentAreLoggedAndBlendingIsOff)
{
    struct Case
    {
        int src, dst;
        const char* message;
    };
    // OpenGL ES 1.x does not accept the source colour as a source factor or the destination colour
    // as a destination factor, and it has no constant blend colour.
    const Case cases[] = {
        {kBlendSrcColor, kBlendOne, "Blend mode not supported by OpenGLES! Check source factor"},
        {kBlendOne, kBlendDstColor, "Blend mode not supported by OpenGLES! Check destination factor"},
        {kBlendConstantColor, kBlendOne,
         "Blend mode with constant color/alpha are not supported by OpenGLES!"},
        {kBlendOne, kBlendOneMinusConstantAlpha,
         "Blend mode with constant color/alpha are not supported by OpenGLES!"},
    };
    DeviceBlendState* additive = m_Device->CreateBlendState(Blend(kBlendOne, kBlendOne, 1, 1));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Turns blending on before each case; otherwise the off state left by the previous case
        // would satisfy the last check. The log is emptied after this, so only the unsupported
        // state can supply the message.
        m_Device->SetBlendState(additive, 0.0f);
        ASSERT_TRUE(Enabled(GL_BLEND));
        m_Log->Clear();
        m_Device->SetBlendState(m_Device->CreateBlendState(Blend(c.src, c.dst, 1, 0)), 0.0f);
        EXPECT_TRUE(LoggedError(c.message));
        EXPECT_FALSE(Enabled(GL_BLEND));
    }
}

TEST_F(GfxDeviceTest, AlphaTestGreaterWithReferenceAtMostOneHundredthIsOff)
{
    DeviceBlendState* greater = m_Device->CreateBlendState(Blend(1, 0, 1, 0, kFuncGreater));
    // The limit itself counts as off: 0.01 disables the test and 0.011 enables it.
    m_Device->SetBlendState(greater, 0.01f);
    EXPECT_FALSE(Enabled(GL_ALPHA_TEST));
    m_Device->SetBlendState(greater, 0.011f);
    EXPECT_TRUE(Enabled(GL_ALPHA_TEST));
    EXPECT_EQ(Integer(GL_ALPHA_TEST_FUNC), GL_GREATER);
    m_Device->SetBlendState(m_Device->CreateBlendState(Blend(1, 0, 1, 0, kFuncLess)), 0.5f);
    EXPECT_EQ(Integer(GL_ALPHA_TEST_FUNC), GL_LESS);
}

TEST_F(GfxDeviceTest, AlphaBlendingMixesSourceOverDestination)
{
    ClearTo(0, 0, 1);
    m_Device->SetBlendState(m_Device->CreateBlendState(Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, 1, 0)),
                            0.0f);
    DrawImmediateQuad(0, 1, 0, 0, 0.5f);
    // 0.5 becomes the byte 127 (truncated), so red is 127 and blue 128.
    EXPECT_PIXEL_NEAR(Pixel(32, 32), 127, 0, 128, 1);
}

TEST_F(GfxDeviceTest, AlphaTestDiscardsFragmentsThatFail)
{
    ClearTo(0, 0, 1);
    // The quad's alpha of 0.5 is not greater than 0.6, so its fragments are dropped and the blue
    // clear stays.
    m_Device->SetBlendState(m_Device->CreateBlendState(Blend(1, 0, 1, 0, kFuncGreater)), 0.6f);
    DrawImmediateQuad(0, 1, 0, 0, 0.5f);
    EXPECT_PIXEL_NEAR(Pixel(32, 32), 0, 0, 255, 1);
}

TEST_F(GfxDeviceTest, DepthStateDecidesWhichSquareWins)
{
    // The clear puts depth at 1, so the red square passes and stores its own depth, which the
    // farther green one then fails against.
    ClearTo(0, 0, 0);
    m_Device->SetDepthState(m_Device->CreateDepthState(Depth(true, kFuncLEqual)));
    DrawImmediateQuad(-0.5f, 1, 0, 0);
    DrawImmediateQuad(0.5f, 0, 1, 0); // farther: rejected
    EXPECT_PIXEL_NEAR(Pixel(32, 32), 255, 0, 0, 1);
    EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_LEQUAL);

    // kFuncDisabled turns the depth test off altogether, so the same farther square now wins
    // through draw order alone.
    m_Device->SetDepthState(m_Device->CreateDepthState(Depth(false, kFuncDisabled)));
    EXPECT_FALSE(Enabled(GL_DEPTH_TEST));
    EXPECT_FALSE(Integer(GL_DEPTH_WRITEMASK));
    DrawImmediateQuad(0.5f, 0, 1, 0);
    EXPECT_PIXEL_NEAR(Pixel(32, 32), 0, 255, 0, 1);
}

TEST_F(GfxDeviceTest, ClearForcesFullColourMaskAndTheBlendStateReappliesItsMask)
{
    // Mask value 8 is the red bit, while GL reports the mask in the order red, green, blue, alpha.
    DeviceBlendState* redOnly = m_Device->CreateBlendState(Blend(1, 0, 1, 0, kFuncDisabled, 8));
    m_Device->SetBlendState(redOnly, 0.0f);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && !mask[1] && !mask[2] && !mask[3]);

    // glClear obeys the colour mask, so Clear has to open all channels, or the green would be lost
    // under the red-only mask.
    ClearTo(0, 1, 0);
    EXPECT_PIXEL_NEAR(Pixel(5, 5), 0, 255, 0, 1);
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);

    // This is the same object as before, yet it must not be skipped as already in effect, because
    // Clear has changed the mask in between.
    m_Device->SetBlendState(redOnly, 0.0f);
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && !mask[1] && !mask[2] && !mask[3]);
    // Only the red of this magenta quad is written; green stays at 255 from the clear and blue is
    // dropped, leaving yellow.
    DrawImmediateQuad(0, 1, 0, 1);
    EXPECT_PIXEL_NEAR(Pixel(5, 5), 255, 255, 0, 1);
}

TEST_F(GfxDeviceTest, TargetWithoutColourGetsAnEmptyColourMaskAndNoColourClear)
{
    {
        GfxDeviceHooks hooks = GetGfxDeviceHooks();
        // Stands for a target that has depth but no colour: Clear must leave colour alone, and
        // applying a blend state must end with every channel masked.
        hooks.isActiveRenderTargetWithColor = []() { return false; };
        SetGfxDeviceHooks(hooks);
    }
    ClearTo(1, 0, 0);
    EXPECT_PIXEL_NEAR(Pixel(5, 5), 0, 0, 0, 0);
    m_Device->SetBlendState(m_Device->CreateBlendState(GfxBlendState()), 0.0f);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(!mask[0] && !mask[1] && !mask[2] && !mask[3]);
}

TEST_F(GfxDeviceTest, RasterStateSetsCullingAndPolygonOffset)
{
    GfxRasterState front;
    front.cullMode = kCullFront;
    // The two biases differ so that a swap would show: depthBias becomes the GL units and
    // slopeScaledDepthBias the factor.
    front.depthBias = 2;
    front.slopeScaledDepthBias = 1.5f;
    m_Device->SetRasterState(m_Device->CreateRasterState(front));
    EXPECT_TRUE(Enabled(GL_CULL_FACE));
    EXPECT_EQ(Integer(GL_CULL_FACE_MODE), GL_FRONT);
    EXPECT_TRUE(Enabled(GL_POLYGON_OFFSET_FILL));
    GLfloat factor = 0, units = 0;
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
    EXPECT_EQ(factor, 1.5f);
    EXPECT_EQ(units, 2.0f);

    // Sets no bias, so the offset enabled by the previous state must be switched off and not
    // carried over.
    GfxRasterState off;
    off.cullMode = kCullOff;
    m_Device->SetRasterState(m_Device->CreateRasterState(off));
    EXPECT_FALSE(Enabled(GL_CULL_FACE));
    EXPECT_FALSE(Enabled(GL_POLYGON_OFFSET_FILL));
}

TEST_F(GfxDeviceTest, BackCullingDropsCounterClockwiseSquaresOnly)
{
    GfxRasterState back;
    back.cullMode = kCullBack;
    m_Device->SetRasterState(m_Device->CreateRasterState(back));
    ClearTo(0, 0, 0);
    DrawImmediateQuad(0, 1, 1, 1); // clockwise: the front on this device
    EXPECT_PIXEL_NEAR(Pixel(32, 32), 255, 255, 255, 1);

    ClearTo(0, 0, 0);
    // The raster state is not set again: flipping the front face is enough to change what the
    // culling drops.
    m_Device->SetUserBackfaceMode(true); // mirrored winding: the same square is now a back face
    DrawImmediateQuad(0, 1, 1, 1);
    EXPECT_PIXEL_NEAR(Pixel(32, 32), 0, 0, 0, 1);
}

TEST_F(GfxDeviceTest, FrontFaceFlipsWithEitherBackfaceFlagAndBothCancel)
{
    // Clockwise is the front while the two backface flags agree, counter-clockwise while they
    // differ. The steps go through one flag, both, the other one and none.
    EXPECT_EQ(Integer(GL_FRONT_FACE), GL_CW);
    m_Device->SetUserBackfaceMode(true);
    EXPECT_EQ(Integer(GL_FRONT_FACE), GL_CCW);
    m_Device->SetNormalizationBackface(kNormalizationFull, true);
    EXPECT_EQ(Integer(GL_FRONT_FACE), GL_CW);
    EXPECT_TRUE(Enabled(GL_NORMALIZE));
    EXPECT_FALSE(Enabled(GL_RESCALE_NORMAL));
    m_Device->SetUserBackfaceMode(false);
    EXPECT_EQ(Integer(GL_FRONT_FACE), GL_CCW);
    // The normalisation modes exclude each other: full uses GL_NORMALIZE and scale uses
    // GL_RESCALE_NORMAL, so a change of mode has to disable the one used before.
    m_Device->SetNormalizationBackface(kNormalizationScale, false);
    EXPECT_EQ(Integer(GL_FRONT_FACE), GL_CW);
    EXPECT_FALSE(Enabled(GL_NORMALIZE));
    EXPECT_TRUE(Enabled(GL_RESCALE_NORMAL));
    m_Device->SetNormalizationBackface(kNormalizationDisabled, false);
    EXPECT_FALSE(Enabled(GL_NORMALIZE));
    EXPECT_FALSE(Enabled(GL_RESCALE_NORMAL));
}

TEST_F(GfxDeviceTest, ScissorLimitsClearingToItsRectangle)
{
    // Clears everything before the scissor is on, so the pixel outside the rectangle has a known
    // colour.
    ClearTo(0, 0, 0);
    m_Device->SetScissor(true);
    m_Device->SetScissorRect(0, 0, 16, 16);
    ClearTo(1, 1, 1);
    EXPECT_PIXEL_NEAR(Pixel(8, 8), 255, 255, 255, 0);
    EXPECT_PIXEL_NEAR(Pixel(40, 40), 0, 0, 0, 0);
    m_Device->SetScissor(false);
    EXPECT_FALSE(Enabled(GL_SCISSOR_TEST));

    // Four different values, so a mixed-up component would show: the width is checked in the
    // device's own copy and the height in GL.
    m_Device->SetViewport(1, 2, 30, 40);
    int viewport[4];
    m_Device->GetViewport(viewport);
    EXPECT_EQ(viewport[2], 30);
    GLint glViewportValues[4];
    glGetIntegerv(GL_VIEWPORT, glViewportValues);
    EXPECT_EQ(glViewportValues[3], 40);
}

TEST_F(GfxDeviceTest, InvalidateStateDisablesFogLightsAndTexturing)
{
    // Set straight through GL, so the device's cache knows nothing of it; InvalidateState has to
    // issue the disabling calls whatever it has recorded.
    glEnable(GL_FOG);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT3);
    glActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    m_Device->InvalidateState();
    EXPECT_FALSE(Enabled(GL_FOG));
    EXPECT_FALSE(Enabled(GL_LIGHTING));
    EXPECT_FALSE(Enabled(GL_LIGHT3));
    // GL_TEXTURE_2D is enabled per texture unit, so unit 1 is selected again before the query in
    // case InvalidateState left another one active.
    glActiveTexture(GL_TEXTURE1);
    EXPECT_FALSE(Enabled(GL_TEXTURE_2D));
    EXPECT_EQ(Integer(GL_FRONT_FACE), GL_CW);
    // Starts at 1 so that a failed query cannot pass as 0. GL's own default density is also 1, so
    // reading 0 shows that InvalidateState wrote it.
    GLfloat density = 1;
    glGetFloatv(GL_FOG_DENSITY, &density);
    EXPECT_EQ(density, 0.0f);
}
