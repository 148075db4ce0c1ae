/*
 * Holds the life of a shader object: its text is parsed into a Vorlex shader, the shadow passes
 * are looked up in the result, and materials draw through it. Text reaches Parse from
 * AwakeFromLoad or SetScript, and each of them runs PostLoad afterwards, because Parse drops the
 * cached passes. Two built-in parsed shaders, one for use with a graphics device and one without,
 * are shared by pointer whenever a shader has none of its own, so each delete of m_Shader is
 * guarded by IsBuiltinShader. Level-of-detail changes flow on to the render queues of the
 * materials linked to the shader.
 */
#include "Runtime/Materials/Shader.h"

#include "External/vorlex/ShaderErrors.h"
#include "External/vorlex/ShaderParser.h"
#include "External/vorlex/ShaderTags.h"
#include "External/vorlex/VorlexRuntime.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderBuilder.h"
#include "Runtime/Shaders/ShaderRuntimeHooks.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <cstring>

IMPLEMENT_CLASS(Shader)
IMPLEMENT_OBJECT_SERIALIZE(Shader)

namespace
{
const char* const kSourceFile = "Runtime/Materials/Shader.cpp";

// The built-in default shader: one pass, culling off, constant magenta.
const char kDefaultShaderText[] =
    "Shader \"Default\" {\tSubShader { Tags { \"ForceSupported\" = \"True\" } Pass{ Cull Off "
    "SetTexture[_Dummy] { constantColor (1,0,1,1) combine constant }}}\t \n}";

// Shared by pointer among shaders and destroyed in CleanupShaders. Ownership is judged by
// comparing against this pointer, so it must keep its value while a Shader still holds it;
// otherwise that shader would take the object for its own and delete it.
Vorlex::IntShader* gDefaultVorlexShader = nullptr;
// What shaders made while no graphics device exists hold (tools such as the data builder): the
// default text cannot be parsed without a device, and those shaders never draw.
Vorlex::IntShader* gNoDeviceShader = nullptr;
Shader* gDefaultShader = nullptr;
bool gShaderRuntimeStarted = false;

// Whether the parsed shader is one of the shared built-in ones (never owned by a shader).
bool IsBuiltinShader(const Vorlex::IntShader* shader)
{
    return shader == gDefaultVorlexShader || shader == gNoDeviceShader;
}

void CreateDefaultVorlexShader()
{
    ShaderErrors errors;
    gDefaultVorlexShader =
        Vorlex::ParseShader(kDefaultShaderText, std::strlen(kDefaultShaderText), nullptr, errors);
    // Errors are only logged: a shader that was parsed in spite of them is still kept as the
    // default.
    if (!errors.IsEmpty() || !gDefaultVorlexShader)
        QUELT_LOG("Default Shader has errors! Something is wrong.", kSourceFile, kLogModeError);
    // Without any parse the engine would have nothing to draw with; an empty shader at least keeps
    // every pointer valid.
    if (!gDefaultVorlexShader)
        gDefaultVorlexShader = new Vorlex::IntShader();
}

// The shared parsed shader a shader falls back to. The default text is parsed once, the first time
// it is asked for while a device exists; until then the unparsed stand-in is answered.
Vorlex::IntShader* FallbackVorlexShader()
{
    // The language runtime has to be up before either built-in shader is made. The flag keeps
    // later calls from starting it again until CleanupShaders clears it.
    if (!gShaderRuntimeStarted)
    {
        Vorlex::InstallShaderRuntime();
        Vorlex::InitVorlex();
        gShaderRuntimeStarted = true;
    }
    // Tested before the device, so once the default has been parsed it is the answer whether or
    // not a device exists at that moment.
    if (gDefaultVorlexShader)
        return gDefaultVorlexShader;
    if (device)
    {
        CreateDefaultVorlexShader();
        return gDefaultVorlexShader;
    }
    if (!gNoDeviceShader)
        gNoDeviceShader = new Vorlex::IntShader();
    return gNoDeviceShader;
}
} // namespace

Shader::Shader(BaseAllocator* allocator, ObjectCreationMode mode) : TextAsset(allocator, mode)
{
    // Never null, which PostLoad and the accessors rely on, since they dereference m_Shader
    // without a test.
    m_Shader = FallbackVorlexShader();
    // An object created off the main thread skips this step and gets its PostLoad from
    // AwakeFromLoad.
    if (mode != kCreateObjectFromNonMainThread)
        PostLoad();
}

Shader::~Shader()
{
    if (!IsBuiltinShader(m_Shader))
        delete m_Shader;
    m_Shader = nullptr;
    if (!IsPersistent())
    {
        if (ScriptMapper* mapper = FindScriptMapper())
            mapper->RemoveShader(*this);
    }
    m_MaterialUsers.clear();
    // Forgetting the pointer lets the next GetDefault build a new object instead of answering a
    // destroyed one.
    if (gDefaultShader == this)
        gDefaultShader = nullptr;
}

void Shader::Parse(const char* text, unsigned long length)
{
    if (!IsBuiltinShader(m_Shader))
        delete m_Shader;
    m_Shader = nullptr;

    ShaderErrors errors;
    // Cleared first, so that text failing before its name is read does not take over the name of
    // the shader parsed before it.
    g_LastParsedShaderName.clear();
    m_Shader = Vorlex::ParseShader(text, length, nullptr, errors);
    // These pointed into the parsed shader destroyed above; they stay null until PostLoad searches
    // the new one.
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    // Copied before the fallback is fetched, because FallbackVorlexShader may itself parse the
    // default text and so change the global name. An unsupported shader thus keeps the name from
    // its own text.
    m_ShaderName = g_LastParsedShaderName;
    if (!m_Shader)
    {
        printf_console("Unsupported: %s\n", m_ShaderName.c_str());
        m_Shader = FallbackVorlexShader();
    }
}

void Shader::PostLoad()
{
    // The parsed shader's own PostLoad goes first, so that the two pass searches see it after its
    // sub-shaders have been picked.
    m_Shader->PostLoad();
    m_ShadowCasterPass = FindLightModePass(m_Shader, Vorlex::kPassShadowCaster);
    m_ShadowCollectorPass = FindLightModePass(m_Shader, Vorlex::kPassShadowCollector);
}

void Shader::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Parse(m_Script.data(), m_Script.size());
    PostLoad();
}

bool Shader::SetScript(const std::string& script)
{
    SetScriptDontDirty(script);
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    Parse(m_Script.data(), m_Script.size());
    PostLoad();
    return !IsBuiltinShader(m_Shader);
}

bool Shader::IsSupported() const
{
    return !IsBuiltinShader(m_Shader);
}

Vorlex::Pass* Shader::FindLightModePass(Vorlex::IntShader* shader, Vorlex::ShaderPassType type)
{
    // The type indexes the name table below, so values outside 0 to kPassTypeCount - 1 are turned
    // away here.
    if (!shader || type < 0 || type >= Vorlex::kPassTypeCount)
        return nullptr;
    const int lightModeTag = GetShaderTagID("LIGHTMODE");
    const char* wanted = Vorlex::kPassLightModeTypeNames[type];
    for (int s = 0; s < shader->GetSubShaderCount(); ++s)
    {
        const Vorlex::SubShader& subShader = shader->GetSubShader(s);
        for (int p = 0; p < subShader.GetTotalPassCount(); ++p)
        {
            Vorlex::Pass* pass = subShader.GetPass(p);
            const int value = pass->GetTag(lightModeTag);
            // A value of -1 means that the pass has no such tag. The rest are compared by text
            // rather than by ID, so that spellings differing only in letter case match.
            if (value != -1 && StrICmp(GetShaderTagName(value).c_str(), wanted) == 0)
                return pass;
        }
    }
    return nullptr;
}

const Vorlex::ChannelAssigns* Shader::SetPass(int subShaderIndex, int passIndex,
                                              const Vorlex::PropertySheet* sheet)
{
    return m_Shader->GetSubShader(subShaderIndex).GetPass(passIndex)->ApplyPass(sheet);
}

Vorlex::PropertySheet* Shader::MakeProperties() const
{
    return m_Shader->MakeProperties();
}

void Shader::AddMaterialUser(Quelt::Material&, ListNode<Quelt::Material>& node)
{
    m_MaterialUsers.push_back(node);
}

int Shader::GetSubShaderWithTagValue(int tagID, int valueID) const
{
    for (int i = 0; i < m_Shader->GetSubShaderCount(); ++i)
    {
        const Vorlex::ShaderTagMap& tags = m_Shader->GetSubShader(i).GetTags();
        const Vorlex::ShaderTagMap::const_iterator found = tags.find(tagID);
        // Both the tag and its value must match: a sub-shader that has the tag with another value
        // is passed over and the search goes on.
        if (found != tags.end() && found->second == valueID)
            return i;
    }
    return -1;
}

int Shader::GetMaximumShaderLOD() const
{
    return m_Shader->GetMaximumShaderLOD();
}

void Shader::SetMaximumShaderLOD(int lod)
{
    if (lod == m_Shader->GetMaximumShaderLOD())
        return;
    m_Shader->SetMaximumShaderLOD(lod);
    // Comes after the new limit is set, because the queue is read from the parsed shader and may
    // differ once other sub-shaders are picked.
    RefreshMaterialUserQueues();
}

int Shader::GetGlobalMaximumShaderLOD()
{
    return Vorlex::g_GlobalMaximumShaderLOD;
}

void Shader::SetGLobalMaximumShaderLOD(int lod)
{
    if (lod == Vorlex::g_GlobalMaximumShaderLOD)
        return;
    // Stored before the loop, so that each PostLoad below picks sub-shaders under the new limit.
    Vorlex::g_GlobalMaximumShaderLOD = lod;
    std::vector<Object*> shaders;
    Object::FindObjectsOfType(ClassID(Shader), &shaders);
    for (Object* object : shaders)
    {
        Shader& shader = *static_cast<Shader*>(object);
        shader.m_Shader->PostLoad();
        shader.RefreshMaterialUserQueues();
    }
}

void Shader::RefreshMaterialUserQueues()
{
    const int queue = m_Shader->GetRenderQueue();
    for (ListNode<Quelt::Material>& node : m_MaterialUsers)
        node->ApplyShaderRenderQueue(queue);
}

Shader* Shader::GetDefault()
{
    if (!gDefaultShader)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader)));
        // Nothing is cached on failure, so the next call tries again.
        if (!shader)
            return nullptr;
        shader->Reset();
        // The constructor gave it the default parsed shader; keep it and make the shadow passes known.
        shader->PostLoad();
        shader->SetHideFlags(13);
        gDefaultShader = shader;
    }
    return gDefaultShader;
}

Vorlex::IntShader* Shader::GetDefaultParsedShader()
{
    return gDefaultVorlexShader;
}

const char* Shader::GetDefaultShaderText()
{
    return kDefaultShaderText;
}

Shader* Shader::Find(const std::string& name)
{
    ScriptMapper* mapper = FindScriptMapper();
    return mapper ? mapper->FindShader(name) : nullptr;
}

void Shader::CleanupShaders()
{
    delete gDefaultVorlexShader;
    gDefaultVorlexShader = nullptr;
    delete gNoDeviceShader;
    gNoDeviceShader = nullptr;
    // With the flag cleared, a shader constructed later starts the runtime afresh and builds new
    // built-in shaders.
    gShaderRuntimeStarted = false;
    Vorlex::CleanupVorlex();
}

bool CollectShaderDependencies(const Shader& shader, std::vector<PPtr<TextAsset>>& usedShaders,
                               PPtr<Shader>& fallback)
{
    const Vorlex::IntShader* parsed = shader.GetParsedShader();
    if (!parsed)
        return false;
    // Appends to the caller's list without clearing it. This happens before the fallback test, so
    // the list is filled even when the answer is false.
    for (long id : parsed->GetUsedShaders())
        usedShaders.push_back(PPtr<TextAsset>::FromInstanceID((int)id));
    if (parsed->GetFallbackName().empty())
        return false;
    // A fallback that is named but not found still gives true, while fallback is left untouched
    // when the answer is false.
    fallback = Shader::Find(parsed->GetFallbackName());
    return true;
}
