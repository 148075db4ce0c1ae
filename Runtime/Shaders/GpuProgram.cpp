/*
 * Turns parsed program blocks into Program objects made of SubPrograms, and gathers the parameters
 * and vertex channels they use. Program::CreateFromParsedProgram tries to build one SubProgram per
 * parsed entry: the text passes CheckGpuProgramUsable, then CreateGpuProgram, and AddSubProgram
 * decides whether the result is kept. Because GpuProgram::IsSupported returns false, nothing is
 * kept and a Program does not report support. The string cache is shared by all shaders and has no
 * lock; it also decides whether a bad text is reported again.
 */
#include "Runtime/Shaders/GpuProgram.h"

#include "External/vorlex/ParserRecords.h"
#include "External/vorlex/ShaderErrors.h"
#include "External/vorlex/ShaderKeywords.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <map>

namespace
{
// Every program string seen, with the program made from it (always null here).
std::map<std::string, GpuProgram*> s_Cache;

// Compared from the first character, which is why the "3.0-" forms need entries of their own.
// Whatever follows the marker is ignored.
const char* const kKnownProgramPrefixes[] = {
    "!!ARBvp1.0", "3.0-!!ARBvp1.0", "!!ARBfp1.0", "3.0-!!ARBfp1.0", "!!GLSL",     "!!GLES",
    "!!ATIfs1.0", "vs_1_1",         "vs_2_0",     "vs_3_0",         "ps_2_0",     "ps_3_0",
    "vs_dx11",    "ps_dx11",        "vs_360",     "ps_360",         "sce_vp_rsx", "sce_fp_rsx"};

bool HasPrefix(const char* text, const char* prefix)
{
    // Bounded by the prefix length. A shorter text differs at its terminator, so "vs_2" does not
    // match "vs_2_0".
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool IsKnownProgram(const char* text)
{
    for (const char* prefix : kKnownProgramPrefixes)
        if (HasPrefix(text, prefix))
            return true;
    return false;
}
} // namespace

void GpuProgram::Release()
{
    if (--m_RefCount > 0)
        return;
    // The entry goes only if it maps to this object; a null entry for the same string stays as the
    // record that it was seen. This must precede the delete, since m_Source is the key.
    std::map<std::string, GpuProgram*>::iterator found = s_Cache.find(m_Source);
    if (found != s_Cache.end() && found->second == this)
        s_Cache.erase(found);
    delete this;
}

GpuProgram* CreateGpuProgram(const std::string& source, ShaderErrors& errors)
{
    // One insert does both the lookup and the registration. For a string already present it leaves
    // the stored value alone and returns second == false, so the messages below are skipped, even
    // when a different ShaderErrors is passed.
    const std::pair<std::map<std::string, GpuProgram*>::iterator, bool> inserted =
        s_Cache.insert(std::make_pair(source, (GpuProgram*)nullptr));
    if (!inserted.second)
    {
        GpuProgram* program = inserted.first->second;
        if (program)
            program->Retain();
        return program;
    }
    const char* text = source.c_str();
    if (IsKnownProgram(text))
        return nullptr;
    // Only texts of no known kind get this far. substr stops at the end of the string, so a text
    // under 10 characters is shown whole.
    if (source == "!!error")
        printf_console("Shader had programs with errors, disabling subshader\n");
    else if (source.empty())
        errors.AddShaderError("Empty program string", -1, false, false);
    else
        errors.AddShaderError("Unrecognized program string: " + source.substr(0, 10) + " ...", -1, false,
                              false);
    return nullptr;
}

bool CheckGpuProgramUsable(const char* source)
{
    if (!source)
        return true;
    // Has to come before the general test: this prefix is also in the known list, which would
    // refuse the text without printing the notice.
    if (HasPrefix(source, "!!ATIfs1.0"))
    {
        printf_console("@TODO: found ATIfs1.0 shader; those are not supported anymore\n");
        return false;
    }
    // Empty, "!!error" and unknown texts count as usable here, so that CreateGpuProgram can report
    // them and AddSubProgram can mark the program unsupported.
    return !IsKnownProgram(source);
}

void GpuProgramParameters::AddVectorParam(int index, int dim, const char* name)
{
    const size_t length = std::strlen(name);
    // "_MainTex_ST" with dim 4 has length 11, so the first 8 characters, "_MainTex", name the
    // texture. Requiring more than 3 characters keeps a vector called just "_ST" from producing an
    // empty texture name.
    if (dim == 4 && length > 3 && std::strcmp(name + length - 3, "_ST") == 0)
    {
        const std::string texture(name, length - 3);
        m_ScaleOffsetParams.push_back({index, Vorlex::FastPropertyName(texture.c_str())});
    }
    // The vector is listed in either case; the scale-offset entry is an addition with the same
    // index. The size grows by 16 whatever dim is, so a 2-component and a 4-component vector add
    // 32 together.
    m_VectorParams.push_back({index, Vorlex::FastPropertyName(name), dim});
    m_ValuesSize += 16;
}

void GpuProgramParameters::AddMatrixParam(int index, const char* name, int rows, int cols)
{
    // A matrix taken by the built-in table is neither listed nor counted in m_ValuesSize.
    if (m_BuiltinParams.CheckMatrixParam(name, index, rows, cols))
        return;
    m_MatrixParams.push_back({index, Vorlex::FastPropertyName(name), rows, cols});
    m_ValuesSize += 64;
}

void GpuProgramParameters::AddTextureParam(int index, const char* name, TextureDimension dim)
{
    m_TextureParams.push_back({index, Vorlex::FastPropertyName(name), dim});
    m_ValuesSize += 96;
}

namespace Vorlex
{
namespace
{
void AddGpuProgramParameters(GpuProgramParameters& params, const std::vector<ParserMatrixParam>& matrices,
                             const std::vector<ParserVectorParam>& vectors)
{
    for (const ParserVectorParam& vector : vectors)
        params.AddVectorParam(vector.m_Index, vector.m_Dimension, vector.m_Name.c_str());
    // The parsed record supplies only the row count; the column count is fixed at 4.
    for (const ParserMatrixParam& matrix : matrices)
        params.AddMatrixParam(matrix.m_Index, matrix.m_Name.c_str(), matrix.m_RowCount, 4);
}
} // namespace

SubProgram::SubProgram(const std::string& source, ShaderErrors& errors)
    : m_GpuProgram(CreateGpuProgram(source, errors))
{
}

SubProgram::~SubProgram()
{
    // The pointer is null whenever CreateGpuProgram made nothing. Otherwise this gives back the
    // one reference the constructor obtained.
    if (m_GpuProgram)
        m_GpuProgram->Release();
}

SubProgram* SubProgram::CreateFromParsedSubProgram(const ParserSubProgram& parsed, ShaderErrors& errors)
{
    // Refused before anything is allocated. The caller passes the null on to AddSubProgram, which
    // ignores it.
    if (!CheckGpuProgramUsable(parsed.m_ProgramText.c_str()))
        return nullptr;
    SubProgram* sub = new SubProgram(parsed.m_ProgramText, errors);
    if (sub->m_Channels.IsEmpty())
        sub->m_Channels.SetEntries(parsed.m_BindChannels.m_Channels, parsed.m_BindChannels.m_TargetMap,
                                   parsed.m_BindChannels.m_SourceMap);
    AddGpuProgramParameters(sub->m_Params, parsed.m_MatrixParams, parsed.m_VectorParams);
    // Parameters of the first constant buffer join the same lists, after the ones declared outside
    // a buffer.
    if (!parsed.m_ConstantBuffers.empty())
        AddGpuProgramParameters(sub->m_Params, parsed.m_ConstantBuffers[0].m_MatrixParams,
                                parsed.m_ConstantBuffers[0].m_VectorParams);
    for (const ParserTextureParam& texture : parsed.m_TextureParams)
        sub->m_Params.AddTextureParam(texture.m_Index, texture.m_Name.c_str(),
                                      (TextureDimension)texture.m_Dimension);
    // No program texture may be sampled on this device (its limit is 0).
    if (sub->m_GpuProgram && !sub->m_Params.GetTextureParams().empty())
        sub->m_GpuProgram->SetExceedsTextureLimit(true);
    return sub;
}

void SubProgram::CollectChannels(ChannelAssigns& channels)
{
    if (m_GpuProgram)
    {
        channels.MergeWith(m_GpuProgram->GetChannels());
        // The program's channels are also merged into m_Channels, so GetChannels includes them
        // after this call.
        m_Channels.MergeWith(m_GpuProgram->GetChannels());
    }
    channels.MergeWith(m_Channels);
}

void SubProgram::CollectFragmentChannels(ChannelAssigns& channels, const PropertySheet* properties) const
{
    const std::vector<GpuProgramParameters::TextureParam>& textures = m_Params.GetTextureParams();
    for (size_t n = 0; n < textures.size(); ++n)
    {
        // Both start at -1 in case the lookup leaves them alone; a texGen of -1 then takes the
        // texture coordinate branch below.
        int dimension = -1;
        int texGen = -1;
        shaderprops::GetTexEnvInfo(properties, textures[n].name, dimension, texGen);
        // Reflection-style generation needs normals, and object generation binds nothing here.
        // Otherwise the texture's position in the list picks the source: the third texture (n = 2)
        // binds kVertexCompTexCoord0 + 2.
        if (texGen == kTexGenSphereMap || texGen == kTexGenCubeReflect || texGen == kTexGenCubeNormal)
            channels.Bind(kShaderChannelNormal, kVertexCompNormal);
        else if (texGen != kTexGenObject)
            channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0 + (int)n);
    }
}

Program::Program(int capacity)
{
    // reserve takes an unsigned size, so a negative capacity would become a huge request; it is
    // clamped to 0.
    m_SubPrograms.reserve(capacity > 0 ? capacity : 0);
    m_Keywords.reserve(capacity > 0 ? capacity : 0);
}

Program::~Program()
{
    // The destructor is private, so a Program ends through Release, and its kept sub-programs go
    // with it.
    for (SubProgram* sub : m_SubPrograms)
        delete sub;
}

void Program::Release()
{
    if (--m_RefCount == 0)
        delete this;
}

Program* Program::CreateFromParsedProgram(const ParserProgram& parsed, ShaderErrors& errors)
{
    Program* program = new Program((int)parsed.m_SubPrograms.size());
    // The result is non-null even if every sub-program was refused; IsSupported is then false
    // because m_HasSubPrograms was not set.
    for (const std::unique_ptr<ParserSubProgram>& sub : parsed.m_SubPrograms)
        program->AddSubProgram(SubProgram::CreateFromParsedSubProgram(*sub, errors), sub->m_KeywordMask);
    return program;
}

void Program::AddSubProgram(SubProgram* subProgram, uint32_t keywords)
{
    if (!subProgram)
        return;
    // Set before the support test, so it means that a sub-program arrived, not that one was kept.
    m_HasSubPrograms = true;
    GpuProgram* gpu = subProgram->GetGpuProgram();
    if (gpu && gpu->IsSupported() && gGraphicsCaps.hasVertexPrograms)
    {
        // The two vectors are parallel: m_Keywords[i] belongs to m_SubPrograms[i], so they must
        // grow together.
        m_SubPrograms.push_back(subProgram);
        m_Keywords.push_back(keywords);
        return;
    }
    // Nothing here clears this flag, so a single unsupported variant makes the whole Program
    // unsupported. The sub-program is owned by this call and must be destroyed.
    m_HasUnsupportedSubProgram = true;
    delete subProgram;
}

bool Program::ComputeSupportsShadows()
{
    static const int s_Depth = keywords::Create("SHADOWS_DEPTH");
    static const int s_Cube = keywords::Create("SHADOWS_CUBE");
    static const int s_Screen = keywords::Create("SHADOWS_SCREEN");
    // Each keyword number is a bit position and must lie in 0 to 31. Numbers 3, 4 and 5 would give
    // the mask 0x38.
    const uint32_t mask = (1u << s_Depth) | (1u << s_Cube) | (1u << s_Screen);
    m_SupportsShadows = false;
    for (uint32_t keywordSet : m_Keywords)
        if (keywordSet & mask)
            m_SupportsShadows = true;
    return m_SupportsShadows;
}

void Program::CollectChannelsAndShadows(ChannelAssigns& channels)
{
    // Shadow support is derived from the kept keyword sets, so this has to run after the last
    // AddSubProgram.
    ComputeSupportsShadows();
    for (SubProgram* sub : m_SubPrograms)
        sub->CollectChannels(channels);
}

void Program::CollectFragmentChannels(ChannelAssigns& channels, const PropertySheet* properties) const
{
    for (const SubProgram* sub : m_SubPrograms)
        sub->CollectFragmentChannels(channels, properties);
}
} // namespace Vorlex
