// Shader assets: parsing on load, the magenta default in place of broken or unrunnable text, the
// shadow passes, LOD controls and the serialized form.
#include "tests/Materials/MaterialsTestFixture.h"

#include "External/vorlex/ShaderErrors.h"
#include "External/vorlex/ShaderTags.h"
#include "Runtime/Shaders/ShaderBuilder.h"

#include <algorithm>

namespace
{
const char kRedShader[] = "Shader \"Test/Red\" { SubShader { Pass { Color (1, 0, 0, 1) } } }";
// A cube-map stage cannot run on this device.
const char kCubeShader[] = "Shader \"Test/Cube\" { Properties { _Cube (\"C\", CUBE) = \"\" {} } "
                           "SubShader { Pass { SetTexture [_Cube] { combine texture } } } }";
} // namespace

TEST_F(MaterialsTest, ShaderTextParsesWhenTheShaderIsLoaded)
{
    Shader* shader = LoadShader(kRedShader);
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_STREQ(shader->GetName(), "Test/Red");
    EXPECT_EQ(shader->GetScriptClassName(), "Test/Red");
    // The pointer is what proves the text was used: the default shader has one sub-shader too, so
    // the count below would pass for either.
    ASSERT_NE(shader->GetParsedShader(), Shader::GetDefaultParsedShader());
    EXPECT_EQ(shader->GetParsedShader()->GetSubShaderCount(), 1);
    EXPECT_EQ(ConsoleLines("Unsupported:"), 0);
}

TEST_F(MaterialsTest, BrokenOrUnrunnableTextFallsBackToTheDefaultShader)
{
    struct Case
    {
        const char* text;
        // The newline is part of the match: "Unsupported: \n" then stands for an empty name and
        // cannot match the start of "Unsupported: Test/Broken\n".
        const char* consoleLine;
    };
    const Case cases[] = {
        {"Shader { SubShader { Pass { } } }", "Unsupported: \n"}, // fails before the name
        {"Shader \"Test/Broken\" { SubShader { Pass { Cull Sideways } } }", "Unsupported: Test/Broken\n"},
        {kCubeShader, "Unsupported: Test/Cube\n"},
        {"", "Unsupported: \n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Console output piles up over the whole test, and the first and last cases expect the
        // same line. Counting from this mark keeps the last case at 1 instead of 2.
        const size_t mark = ConsoleText().size();
        Shader* shader = LoadShader(c.text, false);
        EXPECT_FALSE(shader->IsSupported());
        EXPECT_EQ(shader->GetParsedShader(), Shader::GetDefaultParsedShader());
        EXPECT_EQ(ConsoleLines(c.consoleLine, mark), 1) << ConsoleText().substr(mark);
    }
}

TEST_F(MaterialsTest, SetScriptReplacesTheParsedShaderAndSaysWhetherItIsReal)
{
    Shader* shader = LoadShader(kCubeShader, false);
    ASSERT_FALSE(shader->IsSupported());
    EXPECT_TRUE(shader->SetScript(std::string(kRedShader)));
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_EQ(shader->GetScript(), kRedShader);
    EXPECT_STREQ(shader->GetName(), "Test/Red");

    // The text ends inside the braces, after the name was read, so the shader is called X although
    // its contents are the default's.
    EXPECT_FALSE(shader->SetScript(std::string("Shader \"X\" {")));
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_STREQ(shader->GetName(), "X");
}

TEST_F(MaterialsTest, TheDefaultShaderIsHiddenMagentaAndParsesCleanly)
{
    const std::string expected = std::string("Shader \"Default\" {\tSubShader { Tags { \"ForceSupported\" = "
                                             "\"True\" } Pass{ Cull Off SetTexture[_Dummy] { constantColor "
                                             "(1,0,1,1) combine constant }}}\t \n}");
    EXPECT_EQ(Shader::GetDefaultShaderText(), expected);
    ShaderErrors errors;
    // The caller owns the parsed shader and deletes it below.
    Vorlex::IntShader* parsed = Vorlex::ParseShader(expected.data(), expected.size(), nullptr, errors);
    EXPECT_TRUE(errors.IsEmpty());
    delete parsed;

    Shader* shader = Shader::GetDefault();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(Shader::GetDefault(), shader);
    EXPECT_EQ(shader->GetHideFlags(), 13);
    // The default counts as unsupported even though its text parses without errors and has a pass
    // to draw with, so false here does not mean undrawable.
    EXPECT_FALSE(shader->IsSupported());
    Vorlex::IntShader* lab = shader->GetParsedShader();
    ASSERT_EQ(lab->GetSubShaderCount(), 1);
    EXPECT_EQ(lab->GetSubShader(0).GetTotalPassCount(), 1);
}

TEST_F(MaterialsTest, ShadowPassesAreFoundByLightModeIgnoringCase)
{
    Shader* shader = LoadShader("Shader \"Test/Shadow\" { SubShader { Pass { } "
                                "Pass { Tags { \"LightMode\" = \"shadowcaster\" } } } }");
    ASSERT_TRUE(shader->IsSupported());
    ASSERT_NE(shader->GetShadowCasterPass(), nullptr);
    // The untagged pass at index 0 is skipped; the lower-case "shadowcaster" at index 1 matches.
    EXPECT_EQ(shader->GetShadowCasterPass(), shader->GetParsedShader()->GetSubShader(0).GetPass(1));
    EXPECT_EQ(shader->GetShadowCollectorPass(), nullptr);
    EXPECT_EQ(Shader::FindLightModePass(shader->GetParsedShader(), Vorlex::kPassShadowCollector), nullptr);
}

TEST_F(MaterialsTest, SubShaderWithTagValueFindsTheFirstMatch)
{
    Shader* shader =
        LoadShader("Shader \"Test/Tags\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } } "
                   "SubShader { Tags { \"RenderType\" = \"Transparent\" } Pass { } } }");
    const int tag = GetShaderTagID("RenderType");
    // The text says "Transparent" and the lookup "transparent"; both give the same tag ID, so
    // sub-shader 1 is found. A value that no sub-shader carries gives -1.
    EXPECT_EQ(shader->GetSubShaderWithTagValue(tag, GetShaderTagID("transparent")), 1);
    EXPECT_EQ(shader->GetSubShaderWithTagValue(tag, GetShaderTagID("Opaque")), 0);
    EXPECT_EQ(shader->GetSubShaderWithTagValue(tag, GetShaderTagID("Cutout")), -1);
}

TEST_F(MaterialsTest, LODLimitsRepickSubShadersAndKeepCustomQueues)
{
    Shader* shader = LoadShader("Shader \"Test/LOD\" { SubShader { LOD 300 Pass { } } }");
    Quelt::Material* follows = NewMaterial(shader);
    Quelt::Material* custom = NewMaterial(shader);
    custom->SetCustomRenderQueue(3100);
    // This reference is used after each limit change below, so changing a limit must re-pick the
    // active sub-shader in place, not replace the parsed shader.
    const Vorlex::IntShader& lab = *shader->GetParsedShader();
    ASSERT_EQ(lab.GetActiveSubShaderIndex(Vorlex::kRenderPathVertexLit), 0);

    // Setting the current value does nothing; below the only sub-shader's LOD leaves none active.
    Shader::SetGLobalMaximumShaderLOD(Shader::GetGlobalMaximumShaderLOD());
    EXPECT_EQ(lab.GetActiveSubShaderIndex(Vorlex::kRenderPathVertexLit), 0);
    // 200 is below the sub-shader's LOD of 300, so the active index drops to -1. The material
    // without a custom queue then reports 2000, while the custom 3100 stays.
    Shader::SetGLobalMaximumShaderLOD(200);
    EXPECT_EQ(Shader::GetGlobalMaximumShaderLOD(), 200);
    EXPECT_EQ(lab.GetActiveSubShaderIndex(Vorlex::kRenderPathVertexLit), -1);
    EXPECT_EQ(follows->GetRenderQueue(), 2000);
    EXPECT_EQ(custom->GetRenderQueue(), 3100);
    Shader::SetGLobalMaximumShaderLOD(INT_MAX);
    EXPECT_EQ(lab.GetActiveSubShaderIndex(Vorlex::kRenderPathVertexLit), 0);

    // The shader's own limit overrides the global one.
    shader->SetMaximumShaderLOD(100);
    EXPECT_EQ(shader->GetMaximumShaderLOD(), 100);
    // The global limit is back at INT_MAX, so only the shader's own 100, below 300, can have ruled
    // the sub-shader out.
    EXPECT_EQ(lab.GetActiveSubShaderIndex(Vorlex::kRenderPathVertexLit), -1);
    EXPECT_EQ(custom->GetRenderQueue(), 3100);
}

TEST_F(MaterialsTest, DestroyingAShaderUnlinksItsMaterials)
{
    Shader* shader = LoadShader(kRedShader);
    Quelt::Material* material = NewMaterial(shader);
    EXPECT_FALSE(shader->GetMaterialUsers().empty());
    // Untracked first, or TearDown would destroy the same shader a second time.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), shader));
    DestroySingleObject(shader);
    // The material falls back to the default shader and rebuilds without touching freed memory.
    material->ClearProperties();
    EXPECT_EQ(material->GetShader(), Shader::GetDefault());
    EXPECT_EQ(material->GetPassCount(), 1);
}

TEST_F(MaterialsTest, ShaderSerializesAsItsTextAssetFields)
{
    Shader* shader = LoadShader(kRedShader, false);
    shader->SetName("red.shader");
    shader->SetPathName("Assets/red.shader");
    std::vector<uint8_t> bytes = WriteBytes(*shader);
    ByteBuilder expected;
    // Name, text, then path, each padded to 4 bytes: "red.shader" takes 4 bytes of length, 10
    // characters and 2 zeros, 16 in all.
    expected.String("red.shader").String(kRedShader).String("Assets/red.shader");
    EXPECT_EQ(bytes, expected.bytes);

    Shader* loaded = Track(static_cast<Shader*>(Object::Produce(ClassID(Shader))));
    ASSERT_TRUE(ReadBytes(bytes, *loaded));
    EXPECT_FALSE(loaded->IsSupported()); // not parsed until awakened
    loaded->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_TRUE(loaded->IsSupported());
    // The name now comes from the parsed text, not from the "red.shader" that was stored.
    EXPECT_STREQ(loaded->GetName(), "Test/Red");
}
