/*
 * Connects cameras, rendering services, the graphics device and the frame loop to the renderers,
 * cullers and render loops behind them. The small functions in the unnamed namespace become
 * entries of hook tables, so callers reach this code through pointers and mostly pass plain
 * objects and components. The adapters given an object or component check its class at run time
 * before casting, and a wrong or null one leads to a neutral result. Class registration is a
 * separate entry point that makes one call per class.
 */
#include "Runtime/Camera/RenderLoopRegistration.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/ShaderReplacement.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GameCode/RenderingServiceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/Misc/PlayerLoopHooks.h"

// Declared by hand, so each name and namespace must match its definition; a mismatch only shows up
// at link time. A class added here also needs its call in RegisterRenderLoopClasses.
int RegisterClass_Renderer();
int RegisterClass_MeshRenderer();
int RegisterClass_MeshFilter();
int RegisterClass_SkinnedMeshRenderer();
int RegisterClass_Light();
int RegisterClass_RenderSettings();
int RegisterClass_Skybox();
int RegisterClass_OcclusionArea();
int RegisterClass_LightmapSettings();
int RegisterClass_HaloManager();
int RegisterClass_Halo();
int RegisterClass_HaloLayer();
int RegisterClass_Flare();
int RegisterClass_LensFlare();
int RegisterClass_FlareLayer();
int RegisterClass_Projector();
int RegisterClass_WindZone();
int RegisterClass_Tree();
namespace Quelt
{
// Needs the namespace: declared globally, it would name a different function.
int RegisterClass_Scene();
}

void RegisterRenderLoopClasses()
{
    RegisterClass_Renderer();
    RegisterClass_MeshRenderer();
    RegisterClass_MeshFilter();
    RegisterClass_SkinnedMeshRenderer();
    Quelt::RegisterClass_Scene();
    RegisterClass_Light();
    RegisterClass_RenderSettings();
    RegisterClass_Skybox();
    RegisterClass_OcclusionArea();
    RegisterClass_LightmapSettings();
    RegisterClass_Projector();
    RegisterClass_HaloManager();
    RegisterClass_Halo();
    RegisterClass_HaloLayer();
    RegisterClass_Flare();
    RegisterClass_LensFlare();
    RegisterClass_FlareLayer();
    RegisterClass_WindZone();
    RegisterClass_Tree();
}

namespace
{
// ---- culling ----

void CullCamera(Camera& camera, const CameraCullParameters& parameters, std::vector<SceneSlot*>& visible)
{
    // The intermediate renderers come from this camera's own culler, the same list that
    // ClearIntermediate empties when it is given a camera.
    Quelt::Culler& culler = GetCameraCuller(camera);
    culler.Cull(parameters.position, parameters.worldToClip, parameters.cullingMask,
                parameters.layerCullDistances, &culler.GetIntermediateRenderers(), visible,
                parameters.useOcclusion, parameters.frame);
}

// The camera is ignored because the lock is a static call on Culler: locking for one camera locks
// for every camera until UnlockCuller runs.
void LockCuller(Camera&)
{
    Quelt::Culler::SetLocked(true);
}

void UnlockCuller(Camera&)
{
    Quelt::Culler::SetLocked(false);
}

// ---- render loop ----

RenderLoop* CreateLoop(Camera& camera)
{
    // The caller owns the loop and gives it back through DeleteLoop. The loop keeps a reference to
    // the camera, so the camera must outlive it.
    return new RenderLoop(camera);
}

void DeleteLoop(RenderLoop* loop)
{
    delete loop;
}

void DoLoop(RenderLoop& loop, int, std::vector<SceneSlot*>& visible)
{
    // False lets the render manager's renderables draw between the queues.
    loop.Run(visible, false);
}

void ReplacementRender(std::vector<SceneSlot*>& visible, Object* shader, const std::string& tag)
{
    // The shader arrives as a plain Object, so its class is checked before the cast; null or
    // another class draws nothing.
    if (shader != nullptr && shader->IsDerivedFrom(ClassID(Shader)))
        RenderSceneShaderReplacement(visible, static_cast<Shader*>(shader), tag);
}

// ---- skybox ----

Object* SkyboxComponentMaterial(Behaviour& skybox)
{
    return skybox.IsDerivedFrom(ClassID(Skybox)) ? static_cast<Skybox&>(skybox).GetMaterial() : nullptr;
}

Object* RenderSettingsSkyboxMaterial()
{
    RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetSkyboxMaterial() : nullptr;
}

void DrawSkybox(Camera& camera, Object* material)
{
    if (material != nullptr && material->IsDerivedFrom(ClassID(Material)))
        Skybox::RenderSkybox(static_cast<Quelt::Material*>(material), camera);
}

// ---- renderers and mesh filters, as components ----

Renderer* AsRenderer(Quelt::Component* component)
{
    // Gives null both for a null component and for one of another class, so the functions below
    // need a single test.
    return component != nullptr && component->IsDerivedFrom(ClassID(Renderer))
               ? static_cast<Renderer*>(component)
               : nullptr;
}

bool IsVisible(Quelt::Component* component)
{
    Renderer* renderer = AsRenderer(component);
    // A component that is no renderer counts as not visible.
    return renderer != nullptr && renderer->GetVisible();
}

void SetVisible(Quelt::Component* component, bool visible)
{
    if (Renderer* renderer = AsRenderer(component))
        renderer->SetVisible(visible);
}

void LocalAABB(Quelt::Component* component, AABB& box)
{
    // For anything but a renderer the box is left as it was, so the caller must have filled it
    // beforehand.
    if (Renderer* renderer = AsRenderer(component))
        renderer->GetLocalAABB(box);
}

void WorldAABB(Quelt::Component* component, AABB& box)
{
    if (Renderer* renderer = AsRenderer(component))
        renderer->GetWorldAABB(box);
}

void SetMaterial(Quelt::Component* component, Object* material, int slot)
{
    Renderer* renderer = AsRenderer(component);
    if (renderer == nullptr)
        return;
    // A null or non-material object does not cancel the call: it becomes an empty reference, which
    // is still set at the slot. Passing a mesh for slot 1, for example, sets slot 1 to no
    // material.
    Quelt::Material* asMaterial = material != nullptr && material->IsDerivedFrom(ClassID(Material))
                                      ? static_cast<Quelt::Material*>(material)
                                      : nullptr;
    renderer->SetMaterial(PPtr<Quelt::Material>(asMaterial), slot);
}

MeshFilter* AsMeshFilter(Quelt::Component* component)
{
    return component != nullptr && component->IsDerivedFrom(ClassID(MeshFilter))
               ? static_cast<MeshFilter*>(component)
               : nullptr;
}

Object* SharedMesh(Quelt::Component* component)
{
    MeshFilter* filter = AsMeshFilter(component);
    // Null can mean either that the component is no mesh filter or that the filter has no mesh;
    // the caller cannot tell which.
    return filter != nullptr ? static_cast<Mesh*>(filter->GetSharedMesh()) : nullptr;
}

void SetSharedMesh(Quelt::Component* component, Object* mesh)
{
    MeshFilter* filter = AsMeshFilter(component);
    if (filter == nullptr)
        return;
    // As with materials, an object of the wrong class is turned into an empty reference and
    // replaces the current mesh.
    Mesh* asMesh = mesh != nullptr && mesh->IsDerivedFrom(ClassID(Mesh)) ? static_cast<Mesh*>(mesh) : nullptr;
    filter->SetSharedMesh(PPtr<Mesh>(asMesh));
}

// ---- frame and level ----

void FlushCuller(Camera* camera)
{
    // A null camera means every culler. For a given camera the stored pointer is tested, since it
    // may be null, and then there is nothing to flush.
    if (camera == nullptr)
        Quelt::Culler::FlushAll();
    else if (Quelt::Culler* culler = camera->GetCullerStorage())
        culler->Flush();
}

void ClearIntermediate(Camera* camera)
{
    // The braces decide which test the else belongs to. Without them it would pair with the inner
    // one, and a camera without a culler would clear the scene's list instead of doing nothing.
    if (camera != nullptr)
    {
        if (Quelt::Culler* culler = camera->GetCullerStorage())
            ClearIntermediateRendererList(culler->GetIntermediateRenderers(), 0);
    }
    else if (Quelt::Scene* scene = Quelt::GetCullingScene())
        scene->ClearIntermediateRenderers();
}
} // namespace

void ReleaseInvisibleSceneSlots(unsigned short frame)
{
    // The scene takes a signed frame number, so values above 32767 turn negative: frame 40000
    // arrives as -25536. Without a culling scene there is nothing to release.
    if (Quelt::Scene* scene = Quelt::GetCullingScene())
        scene->ReleaseInvisibleSlots(static_cast<short>(frame));
}

void InstallRenderLoopHooks()
{
    // Each table is edited as a local copy, so its entries take effect together at the Set call.
    // Starting from the current table keeps the entries other areas have installed.
    CameraHooks camera = GetCameraHooks();
    camera.cull = &CullCamera;
    camera.lockCuller = &LockCuller;
    camera.unlockCuller = &UnlockCuller;
    camera.destroyCuller = &DestroyCameraCuller;
    camera.createRenderLoop = &CreateLoop;
    camera.deleteRenderLoop = &DeleteLoop;
    camera.doRenderLoop = &DoLoop;
    camera.renderSceneShaderReplacement = &ReplacementRender;
    camera.getSkyboxComponentMaterial = &SkyboxComponentMaterial;
    camera.getRenderSettingsSkyboxMaterial = &RenderSettingsSkyboxMaterial;
    camera.renderSkybox = &DrawSkybox;
    SetCameraHooks(camera);

    RenderingServiceHooks rendering = GetRenderingServiceHooks();
    rendering.isRendererVisible = &IsVisible;
    rendering.setRendererVisible = &SetVisible;
    rendering.getRendererLocalAABB = &LocalAABB;
    rendering.getRendererWorldAABB = &WorldAABB;
    rendering.setRendererMaterial = &SetMaterial;
    rendering.getMeshFilterSharedMesh = &SharedMesh;
    rendering.setMeshFilterSharedMesh = &SetSharedMesh;
    rendering.flushCuller = &FlushCuller;
    rendering.clearIntermediateRenderers = &ClearIntermediate;
    // The static member function is stored directly, with no adapter, because it takes no
    // component to check.
    rendering.updateAllRenderers = &Renderer::UpdateAllRenderers;
    SetRenderingServiceHooks(rendering);

    GfxDeviceHooks gfx = GetGfxDeviceHooks();
    gfx.isInsideRenderLoop = &IsInsideRenderLoop;
    SetGfxDeviceHooks(gfx);

    PlayerLoopHooks loop = GetPlayerLoopHooks();
    loop.releaseInvisibleSceneSlots = &ReleaseInvisibleSceneSlots;
    loop.updateSkinnedMeshes = &SkinnedMeshRenderer::UpdateAllSkinnedMeshes;
    SetPlayerLoopHooks(loop);

    InstallIntermediateRendererMeshHooks();
}
