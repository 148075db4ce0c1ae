// Runs the lexer or the whole parse over a text the way the shader builder does, with a root state
// shaped like the builder's, and clears every parse global afterwards.
#pragma once
#include "External/vorlex/ParserRecords.h"
#include "External/vorlex/ShaderErrors.h"
#include "External/vorlex/ShaderLexer.h"
#include "External/vorlex/ShaderParser.h"

#include <memory>
#include <string>
#include <vector>

struct LexedToken
{
    int kind;
    int code;
    float number;
    std::string text;
    int line; // yylineno right after the token was read
};

// Tokens up to (not including) the end of input; lexer messages land in `errors`.
inline std::vector<LexedToken> LexAll(const std::string& text, ShaderErrors& errors)
{
    g_ParserCurrentErrors = &errors;
    SetupLexer(text.data(), text.size());
    std::vector<LexedToken> tokens;
    for (int guard = 0; guard < 10000; ++guard)
    {
        const int kind = yylex();
        if (kind == kTokenEnd)
            break;
        tokens.push_back({kind, yylval.m_Int, yylval.m_Float, yylval.m_Text, yylineno});
    }
    TearDownLexer();
    g_ParserCurrentErrors = nullptr;
    return tokens;
}

inline std::vector<LexedToken> LexAll(const std::string& text)
{
    ShaderErrors errors;
    return LexAll(text, errors);
}

// Root values as the shader builder sets them (fog names aside).
inline ParserShaderState MakeRootState()
{
    ParserShaderState root;
    root.m_DepthCompare = 4;
    root.m_Cull = 2;
    root.m_DepthWrite = true;
    root.m_BlendSource = 1;
    root.m_BlendDestination = 0;
    root.m_AlphaBlendSource = 1;
    root.m_AlphaBlendDestination = 0;
    root.m_ColorMask = 15;
    root.m_Color.SetValue(0, 0, 0, 1);
    root.m_Diffuse.SetValue(0, 0, 0, 1);
    root.m_Ambient.SetValue(0, 0, 0, 1);
    root.m_Specular.SetValue(0, 0, 0, 1);
    root.m_Emission.SetValue(0, 0, 0, 1);
    root.m_FogMode = -1;
    return root;
}

struct ParseOutcome
{
    int result = -1;
    std::unique_ptr<ParserShader> shader;
    ShaderErrors errors;
    size_t statesLeft = 0; // states above the root after the parse

    bool HasMessage(const std::string& message) const
    {
        for (const ShaderErrors::ShaderError& error : errors.GetErrors())
        {
            if (error.m_Message == message)
                return true;
        }
        return false;
    }
    const ShaderErrors::ShaderError* Find(const std::string& message) const
    {
        for (const ShaderErrors::ShaderError& error : errors.GetErrors())
        {
            if (error.m_Message == message)
                return &error;
        }
        return nullptr;
    }
};

inline std::unique_ptr<ParseOutcome> ParseText(const std::string& text, int rendererType = 7)
{
    std::unique_ptr<ParseOutcome> outcome = std::make_unique<ParseOutcome>();
    outcome->shader = std::make_unique<ParserShader>();
    g_ParserCurrentRendererType = rendererType;
    g_StateStack.push_back(std::make_unique<ParserShaderState>(MakeRootState()));
    g_ParserCurrentErrors = &outcome->errors;
    g_LastParsedShaderName.clear();
    g_ParserCurrentShader = outcome->shader.get();
    SetupLexer(text.data(), text.size());
    outcome->result = yyparse();
    TearDownLexer();
    g_ParserCurrentShader = nullptr;
    g_ParserCurrentErrors = nullptr;
    outcome->statesLeft = g_StateStack.size() - 1;
    g_StateStack.clear();
    return outcome;
}

// The first pass of the first sub-shader, when it is a normal pass.
inline const ParserPass* FirstPass(const ParseOutcome& outcome)
{
    if (outcome.shader->m_SubShaders.empty() || outcome.shader->m_SubShaders[0]->m_Passes.empty())
        return nullptr;
    const ParserBasePass* pass = outcome.shader->m_SubShaders[0]->m_Passes[0].get();
    return pass->m_PassType == ParserBasePass::kPassNormal ? static_cast<const ParserPass*>(pass) : nullptr;
}

// Wraps pass contents into a whole shader.
inline std::string ShaderWithPass(const std::string& passBody)
{
    return "Shader \"T\" { SubShader { Pass { " + passBody + " } } }";
}
