// Pings played on replaced socket calls: what a failing socket, a silent target and a raw socket's
// foreign replies do, the echo that goes out, and the manager running one ping at a time. The calls
// are the test's, so no ICMP permission is needed.
#include "Runtime/Network/NetworkPing.h"
#include "tests/Network/NetworkTestSupport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
enum class PingStep
{
    kNone,
    kOpenEither,
    kOpenDatagram,
    kTimeout,
    kConnect,
    kSend,
};

// The sockets the fake calls pretend to be, shared with the ping thread.
struct FakeSockets
{
    std::mutex mutex;
    PingStep failing = PingStep::kNone;
    int opened = 0;
    int closed = 0;
    int openedType = 0;
    int receives = 0;
    // Replies handed out in order; past them, a receive times out (EAGAIN).
    std::deque<std::vector<uint8_t>> replies;
    std::vector<uint8_t> sent;
    std::vector<std::string> connectedTo;
    // While set, a receive waits (bounded) before answering.
    bool hold = false;
};
FakeSockets* s_Fake = nullptr;

int FakeOpen(int type)
{
    std::lock_guard<std::mutex> lock(s_Fake->mutex);
    if (s_Fake->failing == PingStep::kOpenEither ||
        (s_Fake->failing == PingStep::kOpenDatagram && type == SOCK_DGRAM))
    {
        errno = EACCES;
        return -1;
    }
    ++s_Fake->opened;
    s_Fake->openedType = type;
    return 1000 + s_Fake->opened;
}

int FakeFailAt(PingStep step)
{
    std::lock_guard<std::mutex> lock(s_Fake->mutex);
    if (s_Fake->failing != step)
        return 0;
    errno = EIO;
    return -1;
}

int FakeSetReceiveTimeout(int, int)
{
    return FakeFailAt(PingStep::kTimeout);
}

int FakeConnect(int, const sockaddr_in& address)
{
    if (FakeFailAt(PingStep::kConnect) != 0)
        return -1;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
    std::lock_guard<std::mutex> lock(s_Fake->mutex);
    s_Fake->connectedTo.push_back(text);
    return 0;
}

ssize_t FakeSend(int, const void* data, size_t size)
{
    if (FakeFailAt(PingStep::kSend) != 0)
        return -1;
    std::lock_guard<std::mutex> lock(s_Fake->mutex);
    s_Fake->sent.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return ssize_t(size);
}

ssize_t FakeReceive(int, void* data, size_t size)
{
    for (int waited = 0; waited < 10000; ++waited)
    {
        {
            std::lock_guard<std::mutex> lock(s_Fake->mutex);
            if (!s_Fake->hold)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::lock_guard<std::mutex> lock(s_Fake->mutex);
    ++s_Fake->receives;
    if (s_Fake->replies.empty())
    {
        errno = EAGAIN;
        return -1;
    }
    const std::vector<uint8_t> reply = s_Fake->replies.front();
    s_Fake->replies.pop_front();
    const size_t length = std::min(size, reply.size());
    std::memcpy(data, reply.data(), length);
    return ssize_t(length);
}

int FakeClose(int)
{
    std::lock_guard<std::mutex> lock(s_Fake->mutex);
    ++s_Fake->closed;
    return 0;
}

const PingSocketCalls kFakeCalls = {FakeOpen, FakeSetReceiveTimeout, FakeConnect,
                                    FakeSend, FakeReceive,           FakeClose};

uint16_t OurIdentifier()
{
    return uint16_t(getpid());
}

// An echo reply as a datagram ICMP socket hands it over: the ICMP message alone.
std::vector<uint8_t> DatagramReply()
{
    std::vector<uint8_t> reply(64, 'X');
    reply[0] = 0;
    reply[1] = 0;
    return reply;
}

// An ICMP message of `type` carrying `identifier` as a raw socket hands it over: behind a 20-byte IPv4
// header.
std::vector<uint8_t> RawReply(uint8_t type, uint16_t identifier)
{
    std::vector<uint8_t> reply(20 + 64, 0);
    reply[0] = 0x45;
    reply[20] = type;
    reply[24] = uint8_t(identifier >> 8);
    reply[25] = uint8_t(identifier);
    return reply;
}

class PingTest : public NetworkTest::ManagerTest
{
protected:
    void SetUp() override
    {
        s_Fake = &m_Fake;
        SetPingSocketCalls(&kFakeCalls);
        NetworkTest::ManagerTest::SetUp();
    }
    void TearDown() override
    {
        {
            std::lock_guard<std::mutex> lock(m_Fake.mutex);
            m_Fake.hold = false;
        }
        NetworkTest::ManagerTest::TearDown();
        SetPingSocketCalls(nullptr);
        s_Fake = nullptr;
    }

    // Runs the ping thread's work for `ip` here and answers the finished ping's time, or -2 when it never
    // became done.
    int PingOnce(const std::string& ip)
    {
        Ping* ping = new Ping(ip);
        ping->Retain(); // the ping thread's reference, released by PingImpl
        PingImpl(ping);
        const int result = ping->GetIsDone() ? ping->GetTime() : -2;
        if (!ping->GetIsDone())
        {
            EXPECT_EQ(ping->GetTime(), -1) << ip;
        }
        ping->Release();
        return result;
    }

    FakeSockets m_Fake;
};
} // namespace

TEST_F(PingTest, FailingSocketsLeaveThePingUndoneAndSilenceEndsItWithoutATime)
{
    struct Case
    {
        const char* name;
        std::string ip;
        PingStep failing;
        int expected; // the time; -2 for never done
        int opened;
    };
    const Case cases[] = {
        {"an empty address", "", PingStep::kNone, -2, 0},
        {"a host name (never resolved)", "localhost", PingStep::kNone, -2, 0},
        {"no ICMP socket of either kind", "127.0.0.1", PingStep::kOpenEither, -2, 0},
        {"the receive time-out refused", "127.0.0.1", PingStep::kTimeout, -2, 1},
        {"connect failing", "127.0.0.1", PingStep::kConnect, -2, 1},
        {"send failing", "127.0.0.1", PingStep::kSend, -2, 1},
        {"no answer within the time-out", "127.0.0.1", PingStep::kNone, -1, 1},
    };
    for (const Case& c : cases)
    {
        {
            std::lock_guard<std::mutex> lock(m_Fake.mutex);
            m_Fake.failing = c.failing;
            m_Fake.opened = m_Fake.closed = 0;
            m_Fake.replies.clear();
        }
        EXPECT_EQ(PingOnce(c.ip), c.expected) << c.name;
        // Every socket opened is closed again, whatever failed.
        EXPECT_EQ(m_Fake.opened, c.opened) << c.name;
        EXPECT_EQ(m_Fake.closed, c.opened) << c.name;
    }
}

TEST_F(PingTest, TheEchoIsWellFormedAndADatagramSocketsReplyEndsThePingWithATime)
{
    m_Fake.replies.push_back(DatagramReply());
    EXPECT_GE(PingOnce("127.0.0.1"), 0);
    EXPECT_EQ(m_Fake.openedType, SOCK_DGRAM);
    EXPECT_EQ(m_Fake.connectedTo, std::vector<std::string>{"127.0.0.1"});
    // An echo request (type 8, code 0) carrying our identifier, whose checksum sums the message to ones.
    const std::vector<uint8_t>& echo = m_Fake.sent;
    ASSERT_EQ(echo.size(), 64u);
    EXPECT_EQ(echo[0], 8);
    EXPECT_EQ(echo[1], 0);
    EXPECT_EQ(uint16_t(echo[4] << 8 | echo[5]), OurIdentifier());
    uint32_t sum = 0;
    for (size_t i = 0; i < echo.size(); i += 2)
        sum += uint32_t(echo[i] << 8 | echo[i + 1]);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    EXPECT_EQ(sum, 0xFFFFu);
}

TEST_F(PingTest, ARawSocketCountsOnlyAnEchoReplyWithOurIdentifier)
{
    // Datagram ICMP sockets refused, raw ones allowed: foreign messages are read past.
    struct Run
    {
        const char* name;
        std::vector<std::vector<uint8_t>> replies;
        bool timed;
    };
    const std::vector<uint8_t> cut(10, 0x45);
    const Run runs[] = {
        {"foreign messages, then ours",
         {RawReply(0, uint16_t(OurIdentifier() + 1)), RawReply(3, OurIdentifier()), cut,
          RawReply(8, OurIdentifier()), RawReply(0, OurIdentifier())},
         true},
        {"foreign messages, then silence",
         {RawReply(0, uint16_t(OurIdentifier() + 1)), RawReply(3, OurIdentifier())},
         false},
    };
    for (const Run& run : runs)
    {
        m_Fake.failing = PingStep::kOpenDatagram;
        m_Fake.receives = 0;
        m_Fake.replies.assign(run.replies.begin(), run.replies.end());
        const int time = PingOnce("127.0.0.1");
        EXPECT_EQ(m_Fake.openedType, SOCK_RAW) << run.name;
        if (run.timed)
            EXPECT_GE(time, 0) << run.name;
        else
            EXPECT_EQ(time, -1) << run.name;
        // Every foreign message was read, and nothing after the reply that counted.
        EXPECT_EQ(m_Fake.receives, int(run.replies.size()) + (run.timed ? 0 : 1)) << run.name;
    }
}

TEST_F(PingTest, TheManagerRunsOnePingAtATimeAndTheQueuedOnesAfterIt)
{
    m_Fake.hold = true;
    m_Fake.replies = {DatagramReply(), DatagramReply()};
    Ping* first = new Ping("127.0.0.1");
    Ping* second = new Ping("127.0.0.2");
    m_Manager->PingWrapper(first);
    m_Manager->PingWrapper(second);
    const auto connected = [this]
    {
        std::lock_guard<std::mutex> lock(m_Fake.mutex);
        return m_Fake.connectedTo;
    };
    ASSERT_TRUE(PumpUntil([&] { return connected().size() == 1; }));
    // Frames pass while the first waits for its answer: the second stays queued.
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(connected(), std::vector<std::string>{"127.0.0.1"});
    EXPECT_FALSE(first->GetIsDone());
    {
        std::lock_guard<std::mutex> lock(m_Fake.mutex);
        m_Fake.hold = false;
    }
    ASSERT_TRUE(PumpUntil([&] { return second->GetIsDone(); }));
    EXPECT_TRUE(first->GetIsDone());
    EXPECT_GE(first->GetTime(), 0);
    EXPECT_GE(second->GetTime(), 0);
    EXPECT_EQ(connected(), (std::vector<std::string>{"127.0.0.1", "127.0.0.2"}));
    first->Release();
    second->Release();

    // A ping still queued when the manager goes is released by it (the sanitizers see a leak or a second
    // release); the one running is waited for.
    {
        std::lock_guard<std::mutex> lock(m_Fake.mutex);
        m_Fake.hold = true;
    }
    Ping* running = new Ping("127.0.0.3");
    Ping* queued = new Ping("127.0.0.4");
    m_Manager->PingWrapper(running);
    m_Manager->PingWrapper(queued);
    running->Release();
    queued->Release();
}

// This machine's own addresses as the manager reports them: dotted, without loopback.
TEST(LocalAddresses, OwnAddressesAreDottedAndLeaveOutLoopback)
{
    char slots[10][16];
    const int count = GetIPs(slots);
    ASSERT_GE(count, 0);
    ASSERT_LE(count, 10);
    for (int i = 0; i < count; ++i)
    {
        in_addr address{};
        EXPECT_NE(inet_aton(slots[i], &address), 0) << slots[i];
        EXPECT_STRNE(slots[i], "127.0.0.1");
    }
    for (int i = count; i < 10; ++i)
        EXPECT_EQ(slots[i][0], '\0');
    in_addr local{};
    EXPECT_NE(inet_aton(GetLocalIP().c_str(), &local), 0) << GetLocalIP();

    // The probe's address is a setting: towards loopback the system sends from loopback. Only dotted
    // addresses are taken.
    const std::string probe = GetLocalAddressProbe();
    EXPECT_EQ(probe, "192.0.2.1");
    for (const char* refused : {"", "localhost", "1.2.3", "256.1.1.1", "1.2.3.4 "})
    {
        EXPECT_FALSE(SetLocalAddressProbe(refused)) << refused;
        EXPECT_EQ(GetLocalAddressProbe(), probe) << refused;
    }
    ASSERT_TRUE(SetLocalAddressProbe("127.0.0.1"));
    EXPECT_EQ(GetLocalIP(), "127.0.0.1");
    ASSERT_TRUE(SetLocalAddressProbe(probe));
}
