// Links whose far ends fall silent at once, as when the process at the far end stops (no farewell, no
// acknowledgements), against a transport server over 127.0.0.1: each ends by the time-out, however many
// the server holds. One client peer makes every link, each through an address pair of its own on a
// relay of the test's, so that the server sees as many remote machines; the relay then drops everything
// of the links it silences, both ways, and the client peer is shut down behind it (its socket closed,
// its farewells lost), which is what the server sees of a stopped process.
#include "tests/NetworkTransport/FloodAndRelay.h"
#include "tests/NetworkTransport/HeapBytesInUse.h"
#include "tests/NetworkTransport/LoopbackPeers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

using namespace loopback;

namespace
{
// A UDP socket bound to every address that tells, for each datagram it takes, the address it was sent
// to, and sends from whichever loopback address it is told.
class AnyAddressSocket
{
public:
    AnyAddressSocket()
    {
        m_Handle = socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        EXPECT_EQ(setsockopt(m_Handle, IPPROTO_IP, IP_PKTINFO, &on, sizeof(on)), 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        EXPECT_EQ(bind(m_Handle, reinterpret_cast<sockaddr*>(&any), sizeof(any)), 0);
        socklen_t size = sizeof(any);
        getsockname(m_Handle, reinterpret_cast<sockaddr*>(&any), &size);
        m_Port = ntohs(any.sin_port);
    }
    ~AnyAddressSocket() { close(m_Handle); }
    AnyAddressSocket(const AnyAddressSocket&) = delete;
    AnyAddressSocket& operator=(const AnyAddressSocket&) = delete;

    int GetHandle() const { return m_Handle; }
    uint16_t GetPort() const { return m_Port; }

    // The next datagram waiting, its sender and the address it was sent to, without waiting.
    bool TryReceive(std::vector<uint8_t>& datagram, SystemAddress& from, uint32_t& sentTo) const
    {
        datagram.resize(4096);
        sockaddr_in sender{};
        iovec part{datagram.data(), datagram.size()};
        alignas(cmsghdr) uint8_t control[CMSG_SPACE(sizeof(in_pktinfo))];
        msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof(sender);
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        const ssize_t size = recvmsg(m_Handle, &message, MSG_DONTWAIT);
        if (size < 0)
            return false;
        datagram.resize(size_t(size));
        from = SystemAddress(ntohl(sender.sin_addr.s_addr), ntohs(sender.sin_port));
        sentTo = 0;
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header))
            if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO)
            {
                in_pktinfo info;
                std::memcpy(&info, CMSG_DATA(header), sizeof(info));
                sentTo = ntohl(info.ipi_addr.s_addr);
            }
        return true;
    }

    // `source` and `target` in host byte order.
    void SendFrom(uint32_t source, const SystemAddress& target, const std::vector<uint8_t>& datagram) const
    {
        loopback::SendFromAddress(m_Handle, source, target, datagram.data(), datagram.size());
    }

private:
    int m_Handle = -1;
    uint16_t m_Port = 0;
};

// Links between client peers and a server through addresses of their own: a client reaches link i at
// ClientSideAddress(i) (127.2.x.y) and the server sees it from ServerSideAddress(i) (127.3.x.y). Two
// sockets carry every link; the address a datagram was sent to tells its link. A silenced link passes
// nothing more either way.
class LinkRelay
{
public:
    LinkRelay(uint16_t serverPort, size_t links)
        : m_Server(LoopbackAddress(serverPort)), m_Clients(links), m_Silenced(links)
    {
        for (std::atomic<bool>& silenced : m_Silenced)
            silenced = false;
        m_Thread = std::thread([this] { Run(); });
    }
    ~LinkRelay()
    {
        m_Stop = true;
        m_Thread.join();
    }

    SystemAddress ClientSideAddress(size_t link) const
    {
        return SystemAddress(Address(kClientSide, link), m_ClientSide.GetPort());
    }
    SystemAddress ServerSideAddress(size_t link) const
    {
        return SystemAddress(Address(kServerSide, link), m_ServerSide.GetPort());
    }
    void Silence(size_t first, size_t count)
    {
        for (size_t link = first; link < first + count; ++link)
            m_Silenced[link] = true;
    }

private:
    static constexpr uint32_t kClientSide = 0x7F020000u, kServerSide = 0x7F030000u;
    static uint32_t Address(uint32_t side, size_t link)
    {
        return side + uint32_t(link / 250) * 256 + uint32_t(link % 250) + 1;
    }
    // The link an address of `side` stands for, or the number of links when it stands for none.
    size_t Link(uint32_t side, uint32_t address) const
    {
        const uint32_t offset = address - side;
        const size_t link = size_t(offset >> 8) * 250 + (offset & 0xFF) - 1;
        return offset < 0x10000u && (offset & 0xFF) >= 1 && (offset & 0xFF) <= 250 && link < m_Clients.size()
                   ? link
                   : m_Clients.size();
    }
    void Run()
    {
        std::vector<uint8_t> datagram;
        SystemAddress from;
        uint32_t sentTo = 0;
        pollfd sockets[2] = {{m_ClientSide.GetHandle(), POLLIN, 0}, {m_ServerSide.GetHandle(), POLLIN, 0}};
        while (!m_Stop)
        {
            poll(sockets, 2, 5);
            while (m_ClientSide.TryReceive(datagram, from, sentTo))
            {
                const size_t link = Link(kClientSide, sentTo);
                if (link == m_Clients.size() || m_Silenced[link])
                    continue;
                m_Clients[link] = from;
                m_ServerSide.SendFrom(Address(kServerSide, link), m_Server, datagram);
            }
            while (m_ServerSide.TryReceive(datagram, from, sentTo))
            {
                const size_t link = Link(kServerSide, sentTo);
                if (link == m_Clients.size() || m_Silenced[link] || m_Clients[link].IsUnassigned())
                    continue;
                m_ClientSide.SendFrom(Address(kClientSide, link), m_Clients[link], datagram);
            }
        }
    }

    const SystemAddress m_Server;
    AnyAddressSocket m_ClientSide, m_ServerSide;
    std::vector<SystemAddress> m_Clients; // the relay's thread's alone
    std::vector<std::atomic<bool>> m_Silenced;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Connects `client` to links [first, first + count) of `relay`, a few attempts at a time (the server's
// room of half-open links is smaller than all of them); true once the server has reported each.
bool ConnectThrough(TransportPeer& client, TransportPeer& server, const LinkRelay& relay, size_t first,
                    size_t count)
{
    const size_t kAtOnce = 32;
    size_t asked = 0, accepted = 0, joined = 0;
    for (int waited = 0; waited < 30000 && (accepted < count || joined < count); ++waited)
    {
        while (asked < count && asked < accepted + kAtOnce)
        {
            const SystemAddress at = relay.ClientSideAddress(first + asked++);
            if (client.Connect(at.ToString(false), at.port, "") != ConnectResult::Started)
                return false;
        }
        TransportPacket packet;
        while (client.Receive(packet))
        {
            if (packet.data[0] == kIDConnectionRequestAccepted)
                ++accepted;
            else
                return false;
        }
        while (server.Receive(packet))
            if (packet.data[0] == kIDNewIncomingConnection)
                ++joined;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return accepted == count && joined == count;
}

// A server with links through a relay: two whose far end goes on answering, and those of a peer that
// stops. Relay links [0, kSilent) serve a first round of the stopping peer's, [kSilent, 2 kSilent) the
// round that falls silent.
struct SilencedServer
{
    static constexpr size_t kSilent = 500, kLive = 2, kFirstLive = 2 * kSilent;

    explicit SilencedServer(bool isSecured, const TransportSettings& settings) : secured(isSecured)
    {
        server.SetSettings(settings);
        if (secured)
        {
            EXPECT_TRUE(server.InitializeSecurity());
        }
        EXPECT_EQ(server.Startup(unsigned(kSilent + kLive), 0, kLoopback), StartupResult::Started);
        server.SetMaximumIncomingConnections(unsigned(kSilent + kLive));
        relay = std::make_unique<LinkRelay>(server.GetInternalID().port, kFirstLive + kLive);
        live.SetSettings(settings);
        stopping.SetSettings(settings);
        ends.reserve(kSilent);
    }

    // The first round: its links are made, for the stopping peer to end them by closing (its farewells
    // on the secured server), which leaves the tables of both sides (and the threads' heaps) at their
    // size for as many links, and the server's slots free at once for the round that falls silent.
    bool MakeFirstRound()
    {
        return live.Startup(unsigned(kLive), 0, kLoopback) == StartupResult::Started &&
               ConnectThrough(live, server, *relay, kFirstLive, kLive) &&
               stopping.Startup(unsigned(kSilent), 0, kLoopback) == StartupResult::Started &&
               ConnectThrough(stopping, server, *relay, 0, kSilent);
    }
    // True once the server has reported each link of the first round ended by its far end, and nothing else.
    bool FirstRoundEnded()
    {
        size_t ended = 0, other = 0;
        for (int waited = 0; waited < 8000 && ended < kSilent; ++waited)
        {
            TransportPacket packet;
            while (server.Receive(packet))
            {
                if (packet.isReport && packet.data[0] == kIDDisconnectionNotification)
                    ++ended;
                else
                    ++other;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return ended == kSilent && other == 0 && server.GetConnectionList().size() == kLive;
    }

    const bool secured;
    TransportPeer server, live, stopping;
    std::unique_ptr<LinkRelay> relay;
    std::vector<double> ends; // seconds after the silence
    size_t otherReports = 0;
};
} // namespace

// 500 links fall silent at once and the server reports each lost within the time-out (10 s) and one second
// of the silence, none before the time-out less one second (its last acknowledgement came up to a ping
// interval, half a second, before the silence), secured and unsecured; the links whose far end goes on
// answering stay up; and once the silent links are gone the heap the whole process holds has grown by less
// than 64 KB since before they were made, both servers together (both settled: the threads' work in flight
// done). ENet ended a link only when it sent its oldest unacknowledged command again, at doubling intervals
// from its round-trip estimate: links whose estimate was 6 ms instead of 5 ended 12.8 s after the silence,
// the others at 10.7 s. The secured and the unsecured server run side by side, so that the test waits one
// time-out; nothing is scaled in the sanitizer builds, whose servers end the links as early (9.5 to 10.0 s
// after the silence under ThreadSanitizer, the whole test 12 s).
TEST(TransportTimeOut, FiveHundredSilentLinksEndWithinTheTimeOutAndReturnTheirMemory)
{
    const size_t kSilent = SilencedServer::kSilent, kLive = SilencedServer::kLive;
    TransportSettings settings;
    const double timeout = settings.timeoutMilliseconds / 1000.0;
    ASSERT_EQ(settings.timeoutMilliseconds, 10000u);
    SilencedServer unsecured(false, settings), secured(true, settings);
    SilencedServer* const servers[] = {&unsecured, &secured};
    for (SilencedServer* s : servers)
        ASSERT_TRUE(s->MakeFirstRound()) << s->secured;
    // Side by side: a closing peer waits out its block for the acknowledgements that the relay's
    // sockets lose under the burst of 500 (the server's slots are free by then).
    std::thread closing([&] { unsecured.stopping.Shutdown(1000); });
    secured.stopping.Shutdown(1000);
    closing.join();
    for (SilencedServer* s : servers)
        ASSERT_TRUE(s->FirstRoundEnded()) << s->secured;
    const long long before = SettledHeapBytesInUse();
    for (SilencedServer* s : servers)
    {
        ASSERT_EQ(s->stopping.Startup(unsigned(kSilent), 0, kLoopback), StartupResult::Started);
        ASSERT_TRUE(ConnectThrough(s->stopping, s->server, *s->relay, kSilent, kSilent)) << s->secured;
        ASSERT_EQ(s->server.GetConnectionList().size(), kSilent + kLive) << s->secured;
    }

    // The stopping peers' links fall silent, then their sockets close (what they send on the way out is
    // lost).
    for (SilencedServer* s : servers)
        s->relay->Silence(kSilent, kSilent);
    const Clock::time_point silence = Clock::now();
    for (SilencedServer* s : servers)
        s->stopping.Shutdown(0);
    while ((unsecured.ends.size() < kSilent || secured.ends.size() < kSilent) &&
           SecondsSince(silence) < 2.5 * timeout)
    {
        for (SilencedServer* s : servers)
        {
            TransportPacket packet;
            while (s->server.Receive(packet))
            {
                if (packet.isReport && packet.data[0] == kIDConnectionLost && s->ends.size() < kSilent)
                    s->ends.push_back(SecondsSince(silence));
                else
                    ++s->otherReports;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    for (SilencedServer* s : servers)
    {
        const char* what = s->secured ? "secured" : "unsecured";
        ASSERT_EQ(s->ends.size(), kSilent) << what;
        const auto [first, last] = std::minmax_element(s->ends.begin(), s->ends.end());
        const size_t late = size_t(
            std::count_if(s->ends.begin(), s->ends.end(), [&](double end) { return end > timeout + 1.0; }));
        EXPECT_EQ(late, 0u) << what << ": ends from " << *first << " s to " << *last
                            << " s after the silence";
        EXPECT_GE(*first, timeout - 1.0) << what;
        EXPECT_EQ(s->otherReports, 0u) << what;
        std::vector<SystemAddress> liveLinks = {s->relay->ServerSideAddress(SilencedServer::kFirstLive),
                                                s->relay->ServerSideAddress(SilencedServer::kFirstLive + 1)};
        std::vector<SystemAddress> held = s->server.GetConnectionList();
        std::sort(held.begin(), held.end());
        std::sort(liveLinks.begin(), liveLinks.end());
        EXPECT_EQ(held, liveLinks) << what;
        EXPECT_EQ(s->live.GetConnectionList().size(), kLive) << what;
    }
    const long long after = SettledHeapBytesInUse();
    EXPECT_LT(after - before, 64 * 1024) << before << " bytes before, " << after << " after";
}
