// Runtime/Misc/BuildSettings.h
// What was built into the data folder. The build settings (manager-context slot 11) hold
// the scene paths of the build in level order, the engine version that wrote the data and two build
// switches; after loading they derive the file name of every level. This module also fixes how a
// level index or name becomes its pair of files, relative to the data folder (the process's current
// directory):
//
//     level 0                      "mainData"            + "sharedassets0.assets"
//     level i >= 1                 "level<i-1>"          + "sharedassets<i>.assets"
//     a scene from an asset bundle "BuildPlayer-<name>"  + "BuildPlayer-<name>.sharedAssets"
//
// and the comparable integer form of an engine version string (GetNumericVersion).
//
// Whether an asset bundle provides a scene is the persistent manager's knowledge
// (HasMemoryOrCachedSerializedFile); tests may answer instead through SetLateBoundLevelQuery. Without
// a persistent manager no bundle provides any scene. Main thread only.
#pragma once
#include "Runtime/BaseClasses/ManagerContext.h"
#include <string>
#include <vector>

class BuildSettings : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(BuildSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(BuildSettings)

public:
    static constexpr int kClassVersion = 2;
    static constexpr const char* kDefaultVersion = "1.6.0";

    BuildSettings(BaseAllocator* allocator, ObjectCreationMode mode);

    // Fills the level file names ("mainData", then "level%d" with i - 1) and the numeric version. A
    // build without levels still has level 0: one empty scene name stored in "mainData".
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The level's file name; empty when the index is negative or not below the level count.
    std::string GetLevelPathName(int index) const;
    // The scene path reduced to its last component without extension; empty out of range.
    std::string GetLevelName(int index) const;
    // The first index whose reduced scene name equals `name` ignoring case, or -1.
    int GetLevelIndex(const std::string& name) const;
    int GetLevelCount() const { return static_cast<int>(m_Levels.size()); }

    const std::vector<std::string>& GetLevels() const { return m_Levels; }
    void SetLevels(const std::vector<std::string>& levels) { m_Levels = levels; }
    const std::string& GetVersion() const { return m_Version; }
    void SetVersion(const std::string& version) { m_Version = version; }
    SInt32 GetIntVersion() const { return m_IntVersion; }
    bool GetEnableDynamicBatching() const { return m_EnableDynamicBatching; }
    bool GetIsDebugBuild() const { return m_IsDebugBuild; }
    void SetEnableDynamicBatching(bool enable) { m_EnableDynamicBatching = enable; }
    void SetIsDebugBuild(bool debugBuild) { m_IsDebugBuild = debugBuild; }

private:
    std::vector<std::string> m_Levels;         // "levels": scene paths in level order
    std::vector<std::string> m_LevelFileNames; // run-time only
    bool m_EnableDynamicBatching = true;
    bool m_IsDebugBuild = true;
    SInt32 m_IntVersion = 0;
    std::string m_Version;
    // Present in every main data file; their values mean nothing to the player.
    UInt8 m_ReservedBytes[6] = {};
    std::string m_ReservedString;
};

// The numeric engine version: eight 4-bit fields, most significant first: major tens, major units,
// minor, fix, release kind (d 2, a 4, b 6, f or r 8, anything else 0; none given counts as r), build
// hundreds, tens, units. A larger value is a later version; "" gives 0. A character that is not a
// decimal digit where a digit is expected counts as 0, so every field stays within its four bits.
SInt32 GetNumericVersion(const std::string& version);

// The files of a level, by name (index -1) or by index. A scene provided by an asset bundle (name
// only) gives the "BuildPlayer-" pair and level index -1. Otherwise the level must be in the build
// and its file must exist in the data folder; if not, the error "Level '<name>' (<index>) couldn't be
// loaded because it has not been added to the build settings. ..." is logged and false returned.
// The outputs are cleared first (level index -1).
bool GetLevelAndAssetPath(const std::string& name, int index, std::string* levelPath, std::string* assetPath,
                          int* levelIndex);

// Whether the persistent manager holds the serialized file "BuildPlayer-<name>" in memory or in its
// cache.
bool GetHasLateBoundLevelFromAssetBundle(const std::string& name);

// Replaces the persistent manager's answer to "do you hold this serialized file in memory or in your
// cache"; null restores the persistent manager's own.
typedef bool (*LateBoundLevelQuery)(const std::string& serializedFileName);
void SetLateBoundLevelQuery(LateBoundLevelQuery query);

// The level count of the build settings (0 before they exist).
int PlayerGetLevelCount();

// In the header so that other transfer kinds (the data builder's) can instantiate it.
template <class TransferFunction> void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersion(transfer, kClassVersion);
    transfer.Transfer(m_Levels, "levels");
    static const char* const kReservedByteNames[6] = {"m_Reserved0", "m_Reserved1", "m_Reserved2",
                                                      "m_Reserved3", "m_Reserved4", "m_Reserved5"};
    for (int i = 0; i < 6; ++i)
        transfer.Transfer(m_ReservedBytes[i], kReservedByteNames[i]);
    transfer.Transfer(m_EnableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(m_IsDebugBuild, "isDebugBuild");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Transfer(m_ReservedString, "m_ReservedString");
}
