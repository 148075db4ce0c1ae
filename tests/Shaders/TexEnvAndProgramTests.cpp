/*
 * Checks the shader runtime logic that runs without a device: how a TexEnv builds its matrix and
 * picks the texture to draw, how vertex channels are wired, and how program texts and parameters
 * are classified. The last test follows one chain through: an ARB program text gives a Program
 * with no sub-programs, and that Program makes the ShaderState holding it unsupported. The fixture
 * resets the runtime hooks after each test, so a test may replace one without putting it back. Its
 * TearDown does not touch the built-in texture slots, so a test that fills one clears it itself.
 */
#include "ShaderTestFixture.h"

#include "External/vorlex/ParserRecords.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Shaders/GpuProgram.h"
#include "Runtime/Shaders/TexEnv.h"

using namespace Vorlex;

TEST_F(ShaderRuntimeTest, TexturePlacementMatrices)
{
    // Scaling happens around the pivot, so the translation is offset + pivot - scale * pivot. In
    // the first row that is 0 + 0.5 - 2 * 0.5 = -0.5, and in the last 0 + 1 - 2 * 1 = -1 for x.
    // Rotation is in degrees: at 90 the matrix sends (u, v) to (v, -u).
    struct Case
    {
        float scale[2], offset[2], pivot[2], rotation;
        float m00, m01, m10, m11, m03, m13;
    } cases[] = {
        {{2, 2}, {0, 0}, {0.5f, 0.5f}, 0, 2, 0, 0, 2, -0.5f, -0.5f},
        {{1, 1}, {0, 0}, {0, 0}, 90, 0, 1, -1, 0, 0, 0},
        {{1, 1}, {0.25f, 0.5f}, {0, 0}, 0, 1, 0, 0, 1, 0.25f, 0.5f},
        {{2, 1}, {0, 0}, {1, 0}, 0, 2, 0, 0, 1, -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rotation);
        TexEnv env;
        env.SetTextureScale(c.scale[0], c.scale[1]);
        env.SetTextureOffset(c.offset[0], c.offset[1]);
        env.SetTexturePivot(c.pivot[0], c.pivot[1]);
        env.SetTextureRotation(c.rotation);
        const Matrix4x4f& m = env.GetMatrix().val;
        // The tolerance is needed for the rotated row, where the cosine of 90 degrees in float is
        // close to zero but not exactly zero.
        EXPECT_NEAR(m.Get(0, 0), c.m00, 1e-6f);
        EXPECT_NEAR(m.Get(0, 1), c.m01, 1e-6f);
        EXPECT_NEAR(m.Get(1, 0), c.m10, 1e-6f);
        EXPECT_NEAR(m.Get(1, 1), c.m11, 1e-6f);
        EXPECT_NEAR(m.Get(0, 3), c.m03, 1e-6f);
        EXPECT_NEAR(m.Get(1, 3), c.m13, 1e-6f);
        EXPECT_EQ(m.Get(2, 2), 1.0f);
        EXPECT_EQ(m.Get(3, 3), 1.0f);
        EXPECT_FALSE(env.IsIdentity());
    }
}

TEST_F(ShaderRuntimeTest, NearNeutralPlacementKeepsTheIdentityFlag)
{
    TexEnv env;
    env.SetTextureScale(1.0f, 1.0000001f);
    env.SetTextureOffset(0.0f, 1e-7f);
    env.SetTextureRotation(1e-7f);
    EXPECT_TRUE(env.IsIdentity());
    // The exact comparison shows that the nearly neutral scale was stored as 1, not merely ignored
    // by the identity flag.
    EXPECT_EQ(env.GetScaleY(), 1.0f);

    // Component 2 of the scale-offset is the x offset, so the value lands in the last column of
    // the first matrix row.
    env.SetTextureScaleAndOffsetIndexed(2, 0.75f);
    EXPECT_FALSE(env.IsIdentity());
    EXPECT_EQ(env.GetMatrix().val.Get(0, 3), 0.75f);
    env.ClearMatrix();
    EXPECT_TRUE(env.IsIdentity());
    EXPECT_TRUE(env.GetMatrix().val.IsIdentity());
}

TEST_F(ShaderRuntimeTest, PreparingAnEmptyEnvironmentDrawsTheDefaultTexture)
{
    {
        // Copying the current hooks and changing one field keeps the texture hooks that the
        // fixture installed.
        ShaderRuntimeHooks hooks = GetShaderRuntimeHooks();
        hooks.getDefaultTexture = [](TextureDimension d) { return TextureID(100 + d); };
        SetShaderRuntimeHooks(hooks);
    }
    ParserTextureProperty declaration;
    declaration.m_Dimension = kTexDim2D;
    TexEnv env(declaration);
    TexEnvData data;
    env.PrepareData(42, nullptr, &data);
    // The fallback is asked for with the declared dimension: the hook returns 100 plus kTexDim2D,
    // which is 2.
    EXPECT_EQ(data.textureID.m_ID, 102);
    EXPECT_EQ(data.dimension, kTexDim2D);
    EXPECT_EQ(data.nameIndex, 42);
    EXPECT_TRUE(data.identity);

    // A UV scale from the texture scales the first two matrix rows and the scale-offset.
    env.SetTextureOffset(0.5f, 0.0f);
    env.SetUVScale(0.5f, 0.25f);
    env.PrepareData(42, nullptr, &data);
    EXPECT_FALSE(data.identity);
    EXPECT_FLOAT_EQ(data.matrix.Get(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(data.matrix.Get(0, 3), 0.25f);
    EXPECT_FLOAT_EQ(data.matrix.Get(1, 1), 0.25f);
    EXPECT_FLOAT_EQ(data.scaleOffset[0], 0.5f);
    EXPECT_FLOAT_EQ(data.scaleOffset[1], 0.25f);
    // The offset keeps its own value here, while the matrix holds it multiplied by the UV scale:
    // 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(data.scaleOffset[2], 0.5f);
}

TEST_F(ShaderRuntimeTest, EmptyEnvironmentDrawsWhatItsDefaultTextureDraws)
{
    Texture white;
    white.info.textureID = TextureID(21);
    white.info.dimension = kTexDim2D;
    GetBuiltinTexEnvParam(0).InitFromTexture(&white, nullptr);
    ParserTextureProperty declaration;
    declaration.m_DefaultTextureName = "white";
    declaration.m_Dimension = kTexDim2D;
    TexEnv env(declaration);
    env.SetTextureInfo(TextureID(), kTexDimNone, nullptr);
    // The default texture only replaces the ID used for drawing. GetTextureID still reports 0, so
    // callers can tell that nothing was assigned.
    EXPECT_EQ(env.GetDrawingTextureID().m_ID, 21);
    EXPECT_EQ(env.GetTextureID().m_ID, 0);

    env.OverrideTextureInfo(TextureID(30), 2.0f, 1.0f);
    EXPECT_EQ(env.GetDrawingTextureID().m_ID, 30);
    // Slot 0 is shared beyond this test, so it is reinitialised before the local texture it was
    // set up from goes out of scope.
    GetBuiltinTexEnvParam(0).InitFromTexture(nullptr, nullptr);
}

TEST_F(ShaderRuntimeTest, ChannelAssignsTrackWiringAndMaps)
{
    ChannelAssigns channels;
    EXPECT_TRUE(channels.IsDirectlyWired());
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelTexCoord1, kVertexCompTexCoord0 + 1);
    EXPECT_TRUE(channels.IsDirectlyWired());
    // Texture coordinate 0 feeding target 2 is a crossed connection, and one of these is enough to
    // end direct wiring.
    channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0 + 2);
    EXPECT_FALSE(channels.IsDirectlyWired());
    EXPECT_EQ(channels.GetSourceMap(), (1u << 0) | (1u << 3) | (1u << 4));
    channels.Unbind(kVertexCompTexCoord0 + 2);
    EXPECT_TRUE(channels.IsDirectlyWired());
    // Target bits are vertex components, not shader channels: the vertex is bit 1 and the second
    // texture coordinate is bit 6. Unbind clears the target's bit, yet the source map goes on
    // listing a channel that no longer feeds anything.
    EXPECT_EQ(channels.GetTargetMap(), (1u << 1) | (1u << 6));
    EXPECT_EQ(channels.GetSourceMap(), (1u << 0) | (1u << 3) | (1u << 4)); // kept

    ChannelAssigns merged;
    merged.MergeWith(channels);
    EXPECT_EQ(merged.GetSourceForTarget(kVertexCompTexCoord0 + 1), kShaderChannelTexCoord1);
    EXPECT_EQ(ChannelAssigns::GetShaderChannelFromName("texcoord1"), kShaderChannelTexCoord1);
    EXPECT_EQ(ChannelAssigns::GetShaderChannelFromName("uv"), kShaderChannelNone);
}

TEST_F(ShaderRuntimeTest, ProgramStringsAreClassifiedOnce)
{
    // "usable" is false for the program kinds that the check recognises and refuses. True does not
    // promise a working program: unknown text passes this check, and CreateGpuProgram then returns
    // null for it.
    struct Case
    {
        const char* text;
        bool usable;
    } cases[] = {{"!!ARBvp1.0 x", false},
                 {"3.0-!!ARBfp1.0", false},
                 {"!!GLES\nvoid main", false},
                 {"!!GLSL", false},
                 {"ps_3_0", false},
                 {"sce_fp_rsx", false},
                 {"vs_dx11", false},
                 {"!!ATIfs1.0", false},
                 {"!!error", true},
                 {"", true},
                 {"mystery", true}};
    for (const Case& c : cases)
        EXPECT_EQ(CheckGpuProgramUsable(c.text), c.usable) << c.text;

    ShaderErrors first, second;
    EXPECT_EQ(CreateGpuProgram("unknown program text A", first), nullptr);
    // The message quotes the first ten characters of the text. The dots are added even when the
    // text is shorter, as with "abc" below.
    EXPECT_TRUE(HasMessage(first, "Unrecognized program string: unknown pr ..."));
    EXPECT_EQ(CreateGpuProgram("unknown program text A", second), nullptr);
    // The same unknown text fails again but is reported only the first time. A recognised kind,
    // such as the ARB text below, fails without a message.
    EXPECT_TRUE(second.IsEmpty());
    ShaderErrors arb;
    EXPECT_EQ(CreateGpuProgram("!!ARBfp1.0 only", arb), nullptr);
    EXPECT_TRUE(arb.IsEmpty());
    ShaderErrors shortText;
    CreateGpuProgram("abc", shortText);
    EXPECT_TRUE(HasMessage(shortText, "Unrecognized program string: abc ..."));
}

TEST_F(ShaderRuntimeTest, ProgramParametersRecordScaleOffsetAndStateMatrices)
{
    GpuProgramParameters params;
    params.AddVectorParam(0, 4, "_MainTex_ST");
    params.AddVectorParam(1, 3, "_BumpMap_ST");
    params.AddVectorParam(2, 4, "_ST");
    // Only "_MainTex_ST" qualifies: a scale-offset needs four components and a texture name before
    // the suffix. All three still count as ordinary vectors.
    ASSERT_EQ(params.GetScaleOffsetParams().size(), 1u);
    EXPECT_STREQ(params.GetScaleOffsetParams()[0].name.GetName(), "_MainTex");
    EXPECT_EQ(params.GetVectorParams().size(), 3u);
    params.AddMatrixParam(4, "glstate_matrix_mvp", 4, 4);
    params.AddMatrixParam(8, "_MyMatrix", 3, 4);
    // The glstate matrix goes to the built-in parameters, so only "_MyMatrix" is left in this
    // list.
    EXPECT_EQ(params.GetMatrixParams().size(), 1u);
    EXPECT_EQ(params.GetBuiltinParams().mat[0].gpuIndex, 4);
    params.AddTextureParam(0, "_MainTex", kTexDim2D);
    // The total is 48 + 64 + 96 = 208 bytes. The three-component vector takes a full 16 bytes like
    // the others.
    EXPECT_EQ(params.GetValuesSize(), 3 * 16 + 64 + 96);
}

TEST_F(ShaderRuntimeTest, ProgramsOfKnownKindsLeaveThePassUnsupported)
{
    ParserProgram parsed;
    parsed.m_SubPrograms.push_back(std::make_unique<ParserSubProgram>());
    parsed.m_SubPrograms[0]->m_ProgramText = "!!ARBfp1.0 body";
    ShaderErrors errors;
    Program* program = Program::CreateFromParsedProgram(parsed, errors);
    // A refused kind is not a parse error: the Program object exists and the error list stays
    // empty, so callers have to ask IsSupported.
    EXPECT_FALSE(program->IsSupported());
    EXPECT_EQ(program->GetSubProgramCount(), 0);
    EXPECT_TRUE(errors.IsEmpty());

    ShaderState state;
    ChannelAssigns channels;
    state.SetProgram(kShaderFragment, program, channels);
    EXPECT_TRUE(state.HasUnsupportedProgram());
    EXPECT_FALSE(state.IsShaderStateSupported());
    program->Release();
}
