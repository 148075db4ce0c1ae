/*
 * Maps keyword names to bit positions in a lazily created table and switches those bits in the
 * global set. Lookup, enabling and disabling all go through the same create step, so the first
 * mention of a name fixes its index until the table is freed.
 */
#include "External/vorlex/ShaderKeywords.h"

#include <map>

uint32_t g_ShaderKeywords = 0;

namespace
{
typedef std::map<std::string, int> KeywordMap;
KeywordMap* s_KeywordMap = nullptr;

const char* const kBuiltinKeywords[] = {
    "SPOT",           "DIRECTIONAL",   "DIRECTIONAL_COOKIE", "POINT",          "POINT_COOKIE",
    "SHADOWS_OFF",    "SHADOWS_DEPTH", "SHADOWS_SCREEN",     "SHADOWS_CUBE",   "SHADOWS_SOFT",
    "SHADOWS_NATIVE", "LIGHTMAP_OFF",  "LIGHTMAP_ON",        "VERTEXLIGHT_ON", "SOFTPARTICLES_ON",
};

// Indices 0-30 are stored; 31 is the shared index of every name beyond them.
const int kMaxStoredKeywords = 31;
} // namespace

namespace keywords
{
void Initialize()
{
    if (s_KeywordMap != nullptr)
        return;
    s_KeywordMap = new KeywordMap();
    int index = 0;
    for (const char* name : kBuiltinKeywords)
        (*s_KeywordMap)[name] = index++;
}

void Cleanup()
{
    // Only the table goes; g_ShaderKeywords keeps its bits.
    delete s_KeywordMap;
    s_KeywordMap = nullptr;
}

int Create(const std::string& name)
{
    if (s_KeywordMap == nullptr)
        Initialize();
    KeywordMap::const_iterator found = s_KeywordMap->find(name);
    if (found != s_KeywordMap->end())
        return found->second;
    // Names are never removed singly, so the count is the next free index: 15 after the built-ins.
    // At 31 it is returned without storing.
    const int count = static_cast<int>(s_KeywordMap->size());
    if (count >= kMaxStoredKeywords)
        return count;
    (*s_KeywordMap)[name] = count;
    return count;
}

void Enable(const std::string& name)
{
    const int index = Create(name);
    if (index >= 0 && index < 32)
        g_ShaderKeywords |= 1u << index;
}

void Disable(const std::string& name)
{
    // Disabling an unknown name also enters it and uses up an index.
    const int index = Create(name);
    if (index >= 0 && index < 32)
        g_ShaderKeywords &= ~(1u << index);
}
} // namespace keywords
