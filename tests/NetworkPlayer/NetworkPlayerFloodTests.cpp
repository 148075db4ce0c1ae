// Two copies of the player under hostile senders: one hosts, one joins (through a relay of the test's),
// both run by the real plovex on the bundle of network.json, at the player's own pace of 30 frames a
// second. Under a flood of fake connection requests from loopback addresses whose senders never
// answer, the client joins from far away (the relay holds each datagram 50 ms each way;
// Fixtures/FloodProbe.cs); under a forged burst from the client's address and port, an established
// link's calls go on (Fixtures/BurstProbe.cs); under a replay of its datagrams long after they passed,
// no call is lost (Fixtures/ReplayProbe.cs). The test steers the players through files it writes as
// it reads their lines. Waits are bounded; the one deadline is the join's, which is the behaviour asked.
#include "tests/NetworkTransport/FloodAndRelay.h"
#include "tests/Support/ProcessRun.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

using namespace loopback;

namespace
{
// A bound of the players' runs only: 150 s at their pace, past what the check takes even when every
// client is kept out (an attempt kept out ends after one to two of the transport's time-outs of 10 s).
const int kFloodFrames = 4500;
const char* const kMark = "net: ";

// The lines a running player prints with the probes' mark, as they come.
class PlayerLines
{
public:
    void Read(const std::string& line)
    {
        if (line.rfind(kMark, 0) != 0)
            return;
        std::string text = line.substr(std::char_traits<char>::length(kMark));
        while (!text.empty() && (text.back() == ' ' || text.back() == '\r'))
            text.pop_back();
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Lines.push_back(text);
        m_Changed.notify_all();
    }
    void End()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Ended = true;
        m_Changed.notify_all();
    }
    // The first line so far, or to come, that begins with one of `starts`; empty when the run ended
    // without one or a hung player printed none within `hangBound`.
    std::string WaitForLine(const std::vector<std::string>& starts,
                            std::chrono::seconds hangBound = std::chrono::seconds(60))
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        std::string found;
        m_Changed.wait_for(lock, hangBound,
                           [&]
                           {
                               for (const std::string& line : m_Lines)
                                   for (const std::string& start : starts)
                                       if (line.rfind(start, 0) == 0)
                                       {
                                           found = line;
                                           return true;
                                       }
                               return m_Ended;
                           });
        return found;
    }
    // Whether `count` lines that begin with `start` came, waiting as above.
    bool WaitForCount(const std::string& start, size_t count,
                      std::chrono::seconds hangBound = std::chrono::seconds(60))
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        const auto counted = [&]
        {
            return size_t(std::count_if(m_Lines.begin(), m_Lines.end(),
                                        [&](const std::string& line) { return line.rfind(start, 0) == 0; }));
        };
        m_Changed.wait_for(lock, hangBound, [&] { return counted() >= count || m_Ended; });
        return counted() >= count;
    }
    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Lines;
    }

private:
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<std::string> m_Lines;
    bool m_Ended = false;
};

// The folder through which the test steers its players, removed with everything in it afterwards.
class ControlFolder
{
public:
    ControlFolder()
    {
        std::string name = (std::filesystem::temp_directory_path() / "quelt-flood-XXXXXX").string();
        if (mkdtemp(name.data()))
            m_Path = name;
    }
    ~ControlFolder()
    {
        std::error_code ignored;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ignored);
    }
    ControlFolder(const ControlFolder&) = delete;
    ControlFolder& operator=(const ControlFolder&) = delete;

    const std::string& Path() const { return m_Path; }
    // Written whole under another name first: a player never reads half of it.
    bool Write(const std::string& name, const std::string& text) const
    {
        const std::string writing = m_Path + "/.writing";
        {
            std::ofstream out(writing);
            out << text;
            if (!out)
                return false;
        }
        return std::rename(writing.c_str(), (m_Path + "/" + name).c_str()) == 0;
    }

private:
    std::string m_Path;
};

std::future<ProcessResult> StartFloodPlayer(const std::string& role, const ControlFolder& control,
                                            PlayerLines& lines)
{
    const std::vector<std::string> environment = {"QUELT_NET_ROLE=" + role,
                                                  "QUELT_NET_CONTROL=" + control.Path()};
    return std::async(
        std::launch::async,
        [environment, &lines]
        {
            ProcessResult run = RunRuntimeHost(
                QUELT_PLOVEX,
                {"--headless", "--frames", std::to_string(kFloodFrames), "--bundle", QUELT_NETWORK_BUNDLE},
                environment, [&lines](const std::string& line) { lines.Read(line); });
            lines.End();
            return run;
        });
}

// A host and a client of one check's roles ("<prefix>-host", "<prefix>-client"), steered through one
// control folder; however the test ends, both quit at their next frame before their runs are waited for.
struct SteeredPlayers
{
    explicit SteeredPlayers(const std::string& prefix)
        : host(StartFloodPlayer(prefix + "-host", control, hostLines)),
          client(StartFloodPlayer(prefix + "-client", control, clientLines))
    {
    }
    ~SteeredPlayers() { control.Write("done", ""); }

    ControlFolder control;
    PlayerLines hostLines, clientLines;
    std::future<ProcessResult> host, client;
};

// The number after `start` in `line`, or -1.
long NumberAfter(const std::string& line, const std::string& start)
{
    if (line.rfind(start, 0) != 0)
        return -1;
    char* end = nullptr;
    const long number = std::strtol(line.c_str() + start.size(), &end, 10);
    return end == line.c_str() + start.size() ? -1 : number;
}
} // namespace

// An honest client 100 ms away joins within 3 s while the host is flooded with 1,000 fake connection
// requests a second (each sender also asks for its token, whose answer nobody reads) over 200 and over
// 1,000 loopback addresses, unsecured and secured: the host keeps nothing for a request whose sender
// has not shown it receives at its address. Before, a fixed room of half-open links was turned over by
// such a flood faster than the far client's handshake of round trips finished, for as long as it
// lasted. One host serves every case (it hosts again with security half-way); the client joins again
// each case through a relay of its own, and the host must have seen it, and only it, connect.
TEST(NetworkPlayer, AFarClientJoinsUnderFloodsOfFakeConnectionRequests)
{
    struct Case
    {
        int addresses;
        bool secured;
    };
    const Case cases[] = {{200, false}, {1000, false}, {200, true}, {1000, true}};
    const long kJoinDeadlineMilliseconds = 3000;

    SteeredPlayers players("flood");
    const ControlFolder& control = players.control;
    ASSERT_FALSE(control.Path().empty());
    PlayerLines &hostLines = players.hostLines, &clientLines = players.clientLines;
    std::future<ProcessResult>&host = players.host, &client = players.client;

    std::vector<std::string> expectedHostLines;
    bool hostSecured = false;
    const std::string unsecured = "hosting unsecured on port ";
    long port = NumberAfter(hostLines.WaitForLine({unsecured}), unsecured);
    ASSERT_GT(port, 0) << "the host never hosted";
    expectedHostLines.push_back(unsecured + std::to_string(port));
    int playersHere = 0; // players the host has seen since it last started hosting
    size_t joins = 0;
    for (size_t round = 0; round < std::size(cases); ++round)
    {
        const Case& c = cases[round];
        const std::string what = std::to_string(c.addresses) + " addresses" + (c.secured ? ", secured" : "");
        SCOPED_TRACE(what);
        if (c.secured && !hostSecured)
        {
            hostSecured = true;
            ASSERT_TRUE(control.Write("secured", ""));
            const std::string start = "hosting secured on port ";
            port = NumberAfter(hostLines.WaitForLine({start}), start);
            ASSERT_GT(port, 0) << hostLines.Lines().size() << " host lines";
            expectedHostLines.push_back(start + std::to_string(port));
            playersHere = 0;
        }
        UnprovenRequests requests{uint16_t(port)};
        RequestFlood flood(size_t(c.addresses), 1000,
                           [&](size_t source, uint32_t id) { requests(source, id); });
        // Long enough to turn over a room of 128 half-open links twice.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Kept until the client's farewell has passed it, so that the host sees the client leave.
        DelayingRelay relay(uint16_t(port), std::chrono::milliseconds(50));
        const std::string name = "round " + std::to_string(round) + " ";
        ASSERT_TRUE(
            control.Write("round-" + std::to_string(round), std::to_string(relay.GetClientSidePort())));
        const std::string joined = name + "joined after ";
        const std::string result = clientLines.WaitForLine({joined, name + "failed "});
        const long milliseconds = NumberAfter(result, joined);
        EXPECT_GE(milliseconds, 0) << "kept out: " << (result.empty() ? "no answer" : result) << ", "
                                   << flood.GetSent() << " fake requests sent";
        EXPECT_LE(milliseconds, kJoinDeadlineMilliseconds) << flood.GetSent() << " fake requests sent";
        if (milliseconds < 0)
            continue;
        ++playersHere;
        const std::string player = std::to_string(playersHere);
        expectedHostLines.push_back("OnPlayerConnected " + player + " " +
                                    relay.GetClientAddressAtServer().ToString() + " of 1");
        expectedHostLines.push_back("OnPlayerDisconnected " + player);
        EXPECT_TRUE(hostLines.WaitForCount("OnPlayerDisconnected ", ++joins));
    }
    EXPECT_TRUE(control.Write("done", ""));
    const ProcessResult hostRun = host.get();
    const ProcessResult clientRun = client.get();
    ASSERT_EQ(hostRun.status, 0) << hostRun.output;
    ASSERT_EQ(clientRun.status, 0) << clientRun.output;

    // The host heard the far client each time, from the relay's address, and never a flooding one.
    std::vector<std::string> heard;
    for (const std::string& line : hostLines.Lines())
        if (line.rfind("hosting ", 0) == 0 || line.rfind("OnPlayer", 0) == 0)
            heard.push_back(line);
    EXPECT_EQ(heard, expectedHostLines) << hostRun.output;
    EXPECT_EQ(hostRun.output.find("InitializeServer -"), std::string::npos) << hostRun.output;
    EXPECT_EQ(hostRun.output.find("You may not be connected when initializing security layer."),
              std::string::npos)
        << hostRun.output;
}

// The forged burst through two players (ForgedReliableBurst: reliable sends on channel 0 for every
// sequence number, for the first four slots and each of their sessions), sent to the host from the
// client's address and port by a sender that never sees the link's traffic, unsecured and secured. The
// client calls the host by name every frame and the host echoes each call back; before, the host's
// ENet took the forged sends for the client's next ones and threw the client's real ones away as
// repeats: 60 echoes came in the 6 s before the burst and 3 in the 9 s after it, while both players
// kept the link. Now every call comes back, in order, the link stays, and the host counts the forged
// datagrams as dropped and says nothing of tampering (the secured round once logged it). The client joins
// through a relay of the test's that holds nothing, so that the test can send from the client's address and
// port as the host knows them.
TEST(NetworkPlayer, AForgedBurstChangesNothingOnALinkBetweenTwoPlayers)
{
    const size_t kEchoesBefore = 30, kEchoesAfter = 60;
    SteeredPlayers players("burst");
    const ControlFolder& control = players.control;
    ASSERT_FALSE(control.Path().empty());
    PlayerLines &hostLines = players.hostLines, &clientLines = players.clientLines;
    std::future<ProcessResult>&host = players.host, &client = players.client;

    const std::string unsecured = "hosting unsecured on port ";
    long port = NumberAfter(hostLines.WaitForLine({unsecured}), unsecured);
    ASSERT_GT(port, 0) << "the host never hosted";
    size_t forgedSent = 0;
    uint64_t lostInKernel = 0; // at the host's socket, while the bursts were read
    for (int round = 0; round < 2; ++round)
    {
        const bool secured = round == 1;
        SCOPED_TRACE(secured ? "secured" : "unsecured");
        if (secured)
        {
            ASSERT_TRUE(control.Write("secured", ""));
            const std::string start = "hosting secured on port ";
            port = NumberAfter(hostLines.WaitForLine({start}), start);
            ASSERT_GT(port, 0);
        }
        DelayingRelay relay(uint16_t(port), std::chrono::milliseconds(0));
        const std::string name = "round " + std::to_string(round) + " ";
        ASSERT_TRUE(
            control.Write("round-" + std::to_string(round), std::to_string(relay.GetClientSidePort())));
        ASSERT_EQ(clientLines.WaitForLine({name + "joined", name + "failed "}), name + "joined");
        ASSERT_TRUE(clientLines.WaitForCount(name + "echo ", kEchoesBefore, std::chrono::seconds(20)));
        const std::vector<std::vector<uint8_t>> burst = ForgedReliableBurst(4);
        const uint64_t lostBefore = ReadSocketBacklog(uint16_t(port)).dropped;
        SendAsFastAsRead(uint16_t(port), burst,
                         [&](const std::vector<uint8_t>& datagram) { relay.SendToServer(datagram); });
        forgedSent += burst.size();
        const std::vector<std::string> byTheBurst = clientLines.Lines();
        const size_t echoedByTheBurst = size_t(std::count_if(byTheBurst.begin(), byTheBurst.end(),
                                                             [&](const std::string& line)
                                                             { return line.rfind(name + "echo ", 0) == 0; }));
        EXPECT_TRUE(clientLines.WaitForCount(name + "echo ", echoedByTheBurst + kEchoesAfter,
                                             std::chrono::seconds(20)))
            << "the calls stopped after the burst";
        lostInKernel += ReadSocketBacklog(uint16_t(port)).dropped - lostBefore;
        ASSERT_TRUE(control.Write("stop-" + std::to_string(round), ""));
        const std::string sentLine = clientLines.WaitForLine({name + "sent "});
        const long sent = NumberAfter(sentLine, name + "sent ");
        ASSERT_GT(sent, 0);
        EXPECT_EQ(clientLines.WaitForLine({name + "left", name + "lost "}, std::chrono::seconds(20)),
                  name + "left");
        std::vector<long> echoes;
        for (const std::string& line : clientLines.Lines())
            if (NumberAfter(line, name + "echo ") >= 0)
                echoes.push_back(NumberAfter(line, name + "echo "));
        std::vector<long> expected(static_cast<size_t>(sent));
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = long(i);
        EXPECT_EQ(echoes, expected);
        EXPECT_TRUE(hostLines.WaitForCount("OnPlayerDisconnected ", size_t(round) + 1));
    }
    EXPECT_TRUE(control.Write("done", ""));
    const ProcessResult hostRun = host.get();
    const ProcessResult clientRun = client.get();
    ASSERT_EQ(hostRun.status, 0) << hostRun.output;
    ASSERT_EQ(clientRun.status, 0) << clientRun.output;
    // The host counted every one it read. Sent as fast as the host reads, the kernel loses none for want
    // of room; what it lost all the same is in its own count.
    const std::string kDropped = "datagrams without their link's proof: ";
    uint64_t dropped = 0;
    for (size_t at = hostRun.output.find(kDropped); at != std::string::npos;
         at = hostRun.output.find(kDropped, at + 1))
        dropped += std::strtoull(hostRun.output.c_str() + at + kDropped.size(), nullptr, 10);
    EXPECT_GE(dropped + lostInKernel, forgedSent)
        << lostInKernel << " lost in the kernel; " << hostRun.output;
    // And no more but the stragglers of each round's end: a datagram of the client's that ENet sent again
    // (its disconnection, on a machine too busy to see the answer in time) after the host let the link go
    // has no link left to prove it (one seen in the ASan build pinned to two cores).
    const uint64_t kStragglersARound = 4;
    EXPECT_LE(dropped, forgedSent + 2 * kStragglersARound) << hostRun.output;
    // Nothing reached the link: nothing is said as tampering (the secured round once logged it).
    EXPECT_EQ(hostRun.output.find("tampered"), std::string::npos) << hostRun.output;
    for (const std::string& line : clientLines.Lines())
        EXPECT_EQ(line.find(" lost "), std::string::npos) << line;
}

// A sender on the path replays a secured link's datagrams between two players: the relay the client
// joins through keeps 200 of its datagrams that carry calls and sends each to the host again, as it was,
// 100 of the channel's sends later and once 45,000 have passed (the client calls the host by name 100
// times a frame), and the calls go on until ENet's 16-bit sequence numbers have come round past the kept
// ones. Before, the host's ENet took the late replays' numbers for ones ahead and then threw the real
// calls under them away as repeats, and the seal dropped the old frames: calls were lost without a
// word. Now the host refuses every replayed datagram by its counter and counts it: it takes every call,
// in order, says nothing of tampering, and the client leaves as it came.
TEST(NetworkPlayer, AReplayAfterTheSequenceCameRoundChangesNothingBetweenTwoPlayers)
{
    const int kKept = 200;
    const uint64_t kSequenceRange = 65536;
    SteeredPlayers players("replay");
    const ControlFolder& control = players.control;
    ASSERT_FALSE(control.Path().empty());
    PlayerLines &hostLines = players.hostLines, &clientLines = players.clientLines;
    std::future<ProcessResult>&host = players.host, &client = players.client;

    ASSERT_GT(
        NumberAfter(hostLines.WaitForLine({"hosting unsecured on port "}), "hosting unsecured on port "), 0);
    ASSERT_TRUE(control.Write("secured", ""));
    const std::string secured = "hosting secured on port ";
    const long port = NumberAfter(hostLines.WaitForLine({secured}), secured);
    ASSERT_GT(port, 0);
    DelayingRelay relay(uint16_t(port), std::chrono::milliseconds(0));
    ASSERT_TRUE(control.Write("round-0", std::to_string(relay.GetClientSidePort())));
    ASSERT_EQ(clientLines.WaitForLine({"round 0 joined", "round 0 failed "}), "round 0 joined");
    relay.ReplayReliableSends(kKept, 100, 45000);
    const uint64_t lostBefore = ReadSocketBacklog(uint16_t(port)).dropped;
    // A bound for a hung player only: the calls come at the players' pace.
    for (int waited = 0; waited < 2400 && !relay.HasSentPastKept(kSequenceRange + 1000); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(relay.GetSoonReplays(), kKept);
    EXPECT_EQ(relay.GetLateReplays(), kKept);
    ASSERT_TRUE(control.Write("stop-0", ""));
    const std::string end = hostLines.WaitForLine({"round 0 end sent "});
    long sent = -1, taken = -1, outOfOrder = -1;
    EXPECT_EQ(std::sscanf(end.c_str(), "round 0 end sent %ld taken %ld out of order %ld", &sent, &taken,
                          &outOfOrder),
              3)
        << end;
    EXPECT_GT(sent, long(kSequenceRange));
    EXPECT_EQ(taken, sent);
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(clientLines.WaitForLine({"round 0 left", "round 0 lost "}), "round 0 left");
    // What the kernel dropped at the host's socket, which no count of the host's can see (read while
    // the socket is there).
    const uint64_t lost = ReadSocketBacklog(uint16_t(port)).dropped - lostBefore;
    EXPECT_TRUE(control.Write("done", ""));
    const ProcessResult hostRun = host.get();
    const ProcessResult clientRun = client.get();
    ASSERT_EQ(hostRun.status, 0) << hostRun.output;
    ASSERT_EQ(clientRun.status, 0) << clientRun.output;
    EXPECT_EQ(hostRun.output.find("tampered"), std::string::npos) << hostRun.output;
    const std::string kRefused = "datagrams of a link sent again (taken before, or too old): ";
    uint64_t refused = 0;
    for (size_t at = hostRun.output.find(kRefused); at != std::string::npos;
         at = hostRun.output.find(kRefused, at + 1))
        refused += std::strtoull(hostRun.output.c_str() + at + kRefused.size(), nullptr, 10);
    EXPECT_GE(refused + lost, uint64_t(2 * kKept)) << lost << " lost in the kernel; " << hostRun.output;
    EXPECT_LE(refused, uint64_t(2 * kKept));
}
