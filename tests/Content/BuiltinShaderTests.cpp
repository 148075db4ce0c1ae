// The authored shaders as the player meets them: read from the built files through the persistent
// manager, parsed on this device, found by name through the name map read from mainData.
#include "tests/Content/ContentTestSupport.h"

#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Tools/DataBuilder/BuiltinResourceTable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
class BuiltinContentTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(LoadedScriptMapper(), nullptr) << ContentLoadError(); }

    static Shader* Find(const std::string& name) { return LoadedScriptMapper()->FindShader(name); }
};

// The shader names the name map lists, by the shader each entry resolves to.
std::map<Shader*, std::string> MappedShaders()
{
    std::map<Shader*, std::string> shaders;
    for (const auto& [reference, name] : LoadedScriptMapper()->GetShaders().GetObjectToName())
        shaders[reference] = name;
    return shaders;
}
} // namespace

TEST_F(BuiltinContentTest, EveryAuthoredShaderIsBuiltAtItsFixedIDAndParsesOnThisDevice)
{
    ConsoleCapture console;
    const std::map<Shader*, std::string> mapped = MappedShaders();
    const std::vector<std::string> files = AuthoredShaderFiles();
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file);
        ASSERT_NE(FindBuiltinResource(file, "Shader"), nullptr) << "not a built-in resource name";
        Shader* shader = LoadBuiltinShader(file);
        ASSERT_NE(shader, nullptr);
        // Parsed into a shader of its own, not the magenta stand-in.
        EXPECT_TRUE(shader->IsSupported());
        EXPECT_GT(shader->GetParsedShader()->GetSubShaderCount(), 0);
        EXPECT_NE(shader->GetParsedShader(), Shader::GetDefaultParsedShader());
        // Listed in the name map under the name its text declares, and found by that name.
        auto entry = mapped.find(shader);
        ASSERT_NE(entry, mapped.end()) << "missing from the name map";
        EXPECT_EQ(entry->second, shader->GetName());
        EXPECT_EQ(Find(shader->GetName()), shader);
    }
    EXPECT_EQ(mapped.size(), files.size()) << "the name map lists shaders that are not authored";
    EXPECT_EQ(console.Text().find("Unsupported"), std::string::npos) << console.Text();
    EXPECT_EQ(console.Text().find("not found"), std::string::npos) << console.Text();
}

TEST_F(BuiltinContentTest, ShaderNamesAreUnique)
{
    std::set<std::string> names;
    for (const auto& [shader, name] : MappedShaders())
        EXPECT_TRUE(names.insert(name).second) << "two shaders are named " << name;
}

TEST_F(BuiltinContentTest, QueueTagsGiveTheirQueues)
{
    const struct
    {
        const char* shader;
        int queue;
    } kCases[] = {
        {"VertexLit", 2000},
        {"Diffuse", 2000},
        {"Transparent/VertexLit", 3000},
        {"Transparent/Diffuse", 3000},
        {"Transparent/Cutout/Diffuse", 2450},
        {"Particles/Additive", 3000},
        {"Particles/VertexLit Blended", 3000},
        {"GUI/Text Shader", 3000},
        // No sub-shader of its own: the queue comes with the sub-shaders of its fallback chain.
        {"Transparent/Parallax Specular", 3000},
        {"Transparent/Cutout/Bumped Specular", 2450},
    };
    for (const auto& test : kCases)
    {
        SCOPED_TRACE(test.shader);
        Shader* shader = Find(test.shader);
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(shader->GetParsedShader()->GetRenderQueue(), test.queue);
    }
    Shader* transparent = Find("Transparent/Diffuse");
    ASSERT_NE(transparent, nullptr);
    EXPECT_TRUE(transparent->GetParsedShader()->GetIgnoreProjector());
}

TEST_F(BuiltinContentTest, FallbacksAppendTheSubShadersOfTheWholeChain)
{
    // "Diffuse" falls back to "VertexLit": its own sub-shader first, then VertexLit's.
    Shader* vertexLit = Find("VertexLit");
    Shader* diffuse = Find("Diffuse");
    ASSERT_NE(vertexLit, nullptr);
    ASSERT_NE(diffuse, nullptr);
    const Vorlex::IntShader& lit = *vertexLit->GetParsedShader();
    const Vorlex::IntShader& parsed = *diffuse->GetParsedShader();
    ASSERT_EQ(parsed.GetSubShaderCount(), 1 + lit.GetSubShaderCount());
    EXPECT_EQ(parsed.GetSubShader(1).GetPass(0), lit.GetSubShader(0).GetPass(0));
    EXPECT_EQ(parsed.GetFallbackName(), "VertexLit");
    EXPECT_EQ(parsed.GetUsedShaders(), std::vector<long>{vertexLit->GetInstanceID()});

    // Three steps without sub-shaders of their own: Parallax Specular -> Bumped Specular -> Specular
    // -> VertexLit. Each shader names only its direct fallback among the shaders it uses.
    Shader* parallax = Find("Parallax Specular");
    Shader* bumped = Find("Bumped Specular");
    ASSERT_NE(parallax, nullptr);
    ASSERT_NE(bumped, nullptr);
    const Vorlex::IntShader& chain = *parallax->GetParsedShader();
    ASSERT_EQ(chain.GetSubShaderCount(), lit.GetSubShaderCount());
    EXPECT_EQ(chain.GetSubShader(0).GetPass(0), lit.GetSubShader(0).GetPass(0));
    EXPECT_EQ(chain.GetUsedShaders(), std::vector<long>{bumped->GetInstanceID()});

    // Their declared properties stay theirs, so materials keep the values of richer devices.
    EXPECT_TRUE(chain.GetDefaultProperties()->GetTexEnv(Vorlex::FastPropertyName("_ParallaxMap")) != nullptr);
}

TEST_F(BuiltinContentTest, UsePassSharesTheNamedPassOfAnotherShader)
{
    Shader* fast = Find("Legacy Shaders/Diffuse Fast");
    Shader* diffuse = Find("Diffuse");
    ASSERT_NE(fast, nullptr);
    ASSERT_NE(diffuse, nullptr);
    const Vorlex::IntShader& parsed = *fast->GetParsedShader();
    ASSERT_GE(parsed.GetSubShaderCount(), 1);
    const Vorlex::SubShader& first = parsed.GetSubShader(0);
    ASSERT_EQ(first.GetTotalPassCount(), 1);
    EXPECT_EQ(first.GetPass(0), diffuse->GetParsedShader()->GetSubShader(0).GetPass(0));
    EXPECT_EQ(first.GetPass(0)->GetName(), "BASE");
    // The used shaders name the pass's owner and the fallback.
    const std::vector<long>& used = parsed.GetUsedShaders();
    EXPECT_NE(std::find(used.begin(), used.end(), diffuse->GetInstanceID()), used.end());
    EXPECT_NE(std::find(used.begin(), used.end(), Find("VertexLit")->GetInstanceID()), used.end());
}

TEST_F(BuiltinContentTest, TheDefaultDiffuseMaterialLoadsWithItsShader)
{
    Object* object = LoadBuiltinResource("Default-Diffuse.mat", "Material");
    ASSERT_NE(object, nullptr);
    Quelt::Material& material = *static_cast<Quelt::Material*>(object);
    EXPECT_STREQ(material.GetName(), "Default-Diffuse");
    ASSERT_EQ(material.GetShader(), Find("Diffuse"));
    EXPECT_EQ(material.GetShader(), LoadBuiltinShader("Normal-Diffuse.shader"));
    EXPECT_TRUE(material.GetShader()->IsSupported());
    const ColorRGBAf colour = material.GetColor(Vorlex::FastPropertyName("_Color"));
    EXPECT_EQ(colour, ColorRGBAf(1, 1, 1, 1));
    EXPECT_TRUE(material.HasProperty(Vorlex::FastPropertyName("_MainTex")));
    EXPECT_EQ(material.GetTexture(Vorlex::FastPropertyName("_MainTex")), nullptr);
    EXPECT_EQ(material.GetRenderQueue(), 2000);
    EXPECT_EQ(material.GetPassCount(), 1);
}
