// Runtime/BaseClasses/MessageIdentifier.h
// The engine's named messages. Each message is one static MessageIdentifier; constructing one appends
// it to the process-wide list. At start-up MessageHandler numbers the messages in byte-wise name
// order ("ForceRecreateCollider" is 0); notification messages (option 2) keep -1 there and are
// numbered by the notification manager among themselves.
#pragma once
#include <map>
#include <string>
#include <vector>

// Pseudo class IDs of message values that are not engine objects.
enum MessagePseudoClassID
{
    kMessagePlainValue = 100000, // a 32-bit value (integer, or a one-integer record for scripts)
    kMessageBoolean = 100001,
    kMessageFloat = 100002,
    kMessageManagedObject = 100003,  // a managed object created by the sender
    kMessageCollisionRecord = 100004 // converted to the scripts' collision object on delivery
};

class MessageIdentifier
{
public:
    enum Options
    {
        kNoOptions = 0,
        kSendToScripts = 1,          // also delivered to scripts
        kUseNotificationManager = 2, // numbered and delivered by the notification manager
        kDontSendToDisables = 4      // not delivered to a disabled script behaviour
    };

    // Registers the identifier in the process-wide list. Copies do not register.
    MessageIdentifier(const char* name, int options = kNoOptions, int parameterClassID = 0,
                      const char* scriptParameterName = nullptr);
    MessageIdentifier(const MessageIdentifier&) = default;
    MessageIdentifier& operator=(const MessageIdentifier&) = default;

    const char* messageName;
    const char* scriptParameterName; // null when the value is passed as it is
    int messageID;                   // -1 until numbered
    int parameterClassId;            // 0 nothing, an engine class ID, or a pseudo class ID
    int options;

    bool HasOption(int option) const { return (options & option) != 0; }

    typedef std::vector<MessageIdentifier*> RegisteredMessages;
    typedef std::map<std::string, MessageIdentifier> SortedMessages;

    // Every identifier constructed so far, in construction order.
    static RegisteredMessages& GetRegisteredMessages();
    // The registered identifiers whose notification option equals `notificationMessages`, by name.
    // A name defined twice keeps its first definition; a different parameter or script parameter
    // name logs "There are conflicting definitions of the message: ...", different options log
    // "There are conflicting options of the message: ...".
    static SortedMessages GetSortedMessages(bool notificationMessages);
    // Frees the list (engine shutdown); the static identifiers themselves stay.
    static void Cleanup();
};

// The engine messages.
extern MessageIdentifier kEnterTrigger;
extern MessageIdentifier kExitTrigger;
extern MessageIdentifier kStayTrigger;
extern MessageIdentifier kEnterContact;
extern MessageIdentifier kExitContact;
extern MessageIdentifier kStayContact;
extern MessageIdentifier kJointBreak;
extern MessageIdentifier kTransformChanged;
extern MessageIdentifier kParticleCollisionEvent;
extern MessageIdentifier kDidModifyValidity;
extern MessageIdentifier kDidDeleteMesh;
extern MessageIdentifier kDidModifyBounds;
extern MessageIdentifier kDidModifyMesh;
extern MessageIdentifier kLayerChanged;
extern MessageIdentifier kDestroyedComponentNotification;
extern MessageIdentifier kDidAddComponent;
extern MessageIdentifier kBecameVisible;
extern MessageIdentifier kBecameInvisible;
extern MessageIdentifier kOnWillRenderObject;
extern MessageIdentifier kPreCull;
extern MessageIdentifier kPostRender;
extern MessageIdentifier kPreRender;
extern MessageIdentifier kControllerColliderHit;
extern MessageIdentifier kForceRecreateCollider;
extern MessageIdentifier kShiftLightmapIndex;
extern MessageIdentifier kServerInitialized;
extern MessageIdentifier kPlayerConnected;
extern MessageIdentifier kConnectedToServer;
extern MessageIdentifier kPlayerDisconnected;
extern MessageIdentifier kDisconnectedFromServer;
extern MessageIdentifier kConnectionAttemptFailed;
extern MessageIdentifier kMasterServerConnectionAttemptFailed;
extern MessageIdentifier kDisconnectedFromMasterServer;
extern MessageIdentifier kMasterServerEvent;
extern MessageIdentifier kLevelWasLoaded;
extern MessageIdentifier kPlayerPause;
extern MessageIdentifier kPlayerFocus;
extern MessageIdentifier kPlayerQuit;
extern MessageIdentifier kTerrainChanged;
extern MessageIdentifier kSetLightmapIndex;
