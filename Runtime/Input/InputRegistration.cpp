/*
 * Registers two engine classes and puts the input reset and the quality settings' application into
 * the level loader's hook table.
 */
#include "Runtime/Input/InputRegistration.h"

#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Misc/LevelLoading.h"

int RegisterClass_InputManager();
int RegisterClass_QualitySettings();

void RegisterInputClasses()
{
    RegisterClass_InputManager();
    RegisterClass_QualitySettings();
}

namespace
{
void ApplyCurrentQualitySettings()
{
    if (QualitySettings* quality = GetQualitySettings())
        quality->ApplySettings(-1, false);
}
} // namespace

void InstallInputHooks()
{
    // Read, changed and stored back whole, so that entries set earlier by other code survive.
    LevelLoadingHooks levels = GetLevelLoadingHooks();
    levels.resetInput = &ResetInput;
    levels.applyQualitySettings = &ApplyCurrentQualitySettings;
    SetLevelLoadingHooks(levels);
}
