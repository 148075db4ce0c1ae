/*
 * Walks the commands of one datagram in place. The constructor decodes the header and sets a
 * cursor on the first command; each successful `Next` checks the command at the cursor, records
 * its type, offset and size, and moves the cursor past its payload. The command getters therefore
 * describe the last command `Next` accepted. The data is borrowed, so it must outlive the reader.
 */
#include "Platform/Network/EnetDatagram.h"

#include <cstddef>
#include <cstring>
#include <enet/protocol.h>

namespace
{
uint16_t ReadBigEndian16(const uint8_t* in)
{
    return uint16_t(in[0] << 8 | in[1]);
}

// Each command's fixed part, as ENet sizes it (0: not a command).
const size_t kCommandSizes[ENET_PROTOCOL_COMMAND_COUNT] = {
    0,
    sizeof(ENetProtocolAcknowledge),
    sizeof(ENetProtocolConnect),
    sizeof(ENetProtocolVerifyConnect),
    sizeof(ENetProtocolDisconnect),
    sizeof(ENetProtocolPing),
    sizeof(ENetProtocolSendReliable),
    sizeof(ENetProtocolSendUnreliable),
    sizeof(ENetProtocolSendFragment),
    sizeof(ENetProtocolSendUnsequenced),
    sizeof(ENetProtocolBandwidthLimit),
    sizeof(ENetProtocolThrottleConfigure),
    sizeof(ENetProtocolSendFragment),
};

// Where a command that carries data holds its payload's length (0: it carries none).
size_t PayloadLengthOffset(uint8_t command)
{
    // An offset of 0 can stand for "no payload" because the length field sits behind the command
    // header in each of these structures.
    switch (command)
    {
    case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
        return offsetof(ENetProtocolSendReliable, dataLength);
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
        return offsetof(ENetProtocolSendUnreliable, dataLength);
    case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
        return offsetof(ENetProtocolSendUnsequenced, dataLength);
    case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
        return offsetof(ENetProtocolSendFragment, dataLength);
    default:
        return 0;
    }
}
} // namespace

EnetDatagramReader::EnetDatagramReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size)
{
    // Just the 2-byte peer field is needed at this point; the full length is tested at the end,
    // once the flags tell how long the header is.
    if (size < offsetof(ENetProtocolHeader, sentTime))
        return;
    const uint16_t header = ReadBigEndian16(data);
    if (header & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED)
        return;
    // Flags, session and peer ID share 16 bits: 0x9005 is the sent-time flag, session 1 and peer
    // 5.
    m_PeerID = header & ~uint16_t(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    m_SessionID = uint8_t((header & ENET_PROTOCOL_HEADER_SESSION_MASK) >> ENET_PROTOCOL_HEADER_SESSION_SHIFT);
    // The sent time is optional, so the proof starts at byte 4 with it and at byte 2 without it.
    m_ProofOffset = (header & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader)
                                                                   : offsetof(ENetProtocolHeader, sentTime);
    m_Next = m_ProofOffset + sizeof(enet_uint32);
    m_HasHeader = m_Next <= size;
}

bool EnetDatagramReader::Next()
{
    // The cursor may already lie past the end after an overlong payload; this test then ends the
    // walk.
    if (!m_HasHeader || m_Next + sizeof(ENetProtocolCommandHeader) > m_Size)
        return false;
    const uint8_t command = m_Data[m_Next] & ENET_PROTOCOL_COMMAND_MASK;
    // The fixed part must fit before the payload length inside it is read below.
    if (command >= ENET_PROTOCOL_COMMAND_COUNT || kCommandSizes[command] == 0 ||
        m_Next + kCommandSizes[command] > m_Size)
    {
        m_HasHeader = false; // ENet reads no further
        return false;
    }
    size_t size = kCommandSizes[command];
    // The length is taken as sent, so the recorded command size can exceed the bytes left in the
    // datagram.
    if (const size_t lengthOffset = PayloadLengthOffset(command))
        size += ReadBigEndian16(m_Data + m_Next + lengthOffset);
    m_Command = command;
    m_CommandOffset = m_Next;
    m_CommandSize = size;
    // A payload past the end is where ENet stops too, after this command.
    m_Next += size;
    return true;
}

uint32_t EnetDatagramReader::GetConnectID() const
{
    // Copied without a byte swap, unlike the data field below. The answer is 0 when the current
    // command is not a connection request, or before the first `Next`.
    uint32_t id = 0;
    if (m_Command == ENET_PROTOCOL_COMMAND_CONNECT)
        std::memcpy(&id, m_Data + m_CommandOffset + offsetof(ENetProtocolConnect, connectID), sizeof(id));
    return id;
}

uint32_t EnetDatagramReader::GetConnectData() const
{
    if (m_Command != ENET_PROTOCOL_COMMAND_CONNECT)
        return 0;
    const uint8_t* at = m_Data + m_CommandOffset + offsetof(ENetProtocolConnect, data);
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
}
