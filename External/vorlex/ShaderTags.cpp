/*
 * Keeps one process-wide map from tag text to a small integer, searched by name through the
 * ordered map and by ID through a walk over the entries.
 */
#include "External/vorlex/ShaderTags.h"

#include "Runtime/Utilities/StringUtilities.h"

namespace Vorlex
{
ShaderTagIDMap s_ShaderTagIDs;

bool ShaderTagNameLess::operator()(const std::string& a, const std::string& b) const
{
    return StrICmp(a, b) < 0;
}
} // namespace Vorlex

int GetShaderTagID(const std::string& name)
{
    Vorlex::ShaderTagIDMap::const_iterator found = Vorlex::s_ShaderTagIDs.find(name);
    if (found != Vorlex::s_ShaderTagIDs.end())
        return found->second;
    // Taken before the insert: with two entries stored, the third gets 2.
    const int id = static_cast<int>(Vorlex::s_ShaderTagIDs.size());
    Vorlex::s_ShaderTagIDs.insert(std::make_pair(name, id));
    return id;
}

std::string GetShaderTagName(int id)
{
    for (const auto& entry : Vorlex::s_ShaderTagIDs)
    {
        if (entry.second == id)
            return entry.first;
    }
    return "<unknown tag>";
}
