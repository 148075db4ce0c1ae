// Runtime/BaseClasses/GameObject.h
// Game objects and components.
//
// A `Quelt::GameObject` is a named, tagged, layered container of components kept in
// attachment order. Each entry stores the component's class ID next to an ImmediatePtr, so class tests
// (component queries, message dispatch) need not resolve the component. Active game objects sit in one
// of two process-wide lists (tagged / untagged), ordered by their latest activation or re-tag.
// A `Quelt::Component` knows its owner through an ImmediatePtr; it is detached while that is
// null, and every operation on a detached component acts as if there were no game object.
//
// Order guarantees: Activate awakes (kActivateAwakeFromLoad) and Deactivate tells the components in list
// order through a ComponentWalk (below), so a component appended meanwhile is reached by the same walk and
// one destroyed meanwhile makes it skip no other; a callback that flips the state back (OnDisable
// re-activating) ends the walk, the nested call having brought every component to the new state. Message
// dispatch and WillDestroyGameObject walk the same way; dispatch resolves only components whose class
// handles the message.
//
// Start-up: after the class registry is initialised, InitializeMessageIdentifiers numbers the messages;
// each class's InitializeClass registers its message callbacks with RegisterMessageHandler; then
// InitializeMessageHandlers builds the handler. Main thread only.
#pragma once
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LinkedList.h"
#include <string>
#include <utility>
#include <vector>

namespace Quelt
{
class Component;
class ComponentWalk;
class GameObject;

// Why a game object is deactivated.
enum DeactivateOperation
{
    kNormalDeactivate = 0,
    kDeactivateForLevelLoad = 1,
    kDeactivateForComponentDestroy = 2,
    kDeactivateForGameObjectDestroy = 3
};

// Supported-message bits that components contribute to their game object's mask.
enum SupportedMessageBits
{
    kHasCollisionStay = 1,
    kHasCollisionEnterExit = 2,
    kSupportsTransformChanged = 8,
    kHasOnWillRenderObject = 16
};

// The highest class ID among all classes derived from Component (abstract ones included); computed
// on the first call after the registry is initialised and then kept.
int GetHighestGOComponentClassID();

// The two active lists.
struct GameObjectManager
{
    typedef List<ListNode<GameObject>> GameObjectList;
    GameObjectList m_TaggedNodes; // active game objects whose tag is not 0
    GameObjectList m_ActiveNodes; // active game objects with tag 0
};
GameObjectManager& GetGameObjectManager();

extern MessageHandler gMessageHandler;
extern MessageForwarders gRegisteredMessageForwarders;

class GameObject : public EditorExtension
{
    REGISTER_DERIVED_CLASS(GameObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE(GameObject)
public:
    typedef std::pair<SInt32, ImmediatePtr<Component>> ComponentPair;
    typedef std::vector<ComponentPair, virtual_allocator<ComponentPair>> Container;
    typedef std::basic_string<char, std::char_traits<char>, virtual_allocator<char>> NameString;

    GameObject(BaseAllocator* allocator, ObjectCreationMode mode);
    // Unlinks from the active lists; the components are not touched (destroy them first).
    ~GameObject() override;

    // ---- component list ----
    // The first component in list order whose stored class derives from classID; may load it.
    Component* QueryComponentImplementation(int classID) const;
    template <class T> T* QueryComponent() const
    {
        return static_cast<T*>(QueryComponentImplementation(T::GetClassIDStatic()));
    }
    int CountDerivedComponents(int classID) const;
    // -1 when the component is not in the list.
    int GetComponentIndex(const Component* component) const;
    int GetComponentCount() const { return static_cast<int>(m_Component.size()); }
    int GetComponentClassIDAtIndex(int index) const { return m_Component[index].first; }
    // Resolves the entry (may load it).
    Component& GetComponentAtIndex(int index) const;
    Component* GetComponentPtrAtIndex(int index) const;
    const Container& GetComponentContainer() const { return m_Component; }
    // Low-level attach (the checked add calls it): append, share hide flags, set the owner, awake
    // (kActivateAwakeFromLoad when active, else kDefaultAwakeFromLoad), send "OnDidAddComponent", mark the
    // mask stale.
    void AddComponent(Component& component);
    // Erases the entry, detaches the component and marks the mask stale.
    void RemoveComponentAtIndex(int index);

    // ---- state ----
    void Activate();
    void Deactivate(DeactivateOperation operation = kNormalDeactivate);
    bool IsActive() const { return m_IsActive != 0; }
    // Sets the destroying flag, deactivates for destruction and calls WillDestroyComponent on each.
    void WillDestroyGameObject();
    bool IsDestroying() const { return m_IsDestroying; }

    // Layers above 31 are refused with an error; otherwise sends "OnLayersChanged".
    void SetLayer(int layer);
    int GetLayer() const { return static_cast<int>(m_Layer); }
    int GetLayerMask() const { return 1 << m_Layer; }
    // Stores the low 16 bits, moves the node between the active lists and sends "OnLayersChanged".
    void SetTag(UInt32 tag);
    UInt32 GetTag() const { return m_Tag; }
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    void SetHideFlags(int flags) override;
    bool GetIsStatic() const { return false; }
    void SetIsStatic(bool) {}

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Repairs loaded entries, each with a logged error: drops those that do not load or belong to
    // another game object, gives each its component's own class, drops a repeated entry and detaches
    // every transform after the first.
    void CheckConsistency() override;
    void ClearPropertiesForCopySerialized() override;

    // The mask, recomputed first when stale (-1).
    UInt32 GetSupportedMessages();
    void SetSupportedMessagesDirty();

    // ---- messages ----
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    template <class T> void SendMessage(const MessageIdentifier& message, T value, int typeCode)
    {
        MessageData data;
        data.SetData(value, typeCode);
        SendMessageAny(message, data);
    }
    bool WillHandleMessage(const MessageIdentifier& message);

    // Unlinks the node, then links it at the end of the list it belongs in while active.
    void UpdateActiveGONode();
    ListNode<GameObject>& GetActiveGONode() { return m_ActiveGONode; }

    static void RegisterMessageHandler(int classID, const MessageIdentifier& message,
                                       MessageCallback callback, int expectedParameterClassID);
    static void RegisterAllMessagesHandler(int classID, MessageCallback callback,
                                           CanHandleMessageCallback canHandle);
    static void InitializeMessageIdentifiers();
    static void InitializeMessageHandlers();
    static MessageHandler& GetMessageHandler() { return gMessageHandler; }

private:
    Container m_Component;
    UInt32 m_Layer;
    UInt16 m_Tag;
    UInt8 m_IsActive;
    bool m_IsDestroying;
    UInt32 m_SupportedMessages;
    NameString m_Name;
    ListNode<GameObject> m_ActiveGONode;

    // Erases the entry at index and tells the walks in progress (every list change goes through it).
    void EraseComponentEntry(size_t index);
    // Tells the walks in progress that the entry at index was erased (every entry when index < 0).
    void ComponentEntryErased(std::ptrdiff_t index);
};

class Component : public EditorExtension
{
    REGISTER_DERIVED_CLASS(Component, EditorExtension)
    DECLARE_OBJECT_SERIALIZE(Component)
public:
    Component(BaseAllocator* allocator, ObjectCreationMode mode);
    // Posts "OnDestroyedComponent" through the notification manager when that manager exists.
    ~Component() override;

    // Virtual operations that Component adds, in slot order.
    virtual UInt32 CalculateSupportedMessages() { return 0; }
    virtual void SupportedMessagesDidChange(int) {}
    virtual void WillDestroyComponent() {}
    virtual void Deactivate(DeactivateOperation) {}

    // The owner's name; the class name while detached.
    const char* GetName() const override;
    // Renames the owner; nothing while detached.
    void SetName(const char* name) override;
    void AwakeFromLoad(AwakeFromLoadMode) override {}
    // Repairs loaded data: an owner that does not list this component is dropped (with a logged
    // error), since destroying that owner would not take the component along.
    void CheckConsistency() override;
    // Clears the hide flags and detaches from the owner.
    void ClearPropertiesForCopySerialized() override;

    GameObject& GetGameObject() const { return *m_GameObject; }
    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    int GetGameObjectInstanceID() const { return m_GameObject.GetInstanceID(); }
    // True exactly when the component has an owner, the owner is active and it is not stored in an asset
    // file (a prefab's components stay idle).
    bool IsActive() const;

    template <class T> T* QueryComponent() const
    {
        GameObject* owner = m_GameObject;
        return owner ? owner->QueryComponent<T>() : nullptr;
    }

    // Dispatches on the owner; nothing while detached.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    template <class T> void SendMessage(const MessageIdentifier& message, T value, int typeCode)
    {
        MessageData data;
        data.SetData(value, typeCode);
        SendMessageAny(message, data);
    }

private:
    friend class GameObject;
    ImmediatePtr<GameObject> m_GameObject;
};

// Delivers one message to one object when its class handles it.
void SendMessageDirect(Object& target, const MessageIdentifier& message, MessageData& data);

// A walk over a game object's component list, in list order, for callers that run code (scripts) for
// each entry: that code may destroy the game object, destroy or remove any component, or add some. The
// game object keeps its walks in progress and moves their position back over each entry erased before
// it, so a removed entry never makes the walk skip the one after it; an entry appended meanwhile is
// reached by the same walk, and the walk ends once the game object is gone. Entries are neither
// resolved nor read (they may refer to components already freed while the game object goes). Walks
// live on the stack of the main thread, so they end in the reverse order of their start.
class ComponentWalk
{
public:
    explicit ComponentWalk(GameObject& gameObject);
    ~ComponentWalk();
    ComponentWalk(const ComponentWalk&) = delete;
    ComponentWalk& operator=(const ComponentWalk&) = delete;

    // The index in the live list of the next entry not visited yet; -1 at the end or when the game
    // object no longer exists.
    int Next();

private:
    friend class GameObject;
    static ComponentWalk* s_Innermost; // the latest walk in progress, over any game object
    GameObject* m_GameObject;          // null once the game object is gone
    ComponentWalk* m_Outer;            // the walk in progress that started before this one
    size_t m_NextIndex = 0;
};

template <class TransferFunction> void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersion(transfer, 3);
    transfer.Transfer(m_Component, "m_Component", kComponentReferenceFlags);
    transfer.Transfer(m_Layer, "m_Layer", kNoTransferFlags);
    transfer.Transfer(m_Name, "m_Name", kNoTransferFlags);
    transfer.Transfer(m_Tag, "m_Tag", kNoTransferFlags);
    transfer.Transfer(m_IsActive, "m_IsActive", kHintBit0);
}

template <class TransferFunction> void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_GameObject, "m_GameObject", kComponentReferenceFlags);
}

} // namespace Quelt
