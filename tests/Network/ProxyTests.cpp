// The relay proxy: a server behind our proxy stand-in and a client through it, each against bare peers
// over 127.0.0.1, and what a peer that is not the proxy (or a proxy that lies) may not do.
#include "Platform/Network/TransportMessageIDs.h"
#include "tests/Network/NetworkTestSupport.h"
#include "tests/Network/ProxyStandIn.h"
#include "tests/Support/LogCapture.h"

#include <string>
#include <vector>

using NetworkTest::ManagerTest;
using NetworkTest::ProxyStandIn;

namespace
{
SystemAddress ProxyTestLoopback(uint16_t port)
{
    return SystemAddress(0x7F000001u, port);
}

bool SendProxyTestBytes(TransportPeer& peer, const std::vector<uint8_t>& bytes, const SystemAddress& target)
{
    return peer.Send(bytes.data(), bytes.size(), PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                     target, false);
}

std::vector<uint8_t> ProxyTestBytes(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

void WriteProxyTestAddress(BitStream& stream, const SystemAddress& address)
{
    stream.WriteUInt32(address.binaryAddress);
    stream.WriteUInt16(address.port);
}

// [132] as a client names the server behind the proxy.
std::vector<uint8_t> ProxiedClientInit(uint16_t relayPort)
{
    BitStream stream;
    stream.WriteUInt8(NetworkManager::kMsgProxiedClientInit);
    stream.WriteInt32(1);
    WriteProxyTestAddress(stream, ProxyTestLoopback(relayPort));
    stream.WriteBit(false);
    stream.WriteBit(false);
    stream.WriteInt32(1);
    return ProxyTestBytes(stream);
}

// [135][client][message] as the proxy relays a client's message.
std::vector<uint8_t> Relayed(const SystemAddress& client, const std::vector<uint8_t>& message)
{
    BitStream stream;
    stream.WriteUInt8(NetworkManager::kMsgRelayedFromClient);
    WriteProxyTestAddress(stream, client);
    stream.WriteBytes(message.data(), message.size());
    return ProxyTestBytes(stream);
}

std::vector<uint8_t> ProxyAnswer(uint16_t port)
{
    BitStream stream;
    stream.WriteUInt8(NetworkManager::kMsgProxyInit);
    stream.WriteInt32(ProxyStandIn::kVersion);
    stream.WriteUInt16(port);
    return ProxyTestBytes(stream);
}

// A state update with the time-stamp prefix for a view nobody has.
std::vector<uint8_t> TimestampedStateUpdate()
{
    BitStream stream;
    stream.WriteUInt8(kIDTimestamp);
    stream.WriteUInt64(TransportPeer::GetTime());
    stream.WriteUInt8(NetworkManager::kMsgStateUpdate);
    NetworkViewID id;
    id.SetAllocatedID(77);
    id.Write(stream);
    return ProxyTestBytes(stream);
}

const std::string kProxyPassword = "relay words";
} // namespace

class ProxyTest : public ManagerTest
{
protected:
    void UseProxy(const SystemAddress& proxy)
    {
        m_Manager->SetUseProxy(true);
        m_Manager->SetProxyAddress(proxy);
        m_Manager->SetProxyPassword(kProxyPassword);
    }
};

TEST_F(ProxyTest, AServerBehindTheProxyServesARelayedClient)
{
    ProxyStandIn proxy(kProxyPassword);
    UseProxy(proxy.Address());
    m_Manager->SetDebugLevel(2);
    LogCapture log;
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, false), 0);
    // Initialized only when the proxy answers, as player -2: the proxy's address and the relay port.
    EXPECT_EQ(CountMessages("OnServerInitialized"), 0);
    ASSERT_TRUE(PumpUntilMessage("OnServerInitialized"));
    EXPECT_EQ(LastArgument("OnServerInitialized"), NetworkManager::kProxyPlayer);
    const uint16_t relayPort = proxy.FirstRelayPort();
    EXPECT_NE(relayPort, 0);
    EXPECT_EQ(m_Manager->GetRelayPort(), relayPort);
    EXPECT_EQ(m_Manager->GetPort(NetworkManager::kProxyPlayer), relayPort);
    EXPECT_EQ(m_Manager->GetIPAddress(NetworkManager::kProxyPlayer), "127.0.0.1");
    EXPECT_FALSE(m_Manager->GetGUID(NetworkManager::kProxyPlayer).empty());
    EXPECT_TRUE(log.Contains("Proxy version 3"));

    // A client of the proxy joins as player 1 and gets its init reply through the proxy.
    TransportPeer client;
    StartRawPeer(client);
    ASSERT_TRUE(RawConnect(client, proxy.Address().port, kProxyPassword));
    ASSERT_TRUE(SendProxyTestBytes(client, ProxiedClientInit(relayPort), proxy.Address()));
    TransportPacket reply;
    ASSERT_TRUE(RawReceive(client, NetworkManager::kMsgServerInit, reply));
    EXPECT_EQ(reply.systemAddress, proxy.Address());
    BitStream init(reply.data.data(), reply.data.size());
    init.IgnoreBits(8 + 32 + 32);
    EXPECT_EQ(init.ReadUInt32(), 1u); // its player ID
    EXPECT_EQ(LastArgument("OnPlayerConnected"), 1);
    const SystemAddress clientAddress = m_Manager->GetSystemAddressFromIndex(1);
    ASSERT_NE(m_Manager->GetPlayerEntry(1), nullptr);
    EXPECT_TRUE(m_Manager->GetPlayerEntry(1)->relayed);
    EXPECT_EQ(clientAddress, client.GetInternalID());
    EXPECT_TRUE(log.Contains("Registering new proxied client"));

    // Its time-stamped state update is dispatched by the ID after the time stamp.
    std::vector<uint8_t> wrapped = {NetworkManager::kMsgRelayToServer};
    const std::vector<uint8_t> update = TimestampedStateUpdate();
    wrapped.insert(wrapped.end(), update.begin(), update.end());
    ASSERT_TRUE(SendProxyTestBytes(client, wrapped, proxy.Address()));
    EXPECT_TRUE(PumpUntil([&] { return log.Contains("through proxy"); }));
    EXPECT_TRUE(PumpUntil([&] { return log.Contains("but the NetworkView doesn't exist"); }));

    // A call to all reaches it through the proxy, as a plain call from the proxy.
    BitStream parameters;
    parameters.WriteUInt32(5);
    m_Manager->BroadcastRPC("Hello", parameters, PacketPriority::High, SystemAddress::Unassigned(),
                            m_Manager->GetTimestamp(), 0);
    TransportPacket call;
    ASSERT_TRUE(RawReceive(client, kIDTimestamp, call));
    ASSERT_GT(call.data.size(), 10u);
    EXPECT_EQ(call.data[9], kIDRemoteProcedureCall);
    EXPECT_EQ(call.systemAddress, proxy.Address());

    // Leaving the proxy is leaving the game.
    client.Shutdown(200);
    ASSERT_TRUE(PumpUntilMessage("OnPlayerDisconnected"));
    EXPECT_EQ(LastArgument("OnPlayerDisconnected"), 1);
    EXPECT_EQ(m_Manager->GetConnectionCount(), 0);
    EXPECT_TRUE(log.Contains("A proxied client has disconnected from this server. Player ID 1"));
    EXPECT_FALSE(log.Contains(kProxyPassword));
}

TEST_F(ProxyTest, AClientThroughTheProxyJoinsCallsAndLeavesWithItsServer)
{
    ProxyStandIn proxy(kProxyPassword);
    // A bare server behind the proxy.
    TransportPeer server;
    StartRawPeer(server);
    ASSERT_TRUE(RawConnect(server, proxy.Address().port, kProxyPassword));
    BitStream ask;
    ask.WriteUInt8(NetworkManager::kMsgProxyInit);
    ask.WriteInt32(1);
    ASSERT_TRUE(SendProxyTestBytes(server, ProxyTestBytes(ask), proxy.Address()));
    TransportPacket answer;
    ASSERT_TRUE(RawReceive(server, NetworkManager::kMsgProxyInit, answer));
    const uint16_t relayPort = proxy.FirstRelayPort();

    UseProxy(proxy.Address());
    LogCapture log;
    ASSERT_EQ(m_Manager->Connect("127.0.0.1", relayPort, 0, "game words"), 0);
    TransportPacket announced;
    ASSERT_TRUE(RawReceive(server, NetworkManager::kMsgRelayedFromClient, announced));
    // The request named the server, with the game password, and reached it as a relayed 131.
    const ProxyStandIn::ClientInit init = proxy.LastClientInit();
    EXPECT_EQ(init.version, 1);
    EXPECT_EQ(init.server, ProxyTestLoopback(relayPort));
    EXPECT_TRUE(init.hasPassword);
    EXPECT_EQ(init.password, "game words");
    EXPECT_FALSE(init.useNat);
    EXPECT_EQ(init.trailer, 1);
    ASSERT_GT(announced.data.size(), 7u);
    EXPECT_EQ(announced.data[7], NetworkManager::kMsgClientInit);
    BitStream client(announced.data.data(), announced.data.size());
    client.ReadUInt8();
    const uint32_t clientIP = client.ReadUInt32();
    const uint16_t clientPort = client.ReadUInt16();

    // The server's reply, addressed to that client, makes the client connected; the proxy stands for
    // the server from then on.
    BitStream reply;
    reply.WriteUInt8(NetworkManager::kMsgRelayToClient);
    reply.WriteUInt32(clientIP);
    reply.WriteUInt16(clientPort);
    reply.WriteUInt8(NetworkManager::kMsgServerInit);
    for (uint32_t value : {1u, 0u, 1u, 50u, 2u, 1u, 2u})
        reply.WriteUInt32(value);
    ASSERT_TRUE(SendProxyTestBytes(server, ProxyTestBytes(reply), proxy.Address()));
    ASSERT_TRUE(PumpUntilMessage("OnConnectedToServer"));
    EXPECT_TRUE(m_Manager->IsClient());
    EXPECT_EQ(m_Manager->GetPlayerID(), 1);
    EXPECT_EQ(m_Manager->GetSystemAddressFromIndex(0), proxy.Address());

    // Its calls go out wrapped in 133 and reach the server as 135 with the time stamp inside.
    BitStream parameters;
    parameters.WriteUInt32(9);
    m_Manager->PerformRPC("Hello", NetworkManager::kRPCTargetServer, parameters, NetworkViewID(), 0);
    TransportPacket call;
    ASSERT_TRUE(RawReceive(server, NetworkManager::kMsgRelayedFromClient, call));
    ASSERT_GT(call.data.size(), 17u);
    EXPECT_EQ(call.data[7], kIDTimestamp);
    EXPECT_EQ(call.data[16], kIDRemoteProcedureCall);

    // The server leaving the proxy ends the client's game.
    server.Shutdown(200);
    ASSERT_TRUE(PumpUntilMessage("OnDisconnectedFromServer"));
    EXPECT_EQ(LastArgument("OnDisconnectedFromServer"), kIDDisconnectionNotification);
    EXPECT_FALSE(m_Manager->IsClient());
    EXPECT_FALSE(log.Contains(kProxyPassword));
    EXPECT_FALSE(log.Contains("game words"));
}

TEST_F(ProxyTest, AServerWhoseProxyNeverAnswersIsToldAndHasNoProxyPlayer)
{
    // A port nobody listens on: the attempt ends by the transport's time-out.
    TransportPeer nobody;
    StartRawPeer(nobody);
    const SystemAddress silent = nobody.GetInternalID();
    nobody.Shutdown(0);
    UseProxy(silent);
    LogCapture log;
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, false), 0);
    EXPECT_EQ(m_Manager->GetIPAddress(NetworkManager::kProxyPlayer), "127.0.0.1");
    ASSERT_TRUE(PumpUntilMessage("OnFailedToConnect"));
    EXPECT_EQ(LastArgument("OnFailedToConnect"), kIDConnectionAttemptFailed);
    EXPECT_EQ(CountMessages("OnServerInitialized"), 0);
    EXPECT_TRUE(m_Manager->IsServer());
    EXPECT_EQ(m_Manager->GetIPAddress(NetworkManager::kProxyPlayer), "");
    EXPECT_EQ(m_Manager->GetPort(NetworkManager::kProxyPlayer), 0);
    EXPECT_TRUE(log.Contains("The connection request to " + silent.ToString() + " failed."));
}

TEST_F(ProxyTest, AWrongProxyPasswordFailsWith23NamingTheProxy)
{
    ProxyStandIn proxy(kProxyPassword);
    m_Manager->SetUseProxy(true);
    m_Manager->SetProxyAddress(proxy.Address());
    m_Manager->SetProxyPassword("not the words");
    LogCapture log;
    ASSERT_EQ(m_Manager->Connect("127.0.0.1", 4000, 0, ""), 0);
    ASSERT_TRUE(PumpUntilMessage("OnFailedToConnect"));
    EXPECT_EQ(LastArgument("OnFailedToConnect"), kIDInvalidPassword);
    EXPECT_TRUE(log.Contains("The proxy server is using a password and has refused our connection"));
    EXPECT_FALSE(log.Contains("not the words"));
}

// The test plays the proxy itself with a bare peer: what it and others send that the server refuses.
TEST_F(ProxyTest, AServerTakesProxyMessagesOnlyFromItsProxyAndOnlyWhatTheyMayCarry)
{
    TransportPeer fakeProxy;
    StartRawPeer(fakeProxy, 4);
    fakeProxy.SetMaximumIncomingConnections(4);
    fakeProxy.SetIncomingPassword(kProxyPassword);
    UseProxy(fakeProxy.GetInternalID());
    LogCapture log;
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, false), 0);
    TransportPacket ask;
    ASSERT_TRUE(RawReceive(fakeProxy, NetworkManager::kMsgProxyInit, ask));
    const SystemAddress server = ProxyTestLoopback(uint16_t(m_Manager->GetPort()));

    // Without a relay port the server is initialized as -1; a later answer with one gives -2.
    ASSERT_TRUE(SendProxyTestBytes(fakeProxy, ProxyAnswer(0), server));
    ASSERT_TRUE(PumpUntilMessage("OnServerInitialized"));
    EXPECT_EQ(LastArgument("OnServerInitialized"), -1);
    ASSERT_TRUE(SendProxyTestBytes(fakeProxy, ProxyAnswer(777), server));
    ASSERT_TRUE(PumpUntilMessage("OnServerInitialized"));
    EXPECT_EQ(LastArgument("OnServerInitialized"), NetworkManager::kProxyPlayer);
    EXPECT_EQ(m_Manager->GetPort(NetworkManager::kProxyPlayer), 777);

    // A peer that is not the proxy sends the proxy's messages: refused, nothing changes.
    TransportPeer stranger;
    StartRawPeer(stranger);
    ASSERT_TRUE(RawConnect(stranger, server.port));
    const SystemAddress someone = ProxyTestLoopback(40000);
    ASSERT_TRUE(SendProxyTestBytes(stranger, ProxyAnswer(888), server));
    ASSERT_TRUE(SendProxyTestBytes(
        stranger, Relayed(someone, {NetworkManager::kMsgClientInit, 0, 0, 0, 3, 0, 0, 0, 1}), server));
    EXPECT_TRUE(PumpUntil([&] { return log.Count("from a peer that is not the proxy") >= 2; }));
    EXPECT_EQ(m_Manager->GetPort(NetworkManager::kProxyPlayer), 777);
    EXPECT_EQ(m_Manager->GetConnectionCount(), 0);

    // From the proxy: every message that may not come from it, or not so, or cut short.
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"a client init request of its own",
         {NetworkManager::kMsgClientInit, 0, 0, 0, 1},
         "from the proxy outside a relayed message"},
        {"a call by name of its own",
         {kIDRemoteProcedureCall, 1, 'x'},
         "from the proxy outside a relayed message"},
        {"an address cut short",
         {NetworkManager::kMsgRelayedFromClient, 127, 0},
         "a truncated relayed message"},
        {"nothing after the address", Relayed(someone, {}), "a truncated relayed message"},
        {"a time stamp cut short", Relayed(someone, {kIDTimestamp, 0, 0, 0}), "a truncated relayed message"},
        {"a relayed init without the proxy's version",
         Relayed(someone, {NetworkManager::kMsgClientInit, 0, 0}), "a truncated relayed client init request"},
        {"a call for no relayed player", Relayed(someone, {kIDRemoteProcedureCall, 1, 'x', 0, 0, 0, 0}),
         "Unhandled relayed message 11"},
        {"a departure of no relayed player", Relayed(someone, {kIDDisconnectionNotification}),
         "Unhandled relayed message 19"},
        {"a removal of buffered calls", Relayed(someone, {NetworkManager::kMsgRemoveRPCs}),
         "Unhandled relayed message 130"},
        {"an init reply", Relayed(someone, {NetworkManager::kMsgServerInit}),
         "Unhandled relayed message 129"},
        {"a transport report", Relayed(someone, {kIDConnectionLost}), "Unhandled relayed message 20"},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(SendProxyTestBytes(fakeProxy, c.bytes, server)) << c.what;
        EXPECT_TRUE(PumpUntil([&] { return log.Contains(c.logged); })) << c.what;
    }
    EXPECT_EQ(m_Manager->GetConnectionCount(), 0);
    EXPECT_EQ(CountMessages("OnPlayerConnected"), 0);

    // An honest relayed join, then the same client's second init request is refused.
    const std::vector<uint8_t> join =
        Relayed(someone, {NetworkManager::kMsgClientInit, 0, 0, 0, 3, 0, 0, 0, 1});
    ASSERT_TRUE(SendProxyTestBytes(fakeProxy, join, server));
    ASSERT_TRUE(PumpUntilMessage("OnPlayerConnected"));
    TransportPacket reply;
    ASSERT_TRUE(RawReceive(fakeProxy, NetworkManager::kMsgRelayToClient, reply));
    ASSERT_GT(reply.data.size(), 7u);
    EXPECT_EQ(std::vector<uint8_t>(reply.data.begin() + 1, reply.data.begin() + 7),
              (std::vector<uint8_t>{127, 0, 0, 1, 0x9c, 0x40})); // 127.0.0.1:40000
    EXPECT_EQ(reply.data[7], NetworkManager::kMsgServerInit);
    ASSERT_TRUE(SendProxyTestBytes(fakeProxy, join, server));
    EXPECT_TRUE(PumpUntil([&] { return log.Contains("a second client init request"); }));
    EXPECT_EQ(m_Manager->GetConnectionCount(), 1);

    // Closing a relayed player's connection makes it leave here; what it sends afterwards is refused.
    m_Manager->CloseConnection(1, true);
    EXPECT_EQ(LastArgument("OnPlayerDisconnected"), 1);
    EXPECT_EQ(m_Manager->GetConnectionCount(), 0);
    ASSERT_TRUE(SendProxyTestBytes(fakeProxy, Relayed(someone, {kIDRemoteProcedureCall, 1, 'x', 0, 0, 0, 0}),
                                   server));
    EXPECT_TRUE(PumpUntil([&] { return log.Count("Unhandled relayed message 11") >= 2; }));
    ASSERT_TRUE(SendProxyTestBytes(fakeProxy, join, server));
    ASSERT_TRUE(PumpUntilMessage("OnPlayerConnected"));
    EXPECT_EQ(LastArgument("OnPlayerConnected"), 2);

    // Losing the proxy loses its relayed players.
    fakeProxy.Shutdown(200);
    ASSERT_TRUE(PumpUntilMessage("OnPlayerDisconnected"));
    EXPECT_EQ(m_Manager->GetConnectionCount(), 0);
    EXPECT_TRUE(m_Manager->IsServer());
}

TEST_F(ProxyTest, AClientThroughAProxyRefusesTheProxysServerMessages)
{
    TransportPeer fakeProxy;
    StartRawPeer(fakeProxy, 4);
    fakeProxy.SetMaximumIncomingConnections(4);
    fakeProxy.SetIncomingPassword(kProxyPassword);
    UseProxy(fakeProxy.GetInternalID());
    LogCapture log;
    ASSERT_EQ(m_Manager->Connect("127.0.0.1", 4000, 0, ""), 0);
    TransportPacket request;
    ASSERT_TRUE(RawReceive(fakeProxy, NetworkManager::kMsgProxiedClientInit, request));
    // The password was not set, so the request says none.
    BitStream stream(request.data.data(), request.data.size());
    stream.IgnoreBits(8 + 32 + 48);
    EXPECT_FALSE(stream.ReadBit());
    const SystemAddress client = request.systemAddress;
    for (const std::vector<uint8_t>& bytes :
         {ProxyAnswer(777), Relayed(client, {NetworkManager::kMsgServerInit})})
    {
        ASSERT_TRUE(SendProxyTestBytes(fakeProxy, bytes, client));
        EXPECT_TRUE(PumpUntil([&, before = log.Count("on a peer that does not serve through it")]
                              { return log.Count("on a peer that does not serve through it") > before; }));
    }
    EXPECT_FALSE(m_Manager->IsClient());
    EXPECT_EQ(CountMessages("OnConnectedToServer"), 0);
}
