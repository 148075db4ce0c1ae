/*
 * Routes a message to the callback that the receiver's class registered for it.
 * InitializeMessageIdentifiers must run first, as registration needs the IDs it hands out; the
 * forwarders are then filled and given their bases' callbacks, and Initialize copies them and
 * derives the matrix. After that HasMessageCallback reads the matrix, while HandleMessage and
 * WillHandleMessage go straight to the forwarder and do not look at the bits.
 */
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

void MessageForwarder::RegisterMessageCallback(int messageID, MessageCallback callback,
                                               int expectedParameterClassID)
{
    // An identifier that has not been numbered yet still carries -1, so registering it here has no
    // effect.
    if (messageID < 0)
        return;
    const size_t needed = static_cast<size_t>(messageID) + 1;
    if (m_SupportedMessages.size() < needed)
    {
        // Both vectors grow together, so an index valid in one is valid in the other. Gaps get a
        // null callback and parameter 0, which accepts any type: registering ID 4 first leaves 0
        // to 3 empty.
        m_SupportedMessages.resize(needed, nullptr);
        m_SupportedMessagesParameter.resize(needed, 0);
    }
    m_SupportedMessages[messageID] = callback;
    m_SupportedMessagesParameter[messageID] = expectedParameterClassID;
}

void MessageForwarder::RegisterAllMessagesCallback(MessageCallback callback,
                                                   CanHandleMessageCallback canHandle)
{
    m_GeneralMessage = callback;
    m_CanHandleGeneralMessage = canHandle;
}

// The catch-all is called without asking m_CanHandleGeneralMessage; a caller that needs that
// answer gets it from WillHandleMessage.
void MessageForwarder::HandleMessage(Object* receiver, int messageID, MessageData& data) const
{
    if (MessageCallback callback = GetCallback(messageID))
        callback(receiver, messageID, data);
    else if (m_GeneralMessage != nullptr)
        m_GeneralMessage(receiver, messageID, data);
}

// Answers for the class as a whole, without a receiver, which is what the matrix needs. For a
// catch-all, a true here can still turn into false for a particular object in WillHandleMessage.
bool MessageForwarder::HasMessageCallback(const MessageIdentifier& identifier) const
{
    if (GetCallback(identifier.messageID) != nullptr)
        return true;
    return m_GeneralMessage != nullptr && identifier.HasOption(MessageIdentifier::kSendToScripts);
}

bool MessageForwarder::WillHandleMessage(Object* receiver, const MessageIdentifier& identifier) const
{
    if (GetCallback(identifier.messageID) != nullptr)
        return true;
    if (m_GeneralMessage != nullptr && identifier.HasOption(MessageIdentifier::kSendToScripts))
    {
        if (m_CanHandleGeneralMessage == nullptr)
            return false;
        MessageData empty;
        return m_CanHandleGeneralMessage(receiver, identifier.messageID, empty);
    }
    return false;
}

int MessageForwarder::GetExpectedParameter(int messageID) const
{
    if (messageID < 0 || static_cast<size_t>(messageID) >= m_SupportedMessagesParameter.size())
        return 0;
    return m_SupportedMessagesParameter[messageID];
}

// Entries already present win, so the nearest base has to be merged before more distant ones, or
// be complete itself by then.
void MessageForwarder::AddBaseMessages(const MessageForwarder& base)
{
    if (m_SupportedMessages.size() < base.m_SupportedMessages.size())
    {
        m_SupportedMessages.resize(base.m_SupportedMessages.size(), nullptr);
        m_SupportedMessagesParameter.resize(base.m_SupportedMessages.size(), 0);
    }
    for (size_t i = 0; i < base.m_SupportedMessages.size(); ++i)
    {
        // The callback and its parameter are taken as a pair; a parameter from another class's
        // callback would make the type check in Initialize meaningless.
        if (m_SupportedMessages[i] == nullptr && base.m_SupportedMessages[i] != nullptr)
        {
            m_SupportedMessages[i] = base.m_SupportedMessages[i];
            m_SupportedMessagesParameter[i] = base.m_SupportedMessagesParameter[i];
        }
    }
    if (m_GeneralMessage == nullptr)
    {
        m_GeneralMessage = base.m_GeneralMessage;
        m_CanHandleGeneralMessage = base.m_CanHandleGeneralMessage;
    }
}

void MessageHandler::InitializeMessageIdentifiers()
{
    const MessageIdentifier::SortedMessages sorted = MessageIdentifier::GetSortedMessages(false);

    m_MessageIDToIdentifier.clear();
    m_MessageNameToIndex.clear();
    m_MessageIDToIdentifier.reserve(sorted.size());
    int nextID = 0;
    for (const auto& [name, identifier] : sorted)
    {
        m_MessageIDToIdentifier.push_back(identifier);
        // The ID equals the position in the vector. The forwarder's lookups read messageID from
        // this copy, so it has to be set here as well as in the statics.
        m_MessageIDToIdentifier.back().messageID = nextID;
        m_MessageNameToIndex[name] = nextID;
        ++nextID;
    }
    m_MessageCount = nextID;

    // The sorted table keeps one entry per name, so this second pass gives the same ID to further
    // identifiers of that name. Notification messages are passed over and keep the ID they had.
    for (MessageIdentifier* identifier : MessageIdentifier::GetRegisteredMessages())
    {
        if (identifier->HasOption(MessageIdentifier::kUseNotificationManager))
            continue;
        auto found = m_MessageNameToIndex.find(identifier->messageName);
        if (found != m_MessageNameToIndex.end())
            identifier->messageID = found->second;
    }
}

// Copies the forwarders, so callbacks registered or inherited later in the caller's vector have no
// effect until this runs again. Running it again also discards changes made by SetMessageEnabled.
void MessageHandler::Initialize(const MessageForwarders& forwarders)
{
    m_Forwarders = forwarders;
    m_ClassCount = static_cast<int>(m_Forwarders.size());
    m_MessageCount = static_cast<int>(m_MessageIDToIdentifier.size());
    m_SupportedMessages.clear();
    m_SupportedMessages.resize(static_cast<size_t>(m_ClassCount) * static_cast<size_t>(m_MessageCount),
                               false);

    for (int classID = 0; classID < m_ClassCount; ++classID)
    {
        const MessageForwarder& forwarder = m_Forwarders[classID];
        for (int messageID = 0; messageID < m_MessageCount; ++messageID)
        {
            const MessageIdentifier& identifier = m_MessageIDToIdentifier[messageID];
            bool handles = forwarder.HasMessageCallback(identifier);
            const int expected = forwarder.GetExpectedParameter(messageID);
            // An expected parameter of 0 accepts anything. A mismatch clears just the matrix bit;
            // the callback stays in the forwarder.
            if (expected != 0 && expected != identifier.parameterClassId)
            {
                ErrorString(
                    Format("The message: %s in the class with classID: %d uses a parameter type that is "
                           "different from the message's parameter type: %d != %d.",
                           identifier.messageName, classID, expected, identifier.parameterClassId));
                handles = false;
            }
            // The bits of one message lie side by side, one per class. With 100 classes, class 7
            // and message 3 use bit 7 + 3 * 100 = 307. HasMessageCallback and SetMessageEnabled
            // use the same formula and must change with it.
            m_SupportedMessages.set(static_cast<size_t>(classID) +
                                        static_cast<size_t>(messageID) * static_cast<size_t>(m_ClassCount),
                                    handles);
        }
    }
}

void MessageHandler::HandleMessage(Object* receiver, int classID, int messageID, MessageData& data) const
{
    if (classID < 0 || classID >= m_ClassCount)
        return;
    m_Forwarders[classID].HandleMessage(receiver, messageID, data);
}

bool MessageHandler::WillHandleMessage(Object* receiver, int classID, int messageID) const
{
    // The message ID is checked too, because it indexes m_MessageIDToIdentifier directly.
    if (classID < 0 || classID >= m_ClassCount || messageID < 0 || messageID >= m_MessageCount)
        return false;
    return m_Forwarders[classID].WillHandleMessage(receiver, m_MessageIDToIdentifier[messageID]);
}

// The pointer leads into the vector, so it is invalid once InitializeMessageIdentifiers rebuilds
// the table.
const MessageIdentifier* MessageHandler::MessageIDToMessageIdentifier(int messageID) const
{
    if (messageID < 0 || static_cast<size_t>(messageID) >= m_MessageIDToIdentifier.size())
        return nullptr;
    return &m_MessageIDToIdentifier[messageID];
}

const char* MessageHandler::MessageIDToName(int messageID) const
{
    const MessageIdentifier* identifier = MessageIDToMessageIdentifier(messageID);
    return identifier ? identifier->messageName : "";
}

int MessageHandler::MessageIDToParameter(int messageID) const
{
    const MessageIdentifier* identifier = MessageIDToMessageIdentifier(messageID);
    return identifier ? identifier->parameterClassId : 0;
}

// Notification messages are not in this map, so a name used by them alone gives -1.
int MessageHandler::MessageNameToID(const std::string& name) const
{
    auto found = m_MessageNameToIndex.find(name);
    return found == m_MessageNameToIndex.end() ? -1 : found->second;
}
