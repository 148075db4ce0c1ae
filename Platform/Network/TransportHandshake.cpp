// Platform/Network/TransportHandshake.cpp
// The transport peer's handshake on each link (TransportPeer.h): the key exchange that seals a secured
// link (offer, key or "plain"), the client's hello with its GUID, clock and password, the server's
// accept with the address it saw, the client's ready with the clock offset, and the sealed farewell
// that ends a secured link. Anything out of order is dropped: the handshake runs once.
#include "Platform/Network/TransportLink.h"

#include "Platform/Network/TransportMessageIDs.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
const uint8_t kHandshakeVersion = 1;

// Compares without stopping at the first difference, so the time taken does not tell how much of
// a guess was right.
bool SamePasswordConstantTime(const std::string& expected, const std::string& given)
{
    size_t length = std::max(expected.size(), given.size());
    volatile uint8_t difference = expected.size() != given.size() ? 1 : 0;
    for (size_t i = 0; i < length; ++i)
    {
        uint8_t a = i < expected.size() ? uint8_t(expected[i]) : 0;
        uint8_t b = i < given.size() ? uint8_t(given[i]) : 0;
        difference = difference | uint8_t(a ^ b);
    }
    return difference == 0;
}
} // namespace

void TransportPeer::SendHelloLocked(Connection& connection)
{
    BitStream hello;
    hello.WriteUInt8(kControlHello);
    hello.WriteUInt8(kHandshakeVersion);
    hello.WriteUInt64(m_GUID.value);
    connection.helloTime = GetTime();
    hello.WriteUInt64(connection.helloTime);
    hello.WriteString(connection.password);
    connection.password.assign(connection.password.size(), '\0');
    connection.password.clear();
    SendFrameLocked(connection.peer, kFrameControl, hello.GetData(), hello.GetNumberOfBytesUsed(),
                    PacketReliability::ReliableOrdered);
    connection.state = Connection::State::AwaitingAccept;
}

void TransportPeer::EndOlderLinksFromLocked(const Connection& newer)
{
    // One endpoint of the remote holds one link to us, and everything above goes by address: a new
    // link from an address and port that has an older one means the remote started again there, while
    // the old link's end was still on the way or lost. The old one ends first, so that the layer above
    // hears of its end before the new link (and does not take the new one for a repeat of it).
    std::vector<ENetPeer*> older;
    for (auto& connection : m_Connections)
        if (connection.get() != &newer && connection->incoming && connection->address == newer.address &&
            connection->state != Connection::State::Closing)
            older.push_back(connection->peer);
    for (ENetPeer* peer : older)
    {
        Connection& connection = *static_cast<Connection*>(peer->data);
        if (connection.state == Connection::State::Connected)
        {
            connection.state = Connection::State::Closing;
            PublishLocked();
            ReportLocked(kIDConnectionLost, connection);
        }
        // Silently: the remote's old peer is gone or closing, and a notice could reach its new one.
        enet_peer_reset(peer);
        ForgetLocked(peer);
    }
}

void TransportPeer::HandleControl(Connection& connection, BitStream& stream)
{
    using State = Connection::State;
    uint8_t kind = stream.ReadUInt8();
    if (kind == kControlSecureOffer && connection.state == State::AwaitingHello && !connection.sealed)
    {
        uint8_t clientKey[crypto_kx_PUBLICKEYBYTES];
        stream.ReadBytes(clientKey, sizeof(clientKey));
        if (!m_Secure && !stream.Failed())
        {
            const uint8_t plain = kControlPlain;
            SendFrameLocked(connection.peer, kFrameControl, &plain, 1, PacketReliability::ReliableOrdered);
            return;
        }
        crypto_kx_keypair(connection.publicKey, connection.secretKey);
        if (stream.Failed() ||
            crypto_kx_server_session_keys(connection.receiveKey, connection.sendKey, connection.publicKey,
                                          connection.secretKey, clientKey) != 0)
        {
            CloseLinkLocked(connection, kIDConnectionAttemptFailed);
            return;
        }
        // The answer goes under the link's first key: the client proves it holds the session keys by
        // its first datagram under them, and this side's datagrams follow.
        m_Proof->UseSessionKeys(*connection.peer, connection.receiveKey, connection.sendKey, false);
        uint8_t answer[1 + crypto_kx_PUBLICKEYBYTES] = {kControlSecureKey};
        std::memcpy(answer + 1, connection.publicKey, crypto_kx_PUBLICKEYBYTES);
        SendFrameLocked(connection.peer, kFrameControl, answer, sizeof(answer),
                        PacketReliability::ReliableOrdered);
        connection.sealed = true;
        return;
    }
    if (kind == kControlSecureKey && connection.state == State::AwaitingKey)
    {
        uint8_t serverKey[crypto_kx_PUBLICKEYBYTES];
        stream.ReadBytes(serverKey, sizeof(serverKey));
        if (stream.Failed() ||
            crypto_kx_client_session_keys(connection.receiveKey, connection.sendKey, connection.publicKey,
                                          connection.secretKey, serverKey) != 0)
        {
            ReportLocked(kIDConnectionAttemptFailed, connection);
            CloseLinkLocked(connection, kIDConnectionAttemptFailed);
            return;
        }
        // The server made these keys before it answered: what follows is proven under them.
        m_Proof->UseSessionKeys(*connection.peer, connection.receiveKey, connection.sendKey, true);
        connection.sealed = true;
        SendHelloLocked(connection);
        return;
    }
    if (kind == kControlPlain && connection.state == State::AwaitingKey)
    {
        SendHelloLocked(connection);
        return;
    }
    // A secured server takes a hello only sealed.
    if (kind == kControlHello && connection.state == State::AwaitingHello && m_Secure && !connection.sealed)
    {
        CloseLinkLocked(connection, kIDConnectionAttemptFailed);
        return;
    }
    if (kind == kControlHello && connection.state == State::AwaitingHello)
    {
        uint8_t version = stream.ReadUInt8();
        TransportGUID guid;
        guid.value = stream.ReadUInt64();
        uint64_t clientTime = stream.ReadUInt64();
        std::string password = stream.ReadString();
        bool passwordMatches = SamePasswordConstantTime(m_IncomingPassword, password);
        password.assign(password.size(), '\0');
        if (stream.Failed() || version != kHandshakeVersion)
        {
            CloseLinkLocked(connection, kIDConnectionAttemptFailed);
            return;
        }
        if (!passwordMatches || CountIncomingLocked(connection.address) >= m_MaximumIncoming ||
            CountLinkSlotsLocked(connection.peer) >= m_LinkSlots)
        {
            CloseLinkLocked(connection, passwordMatches ? kIDNoFreeIncomingConnections : kIDInvalidPassword);
            return;
        }
        connection.guid = guid;
        connection.state = State::AwaitingReady;
        BitStream accept;
        accept.WriteUInt8(kControlAccept);
        accept.WriteUInt64(m_GUID.value);
        accept.WriteUInt32(connection.address.binaryAddress);
        accept.WriteUInt16(connection.address.port);
        accept.WriteUInt64(clientTime);
        accept.WriteUInt64(GetTime());
        SendFrameLocked(connection.peer, kFrameControl, accept.GetData(), accept.GetNumberOfBytesUsed(),
                        PacketReliability::ReliableOrdered);
    }
    else if (kind == kControlAccept && connection.state == State::AwaitingAccept)
    {
        TransportGUID guid;
        guid.value = stream.ReadUInt64();
        SystemAddress seen;
        seen.binaryAddress = stream.ReadUInt32();
        seen.port = stream.ReadUInt16();
        uint64_t echoed = stream.ReadUInt64();
        uint64_t serverTime = stream.ReadUInt64();
        if (stream.Failed() || echoed != connection.helloTime)
        {
            ReportLocked(kIDConnectionAttemptFailed, connection);
            CloseLinkLocked(connection, kIDConnectionAttemptFailed);
            return;
        }
        uint64_t now = GetTime();
        connection.clockOffset =
            int64_t(connection.helloTime + (now - connection.helloTime) / 2 - serverTime);
        connection.guid = guid;
        connection.seenByRemote = seen;
        connection.state = State::Connected;
        PublishLocked();
        BitStream ready;
        ready.WriteUInt8(kControlReady);
        ready.WriteUInt64(uint64_t(connection.clockOffset));
        ready.WriteUInt32(connection.address.binaryAddress);
        ready.WriteUInt16(connection.address.port);
        SendFrameLocked(connection.peer, kFrameControl, ready.GetData(), ready.GetNumberOfBytesUsed(),
                        PacketReliability::ReliableOrdered);
        ReportLocked(kIDConnectionRequestAccepted, connection);
    }
    else if (kind == kControlReady && connection.state == State::AwaitingReady)
    {
        int64_t offset = int64_t(stream.ReadUInt64());
        SystemAddress seen;
        seen.binaryAddress = stream.ReadUInt32();
        seen.port = stream.ReadUInt16();
        if (stream.Failed())
        {
            CloseLinkLocked(connection, kIDConnectionAttemptFailed);
            return;
        }
        // Negated as the offset is applied, modulo 2^64: any value a remote sends stays defined.
        connection.clockOffset = int64_t(0 - uint64_t(offset));
        connection.seenByRemote = seen;
        EndOlderLinksFromLocked(connection);
        connection.state = State::Connected;
        PublishLocked();
        ReportLocked(kIDNewIncomingConnection, connection);
    }
    else if (kind == kControlFarewell && connection.sealed && !connection.farewellHeard)
    {
        // Sealed, so it is the other side's own: the link ends (also when this side was closing it too),
        // and its slot goes at the end of the round (EndFarewelledLinksLocked).
        const uint8_t reason = stream.ReadUInt8();
        if (connection.state == State::Connected)
        {
            connection.state = State::Closing;
            PublishLocked();
            ReportLocked(kIDDisconnectionNotification, connection);
        }
        else if (!connection.incoming && connection.state != State::Closing)
            ReportLocked(reason == kIDInvalidPassword || reason == kIDNoFreeIncomingConnections ||
                                 reason == kIDConnectionBanned
                             ? reason
                             : uint8_t(kIDConnectionAttemptFailed),
                         connection);
        connection.state = State::Closing;
        connection.farewellHeard = true;
    }
    // Anything else (out of order, repeated, unknown) is dropped: the handshake runs once.
}
