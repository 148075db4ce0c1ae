/*
 * Records which mesh channel feeds each vertex input and keeps three summaries of that table: a
 * bit mask of bound inputs, a bit mask of channels used, and a flag for the directly wired case.
 * Bind updates all of them step by step, while Unbind and SetEntries recompute the flag from the
 * table.
 */
#include "Runtime/GfxDevice/ChannelAssigns.h"

#include "Runtime/Utilities/StringUtilities.h"

namespace Vorlex
{
namespace
{
// The order must follow the ShaderChannel values, because GetShaderChannelFromName casts the
// position to the enum. Names are upper case to match its upper-cased input.
const char* const kShaderChannelName[kShaderChannelCount] = {"VERTEX",   "NORMAL",    "COLOR",
                                                             "TEXCOORD", "TEXCOORD1", "TANGENT"};
}

ChannelAssigns::ChannelAssigns() : m_TargetMap(0), m_SourceMap(0), m_DirectlyWired(true)
{
    for (int& channel : m_Channels)
        channel = kShaderChannelNone;
}

// Binding tangent to input 7 sets target bit 7 and keeps the flag; binding it to 5 clears the
// flag, which then stays false until a recalculation.
void ChannelAssigns::Bind(ShaderChannel source, int target)
{
    if (target < 0 || target >= kVertexCompCount)
        return;
    m_Channels[target] = source;
    m_TargetMap |= 1u << target;
    // Channels come from parsed shaders and files: compare them as numbers, not as the enum.
    const int sourceIndex = static_cast<int>(source);
    // Shifting by a negative count or by 32 and more is undefined, so such codes leave the source
    // map alone.
    if (sourceIndex >= 0 && sourceIndex < 32)
        m_SourceMap |= 1u << sourceIndex;
    if (m_DirectlyWired)
        m_DirectlyWired = IsChannelDirectlyWired(source, target);
}

void ChannelAssigns::Unbind(int target)
{
    if (target < 0 || target >= kVertexCompCount)
        return;
    m_TargetMap &= ~(1u << target);
    m_Channels[target] = kShaderChannelNone;
    RecalculateIsDirectlyWired();
}

// Where both sides bind an input, the entry of other wins; inputs it leaves unbound keep theirs.
void ChannelAssigns::MergeWith(const ChannelAssigns& other)
{
    for (int target = 0; target < kVertexCompCount; ++target)
        if (other.m_Channels[target] != kShaderChannelNone)
            Bind((ShaderChannel)other.m_Channels[target], target);
}

void ChannelAssigns::RecalculateIsDirectlyWired()
{
    m_DirectlyWired = true;
    for (int target = 0; target < kVertexCompCount && m_DirectlyWired; ++target)
        if (m_Channels[target] != kShaderChannelNone)
            m_DirectlyWired = IsChannelDirectlyWired((ShaderChannel)m_Channels[target], target);
}

// The maps are not checked against the entries, so the caller must pass matching ones.
void ChannelAssigns::SetEntries(const int (&channels)[kVertexCompCount], uint32_t targetMap,
                                uint32_t sourceMap)
{
    for (int target = 0; target < kVertexCompCount; ++target)
        m_Channels[target] = channels[target];
    m_TargetMap = targetMap;
    m_SourceMap = sourceMap;
    RecalculateIsDirectlyWired();
}

bool ChannelAssigns::IsChannelDirectlyWired(ShaderChannel source, int target)
{
    switch (source)
    {
    case kShaderChannelVertex:
        return target == kVertexCompVertex;
    case kShaderChannelNormal:
        return target == kVertexCompNormal;
    case kShaderChannelColor:
        return target == kVertexCompColor;
    case kShaderChannelTexCoord0:
        return target == kVertexCompTexCoord0;
    case kShaderChannelTexCoord1:
        return target == kVertexCompTexCoord0 + 1;
    case kShaderChannelTangent:
        return target == kVertexCompTexCoord0 + 2;
    default:
        return false;
    }
}

ShaderChannel ChannelAssigns::GetShaderChannelFromName(const std::string& name)
{
    const std::string upper = ToUpper(name);
    for (int i = 0; i < kShaderChannelCount; ++i)
        if (upper == kShaderChannelName[i])
            return (ShaderChannel)i;
    return kShaderChannelNone;
}
} // namespace Vorlex
