/*
 * Turns shader text into tokens for the parser. Setup copies the text into a private buffer, each
 * yylex call then returns one token and leaves its value in yylval, and teardown frees the buffer.
 * At each position the rules compete and the longest match wins, with ties going to the earlier
 * rule; colour-material mode instead searches only for its own words. Certain keywords switch the
 * mode, which selects the keyword tables in force, so the same word can give different tokens in
 * different places. Buffer, position, mode and line number are global, so only one text can be
 * scanned at a time.
 */
#include "External/vorlex/ShaderLexer.h"

#include "External/vorlex/ShaderErrors.h"
#include "External/vorlex/ShaderParser.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

// A token writes only the field that suits it: m_Int for keywords and masks, m_Float for numbers,
// m_Text for strings, brackets and identifiers. The other fields keep older values, and plain
// characters write nothing.
ShaderTokenValue yylval;
int yylineno = 1;

namespace
{
// One keyword rule: its text (matched ignoring case), the token it gives, the token's value and the
// mode it switches to (-1 keeps the mode).
struct KeywordRule
{
    const char* text;
    int token;
    int value;
    int nextMode;
};

const int kStay = -1;

// Main keywords, in rule order.
const KeywordRule kMainKeywords[] = {
    {"Properties", kTokenProperties, 0, kStay},
    {"Float", kTokenFloat, 0, kStay},
    {"Range", kTokenRange, 0, kStay},
    {"Vector", kTokenVector, 0, kStay},
    {"Bind", kTokenBind, 0, kLexerBind},
    {"BindChannels", kTokenBindChannels, 0, kStay},
    {"Tags", kTokenTags, 0, kStay},
    {"LOD", kTokenLOD, 0, kStay},
    {"Shader", kTokenShader, 0, kStay},
    {"SubShader", kTokenSubShader, 0, kStay},
    {"Category", kTokenCategory, 0, kStay},
    {"Fallback", kTokenFallback, 0, kStay},
    {"Dependency", kTokenDependency, 0, kStay},
    {"On", kTokenOn, 0, kStay},
    {"True", kTokenOn, 0, kStay},
    {"Off", kTokenOff, 0, kStay},
    {"False", kTokenOff, 0, kStay},
    {"SeparateSpecular", kTokenSeparateSpecular, 0, kStay},
    {"Offset", kTokenOffset, 0, kStay},
    {"Name", kTokenName, 0, kStay},
    {"ZWrite", kTokenZWrite, 0, kStay},
    {"ZTest", kTokenZTest, 0, kLexerCompare},
    {"AlphaTest", kTokenAlphaTest, 0, kLexerCompare},
    {"Fog", kTokenFog, 0, kLexerFog},
    {"ColorMask", kTokenColorMask, 0, kLexerMask},
    {"AlphaToMask", kTokenAlphaToMask, 0, kStay},
    {"Cull", kTokenCull, 0, kStay},
    {"Front", kTokenCullSide, 1, kStay},
    {"Back", kTokenCullSide, 2, kStay},
    {"Material", kTokenMaterial, 0, kStay},
    {"Ambient", kTokenAmbient, 0, kStay},
    {"Diffuse", kTokenDiffuse, 0, kStay},
    {"Specular", kTokenSpecular, 0, kStay},
    {"Emission", kTokenEmission, 0, kStay},
    {"Shininess", kTokenShininess, 0, kStay},
    {"Matrix", kTokenMatrix, 0, kStay},
    {"Blend", kTokenBlend, 0, kStay},
    {"Zero", kTokenBlendFactor, 0, kStay},
    {"One", kTokenBlendFactor, 1, kStay},
    {"DstColor", kTokenBlendFactor, 2, kStay},
    {"SrcColor", kTokenBlendFactor, 3, kStay},
    {"OneMinusDstColor", kTokenBlendFactor, 4, kStay},
    {"SrcAlpha", kTokenBlendFactor, 5, kStay},
    {"OneMinusSrcColor", kTokenBlendFactor, 6, kStay},
    {"DstAlpha", kTokenBlendFactor, 7, kStay},
    {"OneMinusDstAlpha", kTokenBlendFactor, 8, kStay},
    {"SrcAlphaSaturate", kTokenBlendFactor, 9, kStay},
    {"OneMinusSrcAlpha", kTokenBlendFactor, 10, kStay},
    {"ConstantColor", kTokenBlendFactor, 11, kStay},
    {"OneMinusConstantColor", kTokenBlendFactor, 12, kStay},
    {"ConstantAlpha", kTokenBlendFactor, 13, kStay},
    {"OneMinusConstantAlpha", kTokenBlendFactor, 14, kStay},
    {"ColorMaterial", kTokenColorMaterial, 0, kLexerColorMaterial},
    {"Color", kTokenColor, 0, kStay},
    {"Lighting", kTokenLighting, 0, kStay},
    {"Pass", kTokenPass, 0, kStay},
    {"GrabPass", kTokenGrabPass, 0, kStay},
    {"UsePass", kTokenUsePass, 0, kStay},
    {"Program", kTokenProgram, 0, kStay},
    {"SubProgram", kTokenSubProgram, 0, kStay},
    {"Keywords", kTokenKeywords, 0, kStay},
    {"ConstBuffer", kTokenConstBuffer, 0, kStay},
    {"BindCB", kTokenBindCB, 0, kStay},
};

// These words enter texture-stage mode even from main mode, so the words after them are read with
// the stage table until a `}` leads back. "2D" is not read as the number 2 because the keyword
// match is one character longer. "Rect" gives the same value as "2D".
const KeywordRule kTextureDimensionKeywords[] = {
    {"2D", kTokenTextureDimension, 2, kLexerTextureStage},
    {"3D", kTokenTextureDimension, 3, kLexerTextureStage},
    {"Cube", kTokenTextureDimension, 4, kLexerTextureStage},
    {"Rect", kTokenTextureDimension, 2, kLexerTextureStage},
    {"Any", kTokenTextureDimension, 5, kLexerTextureStage},
};

const KeywordRule kSetTextureKeyword[] = {
    {"SetTexture", kTokenSetTexture, 0, kLexerTextureStage},
};

// Every word here returns to main mode, so the mode lasts for one comparison word. "True" means
// the same as "LEqual", and "Off" and "False" give the off token rather than a function code.
const KeywordRule kCompareKeywords[] = {
    {"Never", kTokenCompareFunction, 1, kLexerMain},
    {"Less", kTokenCompareFunction, 2, kLexerMain},
    {"Equal", kTokenCompareFunction, 3, kLexerMain},
    {"LEqual", kTokenCompareFunction, 4, kLexerMain},
    {"Greater", kTokenCompareFunction, 5, kLexerMain},
    {"NotEqual", kTokenCompareFunction, 6, kLexerMain},
    {"GEqual", kTokenCompareFunction, 7, kLexerMain},
    {"Always", kTokenCompareFunction, 8, kLexerMain},
    {"True", kTokenCompareFunction, 4, kLexerMain},
    {"Off", kTokenOff, 0, kLexerMain},
    {"False", kTokenOff, 0, kLexerMain},
};

// The two-word sources need exactly one space, as the text is compared byte by byte. "Texture
// Alpha" wins over "Texture" by length, and its value is the plain source's plus 4 (1 becomes 5).
// `}` is listed although the character rule would also return it, because only a keyword rule can
// switch the mode back to main.
const KeywordRule kTextureStageKeywords[] = {
    {"Bind", kTokenBind, 0, kStay},
    {"ConstantColor", kTokenConstantColor, 0, kStay},
    {"Combine", kTokenCombine, 0, kStay},
    {"Previous", kTokenCombinerSource, 0, kStay},
    {"Texture", kTokenCombinerSource, 1, kStay},
    {"Constant", kTokenCombinerSource, 2, kStay},
    {"Primary", kTokenCombinerSource, 3, kStay},
    {"Previous Alpha", kTokenCombinerSource, 4, kStay},
    {"Texture Alpha", kTokenCombinerSource, 5, kStay},
    {"Constant Alpha", kTokenCombinerSource, 6, kStay},
    {"Primary Alpha", kTokenCombinerSource, 7, kStay},
    {"One", kTokenCombinerOne, 0, kStay},
    {"Quad", kTokenQuad, 0, kStay},
    {"Double", kTokenDouble, 0, kStay},
    {"Lerp", kTokenLerp, 0, kStay},
    {"Dot3", kTokenDot3, 0, kStay},
    {"Dot3RGBA", kTokenDot3RGBA, 0, kStay},
    {"LightmapMode", kTokenLightmapMode, 0, kStay},
    {"Matrix", kTokenMatrix, 0, kStay},
    {"TexGen", kTokenTexGen, 0, kLexerTexGen},
    {"}", '}', 0, kLexerMain},
};

const KeywordRule kTexGenModeKeywords[] = {
    {"SphereMap", kTokenTexGenMode, 1, kLexerTextureStage},
    {"EyeLinear", kTokenTexGenMode, 3, kLexerTextureStage},
    {"CubeReflect", kTokenTexGenMode, 4, kLexerTextureStage},
    {"CubeNormal", kTokenTexGenMode, 5, kLexerTextureStage},
    {"ObjectLinear", kTokenTexGenMode, 2, kLexerTextureStage},
};

// Fog mode lasts for the whole block: its words keep the mode and only `}` leaves it. The main
// keywords are not matched meanwhile, so "Color" and "Range" are repeated here.
const KeywordRule kFogKeywords[] = {
    {"Color", kTokenColor, 0, kStay}, {"Mode", kTokenMode, 0, kStay},    {"Density", kTokenDensity, 0, kStay},
    {"Range", kTokenRange, 0, kStay}, {"Off", kTokenFogMode, 0, kStay},  {"Linear", kTokenFogMode, 1, kStay},
    {"Exp", kTokenFogMode, 2, kStay}, {"Exp2", kTokenFogMode, 3, kStay}, {"Global", kTokenFogMode, -1, kStay},
    {"}", '}', 0, kLexerMain},
};

const KeywordRule kColorMaterialKeywords[] = {
    {"Emission", kTokenColorMaterialMode, 1, kLexerMain},
    {"AmbientAndDiffuse", kTokenColorMaterialMode, 2, kLexerMain},
};

// Before the main keywords in bind mode, so that "Color" is the vertex component there.
const KeywordRule kVertexComponentKeywords[] = {
    {"Vertex", kTokenVertexComponent, 1, kLexerMain},
    {"Color", kTokenVertexComponent, 2, kLexerMain},
    {"Color0", kTokenVertexComponent, 2, kLexerMain},
    {"Normal", kTokenVertexComponent, 3, kLexerMain},
    {"TexCoord", kTokenVertexComponent, 4, kLexerMain},
    {"TexCoord0", kTokenVertexComponent, 5, kLexerMain},
    {"TexCoord1", kTokenVertexComponent, 6, kLexerMain},
    {"TexCoord2", kTokenVertexComponent, 7, kLexerMain},
    {"TexCoord3", kTokenVertexComponent, 8, kLexerMain},
    {"TexCoord4", kTokenVertexComponent, 9, kLexerMain},
    {"TexCoord5", kTokenVertexComponent, 10, kLexerMain},
    {"TexCoord6", kTokenVertexComponent, 11, kLexerMain},
    {"TexCoord7", kTokenVertexComponent, 12, kLexerMain},
    {"Attr0", kTokenVertexComponent, 13, kLexerMain},
    {"Attr1", kTokenVertexComponent, 14, kLexerMain},
    {"Attr2", kTokenVertexComponent, 15, kLexerMain},
    {"Attr3", kTokenVertexComponent, 16, kLexerMain},
    {"Attr4", kTokenVertexComponent, 17, kLexerMain},
    {"Attr5", kTokenVertexComponent, 18, kLexerMain},
    {"Attr6", kTokenVertexComponent, 19, kLexerMain},
    {"Attr7", kTokenVertexComponent, 20, kLexerMain},
    {"Attr8", kTokenVertexComponent, 21, kLexerMain},
    {"Attr9", kTokenVertexComponent, 22, kLexerMain},
    {"Attr10", kTokenVertexComponent, 23, kLexerMain},
    {"Attr11", kTokenVertexComponent, 24, kLexerMain},
    {"Attr12", kTokenVertexComponent, 25, kLexerMain},
    {"Attr13", kTokenVertexComponent, 26, kLexerMain},
    {"Attr14", kTokenVertexComponent, 27, kLexerMain},
    {"Attr15", kTokenVertexComponent, 28, kLexerMain},
};

struct KeywordTable
{
    // Points into one of the constant tables above and owns nothing.
    const KeywordRule* rules;
    size_t count;
};

#define VORLEX_TABLE(rules)                                                                                  \
    {                                                                                                        \
        rules, sizeof(rules) / sizeof(rules[0])                                                              \
    }

// The keyword tables of each mode, in rule order (mask mode has its own rule instead).
struct ModeKeywords
{
    KeywordTable tables[3];
    size_t count;
};

// Indexed directly by the lexer mode, so the rows must stay in the order of the LexerMode values.
// Within a row the table order settles ties between equally long keywords.
const ModeKeywords kModeKeywords[] = {
    // main
    {{VORLEX_TABLE(kMainKeywords), VORLEX_TABLE(kTextureDimensionKeywords), VORLEX_TABLE(kSetTextureKeyword)},
     3},
    // compare
    {{VORLEX_TABLE(kCompareKeywords)}, 1},
    // mask
    {{}, 0},
    // texture stage
    {{VORLEX_TABLE(kTextureStageKeywords), VORLEX_TABLE(kTextureDimensionKeywords),
      VORLEX_TABLE(kSetTextureKeyword)},
     3},
    // texgen
    {{VORLEX_TABLE(kMainKeywords), VORLEX_TABLE(kTexGenModeKeywords)}, 2},
    // fog
    {{VORLEX_TABLE(kFogKeywords)}, 1},
    // colour material
    {{VORLEX_TABLE(kColorMaterialKeywords)}, 1},
    // bind
    {{VORLEX_TABLE(kVertexComponentKeywords), VORLEX_TABLE(kMainKeywords)}, 2},
};

#undef VORLEX_TABLE

// The rules after the keywords, in rule order.
enum RuleKind
{
    // The numeric order of these values decides nothing; ties are settled by the order in which
    // FindLongestRule tries the rules.
    kRuleNone,
    kRuleKeyword,
    kRuleMask,
    kRuleBracket,
    kRuleNumber,
    kRuleLineDirective,
    kRuleWarningDirective,
    kRuleErrorDirective,
    kRuleIdentifier,
    kRuleString,
    kRuleBlanks,
    kRuleLineComment,
    kRuleLineEnd,
    kRuleBlockComment,
    kRuleCharacter
};

struct LexerState
{
    // Allocated by SetupLexer and freed by TearDownLexer; null means that no text is loaded.
    char* buffer = nullptr; // the text followed by two zero bytes
    size_t position = 0;
    LexerMode mode = kLexerMain;
    // Once set, yylex returns only the end token until SetupLexer runs again.
    bool ended = false;
};

LexerState s_Lexer;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsIdentifierStart(char c)
{
    return IsLetter(c) || c == '_' || c == '#';
}

bool IsIdentifierChar(char c)
{
    return IsIdentifierStart(c) || IsDigit(c);
}

// The buffer ends in zero bytes and no rule text holds one, so every scan below stops at the end.
size_t MatchLiteralIgnoringCase(const char* p, const char* literal)
{
    size_t i = 0;
    for (; literal[i] != 0; ++i)
    {
        if (ToLower(p[i]) != ToLower(literal[i]))
            return 0;
    }
    return i;
}

bool IsMaskChar(char c)
{
    switch (c)
    {
    case 'R':
    case 'G':
    case 'B':
    case 'A':
    case 'r':
    case 'g':
    case 'b':
    case 'a':
    // The digit 0 belongs to the mask word so that a mask of "0" can mean no channels.
    case '0':
        return true;
    default:
        return false;
    }
}

size_t MatchMask(const char* p)
{
    size_t i = 0;
    while (IsMaskChar(p[i]))
        ++i;
    return i;
}

// Combines the letters in whatever order they come: "RGB" gives 8 + 4 + 2 = 14. A repeated letter
// changes nothing, and "0" adds no bit.
int MaskValue(const char* p, size_t length)
{
    int value = 0;
    for (size_t i = 0; i < length; ++i)
    {
        switch (ToUpper(p[i]))
        {
        case 'R':
            value |= 8;
            break;
        case 'G':
            value |= 4;
            break;
        case 'B':
            value |= 2;
            break;
        case 'A':
            value |= 1;
            break;
        default:
            break;
        }
    }
    return value;
}

size_t MatchIdentifier(const char* p)
{
    if (!IsIdentifierStart(p[0]))
        return 0;
    size_t i = 1;
    while (IsIdentifierChar(p[i]))
        ++i;
    return i;
}

// Accepts a single identifier directly between the brackets, without blanks. "[_Color]" matches
// with length 6 + 2 = 8; "[ _Color ]" does not match and falls apart into single characters,
// blanks and an identifier.
size_t MatchBracket(const char* p)
{
    if (p[0] != '[')
        return 0;
    const size_t identifier = MatchIdentifier(p + 1);
    if (identifier == 0 || p[1 + identifier] != ']')
        return 0;
    return identifier + 2;
}

// Accepts "3", "3.", "3.5", ".5" and each with a leading minus. A plus sign or an exponent is not
// part of a number, so "1e5" is read as the number 1 and the identifier "e5".
size_t MatchNumber(const char* p)
{
    size_t i = 0;
    if (p[i] == '-')
        ++i;
    if (IsDigit(p[i]))
    {
        while (IsDigit(p[i]))
            ++i;
        if (p[i] == '.')
        {
            ++i;
            while (IsDigit(p[i]))
                ++i;
        }
        return i;
    }
    // A point needs a digit after it here, so a lone "." or "-" is left to the character rule.
    if (p[i] == '.' && IsDigit(p[i + 1]))
    {
        ++i;
        while (IsDigit(p[i]))
            ++i;
        return i;
    }
    return 0;
}

size_t MatchDirective(const char* p, const char* name)
{
    return p[0] == '#' ? MatchLiteralIgnoringCase(p, name) : 0;
}

// Strings have no escapes; a string without its closing quote before the end does not match.
size_t MatchString(const char* p)
{
    if (p[0] != '"')
        return 0;
    size_t i = 1;
    while (p[i] != '"')
    {
        // Only the end of the text stops the search, so a string may run over several lines. On
        // failure the quote itself is returned as a plain character.
        if (p[i] == 0)
            return 0;
        ++i;
    }
    return i + 1;
}

size_t MatchBlanks(const char* p)
{
    size_t i = 0;
    while (p[i] == ' ' || p[i] == '\t')
        ++i;
    return i;
}

// Stops before the line end, which the line-end rule then consumes and counts.
size_t MatchLineComment(const char* p)
{
    if (p[0] != '/' || p[1] != '/')
        return 0;
    size_t i = 2;
    while (p[i] != 0 && p[i] != '\r' && p[i] != '\n')
        ++i;
    return i;
}

// "\r\n", "\n\r", "\r" and "\n" are one line end each.
size_t MatchLineEnd(const char* p)
{
    // The pairs are tested first; otherwise "\r\n" would count as two lines.
    if ((p[0] == '\r' && p[1] == '\n') || (p[0] == '\n' && p[1] == '\r'))
        return 2;
    if (p[0] == '\r' || p[0] == '\n')
        return 1;
    return 0;
}

// Ends the token stream after a lexer fault.
void EndWithError(const char* message)
{
    yyerror(message);
    s_Lexer.ended = true;
}

// At the position after "/*": skips the nested comment. False when the input ends inside it.
bool SkipBlockComment()
{
    int depth = 1;
    const char* buffer = s_Lexer.buffer;
    for (;;)
    {
        const char* p = buffer + s_Lexer.position;
        if (p[0] == 0)
        {
            EndWithError("Block comment not closed (EOF in comment)");
            return false;
        }
        if (p[0] == '/' && p[1] == '*')
        {
            ++depth;
            s_Lexer.position += 2;
        }
        else if (p[0] == '*' && p[1] == '/')
        {
            s_Lexer.position += 2;
            if (--depth == 0)
                return true;
        }
        else if (size_t lineEnd = MatchLineEnd(p))
        {
            // Line ends are counted here because the comment is skipped without going back to the
            // main rules.
            ++yylineno;
            s_Lexer.position += lineEnd;
        }
        else
        {
            ++s_Lexer.position;
        }
    }
}

// At the position after "#line": blanks anywhere, decimal digits, then one other character that
// ends the directive and is consumed.
bool ScanLineDirective()
{
    // Digits past this count are still consumed, but they no longer change the number.
    const int kMaxDigits = 255;
    int digits = 0;
    int line = 0;
    for (;;)
    {
        const char c = s_Lexer.buffer[s_Lexer.position];
        if (c == 0)
        {
            EndWithError("EOF in #LINE directive");
            return false;
        }
        ++s_Lexer.position;
        if (c == ' ' || c == '\t')
            continue;
        if (!IsDigit(c))
            break;
        if (digits < kMaxDigits)
        {
            ++digits;
            // Saturates instead of overflowing on absurd line numbers.
            const int digit = c - '0';
            // For 2147483648 the value before the last digit is 214748364, which exceeds (INT_MAX
            // - 8) / 10 = 214748363, so the result is INT_MAX. With a last digit of 7 the limit is
            // 214748364 and the exact value is kept.
            line = (line > (INT_MAX - digit) / 10) ? INT_MAX : line * 10 + digit;
        }
    }
    yylineno = line;
    return true;
}

const KeywordRule* FindLongestKeyword(const char* p, size_t& length)
{
    const ModeKeywords& mode = kModeKeywords[s_Lexer.mode];
    const KeywordRule* best = nullptr;
    length = 0;
    for (size_t t = 0; t < mode.count; ++t)
    {
        const KeywordTable& table = mode.tables[t];
        for (size_t r = 0; r < table.count; ++r)
        {
            const size_t matched = MatchLiteralIgnoringCase(p, table.rules[r].text);
            // Strictly longer, so the first of several equally long keywords stays chosen. The
            // length also stays 0 when nothing matches, which the caller builds on.
            if (matched > length)
            {
                length = matched;
                best = &table.rules[r];
            }
        }
    }
    return best;
}

// Picks the longest match of the current mode's rules; earlier rules win ties.
RuleKind FindLongestRule(const char* p, size_t& length, const KeywordRule*& keyword)
{
    RuleKind best = kRuleNone;
    keyword = FindLongestKeyword(p, length);
    if (keyword != nullptr)
        best = kRuleKeyword;

    // Starts from the keyword's length and needs a strictly longer match, so the order of the
    // calls below is the tie-break. "Float" stays a keyword although the identifier rule matches
    // five characters too, while "Floats" becomes an identifier.
    auto consider = [&](RuleKind kind, size_t matched)
    {
        if (matched > length)
        {
            length = matched;
            best = kind;
        }
    };
    // Tried before numbers and identifiers, so that "0" and "RGB", which those rules match at the
    // same length, become masks.
    if (s_Lexer.mode == kLexerMask)
        consider(kRuleMask, MatchMask(p));
    consider(kRuleBracket, MatchBracket(p));
    consider(kRuleNumber, MatchNumber(p));
    consider(kRuleLineDirective, MatchDirective(p, "#line"));
    consider(kRuleWarningDirective, MatchDirective(p, "#warning"));
    consider(kRuleErrorDirective, MatchDirective(p, "#error"));
    // Must come after the three directives, because the identifier rule matches "#line" at the
    // same length.
    consider(kRuleIdentifier, MatchIdentifier(p));
    consider(kRuleString, MatchString(p));
    consider(kRuleBlanks, MatchBlanks(p));
    consider(kRuleLineComment, MatchLineComment(p));
    consider(kRuleLineEnd, MatchLineEnd(p));
    // Only the opening mark is measured here; yylex then skips the comment body, which may be
    // nested.
    consider(kRuleBlockComment, (p[0] == '/' && p[1] == '*') ? 2 : 0);
    // Ensures that a match is at least one byte long, so the scan always moves forward.
    consider(kRuleCharacter, 1);
    return best;
}

int KeywordToken(const KeywordRule& rule)
{
    yylval.m_Int = rule.value;
    // The new mode takes effect with the next token, since this one is already chosen.
    if (rule.nextMode != kStay)
        s_Lexer.mode = static_cast<LexerMode>(rule.nextMode);
    return rule.token;
}

// Colour-material mode knows only its two words; everything else is skipped a byte at a time,
// line ends included and not counted.
int ScanColorMaterialMode()
{
    for (;;)
    {
        const char* p = s_Lexer.buffer + s_Lexer.position;
        // Reaching the end without finding a word is not reported as an error.
        if (p[0] == 0)
        {
            s_Lexer.ended = true;
            return kTokenEnd;
        }
        size_t length = 0;
        // Tried at every byte, so a word is also found inside a longer one: "xEmission" gives the
        // Emission token once the x is skipped.
        const KeywordRule* keyword = FindLongestKeyword(p, length);
        if (keyword != nullptr)
        {
            s_Lexer.position += length;
            return KeywordToken(*keyword);
        }
        ++s_Lexer.position;
    }
}
} // namespace

void SetupLexer(const char* text, size_t length)
{
    TearDownLexer();
    // The length test keeps length + 2 from wrapping round to a tiny allocation; an excessive
    // length is handled like a failed one.
    char* buffer = (length <= SIZE_MAX - 2) ? static_cast<char*>(std::malloc(length + 2)) : nullptr;
    if (buffer == nullptr)
    {
        std::fputs("out of dynamic memory in yy_scan_bytes()\n", stderr);
        std::exit(2);
    }
    if (length > 0)
        std::memcpy(buffer, text, length);
    buffer[length] = 0;
    // The second zero byte lets rules look one byte past the current one, even when that is the
    // first zero.
    buffer[length + 1] = 0;
    s_Lexer.buffer = buffer;
    s_Lexer.position = 0;
    s_Lexer.mode = kLexerMain;
    s_Lexer.ended = false;
    yylineno = 1;
    yylval = ShaderTokenValue();
}

void TearDownLexer()
{
    std::free(s_Lexer.buffer);
    // Drops the freed pointer, so a second teardown does nothing and yylex sees no text. yylineno
    // and yylval keep their last values.
    s_Lexer = LexerState();
}

LexerMode GetLexerMode()
{
    return s_Lexer.mode;
}

int yylex()
{
    if (s_Lexer.buffer == nullptr || s_Lexer.ended)
        return kTokenEnd;
    // Checking once on entry is enough, because every rule that changes the mode also returns a
    // token.
    if (s_Lexer.mode == kLexerColorMaterial)
        return ScanColorMaterialMode();

    for (;;)
    {
        const char* p = s_Lexer.buffer + s_Lexer.position;
        // A zero byte inside the text ends the scan here too, whatever length was given to
        // SetupLexer.
        if (p[0] == 0)
        {
            s_Lexer.ended = true;
            return kTokenEnd;
        }
        size_t length = 0;
        const KeywordRule* keyword = nullptr;
        const RuleKind rule = FindLongestRule(p, length, keyword);
        // The position moves past the match before the rule is handled, while p still points at
        // its start. The directive and comment scanners rely on starting just after their opening
        // text.
        s_Lexer.position += length;
        switch (rule)
        {
        case kRuleKeyword:
            return KeywordToken(*keyword);
        case kRuleMask:
            yylval.m_Int = MaskValue(p, length);
            // A mask word ends mask mode, so the next word is read with the main keywords again.
            s_Lexer.mode = kLexerMain;
            return kTokenColorMaskWord;
        case kRuleBracket:
            yylval.m_Text = CreateBracketString(p, length);
            return kTokenBracket;
        case kRuleNumber:
            yylval.m_Float = SimpleParseFloat(std::string(p, length).c_str());
            return kTokenNumber;
        case kRuleLineDirective:
            if (!ScanLineDirective())
                return kTokenEnd;
            break;
        case kRuleWarningDirective:
        case kRuleErrorDirective:
            if (!ScanErrorOrWarning(rule == kRuleWarningDirective))
                return kTokenEnd;
            break;
        case kRuleIdentifier:
            yylval.m_Text.assign(p, length);
            return kTokenIdentifier;
        case kRuleString:
            // The lines are added before the token is returned, so yylineno then refers to the
            // line where the string ends. A "\r\n" inside counts once, through its "\n".
            for (size_t i = 0; i < length; ++i)
            {
                if (p[i] == '\n')
                    ++yylineno;
            }
            // Strips the quotes; the helper drops the first and last character whatever they are,
            // so it serves brackets and strings alike.
            yylval.m_Text = CreateBracketString(p, length);
            return kTokenString;
        case kRuleBlanks:
        case kRuleLineComment:
            break;
        case kRuleLineEnd:
            ++yylineno;
            break;
        case kRuleBlockComment:
            if (!SkipBlockComment())
                return kTokenEnd;
            break;
        case kRuleCharacter:
        case kRuleNone:
            // The cast keeps bytes above 127 positive: 0xE9 is returned as 233, not as a negative
            // number where char is signed.
            return static_cast<unsigned char>(p[0]);
        }
    }
}

// Reads an optional sign, digits and an optional fraction, and stops at the first other character,
// so text without a number gives 0. The decimal mark is a point in every locale, unlike with
// strtof. "-2.25" builds 2, adds 2 * 0.1 and 5 * 0.01, then negates the sum.
float SimpleParseFloat(const char* text)
{
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = (*p == '-');
        ++p;
    }
    // Summed in double, so rounding to float happens only once, at the end.
    double value = 0.0;
    while (IsDigit(*p))
    {
        value = value * 10.0 + (*p - '0');
        ++p;
    }
    if (*p == '.')
    {
        ++p;
        double factor = 0.1;
        while (IsDigit(*p))
        {
            value += (*p - '0') * factor;
            factor *= 0.1;
            ++p;
        }
    }
    if (negative)
        value = -value;
    // Out-of-range digits give infinity rather than an undefined conversion.
    if (value > FLT_MAX)
        return std::numeric_limits<float>::infinity();
    if (value < -FLT_MAX)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

std::string CreateBracketString(const char* text, size_t length)
{
    // Too short to hold both delimiters; without this test length - 2 would wrap round to a huge
    // count.
    if (length < 2)
        return std::string();
    return std::string(text + 1, length - 2);
}

// Called just after "#warning" or "#error". It records the rest of the line as a message and
// returns true to go on scanning; false tells yylex to return the end token.
bool ScanErrorOrWarning(bool isWarning)
{
    const char* const notTerminated = isWarning ? "#warning not terminated" : "#error not terminated";
    if (s_Lexer.buffer == nullptr)
        return false;
    const char* p = s_Lexer.buffer + s_Lexer.position;
    while (*p == ' ' || *p == '\t')
        ++p;
    // Leading blanks are left out of the message, trailing ones stay in it.
    const char* start = p;
    while (*p != 0 && *p != '\r' && *p != '\n')
        ++p;
    s_Lexer.position = static_cast<size_t>(p - s_Lexer.buffer);
    // The directive needs both a message and a line end, so one on the last line of a text without
    // a final line break is refused like an empty one, and the token stream ends.
    if (p == start || *p == 0)
    {
        EndWithError(notTerminated);
        return false;
    }
    // An #error is stored as a non-warning, which makes HasErrors true, yet scanning continues.
    // Without a current error list the message is dropped.
    if (g_ParserCurrentErrors != nullptr)
        g_ParserCurrentErrors->AddShaderError(std::string(start, p), yylineno, isWarning, false);
    // The line end belongs to the directive and is not counted.
    s_Lexer.position += MatchLineEnd(p);
    return true;
}
