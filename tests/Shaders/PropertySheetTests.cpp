/*
 * Checks how property names become indices, how a sheet stores values under those indices, and how
 * lookups made for drawing choose between several sources. A name resolves once to an index: user
 * names count upwards, while built-in names carry a kind and a number that lead to values kept
 * outside the sheets. Setting a texture touches more than one place, since it updates the
 * property's environment, the texture's list of users and a companion vector with the texel size.
 * Drawing lookups read built-in values first, then the material's sheet, then the global sheet.
 * The global sheet, the built-in values and the built-in texture environments are shared state, so
 * values set there are visible beyond the sheet under test.
 */
#include "ShaderTestFixture.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"

using namespace Vorlex;

namespace
{
// Compares component by component, so a failure shows which one differs. EXPECT_FLOAT_EQ allows a
// few units in the last place, which results such as 1.0f / 64 or a blend may need.
void ExpectVector(const Vector4f& v, float x, float y, float z, float w)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}
} // namespace

// Indices are handed out in order of first use. The three names must be new to the table and
// registered back to back, or the differences of 1 and 2 would not hold. Asking for a known name
// again returns its old index and adds nothing.
TEST_F(ShaderRuntimeTest, UserNamesGetConsecutiveIndicesOnceAndAreCaseSensitive)
{
    const FastPropertyName a("_PropNamesFirst");
    const FastPropertyName b("_PropNamesSecond");
    const FastPropertyName c("_PropNamesThird");
    EXPECT_EQ(b.index, a.index + 1);
    EXPECT_EQ(c.index, a.index + 2);
    EXPECT_EQ(FastPropertyName("_PropNamesFirst").index, a.index);
    const FastPropertyName upper("_PROPNAMESFIRST");
    EXPECT_NE(upper.index, a.index);
    EXPECT_STREQ(b.GetName(), "_PropNamesSecond");
    // The shader language's records use the same table.
    EXPECT_EQ(ResolvePropertyName("_PropNamesThird"), c.index);
}

// The top two bits of an index give the kind: 0x40000000 for vectors, 0x80000000 for matrices and
// 0xC0000000 for textures. The low bits are the number within that kind, so _LightMatrix0, matrix
// 11, is 0x8000000B. User names have both top bits clear.
TEST_F(ShaderRuntimeTest, BuiltinNamesCarryTheirKindAndNumber)
{
    struct Case
    {
        const char* name;
        int index;
        // Differs from the name for a synonym: both spellings share one index, and an index can
        // give back only one name.
        const char* nameBack;
    } cases[] = {
        {"quelt_FogColor", 0x40000000 | 58, "quelt_FogColor"},
        {"glstate_light0_diffuse", 0x40000000 | 0, "glstate_light0_diffuse"},
        {"_GUIClipTexture_TexelSize", 0x40000000 | 73, "_GUIClipTexture_TexelSize"},
        {"_WorldToCamera", (int)0x80000000 | 0, "_WorldToCamera"},
        {"quelt_World2Shadow1", (int)0x80000000 | 3, "_World2Shadow1"}, // synonym
        {"_LightMatrix0", (int)0x80000000 | 11, "_LightMatrix0"},
        {"white", (int)0xC0000000 | 0, "white"},
        {"_HaloFalloff", (int)0xC0000000 | 12, "_HaloFalloff"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const FastPropertyName name(c.name);
        EXPECT_EQ(name.index, c.index);
        EXPECT_STREQ(name.GetName(), c.nameBack);
    }
    EXPECT_STREQ(FastPropertyName().GetName(), "<noninit>");
    // The top bits are clear, so this counts as a user name, but far beyond those registered. It
    // yields the placeholder rather than reading past the table.
    EXPECT_STREQ(FastPropertyName(0x3FFFFFF0).GetName(), "<noninit>");
}

TEST_F(ShaderRuntimeTest, BuiltinParamTablesAndInitialValues)
{
    int index = -1;
    EXPECT_TRUE(IsMatrixBuiltinParam("quelt_World2Shadow3", &index));
    EXPECT_EQ(index, 5);
    EXPECT_FALSE(IsVectorBuiltinParam("quelt_fogcolor", &index)); // exact match only
    // One past _HaloFalloff, which is texture number 12.
    EXPECT_EQ(GetBuiltinTexEnvParamName(13), nullptr);

    BuiltinShaderParamValues values;
    for (int i = 0; i < kShaderVecCount; ++i)
    {
        const Vector4f& v = values.GetVectorParam(i);
        // Vectors 4 to 7 start as (1, 0, 0, 0) and the others as zero.
        const float x = i >= 4 && i < 8 ? 1.0f : 0.0f;
        EXPECT_TRUE(v.x == x && v.y == 0 && v.z == 0 && v.w == 0) << i;
    }
    // Matrices do not start as identity, which would hold 1 here.
    EXPECT_EQ(values.GetMatrixParam(11).Get(3, 3), 0.0f);

    BuiltinShaderParamIndices indices;
    // A known name returns true and has its GPU index, here 9, stored in the slot of its built-in
    // number, 14. A name that does not match returns false.
    EXPECT_TRUE(indices.CheckMatrixParam("glstate_matrix_texture7", 9, 4, 4));
    EXPECT_EQ(indices.mat[14].gpuIndex, 9);
    EXPECT_FALSE(indices.CheckMatrixParam("_Object2world", 1, 4, 4));

    ScaleOffsetShaderParams scaleOffset;
    const float value[4] = {2, 3, 4, 5};
    // The slot already carries the matching name, yet SetValue considers only the first count
    // entries. Raising count to 1 is what makes the same call store the value.
    scaleOffset.entries[0].name = 7;
    scaleOffset.SetValue(7, value); // count 0: nothing is stored
    EXPECT_EQ(scaleOffset.entries[0].value[0], 0.0f);
    scaleOffset.count = 1;
    scaleOffset.SetValue(7, value);
    EXPECT_EQ(scaleOffset.entries[0].value[3], 5.0f);
}

// Missing values differ by kind. A float reads 0 and GetVector still returns a pointer to a zero
// vector, so both can be used directly, but GetMatrix and GetTexEnv return null and need a check.
TEST_F(ShaderRuntimeTest, SheetSettersAndMissingValues)
{
    PropertySheet sheet;
    const FastPropertyName f("_SheetFloat"), v("_SheetVector"), m("_SheetMatrix");
    EXPECT_EQ(sheet.GetFloat(f), 0.0f);
    ExpectVector(*sheet.GetVector(v), 0, 0, 0, 0);
    EXPECT_EQ(sheet.GetMatrix(m), nullptr);
    EXPECT_EQ(sheet.GetTexEnv(f), nullptr);

    // Creates the vector as zero before setting component 2, so the others read 0.
    sheet.SetVectorIndexed(v, 2, 5.0f);
    ExpectVector(*sheet.GetVector(v), 0, 0, 5, 0);
    const float four[4] = {1, 2, 3, 4};
    // The result tells whether the property was added, not whether its value changed. The indexed
    // call above already created it, so this returns false while all four components are replaced.
    EXPECT_FALSE(sheet.SetVector(v, four));
    ExpectVector(*sheet.FindColor(v), 1, 2, 3, 4);
    EXPECT_TRUE(sheet.SetMatrix(m, Matrix4x4f::identity));
    EXPECT_FALSE(sheet.SetMatrix(m, Matrix4x4f::identity));
    sheet.SetFloat(f, 0.25f);
    EXPECT_EQ(sheet.GetFloat(f), 0.25f);
    EXPECT_TRUE(sheet.HasProperty(f) && sheet.HasProperty(v) && sheet.HasProperty(m));
    EXPECT_FALSE(sheet.HasProperty(FastPropertyName("_SheetAbsent")));
}

// The companion is named after the texture with _TexelSize added and holds (1 / width, 1 / height,
// width, height), for 64 x 32 (1/64, 1/32, 64, 32).
TEST_F(ShaderRuntimeTest, SettingATextureFillsItsTexelSizeCompanion)
{
    PropertySheet sheet;
    const FastPropertyName mainTex("_MainTex");
    Texture texture(5, kTexDim2D, 64, 32);
    sheet.SetTexture(mainTex, &texture);

    const Vector4f* companion = sheet.FindColor(FastPropertyName("_MainTex_TexelSize"));
    ASSERT_NE(companion, nullptr);
    ExpectVector(*companion, 1.0f / 64, 1.0f / 32, 64, 32);
    const PropertySheet::TextureProperty& property = sheet.GetTexEnvsMap().at(mainTex);
    // The property points at the very vector stored in the sheet, so that vector must keep its
    // address for as long as the property refers to it.
    EXPECT_EQ(property.texelSize, companion);
    EXPECT_EQ(property.texEnv->GetTextureID().m_ID, 5);
    EXPECT_EQ(property.texEnv->GetDrawingTextureID().m_ID, 5);
    EXPECT_EQ(texture.users.size_slow(), 1u);

    // Clearing the texture drops the link to the companion and takes the environment off the
    // texture's user list. The companion vector itself stays in the sheet with its last values.
    sheet.SetTexture(mainTex, nullptr);
    EXPECT_EQ(sheet.GetTexEnvsMap().at(mainTex).texelSize, nullptr);
    EXPECT_EQ(sheet.GetTexEnv(mainTex)->GetTextureID().m_ID, 0);
    EXPECT_EQ(texture.users.size_slow(), 0u);
    ExpectVector(*sheet.FindColor(FastPropertyName("_MainTex_TexelSize")), 1.0f / 64, 1.0f / 32, 64, 32);
}

// For a built-in texture name the texel size goes to the shared built-in vector, 1/4 and 1/8 for a
// 4 x 8 texture, and the sheet gets no companion of its own.
TEST_F(ShaderRuntimeTest, BuiltinTextureNameUsesTheBuiltinTexelSizeValue)
{
    PropertySheet sheet;
    Texture texture(9, kTexDim2D, 4, 8);
    sheet.SetTexture(FastPropertyName("_HaloFalloff"), &texture);
    int number = -1;
    // A fatal check, because number is used as an index next and would still be -1 after a failed
    // lookup.
    ASSERT_TRUE(IsVectorBuiltinParam("_HaloFalloff_TexelSize", &number));
    ExpectVector(GetBuiltinParamValues().GetVectorParam(number), 0.25f, 0.125f, 4, 8);
    EXPECT_TRUE(sheet.GetVectorsMap().empty());
}

TEST_F(ShaderRuntimeTest, DimensionMismatchIsReportedAndTheTextureKept)
{
    PropertySheet sheet;
    const FastPropertyName mainTex("_MainTex");
    // Declares the property as 2D while it holds no texture yet. The declared dimension is what an
    // assigned texture is compared with.
    sheet.GetOrCreateTextureProperty(mainTex).texEnv->SetDimensions(kTexDimNone, kTexDim2D);
    Texture cube(3, kTexDimCUBE, 16, 16);
    sheet.SetTexture(mainTex, &cube);
    EXPECT_TRUE(LoggedError(
        "Error assigning cubemap texture to 2D texture property '_MainTex': Dimensions must match"));
    EXPECT_EQ(sheet.GetTexEnv(mainTex)->GetTextureID().m_ID, 3);
    EXPECT_EQ(sheet.GetTexEnv(mainTex)->GetTextureDimension(), kTexDimCUBE);

    // Drops the cube map's message, so the check below sees only what the matching 2D texture
    // causes.
    m_Log->Clear();
    Texture flat(4, kTexDim2D, 16, 16);
    sheet.SetTexture(mainTex, &flat);
    EXPECT_TRUE(CapturedErrors().empty());
}

TEST_F(ShaderRuntimeTest, PlacementIsAppliedOnlyWithATexture)
{
    PropertySheet sheet;
    const FastPropertyName name("_PlacedTex");
    sheet.SetTextureWithPlacement(name, nullptr, Vector2f(2, 2), Vector2f(0.5f, 0), Vector2f(0, 0), 0);
    EXPECT_TRUE(sheet.GetTexEnv(name)->IsIdentity());
    Texture texture(6, kTexDim2D, 2, 2);
    // Scale lands on the diagonal and offset in column 3, so u becomes 2 * u + 0.5 and v becomes 3
    // * v + 0.25.
    sheet.SetTextureWithPlacement(name, &texture, Vector2f(2, 3), Vector2f(0.5f, 0.25f), Vector2f(0, 0), 0);
    const TexEnv& env = *sheet.GetTexEnv(name);
    EXPECT_FALSE(env.IsIdentity());
    EXPECT_FLOAT_EQ(env.GetMatrix().val.Get(0, 0), 2);
    EXPECT_FLOAT_EQ(env.GetMatrix().val.Get(1, 1), 3);
    EXPECT_FLOAT_EQ(env.GetMatrix().val.Get(0, 3), 0.5f);
    EXPECT_FLOAT_EQ(env.GetMatrix().val.Get(1, 3), 0.25f);
}

// A copied sheet must not share environments or companions with its source: changes to one would
// show in the other, and a pointer into the source would dangle once the source is gone.
TEST_F(ShaderRuntimeTest, CopiedSheetOwnsItsEnvironmentsAndCompanions)
{
    PropertySheet original;
    const FastPropertyName mainTex("_MainTex");
    Texture texture(7, kTexDim2D, 8, 8);
    original.SetTexture(mainTex, &texture);
    original.SetFloat(FastPropertyName("_Shininess"), 0.5f);

    PropertySheet copy(original);
    EXPECT_EQ(copy.GetFloat(FastPropertyName("_Shininess")), 0.5f);
    const PropertySheet::TextureProperty& copied = copy.GetTexEnvsMap().at(mainTex);
    EXPECT_NE(copied.texEnv, original.GetTexEnv(mainTex));
    EXPECT_EQ(copied.texEnv->GetTextureID().m_ID, 7);
    // The companion is the copy's own vector, holding the source's values.
    EXPECT_EQ(copied.texelSize, copy.FindColor(FastPropertyName("_MainTex_TexelSize")));
    ExpectVector(*copied.texelSize, 0.125f, 0.125f, 8, 8);
    // One user per environment: the original's and the copy's. A temporary copy raises the count
    // to 3, and its destructor must bring it back to 2.
    EXPECT_EQ(texture.users.size_slow(), 2u);
    {
        PropertySheet temporary(copy);
        EXPECT_EQ(texture.users.size_slow(), 3u);
    }
    EXPECT_EQ(texture.users.size_slow(), 2u);
}

// Only names in the first sheet are visited, and one missing from the second blends towards 0. For
// _LerpFloat that is 1 + (3 - 1) * 0.25 = 1.5, for _LerpOnlyA 4 + (0 - 4) * 0.25 = 3, while
// _LerpOnlyB never reaches the result.
TEST_F(ShaderRuntimeTest, LerpBlendsFloatsAndVectorsOfTheFirstSheet)
{
    PropertySheet a, b, out;
    const FastPropertyName f("_LerpFloat"), onlyA("_LerpOnlyA"), onlyB("_LerpOnlyB"), v("_LerpVector");
    a.SetFloat(f, 1.0f);
    b.SetFloat(f, 3.0f);
    a.SetFloat(onlyA, 4.0f);
    b.SetFloat(onlyB, 8.0f);
    const float va[4] = {0, 0, 0, 1}, vb[4] = {1, 2, 4, 1};
    a.SetVector(v, va);
    b.SetVector(v, vb);
    out.LerpProperties(a, b, 0.25f);
    EXPECT_FLOAT_EQ(out.GetFloat(f), 1.5f);
    EXPECT_FLOAT_EQ(out.GetFloat(onlyA), 3.0f); // b reads 0
    EXPECT_FALSE(out.HasProperty(onlyB));
    ExpectVector(*out.GetVector(v), 0.25f, 0.5f, 1.0f, 1.0f);
}

TEST_F(ShaderRuntimeTest, DrawingLookupsGoBuiltinThenMaterialThenGlobal)
{
    PropertySheet material;
    const FastPropertyName f("_LookupFloat"), v("_LookupVector"), m("_LookupMatrix");
    g_GlobalProperties->SetFloat(f, 2.0f);
    EXPECT_EQ(shaderprops::GetFloat(&material, f), 2.0f);
    // A null sheet is allowed and goes straight to the global one.
    EXPECT_EQ(shaderprops::GetFloat(nullptr, f), 2.0f);
    material.SetFloat(f, 3.0f);
    EXPECT_EQ(shaderprops::GetFloat(&material, f), 3.0f);
    EXPECT_EQ(shaderprops::GetFloat(&material, FastPropertyName()), 0.0f);

    EXPECT_EQ(shaderprops::GetVector(&material, v), Vector4f());
    const float global[4] = {1, 1, 1, 1};
    g_GlobalProperties->SetVector(v, global);
    EXPECT_EQ(shaderprops::GetVector(&material, v), Vector4f(1, 1, 1, 1));

    // Unlike PropertySheet::GetMatrix, which returns null, the drawing lookup falls back to
    // identity, so a caller always has a matrix to use.
    EXPECT_TRUE(shaderprops::GetMatrix(&material, m).IsIdentity());
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 2));
    g_GlobalProperties->SetMatrix(m, scale);
    EXPECT_EQ(shaderprops::GetMatrix(&material, m).Get(0, 0), 2.0f);

    // Built-in names read the device's values whatever the sheets hold.
    const FastPropertyName fogStart("quelt_FogStart");
    GetBuiltinParamValues().SetVectorParam(fogStart.BuiltinIndex(), Vector4f(7, 7, 7, 7));
    // Stored in the sheet under the built-in name, but the lookup goes by the kind in the index
    // and never gets to it.
    material.SetFloat(fogStart, 1.0f);
    EXPECT_EQ(shaderprops::GetFloat(&material, fogStart), 7.0f);
    const FastPropertyName lightmapMatrix("quelt_LightmapMatrix");
    Matrix4x4f lm = Matrix4x4f::identity;
    lm.Get(0, 3) = 0.5f;
    GetBuiltinParamValues().SetMatrixParam(lightmapMatrix.BuiltinIndex(), lm);
    EXPECT_EQ(shaderprops::GetMatrix(&material, lightmapMatrix).Get(0, 3), 0.5f);
    // A vector number beyond the matrix values has no matrix: identity, not a stray read.
    EXPECT_TRUE(shaderprops::GetMatrix(&material, FastPropertyName("quelt_FogColor")).IsIdentity());
}

// The order is the material's own texture, then the default texture it names, then the global
// sheet, then the default for the wanted dimension. A candidate of another dimension is passed
// over, so asking for a cube map skips both 2D textures.
TEST_F(ShaderRuntimeTest, TextureLookupFallsBackThroughDefaultNameGlobalAndDefaults)
{
    PropertySheet material;
    const FastPropertyName mainTex("_MainTex"), other("_LookupOtherTex");
    // An assigned built-in "white".
    Texture white(11, kTexDim2D, 4, 4);
    GetBuiltinTexEnvParam(0).InitFromTexture(&white, nullptr);

    PropertySheet::TextureProperty& property = material.GetOrCreateTextureProperty(mainTex);
    property.texEnv->SetDefaultTextureName(FastPropertyName("white"));
    EXPECT_EQ(shaderprops::GetTexEnv(&material, mainTex, kTexDimAny), &GetBuiltinTexEnvParam(0));

    Texture own(12, kTexDim2D, 4, 4);
    material.SetTexture(mainTex, &own);
    EXPECT_EQ(shaderprops::GetTexEnv(&material, mainTex, kTexDim2D), material.GetTexEnv(mainTex));
    // Wanting a cube map: the 2-D textures do not qualify.
    EXPECT_EQ(shaderprops::GetTexEnv(&material, mainTex, kTexDimCUBE), &g_DefaultTexEnvs[kTexDimCUBE]);

    Texture global(13, kTexDim2D, 4, 4);
    g_GlobalProperties->SetTexture(other, &global);
    EXPECT_EQ(shaderprops::GetTexEnv(&material, other, kTexDimAny), g_GlobalProperties->GetTexEnv(other));
    EXPECT_EQ(shaderprops::GetTexEnv(&material, FastPropertyName("_LookupMissing"), kTexDim2D),
              &g_DefaultTexEnvs[kTexDim2D]);
    EXPECT_EQ(g_DefaultTexEnvs[kTexDim2D].GetDeclaredDimension(), kTexDim2D);

    // Both start at 0, so the -1 results show that the call writes them even when no texture is
    // found.
    int dimension = 0, texGen = 0;
    shaderprops::GetTexEnvInfo(&material, FastPropertyName("_LookupMissing"), dimension, texGen);
    EXPECT_EQ(dimension, -1);
    EXPECT_EQ(texGen, -1);
    material.GetTexEnv(mainTex)->SetTexGen(kTexGenSphereMap);
    shaderprops::GetTexEnvInfo(&material, mainTex, dimension, texGen);
    EXPECT_EQ(dimension, kTexDim2D);
    EXPECT_EQ(texGen, kTexGenSphereMap);

    // The built-in environment is shared and outlives this test, so it is detached before the
    // local texture goes out of scope.
    GetBuiltinTexEnvParam(0).InitFromTexture(nullptr, nullptr);
}
