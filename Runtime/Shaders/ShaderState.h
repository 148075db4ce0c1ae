// The fixed-function render state of one pass: fog, lighting and material, colour, and the shared
// device state objects for blending, depth and rasterisation (made once when the pass is built).
// Values may name material properties; applying the state evaluates them against a sheet.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ShaderValues.h"

struct ParserShaderState;

namespace Vorlex
{
class ChannelAssigns;
class PropertySheet;
class Program;

enum ShaderType
{
    kShaderNone = 0,
    kShaderVertex = 1,
    kShaderFragment = 2,
    kShaderTypeCount = 3
};

class ShaderState
{
public:
    ShaderState();
    ~ShaderState(); // releases the programs
    ShaderState(const ShaderState&) = delete;
    ShaderState& operator=(const ShaderState&) = delete;

    // Copies the parsed values and asks the device (`device`) for the three state objects; without a
    // device the state objects stay null.
    void FromParsedShaderState(const ParserShaderState& parsed);

    // Fog, lighting, material (when lit or with a vertex program), colour, then blend, depth and
    // raster state.
    void ApplyShaderState(const PropertySheet* sheet) const;
    // False with an unsupported program or blend factors this device lacks.
    bool IsShaderStateSupported() const;
    // A supported program is kept (one more reference) and adds its channels; otherwise the state
    // is marked as having an unsupported program. Null does nothing.
    void SetProgram(ShaderType type, Program* program, ChannelAssigns& channels);
    bool GetSupportsFullForwardShadows() const;
    Program* GetProgram(ShaderType type) const { return m_Programs[type]; }
    bool HasUnsupportedProgram() const { return m_HasUnsupportedProgram; }

    const DeviceBlendState* m_BlendState = nullptr;
    const DeviceDepthState* m_DepthState = nullptr;
    const DeviceRasterState* m_RasterState = nullptr;
    FloatVal m_AlphaTestReference;
    FloatVal m_Shininess;
    bool m_Lighting = false;
    bool m_AlphaToMask = false;
    VectorVal m_Color;
    VectorVal m_Diffuse;
    VectorVal m_Ambient;
    VectorVal m_Specular;
    VectorVal m_Emission;
    bool m_SeparateSpecular = false;
    FloatVal m_FogStart;
    FloatVal m_FogEnd;
    FloatVal m_FogDensity;
    VectorVal m_FogColor;
    int m_FogMode = 0; // -1 global, 0 off, 1 linear, 2 exp, 3 exp2
    ColorMaterialMode m_ColorMaterial = kColorMatDisabled;

private:
    Program* m_Programs[kShaderTypeCount] = {nullptr, nullptr, nullptr};
    bool m_HasUnsupportedProgram = false;
};

FloatVal ConvertParserFloatVal(int name, float value);
} // namespace Vorlex
