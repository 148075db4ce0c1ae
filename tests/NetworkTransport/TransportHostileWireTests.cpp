// A hostile peer on the wire, against transport peers over 127.0.0.1: ENet disconnections spoofed from
// a client's address or made by flipping one bit of ENet's framing on the way, floods of fake
// connection requests, unsolicited pongs and floods of pings. The attacker is a raw UDP socket, or a
// relay on the path between client and server. Waits are bounded; no assertion is on speed.
#include "Platform/Network/EnetDatagram.h"
#include "tests/NetworkTransport/LoopbackPeers.h"
#include "tests/Support/LogCapture.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <enet/protocol.h>
#include <memory>
#include <mutex>
#include <sched.h>

using namespace loopback;

namespace
{
void AppendBigEndian(std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// ENet's DISCONNECT as one datagram: the header (peer ID and session, no sent time) and the 8-byte command.
std::vector<uint8_t> EnetDisconnect(uint16_t peerID, uint8_t session)
{
    std::vector<uint8_t> datagram;
    AppendBigEndian(datagram, uint16_t(session << ENET_PROTOCOL_HEADER_SESSION_SHIFT | peerID), 2);
    datagram.push_back(ENET_PROTOCOL_COMMAND_DISCONNECT);
    datagram.push_back(0xFF); // no channel
    AppendBigEndian(datagram, 0, 2);
    AppendBigEndian(datagram, kIDDisconnectionNotification, 4);
    return datagram;
}

// ENet's connection request as one datagram, as a client that will never answer the server sends it.
std::vector<uint8_t> EnetConnectionRequest(uint32_t connectID)
{
    std::vector<uint8_t> datagram;
    AppendBigEndian(datagram, EnetDatagramReader::kNoPeer, 2);
    datagram.push_back(uint8_t(ENET_PROTOCOL_COMMAND_CONNECT) |
                       uint8_t(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE));
    datagram.push_back(0xFF);
    AppendBigEndian(datagram, 1, 2);
    AppendBigEndian(datagram, 0, 2);     // outgoing peer ID
    datagram.push_back(0xFF);            // incoming session
    datagram.push_back(0xFF);            // outgoing session
    AppendBigEndian(datagram, 1400, 4);  // MTU
    AppendBigEndian(datagram, 32768, 4); // window size
    AppendBigEndian(datagram, 3, 4);     // channels
    AppendBigEndian(datagram, 0, 4);     // bandwidths
    AppendBigEndian(datagram, 0, 4);
    AppendBigEndian(datagram, 5000, 4); // throttle interval, acceleration, deceleration
    AppendBigEndian(datagram, 2, 4);
    AppendBigEndian(datagram, 2, 4);
    AppendBigEndian(datagram, connectID, 4);
    AppendBigEndian(datagram, 0, 4);
    return datagram;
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

// Whether `text` is logged within a bounded wait (the transport tells its counts from its own thread).
bool LoggedWithin(const LogCapture& log, const std::string& text, int maximumMilliseconds = 3000)
{
    for (int waited = 0; waited < maximumMilliseconds && !log.Contains(text); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return log.Contains(text);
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

TEST(TransportHostileWire, ASecuredLinkOutlivesSpoofedAndAlteredDisconnectionsAnUnsecuredOneCannot)
{
    // A spoof: ENet's DISCONNECT from the client's address and port, to every slot and session of the
    // server (an attacker does not know which ones the client has). An alteration: one bit of a
    // reliable send on its way to the server turns it into a DISCONNECT. A secured link keeps going
    // (ENet's framing is not sealed, the farewell is); an unsecured one ends, which ENet cannot tell
    // from the client's own leaving.
    enum class Attack
    {
        Spoof,
        Flip,
    };
    struct Case
    {
        bool secured;
        Attack attack;
        bool ends;
    };
    const Case cases[] = {{true, Attack::Spoof, false},
                          {true, Attack::Flip, false},
                          {false, Attack::Spoof, true},
                          {false, Attack::Flip, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.secured ? "secured, " : "unsecured, ") +
                     (c.attack == Attack::Spoof ? "spoofed" : "flipped"));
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
        else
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
        client.peer.Send(marker, sizeof(marker), PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                         serverAtClient, false);
        TransportPacket seen;
        ASSERT_TRUE(WaitFor(
            server.peer,
            [](const TransportPacket& p) {
                return p.data[0] == 150 || p.data[0] == kIDDisconnectionNotification ||
                       p.data[0] == kIDConnectionLost;
            },
            seen));
        if (c.ends)
        {
            EXPECT_TRUE(seen.isReport);
            EXPECT_EQ(seen.systemAddress, clientAtServer);
            EXPECT_FALSE(server.peer.IsConnected(clientAtServer));
            continue;
        }
        EXPECT_EQ(seen.data, std::vector<uint8_t>{150});
        EXPECT_TRUE(server.peer.IsConnected(clientAtServer));
        EXPECT_TRUE(client.peer.IsConnected(serverAtClient));
        EXPECT_FALSE(ArrivesWithin(server.peer, kIDDisconnectionNotification, 100));
        EXPECT_FALSE(ArrivesWithin(server.peer, kIDConnectionLost, 0));
        EXPECT_TRUE(LoggedWithin(log, "unsealed disconnections of secured links: "));
    }
}

TEST(TransportHostileWire, FakeConnectionRequestsNeverKeepAnHonestClientOut)
{
    // Requests that never finish ENet's handshake (the server's answers reach sockets that never
    // reply): first a burst from one address, then a steady trickle from many while honest clients
    // join. Without bounds they would hold every slot of the server for ENet's 30 s.
    LogCapture log;
    Server server(8);
    RawSocket burst("127.0.0.2");
    for (uint32_t i = 1; i <= 40; ++i)
        burst.SendTo(server.port, EnetConnectionRequest(i));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Client first;
    EXPECT_TRUE(Join(server, first));

    std::atomic<bool> stop{false};
    std::thread trickle(
        [&]
        {
            std::vector<std::unique_ptr<RawSocket>> sources;
            for (int i = 3; i < 11; ++i)
                sources.push_back(std::make_unique<RawSocket>(("127.0.0." + std::to_string(i)).c_str()));
            for (uint32_t id = 1000; !stop; ++id)
            {
                sources[id % sources.size()]->SendTo(server.port, EnetConnectionRequest(id));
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
// port of its address and from another address. ENet takes what it has seen for repeats (the request's
// identifier, reliable sequence numbers, unreliable windows) and what comes from elsewhere for no link's,
// so nothing old is delivered again and the replayed request makes no second link. But the replayed
// datagrams echo old send times, which both ends took for round trips of seconds: with ENet's resend
// time past the time-out, a datagram lost afterwards ended the link instead of being sent again.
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
// The flood from one address: 250,000 requests a second. A flood faster than the server reads fills
// its socket, which then loses the honest client's datagrams with the rest, whatever the server admits:
// that measures the machine, not the admission. A sanitizer build's server reads a tenth of the
// optimised one's rate (about 50,000 a second under AddressSanitizer), and on fewer than eight cores
// the flood's four sending threads take the server's share; both flood at a tenth.
int LargestFloodPerSecond()
{
#if defined(QUELT_SANITIZED_BUILD)
    return 25000;
#else
    cpu_set_t cores;
    const bool known = sched_getaffinity(0, sizeof(cores), &cores) == 0;
    return known && CPU_COUNT(&cores) >= 8 ? 250000 : 25000;
#endif
}

// A relay of the test's between an honest client and the server that holds every datagram, both ways,
// for `oneWay` before passing it on: the client is that far away.
class DelayingRelay
{
public:
    DelayingRelay(uint16_t serverPort, std::chrono::milliseconds oneWay)
        : m_ServerPort(serverPort), m_OneWay(oneWay)
    {
        m_Thread = std::thread([this] { Run(); });
    }
    ~DelayingRelay()
    {
        m_Stop = true;
        m_Thread.join();
    }
    uint16_t GetClientSidePort() const { return m_ClientSide.GetAddress().port; }

private:
    struct Held
    {
        std::chrono::steady_clock::time_point due;
        bool toServer;
        std::vector<uint8_t> datagram;
    };
    void Run()
    {
        std::deque<Held> held;
        std::vector<uint8_t> datagram;
        SystemAddress from;
        uint16_t clientPort = 0;
        while (!m_Stop)
        {
            const auto now = std::chrono::steady_clock::now();
            while (m_ClientSide.TryReceive(datagram, &from))
            {
                clientPort = from.port; // one client only
                held.push_back({now + m_OneWay, true, datagram});
            }
            while (m_ServerSide.TryReceive(datagram))
                held.push_back({now + m_OneWay, false, datagram});
            while (!held.empty() && held.front().due <= now)
            {
                if (held.front().toServer)
                    m_ServerSide.SendTo(m_ServerPort, held.front().datagram);
                else if (clientPort)
                    m_ClientSide.SendTo(clientPort, held.front().datagram);
                held.pop_front();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    const uint16_t m_ServerPort;
    const std::chrono::milliseconds m_OneWay;
    RawSocket m_ServerSide, m_ClientSide;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};

// Sends fake connection requests at `perSecond` in all from the sockets given, in turn, until stopped:
// from several threads, as one thread's sends fall short of the largest rate.
class RequestFlood
{
public:
    RequestFlood(uint16_t serverPort, std::vector<std::unique_ptr<RawSocket>> sources, int perSecond)
        : m_Sources(std::move(sources))
    {
        const size_t threads = std::min<size_t>(kThreads, m_Sources.size());
        for (size_t t = 0; t < threads; ++t)
            m_Threads.emplace_back([this, t, threads, serverPort, perSecond]
                                   { Run(t, threads, serverPort, double(perSecond) / double(threads)); });
    }
    ~RequestFlood()
    {
        m_Stop = true;
        for (std::thread& thread : m_Threads)
            thread.join();
    }
    uint64_t GetSent() const { return m_Sent; }

private:
    static constexpr size_t kThreads = 4;
    void Run(size_t first, size_t step, uint16_t serverPort, double perSecond)
    {
        const auto start = std::chrono::steady_clock::now();
        uint64_t sent = 0;
        size_t source = first;
        uint32_t id = uint32_t(first) << 28;
        while (!m_Stop)
        {
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            for (const uint64_t due = uint64_t(elapsed * perSecond); sent < due && !m_Stop; ++sent)
            {
                m_Sources[source]->SendTo(serverPort, EnetConnectionRequest(++id));
                source = source + step < m_Sources.size() ? source + step : first;
                ++m_Sent;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::vector<std::unique_ptr<RawSocket>> m_Sources;
    std::atomic<bool> m_Stop{false};
    std::atomic<uint64_t> m_Sent{0};
    std::vector<std::thread> m_Threads;
};
} // namespace

// An honest client 100 ms away (a relay holds its datagrams 50 ms each way) joins within 3 s under a
// flood of fake connection requests spread over 64 addresses, and under a far larger one from the
// ports of one other address. Its handshake takes round trips: while fake requests displaced the oldest
// half-open link, in turn, the honest one was displaced before its first answer came back.
TEST(TransportHostileWire, AFarClientJoinsUnderFloodsOfFakeConnectionRequests)
{
    struct Case
    {
        const char* what;
        int addresses;
        int socketsPerAddress;
        int perSecond;
    };
    const Case cases[] = {
        {"1,000 a second over 64 addresses", 64, 1, 1000},
        {"the largest flood from the ports of one address", 1, 16, LargestFloodPerSecond()},
    };
    for (const Case& c : cases)
    {
        Server server(8);
        std::vector<std::unique_ptr<RawSocket>> sources;
        for (int a = 0; a < c.addresses; ++a)
            for (int s = 0; s < c.socketsPerAddress; ++s)
                sources.push_back(std::make_unique<RawSocket>(("127.0.0." + std::to_string(a + 2)).c_str()));
        RequestFlood flood(server.port, std::move(sources), c.perSecond);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            // A relay each: what the server sends to one client reaches no other.
            DelayingRelay relay(server.port, std::chrono::milliseconds(50));
            Client client;
            TransportPacket packet;
            ASSERT_EQ(client.peer.Connect(kLoopback, relay.GetClientSidePort(), ""), ConnectResult::Started);
            EXPECT_TRUE(WaitForID(client.peer, kIDConnectionRequestAccepted, packet, 3000))
                << c.what << ", attempt " << attempt << ", " << flood.GetSent() << " requests sent";
        }
    }
}

namespace
{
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
} // namespace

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
    int answers = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFlood; ++i)
    {
        elsewhere.SendTo(port, PongDatagram(uint64_t(i)));
        elsewhere.SendTo(port, PingDatagram(uint64_t(i)));
        if (i % 50 == 49)
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // no flood of the test's own sockets
        while (elsewhere.TryReceive(datagram))
            ++answers;
    }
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
