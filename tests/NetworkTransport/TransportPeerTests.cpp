// Peers of one process talking over 127.0.0.1: handshakes, refusals, the ends of connections, data,
// time stamps, calls by name and unconnected pings.
#include "tests/NetworkTransport/LoopbackPeers.h"

#include <algorithm>
#include <enet/enet.h>

using namespace loopback;

TEST(TransportPeer, HandshakeReportsBothSidesWithGUIDsAndAddresses)
{
    Server server;
    Client client;
    ASSERT_EQ(client.peer.Connect(kLoopback, server.port, ""), ConnectResult::Started);
    TransportPacket accepted, incoming;
    ASSERT_TRUE(WaitForID(client.peer, kIDConnectionRequestAccepted, accepted));
    ASSERT_TRUE(WaitForID(server.peer, kIDNewIncomingConnection, incoming));

    EXPECT_TRUE(accepted.isReport);
    EXPECT_EQ(accepted.systemAddress, ServerAddress(server));
    EXPECT_EQ(accepted.guid, server.peer.GetGUID());
    EXPECT_EQ(incoming.systemAddress, client.peer.GetInternalID());
    EXPECT_EQ(incoming.guid, client.peer.GetGUID());
    EXPECT_NE(server.peer.GetGUID(), client.peer.GetGUID());
    // Each side knows how the other saw it.
    EXPECT_EQ(client.peer.GetExternalID(SystemAddress::Unassigned()), client.peer.GetInternalID());
    EXPECT_EQ(server.peer.GetExternalID(incoming.systemAddress), ServerAddress(server));
    EXPECT_EQ(server.peer.GetGUIDFromSystemAddress(incoming.systemAddress), client.peer.GetGUID());
    EXPECT_GE(client.peer.GetLastPing(ServerAddress(server)), 0);
    EXPECT_EQ(client.peer.GetLastPing(SystemAddress(0x7F000001u, 1)), -1);

    // A new start draws a new GUID.
    TransportGUID first = client.peer.GetGUID();
    client.peer.Shutdown(0);
    ASSERT_EQ(client.peer.Startup(1, 0, kLoopback), StartupResult::Started);
    EXPECT_NE(client.peer.GetGUID(), first);
}

TEST(TransportPeer, ConnectAndStartupRefuseAtOnce)
{
    TransportPeer idle;
    EXPECT_EQ(idle.Connect(kLoopback, 5000, ""), ConnectResult::NotStarted);
    EXPECT_FALSE(idle.IsActive());
    EXPECT_TRUE(idle.GetInternalID().IsUnassigned());

    Server server;
    Client client;
    struct Case
    {
        const char* host;
        uint16_t port;
        ConnectResult expected;
    };
    const Case cases[] = {
        {"example.invalid", server.port, ConnectResult::InvalidParameter}, // names are not resolved here
        {"", server.port, ConnectResult::InvalidParameter},
        {kLoopback, 0, ConnectResult::InvalidParameter},
        {"0.0.0.0", server.port, ConnectResult::InvalidParameter},
        {"255.255.255.255", server.port, ConnectResult::InvalidParameter},
        {kLoopback, server.port, ConnectResult::Started},
        {kLoopback, server.port, ConnectResult::AlreadyConnected},
    };
    for (const Case& c : cases)
        EXPECT_EQ(client.peer.Connect(c.host, c.port, ""), c.expected) << c.host << ":" << c.port;

    EXPECT_EQ(server.peer.Startup(4, 0), StartupResult::AlreadyStarted);
    TransportPeer clash;
    EXPECT_EQ(clash.Startup(4, server.port, kLoopback), StartupResult::SocketFailed);
    EXPECT_EQ(clash.Startup(0, 0, kLoopback), StartupResult::InvalidArguments);
    EXPECT_EQ(clash.Startup(1, 0, "not an address"), StartupResult::InvalidArguments);
    EXPECT_FALSE(clash.IsActive());
}

TEST(TransportPeer, PasswordAndRoomDecideBeforeEitherSideReports)
{
    struct Case
    {
        const char* serverPassword;
        const char* clientPassword;
        uint8_t expected;
    };
    const Case cases[] = {
        {"", "", kIDConnectionRequestAccepted},    {"secret", "secret", kIDConnectionRequestAccepted},
        {"secret", "", kIDInvalidPassword},        {"secret", "secreT", kIDInvalidPassword},
        {"secret", "secret2", kIDInvalidPassword}, // a longer guess with the right start
        {"", "unexpected", kIDInvalidPassword},
    };
    Server server(8);
    for (const Case& c : cases)
    {
        server.peer.SetIncomingPassword(c.serverPassword);
        Client client;
        ASSERT_EQ(client.peer.Connect(kLoopback, server.port, c.clientPassword), ConnectResult::Started);
        TransportPacket answer;
        ASSERT_TRUE(WaitFor(
            client.peer,
            [](const TransportPacket& p)
            {
                return p.data[0] == kIDConnectionRequestAccepted || p.data[0] == kIDInvalidPassword ||
                       p.data[0] == kIDConnectionAttemptFailed;
            },
            answer))
            << c.clientPassword;
        EXPECT_EQ(answer.data[0], c.expected) << c.serverPassword << " / " << c.clientPassword;
        bool accepted = c.expected == kIDConnectionRequestAccepted;
        EXPECT_EQ(client.peer.IsConnected(ServerAddress(server)), accepted);
        if (!accepted)
        {
            // The refused attempt never shows up on the server.
            EXPECT_FALSE(ArrivesWithin(server.peer, kIDNewIncomingConnection, 100));
        }
        else
            EXPECT_TRUE(ArrivesWithin(server.peer, kIDNewIncomingConnection, 8000));
        client.peer.Shutdown(100);
        ArrivesWithin(server.peer, kIDDisconnectionNotification, accepted ? 8000 : 0);
    }

    // A full server refuses the next one; a leaving player frees the place again.
    Server small(1);
    Client first, second, third;
    ASSERT_TRUE(Join(small, first));
    ASSERT_EQ(second.peer.Connect(kLoopback, small.port, ""), ConnectResult::Started);
    TransportPacket full;
    ASSERT_TRUE(WaitForID(second.peer, kIDNoFreeIncomingConnections, full));
    EXPECT_EQ(full.systemAddress, ServerAddress(small));
    first.peer.Shutdown(500);
    TransportPacket gone;
    ASSERT_TRUE(WaitForID(small.peer, kIDDisconnectionNotification, gone));
    EXPECT_TRUE(Join(small, third));
}

// A full server whose client leaves by a farewell, with another joining at once, round after round
// (more rounds than a peer has spare slots), secured and unsecured, whichever side closes: every join
// is admitted. When the server closes, the client it sent away joins again itself, so that its own
// slots count too. A secured link's end left an ENet slot waiting for the time-out (2 s here) on the
// side whose ENet disconnection after the farewell went unacknowledged: the server's when the client
// left, the client's when the server closed; from the third round on, the newcomer was refused (18).
TEST(TransportPeer, AFullServerTakesANewClientAtOnceAfterOneLeft)
{
    enum class Leave
    {
        ClientShutsDown,
        ClientShutsDownAtOnce,
        ClientCloses,
        ServerCloses,
    };
    struct Case
    {
        bool secured;
        Leave leave;
        const char* what;
    };
    const Case cases[] = {
        {false, Leave::ClientShutsDown, "unsecured, the client shuts down"},
        {false, Leave::ClientShutsDownAtOnce, "unsecured, the client shuts down without waiting"},
        {false, Leave::ClientCloses, "unsecured, the client closes"},
        {false, Leave::ServerCloses, "unsecured, the server closes"},
        {true, Leave::ClientShutsDown, "secured, the client shuts down"},
        {true, Leave::ClientShutsDownAtOnce, "secured, the client shuts down without waiting"},
        {true, Leave::ClientCloses, "secured, the client closes"},
        {true, Leave::ServerCloses, "secured, the server closes"},
    };
    // The answer to a join: the first report that is not an end, -1 when the client refused to start.
    const auto joinResult = [](TransportPeer& client, uint16_t port)
    {
        TransportPacket answer;
        if (client.Connect(kLoopback, port, "") != ConnectResult::Started)
            return -1;
        const auto isAnswer = [](const TransportPacket& p)
        { return p.isReport && p.data[0] != kIDDisconnectionNotification; };
        return WaitFor(client, isAnswer, answer) ? int(answer.data[0]) : 0;
    };
    const unsigned kRoom = 2;
    const int kRounds = 4;
    for (const Case& c : cases)
    {
        Server server(kRoom, "", c.secured);
        std::vector<std::unique_ptr<Client>> clients; // those that left stay up, with their closing links
        for (unsigned i = 0; i < kRoom; ++i)
        {
            clients.push_back(std::make_unique<Client>());
            ASSERT_TRUE(Join(server, *clients.back())) << c.what;
        }
        for (int round = 0; round < kRounds; ++round)
        {
            Client& leaving = *clients[c.leave == Leave::ServerCloses ? 0 : size_t(round)];
            const SystemAddress leavingAddress = leaving.peer.GetInternalID();
            switch (c.leave)
            {
            case Leave::ClientShutsDown:
                leaving.peer.Shutdown(500);
                break;
            case Leave::ClientShutsDownAtOnce:
                leaving.peer.Shutdown(0);
                break;
            case Leave::ClientCloses:
                leaving.peer.CloseConnection(ServerAddress(server), true);
                break;
            case Leave::ServerCloses:
                server.peer.CloseConnection(leavingAddress, true);
                break;
            }
            TransportPacket end;
            ASSERT_TRUE(WaitForID(server.peer, kIDDisconnectionNotification, end))
                << c.what << ", round " << round;
            EXPECT_EQ(end.systemAddress, leavingAddress) << c.what;
            TransportPeer* joining = &leaving.peer;
            if (c.leave == Leave::ServerCloses)
            {
                ASSERT_TRUE(WaitForID(leaving.peer, kIDDisconnectionNotification, end)) << c.what;
            }
            else
            {
                clients.push_back(std::make_unique<Client>());
                joining = &clients.back()->peer;
            }
            const int answer = joinResult(*joining, server.port);
            EXPECT_EQ(answer, int(kIDConnectionRequestAccepted)) << c.what << ", round " << round;
            TransportPacket joined;
            if (answer != kIDConnectionRequestAccepted ||
                !WaitForID(server.peer, kIDNewIncomingConnection, joined))
                break;
            EXPECT_EQ(server.peer.GetConnectionList().size(), size_t(kRoom)) << c.what;
        }
    }
}

TEST(TransportPeer, EndsOfConnectionsAreReportedByCause)
{
    // Nobody listening: the attempt fails after the time-out.
    {
        Client client;
        TransportPeer closed;
        ASSERT_EQ(closed.Startup(1, 0, kLoopback), StartupResult::Started);
        uint16_t port = closed.GetInternalID().port;
        closed.Shutdown(0);
        ASSERT_EQ(client.peer.Connect(kLoopback, port, ""), ConnectResult::Started);
        TransportPacket failed;
        ASSERT_TRUE(WaitForID(client.peer, kIDConnectionAttemptFailed, failed, 15000));
        EXPECT_EQ(failed.systemAddress, SystemAddress(0x7F000001u, port));
    }
    // A server that shuts down tells its clients.
    {
        Server server;
        Client client;
        ASSERT_TRUE(Join(server, client));
        server.peer.Shutdown(500);
        TransportPacket notice;
        ASSERT_TRUE(WaitForID(client.peer, kIDDisconnectionNotification, notice));
        EXPECT_EQ(notice.systemAddress, ServerAddress(server));
        EXPECT_FALSE(client.peer.IsConnected(ServerAddress(server)));
    }
}

// A peer that shuts down without waiting still tells its links it is going, also when what it sent last
// is not yet acknowledged: ENet holds an unsecured link's disconnection back until everything sent on it
// is acknowledged, and a client whose last data (or ENet's own ping, now and then on a busy machine) was
// on its way sent none, so that the server lost the link only by its time-out.
TEST(TransportPeer, APeerThatShutsDownAtOnceTellsItsLinksWhileDataIsOnItsWay)
{
    for (const bool secured : {false, true})
    {
        Server server(4, "", secured);
        Client client;
        ASSERT_TRUE(Join(server, client)) << secured;
        const SystemAddress clientAddress = client.peer.GetInternalID();
        const uint8_t last[] = {147};
        ASSERT_TRUE(client.peer.Send(last, sizeof(last), PacketPriority::High,
                                     PacketReliability::ReliableOrdered, 0, ServerAddress(server), false));
        client.peer.Shutdown(0);
        TransportPacket end;
        ASSERT_TRUE(WaitFor(
            server.peer,
            [](const TransportPacket& p) {
                return p.isReport &&
                       (p.data[0] == kIDDisconnectionNotification || p.data[0] == kIDConnectionLost);
            },
            end))
            << secured;
        EXPECT_EQ(end.data[0], kIDDisconnectionNotification) << secured;
        EXPECT_EQ(end.systemAddress, clientAddress) << secured;
    }
}

TEST(TransportPeer, ClosingAConnectionReportsItsEndOnBothSides)
{
    // The closing side reports 19 at once (a server's player table learns of it, no ghost stays); the
    // other side hears 19 when told, else loses the link by its time-out. Data sent before a notified
    // close still arrives first.
    struct Case
    {
        bool notify;
        uint8_t remoteEnd;
    };
    const Case cases[] = {{true, kIDDisconnectionNotification}, {false, kIDConnectionLost}};
    for (const Case& c : cases)
    {
        Server server;
        Client client;
        ASSERT_TRUE(Join(server, client));
        const SystemAddress clientAddress = client.peer.GetInternalID();
        const uint8_t last[] = {146};
        ASSERT_TRUE(server.peer.Send(last, sizeof(last), PacketPriority::High,
                                     PacketReliability::ReliableOrdered, 0, clientAddress, false));
        server.peer.CloseConnection(clientAddress, c.notify);
        EXPECT_TRUE(server.peer.GetConnectionList().empty()) << c.notify;
        EXPECT_FALSE(server.peer.Send(last, sizeof(last), PacketPriority::High,
                                      PacketReliability::ReliableOrdered, 0, clientAddress, false));
        TransportPacket closed;
        ASSERT_TRUE(server.peer.Receive(closed)) << c.notify;
        EXPECT_EQ(closed.data, std::vector<uint8_t>{kIDDisconnectionNotification});
        EXPECT_TRUE(closed.isReport);
        EXPECT_EQ(closed.systemAddress, clientAddress);
        EXPECT_EQ(closed.guid, client.peer.GetGUID());

        std::vector<TransportPacket> before;
        TransportPacket end;
        ASSERT_TRUE(WaitForID(client.peer, c.remoteEnd, end, 15000, &before)) << c.notify;
        EXPECT_EQ(end.systemAddress, ServerAddress(server));
        if (c.notify)
        {
            ASSERT_EQ(before.size(), 1u);
            EXPECT_EQ(before[0].data, std::vector<uint8_t>{146});
        }
        // Once each.
        EXPECT_FALSE(ArrivesWithin(server.peer, kIDDisconnectionNotification, 50)) << c.notify;
        EXPECT_FALSE(ArrivesWithin(server.peer, kIDConnectionLost, 0)) << c.notify;
    }
}

// A client that closes its link and connects again at once from the same port, within the old link's
// closing: with a notice still on the way, or without one (as when the notice is lost), which the server
// would otherwise learn of only by its time-out. The server ends the old link first and reports it, then
// the new one, which takes the old one's room and carries data both ways. Rounds alternate the two.
TEST(TransportPeer, ALinkMadeAgainFromTheSameEndpointReplacesTheOldOne)
{
    Server server(1);
    Client client;
    ASSERT_TRUE(Join(server, client));
    const SystemAddress at = ServerAddress(server);
    const SystemAddress clientAddress = client.peer.GetInternalID();
    const uint8_t there[] = {150}, back[] = {151};
    for (int round = 0; round < 40; ++round)
    {
        const bool notify = round % 2 == 0;
        client.peer.CloseConnection(at, notify);
        ASSERT_EQ(client.peer.Connect(kLoopback, server.port, ""), ConnectResult::Started) << round;
        std::vector<TransportPacket> before;
        TransportPacket packet;
        ASSERT_TRUE(WaitForID(server.peer, kIDNewIncomingConnection, packet, 8000, &before)) << round;
        const bool oldEnded = std::any_of(before.begin(), before.end(),
                                          [&](const TransportPacket& p)
                                          {
                                              return p.isReport && p.systemAddress == clientAddress &&
                                                     (p.data[0] == kIDDisconnectionNotification ||
                                                      p.data[0] == kIDConnectionLost);
                                          });
        EXPECT_TRUE(oldEnded) << round;
        ASSERT_TRUE(WaitForID(client.peer, kIDConnectionRequestAccepted, packet)) << round;
        EXPECT_EQ(server.peer.GetConnectionList(), std::vector<SystemAddress>{clientAddress}) << round;
        ASSERT_TRUE(client.peer.Send(there, sizeof(there), PacketPriority::High,
                                     PacketReliability::ReliableOrdered, 0, at, false));
        ASSERT_TRUE(server.peer.Send(back, sizeof(back), PacketPriority::High,
                                     PacketReliability::ReliableOrdered, 0, clientAddress, false));
        EXPECT_TRUE(WaitForID(server.peer, there[0], packet)) << round;
        EXPECT_TRUE(WaitForID(client.peer, back[0], packet)) << round;
    }
}

TEST(TransportPeer, SocketThreadKeepsConnectionsWhileTheOwnerStalls)
{
    Server server;
    Client client;
    ASSERT_TRUE(Join(server, client));
    // Neither side takes a packet for longer than the 2 s time-out.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    EXPECT_TRUE(client.peer.IsConnected(ServerAddress(server)));
    EXPECT_EQ(server.peer.GetConnectionList().size(), 1u);
    EXPECT_FALSE(ArrivesWithin(client.peer, kIDConnectionLost, 0));
    EXPECT_FALSE(ArrivesWithin(server.peer, kIDConnectionLost, 0));
}

TEST(TransportPeer, DataArrivesInOrderAndOversizedDataIsDropped)
{
    Server server;
    Client client;
    ASSERT_TRUE(Join(server, client));
    TransportSettings limited = TestSettings();
    limited.maximumPacketSize = 100;
    server.peer.SetSettings(limited);

    const int kCount = 200;
    for (int i = 0; i < kCount; ++i)
    {
        BitStream message;
        message.WriteUInt8(140);
        message.WriteUInt32(uint32_t(i));
        ASSERT_TRUE(client.peer.Send(message, PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                                     ServerAddress(server), false));
    }
    for (int i = 0; i < kCount; ++i)
    {
        TransportPacket packet;
        ASSERT_TRUE(WaitForID(server.peer, 140, packet));
        BitStream reading(packet.data.data(), packet.data.size());
        reading.ReadUInt8();
        EXPECT_EQ(reading.ReadUInt32(), uint32_t(i));
        EXPECT_EQ(packet.guid, client.peer.GetGUID());
    }

    // Sequenced data never arrives older than what came before it.
    for (int i = 0; i < 50; ++i)
    {
        BitStream message;
        message.WriteUInt8(141);
        message.WriteUInt32(uint32_t(i));
        client.peer.Send(message, PacketPriority::Low, PacketReliability::UnreliableSequenced, 0,
                         ServerAddress(server), false);
    }
    BitStream last;
    last.WriteUInt8(142);
    client.peer.Send(last, PacketPriority::High, PacketReliability::Reliable, 0, ServerAddress(server),
                     false);
    std::vector<TransportPacket> before;
    TransportPacket end;
    ASSERT_TRUE(WaitFor(
        server.peer, [](const TransportPacket& p) { return p.data[0] == 142; }, end, 8000, &before));
    int previous = -1;
    for (const TransportPacket& packet : before)
    {
        BitStream reading(packet.data.data(), packet.data.size());
        ASSERT_EQ(reading.ReadUInt8(), 141);
        int value = int(reading.ReadUInt32());
        EXPECT_GT(value, previous);
        previous = value;
    }

    // Above the receiver's limit: dropped unread, and the connection goes on.
    std::vector<uint8_t> big(101, 143), small(100, 145);
    for (const auto* data : {&big, &small})
        ASSERT_TRUE(client.peer.Send(data->data(), data->size(), PacketPriority::High,
                                     PacketReliability::ReliableOrdered, 0, ServerAddress(server), false));
    std::vector<TransportPacket> skipped;
    TransportPacket fits;
    ASSERT_TRUE(WaitFor(
        server.peer, [](const TransportPacket& p) { return p.data[0] == 145; }, fits, 8000, &skipped));
    EXPECT_EQ(fits.data.size(), 100u);
    EXPECT_TRUE(skipped.empty());
    // The sender's own limit refuses before sending.
    EXPECT_FALSE(server.peer.Send(big.data(), big.size(), PacketPriority::High,
                                  PacketReliability::ReliableOrdered, 0, client.peer.GetInternalID(), false));
    // Nobody there, no data, or another ordering channel: refused.
    EXPECT_FALSE(client.peer.Send(small.data(), small.size(), PacketPriority::High,
                                  PacketReliability::ReliableOrdered, 0, SystemAddress(0x7F000001u, 1),
                                  false));
    EXPECT_FALSE(client.peer.Send(small.data(), 0, PacketPriority::High, PacketReliability::ReliableOrdered,
                                  0, ServerAddress(server), false));
    EXPECT_FALSE(client.peer.Send(small.data(), small.size(), PacketPriority::High,
                                  PacketReliability::ReliableOrdered, 1, ServerAddress(server), false));
}

TEST(TransportPeer, APeerSendingAboveTheLimitInFragmentsIsNeverDeliveredAndLosesItsConnection)
{
    // Fragments of a packet above the limit are refused before anything is put together; the sender
    // never gets them acknowledged, so the connection ends by its time-out on both sides.
    Server server;
    TransportSettings limited = TestSettings(1000);
    limited.maximumPacketSize = 1000;
    server.peer.SetSettings(limited);
    Client client;
    client.peer.SetSettings(TestSettings(1000));
    ASSERT_TRUE(Join(server, client));
    std::vector<uint8_t> huge(20000, 144);
    ASSERT_TRUE(client.peer.Send(huge.data(), huge.size(), PacketPriority::High,
                                 PacketReliability::ReliableOrdered, 0, ServerAddress(server), false));
    std::vector<TransportPacket> skipped;
    TransportPacket lost;
    ASSERT_TRUE(WaitFor(
        server.peer, [](const TransportPacket& p) { return p.data[0] == kIDConnectionLost; }, lost, 15000,
        &skipped));
    EXPECT_TRUE(skipped.empty());
}

TEST(TransportPeer, TimeStampsArriveOnTheReceiversClock)
{
    Server server;
    Client client;
    ASSERT_TRUE(Join(server, client));
    // A stamp far from either clock moves by the measured offset only (both clocks are one here, so the
    // offset is within half a round trip), and the bytes after it stay as they were.
    const uint64_t kStamp = 123456789;
    BitStream message;
    message.WriteUInt8(kIDTimestamp);
    message.WriteUInt64(kStamp);
    message.WriteUInt8(150);
    message.WriteUInt32(0xDEADBEEF);
    ASSERT_TRUE(client.peer.Send(message, PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                                 ServerAddress(server), false));
    TransportPacket packet;
    ASSERT_TRUE(WaitForID(server.peer, kIDTimestamp, packet));
    EXPECT_FALSE(packet.isReport);
    BitStream reading(packet.data.data(), packet.data.size());
    reading.ReadUInt8();
    uint64_t stamp = reading.ReadUInt64();
    EXPECT_LE(stamp > kStamp ? stamp - kStamp : kStamp - stamp, 1000u);
    EXPECT_EQ(reading.ReadUInt8(), 150);
    EXPECT_EQ(reading.ReadUInt32(), 0xDEADBEEFu);
    EXPECT_FALSE(reading.Failed());
}

TEST(TransportPeer, CallsByNameRunWithTheirParametersAndRefuseWhatIsWrong)
{
    Server server;
    Client client;
    ASSERT_TRUE(Join(server, client));
    int calls = 0;
    RPCParameters seen;
    uint32_t value = 0;
    bool flag = false;
    server.peer.RegisterRPC("Greet",
                            [&](const RPCParameters& parameters)
                            {
                                ++calls;
                                seen = parameters;
                                BitStream input(parameters.input, (parameters.numberOfBitsOfData + 7) / 8);
                                value = input.ReadUInt32();
                                flag = input.ReadBit();
                            });
    BitStream parameters;
    parameters.WriteUInt32(77);
    parameters.Write1();
    const uint64_t stamp = TransportPeer::GetTime();
    ASSERT_TRUE(client.peer.RPC("Greet", parameters, PacketPriority::High, PacketReliability::ReliableOrdered,
                                0, ServerAddress(server), false, &stamp));
    BitStream prefix;
    prefix.WriteUInt8(133);
    ASSERT_TRUE(client.peer.RPC("Greet", parameters, PacketPriority::High, PacketReliability::ReliableOrdered,
                                0, ServerAddress(server), false, nullptr, &prefix));
    ASSERT_TRUE(client.peer.RPC("Missing\n", parameters, PacketPriority::High,
                                PacketReliability::ReliableOrdered, 0, ServerAddress(server), false,
                                nullptr));
    EXPECT_FALSE(client.peer.RPC(std::string(256, 'n'), parameters, PacketPriority::High,
                                 PacketReliability::ReliableOrdered, 0, ServerAddress(server), false,
                                 nullptr));

    TransportPacket stamped, prefixed, missing;
    ASSERT_TRUE(WaitForID(server.peer, kIDTimestamp, stamped));
    EXPECT_EQ(stamped.data[9], kIDRemoteProcedureCall);
    EXPECT_EQ(server.peer.HandleRPCPacket(stamped.data.data(), stamped.data.size(), stamped.systemAddress),
              "");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(value, 77u);
    EXPECT_TRUE(flag);
    EXPECT_EQ(seen.numberOfBitsOfData, 33u);
    EXPECT_EQ(seen.sender, client.peer.GetInternalID());
    EXPECT_TRUE(seen.hasTimestamp);

    ASSERT_TRUE(WaitForID(server.peer, 133, prefixed));
    EXPECT_EQ(server.peer.HandleRPCPacket(prefixed.data.data() + 1, prefixed.data.size() - 1,
                                          prefixed.systemAddress),
              "");
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(seen.hasTimestamp);

    ASSERT_TRUE(WaitForID(server.peer, kIDRemoteProcedureCall, missing));
    std::string error =
        server.peer.HandleRPCPacket(missing.data.data(), missing.data.size(), missing.systemAddress);
    EXPECT_NE(error.find("'Missing?'"), std::string::npos) << error;
    EXPECT_EQ(calls, 2);

    // Every truncation of a good call, and a bit count past the payload, is refused without a call.
    for (size_t size = 0; size < stamped.data.size(); ++size)
        EXPECT_NE(server.peer.HandleRPCPacket(stamped.data.data(), size, stamped.systemAddress), "") << size;
    std::vector<uint8_t> inflated = stamped.data;
    inflated[9 + 2 + 5 + 3] = 0xFF; // low byte of the bit count
    EXPECT_NE(server.peer.HandleRPCPacket(inflated.data(), inflated.size(), stamped.systemAddress), "");
    EXPECT_EQ(calls, 2);

    server.peer.UnregisterRPC("Greet");
    EXPECT_NE(server.peer.HandleRPCPacket(stamped.data.data(), stamped.data.size(), stamped.systemAddress),
              "");
    EXPECT_EQ(calls, 2);
}

TEST(TransportPeer, UnconnectedPingIsAnsweredWithAPong)
{
    Server server;
    Client client;
    EXPECT_FALSE(client.peer.Ping("not an address", server.port));
    const uint64_t before = TransportPeer::GetTime();
    ASSERT_TRUE(client.peer.Ping(kLoopback, server.port));
    TransportPacket pong;
    ASSERT_TRUE(WaitForID(client.peer, kIDPong, pong));
    EXPECT_EQ(pong.systemAddress, ServerAddress(server));
    EXPECT_EQ(pong.guid, server.peer.GetGUID());
    EXPECT_TRUE(pong.isReport);
    ASSERT_EQ(pong.data.size(), 9u);
    BitStream reading(pong.data.data(), pong.data.size());
    reading.ReadUInt8();
    uint64_t echoed = reading.ReadUInt64();
    EXPECT_GE(echoed, before);
    EXPECT_LE(echoed, TransportPeer::GetTime());
    // A ping is no connection.
    EXPECT_TRUE(server.peer.GetConnectionList().empty());
}

TEST(TransportPeer, LinksThatNeverShakeHandsAreClosedAndFreeTheirSlots)
{
    // A server with room for one: bare ENet links take every slot it has and never speak.
    TransportSettings settings = TestSettings(1000);
    Server server(1);
    server.peer.SetSettings(settings);
    std::vector<std::unique_ptr<BareHost>> silent;
    for (int i = 0; i < 4; ++i)
    {
        silent.push_back(std::make_unique<BareHost>());
        ASSERT_NE(silent.back()->Connect(server.port), nullptr);
    }
    // The silent links are serviced (they answer pings), so only the handshake's deadline ends them.
    int ended = 0;
    for (int waited = 0; waited < 8000 && ended < 3; ++waited)
    {
        ENetEvent event;
        for (auto& host : silent)
            while (host->Service(event) > 0)
                ended += event.type == ENET_EVENT_TYPE_DISCONNECT ? 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(ended, 3); // the server's three slots (one and two spare) were taken and given back
    EXPECT_TRUE(server.peer.GetConnectionList().empty());
    // An honest client gets in afterwards.
    Client client;
    EXPECT_TRUE(Join(server, client));
}
