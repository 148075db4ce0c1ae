// Which views the manager finds by ID, the scene IDs it hands out and repairs, who allocated an ID,
// and the prefab table's two directions.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Network/NetworkView.h"
#include "tests/Network/NetworkTestSupport.h"
#include "tests/Support/LogCapture.h"

using NetworkTest::ManagerTest;
using NetworkTest::SceneViewID;
using NetworkTest::TestView;

namespace
{
NetworkViewID AllocatedID(uint32_t id)
{
    NetworkViewID viewID;
    viewID.SetAllocatedID(id);
    return viewID;
}
} // namespace

// An inactive object stands for a prefab asset: its views are not in the game, so neither a lookup
// of the empty ID nor the server's destruction of its own objects reaches it.
TEST_F(ManagerTest, OnlyViewsInTheGameAreFoundAndDestroyed)
{
    TestView active(SceneViewID(4));
    TestView dormant(NetworkViewID(), false);
    TestView dormantScene(SceneViewID(5), false);
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, false), 0);
    const int dormantID = dormant.gameObject->GetInstanceID();

    LogCapture log;
    EXPECT_EQ(m_Manager->ViewIDToNetworkView(SceneViewID(4)), active.view);
    EXPECT_EQ(m_Manager->ViewIDToNetworkView(SceneViewID(5)), nullptr);
    EXPECT_TRUE(log.Contains(
        "View ID SceneID: 5 Level Prefix: 0 not found during lookup. Strange behaviour may occur"));
    EXPECT_EQ(m_Manager->FindNetworkView(NetworkViewID()), nullptr);

    // The empty ID's owner is the server (batch 0): neither destruction finds the inactive object's view.
    m_Manager->DestroyDelayed(NetworkViewID());
    m_Manager->DestroyPlayerObjects(m_Manager->GetPlayerID());
    EXPECT_NE(Object::IDToPointer(dormantID), nullptr);
    EXPECT_TRUE(log.Contains("Couldn't destroy object because the associate network view was not found"));
    EXPECT_TRUE(log.Contains("No objects for the given player ID were deleted 0"));

    EXPECT_EQ(m_Manager->NetworkViewToViewID(active.view), SceneViewID(4));
    EXPECT_EQ(m_Manager->NetworkViewToViewID(nullptr), NetworkViewID());
}

TEST_F(ManagerTest, SceneIDsGoAboveTheHighestAndTakenOrInvalidOnesAreFixed)
{
    TestView three(SceneViewID(3));
    TestView seven(SceneViewID(7));
    TestView dormant(SceneViewID(12), false); // every view counts for the highest
    TestView other(AllocatedID(60));
    EXPECT_EQ(m_Manager->AllocateSceneViewID(), SceneViewID(13));

    const struct
    {
        const char* what;
        NetworkViewID id;
        NetworkViewID expected;
    } cases[] = {
        {"free", SceneViewID(9), SceneViewID(9)},
        {"its own", SceneViewID(3), SceneViewID(3)},
        {"another's", SceneViewID(7), SceneViewID(13)},
        {"number 0", SceneViewID(0), SceneViewID(13)},
        {"an allocated ID", AllocatedID(9), SceneViewID(13)},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(m_Manager->ValidateSceneViewID(*three.view, c.id), c.expected) << c.what;
        EXPECT_EQ(log.Contains("Fixing invalid scene view ID " + c.id.ToString()), c.expected != c.id)
            << c.what;
    }
}

TEST_F(ManagerTest, AnIDBelongsToThePlayerWhoseBatchHoldsIt)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, false), 0);
    TransportPeer client;
    StartRawPeer(client);
    ASSERT_TRUE(RawConnect(client, uint16_t(m_Manager->GetPort())));
    const uint8_t request[] = {NetworkManager::kMsgClientInit, 0, 0, 0, 1};
    ASSERT_TRUE(client.Send(request, sizeof(request), PacketPriority::High,
                            PacketReliability::ReliableOrdered, 0,
                            SystemAddress(0x7F000001u, uint16_t(m_Manager->GetPort())), false));
    TransportPacket reply;
    ASSERT_TRUE(RawReceive(client, NetworkManager::kMsgServerInit, reply));
    // Batch 0 is the server's, batches 1 and 2 player 1's (100 IDs of 50), nothing beyond.
    const struct
    {
        uint32_t id;
        int owner;
    } cases[] = {{1, 0}, {49, 0}, {50, 1}, {149, 1}, {150, -1}};
    for (const auto& c : cases)
        for (int player : {-1, 0, 1})
            EXPECT_EQ(m_Manager->WasViewIdAllocatedByPlayer(AllocatedID(c.id), player), player == c.owner)
                << c.id << " " << player;
    // A scene ID is the server's.
    EXPECT_TRUE(m_Manager->WasViewIdAllocatedByPlayer(SceneViewID(3), 0));
}

TEST_F(ManagerTest, EveryLoadRebuildsThePrefabMapFromTheTable)
{
    Quelt::GameObject* prefabs[3];
    for (Quelt::GameObject*& prefab : prefabs)
        prefab = static_cast<Quelt::GameObject*>(Object::Produce(ClassID(GameObject)));
    QueltGUID a, b;
    a.data[0] = 1;
    b.data[0] = 2;
    NetworkManager::AssetToPrefab& table = m_Manager->GetAssetToPrefab();
    table[a] = prefabs[0];
    table[b] = prefabs[1];
    m_Manager->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(m_Manager->GetPrefabToAsset(),
              (NetworkManager::PrefabToAsset{{PPtr<Quelt::GameObject>(prefabs[0]), a},
                                             {PPtr<Quelt::GameObject>(prefabs[1]), b}}));
    // Loaded again with another table: nothing of the first stays.
    table.clear();
    table[a] = prefabs[2];
    m_Manager->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(m_Manager->GetPrefabToAsset(),
              (NetworkManager::PrefabToAsset{{PPtr<Quelt::GameObject>(prefabs[2]), a}}));
    for (Quelt::GameObject* prefab : prefabs)
        DestroySingleObject(prefab);
}
