// External/vorlex/ShaderKeywords.h
// Shader keywords: names of shader variants ("LIGHTMAP_ON", ...), each owning one bit of a 32-bit
// keyword set. Names are case-sensitive. The fifteen built-in keywords take indices 0-14 in a fixed
// order; new names follow in order of first use. The table holds at most 31 names (indices 0-30):
// every further name gets 31 without being stored, so such names all share bit 31.
#pragma once
#include <cstdint>
#include <string>

namespace keywords
{
// The keyword's index; creates the table with the built-in keywords first when it does not exist.
int Create(const std::string& name);
// Creates the table and enters the built-in keywords (no effect when it exists).
void Initialize();
// Frees the table; the next Create starts again from the built-in keywords.
void Cleanup();
// Sets, resp. clears, the bit of the name's index (created when new) in g_ShaderKeywords; names beyond
// the table share bit 31.
void Enable(const std::string& name);
void Disable(const std::string& name);
} // namespace keywords

// The global keyword set the renderer switches: bit i set = keyword i enabled. 0 at start.
extern uint32_t g_ShaderKeywords;
