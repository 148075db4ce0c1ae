// The built-in textures, generated once for the whole test program.
#include "tests/Graphics/GraphicsTestFixture.h"

#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/LightAttenuation.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/TexEnv.h"

// Generates the built-in textures on the test device and checks their texels, settings and the
// shader parameter names they are reached by. Some textures have a getter; the ramp and the red
// one are found by taking the texture id from their named environment and searching the live
// Texture2D objects for it. Generation happens once per process and is kept, so its test depends
// on nothing having generated the textures earlier. The attenuation curve is tested alone, without
// a device.
class BuiltinTexturesTest : public GraphicsDeviceTest
{
};

TEST(LightAttenuationTest, FadesToZeroOverTheLastPartOfTheRange)
{
    EXPECT_FLOAT_EQ(LightAttenuateNormalized(0.0f), 1.0f);
    // At 0.64 the curve is still plain 1 / (1 + 25 * 0.64) = 1/17, with no fade applied.
    EXPECT_NEAR(LightAttenuateNormalized(0.64f), 1.0f / 17.0f, 1e-6);
    EXPECT_FLOAT_EQ(LightAttenuateNormalized(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(LightAttenuateNormalized(2.0f), 0.0f);
    // 0.82 lies halfway between 0.64 and 1, so the fade factor is 0.5.
    EXPECT_NEAR(LightAttenuateNormalized(0.82f), 1.0f / (1.0f + 25.0f * 0.82f) * 0.5f, 1e-6);
}

TEST_F(BuiltinTexturesTest, GeneratedOnceWithTheirTexelsAndBuiltinNames)
{
    // Fails if any earlier test in the same program has generated the textures.
    ASSERT_FALSE(builtintex::AreBuiltinTexturesGenerated());
    builtintex::GenerateBuiltinTextures();
    const int count = Object::FindObjectsOfType(ClassID(Texture2D));
    EXPECT_EQ(count, 9);
    // A second call must create nothing, so the object count stays the same.
    builtintex::GenerateBuiltinTextures();
    EXPECT_EQ(Object::FindObjectsOfType(ClassID(Texture2D)), count);

    Texture2D* halo = builtintex::GetHaloTexture();
    ASSERT_NE(halo, nullptr);
    EXPECT_EQ(halo->GetHideFlags(), 13);
    EXPECT_EQ(halo->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(halo->GetSettings().m_WrapMode, kTexWrapClamp);
    const uint8_t* alpha = halo->GetRawImageData();
    // Row 32, column 32 of the 64-wide image, its centre.
    EXPECT_EQ(alpha[32 * 64 + 32], 255);
    EXPECT_EQ(alpha[32 * 64 + 0], 0); // d = 1 gives floor(0.5)
    for (int corner : {0, 63, 63 * 64, 63 * 64 + 63})
        EXPECT_EQ(alpha[corner], 0);

    Texture2D* attenuation = builtintex::GetAttenuationTexture();
    ASSERT_NE(attenuation, nullptr);
    EXPECT_EQ(attenuation->GetDataWidth(), 1024);
    EXPECT_EQ(attenuation->GetRawImageData()[0], 255);
    EXPECT_EQ(attenuation->GetRawImageData()[1023], 0);

    Texture2D* white = builtintex::GetWhiteTexture();
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->GetSettings().m_Aniso, 0);
    EXPECT_EQ(white->GetRawImageData()[5], 255);

    // The ramp and red textures through their built-in environments.
    BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
    std::vector<Object*> textures;
    Object::FindObjectsOfType(ClassID(Texture2D), &textures);
    // Returns null when no live texture has the id, which the callers assert against.
    auto byID = [&](TextureID id) -> Texture2D*
    {
        for (Object* object : textures)
            if (static_cast<Texture2D*>(object)->GetTextureID() == id)
                return static_cast<Texture2D*>(object);
        return nullptr;
    };
    int index = -1;
    ASSERT_TRUE(IsTexEnvBuiltinParam("grayscaleRamp", &index));
    Texture2D* ramp = byID(GetBuiltinTexEnvParam(index).GetTextureID());
    ASSERT_NE(ramp, nullptr);
    for (int row = 0; row < 2; ++row)
    {
        // Four bytes a texel: column 200 holds the value 200 in both rows, in colour and alpha
        // alike.
        const uint8_t* texel = ramp->GetRawImageData() + (row * 256 + 200) * 4;
        EXPECT_EQ(texel[0], 200);
        EXPECT_EQ(texel[3], 200);
    }
    ASSERT_TRUE(IsTexEnvBuiltinParam("red", &index));
    Texture2D* red = byID(GetBuiltinTexEnvParam(index).GetTextureID());
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->GetRawImageData()[0], 255);
    EXPECT_EQ(red->GetRawImageData()[3], 0);
    int vector = -1;
    ASSERT_TRUE(IsVectorBuiltinParam("grayscaleRamp_TexelSize", &vector));
    // The x component is the width of one texel, for a ramp 256 texels wide.
    EXPECT_FLOAT_EQ(values.GetVectorParam(vector).x, 1.0f / 256);

    ASSERT_TRUE(IsTexEnvBuiltinParam("lightmap", &index));
    EXPECT_EQ(GetBuiltinTexEnvParam(index).GetTextureID(), builtintex::GetBlackTexture());
    EXPECT_NE(builtintex::GetDefaultTexture(kTexDim2D).m_ID, 0);
    EXPECT_EQ(builtintex::GetDefaultTexture(kTexDimAny), builtintex::GetDefaultTexture(kTexDim2D));
    // Dimensions without a default give the empty id 0, while "any" falls back to the 2D one.
    EXPECT_EQ(builtintex::GetDefaultTexture(kTexDim3D).m_ID, 0);
    EXPECT_EQ(builtintex::GetDefaultTexture(kTexDimCUBE).m_ID, 0);
}
