// State updates a server takes and refuses, with a scene view whose transform it owns, and the player
// queries and group masks on what is not there.
#include "Platform/Network/TransportMessageIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Network/NetworkTestSupport.h"
#include "tests/Support/LogCapture.h"

#include <functional>

using NetworkTest::ManagerTest;

namespace
{
// A full state message (128) for the view, moving its transform to x.
std::vector<uint8_t> StateMessage(const NetworkViewID& id, float x)
{
    BitStream stream;
    stream.WriteUInt8(kIDTimestamp);
    stream.WriteUInt64(0);
    stream.WriteUInt8(NetworkManager::kMsgStateUpdateInitial);
    id.Write(stream);
    BitstreamPacker packer(stream, false);
    Vector3f position(x, 0, 0), scale(1, 1, 1);
    Quaternionf rotation;
    packer.Serialize(position, 0.00001f);
    packer.Serialize(rotation, 0.0001f);
    packer.Serialize(scale, 0.00001f);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}
} // namespace

TEST_F(ManagerTest, AServerTakesStateOnlyFromAViewsOwnerAndItsClientsGetIt)
{
    NetworkTest::TestView scene(NetworkTest::SceneViewID(1));
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, false), 0);
    const SystemAddress server(0x7F000001u, uint16_t(m_Manager->GetPort()));
    TransportPeer client;
    StartRawPeer(client);
    ASSERT_TRUE(RawConnect(client, server.port));
    const uint8_t request[] = {NetworkManager::kMsgClientInit, 0, 0, 0, 1};
    ASSERT_TRUE(client.Send(request, sizeof(request), PacketPriority::High,
                            PacketReliability::ReliableOrdered, 0, server, false));
    TransportPacket reply;
    ASSERT_TRUE(RawReceive(client, NetworkManager::kMsgServerInit, reply));

    // The scene view is the server's: a client's state for it is refused and changes nothing.
    LogCapture log;
    const std::vector<uint8_t> hostile = StateMessage(scene.view->GetViewID(), 99.0f);
    ASSERT_TRUE(client.Send(hostile.data(), hostile.size(), PacketPriority::High,
                            PacketReliability::ReliableOrdered, 0, server, false));
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("which it does not own"); }));
    EXPECT_TRUE(log.Contains(client.GetInternalID().ToString()));
    EXPECT_EQ(scene.transform->GetLocalPosition().x, 0.0f);

    // The server's own state goes out to the client: the initial state first (the update's own passes
    // may have sent it already), then in delta form only what moved.
    m_Manager->SendStatesNow();
    TransportPacket initial;
    ASSERT_TRUE(RawReceive(client, kIDTimestamp, initial));
    ASSERT_GT(initial.data.size(), 10u);
    EXPECT_EQ(initial.data[9], NetworkManager::kMsgStateUpdateInitial);
    for (float x : {2.5f, 3.5f})
    {
        m_Manager->SendStatesNow(); // nothing moved: nothing goes out
        scene.transform->SetLocalTRS(Vector3f(x, 0, 0), Quaternionf(), Vector3f(1, 1, 1));
        m_Manager->SendStatesNow();
        TransportPacket update;
        ASSERT_TRUE(RawReceive(client, kIDTimestamp, update));
        EXPECT_EQ(update.data[9], NetworkManager::kMsgStateUpdate);
        BitStream reading(update.data.data(), update.data.size());
        reading.IgnoreBits(10 * 8);
        NetworkViewID id;
        ASSERT_TRUE(id.Read(reading));
        EXPECT_EQ(id, scene.view->GetViewID());
        EXPECT_TRUE(reading.ReadBit()); // x changed
        EXPECT_EQ(reading.ReadFloat(), x);
        EXPECT_FALSE(reading.ReadBit()); // y did not
    }
}

// A view out of a player's scope, a group the server stopped sending, or one stopped for that player
// sends nothing while it lasts; the state moved meanwhile arrives with the next send after it.
TEST_F(ManagerTest, ScopeAndSendingGroupsStopStateUpdates)
{
    NetworkTest::TestView scene(NetworkTest::SceneViewID(1));
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, false), 0);
    const SystemAddress server(0x7F000001u, uint16_t(m_Manager->GetPort()));
    TransportPeer client;
    StartRawPeer(client);
    ASSERT_TRUE(RawConnect(client, server.port));
    const uint8_t request[] = {NetworkManager::kMsgClientInit, 0, 0, 0, 1};
    ASSERT_TRUE(client.Send(request, sizeof(request), PacketPriority::High,
                            PacketReliability::ReliableOrdered, 0, server, false));
    TransportPacket reply;
    ASSERT_TRUE(RawReceive(client, NetworkManager::kMsgServerInit, reply));
    m_Manager->SendStatesNow();
    TransportPacket initial;
    ASSERT_TRUE(RawReceive(client, kIDTimestamp, initial));
    ASSERT_EQ(initial.data[9], NetworkManager::kMsgStateUpdateInitial);

    struct Case
    {
        const char* what;
        std::function<void(bool)> stop;
    };
    NetworkView& view = *scene.view;
    NetworkManager& manager = *m_Manager;
    const Case cases[] = {
        {"out of the player's scope", [&](bool stop) { EXPECT_TRUE(view.SetPlayerScope(1, !stop)); }},
        {"the view's group stopped", [&](bool stop) { manager.SetSendingGroupEnabled(0, !stop); }},
        {"the group stopped for the player", [&](bool stop) { manager.SetSendingGroupEnabled(1, 0, !stop); }},
    };
    float x = 1.0f;
    for (const Case& c : cases)
    {
        c.stop(true);
        scene.transform->SetLocalTRS(Vector3f(x += 1.0f, 0, 0), Quaternionf(), Vector3f(1, 1, 1));
        m_Manager->SendStatesNow();
        scene.transform->SetLocalTRS(Vector3f(0, x, 0), Quaternionf(), Vector3f(1, 1, 1));
        m_Manager->SendStatesNow();
        c.stop(false);
        m_Manager->SendStatesNow();
        // The first update after the stop is against the state before it: x unchanged (had the first
        // stopped send gone out, x would have come back from it), y moved.
        TransportPacket update;
        ASSERT_TRUE(RawReceive(client, kIDTimestamp, update)) << c.what;
        ASSERT_EQ(update.data[9], NetworkManager::kMsgStateUpdate) << c.what;
        BitStream reading(update.data.data(), update.data.size());
        reading.IgnoreBits(10 * 8);
        NetworkViewID id;
        ASSERT_TRUE(id.Read(reading)) << c.what;
        EXPECT_FALSE(reading.ReadBit()) << c.what;
        EXPECT_TRUE(reading.ReadBit()) << c.what;
        EXPECT_EQ(reading.ReadFloat(), x) << c.what;
    }
}

TEST_F(ManagerTest, QueriesOfUnknownPlayersAndGroupsAnswerNeutrally)
{
    ASSERT_EQ(m_Manager->InitializeServer(2, 0, false), 0);
    EXPECT_EQ(m_Manager->GetGUID(5), "");
    EXPECT_EQ(m_Manager->GetIPAddress(5), "");
    EXPECT_EQ(m_Manager->GetPort(5), 0);
    EXPECT_EQ(m_Manager->GetLastPing(5), m_Manager->GetAveragePing(5));
    EXPECT_EQ(m_Manager->GetIndexFromSystemAddress(SystemAddress(0x7F000001u, 9)), -1);
    EXPECT_TRUE(m_Manager->GetSystemAddressFromIndex(5).IsUnassigned());
    EXPECT_FALSE(m_Manager->GetGUID().empty());

    struct Case
    {
        int group;
        bool sendable;
    };
    const Case cases[] = {{0, true}, {31, true}, {32, false}, {-1, false}, {1000, false}};
    for (const Case& c : cases)
    {
        m_Manager->SetSendingGroupEnabled(c.group, true);
        EXPECT_EQ(m_Manager->MaySend(c.group), c.sendable) << c.group;
        m_Manager->SetSendingGroupEnabled(c.group, false);
        EXPECT_FALSE(m_Manager->MaySend(c.group)) << c.group;
    }
    LogCapture log;
    m_Manager->SetSendingGroupEnabled(5, 1, true);
    m_Manager->SetReceivingGroupEnabled(5, 1, true);
    m_Manager->CloseConnection(5, true);
    EXPECT_TRUE(log.Contains("SetSendingEnabled failed because the player is not connected."));
    EXPECT_TRUE(log.Contains("SetReceivingEnabled failed because the player is not connected."));
    EXPECT_TRUE(log.Contains("Couldn't close connection because the player is not connected."));
    m_Manager->SetMinimumAllocatableViewIDs(-3);
    EXPECT_EQ(m_Manager->GetMinimumAllocatableViewIDs(), 1);
}
