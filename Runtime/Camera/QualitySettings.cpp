/*
 * Holds the quality levels, tracks the current one and pushes its values to the textures and the
 * screen. On loading, AwakeFromLoad lets the stored preference override the index that was read.
 * SetCurrentIndex is the path for later changes: it saves the preference and calls ApplySettings
 * with the level it left. The other setters only write into the current level's entry, without
 * applying or saving anything. Texture calls pass through a file-level hook table whose entries do
 * nothing until they are filled.
 */
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Camera/ScreenManager.h"
#include "Runtime/Input/PlayerPrefs.h"
#include <algorithm>

IMPLEMENT_CLASS(QualitySettings)
IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)

namespace
{
// Transfer also uses these as the serialized field names of the levels, so renaming one would stop
// existing data from matching.
const char* const kLevelNames[QualitySettings::kLevelCount] = {"Fastest", "Fast",      "Simple",
                                                               "Good",    "Beautiful", "Fantastic"};

// The arguments do not follow the struct's field order: sync comes last here, but before the two
// soft flags there.
QualitySetting MakeLevel(int pixelLights, int shadows, int shadowResolution, int cascades, float distance,
                         int blendWeights, int textureQuality, int aniso, int antiAliasing,
                         bool softParticles, bool softVegetation, bool sync)
{
    QualitySetting level;
    level.pixelLightCount = pixelLights;
    level.shadows = shadows;
    level.shadowResolution = shadowResolution;
    level.shadowCascades = cascades;
    level.shadowDistance = distance;
    level.blendWeights = blendWeights;
    level.textureQuality = textureQuality;
    level.anisotropicTextures = aniso;
    level.antiAliasing = antiAliasing;
    level.softParticles = softParticles;
    level.softVegetation = softVegetation;
    level.syncToVBL = sync;
    return level;
}

// 1 and below -> 1, 3 -> 2, above 4 -> 4.
int ClampCascades(int cascades)
{
    // The result is 1, 2 or 4: -5 gives 1, 2 stays 2, 3 gives 2 and 9 gives 4.
    if (cascades <= 1)
        return 1;
    if (cascades == 3)
        return 2;
    return std::min(cascades, 4);
}

// Below 1 -> 1, above 4 -> 4, 3 -> 2.
int ClampBlendWeights(int weights)
{
    // Bone counts allow the same three values, so a change to the cascade rule changes this one
    // too.
    return ClampCascades(weights);
}
} // namespace

namespace
{
QualitySettingsHooks s_QualitySettingsHooks;
}

void SetQualitySettingsHooks(const QualitySettingsHooks& hooks)
{
    // Replaces the whole table: an entry left null in `hooks` switches off one that was set
    // before.
    s_QualitySettingsHooks = hooks;
}

const QualitySettingsHooks& GetQualitySettingsHooks()
{
    return s_QualitySettingsHooks;
}

namespace QualitySettingsServices
{
void SetAnisoLimit(int mode)
{
    if (s_QualitySettingsHooks.setAnisoLimit)
        s_QualitySettingsHooks.setAnisoLimit(mode);
}

void SetMasterTextureLimit(int limit)
{
    if (s_QualitySettingsHooks.setMasterTextureLimit)
        s_QualitySettingsHooks.setMasterTextureLimit(limit);
}
} // namespace QualitySettingsServices

QualitySettings::QualitySettings(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode)
{
    // The member initializers alone would leave all the levels alike, so the built-in values are
    // written before any data is loaded.
    ResetLevels();
}

const char* QualitySettings::GetLevelName(int level)
{
    return level >= 0 && level < kLevelCount ? kLevelNames[level] : "";
}

void QualitySettings::ResetLevels()
{
    m_DefaultStandaloneQuality = kGood;
    m_DefaultWebPlayerQuality = kGood;
    m_DefaultMobileQuality = kGood;
    m_EditorQuality = kGood;
    // The only level with a textureQuality of 1, which drops the top mip level; the others use 0.
    m_QualitySettings[kFastest] = MakeLevel(0, 0, 0, 1, 30.0f, 1, 1, 0, 0, false, false, false);
    m_QualitySettings[kFast] = MakeLevel(0, 0, 0, 1, 30.0f, 2, 0, 0, 0, false, false, false);
    m_QualitySettings[kSimple] = MakeLevel(1, 1, 0, 1, 30.0f, 2, 0, 1, 0, false, false, false);
    // Reads as 2 pixel lights, shadows 2 at resolution 1, 2 cascades to distance 100, 2 bones,
    // full textures, anisotropy 1, no anti-aliasing, no soft particles, soft vegetation and sync
    // on.
    m_QualitySettings[kGood] = MakeLevel(2, 2, 1, 2, 100.0f, 2, 0, 1, 0, false, true, true);
    m_QualitySettings[kBeautiful] = MakeLevel(3, 2, 2, 2, 150.0f, 4, 0, 2, 2, true, true, true);
    m_QualitySettings[kFantastic] = MakeLevel(4, 2, 2, 4, 300.0f, 4, 0, 2, 2, true, true, true);
}

void QualitySettings::Reset()
{
    Super::Reset();
    ResetLevels();
}

void QualitySettings::SetCurrentIndex(int level, bool applyExpensiveChanges)
{
    // Clamped before the comparison, so asking for 9 while at level 5 counts as no change.
    level = ClampLevel(level);
    if (level == m_EditorQuality)
        return;
    const int previous = m_EditorQuality;
    // Must be set before ApplySettings, which reads the new level through GetCurrent and knows the
    // old one only from its argument.
    m_EditorQuality = level;
    PlayerPrefs::SetInt(kPreferenceKey, level);
    ApplySettings(previous, applyExpensiveChanges);
}

void QualitySettings::SetPixelLightCount(int count)
{
    m_QualitySettings[ClampLevel(m_EditorQuality)].pixelLightCount = count;
}

void QualitySettings::SetSoftVegetation(bool enabled)
{
    m_QualitySettings[ClampLevel(m_EditorQuality)].softVegetation = enabled;
}

void QualitySettings::SetShadowCascades(int cascades)
{
    m_QualitySettings[ClampLevel(m_EditorQuality)].shadowCascades = ClampCascades(cascades);
}

void QualitySettings::SetShadowDistance(float distance)
{
    m_QualitySettings[ClampLevel(m_EditorQuality)].shadowDistance = distance < 0.0f ? 0.0f : distance;
}

void QualitySettings::ApplySettings(int previousLevel, bool applyExpensiveChanges)
{
    const QualitySetting& current = GetCurrent();
    // The texture settings are pushed on each call, before the early returns that concern only the
    // display.
    QualitySettingsServices::SetAnisoLimit(current.anisotropicTextures);
    QualitySettingsServices::SetMasterTextureLimit(current.textureQuality);

    if (!applyExpensiveChanges)
        return;
    if (previousLevel >= 0 && previousLevel < kLevelCount)
    {
        const QualitySetting& previous = m_QualitySettings[previousLevel];
        // Going from Fastest to Fast changes neither value and leaves the display alone; going
        // from Simple to Good turns sync on and requests it again.
        if (previous.antiAliasing == current.antiAliasing && previous.syncToVBL == current.syncToVBL)
            return;
    }
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return;
    // Asks for the size, mode and refresh rate already in use: the request is made for the sake of
    // recreating the display, not resizing it.
    screen->RequestResolution(screen->GetWidth(), screen->GetHeight(), screen->IsFullScreen(),
                              screen->GetCurrentResolution().refreshRate);
}

void QualitySettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_EditorQuality = ClampLevel(PlayerPrefs::GetInt(kPreferenceKey, m_EditorQuality));
    // Without expensive changes the previous level is not looked at, so -1 is only a placeholder
    // and loading requests no display change.
    ApplySettings(-1, false);
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Each level is corrected, not just the current one, since any of them may be selected later.
    for (QualitySetting& level : m_QualitySettings)
    {
        level.pixelLightCount = std::max(level.pixelLightCount, 0);
        level.shadows = std::clamp(level.shadows, 0, 2);
        level.shadowResolution = std::clamp(level.shadowResolution, 0, 2);
        level.shadowCascades = ClampCascades(level.shadowCascades);
        if (level.shadowDistance < 0.0f)
            level.shadowDistance = 0.0f;
        level.blendWeights = ClampBlendWeights(level.blendWeights);
        level.textureQuality = std::clamp(level.textureQuality, 0, 3);
        level.anisotropicTextures = std::clamp(level.anisotropicTextures, 0, 3);
    }
    // An index of 7 from data becomes 5 and a negative one 0.
    m_EditorQuality = ClampLevel(m_EditorQuality);
}
