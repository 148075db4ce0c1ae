/*
 * Collects message definitions from across the program into one list and defines the engine's own
 * messages. Constructing a MessageIdentifier adds its address to the list, which normally happens
 * during static initialisation. GetSortedMessages later turns the list into a table with one entry
 * per name and reports definitions that disagree. MessageHandler numbers that table and writes the
 * IDs back through the registered pointers, so Cleanup must not come before the numbering.
 */
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Utilities/LogAssert.h"
#include <cstring>

namespace
{
// Returns a reference to the pointer itself, so that callers can allocate the list and reset it.
// The static sits inside a function because identifiers in different source files are constructed
// in no fixed order; a null pointer is ready whichever comes first.
MessageIdentifier::RegisteredMessages*& RegisteredMessageIdentifiers()
{
    static MessageIdentifier::RegisteredMessages* gRegisteredMessageIdentifiers = nullptr;
    return gRegisteredMessageIdentifiers;
}

// Script parameter names may be null, which strcmp must not be given. Two nulls count as equal, a
// null and a text as different.
bool SameText(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}
} // namespace

// The list keeps the address and the object keeps the text pointers, so both the identifier and
// its strings have to outlive their use. The ID stays -1 until MessageHandler numbers the
// messages.
MessageIdentifier::MessageIdentifier(const char* name, int options_, int parameterClassID,
                                     const char* scriptParameterName_)
    : messageName(name), scriptParameterName(scriptParameterName_), messageID(-1),
      parameterClassId(parameterClassID), options(options_)
{
    GetRegisteredMessages().push_back(this);
}

MessageIdentifier::RegisteredMessages& MessageIdentifier::GetRegisteredMessages()
{
    RegisteredMessages*& list = RegisteredMessageIdentifiers();
    // Created on first use; after Cleanup the next call starts again with an empty list.
    if (list == nullptr)
        list = new RegisteredMessages();
    return *list;
}

MessageIdentifier::SortedMessages MessageIdentifier::GetSortedMessages(bool notificationMessages)
{
    SortedMessages sorted;
    for (const MessageIdentifier* identifier : GetRegisteredMessages())
    {
        // Picks one of two separate groups: true selects the notification messages, false all the
        // others.
        if (identifier->HasOption(kUseNotificationManager) != notificationMessages)
            continue;
        // The first definition of a name is kept and later ones are compared with it. If "OnX" is
        // registered with kMessageFloat and then with kMessageBoolean, the table keeps
        // kMessageFloat and an error is logged. Across source files, which one comes first is not
        // fixed.
        auto [position, inserted] = sorted.emplace(identifier->messageName, *identifier);
        if (inserted)
            continue;
        const MessageIdentifier& first = position->second;
        const std::string conflict =
            std::string("There are conflicting definitions of the message: ") + identifier->messageName +
            ". The parameter of one message has to be the same across all definitions "
            "of that message.";
        // The class ID and the script parameter name are checked separately, so a definition that
        // differs in both logs the same text twice.
        if (first.parameterClassId != identifier->parameterClassId)
            ErrorString(conflict);
        if (!SameText(first.scriptParameterName, identifier->scriptParameterName))
            ErrorString(conflict);
        // Differing options are reported but not merged. The first definition's options stay in
        // the table, and they decide whether a script catch-all is offered the message.
        if (first.options != identifier->options)
            ErrorString(std::string("There are conflicting options of the message: ") +
                        identifier->messageName);
    }
    return sorted;
}

// Frees the list but not the identifiers, which it does not own. Setting the pointer to null makes
// a second call harmless, but existing identifiers do not register themselves again.
void MessageIdentifier::Cleanup()
{
    RegisteredMessages*& list = RegisteredMessageIdentifiers();
    delete list;
    list = nullptr;
}

// The engine messages, defined here so that any program that numbers messages links them.
MessageIdentifier kEnterTrigger("OnTriggerEnter", MessageIdentifier::kSendToScripts, ClassID(Collider));
MessageIdentifier kExitTrigger("OnTriggerExit", MessageIdentifier::kSendToScripts, ClassID(Collider));
MessageIdentifier kStayTrigger("OnTriggerStay", MessageIdentifier::kSendToScripts, ClassID(Collider));
// Collision messages carry a pseudo class ID in place of a real class. A class that registers a
// callback with another non-zero parameter ID loses the message in MessageHandler::Initialize.
MessageIdentifier kEnterContact("OnCollisionEnter", MessageIdentifier::kSendToScripts,
                                kMessageCollisionRecord);
MessageIdentifier kExitContact("OnCollisionExit", MessageIdentifier::kSendToScripts, kMessageCollisionRecord);
MessageIdentifier kStayContact("OnCollisionStay", MessageIdentifier::kSendToScripts, kMessageCollisionRecord);
MessageIdentifier kJointBreak("OnJointBreak", MessageIdentifier::kSendToScripts, kMessageFloat);
// Without kSendToScripts a catch-all does not count as handling the message, so a class needs its
// own or an inherited callback for it.
MessageIdentifier kTransformChanged("OnTransformChanged", MessageIdentifier::kNoOptions, kMessagePlainValue);
MessageIdentifier kParticleCollisionEvent("OnParticleCollision", MessageIdentifier::kSendToScripts,
                                          ClassID(GameObject));
MessageIdentifier kDidModifyValidity("OnDidModifyMeshValidity");
// The text, not the variable's name, is the key for sorting and lookup, and here the two differ.
MessageIdentifier kDidDeleteMesh("OnDidModifyMeshDelete");
MessageIdentifier kDidModifyBounds("OnDidModifyMeshBounds");
MessageIdentifier kDidModifyMesh("OnDidModifyMesh");
MessageIdentifier kLayerChanged("OnLayersChanged");
// The option keeps this message out of the numbered table, so it gets no ID from MessageHandler
// and no place in the matrix.
MessageIdentifier kDestroyedComponentNotification("OnDestroyedComponent",
                                                  MessageIdentifier::kUseNotificationManager);
MessageIdentifier kDidAddComponent("OnDidAddComponent", MessageIdentifier::kNoOptions, ClassID(Component));
MessageIdentifier kBecameVisible("OnBecameVisible", MessageIdentifier::kSendToScripts);
MessageIdentifier kBecameInvisible("OnBecameInvisible", MessageIdentifier::kSendToScripts);
// Options are bit flags joined with |. A second definition of this name must repeat both, or
// GetSortedMessages reports conflicting options.
MessageIdentifier kOnWillRenderObject("OnWillRenderObject", MessageIdentifier::kSendToScripts |
                                                                MessageIdentifier::kDontSendToDisables);
MessageIdentifier kPreCull("OnPreCull",
                           MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisables);
MessageIdentifier kPostRender("OnPostRender",
                              MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisables);
MessageIdentifier kPreRender("OnPreRender",
                             MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisables);
MessageIdentifier kControllerColliderHit("OnControllerColliderHit", MessageIdentifier::kSendToScripts,
                                         kMessageManagedObject);
MessageIdentifier kForceRecreateCollider("ForceRecreateCollider");
MessageIdentifier kShiftLightmapIndex("ShiftLightmapIndex", MessageIdentifier::kSendToScripts,
                                      kMessagePlainValue);
// The last argument names the parameter's type for scripts. The class ID is the same
// kMessagePlainValue as for "OnDisconnectedFromServer", so this text is what tells the two
// parameter types apart.
MessageIdentifier kServerInitialized("OnServerInitialized", MessageIdentifier::kSendToScripts,
                                     kMessagePlainValue, "NetworkPlayer");
MessageIdentifier kPlayerConnected("OnPlayerConnected", MessageIdentifier::kSendToScripts, kMessagePlainValue,
                                   "NetworkPlayer");
MessageIdentifier kConnectedToServer("OnConnectedToServer", MessageIdentifier::kSendToScripts);
MessageIdentifier kPlayerDisconnected("OnPlayerDisconnected", MessageIdentifier::kSendToScripts,
                                      kMessagePlainValue, "NetworkPlayer");
MessageIdentifier kDisconnectedFromServer("OnDisconnectedFromServer", MessageIdentifier::kSendToScripts,
                                          kMessagePlainValue, "NetworkDisconnection");
MessageIdentifier kConnectionAttemptFailed("OnFailedToConnect", MessageIdentifier::kSendToScripts,
                                           kMessagePlainValue, "NetworkConnectionError");
MessageIdentifier kMasterServerConnectionAttemptFailed("OnFailedToConnectToMasterServer",
                                                       MessageIdentifier::kSendToScripts, kMessagePlainValue,
                                                       "NetworkConnectionError");
MessageIdentifier kDisconnectedFromMasterServer("OnDisconnectedFromMasterServer",
                                                MessageIdentifier::kSendToScripts, kMessagePlainValue,
                                                "NetworkDisconnection");
MessageIdentifier kMasterServerEvent("OnMasterServerEvent", MessageIdentifier::kSendToScripts,
                                     kMessagePlainValue, "MasterServerEvent");
// Leaves out the script parameter name although it also sends a plain value; another definition
// that supplied one would be reported as a conflict.
MessageIdentifier kLevelWasLoaded("OnLevelWasLoaded", MessageIdentifier::kSendToScripts, kMessagePlainValue);
MessageIdentifier kPlayerPause("OnApplicationPause", MessageIdentifier::kSendToScripts, kMessageBoolean);
MessageIdentifier kPlayerFocus("OnApplicationFocus", MessageIdentifier::kSendToScripts, kMessageBoolean);
MessageIdentifier kPlayerQuit("OnApplicationQuit", MessageIdentifier::kSendToScripts);
MessageIdentifier kTerrainChanged("OnTerrainChanged", MessageIdentifier::kSendToScripts, kMessagePlainValue,
                                  "TerrainChangedFlags");
// IDs follow the sorted names, not the order of this list, so adding or renaming a message can
// shift the IDs of others. Refer to messages by identifier or name rather than by a stored number.
MessageIdentifier kSetLightmapIndex("SetLightmapIndex", MessageIdentifier::kSendToScripts,
                                    kMessagePlainValue);
