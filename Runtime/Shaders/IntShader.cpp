/*
 * Builds a drawable shader from its parsed form and chooses which sub-shader serves each render
 * path. CreateFromParsedShader fills the default properties, builds the sub-shaders, appends
 * copies of the fallback's, then links, which discards those that cannot run. PostLoad is a
 * separate later step that derives the active indices and the queue from what is left. Passes are
 * reference-counted and may be shared between sub-shaders and shaders, while sub-shaders are owned
 * by one shader. Lookups of other shaders go through FindVorlexShader, which preserves the global
 * name used in messages.
 */
#include "Runtime/Shaders/IntShader.h"

#include "External/vorlex/ParserRecords.h"
#include "External/vorlex/ShaderErrors.h"
#include "External/vorlex/ShaderParser.h"
#include "External/vorlex/ShaderTags.h"
#include "External/vorlex/VorlexRuntime.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderRuntimeHooks.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace Vorlex
{
namespace
{
const char* const kSourceFile = "Runtime/Shaders/IntShader";

struct QueueName
{
    const char* name;
    int queue;
};
// Names are upper-case because ParseQueueAndOffset upper-cases its input first. None is a prefix
// of another, so a text can match at most one entry.
const QueueName kQueues[] = {
    {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};

// A UsePass reference: the passes named after the last '/' in the first sub-shader of the shader
// named before it. False when nothing was added.
bool AppendUsedPasses(SubShader& subShader, const std::string& reference, std::vector<long>& usedShaders,
                      ShaderErrors& errors)
{
    // Splits at the last slash, so "Effects/Glow/BASE" gives shader "Effects/Glow" and pass
    // "BASE". A slash at position 0 is rejected because it would leave no shader name.
    const size_t slash = reference.rfind('/');
    if (slash == std::string::npos || slash == 0)
    {
        errors.AddShaderError("UsePass: unable to separate shader/passname part in '" + reference + "'", -1,
                              false, false);
        return false;
    }
    const std::string shaderName = reference.substr(0, slash);
    const std::string passName = reference.substr(slash + 1);
    const FoundShader found = FindVorlexShader(shaderName);
    // Recorded before the checks below, so the shader counts as used even when it supplies no
    // pass.
    if (found.instanceID != 0)
        usedShaders.push_back(found.instanceID);
    if (!found.shader || found.shader->GetSubShaderCount() == 0)
        return false;
    std::vector<Pass*> passes;
    found.shader->GetSubShader(0).FindNamedPasses(passName, passes);
    // FindNamedPasses already added a reference to each pass, and AddPass takes it over, so no
    // further Retain is needed.
    for (Pass* pass : passes)
        subShader.AddPass(pass);
    return !passes.empty();
}
} // namespace

FoundShader FindVorlexShader(const std::string& name)
{
    // Finding may parse another shader, which overwrites the name of the one being built.
    const std::string building = g_LastParsedShaderName;
    // The lookup can replace the global name, so it is saved before and restored after. Without
    // this, later messages would name the wrong shader.
    const FoundShader found = ShaderRuntimeServices::FindShader(name);
    g_LastParsedShaderName = building;
    return found;
}

// --- SubShader ---

SubShader::~SubShader()
{
    // Released rather than deleted, since UsePass and fallback copies let other sub-shaders hold
    // the same pass.
    for (Pass* pass : m_Passes)
        pass->Release();
}

SubShader* SubShader::CreateFromParsedSubShader(const ParserSubShader& parsed, std::vector<long>& usedShaders,
                                                ShaderErrors& errors)
{
    SubShader* subShader = new SubShader();
    for (const std::unique_ptr<ParserBasePass>& base : parsed.m_Passes)
    {
        switch (base->m_PassType)
        {
        case ParserBasePass::kPassNormal:
            subShader->AddPass(Pass::CreateFromParsedPass(static_cast<const ParserPass&>(*base), errors));
            break;
        case ParserBasePass::kPassGrabPass:
            subShader->AddPass(Pass::CreateFromParsedPass(static_cast<const ParserGrabPass&>(*base)));
            break;
        case ParserBasePass::kPassUsePass:
            if (!AppendUsedPasses(*subShader, static_cast<const ParserUsePass&>(*base).m_Reference,
                                  usedShaders, errors))
            {
                // One failed reference discards the whole sub-shader. Deleting it releases the
                // passes added so far, but IDs already put in usedShaders stay there.
                delete subShader;
                return nullptr;
            }
            break;
        }
    }
    subShader->m_Tags = ShaderTagMap(parsed.m_Tags.begin(), parsed.m_Tags.end());
    subShader->m_LOD = parsed.m_LOD;
    return subShader;
}

SubShader* SubShader::CreateFromSubShader(const SubShader& other)
{
    SubShader* copy = new SubShader();
    for (Pass* pass : other.m_Passes)
    {
        // Each copy owns its own reference, so either sub-shader can be destroyed first.
        pass->Retain();
        copy->m_Passes.push_back(pass);
    }
    // Counted afresh instead of copied, because IsSubShaderSupported subtracts again when the new
    // owner links. With 3 passes, one an unsupported shadow pass, the source holds 2; the copy
    // starts at 3 and comes down to 2 as well.
    copy->m_PassCount = (int)copy->m_Passes.size();
    copy->m_Tags = other.m_Tags;
    copy->m_Channels = other.m_Channels;
    copy->m_LOD = other.m_LOD;
    return copy;
}

void SubShader::AddPass(Pass* pass)
{
    m_Passes.push_back(pass);
    ++m_PassCount;
}

void SubShader::InsertDefaultPass(Pass* pass)
{
    // The caller keeps its own reference, unlike with AddPass. Existing passes move up by one
    // index.
    pass->Retain();
    m_Passes.insert(m_Passes.begin(), pass);
    ++m_PassCount;
}

void SubShader::FindNamedPasses(const std::string& name, std::vector<Pass*>& passes) const
{
    for (Pass* pass : m_Passes)
    {
        if (pass->GetName() == name)
        {
            pass->Retain();
            passes.push_back(pass);
        }
    }
}

int SubShader::GetTag(int tagID) const
{
    ShaderTagMap::const_iterator found = m_Tags.find(tagID);
    // -1 stands for a missing tag; callers test for it before using the value.
    return found == m_Tags.end() ? -1 : found->second;
}

void SubShader::PostLoad()
{
    // Cleared first because PostLoad runs again whenever the LOD limit changes.
    m_RenderPaths = 0;
    m_SupportsFullForwardShadows = false;
    bool hasAlwaysPass = false;
    for (Pass* pass : m_Passes)
    {
        switch (pass->SetupPassOptions())
        {
        case kPassVertex:
            m_RenderPaths |= 1;
            break;
        case kPassVertexLM:
        case kPassVertexLMRGBM:
            m_RenderPaths |= 2;
            break;
        case kPassPrePassBase:
        case kPassPrePassFinal:
            m_RenderPaths |= 8;
            break;
        case kPassForwardBase:
            m_RenderPaths |= 4;
            break;
        case kPassForwardAdd:
            // A forward-add pass sets no path bit, so it does not make the sub-shader eligible for
            // the forward path by itself.
            m_HasForwardAddPass = true;
            if (pass->GetState().GetSupportsFullForwardShadows())
                m_SupportsFullForwardShadows = true;
            break;
        case kPassAlways:
            hasAlwaysPass = true;
            break;
        default:
            break;
        }
    }
    // Always-passes count only when no other pass set a path. The result is 5, which offers the
    // sub-shader for vertex-lit and forward.
    if (m_RenderPaths == 0 && hasAlwaysPass)
        m_RenderPaths = 1 | 4;
}

// Walks the passes and settles each unsupported one by the first rule that fits: keep it
// uncounted, remove it, or fail the sub-shader. m_PassCount is lowered along the way, so this
// should run once per sub-shader; a second run would subtract the retained shadow passes again.
bool SubShader::IsSubShaderSupported(const PropertySheet* sheet)
{
    const int lightModeTag = GetShaderTagID("LIGHTMODE");
    const int shadowCaster = GetShaderTagID("SHADOWCASTER");
    const int shadowCollector = GetShaderTagID("SHADOWCOLLECTOR");
    const int vertexLMRGBM = GetShaderTagID("VertexLMRGBM");
    bool removalNoted = false;
    // No increment in the header: after an erase the next pass sits at the same index, so i
    // advances only when a pass stays.
    for (size_t i = 0; i < m_Passes.size();)
    {
        Pass* pass = m_Passes[i];
        if (pass->IsPassSupported(sheet))
        {
            ++i;
            continue;
        }
        // Tested before the removal rules, so an unsupported shadow pass stays in m_Passes on
        // every device and only leaves the valid count. GetTotalPassCount can therefore exceed
        // GetValidPassCount.
        if (IsPassShadowRelated(pass, lightModeTag, shadowCaster, shadowCollector))
        {
            --m_PassCount;
            ++i;
            continue;
        }
        if (!gGraphicsCaps.hasFixedFunction)
        {
            // Drops only this sub-shader's reference; another holder keeps the pass alive.
            pass->Release();
            m_Passes.erase(m_Passes.begin() + i);
            --m_PassCount;
            removalNoted = true;
            continue;
        }
        // With fixed function present, an unsupported pass of this light mode can be dropped
        // without affecting the verdict, since removalNoted is left alone.
        if (pass->GetTag(lightModeTag) == vertexLMRGBM)
        {
            pass->Release();
            m_Passes.erase(m_Passes.begin() + i);
            --m_PassCount;
            continue;
        }
        return false;
    }
    if (!removalNoted)
        return true;
    if (m_Passes.empty())
        return false;
    // After a removal for lack of fixed function, only shadow passes may remain. An ordinary pass
    // that is itself supported still fails the sub-shader, because its companion is gone.
    for (const Pass* pass : m_Passes)
        if (!IsPassShadowRelated(pass, lightModeTag, shadowCaster, shadowCollector))
            return false;
    m_ShadowPassesOnly = true;
    return true;
}

void SubShader::CollectChannels(ChannelAssigns& out, const PropertySheet* sheet)
{
    // Starts from empty so that a repeated call does not pile up old channels; `out`, by contrast,
    // accumulates over calls.
    m_Channels = ChannelAssigns();
    for (Pass* pass : m_Passes)
        pass->CollectPassChannels(m_Channels, sheet);
    out.MergeWith(m_Channels);
}

// --- IntShader ---

IntShader::IntShader() = default;

IntShader::~IntShader()
{
    delete m_DefaultProperties;
    for (SubShader* subShader : m_SubShaders)
        delete subShader;
}

IntShader* IntShader::CreateFromParsedShader(const ParserShader& parsed, ShaderErrors& errors)
{
    IntShader* shader = new IntShader();
    // A shader naming itself as fallback gets an error and keeps an empty fallback name, which
    // makes ResolveFallback return at once instead of looking itself up. The empty test comes
    // first so that having no fallback is not an error.
    if (parsed.m_FallbackName.empty() || parsed.m_FallbackName != parsed.m_Name)
        shader->m_FallbackName = parsed.m_FallbackName;
    else
        errors.AddShaderError(Format("can't fallback to the same shader name '%s'", parsed.m_Name.c_str()), 0,
                              true, false);
    shader->m_Dependencies = parsed.m_Dependencies;

    shader->m_DefaultProperties = new PropertySheet();
    PropertySheet& sheet = *shader->m_DefaultProperties;
    for (const ParserProperty& property : parsed.m_Properties.m_Properties)
    {
        const FastPropertyName name(property.m_Name.c_str());
        switch (property.m_Type)
        {
        case ParserProperty::kFloat:
        case ParserProperty::kRange:
            sheet.SetFloat(name, property.m_Values[0]);
            break;
        case ParserProperty::kTexture:
        {
            PropertySheet::TextureProperty& texture =
                sheet.AdoptTextureProperty(name, new TexEnv(property.m_Texture));
            sheet.InitTextureProperty(name, texture, nullptr);
            break;
        }
        case ParserProperty::kColor:
        case ParserProperty::kVector:
            sheet.SetVector(name, property.m_Values);
            break;
        }
    }
    for (const std::unique_ptr<ParserSubShader>& parsedSubShader : parsed.m_SubShaders)
    {
        SubShader* subShader =
            SubShader::CreateFromParsedSubShader(*parsedSubShader, shader->m_UsedShaders, errors);
        // A sub-shader lost to a bad UsePass is skipped, and the remaining alternatives keep their
        // order.
        if (subShader)
            shader->m_SubShaders.push_back(subShader);
    }
    // The fallback comes first so that LinkShader also checks its sub-shaders and collects their
    // channels against this shader's default properties. PostLoad is not run here, so the active
    // indices stay -1 until it is.
    shader->ResolveFallback();
    shader->LinkShader(errors);
    return shader;
}

PropertySheet* IntShader::MakeProperties() const
{
    return m_DefaultProperties ? new PropertySheet(*m_DefaultProperties) : new PropertySheet();
}

void IntShader::ResolveFallback()
{
    if (m_FallbackName.empty())
        return;
    const FoundShader found = FindVorlexShader(m_FallbackName);
    if (found.shader)
    {
        // Appended behind the shader's own sub-shaders, which gives them lower preference, as
        // PostLoad searches from index 0.
        for (const SubShader* subShader : found.shader->m_SubShaders)
            m_SubShaders.push_back(SubShader::CreateFromSubShader(*subShader));
    }
    else
        printf_console("Shader '%s': fallback shader '%s' not found\n", g_LastParsedShaderName.c_str(),
                       m_FallbackName.c_str());
    if (found.instanceID != 0)
        m_UsedShaders.push_back(found.instanceID);
}

void IntShader::LinkShader(ShaderErrors&)
{
    for (const std::pair<std::string, std::string>& dependency : m_Dependencies)
    {
        const FoundShader found = FindVorlexShader(dependency.second);
        // A missing dependency is only printed; the build goes on.
        if (found.instanceID != 0)
            m_UsedShaders.push_back(found.instanceID);
        else
            printf_console("Shader '%s': dependency '%s' shader '%s' not found\n",
                           g_LastParsedShaderName.c_str(), dependency.first.c_str(),
                           dependency.second.c_str());
    }
    // Goes backwards so that an erase does not shift entries still to be visited.
    for (int i = (int)m_SubShaders.size() - 1; i >= 0; --i)
    {
        if (!m_SubShaders[i]->IsSubShaderSupported(m_DefaultProperties))
        {
            delete m_SubShaders[i];
            m_SubShaders.erase(m_SubShaders.begin() + i);
        }
    }
    // The merged total is thrown away. The calls matter for what they store in each sub-shader's
    // own m_Channels.
    ChannelAssigns scratch;
    for (SubShader* subShader : m_SubShaders)
        subShader->CollectChannels(scratch, m_DefaultProperties);
}

void IntShader::PostLoad()
{
    for (SubShader* subShader : m_SubShaders)
        subShader->PostLoad();
    // The global limit is read here, so changing it has no effect on a shader until PostLoad runs
    // again.
    const int limit = m_MaximumLOD == -1 ? g_GlobalMaximumShaderLOD : m_MaximumLOD;
    for (int path = 0; path < kRenderPathCount; ++path)
    {
        int& active = m_ActiveSubShader[path];
        active = -1;
        // The first match wins. With a limit of 200, a sub-shader of LOD 300 is passed over and
        // the next one serving the path is taken.
        for (int i = 0; i < (int)m_SubShaders.size() && active == -1; ++i)
            if (m_SubShaders[i]->GetLOD() <= limit && (m_SubShaders[i]->GetRenderPaths() & (1 << path)))
                active = i;
        // Only forward and deferred can be withdrawn. If sub-shader 0 serves vertex-lit and
        // sub-shader 1 forward, path 0 gets 0 and path 2 first gets 1; since 0 < 1, path 2 goes
        // back to -1. If sub-shader 0 serves both, the indices are equal and both stay.
        if (path < kRenderPathForward || active == -1)
            continue;
        // A more preferred sub-shader already serves a simpler path.
        for (int earlier = 0; earlier < path; ++earlier)
            if (m_ActiveSubShader[earlier] != -1 && m_ActiveSubShader[earlier] < active)
            {
                active = -1;
                break;
            }
    }
    // Defaults are restored on each run, so they hold when there are no sub-shaders or no tags.
    m_RenderQueue = 2000;
    m_IgnoreProjector = false;
    if (m_SubShaders.empty())
        return;
    // Queue and projector flag come from the first sub-shader, whichever one is active for a path.
    const SubShader& first = *m_SubShaders[0];
    const int queueValue = first.GetTag(GetShaderTagID("QUEUE"));
    if (queueValue != -1)
    {
        const std::string name = GetShaderTagName(queueValue);
        // On failure the parser leaves its output untouched, so the queue remains 2000.
        if (!ParseQueueAndOffset(name, m_RenderQueue))
            QUELT_LOG("Undefined Queue: '" + name + "'", kSourceFile, kLogModeError);
    }
    const int ignoreProjector = first.GetTag(GetShaderTagID("IGNOREPROJECTOR"));
    // Tag values are stored as IDs, so the value is compared with the ID of "true". The -1 test
    // keeps a missing tag from counting as a match.
    m_IgnoreProjector = ignoreProjector != -1 && ignoreProjector == GetShaderTagID("true");
}

void IntShader::SetMaximumShaderLOD(int lod)
{
    // Skips the recomputation when nothing changes. Passing -1 returns the shader to the global
    // limit.
    if (lod == m_MaximumLOD)
        return;
    m_MaximumLOD = lod;
    PostLoad();
}

int IntShader::GetTag(int tagID, bool firstSubShaderOnly) const
{
    if (m_SubShaders.empty())
        return -1;
    if (firstSubShaderOnly)
        return m_SubShaders[0]->GetTag(tagID);
    for (const SubShader* subShader : m_SubShaders)
    {
        const int value = subShader->GetTag(tagID);
        if (value != -1)
            return value;
    }
    return -1;
}

bool IntShader::ParseQueueAndOffset(const std::string& text, int& queue)
{
    const std::string upper = ToUpper(text);
    for (const QueueName& entry : kQueues)
    {
        const size_t length = std::strlen(entry.name);
        // A text shorter than the name compares unequal, so it is simply no match.
        if (upper.compare(0, length, entry.name) != 0)
            continue;
        if (upper.size() == length)
        {
            queue = entry.queue;
            return true;
        }
        const char* rest = upper.c_str() + length;
        char* end = nullptr;
        // strtol reads the sign itself: "Transparent-10" leaves "-10" and gives 2990. Characters
        // after the number are ignored.
        const long offset = std::strtol(rest, &end, 10);
        // If no digits were read, end equals rest and the entry is rejected, so "GeometryX" ends
        // in false with queue unchanged.
        if (end != rest)
        {
            queue = entry.queue + (int)offset;
            return true;
        }
    }
    return false;
}
} // namespace Vorlex
