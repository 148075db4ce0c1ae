/*
 * Holds the shader language's global limits and hook pointers, and runs the hooks around its own
 * set-up and clean-up. Name lookups go to the installed resolver, or to a local table while there
 * is none.
 */
#include "External/vorlex/VorlexRuntime.h"

#include "External/vorlex/ShaderKeywords.h"
#include "External/vorlex/ShaderTags.h"

#include <climits>
#include <map>
#include <string>

namespace Vorlex
{
int g_GlobalMaximumShaderLOD = INT_MAX;
int g_GlobalFogMode = 0;

namespace
{
bool s_Initialized = false;
PropertyRuntimeHook s_InitializeProperties = nullptr;
PropertyRuntimeHook s_CleanupProperties = nullptr;
PropertyNameResolver s_PropertyNameResolver = nullptr;

int StandInPropertyName(const char* name)
{
    static std::map<std::string, int> s_Names;
    std::map<std::string, int>::const_iterator found = s_Names.find(name);
    if (found != s_Names.end())
        return found->second;
    // The size before the insert is the next unused index, so indices have no gaps.
    const int index = static_cast<int>(s_Names.size());
    s_Names.insert(std::make_pair(std::string(name), index));
    return index;
}
} // namespace

void InitVorlex()
{
    if (s_Initialized)
        return;
    // Set before the hook runs, so a hook that calls InitVorlex again returns at once.
    s_Initialized = true;
    g_GlobalMaximumShaderLOD = INT_MAX;
    if (s_InitializeProperties != nullptr)
        s_InitializeProperties();
}

void CleanupVorlex()
{
    // The hook runs while the tag dictionary and keyword table still hold their entries.
    if (s_CleanupProperties != nullptr)
        s_CleanupProperties();
    s_ShaderTagIDs.clear();
    keywords::Cleanup();
}

void SetPropertyRuntimeHooks(PropertyRuntimeHook initialize, PropertyRuntimeHook cleanup)
{
    s_InitializeProperties = initialize;
    s_CleanupProperties = cleanup;
}

void SetPropertyNameResolver(PropertyNameResolver resolver)
{
    s_PropertyNameResolver = resolver;
}

int ResolvePropertyName(const char* name)
{
    if (s_PropertyNameResolver != nullptr)
        return s_PropertyNameResolver(name);
    return StandInPropertyName(name);
}
} // namespace Vorlex
