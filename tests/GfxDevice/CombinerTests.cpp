// Texture-combiner words turned into GL_COMBINE state, and the stages of a pass applied per unit.
#include "GfxTestFixture.h"

#include "Runtime/GfxDevice/opengles/CombinerGLES.h"

// The pass's stage record as these tests describe it (the shader layer defines the real one).
namespace Vorlex
{
// The hooks set by InstallStageHooks index an array of these and hand the fields to the device.
// The two words use the layout that Word builds.
struct TextureBinding
{
    TextureID texture;
    uint32_t color;
    uint32_t alpha;
    bool hasConstant;
    float constant[4];
};
} // namespace Vorlex

namespace
{
// Combiner word: scale << 24 | first argument << 16 | function << 8 | second argument;
// an argument is source | operand << 2.
constexpr uint32_t Word(uint32_t function, uint32_t firstSource, uint32_t firstOperand, uint32_t secondSource,
                        uint32_t secondOperand, uint32_t scale = 1)
{
    // Nothing is masked, so a source must stay below 4 or it runs into the operand bits. For
    // example, modulating the texture with the previous stage at scale 1 gives 0x01010100.
    return scale << 24 | (firstSource | firstOperand << 2) << 16 | function << 8 |
           (secondSource | secondOperand << 2);
}
// Sources and functions share one enum and overlap in value: kPrevious and kReplace are both 0.
// The compiler cannot catch one used in place of the other, so the argument position in Word
// decides the meaning.
enum
{
    kPrevious = 0,
    kTexture = 1,
    kConstant = 2,
    kPrimary = 3,
    kReplace = 0,
    kModulate = 1,
    kAdd = 2,
    kDot3RGB = 6
};

// Texture environment state belongs to the active unit, so the caller must have selected the right
// one first.
GLint Env(GLenum name)
{
    GLint value = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, name, &value);
    return value;
}

GLfloat EnvFloat(GLenum name)
{
    GLfloat value = 0;
    glGetTexEnvfv(GL_TEXTURE_ENV, name, &value);
    return value;
}

// Counts stages applied, not passes: a pass with two stages adds two.
int s_ApplyCount = 0;

// Supplies both halves of the stage interface: one hook translates a stage record into combiner
// words and a constant, the other binds its texture to a unit. Resetting the counter here gives
// each test a fresh count.
void InstallStageHooks()
{
    s_ApplyCount = 0;
    {
        GfxDeviceHooks hooks = GetGfxDeviceHooks();
        hooks.getTextureStage = [](const Vorlex::TextureBinding* stages, int index,
                                   const Vorlex::PropertySheet*, TextureStageCombiner& out)
        {
            out.colorCombiner = stages[index].color;
            out.alphaCombiner = stages[index].alpha;
            out.hasConstantColor = stages[index].hasConstant;
            for (int i = 0; i < 4; ++i)
                out.constantColor[i] = stages[index].constant[i];
        };
        hooks.applyTextureStage =
            [](const Vorlex::TextureBinding* stages, int index, const Vorlex::PropertySheet*, int unit)
        {
            ++s_ApplyCount;
            // Goes through the global device, not the fixture's member, so the global must be set
            // before any pass is applied.
            device->SetTexture(unit, stages[index].texture, kTexDim2D);
            device->SetTextureTransform(unit, kTexDim2D, kTexGenDisabled, true, nullptr);
        };
        SetGfxDeviceHooks(hooks);
    }
}
} // namespace

class CombinerTest : public GfxDeviceTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because it provides the m_Device that is copied into the
        // global next.
        GfxDeviceTest::SetUp();
        device = m_Device;
        InstallStageHooks();
        // The Env helpers and the direct GL calls in the tests act on the active unit, so each
        // test starts on unit 0.
        glActiveTexture(GL_TEXTURE0);
    }
    void TearDown() override
    {
        // The global only borrows the fixture's device, so it is cleared before the base class
        // tears down.
        device = nullptr;
        GfxDeviceTest::TearDown();
    }
    // These stand for the last words sent. All bits set matches no word used in these tests, so
    // the first call is not mistaken for a repeat.
    unsigned m_Color = ~0u;
    unsigned m_Alpha = ~0u;
};

TEST_F(CombinerTest, ModulateWordSendsFunctionArgumentsAndScale)
{
    ApplyCombinerGLES(m_Color, m_Alpha, Word(kModulate, kTexture, 0, kPrevious, 0),
                      Word(kReplace, kTexture, 0, 0, 0));
    EXPECT_EQ(Env(GL_TEXTURE_ENV_MODE), GL_COMBINE);
    EXPECT_EQ(Env(GL_COMBINE_RGB), GL_MODULATE);
    EXPECT_EQ(Env(GL_SRC0_RGB), GL_TEXTURE);
    EXPECT_EQ(Env(GL_OPERAND0_RGB), GL_SRC_COLOR);
    EXPECT_EQ(Env(GL_SRC1_RGB), GL_PREVIOUS);
    EXPECT_EQ(Env(GL_OPERAND1_RGB), GL_SRC_COLOR);
    EXPECT_EQ(EnvFloat(GL_RGB_SCALE), 1.0f);
    EXPECT_EQ(Env(GL_COMBINE_ALPHA), GL_REPLACE);
    // The applied word is written back to the caller's variable, which is what lets the second
    // call below recognise a repeat.
    EXPECT_EQ(m_Color, Word(kModulate, kTexture, 0, kPrevious, 0));

    // The same words again send nothing: a change made behind the cache survives.
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);
    ApplyCombinerGLES(m_Color, m_Alpha, Word(kModulate, kTexture, 0, kPrevious, 0),
                      Word(kReplace, kTexture, 0, 0, 0));
    EXPECT_EQ(Env(GL_COMBINE_RGB), GL_ADD);
}

TEST_F(CombinerTest, AlphaArgumentsAlwaysUseAlphaOperands)
{
    // The second alpha argument is source 2 with operand 2, giving the byte 2 | 2 << 2 = 0x0A.
    // Operand 0 selects the colour in the colour combiner but the alpha here.
    ApplyCombinerGLES(m_Color, m_Alpha, Word(kReplace, kTexture, 0, 0, 0),
                      Word(kModulate, kTexture, 0, kConstant, 2, 2));
    EXPECT_EQ(Env(GL_COMBINE_ALPHA), GL_MODULATE);
    EXPECT_EQ(Env(GL_SRC0_ALPHA), GL_TEXTURE);
    EXPECT_EQ(Env(GL_OPERAND0_ALPHA), GL_SRC_ALPHA);
    EXPECT_EQ(Env(GL_SRC1_ALPHA), GL_CONSTANT);
    EXPECT_EQ(Env(GL_OPERAND1_ALPHA), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(EnvFloat(GL_ALPHA_SCALE), 2.0f);
}

TEST_F(CombinerTest, DotProductLeavesTheAlphaCombinerAloneButRecordsIt)
{
    // Serves as a marker: if the alpha word were sent, this would turn into GL_MODULATE.
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_ADD);
    const uint32_t alpha = Word(kModulate, kTexture, 0, kPrimary, 0);
    ApplyCombinerGLES(m_Color, m_Alpha, Word(kDot3RGB, kTexture, 0, kPrimary, 0), alpha);
    EXPECT_EQ(Env(GL_COMBINE_RGB), GL_DOT3_RGB);
    EXPECT_EQ(Env(GL_COMBINE_ALPHA), GL_ADD);
    EXPECT_EQ(m_Alpha, alpha);
}

// An interpolation's third argument lives in the function byte; a third argument of constant
// alpha looks like a dot-product function there and must not stop the alpha set-up.
TEST_F(CombinerTest, InterpolationTakesItsThirdArgumentFromTheFunctionByte)
{
    // The function byte is 0x80 | 4 | 2 = 0x86: the top bit selects interpolation, the next field
    // is operand 1 (source alpha) and the low two bits name the constant. Without the top bit it
    // is 6, the same as kDot3RGB, so the interpolation bit has to be considered first.
    const uint32_t lerpByConstantAlpha =
        0x01000000u | (kTexture << 16) | (0x80u | 1u << 2 | kConstant) << 8 | kPrevious;
    const uint32_t alpha = Word(kReplace, kPrimary, 0, 0, 0);
    ApplyCombinerGLES(m_Color, m_Alpha, lerpByConstantAlpha, alpha);
    EXPECT_EQ(Env(GL_COMBINE_RGB), GL_INTERPOLATE);
    EXPECT_EQ(Env(GL_SRC0_RGB), GL_TEXTURE);
    EXPECT_EQ(Env(GL_SRC1_RGB), GL_PREVIOUS);
    EXPECT_EQ(Env(GL_SRC2_RGB), GL_CONSTANT);
    EXPECT_EQ(Env(GL_OPERAND2_RGB), GL_SRC_ALPHA);
    // Seeing the primary colour here shows that the alpha word was sent and not skipped as for a
    // dot product.
    EXPECT_EQ(Env(GL_SRC0_ALPHA), GL_PRIMARY_COLOR);
    EXPECT_EQ(m_Alpha, alpha);
}

TEST_F(CombinerTest, PassesThatCannotRunHereGetNoCombiners)
{
    // One stage more than there are units, so the full array must be refused while the same array
    // cut to the limit is accepted.
    std::vector<Vorlex::TextureBinding> stages(gGraphicsCaps.maxTexUnits + 1);
    for (auto& s : stages)
        s = {TextureID(1),
             Word(kModulate, kTexture, 0, kPrevious, 0),
             Word(kReplace, kTexture, 0, 0, 0),
             false,
             {}};
    EXPECT_FALSE(
        m_Device->CreateTextureCombiners((int)stages.size(), stages.data(), nullptr, false, false).IsValid());
    TextureCombinersHandle fits =
        m_Device->CreateTextureCombiners(gGraphicsCaps.maxTexUnits, stages.data(), nullptr, false, false);
    EXPECT_TRUE(fits.IsValid());
    m_Device->DeleteTextureCombiners(fits);
    // Deleting also invalidates the caller's handle.
    EXPECT_FALSE(fits.IsValid());

    // The word is 0x0100A000: bit 15 marks the interpolation and bit 13 makes it one that cannot
    // be set up.
    stages[0].color = 0x01000000u | 0x8000u | 0x2000u; // interpolation with bit 13 set
    EXPECT_FALSE(m_Device->CreateTextureCombiners(1, stages.data(), nullptr, false, false).IsValid());

    {
        GfxDeviceHooks hooks = GetGfxDeviceHooks();
        hooks.isTextureStageSupported = [](const Vorlex::TextureBinding*, int, const Vorlex::PropertySheet*)
        { return false; };
        SetGfxDeviceHooks(hooks);
    }
    // A valid word is put back so that the refusal below can come only from the hook.
    stages[0].color = Word(kModulate, kTexture, 0, kPrevious, 0);
    EXPECT_FALSE(m_Device->CreateTextureCombiners(1, stages.data(), nullptr, false, false).IsValid());
}

TEST_F(CombinerTest, TwoStagesModulateTheTextureAndAddAConstant)
{
    // 2x2 checker of white and mid-grey texels.
    const std::vector<uint8_t> texels = {255, 255, 255, 255, 128, 128, 128, 255,
                                         128, 128, 128, 255, 255, 255, 255, 255};
    const TextureID texture = m_Device->CreateTextureID();
    // Binding through the device makes this the target of the direct glTexImage2D upload that
    // follows.
    m_Device->SetTexture(0, texture, kTexDim2D);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    m_Device->SetTextureParams(texture, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);

    // The first stage multiplies the texel by the vertex colour and the second adds 0.25 to blue.
    // The second stage never reads its texture but still needs one, because GL skips the combiner
    // of a unit whose texturing is off.
    Vorlex::TextureBinding stages[2] = {
        {texture, Word(kModulate, kTexture, 0, kPrimary, 0), Word(kReplace, kPrimary, 0, 0, 0), false, {}},
        {texture,
         Word(kAdd, kPrevious, 0, kConstant, 0),
         Word(kReplace, kPrevious, 0, 0, 0),
         true,
         {0, 0, 0.25f, 0}},
    };
    TextureCombinersHandle combiners = m_Device->CreateTextureCombiners(2, stages, nullptr, false, false);
    ASSERT_TRUE(combiners.IsValid());
    m_Device->SetTextureCombiners(combiners, nullptr);
    // Applying the second stage works on unit 1, so unit 0 has to be selected again afterwards.
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);

    ClearTo(0, 0, 0);
    DrawImmediateQuad(0, 1, 0.5f, 0.5f);
    // With a vertex colour of 1, 0.5, 0.5 the white texel gives 255, 127.5 and 127.5 + 63.75 =
    // 191.25; the tolerance of 2 absorbs rounding.
    EXPECT_PIXEL_NEAR(Pixel(10, 10), 255, 127, 191, 2); // white texel
    // Grey gives 128, then 128 * 0.5 = 64, and 64 + 63.75 = 127.75 for blue.
    EXPECT_PIXEL_NEAR(Pixel(50, 10), 128, 64, 128, 2);  // grey texel
    m_Device->DeleteTextureCombiners(combiners);
}

TEST_F(CombinerTest, FewerStagesThanUnitsTurnTheOtherUnitsOff)
{
    // With fewer units there would not be two further units to switch off.
    ASSERT_GE(gGraphicsCaps.maxTexUnits, 3);
    const TextureID texture = m_Device->CreateTextureID();
    // All three units get a texture first, so that units 1 and 2 have something to turn off when
    // the one-stage pass is applied.
    for (int unit = 0; unit < 3; ++unit)
        m_Device->SetTexture(unit, texture, kTexDim2D);
    Vorlex::TextureBinding stage = {
        texture, Word(kModulate, kTexture, 0, kPrimary, 0), Word(kReplace, kPrimary, 0, 0, 0), false, {}};
    TextureCombinersHandle combiners = m_Device->CreateTextureCombiners(1, &stage, nullptr, false, false);
    m_Device->SetTextureCombiners(combiners, nullptr);
    for (int unit = 0; unit < 3; ++unit)
    {
        // The enable flag for 2D texturing is kept per unit, so each unit is made active before it
        // is queried.
        glActiveTexture(GL_TEXTURE0 + unit);
        EXPECT_EQ(Enabled(GL_TEXTURE_2D), unit == 0) << unit;
    }
    // The loop ends with unit 2 active, so unit 0 is selected again for the calls that follow.
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    m_Device->DeleteTextureCombiners(combiners);
}

TEST_F(CombinerTest, InsideTheRenderLoopTheSamePassIsNotReapplied)
{
    Vorlex::TextureBinding stage = {m_Device->CreateTextureID(),
                                    Word(kModulate, kTexture, 0, kPrimary, 0),
                                    Word(kReplace, kPrimary, 0, 0, 0),
                                    false,
                                    {}};
    // The pass has a single stage, so each time it is really applied the counter rises by exactly
    // one.
    TextureCombinersHandle combiners = m_Device->CreateTextureCombiners(1, &stage, nullptr, false, false);
    static bool s_InsideLoop = false;
    {
        GfxDeviceHooks hooks = GetGfxDeviceHooks();
        hooks.isInsideRenderLoop = []() { return s_InsideLoop; };
        SetGfxDeviceHooks(hooks);
    }

    s_InsideLoop = true;
    // The first call applies the pass; the second finds the same pass already set and skips it,
    // leaving the count at 1.
    m_Device->SetTextureCombiners(combiners, nullptr);
    m_Device->SetTextureCombiners(combiners, nullptr);
    EXPECT_EQ(s_ApplyCount, 1);
    // Dropping the cached properties forces the next call to apply the pass again, even though the
    // handle has not changed.
    m_Device->InvalidatePropertyCache();
    m_Device->SetTextureCombiners(combiners, nullptr);
    EXPECT_EQ(s_ApplyCount, 2);
    // Outside the loop the shortcut is not taken, so the same pass is applied once more and the
    // count reaches 3.
    s_InsideLoop = false;
    m_Device->SetTextureCombiners(combiners, nullptr);
    EXPECT_EQ(s_ApplyCount, 3);
    m_Device->DeleteTextureCombiners(combiners);
}
