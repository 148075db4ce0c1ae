// Native bodies of the destroying and finding calls of QueltEngine.Object and of the
// QueltEngine.GameObject and QueltEngine.Component internal calls (tables: Object.bindings,
// GameObject.bindings, Component.bindings).
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/ScriptingServices.h"

#include "Runtime/Export/Generated/GameObjectBindings.h"
#include "Runtime/Export/Generated/InternalCallDeclarations.h"

// ---- Object ----

void Object_CUSTOM_Destroy(Reference<Object> obj, float t)
{
    // The target is named by its instance ID alone and t is handed on unchanged; nothing here
    // resolves the reference to a native object.
    DestroyObjectMono(obj.GetInstanceID(), t);
}

// Shares its whole path with Object_CUSTOM_Destroy, so the two script calls behave alike only
// while both forward the same ID and t.
void Object_CUSTOM_DestroyObject(Reference<Object> obj, float t)
{
    DestroyObjectMono(obj.GetInstanceID(), t);
}

// The second argument of MonoFindObjectsOfType picks what is searched: 1 here and in
// FindSceneObjectsOfType, 0 in the call that includes assets.
MonoArray* Object_CUSTOM_FindObjectsOfType(MonoReflectionType* type)
{
    return MonoFindObjectsOfType(type, 1);
}

MonoArray* Object_CUSTOM_FindSceneObjectsOfType(MonoReflectionType* type)
{
    return MonoFindObjectsOfType(type, 1);
}

MonoArray* Object_CUSTOM_FindObjectsOfTypeIncludingAssets(MonoReflectionType* type)
{
    return MonoFindObjectsOfType(type, 0);
}

// ---- GameObject ----

void GameObject_CUSTOM_Internal_CreateGameObject(Reference<Quelt::GameObject> mono, MonoString* name)
{
    // The local string owns the converted characters and must outlive the creation call, since
    // c_str() points into it.
    const std::string text = MonoStringToCpp(name);
    // A null name is passed on as null and not as empty text, so the creation call can tell the
    // two apart.
    Quelt::GameObject* gameObject = MonoCreateGameObject(name ? text.c_str() : nullptr);
    // Ties the new native object to the managed wrapper that came with the call. The link needs
    // both ends, so a failed creation or a missing wrapper leaves it unset.
    if (gameObject != nullptr && mono.GetScriptingObject() != nullptr)
        SetWrappedPtr(mono.GetScriptingObject(), gameObject);
}

MonoObject* GameObject_CUSTOM_GetComponent(Reference<Quelt::GameObject> self, MonoReflectionType* type)
{
    return MonoGetComponentImplementation(self.GetReference(), type);
}

MonoObject* GameObject_CUSTOM_GetComponentByName(Reference<Quelt::GameObject> self, MonoString* type)
{
    // Resolved in its own statement so that this happens before the name is converted; as two
    // arguments of one call their order would be unspecified. The temporary string lasts until the
    // whole call has returned, which keeps c_str() valid.
    Quelt::GameObject& gameObject = self.GetReference();
    return MonoGetComponentImplementation(gameObject, MonoStringToCpp(type).c_str());
}

MonoArray* GameObject_CUSTOM_GetComponents(Reference<Quelt::GameObject> self, MonoReflectionType* type)
{
    // The last flag is false here and true in the call below, which otherwise takes the same path.
    return MonoGetComponentsImplementation(self.GetReference(), type, false);
}

MonoArray* GameObject_CUSTOM_GetComponentsWithCorrectReturnType(Reference<Quelt::GameObject> self,
                                                                MonoReflectionType* type)
{
    return MonoGetComponentsImplementation(self.GetReference(), type, true);
}

MonoObject* GameObject_CUSTOM_Internal_AddComponentWithType(Reference<Quelt::GameObject> self,
                                                            MonoReflectionType* componentType)
{
    return MonoAddComponentWithType(self.GetReference(), componentType);
}

MonoObject* GameObject_CUSTOM_AddComponent(Reference<Quelt::GameObject> self, MonoString* className)
{
    Quelt::GameObject& gameObject = self.GetReference();
    return MonoAddComponent(gameObject, MonoStringToCpp(className).c_str());
}

void GameObject_CUSTOM_SendMessage(Reference<Quelt::GameObject> self, MonoString* methodName,
                                   MonoObject* value, SInt32 options)
{
    Quelt::GameObject& gameObject = self.GetReference();
    SendMonoMessage(gameObject, MonoStringToCpp(methodName).c_str(), value, options);
}

void GameObject_CUSTOM_SendMessageUpwards(Reference<Quelt::GameObject> self, MonoString* methodName,
                                          MonoObject* value, SInt32 options)
{
    Quelt::GameObject& gameObject = self.GetReference();
    SendMonoMessageUpwards(gameObject, MonoStringToCpp(methodName).c_str(), value, options);
}

void GameObject_CUSTOM_BroadcastMessage(Reference<Quelt::GameObject> self, MonoString* methodName,
                                        MonoObject* parameter, SInt32 options)
{
    Quelt::GameObject& gameObject = self.GetReference();
    BroadcastMonoMessage(gameObject, MonoStringToCpp(methodName).c_str(), parameter, options);
}

void GameObject_Set_Custom_PropActive(Reference<Quelt::GameObject> self, MonoBoolean value)
{
    Quelt::GameObject& gameObject = self.GetReference();
    // MonoBoolean is a number, not a bool: every nonzero value activates.
    if (value)
        gameObject.Activate();
    else
        gameObject.Deactivate(Quelt::kNormalDeactivate);
}

// ---- Component ----

MonoObject* Component_CUSTOM_GetComponent(Reference<Quelt::Component> self, MonoReflectionType* type)
{
    // The search runs on the game object that owns the component, so the component's siblings are
    // searched too.
    return MonoGetComponentImplementation(GetGameObjectThrow(self), type);
}

MonoArray* Component_CUSTOM_GetComponents(Reference<Quelt::Component> self, MonoReflectionType* type)
{
    return MonoGetComponentsImplementation(GetGameObjectThrow(self), type, false);
}

MonoArray* Component_CUSTOM_GetComponentsWithCorrectReturnType(Reference<Quelt::Component> self,
                                                               MonoReflectionType* type)
{
    return MonoGetComponentsImplementation(GetGameObjectThrow(self), type, true);
}

void Component_CUSTOM_SendMessage(Reference<Quelt::Component> self, MonoString* methodName, MonoObject* value,
                                  SInt32 options)
{
    // The message goes to the owning game object, not just to this component. The owner is looked
    // up before a string is made, and it comes back as a reference, so there is no null to test
    // for here.
    Quelt::GameObject& gameObject = GetGameObjectThrow(self);
    SendMonoMessage(gameObject, MonoStringToCpp(methodName).c_str(), value, options);
}

void Component_CUSTOM_SendMessageUpwards(Reference<Quelt::Component> self, MonoString* methodName,
                                         MonoObject* value, SInt32 options)
{
    Quelt::GameObject& gameObject = GetGameObjectThrow(self);
    SendMonoMessageUpwards(gameObject, MonoStringToCpp(methodName).c_str(), value, options);
}

void Component_CUSTOM_BroadcastMessage(Reference<Quelt::Component> self, MonoString* methodName,
                                       MonoObject* parameter, SInt32 options)
{
    // The component only serves to find its game object; from there the path equals the GameObject
    // version.
    Quelt::GameObject& gameObject = GetGameObjectThrow(self);
    BroadcastMonoMessage(gameObject, MonoStringToCpp(methodName).c_str(), parameter, options);
}
