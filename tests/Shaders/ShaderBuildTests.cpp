// Parse -> shader -> sub-shaders: root state, default properties, programs, fallbacks, UsePass,
// render-path choice, queues and pass options.
#include "ShaderTestFixture.h"

#include "External/vorlex/ParserRecords.h"
#include "External/vorlex/ShaderParser.h"
#include "External/vorlex/ShaderTags.h"

#include <map>

using namespace Vorlex;

namespace
{
// The shader name map of these tests.
std::map<std::string, FoundShader>& KnownShaders()
{
    // Created on first use and shared by all tests in the process, which is why the fixture
    // empties it both before and after each test.
    static std::map<std::string, FoundShader> s_Shaders;
    return s_Shaders;
}

// Installed as the findShader hook, through which a build resolves the shader names in Fallback
// and UsePass. An unknown name yields a default FoundShader, and the search adds no entry to the
// map.
FoundShader FindKnownShader(const std::string& name)
{
    std::map<std::string, FoundShader>::const_iterator found = KnownShaders().find(name);
    return found == KnownShaders().end() ? FoundShader() : found->second;
}

class ShaderBuildTest : public ShaderDeviceTest
{
protected:
    void SetUp() override
    {
        ShaderDeviceTest::SetUp();
        KnownShaders().clear();
        {
            // The current hooks are copied, one member is replaced and the whole set is written
            // back, so the hooks installed by the base fixture stay in force.
            ShaderRuntimeHooks hooks = GetShaderRuntimeHooks();
            hooks.findShader = &FindKnownShader;
            SetShaderRuntimeHooks(hooks);
        }
    }
    void TearDown() override
    {
        // The map holds plain pointers into m_Owned, so it is emptied first and no name can lead
        // to a destroyed shader. The shaders then go while the base fixture is still in place.
        KnownShaders().clear();
        m_Owned.clear();
        ShaderDeviceTest::TearDown();
    }

    // Builds a shader and makes it findable by name.
    IntShader* Register(const std::string& name, const std::string& text, int instanceID)
    {
        // Ownership stays with the fixture, so the returned pointer is good until TearDown, even
        // when the vector grows, because only the smart pointers move. A failed parse returns null
        // and is not registered. Names are looked up while a shader is being built, so a shader
        // must be registered before one that refers to it.
        m_Owned.push_back(Parse(text));
        IntShader* shader = m_Owned.back().get();
        if (shader)
            KnownShaders()[name] = FoundShader{shader, instanceID};
        return shader;
    }

    std::vector<ShaderPtr> m_Owned;
};

// Needs a fragment program, which this device cannot run, so a build is expected to drop the whole
// sub-shader.
const char* const kUnsupportedSubShader =
    "SubShader { Pass { Program \"fp\" { SubProgram { \"!!ARBfp1.0\" } } } }";
} // namespace

// A pass that sets nothing still gets complete blend, depth and raster state. These are the
// defaults the drawing tests depend on, such as LEqual depth testing and back-face culling.
TEST_F(ShaderBuildTest, EmptyPassGetsTheRootState)
{
    ShaderPtr shader = Parse("Shader \"X\" { SubShader { Pass { } } }");
    ASSERT_TRUE(shader);
    ASSERT_EQ(shader->GetSubShaderCount(), 1);
    ASSERT_EQ(shader->GetSubShader(0).GetValidPassCount(), 1);
    const ShaderState& state = shader->GetSubShader(0).GetPass(0)->GetState();
    ASSERT_TRUE(state.m_BlendState && state.m_DepthState && state.m_RasterState);
    EXPECT_EQ(state.m_DepthState->sourceState.depthFunc, kFuncLEqual);
    EXPECT_TRUE(state.m_DepthState->sourceState.depthWrite);
    EXPECT_EQ(state.m_RasterState->sourceState.cullMode, kCullBack);
    // One and Zero mean that the source replaces the destination. The write mask 15 is 1 + 2 + 4 +
    // 8, one bit for each colour channel.
    EXPECT_EQ(state.m_BlendState->sourceState.srcBlend, kBlendOne);
    EXPECT_EQ(state.m_BlendState->sourceState.dstBlend, kBlendZero);
    EXPECT_EQ(state.m_BlendState->sourceState.renderTargetWriteMask, 15);
    EXPECT_FALSE(state.m_Lighting);
    // -1 means the pass has no fog mode of its own and follows the scene's. Colour and density are
    // bound to built-in names for the same reason: their values are read when drawing.
    EXPECT_EQ(state.m_FogMode, -1);
    EXPECT_STREQ(state.m_FogColor.name.GetName(), "quelt_FogColor");
    EXPECT_STREQ(state.m_FogDensity.name.GetName(), "quelt_FogDensity");
}

// Offset belongs to the raster state, together with the cull mode, and not to the depth state.
TEST_F(ShaderBuildTest, OffsetBecomesDepthBias)
{
    ShaderPtr shader = Parse("Shader \"X\" { SubShader { Pass { Offset -1, -1 } } }");
    ASSERT_TRUE(shader);
    const DeviceRasterState* raster = shader->GetSubShader(0).GetPass(0)->GetState().m_RasterState;
    EXPECT_EQ(raster->sourceState.depthBias, -1);
    EXPECT_EQ(raster->sourceState.slopeScaledDepthBias, -1.0f);
}

// Values declared in Properties end up in the shader's default sheet. A Range is read as a float,
// and a colour given with three components gets alpha 1.
TEST_F(ShaderBuildTest, DeclaredPropertiesFillTheDefaultSheet)
{
    ShaderPtr shader = Parse(R"(Shader "P" {
        Properties {
            _Float ("F", Float) = 0.5
            _Range ("R", Range(0, 1)) = 0.5
            _Color ("C", Color) = (1, 0, 0)
            _MainTex ("T", 2D) = "white" { TexGen SphereMap }
        }
        SubShader { Pass { } } })");
    ASSERT_TRUE(shader);
    const PropertySheet& sheet = *shader->GetDefaultProperties();
    EXPECT_EQ(sheet.GetFloat(FastPropertyName("_Float")), 0.5f);
    EXPECT_EQ(sheet.GetFloat(FastPropertyName("_Range")), 0.5f);
    EXPECT_EQ(*sheet.GetVector(FastPropertyName("_Color")), Vector4f(1, 0, 0, 1));
    const TexEnv* env = sheet.GetTexEnv(FastPropertyName("_MainTex"));
    ASSERT_NE(env, nullptr);
    EXPECT_STREQ(env->GetDefaultTextureName().GetName(), "white");
    EXPECT_EQ(env->GetDeclaredDimension(), kTexDim2D);
    EXPECT_EQ(env->GetTexGen(), kTexGenSphereMap);

    // The caller owns the sheet made here. It starts with the defaults but has texture
    // environments of its own, so changing it leaves the shader's defaults alone.
    std::unique_ptr<PropertySheet> copy(shader->MakeProperties());
    EXPECT_EQ(copy->GetFloat(FastPropertyName("_Range")), 0.5f);
    EXPECT_NE(copy->GetTexEnv(FastPropertyName("_MainTex")), env);
}

// One sub-shader that can run is enough. With none left the result is null, and the message
// depends on the fallback: without a Fallback command there is a warning, which HasErrors does not
// count, while Fallback Off refuses in silence.
TEST_F(ShaderBuildTest, UnsupportedSubShadersAreDroppedAndAShaderWithoutAnyIsRefused)
{
    ShaderPtr mixed =
        Parse(std::string("Shader \"M\" { ") + kUnsupportedSubShader + " SubShader { Pass { } } }");
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->GetSubShaderCount(), 1);

    // A cube-map stage cannot run on this device either.
    ShaderErrors cubeErrors;
    ShaderPtr cube = Parse("Shader \"C\" { Properties { _Cube (\"C\", CUBE) = \"\" {} } "
                           "SubShader { Pass { SetTexture [_Cube] { combine texture } } } }",
                           cubeErrors);
    EXPECT_FALSE(cube);
    EXPECT_TRUE(HasMessage(cubeErrors, "No subshaders can run on this graphics card"));
    EXPECT_FALSE(cubeErrors.HasErrors());

    ShaderErrors offErrors;
    ShaderPtr off =
        Parse(std::string("Shader \"O\" { ") + kUnsupportedSubShader + " Fallback Off }", offErrors);
    EXPECT_FALSE(off);
    EXPECT_TRUE(offErrors.IsEmpty());
}

TEST_F(ShaderBuildTest, SyntaxErrorLeavesNoParseState)
{
    ShaderErrors errors;
    // A deliberately non-null start value that is never dereferenced. It shows that a failed parse
    // writes null here rather than leaving the variable as it was.
    ParserShader* parsed = reinterpret_cast<ParserShader*>(1);
    const std::string text = "Shader \"S\" { SubShader { Pass { Cull Sideways } } }";
    IntShader* shader = ParseShader(text.data(), text.size(), &parsed, errors);
    EXPECT_EQ(shader, nullptr);
    EXPECT_EQ(parsed, nullptr);
    EXPECT_TRUE(errors.HasErrors());
    // The parser works through globals. Leftovers of a failed parse would leak into the next one,
    // so the state stack and both current pointers must be empty again.
    EXPECT_TRUE(g_StateStack.empty());
    EXPECT_EQ(g_ParserCurrentShader, nullptr);
    EXPECT_EQ(g_ParserCurrentErrors, nullptr);

    // The next parse of the same error set starts clean.
    ShaderPtr good = Parse("Shader \"S\" { SubShader { Pass { } } }", errors);
    EXPECT_TRUE(good);
    EXPECT_TRUE(errors.IsEmpty());
}

// A shader that fell back to itself would lead back to its own name. The name is dropped with a
// warning, and the shader is still built from its own sub-shaders.
TEST_F(ShaderBuildTest, FallbackToItselfIsAWarningAndNoFallback)
{
    ShaderErrors errors;
    ShaderPtr shader = Parse("Shader \"X\" { SubShader { Pass { } } Fallback \"X\" }", errors);
    ASSERT_TRUE(shader);
    EXPECT_TRUE(HasMessage(errors, "can't fallback to the same shader name 'X'"));
    EXPECT_FALSE(errors.HasErrors());
    EXPECT_TRUE(shader->GetFallbackName().empty());
}

TEST_F(ShaderBuildTest, FallbackChainAppendsUsableSubShadersInOrder)
{
    // The LOD numbers 1, 2 and 3 only serve as marks for the order. C is registered before B, and
    // B before A, because each is looked up while the next is built.
    IntShader* c = Register("C", "Shader \"C\" { SubShader { LOD 3 Pass { } } }", 30);
    IntShader* b = Register("B",
                            std::string("Shader \"B\" { ") + kUnsupportedSubShader +
                                " SubShader { LOD 2 Pass { } } Fallback \"C\" }",
                            20);
    ASSERT_TRUE(c && b);
    ShaderPtr a = Parse("Shader \"A\" { SubShader { LOD 1 Pass { } } Fallback \"B\" }");
    ASSERT_TRUE(a);
    // A's own sub-shader comes first, then B's LOD 2, then C's LOD 3, reached through B. B's
    // unsupported sub-shader is not among them.
    ASSERT_EQ(a->GetSubShaderCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a->GetSubShader(i).GetLOD(), i + 1);
    // Only the direct fallback is recorded: B with ID 20, but not C with ID 30.
    ASSERT_EQ(a->GetUsedShaders().size(), 1u);
    EXPECT_EQ(a->GetUsedShaders()[0], 20);
    // Copies share the passes.
    EXPECT_EQ(&a->GetSubShader(2).GetPass(0)->GetState(), &c->GetSubShader(0).GetPass(0)->GetState());

    // A fallback that cannot be found does not make the build fail; the shader keeps just its own
    // sub-shader.
    ShaderPtr missing = Parse("Shader \"D\" { SubShader { Pass { } } Fallback \"Nowhere\" }");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->GetSubShaderCount(), 1);
}

// The text before the slash names the shader and the text after it the pass. The pass is shared
// rather than duplicated, so the using shader holds the same pointer and a reference.
TEST_F(ShaderBuildTest, UsePassCopiesNamedPassesOfTheFirstSubShader)
{
    IntShader* vertexLit =
        Register("VertexLit",
                 "Shader \"VertexLit\" { SubShader { Pass { Name \"Base\" Color (1,0,0,1) } Pass { } } }", 7);
    ASSERT_TRUE(vertexLit);
    Pass* base = vertexLit->GetSubShader(0).GetPass(0);
    EXPECT_EQ(base->GetName(), "BASE");

    ShaderPtr user = Parse("Shader \"U\" { SubShader { UsePass \"VertexLit/BASE\" Pass { } } }");
    ASSERT_TRUE(user);
    // The borrowed pass takes the place of the UsePass command, ahead of the shader's own pass.
    ASSERT_EQ(user->GetSubShader(0).GetValidPassCount(), 2);
    EXPECT_EQ(user->GetSubShader(0).GetPass(0), base);
    EXPECT_EQ(base->GetRefCount(), 2);
    EXPECT_EQ(user->GetUsedShaders(), std::vector<long>{7});
    // Destroying the user must give back its reference and leave the pass alive for VertexLit,
    // which still holds the other one.
    user.reset();
    EXPECT_EQ(base->GetRefCount(), 1);

    // Pass names are stored upper-cased: the mixed-case reference finds nothing.
    ShaderErrors errors;
    // With no pass found the only sub-shader stays empty, so nothing is left to run and the result
    // is null.
    ShaderPtr wrongCase = Parse("Shader \"W\" { SubShader { UsePass \"VertexLit/Base\" } }", errors);
    EXPECT_FALSE(wrongCase);

    ShaderErrors splitErrors;
    ShaderPtr split =
        Parse("Shader \"S\" { SubShader { UsePass \"Base\" } SubShader { LOD 5 Pass { } } }", splitErrors);
    EXPECT_TRUE(HasMessage(splitErrors, "UsePass: unable to separate shader/passname part in 'Base'"));
    // Reported while building, after the parse was accepted: the other sub-shader remains.
    ASSERT_TRUE(split);
    ASSERT_EQ(split->GetSubShaderCount(), 1);
    EXPECT_EQ(split->GetSubShader(0).GetLOD(), 5);
}

// Each render path takes the first sub-shader within the LOD limit that has a pass for it. Forward
// is cleared when its choice comes later than the vertex-lit one, as with choices 1 and 0, but
// stays when it comes earlier, as with 0 and 1.
TEST_F(ShaderBuildTest, ActiveSubShaderPerRenderPath)
{
    struct Case
    {
        const char* text;
        int globalLOD;
        // Sub-shader index for each RenderPath value; entry 0 is vertex-lit and entry 2 forward.
        // -1 means that no sub-shader serves the path.
        int expected[4];
    } cases[] = {
        // LOD 300 and 100 under a maximum of 200: the second everywhere it serves.
        {"SubShader { LOD 300 Pass { } } SubShader { LOD 100 Pass { } }", 200, {1, -1, 1, -1}},
        // Only ALWAYS passes: vertex-lit and forward.
        {"SubShader { Pass { } }", 2147483647, {0, -1, 0, -1}},
        {"SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } } } "
         "SubShader { Pass { Tags { \"LightMode\" = \"Vertex\" } } }",
         2147483647,
         {1, -1, 0, -1}},
        {"SubShader { Pass { Tags { \"LightMode\" = \"Vertex\" } } Pass { Tags { \"LightMode\" = "
         "\"ForwardBase\" } } } "
         "SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } } }",
         2147483647,
         {0, -1, 0, -1}},
        // Forward would pick a later sub-shader than vertex-lit does: cleared.
        {"SubShader { Pass { Tags { \"LightMode\" = \"Vertex\" } } } "
         "SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } } }",
         2147483647,
         {0, -1, -1, -1}},
        {"SubShader { Pass { Tags { \"LightMode\" = \"VertexLM\" } } Pass { Tags { \"LightMode\" = "
         "\"PrePassBase\" } } }",
         2147483647,
         {-1, 0, -1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        g_GlobalMaximumShaderLOD = c.globalLOD;
        ShaderPtr shader = Parse(std::string("Shader \"L\" { ") + c.text + " }");
        ASSERT_TRUE(shader);
        // The choice is made here from the limit in force, so the global must be set before this
        // call.
        shader->PostLoad();
        for (int path = 0; path < kRenderPathCount; ++path)
            EXPECT_EQ(shader->GetActiveSubShaderIndex((RenderPath)path), c.expected[path]) << "path " << path;
    }
    // 2147483647 is the largest int and so no limit; the global goes back to it for later tests.
    g_GlobalMaximumShaderLOD = 2147483647;
}

// Under a limit of 150 only LOD 100 fits, and under 50 neither does, which gives -1. Setting the
// shader's own limit chooses again at once, with no second PostLoad.
TEST_F(ShaderBuildTest, ShaderLODOverridesTheGlobalMaximum)
{
    ShaderPtr shader =
        Parse("Shader \"L\" { SubShader { LOD 300 Pass { } } SubShader { LOD 100 Pass { } } }");
    ASSERT_TRUE(shader);
    shader->PostLoad();
    EXPECT_EQ(shader->GetActiveSubShaderIndex(kRenderPathForward), 0);
    shader->SetMaximumShaderLOD(150);
    EXPECT_EQ(shader->GetActiveSubShaderIndex(kRenderPathForward), 1);
    shader->SetMaximumShaderLOD(50);
    EXPECT_EQ(shader->GetActiveSubShaderIndex(kRenderPathForward), -1);
}

// A queue is a base name plus an optional signed offset: Transparent+1 is 3000 + 1, Geometry-10 is
// 2000 - 10. Letter case is ignored and a space before the sign is accepted. An unknown name is
// logged and falls back to 2000.
TEST_F(ShaderBuildTest, QueueTagAndIgnoreProjector)
{
    struct Case
    {
        const char* queue;
        int expected;
    } cases[] = {{"Transparent+1", 3001}, {"Geometry-10", 1990}, {"Background", 1000},
                 {"alphatest", 2450},     {"Overlay +5", 4005},  {"Foo", 2000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.queue);
        m_Log->Clear();
        ShaderPtr shader = Parse(std::string("Shader \"Q\" { SubShader { Tags { \"Queue\" = \"") + c.queue +
                                 "\" } Pass { } } }");
        ASSERT_TRUE(shader);
        shader->PostLoad();
        EXPECT_EQ(shader->GetRenderQueue(), c.expected);
        // Only the undefined name expects exactly 2000 in this table, so that number also tells
        // whether an error should be logged. A plain Geometry case added here would break this
        // shortcut.
        EXPECT_EQ(LoggedError(std::string("Undefined Queue: '") + c.queue + "'"), c.expected == 2000);
    }
    ShaderPtr ignoring =
        Parse("Shader \"I\" { SubShader { Tags { \"IgnoreProjector\" = \"TRUE\" } Pass { } } }");
    ASSERT_TRUE(ignoring);
    ignoring->PostLoad();
    EXPECT_TRUE(ignoring->GetIgnoreProjector());
    // Tag names and values are compared without regard to case: IgnoreProjector = TRUE is found as
    // ignoreprojector with the ID of true. A tag that is not set gives -1.
    EXPECT_EQ(ignoring->GetTag(GetShaderTagID("ignoreprojector"), true), GetShaderTagID("true"));
    EXPECT_EQ(ignoring->GetTag(GetShaderTagID("NotATagHere"), false), -1);
}

// Without a LightMode tag, Lighting On makes the pass a vertex-lit one and any other pass counts
// as kPassAlways. An unknown mode is logged and also treated as kPassAlways.
TEST_F(ShaderBuildTest, PassOptionsFromLightModeAndRequireOptions)
{
    struct Case
    {
        const char* pass;
        int lightMode;
        int options;
        // Null means that nothing may be logged at all.
        const char* error;
    } cases[] = {
        {"Lighting On", kPassVertex, 0, nullptr},
        {"", kPassAlways, 0, nullptr},
        {"Tags { \"LightMode\" = \"vertexlm\" }", kPassVertexLM, 0, nullptr},
        {"Tags { \"LightMode\" = \"Sideways\" }", kPassAlways, 0, "Invalid lightMode: Sideways"},
        {"Tags { \"RequireOptions\" = \"SoftVegetation\" }", kPassAlways, 1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pass);
        m_Log->Clear();
        ShaderPtr shader = Parse(std::string("Shader \"O\" { SubShader { Pass { ") + c.pass + " } } }");
        ASSERT_TRUE(shader);
        Pass* pass = shader->GetSubShader(0).GetPass(0);
        EXPECT_EQ(pass->SetupPassOptions(), c.lightMode);
        // The light mode sits above the low 16 bits, which hold the required options.
        // SoftVegetation is option bit 1, so that case gives kPassAlways * 65536 + 1.
        EXPECT_EQ(pass->GetPassOptions(), c.lightMode * 65536 + c.options);
        if (c.error)
            EXPECT_TRUE(LoggedError(c.error));
        else
            EXPECT_TRUE(CapturedErrors().empty());
    }
}

// A pass without BindChannels gets its vertex channels from what it uses. Sphere mapping generates
// coordinates from the normal, so the mesh must supply positions and normals but no texture
// coordinates.
TEST_F(ShaderBuildTest, DefaultChannelsFollowLightingAndTexGen)
{
    ShaderPtr sphere = Parse(R"(Shader "C" {
        Properties { _MainTex ("T", 2D) = "white" { TexGen SphereMap } }
        SubShader { Pass { SetTexture [_MainTex] { combine texture } } } })");
    ASSERT_TRUE(sphere);
    ChannelAssigns& channels = sphere->GetSubShader(0).GetPass(0)->GetChannels();
    EXPECT_EQ(channels.GetTargetMap(), (1u << kVertexCompVertex) | (1u << kVertexCompNormal));

    ShaderPtr lit = Parse(R"(Shader "C" {
        Properties { _A ("A", 2D) = "white" {} }
        SubShader { Pass { Lighting On ColorMaterial AmbientAndDiffuse SetTexture [_A] { combine texture } } } })");
    ASSERT_TRUE(lit);
    const ChannelAssigns& litChannels = lit->GetSubShader(0).GetChannels();
    // Lighting asks for normals, ColorMaterial for vertex colours and the plain texture stage for
    // coordinates. Each goes from its source to the target of the same kind.
    EXPECT_EQ(litChannels.GetSourceForTarget(kVertexCompNormal), kShaderChannelNormal);
    EXPECT_EQ(litChannels.GetSourceForTarget(kVertexCompColor), kShaderChannelColor);
    EXPECT_EQ(litChannels.GetSourceForTarget(kVertexCompTexCoord0), kShaderChannelTexCoord0);
    EXPECT_TRUE(litChannels.IsDirectlyWired());
}

// The generic texcoord binding is replaced by one binding per texture unit, all reading the same
// mesh coordinates. The third stage names a texture that Properties does not declare, so its unit
// gets none.
TEST_F(ShaderBuildTest, GenericTexCoordBindingSpreadsOverStagesWithPlainCoordinates)
{
    ShaderPtr shader = Parse(R"(Shader "B" {
        Properties { _A ("A", 2D) = "white" {} _B ("B", 2D) = "white" {} }
        SubShader { Pass {
            BindChannels { Bind "vertex", vertex Bind "texcoord", texcoord }
            SetTexture [_A] { combine texture }
            SetTexture [_B] { combine texture * previous }
            SetTexture [_NotDeclared] { combine previous }
        } } })");
    ASSERT_TRUE(shader);
    const ChannelAssigns& channels = shader->GetSubShader(0).GetPass(0)->GetChannels();
    EXPECT_EQ(channels.GetSourceForTarget(kVertexCompTexCoord0), kShaderChannelTexCoord0);
    EXPECT_EQ(channels.GetSourceForTarget(kVertexCompTexCoord0 + 1), kShaderChannelTexCoord0);
    EXPECT_EQ(channels.GetSourceForTarget(kVertexCompTexCoord0 + 2), kShaderChannelNone);
    // The generic target must be gone from both the source table and the target bits once it has
    // been spread over the units.
    EXPECT_EQ(channels.GetSourceForTarget(kVertexCompTexCoord), kShaderChannelNone);
    EXPECT_EQ(channels.GetTargetMap() & (1u << kVertexCompTexCoord), 0u);
}

// A shadow caster the device cannot run does not cost the sub-shader its place. It still counts in
// the total of 2, but only the plain pass is valid, and because that one remains the sub-shader is
// not marked as shadow passes only.
TEST_F(ShaderBuildTest, ShadowPassesThatCannotRunAreNotCounted)
{
    ShaderPtr shader = Parse(std::string(R"(Shader "Sh" { SubShader {
        Pass { }
        Pass { Tags { "LightMode" = "ShadowCaster" } Program "vp" { SubProgram { "!!ARBvp1.0" } } }
    } })"));
    ASSERT_TRUE(shader);
    const SubShader& subShader = shader->GetSubShader(0);
    EXPECT_EQ(subShader.GetTotalPassCount(), 2);
    EXPECT_EQ(subShader.GetValidPassCount(), 1);
    EXPECT_FALSE(subShader.GetShadowPassesOnly());
}
