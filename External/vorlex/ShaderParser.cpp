// External/vorlex/ShaderParser.cpp
// The grammar of the shader language (ShaderParser.h): one recursive descent, ShaderGrammar, whose
// productions read top to bottom as the language nests. Index of sections:
//   the parser's globals and its state stack  the globals, yyerror, Push/PopShaderState, channel names
//   limits, helpers and the grammar           nesting limits, AddError, TruncateToInt,
//                                             FreeCurrentPrograms, IsSubProgramIgnored, ShaderGrammar
//   tokens                                    Peek, Accept, Expect..., SyntaxError, Parse
//   the shader, ... sub-shaders and passes    Shader, Properties and each property, the items,
//                                             Category, SubShader, Pass, GrabPass, Fallback,
//                                             Dependency, Tags
//   render state                              the state commands, Material and Fog blocks,
//                                             BindChannels, Blend
//   programs and sub-programs                 Program, SubProgram and its items
//   texture stages, combiners, values ...     SetTexture, combine and its sources, values, colours
//   the entry point                           yyparse
#include "External/vorlex/ShaderParser.h"

#include "External/vorlex/ShaderErrors.h"
#include "External/vorlex/ShaderKeywords.h"
#include "External/vorlex/ShaderLexer.h"
#include "External/vorlex/ShaderTags.h"
#include "External/vorlex/VorlexRuntime.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <climits>
#include <cmath>

// ---- the parser's globals and its state stack ---------------------------------------------------

ParserShader* g_ParserCurrentShader = nullptr;
// May be null. yyerror and AddError then drop their message, and a failed parse shows only in the
// result of yyparse.
ShaderErrors* g_ParserCurrentErrors = nullptr;
// Used only by IsSubProgramIgnored, to decide which named sub-programs are kept. It must be set
// before yyparse, because the choice is made while the text is read.
int g_ParserCurrentRendererType = 0;
std::string g_LastParsedShaderName;
// The innermost open block is the last entry. yyparse needs at least one entry on the stack
// beforehand. Each block that opens pushes a copy and pops it at its "}". A failing production
// returns without popping, so the depth is back to its starting value only after a successful
// parse.
std::vector<std::unique_ptr<ParserShaderState>> g_StateStack;
// Slot 1 holds the "vp" program and slot 2 the "fp" one; ParseProgram never fills slot 0. The
// pointers own their objects until ParsePass hands them to a pass or FreeCurrentPrograms deletes
// them.
ParserProgram* g_CurrentPrograms[3] = {nullptr, nullptr, nullptr};

// Set from the name of a sub-program and put back to false at its end, so that a sub-program
// without a name is kept.
static bool s_IgnoreCurrentSubProgram = false;

// Used by the scanner as well as the grammar. The line is the one the scanner has reached, which
// is where the look-ahead token just read ends.
void yyerror(const char* message)
{
    // Without an error set the message is dropped, and the caller still fails through its own
    // return value.
    if (g_ParserCurrentErrors != nullptr)
        g_ParserCurrentErrors->AddShaderError(Format("Parse error: %s", message), yylineno, false, false);
}

// The new entry starts as a full copy of the enclosing one, which is how inner blocks inherit
// render state; the first entry on an empty stack gets the defaults. States live on the heap, so a
// reference to one stays valid when the vector grows.
void PushShaderState()
{
    if (g_StateStack.empty())
        g_StateStack.push_back(std::make_unique<ParserShaderState>());
    else
        g_StateStack.push_back(std::make_unique<ParserShaderState>(*g_StateStack.back()));
}

// Discards the changes made since the matching push, because the enclosing entry was never
// touched. On an empty stack it does nothing.
void PopShaderState()
{
    if (!g_StateStack.empty())
        g_StateStack.pop_back();
}

// Forgets the pointers without deleting them, for use once something else owns the programs.
// FreeCurrentPrograms is the variant that deletes.
void ClearCurrentPrograms()
{
    for (ParserProgram*& program : g_CurrentPrograms)
        program = nullptr;
}

// The result is the position in the table, ignoring letter case: "texcoord1" gives 4. A name
// outside the table, such as "TEXCOORD0", gives -1, and the callers pass that on to Bind
// unchanged.
int GetParserChannelFromName(const std::string& name)
{
    // The order is the channel numbering, so moving an entry changes the result for that name. The
    // loop below relies on there being six.
    static const char* const kChannelNames[] = {"VERTEX",   "NORMAL",    "COLOR",
                                                "TEXCOORD", "TEXCOORD1", "TANGENT"};
    const std::string upper = ToUpper(name);
    for (int i = 0; i < 6; ++i)
    {
        if (upper == kChannelNames[i])
            return i;
    }
    return -1;
}

// ---- limits, helpers and the grammar ------------------------------------------------------------

namespace
{
// The parser stack of the table-driven form of this grammar holds a few entries before the first
// Category and five more per nested Category; deeper nesting than its 10,000 entries allow is
// refused, which also bounds the recursion here.
const int kMaxStackEntries = 10000;
// Together these allow 1998 nested categories: 8 + 5 * 1998 = 9998 fits, while 8 + 5 * 1999 =
// 10003 is refused by ParseCategory.
const int kStackEntriesOutsideCategories = 8;
const int kStackEntriesPerCategory = 5;

// For faults in meaning rather than syntax: the message gets no "Parse error" prefix and the parse
// goes on, since m_Result is not touched.
void AddError(const std::string& message, int line)
{
    if (g_ParserCurrentErrors != nullptr)
        g_ParserCurrentErrors->AddShaderError(message, line, false, false);
}

// Float to int by truncation, saturating instead of overflowing.
int TruncateToInt(float value)
{
    // NaN fails both range tests below and would reach the cast, whose result is then undefined.
    if (std::isnan(value))
        return 0;
    // As a float this literal rounds to 2147483648, the first value an int cannot hold. The
    // largest float below it, 2147483520, still converts exactly.
    if (value >= 2147483647.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    // Only values inside the int range get here. The fraction is dropped towards zero: 2.9 gives 2
    // and -2.9 gives -2.
    return static_cast<int>(value);
}

// Frees programs parked in the slots outside a pass (a Program in a SubShader or Category).
void FreeCurrentPrograms()
{
    // Deleting a null slot is harmless. Clearing each slot afterwards lets this run repeatedly, as
    // it does before each pass and once more at the end of yyparse.
    for (ParserProgram*& program : g_CurrentPrograms)
    {
        delete program;
        program = nullptr;
    }
}

// Whether a named sub-program is skipped for the renderer of this parse.
bool IsSubProgramIgnored(const std::string& name)
{
    // The word the name has to contain for the current renderer. The cases that need no word
    // return straight from the switch.
    const char* required = nullptr;
    switch (g_ParserCurrentRendererType)
    {
    case 0:
        required = "opengl";
        break;
    case 1:
        required = "d3d9";
        break;
    case 2:
        required = "d3d11";
        break;
    case 3:
        required = "ps3";
        break;
    // Here every named sub-program is skipped, whatever its name; one without a name is still
    // kept, because ParseSubProgram does not ask.
    case 5:
        return true;
    case 6:
        required = "xbox360";
        break;
    case 8:
        required = "gles";
        break;
    // Renderer numbers not listed, 4 and 7 among them, keep every sub-program.
    default:
        return false;
    }
    // The word may stand anywhere in the name, and letter case counts. For renderer 2, "d3d11_9x"
    // is kept while "D3D11" and "d3d9" are skipped.
    return name.find(required) == std::string::npos;
}

// Recursive descent over the grammar, reading the look-ahead only when a decision needs it, so that
// the lexer and the actions run in the same order as in a table-driven LALR(1) parser.
class ShaderGrammar
{
public:
    // Returns 0 on success, 1 after a syntax error and 2 when categories nest too deeply.
    int Parse();

private:
    // Scans a token only if none is pending, so repeated calls return the same one. Since keywords
    // can switch the scanner's mode and yylineno moves with scanning, an extra early call could
    // change how the next word is read or which line an error names.
    int Peek();
    // Only marks the look-ahead as used; nothing is scanned. m_Value therefore keeps the consumed
    // token's value until the next Peek overwrites it.
    void Consume() { m_HasLookahead = false; }
    // Takes the next token if it matches. Otherwise it leaves the token pending for another test
    // and reports nothing.
    bool Accept(int token);
    bool Expect(int token);
    bool ExpectText(int token, std::string& text);
    bool ExpectNumber(float& number);
    bool ExpectCode(int token, int& code);
    // Returns false in every case, so that a production can fail with "return SyntaxError()".
    bool SyntaxError();

    // Needs a non-empty stack. yyparse checks this before the parse starts, and each production
    // pops only what it pushed itself.
    ParserShaderState& Top() { return *g_StateStack.back(); }

    bool ParseShader();
    bool ParseProperties();
    bool ParseProperty();
    bool ParseLiteralVector(float values[4]);
    bool ParseShaderItems();
    bool ParseCategory();
    bool ParseSubShader();
    bool ParsePass(ParserSubShader& subShader);
    bool ParseGrabPass(ParserSubShader& subShader);
    bool ParseFallback();
    bool ParseDependency();
    bool ParseTags(ParserTagMap& tags);
    // Has to agree with the switches in ParseStateCommand. A command missing here would end the
    // state block early and be refused by whatever follows it.
    static bool IsStateCommand(int token);
    bool ParseStateCommand();
    // The state block that opens a category, sub-shader or pass: state commands while the next token
    // starts one; false on the first that fails.
    bool ParseStateCommands();
    bool ParseOnOff(bool& value);
    bool ParseBindChannels();
    // A `{ ... }` block (Material, Fog) read into a pushed copy of the state: `parseEntry` reads one
    // entry starting at `token`, then `keep` copies what such a block sets into the enclosing state.
    using EntryParser = bool (ShaderGrammar::*)(int token, ParserShaderState& state);
    using StateKeeper = void (*)(ParserShaderState& enclosing, const ParserShaderState& block);
    // A failed block leaves the enclosing state as it was, because `keep` runs only after the
    // closing "}".
    bool ParseNestedStateBlock(EntryParser parseEntry, StateKeeper keep);
    bool ParseMaterialEntry(int token, ParserShaderState& state);
    bool ParseFogEntry(int token, ParserShaderState& state);
    bool ParseBlend();
    bool ParseProgram();
    bool ParseSubProgram(ParserProgram& program);
    bool ParseSubProgramItem(ParserSubProgram* subProgram);
    bool ParseTextureStage(std::vector<ParserSetTexture>& stages);
    bool ParseCombiner(uint32_t& word);
    bool ParseCombinerSource(int& source);
    bool ParseValue(ParserFloatValue& value);
    bool ParseColor(ParserVectorValue& color);

    // Valid only while m_HasLookahead is true.
    int m_Lookahead = 0;
    bool m_HasLookahead = false;
    // Value of the look-ahead token. ExpectText moves the text out of it, so the text can be taken
    // only once.
    ShaderTokenValue m_Value;
    // Zero while no fault has been found; the first fault sets the code that Parse returns.
    int m_Result = 0;
    int m_CategoryDepth = 0;
};

// ---- tokens -------------------------------------------------------------------------------------

int ShaderGrammar::Peek()
{
    if (!m_HasLookahead)
    {
        // yylex has to run first, since it fills yylval for the token it returns. The text is
        // moved rather than copied, so after a Peek it is found in m_Value and not in yylval.
        m_Lookahead = yylex();
        m_Value = std::move(yylval);
        m_HasLookahead = true;
    }
    return m_Lookahead;
}

bool ShaderGrammar::Accept(int token)
{
    if (Peek() != token)
        return false;
    Consume();
    return true;
}

bool ShaderGrammar::Expect(int token)
{
    return Accept(token) || SyntaxError();
}

// On a mismatch `text` is left unchanged and the token stays pending.
bool ShaderGrammar::ExpectText(int token, std::string& text)
{
    if (Peek() != token)
        return SyntaxError();
    text = std::move(m_Value.m_Text);
    Consume();
    return true;
}

// Numbers always arrive as float; callers that want an integer pass the result through
// TruncateToInt.
bool ShaderGrammar::ExpectNumber(float& number)
{
    if (Peek() != kTokenNumber)
        return SyntaxError();
    number = m_Value.m_Float;
    Consume();
    return true;
}

// For tokens whose meaning is an integer code, such as blend factors and compare functions. `code`
// is written only on a match, so a state field may be passed directly.
bool ShaderGrammar::ExpectCode(int token, int& code)
{
    if (Peek() != token)
        return SyntaxError();
    code = m_Value.m_Int;
    Consume();
    return true;
}

bool ShaderGrammar::SyntaxError()
{
    // Only the first fault is reported. All productions unwind after it, and a result set earlier,
    // such as 2 for nesting, is not overwritten.
    if (m_Result == 0)
    {
        yyerror("syntax error");
        m_Result = 1;
    }
    return false;
}

int ShaderGrammar::Parse()
{
    // Failing productions set the result themselves; the 1 here covers a failure that set none, so
    // that false never ends up as success.
    if (!ParseShader() && m_Result == 0)
        m_Result = 1;
    return m_Result;
}

// ---- the shader, its properties, categories, sub-shaders and passes -----------------------------

bool ShaderGrammar::ParseShader()
{
    if (!Expect(kTokenShader))
        return false;
    std::string name;
    if (!ExpectText(kTokenString, name))
        return false;
    // Both names are stored before the body is read, so they are available even if the parse fails
    // later on.
    g_ParserCurrentShader->m_Name = name;
    g_LastParsedShaderName = name;
    if (!Expect('{'))
        return false;
    // The block is optional but can stand only here: a second one, or one after a SubShader, is
    // refused by the Expect of "}" below.
    if (Peek() == kTokenProperties && !ParseProperties())
        return false;
    // ParseShaderItems stops without complaint at a word it does not know, so it is the Expect of
    // "}" that reports such a word.
    if (!ParseShaderItems() || !Expect('}'))
        return false;
    // The whole text is one Shader.
    return Expect(kTokenEnd);
}

bool ShaderGrammar::ParseProperties()
{
    Consume();
    if (!Expect('{'))
        return false;
    for (;;)
    {
        // An empty block is accepted. The end of input is neither "}" nor an identifier, so it
        // ends the loop as a syntax error.
        const int token = Peek();
        if (token == '}')
        {
            Consume();
            return true;
        }
        if (token != kTokenIdentifier)
            return SyntaxError();
        if (!ParseProperty())
            return false;
    }
}

bool ShaderGrammar::ParseLiteralVector(float values[4])
{
    if (!Expect('(') || !ExpectNumber(values[0]) || !Expect(',') || !ExpectNumber(values[1]) ||
        !Expect(',') || !ExpectNumber(values[2]))
        return false;
    // The fourth component is optional and defaults to 1: (0.5, 0, 0) gives 0.5, 0, 0, 1.
    values[3] = 1.0f;
    if (Accept(',') && !ExpectNumber(values[3]))
        return false;
    return Expect(')');
}

// Reads one line of the form name ("description", kind) = default. For _Cutoff ("Cutoff", Range(0,
// 1)) = 0.5 it calls AddRangeProperty with 0.5, 0 and 1. The property is added only after its
// default has been read in full.
bool ShaderGrammar::ParseProperty()
{
    std::string name, description;
    if (!ExpectText(kTokenIdentifier, name) || !Expect('(') || !ExpectText(kTokenString, description) ||
        !Expect(','))
        return false;

    // Kept in a local because the form of the default value depends on it, and by then the
    // look-ahead has moved on.
    const int kind = Peek();
    int dimension = 0;
    float minimum = 0.0f, maximum = 0.0f;
    switch (kind)
    {
    case kTokenColor:
    case kTokenFloat:
    case kTokenVector:
        Consume();
        break;
    case kTokenRange:
        Consume();
        if (!Expect('(') || !ExpectNumber(minimum) || !Expect(',') || !ExpectNumber(maximum) || !Expect(')'))
            return false;
        break;
    case kTokenTextureDimension:
        // Has to be read before the next Peek, which replaces m_Value with the value of the
        // following token.
        dimension = m_Value.m_Int;
        Consume();
        break;
    default:
        return SyntaxError();
    }
    if (!Expect(')') || !Expect('='))
        return false;

    ParserProperties& properties = g_ParserCurrentShader->m_Properties;
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    switch (kind)
    {
    case kTokenColor:
        if (!ParseLiteralVector(values))
            return false;
        properties.AddColorProperty(name, description, values[0], values[1], values[2], values[3]);
        return true;
    case kTokenFloat:
        // The next token decides: a number makes a float property, anything else is tried as a
        // vector.
        if (Peek() == kTokenNumber)
        {
            properties.AddFloatProperty(name, description, m_Value.m_Float);
            Consume();
            return true;
        }
        // A Float with a vector default is a vector property.
        [[fallthrough]];
    case kTokenVector:
        if (!ParseLiteralVector(values))
            return false;
        properties.AddVectorProperty(name, description, values[0], values[1], values[2], values[3]);
        return true;
    case kTokenRange:
        if (!ExpectNumber(values[0]))
            return false;
        properties.AddRangeProperty(name, description, values[0], minimum, maximum);
        return true;
    default:
        break;
    }

    // Texture: the dimension word left the lexer in texture-stage mode until the next "}".
    ParserTextureProperty texture;
    texture.m_Dimension = dimension;
    if (!ExpectText(kTokenString, texture.m_DefaultTextureName))
        return false;
    // The block with the texture options is optional. When an option is repeated inside it, the
    // last one wins.
    if (Accept('{'))
    {
        for (;;)
        {
            const int token = Peek();
            if (token == '}')
            {
                Consume();
                break;
            }
            switch (token)
            {
            case kTokenTexGen:
                Consume();
                if (!ExpectCode(kTokenTexGenMode, texture.m_TexGenMode))
                    return false;
                break;
            case kTokenMatrix:
                Consume();
                // The matrix name is stored here as text, whereas ParseTextureStage resolves its
                // matrix name at once.
                if (!ExpectText(kTokenBracket, texture.m_MatrixName))
                    return false;
                break;
            case kTokenTextureDimension: // accepted; the declared dimension is the kind's
            case kTokenLightmapMode:
                Consume();
                break;
            default:
                return SyntaxError();
            }
        }
    }
    properties.AddTextureProperty(name, description, texture);
    return true;
}

// Category, SubShader, Fallback and Dependency items up to (not including) the closing "}".
bool ShaderGrammar::ParseShaderItems()
{
    for (;;)
    {
        // The keyword is only looked at here; each production consumes it itself.
        switch (Peek())
        {
        case kTokenCategory:
            if (!ParseCategory())
                return false;
            break;
        case kTokenSubShader:
            if (!ParseSubShader())
                return false;
            break;
        case kTokenFallback:
            if (!ParseFallback())
                return false;
            break;
        case kTokenDependency:
            if (!ParseDependency())
                return false;
            break;
        // Not a fault at this point: the caller, ParseShader or ParseCategory, demands a "}" next
        // and reports anything else.
        default:
            return true;
        }
    }
}

// Calls ParseShaderItems, which calls back here for nested categories, so the nesting of the text
// becomes recursion. Fallback and Dependency items inside a category still apply to the whole
// shader.
bool ShaderGrammar::ParseCategory()
{
    ++m_CategoryDepth;
    // Checked before the block is entered, so the recursion stops before it goes deeper.
    if (kStackEntriesOutsideCategories + kStackEntriesPerCategory * m_CategoryDepth > kMaxStackEntries)
    {
        yyerror("memory exhausted");
        // Set after the message so that Parse returns 2 and no syntax error is added while the
        // productions unwind.
        m_Result = 2;
        return false;
    }
    Consume();
    if (!Expect('{'))
        return false;
    // State commands of the category act on this copy. The sub-shaders inside inherit them, and
    // those after its "}" do not.
    PushShaderState();
    if (!ParseStateCommands())
        return false;
    if (!ParseShaderItems() || !Expect('}'))
        return false;
    PopShaderState();
    --m_CategoryDepth;
    return true;
}

// At least one pass item is required, and state commands must be followed by another item: both an
// empty block and a command just before the closing "}" are syntax errors.
bool ShaderGrammar::ParseSubShader()
{
    Consume();
    if (!Expect('{'))
        return false;
    PushShaderState();
    std::unique_ptr<ParserSubShader> subShader = std::make_unique<ParserSubShader>();
    // One or more times: state commands, then a pass item.
    for (;;)
    {
        // Commands between passes affect only the passes after them, because each pass copies the
        // state when it opens. A "Cull Off" after the first pass applies from the second on.
        if (!ParseStateCommands())
            return false;
        switch (Peek())
        {
        case kTokenPass:
            if (!ParsePass(*subShader))
                return false;
            break;
        case kTokenUsePass:
        {
            Consume();
            std::string reference;
            if (!ExpectText(kTokenString, reference))
                return false;
            subShader->m_Passes.push_back(std::make_unique<ParserUsePass>(reference));
            break;
        }
        case kTokenGrabPass:
            if (!ParseGrabPass(*subShader))
                return false;
            break;
        default:
            return SyntaxError();
        }
        if (Accept('}'))
            break;
    }
    // Taken once the last pass is done, so Tags and LOD written between passes count too, as do
    // those inherited from a category. It has to happen before the pop below discards this state.
    subShader->m_Tags = Top().m_Tags;
    subShader->m_LOD = Top().m_LOD;
    g_ParserCurrentShader->m_SubShaders.push_back(std::move(subShader));
    PopShaderState();
    return true;
}

bool ShaderGrammar::ParsePass(ParserSubShader& subShader)
{
    Consume();
    if (!Expect('{'))
        return false;
    PushShaderState();
    // Drops programs declared outside this pass, so that it cannot adopt them. This must come
    // before the state commands, since Program is one of them and fills the same slots.
    FreeCurrentPrograms();
    if (!ParseStateCommands())
        return false;
    std::vector<ParserSetTexture> stages;
    // Texture stages come last in a pass. A state command after a SetTexture ends this loop and is
    // refused by the Expect of "}" below.
    while (Peek() == kTokenSetTexture)
    {
        if (!ParseTextureStage(stages))
            return false;
    }
    if (!Expect('}'))
        return false;

    std::unique_ptr<ParserPass> pass = std::make_unique<ParserPass>();
    // The copy has to be made before PopShaderState, which destroys the entry it comes from.
    pass->m_State = Top();
    pass->m_TextureStages = std::move(stages);
    // The pass becomes the owner of the programs here. Slots without a program hand over null.
    for (int slot = 0; slot < 3; ++slot)
        pass->m_Programs[slot].reset(g_CurrentPrograms[slot]);
    // The pass owns these objects now; pointers left in the slots would be deleted a second time
    // by the next FreeCurrentPrograms.
    ClearCurrentPrograms();
    PopShaderState();
    subShader.m_Passes.push_back(std::move(pass));
    return true;
}

// Accepts only Tags and Name, in any order and number, and pushes no state: render state commands
// are syntax errors here.
bool ShaderGrammar::ParseGrabPass(ParserSubShader& subShader)
{
    Consume();
    if (!Expect('{'))
        return false;
    std::unique_ptr<ParserGrabPass> pass = std::make_unique<ParserGrabPass>();
    for (;;)
    {
        const int token = Peek();
        if (token == '}')
        {
            Consume();
            break;
        }
        if (token == kTokenTags)
        {
            ParserTagMap tags;
            if (!ParseTags(tags))
                return false;
            // insert keeps existing keys, so with several Tags blocks the first value of a key
            // wins, although within one block the last does.
            pass->m_Tags.insert(tags.begin(), tags.end());
        }
        else if (token == kTokenName)
        {
            Consume();
            std::string name;
            if (!ExpectText(kTokenString, name))
                return false;
            pass->m_Name = ToUpper(name);
        }
        else
        {
            return SyntaxError();
        }
    }
    subShader.m_Passes.push_back(std::move(pass));
    return true;
}

// The Off flag and the name are stored separately and neither resets the other. When several
// fallbacks give a name, the last one stays.
bool ShaderGrammar::ParseFallback()
{
    Consume();
    if (Accept(kTokenOff))
    {
        g_ParserCurrentShader->m_FallbackOff = true;
        return true;
    }
    std::string name;
    if (!ExpectText(kTokenString, name))
        return false;
    if (Accept(','))
    {
        // A number after the name is accepted and has no effect.
        float ignored = 0.0f;
        if (!ExpectNumber(ignored))
            return false;
    }
    g_ParserCurrentShader->m_FallbackName = name;
    return true;
}

bool ShaderGrammar::ParseDependency()
{
    Consume();
    std::string dependency, shader;
    if (!ExpectText(kTokenString, dependency) || !Expect('=') || !ExpectText(kTokenString, shader))
        return false;
    // Appended in the order of the text; a repeated name is kept as a further entry.
    g_ParserCurrentShader->m_Dependencies.push_back(std::make_pair(dependency, shader));
    return true;
}

// "Tags" "{" entries "}": within the block a later entry replaces an earlier one of the same key.
bool ShaderGrammar::ParseTags(ParserTagMap& tags)
{
    Consume();
    if (!Expect('{'))
        return false;
    for (;;)
    {
        const int token = Peek();
        if (token == '}')
        {
            Consume();
            return true;
        }
        // Key and value must be of the same kind: "Queue" = "Geometry" and Queue = Geometry are
        // both read, while a quoted key with a bare value is a syntax error.
        if (token != kTokenIdentifier && token != kTokenString)
            return SyntaxError();
        std::string key, value;
        if (!ExpectText(token, key) || !Expect('=') || !ExpectText(token, value))
            return false;
        // A statement of its own fixes the order of the two calls, key before value. Within a
        // single assignment C++17 would evaluate the right side first.
        const int keyID = GetShaderTagID(key);
        tags[keyID] = GetShaderTagID(value);
    }
}

// ---- render state: state commands, Material and Fog blocks, channels, blending ------------------

bool ShaderGrammar::IsStateCommand(int token)
{
    switch (token)
    {
    case kTokenLOD:
    case kTokenName:
    case kTokenTags:
    case kTokenBindChannels:
    case kTokenMaterial:
    case kTokenFog:
    case kTokenColor:
    case kTokenLighting:
    case kTokenAlphaToMask:
    case kTokenZTest:
    case kTokenZWrite:
    case kTokenColorMaterial:
    case kTokenColorMask:
    case kTokenAlphaTest:
    case kTokenCull:
    case kTokenBlend:
    case kTokenSeparateSpecular:
    case kTokenOffset:
    case kTokenProgram:
        return true;
    default:
        return false;
    }
}

// "True" and "False" arrive as the same tokens as "On" and "Off". On a fault `value` is unchanged.
bool ShaderGrammar::ParseOnOff(bool& value)
{
    const int token = Peek();
    if (token != kTokenOn && token != kTokenOff)
        return SyntaxError();
    value = (token == kTokenOn);
    Consume();
    return true;
}

bool ShaderGrammar::ParseStateCommands()
{
    // The first token that starts no state command stays pending, and the caller decides whether
    // it may stand there.
    while (IsStateCommand(Peek()))
    {
        if (!ParseStateCommand())
            return false;
    }
    return true;
}

// Entries missing from the block still hold the value copied in by the push, so copying all five
// fields changes only those that were written.
static void KeepMaterial(ParserShaderState& enclosing, const ParserShaderState& block)
{
    enclosing.m_Ambient = block.m_Ambient;
    enclosing.m_Diffuse = block.m_Diffuse;
    enclosing.m_Specular = block.m_Specular;
    enclosing.m_Emission = block.m_Emission;
    enclosing.m_Shininess = block.m_Shininess;
}

// The fog counterpart of KeepMaterial; a fog field not listed here would be lost when the block's
// state is popped.
static void KeepFog(ParserShaderState& enclosing, const ParserShaderState& block)
{
    enclosing.m_FogColor = block.m_FogColor;
    enclosing.m_FogMode = block.m_FogMode;
    enclosing.m_FogDensity = block.m_FogDensity;
    enclosing.m_FogStart = block.m_FogStart;
    enclosing.m_FogEnd = block.m_FogEnd;
}

bool ShaderGrammar::ParseStateCommand()
{
    const int command = Peek();
    // The first switch covers commands with a production of their own, which consumes the keyword
    // itself. The rest share the Consume below and are read in the second switch.
    switch (command)
    {
    case kTokenTags:
    {
        // Collected apart and then merged, since ParseTags lets later entries replace earlier
        // ones. If a sub-shader has set a key, the same key in one of its passes therefore has no
        // effect.
        ParserTagMap tags;
        if (!ParseTags(tags))
            return false;
        // Tags already in force (from an outer block) keep their value.
        Top().m_Tags.insert(tags.begin(), tags.end());
        return true;
    }
    case kTokenBindChannels:
        return ParseBindChannels();
    case kTokenMaterial:
        return ParseNestedStateBlock(&ShaderGrammar::ParseMaterialEntry, KeepMaterial);
    case kTokenFog:
        return ParseNestedStateBlock(&ShaderGrammar::ParseFogEntry, KeepFog);
    case kTokenBlend:
        return ParseBlend();
    case kTokenProgram:
        return ParseProgram();
    default:
        break;
    }

    Consume();
    ParserShaderState& state = Top();
    switch (command)
    {
    case kTokenLOD:
    {
        float lod = 0.0f;
        if (!ExpectNumber(lod))
            return false;
        // The number may have a fraction: LOD 200.5 is stored as 200.
        state.m_LOD = TruncateToInt(lod);
        return true;
    }
    case kTokenName:
    {
        std::string name;
        if (!ExpectText(kTokenString, name))
            return false;
        state.m_Name = ToUpper(name);
        return true;
    }
    case kTokenColor:
        return ParseColor(state.m_Color);
    case kTokenLighting:
        return ParseOnOff(state.m_Lighting);
    case kTokenAlphaToMask:
        return ParseOnOff(state.m_AlphaToMask);
    case kTokenZWrite:
        return ParseOnOff(state.m_DepthWrite);
    case kTokenSeparateSpecular:
        return ParseOnOff(state.m_SeparateSpecular);
    case kTokenZTest:
        // Off is stored as 0, which is free because the compare functions use 1 to 8.
        if (Accept(kTokenOff))
        {
            state.m_DepthCompare = 0;
            return true;
        }
        return ExpectCode(kTokenCompareFunction, state.m_DepthCompare);
    case kTokenAlphaTest:
    {
        // Off leaves the reference value alone and changes only the compare code.
        if (Accept(kTokenOff))
        {
            state.m_AlphaTestCompare = 0;
            return true;
        }
        // Both parts are read into locals, so a fault in the reference leaves the state unchanged.
        int compare = 0;
        ParserFloatValue reference;
        if (!ExpectCode(kTokenCompareFunction, compare) || !ParseValue(reference))
            return false;
        state.m_AlphaTestCompare = compare;
        state.m_AlphaTestReference = reference;
        return true;
    }
    case kTokenColorMaterial:
        return ExpectCode(kTokenColorMaterialMode, state.m_ColorMaterial);
    case kTokenColorMask:
        // The scanner has already combined the letters into bits: "RGB" arrives as 8 + 4 + 2 = 14.
        return ExpectCode(kTokenColorMaskWord, state.m_ColorMask);
    case kTokenCull:
        // Off is stored as 0, next to 1 for front and 2 for back.
        if (Accept(kTokenOff))
        {
            state.m_Cull = 0;
            return true;
        }
        return ExpectCode(kTokenCullSide, state.m_Cull);
    case kTokenOffset:
    {
        // Both numbers are required, and the state changes only when both have been read.
        float factor = 0.0f, units = 0.0f;
        if (!ExpectNumber(factor) || !Expect(',') || !ExpectNumber(units))
            return false;
        state.m_OffsetFactor = factor;
        state.m_OffsetUnits = units;
        return true;
    }
    default:
        return SyntaxError();
    }
}

bool ShaderGrammar::ParseBindChannels()
{
    Consume();
    if (!Expect('{'))
        return false;
    // Gathered apart from the state and merged after the closing "}", so a block with a syntax
    // error leaves the inherited bindings as they were.
    ParserBindChannels collected;
    // One or more bindings.
    do
    {
        // The test stands at the end of the loop, so an empty block fails on the missing Bind
        // keyword. A comma is required between channel and component, unlike in the Bind of a
        // sub-program.
        std::string channelName;
        int component = 0;
        if (!Expect(kTokenBind) || !ExpectText(kTokenString, channelName) || !Expect(',') ||
            !ExpectCode(kTokenVertexComponent, component))
            return false;
        collected.Bind(GetParserChannelFromName(channelName), component, true, g_ParserCurrentErrors);
    } while (!Accept('}'));
    Top().m_BindChannels.MergeWith(collected);
    return true;
}

bool ShaderGrammar::ParseNestedStateBlock(EntryParser parseEntry, StateKeeper keep)
{
    Consume();
    if (!Expect('{'))
        return false;
    // Entries are written into this copy, not the enclosing state, and only `keep` carries results
    // outwards.
    PushShaderState();
    ParserShaderState& state = Top();
    while (!Accept('}'))
    {
        // The entry function gets the token still pending and consumes it itself. The end of input
        // matches none of its cases, so the loop cannot run past it.
        if (!(this->*parseEntry)(Peek(), state))
            return false;
    }
    // The entry below the top is the enclosing state. It exists because the stack held at least
    // one entry before the push.
    keep(*g_StateStack[g_StateStack.size() - 2], state);
    PopShaderState();
    return true;
}

bool ShaderGrammar::ParseMaterialEntry(int token, ParserShaderState& state)
{
    switch (token)
    {
    case kTokenAmbient:
        Consume();
        return ParseColor(state.m_Ambient);
    case kTokenDiffuse:
        Consume();
        return ParseColor(state.m_Diffuse);
    case kTokenSpecular:
        Consume();
        return ParseColor(state.m_Specular);
    case kTokenEmission:
        Consume();
        return ParseColor(state.m_Emission);
    case kTokenShininess:
        Consume();
        return ParseValue(state.m_Shininess);
    default:
        return SyntaxError();
    }
}

bool ShaderGrammar::ParseFogEntry(int token, ParserShaderState& state)
{
    switch (token)
    {
    case kTokenColor:
        Consume();
        return ParseColor(state.m_FogColor);
    case kTokenMode:
        Consume();
        // The codes run from -1 to 3, so a negative mode is a valid value here.
        return ExpectCode(kTokenFogMode, state.m_FogMode);
    case kTokenDensity:
        Consume();
        return ParseValue(state.m_FogDensity);
    case kTokenRange:
        Consume();
        // Start and end are read in this order, each a number or a [name]: "Range 10, 50" sets the
        // start to 10 and the end to 50.
        return ParseValue(state.m_FogStart) && Expect(',') && ParseValue(state.m_FogEnd);
    default:
        return SyntaxError();
    }
}

bool ShaderGrammar::ParseBlend()
{
    Consume();
    ParserShaderState& state = Top();
    if (Accept(kTokenOff))
    {
        // Off is stored as an ordinary pair of factors, 1 and 0, for both colour and alpha; there
        // is no separate flag.
        state.m_BlendSource = 1;
        state.m_BlendDestination = 0;
        state.m_AlphaBlendSource = 1;
        state.m_AlphaBlendDestination = 0;
        return true;
    }
    int source = 0, destination = 0;
    if (!ExpectCode(kTokenBlendFactor, source) || !ExpectCode(kTokenBlendFactor, destination))
        return false;
    // With only two factors alpha uses the same pair as colour: codes 5 and 10 are stored for
    // both. A comma must be followed by two more factors.
    int alphaSource = source, alphaDestination = destination;
    if (Accept(','))
    {
        if (!ExpectCode(kTokenBlendFactor, alphaSource) || !ExpectCode(kTokenBlendFactor, alphaDestination))
            return false;
    }
    state.m_BlendSource = source;
    state.m_BlendDestination = destination;
    state.m_AlphaBlendSource = alphaSource;
    state.m_AlphaBlendDestination = alphaDestination;
    return true;
}

// ---- programs and sub-programs ------------------------------------------------------------------

bool ShaderGrammar::ParseProgram()
{
    Consume();
    std::string type;
    if (!ExpectText(kTokenString, type) || !Expect('{'))
        return false;
    // Held by a unique_ptr until the end, so that a fault in the body or an unknown type frees the
    // program.
    std::unique_ptr<ParserProgram> program = std::make_unique<ParserProgram>();
    while (Peek() == kTokenSubProgram)
    {
        if (!ParseSubProgram(*program))
            return false;
    }
    if (!Expect('}'))
        return false;

    // Slot 0 stands for an unknown type. The match is exact, letter case included, so "VP" is
    // unknown.
    int slot = 0;
    if (type == "vp")
        slot = 1;
    else if (type == "fp")
        slot = 2;
    if (slot == 0)
    {
        // Reported only after the whole body has been read, so the parse can continue behind it.
        // The program is dropped, and true means merely that the syntax was fine.
        AddError("Shader program had errors", yylineno);
        return true;
    }
    // The newer program replaces the older one, and the error is still recorded.
    // FreeCurrentPrograms ran when the pass opened, so within a pass this concerns two programs of
    // that same pass.
    if (g_CurrentPrograms[slot] != nullptr)
    {
        AddError(Format("Shader program of type '%s' already exists", type.c_str()), yylineno);
        delete g_CurrentPrograms[slot];
    }
    // From here on the slot owns the program, until ParsePass takes it or FreeCurrentPrograms
    // deletes it.
    g_CurrentPrograms[slot] = program.release();
    return true;
}

bool ShaderGrammar::ParseSubProgram(ParserProgram& program)
{
    Consume();
    // The name is optional. Without one the flag is still false from the previous reset, and the
    // sub-program is kept.
    if (Peek() == kTokenString)
    {
        s_IgnoreCurrentSubProgram = IsSubProgramIgnored(m_Value.m_Text);
        Consume();
    }
    if (!Expect('{'))
        return false;
    // Stays null for a skipped sub-program. Its items are still parsed in full, so syntax errors
    // in it count for every renderer.
    std::unique_ptr<ParserSubProgram> subProgram;
    if (!s_IgnoreCurrentSubProgram)
        subProgram = std::make_unique<ParserSubProgram>();
    for (;;)
    {
        if (Accept('}'))
            break;
        if (!ParseSubProgramItem(subProgram.get()))
            return false;
    }
    if (subProgram)
        program.m_SubPrograms.push_back(std::move(subProgram));
    // Without this reset, a following sub-program with no name would be skipped too.
    s_IgnoreCurrentSubProgram = false;
    return true;
}

// One item; `subProgram` is null for a sub-program that is parsed but not kept.
bool ShaderGrammar::ParseSubProgramItem(ParserSubProgram* subProgram)
{
    const int item = Peek();
    if (item == kTokenString)
    {
        // The text is stored as it stands. If a sub-program contains several strings, the last one
        // remains.
        if (subProgram != nullptr)
            subProgram->m_ProgramText = m_Value.m_Text;
        Consume();
        return true;
    }
    Consume();
    switch (item)
    {
    case kTokenBind:
    {
        std::string channelName;
        int component = 0;
        if (!ExpectText(kTokenString, channelName) || !ExpectCode(kTokenVertexComponent, component))
            return false;
        // Passes no error set, unlike BindChannels, and false for the third argument.
        if (subProgram != nullptr)
            subProgram->m_BindChannels.Bind(GetParserChannelFromName(channelName), component, false, nullptr);
        return true;
    }
    case kTokenFloat:
    case kTokenVector:
    {
        float index = 0.0f;
        std::string name;
        if (!ExpectNumber(index) || !ExpectText(kTokenBracket, name))
            return false;
        // The last argument is the number of components: "Vector 3 [_Color]" becomes ("_Color", 3,
        // 4), and the same line with Float ends in 1.
        if (subProgram != nullptr)
            subProgram->AddVectorParam(name, TruncateToInt(index), item == kTokenFloat ? 1 : 4);
        return true;
    }
    case kTokenMatrix:
    {
        // The row count after the name is optional and defaults to 4.
        float index = 0.0f, rows = 4.0f;
        std::string name;
        if (!ExpectNumber(index) || !ExpectText(kTokenBracket, name))
            return false;
        if (Peek() == kTokenNumber)
        {
            rows = m_Value.m_Float;
            Consume();
        }
        if (subProgram != nullptr)
            subProgram->AddMatrixParam(name, TruncateToInt(index), TruncateToInt(rows));
        return true;
    }
    case kTokenSetTexture:
    {
        // After this the lexer is in texture-stage mode until the sub-program's "}".
        bool hasIndex = false;
        float index = 0.0f;
        if (Peek() == kTokenNumber)
        {
            hasIndex = true;
            index = m_Value.m_Float;
            Consume();
        }
        ParserTextureParam param;
        if (!ExpectText(kTokenBracket, param.m_Name) ||
            !ExpectCode(kTokenTextureDimension, param.m_Dimension))
            return false;
        if (subProgram != nullptr)
        {
            // Without an explicit index the parameter gets its position in the list, counting
            // those that had one: after "SetTexture 4 [_A] 2D", a plain "SetTexture [_B] 2D" gets
            // index 1.
            param.m_Index =
                hasIndex ? TruncateToInt(index) : static_cast<int>(subProgram->m_TextureParams.size());
            subProgram->m_TextureParams.push_back(param);
        }
        return true;
    }
    case kTokenKeywords:
        if (!Expect('{'))
            return false;
        while (!Accept('}'))
        {
            std::string keyword;
            if (!ExpectText(kTokenString, keyword))
                return false;
            // Each keyword sets one bit, for example index 3 sets 0x8. keywords::Create is called
            // only for sub-programs that are kept, so a skipped one adds no keywords.
            if (subProgram != nullptr)
                subProgram->m_KeywordMask |= 1u << keywords::Create(keyword);
        }
        return true;
    case kTokenConstBuffer:
    {
        ParserConstantBuffer buffer;
        float size = 0.0f;
        if (!ExpectText(kTokenString, buffer.m_Name) || !ExpectNumber(size))
            return false;
        buffer.m_Size = TruncateToInt(size);
        if (subProgram != nullptr)
            subProgram->m_ConstantBuffers.push_back(buffer);
        return true;
    }
    case kTokenBindCB:
    {
        ParserConstantBufferBinding binding;
        float index = 0.0f;
        if (!ExpectText(kTokenString, binding.m_Name) || !ExpectNumber(index))
            return false;
        binding.m_Index = TruncateToInt(index);
        if (subProgram != nullptr)
            subProgram->m_ConstantBufferBindings.push_back(binding);
        return true;
    }
    default:
        return SyntaxError();
    }
}

// ---- texture stages, combiners, values and colours ----------------------------------------------

bool ShaderGrammar::ParseTextureStage(std::vector<ParserSetTexture>& stages)
{
    Consume();
    std::string textureName;
    if (!ExpectText(kTokenBracket, textureName))
        return false;
    ParserSetTexture stage;
    // Resolved at once, so the stage holds the result for the name rather than its text.
    stage.m_TextureName = Vorlex::ResolvePropertyName(textureName.c_str());
    // The block is optional; a stage without one keeps the default combiners of ParserSetTexture.
    if (Accept('{'))
    {
        for (;;)
        {
            const int token = Peek();
            if (token == '}')
            {
                Consume();
                break;
            }
            Consume();
            switch (token)
            {
            case kTokenConstantColor:
                if (!ParseColor(stage.m_ConstantColor))
                    return false;
                stage.m_HasConstantColor = true;
                break;
            case kTokenMatrix:
            {
                std::string matrixName;
                if (!ExpectText(kTokenBracket, matrixName))
                    return false;
                stage.m_MatrixName = Vorlex::ResolvePropertyName(matrixName.c_str());
                break;
            }
            case kTokenCombine:
            {
                // The words are stored only after both combiners have been read; with several
                // combine lines the last one wins.
                uint32_t color = 0;
                if (!ParseCombiner(color))
                    return false;
                // Without a comma the alpha combiner is the same word as the colour one, and the
                // alpha bits below are not added.
                uint32_t alpha = color;
                if (Accept(','))
                {
                    // Source codes have 4 added for alpha, and the first and last sources sit at
                    // bits 16 and 0. The mask below thus turns a lone "texture", 0x01010000, into
                    // 0x01050004.
                    if (!ParseCombiner(alpha))
                        return false;
                    // The alpha combiner reads the alpha of its first and last sources.
                    alpha |= 0x00040004u;
                }
                stage.m_ColorCombiner = color;
                stage.m_AlphaCombiner = alpha;
                break;
            }
            default:
                return SyntaxError();
            }
        }
    }
    stages.push_back(stage);
    return true;
}

// Codes 0 to 7 are plain sources, and "One - source" adds 8: "One - texture" gives 1 + 8 = 9.
// Every result fits in four bits, which ParseCombiner relies on.
bool ShaderGrammar::ParseCombinerSource(int& source)
{
    if (Peek() == kTokenCombinerSource)
    {
        source = m_Value.m_Int;
        Consume();
        return true;
    }
    if (!Expect(kTokenCombinerOne) || !Expect('-') || !ExpectCode(kTokenCombinerSource, source))
        return false;
    source += 8;
    return true;
}

// Packs one combiner into four bytes, from the top: scale, first source, operation, last source.
// "texture * primary" gives 0x01010103 and "texture * primary Double" gives 0x02010103.
bool ShaderGrammar::ParseCombiner(uint32_t& word)
{
    int first = 0, last = 0;
    int operation = 0;
    if (!ParseCombinerSource(first))
        return false;
    switch (Peek())
    {
    case '*':
    {
        Consume();
        int second = 0;
        if (!ParseCombinerSource(second))
            return false;
        if (Accept('+'))
        {
            // With three sources the second goes into the low four bits of the operation. "texture
            // * constant + previous" gives operation 0xA2 and the word 0x0101A200; "+ -" uses 0xC0
            // instead, and "-" below uses 0xE0.
            operation = Accept('-') ? 0xC0 + second : 0xA0 + second;
            if (!ParseCombinerSource(last))
                return false;
        }
        else if (Accept('-'))
        {
            operation = 0xE0 + second;
            if (!ParseCombinerSource(last))
                return false;
        }
        else
        {
            // A plain product has only two sources, so the second takes the place of the last.
            operation = 1;
            last = second;
        }
        break;
    }
    case '+':
        Consume();
        operation = Accept('-') ? 3 : 2;
        if (!ParseCombinerSource(last))
            return false;
        break;
    case '-':
        Consume();
        operation = 4;
        if (!ParseCombinerSource(last))
            return false;
        break;
    case kTokenDot3:
    case kTokenDot3RGBA:
        // Must be worked out before Consume, as the next Peek would already return the following
        // token.
        operation = (Peek() == kTokenDot3) ? 6 : 7;
        Consume();
        if (!ParseCombinerSource(last))
            return false;
        break;
    case kTokenLerp:
    {
        Consume();
        int by = 0;
        // The factor must be a plain source; "One - ..." is refused here. "texture lerp(constant)
        // previous" gives operation 0x82 and the word 0x01018200.
        if (!Expect('(') || !ExpectCode(kTokenCombinerSource, by) || !Expect(')'))
            return false;
        operation = 0x80 + by;
        if (!ParseCombinerSource(last))
            return false;
        break;
    }
    // A single source is complete as it is: operation and last source stay 0, so "texture" gives
    // 0x01010000.
    default:
        break;
    }
    int scale = 1;
    if (Accept(kTokenDouble))
        scale = 2;
    else if (Accept(kTokenQuad))
        scale = 4;
    // No field can spill into its neighbour: the scale is at most 4, a source at most 15 and the
    // operation at most 0xEF.
    word = (static_cast<uint32_t>(scale) << 24) | (static_cast<uint32_t>(first) << 16) |
           (static_cast<uint32_t>(operation) << 8) | static_cast<uint32_t>(last);
    return true;
}

// Accepts a number or a [name]. A number is stored with -1 where a name would have its resolved
// value, and a name is stored with the number 0.
bool ShaderGrammar::ParseValue(ParserFloatValue& value)
{
    const int token = Peek();
    if (token == kTokenNumber)
        value = ParserFloatValue(m_Value.m_Float, -1);
    else if (token == kTokenBracket)
        value = ParserFloatValue(0.0f, Vorlex::ResolvePropertyName(m_Value.m_Text.c_str()));
    else
        return SyntaxError();
    Consume();
    return true;
}

bool ShaderGrammar::ParseColor(ParserVectorValue& color)
{
    if (Peek() == kTokenBracket)
    {
        // A fresh value is assigned as a whole, so nothing of an earlier colour remains beside the
        // name.
        ParserVectorValue named;
        named.m_Name = Vorlex::ResolvePropertyName(m_Value.m_Text.c_str());
        Consume();
        color = named;
        return true;
    }
    // Each component may be a number or a [name], as in (1, [_Green], 0). `color` is set only
    // after the closing ")".
    ParserFloatValue x, y, z, w;
    if (!Expect('(') || !ParseValue(x) || !Expect(',') || !ParseValue(y) || !Expect(',') || !ParseValue(z))
        return false;
    if (Accept(','))
    {
        if (!ParseValue(w) || !Expect(')'))
            return false;
        color.SetValue(x, y, z, w);
        return true;
    }
    if (!Expect(')'))
        return false;
    // With three components the overload without w is used, so that overload decides the fourth.
    color.SetValue(x, y, z);
    return true;
}
} // namespace

// ---- the entry point ----------------------------------------------------------------------------

int yyparse()
{
    // Fails without reading a token or reporting an error. SetupLexer must have been called as
    // well, as the grammar reads straight from the scanner.
    if (g_ParserCurrentShader == nullptr || g_StateStack.empty())
        return 1;
    s_IgnoreCurrentSubProgram = false;
    // A new object for each parse, so no look-ahead, result or category depth carries over.
    ShaderGrammar grammar;
    // After a failure the shader keeps what had been added up to that point, and states pushed by
    // unfinished blocks are still on g_StateStack.
    const int result = grammar.Parse();
    // Programs never taken by a pass (declared outside one, or left by an aborted parse).
    FreeCurrentPrograms();
    // A parse that stops inside a skipped sub-program returns before ParseSubProgram resets this
    // flag.
    s_IgnoreCurrentSubProgram = false;
    return result;
}
