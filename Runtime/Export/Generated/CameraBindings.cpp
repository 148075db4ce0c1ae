// Native bodies of the QueltEngine.Camera internal calls (table: Camera.bindings). Every body resolves
// the camera first (a null or destroyed one raises the null-reference exception); the rest is one
// operation of the engine camera or the render manager.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/Camera/ScreenManager.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

namespace
{
// The static calls receive the camera as its wrapper.
Camera& ResolveCamera(MonoObject* wrapper)
{
    Object* object = wrapper != nullptr ? ResolveWrapper(wrapper, ClassID(Camera)) : nullptr;
    if (object == nullptr)
        RaiseNullExceptionObject(wrapper);
    return *static_cast<Camera*>(object);
}

// Render flags of renders on demand: set the target and viewport; keep the render state as it is.
constexpr int kSetRenderTarget = Camera::kRenderFlagSetRenderTarget;
constexpr int kDontRestore = Camera::kRenderFlagDontRestore;
} // namespace

// ---- projection ----

void Camera_ResetAspect(MonoObject* self)
{
    ResolveCamera(self).ResetAspect();
}

void Camera_ResetProjectionMatrix(MonoObject* self)
{
    ResolveCamera(self).ResetProjectionMatrix();
}

// ---- view ----

void Camera_ResetWorldToCameraMatrix(MonoObject* self)
{
    ResolveCamera(self).ResetWorldToCameraMatrix();
}

// ---- viewport and target ----

float Camera_Get_Custom_PropPixelWidth(Reference<Camera> self)
{
    return self.GetReference().GetScreenViewportRect().width;
}

float Camera_Get_Custom_PropPixelHeight(Reference<Camera> self)
{
    return self.GetReference().GetScreenViewportRect().height;
}

void Camera_SetTargetTexture(Reference<Camera> self, Reference<RenderTexture> value)
{
    Camera& camera = self.GetReference();
    camera.SetTargetTexture(value.GetPtr());
}

float Camera_CUSTOM_GetScreenWidth()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? static_cast<float>(screen->GetWidth()) : 0.0f;
}

float Camera_CUSTOM_GetScreenHeight()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
}

// ---- clearing, culling and ordering ----

MonoArray* Camera_Get_Custom_PropLayerCullDistances(Reference<Camera> self)
{
    const Camera& camera = self.GetReference();
    return CreateStructArray(camera.GetLayerCullDistances(), Camera::kNumLayers, mono_get_single_class());
}

void Camera_Set_Custom_PropLayerCullDistances(Reference<Camera> self, MonoArray* value)
{
    Camera& camera = self.GetReference();
    if (value == nullptr)
        RaiseNullException("%s", "");
    if (mono_array_length_safe(value) != Camera::kNumLayers)
        RaiseMonoException(" Array needs to contain exactly 32 floats for layerCullDistances.");
    float distances[Camera::kNumLayers];
    for (int layer = 0; layer < Camera::kNumLayers; ++layer)
        distances[layer] = mono_array_get(value, float, layer);
    camera.SetLayerCullDistances(distances);
}

// ---- finding cameras ----

MonoObject* Camera_Get_Custom_PropMain()
{
    return ObjectToMonoObject(FindMainCamera());
}

MonoObject* Camera_Get_Custom_PropCurrent()
{
    RenderManager* manager = GetRenderManager();
    return manager != nullptr ? ObjectToMonoObject(manager->GetCurrentCameraPtr()) : nullptr;
}

namespace
{
// The live cameras, on-screen ones first, in a list reused from call to call: the mouse-message pass
// asks every frame (main thread only, nothing re-enters here).
const std::vector<Object*>& GatherAllCameras()
{
    static std::vector<Object*> cameras;
    cameras.clear();
    if (RenderManager* manager = GetRenderManager())
    {
        for (const RenderManager::CameraContainer* list :
             {&manager->GetOnscreenCameras(), &manager->GetOffscreenCameras()})
            for (const PPtr<Camera>& camera : *list)
                if (Camera* live = camera)
                    cameras.push_back(live);
    }
    return cameras;
}
} // namespace

MonoArray* Camera_Get_Custom_PropAllCameras()
{
    return ContainerToMonoObjectArray(GatherAllCameras(), ClassID(Camera));
}

SInt32 Camera_CUSTOM_Internal_GetAllCameras(MonoArray* cameras)
{
    // The engine's own managed code keeps one array: the cameras that fit are written into it, the
    // slots after them cleared (no stale camera kept alive), and the count answered even when larger.
    const std::vector<Object*>& live = GatherAllCameras();
    const size_t length = cameras != nullptr ? mono_array_length(cameras) : 0;
    for (size_t i = 0; i < length; ++i)
        mono_array_setref(cameras, i, i < live.size() ? ObjectToMonoObject(live[i]) : nullptr);
    return static_cast<SInt32>(live.size());
}

// ---- point conversions ----

void Camera_WorldToScreenPoint(MonoObject* self, Vector3f& position, Vector3f& value)
{
    value = ResolveCamera(self).WorldToScreenPoint(position);
}

void Camera_WorldToViewportPoint(MonoObject* self, Vector3f& position, Vector3f& value)
{
    value = ResolveCamera(self).WorldToViewportPoint(position);
}

void Camera_ViewportToWorldPoint(MonoObject* self, Vector3f& position, Vector3f& value)
{
    value = ResolveCamera(self).ViewportToWorldPoint(position);
}

void Camera_ScreenToWorldPoint(MonoObject* self, Vector3f& position, Vector3f& value)
{
    value = ResolveCamera(self).ScreenToWorldPoint(position);
}

void Camera_ScreenToViewportPoint(MonoObject* self, Vector3f& position, Vector3f& value)
{
    value = ResolveCamera(self).ScreenToViewportPoint(position);
}

void Camera_ViewportToScreenPoint(MonoObject* self, Vector3f& position, Vector3f& value)
{
    value = ResolveCamera(self).ViewportToScreenPoint(position);
}

void Camera_CUSTOM_ScreenPointToRay(MonoObject* self, Vector3f& position, Ray& value)
{
    value = ResolveCamera(self).ScreenPointToRay(Vector2f(position.x, position.y));
}

void Camera_CUSTOM_ViewportPointToRay(MonoObject* self, Vector3f& position, Ray& value)
{
    value = ResolveCamera(self).ViewportPointToRay(Vector2f(position.x, position.y));
}

// ---- rendering from scripts ----

void Camera_CUSTOM_RenderDontRestore(Reference<Camera> self)
{
    self.GetReference().StandaloneRender(kSetRenderTarget | kDontRestore, nullptr, std::string());
}

void Camera_CUSTOM_SetupCurrent(MonoObject* cur)
{
    Camera* camera = cur != nullptr ? static_cast<Camera*>(ResolveWrapper(cur, ClassID(Camera))) : nullptr;
    if (camera == nullptr)
    {
        if (RenderManager* manager = GetRenderManager())
            manager->SetCurrentCamera(nullptr);
        RenderTexture::SetActive(nullptr);
        return;
    }
    camera->StandaloneSetup();
}

// The source first: a missing one is logged even when this camera is gone too.
void Camera_CUSTOM_CopyFrom(Reference<Camera> self, MonoObject* other)
{
    Camera* source =
        other != nullptr ? static_cast<Camera*>(ResolveWrapper(other, ClassID(Camera))) : nullptr;
    if (source == nullptr)
    {
        ErrorString("Camera to copy from must not be null");
        return;
    }
    self.GetReference().CopyFrom(*source);
}

// ---- replacement shaders and cube maps ----

void Camera_ResetReplacementShader(MonoObject* self)
{
    ResolveCamera(self).SetReplacementShader(nullptr, std::string());
}

void Camera_CUSTOM_SetReplacementShader(Reference<Camera> self, Reference<Shader> shader,
                                        MonoString* replacementTag)
{
    Shader* replacement = shader.GetPtr();
    self.GetReference().SetReplacementShader(replacement, MonoStringToCpp(replacementTag));
}

void Camera_CUSTOM_RenderWithShader(Reference<Camera> self, Reference<Shader> shader,
                                    MonoString* replacementTag)
{
    Shader* replacement = shader.GetPtr();
    self.GetReference().StandaloneRender(kSetRenderTarget, replacement, MonoStringToCpp(replacementTag));
}

MonoBoolean Camera_CUSTOM_Internal_RenderToCubemapRT(Reference<Camera> self, Reference<RenderTexture> cubemap,
                                                     SInt32 faceMask)
{
    RenderTexture* texture = cubemap.GetPtr();
    if (texture == nullptr)
    {
        ErrorString("Cubemap must not be null");
        return false;
    }
    return self.GetReference().StandaloneRenderToCubemap(texture, faceMask);
}

MonoBoolean Camera_CUSTOM_Internal_RenderToCubemapTexture(Reference<Camera> self, Reference<Cubemap> cubemap,
                                                          SInt32 faceMask)
{
    Cubemap* texture = cubemap.GetPtr();
    if (texture == nullptr)
    {
        ErrorString("Cubemap must not be null");
        return false;
    }
    return self.GetReference().StandaloneRenderToCubemap(texture, faceMask);
}

// Every object passes the camera's filter, whatever it is (also null); not even the camera is resolved.
MonoBoolean Camera_CUSTOM_IsFiltered(Reference<Camera>, Reference<Quelt::GameObject>)
{
    return true;
}

void Camera_CUSTOM_Render(Reference<Camera> self)
{
    self.GetReference().StandaloneRender(kSetRenderTarget, nullptr, std::string());
}
