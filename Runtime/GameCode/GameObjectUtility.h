// Runtime/GameCode/GameObjectUtility.h
// The high-level operations on game objects: the checked add of components (requirements first),
// creating game objects with components, finding active game objects by tag and the main camera,
// broadcasting a message, destroying objects immediately or after a delay, unloading a game object
// without notifications, and describing an object as text.
//
// Failures the caller must see (adding a component) answer null and fill the optional error text;
// failures of nested steps (a required component that cannot be added, a destruction that is refused)
// are logged as errors. Main thread only; deletion takes the object-creation lock.
//
// Destruction order: every deactivation and destroy callback of a whole hierarchy runs before the
// first object is deleted, and deletion runs leaves first. A second destruction requested from such
// a callback is refused ("Destroying object multiple times..."), as is any immediate destruction
// while the physics engine delivers its callbacks (SetDisableImmediateDestruction, PPtr.h). An
// immediate destruction that would delete an object native code holds while it calls scripts
// (DestroyHold.h), or that an area walking it takes over (DestroyHooks.h), is performed when the
// holder lets go.
//
// Delayed destruction goes through the delayed-call manager (slot 9), which lives in a
// higher library: its InstallDelayedCallHooks (Runtime/Misc/DelayedCallManager.h), which the player's
// start-up calls, sets SetCallDelayedHook to a function that forwards to that manager's CallDelayed.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include <cstdarg>
#include <string>
#include <vector>

class Behaviour;

// ---- adding components ----------------------------------------------------------------------------

// The checked add: the class must derive from Component; a duplicate is refused unless the class may
// appear more than once; missing required components are added first (a failure there is logged and
// the add answers null, leaving the requirements already added); a script component needs a valid
// script, and its script class's required types are added as well (failures logged, the add goes on;
// a required script whose own add is already in progress is skipped with a warning, so that scripts
// requiring themselves or each other cannot recurse); an abstract class is refused. Then
// AddComponentUnchecked. Answers the new component, or null with the reason in `error`.
Quelt::Component* AddComponent(Quelt::GameObject& gameObject, int classID, Object* script = nullptr,
                               std::string* error = nullptr);
// By class or script name ("QueltEngine." is stripped first): an engine component class, else the
// runtime script of that name, else null with "Can't add component because class '%s' doesn't
// exist!" (or "... '%s' is not derived from Component." for a class that is no component).
Quelt::Component* AddComponent(Quelt::GameObject& gameObject, const char* name, std::string* error = nullptr);
// Produces (fresh instance ID), resets, attaches, gives a script component its script, resets again,
// smart-resets and awakes (kInstantiateOrCreateFromCodeAwakeFromLoad). Null with "Can't add component because
// the component '%s' can't be produced." when the class produces nothing; null without error when its awake
// destroyed it again.
Quelt::Component* AddComponentUnchecked(Quelt::GameObject& gameObject, int classID, Object* script = nullptr,
                                        std::string* error = nullptr);

// ---- creating and finding -------------------------------------------------------------------------

// A new, active game object named `name` with the named components added in order (each by name,
// requirements first); the list of names ends with a null name. A component that cannot be added is
// logged as an error and the others are still added.
Quelt::GameObject* CreateGameObject(const std::string& name, const char* componentName, ...);
// Adds each name of the list (ending with a null name) by name; failures are logged as errors.
void AddComponentsFromVAList(Quelt::GameObject& gameObject, const char* componentName, va_list names);
// Reset, name, awake (kInstantiateOrCreateFromCodeAwakeFromLoad) and activate.
void ActivateGameObject(Quelt::GameObject& gameObject, const std::string& name);

// The first active game object with the tag, or null (tag 0 is never found).
Quelt::GameObject* FindGameObjectWithTag(UInt32 tag);
// Appends every active game object with the tag, in the tagged list's order.
void FindGameObjectsWithTag(UInt32 tag, std::vector<Quelt::GameObject*>& gameObjects);
// The first enabled camera among the active game objects tagged "MainCamera" (tag 5), taking only
// the first camera of each; null when none qualifies.
Behaviour* FindMainCamera();
// For a class other than MonoBehaviour the first component derived from it; for MonoBehaviour the
// first script component whose live instance is of the script's class or derived from it.
Quelt::Component* GetComponentWithScript(Quelt::GameObject& gameObject, int classID, Object* script);

// Delivers the message to every game object that is active when the broadcast starts, in ascending
// instance-ID order, skipping those destroyed or deactivated meanwhile.
void SendMessageToEveryone(const MessageIdentifier& message, MessageData& data);

// Reset, SmartReset, then AwakeFromLoad with kDefaultAwakeFromLoad.
void SmartResetObject(Object& object);

// ---- destroying -----------------------------------------------------------------------------------

// Destroys the object now, with the refusals described above; `force` skips CanRemoveComponent.
void DestroyObjectHighLevel(Object* object, bool force = false);
// Destroys the object (by instance ID) after `seconds`, at the first fixed-step or after-update pass
// of the delayed-call manager once due, as DestroyObjectHighLevel without force. Logs an error and does
// nothing when no delayed-call hook is installed.
void DestroyObjectDelayed(Object* object, float seconds);
// The delayed call of DestroyObjectDelayed.
void DelayedDestroyCallback(Object* object, void* userData);

// WillDestroyGameObject on the game object and, depth first in child order, on its descendants.
void DeactivatePreDestroyRecursive(Quelt::GameObject& gameObject);
// Deletes the children's subtrees in child order, then the game object's components in list order,
// then the game object.
void DestroyGameObjectRecursive(Quelt::GameObject& gameObject);
// DeactivatePreDestroyRecursive, detach from the parent, DestroyGameObjectRecursive.
void DestroyGameObjectHierarchy(Quelt::GameObject& gameObject);

// Deletes the loaded components and the game object under the object-creation lock, without any
// callback and without touching their files (components not in memory are skipped).
void UnloadGameObjectAndComponents(Quelt::GameObject& gameObject);

// "null", or "<name> (<type>)" with the script's full class name as the type of a script component and
// "QueltEngine.<class name>" for every other object.
std::string QueltObjectToString(Object* object);

// ---- the delayed-call hook --------------------------------------------------------------------------

typedef void CoreDelayedCall(Object* object, void* userData);
typedef void CoreCleanupUserData(void* userData);
// Registers a call with the delayed-call manager: the arguments of its CallDelayed, the target given by
// instance ID.
typedef void (*CallDelayedHook)(CoreDelayedCall* call, int instanceID, float delay, void* userData,
                                float repeatRate, CoreCleanupUserData* cleanup, int mode);
void SetCallDelayedHook(CallDelayedHook hook);
CallDelayedHook GetCallDelayedHook();
