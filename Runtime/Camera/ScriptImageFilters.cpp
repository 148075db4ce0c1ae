/*
 * Connects scripts to their camera's image filter list through two hooks, which look up the camera
 * on the script's game object at each call. Each filter carries the script as an untyped owner
 * plus two functions that cast it back and forward the call.
 */
#include "Runtime/Camera/ScriptImageFilters.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace
{
void RenderScriptFilter(void* owner, RenderTexture* source, RenderTexture* destination)
{
    static_cast<MonoBehaviour*>(owner)->RenderImageFilter(source, destination);
}

int ScriptFilterSortIndex(void* owner)
{
    return static_cast<MonoBehaviour*>(owner)->GetImageFilterSortIndex();
}

// Adding and removing both build the filter here from the same three values, so no copy has to be
// kept for the removal. The owner must be stored as a MonoBehaviour pointer, the type both
// callbacks cast back to.
ImageFilter ScriptFilter(MonoBehaviour& script)
{
    ImageFilter filter;
    filter.owner = &script;
    filter.render = &RenderScriptFilter;
    filter.getSortIndex = &ScriptFilterSortIndex;
    return filter;
}

Camera* CameraOf(MonoBehaviour& script)
{
    Quelt::GameObject* gameObject = script.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<Camera>() : nullptr;
}

void AddScriptFilter(MonoBehaviour& script)
{
    if (Camera* camera = CameraOf(script))
        camera->GetImageFilters().AddImageFilter(ScriptFilter(script));
}

void RemoveScriptFilter(MonoBehaviour& script)
{
    if (Camera* camera = CameraOf(script))
        camera->GetImageFilters().RemoveImageFilter(ScriptFilter(script));
}
} // namespace

void InstallScriptImageFilterHooks()
{
    MonoBehaviourImageFilterHooks hooks;
    hooks.addImageFilter = &AddScriptFilter;
    hooks.removeImageFilter = &RemoveScriptFilter;
    SetMonoBehaviourImageFilterHooks(hooks);
}
