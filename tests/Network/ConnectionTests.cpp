// The network manager's connection life cycle against bare transport peers over 127.0.0.1.
#include "Platform/Network/HostDatabase.h"
#include "Platform/Network/TransportMessageIDs.h"
#include "tests/Network/NetworkTestSupport.h"
#include "tests/Support/LogCapture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using NetworkTest::ManagerTest;

namespace
{
const SystemAddress kNobody(0x7F000001u, 1);

SystemAddress Loopback(uint16_t port)
{
    return SystemAddress(0x7F000001u, port);
}

bool SendBytes(TransportPeer& peer, const std::vector<uint8_t>& bytes, const SystemAddress& target)
{
    return peer.Send(bytes.data(), bytes.size(), PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                     target, false);
}

struct InitReply
{
    uint32_t serverID = 0, ownID = 0, batchSize = 0;
    std::vector<uint32_t> batches;
};

InitReply ReadReply(const TransportPacket& packet)
{
    BitStream stream(packet.data.data(), packet.data.size());
    InitReply reply;
    EXPECT_EQ(stream.ReadUInt8(), NetworkManager::kMsgServerInit);
    EXPECT_EQ(stream.ReadUInt32(), 1u);
    reply.serverID = stream.ReadUInt32();
    reply.ownID = stream.ReadUInt32();
    reply.batchSize = stream.ReadUInt32();
    uint32_t count = stream.ReadCount(4);
    for (uint32_t i = 0; i < count; ++i)
        reply.batches.push_back(stream.ReadUInt32());
    EXPECT_FALSE(stream.Failed());
    return reply;
}

const std::vector<uint8_t> kClientInit = {NetworkManager::kMsgClientInit, 0, 0, 0, 1};
} // namespace

class ServerTest : public ManagerTest
{
protected:
    uint16_t StartServer(int connections = 4)
    {
        EXPECT_EQ(m_Manager->InitializeServer(connections, 0, false), 0);
        return uint16_t(m_Manager->GetPort());
    }

    // A bare client through the whole handshake: its init reply.
    InitReply Join(TransportPeer& client, uint16_t port)
    {
        StartRawPeer(client);
        EXPECT_TRUE(RawConnect(client, port));
        EXPECT_TRUE(SendBytes(client, kClientInit, Loopback(port)));
        TransportPacket reply;
        EXPECT_TRUE(RawReceive(client, NetworkManager::kMsgServerInit, reply));
        return ReadReply(reply);
    }
};

TEST_F(ServerTest, PlayersGetIncreasingIDsAndBatchesUntilDisconnect)
{
    const uint16_t port = StartServer();
    EXPECT_EQ(CountMessages("OnServerInitialized"), 1);
    EXPECT_EQ(LastArgument("OnServerInitialized"), 0);
    EXPECT_TRUE(m_Manager->IsServer());
    EXPECT_EQ(m_Manager->GetPlayerID(), 0);

    TransportPeer first, second, third;
    InitReply one = Join(first, port);
    EXPECT_EQ(one.ownID, 1u);
    EXPECT_EQ(one.serverID, 0u);
    EXPECT_EQ(one.batchSize, 50u);
    EXPECT_EQ(one.batches, (std::vector<uint32_t>{1, 2})); // two batches of 50 cover the minimum of 100
    EXPECT_EQ(LastArgument("OnPlayerConnected"), 1);
    InitReply two = Join(second, port);
    EXPECT_EQ(two.ownID, 2u);
    EXPECT_EQ(two.batches, (std::vector<uint32_t>{3, 4}));
    EXPECT_EQ(LastArgument("OnPlayerConnected"), 2);
    EXPECT_EQ(m_Manager->GetConnectionCount(), 2);
    EXPECT_EQ(m_Manager->GetGUID(2), second.GetGUID().ToString());
    EXPECT_EQ(m_Manager->GetIPAddress(2), "127.0.0.1");
    EXPECT_EQ(m_Manager->GetPort(2), second.GetInternalID().port);
    EXPECT_EQ(m_Manager->GetViewIDAllocator().FindOwner(
                  []
                  {
                      NetworkViewID id;
                      id.SetAllocatedID(160);
                      return id;
                  }()),
              2);

    // A leaving player is reported while still in the table; its ID is not handed out again.
    int playersSeenByHandler = -1;
    m_Manager->SetMessageObserver(
        [&](const MessageIdentifier& message, int argument)
        {
            m_Messages.push_back({message.messageName, argument});
            if (std::string(message.messageName) == "OnPlayerDisconnected")
                playersSeenByHandler = m_Manager->GetConnectionCount();
        });
    first.Shutdown(500);
    ASSERT_TRUE(PumpUntilMessage("OnPlayerDisconnected"));
    EXPECT_EQ(LastArgument("OnPlayerDisconnected"), 1);
    EXPECT_EQ(playersSeenByHandler, 2);
    EXPECT_EQ(m_Manager->GetConnectionCount(), 1);
    m_Manager->SetMinimumAllocatableViewIDs(101);
    InitReply three = Join(third, port);
    EXPECT_EQ(three.ownID, 3u);
    EXPECT_EQ(three.batches.size(), 3u);

    // Disconnect tells the server's own scripts and starts the IDs again.
    m_Manager->Disconnect(200, true);
    EXPECT_EQ(LastArgument("OnDisconnectedFromServer"), kIDDisconnectionNotification);
    EXPECT_FALSE(m_Manager->IsServer());
    EXPECT_EQ(m_Manager->GetPlayerID(), -1);
    const uint16_t again = StartServer();
    TransportPeer fourth;
    EXPECT_EQ(Join(fourth, again).ownID, 1u);
}

TEST_F(ServerTest, AHostilePeerIsRefusedAndAnHonestOneServedOn)
{
    const uint16_t port = StartServer();
    TransportPeer honest, hostile;
    ASSERT_EQ(Join(honest, port).ownID, 1u);
    StartRawPeer(hostile);
    ASSERT_TRUE(RawConnect(hostile, port));
    const SystemAddress server = Loopback(port);
    const std::string hostileName = hostile.GetInternalID().ToString();

    LogCapture log;
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"truncated init request", {NetworkManager::kMsgClientInit, 0}},
        {"server init reply to a server", {NetworkManager::kMsgServerInit, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"time stamp and nothing else", {kIDTimestamp, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"unknown ID", {250, 1, 2}},
        {"state update without its view", {NetworkManager::kMsgStateUpdate}},
        {"stamped initial state without its view",
         {kIDTimestamp, 0, 0, 0, 0, 0, 0, 0, 1, NetworkManager::kMsgStateUpdateInitial}},
        {"unknown call", {kIDRemoteProcedureCall, 3, 'B', 'a', 'd', 0, 0, 0, 0}},
        {"call with a huge bit count", {kIDRemoteProcedureCall, 1, 'x', 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    // The master server's answers, from a player.
    for (uint8_t id : {kIDDatabaseQueryReply, kIDDatabaseUnknownTable, kIDDatabaseIncorrectPassword,
                       kIDMasterServerRowID, kIDMasterServerRedirect, kIDMasterServerText})
        cases.push_back({"master server's message", {id, 0, 0, 0, 1, 0, 0}});
    // Every ID the transport reports, plain and behind a time stamp.
    for (uint8_t id : {14, 15, 17, 18, 19, 20, 23, 26, 28, 69, 74, 108})
    {
        cases.push_back({"transport's ID", {id, 0, 0, 0, 0}});
        cases.push_back({"stamped transport's ID", {kIDTimestamp, 0, 0, 0, 0, 0, 0, 0, 1, id, 0}});
    }
    for (const Case& c : cases)
        ASSERT_TRUE(SendBytes(hostile, c.bytes, server)) << c.what;
    // The real init request, then a second one.
    ASSERT_TRUE(SendBytes(hostile, kClientInit, server));
    ASSERT_TRUE(SendBytes(hostile, kClientInit, server));
    TransportPacket reply;
    ASSERT_TRUE(RawReceive(hostile, NetworkManager::kMsgServerInit, reply));
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("a second client init request"); }));

    EXPECT_EQ(ReadReply(reply).ownID, 2u);
    EXPECT_EQ(m_Manager->GetConnectionCount(), 2); // the second request made no third player
    EXPECT_EQ(CountMessages("OnPlayerConnected"), 2);
    EXPECT_EQ(CountMessages("OnPlayerDisconnected"), 0);
    EXPECT_EQ(CountMessages("OnFailedToConnect"), 0);
    // Each refusal is an error naming the sender; the stray transport IDs changed nothing.
    int named = 0;
    for (const std::string& error : log.MessagesOf(LogType_Error))
        named += error.find(hostileName) != std::string::npos ? 1 : 0;
    EXPECT_EQ(named, int(cases.size()) + 1);
    // Calls by name count only from players: this one came before the handshake.
    EXPECT_TRUE(log.Contains("a call by name from a peer that is not in the game"));

    // The honest client is still served: a new client after all that gets the next ID.
    TransportPeer late;
    EXPECT_EQ(Join(late, port).ownID, 3u);
    EXPECT_TRUE(honest.IsConnected(server));
}

// A client that leaves and joins again at once from the same port, before the server heard of the old
// link's end (its notice on the way, or none sent, as when it is lost), comes up every time: the server
// once took the new link's init request for a repeat of the old one's and never answered it. The player
// table then holds the new player alone.
TEST_F(ServerTest, AClientThatConnectsAgainWithinItsOldLinksClosingIsServed)
{
    const uint16_t port = StartServer(1);
    TransportPeer client;
    Join(client, port);
    for (int round = 0; round < 40; ++round)
    {
        client.CloseConnection(Loopback(port), round % 2 == 0);
        ASSERT_TRUE(RawConnect(client, port)) << round;
        ASSERT_TRUE(SendBytes(client, kClientInit, Loopback(port))) << round;
        TransportPacket reply;
        ASSERT_TRUE(RawReceive(client, NetworkManager::kMsgServerInit, reply)) << round;
        EXPECT_EQ(ReadReply(reply).ownID, uint32_t(round + 2)) << round;
        EXPECT_EQ(m_Manager->GetConnectionCount(), 1) << round;
    }
}

class ClientTest : public ManagerTest
{
protected:
    // A bare server; the manager connects to it and its init request arrives.
    void Accept(TransportPeer& server, const std::string& password = "")
    {
        StartRawPeer(server, 4);
        server.SetMaximumIncomingConnections(4);
        server.SetIncomingPassword(password);
        ASSERT_EQ(m_Manager->Connect("127.0.0.1", server.GetInternalID().port, 0, password), 0);
        TransportPacket request;
        ASSERT_TRUE(RawReceive(server, NetworkManager::kMsgClientInit, request));
        m_Client = request.systemAddress;
    }

    static std::vector<uint8_t> Reply(uint32_t ownID, uint32_t batchSize, std::vector<uint32_t> batches,
                                      uint32_t count)
    {
        BitStream stream;
        stream.WriteUInt8(NetworkManager::kMsgServerInit);
        stream.WriteUInt32(1);
        stream.WriteUInt32(0);
        stream.WriteUInt32(ownID);
        stream.WriteUInt32(batchSize);
        stream.WriteUInt32(count);
        for (uint32_t batch : batches)
            stream.WriteUInt32(batch);
        return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    }

    SystemAddress m_Client;
};

TEST_F(ClientTest, AnInitReplyMakesAClientAndTheServersEndIsReported)
{
    TransportPeer server;
    Accept(server);
    EXPECT_EQ(m_Manager->GetPeerType(), NetworkManager::kDisconnected); // connecting is not connected
    {
        // A reply from anywhere but where it connected is refused, and the attempt goes on.
        LogCapture log;
        TransportPacket elsewhere;
        elsewhere.systemAddress = kNobody;
        elsewhere.data = Reply(3, 50, {3}, 1);
        m_Manager->HandlePacket(elsewhere);
        EXPECT_TRUE(log.Contains("a server init reply not asked for from " + kNobody.ToString()));
        EXPECT_EQ(CountMessages("OnConnectedToServer"), 0);
        EXPECT_EQ(CountMessages("OnFailedToConnect"), 0);
    }
    ASSERT_TRUE(SendBytes(server, Reply(7, 50, {7, 9}, 2), m_Client));
    ASSERT_TRUE(PumpUntilMessage("OnConnectedToServer"));
    EXPECT_TRUE(m_Manager->IsClient());
    EXPECT_EQ(m_Manager->GetPlayerID(), 7);
    EXPECT_EQ(m_Manager->GetViewIDAllocator().GetReceivedBatches(), (std::vector<uint32_t>{7, 9}));
    EXPECT_EQ(m_Manager->GetConnectionCount(), 1);
    EXPECT_EQ(m_Manager->GetExternalPort(), m_Client.port);

    // A second reply is not asked for.
    LogCapture log;
    ASSERT_TRUE(SendBytes(server, Reply(8, 50, {1}, 1), m_Client));
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("a server init reply not asked for"); }));
    EXPECT_EQ(m_Manager->GetPlayerID(), 7);

    // What only a server takes, sent by the server to this client, is refused naming it.
    const std::string serverName = server.GetInternalID().ToString();
    const std::string batchRequest = "__RPCRequestViewIDBatch";
    std::vector<uint8_t> batchCall = {kIDRemoteProcedureCall, uint8_t(batchRequest.size())};
    batchCall.insert(batchCall.end(), batchRequest.begin(), batchRequest.end());
    batchCall.insert(batchCall.end(), {0, 0, 0, 0});
    struct ServerOnly
    {
        std::vector<uint8_t> bytes;
        std::string refusal;
    };
    const ServerOnly serverOnly[] = {
        {kClientInit, "a client init request on a peer that is not a server from " + serverName},
        {{NetworkManager::kMsgRemoveRPCs, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "a remove-calls request on a peer that is not a server from " + serverName},
        {batchCall, "view-ID batch request from " + serverName + " on a peer that is not a server"},
    };
    for (const ServerOnly& c : serverOnly)
    {
        ASSERT_TRUE(SendBytes(server, c.bytes, m_Client)) << c.refusal;
        EXPECT_TRUE(PumpUntil([&] { return log.Contains(c.refusal); })) << c.refusal;
    }
    EXPECT_EQ(m_Manager->GetViewIDAllocator().GetReceivedBatches(), (std::vector<uint32_t>{7, 9}));
    EXPECT_TRUE(m_Manager->IsClient());

    server.Shutdown(500);
    ASSERT_TRUE(PumpUntilMessage("OnDisconnectedFromServer"));
    EXPECT_EQ(LastArgument("OnDisconnectedFromServer"), kIDDisconnectionNotification);
    EXPECT_FALSE(m_Manager->IsClient());
    EXPECT_EQ(m_Manager->GetConnectionCount(), 0);
}

TEST_F(ClientTest, AMalformedFirstReplyClosesTheConnectionAndFailsTheAttempt)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"batch size 0", Reply(1, 0, {1, 2}, 2)},
        {"batch past the allocated range", Reply(1, 50, {1, 10737418}, 2)},
        {"count above the batches present", Reply(1, 50, {1}, 1000000)},
        {"truncated", {NetworkManager::kMsgServerInit, 0, 0, 0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        TransportPeer server;
        Accept(server);
        m_Messages.clear();
        LogCapture log;
        ASSERT_TRUE(SendBytes(server, c.bytes, m_Client)) << c.what;
        ASSERT_TRUE(PumpUntilMessage("OnFailedToConnect")) << c.what;
        EXPECT_EQ(LastArgument("OnFailedToConnect"), kIDConnectionAttemptFailed) << c.what;
        EXPECT_EQ(CountMessages("OnConnectedToServer"), 0) << c.what;
        EXPECT_EQ(m_Manager->GetPeerType(), NetworkManager::kDisconnected) << c.what;
        EXPECT_EQ(m_Manager->GetConnectionCount(), 0) << c.what;
        EXPECT_TRUE(log.Contains("malformed server init reply")) << c.what;
        TransportPacket closed;
        EXPECT_TRUE(RawReceive(server, kIDDisconnectionNotification, closed)) << c.what;
    }
}

TEST_F(ClientTest, RefusedAttemptsReportTheirCause)
{
    // Wrong password.
    {
        TransportPeer server;
        StartRawPeer(server, 4);
        server.SetMaximumIncomingConnections(4);
        server.SetIncomingPassword("right");
        ASSERT_EQ(m_Manager->Connect("127.0.0.1", server.GetInternalID().port, 0, "wrong"), 0);
        ASSERT_TRUE(PumpUntilMessage("OnFailedToConnect"));
        EXPECT_EQ(LastArgument("OnFailedToConnect"), kIDInvalidPassword);
    }
    // Full.
    {
        TransportPeer server;
        StartRawPeer(server, 4);
        server.SetMaximumIncomingConnections(0);
        ASSERT_EQ(m_Manager->Connect("127.0.0.1", server.GetInternalID().port, 0, ""), 0);
        ASSERT_TRUE(PumpUntilMessage("OnFailedToConnect"));
        EXPECT_EQ(LastArgument("OnFailedToConnect"), kIDNoFreeIncomingConnections);
    }
    // Nobody listening.
    {
        TransportPeer gone;
        StartRawPeer(gone);
        const uint16_t port = gone.GetInternalID().port;
        gone.Shutdown(0);
        ASSERT_EQ(m_Manager->Connect("127.0.0.1", port, 0, ""), 0);
        ASSERT_TRUE(PumpUntilMessage("OnFailedToConnect", 15000));
        EXPECT_EQ(LastArgument("OnFailedToConnect"), kIDConnectionAttemptFailed);
    }
    // Refused at once.
    EXPECT_EQ(m_Manager->Connect("not an address", 25000, 0, ""), NetworkManager::kConnectRefused);
    EXPECT_EQ(m_Manager->Connect("127.0.0.1", 0, 0, ""), NetworkManager::kConnectRefused);
    EXPECT_EQ(m_Manager->Connect(std::vector<std::string>{}, 25000, 0, ""),
              NetworkManager::kEmptyAddressList);
}

TEST_F(ClientTest, AnAddressListConnectsToTheFirstThatAnswers)
{
    TransportPeer server;
    StartRawPeer(server, 4);
    server.SetMaximumIncomingConnections(4);
    const uint16_t port = server.GetInternalID().port;
    // A running server stops first: a peer is never server and client at once.
    ASSERT_EQ(m_Manager->InitializeServer(2, 0, false), 0);
    // 127.0.0.2 has nobody on that port; 127.0.0.1 answers the ping.
    ASSERT_EQ(m_Manager->Connect(std::vector<std::string>{"", "127.0.0.2", "127.0.0.1"}, port, 0, ""), 0);
    EXPECT_FALSE(m_Manager->IsServer());
    EXPECT_EQ(LastArgument("OnDisconnectedFromServer"), kIDDisconnectionNotification);
    TransportPacket request;
    ASSERT_TRUE(RawReceive(server, NetworkManager::kMsgClientInit, request));
    EXPECT_EQ(request.systemAddress, m_Manager->GetPlayerAddress());
}

// A pong from an address the list did not ping ends nothing: the manager connects to no one.
TEST_F(ClientTest, APongFromAnAddressNotPingedIsIgnored)
{
    const int hostile = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(hostile, 0);
    sockaddr_in own{};
    own.sin_family = AF_INET;
    own.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(hostile, reinterpret_cast<sockaddr*>(&own), sizeof(own)), 0);
    socklen_t size = sizeof(own);
    getsockname(hostile, reinterpret_cast<sockaddr*>(&own), &size);

    LogCapture log;
    // Nobody listens at 127.0.0.2 or 127.0.0.3 on that port: only the hostile socket ever answers.
    ASSERT_EQ(m_Manager->Connect(std::vector<std::string>{"127.0.0.2", "127.0.0.3"}, 25001, 0, ""), 0);
    // The transport's pong datagram: its magic, the echoed time, the answerer's GUID.
    std::vector<uint8_t> pong = {'Q', 'U', 'E', 'L', 'T', 'P', 'O', 1};
    pong.resize(24, 7);
    sockaddr_in manager{};
    manager.sin_family = AF_INET;
    manager.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    manager.sin_port = htons(m_Manager->GetPeer().GetInternalID().port);
    ASSERT_EQ(
        sendto(hostile, pong.data(), pong.size(), 0, reinterpret_cast<sockaddr*>(&manager), sizeof(manager)),
        ssize_t(pong.size()));
    // The transport drops it (it answers no ping of ours) and says so in a count.
    ASSERT_TRUE(
        PumpUntil([&] { return log.Contains("unsolicited pongs: 1 dropped (the last from 127.0.0.1"); }));
    EXPECT_FALSE(log.Contains("Received pong from"));
    PumpUntil([] { return false; }, 200);
    // No connection attempt reached the sender.
    uint8_t datagram[64];
    EXPECT_LT(recv(hostile, datagram, sizeof(datagram), MSG_DONTWAIT), 0);
    close(hostile);
}

TEST_F(ServerTest, ASecuredServerReportsATamperedPacketKeepsThePlayerAndDisconnectEndsSecurity)
{
    m_Manager->InitializeSecurity();
    const uint16_t port = StartServer();
    EXPECT_TRUE(m_Manager->IsSecure());
    {
        LogCapture log;
        m_Manager->InitializeSecurity(); // running: refused
        EXPECT_TRUE(log.Contains("You may not be connected when initializing security layer."));
    }
    TransportPeer client;
    StartRawPeer(client);
    ASSERT_TRUE(RawConnect(client, port));
    ASSERT_TRUE(SendBytes(client, kClientInit, Loopback(port)));
    ASSERT_TRUE(PumpUntil([&] { return m_Manager->GetConnectionCount() == 1; }));

    LogCapture log;
    client.TamperWithNextSealedFrame();
    ASSERT_TRUE(SendBytes(client, {NetworkManager::kMsgStateUpdate, 1, 2, 3}, Loopback(port)));
    EXPECT_TRUE(PumpUntil([&] { return log.Contains("A packet has been tampered with in transit."); }));
    EXPECT_EQ(m_Manager->GetConnectionCount(), 1);
    EXPECT_TRUE(m_Manager->GetPeer().IsConnected(client.GetInternalID()));

    m_Manager->Disconnect(0, true);
    EXPECT_FALSE(m_Manager->IsSecure());
}

// A script that disconnects, connects or hosts again from OnDisconnectedFromServer hears the message once,
// and what it started stands: the manager is disconnected before scripts hear of it.
TEST_F(ServerTest, ACallFromOnDisconnectedFromServerRunsOnceAndWhatItStartedStands)
{
    const struct
    {
        const char* what;
        std::function<void(NetworkManager&)> again;
        int peerType;
        bool active;
    } cases[] = {
        {"disconnects", [](NetworkManager& manager) { manager.Disconnect(200, true); },
         NetworkManager::kDisconnected, false},
        {"connects", [](NetworkManager& manager) { manager.Connect("127.0.0.1", 1, 0, ""); },
         NetworkManager::kDisconnected, true},
        {"hosts", [](NetworkManager& manager) { manager.InitializeServer(4, 0, false); },
         NetworkManager::kServer, true},
    };
    for (const auto& c : cases)
    {
        StartServer();
        int heard = 0;
        m_Manager->SetMessageObserver(
            [&](const MessageIdentifier& message, int)
            {
                if (std::string(message.messageName) == "OnDisconnectedFromServer" && ++heard == 1)
                    c.again(*m_Manager);
            });
        m_Manager->Disconnect(200, true);
        EXPECT_EQ(heard, 1) << c.what;
        EXPECT_EQ(m_Manager->GetPeerType(), c.peerType) << c.what;
        EXPECT_EQ(m_Manager->GetPeer().IsActive(), c.active) << c.what;
        m_Manager->SetMessageObserver(nullptr);
        m_Manager->Disconnect(0, true);
    }
}
