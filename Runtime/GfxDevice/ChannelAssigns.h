// The binding of mesh channels (ShaderChannel: vertex, normal, colour, texture coordinates 0/1,
// tangent) to vertex inputs ("vertex components": 1 vertex, 2 colour, 3 normal, 4 the generic
// texture coordinate, 5-12 texture coordinates 0-7, 13-28 attributes 0-15) that every draw receives.
// "Directly wired" means every bound input takes the channel the fixed-function pipeline reads
// there anyway, so drawing needs no remapping.
#pragma once

#include "Runtime/GfxDevice/VertexData.h"

#include <cstdint>
#include <string>

namespace Vorlex
{
enum VertexComponent
{
    kVertexCompNone = 0,
    kVertexCompVertex = 1,
    kVertexCompColor = 2,
    kVertexCompNormal = 3,
    kVertexCompTexCoord = 4,
    kVertexCompTexCoord0 = 5, // up to kVertexCompTexCoord0 + 7
    kVertexCompAttrib0 = 13,  // up to kVertexCompAttrib0 + 15
    kVertexCompCount = 29
};

class ChannelAssigns
{
public:
    ChannelAssigns();

    // Entry := channel; sets the component's target bit and (for codes below 32) the channel's
    // source bit. Components outside 0-28 are ignored.
    void Bind(ShaderChannel source, int target);
    // Clears the entry and its target bit (the source map is kept), then recalculates the flag.
    void Unbind(int target);
    // Binds every bound entry of `other`, in component order.
    void MergeWith(const ChannelAssigns& other);
    void RecalculateIsDirectlyWired();
    // Takes every entry and both maps as given (a binding the shader parser made), then recalculates
    // the flag.
    void SetEntries(const int (&channels)[kVertexCompCount], uint32_t targetMap, uint32_t sourceMap);

    ShaderChannel GetSourceForTarget(int target) const
    {
        return target >= 0 && target < kVertexCompCount ? (ShaderChannel)m_Channels[target]
                                                        : kShaderChannelNone;
    }
    uint32_t GetTargetMap() const { return m_TargetMap; }
    uint32_t GetSourceMap() const { return m_SourceMap; }
    bool IsDirectlyWired() const { return m_DirectlyWired; }
    bool IsEmpty() const { return m_TargetMap == 0; }

    // Vertex -> 1, normal -> 3, colour -> 2, texture coordinate 0 -> 5, 1 -> 6, tangent -> 7.
    static bool IsChannelDirectlyWired(ShaderChannel source, int target);
    // Ignoring letter case: "VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TANGENT"; or -1.
    static ShaderChannel GetShaderChannelFromName(const std::string& name);

private:
    int m_Channels[kVertexCompCount];
    uint32_t m_TargetMap;
    uint32_t m_SourceMap;
    bool m_DirectlyWired;
};
} // namespace Vorlex
