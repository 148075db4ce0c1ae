// Tools/DataBuilder/DataFileLayout.h
// What the player expects of each file of the Data folder: its name, the path other files use to
// reference it, and the file IDs of its objects.
//
// File IDs (never 0). An object's ID is explicit ("id") or assigned. Some objects have a fixed ID, and
// an explicit one must then equal it:
//   - mainData: the global manager of manager-context slot i at i + 1 (a global manager whose class no
//     slot expects is refused);
//   - sharedassets<n>.assets: its PreloadData at 1 (ID 1 is kept for it even when there is none);
//   - quelt default resources: an object with a "resource" name at the built-in table's ID for that
//     name and its class; an object there needs a "resource" or an explicit ID.
// The other objects are numbered densely in listing order from the lowest free ID (from 18 in mainData,
// above the global managers' IDs; from 2 in shared-asset files), skipping the taken ones. In files that
// hold a level (mainData, level<n>) the level managers are numbered first, and every level manager's ID
// must lie below every other level object's ID. IDs must be unique and below 2^31.
#pragma once
#include "Tools/DataBuilder/ProjectDescription.h"

#include <string>
#include <vector>

// The kind of a file by its name; false for a name the player never opens.
bool ClassifyDataFileName(const std::string& name, DataFileKind& kind);

// The path name written into the external references of the files that point into this one (the
// built-in resource file is known by its library path, which the player maps onto the shipped file).
std::string GetDataFileReferencePath(const FileDescription& file);
// That path for the built-in resource file.
std::string GetBuiltinResourcesReferencePath();

// Gives every object of the file its ID by the rules above; false with messages on any conflict.
bool AssignFileIDs(FileDescription& file, std::vector<std::string>& errors);
