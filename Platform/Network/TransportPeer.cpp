// Platform/Network/TransportPeer.cpp
// The transport peer (TransportPeer.h), in sections: start and stop | connections | sending and
// receiving | addresses. Its handshake is in TransportHandshake.cpp, its guard on datagrams (unconnected
// pings, half-open links, what the wire may send) in TransportDatagrams.cpp and its calls by name in
// TransportRPC.cpp; the frames and the link record they share are in TransportLink.h.
#include "Platform/Network/TransportLink.h"

#include "Platform/Network/TransportMessageIDs.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <time.h>

namespace
{
const size_t kSealedOverhead = 1 + 8 + crypto_secretbox_MACBYTES;

// ENet refuses a packet above its limit without acknowledging it, which jams that connection until
// its time-out. Packets of one datagram are within ENet's limit and dropped here instead (the link
// goes on); only packets in fragments above the setting meet ENet's refusal, before anything is
// allocated for them.
size_t EnetPacketLimit(const TransportSettings& settings)
{
    return std::max<size_t>(settings.maximumPacketSize + 1 + kSealedOverhead + 1, ENET_HOST_DEFAULT_MTU);
}

// The peer whose socket thread is servicing its host (ENet's intercept callback has no user data).
thread_local TransportPeer* t_ServicingPeer = nullptr;

std::once_flag s_EnetInitialized;

void InitializeEnetOnce()
{
    std::call_once(s_EnetInitialized,
                   []
                   {
                       enet_initialize();
                       if (sodium_init() < 0)
                           std::abort(); // no randomness for keys: nothing secure can be made
                   });
}

uint64_t RandomGUID()
{
    std::random_device device;
    uint64_t value = (uint64_t(device()) << 32) | device();
    return value == UINT64_MAX ? 0 : value;
}
} // namespace

// A message `Send` queued for the socket thread.
struct TransportPeer::OutgoingMessage
{
    uint64_t serial = 0;    // the target link's (any value with broadcast)
    SystemAddress excluded; // with broadcast: every connected peer but this one
    bool broadcast = false;
    PacketReliability reliability = PacketReliability::ReliableOrdered;
    ENetPacket* packet = nullptr; // [kFrameUser][data]; ours until ENet takes it
};

namespace
{
uint8_t EnetChannel(PacketReliability reliability)
{
    switch (reliability)
    {
    case PacketReliability::Reliable:
        return kChannelReliable;
    case PacketReliability::UnreliableSequenced:
        return kChannelUnreliableSequenced;
    case PacketReliability::ReliableOrdered:
        break;
    }
    return kChannelReliableOrdered;
}

ENetPacket* CreateFramePacket(uint8_t frame, const uint8_t* data, size_t size, PacketReliability reliability)
{
    ENetPacket* packet = enet_packet_create(
        nullptr, size + 1,
        reliability == PacketReliability::UnreliableSequenced ? 0 : ENET_PACKET_FLAG_RELIABLE);
    if (!packet)
        return nullptr;
    packet->data[0] = frame;
    if (size > 0)
        std::memcpy(packet->data + 1, data, size);
    return packet;
}
} // namespace

// ---- start and stop -------------------------------------------------------------------------------

TransportPeer::TransportPeer()
{
    InitializeEnetOnce();
}

TransportPeer::~TransportPeer()
{
    Shutdown(0);
}

StartupResult TransportPeer::Startup(unsigned maximumConnections, uint16_t port,
                                     const std::string& bindAddress)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Host)
        return StartupResult::AlreadyStarted;
    if (maximumConnections == 0 || maximumConnections > 4000)
        return StartupResult::InvalidArguments;
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = port;
    if (!bindAddress.empty())
    {
        SystemAddress parsed;
        if (!parsed.FromString(bindAddress, port))
            return StartupResult::InvalidArguments;
        address = ToEnet(parsed);
    }
    // The half-open links' room beside the links' own (ENet numbers at most its maximum peer ID).
    m_LinkSlots = maximumConnections + 2;
    m_Host = enet_host_create(&address,
                              std::min<size_t>(m_LinkSlots + kHalfOpenInAll, ENET_PROTOCOL_MAXIMUM_PEER_ID),
                              kLinkChannels, 0, 0);
    if (!m_Host)
        return StartupResult::SocketFailed;
    enet_socket_get_address(m_Host->socket, &m_Host->address);
    m_Host->intercept = &TransportPeer::InterceptTrampoline;
    m_Proof = std::make_unique<LinkProof>(m_Host);
    m_Host->maximumPacketSize = EnetPacketLimit(m_Settings);
    m_GUID.value = RandomGUID();
    m_HalfOpenSince.assign(m_Host->peerCount, 0);
    m_HalfOpenConnectID.assign(m_Host->peerCount, 0);
    m_LastHeard.assign(m_Host->peerCount, LastHeard());
    m_PendingPings.clear();
    const uint64_t now = GetTime();
    m_Tokens.Start(now);
    m_PingTokens = kPingAnswersPerSecond;
    m_PingTokensTime = now;
    m_UnsolicitedPongs = m_UnansweredPings = m_UnsealedDisconnects = m_DisplacedHalfOpen = DropCount();
    m_UnprovenRequests = m_UnsolicitedTokens = m_UnprovenDatagrams = m_CollidingRequests = DropCount();
    m_LastDropLines = 0; // the first drops are told at once
    SystemAddress internal = FromEnet(m_Host->address);
    if (internal.binaryAddress == 0)
        internal.binaryAddress = 0x7F000001u;
    {
        std::lock_guard<std::mutex> queueLock(m_QueueMutex);
        m_Published.clear();
        m_PublishedActive = true;
        m_PublishedSizeLimit = m_Settings.maximumPacketSize;
        m_PublishedInternalID = internal;
    }
    m_Stop = false;
    m_Thread = std::thread([this] { ThreadMain(); });
    return StartupResult::Started;
}

void TransportPeer::Shutdown(uint32_t blockMilliseconds)
{
    if (m_Thread.joinable())
    {
        m_Stop = true;
        m_Thread.join();
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Host)
        return;
    // The last rounds run on this thread: its datagrams are proven and checked as the socket thread's.
    TransportPeer* const servicing = t_ServicingPeer;
    t_ServicingPeer = this;
    LinkProof::Scope proofScope(*m_Proof);
    FlushOutgoingLocked();
    {
        std::lock_guard<std::mutex> queueLock(m_QueueMutex);
        m_PublishedActive = false;
        m_Published.clear();
        m_PublishedInternalID = SystemAddress::Unassigned();
    }
    while (!m_TokenWaits.empty())
        ForgetTokenWaitLocked(m_TokenWaits.size() - 1);
    std::vector<Connection*> open;
    for (auto& connection : m_Connections)
        if (connection->state != Connection::State::Closing)
            open.push_back(connection.get());
    for (Connection* connection : open)
        CloseLinkLocked(*connection, kIDDisconnectionNotification);
    EndFarewelledLinksLocked();
    uint64_t start = GetTime();
    ENetEvent event;
    while (!m_Connections.empty() && GetTime() - start < blockMilliseconds)
    {
        if (enet_host_service(m_Host, &event, 5) > 0)
        {
            if (event.type == ENET_EVENT_TYPE_DISCONNECT)
                ForgetLocked(event.peer);
            else if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
        EndFarewelledLinksLocked();
    }
    // ENet holds an unsecured link's disconnection back until all it sent is acknowledged: one still
    // waiting when the wait ran out would end at the far side only by its time-out. What is queued goes
    // out, then the disconnection.
    enet_host_flush(m_Host);
    for (auto& connection : m_Connections)
        if (connection->peer->state == ENET_PEER_STATE_DISCONNECT_LATER)
            enet_peer_disconnect(connection->peer, connection->peer->eventData);
    enet_host_flush(m_Host);
    for (auto& connection : m_Connections)
        enet_peer_reset(connection->peer);
    m_Connections.clear();
    t_ServicingPeer = servicing;
    m_Proof.reset();
    enet_host_destroy(m_Host);
    m_Host = nullptr;
    {
        std::lock_guard<std::mutex> queueLock(m_QueueMutex);
        m_Received.clear();
        for (OutgoingMessage& message : m_Outgoing)
            enet_packet_destroy(message.packet);
        m_Outgoing.clear();
    }
    m_GUID = TransportGUID::Unassigned();
}

bool TransportPeer::IsActive() const
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    return m_PublishedActive;
}

bool TransportPeer::InitializeSecurity()
{
    InitializeEnetOnce();
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Host)
        return false;
    m_Secure = true;
    return true;
}

void TransportPeer::DisableSecurity()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Host)
        m_Secure = false;
}

bool TransportPeer::IsSecure() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Secure;
}

void TransportPeer::SetMaximumIncomingConnections(unsigned count)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_MaximumIncoming = count;
}

unsigned TransportPeer::GetMaximumIncomingConnections() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_MaximumIncoming;
}

void TransportPeer::SetIncomingPassword(const std::string& password)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_IncomingPassword = password;
}

bool TransportPeer::HasIncomingPassword() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return !m_IncomingPassword.empty();
}

void TransportPeer::SetSettings(const TransportSettings& settings)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Settings = settings;
    {
        std::lock_guard<std::mutex> queueLock(m_QueueMutex);
        m_PublishedSizeLimit = settings.maximumPacketSize;
    }
    if (!m_Host)
        return;
    m_Host->maximumPacketSize = EnetPacketLimit(settings);
    for (auto& connection : m_Connections)
        enet_peer_timeout(connection->peer, 0, settings.timeoutMilliseconds, settings.timeoutMilliseconds);
}

TransportSettings TransportPeer::GetSettings() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Settings;
}

void TransportPeer::ThreadMain()
{
    t_ServicingPeer = this;
    LinkProof::Scope proofScope(*m_Proof);
    while (!m_Stop)
    {
        std::vector<std::string> dropLines;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            FlushOutgoingLocked();
            ServiceLocked();
            dropLines = TakeDropLinesLocked(GetTime());
        }
        for (const std::string& line : dropLines)
            WarningString(line);
        enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
        enet_socket_wait(m_Host->socket, &condition, 1);
    }
    t_ServicingPeer = nullptr;
}

int TransportPeer::InterceptTrampoline(ENetHost* host, ENetEvent*)
{
    if (!t_ServicingPeer)
        return 0;
    size_t size = host->receivedDataLength;
    const int taken =
        t_ServicingPeer->InterceptLocked(host->receivedData, size, FromEnet(host->receivedAddress));
    host->receivedDataLength = size; // what ENet reads of it: without the proof's counter
    return taken;
}

// ---- connections ----------------------------------------------------------------------------------

void TransportPeer::BoundResendTimesLocked()
{
    // ENet takes the send time a datagram echoes for a round trip. One that echoes times seconds old (a
    // replay of a peer's old datagrams did, before their counters; a sender on the path of an unsecured
    // link, which can prove anything there, still can) grew ENet's resend time past the time-out: one
    // datagram lost then ended the link at the time-out instead of being sent again. Bounded, a lost
    // datagram is sent again twice before the time-out; a path slower than that is resent early.
    const uint32_t bound = std::max<uint32_t>(m_Settings.timeoutMilliseconds / 4, 1);
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        ENetPeer& peer = m_Host->peers[i];
        if (peer.state == ENET_PEER_STATE_DISCONNECTED ||
            peer.roundTripTime + 4 * peer.roundTripTimeVariance <= bound)
            continue;
        peer.roundTripTime = std::min(peer.roundTripTime, bound / 2);
        peer.roundTripTimeVariance = (bound - peer.roundTripTime) / 4;
        for (ENetListIterator at = enet_list_begin(&peer.sentReliableCommands);
             at != enet_list_end(&peer.sentReliableCommands); at = enet_list_next(at))
        {
            ENetOutgoingCommand& command = *reinterpret_cast<ENetOutgoingCommand*>(at);
            command.roundTripTimeout = std::min(command.roundTripTimeout, bound);
        }
    }
}

void TransportPeer::ServiceLocked()
{
    ENetEvent event;
    for (;;)
    {
        const int serviced = enet_host_service(m_Host, &event, 0);
        BoundResendTimesLocked();
        if (serviced <= 0)
            break;
        switch (event.type)
        {
        case ENET_EVENT_TYPE_CONNECT:
        {
            Connection* connection = static_cast<Connection*>(event.peer->data);
            if (!connection)
            {
                auto record = std::make_unique<Connection>();
                record->peer = event.peer;
                record->address = FromEnet(event.peer->address);
                record->incoming = true;
                record->state = Connection::State::AwaitingHello;
                record->serial = m_NextSerial++;
                event.peer->data = record.get();
                enet_peer_timeout(event.peer, 0, m_Settings.timeoutMilliseconds,
                                  m_Settings.timeoutMilliseconds);
                m_Connections.push_back(std::move(record));
            }
            else if (connection->state == Connection::State::Connecting)
            {
                // The server decides whether the link is secured; the password waits for its answer.
                crypto_kx_keypair(connection->publicKey, connection->secretKey);
                uint8_t offer[1 + crypto_kx_PUBLICKEYBYTES] = {kControlSecureOffer};
                std::memcpy(offer + 1, connection->publicKey, crypto_kx_PUBLICKEYBYTES);
                SendFrameLocked(event.peer, kFrameControl, offer, sizeof(offer),
                                PacketReliability::ReliableOrdered);
                connection->state = Connection::State::AwaitingKey;
            }
            break;
        }
        case ENET_EVENT_TYPE_RECEIVE:
            HandleEventReceive(event.peer, event.channelID, event.packet->data, event.packet->dataLength);
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            HandleLinkEndLocked(event.peer, event.data);
            break;
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }
    EndFarewelledLinksLocked();
    const uint64_t now = GetTime();
    ReviewHalfOpenLocked(now, true);
    EndSilentLinksLocked(now);
    ServiceTokenWaitsLocked(now);
    enet_host_flush(m_Host);
}

void TransportPeer::HandleLinkEndLocked(ENetPeer* peer, uint32_t data)
{
    Connection* connection = static_cast<Connection*>(peer->data);
    if (connection)
    {
        using State = Connection::State;
        if (connection->state == State::Connected)
        {
            // A secured link lets no ENet disconnection through before a farewell: this is its time-out.
            const bool notified = !connection->sealed && data == kIDDisconnectionNotification;
            connection->state = State::Closing;
            PublishLocked();
            ReportLocked(notified ? kIDDisconnectionNotification : kIDConnectionLost, *connection);
        }
        else if (!connection->incoming && connection->state != State::Closing)
        {
            uint8_t id = kIDConnectionAttemptFailed;
            if (data == kIDInvalidPassword || data == kIDNoFreeIncomingConnections ||
                data == kIDConnectionBanned)
                id = uint8_t(data);
            ReportLocked(id, *connection);
        }
    }
    ForgetLocked(peer);
}

void TransportPeer::EndSilentLinksLocked(uint64_t now)
{
    // ENet looks at a link's time-out only when it sends its oldest unacknowledged command again, and
    // each time it waits twice as long before the next: a link it would end at the time-out it ended
    // up to twice that late, by how its round trips had gone before the silence. Here a link ends once
    // nothing of its far end has been acknowledged for the time-out, whatever ENet's resend times. The
    // silence is counted on our own clock from the round that saw ENet's acknowledgement time last
    // change, not from ENet's time itself, which a step of the system's clock would move.
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        ENetPeer* peer = &m_Host->peers[i];
        LastHeard& heard = m_LastHeard[i];
        // Only links through ENet's handshake have acknowledgement times (a link before it ends by
        // ENet's own time-out or the half-open links' deadline), and only ours are ended here.
        const bool acknowledging = peer->state == ENET_PEER_STATE_CONNECTED ||
                                   peer->state == ENET_PEER_STATE_DISCONNECT_LATER ||
                                   peer->state == ENET_PEER_STATE_DISCONNECTING;
        if (!acknowledging || !peer->data)
        {
            heard.since = 0;
            continue;
        }
        if (heard.since == 0 || heard.connectID != peer->connectID ||
            heard.lastReceiveTime != peer->lastReceiveTime)
        {
            heard = {peer->connectID, peer->lastReceiveTime, now};
            continue;
        }
        if (now - heard.since < m_Settings.timeoutMilliseconds)
            continue;
        heard.since = 0;
        enet_peer_reset(peer);
        HandleLinkEndLocked(peer, 0);
    }
}

void TransportPeer::EndFarewelledLinksLocked()
{
    // ENet's own disconnection after a farewell would be a second closing handshake, and the two ends'
    // crossed: an ENet peer that is disconnecting takes the other's DISCONNECT as the end without
    // acknowledging it, so that whichever side had not yet sent its own waited for the time-out, its
    // slot held (most of a client's links to a server when it shut down, its sockets closed behind its
    // farewells). The farewell is the end instead, acknowledged once, as ENet acknowledges its own
    // DISCONNECT: a lost acknowledgement leaves the farewell's sender to its time-out, the receiver's
    // slot free.
    std::vector<ENetPeer*> ended;
    for (auto& connection : m_Connections)
    {
        if (!connection->sealed || connection->state != Connection::State::Closing)
            continue;
        ENetPeer* peer = connection->peer;
        const bool acknowledged = peer->state == ENET_PEER_STATE_CONNECTED &&
                                  enet_list_empty(&peer->outgoingCommands) &&
                                  enet_list_empty(&peer->sentReliableCommands);
        if (connection->farewellHeard || acknowledged)
            ended.push_back(peer);
    }
    if (ended.empty())
        return;
    // The acknowledgements of the farewells heard go out before their slots do.
    enet_host_flush(m_Host);
    for (ENetPeer* peer : ended)
    {
        enet_peer_reset(peer);
        ForgetLocked(peer);
    }
}

void TransportPeer::ForgetLocked(ENetPeer* peer)
{
    Connection* connection = static_cast<Connection*>(peer->data);
    peer->data = nullptr;
    m_Proof->Forget(*peer);
    m_HalfOpenSince[size_t(peer - m_Host->peers)] = 0;
    m_Connections.erase(std::remove_if(m_Connections.begin(), m_Connections.end(),
                                       [&](const std::unique_ptr<Connection>& c)
                                       { return c.get() == connection; }),
                        m_Connections.end());
}

void TransportPeer::CloseLinkLocked(Connection& connection, uint8_t reason)
{
    connection.state = Connection::State::Closing;
    if (connection.sealed)
    {
        // The link ends once the farewell is acknowledged (EndFarewelledLinksLocked), or by its time-out.
        const uint8_t farewell[2] = {kControlFarewell, reason};
        SendFrameLocked(connection.peer, kFrameControl, farewell, sizeof(farewell),
                        PacketReliability::ReliableOrdered);
        return;
    }
    ENetPeer* peer = connection.peer;
    enet_peer_disconnect_later(peer, reason);
    if (peer->state == ENET_PEER_STATE_DISCONNECTED)
        ForgetLocked(peer);
}

void TransportPeer::PublishLocked()
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    m_Published.clear();
    for (auto& connection : m_Connections)
        if (connection->state == Connection::State::Connected)
            m_Published.push_back({connection->address, connection->guid, connection->serial});
}

unsigned TransportPeer::CountLinkSlotsLocked(const ENetPeer* except) const
{
    unsigned count = unsigned(m_TokenWaits.size());
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        const ENetPeer& peer = m_Host->peers[i];
        if (&peer != except && peer.state != ENET_PEER_STATE_DISCONNECTED && !IsHalfOpenLocked(peer))
            ++count;
    }
    return count;
}

unsigned TransportPeer::CountIncomingLocked(const SystemAddress& except) const
{
    unsigned count = 0;
    for (auto& connection : m_Connections)
        if (connection->incoming && connection->address != except &&
            (connection->state == Connection::State::AwaitingReady ||
             connection->state == Connection::State::Connected))
            ++count;
    return count;
}

ConnectResult TransportPeer::Connect(const std::string& host, uint16_t port, const std::string& password)
{
    SystemAddress target;
    if (port == 0 || !target.FromString(host, port) || target.binaryAddress == 0 ||
        target.binaryAddress == 0xFFFFFFFFu)
        return ConnectResult::InvalidParameter;
    target.port = port;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Host)
        return ConnectResult::NotStarted;
    for (auto& connection : m_Connections)
        if (connection->address == target && connection->state != Connection::State::Closing)
            return ConnectResult::AlreadyConnected;
    for (const TokenWait& wait : m_TokenWaits)
        if (wait.target == target)
            return ConnectResult::AlreadyConnected;
    if (CountLinkSlotsLocked(nullptr) >= m_LinkSlots)
        return ConnectResult::NoFreeConnection;
    // The link itself waits for the token (ConnectionToken.h), asked for at once.
    TokenWait wait;
    wait.target = target;
    wait.password = password;
    randombytes_buf(&wait.nonce, sizeof(wait.nonce));
    wait.started = GetTime();
    m_TokenWaits.push_back(std::move(wait));
    AskForTokenLocked(m_TokenWaits.back(), m_TokenWaits.back().started);
    return ConnectResult::Started;
}

bool TransportPeer::StartLinkLocked(const SystemAddress& target, std::string& password, uint32_t token)
{
    ENetPeer* peer = m_Proof->Connect(ToEnet(target), kLinkChannels, token);
    if (!peer)
        return false;
    auto record = std::make_unique<Connection>();
    record->peer = peer;
    record->address = target;
    record->password.swap(password);
    record->serial = m_NextSerial++;
    peer->data = record.get();
    enet_peer_timeout(peer, 0, m_Settings.timeoutMilliseconds, m_Settings.timeoutMilliseconds);
    m_Connections.push_back(std::move(record));
    return true;
}

void TransportPeer::CloseConnection(const SystemAddress& target, bool sendNotification)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Host)
        return;
    // What was sent before goes out first.
    FlushOutgoingLocked();
    for (size_t i = 0; i < m_TokenWaits.size(); ++i)
        if (m_TokenWaits[i].target == target)
        {
            ForgetTokenWaitLocked(i);
            return;
        }
    for (auto& record : m_Connections)
    {
        if (record->address != target || record->state == Connection::State::Closing)
            continue;
        const bool wasConnected = record->state == Connection::State::Connected;
        const TransportGUID guid = record->guid;
        if (sendNotification)
            CloseLinkLocked(*record, kIDDisconnectionNotification);
        else
        {
            ENetPeer* peer = record->peer;
            enet_peer_reset(peer);
            ForgetLocked(peer);
        }
        // The layer above hears of every end of a connection it was told of, this one too.
        if (wasConnected)
        {
            PublishLocked();
            ReportLocked(kIDDisconnectionNotification, target, guid);
        }
        return;
    }
}

// ---- sending and receiving ------------------------------------------------------------------------

bool TransportPeer::SendFrameLocked(ENetPeer* peer, uint8_t frame, const uint8_t* data, size_t size,
                                    PacketReliability reliability)
{
    Connection* connection = static_cast<Connection*>(peer->data);
    std::vector<uint8_t> sealedFrame;
    if (connection && connection->sealed)
    {
        // [kFrameSealed][u64 nonce][secretbox of frame + data]; the nonce is the counter, zero-padded.
        std::vector<uint8_t> inner(size + 1);
        inner[0] = frame;
        if (size > 0)
            std::memcpy(inner.data() + 1, data, size);
        sealedFrame.resize(8 + inner.size() + crypto_secretbox_MACBYTES);
        const uint64_t counter = connection->sendNonce++;
        WriteBigEndian64(sealedFrame.data(), counter);
        uint8_t nonce[crypto_secretbox_NONCEBYTES] = {};
        std::memcpy(nonce, sealedFrame.data(), 8);
        crypto_secretbox_easy(sealedFrame.data() + 8, inner.data(), inner.size(), nonce, connection->sendKey);
        sodium_memzero(inner.data(), inner.size());
        if (frame == kFrameUser && m_TamperNextSealed.exchange(false))
            sealedFrame.back() ^= 0x01;
        frame = kFrameSealed;
        data = sealedFrame.data();
        size = sealedFrame.size();
        if (m_ReplayNextSealed.exchange(false))
            SendRawFrameLocked(peer, frame, data, size, reliability);
    }
    return SendRawFrameLocked(peer, frame, data, size, reliability);
}

bool TransportPeer::SendRawFrameLocked(ENetPeer* peer, uint8_t frame, const uint8_t* data, size_t size,
                                       PacketReliability reliability)
{
    ENetPacket* packet = CreateFramePacket(frame, data, size, reliability);
    if (!packet)
        return false;
    if (enet_peer_send(peer, EnetChannel(reliability), packet) != 0)
    {
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

TransportPeer::Connection* TransportPeer::FindConnectedLocked(const SystemAddress& address) const
{
    for (auto& connection : m_Connections)
        if (connection->address == address && connection->state == Connection::State::Connected)
            return connection.get();
    return nullptr;
}

bool TransportPeer::Send(const uint8_t* data, size_t size, PacketPriority, PacketReliability reliability,
                         uint8_t orderingChannel, const SystemAddress& target, bool broadcast)
{
    if (size == 0 || orderingChannel != 0)
        return false;
    // Made before the lock, which is then held only to check the target and queue.
    OutgoingMessage message;
    message.packet = CreateFramePacket(kFrameUser, data, size, reliability);
    if (!message.packet)
        return false;
    message.broadcast = broadcast;
    message.excluded = target;
    message.reliability = reliability;
    bool reached = false;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        if (m_PublishedActive && size <= m_PublishedSizeLimit)
            for (const PublishedLink& link : m_Published)
                if (broadcast ? link.address != target : link.address == target)
                {
                    reached = true;
                    message.serial = link.serial;
                    break;
                }
        if (reached)
            m_Outgoing.push_back(message);
    }
    if (!reached)
        enet_packet_destroy(message.packet);
    return reached;
}

bool TransportPeer::Send(const BitStream& stream, PacketPriority priority, PacketReliability reliability,
                         uint8_t orderingChannel, const SystemAddress& target, bool broadcast)
{
    return Send(stream.GetData(), stream.GetNumberOfBytesUsed(), priority, reliability, orderingChannel,
                target, broadcast);
}

void TransportPeer::FlushOutgoingLocked()
{
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        if (m_Outgoing.empty())
            return;
        m_Sending.swap(m_Outgoing);
    }
    // A link that ended, or another one at the same address since, gets nothing of what was queued.
    for (const OutgoingMessage& message : m_Sending)
    {
        for (auto& connection : m_Connections)
        {
            if (message.broadcast ? connection->address == message.excluded
                                  : connection->serial != message.serial)
                continue;
            if (connection->state == Connection::State::Connected)
                SendUserPacketLocked(*connection, message);
            if (!message.broadcast)
                break;
        }
        if (message.packet->referenceCount == 0)
            enet_packet_destroy(message.packet);
    }
    m_Sending.clear();
}

void TransportPeer::SendUserPacketLocked(Connection& connection, const OutgoingMessage& message)
{
    if (connection.sealed)
    {
        const ENetPacket* plain = message.packet;
        SendFrameLocked(connection.peer, kFrameUser, plain->data + 1, plain->dataLength - 1,
                        message.reliability);
        return;
    }
    // One packet serves every link of a broadcast; ENet counts who holds it.
    enet_peer_send(connection.peer, EnetChannel(message.reliability), message.packet);
}

void TransportPeer::HandleEventReceive(ENetPeer* peer, uint8_t channel, const uint8_t* data, size_t size)
{
    Connection* connection = static_cast<Connection*>(peer->data);
    if (!connection || size < 1)
        return;
    // A secured link takes sealed frames only, and an unsecured one none.
    if (connection->sealed != (data[0] == kFrameSealed))
        return;
    if (data[0] == kFrameSealed)
    {
        if (size < kSealedOverhead + 1)
        {
            ReportLocked(kIDModifiedPacket, *connection);
            return;
        }
        const uint64_t counter = ReadBigEndian64(data + 1);
        uint8_t nonce[crypto_secretbox_NONCEBYTES] = {};
        std::memcpy(nonce, data + 1, 8);
        std::vector<uint8_t> inner(size - kSealedOverhead);
        if (crypto_secretbox_open_easy(inner.data(), data + 9, size - 9, nonce, connection->receiveKey) != 0)
        {
            // Dropped, and said: the link goes on.
            ReportLocked(kIDModifiedPacket, *connection);
            return;
        }
        // Replays, checked once the frame is known to be the sender's. On a reliable channel ENet took
        // the frame in place of the one it numbered so, which it then threw away as a repeat: said, as a
        // frame that does not open is (the proof's counter keeps a sender on the path from this; only
        // one that holds the link's keys could). An unreliable one may be lost anyway.
        if (channel >= kLinkChannels || counter < connection->nextNonceOn[channel] || counter == UINT64_MAX)
        {
            if (channel != kChannelUnreliableSequenced)
                ReportLocked(kIDModifiedPacket, *connection);
            return;
        }
        connection->nextNonceOn[channel] = counter + 1;
        if (!inner.empty() && inner[0] != kFrameSealed)
            HandleOpenFrameLocked(*connection, inner.data(), inner.size());
        sodium_memzero(inner.data(), inner.size());
        return;
    }
    HandleOpenFrameLocked(*connection, data, size);
}

void TransportPeer::HandleOpenFrameLocked(Connection& connectionRecord, const uint8_t* data, size_t size)
{
    Connection* connection = &connectionRecord;
    if (data[0] == kFrameControl)
    {
        BitStream stream(data + 1, size - 1);
        HandleControl(*connection, stream);
        return;
    }
    // User data only once the handshake has run, and within the size setting.
    if (data[0] != kFrameUser || size < 2 || size - 1 > m_Settings.maximumPacketSize ||
        connection->state != Connection::State::Connected)
        return;
    TransportPacket packet;
    packet.systemAddress = connection->address;
    packet.guid = connection->guid;
    packet.data.assign(data + 1, data + size);
    if (packet.data.size() >= 9 && packet.data[0] == kIDTimestamp)
        WriteBigEndian64(&packet.data[1],
                         ReadBigEndian64(&packet.data[1]) + uint64_t(connection->clockOffset));
    PushReceived(std::move(packet));
}

void TransportPeer::ReportLocked(uint8_t id, const Connection& connection)
{
    ReportLocked(id, connection.address, connection.guid);
}

void TransportPeer::ReportLocked(uint8_t id, const SystemAddress& address, const TransportGUID& guid)
{
    TransportPacket packet;
    packet.systemAddress = address;
    packet.guid = guid;
    packet.data.push_back(id);
    packet.isReport = true;
    PushReceived(std::move(packet));
}

void TransportPeer::PushReceived(TransportPacket&& packet)
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    m_Received.push_back(std::move(packet));
}

bool TransportPeer::Receive(TransportPacket& out)
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    if (m_Received.empty())
        return false;
    out = std::move(m_Received.front());
    m_Received.pop_front();
    return true;
}

// ---- addresses ------------------------------------------------------------------------------------

TransportGUID TransportPeer::GetGUID() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_GUID;
}

TransportGUID TransportPeer::GetGUIDFromSystemAddress(const SystemAddress& address) const
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    for (const PublishedLink& link : m_Published)
        if (link.address == address)
            return link.guid;
    return TransportGUID::Unassigned();
}

SystemAddress TransportPeer::GetInternalID() const
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    return m_PublishedInternalID;
}

SystemAddress TransportPeer::GetExternalID(const SystemAddress& target) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto& connection : m_Connections)
        if (connection->state == Connection::State::Connected &&
            (target.IsUnassigned() || connection->address == target))
            return connection->seenByRemote;
    return SystemAddress::Unassigned();
}

std::vector<SystemAddress> TransportPeer::GetConnectionList() const
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    std::vector<SystemAddress> list;
    for (const PublishedLink& link : m_Published)
        list.push_back(link.address);
    return list;
}

bool TransportPeer::IsConnected(const SystemAddress& address) const
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    for (const PublishedLink& link : m_Published)
        if (link.address == address)
            return true;
    return false;
}

int TransportPeer::GetLastPing(const SystemAddress& address) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Connection* connection = FindConnectedLocked(address);
    return connection ? int(connection->peer->lastRoundTripTime) : -1;
}

uint64_t TransportPeer::GetTime()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000;
}
