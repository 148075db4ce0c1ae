/*
 * Turns the parsed render state of one pass into values the device can use, and applies them when
 * the pass is drawn. Conversion happens once: blend, depth and raster settings are fixed into
 * device objects, while numbers and colours stay literals or property references. ApplyShaderState
 * evaluates those references against the given sheet, so a changed property needs no new
 * conversion. Programs are attached separately through SetProgram, and together with the blend
 * factors they decide whether the pass is supported.
 */
#include "Runtime/Shaders/ShaderState.h"

#include "External/vorlex/ParserRecords.h"
#include "External/vorlex/VorlexRuntime.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Shaders/GpuProgram.h"
#include "Runtime/Shaders/PropertySheet.h"

namespace Vorlex
{
namespace
{
// A whole-vector name wins, and the components then keep their defaults. Otherwise each component
// is converted alone, so a colour such as (property, 0, 0, 1) can mix a reference with literals.
VectorVal ConvertParserVecVal(const ParserVectorValue& parsed)
{
    VectorVal result;
    if (parsed.m_Name != -1)
    {
        result.name = FastPropertyName(parsed.m_Name);
        return result;
    }
    result.Set(ConvertParserFloatVal(parsed.m_X.m_Name, parsed.m_X.m_Value),
               ConvertParserFloatVal(parsed.m_Y.m_Name, parsed.m_Y.m_Value),
               ConvertParserFloatVal(parsed.m_Z.m_Name, parsed.m_Z.m_Value),
               ConvertParserFloatVal(parsed.m_W.m_Name, parsed.m_W.m_Value));
    return result;
}

FloatVal Convert(const ParserFloatValue& parsed)
{
    return ConvertParserFloatVal(parsed.m_Name, parsed.m_Value);
}

// Relies on the constant-colour factors being consecutive in the enum.
bool IsConstantBlendFactor(int factor)
{
    return factor >= kBlendConstantColor && factor <= kBlendOneMinusConstantAlpha;
}
} // namespace

// A name of -1 means a literal. With any other index the parsed number is dropped and only the
// property counts.
FloatVal ConvertParserFloatVal(int name, float value)
{
    FloatVal result;
    if (name == -1)
        result.SetVal(value);
    else
        result.SetVar(FastPropertyName(name));
    return result;
}

ShaderState::ShaderState()
{
    const float opaqueBlack[4] = {0, 0, 0, 1};
    VectorVal* colours[5] = {&m_Color, &m_Diffuse, &m_Ambient, &m_Specular, &m_Emission};
    for (VectorVal* colour : colours)
        colour->Set(opaqueBlack[0], opaqueBlack[1], opaqueBlack[2], opaqueBlack[3]);
    m_FogStart.SetVal(0.0f);
    m_FogEnd.SetVal(1.0f);
    m_FogDensity.SetVal(1.0f);
}

ShaderState::~ShaderState()
{
    for (Program* program : m_Programs)
        if (program)
            program->Release();
}

void ShaderState::FromParsedShaderState(const ParserShaderState& parsed)
{
    m_AlphaTestReference = Convert(parsed.m_AlphaTestReference);
    m_Shininess = Convert(parsed.m_Shininess);
    m_Lighting = parsed.m_Lighting;
    m_AlphaToMask = parsed.m_AlphaToMask;
    m_Color = ConvertParserVecVal(parsed.m_Color);
    m_Diffuse = ConvertParserVecVal(parsed.m_Diffuse);
    m_Ambient = ConvertParserVecVal(parsed.m_Ambient);
    m_Specular = ConvertParserVecVal(parsed.m_Specular);
    m_Emission = ConvertParserVecVal(parsed.m_Emission);
    m_SeparateSpecular = parsed.m_SeparateSpecular;
    m_FogStart = Convert(parsed.m_FogStart);
    m_FogEnd = Convert(parsed.m_FogEnd);
    m_FogDensity = Convert(parsed.m_FogDensity);
    m_FogColor = ConvertParserVecVal(parsed.m_FogColor);
    m_FogMode = parsed.m_FogMode;
    m_ColorMaterial = (ColorMaterialMode)parsed.m_ColorMaterial;

    GfxBlendState blend;
    blend.srcBlend = parsed.m_BlendSource;
    blend.dstBlend = parsed.m_BlendDestination;
    blend.srcBlendAlpha = parsed.m_AlphaBlendSource;
    blend.dstBlendAlpha = parsed.m_AlphaBlendDestination;
    blend.renderTargetWriteMask = parsed.m_ColorMask;
    // Only the comparison goes into the state object; the reference value may be a property, so it
    // is passed when the state is applied.
    blend.alphaTest = parsed.m_AlphaTestCompare;
    blend.alphaToMask = parsed.m_AlphaToMask;
    GfxDepthState depth;
    depth.depthWrite = parsed.m_DepthWrite;
    depth.depthFunc = parsed.m_DepthCompare;
    GfxRasterState raster;
    raster.cullMode = parsed.m_Cull;
    // The cast drops the fraction: units of 1.7 become 1, and -1.7 become -1.
    raster.depthBias = (int)parsed.m_OffsetUnits;
    raster.slopeScaledDepthBias = parsed.m_OffsetFactor;
    if (device)
    {
        m_BlendState = device->CreateBlendState(blend);
        m_DepthState = device->CreateDepthState(depth);
        m_RasterState = device->CreateRasterState(raster);
    }
}

void ShaderState::ApplyShaderState(const PropertySheet* sheet) const
{
    if (!device)
        return;
    // With -1 the pass follows the scene, so a change of the global mode shows at the next apply
    // without rebuilding the shader.
    const int fogMode = m_FogMode == -1 ? g_GlobalFogMode : m_FogMode;
    if (fogMode != kFogDisabled)
    {
        GfxFogParams fog;
        fog.mode = fogMode;
        const Vector4f colour = m_FogColor.Get(sheet);
        fog.color[0] = colour.x;
        fog.color[1] = colour.y;
        fog.color[2] = colour.z;
        fog.color[3] = colour.w;
        fog.start = m_FogStart.ToFloat(sheet);
        fog.end = m_FogEnd.ToFloat(sheet);
        fog.density = m_FogDensity.ToFloat(sheet);
        device->EnableFog(fog);
    }
    else
        device->DisableFog();

    device->SetFFLighting(m_Lighting, m_SeparateSpecular, m_ColorMaterial);
    if (m_Lighting || m_Programs[kShaderVertex])
    {
        const Vector4f ambient = m_Ambient.Get(sheet);
        const Vector4f diffuse = m_Diffuse.Get(sheet);
        const Vector4f specular = m_Specular.Get(sheet);
        const Vector4f emission = m_Emission.Get(sheet);
        device->SetMaterial(&ambient.x, &diffuse.x, &specular.x, &emission.x, m_Shininess.ToFloat(sheet));
    }
    const Vector4f colour = m_Color.Get(sheet);
    device->SetColor(&colour.x);
    device->SetBlendState(m_BlendState, m_AlphaTestReference.ToFloat(sheet));
    device->SetDepthState(m_DepthState);
    device->SetRasterState(m_RasterState);
}

bool ShaderState::IsShaderStateSupported() const
{
    if (m_HasUnsupportedProgram)
        return false;
    // Without a device at build time there is no blend state to judge, so the pass counts as
    // supported.
    if (!m_BlendState)
        return true;
    const GfxBlendState& blend = m_BlendState->sourceState;
    const int s = blend.srcBlend;
    const int d = blend.dstBlend;
    if ((IsConstantBlendFactor(s) || IsConstantBlendFactor(d)) && !gGraphicsCaps.hasBlendConstantColor)
        return false;
    // The capability is needed only when a factor multiplies its own side: source colour on the
    // source, or destination colour on the destination. Blend DstColor Zero passes without it,
    // while Blend SrcColor Zero does not.
    const bool needsColourFactors = s == kBlendSrcColor || s == kBlendOneMinusSrcColor ||
                                    d == kBlendDstColor || d == kBlendOneMinusDstColor;
    if (needsColourFactors && !gGraphicsCaps.hasBlendSrcDstColor)
        return false;
    if (gGraphicsCaps.hasSeparateAlphaBlend)
        return true;
    // With one pair of factors for all channels, alpha must use the same pair as colour: One Zero
    // with alpha One Zero passes, One Zero with alpha One One does not.
    return blend.srcBlendAlpha == s && blend.dstBlendAlpha == d;
}

// An unsupported program leaves the slot as it was and sets a flag that is not cleared here, so
// the pass stays unsupported even if a supported program is set later.
void ShaderState::SetProgram(ShaderType type, Program* program, ChannelAssigns& channels)
{
    if (!program || type <= kShaderNone || type >= kShaderTypeCount)
        return;
    if (program->IsSupported())
    {
        // Retained before the old one is released, so that setting the program already in the slot
        // cannot drop its last reference.
        program->Retain();
        if (m_Programs[type])
            m_Programs[type]->Release();
        m_Programs[type] = program;
        program->CollectChannelsAndShadows(channels);
    }
    else
        m_HasUnsupportedProgram = true;
}

bool ShaderState::GetSupportsFullForwardShadows() const
{
    for (Program* program : m_Programs)
        if (program && program->GetSupportsShadows())
            return true;
    return false;
}
} // namespace Vorlex
