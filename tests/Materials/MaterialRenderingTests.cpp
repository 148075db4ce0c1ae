// Materials drawing through the real device on the headless surface, checked by reading pixels.
#include "tests/Materials/MaterialsTestFixture.h"

#include "Runtime/Graphics/Texture2D.h"

using Quelt::Material;
using Vorlex::FastPropertyName;

namespace
{
// Checks materials from setup to screen: a test prepares a material, clears the surface, calls
// SetPass(0), draws a quad and reads the centre pixel. SetPass has to come before DrawQuad because
// the quad carries no vertex colours, so the pass left on the device decides the result. The clear
// colour differs from the expected one each time, so a draw that does nothing fails the pixel
// check.
const char kTintShader[] = "Shader \"Test/Tint\" { Properties { _Color (\"C\", Color) = (1, 1, 1, 1) } "
                           "SubShader { Pass { Color [_Color] } } }";
const char kTextureShader[] = "Shader \"Test/Textured\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} } "
                              "SubShader { Pass { SetTexture [_MainTex] { combine texture } } } }";
} // namespace

TEST_F(MaterialsDeviceTest, AMaterialWithoutAShaderDrawsTheDefaultMagenta)
{
    Material* material = NewMaterial(nullptr);
    // Given no shader, NewMaterial only produces the object and skips CreateMaterial, so the reset
    // is done here.
    material->Reset();
    ClearTo(0, 0, 1);
    ASSERT_NE(material->SetPass(0), nullptr);
    DrawQuad();
    EXPECT_PIXEL_NEAR(Pixel(), 255, 0, 255, 1);

    // The shared default material draws the same, and culling is off for it.
    ClearTo(0, 0, 1);
    ASSERT_NE(Material::GetDefault()->SetPass(0), nullptr);
    EXPECT_EQ(Material::GetDefault()->GetHideFlags(), 13);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    DrawQuad();
    EXPECT_PIXEL_NEAR(Pixel(), 255, 0, 255, 1);

    // A pass number beyond the shader's passes draws nothing rather than reading past them.
    EXPECT_EQ(material->SetPass(1), nullptr);
}

TEST_F(MaterialsDeviceTest, SavedColoursReachThePass)
{
    Material* material = NewMaterial(LoadShader(kTintShader));
    ClearTo(0, 0, 0);
    material->SetPass(0);
    DrawQuad();
    EXPECT_PIXEL_NEAR(Pixel(), 255, 255, 255, 1);

    material->SetColor(FastPropertyName("_Color"), ColorRGBAf(0, 1, 0, 1));
    material->ClearProperties(); // the colour was saved: it survives the rebuild
    ClearTo(0, 0, 0);
    material->SetPass(0);
    DrawQuad();
    EXPECT_PIXEL_NEAR(Pixel(), 0, 255, 0, 1);

    // A property block overrides for one draw sequence without touching the saved colour.
    MaterialPropertyBlock block;
    ASSERT_TRUE(block.AddPropertyColor(FastPropertyName("_Color"), ColorRGBAf(1, 0, 0, 1)));
    // The saved colour is green at this point, so red can only come from the block; SetPass has to
    // follow to carry it to the device.
    block.ApplyToMaterial(material);
    ClearTo(0, 0, 0);
    material->SetPass(0);
    DrawQuad();
    EXPECT_PIXEL_NEAR(Pixel(), 255, 0, 0, 1);
}

TEST_F(MaterialsDeviceTest, SavedTexturesAreBoundWhenTheMaterialIsLoaded)
{
    Texture2D* texture = Track(static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D))));
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1));
    uint8_t* pixels = texture->GetRawImageData();
    // 2x2 texels of 4 bytes make 16; the last round, i = 3, fills bytes 12 to 15 with opaque blue.
    for (int i = 0; i < 4; ++i)
    {
        const uint8_t rgba[4] = {0, 0, 255, 255};
        std::memcpy(pixels + i * 4, rgba, 4);
    }
    texture->SetFilterMode(kTexFilterNearest);
    texture->UpdateImageData();
    ASSERT_TRUE(texture->IsUploaded());

    Shader* shader = LoadShader(kTextureShader);
    Material* material = Track(static_cast<Material*>(Object::Produce(ClassID(Material))));
    // The texture goes straight into the saved map before the shader is set and the material
    // awakened, as if it had been read from a file. The outcomes stay apart below: red means
    // nothing was drawn, white the property's default, blue the saved texture.
    material->GetSavedProperties().GetTexEnvsMap()[FastPropertyName("_MainTex")].m_Texture = texture;
    material->SetShader(shader);
    material->AwakeFromLoad(kDidLoadFromDisk);

    ClearTo(1, 0, 0);
    ASSERT_NE(material->SetPass(0), nullptr);
    DrawQuad();
    EXPECT_PIXEL_NEAR(Pixel(), 0, 0, 255, 1);
}

TEST_F(MaterialsDeviceTest, AMaterialOnABrokenShaderDrawsMagentaUntilTheTextIsFixed)
{
    Shader* shader = LoadShader("Shader \"Test/Fixable\" { SubShader { Pass { Cull Sideways } } }");
    Material* material = NewMaterial(shader);
    ClearTo(0, 0, 0);
    material->SetPass(0);
    DrawQuad();
    EXPECT_PIXEL_NEAR(Pixel(), 255, 0, 255, 1);

    ASSERT_TRUE(shader->SetScript(std::string(kTintShader)));
    material->SetShader(shader); // picks up the new declarations
    // Yellow differs from both the default shader's magenta and the white that _Color declares, so
    // the pixel proves the new pass and the new colour together.
    material->SetColor(FastPropertyName("_Color"), ColorRGBAf(1, 1, 0, 1));
    ClearTo(0, 0, 0);
    material->SetPass(0);
    DrawQuad();
    EXPECT_PIXEL_NEAR(Pixel(), 255, 255, 0, 1);
}
