// The authored shaders drawing on the real device: a square drawn with a material of each shader
// family comes out in the colour its combiners and blend give, read back from the surface.
#include "tests/Content/ContentTestSupport.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>

using Quelt::Material;
using Vorlex::FastPropertyName;

namespace
{
// What the engine binds for the overlay shaders before they draw.
enum class Binding
{
    kNone,
    kHaloFalloff,  // the render settings bind the built-in halo falloff texture
    kFlareTexture, // the flare manager binds the flare's texture (here a white one)
    kClipInside,   // the GUI clip texture, its matrix putting the square inside the clip rectangle
    kClipOutside,  // ... and outside it
};

struct DrawCase
{
    const char* shader;
    const char* colourProperty; // null: the shader's default colours
    ColorRGBAf colour;
    QuadColour vertexColour;
    QuadColour clearColour;
    float clearDepth; // 0 fails the default depth test for the square at depth 0.5
    float ambient;    // the device's ambient light (grey), halved as the render loop sends it
    int r, g, b;
    const char* what;
    Binding binding = Binding::kNone;
};

const QuadColour kWhite = {1, 1, 1, 1};
const QuadColour kRed = {1, 0, 0, 1};
const QuadColour kBlue = {0, 0, 1, 1};
const QuadColour kBlack = {0, 0, 0, 1};

const DrawCase kDrawCases[] = {
    // Lit: ambient times the material colour, doubled to make up for the halved lights.
    {"Diffuse", "_Color", {1, 0, 0, 1}, kWhite, kBlue, 1, 0.5f, 255, 0, 0, "diffuse, full ambient"},
    {"VertexLit", "_Color", {0, 1, 0, 1}, kWhite, kBlue, 1, 0.25f, 0, 128, 0, "vertex-lit, half ambient"},
    {"Self-Illumin/VertexLit",
     "_Color",
     {0, 1, 0, 1},
     kWhite,
     kBlue,
     1,
     0.0f,
     255,
     255,
     255,
     "self-illuminated glows without light (white illumination texture)"},
    // Transparent: blended by the colour's alpha and not written where the depth test fails.
    {"Transparent/VertexLit",
     "_Color",
     {0, 0, 1, 0.5f},
     kWhite,
     kRed,
     1,
     0.5f,
     128,
     0,
     128,
     "transparent, half alpha over red"},
    {"Transparent/Diffuse",
     "_Color",
     {0, 0, 1, 0.5f},
     kWhite,
     kRed,
     0,
     0.5f,
     255,
     0,
     0,
     "transparent behind what is drawn"},
    // Cut out: alpha not above the cutoff of 0.5 drops the texel.
    {"Transparent/Cutout/Diffuse",
     "_Color",
     {0, 1, 0, 0.4f},
     kWhite,
     kRed,
     1,
     0.5f,
     255,
     0,
     0,
     "cutout below the cutoff"},
    {"Transparent/Cutout/Diffuse",
     "_Color",
     {0, 1, 0, 0.6f},
     kWhite,
     kRed,
     1,
     0.5f,
     0,
     255,
     0,
     "cutout above the cutoff"},
    // Particles: vertex colour times the tint (0.5 by default), doubled.
    {"Particles/Additive",
     nullptr,
     {},
     {0.5f, 0, 0, 1},
     {0, 0.5f, 0, 1},
     1,
     0,
     128,
     128,
     0,
     "additive particles add"},
    {"Particles/Alpha Blended",
     nullptr,
     {},
     {0, 0, 1, 0.5f},
     kRed,
     1,
     0,
     128,
     0,
     128,
     "alpha-blended particles blend"},
    {"Particles/Multiply",
     nullptr,
     {},
     {0.5f, 1, 1, 1},
     kWhite,
     1,
     0,
     128,
     255,
     255,
     "multiplying particles darken"},
    // Overlays: drawn whatever the depth buffer holds.
    {"Hidden/Internal-GUITexture",
     nullptr,
     {},
     {0.25f, 0.5f, 0, 0.25f},
     kBlue,
     0,
     0,
     64,
     128,
     128,
     "GUI texture: twice the vertex colour, blended by its alpha"},
    {"Hidden/Internal-GUITextureClip",
     nullptr,
     {},
     {1, 0, 0, 0.5f},
     kBlue,
     0,
     0,
     128,
     0,
     128,
     "GUI background, inside the clip rectangle",
     Binding::kClipInside},
    {"Hidden/Internal-GUITextureClip",
     nullptr,
     {},
     {1, 0, 0, 0.5f},
     kBlue,
     0,
     0,
     0,
     0,
     255,
     "GUI background, outside the clip rectangle",
     Binding::kClipOutside},
    {"Hidden/Internal-GUITextureBlit",
     nullptr,
     {},
     {0, 1, 0, 1},
     kBlue,
     0,
     0,
     0,
     255,
     0,
     "GUI blit, inside the clip rectangle",
     Binding::kClipInside},
    {"Hidden/Internal-GUITextureClipText",
     "_Color",
     {0, 1, 0, 1},
     kWhite,
     kRed,
     0,
     0,
     0,
     255,
     0,
     "GUI text in its colour",
     Binding::kClipInside},
    {"Hidden/Internal-GUITextureClipText",
     "_Color",
     {0, 1, 0, 1},
     kWhite,
     kRed,
     0,
     0,
     255,
     0,
     0,
     "GUI text outside the clip rectangle",
     Binding::kClipOutside},
    {"GUI/Text Shader", "_Color", {0, 1, 0, 0.5f}, kWhite, kRed, 1, 0, 128, 128, 0, "font text, half alpha"},
    {"Hidden/Internal-Halo",
     nullptr,
     {},
     {0.5f, 0, 0, 1},
     {0, 0, 0.5f, 1},
     1,
     0,
     128,
     0,
     128,
     "halos add their vertex colour at the falloff centre",
     Binding::kHaloFalloff},
    {"Hidden/Internal-Flare",
     nullptr,
     {},
     {0.5f, 0, 0, 1},
     {0, 0, 0.5f, 1},
     0,
     0,
     128,
     0,
     128,
     "flares add over everything",
     Binding::kFlareTexture},
};

class ContentDrawTest : public ::testing::TestWithParam<DrawCase>
{
protected:
    void SetUp() override { ASSERT_NE(LoadedScriptMapper(), nullptr) << ContentLoadError(); }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
    }

    Material* NewMaterial(Shader& shader)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        m_Objects.push_back(material);
        return material;
    }

    Texture2D* NewTexture(int size, TextureFormat format, const uint8_t* texel, int texelBytes)
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
        m_Objects.push_back(texture);
        texture->Reset();
        if (!texture->InitTexture(size, size, format, 0, 1))
            return nullptr;
        for (int i = 0; i < size * size; ++i)
            std::memcpy(texture->GetRawImageData() + i * texelBytes, texel, texelBytes);
        texture->SetFilterMode(kTexFilterNearest);
        texture->SetWrapMode(kTexWrapClamp);
        texture->UpdateImageData();
        return texture;
    }

    static int BuiltinTexEnvIndex(const char* name)
    {
        for (int i = 0; i < kShaderTexEnvCount; ++i)
            if (std::strcmp(GetBuiltinTexEnvParamName(i), name) == 0)
                return i;
        return -1;
    }

    // Binds what the engine binds for the case, as the render settings, the flare manager and the
    // GUI clipping do.
    void Bind(Binding binding)
    {
        BuiltinShaderParamValues& builtins = device->GetBuiltinParamValues();
        const uint8_t white[4] = {255, 255, 255, 255};
        switch (binding)
        {
        case Binding::kNone:
            break;
        case Binding::kHaloFalloff:
            GetBuiltinTexEnvParam(BuiltinTexEnvIndex("_HaloFalloff"))
                .InitFromTexture(builtintex::GetHaloTexture(), nullptr);
            break;
        case Binding::kFlareTexture:
            GetBuiltinTexEnvParam(BuiltinTexEnvIndex("_FlareTexture"))
                .InitFromTexture(NewTexture(2, kTexFormatRGBA32, white, 4), nullptr);
            break;
        case Binding::kClipInside:
        case Binding::kClipOutside:
        {
            // The GUI's clip texture: opaque inside a transparent one-texel ring, its coordinates
            // made from the eye position by the clip matrix.
            const uint8_t opaque = 255;
            Texture2D* clip = NewTexture(16, kTexFormatAlpha8, &opaque, 1);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    if (x == 0 || y == 0 || x == 15 || y == 15)
                        clip->GetRawImageData()[y * 16 + x] = 0;
            clip->UpdateImageData();
            const FastPropertyName clipName("_GUIClipTexture");
            Vorlex::g_GlobalProperties->SetTexture(clipName, clip);
            Vorlex::g_GlobalProperties->GetTexEnv(clipName)->SetTexGen(kTexGenEyeLinear);
            // The square's centre (eye 0, 0) maps to the texture's middle, or beyond its edge.
            Matrix4x4f matrix;
            matrix.SetIdentity();
            matrix.Get(0, 0) = matrix.Get(1, 1) = 0.25f;
            matrix.Get(0, 3) = matrix.Get(1, 3) = binding == Binding::kClipInside ? 0.5f : 2.0f;
            builtins.SetMatrixParam(BuiltinMatrixIndex("_GUIClipTextureMatrix"), matrix);
            break;
        }
        }
    }

    static int BuiltinMatrixIndex(const char* name)
    {
        for (int i = 0; i < kShaderMatrixCount; ++i)
            if (std::strcmp(GetBuiltinMatrixParamName(i), name) == 0)
                return i;
        return -1;
    }

    std::vector<Object*> m_Objects;
};

TEST_P(ContentDrawTest, DrawsInTheExpectedColourAndBlend)
{
    const DrawCase& test = GetParam();
    SCOPED_TRACE(test.what);
    Shader* shader = LoadedScriptMapper()->FindShader(test.shader);
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->IsSupported());
    Material* material = NewMaterial(*shader);
    if (test.colourProperty)
        material->SetColor(FastPropertyName(test.colourProperty), test.colour);

    Bind(test.binding);
    const float ambient[4] = {test.ambient, test.ambient, test.ambient, 1};
    device->SetAmbient(ambient);
    device->DisableLights(0);
    ClearSurface(test.clearColour, test.clearDepth);
    ASSERT_EQ(material->GetPassCount(), 1);
    const Vorlex::ChannelAssigns* channels = material->SetPass(0);
    ASSERT_NE(channels, nullptr);
    DrawQuad(channels, test.vertexColour);
    const HeadlessGLES::Pixel pixel = CentrePixel();
    EXPECT_NEAR(pixel.r, test.r, 2);
    EXPECT_NEAR(pixel.g, test.g, 2);
    EXPECT_NEAR(pixel.b, test.b, 2);
}

// Failures and test names say which case it is.
void PrintTo(const DrawCase& test, std::ostream* out)
{
    *out << test.shader << ": " << test.what;
}

std::string CaseName(const ::testing::TestParamInfo<DrawCase>& info)
{
    std::string name;
    bool upper = true;
    for (const char* c = info.param.what; *c; ++c)
    {
        if (std::isalnum(static_cast<unsigned char>(*c)))
        {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
            upper = false;
        }
        else
            upper = true;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(AuthoredShaders, ContentDrawTest, ::testing::ValuesIn(kDrawCases), CaseName);

TEST_F(ContentDrawTest, BlitCopyCopiesItsTextureOverEverything)
{
    Shader* shader = LoadBuiltinShader("Internal-BlitCopy.shader");
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->IsSupported());
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    m_Objects.push_back(texture);
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1));
    const uint8_t texel[4] = {0, 200, 100, 255};
    for (int i = 0; i < 4; ++i)
        std::memcpy(texture->GetRawImageData() + i * 4, texel, 4);
    texture->SetFilterMode(kTexFilterNearest);
    texture->UpdateImageData();

    Material* material = NewMaterial(*shader);
    material->SetTexture(FastPropertyName("_MainTex"), texture);
    ClearSurface(kRed, 0);
    const Vorlex::ChannelAssigns* channels = material->SetPass(0);
    ASSERT_NE(channels, nullptr);
    DrawQuad(channels, kBlack);
    const HeadlessGLES::Pixel pixel = CentrePixel();
    EXPECT_NEAR(pixel.r, 0, 1);
    EXPECT_NEAR(pixel.g, 200, 1);
    EXPECT_NEAR(pixel.b, 100, 1);
}
} // namespace
