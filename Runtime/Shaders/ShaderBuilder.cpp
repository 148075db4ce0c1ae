/*
 * Compiles shader text in two stages: the grammar fills parse records, and an IntShader is then
 * built from them. The parser takes its error sink and its target shader through process-wide
 * globals, which are set before the parse and cleared before building starts. A default render
 * state goes to the bottom of the state stack first, because blocks inherit from it. Both stages
 * report into the caller's ShaderErrors.
 */
#include "Runtime/Shaders/ShaderBuilder.h"

#include "External/vorlex/ParserRecords.h"
#include "External/vorlex/ShaderErrors.h"
#include "External/vorlex/ShaderLexer.h"
#include "External/vorlex/ShaderParser.h"
#include "External/vorlex/VorlexRuntime.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/ShaderRuntimeHooks.h"

namespace Vorlex
{
void CreateDefaultShaderState(ParserShaderState& state)
{
    state.m_Name.clear();
    state.m_DepthCompare = kFuncLEqual;
    state.m_AlphaTestCompare = kFuncDisabled;
    // The second argument is a property name index; -1 marks a plain number, so this reference is
    // the literal 0.
    state.m_AlphaTestReference = ParserFloatValue(0.0f, -1);
    state.m_Shininess = ParserFloatValue(0.0f, -1);
    state.m_Cull = kCullBack;
    state.m_DepthWrite = true;
    state.m_Lighting = false;
    state.m_AlphaToMask = false;
    state.m_SeparateSpecular = false;
    state.m_BlendSource = kBlendOne;
    state.m_BlendDestination = kBlendZero;
    state.m_AlphaBlendSource = kBlendOne;
    state.m_AlphaBlendDestination = kBlendZero;
    state.m_ColorMask = 15;
    state.m_Color.SetValue(0, 0, 0, 1);
    state.m_Diffuse.SetValue(0, 0, 0, 1);
    state.m_Ambient.SetValue(0, 0, 0, 1);
    state.m_Specular.SetValue(0, 0, 0, 1);
    state.m_Emission.SetValue(0, 0, 0, 1);
    // By default every pass follows the scene's fog, published in the built-in fog values.
    state.m_FogStart = ParserFloatValue(0.0f, FastPropertyName("quelt_FogStart").index);
    state.m_FogEnd = ParserFloatValue(0.0f, FastPropertyName("quelt_FogEnd").index);
    state.m_FogDensity = ParserFloatValue(0.0f, FastPropertyName("quelt_FogDensity").index);
    state.m_FogColor.SetValue(0, 0, 0, 0);
    // With a whole-vector name set, the conversion in ShaderState reads that property and ignores
    // the four zeros above.
    state.m_FogColor.m_Name = FastPropertyName("quelt_FogColor").index;
    // -1 defers to the global fog mode, which is read each time a pass is applied.
    state.m_FogMode = -1;
    state.m_OffsetFactor = 0.0f;
    state.m_OffsetUnits = 0.0f;
    state.m_ColorMaterial = kColorMatDisabled;
    state.m_BindChannels = ParserBindChannels();
    state.m_Tags.clear();
    state.m_LOD = 0;
}

ParserShader* PreParseShader(const char* text, size_t length, int rendererType, ShaderErrors& errors)
{
    g_ParserCurrentRendererType = rendererType;
    std::unique_ptr<ParserShaderState> root = std::make_unique<ParserShaderState>();
    CreateDefaultShaderState(*root);
    g_StateStack.clear();
    g_StateStack.push_back(std::move(root));
    g_ParserCurrentErrors = &errors;
    g_LastParsedShaderName.clear();
    ParserShader* shader = new ParserShader();
    g_ParserCurrentShader = shader;

    SetupLexer(text, length);
    const int result = yyparse();
    TearDownLexer();

    // The error sink belongs to the caller and the shader to whoever gets the result, so neither
    // pointer may outlive the parse.
    g_ParserCurrentShader = nullptr;
    g_ParserCurrentErrors = nullptr;
    // States left by an aborted parse, then the root.
    g_StateStack.clear();
    if (result != 0)
    {
        delete shader;
        return nullptr;
    }
    return shader;
}

IntShader* ParseShader(const char* text, size_t length, ParserShader** outParsed, ShaderErrors& errors)
{
    InstallShaderRuntime();
    InitVorlex();
    if (outParsed)
        *outParsed = nullptr;
    errors.ClearNonProgramErrors();
    // Text can be parsed with no device present; it is then parsed as for OpenGL ES.
    const int renderer = device ? (int)device->GetRenderer() : (int)kGfxRendererOpenGLES;
    ParserShader* parsed = PreParseShader(text, length, renderer, errors);
    // Owned here unless the caller takes the records.
    std::unique_ptr<ParserShader> owned(outParsed ? nullptr : parsed);
    // The caller receives the records even when building fails below, so a null return does not
    // mean there is nothing to free.
    if (outParsed)
        *outParsed = parsed;
    // A parse can succeed and still have recorded errors, so both are tested.
    if (!parsed || errors.HasErrors())
        return nullptr;
    IntShader* shader = IntShader::CreateFromParsedShader(*parsed, errors);
    if (!shader)
        return nullptr;
    if (shader->GetSubShaderCount() == 0)
    {
        if (!parsed->m_FallbackOff)
            errors.AddShaderError("No subshaders can run on this graphics card", -1, true, false);
        delete shader;
        return nullptr;
    }
    return shader;
}
} // namespace Vorlex
