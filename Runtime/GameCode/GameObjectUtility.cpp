/*
 * Adds components to game objects, creates and finds game objects, and destroys or unloads them.
 * An add by name resolves to a class ID and perhaps a script, goes through the checked add, which
 * brings in what the class needs, and ends in the unchecked add, which produces, attaches and
 * awakes the component. Immediate destruction first asks whether it must wait, then takes the
 * component, game object or plain path. Callbacks on both sides may destroy the objects in hand,
 * so instance IDs are looked up again after them. Shared state is the stack of scripts being added
 * and the delayed-call hook.
 */
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/BaseClasses/ScriptingHostHooks.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/ComponentRequirement.h"
#include "Runtime/GameCode/DestroyHold.h"
#include "Runtime/GameCode/DestroyHooks.h"
#include "Runtime/GameCode/ScriptComponentHooks.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"
#include <algorithm>
#include <cstring>
#include <vector>

using Quelt::Component;
using Quelt::GameObject;

namespace
{
constexpr const char* kMultipleDestroyMessage =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or "
    "OnDestroy.";
constexpr UInt32 kMainCameraTag = 5;

// Null until SetCallDelayedHook installs one; meanwhile DestroyObjectDelayed logs an error and
// destroys nothing.
CallDelayedHook gCallDelayedHook = nullptr;

void SetError(std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error = text;
}

const char* ClassName(int classID)
{
    return Object::ClassIDToString(classID).c_str();
}

// The scripts whose checked add is in progress, innermost last.
std::vector<Object*>& ScriptsBeingAdded()
{
    static std::vector<Object*> scripts;
    return scripts;
}

// Keeps a script on the stack for exactly as long as its requirements are being added, whichever
// way that block is left. This ends cycles: if A requires B and B requires A, adding A pushes A
// and adds B, B then finds A on the stack and skips it with a warning, B is created, and A
// follows. Scopes must nest, because the destructor pops the last entry without looking at it.
struct ScriptAddScope
{
    explicit ScriptAddScope(Object* script) { ScriptsBeingAdded().push_back(script); }
    ~ScriptAddScope() { ScriptsBeingAdded().pop_back(); }
    ScriptAddScope(const ScriptAddScope&) = delete;
    ScriptAddScope& operator=(const ScriptAddScope&) = delete;
};

bool IsScriptBeingAdded(Object* script)
{
    const std::vector<Object*>& scripts = ScriptsBeingAdded();
    return std::find(scripts.begin(), scripts.end(), script) != scripts.end();
}

// Step 4 of the checked add for script components: the validity checks. False with the message.
bool CheckScript(Object* script, std::string* error)
{
    if (script == nullptr)
    {
        SetError(error, "Can't add script behaviour because the script couldn't be found.");
        return false;
    }
    const std::string name = ScriptingHost::GetScriptName(script);
    const int validity = ScriptingHost::GetScriptValidity(script);
    // Tested before the editor-script question, so an editor script whose file name does not match
    // gets the message about the name.
    if (validity == kScriptClassNameMismatch)
    {
        SetError(error,
                 Format("Can't add script behaviour %s. The scripts file name does not match the name of the "
                        "class defined in the script!",
                        name.c_str()));
        return false;
    }
    if (validity != kScriptValid)
    {
        // The order of the branches picks the message. An editor script is reported as one
        // whatever else is wrong with it, and the interface question comes before the plain
        // abstract case because both arrive with the same validity value.
        if (ScriptingHost::IsEditorScript(script))
            SetError(
                error,
                Format("Can't add script behaviour %s because it is an editor script. To attach a script "
                       "it needs to be outside the 'Editor' folder.",
                       name.c_str()));
        else if (validity == kScriptNotCompiled)
            SetError(
                error,
                Format("Script %s has not finished compilation yet. Please wait until compilation of the "
                       "script has finished and try again.",
                       name.c_str()));
        else if (validity == kScriptClassIsAbstract && ScriptComponents::IsScriptClassInterface(script))
            SetError(error, Format("Can't add script behaviour %s. The script can't be an interface!",
                                   name.c_str()));
        else if (validity == kScriptClassIsAbstract)
            SetError(error, Format("Can't add script behaviour %s. The script class can't be abstract!",
                                   name.c_str()));
        else
            SetError(error,
                     Format("Can't add script behaviour %s. The script needs to derive from MonoBehaviour!",
                            name.c_str()));
        return false;
    }
    // A valid state is not enough: the script must have a class as well, since
    // AddScriptRequirements reads the required types from it next.
    if (!ScriptingHost::ScriptHasClass(script))
    {
        SetError(error,
                 Format("Can't add script behaviour '%s'. The script needs to derive from MonoBehaviour!",
                        name.c_str()));
        return false;
    }
    return true;
}

bool IsSatisfiedByAnyComponent(GameObject& gameObject, MonoClass* type)
{
    // A component of a derived or implementing class counts too, so a required base type or
    // interface is met by whatever component fits it. Entries with a null pointer are passed over.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component != nullptr && IsComponentSubclassOfMonoClass(*component, type))
            return true;
    }
    return false;
}

// Step 4.5: the component types the script class requires. Failures are logged; the loop goes on.
void AddScriptRequirements(GameObject& gameObject, Object* script)
{
    MonoClass* scriptClass = ScriptComponents::GetScriptClass(script);
    for (MonoClass* type : ScriptComponents::GetRequiredComponents(scriptClass))
    {
        // Asked anew for each type, so a component brought in for an earlier requirement can
        // satisfy a later one.
        if (type == nullptr || IsSatisfiedByAnyComponent(gameObject, type))
            continue;

        int classID = -1;
        Object* requiredScript = nullptr;
        const std::string typeName = ScriptComponents::GetClassName(type);
        const int engineClassID = Object::StringToClassID(typeName);
        // All three conditions must hold for an engine component. A script class that shares an
        // engine component's name but lives in another namespace fails the first one and is looked
        // up as a script instead. The namespace is compared without regard to case.
        if (StrICmp(ScriptComponents::GetClassNamespace(type), "QueltEngine") == 0 && engineClassID >= 0 &&
            Object::IsDerivedFromClassID(engineClassID, ClassID(Component)))
        {
            classID = engineClassID;
        }
        else
        {
            requiredScript = ScriptComponents::FindRuntimeScript(type);
            if (requiredScript == nullptr)
            {
                // Only a class with a script asset can become a component; say so rather than skip silently.
                WarningStringObject(
                    Format("Can't add the required script behaviour %s to the game object '%s': no script "
                           "asset of the script manager has that class. The requirement is skipped.",
                           typeName.c_str(), gameObject.GetName()),
                    gameObject.GetInstanceID());
                continue;
            }
            // The script on the stack has no component on the game object yet, so the satisfied
            // test above cannot see it. Without this check two scripts that require each other
            // would recurse without end.
            if (IsScriptBeingAdded(requiredScript))
            {
                WarningStringObject(
                    Format("Can't add the required script behaviour %s to the game object '%s' "
                           "because it is already being added. The requirement is skipped.",
                           ScriptingHost::GetScriptName(requiredScript).c_str(), gameObject.GetName()),
                    gameObject.GetInstanceID());
                continue;
            }
            classID = ClassID(MonoBehaviour);
        }

        // The abstract check runs first because its message lists the concrete classes to choose
        // from, which the checked add's own message does not. The text starts empty for each type,
        // so no message carries over from an earlier requirement.
        std::string failure;
        if (!CheckForAbstractClass(gameObject, classID, &failure) ||
            AddComponent(gameObject, classID, requiredScript, &failure) == nullptr)
        {
            ErrorStringObject(failure, gameObject.GetInstanceID());
        }
    }
}

// Null as well while Transform is only a placeholder (a program that did not register the real class),
// so that a placeholder component is never used as a Transform.
Transform* TransformOf(GameObject& gameObject)
{
    if (Object::IsPlaceholderClass(ClassID(Transform)))
        return nullptr;
    return gameObject.QueryComponent<Transform>();
}

// The live component behind a component entry, without loading it.
Component* LoadedComponent(const GameObject::ComponentPair& entry)
{
    // An unresolved entry is only looked up by instance ID, so the result is null for a component
    // that is not in memory, and the caller must skip it.
    if (entry.second.IsResolved())
        return entry.second.GetPtr();
    return static_cast<Component*>(Object::IDToPointer(entry.second.GetInstanceID()));
}

// Removes one component from its game object and destroys it. Refusals come first, before anything
// has changed: a destruction already under way for the script component or the owner, then,
// without force, a component that others depend on. After that come the deactivation, the destroy
// notice, the removal from the owner's list and the deletion, in that order, so the callbacks
// still find the component attached.
void DestroyComponentHighLevel(Component& component, bool force)
{
    const bool isScript = ScriptComponents::IsScriptComponent(component);
    if (isScript && ScriptComponents::IsBehaviourDestructionBegun(&component))
    {
        ErrorStringObject(kMultipleDestroyMessage, component.GetInstanceID());
        return;
    }

    GameObject* gameObject = component.GetGameObjectPtr();
    // A detached component has no list to leave and no owner to deactivate it for, so the removal
    // check does not apply and only the destroy notice remains.
    if (gameObject == nullptr)
    {
        component.WillDestroyComponent();
        DestroySingleObject(&component);
        return;
    }
    if (gameObject->IsDestroying())
    {
        ErrorStringObject(kMultipleDestroyMessage, component.GetInstanceID());
        return;
    }
    // Force skips only this dependency check; a destruction already under way is refused with or
    // without it.
    if (!force)
    {
        std::string reason;
        if (!CanRemoveComponent(component, &reason))
        {
            ErrorStringObject(reason, component.GetInstanceID());
            return;
        }
    }

    // A callback may destroy the component itself: afterwards its instance ID no longer leads to it.
    const int instanceID = component.GetInstanceID();
    // Only a component on an active game object is deactivated. The pointer comparison after it
    // reads nothing from the component, which may be gone by then.
    if (gameObject->IsActive())
    {
        component.Deactivate(Quelt::kDeactivateForComponentDestroy);
        if (Object::IDToPointer(instanceID) != &component)
            return;
    }
    component.WillDestroyComponent();
    if (Object::IDToPointer(instanceID) != &component)
        return;

    // The owner and the index are read only now, because the callbacks above may have added or
    // removed components and so shifted the positions. If the component is no longer listed, the
    // error is logged and it is still destroyed.
    GameObject* owner = component.GetGameObjectPtr();
    const int index = owner != nullptr ? owner->GetComponentIndex(&component) : -1;
    if (index >= 0)
        owner->RemoveComponentAtIndex(index);
    else
        ErrorStringObject("Component Removing internal failure", instanceID);
    DestroySingleObject(&component);
}
} // namespace

// ---- adding components ----------------------------------------------------------------------------------

Component* AddComponent(GameObject& gameObject, int classID, Object* script, std::string* error)
{
    // The checked add. Everything the class requires is added before the component itself, so it
    // is already on the game object when the new component awakes. A refusal at a later step does
    // not undo requirements added by an earlier one.
    if (!Object::IsDerivedFromClassID(classID, ClassID(Component)))
    {
        SetError(error, Format("Can't add component because '%s' is not derived from Component.",
                               ClassName(classID)));
        return nullptr;
    }

    // The count takes in derived classes, so for a class limited to one a component of a class
    // below it blocks the add as well.
    if (gameObject.CountDerivedComponents(classID) != 0 && !DoesComponentAllowMultipleInclusion(classID))
    {
        SetError(error,
                 Format("Can't add component '%s' to %s because such a component is already added to the "
                        "game object!",
                        ClassName(classID), gameObject.GetName()));
        return nullptr;
    }

    // Copied: the nested adds below do not change the table, but the set is small anyway.
    const std::set<int> required = FindRequiredComponentsForComponent(classID);
    // The set is walked in ascending class ID order, and each nested add brings in its own
    // requirements first. Take an audio filter, which requires the abstract AudioBehaviour: with
    // no such component present the count is 0, the abstract check fails, its list of concrete
    // classes is logged, and the filter is not added.
    for (int requiredClassID : required)
    {
        if (gameObject.CountDerivedComponents(requiredClassID) != 0)
            continue;
        std::string failure;
        if (!CheckForAbstractClass(gameObject, requiredClassID, &failure) ||
            AddComponent(gameObject, requiredClassID, nullptr, &failure) == nullptr)
        {
            // The reason goes to the log here and not into the caller's text, which stays as it
            // was.
            ErrorStringObject(failure, gameObject.GetInstanceID());
            return nullptr;
        }
    }

    // The script's own requirements come after the engine ones, and only once the script has
    // passed its checks. Unlike a failed engine requirement, a failed script requirement does not
    // stop the add.
    if (classID == ClassID(MonoBehaviour))
    {
        if (!CheckScript(script, error))
            return nullptr;
        ScriptAddScope scope(script);
        AddScriptRequirements(gameObject, script);
    }

    const Object::RTTI* rtti = Object::ClassIDToRTTI(classID);
    if (rtti != nullptr && rtti->isAbstract)
    {
        SetError(
            error,
            Format("Cannot add component of type '%s' because it is abstract. Add component of type that "
                   "is derived from '%s' instead.",
                   ClassName(classID), ClassName(classID)));
        return nullptr;
    }

    return AddComponentUnchecked(gameObject, classID, script, error);
}

Component* AddComponent(GameObject& gameObject, const char* name, std::string* error)
{
    // Resolves a name in two steps: an engine component class first, then a script class. An
    // engine component therefore wins over a script of the same name, while a name that belongs to
    // an engine class outside the Component chain can still lead to a script.
    std::string className = name != nullptr ? name : "";
    constexpr const char kEnginePrefix[] = "QueltEngine.";
    // The array size counts the closing zero, hence the minus one: 12 characters are compared and
    // cut, and "QueltEngine.Camera" becomes "Camera". A shorter name simply does not match.
    if (className.compare(0, sizeof(kEnginePrefix) - 1, kEnginePrefix) == 0)
        className.erase(0, sizeof(kEnginePrefix) - 1);

    const int classID = Object::StringToClassID(className);
    if (classID >= 0 && Object::IsDerivedFromClassID(classID, ClassID(Component)))
        return AddComponent(gameObject, classID, nullptr, error);

    if (Object* script = ScriptComponents::FindRuntimeScript(className.c_str()))
        return AddComponent(gameObject, ClassID(MonoBehaviour), script, error);

    if (classID < 0)
        SetError(error, Format("Can't add component because class '%s' doesn't exist!", className.c_str()));
    else
        SetError(error, Format("Can't add component because '%s' is not derived from Component.",
                               className.c_str()));
    return nullptr;
}

// Makes, attaches and awakes the component without testing requirements, duplicates or the script;
// callers that need those go through AddComponent. The result is null both when nothing could be
// produced, with the text set, and when script code destroyed the new component, with the text
// untouched.
Component* AddComponentUnchecked(GameObject& gameObject, int classID, Object* script, std::string* error)
{
    Object* produced = Object::Produce(classID, 0, nullptr, kCreateObjectDefault);
    Component* component = dynamic_pptr_cast<Component*>(produced);
    if (component == nullptr)
    {
        DestroySingleObject(produced);
        SetError(error, Format("Can't add component because the component '%s' can't be produced.",
                               ClassName(classID)));
        return nullptr;
    }
    // Giving a script component its script, and awaking it, run script code that may destroy the new
    // component at once: the ID table tells without touching it.
    const SInt32 componentID = component->GetInstanceID();
    component->Reset();
    gameObject.AddComponent(*component);
    if (ScriptComponents::IsScriptComponent(*component))
    {
        ScriptComponents::SetBehaviourScript(component, script);
        if (Object::IDToPointer(componentID) != component)
            return nullptr;
    }
    // By now the component is on its game object and has its script, so the resets and the awake
    // can rely on both.
    component->Reset();
    component->SmartReset();
    component->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // Looked up by ID once more, since the awake may have destroyed the component; the old pointer
    // must not be returned unchecked.
    return dynamic_pptr_cast<Component*>(Object::IDToPointer(componentID));
}

// ---- creating and finding -------------------------------------------------------------------------------

void ActivateGameObject(GameObject& gameObject, const std::string& name)
{
    // The name is set before the awake and the activation, so code run by either already sees it.
    gameObject.Reset();
    gameObject.SetName(name.c_str());
    gameObject.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    gameObject.Activate();
}

void AddComponentsFromVAList(GameObject& gameObject, const char* componentName, va_list names)
{
    // The list must end with a null const char pointer, as in "Camera", "AudioListener", nullptr;
    // without it the loop reads past the arguments. A null first name adds nothing. A failed add
    // is logged and the next name is still tried.
    for (const char* name = componentName; name != nullptr; name = va_arg(names, const char*))
    {
        std::string error;
        if (AddComponent(gameObject, name, &error) == nullptr)
            ErrorStringObject(error, gameObject.GetInstanceID());
    }
}

GameObject* CreateGameObject(const std::string& name, const char* componentName, ...)
{
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(ClassID(GameObject), 0, nullptr, kCreateObjectDefault));
    // The game object is active before its first component is added, so each component joins an
    // object that is already running.
    ActivateGameObject(*gameObject, name);
    va_list names;
    va_start(names, componentName);
    AddComponentsFromVAList(*gameObject, componentName, names);
    va_end(names);
    return gameObject;
}

GameObject* FindGameObjectWithTag(UInt32 tag)
{
    for (ListNode<GameObject>& node : Quelt::GetGameObjectManager().m_TaggedNodes)
    {
        if (node->GetTag() == tag)
            return node.GetData();
    }
    return nullptr;
}

// Appends in the order of the tagged list and does not clear the vector, so results of several
// calls can be gathered in one.
void FindGameObjectsWithTag(UInt32 tag, std::vector<GameObject*>& gameObjects)
{
    for (ListNode<GameObject>& node : Quelt::GetGameObjectManager().m_TaggedNodes)
    {
        if (node->GetTag() == tag)
            gameObjects.push_back(node.GetData());
    }
}

// Returns the first enabled camera among the game objects with the main camera tag. A tagged
// object without a camera, or with a disabled one, does not end the search.
Behaviour* FindMainCamera()
{
    std::vector<GameObject*> tagged;
    FindGameObjectsWithTag(kMainCameraTag, tagged);
    for (GameObject* gameObject : tagged)
    {
        // Every class on Camera's chain is a Behaviour in C++, placeholder or not.
        Behaviour* camera =
            static_cast<Behaviour*>(gameObject->QueryComponentImplementation(ClassID(Camera)));
        if (camera != nullptr && camera->GetEnabled())
            return camera;
    }
    return nullptr;
}

Component* GetComponentWithScript(GameObject& gameObject, int classID, Object* script)
{
    // The script matters only for MonoBehaviour; for other class IDs it is ignored and the plain
    // lookup answers.
    if (classID != ClassID(MonoBehaviour))
        return gameObject.QueryComponentImplementation(classID);
    MonoClass* scriptClass = ScriptComponents::GetScriptClass(script);
    if (scriptClass == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        // The class ID stored in the list is tested first, so entries that are not scripts are
        // passed over without fetching their component.
        if (!Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), ClassID(MonoBehaviour)))
            continue;
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr)
            continue;
        if (ScriptComponents::IsSameOrSubclass(ScriptComponents::GetBehaviourInstanceClass(component),
                                               scriptClass))
            return component;
    }
    return nullptr;
}

// Works in two passes, because a handler may destroy or deactivate objects that have not had the
// message yet. With active IDs 12, 4 and 9 the order is 4, 9, 12; if the handler on 4 destroys 9,
// the lookup gives null and 12 is next. Game objects created or activated during the sending are
// not reached.
void SendMessageToEveryone(const MessageIdentifier& message, MessageData& data)
{
    std::vector<Object*> gameObjects;
    Object::FindObjectsOfType(ClassID(GameObject), &gameObjects);
    std::vector<int> activeIDs;
    for (Object* object : gameObjects)
    {
        if (static_cast<GameObject*>(object)->IsActive())
            activeIDs.push_back(object->GetInstanceID());
    }
    std::sort(activeIDs.begin(), activeIDs.end());
    for (int instanceID : activeIDs)
    {
        GameObject* gameObject = dynamic_pptr_cast<GameObject*>(Object::IDToPointer(instanceID));
        if (gameObject != nullptr && gameObject->IsActive())
            gameObject->SendMessageAny(message, data);
    }
}

void SmartResetObject(Object& object)
{
    object.Reset();
    object.SmartReset();
    object.AwakeFromLoad(kDefaultAwakeFromLoad);
}

// ---- destroying -----------------------------------------------------------------------------------------

void DestroyObjectHighLevel(Object* object, bool force)
{
    // Comes before the null test, so even a null object is reported while immediate destruction is
    // disabled.
    if (GetDisableImmediateDestruction())
    {
        ErrorStringObject("Destroying object immediately is not permitted during physics trigger and contact "
                          "callbacks. You must use Destroy instead.",
                          object != nullptr ? object->GetInstanceID() : 0);
        return;
    }
    if (object == nullptr)
        return;
    // An area walking this object (an animation event handler is running) destroys it after the walk,
    // and native code holding it (DestroyHold.h) when it lets go.
    if (DestroyServices::DeferImmediateDestroy(*object, force) ||
        DestroyServices::DeferWhileHeld(*object, force))
        return;

    // Force matters only on this path; a game object is destroyed with everything below it
    // whatever its value.
    if (Component* component = dynamic_pptr_cast<Component*>(object))
    {
        DestroyComponentHighLevel(*component, force);
        return;
    }
    if (GameObject* gameObject = dynamic_pptr_cast<GameObject*>(object))
    {
        if (gameObject->IsDestroying())
        {
            ErrorStringObject(kMultipleDestroyMessage, gameObject->GetInstanceID());
            return;
        }
        DestroyGameObjectHierarchy(*gameObject);
        return;
    }
    DestroySingleObject(object);
}

// Goes through the full immediate path without force when the time comes, so holds, dependencies
// and a destruction already under way are judged then and not when the delay was asked for.
void DelayedDestroyCallback(Object* object, void*)
{
    DestroyObjectHighLevel(object, false);
}

void DestroyObjectDelayed(Object* object, float seconds)
{
    // The hook receives the instance ID and not the pointer, so nothing here keeps the object
    // alive during the delay.
    const int instanceID = object != nullptr ? object->GetInstanceID() : 0;
    if (gCallDelayedHook == nullptr)
    {
        ErrorStringObject(
            "Destroying an object after a delay needs the delayed-call manager, which is not running.",
            instanceID);
        return;
    }
    // Mode 3: the first fixed-step or after-update pass once the time has come.
    gCallDelayedHook(&DelayedDestroyCallback, instanceID, seconds, nullptr, 0.0f, nullptr, 3);
}

// The notice pass of a hierarchy's destruction: it tells the game object, then those below it,
// parents first, and deletes nothing itself.
void DeactivatePreDestroyRecursive(GameObject& gameObject)
{
    // The ID is taken before the call, because afterwards the reference may lead to a deleted
    // object; in that case the walk stops here.
    const SInt32 instanceID = gameObject.GetInstanceID();
    gameObject.WillDestroyGameObject();
    Transform* transform = Object::IDToPointer(instanceID) == &gameObject ? TransformOf(gameObject) : nullptr;
    if (transform == nullptr)
        return;
    // OnDisable and OnDestroy may destroy a child outright, which takes it out of the list: walk the
    // children's instance IDs taken first, so that no sibling is passed over.
    std::vector<SInt32> children;
    children.reserve(static_cast<size_t>(transform->GetChildrenCount()));
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            children.push_back(child->GetInstanceID());
    }
    for (SInt32 childID : children)
    {
        GameObject* child = dynamic_pptr_cast<GameObject*>(Object::IDToPointer(childID));
        Transform* childTransform = child != nullptr ? TransformOf(*child) : nullptr;
        // Only what is still below this one goes with it.
        if (childTransform != nullptr && childTransform->GetParent() == transform && !child->IsDestroying())
            DeactivatePreDestroyRecursive(*child);
    }
}

// The deletion pass, from the bottom up: the game objects below first, then this one's components,
// then the game object itself, whose component list has to last until the loop over it ends.
void DestroyGameObjectRecursive(GameObject& gameObject)
{
    if (Transform* transform = TransformOf(gameObject))
    {
        // A destroyed child transform leaves this list: walk a copy of the children's game objects.
        std::vector<SInt32> children;
        children.reserve(static_cast<size_t>(transform->GetChildrenCount()));
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
        {
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                children.push_back(child->GetInstanceID());
        }
        for (SInt32 childID : children)
        {
            if (GameObject* child = dynamic_pptr_cast<GameObject*>(Object::IDToPointer(childID)))
                DestroyGameObjectRecursive(*child);
        }
    }
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        DestroySingleObject(gameObject.GetComponentPtrAtIndex(i));
    DestroySingleObject(&gameObject);
}

// All callbacks of the hierarchy run before anything in it is deleted by the second pass, so
// scripts still find the rest of it in place. Only the top transform is taken from its parent,
// because that parent is the one that lives on.
void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    DeactivatePreDestroyRecursive(gameObject);
    if (Transform* transform = TransformOf(gameObject))
        transform->RemoveFromParent();
    DestroyGameObjectRecursive(gameObject);
}

// Deletes the objects directly, without the deactivation and destroy notices of the destruction
// path. The game object goes last because the loop reads its container, and the creation lock
// spans the whole group.
void UnloadGameObjectAndComponents(GameObject& gameObject)
{
    LockObjectCreation();
    for (const GameObject::ComponentPair& entry : gameObject.GetComponentContainer())
    {
        if (Component* component = LoadedComponent(entry))
            delete_object_internal(component);
    }
    delete_object_internal(&gameObject);
    UnlockObjectCreation();
}

std::string QueltObjectToString(Object* object)
{
    if (object == nullptr)
        return "null";
    // A game object named Lamp gives "Lamp (QueltEngine.GameObject)"; a script component shows its
    // script's full class name without that prefix.
    const std::string type = ScriptComponents::IsScriptComponent(*object)
                                 ? ScriptingHost::GetScriptFullClassName(object)
                                 : "QueltEngine." + object->GetClassName();
    return Format("%s (%s)", object->GetName(), type.c_str());
}

void SetCallDelayedHook(CallDelayedHook hook)
{
    gCallDelayedHook = hook;
}

CallDelayedHook GetCallDelayedHook()
{
    return gCallDelayedHook;
}
