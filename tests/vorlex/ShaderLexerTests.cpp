/*
 * Feeds short texts to the shader lexer and checks the tokens, the line counter and the messages
 * it files. The lexer works in modes: words such as ZTest, ColorMask, Fog or Bind switch to a
 * vocabulary of their own, and a fitting word or a closing brace switches back, so one spelling
 * can be a keyword here and an identifier there. Mode, position and line counter are global state.
 * LexAll therefore sets the lexer up, drains it and tears it down for each text, while the tests
 * about set-up itself call SetupLexer and yylex directly.
 */
#include "ParseHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A compact token description: keyword kinds by number, values where they matter.
struct Expected
{
    int kind;
    int code = 0;
    // When this is set, the text is compared and `code` is ignored.
    const char* text = nullptr;
};

// The sizes are asserted first because the loop indexes both lists. What is compared depends on
// the expectation: the text if one is given, otherwise the code for kinds numbered above
// kTokenNumber, where an omitted code means 0. For the remaining kinds, such as '{' or a number,
// the kind alone has to match.
void ExpectTokens(const std::string& input, const std::vector<Expected>& expected)
{
    SCOPED_TRACE(input);
    const std::vector<LexedToken> tokens = LexAll(input);
    ASSERT_EQ(tokens.size(), expected.size());
    for (size_t i = 0; i < tokens.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(tokens[i].kind, expected[i].kind);
        if (expected[i].text != nullptr)
        {
            EXPECT_EQ(tokens[i].text, expected[i].text);
        }
        else if (expected[i].kind > kTokenNumber)
        {
            EXPECT_EQ(tokens[i].code, expected[i].code);
        }
    }
}

// EXPECT_EQ does not leave the function, and ASSERT_EQ cannot be used in one that returns a value,
// so an empty list has to be caught before tokens[0] is read.
float OnlyNumber(const std::string& input)
{
    const std::vector<LexedToken> tokens = LexAll(input);
    EXPECT_EQ(tokens.size(), 1u) << input;
    return tokens.empty() ? 0.0f : tokens[0].number;
}
} // namespace

TEST(ShaderLexer, KeywordsIgnoreCaseAndALongerIdentifierWins)
{
    ExpectTokens("zwrite OFF", {{kTokenZWrite}, {kTokenOff}});
    // `false` is a second spelling of Off and yields the same token.
    ExpectTokens("ZWRITE false", {{kTokenZWrite}, {kTokenOff}});
    ExpectTokens("ZWriteOff", {{kTokenIdentifier, 0, "ZWriteOff"}});
    ExpectTokens("Passes Pass", {{kTokenIdentifier, 0, "Passes"}, {kTokenPass}});
    // All blend factors share one token kind, and the code tells them apart.
    ExpectTokens("srcalpha OneMinusSrcAlpha one",
                 {{kTokenBlendFactor, 5}, {kTokenBlendFactor, 10}, {kTokenBlendFactor, 1}});
    ExpectTokens("Cull back FRONT", {{kTokenCull}, {kTokenCullSide, 2}, {kTokenCullSide, 1}});
    // Words of other modes are identifiers in main mode; identifiers keep their case.
    ExpectTokens("Never Previous _My#Name2", {{kTokenIdentifier, 0, "Never"},
                                              {kTokenIdentifier, 0, "Previous"},
                                              {kTokenIdentifier, 0, "_My#Name2"}});
}

TEST(ShaderLexer, CompareModeEndsAfterACompareFunctionOrOff)
{
    // True is a compare function here, with the same code 4 as LEqual on the next line.
    ExpectTokens("ZTest True", {{kTokenZTest}, {kTokenCompareFunction, 4}});
    ExpectTokens("ZTest LEqual Pass", {{kTokenZTest}, {kTokenCompareFunction, 4}, {kTokenPass}});
    // Off ends the mode as well: still in compare mode, Never would be a compare function and not
    // an identifier.
    ExpectTokens("ZTest Off Never", {{kTokenZTest}, {kTokenOff}, {kTokenIdentifier, 0, "Never"}});
    ExpectTokens("AlphaTest greater 0.5", {{kTokenAlphaTest}, {kTokenCompareFunction, 5}, {kTokenNumber}});
    ExpectTokens("AlphaTest notequal", {{kTokenAlphaTest}, {kTokenCompareFunction, 6}});
    // "On" is no word of compare mode.
    ExpectTokens("ZTest On", {{kTokenZTest}, {kTokenIdentifier, 0, "On"}});
}

TEST(ShaderLexer, ColorMaskWordsCombineTheirBits)
{
    // R, G and B add up to 14 and A is 1, so RGBA gives 15.
    ExpectTokens("ColorMask RGB", {{kTokenColorMask}, {kTokenColorMaskWord, 14}});
    // In this mode 0 is a mask word and not a number.
    ExpectTokens("ColorMask 0", {{kTokenColorMask}, {kTokenColorMaskWord, 0}});
    ExpectTokens("ColorMask rgba", {{kTokenColorMask}, {kTokenColorMaskWord, 15}});
    // A comment and a line end before the word do not end the mode; the word does, so Pass is a
    // keyword again.
    ExpectTokens("ColorMask /* c */\n A Pass", {{kTokenColorMask}, {kTokenColorMaskWord, 1}, {kTokenPass}});
    // One unknown letter makes the whole word an identifier; RGB is not split off in front of the
    // X.
    ExpectTokens("ColorMask RGBX", {{kTokenColorMask}, {kTokenIdentifier, 0, "RGBX"}});
    // Back in main mode after the word: "RGB" is an identifier again.
    ExpectTokens("ColorMask A RGB",
                 {{kTokenColorMask}, {kTokenColorMaskWord, 1}, {kTokenIdentifier, 0, "RGB"}});
}

TEST(ShaderLexer, TextureStageKnowsCombinerWordsUntilItsClosingBrace)
{
    // "previous alpha" comes out as one token with code 4, whereas previous alone has code 0. Pass
    // is a keyword again after the brace, which shows that main mode is back.
    ExpectTokens("SetTexture [_MainTex] { Combine texture * previous alpha } Pass",
                 {{kTokenSetTexture},
                  {kTokenBracket, 0, "_MainTex"},
                  {'{'},
                  {kTokenCombine},
                  {kTokenCombinerSource, 1},
                  {'*'},
                  {kTokenCombinerSource, 4},
                  {'}'},
                  {kTokenPass}});
    // The two words of an alpha source are separated by exactly one space.
    ExpectTokens("SetTexture [_T] { combine previous  alpha", {{kTokenSetTexture},
                                                               {kTokenBracket, 0, "_T"},
                                                               {'{'},
                                                               {kTokenCombine},
                                                               {kTokenCombinerSource, 0},
                                                               {kTokenIdentifier, 0, "alpha"}});
    // "Constant Alpha" is a single token with code 6. The longest match keeps it apart from
    // ConstantColor, and Dot3RGBA apart from Dot3.
    ExpectTokens("SetTexture [_T] { One - Constant Alpha Dot3RGBA Dot3 Lerp Double Quad ConstantColor Matrix",
                 {{kTokenSetTexture},
                  {kTokenBracket, 0, "_T"},
                  {'{'},
                  {kTokenCombinerOne},
                  {'-'},
                  {kTokenCombinerSource, 6},
                  {kTokenDot3RGBA},
                  {kTokenDot3},
                  {kTokenLerp},
                  {kTokenDouble},
                  {kTokenQuad},
                  {kTokenConstantColor},
                  {kTokenMatrix}});
    // A texture dimension word enters texture-stage mode too; main keywords are unknown there.
    ExpectTokens("2D Lighting }", {{kTokenTextureDimension, 2}, {kTokenIdentifier, 0, "Lighting"}, {'}'}});
    // Dimension words are still recognised after the first one has switched modes. rect has the
    // same code 2 as 2D.
    ExpectTokens("Cube rect 3D any", {{kTokenTextureDimension, 4},
                                      {kTokenTextureDimension, 2},
                                      {kTokenTextureDimension, 3},
                                      {kTokenTextureDimension, 5}});
}

TEST(ShaderLexer, TexGenModeReturnsToTheTextureStage)
{
    // Combine and texture are read as combiner words right after CubeReflect, so a single mode
    // word ends TexGen mode and leads back to the texture stage, not to main mode.
    ExpectTokens("SetTexture [_T] { TexGen CubeReflect Combine texture }", {{kTokenSetTexture},
                                                                            {kTokenBracket, 0, "_T"},
                                                                            {'{'},
                                                                            {kTokenTexGen},
                                                                            {kTokenTexGenMode, 4},
                                                                            {kTokenCombine},
                                                                            {kTokenCombinerSource, 1},
                                                                            {'}'}});
    ExpectTokens(
        "SetTexture [_T] { TexGen spheremap",
        {{kTokenSetTexture}, {kTokenBracket, 0, "_T"}, {'{'}, {kTokenTexGen}, {kTokenTexGenMode, 1}});
    // 2D enters the texture stage without SetTexture or a brace. Each TexGen is recognised only
    // because the mode word before it has led back to that stage.
    ExpectTokens("2D TexGen ObjectLinear TexGen EyeLinear TexGen CubeNormal", {{kTokenTextureDimension, 2},
                                                                               {kTokenTexGen},
                                                                               {kTokenTexGenMode, 2},
                                                                               {kTokenTexGen},
                                                                               {kTokenTexGenMode, 3},
                                                                               {kTokenTexGen},
                                                                               {kTokenTexGenMode, 5}});
}

TEST(ShaderLexer, BindModeMakesColorAVertexComponent)
{
    // Color is vertex component 2 after Bind and the ordinary keyword again after the closing
    // brace.
    ExpectTokens("BindChannels { Bind \"texcoord\", Color } Color", {{kTokenBindChannels},
                                                                     {'{'},
                                                                     {kTokenBind},
                                                                     {kTokenString, 0, "texcoord"},
                                                                     {','},
                                                                     {kTokenVertexComponent, 2},
                                                                     {'}'},
                                                                     {kTokenColor}});
    // Bind is recognised again right after a component, so bindings can follow one another without
    // a block. Color0 is the same component 2 as plain Color.
    ExpectTokens("Bind \"a\" texcoord7 Bind \"b\" attr15 Bind \"c\" Color0 Bind \"d\" Normal",
                 {{kTokenBind},
                  {kTokenString, 0, "a"},
                  {kTokenVertexComponent, 12},
                  {kTokenBind},
                  {kTokenString, 0, "b"},
                  {kTokenVertexComponent, 28},
                  {kTokenBind},
                  {kTokenString, 0, "c"},
                  {kTokenVertexComponent, 2},
                  {kTokenBind},
                  {kTokenString, 0, "d"},
                  {kTokenVertexComponent, 3}});
    // Inside a texture stage "Bind" does not enter bind mode.
    ExpectTokens("2D Bind Vertex",
                 {{kTokenTextureDimension, 2}, {kTokenBind}, {kTokenIdentifier, 0, "Vertex"}});
}

TEST(ShaderLexer, FogBlockHasItsOwnWords)
{
    // Off is fog mode 0 inside the block and the general Off token after the brace. GLOBAL gives
    // -1, the fog mode with which the root state in ParseHelpers.h starts.
    ExpectTokens("Fog { Mode Off Color (1,1,1,1) Density 1 Range 0, 1 Mode exp2 mode GLOBAL } Off",
                 {{kTokenFog},     {'{'},
                  {kTokenMode},    {kTokenFogMode, 0},
                  {kTokenColor},   {'('},
                  {kTokenNumber},  {','},
                  {kTokenNumber},  {','},
                  {kTokenNumber},  {','},
                  {kTokenNumber},  {')'},
                  {kTokenDensity}, {kTokenNumber},
                  {kTokenRange},   {kTokenNumber},
                  {','},           {kTokenNumber},
                  {kTokenMode},    {kTokenFogMode, 3},
                  {kTokenMode},    {kTokenFogMode, -1},
                  {'}'},           {kTokenOff}});
    // The lexer does not check grammar: a second mode word straight after Linear is simply another
    // token. Lighting, a word of main mode, is unknown inside the block.
    ExpectTokens("Fog { Mode Linear Exp Lighting", {{kTokenFog},
                                                    {'{'},
                                                    {kTokenMode},
                                                    {kTokenFogMode, 1},
                                                    {kTokenFogMode, 2},
                                                    {kTokenIdentifier, 0, "Lighting"}});
}

TEST(ShaderLexer, ColorMaterialModeSkipsEverythingButItsTwoWords)
{
    ShaderErrors errors;
    // The bracket, the quoted x, the line end and the 12 yield no tokens. The first word that the
    // mode knows ends it, so Pass is a keyword again.
    const std::vector<LexedToken> tokens = LexAll("ColorMaterial (\"x\"\n12 ambientanddiffuse\nPass", errors);
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].kind, kTokenColorMaterial);
    EXPECT_EQ(tokens[1].kind, kTokenColorMaterialMode);
    EXPECT_EQ(tokens[1].code, 2);
    // The skipped line end was not counted; the one in main mode was.
    EXPECT_EQ(tokens[1].line, 1);
    EXPECT_EQ(tokens[2].kind, kTokenPass);
    EXPECT_EQ(tokens[2].line, 2);

    // The first Emission is the mode word and ends the mode; the second is the main-mode keyword
    // of the same spelling.
    ExpectTokens("ColorMaterial Emission Emission",
                 {{kTokenColorMaterial}, {kTokenColorMaterialMode, 1}, {kTokenEmission}});
    // Nothing but skipped bytes: the end of input ends the stream.
    ExpectTokens("ColorMaterial Pass", {{kTokenColorMaterial}});
}

TEST(ShaderLexer, BracketedNamesAndNumbers)
{
    ExpectTokens("[_MainTex]", {{kTokenBracket, 0, "_MainTex"}});
    // A bracketed name is a single token only if it begins right behind the bracket and not with a
    // digit. Otherwise the bracket stands alone and its contents are read as usual.
    ExpectTokens("[9x]", {{'['}, {kTokenNumber}, {kTokenIdentifier, 0, "x"}, {']'}});
    ExpectTokens("[ _A]", {{'['}, {kTokenIdentifier, 0, "_A"}, {']'}});
    // A number takes one dot, so this splits into 1.5 and .5; the last check of this test reads
    // the second value.
    ExpectTokens("1.5.5", {{kTokenNumber}, {kTokenNumber}});
    // A plus is a token of its own, while a minus directly before the digits belongs to the
    // number, as "-.5" below shows. With a blank between them, the minus stands alone too.
    ExpectTokens("+1", {{'+'}, {kTokenNumber}});
    // There is no exponent form: the number ends before the e.
    ExpectTokens("5.5e3", {{kTokenNumber}, {kTokenIdentifier, 0, "e3"}});
    ExpectTokens("- 1", {{'-'}, {kTokenNumber}});

    const struct
    {
        const char* text;
        float value;
    } numbers[] = {{"-.5", -0.5f}, {"1.5", 1.5f},     {"42", 42.0f},
                   {"7.", 7.0f},   {"-0.25", -0.25f}, {"0.078", 0.078f}};
    for (const auto& number : numbers)
        EXPECT_FLOAT_EQ(OnlyNumber(number.text), number.value) << number.text;
    EXPECT_EQ(LexAll("1.5.5")[1].number, 0.5f);
}

TEST(ShaderLexer, SimpleParseFloatAccumulatesDigitsWithoutLocale)
{
    // The function accepts a leading plus itself, although the lexer would split this text into a
    // sign and a number.
    EXPECT_FLOAT_EQ(SimpleParseFloat("+2.5"), 2.5f);
    EXPECT_FLOAT_EQ(SimpleParseFloat("-12.125"), -12.125f);
    EXPECT_FLOAT_EQ(SimpleParseFloat(".75"), 0.75f);
    EXPECT_FLOAT_EQ(SimpleParseFloat("3"), 3.0f);
    // Far too many digits saturate to infinity instead of an undefined conversion.
    EXPECT_TRUE(std::isinf(SimpleParseFloat(std::string(400, '9').c_str())));
}

TEST(ShaderLexer, StringsKeepTheirTextAndCountTheirLines)
{
    ShaderErrors errors;
    const std::vector<LexedToken> tokens = LexAll("\"Line one\nline two\nthree\" Pass", errors);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].kind, kTokenString);
    EXPECT_EQ(tokens[0].text, "Line one\nline two\nthree");
    // The two line ends inside the string moved the counter from 1 to 3.
    EXPECT_EQ(tokens[1].line, 3);
    // No escapes; an unterminated string is a lone quote character.
    ExpectTokens("\"a\\\" b", {{kTokenString, 0, "a\\"}, {kTokenIdentifier, 0, "b"}});
    // Only the quote is given out as a character; the text behind it is then read as ordinary
    // words.
    ExpectTokens("\"abc", {{'"'}, {kTokenIdentifier, 0, "abc"}});
    ExpectTokens("\"\"", {{kTokenString, 0, ""}});
}

TEST(ShaderLexer, LineEndsAndCommentsAdvanceTheLineCounter)
{
    const struct
    {
        const char* text;
        int line; // line of the final Pass
    } cases[] = {
        {"\r\nPass", 2},
        {"\n\rPass", 2},
        {"\r\rPass", 3},
        {"\n\nPass", 3},
        {"\n\r\nPass", 3},         // "\n\r" then "\n"
        {"// comment\r\nPass", 2}, // the comment stops before the line end
        {"// old mac\rPass", 2},
        {"/* a\r\n b\n */ Pass", 3},   // line ends inside a block comment count the same way
        {"/* a /* b */ c */ Pass", 1}, // nested comment
        {"/* a /* b \n*/ c */\nPass", 3},
    };
    for (const auto& c : cases)
    {
        const std::vector<LexedToken> tokens = LexAll(c.text);
        ASSERT_EQ(tokens.size(), 1u) << c.text;
        EXPECT_EQ(tokens[0].kind, kTokenPass) << c.text;
        EXPECT_EQ(tokens[0].line, c.line) << c.text;
    }
}

TEST(ShaderLexer, LineDirectiveSetsTheLineCounter)
{
    const struct
    {
        const char* text;
        int line;
    } cases[] = {
        {"#line 40\nPass", 40},
        {"#line 40\r\nPass", 41}, // "\r" ends the directive, "\n" is then counted
        {"#LINE 7 \nPass", 7},
        {"#line 1 2\nPass", 12}, // blanks anywhere
        {"#line\nPass", 0},      // no digits
        {"#line 99999999999999999999\nPass", 2147483647},
    };
    for (const auto& c : cases)
    {
        const std::vector<LexedToken> tokens = LexAll(c.text);
        ASSERT_EQ(tokens.size(), 1u) << c.text;
        EXPECT_EQ(tokens[0].kind, kTokenPass) << c.text;
        EXPECT_EQ(tokens[0].line, c.line) << c.text;
    }
    // A letter or digit attached to the directive makes the whole word an identifier, with the #
    // included.
    ExpectTokens("#lines", {{kTokenIdentifier, 0, "#lines"}});
    ExpectTokens("#line5", {{kTokenIdentifier, 0, "#line5"}});
}

TEST(ShaderLexer, WarningAndErrorDirectivesFileTheirLine)
{
    ShaderErrors errors;
    const std::vector<LexedToken> tokens =
        LexAll("\n\n\n\n\n\n#warning  Uses fallback\nPass\n#ERROR broken\r\nPass", errors);
    ASSERT_EQ(tokens.size(), 2u);
    // The directive's own line end does not advance the counter.
    EXPECT_EQ(tokens[0].line, 7);
    EXPECT_EQ(tokens[1].line, 8);
    ASSERT_EQ(errors.GetErrors().size(), 2u);
    const ShaderErrors::ShaderError& warning = *errors.GetErrors().begin();
    // The blanks between the directive and its message are dropped.
    EXPECT_EQ(warning.m_Message, "Uses fallback");
    EXPECT_EQ(warning.m_Line, 7);
    EXPECT_TRUE(warning.m_Warning);
    EXPECT_FALSE(warning.m_ProgramError);
    const ShaderErrors::ShaderError& error = *std::next(errors.GetErrors().begin());
    EXPECT_EQ(error.m_Message, "broken");
    EXPECT_EQ(error.m_Line, 8);
    EXPECT_FALSE(error.m_Warning);
    EXPECT_TRUE(errors.HasErrors());
}

TEST(ShaderLexer, FaultsAreReportedAsParseErrorsAndEndTheStream)
{
    // A fault ends the stream, so in "#warning\nPass" the Pass is never delivered. That text does
    // have a line end; a directive without any message is filed as not terminated all the same,
    // even if blanks follow it.
    const struct
    {
        const char* text;
        const char* message;
        size_t tokensBefore;
    } cases[] = {
        {"Pass /* a /* b */", "Parse error: Block comment not closed (EOF in comment)", 1},
        {"Pass #line 4", "Parse error: EOF in #LINE directive", 1},
        {"#warning\nPass", "Parse error: #warning not terminated", 0},
        {"#warning  \nPass", "Parse error: #warning not terminated", 0},
        {"#error no line end", "Parse error: #error not terminated", 0},
        {"Pass\n#Error", "Parse error: #error not terminated", 1},
    };
    for (const auto& c : cases)
    {
        ShaderErrors errors;
        const std::vector<LexedToken> tokens = LexAll(c.text, errors);
        EXPECT_EQ(tokens.size(), c.tokensBefore) << c.text;
        ASSERT_EQ(errors.GetErrors().size(), 1u) << c.text;
        EXPECT_EQ(errors.GetErrors().begin()->m_Message, c.message);
        // Even a faulty #warning is filed as an error and not as a warning.
        EXPECT_FALSE(errors.GetErrors().begin()->m_Warning);
    }
}

TEST(ShaderLexer, ZeroByteEndsTheTokenStreamAndLengthBoundsTheText)
{
    // The length is given because the text contains a zero byte: 4 + 1 + 4 = 9. Without it the
    // string would end after the first Pass.
    const std::string withZero("Pass\0Pass", 9);
    ShaderErrors errors;
    SetupLexer(withZero.data(), withZero.size());
    EXPECT_EQ(yylex(), kTokenPass);
    EXPECT_EQ(yylex(), kTokenEnd);
    // Asking again at the end gives the same answer and does not move on to the second Pass.
    EXPECT_EQ(yylex(), kTokenEnd);
    TearDownLexer();
    // yylex may still be called after the tear-down and keeps answering with the end of input.
    EXPECT_EQ(yylex(), kTokenEnd);

    // Only `length` bytes are scanned; the text need not be terminated.
    const char text[] = {'P', 'a', 's', 's', 'X'};
    // One byte too many would turn the keyword into the identifier PassX.
    SetupLexer(text, 4);
    EXPECT_EQ(yylex(), kTokenPass);
    EXPECT_EQ(yylex(), kTokenEnd);
    TearDownLexer();

    // A null text is accepted when its length is 0 and counts as empty.
    SetupLexer(nullptr, 0);
    EXPECT_EQ(yylex(), kTokenEnd);
    TearDownLexer();
}

TEST(ShaderLexer, SetupRestartsLineAndMode)
{
    SetupLexer("\n\nZTest", 7);
    EXPECT_EQ(yylex(), kTokenZTest);
    EXPECT_EQ(yylineno, 3);
    EXPECT_EQ(GetLexerMode(), kLexerCompare);
    SetupLexer("Never", 5);
    EXPECT_EQ(yylineno, 1);
    EXPECT_EQ(GetLexerMode(), kLexerMain);
    // Confirms the mode by behaviour: compare mode would have given a compare function for this
    // word.
    EXPECT_EQ(yylex(), kTokenIdentifier);
    TearDownLexer();
}

TEST(ShaderLexer, CreateBracketStringDropsTheOuterCharacters)
{
    // The first and last characters go whatever they are, so a length of 4 keeps the two in
    // between.
    EXPECT_EQ(CreateBracketString("[_A]", 4), "_A");
    EXPECT_EQ(CreateBracketString("\"\"", 2), "");
    // A single character has no separate first and last to drop, and 1 - 2 would be a negative
    // length; the result is empty.
    EXPECT_EQ(CreateBracketString("x", 1), "");
}
