// Runtime/Camera/CameraHooks.h
// What cameras and the render manager ask of the rendering areas built after them: the culling
// scene, the render loop, shader replacement, one-frame renderers, render textures, image effects,
// the skybox, the GUI layer and the scripting host. Those areas fill the table at start-up
// (GetCameraHooks() returns it for writing); every entry may stay null, and each says what an absent
// hook means. With an empty table a camera still sends its script messages, sets its viewport and
// matrices on the device and clears by its clear flags; it just finds nothing to draw.
//
// Objects of classes that live in later libraries (render textures, materials, shaders, the skybox,
// the GUI layer) are passed as Object* or Behaviour*; the hook side knows their real class.
// Main thread only.
#pragma once
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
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
    // Forgets what the camera's culler knows (the camera left the render manager). Absent: nothing.
    void (*flushCuller)(Camera& camera) = nullptr;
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

    // ---- renderers ----
    // Drops the one-frame renderers queued for the camera. Absent: nothing.
    void (*clearIntermediateRenderers)(Camera& camera) = nullptr;
    // Renderer::UpdateAllRenderers, before a render on demand. Absent: nothing.
    void (*updateAllRenderers)() = nullptr;

    // ---- render textures ----
    // Size of a render texture; false when unknown. Absent: false.
    bool (*getRenderTextureSize)(Object* renderTexture, int& width, int& height) = nullptr;
    // Whether the render texture is a cubemap. Absent: false.
    bool (*isCubemapRenderTexture)(Object* renderTexture) = nullptr;
    // Makes the render texture (null: the screen) the active target, at a cube face or -1.
    // Absent: nothing (the screen stays the target).
    void (*setActiveRenderTexture)(Object* renderTexture, int face) = nullptr;
    // The active render texture, null for the screen. Absent: null.
    Object* (*getActiveRenderTexture)() = nullptr;
    // Whether render textures are enabled and supported. Absent: false.
    bool (*areRenderTexturesAvailable)() = nullptr;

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

CameraHooks& GetCameraHooks();
// Puts every entry back to null (tests; shutdown).
void ResetCameraHooks();
