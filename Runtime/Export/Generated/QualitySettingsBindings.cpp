// Native bodies of the QueltEngine.QualitySettings internal calls (table: QualitySettings.bindings).
// The level steps and clamps are the quality settings' own; without the manager getters answer 0 and
// setters do nothing. The queued-frame limit lives in the graphics device: above 10 becomes 10, any
// negative value -1.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Mono/MonoExportUtility.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

#include <algorithm>

SInt32 QualitySettings_Get_Custom_PropCurrentLevel()
{
    QualitySettings* settings = GetQualitySettings();
    // GetCurrentIndex() is reached only past the null test. The 0 given without a manager is also
    // a real index, so a script can't tell the two apart.
    return settings != nullptr ? settings->GetCurrentIndex() : 0;
}

void QualitySettings_Set_Custom_PropCurrentLevel(SInt32 value)
{
    // The value goes on unchecked, since the range is the manager's to keep. The second argument
    // is true for this direct choice and false for the two single steps below.
    if (QualitySettings* settings = GetQualitySettings())
        settings->SetCurrentIndex(value, true);
}

void QualitySettings_CUSTOM_IncreaseLevel()
{
    // The step starts from the index in force at this call. From index 2 it asks for 3; at the top
    // level it asks for one past the end and relies on SetCurrentIndex to clamp.
    if (QualitySettings* settings = GetQualitySettings())
        settings->SetCurrentIndex(settings->GetCurrentIndex() + 1, false);
}

void QualitySettings_CUSTOM_DecreaseLevel()
{
    // At index 0 this asks for -1, so the lower clamp in SetCurrentIndex is needed as well.
    if (QualitySettings* settings = GetQualitySettings())
        settings->SetCurrentIndex(settings->GetCurrentIndex() - 1, false);
}

SInt32 QualitySettings_Get_Custom_PropPixelLightCount()
{
    QualitySettings* settings = GetQualitySettings();
    return settings != nullptr ? settings->GetCurrent().pixelLightCount : 0;
}

SInt32 QualitySettings_Get_Custom_PropShadowCascades()
{
    QualitySettings* settings = GetQualitySettings();
    return settings != nullptr ? settings->GetCurrent().shadowCascades : 0;
}

float QualitySettings_Get_Custom_PropShadowDistance()
{
    QualitySettings* settings = GetQualitySettings();
    return settings != nullptr ? settings->GetCurrent().shadowDistance : 0.0f;
}

MonoBoolean QualitySettings_Get_Custom_PropSoftVegetation()
{
    QualitySettings* settings = GetQualitySettings();
    return settings != nullptr && settings->GetCurrent().softVegetation;
}

SInt32 QualitySettings_Get_Custom_PropMaxQueuedFrames()
{
    return device != nullptr ? device->GetMaxBufferedFrames() : 0;
}

void QualitySettings_Set_Custom_PropMaxQueuedFrames(SInt32 value)
{
    // The sign is tested before the upper limit: -7 becomes -1, 0 and 3 pass unchanged, and 25
    // becomes 10.
    if (device != nullptr)
        device->SetMaxBufferedFrames(value < 0 ? -1 : std::min(value, 10));
}
