// Platform/Network/TransportDatagrams.cpp
// The transport peer's guard in front of ENet (TransportPeer.h): every datagram is looked at before
// ENet handles it. Token requests are answered without keeping anything and tokens taken only as the
// answer to a request of ours (ConnectionToken.h); unconnected pings are answered at a bounded rate and
// pongs handed on only as the answer to a ping of ours; a connection request without its sender's
// token is dropped, and one with it admitted against the caps on half-open links (the newest displacing
// the oldest of its own address, or of the busiest one); an unsealed disconnection of a secured link is
// dropped; a link's datagram without its proof, or taken before, is dropped (LinkProof.h) and ENet reads
// the rest without their counters; and what was dropped is counted for the log's lines.
#include "Platform/Network/TransportLink.h"

#include "Platform/Network/EnetDatagram.h"
#include "Platform/Network/TransportMessageIDs.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
// Unconnected ping and pong datagrams, outside every ENet connection.
const uint8_t kPingMagic[8] = {'Q', 'U', 'E', 'L', 'T', 'P', 'I', 1};
const uint8_t kPongMagic[8] = {'Q', 'U', 'E', 'L', 'T', 'P', 'O', 1};
const size_t kPingSize = 16; // magic, u64 sender's time
const size_t kPongSize = 24; // magic, u64 echoed time, u64 answerer's GUID
// Pings of ours still waiting for their answer (the oldest is forgotten beyond this).
const size_t kMaximumPendingPings = 256;
// Counts of what the wire sent and was dropped go to the log at most this often.
const uint64_t kDropLinesInterval = 1000;
} // namespace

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
    unsigned fromAddress = 0;
    bool freeSlot = false;
    std::vector<ENetPeer*>& halfOpen = m_HalfOpenScratch;
    halfOpen.clear();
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
        halfOpen.push_back(peer);
        if (peer->address.host == address.host)
        {
            ++fromAddress;
            if (!oldestFromAddress || m_HalfOpenSince[size_t(peer - m_Host->peers)] <
                                          m_HalfOpenSince[size_t(oldestFromAddress - m_Host->peers)])
                oldestFromAddress = peer;
        }
    }
    // Fake requests from one address displace each other; with the room full, those of the busiest
    // address give way, so that a flood spread over many addresses cannot turn over every slot and an
    // honest handshake that takes round trips finishes.
    ENetPeer* displaced = nullptr;
    if (fromAddress >= kHalfOpenPerAddress)
        displaced = oldestFromAddress;
    else if (halfOpen.size() >= kHalfOpenInAll || !freeSlot)
        displaced = ChooseDisplacedLocked(halfOpen, address.host);
    if (!displaced)
        return;
    CountDropLocked(m_DisplacedHalfOpen, FromEnet(displaced->address));
    DropHalfOpenLocked(displaced);
}

ENetPeer* TransportPeer::ChooseDisplacedLocked(std::vector<ENetPeer*>& byAddress, uint32_t fromHost) const
{
    const auto since = [this](const ENetPeer* peer) { return m_HalfOpenSince[size_t(peer - m_Host->peers)]; };
    std::sort(byAddress.begin(), byAddress.end(),
              [&](const ENetPeer* a, const ENetPeer* b) {
                  return a->address.host != b->address.host ? a->address.host < b->address.host
                                                            : since(a) < since(b);
              });
    // Each address's oldest link and count; the busiest address gives way, the requester's own among
    // equals (it only takes its own turn), else the one whose oldest link is oldest.
    ENetPeer* chosen = nullptr;
    size_t chosenCount = 0;
    for (size_t first = 0, next = 0; first < byAddress.size(); first = next)
    {
        while (next < byAddress.size() && byAddress[next]->address.host == byAddress[first]->address.host)
            ++next;
        ENetPeer* oldest = byAddress[first];
        const size_t count = next - first;
        const bool own = oldest->address.host == fromHost;
        if (!chosen || count > chosenCount ||
            (count == chosenCount && chosen->address.host != fromHost &&
             (own || since(oldest) < since(chosen))))
        {
            chosen = oldest;
            chosenCount = count;
        }
    }
    return chosen;
}

void TransportPeer::DropHalfOpenLocked(ENetPeer* peer)
{
    // Never reported to the layer above, so nothing is reported now.
    if (peer->data)
        ForgetLocked(peer);
    else
        m_Proof->Forget(*peer);
    enet_peer_reset(peer);
    m_HalfOpenSince[size_t(peer - m_Host->peers)] = 0;
}

// ---- the token exchange before a link -------------------------------------------------------------

void TransportPeer::AskForTokenLocked(TokenWait& wait, uint64_t now)
{
    uint8_t datagram[kTokenDatagramSize];
    WriteTokenRequest(datagram, wait.nonce);
    ENetBuffer buffer;
    buffer.data = datagram;
    buffer.dataLength = sizeof(datagram);
    ENetAddress address = ToEnet(wait.target);
    enet_socket_send(m_Host->socket, &address, &buffer, 1);
    wait.lastAsked = now;
}

void TransportPeer::ServiceTokenWaitsLocked(uint64_t now)
{
    for (size_t i = 0; i < m_TokenWaits.size();)
    {
        TokenWait& wait = m_TokenWaits[i];
        if (now - wait.started > m_Settings.timeoutMilliseconds)
        {
            ReportLocked(kIDConnectionAttemptFailed, wait.target, TransportGUID::Unassigned());
            ForgetTokenWaitLocked(i);
            continue;
        }
        // A request or its answer may be lost like any datagram.
        if (now - wait.lastAsked >= kTokenRequestInterval)
            AskForTokenLocked(wait, now);
        ++i;
    }
}

void TransportPeer::ForgetTokenWaitLocked(size_t index)
{
    std::string& password = m_TokenWaits[index].password;
    password.assign(password.size(), '\0');
    m_TokenWaits.erase(m_TokenWaits.begin() + std::ptrdiff_t(index));
}

void TransportPeer::HandleTokenAnswerLocked(uint64_t nonce, uint32_t token, const SystemAddress& from)
{
    const auto answered =
        std::find_if(m_TokenWaits.begin(), m_TokenWaits.end(),
                     [&](const TokenWait& wait) { return wait.target == from && wait.nonce == nonce; });
    if (answered == m_TokenWaits.end())
    {
        CountDropLocked(m_UnsolicitedTokens, from);
        return;
    }
    const size_t index = size_t(answered - m_TokenWaits.begin());
    if (!StartLinkLocked(from, answered->password, token))
        ReportLocked(kIDConnectionAttemptFailed, from, TransportGUID::Unassigned());
    ForgetTokenWaitLocked(index);
}

void TransportPeer::AnswerTokenRequestLocked(uint64_t nonce, const SystemAddress& from)
{
    // Nothing is kept: the token is all the memory of the request, and it is the asker's to bring back.
    uint8_t datagram[kTokenDatagramSize];
    WriteTokenAnswer(datagram, nonce, m_Tokens.Issue(from, GetTime()));
    ENetBuffer buffer;
    buffer.data = datagram;
    buffer.dataLength = sizeof(datagram);
    ENetAddress address = ToEnet(from);
    enet_socket_send(m_Host->socket, &address, &buffer, 1);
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

// Every datagram, before ENet handles it: 1 takes it away from ENet.
int TransportPeer::InterceptLocked(const uint8_t* data, size_t& size, const SystemAddress& from)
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
    uint64_t nonce = 0;
    uint32_t token = 0;
    if (ReadTokenRequest(data, size, nonce))
    {
        AnswerTokenRequestLocked(nonce, from);
        return 1;
    }
    if (ReadTokenAnswer(data, size, nonce, token))
    {
        HandleTokenAnswerLocked(nonce, token, from);
        return 1;
    }
    // Nothing of a link's reaches ENet without the link's proof: a sender that does not receive the
    // link's traffic could otherwise take its next sequence numbers, acknowledge or end it; nor twice: a
    // sender on the path could otherwise send a link's old datagrams again, which ENet takes for new ones
    // once its 16-bit sequence numbers have come round. Neither is said as tampering: a forgery or a
    // replay is dropped before anything of the link is at stake.
    const LinkProof::Verdict proof = m_Proof->Check(data, size, ToEnet(from));
    if (proof.kind == LinkProof::Verdict::Unproven || proof.kind == LinkProof::Verdict::Replayed)
    {
        CountDropLocked(
            proof.kind == LinkProof::Verdict::Unproven ? m_UnprovenDatagrams : m_ReplayedDatagrams, from);
        return 1;
    }
    size = proof.size;
    EnetDatagramReader datagram(data, size);
    const uint16_t peerID = datagram.GetPeerID();
    while (datagram.Next())
    {
        if (datagram.GetCommand() == ENET_PROTOCOL_COMMAND_CONNECT && peerID == EnetDatagramReader::kNoPeer)
        {
            // ENet would make a half-open link of it: only for a sender that showed it receives here.
            if (!m_Tokens.Check(from, datagram.GetConnectData(), GetTime()))
            {
                CountDropLocked(m_UnprovenRequests, from);
                return 1;
            }
            // Two live links under one identifier could not be told apart when sent to.
            if (!m_Proof->Admits(datagram.GetConnectID(), ToEnet(from)))
            {
                CountDropLocked(m_CollidingRequests, from);
                return 1;
            }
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
    take(m_UnprovenRequests, "connection requests without their sender's token");
    take(m_UnsolicitedTokens, "connection tokens not awaited");
    take(m_UnprovenDatagrams, "datagrams without their link's proof");
    take(m_ReplayedDatagrams, "datagrams of a link sent again (taken before, or too old)");
    take(m_CollidingRequests, "connection requests under another link's identifier");
    if (!lines.empty())
        m_LastDropLines = now;
    return lines;
}
