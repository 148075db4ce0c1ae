// Calls by name as a server routes and keeps them, against a hostile player: every malformed or
// unauthorised call is refused with an error and changes nothing, and an honest player who joins later
// is still served the calls that stayed in the buffer.
#include "Platform/Network/TransportMessageIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Network/NetworkView.h"
#include "tests/Network/NetworkTestSupport.h"
#include "tests/Support/LogCapture.h"

#include <string>
#include <vector>

using NetworkTest::ManagerTest;
using NetworkTest::SceneViewID;
using NetworkTest::TestView;

namespace
{
// The payload's head: view ID and mode.
BitStream CallHead(const NetworkViewID& id, uint32_t mode)
{
    BitStream stream;
    id.Write(stream);
    stream.WriteBitsLittleEndian(mode, 3);
    return stream;
}

// A call as a peer sends it: [11][name length][name][bit count][payload].
std::vector<uint8_t> CallBytes(const std::string& name, const BitStream& payload)
{
    BitStream stream;
    stream.WriteUInt8(kIDRemoteProcedureCall);
    stream.WriteUInt8(uint8_t(name.size()));
    stream.WriteBytes(reinterpret_cast<const uint8_t*>(name.data()), name.size());
    stream.WriteUInt32(uint32_t(payload.GetNumberOfBitsUsed()));
    stream.WriteBytes(payload.GetData(), payload.GetNumberOfBytesUsed());
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

std::vector<uint8_t> RemoveCallsBytes(int32_t player, const NetworkViewID& id, uint32_t mask)
{
    BitStream stream;
    stream.WriteUInt8(NetworkManager::kMsgRemoveRPCs);
    stream.WriteInt32(player);
    id.Write(stream);
    stream.WriteUInt32(mask);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

bool SendTo(TransportPeer& peer, const std::vector<uint8_t>& bytes, const SystemAddress& target)
{
    return peer.Send(bytes.data(), bytes.size(), PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                     target, false);
}
} // namespace

class CallRoutingTest : public ManagerTest
{
protected:
    // A bare client through the handshake with the manager's server.
    void JoinServer(TransportPeer& client, const SystemAddress& server)
    {
        StartRawPeer(client);
        ASSERT_TRUE(RawConnect(client, server.port));
        ASSERT_TRUE(SendTo(client, {NetworkManager::kMsgClientInit, 0, 0, 0, 1}, server));
        TransportPacket reply;
        ASSERT_TRUE(RawReceive(client, NetworkManager::kMsgServerInit, reply));
    }
};

TEST_F(CallRoutingTest, AHostilePlayersCallsAreRefusedAndALateJoinerGetsWhatStayedBuffered)
{
    TestView target(SceneViewID(3));
    NetworkManager::RegisterRPC("Probe");
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, false), 0);
    m_Manager->SetMaximumBufferedCallsPerAddress(2);
    const SystemAddress server(0x7F000001u, uint16_t(m_Manager->GetPort()));
    TransportPeer hostile;
    JoinServer(hostile, server);

    // The server keeps one call of its own.
    m_Manager->PerformRPC("Probe", NetworkManager::kRPCTargetOthers | NetworkManager::kRPCBuffered,
                          CallHead(SceneViewID(3), 5), SceneViewID(3), 0);
    ASSERT_EQ(m_Manager->GetRPCBufferSize(), 1u);

    LogCapture log;
    BitStream truncated;
    truncated.Write1();
    BitStream relayed = CallHead(SceneViewID(3), NetworkManager::kRPCTargetPlayer);
    relayed.Write1();
    relayed.WriteInt32(99);
    BitStream relayCut = CallHead(SceneViewID(3), NetworkManager::kRPCTargetPlayer);
    relayCut.Write1();
    const uint32_t kept = NetworkManager::kRPCTargetOthers | NetworkManager::kRPCBuffered;
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"a cut view ID", CallBytes("Probe", truncated), "Refused a truncated call 'Probe'"},
        {"a relay to nobody", CallBytes("Probe", relayed), "the player 99 is not connected"},
        {"a relay without its player", CallBytes("Probe", relayCut), "to pass on to another player"},
        {"an unknown name", CallBytes("Nope", CallHead(SceneViewID(3), 0)), "'Nope'"},
        {"a view that is not there", CallBytes("Probe", CallHead(SceneViewID(9), 0)), "doesn't exist"},
        {"kept call one", CallBytes("Probe", CallHead(SceneViewID(3), kept)), "Added RPC 'Probe'"},
        {"kept call two", CallBytes("Probe", CallHead(SceneViewID(3), kept)), "Added RPC 'Probe'"},
        {"kept call past the cap", CallBytes("Probe", CallHead(SceneViewID(3), kept)),
         "its address keeps 2 buffered calls"},
        {"a cut removal", {NetworkManager::kMsgRemoveRPCs, 0, 0}, "a truncated remove-calls request"},
        {"removing the server's calls", RemoveCallsBytes(0, NetworkViewID(), 0xFFFFFFFFu),
         "remove the calls of player 0"},
    };
    m_Manager->SetDebugLevel(1);
    for (const Case& c : cases)
    {
        ASSERT_TRUE(SendTo(hostile, c.bytes, server)) << c.what;
        EXPECT_TRUE(PumpUntil([&] { return log.Contains(c.logged); })) << c.what;
    }
    EXPECT_EQ(m_Manager->GetRPCBufferSize(), 3u); // the server's and two of the hostile's

    // The hostile player's removal of "everyone's" calls is narrowed to its own.
    ASSERT_TRUE(SendTo(hostile, RemoveCallsBytes(-1, NetworkViewID(), 0xFFFFFFFFu), server));
    ASSERT_TRUE(PumpUntil([&] { return m_Manager->GetRPCBufferSize() == 1u; }));
    EXPECT_TRUE(log.Contains("2 RPC function were removed with RemoveRPC"));

    // A player who joins later is served the server's kept call.
    TransportPeer late;
    JoinServer(late, server);
    TransportPacket call;
    ASSERT_TRUE(RawReceive(late, kIDTimestamp, call));
    const std::string bytes(call.data.begin(), call.data.end());
    EXPECT_NE(bytes.find("Probe"), std::string::npos);
    EXPECT_EQ(m_Manager->GetConnectionCount(), 2);
    EXPECT_TRUE(hostile.IsConnected(server));
}

TEST_F(CallRoutingTest, RemovingCallsMatchesPlayerViewAndGroupTogether)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, false), 0);
    const BitStream payload = CallHead(SceneViewID(3), 5);
    // sender, view, group
    m_Manager->AddRPC("A", 1, SceneViewID(3), 3, payload);
    m_Manager->AddRPC("B", 1, SceneViewID(4), 0, payload);
    m_Manager->AddRPC("C", 2, SceneViewID(3), 0, payload);
    struct Case
    {
        int player;
        NetworkViewID view;
        uint32_t mask;
        size_t left;
    };
    const Case cases[] = {
        {1, NetworkViewID(), 1u << 0, 2}, // only B: A is group 3
        {-1, SceneViewID(3), 1u << 3, 1}, // then A
        {-1, NetworkViewID(), ~0u, 0},    // everything
    };
    for (const Case& c : cases)
    {
        m_Manager->RemoveRPCs(c.player, c.view, c.mask);
        EXPECT_EQ(m_Manager->GetRPCBufferSize(), c.left) << c.player;
    }
}

TEST_F(CallRoutingTest, TheEnginesOwnCallsFromAHostilePlayerAreRefusedWhole)
{
    TestView target(SceneViewID(3)); // the server's scene view
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, false), 0);
    // The init reply gave the player its batches; one more is its cap.
    const int batchesGiven = m_Manager->GetMinimumAllocatableViewIDs() / 50;
    m_Manager->SetMaximumBatchesPerPlayer(batchesGiven + 1);
    const SystemAddress server(0x7F000001u, uint16_t(m_Manager->GetPort()));
    TransportPeer hostile;
    JoinServer(hostile, server);
    const int batchesBefore = m_Manager->GetViewIDAllocator().CountBatchesOwnedBy(1);

    // An instantiation payload: group, GUID, component index, position, rotation, count, IDs.
    auto instantiate = [](uint32_t count, const std::vector<NetworkViewID>& ids)
    {
        BitStream payload;
        for (int i = 0; i < 5; ++i)
            payload.WriteUInt32(0);
        payload.WriteUInt8(255);
        for (int i = 0; i < 7; ++i)
            payload.WriteFloat(0);
        payload.WriteUInt32(count);
        for (const NetworkViewID& id : ids)
            id.Write(payload);
        return CallBytes("__RPCNetworkInstantiate", payload);
    };
    NetworkViewID serversID;
    serversID.SetAllocatedID(1); // batch 0 is the server's
    BitStream destroyScene, destroyCut, empty, batch;
    SceneViewID(3).Write(destroyScene);
    destroyCut.Write1();
    batch.WriteUInt32(7);
    LogCapture log;
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"an instantiation cut short", CallBytes("__RPCNetworkInstantiate", empty),
         "Refused a Network.Instantiate"},
        {"a huge view-ID count", instantiate(0xFFFFFFFFu, {}), "Refused a Network.Instantiate"},
        {"another player's view ID", instantiate(1, {serversID}), "Refused a Network.Instantiate"},
        {"a scene view ID", instantiate(1, {SceneViewID(40)}), "Refused a Network.Instantiate"},
        {"destroying the server's view", CallBytes("__RPCNetworkDestroy", destroyScene),
         "which does not own it"},
        {"a destruction cut short", CallBytes("__RPCNetworkDestroy", destroyCut),
         "Refused a truncated Network.Destroy"},
        {"a batch handed to a server", CallBytes("__RPCReceiveViewIDBatch", batch),
         "Failed receiving RPC batch index"},
        {"a batch within the cap", CallBytes("__RPCRequestViewIDBatch", empty), "__RPCReceiveViewIDBatch"},
        {"a batch past the cap", CallBytes("__RPCRequestViewIDBatch", empty), "holds 3 batches already"},
    };
    m_Manager->SetDebugLevel(2);
    for (const Case& c : cases)
    {
        ASSERT_TRUE(SendTo(hostile, c.bytes, server)) << c.what;
        if (std::string(c.what) == "a batch within the cap")
        {
            TransportPacket answer;
            EXPECT_TRUE(RawReceive(hostile, kIDRemoteProcedureCall, answer)) << c.what;
            continue;
        }
        EXPECT_TRUE(PumpUntil([&] { return log.Contains(c.logged); })) << c.what;
    }
    // Nothing was made, buffered or destroyed, and the player got only the one batch it was allowed.
    EXPECT_EQ(m_Manager->GetRPCBufferSize(), 0u);
    EXPECT_NE(m_Manager->ViewIDToNetworkView(SceneViewID(3)), nullptr);
    EXPECT_EQ(m_Manager->GetViewIDAllocator().CountBatchesOwnedBy(1), batchesBefore + 1);
    EXPECT_TRUE(hostile.IsConnected(server));
}

// A client that comes back on another connection gets no fresh allowance: the calls its address keeps
// and the batches it was given count over all its connections (kept calls outlive their sender), the
// bytes its calls keep are bounded too (the whole buffer is the next test's).
TEST_F(CallRoutingTest, AClientThatReconnectsKeepsNoMoreThanItsAddressMayAndTheBufferIsBounded)
{
    TestView target(SceneViewID(3));
    NetworkManager::RegisterRPC("Probe");
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, false), 0);
    m_Manager->SetMaximumBufferedCallsPerAddress(2);
    m_Manager->SetMaximumBatchesPerAddress(1);
    const SystemAddress server(0x7F000001u, uint16_t(m_Manager->GetPort()));
    const uint32_t kept = NetworkManager::kRPCTargetOthers | NetworkManager::kRPCBuffered;
    const std::vector<uint8_t> keptCall = CallBytes("Probe", CallHead(SceneViewID(3), kept)); // 3 bytes kept
    const std::vector<uint8_t> batchRequest = CallBytes("__RPCRequestViewIDBatch", BitStream());
    {
        TransportPeer first;
        JoinServer(first, server);
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(SendTo(first, keptCall, server));
        ASSERT_TRUE(PumpUntil([&] { return m_Manager->GetRPCBufferSize() == 2u; }));
        ASSERT_TRUE(SendTo(first, batchRequest, server));
        TransportPacket batch;
        ASSERT_TRUE(RawReceive(first, kIDRemoteProcedureCall, batch));
        first.Shutdown(100);
        ASSERT_TRUE(PumpUntil([&] { return m_Manager->GetConnectionCount() == 0; }));
    }
    TransportPeer second;
    JoinServer(second, server);
    const std::vector<uint8_t> bigCall = [&]
    {
        BitStream payload = CallHead(SceneViewID(3), kept);
        const std::vector<uint8_t> filler(40, 7);
        payload.WriteBytes(filler.data(), filler.size());
        return CallBytes("Probe", payload);
    }();
    struct Step
    {
        const char* what;
        std::function<void()> settings;
        const std::vector<uint8_t>& bytes;
        const char* logged;
    };
    const Step steps[] = {
        {"a call past the address's count", [] {}, keptCall,
         "its address keeps 2 buffered calls of 6 bytes already"},
        {"a batch past the address's", [] {}, batchRequest, "its address was given 1 batches already"},
        {"a call past the address's bytes",
         [&]
         {
             m_Manager->SetMaximumBufferedCallsPerAddress(100);
             m_Manager->SetMaximumBufferedBytesPerAddress(40);
         },
         bigCall, "its address keeps 2 buffered calls of 6 bytes already"},
    };
    for (const Step& step : steps)
    {
        step.settings();
        LogCapture log;
        ASSERT_TRUE(SendTo(second, step.bytes, server)) << step.what;
        EXPECT_TRUE(PumpUntil([&] { return log.Contains(step.logged); })) << step.what;
        EXPECT_EQ(log.Size(), 1u) << step.what; // one line a refusal
    }
    EXPECT_EQ(m_Manager->GetRPCBufferSize(), 2u);
    // Within every bound the call is kept.
    m_Manager->SetMaximumBufferedBytesPerAddress(1 << 20);
    ASSERT_TRUE(SendTo(second, keptCall, server));
    EXPECT_TRUE(PumpUntil([&] { return m_Manager->GetRPCBufferSize() == 3u; }));
}

// A full buffer locks nobody out for good: the calls of players who left give way first, oldest first,
// with one line saying how many, and only as many as make room; a connected player's call is refused
// only when connected players alone fill it. Departed players' calls stay while there is room.
TEST_F(CallRoutingTest, AFullBufferGivesWayToConnectedPlayersBeforeThoseWhoLeft)
{
    TestView target(SceneViewID(3));
    NetworkManager::RegisterRPC("Probe");
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, false), 0);
    m_Manager->SetMaximumBufferedCalls(4);
    const SystemAddress server(0x7F000001u, uint16_t(m_Manager->GetPort()));
    const uint32_t kept = NetworkManager::kRPCTargetOthers | NetworkManager::kRPCBuffered;
    const std::vector<uint8_t> keptCall = CallBytes("Probe", CallHead(SceneViewID(3), kept)); // 3 bytes kept
    BitStream bigPayload = CallHead(SceneViewID(3), kept);
    const std::vector<uint8_t> filler(40, 7);
    bigPayload.WriteBytes(filler.data(), filler.size());
    const std::vector<uint8_t> bigCall = CallBytes("Probe", bigPayload); // 43 bytes kept
    for (int departed = 0; departed < 2; ++departed)
    {
        TransportPeer gone;
        JoinServer(gone, server);
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(SendTo(gone, keptCall, server));
        ASSERT_TRUE(PumpUntil([&] { return m_Manager->GetRPCBufferSize() == size_t(2 * departed + 2); }));
        gone.Shutdown(100);
        ASSERT_TRUE(PumpUntil([&] { return m_Manager->GetConnectionCount() == 0; }));
    }
    EXPECT_EQ(m_Manager->GetRPCBufferSize(), 4u); // they stay while the buffer has room

    TransportPeer stay;
    JoinServer(stay, server);
    struct Step
    {
        const char* what;
        int maximumCalls;
        size_t maximumBytes;
        const std::vector<uint8_t>& bytes;
        const char* logged;
        size_t bufferAfter;
    };
    const Step steps[] = {
        {"the count is full", 4, 1 << 20, keptCall, "1 buffered calls of players no longer connected", 4},
        // All three departed calls would not make room for 43 bytes: nothing goes, the call is refused.
        {"the bytes cannot be freed", 100, 12, bigCall, "the buffer holds 4 calls of 12 bytes already", 4},
        {"the bytes are full", 100, 50, bigCall, "2 buffered calls of players no longer connected", 3},
        {"the last departed call", 3, 1 << 20, keptCall, "1 buffered calls of players no longer connected",
         3},
        {"connected players alone fill it", 3, 1 << 20, keptCall, "the buffer holds 3 calls of 49 bytes", 3},
    };
    for (const Step& step : steps)
    {
        m_Manager->SetMaximumBufferedCalls(step.maximumCalls);
        m_Manager->SetMaximumBufferedBytes(step.maximumBytes);
        LogCapture log;
        ASSERT_TRUE(SendTo(stay, step.bytes, server)) << step.what;
        EXPECT_TRUE(PumpUntil([&] { return log.Contains(step.logged); })) << step.what;
        EXPECT_EQ(log.Count("no longer connected") + log.Count("Refused"), 1) << step.what;
        EXPECT_EQ(m_Manager->GetRPCBufferSize(), step.bufferAfter) << step.what;
    }
}

namespace
{
// The counts of the "gave way" lines, oldest first.
std::vector<size_t> GaveWayCounts(const LogCapture& log)
{
    std::vector<size_t> counts;
    const std::string head = "was full: ";
    for (const std::string& message : log.Messages())
    {
        const size_t at = message.find(head);
        if (at != std::string::npos && message.find("gave way") != std::string::npos)
            counts.push_back(std::stoul(message.substr(at + head.size())));
    }
    return counts;
}

size_t Sum(const std::vector<size_t>& counts)
{
    size_t sum = 0;
    for (size_t count : counts)
        sum += count;
    return sum;
}
} // namespace

// A burst of calls each displacing a departed sender's call is told with its count, not a line a call:
// one line for what one update handled, at most one a second for calls over many updates (their counts
// add up to every call), and what is not told yet is told when the server disconnects.
TEST_F(CallRoutingTest, CallsThatGaveWayInABurstAreToldInOneLineWithTheirCount)
{
    TestView target(SceneViewID(3));
    NetworkManager::RegisterRPC("Probe");
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, false), 0);
    const int kDeparted = 3, kCallsEach = 60;
    m_Manager->SetMaximumBufferedCalls(kDeparted * kCallsEach);
    const SystemAddress server(0x7F000001u, uint16_t(m_Manager->GetPort()));
    const uint32_t kept = NetworkManager::kRPCTargetOthers | NetworkManager::kRPCBuffered;
    const std::vector<uint8_t> keptCall = CallBytes("Probe", CallHead(SceneViewID(3), kept));
    for (int departed = 0; departed < kDeparted; ++departed)
    {
        TransportPeer gone;
        JoinServer(gone, server);
        for (int i = 0; i < kCallsEach; ++i)
            ASSERT_TRUE(SendTo(gone, keptCall, server));
        ASSERT_TRUE(
            PumpUntil([&] { return m_Manager->GetRPCBufferSize() == size_t((departed + 1) * kCallsEach); }));
        gone.Shutdown(100);
        ASSERT_TRUE(PumpUntil([&] { return m_Manager->GetConnectionCount() == 0; }));
    }
    TransportPeer stay;
    JoinServer(stay, server);
    ASSERT_EQ(m_Manager->GetConnectionCount(), 1);
    const SystemAddress stayAddress = m_Manager->GetPlayerAddresses().front().playerAddress;
    // Calls handed to the manager as its update hands them, all before the next update.
    const auto burst = [&](int calls)
    {
        for (int i = 0; i < calls; ++i)
        {
            TransportPacket packet;
            packet.systemAddress = stayAddress;
            packet.data = keptCall;
            m_Manager->HandlePacket(packet);
        }
    };
    {
        LogCapture log;
        burst(100);
        ASSERT_TRUE(PumpUntil([&] { return !GaveWayCounts(log).empty(); }));
        EXPECT_EQ(GaveWayCounts(log), std::vector<size_t>{100});
        EXPECT_EQ(m_Manager->GetRPCBufferSize(), size_t(kDeparted * kCallsEach));
    }
    {
        LogCapture log;
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(SendTo(stay, keptCall, server));
        EXPECT_TRUE(PumpUntil([&] { return Sum(GaveWayCounts(log)) >= 50; }));
        EXPECT_EQ(Sum(GaveWayCounts(log)), 50u);
        EXPECT_LT(GaveWayCounts(log).size(), 50u);
    }
    {
        LogCapture log;
        burst(30);
        m_Manager->Disconnect(0, true);
        EXPECT_EQ(GaveWayCounts(log), std::vector<size_t>{30});
    }
}
