/*
 * Keeps a game object's component list and runs what depends on it: activation, destruction,
 * messages and the repair after loading. Activation, destruction and message sending call out to
 * components that may change the list, so they step through it with a ComponentWalk, whose cursor
 * EraseComponentEntry corrects. Messages are dispatched by the class ID stored in each entry,
 * through gMessageHandler. Its table is built in a fixed order: identifiers are numbered, classes
 * register their callbacks in gRegisteredMessageForwarders, then InitializeMessageHandlers merges
 * in the base classes' messages and hands the result over.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/GameCode/NotificationManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include <algorithm>
#include <cstring>

namespace Quelt
{

IMPLEMENT_CLASS(GameObject)
IMPLEMENT_OBJECT_SERIALIZE(GameObject)
IMPLEMENT_CLASS(Component)
IMPLEMENT_OBJECT_SERIALIZE(Component)

MessageHandler gMessageHandler;
// Indexed by class ID. It is a staging table, emptied once InitializeMessageHandlers has passed it
// on.
MessageForwarders gRegisteredMessageForwarders;

namespace
{
// Marks the cached mask as not computed. A real mask with all 32 bits set would look the same and
// merely be computed again on each query.
constexpr UInt32 kStaleSupportedMessages = 0xFFFFFFFFu;
}

// The result is cached once a component class is found. Before the derived-from matrix exists the
// search finds nothing, so -1 is returned and the next call tries again.
int GetHighestGOComponentClassID()
{
    static int highest = -1;
    if (highest < 0)
    {
        std::vector<SInt32> derived;
        Object::FindAllDerivedClasses(ClassID(Component), derived, false);
        for (SInt32 classID : derived)
            highest = std::max(highest, static_cast<int>(classID));
    }
    return highest;
}

GameObjectManager& GetGameObjectManager()
{
    static GameObjectManager manager;
    return manager;
}

// ---- GameObject -------------------------------------------------------------------------------------

GameObject::GameObject(BaseAllocator* allocator, ObjectCreationMode mode)
    : EditorExtension(allocator, mode), m_Component(virtual_allocator<ComponentPair>(allocator)), m_Layer(0),
      m_Tag(0), m_IsActive(0), m_IsDestroying(false), m_SupportedMessages(0),
      m_Name(virtual_allocator<char>(allocator)), m_ActiveGONode(this)
{
}

// The node has to leave its list here, or the manager's list would keep pointing into a destroyed
// object.
GameObject::~GameObject()
{
    m_ActiveGONode.RemoveFromList();
    // A callback inside a walk may be what destroys this object. Clearing the pointer makes that
    // walk's Next return -1 instead of reading the dead list. The loop goes on after a match
    // because nested walks may cover the same object.
    for (ComponentWalk* walk = ComponentWalk::s_Innermost; walk != nullptr; walk = walk->m_Outer)
    {
        if (walk->m_GameObject == this)
            walk->m_GameObject = nullptr;
    }
}

// Compares the stored class IDs through the derived-from matrix and resolves only the match. The
// first entry in list order wins, and a derived class satisfies a query for its base.
Component* GameObject::QueryComponentImplementation(int classID) const
{
    for (const ComponentPair& entry : m_Component)
    {
        if (Object::IsDerivedFromClassID(entry.first, classID))
            return entry.second;
    }
    return nullptr;
}

int GameObject::CountDerivedComponents(int classID) const
{
    int count = 0;
    for (const ComponentPair& entry : m_Component)
    {
        if (Object::IsDerivedFromClassID(entry.first, classID))
            ++count;
    }
    return count;
}

// Returns -1 when the component is not in the list.
int GameObject::GetComponentIndex(const Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].second.GetPtr() == component)
            return static_cast<int>(i);
    }
    return -1;
}

// The index must be in range and the entry must resolve, because the result is dereferenced.
// GetComponentPtrAtIndex is the variant for entries that may be null.
Component& GameObject::GetComponentAtIndex(int index) const
{
    return *m_Component[index].second;
}

Component* GameObject::GetComponentPtrAtIndex(int index) const
{
    return m_Component[index].second;
}

// The list entry and the back pointer are set before the component awakes, because
// Component::IsActive reads its owner. The kDidAddComponent message can go out before the mask is
// refreshed, since SendMessageAny consults the handler table and not the mask.
void GameObject::AddComponent(Component& component)
{
    m_Component.push_back(ComponentPair(component.GetClassID(), ImmediatePtr<Component>(&component)));
    component.SetHideFlags(GetHideFlags());
    component.m_GameObject = this;
    component.AwakeFromLoad(IsActive() ? kActivateAwakeFromLoad : kDefaultAwakeFromLoad);
    SendMessage(kDidAddComponent, &component, ClassID(Component));
    SetSupportedMessagesDirty();
}

// Detaches the component without destroying it; what becomes of it is up to the caller.
void GameObject::RemoveComponentAtIndex(int index)
{
    // Fetched first, because after the erase this index refers to the next entry.
    Component* component = m_Component[index].second;
    EraseComponentEntry(static_cast<size_t>(index));
    if (component != nullptr)
        component->m_GameObject = nullptr;
    SetSupportedMessagesDirty();
}

void GameObject::Activate()
{
    if (IsActive())
        return;
    // Set before the walk, so that awaking components already see an active owner and a nested
    // Activate returns at once.
    m_IsActive = 1;
    // A component's OnEnable may destroy this game object (the walk ends), remove components or
    // deactivate it again (the nested Deactivate has told every component).
    const SInt32 instanceID = GetInstanceID();
    ComponentWalk walk(*this);
    for (int i = walk.Next(); i >= 0; i = walk.Next())
    {
        Component* component = m_Component[i].second;
        if (component == nullptr)
            continue;
        component->m_GameObject = this;
        component->AwakeFromLoad(kActivateAwakeFromLoad);
        // The lookup by ID must come first: if the object is gone, IsActive would read freed
        // memory. That is also why the ID is copied before the walk.
        if (Object::IDToPointer(instanceID) != this || !IsActive())
            return;
    }
    UpdateActiveGONode();
}

void GameObject::Deactivate(DeactivateOperation operation)
{
    if (!IsActive())
        return;
    // Cleared before the walk, so that components see an inactive owner and a nested Deactivate
    // returns at once.
    m_IsActive = 0;
    // A component's OnDisable may destroy this game object (the walk ends), remove components or
    // activate it again (the nested Activate has awoken every component).
    const SInt32 instanceID = GetInstanceID();
    ComponentWalk walk(*this);
    for (int i = walk.Next(); i >= 0; i = walk.Next())
    {
        if (Component* component = m_Component[i].second)
        {
            component->Deactivate(operation);
            if (Object::IDToPointer(instanceID) != this || IsActive())
                return;
        }
    }
    // Reached only if the object is still inactive. After a nested Activate the early return above
    // leaves the node in the list that call put it in.
    m_ActiveGONode.RemoveFromList();
}

// Tells the components that the end is near, in two passes: first deactivation, then
// WillDestroyComponent. It does not delete anything itself.
void GameObject::WillDestroyGameObject()
{
    // From here on SetSupportedMessagesDirty only marks the mask stale and no longer notifies the
    // components.
    m_IsDestroying = true;
    const SInt32 instanceID = GetInstanceID();
    Deactivate(kDeactivateForGameObjectDestroy);
    // An OnDisable callback may already have destroyed this object, in which case no member may be
    // touched any more.
    if (Object::IDToPointer(instanceID) != this)
        return;
    // OnDestroy may add components (they are told too) or destroy other objects.
    ComponentWalk walk(*this);
    for (int i = walk.Next(); i >= 0; i = walk.Next())
    {
        if (Component* component = m_Component[i].second)
            component->WillDestroyComponent();
    }
}

void GameObject::SetLayer(int layer)
{
    // The cast turns negative layers into huge numbers (-1 becomes 4294967295), so one comparison
    // rejects both ends and leaves 0 to 31.
    if (static_cast<unsigned>(layer) > 31)
    {
        ErrorStringObject(
            "A game object can only be in one layer. The layer needs to be in the range [0...32]",
            GetInstanceID());
        return;
    }
    m_Layer = static_cast<UInt32>(layer);
    MessageData empty;
    SendMessageAny(kLayerChanged, empty);
}

void GameObject::SetTag(UInt32 tag)
{
    // Only the low 16 bits are kept: 0x10001 is stored as tag 1.
    m_Tag = static_cast<UInt16>(tag & 0xFFFF);
    // The tag decides which of the manager's two lists holds the node, so an active object must be
    // linked anew.
    UpdateActiveGONode();
    MessageData empty;
    // Components learn of a tag change through the same message as a layer change.
    SendMessageAny(kLayerChanged, empty);
}

void GameObject::SetName(const char* name)
{
    // A null name is stored as an empty one.
    m_Name = name != nullptr ? name : "";
}

// Components carry the same flags as their game object; AddComponent copies them to newcomers for
// the same reason.
void GameObject::SetHideFlags(int flags)
{
    Super::SetHideFlags(flags);
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].second)
            component->SetHideFlags(flags);
    }
}

void GameObject::Reset()
{
    Super::Reset();
    m_Layer = static_cast<UInt32>(GetDefaultLayer());
    // Tag 0 is the untagged state, which UpdateActiveGONode files under the plain active nodes.
    m_Tag = 0;
}

// The message mask and the list membership are derived from the component list, the active flag
// and the tag, so both are rebuilt once the object has been loaded.
void GameObject::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    SetSupportedMessagesDirty();
    UpdateActiveGONode();
}

// Repairs the component list in five passes whose order matters: missing objects are dropped
// before anything is resolved, and the third pass removes null entries, so the fourth can use each
// component without a null check.
void GameObject::CheckConsistency()
{
    Super::CheckConsistency();

    // A Transform entry whose object did not load (a damaged file): replaced at the end, with one
    // line of its own instead of the generic one, which is kept for when it is not replaced.
    bool lostTransform = false;
    std::string lostTransformMessage;
    const auto isTransformEntry = [](int classID)
    { return Object::IsDerivedFromClassID(classID, ClassID(Transform)); };

    // 1. Entries whose object exists neither in memory nor in any loaded file.
    for (size_t i = 0; i < m_Component.size();)
    {
        const int instanceID = m_Component[i].second.GetInstanceID();
        if (!IsObjectAvailable(instanceID))
        {
            const std::string message =
                Format("Component %s could not be loaded when loading game object. Cleaning up!",
                       Object::ClassIDToString(m_Component[i].first).c_str());
            if (isTransformEntry(m_Component[i].first))
            {
                lostTransform = true;
                lostTransformMessage = message;
            }
            else
                ErrorStringObject(message, GetInstanceID());
            // Erasing moves the next entry to index i, so i advances only when an entry is kept.
            EraseComponentEntry(i);
        }
        else
            ++i;
    }

    // 2. Load the remaining components.
    for (size_t i = 0; i < m_Component.size(); ++i)
        m_Component[i].second.GetPtr();

    // 3. Drop components that could not be produced or belong to another game object.
    for (size_t i = 0; i < m_Component.size();)
    {
        Component* component = m_Component[i].second;
        if (component == nullptr)
        {
            const std::string message = std::string("Failed to load component (") +
                                        Object::ClassIDToString(m_Component[i].first) + ")! Removing it!";
            if (isTransformEntry(m_Component[i].first))
            {
                lostTransform = true;
                lostTransformMessage = message;
            }
            else
                ErrorStringObject(message, GetInstanceID());
            EraseComponentEntry(i);
            continue;
        }
        // A component without an owner stays in the list; only one that names a different game
        // object is refused.
        GameObject* owner = component->m_GameObject;
        if (owner != nullptr && owner != this)
        {
            ErrorStringObject(std::string("Failed to load component (") + component->GetClassName() +
                                  ")! Removing it!",
                              GetInstanceID());
            component->SetHideFlags(13);
            // An owner that does not list the component either is destroyed without it, and the address
            // kept here would outlive it (the teardown keeps the component for the asset collection, which
            // walks its references): such a component has no game object.
            const SInt32 componentID = component->GetInstanceID();
            if (std::none_of(owner->m_Component.begin(), owner->m_Component.end(),
                             [componentID](const ComponentPair& entry)
                             { return entry.second.GetInstanceID() == componentID; }))
                component->m_GameObject = nullptr;
            EraseComponentEntry(i);
            continue;
        }
        // Queries and message dispatch trust the stored class ID without resolving the component, so a
        // damaged entry would let one class be used as another: the component's own class wins.
        const SInt32 ownClassID = component->GetClassID();
        if (m_Component[i].first != ownClassID)
        {
            ErrorStringObject(Format("Component %s was stored as %s! Using its own class.",
                                     component->GetClassName().c_str(),
                                     Object::ClassIDToString(m_Component[i].first).c_str()),
                              GetInstanceID());
            m_Component[i].first = ownClassID;
        }
        ++i;
    }

    // 4. Entries the list already holds. A repeated component would be destroyed once per entry, and a
    // second transform whose father is the first makes the hierarchy walks come back to this game object
    // without end; the first entry wins and a second transform is detached.
    bool hasTransform = false;
    for (size_t i = 0; i < m_Component.size();)
    {
        Component* component = m_Component[i].second;
        bool listedBefore = false;
        // Only earlier entries are compared, so the first copy survives. In the list transform, A,
        // A, second transform, the entry at index 2 matches index 1 and is erased. The second
        // transform then moves to index 2, matches nothing, and is detached because hasTransform
        // is already set.
        for (size_t j = 0; j < i && !listedBefore; ++j)
            listedBefore = m_Component[j].second.GetPtr() == component;
        if (listedBefore)
        {
            ErrorStringObject(
                Format("Component %s is listed twice by its game object! Removing the second entry.",
                       component->GetClassName().c_str()),
                GetInstanceID());
            EraseComponentEntry(i);
            continue;
        }
        if (component->IsDerivedFrom(ClassID(Transform)))
        {
            if (hasTransform)
            {
                ErrorStringObject("A game object can only have one Transform! Detaching the second one.",
                                  GetInstanceID());
                // The extra transform is not destroyed; it just loses its game object.
                component->m_GameObject = nullptr;
                EraseComponentEntry(i);
                continue;
            }
            hasTransform = true;
        }
        ++i;
    }

    // 5. Every component that places itself (renderers, colliders, sounds) reads the Transform: a game
    // object whose Transform was lost gets a new one at the origin, a root, as if it had been loaded.
    if (lostTransform && (hasTransform || Object::IsPlaceholderClass(ClassID(Transform))))
        ErrorStringObject(lostTransformMessage, GetInstanceID());
    else if (lostTransform)
    {
        // Reached only if no other transform survived in the list and the Transform class is not a
        // placeholder.
        PersistentManager* persistent = GetPersistentManager();
        const std::string file =
            persistent != nullptr ? persistent->GetPathNameReadFrom(GetInstanceID()) : std::string();
        ErrorStringObject(
            Format("Game object '%s' of file '%s': its Transform could not be loaded; it gets a "
                   "new one at the origin.",
                   GetName(), file.c_str()),
            GetInstanceID());
        auto* transform = static_cast<Component*>(Object::Produce(ClassID(Transform)));
        transform->Reset();
        transform->SetHideFlags(GetHideFlags());
        // Owner and list entry are in place before the transform awakes, as in AddComponent.
        // Unlike there, it awakes as loaded from disk and no kDidAddComponent message is sent.
        transform->m_GameObject = this;
        m_Component.push_back(ComponentPair(ClassID(Transform), ImmediatePtr<Component>(transform)));
        transform->AwakeFromLoad(kDidLoadFromDisk);
    }

    SetSupportedMessagesDirty();
}

void GameObject::ClearPropertiesForCopySerialized()
{
    Super::ClearPropertiesForCopySerialized();
    // Empties the list without destroying the components.
    m_Component.clear();
    // The value -1 reports that the whole list was emptied, which sends running walks back to
    // index 0.
    ComponentEntryErased(-1);
}

// Computes the mask only when it is marked stale. This is how inactive objects get theirs, because
// SetSupportedMessagesDirty leaves them stale.
UInt32 GameObject::GetSupportedMessages()
{
    if (m_SupportedMessages == kStaleSupportedMessages)
    {
        UInt32 mask = 0;
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            if (Component* component = m_Component[i].second)
                mask |= component->CalculateSupportedMessages();
        }
        m_SupportedMessages = mask;
    }
    return m_SupportedMessages;
}

void GameObject::SetSupportedMessagesDirty()
{
    // Kept to detect a real change. If the mask was 5 and a new component adds 2, it becomes 7 and
    // every component is told; if it stays 5, nobody is. A previous mask that was stale normally
    // differs from the new one, so the components are told then too.
    const UInt32 previous = m_SupportedMessages;
    m_SupportedMessages = kStaleSupportedMessages;
    if (IsDestroying() || !IsActive())
        return;

    UInt32 mask = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].second)
            mask |= component->CalculateSupportedMessages();
    }
    m_SupportedMessages = mask;
    if (mask == previous)
        return;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].second)
            component->SupportedMessagesDidChange(static_cast<int>(mask));
    }
}

// Offers the message to the components in list order. A component added by a handler during the
// walk gets it too, because Next checks the current count each time.
void GameObject::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    const int messageID = message.messageID;
    ComponentWalk walk(*this);
    for (int i = walk.Next(); i >= 0; i = walk.Next())
    {
        const int classID = m_Component[i].first;
        // The class is checked first, so components whose class has no callback for this message
        // are not resolved at all.
        if (!gMessageHandler.HasMessageCallback(classID, messageID))
            continue;
        Component* component = m_Component[i].second;
        if (component != nullptr)
            gMessageHandler.HandleMessage(component, classID, messageID, data);
    }
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message)
{
    const int messageID = message.messageID;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int classID = m_Component[i].first;
        if (!gMessageHandler.HasMessageCallback(classID, messageID))
            continue;
        Component* component = m_Component[i].second;
        // A callback for the class is not enough: the handler is also asked about this particular
        // component. The first one that agrees settles the answer.
        if (component != nullptr && gMessageHandler.WillHandleMessage(component, classID, messageID))
            return true;
    }
    return false;
}

void GameObject::UpdateActiveGONode()
{
    // Unlinking first keeps the node in one list at most, and an inactive object ends up in
    // neither.
    m_ActiveGONode.RemoveFromList();
    if (!IsActive())
        return;
    GameObjectManager& manager = GetGameObjectManager();
    if (m_Tag != 0)
        manager.m_TaggedNodes.push_back(m_ActiveGONode);
    else
        manager.m_ActiveNodes.push_back(m_ActiveGONode);
}

namespace
{
// Makes room for the highest component class at once, which spares most later calls a resize. With
// 100 as the highest component class, registering class 120 grows the table to 121 entries. It
// never shrinks the table.
void GrowRegisteredForwarders(int classID)
{
    size_t needed = static_cast<size_t>(GetHighestGOComponentClassID() + 1);
    if (classID >= 0)
        needed = std::max(needed, static_cast<size_t>(classID) + 1);
    if (gRegisteredMessageForwarders.size() < needed)
        gRegisteredMessageForwarders.resize(needed);
}
} // namespace

void GameObject::RegisterMessageHandler(int classID, const MessageIdentifier& message,
                                        MessageCallback callback, int expectedParameterClassID)
{
    // A negative message ID belongs to an identifier that has not been numbered yet, and it could
    // not serve as an index.
    if (classID < 0 || message.messageID < 0)
    {
        ErrorString(Format("The message %s can not be registered for the class with classID: %d; message "
                           "identifiers are numbered before the classes register their messages.",
                           message.messageName, classID));
        return;
    }
    GrowRegisteredForwarders(classID);
    gRegisteredMessageForwarders[classID].RegisterMessageCallback(message.messageID, callback,
                                                                  expectedParameterClassID);
}

// Registers one callback for all messages of a class, with canHandle passed along beside it.
void GameObject::RegisterAllMessagesHandler(int classID, MessageCallback callback,
                                            CanHandleMessageCallback canHandle)
{
    if (classID < 0)
        return;
    GrowRegisteredForwarders(classID);
    gRegisteredMessageForwarders[classID].RegisterAllMessagesCallback(callback, canHandle);
}

// Has to run before classes register their messages, because RegisterMessageHandler refuses
// identifiers with a negative ID.
void GameObject::InitializeMessageIdentifiers()
{
    gMessageHandler.InitializeMessageIdentifiers();
}

void GameObject::InitializeMessageHandlers()
{
    // Room for every class that can be produced, and for every abstract base so that base walks and
    // dispatch on any registered class ID stay in range.
    int highest = -1;
    for (const auto& entry : Object::GetRegisteredClasses())
        highest = std::max(highest, entry.first);
    if (gRegisteredMessageForwarders.size() < static_cast<size_t>(highest + 1))
        gRegisteredMessageForwarders.resize(static_cast<size_t>(highest + 1));

    for (const auto& [classID, record] : Object::GetRegisteredClasses())
    {
        // Class IDs need not rise from base to derived, so each class walks its whole chain,
        // nearest base first, instead of relying on its base having been completed earlier. Object
        // is left out.
        MessageForwarder& forwarder = gRegisteredMessageForwarders[classID];
        for (const Object::RTTI* base = record.base; base != nullptr && base->classID != ClassID(Object);
             base = base->base)
        {
            forwarder.AddBaseMessages(gRegisteredMessageForwarders[base->classID]);
        }
    }

    // The handler is initialized from the merged table before that is cleared; callbacks
    // registered after this point are not part of it.
    gMessageHandler.Initialize(gRegisteredMessageForwarders);
    gRegisteredMessageForwarders.clear();
}

// Delivers to this one object by its own class ID, without involving the other components of a
// game object. Without a callback for the class the message is dropped silently.
void SendMessageDirect(Object& target, const MessageIdentifier& message, MessageData& data)
{
    const int classID = target.GetClassID();
    if (gMessageHandler.HasMessageCallback(classID, message.messageID))
        gMessageHandler.HandleMessage(&target, classID, message.messageID, data);
}

// ---- ComponentWalk -----------------------------------------------------------------------------------

ComponentWalk* ComponentWalk::s_Innermost = nullptr;

// Links the walk in front of those already running, so that erasing an entry or destroying the
// game object can reach them all through s_Innermost.
ComponentWalk::ComponentWalk(GameObject& gameObject) : m_GameObject(&gameObject), m_Outer(s_Innermost)
{
    s_Innermost = this;
}

ComponentWalk::~ComponentWalk()
{
    // Restoring the outer walk is only right if walks end in the reverse order of their start, so
    // they should be local variables.
    s_Innermost = m_Outer;
}

// Returns the next index, or -1 at the end of the list or once the game object is destroyed.
// m_NextIndex is already one past the returned index while the caller works on that entry.
int ComponentWalk::Next()
{
    if (m_GameObject == nullptr || m_NextIndex >= static_cast<size_t>(m_GameObject->GetComponentCount()))
        return -1;
    return static_cast<int>(m_NextIndex++);
}

// Single entries must be removed through here. A bare erase would make running walks skip a
// component.
void GameObject::EraseComponentEntry(size_t index)
{
    m_Component.erase(m_Component.begin() + static_cast<std::ptrdiff_t>(index));
    ComponentEntryErased(static_cast<std::ptrdiff_t>(index));
}

// Say a walk has just returned index 1, so m_NextIndex is 2. Erasing entry 0 or 1 lowers it to 1,
// where the former entry 2 now sits. Erasing entry 2 leaves it at 2, where the former entry 3 has
// moved in.
void GameObject::ComponentEntryErased(std::ptrdiff_t index)
{
    for (ComponentWalk* walk = ComponentWalk::s_Innermost; walk != nullptr; walk = walk->m_Outer)
    {
        if (walk->m_GameObject != this)
            continue;
        if (index < 0)
            walk->m_NextIndex = 0;
        else if (static_cast<size_t>(index) < walk->m_NextIndex)
            --walk->m_NextIndex;
    }
}

// ---- Component ---------------------------------------------------------------------------------------

Component::Component(BaseAllocator* allocator, ObjectCreationMode mode) : EditorExtension(allocator, mode) {}

// Runs after the destructors of derived classes, so observers get a plain Component whose derived
// part is already gone.
Component::~Component()
{
    // The notification manager is a global manager; before it is loaded (or after it is gone) nobody
    // can be observing, so there is nothing to post.
    if (NotificationManager* notifications = GetNotificationManagerPtr())
        notifications->SendNotification(kDestroyedComponentNotification, *this);
}

// A component has no name of its own: it answers with its game object's name, or with its class
// name while detached.
const char* Component::GetName() const
{
    if (GameObject* owner = m_GameObject)
        return owner->GetName();
    return GetClassName().c_str();
}

// The counterpart of GameObject::CheckConsistency: here the component names an owner whose list
// does not contain it. Instance IDs are compared, and the link is cut if none matches.
void Component::CheckConsistency()
{
    Super::CheckConsistency();
    GameObject* owner = m_GameObject;
    if (owner == nullptr)
        return;
    for (const GameObject::ComponentPair& entry : owner->GetComponentContainer())
    {
        if (entry.second.GetInstanceID() == GetInstanceID())
            return;
    }
    ErrorStringObject("CheckConsistency: Component is not listed by its game object; it is detached",
                      GetInstanceID());
    m_GameObject = nullptr;
}

// Renames the game object, and with it all its components; without an owner it does nothing.
void Component::SetName(const char* name)
{
    if (GameObject* owner = m_GameObject)
        owner->SetName(name);
}

void Component::ClearPropertiesForCopySerialized()
{
    Super::ClearPropertiesForCopySerialized();
    // GameObject empties its list in its own version of this method, so the link between the two
    // is dropped from either side.
    m_GameObject = nullptr;
}

bool Component::IsActive() const
{
    // A game object stored in an asset file (a prefab) is a template: its components never join the
    // scene's systems (culling, particles, scripts); its instances do.
    GameObject* owner = m_GameObject;
    return owner != nullptr && owner->IsActive() && !owner->IsPersistent();
}

// Goes through the owner, so the sender itself receives the message too if its class handles it. A
// detached component sends nothing.
void Component::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* owner = m_GameObject)
        owner->SendMessageAny(message, data);
}

} // namespace Quelt
