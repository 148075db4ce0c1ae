// Runtime/Misc/PlayerSettings.h
// The build's product-level settings. The player settings (manager-context slot 0) are
// the first object read from the main data file and live until the very end of shutdown. Most values
// are only stored; the ones that steer behaviour:
//   - defaultScreenOrientation: the orientation chosen at start-up;
//   - targetResolution: 0 or 2 make the GL surface use the screen's full pixel resolution, any other
//     value the view's size in points (QueltGetTargetResolution);
//   - m_RenderingPath: the cameras' default rendering path, kept within 0..2 by CheckConsistency;
//   - runInBackground: read and written at run time (the only value that changes after loading);
//   - "Override IPod Music": the audio session category (2 when set, 1 when clear; mixing with other
//     audio only when clear).
// Console logging stays silent until the player settings exist (GetPlayerSettingsPtr). Main thread only.
#pragma once
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Utilities/HookTable.h"
#include <string>

// The supported aspect ratios. In memory index 0 is "Others", 1 "4:3", 2 "5:4", 3 "16:10", 4 "16:9";
// the stream holds "4:3", "5:4", "16:10", "16:9", then "Others", one byte each, then alignment.
struct AspectRatios
{
    enum Ratio
    {
        kOthers = 0,
        k4by3 = 1,
        k5by4 = 2,
        k16by10 = 3,
        k16by9 = 4,
        kCount = 5
    };
    bool supported[kCount] = {true, true, true, true, true};

    static const char* GetTypeString() { return "AspectRatios"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(supported[k4by3], "4:3");
        transfer.Transfer(supported[k5by4], "5:4");
        transfer.Transfer(supported[k16by10], "16:10");
        transfer.Transfer(supported[k16by9], "16:9");
        transfer.Transfer(supported[kOthers], "Others");
        transfer.Align();
    }
};

class PlayerSettings : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(PlayerSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(PlayerSettings)

public:
    static constexpr int kClassVersion = 2;
    // The rendering paths a camera can take.
    static constexpr int kMaxRenderingPath = 2;

    PlayerSettings(BaseAllocator* allocator, ObjectCreationMode mode);

    // Clamps m_RenderingPath to 0..2.
    void CheckConsistency() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    // Fields are public data of a plain settings record; the serialized names are in Transfer.
    std::string companyName;
    std::string productName;
    bool AndroidProfiler = false;
    SInt32 defaultScreenOrientation = 0;
    SInt32 targetDevice = 2;
    SInt32 targetPlatform = 1;
    SInt32 targetResolution = 0;
    SInt32 defaultScreenWidth = 1024;
    SInt32 defaultScreenHeight = 768;
    SInt32 defaultScreenWidthWeb = 600;
    SInt32 defaultScreenHeightWeb = 450;
    SInt32 displayResolutionDialog = 1;
    AspectRatios m_SupportedAspectRatios;
    SInt32 m_RenderingPath = 1;
    bool defaultIsFullScreen = false;
    bool useAlphaInDashboard = false;
    bool runInBackground = false;
    bool captureSingleScreen = false;
    bool overrideIPodMusic = false; // "Override IPod Music"
    bool usePlayerLog = true;
    // Not serialized: the application's absolute URL and source value (always empty in this player).
    std::string absoluteURL;
    std::string srcValue;

private:
    // Present in every main data file; their values mean nothing to the player.
    std::string m_ReservedString;
    UInt8 m_ReservedByte = 0;
};

// Whether the player keeps running while the application is in the background (false before the
// player settings exist); the setter does nothing then. Switching it on resumes a paused player
// through the resume hook.
bool GetPlayerRunInBackground();
void SetPlayerRunInBackground(bool run);

// The pause state belongs to the player above this library; its start-up fills the table.
struct PlayerSettingsHooks
{
    // Sets the player running (pause state 0); absent: nothing is resumed.
    void (*resumePlayer)() = nullptr;
};
void SetPlayerSettingsHooks(const PlayerSettingsHooks& hooks);
const PlayerSettingsHooks& GetPlayerSettingsHooks();
// The table's entries: whether the player fills each, and what an absent one answers (HookTable.h).
#define QUELT_PLAYER_SETTINGS_HOOK_ENTRIES(ENTRY, T) ENTRY(T, resumePlayer, Player, "nothing is resumed")
QUELT_HOOK_TABLE_COVERS(PlayerSettingsHooks, QUELT_PLAYER_SETTINGS_HOOK_ENTRIES);

// Registers BuildSettings, PlayerSettings and ResourceManager. Call before RegisterPlaceholderClasses, so
// they take their class table rows instead of placeholders.
void RegisterPlayerSettingsClasses();

// In the header so that other transfer kinds (the data builder's) can instantiate it.
template <class TransferFunction> void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersion(transfer, kClassVersion);
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(targetPlatform, "targetPlatform");
    transfer.Transfer(targetResolution, "targetResolution");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    transfer.Transfer(m_ReservedString, "m_ReservedString");
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(useAlphaInDashboard, "useAlphaInDashboard");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    transfer.Transfer(m_ReservedByte, "m_ReservedByte");
    transfer.Transfer(overrideIPodMusic, "Override IPod Music");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Align();
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
}
