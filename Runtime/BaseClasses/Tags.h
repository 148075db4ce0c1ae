// Runtime/BaseClasses/Tags.h
// Tag and layer names. Process-wide tables: tag names by tag, tags by name, the 32 layer names and
// layers by name. Tags 0-7 and layers 0-7 are built in (the defaults below); user tags are numbered
// from 20000 in the order the project lists them, user layers are 8-31.
//
// Registration keeps the first entry in each map (duplicates are logged as plain log lines naming the
// tag manager), so the first name wins a by-name lookup and a named tag or layer keeps its name. Empty
// names are entered too: after a project with unnamed user layers is read, the empty name maps to the
// first layer registered with it.
//
// The TagManager (manager-context slot 2) holds no names itself: reading one rebuilds the
// tables from the defaults and the project's lists. Main thread only.
#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/StringUtilities.h"
#include <string>
#include <vector>

// Empties all four tables, then registers the default tags (0 "Untagged", 1 "Respawn", 2 "Finish",
// 3 "EditorOnly", 5 "MainCamera", 7 "GameController", 6 "Player") and layers (0 "Default",
// 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water").
void RegisterDefaultTagsAndLayerMasks();
void RegisterTag(UInt32 tag, const std::string& name);
// `layer` 0-31.
void RegisterLayer(UInt32 layer, const std::string& name);
// The tag's name, or "" when it has none.
std::string TagToString(UInt32 tag);
// The tag, or -1 (all bits set) for an unregistered name.
UInt32 StringToTag(const std::string& name);
// The layer's name; "" for an unnamed layer or one outside 0-31.
std::string LayerToString(UInt32 layer);
// The layer, or -1 for an unregistered name.
UInt32 StringToLayer(const std::string& name);
inline int GetDefaultLayer()
{
    return 0;
}
// Index of the highest set bit, -1 for 0.
int HighestBit(UInt32 value);

// The first user tag number and the highest one a tag manager writes back.
constexpr UInt32 kFirstUserTag = 20000;
constexpr UInt32 kLastUserTag = 30000;

class TagManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(TagManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(TagManager)
public:
    TagManager(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode) {}

    virtual void Update() {}

    // What a write transfers as "tags": the names of tags 20000-30000 in ascending order, with an empty
    // name appended when the list would otherwise be empty or end in a non-empty name.
    static std::vector<std::string> GetUserTagsForWriting();
    // What reading does with the transferred lists: rebuild the tables from the defaults, register
    // the tags from 20000 on and the layers 8-31 (the names given for layers 0-7 are ignored).
    static void RegisterReadTagsAndLayers(const std::vector<std::string>& tags,
                                          const std::string (&layers)[32]);
    // The serialized field name of a layer ("Builtin Layer %d" for 0-7, "User Layer %d" for 8-31).
    static const char* GetLayerFieldName(int layer);
};

template <class TransferFunction> void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    const bool reading = TransferIsReading(transfer);

    std::vector<std::string> tags;
    std::string layers[32];
    if (!reading)
        tags = GetUserTagsForWriting();
    for (int layer = 0; layer < 32; ++layer)
        layers[layer] = LayerToString(static_cast<UInt32>(layer));

    transfer.Transfer(tags, "tags", kSimpleFieldFlag);
    for (int layer = 0; layer < 8; ++layer)
        transfer.Transfer(layers[layer], GetLayerFieldName(layer), kSimpleFieldFlag | kHintBit4);
    for (int layer = 8; layer < 32; ++layer)
        transfer.Transfer(layers[layer], GetLayerFieldName(layer), kSimpleFieldFlag);

    if (reading)
        RegisterReadTagsAndLayers(tags, layers);
}
