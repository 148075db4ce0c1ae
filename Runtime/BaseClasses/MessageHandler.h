// Runtime/BaseClasses/MessageHandler.h
// Delivery of engine messages to components. Each class has a MessageForwarder holding its callback
// per message (plus, for script components only, a catch-all with its can-handle check). At start-up
// the forwarders inherit their bases' callbacks (the nearest base wins) and MessageHandler builds a
// class-by-message bit matrix, so that dispatch costs one bit test per component. Class IDs outside
// the matrix (for example from a damaged file) handle nothing.
#pragma once
#include "Runtime/BaseClasses/DynamicBitset.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

class Object;

// What a send carries: the class ID or pseudo class ID of the value, and one pointer-sized value
// (an integer, a boolean, the bits of a float, or a pointer to an object or record).
struct MessageData
{
    int type = 0;
    intptr_t data = 0;

    MessageData() = default;

    template <class T> void SetData(T value, int classID)
    {
        type = classID;
        if constexpr (std::is_pointer_v<T>)
            data = reinterpret_cast<intptr_t>(value);
        else if constexpr (std::is_same_v<T, float>)
        {
            uint32_t bits;
            std::memcpy(&bits, &value, sizeof(bits));
            data = static_cast<intptr_t>(bits);
        }
        else
            data = static_cast<intptr_t>(value);
    }

    template <class T> T GetData() const
    {
        if constexpr (std::is_pointer_v<T>)
            return reinterpret_cast<T>(data);
        else if constexpr (std::is_same_v<T, float>)
        {
            const uint32_t bits = static_cast<uint32_t>(data);
            float value;
            std::memcpy(&value, &bits, sizeof(value));
            return value;
        }
        else if constexpr (std::is_same_v<T, bool>)
            return data != 0;
        else
            return static_cast<T>(data);
    }
};

typedef void (*MessageCallback)(Object* receiver, int messageID, MessageData& data);
typedef bool (*CanHandleMessageCallback)(Object* receiver, int messageID, MessageData& data);

// Adapters that turn member functions into message callbacks.
template <class T, void (T::*kMethod)()> void MessageCallbackVoid(Object* receiver, int, MessageData&)
{
    (static_cast<T*>(receiver)->*kMethod)();
}
template <class T, class Parameter, void (T::*kMethod)(Parameter)>
void MessageCallbackWithData(Object* receiver, int, MessageData& data)
{
    (static_cast<T*>(receiver)->*kMethod)(data.GetData<Parameter>());
}

class MessageForwarder
{
public:
    // Grows both vectors to messageID + 1 and stores the callback and its expected parameter.
    void RegisterMessageCallback(int messageID, MessageCallback callback, int expectedParameterClassID);
    void RegisterAllMessagesCallback(MessageCallback callback, CanHandleMessageCallback canHandle);
    // The class's own callback, else the catch-all.
    void HandleMessage(Object* receiver, int messageID, MessageData& data) const;
    // Own callback; else a catch-all for a message that goes to scripts.
    bool HasMessageCallback(const MessageIdentifier& identifier) const;
    // Own callback; else, for a message that goes to scripts, the catch-all's can-handle answer.
    bool WillHandleMessage(Object* receiver, const MessageIdentifier& identifier) const;
    // The expected parameter class ID, 0 (any) beyond the vector.
    int GetExpectedParameter(int messageID) const;
    // Takes every callback the class lacks from the base, and the base's catch-all when it has none.
    void AddBaseMessages(const MessageForwarder& base);

private:
    MessageCallback GetCallback(int messageID) const
    {
        return (messageID >= 0 && static_cast<size_t>(messageID) < m_SupportedMessages.size())
                   ? m_SupportedMessages[messageID]
                   : nullptr;
    }

    std::vector<MessageCallback> m_SupportedMessages;
    std::vector<int> m_SupportedMessagesParameter;
    MessageCallback m_GeneralMessage = nullptr;
    CanHandleMessageCallback m_CanHandleGeneralMessage = nullptr;
};

typedef std::vector<MessageForwarder> MessageForwarders;

class MessageHandler
{
public:
    // Numbers the non-notification messages in sorted order and writes the IDs into the statics.
    void InitializeMessageIdentifiers();
    // Copies the forwarders and builds the class-by-message matrix; a class whose expected
    // parameter differs from the message's logs an error and does not receive that message.
    void Initialize(const MessageForwarders& forwarders);

    bool HasMessageCallback(int classID, int messageID) const
    {
        if (classID < 0 || messageID < 0 || classID >= m_ClassCount || messageID >= m_MessageCount)
            return false;
        return m_SupportedMessages.test(static_cast<size_t>(classID) +
                                        static_cast<size_t>(messageID) * static_cast<size_t>(m_ClassCount));
    }
    // Sets or clears whether the class handles the message (bit classID + messageID x classes); IDs
    // outside the matrix change nothing. Physics turns the colliders' transform handling off while it
    // writes poses itself.
    void SetMessageEnabled(int classID, int messageID, bool enabled)
    {
        if (classID < 0 || messageID < 0 || classID >= m_ClassCount || messageID >= m_MessageCount)
            return;
        m_SupportedMessages.set(static_cast<size_t>(classID) +
                                    static_cast<size_t>(messageID) * static_cast<size_t>(m_ClassCount),
                                enabled);
    }
    void HandleMessage(Object* receiver, int classID, int messageID, MessageData& data) const;
    bool WillHandleMessage(Object* receiver, int classID, int messageID) const;

    int GetMessageCount() const { return m_MessageCount; }
    int GetClassCount() const { return m_ClassCount; }
    // Null / "" / 0 for an unknown ID.
    const MessageIdentifier* MessageIDToMessageIdentifier(int messageID) const;
    const char* MessageIDToName(int messageID) const;
    int MessageIDToParameter(int messageID) const;
    // -1 for an unknown name.
    int MessageNameToID(const std::string& name) const;

private:
    dynamic_bitset m_SupportedMessages;
    MessageForwarders m_Forwarders;
    int m_ClassCount = 0;
    int m_MessageCount = 0;
    std::vector<MessageIdentifier> m_MessageIDToIdentifier;
    std::map<std::string, int> m_MessageNameToIndex;
};
