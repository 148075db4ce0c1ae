// GPU programs: the compiled program strings a shader may carry. This device is fixed-function
// only: every program string is recognised and classified, none becomes a GPU program, so a pass
// with a program block is unsupported and shaders fall back to fixed-function sub-shaders.
//
// Each distinct program string is classified (and reported) at most once per run: the cache keeps
// every string seen.
#pragma once

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <cstdint>
#include <string>
#include <vector>

class ShaderErrors;
struct ParserProgram;
struct ParserSubProgram;
struct ParserVectorParam;
struct ParserMatrixParam;

namespace Vorlex
{
class PropertySheet;
}

// Reference-counted; never supported on this device (none is ever created).
class GpuProgram
{
public:
    bool IsSupported() const { return false; }
    void Retain() { ++m_RefCount; }
    // At zero the program leaves the cache and is destroyed.
    void Release();
    const Vorlex::ChannelAssigns& GetChannels() const { return m_Channels; }
    void SetExceedsTextureLimit(bool value) { m_ExceedsTextureLimit = value; }

private:
    friend GpuProgram* CreateGpuProgram(const std::string&, ShaderErrors&);
    explicit GpuProgram(const std::string& source) : m_Source(source) {}
    int m_RefCount = 1;
    std::string m_Source;
    Vorlex::ChannelAssigns m_Channels;
    bool m_ExceedsTextureLimit = false;
};

// Classifies a string the first time it is seen: known program kinds create nothing; "!!error"
// prints "Shader had programs with errors, disabling subshader"; an empty string adds the shader
// error "Empty program string" and an unknown one "Unrecognized program string: <first 10 chars>
// ...". Null on this device.
GpuProgram* CreateGpuProgram(const std::string& source, ShaderErrors& errors);
// False for the known program kinds (printing the ATIfs notice for "!!ATIfs1.0"), true otherwise.
bool CheckGpuProgramUsable(const char* source);

class GpuProgramParameters
{
public:
    struct VectorParam
    {
        int index;
        Vorlex::FastPropertyName name;
        int dim;
    };
    struct MatrixParam
    {
        int index;
        Vorlex::FastPropertyName name;
        int rows, cols;
    };
    struct TextureParam
    {
        int index;
        Vorlex::FastPropertyName name;
        TextureDimension dim;
    };
    struct ScaleOffsetParam
    {
        int index;
        Vorlex::FastPropertyName name;
    };

    // A 4-component vector named "<texture>_ST" also records the texture's scale-offset.
    void AddVectorParam(int index, int dim, const char* name);
    // Program-state matrices go to their built-in slot instead of the list.
    void AddMatrixParam(int index, const char* name, int rows, int cols);
    void AddTextureParam(int index, const char* name, TextureDimension dim);

    const std::vector<VectorParam>& GetVectorParams() const { return m_VectorParams; }
    const std::vector<MatrixParam>& GetMatrixParams() const { return m_MatrixParams; }
    const std::vector<TextureParam>& GetTextureParams() const { return m_TextureParams; }
    const std::vector<ScaleOffsetParam>& GetScaleOffsetParams() const { return m_ScaleOffsetParams; }
    const BuiltinShaderParamIndices& GetBuiltinParams() const { return m_BuiltinParams; }
    int GetValuesSize() const { return m_ValuesSize; }

private:
    std::vector<VectorParam> m_VectorParams;
    std::vector<MatrixParam> m_MatrixParams;
    std::vector<TextureParam> m_TextureParams;
    std::vector<ScaleOffsetParam> m_ScaleOffsetParams;
    BuiltinShaderParamIndices m_BuiltinParams;
    int m_ValuesSize = 0;
};

namespace Vorlex
{
class SubProgram
{
public:
    SubProgram(const std::string& source, ShaderErrors& errors);
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    // Null when CheckGpuProgramUsable refuses the text.
    static SubProgram* CreateFromParsedSubProgram(const ParserSubProgram& parsed, ShaderErrors& errors);

    void CollectChannels(ChannelAssigns& channels);
    void CollectFragmentChannels(ChannelAssigns& channels, const PropertySheet* properties) const;

    GpuProgram* GetGpuProgram() const { return m_GpuProgram; }
    GpuProgramParameters& GetParams() { return m_Params; }
    ChannelAssigns& GetChannels() { return m_Channels; }

private:
    GpuProgramParameters m_Params;
    ChannelAssigns m_Channels;
    GpuProgram* m_GpuProgram;
};

class Program
{
public:
    explicit Program(int capacity);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    static Program* CreateFromParsedProgram(const ParserProgram& parsed, ShaderErrors& errors);

    void Retain() { ++m_RefCount; }
    // At zero the program and its kept sub-programs are destroyed.
    void Release();
    // Takes the sub-program; kept only when it has a supported GPU program, destroyed otherwise.
    void AddSubProgram(SubProgram* subProgram, uint32_t keywords);
    // Has sub-programs and no unsupported one.
    bool IsSupported() const { return m_HasSubPrograms && !m_HasUnsupportedSubProgram; }
    bool ComputeSupportsShadows();
    bool GetSupportsShadows() const { return m_SupportsShadows; }
    void CollectChannelsAndShadows(ChannelAssigns& channels);
    void CollectFragmentChannels(ChannelAssigns& channels, const PropertySheet* properties) const;
    int GetSubProgramCount() const { return (int)m_SubPrograms.size(); }

private:
    ~Program();

    int m_RefCount = 1;
    std::vector<SubProgram*> m_SubPrograms;
    std::vector<uint32_t> m_Keywords;
    bool m_HasSubPrograms = false;
    bool m_HasUnsupportedSubProgram = false;
    bool m_SupportsShadows = false;
};
} // namespace Vorlex
