// ENet's own framing of one received datagram, read the way ENet walks it before handling it: the
// header (peer ID, session, flags), the 4 bytes of the link's proof (LinkProof.h: every host that speaks
// to the transport carries one in the field ENet keeps for a checksum), then command after command, each
// with its payload, stopping where ENet stops reading. The transport looks at a datagram this way before
// ENet handles it (to turn away disconnections that a secured link cannot trust, and to bound half-open
// connections); nothing here changes a datagram or allocates.
#pragma once
#include <cstddef>
#include <cstdint>

class EnetDatagramReader
{
public:
    // The peer ID of a connection request (no peer of the receiving host yet).
    static constexpr uint16_t kNoPeer = 0xFFF;

    EnetDatagramReader(const uint8_t* data, size_t size);

    // False for a datagram too short for ENet's header and the proof, or a compressed one (ENet drops it
    // unread: no host of the transport sets a compressor); it then has no command.
    bool HasHeader() const { return m_HasHeader; }
    uint16_t GetPeerID() const { return m_PeerID; }
    uint8_t GetSessionID() const { return m_SessionID; }
    // Where the proof's 4 bytes start (valid with a header).
    size_t GetProofOffset() const { return m_ProofOffset; }

    // Steps to the next command: false at the end of the datagram or where ENet would stop (an unknown
    // command, or one that does not fit in what is left).
    bool Next();
    // The command's type (an `ENET_PROTOCOL_COMMAND_*` value without its flags), where it starts in
    // the datagram and how many bytes it takes with its payload.
    uint8_t GetCommand() const { return m_Command; }
    size_t GetCommandOffset() const { return m_CommandOffset; }
    size_t GetCommandSize() const { return m_CommandSize; }
    // A connection request's identifier as sent (ENet tells repeated requests apart by it).
    uint32_t GetConnectID() const;
    // A connection request's 32-bit data field, in host byte order (the transport's token rides there).
    uint32_t GetConnectData() const;

private:
    const uint8_t* m_Data;
    size_t m_Size;
    bool m_HasHeader = false;
    uint16_t m_PeerID = 0;
    uint8_t m_SessionID = 0;
    size_t m_ProofOffset = 0;
    size_t m_Next = 0;
    uint8_t m_Command = 0;
    size_t m_CommandOffset = 0;
    size_t m_CommandSize = 0;
};
