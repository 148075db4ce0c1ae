/*
 * Holds the single installed table of camera hooks and turns each camera request into a call
 * through it or into a call to another service namespace. The hook-based entry points test their
 * function pointer first, so an unfilled entry does nothing or answers null or false. Functions
 * taking a render loop pointer also test that pointer, so callers can pass on a loop that was
 * never created. Five requests (culler flush, one-frame renderers, renderer updates, active render
 * texture, render texture availability) bypass the table and forward directly.
 */
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/GameCode/RenderingServiceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/Shaders/ShaderRuntimeHooks.h"

namespace
{
CameraHooks s_CameraHooks;
}

void SetCameraHooks(const CameraHooks& hooks)
{
    // Replaces every entry, null ones included, so a table built from scratch would drop what
    // other areas installed.
    s_CameraHooks = hooks;
}

const CameraHooks& GetCameraHooks()
{
    // This refers to the live table: a later SetCameraHooks changes what a held reference shows.
    // Copy it before editing entries.
    return s_CameraHooks;
}

namespace CameraServices
{
void Cull(Camera& camera, const CameraCullParameters& parameters, std::vector<SceneSlot*>& visible)
{
    // The list is not emptied here. Without a hook it keeps what the caller passed, which is why
    // Camera::Cull clears it first.
    if (s_CameraHooks.cull)
        s_CameraHooks.cull(camera, parameters, visible);
}

void LockCuller(Camera& camera)
{
    if (s_CameraHooks.lockCuller)
        s_CameraHooks.lockCuller(camera);
}

void UnlockCuller(Camera& camera)
{
    if (s_CameraHooks.unlockCuller)
        s_CameraHooks.unlockCuller(camera);
}

void FlushCuller(Camera& camera)
{
    RenderingServices::FlushCuller(&camera);
}

void DestroyCuller(Camera& camera)
{
    if (s_CameraHooks.destroyCuller)
        s_CameraHooks.destroyCuller(camera);
}

RenderLoop* CreateRenderLoop(Camera& camera)
{
    return s_CameraHooks.createRenderLoop ? s_CameraHooks.createRenderLoop(camera) : nullptr;
}

void DeleteRenderLoop(RenderLoop* loop)
{
    if (loop != nullptr && s_CameraHooks.deleteRenderLoop)
        s_CameraHooks.deleteRenderLoop(loop);
}

void DoRenderLoop(RenderLoop* loop, int renderingPath, std::vector<SceneSlot*>& visible)
{
    if (loop != nullptr && s_CameraHooks.doRenderLoop)
        s_CameraHooks.doRenderLoop(*loop, renderingPath, visible);
}

void CleanupAfterRenderLoop(RenderLoop* loop)
{
    if (loop != nullptr && s_CameraHooks.cleanupAfterRenderLoop)
        s_CameraHooks.cleanupAfterRenderLoop(*loop);
}

void RenderSceneShaderReplacement(std::vector<SceneSlot*>& visible, Object* shader, const std::string& tag)
{
    if (s_CameraHooks.renderSceneShaderReplacement)
        s_CameraHooks.renderSceneShaderReplacement(visible, shader, tag);
}

void ClearIntermediateRenderers(Camera& camera)
{
    RenderingServices::ClearIntermediateRenderers(&camera);
}

void UpdateAllRenderers()
{
    RenderingServices::UpdateAllRenderers();
}

bool GetRenderTextureSize(Object* renderTexture, int& width, int& height)
{
    // The tests run left to right, so a null texture or an empty entry leaves width and height
    // untouched.
    return renderTexture != nullptr && s_CameraHooks.getRenderTextureSize &&
           s_CameraHooks.getRenderTextureSize(renderTexture, width, height);
}

bool IsCubemapRenderTexture(Object* renderTexture)
{
    return renderTexture != nullptr && s_CameraHooks.isCubemapRenderTexture &&
           s_CameraHooks.isCubemapRenderTexture(renderTexture);
}

void SetActiveRenderTexture(Object* renderTexture, int face)
{
    // A null texture is passed on, unlike in the two queries above, because null selects the
    // screen.
    if (s_CameraHooks.setActiveRenderTexture)
        s_CameraHooks.setActiveRenderTexture(renderTexture, face);
}

Object* GetActiveRenderTexture()
{
    return GfxDeviceServices::GetActiveRenderTexture();
}

bool AreRenderTexturesAvailable()
{
    return Vorlex::ShaderRuntimeServices::AreRenderTexturesAvailable();
}

void PrepareImageFilters(Camera& camera)
{
    if (s_CameraHooks.prepareImageFilters)
        s_CameraHooks.prepareImageFilters(camera);
}

Object* GetImageFilterTexture(const Camera& camera)
{
    return s_CameraHooks.getImageFilterTexture ? s_CameraHooks.getImageFilterTexture(camera) : nullptr;
}

void RenderImageFilters(Camera& camera)
{
    if (s_CameraHooks.renderImageFilters)
        s_CameraHooks.renderImageFilters(camera);
}

Object* GetSkyboxComponentMaterial(Behaviour& skybox)
{
    return s_CameraHooks.getSkyboxComponentMaterial ? s_CameraHooks.getSkyboxComponentMaterial(skybox)
                                                    : nullptr;
}

Object* GetRenderSettingsSkyboxMaterial()
{
    return s_CameraHooks.getRenderSettingsSkyboxMaterial ? s_CameraHooks.getRenderSettingsSkyboxMaterial()
                                                         : nullptr;
}

void RenderSkybox(Camera& camera, Object* material)
{
    // Drops a null material, so Camera::RenderSkybox can pass its lookup result unchecked.
    if (material != nullptr && s_CameraHooks.renderSkybox)
        s_CameraHooks.renderSkybox(camera, material);
}

bool HasGUILayerPostRender()
{
    // Lets Camera::DoRenderLastLayers skip its component lookup when nobody would draw the layer.
    return s_CameraHooks.guiLayerPostRender != nullptr;
}

void GUILayerPostRender(Behaviour& guiLayer, Camera& camera)
{
    if (s_CameraHooks.guiLayerPostRender)
        s_CameraHooks.guiLayerPostRender(guiLayer, camera);
}

void InvokeOnRenderObject(Behaviour& script)
{
    if (s_CameraHooks.invokeOnRenderObject)
        s_CameraHooks.invokeOnRenderObject(script);
}
} // namespace CameraServices
