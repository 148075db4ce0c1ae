// The lightmap list of a level: appending stops at 254 lightmaps with one error naming what was taken,
// replacing keeps any number, and the texture-ID table answers null IDs for missing textures and past
// its end; a lightmapped renderer draws with its lightmap bound as "quelt_Lightmap".
#include "External/vorlex/ShaderKeywords.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "tests/RenderLoop/RenderLoopTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
class LightmapSettingsTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        m_Settings = static_cast<LightmapSettings*>(Object::Produce(ClassID(LightmapSettings)));
        m_Settings->Reset();
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        DestroySingleObject(m_Settings);
        RenderLoopTest::TearDown();
    }

    LightmapSettings* m_Settings = nullptr;
};

std::vector<LightmapData> Empty(int count)
{
    return std::vector<LightmapData>(static_cast<size_t>(count));
}
} // namespace

TEST_F(LightmapSettingsTest, AppendingStopsAtTheLimit)
{
    struct Case
    {
        int present, offered, expected;
        const char* message; // empty: no error
    };
    const Case cases[] = {
        {250, 10, 254,
         "Can't append 10 lightmaps, since that would exceed the 254 lightmaps limit. Appending only 4 "
         "lightmaps."},
        {254, 3, 254, "Appending only 0 lightmaps."},
        // A list set from a script beyond the limit takes nothing more (not a negative count).
        {300, 2, 300, "Appending only 0 lightmaps."},
        {10, 244, 254, ""},
    };
    for (const Case& c : cases)
    {
        m_Settings->SetLightmaps(Empty(c.present));
        LogCapture log;
        m_Settings->AppendLightmaps(Empty(c.offered));
        EXPECT_EQ(static_cast<int>(m_Settings->GetLightmaps().size()), c.expected)
            << c.present << "+" << c.offered;
        if (*c.message)
            EXPECT_TRUE(log.Contains(c.message)) << c.present << "+" << c.offered;
        else
            EXPECT_TRUE(log.Messages().empty());
    }
}

TEST_F(LightmapSettingsTest, TheTableHoldsTextureIDsAndNullForMissingOnes)
{
    auto* far = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    far->Reset();
    far->InitTexture(4, 4, kTexFormatRGBA32, 0, 1);
    far->AwakeFromLoad(kDefaultAwakeFromLoad);
    std::vector<LightmapData> lightmaps(2);
    lightmaps[0].m_Lightmap = far;
    m_Settings->SetLightmaps(lightmaps);
    EXPECT_EQ(m_Settings->GetLightmapTexture(0).first, far->GetTextureID());
    EXPECT_NE(far->GetTextureID(), TextureID());
    EXPECT_EQ(m_Settings->GetLightmapTexture(0).second, TextureID());
    EXPECT_EQ(m_Settings->GetLightmapTexture(1).first, TextureID());
    EXPECT_EQ(m_Settings->GetLightmapTexture(2).first, TextureID());
    // A destroyed texture is missing after the next rebuild.
    DestroySingleObject(far);
    m_Settings->Rebuild();
    EXPECT_EQ(m_Settings->GetLightmapTexture(0).first, TextureID());
}

TEST_F(LightmapSettingsTest, ALightmappedRendererDrawsWithItsLightmap)
{
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, m_Settings);
    auto* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    texture->Reset();
    texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texture->SetPixel(0, x, y, ColorRGBAf(1, 0, 0, 1));
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    texture->UpdateImageData();
    std::vector<LightmapData> lightmaps(1);
    lightmaps[0].m_Lightmap = texture;
    m_Settings->SetLightmaps(lightmaps);

    MakeCamera(ColorRGBAf(0, 0, 1, 1));
    Quelt::Material* material = MakeMaterial("Shader \"Probe/Lightmapped\" { SubShader { Pass { SetTexture "
                                             "[quelt_Lightmap] { combine texture } } } }");
    MeshRenderer& renderer = MakeRenderer("lit", MakeCubeMesh(), material, Vector3f(0, 0, 0));
    renderer.SetLightmapIndexInt(0);
    RunFrame();
    EXPECT_TRUE(PixelNear(Pixel(kSize / 2, kSize / 2), 255, 0, 0));
    const uint32_t on = 1u << keywords::Create("LIGHTMAP_ON"), off = 1u << keywords::Create("LIGHTMAP_OFF");
    EXPECT_EQ(g_ShaderKeywords & (on | off), on);

    // An index past the list draws without a lightmap.
    renderer.SetLightmapIndexInt(5);
    RunFrame();
    EXPECT_EQ(g_ShaderKeywords & (on | off), off);
    DestroySingleObject(texture);
}
