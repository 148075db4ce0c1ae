// Runtime/Mono/ScriptingServices.h
// The engine side of the object model that scripts see: components by type or name, adding
// components, messages by method name, calling a script method later by name, destroying, finding
// all objects of a type and creating scriptable objects and game objects. The bindings resolve the
// receiver and object arguments first; these services work on engine objects.
//
// A managed class given as a System.Type names an engine class when it lies in the engine image and
// does not derive from MonoBehaviour (its class ID then comes from its name alone, -1 when it names
// no engine class); any other class is a script class, matched against script components by the
// class of their script instance: the wanted class, a class derived from it, or one implementing it.
//
// Messages go to script components (class ID exactly 114) with an instance and a method of that name
// in their method map, enabled or not; an inactive game object receives nothing. Invoke calls are
// delayed calls (kRunFixedFrameRate | kRunDynamicFrameRate) aimed at the behaviour, carrying a heap copy of
// the method name. Main thread only.
#pragma once
#include "Runtime/Mono/MonoIncludes.h"
#include <string>

class MonoBehaviour;
class MonoScript;
namespace Quelt
{
class GameObject;
}

// The class of a System.Type, or null.
MonoClass* MonoReflectionTypeToClass(MonoReflectionType* type);
// Forgets the type -> class and class -> class ID answers kept for the main thread (the script
// manager calls it whenever it (re)loads or drops the assemblies).
void ResetScriptingTypeCaches();
// The engine class ID a managed class names (see above), or -1 for a script class or an unknown one.
// `isScriptClass` tells which of the two it is.
int EngineClassIDOfType(MonoClass* klass, bool& isScriptClass);

MonoObject* MonoGetComponentImplementation(Quelt::GameObject& gameObject, MonoReflectionType* type);
MonoObject* MonoGetComponentImplementation(Quelt::GameObject& gameObject, const char* name);
// Null for no class; the array's element class is the wanted class when `typedArray`, else Component.
MonoArray* MonoGetComponentsImplementation(Quelt::GameObject& gameObject, MonoReflectionType* type,
                                           bool typedArray);
// The new component's managed object, or null (the refusal logged with kLogModeLog and the game object's ID).
MonoObject* MonoAddComponentWithType(Quelt::GameObject& gameObject, MonoReflectionType* type);
MonoObject* MonoAddComponent(Quelt::GameObject& gameObject, const char* name);

// Whether some component received the message; the options are accepted and ignored.
bool SendMonoMessage(Quelt::GameObject& gameObject, const char* name, MonoObject* argument, int options);
// The game object, then each ancestor from the parent toward the root.
bool SendMonoMessageUpwards(Quelt::GameObject& gameObject, const char* name, MonoObject* argument,
                            int options);
// The game object, then its descendants depth first in child order.
bool BroadcastMonoMessage(Quelt::GameObject& gameObject, const char* name, MonoObject* argument, int options);

// Raises QueltException for a repeat rate that is neither 0 nor above 0.00001 (nothing is scheduled).
void InvokeDelayed(MonoBehaviour& behaviour, const char* name, float delay, float repeatRate);
// Without a name: every pending invoke call of the behaviour.
void CancelInvoke(MonoBehaviour& behaviour, const char* name = nullptr);
bool IsInvoking(MonoBehaviour& behaviour, const char* name = nullptr);

// A delay of 0 or below first disables the behaviour (a game object: the behaviours on it and on its
// direct children); the object is then destroyed by a delayed call. Gone objects are ignored.
void DestroyObjectMono(int instanceID, float delay);
// At once, with the component-dependency check (never forced); but from within a script's log callback
// on the main thread (LogCallbackScope) as a delayed destruction at the frame's delayed-call step: the
// code that logged the line may go on using the object it logged about once the callback returns.
void DestroyObjectMonoImmediate(Object* object, bool allowDestroyingAssets);

// Marks a script log callback's run on the main thread for DestroyObjectMonoImmediate. Nests.
class LogCallbackScope
{
public:
    LogCallbackScope();
    ~LogCallbackScope();
    LogCallbackScope(const LogCallbackScope&) = delete;
    LogCallbackScope& operator=(const LogCallbackScope&) = delete;

private:
    bool m_OnMainThread;
};

// Find modes: 0 everything without kDontSaveHideFlag, 1 active scene objects without it, 2 everything.
MonoArray* MonoFindObjectsOfType(MonoReflectionType* type, int findMode);
bool IsActiveSceneObject(Object& object);

MonoObject* CreateScriptableObject(const std::string& className);
MonoObject* CreateScriptableObjectWithType(MonoReflectionType* type);
// The ScriptableObject constructor's engine side: binds an object made with `new` to a new engine object.
void CreateEngineScriptableObject(MonoObject* object);
MonoScript* FindScriptableObjectFromClass(MonoClass* klass);
void ResetAndApplyDefaultReferencesOnNewMonoBehaviour(MonoBehaviour& behaviour);

// A new active game object with a Transform, named "New Game Object" for a null name.
Quelt::GameObject* MonoCreateGameObject(const char* name);
