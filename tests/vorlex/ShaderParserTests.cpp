/*
 * Feeds short shader texts to the parser and compares what comes back with values written out by
 * hand. A test typically calls ParseText, sometimes wrapping a pass body with ShaderWithPass
 * first. It then checks the result code, the recorded errors, the number of states left over and
 * the tree of sub-shaders, passes and programs. One test skips that route and drives SetupLexer,
 * yyparse and TearDownLexer itself. The parser also writes globals, g_LastParsedShaderName and
 * g_CurrentPrograms, and numbers new keywords in a shared registry, so some checks depend on what
 * ran just before them. The expected numbers are the parser's own encodings, so changing an
 * encoding means changing the tables here.
 */
#include "ParseHelpers.h"

#include "External/vorlex/ShaderKeywords.h"
#include "External/vorlex/ShaderTags.h"
#include "External/vorlex/VorlexRuntime.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Turns a property name into the integer the parser stores for a bracketed reference. Tests
// compare against this value because the number itself is not fixed, only that the same name
// resolves to the same number.
int Name(const char* name)
{
    return Vorlex::ResolvePropertyName(name);
}

// An m_Name of -1 marks a value written as a number in the text; a reference such as [_Cutoff]
// puts the resolved name there instead. Both fields are checked so that a reference cannot pass
// for a literal.
void ExpectLiteral(const ParserFloatValue& value, float expected)
{
    EXPECT_EQ(value.m_Name, -1);
    EXPECT_FLOAT_EQ(value.m_Value, expected);
}

// A vector can be a reference as a whole or component by component, so -1 is required at both
// levels before the four numbers count as literals. A text with three components is expected here
// with w equal to 1.
void ExpectVector(const ParserVectorValue& value, float x, float y, float z, float w)
{
    EXPECT_EQ(value.m_Name, -1);
    ExpectLiteral(value.m_X, x);
    ExpectLiteral(value.m_Y, y);
    ExpectLiteral(value.m_Z, z);
    ExpectLiteral(value.m_W, w);
}

// Compares field by field with EXPECT, so one run reports all differing fields among those listed.
// The list is a selection: m_AlphaToMask, the colours and the fog range are not in it, so a test
// that cares about those has to check them itself. Bind channels are compared through their target
// bit mask alone.
void ExpectSameState(const ParserShaderState& a, const ParserShaderState& b)
{
    EXPECT_EQ(a.m_Name, b.m_Name);
    EXPECT_EQ(a.m_DepthCompare, b.m_DepthCompare);
    EXPECT_EQ(a.m_AlphaTestCompare, b.m_AlphaTestCompare);
    EXPECT_EQ(a.m_Cull, b.m_Cull);
    EXPECT_EQ(a.m_DepthWrite, b.m_DepthWrite);
    EXPECT_EQ(a.m_Lighting, b.m_Lighting);
    EXPECT_EQ(a.m_BlendSource, b.m_BlendSource);
    EXPECT_EQ(a.m_BlendDestination, b.m_BlendDestination);
    EXPECT_EQ(a.m_AlphaBlendSource, b.m_AlphaBlendSource);
    EXPECT_EQ(a.m_AlphaBlendDestination, b.m_AlphaBlendDestination);
    EXPECT_EQ(a.m_ColorMask, b.m_ColorMask);
    EXPECT_EQ(a.m_FogMode, b.m_FogMode);
    EXPECT_EQ(a.m_ColorMaterial, b.m_ColorMaterial);
    EXPECT_EQ(a.m_Tags, b.m_Tags);
    EXPECT_EQ(a.m_LOD, b.m_LOD);
    EXPECT_EQ(a.m_BindChannels.m_TargetMap, b.m_BindChannels.m_TargetMap);
}

// Returns a reference into the tree owned by the outcome, so the outcome must outlive it. The at()
// calls throw on an index that does not exist, which gtest reports as a failed test.
const ParserPass& PassAt(const ParseOutcome& outcome, size_t subShader, size_t pass)
{
    const ParserBasePass& base = *outcome.shader->m_SubShaders.at(subShader)->m_Passes.at(pass);
    // The static_cast below does no checking of its own, so the stored type is compared first. It
    // is EXPECT because gtest's ASSERT macros need a function returning void.
    EXPECT_EQ(base.m_PassType, ParserBasePass::kPassNormal);
    return static_cast<const ParserPass&>(base);
}
} // namespace

// The smallest useful text: whatever the pass holds here comes from the root state or from
// defaults, which makes this the baseline for the other tests.
TEST(ShaderGrammar, MinimalShaderGivesOnePassWithTheRootState)
{
    const auto outcome = ParseText("Shader \"A\" { SubShader { Pass { } } }");
    ASSERT_EQ(outcome->result, 0);
    EXPECT_TRUE(outcome->errors.IsEmpty());
    EXPECT_EQ(outcome->shader->m_Name, "A");
    // This global is written by the parser as well as the shader's own m_Name; the aborted-parse
    // test relies on it when the shader is incomplete.
    EXPECT_EQ(g_LastParsedShaderName, "A");
    // ASSERT stops the test here if the size is wrong, so the indexing that follows cannot run
    // past the end.
    ASSERT_EQ(outcome->shader->m_SubShaders.size(), 1u);
    ASSERT_EQ(outcome->shader->m_SubShaders[0]->m_Passes.size(), 1u);
    const ParserPass* pass = FirstPass(*outcome);
    ASSERT_NE(pass, nullptr);
    ExpectSameState(pass->m_State, MakeRootState());
    EXPECT_TRUE(pass->m_TextureStages.empty());
    for (const auto& program : pass->m_Programs)
        EXPECT_EQ(program, nullptr);
    // Blocks push a state when they open and pop it when they close, so a completed parse leaves
    // none behind.
    EXPECT_EQ(outcome->statesLeft, 0u);
    EXPECT_TRUE(outcome->shader->m_FallbackName.empty());
    EXPECT_FALSE(outcome->shader->m_FallbackOff);
}

// Runs one pass per row and looks at the state that pass ends up with. Command words are matched
// without regard to case, as the "cull off" row shows.
TEST(ShaderGrammar, StateCommandsSetTheirFields)
{
    // Each row pairs a command with a check of the fields it should write. Some rows probe
    // conversions: LOD 200.7 is cut to 200, and 99999999999 is held at 2147483647, the largest
    // 32-bit int. ColorMask RGB gives 14, which is 8 + 4 + 2, leaving bit 1 for alpha. A Name is
    // stored in upper case, and a three-part Color gets w = 1.
    const struct
    {
        const char* command;
        // A std::function lets a row check one field or several, while the loop below stays the
        // same for all rows.
        std::function<void(const ParserShaderState&)> check;
    } cases[] = {
        {"Cull Front", [](const ParserShaderState& s) { EXPECT_EQ(s.m_Cull, 1); }},
        {"cull off", [](const ParserShaderState& s) { EXPECT_EQ(s.m_Cull, 0); }},
        {"ZTest Off", [](const ParserShaderState& s) { EXPECT_EQ(s.m_DepthCompare, 0); }},
        {"ZTest Greater", [](const ParserShaderState& s) { EXPECT_EQ(s.m_DepthCompare, 5); }},
        {"ZTest True", [](const ParserShaderState& s) { EXPECT_EQ(s.m_DepthCompare, 4); }},
        {"ZWrite Off", [](const ParserShaderState& s) { EXPECT_FALSE(s.m_DepthWrite); }},
        {"Lighting On", [](const ParserShaderState& s) { EXPECT_TRUE(s.m_Lighting); }},
        {"AlphaToMask True", [](const ParserShaderState& s) { EXPECT_TRUE(s.m_AlphaToMask); }},
        {"SeparateSpecular On", [](const ParserShaderState& s) { EXPECT_TRUE(s.m_SeparateSpecular); }},
        {"ColorMask RGB", [](const ParserShaderState& s) { EXPECT_EQ(s.m_ColorMask, 14); }},
        {"ColorMask 0", [](const ParserShaderState& s) { EXPECT_EQ(s.m_ColorMask, 0); }},
        {"ColorMaterial AmbientAndDiffuse",
         [](const ParserShaderState& s) { EXPECT_EQ(s.m_ColorMaterial, 2); }},
        {"ColorMaterial Emission", [](const ParserShaderState& s) { EXPECT_EQ(s.m_ColorMaterial, 1); }},
        {"AlphaTest GEqual [_Cutoff]",
         [](const ParserShaderState& s)
         {
             EXPECT_EQ(s.m_AlphaTestCompare, 7);
             // The reference value keeps the resolved property name, so the threshold itself is
             // not known at parse time; the next row covers the literal form.
             EXPECT_EQ(s.m_AlphaTestReference.m_Name, Name("_Cutoff"));
         }},
        {"AlphaTest Greater 0.5",
         [](const ParserShaderState& s)
         {
             EXPECT_EQ(s.m_AlphaTestCompare, 5);
             ExpectLiteral(s.m_AlphaTestReference, 0.5f);
         }},
        {"AlphaTest Greater 0.5 AlphaTest Off",
         [](const ParserShaderState& s) { EXPECT_EQ(s.m_AlphaTestCompare, 0); }},
        {"Offset -1, -1",
         [](const ParserShaderState& s)
         {
             EXPECT_FLOAT_EQ(s.m_OffsetFactor, -1.0f);
             EXPECT_FLOAT_EQ(s.m_OffsetUnits, -1.0f);
         }},
        {"LOD 200.7", [](const ParserShaderState& s) { EXPECT_EQ(s.m_LOD, 200); }},
        {"LOD 99999999999", [](const ParserShaderState& s) { EXPECT_EQ(s.m_LOD, 2147483647); }},
        {"Name \"base\"", [](const ParserShaderState& s) { EXPECT_EQ(s.m_Name, "BASE"); }},
        {"Color (1, 0.5, 0)", [](const ParserShaderState& s) { ExpectVector(s.m_Color, 1, 0.5f, 0, 1); }},
        {"Color (1, [_A], 0, 0.25)",
         [](const ParserShaderState& s)
         {
             // A list that mixes numbers and references is still a literal vector as a whole,
             // hence -1 here, while the y component carries its own name.
             EXPECT_EQ(s.m_Color.m_Name, -1);
             EXPECT_EQ(s.m_Color.m_Y.m_Name, Name("_A"));
             ExpectLiteral(s.m_Color.m_W, 0.25f);
         }},
        {"Color [_Tint]", [](const ParserShaderState& s) { EXPECT_EQ(s.m_Color.m_Name, Name("_Tint")); }},
        {"Blend SrcAlpha OneMinusSrcAlpha",
         [](const ParserShaderState& s)
         {
             // A single pair of factors sets colour and alpha alike: SrcAlpha is 5 and
             // OneMinusSrcAlpha is 10, and both show up twice.
             EXPECT_EQ(s.m_BlendSource, 5);
             EXPECT_EQ(s.m_BlendDestination, 10);
             EXPECT_EQ(s.m_AlphaBlendSource, 5);
             EXPECT_EQ(s.m_AlphaBlendDestination, 10);
         }},
        {"Blend One One, Zero SrcAlpha",
         [](const ParserShaderState& s)
         {
             // With a comma, the first pair goes to colour and the second to alpha, so One One
             // gives 1 and 1 while Zero SrcAlpha gives 0 and 5.
             EXPECT_EQ(s.m_BlendSource, 1);
             EXPECT_EQ(s.m_BlendDestination, 1);
             EXPECT_EQ(s.m_AlphaBlendSource, 0);
             EXPECT_EQ(s.m_AlphaBlendDestination, 5);
         }},
        {"Blend DstColor Zero Blend Off",
         [](const ParserShaderState& s)
         {
             // The later command replaces the earlier one. Blend Off has no flag of its own; it
             // writes the factors One and Zero, so source 1 and destination 0 appear for both
             // colour and alpha.
             EXPECT_EQ(s.m_BlendSource, 1);
             EXPECT_EQ(s.m_BlendDestination, 0);
             EXPECT_EQ(s.m_AlphaBlendSource, 1);
             EXPECT_EQ(s.m_AlphaBlendDestination, 0);
         }},
        {"Fog { Mode Linear Color (1, 0, 0, 1) Density 0.5 Range 10, 20 }",
         [](const ParserShaderState& s)
         {
             // Linear is stored as 1. The two numbers after Range land in start and end, in that
             // order.
             EXPECT_EQ(s.m_FogMode, 1);
             ExpectVector(s.m_FogColor, 1, 0, 0, 1);
             ExpectLiteral(s.m_FogDensity, 0.5f);
             ExpectLiteral(s.m_FogStart, 10);
             ExpectLiteral(s.m_FogEnd, 20);
         }},
        {"Fog { Color [_FogCol] Mode Global Range [_S], [_E] }",
         [](const ParserShaderState& s)
         {
             // Entries in a Fog block may come in any order, and Global is stored as -1, distinct
             // from Off, which is 0.
             EXPECT_EQ(s.m_FogMode, -1);
             EXPECT_EQ(s.m_FogColor.m_Name, Name("_FogCol"));
             EXPECT_EQ(s.m_FogStart.m_Name, Name("_S"));
             EXPECT_EQ(s.m_FogEnd.m_Name, Name("_E"));
         }},
        {"Fog { Mode Off }", [](const ParserShaderState& s) { EXPECT_EQ(s.m_FogMode, 0); }},
    };
    for (const auto& c : cases)
    {
        // Adds the command text to a failure message, since the line number is the same for all
        // rows.
        SCOPED_TRACE(c.command);
        const auto outcome = ParseText(ShaderWithPass(c.command));
        // An ASSERT failing here leaves the whole test, so the rows after a broken one are not
        // tried in that run.
        ASSERT_EQ(outcome->result, 0);
        EXPECT_TRUE(outcome->errors.IsEmpty());
        const ParserPass* pass = FirstPass(*outcome);
        ASSERT_NE(pass, nullptr);
        c.check(pass->m_State);
    }
}

// Covers both directions of scoping: a block starts with a copy of the state around it, and what
// it changes ends with its closing brace.
TEST(ShaderGrammar, BlocksInheritTheStateAroundThemAndChangesStayInside)
{
    const auto outcome = ParseText(R"VX(
Shader "Inherit" {
    Category {
        ZWrite Off
        LOD 300
        SubShader {
            Cull Off
            Pass { Lighting On }
            Blend One One
            Pass { }
        }
    }
    SubShader { Pass { } }
})VX");
    ASSERT_EQ(outcome->result, 0);
    ASSERT_EQ(outcome->shader->m_SubShaders.size(), 2u);
    // This pass combines three levels: ZWrite Off from the Category, Cull Off from the SubShader
    // and Lighting On of its own.
    const ParserPass& first = PassAt(*outcome, 0, 0);
    EXPECT_FALSE(first.m_State.m_DepthWrite);
    EXPECT_EQ(first.m_State.m_Cull, 0);
    EXPECT_TRUE(first.m_State.m_Lighting);
    EXPECT_EQ(first.m_State.m_BlendSource, 1);
    // Blend One One comes after this pass in the text and must not reach back. The source factor
    // is 1 either way, so it is the destination, 0 here against 1 in the second pass, that tells
    // the two apart.
    EXPECT_EQ(first.m_State.m_BlendDestination, 0);
    // A change between passes reaches the later pass only; the first pass's Lighting does not.
    const ParserPass& second = PassAt(*outcome, 0, 1);
    EXPECT_FALSE(second.m_State.m_Lighting);
    EXPECT_EQ(second.m_State.m_BlendDestination, 1);
    EXPECT_EQ(second.m_State.m_Cull, 0);
    // LOD is written in the Category but read from the sub-shader, which takes it from the state
    // it inherited.
    EXPECT_EQ(outcome->shader->m_SubShaders[0]->m_LOD, 300);
    // Outside the Category the root state is in force again.
    ExpectSameState(PassAt(*outcome, 1, 0).m_State, MakeRootState());
    EXPECT_EQ(outcome->shader->m_SubShaders[1]->m_LOD, 0);
    EXPECT_EQ(outcome->statesLeft, 0u);
}

// Uses two Material blocks in one pass. If the second began from fresh defaults, the Ambient,
// Specular, Emission and Shininess set by the first would be lost.
TEST(ShaderGrammar, MaterialBlockChangesOnlyWhatItNames)
{
    const auto outcome = ParseText(ShaderWithPass(
        "Material { Ambient (0.1, 0.2, 0.3, 0.4) Specular [_Spec] Emission (1,1,1) Shininess [_Shininess] } "
        "Material { Diffuse (0.5, 0.5, 0.5, 1) }"));
    ASSERT_EQ(outcome->result, 0);
    const ParserShaderState& state = FirstPass(*outcome)->m_State;
    ExpectVector(state.m_Diffuse, 0.5f, 0.5f, 0.5f, 1);
    ExpectVector(state.m_Ambient, 0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(state.m_Specular.m_Name, Name("_Spec"));
    // Written as (1,1,1), so the fourth component is filled in with 1.
    ExpectVector(state.m_Emission, 1, 1, 1, 1);
    EXPECT_EQ(state.m_Shininess.m_Name, Name("_Shininess"));
    // The plain Color command has its own field; no Material entry writes it, so it still holds
    // (0, 0, 0, 1).
    ExpectVector(state.m_Color, 0, 0, 0, 1);
}

// Two rules meet here. Inside one Tags block a repeated key takes the later value, so A becomes y.
// When a pass merges with what surrounds it, the value already there stays, so the SubShader's
// Vertex beats the pass's Always.
TEST(ShaderGrammar, TagsMergeSoThatOuterValuesWin)
{
    const auto outcome = ParseText(R"VX(
Shader "Tags" {
    SubShader {
        Tags { "LightMode" = "Vertex" "A" = "x" "A" = "y" }
        Pass { Tags { "LightMode" = "Always" RenderType = Opaque } }
        Tags { "Queue" = "Transparent" }
        Pass { }
    }
})VX");
    ASSERT_EQ(outcome->result, 0);
    // Looked up in a different case than the shader text uses: tag ids ignore case for keys and
    // values, and the checks below depend on that.
    const int lightMode = GetShaderTagID("LIGHTMODE");
    const ParserSubShader& subShader = *outcome->shader->m_SubShaders[0];
    EXPECT_EQ(subShader.m_Tags.at(lightMode), GetShaderTagID("vertex"));
    EXPECT_EQ(subShader.m_Tags.at(GetShaderTagID("a")), GetShaderTagID("y"));
    EXPECT_EQ(subShader.m_Tags.at(GetShaderTagID("queue")), GetShaderTagID("transparent"));

    const ParserPass& first = PassAt(*outcome, 0, 0);
    EXPECT_EQ(first.m_State.m_Tags.at(lightMode), GetShaderTagID("Vertex"));
    // Key and value stand without quotes in the text, which is accepted when both do; a bare key
    // with a quoted value is among the malformed texts.
    EXPECT_EQ(first.m_State.m_Tags.at(GetShaderTagID("RenderType")), GetShaderTagID("Opaque"));
    // Queue is set after the first pass has closed, so it reaches the second pass and the
    // sub-shader, but not this one.
    EXPECT_EQ(first.m_State.m_Tags.count(GetShaderTagID("Queue")), 0u);
    const ParserPass& second = PassAt(*outcome, 0, 1);
    // RenderType was set inside the first pass and went away with that pass's state.
    EXPECT_EQ(second.m_State.m_Tags.count(GetShaderTagID("RenderType")), 0u);
    EXPECT_EQ(second.m_State.m_Tags.count(GetShaderTagID("Queue")), 1u);
}

// Checks the 32-bit word that describes a combiner, for colour and alpha separately. An absent
// block and an empty block must give the same defaults.
TEST(ShaderGrammar, CombinersEncodeSourcesOperationAndScale)
{
    // Reading a word from the top: scale, first source, operation, second source, one byte each.
    // Previous is 0, texture 1, constant 2 and primary 3; adding 4 selects alpha, and adding 8
    // takes one minus the source. So texture * primary double is 02 01 01 03. Forms with a third
    // source put it in the operation byte with a high code: lerp (constant alpha) gives 0x80 + 6 =
    // 0x86, and * constant + gives 0xA0 + 2 = 0xA2.
    const struct
    {
        const char* stage;
        uint32_t color;
        uint32_t alpha;
    } cases[] = {
        {"{ }", 0x01010000, 0x01050004},
        {"", 0x01010000, 0x01050004},
        {"{ Combine texture * primary double }", 0x02010103, 0x02010103},
        {"{ Combine texture, previous }", 0x01010000, 0x01040004},
        {"{ Combine One - texture }", 0x01090000, 0x01090000},
        {"{ Combine texture + previous }", 0x01010200, 0x01010200},
        {"{ Combine texture +- previous }", 0x01010300, 0x01010300},
        {"{ Combine texture - previous quad }", 0x04010400, 0x04010400},
        {"{ Combine texture dot3 primary }", 0x01010603, 0x01010603},
        {"{ Combine texture DOT3RGBA primary }", 0x01010703, 0x01010703},
        {"{ Combine texture lerp (constant alpha) previous }", 0x01018600, 0x01018600},
        {"{ Combine texture * constant + previous }", 0x0101A200, 0x0101A200},
        {"{ Combine texture * one - constant + - previous }", 0x0101CA00, 0x0101CA00},
        {"{ Combine texture * constant - previous }", 0x0101E200, 0x0101E200},
        {"{ Combine previous alpha * texture alpha, primary alpha double }", 0x01040105, 0x02070004},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stage);
        const auto outcome = ParseText(ShaderWithPass(std::string("SetTexture [_MainTex] ") + c.stage));
        ASSERT_EQ(outcome->result, 0);
        const ParserPass* pass = FirstPass(*outcome);
        ASSERT_NE(pass, nullptr);
        ASSERT_EQ(pass->m_TextureStages.size(), 1u);
        const ParserSetTexture& stage = pass->m_TextureStages[0];
        EXPECT_EQ(stage.m_TextureName, Name("_MainTex"));
        EXPECT_EQ(stage.m_ColorCombiner, c.color);
        // Without a comma the alpha word equals the colour word. After a comma plain sources are
        // read as alpha ones, so texture, previous stores 04 for previous. With no Combine at all,
        // alpha defaults to the texture's alpha, 05.
        EXPECT_EQ(stage.m_AlphaCombiner, c.alpha);
    }
}

// Uses three stages of different shape, so that a setting leaking from one stage into the next
// would show. The stage in the middle has no block at all.
TEST(ShaderGrammar, TextureStagesKeepOrderConstantColorAndMatrix)
{
    const auto outcome =
        ParseText(ShaderWithPass("Lighting On "
                                 "SetTexture [_A] { ConstantColor (1, 0, 0, 1) Matrix [_Rot] } "
                                 "SetTexture [_B] "
                                 "SetTexture [_C] { constantcolor [_Tint] combine constant }"));
    ASSERT_EQ(outcome->result, 0);
    const ParserPass* pass = FirstPass(*outcome);
    ASSERT_EQ(pass->m_TextureStages.size(), 3u);
    const ParserSetTexture& a = pass->m_TextureStages[0];
    EXPECT_EQ(a.m_TextureName, Name("_A"));
    EXPECT_TRUE(a.m_HasConstantColor);
    ExpectVector(a.m_ConstantColor, 1, 0, 0, 1);
    EXPECT_EQ(a.m_MatrixName, Name("_Rot"));
    const ParserSetTexture& b = pass->m_TextureStages[1];
    EXPECT_EQ(b.m_TextureName, Name("_B"));
    EXPECT_FALSE(b.m_HasConstantColor);
    // As with values, -1 stands for no name: the matrix of the first stage must not carry over.
    EXPECT_EQ(b.m_MatrixName, -1);
    const ParserSetTexture& c = pass->m_TextureStages[2];
    EXPECT_EQ(c.m_ConstantColor.m_Name, Name("_Tint"));
    // Scale 1, source constant (2), nothing else: a lone source leaves the operation and
    // second-source bytes at 0 for colour.
    EXPECT_EQ(c.m_ColorCombiner, 0x01020000u);
    // The state command precedes the stages because the grammar does not accept one after a
    // SetTexture; that case is among the malformed texts.
    EXPECT_TRUE(pass->m_State.m_Lighting);
}

// Covers each declared property kind once and the Float kind twice. _Last can go without an option
// block because no property follows it; a property after it would be a syntax error.
TEST(ShaderGrammar, PropertiesOfEveryKind)
{
    const auto outcome = ParseText(R"VX(
Shader "Props" {
    Properties {
        _Color ("Main Color", Color) = (1, 0.5, 0.25, 1)
        _Shininess ("Shininess", Range (0.01, 1)) = 0.078
        _F ("F", Float) = 2
        _X ("X", Float) = (1, 2, 3)
        _V ("V", Vector) = (1, 2, 3, 4)
        _MainTex ("Base (RGB)", 2D) = "white" { TexGen CubeReflect Matrix [_M] LightmapMode Cube }
        _Cube ("Reflection", Cube) = "" {}
        _Last ("Last", Rect) = "black"
    }
    SubShader { Pass { } }
})VX");
    ASSERT_EQ(outcome->result, 0);
    const std::vector<ParserProperty>& props = outcome->shader->m_Properties.m_Properties;
    ASSERT_EQ(props.size(), 8u);

    EXPECT_EQ(props[0].m_Name, "_Color");
    EXPECT_EQ(props[0].m_Description, "Main Color");
    EXPECT_EQ(props[0].m_Type, ParserProperty::kColor);
    EXPECT_FLOAT_EQ(props[0].m_Values[2], 0.25f);

    EXPECT_EQ(props[1].m_Type, ParserProperty::kRange);
    // A range shares the values array with its limits: the default sits in slot 0, the lower limit
    // in 1 and the upper in 2. Here that is 0.078, 0.01 and 1.
    EXPECT_FLOAT_EQ(props[1].m_Values[0], 0.078f);
    EXPECT_FLOAT_EQ(props[1].m_Values[1], 0.01f);
    EXPECT_FLOAT_EQ(props[1].m_Values[2], 1.0f);

    EXPECT_EQ(props[2].m_Type, ParserProperty::kFloat);
    EXPECT_FLOAT_EQ(props[2].m_Values[0], 2.0f);

    // Declared as Float, but the value decides: a bracketed list makes it a vector, and the fourth
    // number left out of (1, 2, 3) becomes 1.
    EXPECT_EQ(props[3].m_Type, ParserProperty::kVector);
    EXPECT_FLOAT_EQ(props[3].m_Values[0], 1.0f);
    EXPECT_FLOAT_EQ(props[3].m_Values[2], 3.0f);
    EXPECT_FLOAT_EQ(props[3].m_Values[3], 1.0f);
    EXPECT_EQ(props[4].m_Type, ParserProperty::kVector);
    EXPECT_FLOAT_EQ(props[4].m_Values[3], 4.0f);

    EXPECT_EQ(props[5].m_Type, ParserProperty::kTexture);
    EXPECT_EQ(props[5].m_Texture.m_Dimension, 2); // the declared kind, not the option word
    EXPECT_EQ(props[5].m_Texture.m_DefaultTextureName, "white");
    EXPECT_EQ(props[5].m_Texture.m_TexGenMode, 4);
    EXPECT_EQ(props[5].m_Texture.m_MatrixName, "_M");
    EXPECT_EQ(props[6].m_Texture.m_Dimension, 4);
    EXPECT_EQ(props[6].m_Texture.m_DefaultTextureName, "");
    EXPECT_EQ(props[6].m_Texture.m_TexGenMode, 0);
    EXPECT_TRUE(props[6].m_Texture.m_MatrixName.empty());
    // Rect ends up with the same dimension value as 2D, so the two cannot be told apart from this
    // field.
    EXPECT_EQ(props[7].m_Texture.m_Dimension, 2);
}

// Puts three kinds of pass in one sub-shader and checks that their order is kept. It also shows
// which repeated entries replace and which accumulate.
TEST(ShaderGrammar, FallbackDependencyUsePassAndGrabPass)
{
    const auto outcome = ParseText(R"VX(
Shader "Mixed" {
    SubShader {
        UsePass "VertexLit/BASE"
        GrabPass { Name "first" Tags { "Q" = "1" } Name "grab" Tags { "Q" = "2" "R" = "3" } }
        Pass { Name "after" }
    }
    Fallback "Other"
    Dependency "BaseMap" = "Diffuse"
    Fallback "Diffuse", 2
    Dependency "Detail" = "Bumped"
})VX");
    ASSERT_EQ(outcome->result, 0);
    // The second Fallback replaces the first, and its extra number is accepted. Dependencies add
    // up instead, in the order written.
    EXPECT_EQ(outcome->shader->m_FallbackName, "Diffuse");
    EXPECT_FALSE(outcome->shader->m_FallbackOff);
    ASSERT_EQ(outcome->shader->m_Dependencies.size(), 2u);
    EXPECT_EQ(outcome->shader->m_Dependencies[0].first, "BaseMap");
    EXPECT_EQ(outcome->shader->m_Dependencies[0].second, "Diffuse");
    EXPECT_EQ(outcome->shader->m_Dependencies[1].first, "Detail");

    const ParserSubShader& subShader = *outcome->shader->m_SubShaders[0];
    ASSERT_EQ(subShader.m_Passes.size(), 3u);
    // The type is asserted before the cast, since the three kinds share one vector of base
    // pointers.
    ASSERT_EQ(subShader.m_Passes[0]->m_PassType, ParserBasePass::kPassUsePass);
    EXPECT_EQ(static_cast<const ParserUsePass&>(*subShader.m_Passes[0]).m_Reference, "VertexLit/BASE");
    ASSERT_EQ(subShader.m_Passes[1]->m_PassType, ParserBasePass::kPassGrabPass);
    const ParserGrabPass& grab = static_cast<const ParserGrabPass&>(*subShader.m_Passes[1]);
    // A repeated Name takes the last value, stored in upper case. The reference of the UsePass
    // above is kept as written.
    EXPECT_EQ(grab.m_Name, "GRAB");
    // Tags behave the other way round from Name: the second block cannot change Q, which stays 1,
    // but it may add the new key R.
    EXPECT_EQ(grab.m_Tags.at(GetShaderTagID("Q")), GetShaderTagID("1"));
    EXPECT_EQ(grab.m_Tags.at(GetShaderTagID("R")), GetShaderTagID("3"));
    EXPECT_EQ(PassAt(*outcome, 0, 2).m_State.m_Name, "AFTER");

    // A shader with no sub-shader at all is valid. Fallback Off sets a flag rather than a name.
    const auto off = ParseText("Shader \"Off\" { Fallback Off }");
    ASSERT_EQ(off->result, 0);
    EXPECT_TRUE(off->shader->m_FallbackOff);
    EXPECT_TRUE(off->shader->m_SubShaders.empty());
}

// A refused pair is reported, but it neither ends the parse nor disturbs the other pairs in the
// block.
TEST(ShaderGrammar, BindChannelsChecksEachPairAndMergesTheRest)
{
    const auto outcome = ParseText(ShaderWithPass(
        "BindChannels { Bind \"Vertex\", vertex Bind \"Vertex\", texcoord0 Bind \"normal\", normal "
        "Bind \"texcoord\", texcoord1 Bind \"Tangent\", attr3 Bind \"bogus\", texcoord }"));
    ASSERT_EQ(outcome->result, 0);
    const ShaderErrors::ShaderError* invalid = outcome->Find("Invalid channel binding (0 to 5)");
    ASSERT_NE(invalid, nullptr);
    EXPECT_EQ(invalid->m_Line, 0);
    EXPECT_FALSE(invalid->m_Warning);
    EXPECT_NE(outcome->Find("Invalid channel binding (-1 to 4)"), nullptr);

    const ParserBindChannels& channels = FirstPass(*outcome)->m_State.m_BindChannels;
    // The array is indexed by target and holds the source, with -1 for unbound. Vertex is source 0
    // and goes to target 1.
    EXPECT_EQ(channels.m_Channels[1], 0);
    EXPECT_EQ(channels.m_Channels[3], 1);
    EXPECT_EQ(channels.m_Channels[5], -1); // refused
    EXPECT_EQ(channels.m_Channels[6], 3);
    // The text says attr3, which is target 13 + 3 = 16; Tangent is source 5.
    EXPECT_EQ(channels.m_Channels[16], 5);
    EXPECT_EQ(channels.m_Channels[4], -1);
    // One bit for each bound target: 1, 3, 6 and 16. The refused target 5 leaves no bit, so the
    // mask agrees with the array.
    EXPECT_EQ(channels.m_TargetMap, (1u << 1) | (1u << 3) | (1u << 6) | (1u << 16));
    // The same four pairs seen from the source side: Vertex 0, normal 1, texcoord 3, Tangent 5.
    EXPECT_EQ(channels.m_SourceMap, (1u << 0) | (1u << 1) | (1u << 3) | (1u << 5));
}

// Walks 8 channels by 29 components, 232 pairs in all, including -1 and 6, which lie just outside
// the named sources.
TEST(ShaderGrammar, CheckChannelBindingAllowsTheListedPairsOnly)
{
    for (int channel = -1; channel <= 6; ++channel)
    {
        for (int component = 0; component <= 28; ++component)
        {
            // Components from 13 up accept any channel in the tested range, even -1 and 6. Below
            // that, the channel decides: 0 to 5 is refused, while 3 to 5 is allowed because 5 lies
            // between 4 and 12.
            bool allowed = component >= 13;
            if (channel == 0)
                allowed = allowed || component == 1;
            if (channel == 1)
                allowed = allowed || component == 3;
            if (channel == 2)
                allowed = allowed || component == 2;
            if (channel >= 3 && channel <= 5)
                allowed = allowed || (component >= 4 && component <= 12);
            EXPECT_EQ(CheckChannelBinding(channel, component), allowed) << channel << " to " << component;
        }
    }
}

// Exercises the contents of a SubProgram in one text: keywords, binds, parameters, constant
// buffers, textures and program strings.
TEST(ShaderGrammar, ProgramsFillTheSlotsOfTheirPass)
{
    // New keywords are numbered as they appear, so the registry must be empty of leftovers from
    // other tests for the mask checked below to hold.
    keywords::Cleanup();
    const auto outcome = ParseText(R"VX(
Shader "Programs" {
    SubShader {
        Pass {
            Program "vp" {
                SubProgram "gles " {
                    Keywords { "LIGHTMAP_ON" "MY_NEW_KEYWORD" }
                    Bind "vertex" Vertex
                    Bind "color" texcoord
                    Float 0 [_A]
                    Vector 1 [_B]
                    Matrix 2 [_M] 3
                    Matrix 6 [_N]
                    ConstBuffer "cb" 64
                    Vector 2 [_C]
                    Matrix 3 [_D]
                    BindCB "cb" 1
                    "!!ARBvp1.0"
                    "!!ARBvp1.0 final"
                    SetTexture [_T] 2D
                    SetTexture 3 [_U] Cube
                    Matrix 9 [_AfterTextures]
                }
                SubProgram { "unnamed" }
            }
            Program "fp" { SubProgram "gles" { "!!ARBfp1.0" } }
        }
    }
})VX");
    // Prints the first recorded message when the parse fails. The emptiness check comes first
    // because begin() of an empty collection must not be dereferenced.
    ASSERT_EQ(outcome->result, 0) << (outcome->errors.IsEmpty()
                                          ? ""
                                          : outcome->errors.GetErrors().begin()->m_Message);
    EXPECT_TRUE(outcome->errors.IsEmpty());
    const ParserPass* pass = FirstPass(*outcome);
    ASSERT_NE(pass, nullptr);
    // Slot 1 belongs to "vp" and slot 2 to "fp"; slot 0 stays null because neither writes to it.
    EXPECT_EQ(pass->m_Programs[0], nullptr);
    ASSERT_NE(pass->m_Programs[1], nullptr);
    ASSERT_NE(pass->m_Programs[2], nullptr);
    ASSERT_EQ(pass->m_Programs[1]->m_SubPrograms.size(), 2u);
    ASSERT_EQ(pass->m_Programs[2]->m_SubPrograms.size(), 1u);
    EXPECT_EQ(pass->m_Programs[2]->m_SubPrograms[0]->m_ProgramText, "!!ARBfp1.0");

    const ParserSubProgram& sub = *pass->m_Programs[1]->m_SubPrograms[0];
    // Two program strings appear in the block, and the later one is kept.
    EXPECT_EQ(sub.m_ProgramText, "!!ARBvp1.0 final");
    // LIGHTMAP_ON has bit 12; MY_NEW_KEYWORD gets bit 15 when it is the first new one after the
    // cleanup. Together that is 4096 + 32768.
    EXPECT_EQ(sub.m_KeywordMask, (1u << 12) | (1u << 15));
    EXPECT_EQ(sub.m_BindChannels.m_Channels[1], 0);
    EXPECT_EQ(sub.m_BindChannels.m_Channels[4], 2); // bound without check
    // Parameters go to the sub-program until a ConstBuffer line appears, so _A and _B are here and
    // _C is not. Float and Vector share this list and differ in dimension, 1 against 4.
    ASSERT_EQ(sub.m_VectorParams.size(), 2u);
    EXPECT_EQ(sub.m_VectorParams[0].m_Name, "_A");
    EXPECT_EQ(sub.m_VectorParams[0].m_Dimension, 1);
    EXPECT_EQ(sub.m_VectorParams[1].m_Index, 1);
    EXPECT_EQ(sub.m_VectorParams[1].m_Dimension, 4);
    ASSERT_EQ(sub.m_MatrixParams.size(), 2u);
    EXPECT_EQ(sub.m_MatrixParams[0].m_RowCount, 3);
    // The row count after a matrix name is optional: _M asks for 3, while _N gives none and gets
    // 4.
    EXPECT_EQ(sub.m_MatrixParams[1].m_RowCount, 4);
    ASSERT_EQ(sub.m_ConstantBuffers.size(), 1u);
    EXPECT_EQ(sub.m_ConstantBuffers[0].m_Name, "cb");
    EXPECT_EQ(sub.m_ConstantBuffers[0].m_Size, 64);
    ASSERT_EQ(sub.m_ConstantBuffers[0].m_VectorParams.size(), 1u);
    EXPECT_EQ(sub.m_ConstantBuffers[0].m_VectorParams[0].m_Name, "_C");
    ASSERT_EQ(sub.m_ConstantBuffers[0].m_MatrixParams.size(), 2u);
    // The buffer stays the target even after the textures, so _AfterTextures joins _D here rather
    // than the sub-program's own list.
    EXPECT_EQ(sub.m_ConstantBuffers[0].m_MatrixParams[1].m_Name, "_AfterTextures");
    ASSERT_EQ(sub.m_ConstantBufferBindings.size(), 1u);
    EXPECT_EQ(sub.m_ConstantBufferBindings[0].m_Index, 1);
    ASSERT_EQ(sub.m_TextureParams.size(), 2u);
    // No index is written for _T and it gets 0; _U states 3 itself.
    EXPECT_EQ(sub.m_TextureParams[0].m_Index, 0);
    EXPECT_EQ(sub.m_TextureParams[0].m_Dimension, 2);
    EXPECT_EQ(sub.m_TextureParams[1].m_Index, 3);
    EXPECT_EQ(sub.m_TextureParams[1].m_Dimension, 4);
    // Removes MY_NEW_KEYWORD again, so tests that run later start with a registry free of it.
    keywords::Cleanup();
}

TEST(ShaderGrammar, ProgramMistakesAreReportedAndParsingGoesOn)
{
    const auto outcome = ParseText(ShaderWithPass("Program \"gp\" { }\n"
                                                  "Program \"vp\" { SubProgram { \"one\" } }\n"
                                                  "Program \"vp\" { SubProgram { \"two\" } }"));
    ASSERT_EQ(outcome->result, 0);
    const ShaderErrors::ShaderError* unknown = outcome->Find("Shader program had errors");
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->m_Line, 1);
    const ShaderErrors::ShaderError* twice = outcome->Find("Shader program of type 'vp' already exists");
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->m_Line, 3);
    const ParserPass* pass = FirstPass(*outcome);
    ASSERT_NE(pass->m_Programs[1], nullptr);
    // The duplicate is reported, yet it takes the slot: the second text is the one that remains.
    EXPECT_EQ(pass->m_Programs[1]->m_SubPrograms[0]->m_ProgramText, "two");
    EXPECT_EQ(pass->m_Programs[2], nullptr);

    // A Program outside a pass has no effect on the passes.
    const auto outside = ParseText("Shader \"O\" { SubShader { Program \"vp\" { } Pass { } } "
                                   "Category { Program \"fp\" { } } }");
    ASSERT_EQ(outside->result, 0);
    EXPECT_EQ(FirstPass(*outside)->m_Programs[1], nullptr);
}

// Sub-programs for another renderer are dropped without an error, and the ones without a name are
// kept in all rows.
TEST(ShaderGrammar, NamedSubProgramsSurviveOnlyForTheirRenderer)
{
    const char* text =
        "Shader \"R\" { SubShader { Pass { Program \"vp\" { "
        "SubProgram \"opengl \" { \"gl\" } SubProgram \"d3d9 \" { \"dx\" Keywords { \"IGNORED\" } } "
        "SubProgram \"gles \" { \"es\" } SubProgram { \"any\" } } } } }";
    // The names in the text carry a trailing space and still match. Renderers 0, 1 and 8 each
    // select one named entry, 2 and 5 select none, and 4, 7 and 12 keep all of them.
    const struct
    {
        int renderer;
        std::vector<std::string> kept;
    } cases[] = {
        {7, {"gl", "dx", "es", "any"}},
        {0, {"gl", "any"}},
        {1, {"dx", "any"}},
        {8, {"es", "any"}},
        {5, {"any"}},
        {4, {"gl", "dx", "es", "any"}},
        {2, {"any"}},
        {12, {"gl", "dx", "es", "any"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.renderer);
        const auto outcome = ParseText(text, c.renderer);
        ASSERT_EQ(outcome->result, 0);
        const ParserProgram& program = *FirstPass(*outcome)->m_Programs[1];
        // Comparing whole vectors checks the order as well as the selection: the survivors must
        // stay in the order of the text.
        std::vector<std::string> kept;
        for (const auto& sub : program.m_SubPrograms)
            kept.push_back(sub->m_ProgramText);
        EXPECT_EQ(kept, c.kept);
    }
}

// For these texts a syntax error is final: the result is 1 and one error is recorded, with no
// attempt to resume and collect more.
TEST(ShaderGrammar, MalformedTextsStopAtTheFirstSyntaxError)
{
    const struct
    {
        const char* text;
        int line;
    } cases[] = {
        {"", 1},
        {"Shader \"A\" { SubShader { Pass { } } } extra", 1},
        {"Shader \"A\" { SubShader { Pass { } } }\n}", 2},
        {"Shader \"A\" { SubShader { Pass { } }", 1},
        {"Shader A { }", 1},
        {"Shader \"A\" { SubShader { } }", 1},                   // no pass
        {"Shader \"A\" { SubShader { Pass { } Cull Off } }", 1}, // state after the last pass
        {"Shader \"A\" { SubShader { Pass { SetTexture [_A] {} Cull Off } } }", 1},
        {"Shader \"A\" { SubShader { Pass { ZTest On } } }", 1},
        {"Shader \"A\" { SubShader { Pass { Color (1, 2) } } }", 1},
        {"Shader \"A\" { SubShader { Pass { Tags { Key = \"value\" } } } }", 1},
        {"Shader \"A\" { SubShader { Pass { BindChannels { } } } }", 1},
        {"Shader \"A\" { SubShader { Pass { Blend SrcAlpha } } }", 1},
        {"Shader \"A\" { SubShader { Pass { Offset 1 } } }", 1},
        {"Shader \"A\" { SubShader { Pass { SetTexture [_A] { Combine } } } }", 1},
        {"Shader \"A\" { SubShader { Pass { SetTexture [_A] { Combine one texture } } } }", 1},
        {"Shader \"A\" { SubShader { Pass { } } Properties { } }", 1},
        {"Shader \"A\" { Fallback 3 }", 1},
        {"Shader \"A\" { SubShader { Pass { Name \"x } } }", 1},
        {"Shader \"A\" { Properties { _A (\"A\", Vector) = 1 } }", 1},
        {"Shader \"A\" { Properties { _A (\"A\", Color) = ([_B], 1, 1) } }", 1},
        // A texture property without an option block leaves the lexer in texture-stage mode.
        {"Shader \"A\" { Properties {\n_MainTex (\"Base\", 2D) = \"white\"\n_Color (\"Tint\", Color) = "
         "(1,1,1,1) } }",
         3},
        {"Shader \"A\" {\n SubShader {\n Pass {\n Program \"vp\" { SubProgram { SetTexture [_T] 2D Float 0 "
         "[_F] } }",
         4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const auto outcome = ParseText(c.text);
        EXPECT_EQ(outcome->result, 1);
        const ShaderErrors::ShaderError* error = outcome->Find("Parse error: syntax error");
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->m_Line, c.line);
        EXPECT_FALSE(error->m_Warning);
        // Guards against follow-up messages: one mistake must not produce a second entry.
        EXPECT_EQ(outcome->errors.GetErrors().size(), 1u);
    }
}

// The counterpart of the failing _MainTex case above: the empty braces after "white" are enough to
// bring the lexer back, so _Color is read as a property.
TEST(ShaderGrammar, TextureWithOptionBlockLetsFurtherPropertiesParse)
{
    const auto outcome = ParseText("Shader \"A\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} "
                                   "_Color (\"Tint\", Color) = (1,1,1,1) } }");
    ASSERT_EQ(outcome->result, 0);
    EXPECT_EQ(outcome->shader->m_Properties.m_Properties.size(), 2u);
}

// Lexer messages are added next to the parser's own. Whether the parse fails as well depends on
// whether the shader was already complete when the lexer stopped.
TEST(ShaderGrammar, LexerFaultsEndTheParseWithASyntaxErrorToo)
{
    // The open comment swallows the rest, so the grammar runs out of input with braces still open:
    // two errors, one from each side.
    const auto comment = ParseText("Shader \"A\" { SubShader { /* open");
    EXPECT_EQ(comment->result, 1);
    EXPECT_TRUE(comment->HasMessage("Parse error: Block comment not closed (EOF in comment)"));
    EXPECT_TRUE(comment->HasMessage("Parse error: syntax error"));

    // After a complete shader the fault is the lexer's alone.
    const auto trailing = ParseText("Shader \"A\" { }\n#error");
    EXPECT_EQ(trailing->result, 0);
    EXPECT_TRUE(trailing->HasMessage("Parse error: #error not terminated"));
    EXPECT_EQ(trailing->errors.GetErrors().size(), 1u);

    const auto warned = ParseText("Shader \"A\" {\n#warning careful\n SubShader { Pass { } } }");
    EXPECT_EQ(warned->result, 0);
    const ShaderErrors::ShaderError* warning = warned->Find("careful");
    ASSERT_NE(warning, nullptr);
    // A warning is stored in the same collection as errors, with its own line, but HasErrors does
    // not count it, and the parse carries on after it.
    EXPECT_TRUE(warning->m_Warning);
    EXPECT_EQ(warning->m_Line, 2);
    EXPECT_FALSE(warned->errors.HasErrors());
}

// On a syntax error the open blocks are not unwound by the parser; their states are still there
// when it returns, and clearing them is up to the caller.
TEST(ShaderGrammar, AbortedParseLeavesItsStatesForTheCallerAndRecordsTheName)
{
    const auto outcome =
        ParseText("Shader \"Broken\" { Category { SubShader { Pass { Material { Diffuse (1,1,1) ?");
    EXPECT_EQ(outcome->result, 1);
    EXPECT_EQ(g_LastParsedShaderName, "Broken");
    // Category, SubShader, Pass and Material each pushed a state.
    EXPECT_EQ(outcome->statesLeft, 4u);
    // A sub-shader appears in the list once its block is complete, and this one was cut off inside
    // Material.
    EXPECT_TRUE(outcome->shader->m_SubShaders.empty());
    for (ParserProgram* program : g_CurrentPrograms)
        EXPECT_EQ(program, nullptr);

    // The name is recorded as soon as it is read, before the rest is checked.
    const auto nameOnly = ParseText("Shader \"OnlyName\" ?");
    EXPECT_EQ(nameOnly->result, 1);
    EXPECT_EQ(g_LastParsedShaderName, "OnlyName");
}

// Stops with one finished program and one half read, the two situations in which a record exists
// but does not yet belong to a completed pass.
TEST(ShaderGrammar, AbortedParseInsideAProgramFreesItsRecords)
{
    // Run under the sanitizers, this shows that partial programs and sub-shaders are not leaked.
    const auto outcome =
        ParseText("Shader \"P\" { SubShader { Pass { Program \"vp\" { SubProgram { \"a\" } } "
                  "Program \"fp\" { SubProgram \"x\" { Keywords { \"K\" } Bind \"vertex\" ?");
    EXPECT_EQ(outcome->result, 1);
    // The array holds raw pointers to the programs of the pass being read. They must be null
    // afterwards, or the next parse would start with pointers from this one.
    for (ParserProgram* program : g_CurrentPrograms)
        EXPECT_EQ(program, nullptr);
}

// Separates the three result codes of a Bison parser: 0 for success, 1 for a syntax error and 2
// when its stack cannot grow further.
TEST(ShaderGrammar, TooDeeplyNestedCategoriesExhaustTheParserStack)
{
    // Builds balanced text with as many closing as opening braces, so depth is the sole difference
    // between the two parses below.
    auto nested = [](int depth)
    {
        std::string text = "Shader \"Deep\" { ";
        for (int i = 0; i < depth; ++i)
            text += "Category { ";
        text += "SubShader { Pass { } } ";
        for (int i = 0; i < depth; ++i)
            text += "} ";
        return text + "}";
    };
    // Nesting of 200 must still work; together with the next case it brackets the limit without
    // fixing its exact value.
    const auto fine = ParseText(nested(200));
    EXPECT_EQ(fine->result, 0);
    EXPECT_EQ(fine->shader->m_SubShaders.size(), 1u);

    // An open Category stays on the parser stack until its closing brace is read, so 5000 of them
    // pass the limit before any can be reduced.
    const auto deep = ParseText(nested(5000));
    EXPECT_EQ(deep->result, 2);
    EXPECT_TRUE(deep->HasMessage("Parse error: memory exhausted"));
}

// Calls the parser without the setup that ParseText provides. The same text parses with result 0
// in the lexer test, so the 1 expected here comes from the missing shader and root state, not from
// the grammar.
TEST(ShaderGrammar, ParseWithoutShaderOrRootStateFailsSafely)
{
    // The second argument is the length of the text: Shader "A" { } has 14 characters.
    SetupLexer("Shader \"A\" { }", 14);
    // EXPECT rather than ASSERT, so the lexer is torn down even if the result is wrong.
    EXPECT_EQ(yyparse(), 1);
    TearDownLexer();
}

// Combines the features tested one by one above in a text of realistic size, to catch trouble that
// shows when they meet.
TEST(ShaderGrammar, RepresentativeShaderParsesCompletely)
{
    // Case varies on purpose-built spots such as Alphatest and DOUBLE. The block comment contains
    // another one; if it ended at the first closing mark, the words after it would be a syntax
    // error. _MainTex needs its empty braces because _Cutoff follows.
    const auto outcome = ParseText(R"VX(// A lit, alpha-tested shader with a fixed-function fallback path.
Shader "Transparent/Cutout/VertexLit" {
    Properties {
        _Color ("Main Color", Color) = (1,1,1,1)
        _SpecColor ("Spec Color", Color) = (0.5,0.5,0.5,0)
        _Emission ("Emmisive Color", Color) = (0,0,0,0)
        _Shininess ("Shininess", Range (0.1, 1)) = 0.7
        _MainTex ("Base (RGB) Trans (A)", 2D) = "white" {}
        _Cutoff ("Alpha cutoff", Range(0,1)) = 0.5
    }
    Category {
        Tags { "Queue" = "AlphaTest" "IgnoreProjector" = "True" }
        LOD 100
        Alphatest Greater [_Cutoff]
        AlphaToMask True
        ColorMask RGB
        /* Two implementations: /* nested */ lightmapped first. */
        SubShader {
            Material {
                Diffuse [_Color]
                Ambient [_Color]
                Shininess [_Shininess]
                Specular [_SpecColor]
                Emission [_Emission]
            }
            Lighting On
            SeparateSpecular On
            Pass {
                Name "BASE"
                Tags { "LightMode" = "Vertex" }
                BindChannels { Bind "Vertex", vertex Bind "normal", normal Bind "texcoord", texcoord }
                SetTexture [_MainTex] {
                    constantColor [_Color]
                    Combine texture * primary DOUBLE, texture * constant
                }
            }
        }
        SubShader {
            Pass {
                Fog { Mode Off }
                ZWrite Off Cull Off Blend SrcAlpha OneMinusSrcAlpha
                ColorMaterial AmbientAndDiffuse
                SetTexture [_MainTex] { combine texture * primary }
            }
        }
    }
    Fallback Off
}
)VX");
    ASSERT_EQ(outcome->result, 0);
    EXPECT_TRUE(outcome->errors.IsEmpty());
    EXPECT_EQ(outcome->shader->m_Name, "Transparent/Cutout/VertexLit");
    EXPECT_EQ(outcome->shader->m_Properties.m_Properties.size(), 6u);
    ASSERT_EQ(outcome->shader->m_SubShaders.size(), 2u);
    EXPECT_TRUE(outcome->shader->m_FallbackOff);
    for (const auto& subShader : outcome->shader->m_SubShaders)
    {
        // Both LOD and the Queue tag are written once in the Category and must reach the two
        // sub-shaders alike.
        EXPECT_EQ(subShader->m_LOD, 100);
        EXPECT_EQ(subShader->m_Tags.at(GetShaderTagID("queue")), GetShaderTagID("alphatest"));
    }

    const ParserPass& lit = PassAt(*outcome, 0, 0);
    EXPECT_EQ(lit.m_State.m_Name, "BASE");
    EXPECT_TRUE(lit.m_State.m_Lighting);
    EXPECT_TRUE(lit.m_State.m_SeparateSpecular);
    EXPECT_EQ(lit.m_State.m_AlphaTestCompare, 5);
    EXPECT_EQ(lit.m_State.m_AlphaTestReference.m_Name, Name("_Cutoff"));
    EXPECT_TRUE(lit.m_State.m_AlphaToMask);
    EXPECT_EQ(lit.m_State.m_ColorMask, 14);
    EXPECT_EQ(lit.m_State.m_Diffuse.m_Name, Name("_Color"));
    EXPECT_EQ(lit.m_State.m_Shininess.m_Name, Name("_Shininess"));
    EXPECT_EQ(lit.m_State.m_Tags.at(GetShaderTagID("LightMode")), GetShaderTagID("Vertex"));
    // Queue and IgnoreProjector come from the Category and LightMode from the pass itself; merging
    // adds to the inherited tags instead of replacing them.
    EXPECT_EQ(lit.m_State.m_Tags.size(), 3u);
    EXPECT_EQ(lit.m_State.m_BindChannels.m_Channels[4], 3);
    ASSERT_EQ(lit.m_TextureStages.size(), 1u);
    EXPECT_EQ(lit.m_TextureStages[0].m_ColorCombiner, 0x02010103u);
    // DOUBLE stands before the comma and applies to colour alone, so the scale byte is 02 above
    // and 01 here. The rest reads texture alpha 05, multiply 01, constant alpha 06.
    EXPECT_EQ(lit.m_TextureStages[0].m_AlphaCombiner, 0x01050106u);
    EXPECT_TRUE(lit.m_TextureStages[0].m_HasConstantColor);

    const ParserPass& plain = PassAt(*outcome, 1, 0);
    // Lighting On belongs to the first sub-shader and must have ended with it.
    EXPECT_FALSE(plain.m_State.m_Lighting);
    EXPECT_EQ(plain.m_State.m_FogMode, 0);
    EXPECT_FALSE(plain.m_State.m_DepthWrite);
    EXPECT_EQ(plain.m_State.m_Cull, 0);
    EXPECT_EQ(plain.m_State.m_BlendSource, 5);
    EXPECT_EQ(plain.m_State.m_ColorMaterial, 2);
    EXPECT_EQ(plain.m_State.m_AlphaTestCompare, 5); // from the Category
    // The same texture * primary as in the first sub-shader, but without DOUBLE, so only the scale
    // byte differs: 01 instead of 02.
    EXPECT_EQ(plain.m_TextureStages[0].m_ColorCombiner, 0x01010103u);
}
