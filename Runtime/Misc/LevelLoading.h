// Runtime/Misc/LevelLoading.h
// Finishing a level load on the main thread, once the loading thread has read the level's files
// (PreloadManager.h): the previous scene is destroyed while the objects marked to survive level loads
// (and everything they reference) are kept, the new level's managers fill the manager context, the
// objects read on the loading thread are integrated, what nothing references any more is unloaded,
// the survivors are re-activated and every object is told that a level was loaded (OnLevelWasLoaded,
// with the level index). The same code finishes the main data file's load at start-up and additive
// loads.
//
// Services of higher areas (keyboard, input, quality, graphics caches, the scripting runtime's
// collector, particles, lightmaps) are reached through LevelLoadingHooks; several areas fill entries of
// it, each only its own (get the table, set its entries, SetLevelLoadingHooks). An absent hook is
// skipped, and without the lightmap hooks no level holds lightmaps. The culler flush and the renderer
// updates are the render loop's, asked through RenderingServices like every other area asks them.
//
// Main thread only.
#pragma once
#include "Runtime/BaseClasses/PPtr.h"

#include "Runtime/Utilities/HookTable.h"
#include <set>
#include <string>
#include <vector>

struct LevelLoadingHooks
{
    void (*hideOnScreenKeyboard)() = nullptr; // KeyboardOnScreen::Hide
    void (*resetInput)() = nullptr;           // ResetInput
    void (*applyQualitySettings)() = nullptr; // QualitySettings::ApplySettings(-1, false)
    // The graphics caches released after a load, one entry per owner: the GUI's text meshes
    // (TextMeshGenerator2::Flush), the render textures' surfaces (RenderTexture::ReleaseAll), the
    // graphics device's cached state (GfxDevice::InvalidateState), in that order.
    void (*flushTextMeshes)() = nullptr;
    void (*releaseRenderTextures)() = nullptr;
    void (*invalidateGraphicsState)() = nullptr;
    // A full collection of the scripting runtime (mono_gc_collect of mono_gc_max_generation).
    void (*collectScriptGarbage)() = nullptr;
    // Updates every particle system once (before the renderers' update after a load).
    void (*updateParticles)() = nullptr;
    // Lightmaps: how many a lightmap-settings object holds (null: the scene's); shifting one loaded
    // object's lightmap index (a lightmapped renderer, or the built-in terrain script, which receives
    // ShiftLightmapIndex); appending a loaded object's lightmaps to the scene's.
    int (*getLightmapCount)(Object* lightmapSettings) = nullptr;
    void (*shiftLightmapIndex)(Object& object, int offset) = nullptr;
    void (*appendLightmaps)(Object& loadedLightmapSettings) = nullptr;
};
// Installs the table (copied). Areas that share it get it first and change only their own entries.
void SetLevelLoadingHooks(const LevelLoadingHooks& hooks);
const LevelLoadingHooks& GetLevelLoadingHooks();
// The table's entries: whether the player fills each, and what an absent one answers (HookTable.h).
#define QUELT_LEVEL_LOADING_HOOK_ENTRIES(ENTRY, T)                                                           \
    ENTRY(T, hideOnScreenKeyboard, Player, "nothing (the keyboard stays open)")                              \
    ENTRY(T, resetInput, Player, "nothing")                                                                  \
    ENTRY(T, applyQualitySettings, Player, "nothing")                                                        \
    ENTRY(T, flushTextMeshes, Player, "nothing (the step is skipped)")                                       \
    ENTRY(T, releaseRenderTextures, Player, "nothing (the step is skipped)")                                 \
    ENTRY(T, invalidateGraphicsState, Player, "nothing (the step is skipped)")                               \
    ENTRY(T, collectScriptGarbage, Player, "nothing")                                                        \
    ENTRY(T, updateParticles, Player, "nothing")                                                             \
    ENTRY(T, getLightmapCount, Player, "0 (no level holds lightmaps)")                                       \
    ENTRY(T, shiftLightmapIndex, Player, "nothing")                                                          \
    ENTRY(T, appendLightmaps, Player, "nothing")
QUELT_HOOK_TABLE_COVERS(LevelLoadingHooks, QUELT_LEVEL_LOADING_HOOK_ENTRIES);

// The null-safe entry points; each line says what an absent hook answers.
namespace LevelLoadingServices
{
void HideOnScreenKeyboard();                          // absent: nothing
void ResetInput();                                    // absent: nothing
void ApplyQualitySettings();                          // absent: nothing
void ReleaseGraphicsCaches();                         // each absent entry of the three is skipped
void CollectScriptGarbage();                          // absent: nothing
void UpdateParticles();                               // absent: nothing
int GetLightmapCount(Object* lightmapSettings);       // absent: 0 (no level holds lightmaps)
void ShiftLightmapIndex(Object& object, int offset);  // absent: nothing
void AppendLightmaps(Object& loadedLightmapSettings); // absent: nothing
} // namespace LevelLoadingServices

class LevelLoading
{
public:
    // Empties the keep set and sets the loaded level.
    void ResetLoadLevel(int level);
    void DontDestroyOnLoad(Object& object) { m_KeepSet.insert(PPtr<Object>(&object)); }
    // Destroys the world but the survivors, activates the new level read on the loading thread, and
    // sends OnLevelWasLoaded with `level`.
    void LoadLevel(int level, const std::string& levelFile, const std::vector<SInt32>& loadedObjectIDs);

    int GetLoadedLevel() const { return m_LoadedLevel; }
    const std::set<PPtr<Object>>& GetKeepSet() const { return m_KeepSet; }

private:
    int m_LoadedLevel = -1;
    std::set<PPtr<Object>> m_KeepSet;
};

extern LevelLoading gLoadLevel;

// Marks the object to survive level loads.
void DontDestroyOnLoad(Object* object);
// The same for run-time objects that must outlive the scene (extracted bundles, run-time materials).
void PreventCleanupInPlaymodeWorkaround(Object* object);

// The preload operation's main-thread steps: a normal level load, the main data at start-up, and an
// additive load (its lightmaps merged when object IDs are given).
void PlayerLoadLevelFromThread(int level, const std::string& levelFile,
                               const std::vector<SInt32>& loadedObjectIDs);
void CompletePreloadMainData(const std::vector<SInt32>& loadedObjectIDs);
void PostLoadLevelAdditive(const std::string& levelFile, const std::vector<SInt32>* loadedObjectIDs);

// Destroys every scene game object that is neither persistent nor don't-save (kDontSaveHideFlag), then the
// level managers, and has the physics manager rebuild its scene. The argument is ignored.
void DestroyWorld(bool);
void CompletePreloadManagerLoadLevel(const std::string& levelFile,
                                     const std::vector<SInt32>& loadedObjectIDs);
void CleanupAfterLoad();
// The instance IDs of all game objects that are neither persistent nor don't-save.
void CollectSceneGameObjects(std::vector<SInt32>& instanceIDs);

// Moves the lightmaps of the first loaded LightmapSettings among the objects into the scene's (shifting
// the loaded renderers' indices first), then destroys that loaded LightmapSettings.
void MergeLightmapData(const std::vector<SInt32>& loadedObjectIDs);
void PatchRendererLightmapIndices(const std::vector<SInt32>& loadedObjectIDs);

// Deletes every loaded object of the file at once and detaches the file's instance IDs; logs
// "UnloadAssetBundle failed" when objects of the file remain.
void DestroyAllAtPath(const std::string& path);

// The hide flag that keeps an object through scene teardown and asset collection.
constexpr int kDontSaveHideFlag = 4;
