// Materials and their saved properties: merging with the shader's declarations, the runtime sheet
// and its rebuilds, queues, instances, property blocks and the serialized forms.
#include "tests/Materials/MaterialsTestFixture.h"

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

using Quelt::Material;
using Vorlex::FastPropertyName;

namespace
{
// The declared values are picked to be told apart later: _Gloss starts at 0.7, so a saved or set
// value differs from it, and _Color is white. With no Queue tag, the shader falls in queue 2000.
const char kPropsShader[] = "Shader \"Test/Props\" { Properties { _Gloss (\"G\", Range(0, 1)) = 0.7 "
                            "_Color (\"C\", Color) = (1, 1, 1, 1) _MainTex (\"T\", 2D) = \"white\" {} } "
                            "SubShader { Pass { } } }";
// Shares just _Color with Test/Props and declares it blue instead of white. Its Transparent tag
// gives queue 3000, and its two passes differ from the single pass of the default shader.
const char kOtherShader[] = "Shader \"Test/Other\" { Properties { _Color (\"C\", Color) = (0, 0, 1, 1) "
                            "_Extra (\"E\", Float) = 5 } SubShader { Tags { \"Queue\" = \"Transparent\" "
                            "\"RenderType\" = \"Glass\" } Pass { } Pass { } } }";

FastPropertyName Name(const char* name)
{
    return FastPropertyName(name);
}

// Compares the bytes, not the values within a tolerance, so 0.0 and -0.0 count as different. That
// suits matrices that were copied or built by the same calls, not results of rounded arithmetic.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.GetPtr(), b.GetPtr(), sizeof(float) * 16) == 0;
}
} // namespace

// The saved floats are put in before SetShader, so the merge meets a sheet that already holds one
// declared name and one undeclared name.
TEST_F(MaterialsTest, SavedValuesOverrideTheShaderDefaultsAndUndeclaredOnesWait)
{
    Shader* props = LoadShader(kPropsShader);
    Shader* other = LoadShader(kOtherShader);
    Material* material = Track(static_cast<Material*>(Object::Produce(ClassID(Material))));
    QueltPropertySheet& saved = material->GetSavedProperties();
    saved.GetFloatsMap()[Name("_Gloss")] = 0.3f;
    saved.GetFloatsMap()[Name("_Extra")] = 9.0f; // not declared by Test/Props
    material->SetShader(props);

    EXPECT_FLOAT_EQ(material->GetFloat(Name("_Gloss")), 0.3f);
    // The saved entry stays where it is, but a name the shader does not declare is left out of the
    // runtime sheet, which HasProperty asks.
    EXPECT_FALSE(material->HasProperty(Name("_Extra")));
    EXPECT_EQ(material->GetColor(Name("_Color")).b, 1.0f);
    // The declarations were merged into the saved sheet without touching saved values.
    EXPECT_FLOAT_EQ(saved.GetFloatsMap().at(Name("_Gloss")), 0.3f);
    ASSERT_EQ(saved.GetColorsMap().count(Name("_Color")), 1u);
    // at() throws when the name is absent, so this lookup also checks that the merge added
    // _MainTex.
    const QueltPropertySheet::QueltTexEnv& tex = saved.GetTexEnvsMap().at(Name("_MainTex"));
    EXPECT_EQ(tex.m_Scale.x, 1.0f);
    EXPECT_EQ(tex.m_Scale.y, 1.0f);
    EXPECT_EQ(tex.m_Offset.x, 0.0f);
    // The declared "white" default is not saved as a reference: instance ID 0 means no texture was
    // assigned.
    EXPECT_EQ(tex.m_Texture.GetInstanceID(), 0);

    // A second shader declaring _Color differently leaves the first value; _Extra comes back.
    material->SetShader(other);
    EXPECT_EQ(material->GetColor(Name("_Color")).b, 1.0f);
    // Red is the channel that decides: Test/Props declares 1 and Test/Other 0, while blue is 1 in
    // both.
    EXPECT_EQ(material->GetColor(Name("_Color")).r, 1.0f);
    // The saved 9 wins over the 5 that Test/Other declares, so the value was kept while Test/Props
    // was set.
    EXPECT_FLOAT_EQ(material->GetFloat(Name("_Extra")), 9.0f);
}

TEST_F(MaterialsTest, SettersWriteSavedValuesOnlyForNamesTheSavedSheetHolds)
{
    Shader* props = LoadShader(kPropsShader);
    Shader* other = LoadShader(kOtherShader);
    Material* material = NewMaterial(props);
    EXPECT_STREQ(material->GetName(), "Test/Props");

    material->SetFloat(Name("_Gloss"), 0.25f);
    // The saved sheet has no such name, so the value goes into the runtime sheet alone and lasts
    // until the next rebuild.
    material->SetFloat(Name("_Undeclared"), 4.0f);
    material->SetColor(Name("_Color"), ColorRGBAf(0.5f, 0.25f, 0.125f, 1.0f));
    // Index 3 is alpha: it turns the 1.0 set just before into 0.5 and leaves the other channels.
    material->SetColorIndexed(Name("_Color"), 3, 0.5f);
    EXPECT_FLOAT_EQ(material->GetFloat(Name("_Undeclared")), 4.0f);

    material->SetShader(other); // rebuilds
    EXPECT_FLOAT_EQ(material->GetFloat(Name("_Undeclared")), 0.0f);
    material->SetShader(props);
    // Test/Other does not declare _Gloss, yet 0.25 outlived the time under that shader because
    // SetFloat had also written it to the saved sheet.
    EXPECT_FLOAT_EQ(material->GetFloat(Name("_Gloss")), 0.25f);
    const ColorRGBAf color = material->GetColor(Name("_Color"));
    // Green comes from SetColor and alpha from SetColorIndexed, so both setters reached the saved
    // sheet. The values are exact in binary, which allows EXPECT_EQ.
    EXPECT_EQ(color.g, 0.25f);
    EXPECT_EQ(color.a, 0.5f);

    // Missing properties read as neutral values.
    EXPECT_EQ(material->GetFloat(Name("_Nothing")), 0.0f);
    EXPECT_EQ(material->GetColor(Name("_Nothing")).a, 0.0f);
    EXPECT_TRUE(SameMatrix(material->GetMatrix(Name("_Nothing")), Matrix4x4f::identity));
    EXPECT_EQ(material->GetTextureScale(Name("_Nothing")).x, 1.0f);
    EXPECT_EQ(material->GetTexture(Name("_Nothing")), nullptr);

    // Matrices live in the runtime sheet only.
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 2));
    material->SetMatrix(Name("_Rot"), scale);
    EXPECT_TRUE(SameMatrix(material->GetMatrix(Name("_Rot")), scale));
    // Drops the runtime sheet, to be rebuilt from the saved sheet and the shader. The saved sheet
    // has maps for textures, floats and colors but none for matrices, so _Rot falls back to
    // identity.
    material->ClearProperties();
    EXPECT_TRUE(SameMatrix(material->GetMatrix(Name("_Rot")), Matrix4x4f::identity));
}

TEST_F(MaterialsTest, TexturesAndTheirPlacementSurviveARebuild)
{
    Shader* props = LoadShader(kPropsShader);
    Material* material = NewMaterial(props);
    Texture2D* texture = Track(static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D))));
    texture->Reset();

    material->SetTexture(Name("_MainTex"), texture);
    material->SetTextureScale(Name("_MainTex"), Vector2f(2, 3));
    material->SetTextureOffset(Name("_MainTex"), Vector2f(0.5f, 0.25f));
    // Index 3 is the y offset: 0.25 becomes 0.75, while x offset 0.5 and y scale 3 stay as set
    // above.
    material->SetTextureScaleAndOffsetIndexed(Name("_MainTex"), 3, 0.75f);
    // Forces a rebuild, so the checks below see what the saved sheet kept and not what the setters
    // left in the runtime sheet.
    material->ClearProperties();

    EXPECT_EQ(material->GetTexture(Name("_MainTex")), texture);
    EXPECT_EQ(material->GetTextureScale(Name("_MainTex")).y, 3.0f);
    EXPECT_EQ(material->GetTextureOffset(Name("_MainTex")).x, 0.5f);
    EXPECT_EQ(material->GetTextureOffset(Name("_MainTex")).y, 0.75f);
    EXPECT_EQ(material->GetTexturePivot(Name("_MainTex")).x, 0.0f);
    const Vorlex::TexEnv* env = material->GetProperties().GetTexEnv(Name("_MainTex"));
    // Stops the test here on null, since env is dereferenced next.
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->GetTexture(), texture);

    // A texture property the saved sheet lacks reads null even though the runtime sheet has it.
    material->SetTexture(Name("_Detail"), texture);
    EXPECT_TRUE(material->HasProperty(Name("_Detail")));
    EXPECT_EQ(material->GetTexture(Name("_Detail")), nullptr);
}

TEST_F(MaterialsTest, ASavedTextureThatDoesNotResolveLeavesTheSlotEmptyAndUnplaced)
{
    Shader* props = LoadShader(kPropsShader);
    Material* material = NewMaterial(props);
    // Writing through this reference bypasses the setters, so the runtime sheet learns of the
    // change when ClearProperties makes it rebuild.
    QueltPropertySheet::QueltTexEnv& saved = material->GetSavedProperties().GetTexEnvsMap()[Name("_MainTex")];
    saved.m_Texture = PPtr<Texture>::FromInstanceID(-999998); // no such object
    saved.m_Scale = Vector2f(4, 4);
    material->ClearProperties();
    const Vorlex::TexEnv* env = material->GetProperties().GetTexEnv(Name("_MainTex"));
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->GetTexture(), nullptr);
    // The saved scale of 4 is not applied when the texture does not resolve; the slot keeps the
    // neutral 1.
    EXPECT_EQ(env->GetScaleX(), 1.0f);
    EXPECT_EQ(material->GetTexture(Name("_MainTex")), nullptr);
}

TEST_F(MaterialsTest, QueuesFollowTheShaderUntilAScriptSetsOne)
{
    Shader* props = LoadShader(kPropsShader);
    Shader* other = LoadShader(kOtherShader);
    Material* material = NewMaterial(other);
    EXPECT_EQ(material->GetRenderQueue(), 3000);
    material->SetShader(props);
    EXPECT_EQ(material->GetRenderQueue(), 2000);

    material->SetCustomRenderQueue(3100);
    // The top bit marks a queue set by script and the lower bits hold its number. GetRenderQueue
    // answers 3100 without the mark.
    EXPECT_EQ(material->GetRenderQueueWord(), 3100u | 0x80000000u);
    material->SetShader(other);
    // Because of that mark, changing the shader does not bring in Test/Other's 3000, nor does
    // removing the shader below.
    EXPECT_EQ(material->GetRenderQueue(), 3100);
    material->SetShader(nullptr);
    EXPECT_EQ(material->GetRenderQueue(), 3100);

    // Without a shader: the default shader's queue, passes and tags.
    Material* plain = NewMaterial(other);
    // Starting from Test/Other makes leftovers visible: queue 3000, two passes or the tag "Glass"
    // would show that something of the old shader remained.
    plain->SetShader(nullptr);
    EXPECT_EQ(plain->GetRenderQueue(), 2000);
    EXPECT_EQ(plain->GetShader(), Shader::GetDefault());
    EXPECT_EQ(plain->GetPassCount(), 1);
    EXPECT_EQ(plain->GetTag("RenderType", false, "none"), "none");
}

TEST_F(MaterialsTest, TagsComeFromTheShaderOrTheDefaultValue)
{
    Material* material = NewMaterial(LoadShader(kOtherShader));
    EXPECT_EQ(material->GetTag("RenderType", true, ""), "Glass");
    // Tag names match regardless of case.
    EXPECT_EQ(material->GetTag("rendertype", false, ""), "Glass");
    EXPECT_EQ(material->GetTag("Missing", false, "fallback"), "fallback");
    EXPECT_EQ(material->GetPassCount(), 2);
}

TEST_F(MaterialsTest, InstancesAreMadeOncePerOwnerAndNamedAfterTheirSource)
{
    Material* rock = NewMaterial(LoadShader(kPropsShader));
    rock->SetName("Rock");
    rock->SetFloat(Name("_Gloss"), 0.1f);
    rock->SetCustomRenderQueue(2100);
    Material* ownerA = NewMaterial(nullptr); // any object serves as an owner
    Material* ownerB = NewMaterial(nullptr);

    // ownerA does not own rock, so a copy is made, and the copy records ownerA's instance ID as
    // its owner.
    Material* instance = Track(Material::GetInstantiatedMaterial(rock, *ownerA, false));
    ASSERT_NE(instance, rock);
    EXPECT_STREQ(instance->GetName(), "Rock (Instance)");
    EXPECT_EQ(instance->GetOwner(), ownerA->GetInstanceID());
    // Asking again with the instance and its recorded owner returns the same object, so repeated
    // calls do not pile up copies.
    EXPECT_EQ(Material::GetInstantiatedMaterial(instance, *ownerA, false), instance);
    // The copy takes over the changed state, 0.1 and queue 2100, not the shader's 0.7 and 2000.
    EXPECT_FLOAT_EQ(instance->GetFloat(Name("_Gloss")), 0.1f);
    EXPECT_EQ(instance->GetRenderQueue(), 2100);
    EXPECT_EQ(instance->GetShaderPPtr(), rock->GetShaderPPtr());

    // ownerB is not the recorded owner, so the instance is itself copied, and the suffix is added
    // again although the name already ends in it.
    Material* second = Track(Material::GetInstantiatedMaterial(instance, *ownerB, false));
    EXPECT_STREQ(second->GetName(), "Rock (Instance) (Instance)");

    // A null material stands for the built-in default material, which is not available here.
    EXPECT_EQ(Material::GetInstantiatedMaterial(nullptr, *ownerA, false), nullptr);
    EXPECT_EQ(Errors("The resource Default-Diffuse.mat could not be loaded from the resource file!"), 1);
}

TEST_F(MaterialsTest, CopyAndLerpWorkOnTheRuntimeSheets)
{
    Shader* props = LoadShader(kPropsShader);
    Material* a = NewMaterial(props);
    Material* b = NewMaterial(props);
    Material* target = NewMaterial(props);
    a->SetFloat(Name("_Gloss"), 0.0f);
    b->SetFloat(Name("_Gloss"), 1.0f);

    // 0 + (1 - 0) * 0.25 = 0.25. A weight of 7 is limited to 1 below and gives b's value.
    target->LerpProperties(*a, *b, 0.25f);
    EXPECT_FLOAT_EQ(target->GetFloat(Name("_Gloss")), 0.25f);
    target->LerpProperties(*a, *b, 7.0f); // clamped
    EXPECT_FLOAT_EQ(target->GetFloat(Name("_Gloss")), 1.0f);
    target->ClearProperties(); // the saved sheet was never touched
    EXPECT_FLOAT_EQ(target->GetFloat(Name("_Gloss")), 0.7f);

    target->CopyPropertiesFromMaterial(*a);
    EXPECT_FLOAT_EQ(target->GetFloat(Name("_Gloss")), 0.0f);
    // Unlike the lerp, the copy survives a rebuild: a's saved 0.0 was carried over too, so the
    // declared 0.7 does not return.
    target->ClearProperties();
    EXPECT_FLOAT_EQ(target->GetFloat(Name("_Gloss")), 0.0f);
}

TEST_F(MaterialsTest, PropertyBlocksHold192BytesAndWriteTheRuntimeSheetOnly)
{
    MaterialPropertyBlock block;
    const float v[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    Matrix4x4f m;
    m.SetScale(Vector3f(3, 3, 3));
    ASSERT_TRUE(block.AddPropertyMatrix(Name("_M"), m));
    // The matrix takes 64 bytes of values and each vector 16, every entry with 8 bytes in front:
    // 72 + 5 * 24 = 192. Four entries share the name _V, so a repeated name is appended and does
    // not replace the earlier entry.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(block.AddPropertyVector(Name(i == 0 ? "_Color" : "_V"), v));
    EXPECT_EQ(block.GetUsedBytes(), 192);
    // A full block refuses the entry and keeps its size, so callers must look at the result.
    EXPECT_FALSE(block.AddPropertyFloat(Name("_Gloss"), 0.5f));
    EXPECT_EQ(block.GetUsedBytes(), 192);

    Material* material = NewMaterial(LoadShader(kPropsShader));
    block.ApplyToMaterial(material);
    EXPECT_TRUE(SameMatrix(material->GetMatrix(Name("_M")), m));
    EXPECT_FLOAT_EQ(material->GetColor(Name("_Color")).g, 0.2f);
    material->ClearProperties();
    // Back to the declared white: the block's 0.2 had not reached the saved sheet.
    EXPECT_FLOAT_EQ(material->GetColor(Name("_Color")).g, 1.0f);

    // Entries apply in order; an unknown kind ends the walk.
    block.Clear();
    ASSERT_TRUE(block.AddPropertyFloat(Name("_Gloss"), 0.2f));
    // Built by hand to carry kind 7. It uses _Gloss's own index, so if it were applied, 0.9 would
    // show up.
    const MaterialPropertyFloat bogus = {{Name("_Gloss").index, 7}, 0.9f};
    // The kind is not checked when an entry is added, only when the block is applied. The size
    // covers the leading part and the value.
    ASSERT_TRUE(block.InternalAddProperty(&bogus.base, (int)sizeof(bogus)));
    ASSERT_TRUE(block.AddPropertyFloat(Name("_Gloss"), 0.6f));
    block.ApplyToMaterial(material);
    // Neither 0.9 nor the valid 0.6 after it arrives, since the walk stopped at the entry between
    // them.
    EXPECT_FLOAT_EQ(material->GetFloat(Name("_Gloss")), 0.2f);
}

TEST_F(MaterialsTest, SavedPropertiesSerializeAsThreeNamedMaps)
{
    QueltPropertySheet empty;
    // Three empty maps, each written as a 4-byte count of zero.
    EXPECT_EQ(WriteBytes(empty), std::vector<uint8_t>(12, 0));

    Texture2D* texture = Track(static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D))));
    QueltPropertySheet sheet;
    QueltPropertySheet::QueltTexEnv& tex = sheet.GetTexEnvsMap()[Name("_MainTex")];
    tex.m_Texture = texture;
    tex.m_Scale = Vector2f(2, 3);
    tex.m_Offset = Vector2f(0.5f, 0.25f);
    tex.m_Rotation = 45.0f; // run-time only
    sheet.GetFloatsMap()[Name("_Gloss")] = 0.3f;
    sheet.GetColorsMap()[Name("_Color")] = ColorRGBAf(1, 0.5f, 0.25f, 1);

    ByteBuilder expected;
    // Each map is its count followed by name and value pairs, in the order textures, floats,
    // colors. A texture reference takes two integers, and the rotation of 45 has no place in the
    // bytes.
    expected.Int(1)
        .String("_MainTex")
        .Int(texture->GetInstanceID())
        .Int(0)
        .Float(2)
        .Float(3)
        .Float(0.5f)
        .Float(0.25f);
    expected.Int(1).String("_Gloss").Float(0.3f);
    expected.Int(1).String("_Color").Float(1).Float(0.5f).Float(0.25f).Float(1);
    std::vector<uint8_t> bytes = WriteBytes(sheet);
    EXPECT_EQ(bytes, expected.bytes);

    QueltPropertySheet read;
    read.GetFloatsMap()[Name("_Stale")] = 1.0f; // emptied by the read
    ASSERT_TRUE(ReadBytes(bytes, read));
    EXPECT_EQ(read.GetFloatsMap().count(Name("_Stale")), 0u);
    EXPECT_FLOAT_EQ(read.GetFloatsMap().at(Name("_Gloss")), 0.3f);
    EXPECT_EQ(read.GetColorsMap().at(Name("_Color")).g, 0.5f);
    const QueltPropertySheet::QueltTexEnv& readTex = read.GetTexEnvsMap().at(Name("_MainTex"));
    EXPECT_EQ(readTex.m_Texture.GetInstanceID(), texture->GetInstanceID());
    EXPECT_EQ(readTex.m_Scale.y, 3.0f);
    EXPECT_EQ(readTex.m_Offset.x, 0.5f);
    // Rotation was not written, so the entry read back has the default 0 and not 45.
    EXPECT_EQ(readTex.m_Rotation, 0.0f);

    // Of two entries with one name the first wins; names are interned on reading.
    ByteBuilder duplicate;
    // No textures, two floats under one name, no colors.
    duplicate.Int(0).Int(2).String("_FromFile").Float(0.3f).String("_FromFile").Float(0.9f).Int(0);
    ASSERT_TRUE(ReadBytes(duplicate.bytes, read));
    ASSERT_EQ(read.GetFloatsMap().size(), 1u);
    EXPECT_FLOAT_EQ(read.GetFloatsMap().at(Name("_FromFile")), 0.3f);
    // The _MainTex entry from the previous read into this sheet is gone: a count of zero also
    // empties the map.
    EXPECT_TRUE(read.GetTexEnvsMap().empty());
}

TEST_F(MaterialsTest, MaterialSerializesNameShaderAndSavedPropertiesAndRebuildsAfterLoad)
{
    Shader* other = LoadShader(kOtherShader);
    Material* material = NewMaterial(other);
    material->SetName("Glass");
    // Differs from the declared 5, so reading 6 after loading proves the value came from the
    // bytes.
    material->SetFloat(Name("_Extra"), 6.0f);
    std::vector<uint8_t> bytes = WriteBytes(*material);

    ByteBuilder head;
    head.String("Glass").Int(other->GetInstanceID()).Int(0).Int(0); // name, shader, no tex-envs
    // Must come before std::equal, which reads as many bytes as head holds and would run past the
    // end of a shorter buffer.
    ASSERT_GE(bytes.size(), head.bytes.size());
    EXPECT_TRUE(std::equal(head.bytes.begin(), head.bytes.end(), bytes.begin()));

    Material* loaded = Track(static_cast<Material*>(Object::Produce(ClassID(Material))));
    ASSERT_TRUE(ReadBytes(bytes, *loaded));
    loaded->AwakeFromLoad(kDidLoadFromDisk);
    // Has to be asked before any getter: loading leaves the runtime sheet unbuilt, and the first
    // getter that needs it builds it.
    EXPECT_FALSE(loaded->HasBuiltProperties());
    EXPECT_EQ(loaded->GetRenderQueue(), 3000); // builds, taking the shader's queue
    EXPECT_TRUE(loaded->HasBuiltProperties());
    EXPECT_FLOAT_EQ(loaded->GetFloat(Name("_Extra")), 6.0f);
    EXPECT_STREQ(loaded->GetName(), "Glass");
    EXPECT_EQ(loaded->GetShader(), other);
}

namespace
{
// One line per node: depth, name and type.
void DescribeTypes(const TypeTree& node, int depth, std::string& out)
{
    // Two spaces per level, parent before children. Text is appended, so the caller starts with an
    // empty string.
    out += std::string((size_t)depth * 2, ' ') + node.m_Name + " " + node.m_Type + "\n";
    for (const TypeTree& child : node.m_Children)
        DescribeTypes(child, depth + 1, out);
}
} // namespace

TEST_F(MaterialsTest, SavedPropertiesTypeTreeNamesEveryMapLevel)
{
    QueltPropertySheet sheet;
    TypeTree tree;
    // The sheet is empty, yet the tree shows every level of the maps, because the proxy records
    // types and not entries.
    ProxyTransfer proxy(tree, 0, &sheet, sizeof(sheet));
    proxy.Transfer(sheet, "m_SavedProperties", 0);
    std::string text;
    DescribeTypes(tree, 0, text);
    // Checked apart because DescribeTypes does not print versions.
    EXPECT_EQ(tree.m_Version, 2);
    // Each map: "map" > "Array" > "data" "pair" > "first" FastPropertyName { "name" string } + "second".
    const std::string key = "        first FastPropertyName\n"
                            "          name string\n"
                            "            Array Array\n"
                            "              size SInt32\n"
                            "              data char\n";
    // All three maps sit at the same depth and have the same key type, so head and key can be
    // reused with their indentation fixed.
    const std::string head = "    Array Array\n"
                             "      size SInt32\n"
                             "      data pair\n";
    // The maps appear in the order in which they are written as bytes, and QueltTexEnv lists no
    // rotation because that is not serialized.
    EXPECT_EQ(text, "m_SavedProperties QueltPropertySheet\n"
                    "  m_TexEnvs map\n" +
                        head + key +
                        "        second QueltTexEnv\n"
                        "          m_Texture PPtr<Texture>\n"
                        "            m_FileID SInt32\n"
                        "            m_PathID SInt32\n"
                        "          m_Scale Vector2f\n"
                        "            x float\n"
                        "            y float\n"
                        "          m_Offset Vector2f\n"
                        "            x float\n"
                        "            y float\n"
                        "  m_Floats map\n" +
                        head + key +
                        "        second float\n"
                        "  m_Colors map\n" +
                        head + key +
                        "        second ColorRGBA\n"
                        "          r float\n"
                        "          g float\n"
                        "          b float\n"
                        "          a float\n");
}
