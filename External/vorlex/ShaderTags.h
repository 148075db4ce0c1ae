// External/vorlex/ShaderTags.h
// The tag dictionary: tag names and tag values of `Tags` blocks become small integers compared
// without regard to ASCII letter case ("Queue", "QUEUE" and "queue" are one entry, stored with the
// spelling entered first). IDs are handed out in order of first use from 0 and stay stable until
// the shader language's clean-up empties the dictionary.
#pragma once
#include <map>
#include <string>

namespace Vorlex
{
struct ShaderTagNameLess
{
    bool operator()(const std::string& a, const std::string& b) const;
};
typedef std::map<std::string, int, ShaderTagNameLess> ShaderTagIDMap;

extern ShaderTagIDMap s_ShaderTagIDs;
} // namespace Vorlex

// The ID of the name, entering it when new.
int GetShaderTagID(const std::string& name);
// The stored spelling of the entry with that ID, or "<unknown tag>".
std::string GetShaderTagName(int id);
