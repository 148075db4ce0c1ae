/*
 * Maps tag and layer names to numbers and back through tables shared by the whole process. The
 * registration functions fill the tables and the lookups only read them. Reading a tag manager
 * goes through RegisterReadTagsAndLayers, which resets to the defaults before adding the project's
 * names, so nothing registered earlier survives a read.
 */
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Utilities/LogAssert.h"
#include <map>

IMPLEMENT_CLASS(TagManager)
IMPLEMENT_OBJECT_SERIALIZE(TagManager)

namespace
{
// The two directions are filled independently, so a clash in one does not keep the entry out of
// the other.
struct TagTables
{
    std::map<UInt32, std::string> tagToString;
    std::map<std::string, UInt32> stringToTag;
    std::string maskToString[32];
    std::map<std::string, UInt32> stringToMask;
};

TagTables& Tables()
{
    // Built on first use, so registration does not depend on the initialization order of globals.
    static TagTables tables;
    return tables;
}

int TagManagerInstanceID()
{
    // Log lines carry ID 0 when the context has no tag manager.
    GameManager* manager = GetManagerPtrFromContext(ManagerContext::kTagManager);
    return manager ? manager->GetInstanceID() : 0;
}

} // namespace

void RegisterDefaultTagsAndLayerMasks()
{
    // Registration keeps existing entries, so without this clearing old names would survive and
    // block new ones.
    TagTables& tables = Tables();
    tables.tagToString.clear();
    tables.stringToTag.clear();
    tables.stringToMask.clear();
    for (std::string& name : tables.maskToString)
        name.clear();

    RegisterTag(0, "Untagged");
    RegisterTag(1, "Respawn");
    RegisterTag(2, "Finish");
    RegisterTag(3, "EditorOnly");
    RegisterTag(5, "MainCamera");
    RegisterTag(7, "GameController");
    RegisterTag(6, "Player");

    RegisterLayer(0, "Default");
    RegisterLayer(1, "TransparentFX");
    RegisterLayer(2, "Ignore Raycast");
    RegisterLayer(4, "Water");
}

void RegisterTag(UInt32 tag, const std::string& name)
{
    TagTables& tables = Tables();
    // With the defaults loaded, RegisterTag(20000, "Player") logs here and "Player" still finds 6,
    // yet tag 20000 gets the name "Player" below. Repeated empty names are normal and are not
    // logged.
    if (!tables.stringToTag.emplace(name, tag).second && !name.empty())
        QUELT_LOG("Default GameObject Tag: " + name + " already registered", __FILE__, kLogModeLog,
                  TagManagerInstanceID());
    // An empty name also occupies the tag: a later name for the same number is refused.
    if (!tables.tagToString.emplace(tag, name).second)
        QUELT_LOG("Default GameObject Tag for name: " + name + " already registered", __FILE__, kLogModeLog,
                  TagManagerInstanceID());
}

void RegisterLayer(UInt32 layer, const std::string& name)
{
    if (layer >= 32)
        return;
    TagTables& tables = Tables();
    if (!tables.stringToMask.emplace(name, layer).second && !name.empty())
        QUELT_LOG("Default GameObject BitMask: " + name + " already registered", __FILE__, kLogModeLog,
                  TagManagerInstanceID());
    // Unlike a tag, a layer holding an empty name still counts as free and can be named later.
    if (!tables.maskToString[layer].empty())
        QUELT_LOG("Default GameObject BitMask for name: " + name + " already registered", __FILE__,
                  kLogModeLog, TagManagerInstanceID());
    else
        tables.maskToString[layer] = name;
}

std::string TagToString(UInt32 tag)
{
    const TagTables& tables = Tables();
    auto found = tables.tagToString.find(tag);
    // Using find keeps a lookup from inserting an entry for an unknown tag.
    return found == tables.tagToString.end() ? std::string() : found->second;
}

UInt32 StringToTag(const std::string& name)
{
    const TagTables& tables = Tables();
    auto found = tables.stringToTag.find(name);
    return found == tables.stringToTag.end() ? static_cast<UInt32>(-1) : found->second;
}

std::string LayerToString(UInt32 layer)
{
    if (layer >= 32)
        return std::string();
    return Tables().maskToString[layer];
}

UInt32 StringToLayer(const std::string& name)
{
    const TagTables& tables = Tables();
    auto found = tables.stringToMask.find(name);
    return found == tables.stringToMask.end() ? static_cast<UInt32>(-1) : found->second;
}

// Narrows the value to its highest non-zero nibble, adding up the shifts. For 0x500000 the offset
// becomes 16, then 20, the nibble is 5 with highest bit 2, and the result is 22.
int HighestBit(UInt32 value)
{
    static const int kLastNibble[16] = {-1, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};
    int offset = 0;
    if (value & 0xFFFF0000u)
    {
        offset += 16;
        value >>= 16;
    }
    if (value & 0xFF00u)
    {
        offset += 8;
        value >>= 8;
    }
    if (value & 0xF0u)
    {
        offset += 4;
        value >>= 4;
    }
    const int nibble = kLastNibble[value & 0xF];
    // The nibble is zero only when the whole value was zero, since each shift keeps a non-zero
    // part.
    return nibble < 0 ? -1 : offset + nibble;
}

std::vector<std::string> TagManager::GetUserTagsForWriting()
{
    std::vector<std::string> tags;
    const TagTables& tables = Tables();
    // Names are written without their numbers, and reading numbers them by position, so user tags
    // must be contiguous from kFirstUserTag to keep their numbers.
    for (auto it = tables.tagToString.lower_bound(kFirstUserTag);
         it != tables.tagToString.end() && it->first <= kLastUserTag; ++it)
        tags.push_back(it->second);
    // {"A"} becomes {"A", ""}. After a read the list already ends in an empty name, so repeated
    // saving does not lengthen it.
    if (tags.empty() || !tags.back().empty())
        tags.push_back(std::string());
    return tags;
}

void TagManager::RegisterReadTagsAndLayers(const std::vector<std::string>& tags,
                                           const std::string (&layers)[32])
{
    // Defaults go in first so that built-in names win: a project tag "Player" cannot take over the
    // lookup from tag 6.
    RegisterDefaultTagsAndLayerMasks();
    for (size_t i = 0; i < tags.size(); ++i)
        RegisterTag(kFirstUserTag + static_cast<UInt32>(i), tags[i]);
    for (UInt32 layer = 8; layer < 32; ++layer)
        RegisterLayer(layer, layers[layer]);
}

const char* TagManager::GetLayerFieldName(int layer)
{
    // Built once and never changed, so the returned pointers stay valid between calls.
    static const std::vector<std::string> names = []
    {
        std::vector<std::string> built;
        for (int i = 0; i < 32; ++i)
            built.push_back(i < 8 ? Format("Builtin Layer %d", i) : Format("User Layer %d", i));
        return built;
    }();
    return (layer >= 0 && layer < 32) ? names[layer].c_str() : "";
}
