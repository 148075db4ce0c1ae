/*
 * Turns shader property names into integers and back through one global table. A name seen for the
 * first time is classed as a built-in vector, matrix or texture environment parameter, or else
 * given the next free number, and the result is cached under a copy of the name. Built-in numbers
 * carry a kind tag, which the reverse lookup uses to pick the right name source.
 */
#include "Runtime/Shaders/FastPropertyName.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <cstring>
#include <map>

namespace Vorlex
{
namespace
{
struct NameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
// Keys are copies owned by the table.
typedef std::map<const char*, int, NameLess> FastPropertyMap;

const char* const kNoName = "<noninit>";
} // namespace

FastPropertyMap* gFastPropertyMap = nullptr;
int gFastPropertyFreeIndex = 0;

void FastPropertyName::Init(const char* name)
{
    if (!gFastPropertyMap)
        gFastPropertyMap = new FastPropertyMap();
    // NameLess calls strcmp, which must not be given a null pointer.
    if (!name)
        name = "";
    FastPropertyMap::const_iterator found = gFastPropertyMap->find(name);
    if (found != gFastPropertyMap->end())
    {
        index = found->second;
        return;
    }
    // Built-in names do not use up the counter: starting from 0, a custom name, a built-in and
    // another custom name leave the custom ones with 0 and 1.
    int number = 0;
    if (IsVectorBuiltinParam(name, &number))
        index = number | kBuiltinVectorKind;
    else if (IsMatrixBuiltinParam(name, &number))
        index = number | kBuiltinMatrixKind;
    else if (IsTexEnvBuiltinParam(name, &number))
        index = number | kBuiltinTexEnvKind;
    else
        index = gFastPropertyFreeIndex++;
    const size_t length = std::strlen(name);
    char* copy = new char[length + 1];
    std::memcpy(copy, name, length + 1);
    gFastPropertyMap->insert(std::make_pair(copy, index));
}

const char* FastPropertyName::GetName() const
{
    if (index == -1)
        return kNoName;
    const char* builtin = nullptr;
    bool isBuiltin = true;
    if (IsBuiltinVector())
        builtin = GetBuiltinVectorParamName(BuiltinIndex());
    else if (IsBuiltinMatrix())
        builtin = GetBuiltinMatrixParamName(BuiltinIndex());
    else if (IsBuiltinTexEnv())
        builtin = GetBuiltinTexEnvParamName(BuiltinIndex());
    else
        isBuiltin = false;
    if (isBuiltin)
        return builtin ? builtin : kNoName;
    if (gFastPropertyMap)
    {
        // The map is ordered by name, so finding a number means a linear scan. The returned string
        // belongs to the table and dies in CleanupFastPropertyNames.
        for (const FastPropertyMap::value_type& entry : *gFastPropertyMap)
            if (entry.second == index)
                return entry.first;
    }
    return kNoName;
}

void CleanupFastPropertyNames()
{
    if (!gFastPropertyMap)
        return;
    // Freeing the keys first works because neither iterating nor destroying the map compares them.
    // The free index is not reset, so later custom names get new numbers.
    for (FastPropertyMap::value_type& entry : *gFastPropertyMap)
        delete[] entry.first;
    delete gFastPropertyMap;
    gFastPropertyMap = nullptr;
}
} // namespace Vorlex
