// The lightmap list of a level: appending stops at 254 lightmaps with one error naming what was taken,
// replacing keeps any number, and the texture-ID table answers null IDs for missing textures and past
// its end; a lightmapped renderer draws with its lightmap pass and its lightmap bound as
// "quelt_Lightmap".
#include "External/vorlex/ShaderKeywords.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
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

// The pass a renderer draws with follows its lightmap: none, an index past the list or a lightmap
// without a texture take the "Vertex" pass; a lightmap the "VertexLM" one, with the lightmap bound as
// "quelt_Lightmap"; an RGBM lightmap the "VertexLMRGBM" one where the device has more than two texture
// units. A shader without a lightmap pass draws nothing for a lightmapped renderer.
TEST_F(LightmapSettingsTest, ALightmappedRendererDrawsWithItsLightmapPass)
{
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, m_Settings);
    auto* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    texture->Reset();
    texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texture->SetPixel(0, x, y, ColorRGBAf(1, 0.5f, 0, 1));
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    texture->UpdateImageData();
    std::vector<LightmapData> lightmaps(2);
    lightmaps[0].m_Lightmap = texture;
    m_Settings->SetLightmaps(lightmaps);

    MakeCamera(ColorRGBAf(0, 0, 1, 1));
    // Vertex: green; VertexLM: the lightmap (orange); VertexLMRGBM: the lightmap without its red.
    Quelt::Material* material = MakeMaterial(
        "Shader \"Probe/LightModes\" { SubShader {"
        " Pass { Tags { \"LightMode\" = \"Vertex\" } Color (0, 1, 0, 1) }"
        " Pass { Tags { \"LightMode\" = \"VertexLM\" } SetTexture [quelt_Lightmap] { combine texture } }"
        " Pass { Tags { \"LightMode\" = \"VertexLMRGBM\" } SetTexture [quelt_Lightmap] { combine texture }"
        " SetTexture [quelt_Lightmap] { constantColor (0, 1, 1, 1) combine previous * constant } } } }");
    MeshRenderer& renderer = MakeRenderer("lit", MakeCubeMesh(), material, Vector3f(0, 0, 0));
    const uint32_t on = 1u << keywords::Create("LIGHTMAP_ON"), off = 1u << keywords::Create("LIGHTMAP_OFF");
    const int units = gGraphicsCaps.maxTexUnits;
    struct Case
    {
        const char* name;
        int index, format, units, r, g, b;
        uint32_t keyword;
    };
    const Case cases[] = {
        {"none", -1, kLightmapFormatPlain, units, 0, 255, 0, off},
        {"lightmap", 0, kLightmapFormatPlain, units, 255, 128, 0, on},
        {"RGBM", 0, kLightmapFormatRGBM, units, 0, 128, 0, on},
        {"RGBM on two units", 0, kLightmapFormatRGBM, 2, 255, 128, 0, on},
        {"no texture", 1, kLightmapFormatPlain, units, 0, 255, 0, off},
        {"past the list", 5, kLightmapFormatPlain, units, 0, 255, 0, off},
    };
    for (const Case& c : cases)
    {
        texture->SetLightmapFormat(c.format);
        gGraphicsCaps.maxTexUnits = c.units;
        renderer.SetLightmapIndexInt(c.index);
        RunFrame();
        gGraphicsCaps.maxTexUnits = units;
        EXPECT_TRUE(PixelNear(Pixel(kSize / 2, kSize / 2), c.r, c.g, c.b)) << c.name;
        EXPECT_EQ(g_ShaderKeywords & (on | off), c.keyword) << c.name;
    }

    // Only a "Vertex" pass: drawn without a lightmap, nothing with one.
    renderer.SetMaterial(MakeMaterial("Shader \"Probe/VertexOnly\" { SubShader {"
                                      " Pass { Tags { \"LightMode\" = \"Vertex\" } Color (0, 1, 0, 1) } } }"),
                         0);
    renderer.SetLightmapIndexInt(-1);
    RunFrame();
    EXPECT_TRUE(PixelNear(Pixel(kSize / 2, kSize / 2), 0, 255, 0));
    renderer.SetLightmapIndexInt(0);
    RunFrame();
    EXPECT_TRUE(PixelNear(Pixel(kSize / 2, kSize / 2), 0, 0, 255));
    DestroySingleObject(texture);
}
