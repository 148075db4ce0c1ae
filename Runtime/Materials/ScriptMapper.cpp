/*
 * Resolves shader names to Shader objects, for callers in the engine and, through a hook, for the
 * shader runtime. A lookup tries the name index first and turns to the table of old names only
 * when that finds nothing. Two maps back it: reference to name, which is the serialized one, and
 * name to references, which is derived from it. Adding and removing must change both together, and
 * a read rebuilds the second from the first. The hook fetches the manager anew on each call, so it
 * can be installed before the manager exists.
 */
#include "Runtime/Materials/ScriptMapper.h"

#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/ShaderRuntimeHooks.h"

IMPLEMENT_CLASS(ScriptMapper)
IMPLEMENT_OBJECT_SERIALIZE(ScriptMapper)

const BackwardsCompatShaderName kBackwardsCompatShaderNames[36] = {
    {" VertexLit", "VertexLit"},
    {" Diffuse", "Diffuse"},
    {" Glossy", "Specular"},
    {" Bumped", "Bumped Diffuse"},
    {" BumpedSpecular", "Bumped Specular"},
    {"ParallaxBump/Diffuse", "Parallax Diffuse"},
    {"ParallaxBump/Specular", "Parallax Specular"},
    {"Alpha/VertexLit", "Transparent/VertexLit"},
    {"Alpha/Diffuse", "Transparent/Diffuse"},
    {"Alpha/Glossy", "Transparent/Specular"},
    {"Alpha/Bumped", "Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Reflective/Specular"},
    {"Reflective/Bumped", "Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Decal"},
};

namespace
{
// The combination given to built-in hidden objects.
constexpr int kBuiltinHiddenFlags = 13;
} // namespace

ScriptMapper* FindScriptMapper()
{
    return dynamic_pptr_cast<ScriptMapper*>(GetManagerPtrFromContext(ManagerContext::kScriptMapper));
}

// --- NameToObjectMap ---

Shader* NameToObjectMap::Find(const std::string& name) const
{
    Shader* result = nullptr;
    // Entries with equal names are visited in insertion order, which after RebuildNameIndex is the
    // key order of m_ObjectToName. Each ordinary shader replaces the result, while a hidden one is
    // taken only if nothing was found before it: hidden H then ordinary A gives A, A then H gives
    // A, and A then B gives B.
    const std::pair<NameToObject::const_iterator, NameToObject::const_iterator> range =
        m_NameToObject.equal_range(name);
    for (NameToObject::const_iterator it = range.first; it != range.second; ++it)
    {
        Shader* shader = dynamic_pptr_cast<Shader*>(it->second);
        if (!shader)
            continue;
        // All bits of 13 must be set: flags 12 do not count as built-in hidden, flags 15 do.
        const bool builtinHidden = (shader->GetHideFlags() & kBuiltinHiddenFlags) == kBuiltinHiddenFlags;
        if (builtinHidden && result)
            continue;
        result = shader;
    }
    return result;
}

void NameToObjectMap::Add(PPtr<Shader> shader, const std::string& name)
{
    // The reference map decides: if the shader is already entered, neither map changes, so the two
    // stay in step. Entering it under another name takes a Remove first.
    if (m_ObjectToName.insert(std::make_pair(shader, name)).second)
        m_NameToObject.insert(std::make_pair(name, shader));
}

bool NameToObjectMap::Remove(PPtr<Shader> shader)
{
    bool changed = false;
    // The index is keyed by name, so finding a shader means walking all of it. Erasing returns the
    // next valid iterator, which is why the loop header does not advance.
    for (NameToObject::iterator it = m_NameToObject.begin(); it != m_NameToObject.end();)
    {
        if (it->second == shader)
        {
            it = m_NameToObject.erase(it);
            changed = true;
        }
        else
            ++it;
    }
    m_ObjectToName.erase(shader);
    return changed;
}

void NameToObjectMap::RebuildNameIndex()
{
    // Without the clear, a multimap would keep the old entries and gain a duplicate of each.
    m_NameToObject.clear();
    for (const ObjectToName::value_type& entry : m_ObjectToName)
        m_NameToObject.insert(std::make_pair(entry.second, entry.first));
}

// --- ScriptMapper ---

Shader* ScriptMapper::FindShader(const std::string& name) const
{
    if (Shader* shader = m_Shaders.Find(name))
        return shader;
    // For example, " Glossy" is looked up again as "Specular". The first matching row ends the
    // search even when its current name finds nothing.
    for (const BackwardsCompatShaderName& row : kBackwardsCompatShaderNames)
    {
        if (name == row.oldName)
            return m_Shaders.Find(row.currentName);
    }
    return nullptr;
}

void ScriptMapper::AddShader(Shader& shader)
{
    // The name is copied now; a later rename of the shader does not reach the map.
    m_Shaders.Add(PPtr<Shader>(&shader), shader.GetName());
}

bool ScriptMapper::RemoveShader(Shader& shader)
{
    return m_Shaders.Remove(PPtr<Shader>(&shader));
}

namespace
{
Vorlex::FoundShader FindShaderForShaderRuntime(const std::string& name)
{
    // Without a mapper or a match, the default-constructed answer is returned.
    Vorlex::FoundShader found;
    ScriptMapper* mapper = FindScriptMapper();
    Shader* shader = mapper ? mapper->FindShader(name) : nullptr;
    if (shader)
    {
        found.shader = shader->GetParsedShader();
        found.instanceID = shader->GetInstanceID();
    }
    return found;
}
} // namespace

void RegisterShaderNameLookup()
{
    // Starting from the current table keeps the hooks that others have installed.
    Vorlex::ShaderRuntimeHooks hooks = Vorlex::GetShaderRuntimeHooks();
    hooks.findShader = &FindShaderForShaderRuntime;
    Vorlex::SetShaderRuntimeHooks(hooks);
}
