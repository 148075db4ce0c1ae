/*
 * Spells out the player's hook tables and single hook pointers in two list macros and expands both
 * into one walk, which reports for each entry its table, its name, who fills it, what its absence
 * answers and whether it is set. The walk reads the tables through their getters at the moment of
 * the call, so an entry shows as filled only once its install call has run. The list of empty
 * entries is a filter over that walk. This code only reads the hooks; it fills none of them.
 */
#include "Runtime/Misc/PlayerHookTables.h"

#include "Classes/ShellPlayerEntryPoints.h"
#include "Runtime/BaseClasses/PersistentManagerHooks.h"
#include "Runtime/BaseClasses/ScriptingHostHooks.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/ScreenManager.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Export/Generated/ApplicationHooks.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshHooks.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GameCode/DestroyHooks.h"
#include "Runtime/GameCode/RenderingServiceHooks.h"
#include "Runtime/GameCode/ScriptComponentHooks.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/AudioHooks.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingApiHooks.h"
#include "Runtime/Network/NetworkScriptHooks.h"
#include "Runtime/Shaders/ShaderRuntimeHooks.h"

// The character controller's table sits with the physics code; its list waits here until that header
// declares it beside the table.
#define QUELT_CHARACTER_CONTROLLER_HOOK_ENTRIES(ENTRY, T)                                                    \
    ENTRY(T, makeControllerColliderHit, Player, "null (OnControllerColliderHit gets no hit)")
// The walk sees only what a list names. A pointer added to CharacterControllerHooks but not to the
// list above would never be visited, nor reported when it stays null.
QUELT_HOOK_TABLE_COVERS(CharacterControllerHooks, QUELT_CHARACTER_CONTROLLER_HOOK_ENTRIES);

// Every table the player fills: TABLE(type, the table as installed, its list of entries). A new hook
// table joins here (tools/make_maps.py refuses a table of the tree that this list lacks).
#define QUELT_PLAYER_HOOK_TABLES(TABLE)                                                                      \
    TABLE(ShellPlayerEntryPoints, GetShellPlayerEntryPoints(), QUELT_SHELL_PLAYER_ENTRIES)                   \
    TABLE(PersistentManagerHooks, GetPersistentManagerHooks(), QUELT_PERSISTENT_MANAGER_HOOK_ENTRIES)        \
    TABLE(ScriptingHostHooks, GetScriptingHostHooks(), QUELT_SCRIPTING_HOST_HOOK_ENTRIES)                    \
    TABLE(CameraHooks, GetCameraHooks(), QUELT_CAMERA_HOOK_ENTRIES)                                          \
    TABLE(QualitySettingsHooks, GetQualitySettingsHooks(), QUELT_QUALITY_SETTINGS_HOOK_ENTRIES)              \
    TABLE(RendererAnimationHooks, GetRendererAnimationHooks(), QUELT_RENDERER_ANIMATION_HOOK_ENTRIES)        \
    TABLE(ScreenManagerHooks, GetScreenManagerHooks(), QUELT_SCREEN_MANAGER_HOOK_ENTRIES)                    \
    TABLE(ApplicationHooks, GetApplicationHooks(), QUELT_APPLICATION_HOOK_ENTRIES)                           \
    TABLE(MeshEmitterHooks, GetMeshEmitterHooks(), QUELT_MESH_EMITTER_HOOK_ENTRIES)                          \
    TABLE(MeshHooks, GetMeshHooks(), QUELT_MESH_HOOK_ENTRIES)                                                \
    TABLE(GUIClipDeviceHooks, GetGUIClipDeviceHooks(), QUELT_GUI_CLIP_DEVICE_HOOK_ENTRIES)                   \
    TABLE(DestroyHooks, GetDestroyHooks(), QUELT_DESTROY_HOOK_ENTRIES)                                       \
    TABLE(RenderingServiceHooks, GetRenderingServiceHooks(), QUELT_RENDERING_SERVICE_HOOK_ENTRIES)           \
    TABLE(ScriptComponentHooks, GetScriptComponentHooks(), QUELT_SCRIPT_COMPONENT_HOOK_ENTRIES)              \
    TABLE(GfxDeviceHooks, GetGfxDeviceHooks(), QUELT_GFX_DEVICE_HOOK_ENTRIES)                                \
    TABLE(AudioHooks, GetAudioHooks(), QUELT_AUDIO_HOOK_ENTRIES)                                             \
    TABLE(GarbageCollectionScriptHooks, GetGarbageCollectionScriptHooks(),                                   \
          QUELT_GARBAGE_COLLECTION_SCRIPT_HOOK_ENTRIES)                                                      \
    TABLE(LevelLoadingHooks, GetLevelLoadingHooks(), QUELT_LEVEL_LOADING_HOOK_ENTRIES)                       \
    TABLE(PlayerLoopHooks, GetPlayerLoopHooks(), QUELT_PLAYER_LOOP_HOOK_ENTRIES)                             \
    TABLE(PlayerSettingsHooks, GetPlayerSettingsHooks(), QUELT_PLAYER_SETTINGS_HOOK_ENTRIES)                 \
    TABLE(PreloadManagerHooks, GetPreloadManagerHooks(), QUELT_PRELOAD_MANAGER_HOOK_ENTRIES)                 \
    TABLE(MonoBehaviourImageFilterHooks, GetMonoBehaviourImageFilterHooks(),                                 \
          QUELT_MONO_BEHAVIOUR_IMAGE_FILTER_HOOK_ENTRIES)                                                    \
    TABLE(ScriptComponentReloadHooks, GetScriptComponentReloadHooks(),                                       \
          QUELT_SCRIPT_COMPONENT_RELOAD_HOOK_ENTRIES)                                                        \
    TABLE(ScriptingApiHooks, GetScriptingApiHooks(), QUELT_SCRIPTING_API_HOOK_ENTRIES)                       \
    TABLE(NetworkScriptHooks, GetNetworkScriptHooks(), QUELT_NETWORK_SCRIPT_HOOK_ENTRIES)                    \
    TABLE(Vorlex::ShaderRuntimeHooks, Vorlex::GetShaderRuntimeHooks(), QUELT_SHADER_RUNTIME_HOOK_ENTRIES)    \
    TABLE(CharacterControllerHooks, GetCharacterControllerHooks(), QUELT_CHARACTER_CONTROLLER_HOOK_ENTRIES)

// The hooks that are single pointers: SINGLE(name, whether it is filled, fill, what its absence answers).
#define QUELT_PLAYER_SINGLE_HOOKS(SINGLE)                                                                    \
    SINGLE("MonoScript::ms_RegisterMonoRPC", MonoScript::ms_RegisterMonoRPC != nullptr, Player,              \
           "RPC methods are not announced to the network manager")                                           \
    SINGLE("gLoadBuiltinMaterialResource", Quelt::gLoadBuiltinMaterialResource != nullptr, Player,           \
           "null (no built-in material is found)")                                                           \
    SINGLE("gReloadTextureFromDisk", gReloadTextureFromDisk != nullptr, Player,                              \
           "nothing (a texture without its pixels is not read again)")

// Both list macros expand inside this body, so the visits follow the lists: table by table, then
// the single hooks. `visit` runs synchronously on a temporary record, so a visitor that wants to
// keep one must copy it. An empty std::function throws at the first entry.
void ForEachPlayerHookEntry(const std::function<void(const HookEntryState&)>& visit)
{
// Needs the local `table` that QUELT_VISIT_TABLE declares, so it expands only inside that block.
// The entry's name is used twice, as text and as the member to read: for makeControllerColliderHit
// the record holds "CharacterControllerHooks", "makeControllerColliderHit", HookFill::Player, the
// absence text, and false while the pointer is null.
#define QUELT_VISIT_ENTRY(hooks, name, fill, absent)                                                         \
    visit(HookEntryState{table, #name, HookFill::fill, absent, hooks.name != nullptr});
// The braces give each table its own `hooks` and `table`, so the blocks can follow one another in
// one function without a name clash. ENTRIES is the name of a list macro, expanded here with the
// entry visitor as its argument. The type is turned into text as written, namespace included, as
// in "Vorlex::ShaderRuntimeHooks".
#define QUELT_VISIT_TABLE(Type, getter, ENTRIES)                                                             \
    {                                                                                                        \
        const Type& hooks = getter;                                                                          \
        const char* table = #Type;                                                                           \
        ENTRIES(QUELT_VISIT_ENTRY, hooks)                                                                    \
    }
    // Becomes one block per table, in list order. The single hooks come after it with "" as their
    // table, never null, because EmptyPlayerHookEntries reads the first character of that name.
    QUELT_PLAYER_HOOK_TABLES(QUELT_VISIT_TABLE)
#define QUELT_VISIT_SINGLE(name, filled, fill, absent)                                                       \
    visit(HookEntryState{"", name, HookFill::fill, absent, filled});
    QUELT_PLAYER_SINGLE_HOOKS(QUELT_VISIT_SINGLE)
#undef QUELT_VISIT_SINGLE
#undef QUELT_VISIT_TABLE
#undef QUELT_VISIT_ENTRY
}

// A snapshot in walk order: asked before the install calls have run, it also names entries that
// are still to be filled. Entries whose fill is not HookFill::Player are left out even when null.
std::vector<std::string> EmptyPlayerHookEntries()
{
    std::vector<std::string> empty;
    // The lambda may capture `empty` by reference because the walk ends before this function
    // returns.
    ForEachPlayerHookEntry(
        [&](const HookEntryState& state)
        {
            // An empty table name marks a single hook, which is listed without a leading "::": a
            // table entry gives "CharacterControllerHooks::makeControllerColliderHit", a single
            // one "gReloadTextureFromDisk". The std::string around the table name is needed, since
            // two character pointers cannot be joined with +.
            if (state.fill == HookFill::Player && !state.filled)
                empty.push_back(*state.table != 0 ? std::string(state.table) + "::" + state.entry
                                                  : state.entry);
        });
    return empty;
}
