// External/vorlex/ShaderLexer.h
// The scanner of the Vorlex shader language: turns one shader text into tokens for the grammar.
//
// Longest match over an ordered rule list; on a tie the earlier rule wins. Keyword rules come first
// (matched ignoring ASCII letter case), then bracketed name, number, the #line / #warning / #error
// directives, identifier, string, blanks, // comment, line ends, nested /* */ comment and single
// character. Hence "Pass" is a keyword and "Passes" an identifier.
//
// A few keywords switch the scanner into a sub-language (LexerMode) where other words are keywords:
// compare functions after ZTest/AlphaTest, a colour mask after ColorMask, the inside of a texture
// stage after SetTexture or a texture dimension, texgen modes after TexGen, the fog block, the
// colour-material mode and the vertex component after Bind.
//
// State is global and serves one parse at a time: SetupLexer, yylex until 0, TearDownLexer.
// Lexer faults go through yyerror (so they read "Parse error: ...") and end the token stream.
// A zero byte, embedded or the terminator, is the end of input.
#pragma once
#include <cstddef>
#include <string>

// Token kinds. Single-character tokens are the byte value itself (1-255); 0 is the end of input.
enum ShaderTokenKind
{
    kTokenEnd = 0,

    kTokenIdentifier = 256, // value: text
    kTokenString,           // value: text between the quotes
    kTokenBracket,          // value: the identifier inside [ ]
    kTokenNumber,           // value: float

    // Main keywords.
    kTokenProperties,
    kTokenFloat,
    kTokenRange,
    kTokenVector,
    kTokenBind,
    kTokenBindChannels,
    kTokenTags,
    kTokenLOD,
    kTokenShader,
    kTokenSubShader,
    kTokenCategory,
    kTokenFallback,
    kTokenDependency,
    kTokenOn,  // "On", "True"
    kTokenOff, // "Off", "False"
    kTokenSeparateSpecular,
    kTokenOffset,
    kTokenName,
    kTokenZWrite,
    kTokenZTest,
    kTokenAlphaTest,
    kTokenFog,
    kTokenColorMask,
    kTokenAlphaToMask,
    kTokenCull,
    kTokenCullSide, // value: 1 front, 2 back
    kTokenMaterial,
    kTokenAmbient,
    kTokenDiffuse,
    kTokenSpecular,
    kTokenEmission,
    kTokenShininess,
    kTokenMatrix,
    kTokenBlend,
    kTokenBlendFactor, // value: 0-14
    kTokenColorMaterial,
    kTokenColor,
    kTokenLighting,
    kTokenPass,
    kTokenGrabPass,
    kTokenUsePass,
    kTokenProgram,
    kTokenSubProgram,
    kTokenKeywords,
    kTokenConstBuffer,
    kTokenBindCB,

    kTokenTextureDimension, // value: 2 2D/Rect, 3 3D, 4 Cube, 5 Any
    kTokenSetTexture,

    kTokenCompareFunction, // value: 1-8
    kTokenColorMaskWord,   // value: R 8 | G 4 | B 2 | A 1

    // Texture-stage keywords.
    kTokenConstantColor,
    kTokenCombine,
    kTokenCombinerSource, // value: 0-3 previous/texture/constant/primary, +4 for "... Alpha"
    kTokenCombinerOne,    // the "One" of "One - source"
    kTokenQuad,
    kTokenDouble,
    kTokenLerp,
    kTokenDot3,
    kTokenDot3RGBA,
    kTokenLightmapMode,
    kTokenTexGen,

    kTokenTexGenMode, // value: 1 sphere map, 2 object linear, 3 eye linear, 4 cube reflect, 5 cube normal

    // Fog keywords ("Color" and "Range" give kTokenColor and kTokenRange).
    kTokenFogMode, // value: -1 global, 0 off, 1 linear, 2 exp, 3 exp2
    kTokenMode,
    kTokenDensity,

    kTokenColorMaterialMode, // value: 1 emission, 2 ambient and diffuse
    kTokenVertexComponent    // value: 1-28
};

enum LexerMode
{
    kLexerMain,
    kLexerCompare,
    kLexerMask,
    kLexerTextureStage,
    kLexerTexGen,
    kLexerFog,
    kLexerColorMaterial,
    kLexerBind
};

// The value of the last token yylex returned; which member holds it depends on the token kind.
struct ShaderTokenValue
{
    int m_Int = 0;
    float m_Float = 0.0f;
    std::string m_Text;
};

extern ShaderTokenValue yylval;
// Line of the current position; 1 at the start of each parse, set by #line.
extern int yylineno;

// Copies `length` bytes (the text need not be zero-terminated) into a fresh buffer followed by two
// zero bytes; line 1, main mode. Out of memory ends the process (exit status 2).
void SetupLexer(const char* text, size_t length);
// The next token (and yylval); 0 at the end of input and after a fault that ends the stream.
int yylex();
// Frees the buffer; yylex then answers 0.
void TearDownLexer();

// The current mode (for diagnostics and tests).
LexerMode GetLexerMode();

// Converts the text of a number token without regard to the locale: optional sign, digits, and
// digits after a point, accumulated in double precision.
float SimpleParseFloat(const char* text);
// The text without its first and last character (empty when shorter than two).
std::string CreateBracketString(const char* text, size_t length);
// Reads the rest of a #warning / #error line at the current position and files it in the current
// error set; false (after reporting) when the line is empty or unterminated.
bool ScanErrorOrWarning(bool isWarning);
