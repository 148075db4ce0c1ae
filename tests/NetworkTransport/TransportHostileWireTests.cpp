// A hostile peer on the wire, against transport peers over 127.0.0.1: ENet disconnections spoofed from
// a client's address or made by flipping one bit of ENet's framing on the way, a forged burst of reliable
// sends for every sequence number (blind, and from the path), connection requests
// without their sender's token and floods of fake ones (from senders that never answer, as spoofed
// ones cannot, and from senders that hold their tokens), unsolicited pongs and floods of pings. The
// attacker is a raw UDP socket, a sender of datagrams from any loopback address, or a relay on the
// path between client and server. Waits are bounded; no assertion is on speed.
#include "Platform/Network/EnetDatagram.h"
#include "tests/NetworkTransport/FloodAndRelay.h"
#include "tests/NetworkTransport/HeapBytesInUse.h"
#include "tests/NetworkTransport/LoopbackPeers.h"
#include "tests/Support/LogCapture.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <enet/protocol.h>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>

using namespace loopback;

namespace
{
// ENet's DISCONNECT as one datagram: the header (peer ID and session, no sent time), the proof field
// (what a sender that does not know the link's key writes there) and the 8-byte command.
std::vector<uint8_t> EnetDisconnect(uint16_t peerID, uint8_t session)
{
    std::vector<uint8_t> datagram;
    AppendBigEndian(datagram, uint16_t(session << ENET_PROTOCOL_HEADER_SESSION_SHIFT | peerID), 2);
    AppendBigEndian(datagram, 0x5EC0DE00u + peerID * 4u + session, LinkProof::kProofBytes);
    datagram.push_back(ENET_PROTOCOL_COMMAND_DISCONNECT);
    datagram.push_back(0xFF); // no channel
    AppendBigEndian(datagram, 0, 2);
    AppendBigEndian(datagram, kIDDisconnectionNotification, 4);
    return datagram;
}

std::vector<uint8_t> TokenRequest(uint64_t nonce)
{
    uint8_t request[kTokenDatagramSize];
    WriteTokenRequest(request, nonce);
    return std::vector<uint8_t>(request, request + sizeof(request));
}

// The token `socket` is given by the server at `port` (it asks again while no answer comes).
bool FetchToken(const RawSocket& socket, uint16_t port, uint32_t& token)
{
    std::vector<uint8_t> datagram;
    for (int waited = 0; waited < 8000; ++waited)
    {
        if (waited % 250 == 0)
            socket.SendTo(port, TokenRequest(uint64_t(waited) + 1));
        uint64_t nonce = 0;
        while (socket.TryReceive(datagram))
            if (ReadTokenAnswer(datagram.data(), datagram.size(), nonce, token))
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Whether `socket` is sent an ENet datagram holding `command` within a bounded wait.
bool ReceivesCommandWithin(const RawSocket& socket, uint8_t command, int milliseconds)
{
    std::vector<uint8_t> datagram;
    for (int waited = 0; waited < milliseconds; ++waited)
    {
        while (socket.TryReceive(datagram))
        {
            EnetDatagramReader reader(datagram.data(), datagram.size());
            while (reader.Next())
                if (reader.GetCommand() == command)
                    return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The transport's unconnected ping and pong datagrams: magic, time, and for a pong the answerer's GUID.
std::vector<uint8_t> PingDatagram(uint64_t time)
{
    std::vector<uint8_t> datagram = {'Q', 'U', 'E', 'L', 'T', 'P', 'I', 1};
    AppendBigEndian(datagram, time, 8);
    return datagram;
}

std::vector<uint8_t> PongDatagram(uint64_t echoedTime)
{
    std::vector<uint8_t> datagram = {'Q', 'U', 'E', 'L', 'T', 'P', 'O', 1};
    AppendBigEndian(datagram, echoedTime, 8);
    AppendBigEndian(datagram, 77, 8);
    return datagram;
}

// The counts that the transport's lines give for `what`, and how many lines said so.
uint64_t LoggedDropCount(const LogCapture& log, const std::string& what, int& lines)
{
    uint64_t total = 0;
    lines = 0;
    const std::string key = what + ": ";
    for (const std::string& message : log.MessagesOf(LogType_Warning))
    {
        const size_t at = message.find(key);
        if (at == std::string::npos)
            continue;
        ++lines;
        total += std::strtoull(message.c_str() + at + key.size(), nullptr, 10);
    }
    return total;
}

// Whether `text` is logged within a bounded wait (the transport tells its counts from its own thread).
bool LoggedWithin(const LogCapture& log, const std::string& text, int maximumMilliseconds = 3000)
{
    for (int waited = 0; waited < maximumMilliseconds && !log.Contains(text); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return log.Contains(text);
}

// The count the transport's lines give for `what`, once it and `lost` (the datagrams the kernel dropped
// at the socket of 127.0.0.1:`port` since it had dropped `lostBefore`, which no count can see) reach
// `expected`, or after a bounded wait (the transport tells its counts from its own thread, once a second).
uint64_t WaitForDropCount(const LogCapture& log, const std::string& what, uint64_t expected, uint16_t port,
                          uint64_t lostBefore, uint64_t& lost)
{
    int lines = 0;
    uint64_t count = 0;
    for (int waited = 0;; waited += 10)
    {
        count = LoggedDropCount(log, what, lines);
        lost = ReadSocketBacklog(port).dropped - lostBefore;
        if (count + lost >= expected || waited >= 3000)
            return count;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// A client's numbered messages to its server over one link ([id][u32 number], reliable ordered), and
// what both ends hand over meanwhile: the messages in their order, the link's ends, modified packets;
// `other` sees any other packet.
struct NumberedMessages
{
    TransportPeer& client;
    TransportPeer& server;
    SystemAddress serverAtClient;
    uint8_t id;
    uint32_t sent = 0, taken = 0;
    int outOfOrder = 0, ends = 0, modified = 0;
    std::function<void(const TransportPacket&)> other = [](const TransportPacket&) {};

    void Send()
    {
        std::vector<uint8_t> message = {id};
        AppendBigEndian(message, sent++, 4);
        EXPECT_TRUE(client.Send(message.data(), message.size(), PacketPriority::High,
                                PacketReliability::ReliableOrdered, 0, serverAtClient, false));
    }
    void Take()
    {
        for (TransportPeer* peer : {&server, &client})
        {
            TransportPacket packet;
            while (peer->Receive(packet))
            {
                if (packet.isReport &&
                    (packet.data[0] == kIDConnectionLost || packet.data[0] == kIDDisconnectionNotification))
                    ++ends;
                else if (packet.isReport && packet.data[0] == kIDModifiedPacket)
                    ++modified;
                else if (!packet.isReport && packet.data.size() == 5 && packet.data[0] == id)
                    outOfOrder += (uint32_t(packet.data[1]) << 24 | uint32_t(packet.data[2]) << 16 |
                                   uint32_t(packet.data[3]) << 8 | packet.data[4]) != taken++;
                else
                    other(packet);
            }
        }
    }
    // Takes what comes until every message sent has come, or a bounded wait.
    void TakeTheRest()
    {
        for (int waited = 0; waited < 8000 && taken < sent; waited += 10)
        {
            Take();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
};

// What a sender on the path learns from the client's connection request as it passed (its token and
// connection identifier, in the clear): the link's first key.
struct FirstKeySeen
{
    bool found = false;
    uint32_t connectID = 0;
};

FirstKeySeen ReadFirstKey(const std::vector<std::vector<uint8_t>>& recorded,
                          uint8_t (&key)[LinkProof::kKeyBytes])
{
    FirstKeySeen seen;
    for (const std::vector<uint8_t>& datagram : recorded)
    {
        EnetDatagramReader reader(datagram.data(), datagram.size());
        while (reader.Next())
            if (reader.GetCommand() == ENET_PROTOCOL_COMMAND_CONNECT)
            {
                seen.found = true;
                seen.connectID = reader.GetConnectID();
                LinkProof::MakeFirstKey(key, reader.GetConnectData(), seen.connectID);
                return seen;
            }
    }
    return seen;
}

// Proves a datagram as a sender on the path can that holds a link's key: a counter of its choosing
// appended (one the link has not taken), the tag written.
void ProveWithKey(std::vector<uint8_t>& datagram, const uint8_t (&key)[LinkProof::kKeyBytes],
                  uint32_t connectID, uint64_t counter)
{
    AppendBigEndian(datagram, counter, LinkProof::kCounterBytes);
    const uint32_t tag = LinkProof::Tag(key, datagram.data(), datagram.size(), connectID);
    std::memcpy(&datagram[LinkProof::ProofOffset(datagram.data(), datagram.size())], &tag, sizeof(tag));
}

// A relay on the path between a client and a server. The client connects to the relay's client side;
// the server knows the relay's server side as the client's address and port, so what the relay sends
// from there is, to the server, from the client.
class OnPathRelay
{
public:
    explicit OnPathRelay(uint16_t serverPort) : m_ServerPort(serverPort)
    {
        m_Thread = std::thread([this] { Run(); });
    }
    ~OnPathRelay()
    {
        m_Stop = true;
        m_Thread.join();
    }

    uint16_t GetClientSidePort() const { return m_ClientSide.GetAddress().port; }
    // The client as the server sees it.
    SystemAddress GetClientAddressAtServer() const { return m_ServerSide.GetAddress(); }
    void SendToServer(const std::vector<uint8_t>& datagram) const
    {
        m_ServerSide.SendTo(m_ServerPort, datagram);
    }
    // The next datagram from the client that holds a reliable send goes on with that command turned
    // into a DISCONNECT: one bit of ENet's framing.
    void FlipNextReliableSend() { m_FlipArmed = true; }
    bool HasFlipped() const { return m_Flipped; }
    // The next `count` datagrams each way that hold a reliable send are lost.
    void LoseNextReliableSends(int count) { m_ToLoseToServer = m_ToLoseToClient = count; }
    // The client's first datagrams to the server, as they passed.
    std::vector<std::vector<uint8_t>> GetRecorded() const
    {
        std::lock_guard<std::mutex> lock(m_RecordedMutex);
        return m_Recorded;
    }
    static constexpr size_t kRecorded = 50;

private:
    void Run()
    {
        std::vector<uint8_t> datagram;
        SystemAddress from;
        while (!m_Stop)
        {
            bool any = false;
            while (m_ClientSide.TryReceive(datagram, &from))
            {
                any = true;
                m_ClientPort = from.port; // one client only
                if (m_FlipArmed)
                    Flip(datagram);
                if (Lose(datagram, m_ToLoseToServer))
                    continue;
                {
                    std::lock_guard<std::mutex> lock(m_RecordedMutex);
                    if (m_Recorded.size() < kRecorded)
                        m_Recorded.push_back(datagram);
                }
                m_ServerSide.SendTo(m_ServerPort, datagram);
            }
            while (m_ServerSide.TryReceive(datagram))
            {
                any = true;
                if (m_ClientPort && !Lose(datagram, m_ToLoseToClient))
                    m_ClientSide.SendTo(m_ClientPort, datagram);
            }
            if (!any)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    static bool Lose(const std::vector<uint8_t>& datagram, std::atomic<int>& toLose)
    {
        if (toLose <= 0)
            return false;
        EnetDatagramReader reader(datagram.data(), datagram.size());
        while (reader.Next())
            if (reader.GetCommand() == ENET_PROTOCOL_COMMAND_SEND_RELIABLE)
            {
                --toLose;
                return true;
            }
        return false;
    }
    void Flip(std::vector<uint8_t>& datagram)
    {
        EnetDatagramReader reader(datagram.data(), datagram.size());
        while (reader.Next())
            if (reader.GetCommand() == ENET_PROTOCOL_COMMAND_SEND_RELIABLE)
            {
                datagram[reader.GetCommandOffset()] ^=
                    uint8_t(ENET_PROTOCOL_COMMAND_SEND_RELIABLE) ^ uint8_t(ENET_PROTOCOL_COMMAND_DISCONNECT);
                m_FlipArmed = false;
                m_Flipped = true;
                return;
            }
    }

    const uint16_t m_ServerPort;
    RawSocket m_ServerSide, m_ClientSide;
    uint16_t m_ClientPort = 0; // the relay thread's own
    mutable std::mutex m_RecordedMutex;
    std::vector<std::vector<uint8_t>> m_Recorded;
    std::atomic<bool> m_Stop{false}, m_FlipArmed{false}, m_Flipped{false};
    std::atomic<int> m_ToLoseToServer{0}, m_ToLoseToClient{0};
    std::thread m_Thread;
};
} // namespace

TEST(TransportHostileWire, NoLinkEndsAtASpoofedOrAlteredDisconnectionOnlyAnUnsecuredOneAtOneFromThePath)
{
    // A spoof: ENet's DISCONNECT from the client's address and port, to every slot and session of the
    // server (an attacker does not know which ones the client has), by a sender that never saw the
    // link's traffic. An alteration: one bit of a reliable send on its way to the server turns it into a
    // DISCONNECT. Neither carries the link's proof, and both kinds of link keep going (an unsecured one
    // ended, which ENet could not tell from the client's own leaving). A sender on the path that read
    // the client's connection request can prove its DISCONNECT on an unsecured link, which ends; a
    // secured link's proof is under its session keys by then.
    enum class Attack
    {
        Spoof,
        Flip,
        FromThePath,
    };
    struct Case
    {
        bool secured;
        Attack attack;
        bool ends;
    };
    const Case cases[] = {{true, Attack::Spoof, false},       {true, Attack::Flip, false},
                          {false, Attack::Spoof, false},      {false, Attack::Flip, false},
                          {true, Attack::FromThePath, false}, {false, Attack::FromThePath, true}};
    const char* const kAttackNames[] = {"spoofed", "flipped", "from the path"};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.secured ? "secured, " : "unsecured, ") + kAttackNames[int(c.attack)]);
        LogCapture log;
        Server server(4, "", c.secured);
        OnPathRelay relay(server.port);
        Client client;
        ASSERT_TRUE(JoinAt(client.peer, relay.GetClientSidePort(), &server.peer));
        const SystemAddress clientAtServer = relay.GetClientAddressAtServer();
        const SystemAddress serverAtClient = LoopbackAddress(relay.GetClientSidePort());
        const uint8_t filler[] = {'A'}, marker[] = {150};
        if (c.attack == Attack::Spoof)
        {
            for (uint16_t slot = 0; slot < 6; ++slot)
                for (uint8_t session = 0; session < 4; ++session)
                    relay.SendToServer(EnetDisconnect(slot, session));
        }
        else if (c.attack == Attack::Flip)
        {
            relay.FlipNextReliableSend();
            for (int sent = 0; sent < 2000 && !relay.HasFlipped(); ++sent)
            {
                client.peer.Send(filler, sizeof(filler), PacketPriority::High,
                                 PacketReliability::ReliableOrdered, 0, serverAtClient, false);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_TRUE(relay.HasFlipped());
        }
        else
        {
            uint8_t key[LinkProof::kKeyBytes];
            const FirstKeySeen seen = ReadFirstKey(relay.GetRecorded(), key);
            ASSERT_TRUE(seen.found);
            for (uint16_t slot = 0; slot < 6; ++slot)
                for (uint8_t session = 0; session < 4; ++session)
                {
                    std::vector<uint8_t> datagram = EnetDisconnect(slot, session);
                    ProveWithKey(datagram, key, seen.connectID, (uint64_t(1) << 40) + slot * 4u + session);
                    relay.SendToServer(datagram);
                }
        }
        client.peer.Send(marker, sizeof(marker), PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                         serverAtClient, false);
        TransportPacket packet;
        ASSERT_TRUE(WaitFor(
            server.peer,
            [](const TransportPacket& p) {
                return p.data[0] == 150 || p.data[0] == kIDDisconnectionNotification ||
                       p.data[0] == kIDConnectionLost;
            },
            packet));
        if (c.ends)
        {
            EXPECT_TRUE(packet.isReport);
            EXPECT_EQ(packet.systemAddress, clientAtServer);
            EXPECT_FALSE(server.peer.IsConnected(clientAtServer));
            continue;
        }
        EXPECT_EQ(packet.data, std::vector<uint8_t>{150});
        EXPECT_TRUE(server.peer.IsConnected(clientAtServer));
        EXPECT_TRUE(client.peer.IsConnected(serverAtClient));
        EXPECT_FALSE(ArrivesWithin(server.peer, kIDDisconnectionNotification, 100));
        EXPECT_FALSE(ArrivesWithin(server.peer, kIDConnectionLost, 0));
        EXPECT_TRUE(LoggedWithin(log, "datagrams without their link's proof: "));
    }
}

// The forged burst (ForgedReliableBurst: reliable sends on channel 0 for every sequence number, for
// the first four slots and each of their sessions, 8,752 datagrams) from the client's address and port
// while the client sends the server a message every 5 ms: by a sender that never sees the link's traffic
// against a secured and an unsecured link, and by one on the path that read the client's connection
// request against a secured link. Before, ENet took the forged sends in its window for the client's next
// ones and threw the real ones away as repeats: 45 more messages came, then none, while both ends
// reported the link up, until it was lost minutes later. Now every forged datagram is dropped, and
// counted, before ENet reads it; every message arrives, in order, and the link is never lost. The
// messages go from the client: the forgeries take the server's receiving side of that direction.
TEST(TransportHostileWire, AForgedBurstOfReliableSendsChangesNothingOnALink)
{
    struct Case
    {
        const char* what;
        bool secured;
        bool fromThePath;
    };
    const Case cases[] = {{"secured, blind", true, false},
                          {"unsecured, blind", false, false},
                          {"secured, from the path with the request's token and identifier", true, true}};
    const int kBefore = 100, kAfter = 200;
    const uint8_t kMessage = 170;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        Server server(4, "", c.secured);
        OnPathRelay relay(server.port);
        Client client;
        ASSERT_TRUE(JoinAt(client.peer, relay.GetClientSidePort(), &server.peer));
        const SystemAddress serverAtClient = LoopbackAddress(relay.GetClientSidePort());
        std::function<void(std::vector<uint8_t>&)> prove;
        uint8_t key[LinkProof::kKeyBytes] = {};
        FirstKeySeen seen;
        uint64_t counter = uint64_t(1) << 40; // the counters the forger proves under, far ahead
        if (c.fromThePath)
        {
            seen = ReadFirstKey(relay.GetRecorded(), key);
            ASSERT_TRUE(seen.found);
            prove = [&](std::vector<uint8_t>& datagram)
            { ProveWithKey(datagram, key, seen.connectID, ++counter); };
        }
        const std::vector<std::vector<uint8_t>> burst = ForgedReliableBurst(4, prove);

        NumberedMessages messages{client.peer, server.peer, serverAtClient, kMessage};
        int forged = 0;
        messages.other = [&](const TransportPacket& packet)
        { forged += !packet.isReport && packet.data[0] == 0xEE; };
        const auto sendFor = [&](int count)
        {
            for (int i = 0; i < count; ++i)
            {
                messages.Send();
                messages.Take();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        };
        sendFor(kBefore);
        const uint64_t lostBefore = ReadSocketBacklog(server.port).dropped;
        SendAsFastAsRead(server.port, burst,
                         [&](const std::vector<uint8_t>& datagram) { relay.SendToServer(datagram); });
        sendFor(kAfter);
        messages.TakeTheRest();
        EXPECT_EQ(messages.taken, messages.sent);
        EXPECT_EQ(messages.outOfOrder, 0);
        EXPECT_EQ(forged, 0);
        EXPECT_EQ(messages.ends, 0);
        // Nothing reached the link, so nothing is told as tampering (the forgeries that named the secured
        // link, its slot and session from its address and port, were once said as modified packets).
        EXPECT_EQ(messages.modified, 0);
        EXPECT_TRUE(server.peer.IsConnected(relay.GetClientAddressAtServer()));
        EXPECT_TRUE(client.peer.IsConnected(serverAtClient));
        // Every one the server read is counted. Sent as fast as the server reads, the kernel loses none
        // for want of room (sent at one thread's pace beside a busy machine's work, it lost an eighth);
        // what it lost all the same is in its own count.
        uint64_t lost = 0;
        const uint64_t dropped = WaitForDropCount(log, "datagrams without their link's proof", burst.size(),
                                                  server.port, lostBefore, lost);
        EXPECT_GE(dropped + lost, burst.size()) << lost << " lost in the kernel";
        EXPECT_LE(dropped, burst.size());
    }
}

// A secured link's reliable messages come through a lost datagram while its unreliable ones flow on: the
// datagram holding the first reliable message is lost on the way, 500 unreliable messages follow at once
// and arrive, and the lost one comes when ENet sends it again. Its seal's nonce is hundreds behind the
// newest one taken by then; the seal once kept one window of 64 nonces over every channel and dropped
// it, unsaid, as a replay (ENet had delivered it, so it was lost). Each channel now keeps its own order.
TEST(TransportHostileWire, AReliableMessageHeldBackBehindUnreliableOnesArrivesOnASecuredLink)
{
    Server server(4, "", true);
    OnPathRelay relay(server.port);
    Client client;
    ASSERT_TRUE(JoinAt(client.peer, relay.GetClientSidePort(), &server.peer));
    const SystemAddress serverAtClient = LoopbackAddress(relay.GetClientSidePort());
    const auto send = [&](uint8_t id, int number, PacketReliability reliability)
    {
        const uint8_t message[] = {id, uint8_t(number >> 8), uint8_t(number)};
        EXPECT_TRUE(client.peer.Send(message, sizeof(message), PacketPriority::High, reliability, 0,
                                     serverAtClient, false));
    };
    const int kUnreliable = 500;
    relay.LoseNextReliableSends(1);
    send(172, 0, PacketReliability::ReliableOrdered);
    for (int i = 0; i < kUnreliable; ++i)
        send(173, i, PacketReliability::UnreliableSequenced);
    send(172, 1, PacketReliability::ReliableOrdered);
    std::vector<int> reliable;
    int unreliable = 0, modified = 0;
    for (int waited = 0; waited < 5000 && reliable.size() < 2; waited += 5)
    {
        TransportPacket packet;
        while (server.peer.Receive(packet))
            if (packet.isReport && packet.data[0] == kIDModifiedPacket)
                ++modified;
            else if (!packet.isReport && packet.data.size() == 3 && packet.data[0] == 172)
                reliable.push_back(packet.data[1] << 8 | packet.data[2]);
            else if (!packet.isReport && packet.data.size() == 3 && packet.data[0] == 173)
                ++unreliable;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(reliable, (std::vector<int>{0, 1}));
    // Most unreliable ones came before the lost reliable one was sent again (some may share its loss).
    EXPECT_GT(unreliable, kUnreliable / 2);
    EXPECT_EQ(modified, 0);
}

// A sender on the path keeps 200 of a client's datagrams that carry reliable sends and sends each to the
// server again, as it was and from the client's address and port: soon after (100 of the channel's
// sends later) and once the channel has moved on 45,000 sends, while the client sends 25 reliable ordered
// messages every 5 ms (the replay comes about 10 s after the capture), and on until the channel's numbers
// have come round past the kept ones. By the late replay ENet's 16-bit sequence
// numbers have come round far enough that ENet took the old ones for numbers ahead: it queued and
// acknowledged them, the secured link's seal then dropped the old frames, and the real sends under those
// numbers were thrown away as repeats; 4,900 messages were lost without a word (the unsecured link had
// the old messages delivered again). Now every replayed datagram is refused by its counter before ENet
// reads it: every message arrives once, in order, nothing is said as tampering, and the link stays.
TEST(TransportHostileWire, AReplayAfterTheSequenceCameRoundChangesNothingOnALink)
{
    const int kKept = 200, kPerRound = 25;
    const uint32_t kSoon = 100, kLate = 45000, kSequenceRange = 65536;
    const uint8_t kMessage = 171;
    for (const bool secured : {true, false})
    {
        SCOPED_TRACE(secured ? "secured" : "unsecured");
        LogCapture log;
        Server server(4, "", secured);
        DelayingRelay relay(server.port, std::chrono::milliseconds(0));
        Client client;
        ASSERT_TRUE(JoinAt(client.peer, relay.GetClientSidePort(), &server.peer));
        const SystemAddress serverAtClient = LoopbackAddress(relay.GetClientSidePort());
        relay.ReplayReliableSends(kKept, kSoon, kLate);
        const uint64_t lostBefore = ReadSocketBacklog(server.port).dropped;

        NumberedMessages messages{client.peer, server.peer, serverAtClient, kMessage};
        // On until the real sends under the replays' numbers have come (65,536 later); bounded by
        // messages, not time: the replays come at the pace the machine sends.
        while (!relay.HasSentPastKept(kSequenceRange + 1000) && messages.sent < 4 * kSequenceRange &&
               messages.ends == 0)
        {
            for (int i = 0; i < kPerRound; ++i)
                messages.Send();
            messages.Take();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        messages.TakeTheRest();
        EXPECT_EQ(relay.GetSoonReplays(), kKept);
        EXPECT_EQ(relay.GetLateReplays(), kKept);
        EXPECT_EQ(messages.taken, messages.sent);
        EXPECT_EQ(messages.outOfOrder, 0);
        EXPECT_EQ(messages.ends, 0);
        EXPECT_EQ(messages.modified, 0);
        EXPECT_TRUE(server.peer.IsConnected(relay.GetClientAddressAtServer()));
        // Counted, every one the server read (what the kernel lost is in its own count).
        uint64_t lost = 0;
        const uint64_t refused =
            WaitForDropCount(log, "datagrams of a link sent again (taken before, or too old)", 2 * kKept,
                             server.port, lostBefore, lost);
        EXPECT_GE(refused + lost, 2u * kKept) << lost << " lost in the kernel";
        EXPECT_LE(refused, 2u * kKept);
    }
}

// A connection request is taken only with the token its sender's address and port were given, which
// the server hands out keeping nothing: from a sender that does not bring it (a spoofed one cannot
// learn it), or brings another's, it is dropped before ENet answers it; so is one under another live
// link's connection identifier. The answer to a token request
// is no larger than the request, so the server reflects nothing larger at anyone.
TEST(TransportHostileWire, AConnectionRequestIsAnsweredOnlyWithItsSendersToken)
{
    const std::string kUnproven = "connection requests without their sender's token";
    LogCapture log;
    Server server(8);
    RawSocket asker, otherPort, otherAddress("127.0.0.2");
    uint32_t token = 0;
    ASSERT_TRUE(FetchToken(asker, server.port, token));
    struct Case
    {
        const char* what;
        const RawSocket& sender;
        uint32_t token;
        bool answered;
    };
    const Case cases[] = {
        {"no token", asker, 0, false},
        {"a token one off", asker, token ^ 1u, false},
        {"the asker's token from another port", otherPort, token, false},
        {"the asker's token from another address", otherAddress, token, false},
        {"the asker's own", asker, token, true},
    };
    uint32_t connectID = 1;
    for (const Case& c : cases)
    {
        ASSERT_TRUE(c.sender.SendTo(server.port, EnetConnectionRequest(connectID++, c.token))) << c.what;
        EXPECT_EQ(
            ReceivesCommandWithin(c.sender, ENET_PROTOCOL_COMMAND_VERIFY_CONNECT, c.answered ? 3000 : 200),
            c.answered)
            << c.what;
    }
    int lines = 0;
    for (int waited = 0; waited < 3000 && LoggedDropCount(log, kUnproven, lines) < 4; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(LoggedDropCount(log, kUnproven, lines), 4u);

    // A request with its own sender's token under the connection identifier of the asker's link, now
    // answered and live, from another port: the two links' datagrams could not be told apart when sent
    // (the proof finds a link's key by that identifier), so the newer one is dropped.
    uint32_t otherToken = 0;
    ASSERT_TRUE(FetchToken(otherPort, server.port, otherToken));
    ASSERT_TRUE(otherPort.SendTo(server.port, EnetConnectionRequest(connectID - 1, otherToken)));
    EXPECT_FALSE(ReceivesCommandWithin(otherPort, ENET_PROTOCOL_COMMAND_VERIFY_CONNECT, 200));
    EXPECT_TRUE(LoggedWithin(log, "connection requests under another link's identifier: 1 dropped"));

    // Answered one for one, each no larger than its request, from a sender that never asked before.
    RawSocket stranger("127.0.0.3");
    std::vector<uint8_t> answer;
    for (uint64_t nonce = 1; nonce <= 3; ++nonce)
    {
        ASSERT_TRUE(stranger.SendTo(server.port, TokenRequest(nonce)));
        bool answered = false;
        for (int waited = 0; waited < 3000 && !answered; ++waited)
        {
            answered = stranger.TryReceive(answer);
            if (!answered)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(answered) << nonce;
        uint64_t echoed = 0;
        uint32_t given = 0;
        ASSERT_TRUE(ReadTokenAnswer(answer.data(), answer.size(), echoed, given));
        EXPECT_EQ(echoed, nonce);
        EXPECT_LE(answer.size(), TokenRequest(nonce).size());
    }
}

TEST(TransportHostileWire, FakeConnectionRequestsNeverKeepAnHonestClientOut)
{
    // Requests that never finish ENet's handshake, from senders that hold their tokens (they receive
    // at their addresses, but never reply to ENet's answer): first a burst from one address, then a
    // steady trickle from many while honest clients join. Without bounds they would hold every slot of
    // the server for ENet's 30 s.
    LogCapture log;
    Server server(8);
    RawSocket burst("127.0.0.2");
    uint32_t burstToken = 0;
    ASSERT_TRUE(FetchToken(burst, server.port, burstToken));
    for (uint32_t i = 1; i <= 40; ++i)
        burst.SendTo(server.port, EnetConnectionRequest(i, burstToken));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Client first;
    EXPECT_TRUE(Join(server, first));

    std::vector<std::unique_ptr<RawSocket>> sources;
    std::vector<uint32_t> tokens;
    for (int i = 3; i < 11; ++i)
    {
        sources.push_back(std::make_unique<RawSocket>(("127.0.0." + std::to_string(i)).c_str()));
        tokens.push_back(0);
        ASSERT_TRUE(FetchToken(*sources.back(), server.port, tokens.back()));
    }
    std::atomic<bool> stop{false};
    std::thread trickle(
        [&]
        {
            for (uint32_t id = 1000; !stop; ++id)
            {
                sources[id % sources.size()]->SendTo(server.port,
                                                     EnetConnectionRequest(id, tokens[id % sources.size()]));
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Client second, third;
    EXPECT_TRUE(Join(server, second));
    EXPECT_TRUE(Join(server, third));
    stop = true;
    trickle.join();
    EXPECT_EQ(server.peer.GetConnectionList().size(), 3u);
    EXPECT_TRUE(LoggedWithin(log, "half-open connections displaced by newer requests: "));
}

// An unsecured client's first 50 datagrams (its handshake, and data of every delivery kind) replayed to
// the server, seconds later and again and again: from the client's own address and port, from another
// port of its address and from another address. The link's datagrams are refused as taken before (by
// their counters) and what comes from elsewhere as no link's, so nothing old is delivered again, and ENet
// takes the replayed request for a repeat of one it had: it makes no second link. Before the counters
// ENet read the replays, whose old send times both ends took for round trips of seconds: with ENet's
// resend time past the time-out, a datagram lost afterwards ended the link instead of being sent again.
TEST(TransportHostileWire, AReplayOfAnUnsecuredClientsFirstDatagramsNeverEndsItsLink)
{
    Server server(4);
    OnPathRelay relay(server.port);
    Client client;
    ASSERT_TRUE(JoinAt(client.peer, relay.GetClientSidePort(), &server.peer));
    const SystemAddress clientAtServer = relay.GetClientAddressAtServer();
    const SystemAddress serverAtClient = LoopbackAddress(relay.GetClientSidePort());
    const PacketReliability kinds[] = {PacketReliability::ReliableOrdered, PacketReliability::Reliable,
                                       PacketReliability::UnreliableSequenced};
    for (int sent = 0; sent < 2000 && relay.GetRecorded().size() < OnPathRelay::kRecorded; ++sent)
    {
        const uint8_t early[] = {159, uint8_t(sent)};
        client.peer.Send(early, sizeof(early), PacketPriority::High, kinds[sent % 3], 0, serverAtClient,
                         false);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::vector<std::vector<uint8_t>> recorded = relay.GetRecorded();
    ASSERT_EQ(recorded.size(), OnPathRelay::kRecorded);

    // Each side sends numbered packets in order while the replays come; each counts what it takes.
    struct Side
    {
        TransportPeer& peer;
        SystemAddress to;
        uint8_t id;
        int sent = 0, taken = 0, outOfOrder = 0, ends = 0, early = 0;
    };
    Side sides[] = {{client.peer, serverAtClient, 160}, {server.peer, clientAtServer, 161}};
    const auto exchange = [&](int milliseconds)
    {
        for (int waited = 0; waited < milliseconds; waited += 10)
        {
            for (Side& side : sides)
            {
                const uint8_t data[] = {side.id, uint8_t(side.sent >> 8), uint8_t(side.sent)};
                side.peer.Send(data, sizeof(data), PacketPriority::High, PacketReliability::ReliableOrdered,
                               0, side.to, false);
                ++side.sent;
                TransportPacket packet;
                while (side.peer.Receive(packet))
                {
                    if (packet.isReport && (packet.data[0] == kIDConnectionLost ||
                                            packet.data[0] == kIDDisconnectionNotification ||
                                            packet.data[0] == kIDNewIncomingConnection))
                        ++side.ends;
                    else if (packet.data[0] == 159 && &side.peer == &server.peer)
                        ++side.early;
                    else if (packet.data.size() == 3 && packet.data[0] == (side.id ^ 1))
                        side.outOfOrder += (packet.data[1] << 8 | packet.data[2]) != side.taken++;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    exchange(3000); // the recorded send times are seconds old
    const int serverEarly = sides[1].early;
    sides[1].early = 0;
    RawSocket otherPort, otherAddress("127.0.0.2");
    for (int round = 0; round < 6; ++round)
    {
        for (const std::vector<uint8_t>& datagram : recorded)
        {
            relay.SendToServer(datagram);
            otherPort.SendTo(server.port, datagram);
            otherAddress.SendTo(server.port, datagram);
        }
        exchange(200);
    }
    // A few datagrams lost on the way: they are sent again within the time-out, and the link goes on.
    relay.LoseNextReliableSends(2);
    exchange(1500);
    EXPECT_GT(serverEarly, 0);
    for (const Side& side : sides)
    {
        SCOPED_TRACE(&side == &sides[0] ? "client" : "server");
        EXPECT_EQ(side.ends, 0);
        EXPECT_EQ(side.early, 0);
        EXPECT_EQ(side.outOfOrder, 0);
        EXPECT_GT(side.taken, side.sent - 40);
    }
    EXPECT_EQ(server.peer.GetConnectionList(), std::vector<SystemAddress>{clientAtServer});
    EXPECT_TRUE(client.peer.IsConnected(serverAtClient));
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUELT_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUELT_SANITIZED_BUILD 1
#endif
#endif

namespace
{
// The flood from one address: 250,000 requests a second at most, and no more than the server reads (the
// flood backs off when the server's socket drops datagrams). A flood faster than that loses the honest
// client's datagrams with the rest in the kernel, whatever the server admits: that measures the machine,
// not the admission (on a busy one the server got a third of a core, read about 100,000 a second and lost
// a quarter of the flood, honest datagrams with it). A sanitizer build's server reads a tenth of the
// optimised one's rate (about 50,000 a second under AddressSanitizer): there the flood is at a tenth.
int LargestFloodPerSecond()
{
#if defined(QUELT_SANITIZED_BUILD)
    return 25000;
#else
    return 250000;
#endif
}

// Fake connection requests from sockets that hold their tokens (they receive at their addresses) and
// never finish ENet's handshake: they take half-open links.
struct RequestsWithTokens
{
    RequestsWithTokens(uint16_t serverPort, int addresses, int socketsPerAddress) : port(serverPort)
    {
        for (int a = 0; a < addresses; ++a)
            for (int s = 0; s < socketsPerAddress; ++s)
            {
                sources.push_back(std::make_unique<RawSocket>(("127.0.0." + std::to_string(a + 2)).c_str()));
                tokens.push_back(0);
                EXPECT_TRUE(FetchToken(*sources.back(), port, tokens.back()));
            }
    }
    void operator()(size_t source, uint32_t id)
    {
        sources[source]->SendTo(port, EnetConnectionRequest(id, tokens[source]));
    }

    const uint16_t port;
    std::vector<std::unique_ptr<RawSocket>> sources;
    std::vector<uint32_t> tokens;
};
} // namespace

// An honest client 100 ms away (a relay holds its datagrams 50 ms each way) joins within 3 s under
// floods of fake connection requests: 1,000 a second over 200 or 1,000 addresses whose senders never
// answer (the server keeps nothing for them: a fixed room of half-open links was turned over faster
// than a handshake of round trips finishes), secured and unsecured; and from senders that hold their
// tokens, 1,000 a second over 64 addresses and a far larger flood from the ports of one other address
// (while fake requests displaced the oldest half-open link, in turn, the honest one was displaced
// before its first answer came back).
TEST(TransportHostileWire, AFarClientJoinsUnderFloodsOfFakeConnectionRequests)
{
    struct Case
    {
        const char* what;
        bool holdingTokens;
        int addresses;
        int socketsPerAddress;
        int perSecond;
        bool secured;
        bool asTheServerReads; // the flood's rate backs off to what the server reads
    };
    const Case cases[] = {
        {"1,000 a second over 200 addresses that never answer", false, 200, 1, 1000, false, false},
        {"1,000 a second over 200 addresses that never answer, secured", false, 200, 1, 1000, true, false},
        {"1,000 a second over 1,000 addresses that never answer", false, 1000, 1, 1000, false, false},
        {"1,000 a second over 1,000 addresses that never answer, secured", false, 1000, 1, 1000, true, false},
        {"1,000 a second over 64 addresses with their tokens", true, 64, 1, 1000, false, false},
        {"the largest flood from the ports of one address with their tokens", true, 1, 16,
         LargestFloodPerSecond(), false, true},
    };
    for (const Case& c : cases)
    {
        Server server(8, "", c.secured);
        std::function<void(size_t, uint32_t)> send;
        std::unique_ptr<UnprovenRequests> unproven;
        std::unique_ptr<RequestsWithTokens> withTokens;
        if (c.holdingTokens)
        {
            withTokens = std::make_unique<RequestsWithTokens>(server.port, c.addresses, c.socketsPerAddress);
            send = [&](size_t source, uint32_t id) { (*withTokens)(source, id); };
        }
        else
        {
            unproven = std::make_unique<UnprovenRequests>(server.port);
            send = [&](size_t source, uint32_t id) { (*unproven)(source, id); };
        }
        RequestFlood::CountDropped dropped;
        if (c.asTheServerReads)
            dropped = [port = server.port] { return ReadSocketBacklog(port).dropped; };
        RequestFlood flood(size_t(c.addresses * c.socketsPerAddress), c.perSecond, send, dropped);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            // A relay each: what the server sends to one client reaches no other.
            DelayingRelay relay(server.port, std::chrono::milliseconds(50));
            Client client;
            TransportPacket packet;
            ASSERT_EQ(client.peer.Connect(kLoopback, relay.GetClientSidePort(), ""), ConnectResult::Started);
            EXPECT_TRUE(WaitForID(client.peer, kIDConnectionRequestAccepted, packet, 3000))
                << c.what << ", attempt " << attempt << ", " << flood.GetSent() << " requests sent, "
                << uint64_t(flood.GetPerSecond()) << " a second now";
            // The server's side too: a client takes the server's answer to its hello for the link
            // made, and a link the server dropped before the client's last word never reached it.
            EXPECT_TRUE(WaitForID(server.peer, kIDNewIncomingConnection, packet, 3000) &&
                        packet.systemAddress == relay.GetClientAddressAtServer())
                << c.what << ", attempt " << attempt << ", on the server";
        }
    }
}

// The server keeps nothing for senders that never answer: under 1,000 fake requests a second from
// 1,000 addresses, each sending again and again, the heap the whole process holds grows by the flood's
// own threads alone (about 5 KB), not with the senders: a record of 16 bytes a sender would pass the
// bound, and a fixed room of half-open links, as before tokens, held ENet's peers' channels and
// answers for 128 of them (over 50 KB).
TEST(TransportHostileWire, AFloodFromSendersThatNeverAnswerKeepsNothingOnTheServer)
{
    const size_t kSenders = 1000;
    const long long kBound = 16 * 1024;
    Server server(8);
    UnprovenRequests requests(server.port);
    const long long before = HeapBytesInUse();
    long long most = before;
    RequestFlood flood(kSenders, 1000, [&](size_t source, uint32_t id) { requests(source, id); });
    // 2.5 s at least, and on a loaded machine until every sender has asked twice.
    for (int sample = 0; sample < 250 || (flood.GetSent() < 2 * kSenders && sample < 1000); ++sample)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        most = std::max(most, HeapBytesInUse());
    }
    const uint64_t sent = flood.GetSent();
    flood.Stop();
    EXPECT_GE(sent, 2 * kSenders); // every sender asked at least twice
    EXPECT_LT(most - before, kBound) << sent << " requests";
}

TEST(TransportHostileWire, PongsNobodyAskedForAreDroppedAndPingsAreAnsweredAtABoundedRate)
{
    LogCapture log;
    Client client;
    const uint16_t port = client.peer.GetInternalID().port;
    RawSocket pinged, elsewhere;
    std::vector<uint8_t> datagram;

    // One ping of the client's gets one answer handed on: from the address pinged, echoing its time.
    ASSERT_TRUE(client.peer.Ping(kLoopback, pinged.GetAddress().port));
    SystemAddress from;
    for (int waited = 0; waited < 8000 && !pinged.TryReceive(datagram, &from); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(datagram.size(), 16u);
    uint64_t sentTime = 0;
    for (int i = 8; i < 16; ++i)
        sentTime = sentTime << 8 | datagram[size_t(i)];
    struct Case
    {
        const char* what;
        const RawSocket& sender;
        uint64_t echoed;
    };
    const Case cases[] = {{"another address", elsewhere, sentTime},
                          {"a time not sent", pinged, sentTime + 1},
                          {"the answer", pinged, sentTime},
                          {"the answer again", pinged, sentTime}};
    for (const Case& c : cases)
        ASSERT_TRUE(c.sender.SendTo(port, PongDatagram(c.echoed))) << c.what;
    TransportPacket pong;
    ASSERT_TRUE(WaitForID(client.peer, kIDPong, pong));
    EXPECT_EQ(pong.systemAddress, pinged.GetAddress());
    EXPECT_FALSE(ArrivesWithin(client.peer, kIDPong, 100));

    // A flood of pongs nobody asked for, and of pings (as a reflector would be used): neither is
    // handed on or answered one by one, and the log says how many, not a line each.
    const int kFlood = 1000;
    std::vector<std::vector<uint8_t>> flood;
    for (int i = 0; i < kFlood; ++i)
    {
        flood.push_back(PongDatagram(uint64_t(i)));
        flood.push_back(PingDatagram(uint64_t(i)));
    }
    int answers = 0;
    const auto start = std::chrono::steady_clock::now();
    // As fast as the client reads: the kernel drops none of them however little of the machine it gets.
    SendAsFastAsRead(port, flood,
                     [&](const std::vector<uint8_t>& sent)
                     {
                         elsewhere.SendTo(port, sent);
                         while (elsewhere.TryReceive(datagram))
                             ++answers;
                     });
    for (int waited = 0; waited < 200; ++waited)
    {
        while (elsewhere.TryReceive(datagram))
            ++answers;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(answers, 1);
    EXPECT_LE(answers, int(TransportPeer::kPingAnswersPerSecond * (1.0 + seconds)) + 1);
    EXPECT_FALSE(ArrivesWithin(client.peer, kIDPong, 0));

    // The counts are told at most once a second: wait until they add up to most of the flood.
    int pongLines = 0, pingLines = 0;
    for (int waited = 0; waited < 3000; waited += 10)
    {
        if (LoggedDropCount(log, "unsolicited pongs", pongLines) >= uint64_t(kFlood) / 2 &&
            LoggedDropCount(log, "unconnected pings above the answering rate", pingLines) >=
                uint64_t(kFlood) / 2)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(LoggedDropCount(log, "unsolicited pongs", pongLines), uint64_t(kFlood) / 2);
    EXPECT_GE(LoggedDropCount(log, "unconnected pings above the answering rate", pingLines),
              uint64_t(kFlood) / 2);
    EXPECT_LE(pongLines, 4);
    EXPECT_LE(pingLines, 4);
}
