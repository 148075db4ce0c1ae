// Runtime/Camera/CameraHooks.h
// What cameras and the render manager ask of the rendering areas built after them: the culling
// scene, the render loop, shader replacement, one-frame renderers, render textures, image effects,
// the skybox, the GUI layer and the scripting host. Several areas fill entries of this one table: each
// installs only its own entries (get the table, set its entries, SetCameraHooks), so a later install
// never wipes an earlier one. Every entry may stay null; the entry points in CameraServices say what an
// absent hook answers. Questions that other tables ask too (the active render texture, whether render
// textures can be used, the culler flush, the one-frame renderers, the renderer updates) live in one
// table each (GfxDeviceHooks, Vorlex::ShaderRuntimeHooks, RenderingServiceHooks), and CameraServices
// forwards to them. With an empty table a camera still sends its script messages, sets its viewport and
// matrices on the device and clears by its clear flags; it just finds nothing to draw.
//
// Objects of classes that live in later libraries (render textures, materials, shaders, the skybox,
// the GUI layer) are passed as Object* or Behaviour*; the hook side knows their real class.
// Main thread only.
#pragma once
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/HookTable.h"
#include <string>
#include <vector>

class Object;
class Behaviour;
class Camera;
class RenderLoop;
struct SceneSlot;

// What one cull needs (the camera's Cull fills it).
struct CameraCullParameters
{
    Vector3f position;
    Matrix4x4f worldToClip;
    UInt32 cullingMask = ~0u;
    // 32 distances relative to the far plane (0 = cull at the far plane).
    const float* layerCullDistances = nullptr;
    bool useOcclusion = true;
    int frame = 0;
};

struct CameraHooks
{
    // ---- culling scene ----
    // Fills `visible` with the scene slots the camera sees (and sends the visibility messages).
    // Absent: nothing is visible.
    void (*cull)(Camera& camera, const CameraCullParameters& parameters,
                 std::vector<SceneSlot*>& visible) = nullptr;
    // Locks / unlocks the camera's culler around a cull or render. Absent: nothing.
    void (*lockCuller)(Camera& camera) = nullptr;
    void (*unlockCuller)(Camera& camera) = nullptr;
    // The camera is destroyed: deletes its culler. Absent: nothing.
    void (*destroyCuller)(Camera& camera) = nullptr;

    // ---- render loop ----
    // Created with the camera, deleted with it. Absent: no render loop (nothing is drawn).
    RenderLoop* (*createRenderLoop)(Camera& camera) = nullptr;
    void (*deleteRenderLoop)(RenderLoop* loop) = nullptr;
    // Draws the visible list on the rendering path (0 vertex lit). Absent: nothing is drawn.
    void (*doRenderLoop)(RenderLoop& loop, int renderingPath, std::vector<SceneSlot*>& visible) = nullptr;
    // Releases the loop's temporary buffers after a render. Absent: nothing.
    void (*cleanupAfterRenderLoop)(RenderLoop& loop) = nullptr;
    // Draws the visible list with the replacement shader (a Shader) chosen by tag. Absent: nothing.
    void (*renderSceneShaderReplacement)(std::vector<SceneSlot*>& visible, Object* shader,
                                         const std::string& tag) = nullptr;

    // ---- render textures ----
    // Size of a render texture; false when unknown. Absent: false.
    bool (*getRenderTextureSize)(Object* renderTexture, int& width, int& height) = nullptr;
    // Whether the render texture is a cubemap. Absent: false.
    bool (*isCubemapRenderTexture)(Object* renderTexture) = nullptr;
    // Makes the render texture (null: the screen) the active target, at a cube face or -1.
    // Absent: nothing (the screen stays the target).
    void (*setActiveRenderTexture)(Object* renderTexture, int face) = nullptr;

    // ---- image effects ----
    // Prepares the camera's image filters for this frame. Absent: nothing.
    void (*prepareImageFilters)(Camera& camera) = nullptr;
    // The filters' first intermediate render texture, or null. Absent: null (no filters).
    Object* (*getImageFilterTexture)(const Camera& camera) = nullptr;
    // Grabs the screen into the filters' texture when needed and runs the filters into the camera's
    // target texture. Absent: nothing.
    void (*renderImageFilters)(Camera& camera) = nullptr;

    // ---- skybox ----
    // The material of an enabled Skybox component. Absent: null.
    Object* (*getSkyboxComponentMaterial)(Behaviour& skybox) = nullptr;
    // The render settings' skybox material. Absent: null.
    Object* (*getRenderSettingsSkyboxMaterial)() = nullptr;
    // Draws the skybox material for the camera. Absent: nothing.
    void (*renderSkybox)(Camera& camera, Object* material) = nullptr;

    // ---- GUI and scripts ----
    // GUILayer::PostRender of the camera's enabled GUI layer. Absent: nothing.
    void (*guiLayerPostRender)(Behaviour& guiLayer, Camera& camera) = nullptr;
    // MonoBehaviour::InvokeOnRenderObject of a script in the render manager's OnRenderObject list.
    // Absent: nothing.
    void (*invokeOnRenderObject)(Behaviour& script) = nullptr;
};

// Installs the table (copied). Areas that share it get it first and change only their own entries.
void SetCameraHooks(const CameraHooks& hooks);
const CameraHooks& GetCameraHooks();
// The table's entries: whether the player fills each, and what an absent one answers (HookTable.h).
#define QUELT_CAMERA_HOOK_ENTRIES(ENTRY, T)                                                                  \
    ENTRY(T, cull, Player, "nothing is visible")                                                             \
    ENTRY(T, lockCuller, Player, "nothing")                                                                  \
    ENTRY(T, unlockCuller, Player, "nothing")                                                                \
    ENTRY(T, destroyCuller, Player, "nothing")                                                               \
    ENTRY(T, createRenderLoop, Player, "null: no render loop, nothing is drawn")                             \
    ENTRY(T, deleteRenderLoop, Player, "nothing")                                                            \
    ENTRY(T, doRenderLoop, Player, "nothing is drawn")                                                       \
    ENTRY(T, cleanupAfterRenderLoop, Optional,                                                               \
          "nothing (the render loop keeps its lists for the next frame)")                                    \
    ENTRY(T, renderSceneShaderReplacement, Player, "nothing is drawn")                                       \
    ENTRY(T, getRenderTextureSize, Player, "false (width and height unchanged)")                             \
    ENTRY(T, isCubemapRenderTexture, Player, "false")                                                        \
    ENTRY(T, setActiveRenderTexture, Player, "nothing (the screen stays the target)")                        \
    ENTRY(T, prepareImageFilters, Player, "nothing")                                                         \
    ENTRY(T, getImageFilterTexture, Player, "null (no filters)")                                             \
    ENTRY(T, renderImageFilters, Player, "nothing")                                                          \
    ENTRY(T, getSkyboxComponentMaterial, Player, "null")                                                     \
    ENTRY(T, getRenderSettingsSkyboxMaterial, Player, "null")                                                \
    ENTRY(T, renderSkybox, Player, "nothing")                                                                \
    ENTRY(T, guiLayerPostRender, Player, "nothing (GUI elements are not drawn)")                             \
    ENTRY(T, invokeOnRenderObject, Player, "nothing")
QUELT_HOOK_TABLE_COVERS(CameraHooks, QUELT_CAMERA_HOOK_ENTRIES);

// The null-safe entry points; each line says what an absent hook answers.
namespace CameraServices
{
void Cull(Camera& camera, const CameraCullParameters& parameters,
          std::vector<SceneSlot*>& visible);  // absent: nothing visible
void LockCuller(Camera& camera);              // absent: nothing
void UnlockCuller(Camera& camera);            // absent: nothing
void FlushCuller(Camera& camera);             // RenderingServices::FlushCuller; absent: nothing
void DestroyCuller(Camera& camera);           // absent: nothing
RenderLoop* CreateRenderLoop(Camera& camera); // absent: null (nothing is drawn)
void DeleteRenderLoop(RenderLoop* loop);      // null loop or absent: nothing
void DoRenderLoop(RenderLoop* loop, int renderingPath,
                  std::vector<SceneSlot*>& visible); // null loop or absent: nothing
void CleanupAfterRenderLoop(RenderLoop* loop);       // null loop or absent: nothing
void RenderSceneShaderReplacement(std::vector<SceneSlot*>& visible, Object* shader,
                                  const std::string& tag); // absent: nothing
void ClearIntermediateRenderers(Camera& camera);           // RenderingServices::ClearIntermediateRenderers
void UpdateAllRenderers();                                 // RenderingServices::UpdateAllRenderers
// Size of the render texture; null texture or absent: false (width and height unchanged).
bool GetRenderTextureSize(Object* renderTexture, int& width, int& height);
bool IsCubemapRenderTexture(Object* renderTexture);           // null texture or absent: false
void SetActiveRenderTexture(Object* renderTexture, int face); // absent: nothing
Object* GetActiveRenderTexture();         // GfxDeviceServices::GetActiveRenderTexture; absent: null
bool AreRenderTexturesAvailable();        // Vorlex::ShaderRuntimeServices; absent: false
void PrepareImageFilters(Camera& camera); // absent: nothing
Object* GetImageFilterTexture(const Camera& camera);          // absent: null
void RenderImageFilters(Camera& camera);                      // absent: nothing
Object* GetSkyboxComponentMaterial(Behaviour& skybox);        // absent: null
Object* GetRenderSettingsSkyboxMaterial();                    // absent: null
void RenderSkybox(Camera& camera, Object* material);          // null material or absent: nothing
bool HasGUILayerPostRender();                                 // whether the GUI layer's entry is filled
void GUILayerPostRender(Behaviour& guiLayer, Camera& camera); // absent: nothing
void InvokeOnRenderObject(Behaviour& script);                 // absent: nothing
} // namespace CameraServices
