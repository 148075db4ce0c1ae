// Native bodies of the tag, layer and find-by-name calls of QueltEngine.GameObject and
// QueltEngine.Component, and of the component shortcuts that are not forward rows (tables:
// GameObject.bindings, Component.bindings).
//
// A managed exception unwinds past these frames without running destructors: a body raises while no
// native object with a destructor is alive, or through RaiseAfterScope.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Misc/Primitives.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

#include "Runtime/Export/Generated/GameObjectBindings.h"
#include "Runtime/Export/Generated/InternalCallDeclarations.h"

#include <vector>

Quelt::GameObject& GetGameObjectThrow(Reference<Quelt::Component> self)
{
    Quelt::GameObject* gameObject = self.GetReference().GetGameObjectPtr();
    if (gameObject == nullptr)
        RaiseMonoException("The component is not attached to any game object!");
    return *gameObject;
}

namespace
{
constexpr UInt32 kUndefinedTag = static_cast<UInt32>(-1);

// The tag number of a managed tag name (null gives ""); an undefined name raises "Tag: %s is not
// defined!".
UInt32 ExtractTagThrowing(MonoString* name)
{
    return RaiseAfterScope(
        [&](ScriptingExceptionSlot& raise)
        {
            const std::string text = MonoStringToCpp(name);
            const UInt32 tag = StringToTag(text);
            if (tag == kUndefinedTag)
                raise.Mono("Tag: %s is not defined!", text.c_str());
            return tag;
        });
}

MonoString* TagNameThrowing(Quelt::GameObject& gameObject)
{
    return RaiseAfterScope(
        [&](ScriptingExceptionSlot& raise) -> MonoString*
        {
            const std::string name = TagToString(gameObject.GetTag());
            if (name.empty())
            {
                raise.Mono("GameObject has undefined tag!");
                return nullptr;
            }
            return MonoStringNew(name);
        });
}

void SetActive(Quelt::GameObject& gameObject, bool value)
{
    if (value)
        gameObject.Activate();
    else
        gameObject.Deactivate(Quelt::kNormalDeactivate);
}

MonoObject* Shortcut(Quelt::GameObject& gameObject, ClassIDType classID)
{
    return ObjectToMonoObjectImpl(gameObject.QueryComponentImplementation(classID));
}

// Asked by scripts every frame. The transform is almost always the first component: its exact class
// answers without the derived-class table (the first component derived from Transform either way).
MonoObject* TransformShortcut(Quelt::GameObject& gameObject)
{
    if (gameObject.GetComponentCount() > 0 && gameObject.GetComponentClassIDAtIndex(0) == ClassID(Transform))
        return ObjectToMonoObjectImpl(gameObject.GetComponentPtrAtIndex(0));
    return Shortcut(gameObject, ClassID(Transform));
}

// Refilled by every FindGameObjectsWithTag while its managed array is built; process-wide so that
// the search allocates once.
std::vector<Quelt::GameObject*>& TaggedScratch()
{
    static std::vector<Quelt::GameObject*> list;
    return list;
}
} // namespace

// ---- GameObject ----

MonoString* GameObject_Get_Custom_PropTag(Reference<Quelt::GameObject> self)
{
    return TagNameThrowing(self.GetReference());
}

// The game object is resolved before the tag name: a destroyed receiver is reported first.
void GameObject_Set_Custom_PropTag(Reference<Quelt::GameObject> self, MonoString* value)
{
    Quelt::GameObject& gameObject = self.GetReference();
    gameObject.SetTag(ExtractTagThrowing(value));
}

// The tag name is checked before the receiver is resolved.
MonoBoolean GameObject_CUSTOM_CompareTag(Reference<Quelt::GameObject> self, MonoString* tag)
{
    const UInt32 wanted = ExtractTagThrowing(tag);
    return self.GetReference().GetTag() == wanted;
}

MonoObject* GameObject_CUSTOM_FindGameObjectWithTag(MonoString* tag)
{
    return ObjectToMonoObjectImpl(FindGameObjectWithTag(ExtractTagThrowing(tag)));
}

MonoArray* GameObject_CUSTOM_FindGameObjectsWithTag(MonoString* tag)
{
    std::vector<Quelt::GameObject*>& found = TaggedScratch();
    found.clear();
    const UInt32 wanted = ExtractTagThrowing(tag);
    FindGameObjectsWithTag(wanted, found);
    MonoClass* klass = MonoManager::ClassIDToMonoClass(ClassID(GameObject));
    if (klass == nullptr)
        return nullptr;
    MonoArray* array = mono_array_new(mono_domain_get(), klass, found.size());
    for (size_t i = 0; i < found.size(); ++i)
        mono_array_setref(array, i, ObjectToMonoObjectImpl(found[i]));
    return array;
}

MonoObject* GameObject_CUSTOM_Find(MonoString* name)
{
    Transform* found = FindActiveTransformWithPath(MonoStringToCpp(name).c_str());
    return found ? ObjectToMonoObjectImpl(found->GetGameObjectPtr()) : nullptr;
}

MonoObject* GameObject_CUSTOM_CreatePrimitive(SInt32 type)
{
    return ObjectToMonoObjectImpl(CreatePrimitive(static_cast<PrimitiveType>(type)));
}

// Numbers outside 0 to 31 (negative ones included) are refused with a logged error.
void GameObject_SetLayer(Reference<Quelt::GameObject> self, SInt32 value)
{
    self.GetReference().SetLayer(value);
}

// Kept for old scripts: it only tells them what to call instead.
void GameObject_CUSTOM_StopAnimation(Reference<Quelt::GameObject> /*self*/)
{
    ErrorString("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();");
}

void GameObject_CUSTOM_PlayAnimation(Reference<Quelt::GameObject> /*self*/, MonoObject* /*animation*/)
{
    ErrorString("gameObject.PlayAnimation(); is not supported anymore. Use animation.Play(clip.name); on the "
                "animation component instead.");
}

// ---- component shortcuts: the first component of the class or a class derived from it ----

MonoObject* GameObject_Get_Custom_PropTransform(Reference<Quelt::GameObject> self)
{
    return TransformShortcut(self.GetReference());
}

MonoObject* GameObject_Get_Custom_PropRigidbody(Reference<Quelt::GameObject> self)
{
    return Shortcut(self.GetReference(), ClassID(Rigidbody));
}

MonoObject* GameObject_Get_Custom_PropCamera(Reference<Quelt::GameObject> self)
{
    return Shortcut(self.GetReference(), ClassID(Camera));
}

MonoObject* GameObject_Get_Custom_PropAnimation(Reference<Quelt::GameObject> self)
{
    return Shortcut(self.GetReference(), ClassID(Animation));
}

MonoObject* GameObject_Get_Custom_PropGuiText(Reference<Quelt::GameObject> self)
{
    return Shortcut(self.GetReference(), ClassID(GUIText));
}

MonoObject* GameObject_Get_Custom_PropGuiElement(Reference<Quelt::GameObject> self)
{
    return Shortcut(self.GetReference(), ClassID(GUIElement));
}

MonoObject* GameObject_Get_Custom_PropCollider(Reference<Quelt::GameObject> self)
{
    return Shortcut(self.GetReference(), ClassID(Collider));
}

// ---- Component ----

// False for a component without game object.
MonoBoolean Component_Get_Custom_PropActive(Reference<Quelt::Component> self)
{
    return self.GetReference().IsActive();
}

void Component_Set_Custom_PropActive(Reference<Quelt::Component> self, MonoBoolean value)
{
    SetActive(GetGameObjectThrow(self), value != 0);
}

MonoString* Component_Get_Custom_PropTag(Reference<Quelt::Component> self)
{
    return TagNameThrowing(GetGameObjectThrow(self));
}

void Component_Set_Custom_PropTag(Reference<Quelt::Component> self, MonoString* value)
{
    Quelt::GameObject& gameObject = GetGameObjectThrow(self);
    gameObject.SetTag(ExtractTagThrowing(value));
}

MonoBoolean Component_CUSTOM_CompareTag(Reference<Quelt::Component> self, MonoString* tag)
{
    const UInt32 wanted = ExtractTagThrowing(tag);
    return GetGameObjectThrow(self).GetTag() == wanted;
}

MonoObject* Component_Get_Custom_PropTransform(Reference<Quelt::Component> self)
{
    return TransformShortcut(GetGameObjectThrow(self));
}

MonoObject* Component_Get_Custom_PropRigidbody(Reference<Quelt::Component> self)
{
    return Shortcut(GetGameObjectThrow(self), ClassID(Rigidbody));
}

MonoObject* Component_Get_Custom_PropCamera(Reference<Quelt::Component> self)
{
    return Shortcut(GetGameObjectThrow(self), ClassID(Camera));
}

MonoObject* Component_Get_Custom_PropAnimation(Reference<Quelt::Component> self)
{
    return Shortcut(GetGameObjectThrow(self), ClassID(Animation));
}

MonoObject* Component_Get_Custom_PropGuiText(Reference<Quelt::Component> self)
{
    return Shortcut(GetGameObjectThrow(self), ClassID(GUIText));
}

MonoObject* Component_Get_Custom_PropGuiElement(Reference<Quelt::Component> self)
{
    return Shortcut(GetGameObjectThrow(self), ClassID(GUIElement));
}

MonoObject* Component_Get_Custom_PropCollider(Reference<Quelt::Component> self)
{
    return Shortcut(GetGameObjectThrow(self), ClassID(Collider));
}
