// A parsed shader ready to draw: alternative implementations (sub-shaders) in order of preference,
// each a list of passes, with the default property values, render queue, fallback and dependencies.
// Once built, the sub-shaders the device cannot run are gone and the fallback's usable sub-shaders
// follow the shader's own; for each render path (0 vertex-lit, 1 vertex-lit with lightmap,
// 2 forward, 3 deferred) the first sub-shader within the LOD limit that serves the path is active.
#pragma once

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Shaders/Pass.h"

#include <string>
#include <utility>
#include <vector>

class ShaderErrors;
struct ParserShader;
struct ParserSubShader;

namespace Vorlex
{
class PropertySheet;

enum RenderPath
{
    kRenderPathVertexLit = 0,
    kRenderPathVertexLitLightmap = 1,
    kRenderPathForward = 2,
    kRenderPathDeferred = 3,
    kRenderPathCount = 4
};

class SubShader
{
public:
    SubShader() = default;
    ~SubShader(); // releases every pass
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    // Null when a UsePass reference finds nothing (or cannot be split); `usedShaders` receives the
    // instance IDs of the shaders it uses.
    static SubShader* CreateFromParsedSubShader(const ParserSubShader& parsed, std::vector<long>& usedShaders,
                                                ShaderErrors& errors);
    // A copy sharing the passes (for fallbacks): same tags, channels and LOD; render paths and flags
    // cleared; pass count = its number of passes.
    static SubShader* CreateFromSubShader(const SubShader& other);

    // Recomputes the render paths and forward flags from the passes' light modes.
    void PostLoad();
    // Drops the passes the device cannot run where that is allowed; false when the sub-shader as a
    // whole cannot run.
    bool IsSubShaderSupported(const PropertySheet* sheet);
    void CollectChannels(ChannelAssigns& out, const PropertySheet* sheet);
    // Inserts at the front with one more reference.
    void InsertDefaultPass(Pass* pass);
    // Appends, with one more reference each, every pass named exactly `name`.
    void FindNamedPasses(const std::string& name, std::vector<Pass*>& passes) const;
    // Appends the pass (taking the caller's reference).
    void AddPass(Pass* pass);

    int GetValidPassCount() const { return m_PassCount; }
    int GetTotalPassCount() const { return (int)m_Passes.size(); }
    Pass* GetPass(int index) const { return m_Passes[index]; }
    ShaderTagMap& GetTags() { return m_Tags; }
    const ShaderTagMap& GetTags() const { return m_Tags; }
    int GetTag(int tagID) const;
    const ChannelAssigns& GetChannels() const { return m_Channels; }
    int GetLOD() const { return m_LOD; }
    void SetLOD(int lod) { m_LOD = lod; }
    int GetRenderPaths() const { return m_RenderPaths; }
    bool GetHasForwardAddPass() const { return m_HasForwardAddPass; }
    bool GetSupportsFullForwardShadows() const { return m_SupportsFullForwardShadows; }
    bool GetShadowPassesOnly() const { return m_ShadowPassesOnly; }

private:
    std::vector<Pass*> m_Passes;
    int m_PassCount = 0;
    ShaderTagMap m_Tags;
    ChannelAssigns m_Channels;
    int m_LOD = 0;
    int m_RenderPaths = 0; // 1 vertex-lit, 2 lightmapped vertex-lit, 4 forward, 8 deferred
    bool m_HasForwardAddPass = false;
    bool m_SupportsFullForwardShadows = false;
    bool m_ShadowPassesOnly = false;
};

class IntShader
{
public:
    IntShader();
    ~IntShader();
    IntShader(const IntShader&) = delete;
    IntShader& operator=(const IntShader&) = delete;

    static IntShader* CreateFromParsedShader(const ParserShader& parsed, ShaderErrors& errors);

    // A new sheet copied from the default properties; the caller owns it.
    PropertySheet* MakeProperties() const;
    // Appends copies of the fallback's sub-shaders (found by name).
    void ResolveFallback();
    // Resolves dependencies, drops unsupported sub-shaders, fills the channel assignments.
    void LinkShader(ShaderErrors& errors);
    // Recomputes the active sub-shader per path, the queue and the ignore-projector flag.
    void PostLoad();
    void SetMaximumShaderLOD(int lod);
    int GetMaximumShaderLOD() const { return m_MaximumLOD; }
    // With `firstSubShaderOnly`, the first sub-shader's value; otherwise the first sub-shader that
    // has the tag. -1 when none.
    int GetTag(int tagID, bool firstSubShaderOnly) const;
    // "Transparent+1" -> 3001 and the like (upper-cased, against the queue names in order).
    static bool ParseQueueAndOffset(const std::string& text, int& queue);

    int GetSubShaderCount() const { return (int)m_SubShaders.size(); }
    SubShader& GetSubShader(int index) const { return *m_SubShaders[index]; }
    // Index into the sub-shaders, or -1.
    int GetActiveSubShaderIndex(RenderPath path) const { return m_ActiveSubShader[path]; }
    int GetRenderQueue() const { return m_RenderQueue; }
    bool GetIgnoreProjector() const { return m_IgnoreProjector; }
    const PropertySheet* GetDefaultProperties() const { return m_DefaultProperties; }
    const std::string& GetFallbackName() const { return m_FallbackName; }
    const std::vector<std::pair<std::string, std::string>>& GetDependencies() const { return m_Dependencies; }
    const std::vector<long>& GetUsedShaders() const { return m_UsedShaders; }
    // Takes the sub-shader.
    void AddSubShader(SubShader* subShader) { m_SubShaders.push_back(subShader); }

private:
    std::vector<SubShader*> m_SubShaders;
    int m_ActiveSubShader[kRenderPathCount] = {-1, -1, -1, -1};
    int m_RenderQueue = 2000;
    int m_MaximumLOD = -1; // -1: the global maximum applies
    bool m_IgnoreProjector = false;
    PropertySheet* m_DefaultProperties = nullptr;
    std::string m_FallbackName;
    std::vector<std::pair<std::string, std::string>> m_Dependencies;
    std::vector<long> m_UsedShaders;
};

// Looks a shader up by name through the shader name map, keeping the name of the shader being
// built for messages.
struct FoundShader;
FoundShader FindVorlexShader(const std::string& name);
} // namespace Vorlex
