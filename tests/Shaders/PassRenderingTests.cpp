// Passes applied through the real device on the headless surface, checked by reading pixels back.
#include "ShaderTestFixture.h"

#include "Runtime/Shaders/TexEnv.h"

#include <GLES/glext.h>

using namespace Vorlex;

namespace
{
// Wraps one pass body in a complete shader text. Without properties the Properties block is still
// written, only empty.
std::string OnePass(const std::string& body, const std::string& properties = "")
{
    return "Shader \"Test\" { Properties { " + properties + " } SubShader { Pass { " + body + " } } }";
}
} // namespace

// Half-transparent red over blue gives 0.5 * 255 red plus (1 - 0.5) * 255 blue, so 128 and 127;
// the tolerance of 2 covers either rounding of 127.5.
TEST_F(ShaderDeviceTest, ColorAndBlendOfAPass)
{
    ShaderPtr opaque = Parse(OnePass("Color (1, 0, 0, 1)"));
    ShaderPtr blended = Parse(OnePass("Blend SrcAlpha OneMinusSrcAlpha Color (1, 0, 0, 0.5)"));
    ASSERT_TRUE(opaque && blended);

    ClearTo(0, 0, 1);
    DrawWithShader(*opaque, nullptr);
    EXPECT_PIXEL_NEAR(Pixel(), 255, 0, 0, 1);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    // Blending reads the destination, which the opaque draw has just turned red, so the blue must
    // be put back first.
    ClearTo(0, 0, 1);
    DrawWithShader(*blended, nullptr);
    EXPECT_PIXEL_NEAR(Pixel(), 128, 0, 127, 2);
}

TEST_F(ShaderDeviceTest, DepthTestAndDepthWrite)
{
    ShaderPtr red = Parse(OnePass("Color (1, 0, 0, 1)"));
    ShaderPtr green = Parse(OnePass("Color (0, 1, 0, 1)"));
    ShaderPtr alwaysBlue = Parse(OnePass("ZTest Always Color (0, 0, 1, 1)"));
    ShaderPtr noWrite = Parse(OnePass("ZWrite Off Color (1, 1, 0, 1)"));
    ASSERT_TRUE(red && green && alwaysBlue && noWrite);

    ClearTo(0, 0, 0);
    DrawWithShader(*red, nullptr, -0.5f);
    DrawWithShader(*green, nullptr, 0.5f); // behind: LEqual rejects it
    EXPECT_PIXEL_NEAR(Pixel(), 255, 0, 0, 1);
    // Same depth at which green was just rejected, so only ZTest Always can bring the blue
    // through.
    DrawWithShader(*alwaysBlue, nullptr, 0.5f);
    EXPECT_PIXEL_NEAR(Pixel(), 0, 0, 255, 1);

    ClearTo(0, 0, 0);
    DrawWithShader(*noWrite, nullptr, -0.9f);
    // Yellow at -0.9 passed the test but left the depth buffer alone. Had it written, green at
    // -0.5 would lie behind it and the pixel would stay yellow.
    DrawWithShader(*green, nullptr, -0.5f); // nothing nearer was written
    EXPECT_PIXEL_NEAR(Pixel(), 0, 255, 0, 1);
}

// The draws share one depth with no clear between them, which works because the default LEqual
// accepts equal depth. Cull Front goes first: its proof is the untouched black of the clear, which
// a later draw would hide.
TEST_F(ShaderDeviceTest, CullModes)
{
    ShaderPtr front = Parse(OnePass("Cull Front Color (1, 1, 1, 1)"));
    ShaderPtr back = Parse(OnePass("Color (1, 1, 1, 1)"));
    ShaderPtr off = Parse(OnePass("Cull Off Color (0, 1, 0, 1)"));
    ASSERT_TRUE(front && back && off);
    ClearTo(0, 0, 0);
    DrawWithShader(*front, nullptr);
    EXPECT_PIXEL_NEAR(Pixel(), 0, 0, 0, 1);
    DrawWithShader(*back, nullptr);
    EXPECT_PIXEL_NEAR(Pixel(), 255, 255, 255, 1);
    DrawWithShader(*off, nullptr);
    EXPECT_PIXEL_NEAR(Pixel(), 0, 255, 0, 1);
}

// With lighting on, the material decides the colour and the blue of the Color command must not
// show. With lighting off the red material is ignored instead.
TEST_F(ShaderDeviceTest, LightingUsesTheMaterialAndItsProperties)
{
    ShaderPtr lit = Parse(OnePass("Lighting On Material { Diffuse [_Color] } Color (0, 0, 1, 1)",
                                  "_Color (\"Main\", Color) = (1, 0, 0, 1)"));
    ShaderPtr unlit = Parse(OnePass("Lighting Off Material { Diffuse (1, 0, 0, 1) } Color (0, 0, 1, 1)"));
    ASSERT_TRUE(lit && unlit);
    GfxVertexLight light;
    light.position = Vector4f(0, 0, -1, 0); // travelling into the screen, onto a surface facing +z
    light.color[0] = light.color[1] = light.color[2] = light.color[3] = 1.0f;
    device->SetLight(0, light);
    const float noAmbient[4] = {0, 0, 0, 1};
    device->SetAmbient(noAmbient);

    std::unique_ptr<PropertySheet> sheet(lit->MakeProperties());
    ClearTo(0, 0, 0);
    DrawWithShader(*lit, sheet.get());
    EXPECT_PIXEL_NEAR(Pixel(), 255, 0, 0, 2);

    // Only the sheet changes between these two draws, so [_Color] has to be read from the sheet at
    // draw time, not fixed when the shader is built.
    const float green[4] = {0, 1, 0, 1};
    sheet->SetVector(FastPropertyName("_Color"), green);
    DrawWithShader(*lit, sheet.get());
    EXPECT_PIXEL_NEAR(Pixel(), 0, 255, 0, 2);

    DrawWithShader(*unlit, nullptr);
    EXPECT_PIXEL_NEAR(Pixel(), 0, 0, 255, 1);
}

TEST_F(ShaderDeviceTest, FogOfThePassAndOfTheScene)
{
    // Exponential fog keeps e^(-density * distance) of the surface colour. With density 100 even a
    // distance of 0.1 leaves e^-10, far less than one 8-bit step, so the pixel is pure fog colour.
    ShaderPtr ownFog = Parse(OnePass("Fog { Mode Exp Density 100 Color (0, 1, 0, 1) } Color (1, 0, 0, 1)"));
    ShaderPtr noFog = Parse(OnePass("Fog { Mode Off } Color (1, 0, 0, 1)"));
    ShaderPtr sceneFog = Parse(OnePass("Color (1, 0, 0, 1)"));
    ASSERT_TRUE(ownFog && noFog && sceneFog);

    ClearTo(0, 0, 0);
    DrawWithShader(*ownFog, nullptr, -0.5f);
    EXPECT_PIXEL_NEAR(Pixel(), 0, 255, 0, 2);
    DrawWithShader(*noFog, nullptr, -0.5f);
    EXPECT_PIXEL_NEAR(Pixel(), 255, 0, 0, 1);
    EXPECT_FALSE(glIsEnabled(GL_FOG));

    // No Fog block: the scene's mode, here off.
    g_GlobalFogMode = 0;
    // Switches GL fog on again, since the noFog draw left it off. Without this the next check
    // would pass even if the scene's mode were not applied.
    DrawWithShader(*ownFog, nullptr, -0.5f);
    DrawWithShader(*sceneFog, nullptr, -0.5f);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_PIXEL_NEAR(Pixel(), 255, 0, 0, 1);

    // Linear scene fog read from the built-in fog values.
    BuiltinShaderParamValues& values = GetBuiltinParamValues();
    // Linear fog keeps (end - distance) / (end - start), clamped to 0..1. From a distance of 0.1
    // on that is 0, so the scene's blue replaces the red. The start and end vectors repeat one
    // number, so it does not matter which component is read as the scalar.
    values.SetVectorParam(FastPropertyName("quelt_FogStart").BuiltinIndex(), Vector4f(0, 0, 0, 0));
    values.SetVectorParam(FastPropertyName("quelt_FogEnd").BuiltinIndex(), Vector4f(0.1f, 0.1f, 0.1f, 0.1f));
    values.SetVectorParam(FastPropertyName("quelt_FogColor").BuiltinIndex(), Vector4f(0, 0, 1, 1));
    g_GlobalFogMode = kFogLinear;
    DrawWithShader(*sceneFog, nullptr, -0.5f);
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    EXPECT_PIXEL_NEAR(Pixel(), 0, 0, 255, 2);
    // The fog mode is a global, so it is switched off again for whatever runs next. The EXPECT
    // checks above do not return on failure, so this line is still reached.
    g_GlobalFogMode = 0;
}

TEST_F(ShaderDeviceTest, TextureStageCombinesTextureWithConstantColour)
{
    // Each channel is multiplied on its own: 200 * 0.5 = 100, 100 * 1 = 100 and 50 * 1 = 50.
    ShaderPtr shader =
        Parse(OnePass("SetTexture [_MainTex] { constantColor (0.5, 1, 1, 1) combine texture * constant }",
                      "_MainTex (\"Base\", 2D) = \"white\" {}"));
    ASSERT_TRUE(shader);
    Texture texture;
    texture.info.textureID = UploadTexture(200, 100, 50);
    texture.info.dimension = kTexDim2D;
    std::unique_ptr<PropertySheet> sheet(shader->MakeProperties());
    sheet->SetTexture(FastPropertyName("_MainTex"), &texture);

    ClearTo(0, 0, 0);
    DrawWithShader(*shader, sheet.get());
    EXPECT_PIXEL_NEAR(Pixel(), 100, 100, 50, 2);
    EXPECT_EQ(device->GetDeviceState().textures[0].texture, texture.info.textureID);
    EXPECT_EQ(device->GetDeviceState().activeTextureUnit, 0);

    // Nothing assigned anywhere: the stage draws the default 2-D texture.
    static TextureID s_Default;
    // Static storage lets the lambda below use the ID without a capture, and keeps it valid for as
    // long as the hook is installed.
    s_Default = UploadTexture(255, 255, 255);
    {
        ShaderRuntimeHooks hooks = GetShaderRuntimeHooks();
        hooks.getDefaultTexture = [](TextureDimension) { return s_Default; };
        SetShaderRuntimeHooks(hooks);
    }
    std::unique_ptr<PropertySheet> empty(shader->MakeProperties());
    DrawWithShader(*shader, empty.get());
    EXPECT_PIXEL_NEAR(Pixel(), 128, 255, 255, 2);
}

// If unit 0 stayed on after the textured draw, its red texel would still take part in the plain
// pass and the pixel would not be pure green.
TEST_F(ShaderDeviceTest, PassWithoutStagesTurnsTexturingOff)
{
    ShaderPtr textured = Parse(OnePass("SetTexture [_MainTex] { combine texture }"));
    ShaderPtr plain = Parse(OnePass("Color (0, 1, 0, 1)"));
    ASSERT_TRUE(textured && plain);
    Texture texture;
    texture.info.textureID = UploadTexture(255, 0, 0);
    texture.info.dimension = kTexDim2D;
    PropertySheet sheet;
    sheet.SetTexture(FastPropertyName("_MainTex"), &texture);
    ClearTo(0, 0, 0);
    DrawWithShader(*textured, &sheet);
    EXPECT_PIXEL_NEAR(Pixel(), 255, 0, 0, 1);
    DrawWithShader(*plain, &sheet);
    EXPECT_PIXEL_NEAR(Pixel(), 0, 255, 0, 1);
    EXPECT_FALSE(device->GetDeviceState().textures[0].enabled);
}

TEST_F(ShaderDeviceTest, StageMatrixNameStaysOnTheEnvironment)
{
    ShaderPtr withMatrix = Parse(OnePass("SetTexture [_MainTex] { Matrix [_Rot] combine texture }"));
    ASSERT_TRUE(withMatrix);
    Texture texture;
    texture.info.textureID = UploadTexture(255, 255, 255);
    texture.info.dimension = kTexDim2D;
    PropertySheet sheet;
    const FastPropertyName mainTex("_MainTex"), rot("_Rot");
    sheet.SetTexture(mainTex, &texture);
    Matrix4x4f shift = Matrix4x4f::identity;
    // Row 0, column 3 is the translation in u, so texture coordinates move by 0.25.
    shift.Get(0, 3) = 0.25f;
    sheet.SetMatrix(rot, shift);

    DrawWithShader(*withMatrix, &sheet);
    const TexEnv* env = sheet.GetTexEnv(mainTex);
    // The test sets no matrix on the environment itself. The name gets there from the stage's
    // Matrix [_Rot] during the draw, and the value comes from the sheet's matrix property.
    EXPECT_EQ(env->GetMatrix().name, rot);
    EXPECT_FALSE(env->IsIdentity());
    // The unit received the property's matrix.
    const TextureUnitStateGLES& unit = device->GetDeviceState().textures[0];
    EXPECT_FALSE(unit.identityMatrix);
    EXPECT_EQ(unit.textureMatrix.Get(0, 3), 0.25f);
}
