#include "Platform/Network/TransportPeer.h"

#include "Platform/Network/EnetDatagram.h"
#include "Platform/Network/TransportMessageIDs.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <enet/enet.h>
#include <random>
#include <sodium.h>
#include <time.h>

// Index: frames and handshake | start and stop | connections | half-open links | sending and receiving |
// calls by name | unconnected pings and what the wire may send | addresses

namespace
{
// Every ENet packet starts with a frame byte, so that what a remote peer sends can never pass for the
// transport's own handshake.
enum FrameKind : uint8_t
{
    kFrameControl = 0,
    kFrameUser = 1,
    // [u64 nonce counter][secretbox of the inner frame]: every frame of a secured link after the keys.
    kFrameSealed = 2,
};

enum ControlKind : uint8_t
{
    kControlHello = 1, // [u8 version][u64 guid][u64 client time][string password]
    kControlAccept =
        2, // [u64 guid][u32 address][u16 port] as seen by the server, [u64 echoed time][u64 server time]
    kControlReady = 3, // [u64 clock offset client minus server][u32 address][u16 port] as seen by the client
    // Before the hello the client offers a key-exchange public key; a secured server answers with its
    // own, and from there on both directions are sealed, the hello and its password first; an
    // unsecured one answers "plain".
    kControlSecureOffer = 4, // [32 bytes client public key]
    kControlSecureKey = 5,   // [32 bytes server public key]
    kControlPlain = 6,
    // [u8 reason]: a secured link's end, sealed like everything on it (an ENet DISCONNECT is not; a
    // secured link honours one only after this).
    kControlFarewell = 7,
};

const size_t kSealedOverhead = 1 + 8 + crypto_secretbox_MACBYTES;
// Frames older than this many behind the newest one received are dropped as replays.
const uint64_t kReplayWindow = 64;

const uint8_t kHandshakeVersion = 1;

// ENet channels, one per delivery kind.
const uint8_t kChannelReliableOrdered = 0;
const uint8_t kChannelReliable = 1;
const uint8_t kChannelUnreliableSequenced = 2;
const size_t kChannelCount = 3;

// Unconnected ping and pong datagrams, outside every ENet connection.
const uint8_t kPingMagic[8] = {'Q', 'U', 'E', 'L', 'T', 'P', 'I', 1};
const uint8_t kPongMagic[8] = {'Q', 'U', 'E', 'L', 'T', 'P', 'O', 1};
const size_t kPingSize = 16; // magic, u64 sender's time
const size_t kPongSize = 24; // magic, u64 echoed time, u64 answerer's GUID
// Pings of ours still waiting for their answer (the oldest is forgotten beyond this).
const size_t kMaximumPendingPings = 256;
// Counts of what the wire sent and was dropped go to the log at most this often.
const uint64_t kDropLinesInterval = 1000;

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

SystemAddress FromEnet(const ENetAddress& address)
{
    return SystemAddress(ntohl(address.host), address.port);
}

ENetAddress ToEnet(const SystemAddress& address)
{
    ENetAddress out;
    out.host = htonl(address.binaryAddress);
    out.port = address.port;
    return out;
}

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

uint64_t RandomGUID()
{
    std::random_device device;
    uint64_t value = (uint64_t(device()) << 32) | device();
    return value == UINT64_MAX ? 0 : value;
}

void WriteBigEndian64(uint8_t* out, uint64_t value)
{
    for (int i = 7; i >= 0; --i, value >>= 8)
        out[i] = uint8_t(value);
}

uint64_t ReadBigEndian64(const uint8_t* in)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | in[i];
    return value;
}

// Names in error texts come from the network: only printable characters are kept.
std::string Printable(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c < 0x20 || c > 0x7E)
            c = '?';
    return out;
}
} // namespace

struct TransportPeer::Connection
{
    enum class State
    {
        Connecting,     // outgoing, ENet link not up yet
        AwaitingKey,    // outgoing, key offer sent
        AwaitingAccept, // outgoing, hello sent
        AwaitingHello,  // incoming
        AwaitingReady,  // incoming, accepted
        Connected,
        Closing, // closing, by this side or after a farewell: nothing more is reported
    };

    ENetPeer* peer = nullptr;
    SystemAddress address;
    bool incoming = false;
    State state = State::Connecting;
    TransportGUID guid;
    int64_t clockOffset = 0; // this peer's clock minus the remote one, milliseconds
    SystemAddress seenByRemote;
    std::string password; // outgoing attempts only, until the hello is sent
    uint64_t helloTime = 0;
    uint64_t serial = 0; // tells a queued message's link from a later one at the same address

    // Security: the key exchange's own pair, then the session keys; `sealed` once both are known.
    bool sealed = false;
    uint8_t publicKey[crypto_kx_PUBLICKEYBYTES] = {};
    uint8_t secretKey[crypto_kx_SECRETKEYBYTES] = {};
    uint8_t receiveKey[crypto_kx_SESSIONKEYBYTES] = {};
    uint8_t sendKey[crypto_kx_SESSIONKEYBYTES] = {};
    uint64_t sendNonce = 0;
    bool receivedAny = false;
    uint64_t highestNonce = 0;
    uint64_t replayMask = 0; // bit i: nonce highestNonce - i was received

    ~Connection()
    {
        sodium_memzero(secretKey, sizeof(secretKey));
        sodium_memzero(receiveKey, sizeof(receiveKey));
        sodium_memzero(sendKey, sizeof(sendKey));
    }
};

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
    // Two spare slots, so that a full server can still take an attempt far enough to refuse it.
    m_Host = enet_host_create(&address, maximumConnections + 2, kChannelCount, 0, 0);
    if (!m_Host)
        return StartupResult::SocketFailed;
    enet_socket_get_address(m_Host->socket, &m_Host->address);
    m_Host->intercept = &TransportPeer::InterceptTrampoline;
    m_Host->maximumPacketSize = EnetPacketLimit(m_Settings);
    m_GUID.value = RandomGUID();
    m_HalfOpenSince.assign(m_Host->peerCount, 0);
    m_HalfOpenConnectID.assign(m_Host->peerCount, 0);
    m_PendingPings.clear();
    const uint64_t now = GetTime();
    m_PingTokens = kPingAnswersPerSecond;
    m_PingTokensTime = now;
    m_UnsolicitedPongs = m_UnansweredPings = m_UnsealedDisconnects = m_DisplacedHalfOpen = DropCount();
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
    FlushOutgoingLocked();
    {
        std::lock_guard<std::mutex> queueLock(m_QueueMutex);
        m_PublishedActive = false;
        m_Published.clear();
        m_PublishedInternalID = SystemAddress::Unassigned();
    }
    std::vector<Connection*> open;
    for (auto& connection : m_Connections)
        if (connection->state != Connection::State::Closing)
            open.push_back(connection.get());
    for (Connection* connection : open)
        CloseLinkLocked(*connection, kIDDisconnectionNotification);
    uint64_t start = GetTime();
    ENetEvent event;
    while (!m_Connections.empty() && GetTime() - start < blockMilliseconds)
    {
        if (enet_host_service(m_Host, &event, 5) <= 0)
            continue;
        if (event.type == ENET_EVENT_TYPE_DISCONNECT)
            ForgetLocked(event.peer);
        else if (event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
    }
    enet_host_flush(m_Host);
    for (auto& connection : m_Connections)
        enet_peer_reset(connection->peer);
    m_Connections.clear();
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

// ---- connections ----------------------------------------------------------------------------------

void TransportPeer::ServiceLocked()
{
    ENetEvent event;
    while (enet_host_service(m_Host, &event, 0) > 0)
    {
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
            HandleEventReceive(event.peer, event.packet->data, event.packet->dataLength);
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
        {
            Connection* connection = static_cast<Connection*>(event.peer->data);
            if (connection)
            {
                using State = Connection::State;
                if (connection->state == State::Connected)
                {
                    // A secured link lets no ENet disconnection through before a farewell: this is
                    // its time-out.
                    const bool notified = !connection->sealed && event.data == kIDDisconnectionNotification;
                    connection->state = State::Closing;
                    PublishLocked();
                    ReportLocked(notified ? kIDDisconnectionNotification : kIDConnectionLost, *connection);
                }
                else if (!connection->incoming && connection->state != State::Closing)
                {
                    uint8_t id = kIDConnectionAttemptFailed;
                    if (event.data == kIDInvalidPassword || event.data == kIDNoFreeIncomingConnections ||
                        event.data == kIDConnectionBanned)
                        id = uint8_t(event.data);
                    ReportLocked(id, *connection);
                }
            }
            ForgetLocked(event.peer);
            break;
        }
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }
    ReviewHalfOpenLocked(GetTime(), true);
    enet_host_flush(m_Host);
}

void TransportPeer::ForgetLocked(ENetPeer* peer)
{
    Connection* connection = static_cast<Connection*>(peer->data);
    peer->data = nullptr;
    m_HalfOpenSince[size_t(peer - m_Host->peers)] = 0;
    m_Connections.erase(std::remove_if(m_Connections.begin(), m_Connections.end(),
                                       [&](const std::unique_ptr<Connection>& c)
                                       { return c.get() == connection; }),
                        m_Connections.end());
}

void TransportPeer::CloseLinkLocked(Connection& connection, uint8_t reason)
{
    if (connection.sealed)
    {
        const uint8_t farewell[2] = {kControlFarewell, reason};
        SendFrameLocked(connection.peer, kFrameControl, farewell, sizeof(farewell),
                        PacketReliability::ReliableOrdered);
    }
    connection.state = Connection::State::Closing;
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

unsigned TransportPeer::CountIncomingLocked() const
{
    unsigned count = 0;
    for (auto& connection : m_Connections)
        if (connection->incoming && (connection->state == Connection::State::AwaitingReady ||
                                     connection->state == Connection::State::Connected))
            ++count;
    return count;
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
        if (!passwordMatches || CountIncomingLocked() >= m_MaximumIncoming)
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
        connection.clockOffset = -offset;
        connection.seenByRemote = seen;
        connection.state = State::Connected;
        PublishLocked();
        ReportLocked(kIDNewIncomingConnection, connection);
    }
    else if (kind == kControlFarewell && connection.sealed && connection.state != State::Closing)
    {
        // Sealed, so it is the other side's own: the link ends, and the ENet disconnection that follows
        // is honoured.
        const uint8_t reason = stream.ReadUInt8();
        if (connection.state == State::Connected)
        {
            connection.state = State::Closing;
            PublishLocked();
            ReportLocked(kIDDisconnectionNotification, connection);
        }
        else if (!connection.incoming)
            ReportLocked(reason == kIDInvalidPassword || reason == kIDNoFreeIncomingConnections ||
                                 reason == kIDConnectionBanned
                             ? reason
                             : uint8_t(kIDConnectionAttemptFailed),
                         connection);
        connection.state = State::Closing;
        enet_peer_disconnect(connection.peer, reason);
    }
    // Anything else (out of order, repeated, unknown) is dropped: the handshake runs once.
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
    ENetAddress address = ToEnet(target);
    ENetPeer* peer = enet_host_connect(m_Host, &address, kChannelCount, 0);
    if (!peer)
        return ConnectResult::NoFreeConnection;
    auto record = std::make_unique<Connection>();
    record->peer = peer;
    record->address = target;
    record->password = password;
    record->serial = m_NextSerial++;
    peer->data = record.get();
    enet_peer_timeout(peer, 0, m_Settings.timeoutMilliseconds, m_Settings.timeoutMilliseconds);
    m_Connections.push_back(std::move(record));
    return ConnectResult::Started;
}

void TransportPeer::CloseConnection(const SystemAddress& target, bool sendNotification)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Host)
        return;
    // What was sent before goes out first.
    FlushOutgoingLocked();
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

// ---- half-open links ------------------------------------------------------------------------------

bool TransportPeer::IsHalfOpenLocked(const ENetPeer& peer) const
{
    switch (peer.state)
    {
    case ENET_PEER_STATE_ACKNOWLEDGING_CONNECT:
    case ENET_PEER_STATE_CONNECTION_PENDING:
    case ENET_PEER_STATE_CONNECTION_SUCCEEDED:
    case ENET_PEER_STATE_CONNECTED:
        break;
    default:
        return false;
    }
    // Our own attempts carry their record from the start: a peer without one is an incoming request
    // still in ENet's handshake.
    const Connection* connection = static_cast<const Connection*>(peer.data);
    return !connection || (connection->incoming && (connection->state == Connection::State::AwaitingHello ||
                                                    connection->state == Connection::State::AwaitingReady));
}

void TransportPeer::ReviewHalfOpenLocked(uint64_t now, bool closeExpired)
{
    const uint32_t timeout = m_Settings.timeoutMilliseconds;
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        ENetPeer* peer = &m_Host->peers[i];
        if (!IsHalfOpenLocked(*peer))
        {
            m_HalfOpenSince[i] = 0;
            continue;
        }
        if (m_HalfOpenSince[i] == 0 || m_HalfOpenConnectID[i] != peer->connectID)
        {
            m_HalfOpenSince[i] = now;
            m_HalfOpenConnectID[i] = peer->connectID;
            // ENet's part of the handshake ends within the transport's time-out too, not ENet's 30 s.
            if (!peer->data)
                enet_peer_timeout(peer, 0, timeout, timeout);
            continue;
        }
        // The handshake's deadline runs from the first request, so that links that never finish it
        // cannot hold their slots.
        if (!closeExpired || now - m_HalfOpenSince[i] <= timeout)
            continue;
        if (Connection* connection = static_cast<Connection*>(peer->data))
            CloseLinkLocked(*connection, kIDConnectionAttemptFailed);
        else
            enet_peer_reset(peer);
        m_HalfOpenSince[i] = 0;
    }
}

void TransportPeer::AdmitConnectionRequestLocked(const SystemAddress& from, uint32_t connectID)
{
    ReviewHalfOpenLocked(GetTime(), false);
    const ENetAddress address = ToEnet(from);
    ENetPeer* oldestFromAddress = nullptr;
    ENetPeer* oldest = nullptr;
    unsigned fromAddress = 0, inAll = 0;
    bool freeSlot = false;
    const auto olderThan = [this](const ENetPeer* peer, const ENetPeer* other)
    {
        return !other ||
               m_HalfOpenSince[size_t(peer - m_Host->peers)] < m_HalfOpenSince[size_t(other - m_Host->peers)];
    };
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        ENetPeer* peer = &m_Host->peers[i];
        if (peer->state == ENET_PEER_STATE_DISCONNECTED)
        {
            freeSlot = true;
            continue;
        }
        // A repeat of a request that ENet holds already: ENet ignores it itself.
        if (peer->address.host == address.host && peer->address.port == address.port &&
            peer->connectID == connectID)
            return;
        if (!IsHalfOpenLocked(*peer))
            continue;
        ++inAll;
        if (olderThan(peer, oldest))
            oldest = peer;
        if (peer->address.host == address.host)
        {
            ++fromAddress;
            if (olderThan(peer, oldestFromAddress))
                oldestFromAddress = peer;
        }
    }
    // The newest request takes the place of the oldest half-open one: fake requests then displace
    // each other, and an honest client's short handshake is over before it is the oldest.
    ENetPeer* displaced = nullptr;
    if (fromAddress >= kHalfOpenPerAddress)
        displaced = oldestFromAddress;
    else if (inAll >= kHalfOpenInAll || !freeSlot)
        displaced = oldest;
    if (!displaced)
        return;
    CountDropLocked(m_DisplacedHalfOpen, FromEnet(displaced->address));
    DropHalfOpenLocked(displaced);
}

void TransportPeer::DropHalfOpenLocked(ENetPeer* peer)
{
    // Never reported to the layer above, so nothing is reported now.
    if (peer->data)
        ForgetLocked(peer);
    enet_peer_reset(peer);
    m_HalfOpenSince[size_t(peer - m_Host->peers)] = 0;
}

// ---- sending and receiving ------------------------------------------------------------------------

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

void TransportPeer::HandleEventReceive(ENetPeer* peer, const uint8_t* data, size_t size)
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
        // Replays, checked once the frame is known to be the sender's.
        if (connection->receivedAny && counter <= connection->highestNonce)
        {
            const uint64_t behind = connection->highestNonce - counter;
            if (behind >= kReplayWindow || (connection->replayMask >> behind) & 1u)
                return;
            connection->replayMask |= uint64_t(1) << behind;
        }
        else
        {
            const uint64_t ahead = connection->receivedAny ? counter - connection->highestNonce : 0;
            connection->replayMask = ahead >= kReplayWindow ? 0 : connection->replayMask << ahead;
            connection->replayMask |= 1u;
            connection->highestNonce = counter;
            connection->receivedAny = true;
        }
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

// ---- calls by name --------------------------------------------------------------------------------

void TransportPeer::RegisterRPC(const std::string& name, RPCFunction function)
{
    std::lock_guard<std::mutex> lock(m_RPCMutex);
    m_RPCs[name] = std::move(function);
}

void TransportPeer::UnregisterRPC(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_RPCMutex);
    m_RPCs.erase(name);
}

bool TransportPeer::RPC(const std::string& name, const BitStream& parameters, PacketPriority priority,
                        PacketReliability reliability, uint8_t orderingChannel, const SystemAddress& target,
                        bool broadcast, const uint64_t* timestamp, const BitStream* prefix)
{
    if (name.empty() || name.size() > 255)
        return false;
    BitStream stream;
    if (prefix)
    {
        stream.WriteStream(*prefix);
        stream.AlignWriteToByte();
    }
    if (timestamp)
    {
        stream.WriteUInt8(kIDTimestamp);
        stream.WriteUInt64(*timestamp);
    }
    stream.WriteUInt8(kIDRemoteProcedureCall);
    stream.WriteUInt8(uint8_t(name.size()));
    stream.WriteBytes(reinterpret_cast<const uint8_t*>(name.data()), name.size());
    stream.WriteUInt32(uint32_t(parameters.GetNumberOfBitsUsed()));
    stream.WriteBytes(parameters.GetData(), parameters.GetNumberOfBytesUsed());
    return Send(stream, priority, reliability, orderingChannel, target, broadcast);
}

std::string TransportPeer::HandleRPCPacket(const uint8_t* data, size_t size, const SystemAddress& sender)
{
    BitStream stream(data, size);
    RPCParameters parameters;
    parameters.sender = sender;
    uint8_t id = stream.ReadUInt8();
    if (id == kIDTimestamp)
    {
        parameters.hasTimestamp = true;
        parameters.timestamp = stream.ReadUInt64();
        id = stream.ReadUInt8();
    }
    uint8_t nameSize = stream.ReadUInt8();
    std::string name(nameSize, '\0');
    stream.ReadBytes(reinterpret_cast<uint8_t*>(name.data()), nameSize);
    uint32_t bits = stream.ReadUInt32();
    if (stream.Failed() || id != kIDRemoteProcedureCall || nameSize == 0 || bits > stream.GetBitsLeft())
        return "Malformed remote procedure call from " + sender.ToString();
    RPCFunction function;
    {
        std::lock_guard<std::mutex> lock(m_RPCMutex);
        auto found = m_RPCs.find(name);
        if (found != m_RPCs.end())
            function = found->second;
    }
    if (!function)
        return "Remote procedure call '" + Printable(name) + "' from " + sender.ToString() +
               " is not registered on this peer";
    parameters.input = data + stream.GetReadOffset() / 8;
    parameters.numberOfBitsOfData = bits;
    function(parameters);
    return std::string();
}

// ---- unconnected pings and what the wire may send -------------------------------------------------

bool TransportPeer::Ping(const std::string& host, uint16_t port)
{
    SystemAddress target;
    if (port == 0 || !target.FromString(host, port))
        return false;
    target.port = port;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Host)
        return false;
    const uint64_t now = GetTime();
    uint8_t datagram[kPingSize];
    std::memcpy(datagram, kPingMagic, sizeof(kPingMagic));
    WriteBigEndian64(datagram + 8, now);
    ENetBuffer buffer;
    buffer.data = datagram;
    buffer.dataLength = sizeof(datagram);
    ENetAddress address = ToEnet(target);
    if (enet_socket_send(m_Host->socket, &address, &buffer, 1) != int(sizeof(datagram)))
        return false;
    m_PendingPings.push_back({target, now});
    if (m_PendingPings.size() > kMaximumPendingPings)
        m_PendingPings.pop_front();
    return true;
}

int TransportPeer::InterceptTrampoline(ENetHost* host, ENetEvent*)
{
    if (!t_ServicingPeer)
        return 0;
    return t_ServicingPeer->InterceptLocked(host->receivedData, host->receivedDataLength,
                                            FromEnet(host->receivedAddress));
}

// Every datagram, before ENet handles it: 1 takes it away from ENet.
int TransportPeer::InterceptLocked(const uint8_t* data, size_t size, const SystemAddress& from)
{
    if (size == kPingSize && std::memcmp(data, kPingMagic, sizeof(kPingMagic)) == 0)
    {
        AnswerPingLocked(data, from);
        return 1;
    }
    if (size == kPongSize && std::memcmp(data, kPongMagic, sizeof(kPongMagic)) == 0)
    {
        HandlePongLocked(data, from);
        return 1;
    }
    EnetDatagramReader datagram(data, size);
    const uint16_t peerID = datagram.GetPeerID();
    while (datagram.Next())
    {
        if (datagram.GetCommand() == ENET_PROTOCOL_COMMAND_CONNECT && peerID == EnetDatagramReader::kNoPeer)
        {
            AdmitConnectionRequestLocked(from, datagram.GetConnectID());
            return 0;
        }
        // ENet's framing is not sealed: a secured link ends only by a sealed farewell (after which it
        // is closing) or by its time-out, never by a DISCONNECT anyone could send or alter.
        if (datagram.GetCommand() == ENET_PROTOCOL_COMMAND_DISCONNECT && peerID < m_Host->peerCount)
        {
            const Connection* connection = static_cast<const Connection*>(m_Host->peers[peerID].data);
            if (connection && connection->sealed && connection->state != Connection::State::Closing)
            {
                CountDropLocked(m_UnsealedDisconnects, from);
                return 1;
            }
        }
    }
    return 0;
}

void TransportPeer::AnswerPingLocked(const uint8_t* data, const SystemAddress& from)
{
    // Any source may ping (a client pings before it connects), so the answers have a rate in all: a
    // peer cannot be made to reflect a flood at someone else.
    const uint64_t now = GetTime();
    m_PingTokens = std::min<double>(kPingAnswersPerSecond, m_PingTokens + double(now - m_PingTokensTime) *
                                                                              kPingAnswersPerSecond / 1000.0);
    m_PingTokensTime = now;
    if (m_PingTokens < 1.0)
    {
        CountDropLocked(m_UnansweredPings, from);
        return;
    }
    m_PingTokens -= 1.0;
    uint8_t datagram[kPongSize];
    std::memcpy(datagram, kPongMagic, sizeof(kPongMagic));
    std::memcpy(datagram + 8, data + 8, 8);
    WriteBigEndian64(datagram + 16, m_GUID.value);
    ENetBuffer buffer;
    buffer.data = datagram;
    buffer.dataLength = sizeof(datagram);
    ENetAddress address = ToEnet(from);
    enet_socket_send(m_Host->socket, &address, &buffer, 1);
}

void TransportPeer::HandlePongLocked(const uint8_t* data, const SystemAddress& from)
{
    // Only the first answer to a ping of ours, from the address pinged and within the time-out.
    const uint64_t now = GetTime();
    while (!m_PendingPings.empty() && now - m_PendingPings.front().sentTime > m_Settings.timeoutMilliseconds)
        m_PendingPings.pop_front();
    const uint64_t echoed = ReadBigEndian64(data + 8);
    const auto answered =
        std::find_if(m_PendingPings.begin(), m_PendingPings.end(),
                     [&](const PendingPing& ping) { return ping.target == from && ping.sentTime == echoed; });
    if (answered == m_PendingPings.end())
    {
        CountDropLocked(m_UnsolicitedPongs, from);
        return;
    }
    m_PendingPings.erase(answered);
    TransportPacket packet;
    packet.systemAddress = from;
    packet.guid.value = ReadBigEndian64(data + 16);
    packet.data.push_back(kIDPong);
    packet.isReport = true;
    packet.data.insert(packet.data.end(), data + 8, data + 16);
    PushReceived(std::move(packet));
}

void TransportPeer::CountDropLocked(DropCount& drop, const SystemAddress& from)
{
    ++drop.count;
    drop.lastFrom = from;
}

std::vector<std::string> TransportPeer::TakeDropLinesLocked(uint64_t now)
{
    std::vector<std::string> lines;
    if (now - m_LastDropLines < kDropLinesInterval)
        return lines;
    const auto take = [&lines](DropCount& drop, const char* what)
    {
        if (drop.count == 0)
            return;
        lines.push_back(Format("Network transport: %s: %llu dropped (the last from %s).", what,
                               static_cast<unsigned long long>(drop.count),
                               drop.lastFrom.ToString().c_str()));
        drop = DropCount();
    };
    take(m_UnsolicitedPongs, "unsolicited pongs");
    take(m_UnansweredPings, "unconnected pings above the answering rate");
    take(m_UnsealedDisconnects, "unsealed disconnections of secured links");
    take(m_DisplacedHalfOpen, "half-open connections displaced by newer requests");
    if (!lines.empty())
        m_LastDropLines = now;
    return lines;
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
