// Runtime/Camera/QualitySettings.h
// The six graphics quality levels ("Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic")
// and the index of the current one. QualitySettings (manager-context slot 13) is loaded
// from the main data file; the current level then comes from the player preference
// "QueltGraphicsQuality", where every change of level is stored.
//
// Applying a level pushes its texture settings (anisotropic mode and master texture limit) through
// QualitySettingsHooks, which the texture side fills; with expensive changes allowed, a change of
// anti-aliasing or vertical sync also asks the screen manager to recreate the display at its current
// resolution (at the end of the frame). Out-of-range values are clamped without a report. Main thread
// only.
#pragma once
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Utilities/HookTable.h"

// One level, fields in memory order (the serialized order differs: see Transfer).
struct QualitySetting
{
    int pixelLightCount = 0;
    int shadows = 0;          // 0-2 (not used by rendering)
    int shadowResolution = 0; // 0-2 (not used by rendering)
    int shadowCascades = 1;   // 1, 2 or 4 (not used by rendering)
    float shadowDistance = 0.0f;
    int blendWeights = 1;        // bones per vertex: 1, 2 or 4
    int textureQuality = 0;      // top mip levels skipped, 0-3
    int anisotropicTextures = 0; // 0 off, 1 per texture, 2 forced on
    int antiAliasing = 0;        // multisample count asked for
    bool syncToVBL = false;
    bool softParticles = false;
    bool softVegetation = false;

    static const char* GetTypeString() { return "QualitySetting"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// What applying a level asks of the textures (Texture::SetAnisoLimit, Texture::SetMasterTextureLimit).
struct QualitySettingsHooks
{
    void (*setAnisoLimit)(int mode) = nullptr;
    void (*setMasterTextureLimit)(int limit) = nullptr;
};
// Installs the table (copied); the textures fill it (InstallTextureHooks, GraphicsRegistration.h).
void SetQualitySettingsHooks(const QualitySettingsHooks& hooks);
const QualitySettingsHooks& GetQualitySettingsHooks();
// The table's entries: whether the player fills each, and what an absent one answers (HookTable.h).
#define QUELT_QUALITY_SETTINGS_HOOK_ENTRIES(ENTRY, T)                                                        \
    ENTRY(T, setAnisoLimit, Player, "nothing")                                                               \
    ENTRY(T, setMasterTextureLimit, Player, "nothing")
QUELT_HOOK_TABLE_COVERS(QualitySettingsHooks, QUELT_QUALITY_SETTINGS_HOOK_ENTRIES);

namespace QualitySettingsServices
{
void SetAnisoLimit(int mode);          // absent: nothing
void SetMasterTextureLimit(int limit); // absent: nothing
} // namespace QualitySettingsServices

class QualitySettings : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(QualitySettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(QualitySettings)

public:
    enum
    {
        kFastest = 0,
        kFast,
        kSimple,
        kGood,
        kBeautiful,
        kFantastic,
        kLevelCount
    };
    static constexpr const char* kPreferenceKey = "QueltGraphicsQuality";

    QualitySettings(BaseAllocator* allocator, ObjectCreationMode mode);

    // The level's name ("Fastest" ... "Fantastic"); "" outside 0-5.
    static const char* GetLevelName(int level);

    int GetCurrentIndex() const { return m_EditorQuality; }
    // Clamped to 0-5; nothing when it is the current level; else stores it in the preference and
    // applies it with the previous level.
    void SetCurrentIndex(int level, bool applyExpensiveChanges);
    // The current level (an out-of-range index from data, before CheckConsistency, reads clamped).
    const QualitySetting& GetCurrent() const { return m_QualitySettings[ClampLevel(m_EditorQuality)]; }
    static int ClampLevel(int level)
    {
        return level < 0 ? 0 : level >= kLevelCount ? kLevelCount - 1 : level;
    }
    const QualitySetting& GetLevel(int level) const { return m_QualitySettings[level]; }
    QualitySetting& GetLevel(int level) { return m_QualitySettings[level]; }
    int GetDefaultMobileQuality() const { return m_DefaultMobileQuality; }

    // Setters on the current level.
    void SetPixelLightCount(int count);
    void SetSoftVegetation(bool enabled);
    // 1 and below -> 1, 3 -> 2, above 4 -> 4.
    void SetShadowCascades(int cascades);
    // Negative -> 0.
    void SetShadowDistance(float distance);
    // The render loop's options: the current level's softVegetation.
    bool GetCurrentRenderOptions() const { return GetCurrent().softVegetation; }

    // Texture settings always; with expensive changes and a different anti-aliasing or sync than the
    // previous level (an invalid previous level counts as different), the current resolution is
    // requested again.
    void ApplySettings(int previousLevel, bool applyExpensiveChanges);
    // The current level from the preference (the loaded level as default), clamped; then applied.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    // The reset values of all levels; current level and defaults 3.
    void Reset() override;

private:
    void ResetLevels();

    int m_DefaultStandaloneQuality = kGood;
    int m_DefaultWebPlayerQuality = kGood;
    int m_DefaultMobileQuality = kGood;
    int m_EditorQuality = kGood; // the current level
    QualitySetting m_QualitySettings[kLevelCount];
};

// The manager of slot 13 is reached with GetQualitySettings() (ManagerContext.h; null while absent).

namespace QualitySettingsDetail
{
template <class TransferFunction> inline void Align(TransferFunction& transfer)
{
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
}
} // namespace QualitySettingsDetail

template <class TransferFunction> void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(pixelLightCount, "pixelLightCount", 0);
    transfer.Transfer(shadows, "shadows", 0);
    transfer.Transfer(shadowResolution, "shadowResolution", 0);
    transfer.Transfer(shadowCascades, "shadowCascades", 0);
    transfer.Transfer(shadowDistance, "shadowDistance", 0);
    transfer.Transfer(blendWeights, "blendWeights", 0);
    transfer.Transfer(textureQuality, "textureQuality", 0);
    transfer.Transfer(anisotropicTextures, "anisotropicTextures", 0);
    transfer.Transfer(antiAliasing, "antiAliasing", 0);
    transfer.Transfer(softParticles, "softParticles", 0);
    transfer.Transfer(softVegetation, "softVegetation", 0);
    transfer.Transfer(syncToVBL, "syncToVBL", 0);
    QualitySettingsDetail::Align(transfer);
}

// Class version 2. After reading, the current level is the loaded default mobile level.
template <class TransferFunction> void QualitySettings::Transfer(TransferFunction& transfer)
{
    TransferSetVersion(transfer, 2);
    Super::Transfer(transfer);
    transfer.Transfer(m_DefaultStandaloneQuality, "m_DefaultStandaloneQuality", 0);
    transfer.Transfer(m_DefaultWebPlayerQuality, "m_DefaultWebPlayerQuality", 0);
    transfer.Transfer(m_DefaultMobileQuality, "m_DefaultMobileQuality", 0);
    transfer.Transfer(m_EditorQuality, "m_EditorQuality", 0);
    for (int level = 0; level < kLevelCount; ++level)
        transfer.Transfer(m_QualitySettings[level], GetLevelName(level), 0);
    if (TransferIsReading(transfer))
        m_EditorQuality = m_DefaultMobileQuality;
}
