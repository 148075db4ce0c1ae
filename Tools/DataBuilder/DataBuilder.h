// Tools/DataBuilder/DataBuilder.h
// Builds the serialized files of the game's Data folder from one project description
// (ProjectDescription.h). The steps:
//   1. parse and check the description; assign file IDs (DataFileLayout.h);
//   2. produce every object of every file (Object::Produce, then Reset: what the description does not
//      give keeps these defaults);
//   3. fill each object through its class's own Transfer with JSONRead (BuilderClassRegistry.h), then
//      the class's extra-field fillers; references resolve to the produced objects, "key" within the
//      file and "file:key" across files, and must point to an object of the declared class. Script
//      components are filled last, once the script manager has loaded the assemblies and the script
//      assets know their classes (ScriptBuilder.h); a project with script objects runs the scripting
//      runtime over the managed folder of the build options, a project without them never starts it;
//   4. write each file with SerializedFile's writer (format version 8, little-endian metadata, engine
//      version and platform of the player, no type trees). References are written through the
//      persistent-manager hook: an object of the file being written is file index 0, an object of
//      another file gets that file's external reference entry (appended in order of first use, index
//      1 to n), named by the path the player opens it under.
// Before step 1's IDs, a mainData lacking one of the managers the player reads first gets it with its
// defaults (DataBuildOptions::addMissingPreloadedManagers), and every file holding a level (mainData and
// the level files) lacking a HaloManager or LightmapSettings gets one with its defaults, numbered with
// the level managers before the level's other objects (DataBuildOptions::addMissingLevelManagers). An
// additive load reads a level's lightmap settings only, so these added managers never double those of the
// loaded scene. Any error in any step fails the whole build: no file is written, and every message names the
// project, file, object and field concerned. The builder's objects are destroyed again before the
// build returns.
//
// The engine must be started for building first (InitializeDataBuilderEngine, BuilderStartup.h).
// Main thread only; the persistent-manager hooks are replaced while files are written and restored.
#pragma once
#include "Runtime/BaseClasses/ObjectDefines.h"

#include <string>
#include <vector>

struct BuiltDataFile
{
    std::string name; // the file name inside the Data folder
    std::vector<UInt8> bytes;
};

struct DataBuildResult
{
    bool succeeded = false;
    std::vector<std::string> errors;
    // Every file of the project, in the description's order (empty when the build failed).
    std::vector<BuiltDataFile> files;
    size_t objectCount = 0;
};

struct DataBuildOptions
{
    // The folder named "Managed" that holds QueltEngine.dll, the class libraries and the script
    // assemblies (with their AOT images), as the player's Data/Managed. Needed only by projects with
    // script objects; the runtime of a process runs over one such folder (ScriptBuilder.h).
    std::string managedFolder;
    // A mainData that lacks one of the managers the player reads first (PlayerSettings, InputManager,
    // BuildSettings, RenderManager, QualitySettings) gets it with the class's defaults. Off, such a
    // mainData is written as described (and the player refuses to start on it).
    bool addMissingPreloadedManagers = true;
    // Every file holding a level (mainData, level<n>) that lacks a HaloManager or LightmapSettings gets
    // one with the class's defaults. Off, such a file is written as described (the player then makes
    // the missing level managers with their defaults when it loads the level).
    bool addMissingLevelManagers = true;
    // Where project paths are also looked for: files that the build makes from the project's own
    // scripts (the sounds under Assets/Sounds). Empty: only the project folder.
    std::string generatedFolder;
};

// Builds the project described by `projectText` into memory; `sourceName` names it in messages.
// `projectFolder` is the folder that "textFile" string values are read from (JSONRead.h); empty when
// the description has no folder, which makes every "textFile" an error.
DataBuildResult BuildData(const std::string& projectText, const std::string& sourceName,
                          const std::string& projectFolder = std::string(),
                          const DataBuildOptions& options = DataBuildOptions());

// Reads the project file, builds it with the file's folder as project folder, and writes every file
// into `outputFolder` (created when missing). Without a managed folder in the options,
// `<outputFolder>/Managed` is used when it exists.
// The files are written under temporary names first and renamed when all are written, so a failed
// build leaves no new or half-written file behind.
DataBuildResult BuildDataFolder(const std::string& projectPath, const std::string& outputFolder,
                                const DataBuildOptions& options = DataBuildOptions());
