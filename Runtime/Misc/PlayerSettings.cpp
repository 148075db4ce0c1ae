/*
 * Checks the loaded player settings, gives access to the run-in-background flag and registers the
 * settings classes. The flag lives in the PlayerSettings object, while the resume hook lives in a
 * table of its own.
 */
#include "Runtime/Misc/PlayerSettings.h"

#include <algorithm>

IMPLEMENT_CLASS_HAS_INIT(PlayerSettings)
IMPLEMENT_OBJECT_SERIALIZE(PlayerSettings)

PlayerSettings::PlayerSettings(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // A stored 7 becomes 2, and -1 becomes 0.
    m_RenderingPath = std::clamp<SInt32>(m_RenderingPath, 0, kMaxRenderingPath);
}

bool GetPlayerRunInBackground()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->runInBackground;
}

namespace
{
PlayerSettingsHooks s_Hooks;
}

void SetPlayerSettingsHooks(const PlayerSettingsHooks& hooks)
{
    s_Hooks = hooks;
}

const PlayerSettingsHooks& GetPlayerSettingsHooks()
{
    return s_Hooks;
}

void SetPlayerRunInBackground(bool run)
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr || settings->runInBackground == run)
        return;
    // Stored before the hook runs, so a hook that asks GetPlayerRunInBackground already gets the
    // new value.
    settings->runInBackground = run;
    if (run && s_Hooks.resumePlayer != nullptr)
        s_Hooks.resumePlayer();
}

int RegisterClass_BuildSettings();
int RegisterClass_ResourceManager();
int RegisterClass_AssetBundle();

void RegisterPlayerSettingsClasses()
{
    RegisterClass_PlayerSettings();
    RegisterClass_BuildSettings();
    RegisterClass_ResourceManager();
    RegisterClass_AssetBundle();
}
