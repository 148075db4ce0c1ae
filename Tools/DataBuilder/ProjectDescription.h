// Tools/DataBuilder/ProjectDescription.h
// The data builder's project description: one JSON document listing every file of the game's Data
// folder and, per file, its objects with their class, key, file ID and fields.
//
//   { "files": [ { "file": "mainData",
//                  "objects": [ { "class": "TagManager", "key": "tags", "fields": { ... } }, ... ] },
//                ... ] }
//
// Parsing checks everything that does not need the objects themselves: the JSON is well formed and
// holds no key twice in one object; every document, file and object key is one the format knows; file
// names are the player's own ("mainData", "level<n>", "sharedassets<n>.assets", "quelt default
// resources") and unique; object keys are unique in their file and hold no ':'; explicit IDs are
// integers; every class is a registered, concrete, non-placeholder class that the builder has a filler
// for (BuilderClassRegistry.h). Every problem found is reported (not only the first), each naming the
// file and object. The class registry must be initialised (BuilderStartup.h).
#pragma once
#include "Runtime/BaseClasses/ObjectDefines.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

enum class DataFileKind
{
    kMainData,         // "mainData": the global managers (slot i at file ID i + 1) and level 0
    kLevel,            // "level<n>": the level managers first, then the level's objects
    kSharedAssets,     // "sharedassets<n>.assets": its PreloadData at file ID 1
    kBuiltinResources, // "quelt default resources": the built-in resources at their fixed IDs
    kAssetBundle,      // "CustomAssetBundle...": a downloaded bundle's file, its AssetBundle at file ID 1
};

struct ObjectDescription
{
    std::string key; // empty: the object cannot be referenced
    std::string className;
    int classID = -1;
    bool hasExplicitID = false;
    long long explicitID = 0;
    std::string resource; // the built-in resource name (built-in resource file only)
    // The "fields" object inside the project's document; null when none is given.
    const nlohmann::json* fields = nullptr;
    // Not described: added by the builder with the class's defaults (a manager the player needs).
    bool addedByBuilder = false;
    // Assigned by AssignFileIDs (DataFileLayout.h).
    SInt32 fileID = 0;
    // The text that starts every message about the object: `<source>: file "x", object "key" (Class)`.
    std::string label;
};

struct FileDescription
{
    std::string name;
    DataFileKind kind = DataFileKind::kLevel;
    std::vector<ObjectDescription> objects;
};

struct ProjectDescription
{
    ProjectDescription() = default;
    // The objects point into the document.
    ProjectDescription(const ProjectDescription&) = delete;
    ProjectDescription& operator=(const ProjectDescription&) = delete;

    std::string sourceName;
    nlohmann::json document;
    std::vector<FileDescription> files;
};

// Parses and checks `text` (named `sourceName` in messages); false with the messages appended to
// `errors` when anything is wrong.
bool ParseProjectDescription(const std::string& text, const std::string& sourceName,
                             ProjectDescription& project, std::vector<std::string>& errors);
