/*
 * Sorts the names of the Data folder's files into kinds and gives the objects of one file their
 * file IDs. The kind chosen by ClassifyDataFileName steers the rest: which objects have a fixed
 * ID, which IDs are held back, and where dense numbering starts. AssignFileIDs runs in two passes,
 * fixed and explicit IDs first and dense numbers around them, and ends with an order check on
 * files that hold a level. Problems are appended to the caller's error list and the work goes on,
 * so one run reports as many conflicts as it can.
 */
#include "Tools/DataBuilder/DataFileLayout.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Utilities/StringUtilities.h"
#include "Tools/DataBuilder/BuiltinResourceTable.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace
{
// The name is compared exactly, blanks included. Other files refer to this one by the library path
// below, not by this name.
constexpr const char* kBuiltinResourcesFileName = "quelt default resources";
// The path the player's built-in resource manager opens (and maps onto the shipped file).
constexpr const char* kBuiltinResourcesReferencePath = "Library/quelt default resources";
// IDs are computed as long long and compared with this limit before they are narrowed to SInt32,
// so a too large "id" gives a message and does not wrap.
constexpr long long kHighestFileID = INT32_MAX;
// mainData: the global managers sit at slot + 1.
constexpr long long kFirstMainDataObjectID = ManagerContext::kGlobalManagerCount + 1;
// Also used as the ID of the AssetBundle object in an asset-bundle file, which takes the same
// first place there.
constexpr long long kPreloadDataID = 1;

// True for a decimal number without sign or leading zeros.
bool IsLevelNumber(const std::string& text)
{
    // Nine digits at most keep the number within 32 bits. "0" and "12" pass; "", "07" and
    // "1234567890" do not.
    if (text.empty() || text.size() > 9 || (text.size() > 1 && text[0] == '0'))
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A streamed scene "BuildPlayer-<scene>" is classified as kLevel, so it follows the level rules
// too.
bool HoldsLevel(DataFileKind kind)
{
    return kind == DataFileKind::kMainData || kind == DataFileKind::kLevel;
}

// The fixed ID of an object (0: none); false with a message when the object cannot be placed.
bool FindFixedID(const FileDescription& file, const ObjectDescription& object, long long& fixedID,
                 std::vector<std::string>& errors)
{
    // Zero can stand for "no fixed ID" because valid file IDs start at 1.
    fixedID = 0;
    if (file.kind != DataFileKind::kBuiltinResources && !object.resource.empty())
    {
        errors.push_back(object.label + ": \"resource\" names objects of the built-in resource file only");
        return false;
    }
    switch (file.kind)
    {
    case DataFileKind::kMainData:
        // Relies on the manager context's class table being filled already. The slot is found by
        // exact class, so slot 4 gives ID 5; a global manager that matches no slot is an error,
        // not an ordinary object.
        if (Object::IsDerivedFromClassID(object.classID, ClassID(GlobalGameManager)))
        {
            for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
            {
                if (GetManagerContext().m_ManagerClassIDs[slot] == object.classID)
                    fixedID = slot + 1;
            }
            if (fixedID == 0)
            {
                errors.push_back(object.label + ": no global-manager slot expects class " + object.className);
                return false;
            }
        }
        return true;
    case DataFileKind::kSharedAssets:
        // Each PreloadData of the file gets the same fixed ID, so a second one is reported as a
        // conflict when AssignFileIDs takes the ID.
        if (object.classID == ClassID(PreloadData))
            fixedID = kPreloadDataID;
        return true;
    case DataFileKind::kBuiltinResources:
        if (!object.resource.empty())
        {
            // The row is looked up by name and class together; a known name listed under another
            // class is refused.
            const BuiltinResourceRow* row = FindBuiltinResource(object.resource, object.className);
            if (row == nullptr)
            {
                errors.push_back(object.label + ": \"" + object.resource +
                                 "\" is not a built-in resource of class " + object.className);
                return false;
            }
            fixedID = row->fileID;
        }
        else if (!object.hasExplicitID)
        {
            // Because of this refusal no object of the built-in resource file ever reaches dense
            // numbering.
            errors.push_back(object.label +
                             ": an object of the built-in resource file needs a \"resource\" name "
                             "from the built-in table or an explicit \"id\"");
            return false;
        }
        return true;
    case DataFileKind::kAssetBundle:
        if (object.classID == ClassID(AssetBundle))
            fixedID = kPreloadDataID;
        return true;
    case DataFileKind::kLevel:
        return true;
    }
    return true;
}

// Why an explicit ID is kept for other objects of the file ("" when it is free to use).
std::string ReservedIDReason(const FileDescription& file, long long id)
{
    if (file.kind == DataFileKind::kMainData && id >= 1 && id < kFirstMainDataObjectID)
        return "IDs 1 to " + std::to_string(kFirstMainDataObjectID - 1) +
               " of mainData belong to the global managers (slot i at i + 1)";
    if (file.kind == DataFileKind::kSharedAssets && id == kPreloadDataID)
        return "ID 1 of a shared-asset file belongs to its PreloadData";
    if (file.kind == DataFileKind::kAssetBundle && id == kPreloadDataID)
        return "ID 1 of an asset-bundle file belongs to its AssetBundle";
    if (file.kind == DataFileKind::kBuiltinResources)
    {
        size_t count = 0;
        const BuiltinResourceRow* rows = GetBuiltinResourceRows(count);
        for (size_t i = 0; i < count; ++i)
        {
            if (rows[i].fileID == id)
                return std::string("the ID belongs to the built-in resource \"") + rows[i].name + "\" (" +
                       rows[i].className + ")";
        }
    }
    return std::string();
}
} // namespace

// Leaves kind untouched when it returns false. The tests are exact and case-sensitive.
bool ClassifyDataFileName(const std::string& name, DataFileKind& kind)
{
    if (name == "mainData")
        kind = DataFileKind::kMainData;
    else if (name == kBuiltinResourcesFileName)
        kind = DataFileKind::kBuiltinResources;
    else if (BeginsWith(name, "level") && IsLevelNumber(name.substr(5)))
        kind = DataFileKind::kLevel;
    else if (BeginsWith(name, "sharedassets") && EndsWith(name, ".assets") &&
             IsLevelNumber(name.substr(12, name.size() - 12 - 7)))
        kind = DataFileKind::kSharedAssets;
    else if (BeginsWith(name, "CustomAssetBundle") && name.find_first_of("/\\") == std::string::npos)
        kind = DataFileKind::kAssetBundle;
    // A scene streamed in a bundle: "BuildPlayer-<scene>" and its "BuildPlayer-<scene>.sharedAssets".
    else if (BeginsWith(name, "BuildPlayer-") && name.find_first_of("/\\") == std::string::npos)
    {
        const bool shared = EndsWith(name, ".sharedAssets");
        // The prefix has 12 characters and ".sharedAssets" 13, so "BuildPlayer-Intro.sharedAssets"
        // (30) leaves 5 for the scene. With nothing left, the scene name is empty and the file is
        // refused.
        if (name.size() - 12 - (shared ? 13 : 0) == 0)
            return false;
        kind = shared ? DataFileKind::kSharedAssets : DataFileKind::kLevel;
    }
    else
        return false;
    return true;
}

std::string GetDataFileReferencePath(const FileDescription& file)
{
    return file.kind == DataFileKind::kBuiltinResources ? kBuiltinResourcesReferencePath : file.name;
}

std::string GetBuiltinResourcesReferencePath()
{
    return kBuiltinResourcesReferencePath;
}

bool AssignFileIDs(FileDescription& file, std::vector<std::string>& errors)
{
    // The list may already hold messages from elsewhere; success here means that it has not grown.
    const size_t errorCount = errors.size();
    std::map<long long, size_t> taken;
    // Claims an ID for one object, and writes fileID only when the ID is in range and free. The
    // map keeps the index of the holder so that a conflict message can name both objects.
    auto take = [&](size_t index, long long id)
    {
        ObjectDescription& object = file.objects[index];
        if (id < 1 || id > kHighestFileID)
        {
            errors.push_back(object.label + ": file ID " + std::to_string(id) + " is outside 1 to " +
                             std::to_string(kHighestFileID));
            return;
        }
        auto [position, inserted] = taken.emplace(id, index);
        if (!inserted)
        {
            errors.push_back(object.label + ": file ID " + std::to_string(id) + " is taken by " +
                             file.objects[position->second].label);
            return;
        }
        object.fileID = static_cast<SInt32>(id);
    };

    // Fixed and explicit IDs first, so that dense numbering can go around them.
    std::vector<size_t> dense;
    for (size_t i = 0; i < file.objects.size(); ++i)
    {
        const ObjectDescription& object = file.objects[i];
        if (object.classID < 0)
            continue; // reported while parsing
        long long fixedID = 0;
        if (!FindFixedID(file, object, fixedID, errors))
            continue;
        if (fixedID != 0)
        {
            // An explicit "id" may repeat the fixed one, but it cannot move the object elsewhere.
            if (object.hasExplicitID && object.explicitID != fixedID)
            {
                errors.push_back(object.label + ": \"id\" " + std::to_string(object.explicitID) +
                                 " is given, but the object's ID in this file is " + std::to_string(fixedID));
                continue;
            }
            take(i, fixedID);
        }
        else if (object.hasExplicitID)
        {
            // In mainData an ordinary object with "id" 5 is refused even if no manager is
            // described for that slot.
            const std::string reason = ReservedIDReason(file, object.explicitID);
            if (!reason.empty())
                errors.push_back(object.label + ": \"id\" " + std::to_string(object.explicitID) +
                                 " is kept: " + reason);
            else
                take(i, object.explicitID);
        }
        else
            dense.push_back(i);
    }

    if (HoldsLevel(file.kind))
    {
        // Level managers are numbered before the level's other objects.
        std::stable_partition(
            dense.begin(), dense.end(),
            [&](size_t index)
            { return Object::IsDerivedFromClassID(file.objects[index].classID, ClassID(LevelGameManager)); });
    }
    long long next = file.kind == DataFileKind::kMainData       ? kFirstMainDataObjectID
                     : file.kind == DataFileKind::kSharedAssets ? kPreloadDataID + 1
                     : file.kind == DataFileKind::kAssetBundle  ? kPreloadDataID + 1
                                                                : 1;
    for (size_t index : dense)
    {
        // Skips IDs claimed in the first pass; next only grows, so a number is not handed out
        // twice.
        while (taken.count(next) != 0 || !ReservedIDReason(file, next).empty())
            ++next;
        take(index, next++);
    }

    // Runs only without new errors, since a refused object has no ID to compare. Dense numbering
    // alone cannot guarantee the order: an ordinary object with explicit "id" 1 pushes a level
    // manager to 2, which is reported here.
    if (HoldsLevel(file.kind) && errors.size() == errorCount)
    {
        const ObjectDescription* lastManager = nullptr;
        const ObjectDescription* firstOther = nullptr;
        for (const ObjectDescription& object : file.objects)
        {
            if (Object::IsDerivedFromClassID(object.classID, ClassID(LevelGameManager)))
            {
                if (lastManager == nullptr || object.fileID > lastManager->fileID)
                    lastManager = &object;
            }
            else if (!Object::IsDerivedFromClassID(object.classID, ClassID(GameManager)))
            {
                if (firstOther == nullptr || object.fileID < firstOther->fileID)
                    firstOther = &object;
            }
        }
        // Comparing the highest manager ID with the lowest ID of the others is enough to prove the
        // order for every pair.
        if (lastManager != nullptr && firstOther != nullptr && lastManager->fileID > firstOther->fileID)
            errors.push_back(
                lastManager->label + ": the level managers come first in a level file, but its ID " +
                std::to_string(lastManager->fileID) + " lies above the ID " +
                std::to_string(firstOther->fileID) + " of " + firstOther->label +
                (lastManager->addedByBuilder
                     ? " (the builder adds this manager to every level: leave the level's lowest "
                       "IDs free for it, or describe it)"
                     : ""));
    }
    return errors.size() == errorCount;
}
