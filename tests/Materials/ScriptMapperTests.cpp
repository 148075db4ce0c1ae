// The shader name map: lookups by name with the hidden-object rule, the old-name table, removal of
// run-time shaders, fallbacks and UsePass found through it, and its serialized form.
#include "tests/Materials/MaterialsTestFixture.h"

#include <algorithm>

namespace
{
std::string OnePassShader(const std::string& name, const std::string& pass = "")
{
    return "Shader \"" + name + "\" { SubShader { Pass { " + pass + " } } }";
}
} // namespace

TEST_F(MaterialsTest, OldShaderNamesAreTranslatedByTheFirstMatchingRowOnly)
{
    struct Case
    {
        const char* lookup;
        std::vector<std::string> present;
        const char* expected; // nullptr: not found
    };
    const Case cases[] = {
        {" Glossy", {"Specular"}, "Specular"},
        {" Glossy", {"Glossy"}, nullptr},  // the row's current name is missing: no further search
        {"Glossy", {"Specular"}, nullptr}, // no row without the leading space
        {" Diffuse (fast)", {"Legacy Shaders/Diffuse Fast"}, "Legacy Shaders/Diffuse Fast"},
        {"Alpha/Bumped", {"Transparent/Bumped Diffuse"}, "Transparent/Bumped Diffuse"},
        {"Specular", {"Specular"}, "Specular"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lookup);
        TearDown();
        SetUp();
        for (const std::string& name : c.present)
            LoadShader(OnePassShader(name));
        Shader* found = m_Mapper->FindShader(c.lookup);
        if (c.expected)
        {
            ASSERT_NE(found, nullptr);
            EXPECT_STREQ(found->GetName(), c.expected);
        }
        else
            EXPECT_EQ(found, nullptr);
    }
    EXPECT_EQ(std::string(kBackwardsCompatShaderNames[35].oldName), " Decal");
}

TEST_F(MaterialsTest, HiddenBuiltinShadersLoseToVisibleOnesOfTheSameName)
{
    Shader* visible = LoadShader(OnePassShader("Twin"));
    Shader* hidden = LoadShader(OnePassShader("Twin"));
    hidden->SetHideFlags(13);
    EXPECT_EQ(m_Mapper->FindShader("Twin"), visible);
    EXPECT_EQ(Shader::Find("Twin"), visible);

    // Both visible: the later one in the index wins.
    hidden->SetHideFlags(0);
    EXPECT_EQ(m_Mapper->FindShader("Twin"), hidden);

    // A hidden one alone is still found.
    m_Mapper->RemoveShader(*hidden);
    visible->SetHideFlags(13);
    EXPECT_EQ(m_Mapper->FindShader("Twin"), visible);
}

TEST_F(MaterialsTest, DestroyingARunTimeShaderRemovesItFromTheMap)
{
    Shader* shader = LoadShader(OnePassShader("Temporary"));
    ASSERT_EQ(Shader::Find("Temporary"), shader);
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), shader));
    DestroySingleObject(shader);
    EXPECT_EQ(Shader::Find("Temporary"), nullptr);
    EXPECT_TRUE(m_Mapper->GetShaders().GetObjectToName().empty());
    EXPECT_FALSE(m_Mapper->RemoveShader(*LoadShader(OnePassShader("Other"), false)));
}

TEST_F(MaterialsTest, FallbacksAndUsePassFindShadersByName)
{
    Shader* base = LoadShader(OnePassShader("Test/Base", "Name \"Red\" Color (1, 0, 0, 1)"));
    ASSERT_TRUE(base->IsSupported());

    // The shader's own sub-shader cannot run here; the fallback's keeps it supported.
    Shader* withFallback = LoadShader("Shader \"Test/Cube\" { Properties { _Cube (\"C\", CUBE) = \"\" {} } "
                                      "SubShader { Pass { SetTexture [_Cube] { combine texture } } } "
                                      "Fallback \"Test/Base\" }");
    ASSERT_TRUE(withFallback->IsSupported());
    const Vorlex::IntShader& lab = *withFallback->GetParsedShader();
    ASSERT_EQ(lab.GetSubShaderCount(), 1);
    EXPECT_EQ(lab.GetSubShader(0).GetPass(0), base->GetParsedShader()->GetSubShader(0).GetPass(0));
    EXPECT_EQ(lab.GetUsedShaders(), std::vector<long>{base->GetInstanceID()});

    Shader* user = LoadShader("Shader \"Test/User\" { SubShader { UsePass \"Test/Base/RED\" } }");
    ASSERT_TRUE(user->IsSupported());
    EXPECT_EQ(user->GetParsedShader()->GetSubShader(0).GetPass(0),
              base->GetParsedShader()->GetSubShader(0).GetPass(0));

    // The same text without a name map has nothing to fall back to.
    SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
    Shader* alone = LoadShader("Shader \"Test/Cube2\" { Properties { _Cube (\"C\", CUBE) = \"\" {} } "
                               "SubShader { Pass { SetTexture [_Cube] { combine texture } } } "
                               "Fallback \"Test/Base\" }",
                               false);
    EXPECT_FALSE(alone->IsSupported());
    SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
}

TEST_F(MaterialsTest, NameMapReadsEntriesInFileOrderAndRebuildsItsIndex)
{
    Shader* a = LoadShader(OnePassShader("A"), false);
    Shader* b = LoadShader(OnePassShader("B"), false);
    // Without a serialized file a reference is written as its instance ID and a zero.
    ByteBuilder file;
    file.Int(3);
    file.Int(a->GetInstanceID()).Int(0).String("First");
    file.Int(b->GetInstanceID()).Int(0).String("Second");
    file.Int(a->GetInstanceID()).Int(0).String("Again"); // a reference already read keeps its name
    ScriptMapper* mapper = Track(static_cast<ScriptMapper*>(Object::Produce(ClassID(ScriptMapper))));
    ASSERT_TRUE(ReadBytes(file.bytes, *mapper));

    EXPECT_EQ(mapper->GetShaders().GetObjectToName().size(), 2u);
    EXPECT_EQ(mapper->FindShader("First"), a);
    EXPECT_EQ(mapper->FindShader("Second"), b);
    EXPECT_EQ(mapper->FindShader("Again"), nullptr);

    // Written back in reference order.
    std::vector<uint8_t> written = WriteBytes(*mapper);
    ByteBuilder expected;
    expected.Int(2);
    const bool aFirst = a->GetInstanceID() < b->GetInstanceID();
    Shader* first = aFirst ? a : b;
    Shader* second = aFirst ? b : a;
    expected.Int(first->GetInstanceID()).Int(0).String(aFirst ? "First" : "Second");
    expected.Int(second->GetInstanceID()).Int(0).String(aFirst ? "Second" : "First");
    EXPECT_EQ(written, expected.bytes);

    // A cut file leaves the map without the entries that did not arrive.
    std::vector<uint8_t> cut(file.bytes.begin(), file.bytes.begin() + 4 + 8 + 4);
    EXPECT_FALSE(ReadBytes(cut, *mapper));
    EXPECT_EQ(mapper->FindShader("First"), nullptr);
}
