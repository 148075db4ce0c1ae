// libFuzzer target for the shader language: the input is a shader text, run first through the lexer
// alone to its end and then through the whole parse, as the shader builder sets it up. Neither may
// crash, read out of bounds, leak or hit undefined behaviour; a parse leaves no state behind.
#include "External/vorlex/ParserRecords.h"
#include "External/vorlex/ShaderErrors.h"
#include "External/vorlex/ShaderLexer.h"
#include "External/vorlex/ShaderParser.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
// The root render state as the shader builder sets it.
ParserShaderState MakeRootState()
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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    {
        ShaderErrors errors;
        g_ParserCurrentErrors = &errors;
        SetupLexer(text, size);
        // Every token consumes input, so the end comes within one token per byte (and one more).
        size_t tokens = 0;
        while (yylex() != kTokenEnd)
        {
            if (++tokens > size + 1)
                std::abort();
        }
        TearDownLexer();
        g_ParserCurrentErrors = nullptr;
    }

    ShaderErrors errors;
    std::unique_ptr<ParserShader> shader = std::make_unique<ParserShader>();
    g_ParserCurrentRendererType = 7;
    g_StateStack.push_back(std::make_unique<ParserShaderState>(MakeRootState()));
    g_ParserCurrentErrors = &errors;
    g_LastParsedShaderName.clear();
    g_ParserCurrentShader = shader.get();
    SetupLexer(text, size);
    yyparse();
    TearDownLexer();
    g_ParserCurrentShader = nullptr;
    g_ParserCurrentErrors = nullptr;
    g_StateStack.clear();
    return 0;
}
