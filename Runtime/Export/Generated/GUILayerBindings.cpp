// Native bodies of the QueltEngine.GUIElement, GUILayer and GUITexture internal calls (tables:
// GUIElement.bindings, GUILayer.bindings, GUITexture.bindings). A null or destroyed camera argument means
// "the whole window".
#include "Runtime/Camera/Camera.h"
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/GUI/GUILayer.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/Mono/MonoException.h"

namespace
{
// Returns the live native object behind a wrapper. A null wrapper and one whose native object is
// gone end in the same exception. The unchecked downcast relies on ResolveWrapper having been
// given T's class ID.
template <class T> T& Resolve(MonoObject* wrapper)
{
    Object* object = wrapper != nullptr ? ResolveWrapper(wrapper, T::GetClassIDStatic()) : nullptr;
    if (object == nullptr)
        RaiseNullExceptionObject(wrapper);
    return *static_cast<T*>(object);
}

// Unlike Resolve this does not raise: a camera that cannot be resolved comes back as null, which
// the callers pass on.
const Camera* CameraOrNull(MonoObject* wrapper)
{
    return wrapper != nullptr ? static_cast<Camera*>(ResolveWrapper(wrapper, ClassID(Camera))) : nullptr;
}
} // namespace

MonoBoolean GUIElement_CUSTOM_HitTest(MonoObject* self, Vector3f& screenPosition, MonoObject* camera)
{
    // Only x and y take part in the test; the z of the script's vector is dropped.
    return Resolve<GUIElement>(self).HitTest(Vector2f(screenPosition.x, screenPosition.y),
                                             CameraOrNull(camera));
}

void GUIElement_CUSTOM_GetScreenRect(Reference<GUIElement> self, MonoObject* camera, Rectf& value)
{
    value = self.GetReference().GetScreenRect(CameraOrNull(camera));
}

MonoObject* GUILayer_CUSTOM_HitTest(MonoObject* self, Vector3f& screenPosition)
{
    return ObjectToMonoObject(Resolve<GUILayer>(self).HitTest(Vector2f(screenPosition.x, screenPosition.y)));
}
