// Hostile senders on loopback and a far path, shared by the transport's tests and the players' ones: a
// sender of datagrams from any loopback address that never reads an answer (as a spoofing one cannot),
// a flood of fake connection requests from such senders at a set rate or as fast as the server reads, a
// burst sent as fast as it is read, and a relay that puts an honest client a set delay away from its
// server and can replay what it passed. Nothing here asserts on speed.
#pragma once
#include "Platform/Network/ConnectionToken.h"
#include "Platform/Network/EnetDatagram.h"
#include "Platform/Network/LinkProof.h"
#include "tests/NetworkTransport/LoopbackPeers.h"

#include <enet/protocol.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace loopback
{
inline void AppendBigEndian(std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// ENet's connection request as one datagram, as a client that will never answer the server sends it,
// with `token` in its data field (where the transport's client puts the token it was given). A request
// names no peer and has no link to prove: its proof field is 0.
inline std::vector<uint8_t> EnetConnectionRequest(uint32_t connectID, uint32_t token = 0)
{
    std::vector<uint8_t> datagram;
    AppendBigEndian(datagram, EnetDatagramReader::kNoPeer, 2);
    AppendBigEndian(datagram, 0, LinkProof::kProofBytes);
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
    AppendBigEndian(datagram, token, 4);
    return datagram;
}

// The forged burst that once stopped a link's reliable data for minutes: ENet reliable sends on channel
// 0 for every sequence number, for each of the first `slots` peer slots and each of their four sessions,
// 120 commands a datagram (547 datagrams a session, 2,188 a slot), each carrying a user frame [1][0xEE].
// ENet took the ones in its window for the link's next ones and then threw the real ones away as
// repeats. `prove` fills a datagram's proof field (LinkProof.h) as the forger can: a blind one (left
// empty) writes what it guesses, here a value of its own for each datagram.
inline std::vector<std::vector<uint8_t>>
ForgedReliableBurst(uint16_t slots, const std::function<void(std::vector<uint8_t>&)>& prove = {})
{
    const int kCommands = 120;
    const uint8_t kForgedFrame[] = {1, 0xEE};
    std::vector<std::vector<uint8_t>> burst;
    for (uint16_t slot = 0; slot < slots; ++slot)
        for (uint16_t session = 0; session < 4; ++session)
            for (uint32_t first = 0; first < 65536; first += kCommands)
            {
                std::vector<uint8_t> datagram;
                AppendBigEndian(datagram,
                                ENET_PROTOCOL_HEADER_FLAG_SENT_TIME |
                                    uint16_t(session << ENET_PROTOCOL_HEADER_SESSION_SHIFT) | slot,
                                2);
                AppendBigEndian(datagram, first & 0xFFFF, 2);                                 // sent time
                AppendBigEndian(datagram, 0x9E3779B9u * (first + 1), LinkProof::kProofBytes); // a guess
                for (uint32_t sequence = first; sequence < first + kCommands && sequence < 65536; ++sequence)
                {
                    datagram.push_back(uint8_t(ENET_PROTOCOL_COMMAND_SEND_RELIABLE) |
                                       uint8_t(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE));
                    datagram.push_back(0); // channel 0
                    AppendBigEndian(datagram, sequence, 2);
                    AppendBigEndian(datagram, sizeof(kForgedFrame), 2);
                    datagram.insert(datagram.end(), kForgedFrame, kForgedFrame + sizeof(kForgedFrame));
                }
                if (prove)
                    prove(datagram);
                burst.push_back(std::move(datagram));
            }
    return burst;
}

// Sends a datagram through `handle` (a socket bound to every address) from the loopback address `source`
// (host byte order), whichever address the socket would have chosen.
inline bool SendFromAddress(int handle, uint32_t source, const SystemAddress& target, const uint8_t* data,
                            size_t size)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(target.binaryAddress);
    to.sin_port = htons(target.port);
    iovec part{const_cast<uint8_t*>(data), size};
    alignas(cmsghdr) uint8_t control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_name = &to;
    message.msg_namelen = sizeof(to);
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_spec_dst.s_addr = htonl(source);
    std::memcpy(CMSG_DATA(header), &info, sizeof(info));
    return sendmsg(handle, &message, 0) == ssize_t(size);
}

// Datagrams from any loopback address (all of 127.0.0.0/8 is this machine) through one socket, as a
// spoofing sender sends them: it names the source of each datagram, and never reads what comes back.
class SpoofingSender
{
public:
    SpoofingSender()
    {
        m_Handle = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        EXPECT_EQ(bind(m_Handle, reinterpret_cast<sockaddr*>(&any), sizeof(any)), 0);
    }
    ~SpoofingSender() { close(m_Handle); }
    SpoofingSender(const SpoofingSender&) = delete;
    SpoofingSender& operator=(const SpoofingSender&) = delete;

    // `source` in host byte order.
    bool SendFrom(uint32_t source, uint16_t port, const uint8_t* data, size_t size) const
    {
        return SendFromAddress(m_Handle, source, SystemAddress(INADDR_LOOPBACK, port), data, size);
    }

private:
    int m_Handle = -1;
};

// The i-th of the flooding addresses, 127.1.0.1 on: apart from the 127.0.0.x of the peers and sockets.
inline uint32_t FloodAddress(size_t i)
{
    return 0x7F010000u + uint32_t(i / 250) * 256 + uint32_t(i % 250) + 1;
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
    // The client as the server sees it.
    SystemAddress GetClientAddressAtServer() const { return m_ServerSide.GetAddress(); }
    // A datagram to the server from the client's address and port as the server knows them (what a
    // sender spoofing the client sends), at once.
    void SendToServer(const std::vector<uint8_t>& datagram) const
    {
        m_ServerSide.SendTo(m_ServerPort, datagram);
    }
    // A sender on the path that replays: the next `count` datagrams from the client that hold reliable
    // sends on ENet's channel 0 are kept as they passed, and each is sent to the server again as it was,
    // from the client's address and port, twice: once `soonAfter` more of the channel's reliable
    // commands have passed it, and once `lateAfter` have. Counted in commands, not time, so that a busy
    // machine moves the replay no nearer: ENet's 16-bit sequence numbers come round after 65,536, and a
    // replay from 37,000 to 65,000 commands back carries numbers ENet takes for ones ahead.
    void ReplayReliableSends(int count, uint32_t soonAfter, uint32_t lateAfter)
    {
        std::lock_guard<std::mutex> lock(m_ReplayMutex);
        m_ToKeep = count;
        m_SoonAfter = soonAfter;
        m_LateAfter = lateAfter;
    }
    // The kept datagrams sent again, soon and late.
    int GetSoonReplays() const { return m_SoonReplays; }
    int GetLateReplays() const { return m_LateReplays; }
    // Whether the client's channel-0 reliable sends have gone `count` past the last kept one: the real
    // sends under the late replays' numbers have come by then when `count` is 65,536 or more.
    bool HasSentPastKept(uint64_t count)
    {
        std::lock_guard<std::mutex> lock(m_ReplayMutex);
        return m_ToKeep == 0 && m_Sequence >= m_LastKept + count;
    }

private:
    struct Held
    {
        std::chrono::steady_clock::time_point due;
        bool toServer;
        std::vector<uint8_t> datagram;
    };
    struct Kept
    {
        std::vector<uint8_t> datagram;
        uint64_t sequence; // the highest of its channel-0 reliable sends, counted past the 16 bits
        bool soonSent = false;
    };
    // The client's channel-0 reliable sequence numbers in `datagram`, counted on from the highest so far
    // (a number is the nearest count to it with those 16 bits); the highest of them, or 0 for none.
    uint64_t NoteSequence(const std::vector<uint8_t>& datagram)
    {
        uint64_t highest = 0;
        EnetDatagramReader reader(datagram.data(), datagram.size());
        while (reader.Next())
        {
            const uint8_t* command = datagram.data() + reader.GetCommandOffset();
            if (reader.GetCommand() != ENET_PROTOCOL_COMMAND_SEND_RELIABLE || command[1] != 0)
                continue;
            const uint16_t low = uint16_t(command[2] << 8 | command[3]);
            uint64_t sequence = (m_Sequence & ~uint64_t(0xFFFF)) | low;
            if (sequence + 32768 < m_Sequence)
                sequence += 65536;
            else if (sequence > m_Sequence + 32768 && sequence >= 65536)
                sequence -= 65536;
            m_Sequence = std::max(m_Sequence, sequence);
            highest = std::max(highest, sequence);
        }
        return highest;
    }
    void Replay(const std::vector<uint8_t>& datagram)
    {
        std::lock_guard<std::mutex> lock(m_ReplayMutex);
        const uint64_t sequence = NoteSequence(datagram);
        if (sequence != 0 && m_ToKeep > 0)
        {
            --m_ToKeep;
            m_Kept.push_back({datagram, sequence});
            m_LastKept = sequence;
        }
        for (size_t i = 0; i < m_Kept.size();)
        {
            Kept& kept = m_Kept[i];
            if (!kept.soonSent && m_Sequence >= kept.sequence + m_SoonAfter)
            {
                kept.soonSent = true;
                m_ServerSide.SendTo(m_ServerPort, kept.datagram);
                ++m_SoonReplays;
            }
            if (m_Sequence >= kept.sequence + m_LateAfter)
            {
                m_ServerSide.SendTo(m_ServerPort, kept.datagram);
                ++m_LateReplays;
                m_Kept.erase(m_Kept.begin() + std::ptrdiff_t(i));
                continue;
            }
            ++i;
        }
    }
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
                Replay(datagram);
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
    // The replays' (the relay thread's, and the settings its owner gives).
    std::mutex m_ReplayMutex;
    int m_ToKeep = 0;
    uint32_t m_SoonAfter = 0, m_LateAfter = 0;
    uint64_t m_Sequence = 0, m_LastKept = 0;
    std::vector<Kept> m_Kept;
    std::atomic<int> m_SoonReplays{0}, m_LateReplays{0};
    std::thread m_Thread;
};

// What the system's table of UDP sockets tells of the socket that datagrams to 127.0.0.1:`port` reach
// (bound there or to every address): the bytes waiting in its receive buffer, and the datagrams the
// kernel dropped for want of room there (its owner read too slowly). Zeros when it is not there.
struct SocketBacklog
{
    uint64_t unreadBytes = 0;
    uint64_t dropped = 0;
};

inline SocketBacklog ReadSocketBacklog(uint16_t port)
{
    // Each line: slot, local address and port (the address's 32 bits in network order read as a
    // number), remote address, state, send and receive queues, ... and the drops last.
    char loopback[16], every[16];
    std::snprintf(loopback, sizeof(loopback), "%08X:%04X", unsigned(htonl(INADDR_LOOPBACK)), unsigned(port));
    std::snprintf(every, sizeof(every), "%08X:%04X", 0u, unsigned(port));
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line); // the column names
    while (std::getline(table, line))
    {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, field, last;
        fields >> slot >> local;
        if (local != loopback && local != every)
            continue;
        fields >> remote >> state >> queues;
        while (fields >> field)
            last = field;
        SocketBacklog backlog;
        const size_t colon = queues.find(':');
        if (colon != std::string::npos)
            backlog.unreadBytes = std::strtoull(queues.c_str() + colon + 1, nullptr, 16);
        backlog.dropped = std::strtoull(last.c_str(), nullptr, 10);
        return backlog;
    }
    return SocketBacklog();
}

// Sends `datagrams` in order through `send` to the socket that datagrams to 127.0.0.1:`port` reach, as
// fast as its owner reads them: a few at a time, each few held back while more than 128 KB wait unread
// there (the transport's socket holds 512 KB, a datagram of 1,200 bytes taking 2.3 KB of it), so that
// the kernel drops none for want of room however small a share of the machine the reader gets (sent at
// one thread's pace beside a busy machine's work, a burst lost an eighth).
inline void SendAsFastAsRead(uint16_t port, const std::vector<std::vector<uint8_t>>& datagrams,
                             const std::function<void(const std::vector<uint8_t>&)>& send)
{
    const uint64_t kMostUnread = 128 * 1024;
    const size_t kAtOnce = 16;
    const auto kPause = std::chrono::microseconds(200);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20); // a reader that stopped
    for (size_t i = 0; i < datagrams.size(); ++i)
    {
        if (i % kAtOnce == 0)
            while (ReadSocketBacklog(port).unreadBytes > kMostUnread &&
                   std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(kPause);
        send(datagrams[i]);
    }
}

// Sends fake requests at `perSecond` in all, over `sources` senders in turn, until stopped: from several
// threads, as one thread's sends fall short of the largest rate. `send` sends request number `id` (each
// has its own) from sender `source`. With `dropped` (what the target's socket has dropped so far, as
// ReadSocketBacklog tells), the rate is `perSecond` at most and what the target reads: halved whenever
// its socket dropped datagrams since the last look, raised slowly while it did not, and never below a
// tenth. A flood faster than the target reads loses the honest client's datagrams with its own in the
// kernel: that measures the share of the machine the target gets (on a busy one, a third of a core
// beside the flood's own threads), not what it does with what it reads.
class RequestFlood
{
public:
    using SendOne = std::function<void(size_t source, uint32_t id)>;
    using CountDropped = std::function<uint64_t()>;
    RequestFlood(size_t sources, int perSecond, SendOne send, CountDropped dropped = {})
        : m_Sources(sources), m_Send(std::move(send)), m_PerSecond(perSecond)
    {
        const size_t threads = std::min<size_t>(kThreads, m_Sources);
        for (size_t t = 0; t < threads; ++t)
            m_Threads.emplace_back([this, t, threads, governed = bool(dropped)]
                                   { Run(t, threads, governed); });
        if (dropped)
            m_Threads.emplace_back([this, perSecond, dropped] { Govern(perSecond, dropped); });
    }
    ~RequestFlood() { Stop(); }
    void Stop()
    {
        m_Stop = true;
        for (std::thread& thread : m_Threads)
            if (thread.joinable())
                thread.join();
    }
    uint64_t GetSent() const { return m_Sent; }
    // The rate sent at now, in all.
    double GetPerSecond() const { return m_PerSecond; }

private:
    static constexpr size_t kThreads = 4;
    // How often a governed flood looks at the target's drops, and how far behind its rate one of its
    // threads may fall (while the machine runs others): it catches up no more, as a burst of that
    // backlog would overflow the target's socket itself.
    static constexpr std::chrono::milliseconds kGovernPeriod{20};
    static constexpr double kMostBehindSeconds = 0.01;

    void Run(size_t first, size_t step, bool governed)
    {
        auto last = std::chrono::steady_clock::now();
        double owed = 0.0;
        size_t source = first;
        uint32_t id = uint32_t(first) << 28;
        while (!m_Stop)
        {
            const auto now = std::chrono::steady_clock::now();
            const double perSecond = m_PerSecond / double(step);
            owed += std::chrono::duration<double>(now - last).count() * perSecond;
            last = now;
            if (governed)
                owed = std::min(owed, std::max(1.0, perSecond * kMostBehindSeconds));
            for (; owed >= 1.0 && !m_Stop; owed -= 1.0)
            {
                m_Send(source, ++id);
                source = source + step < m_Sources ? source + step : first;
                ++m_Sent;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void Govern(int most, const CountDropped& dropped)
    {
        const double least = most / 10.0;
        uint64_t seen = dropped();
        while (!m_Stop)
        {
            std::this_thread::sleep_for(kGovernPeriod);
            const uint64_t now = dropped();
            const double rate = m_PerSecond;
            m_PerSecond =
                now != seen ? std::max(least, rate / 2) : std::min(double(most), rate + most / 100.0);
            seen = now;
        }
    }

    const size_t m_Sources;
    const SendOne m_Send;
    std::atomic<double> m_PerSecond;
    std::atomic<bool> m_Stop{false};
    std::atomic<uint64_t> m_Sent{0};
    std::vector<std::thread> m_Threads;
};

// Fake requests from loopback addresses whose senders never answer, as spoofed ones cannot: each is a
// token request and a connection request with a token of its own making, from the same sender, so that
// every sender of a flood asks for links (were the kinds taken in turn over an even number of senders,
// each thread's round would give every sender the same kind, and only half of them would). Nothing is
// allocated a request, so that a count of the server's memory sees the server's alone.
struct UnprovenRequests
{
    static constexpr size_t kConnectSize = 2 + LinkProof::kProofBytes + sizeof(ENetProtocolConnect);

    explicit UnprovenRequests(uint16_t serverPort) : port(serverPort)
    {
        WriteTokenRequest(tokenRequest, 77);
        const std::vector<uint8_t> made = EnetConnectionRequest(0);
        EXPECT_EQ(made.size(), kConnectSize);
        std::memcpy(connect, made.data(), std::min(made.size(), kConnectSize));
    }
    // Called from several threads at once.
    void operator()(size_t source, uint32_t id) const
    {
        sender.SendFrom(FloodAddress(source), port, tokenRequest, sizeof(tokenRequest));
        uint8_t datagram[kConnectSize];
        std::memcpy(datagram, connect, kConnectSize);
        const uint32_t guess = id * 2654435761u;
        for (int i = 0; i < 4; ++i)
        {
            datagram[kConnectSize - 8 + size_t(i)] = uint8_t(id >> (24 - 8 * i)); // the connect ID
            datagram[kConnectSize - 4 + size_t(i)] = uint8_t(guess >> (24 - 8 * i));
        }
        sender.SendFrom(FloodAddress(source), port, datagram, sizeof(datagram));
    }

    const uint16_t port;
    SpoofingSender sender;
    uint8_t tokenRequest[kTokenDatagramSize];
    uint8_t connect[kConnectSize];
};
} // namespace loopback
