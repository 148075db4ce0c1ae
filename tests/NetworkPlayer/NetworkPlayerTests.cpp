// Copies of the player playing together over 127.0.0.1: one hosts, others join, each run by the real
// plovex on the data builder's bundle (network.json), side by side. A host that lets a client go
// without a word stands for one that died: the client learns of it by the transport's time-out
// (10 s, the player's setting). Each run is bounded by its frame
// count (the script sleeps a millisecond a frame) and quits itself when its part is done.
#include "Platform/Network/ConnectionToken.h"
#include "Platform/Network/EnetDatagram.h"
#include "Platform/Network/HostDatabase.h"
#include "Platform/Network/LinkProof.h"
#include "Platform/Network/TransportMessageIDs.h"
#include "Platform/Network/TransportPeer.h"
#include "Runtime/Network/NatPunchthrough.h"
#include "tests/Network/ConnectionTesterStandIn.h"
#include "tests/Network/ProxyStandIn.h"
#include "tests/Support/ProcessRun.h"
#include "tests/Support/ReportedPort.h"
#include "tests/Support/TextSearch.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <enet/enet.h>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
const int kFrames = 20000;
const std::string kProxyPassword = "proxy words";
// A host is told port 0 and prints the port the system gave it (Fixtures/NetworkProbe.cs).
const std::string kHostingMark = "net: hosting on port ";

// A master server of the test's own on 127.0.0.1: it keeps one row per registered host and game type,
// gives each its identifier (200) and answers queries with the table (78), its own four columns first
// and the host's GUID last, or 79 for a game type nobody registered. One made with another's port moves
// everyone elsewhere instead: a registered host (after its identifier) and every query are redirected
// (201) there, and it counts the hosts that leave it.
class MasterServerStandIn
{
public:
    explicit MasterServerStandIn(int redirectPort = 0) : m_RedirectPort(redirectPort)
    {
        m_Peer.Startup(8, 0, "127.0.0.1");
        m_Peer.SetMaximumIncomingConnections(8);
        m_Thread = std::thread([this] { Run(); });
    }
    ~MasterServerStandIn()
    {
        m_Stop = true;
        m_Thread.join();
        m_Peer.Shutdown(0);
    }
    int Port() const { return m_Peer.GetInternalID().port; }
    int Redirected() const { return m_Redirected.load(); }
    int LinksClosed() const { return m_LinksClosed.load(); }

private:
    struct Row
    {
        uint32_t id;
        std::string guid;
        std::vector<DatabaseCell> cells;
    };

    void Run()
    {
        while (!m_Stop)
        {
            TransportPacket packet;
            while (m_Peer.Receive(packet))
            {
                if (!packet.isReport && !packet.data.empty())
                    Handle(packet);
                else if (packet.isReport && !packet.data.empty() &&
                         packet.data[0] == kIDDisconnectionNotification)
                    ++m_LinksClosed;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void Reply(const BitStream& stream, const SystemAddress& to)
    {
        m_Peer.Send(stream, PacketPriority::High, PacketReliability::ReliableOrdered, 0, to, false);
    }

    void Redirect(const SystemAddress& to)
    {
        BitStream redirect;
        redirect.WriteUInt8(kIDMasterServerRedirect);
        redirect.WriteUInt32(0x7F000001u);
        redirect.WriteUInt16(uint16_t(m_RedirectPort));
        redirect.WriteUInt32(0x7F000001u);
        redirect.WriteUInt16(1); // a facilitator nobody uses
        Reply(redirect, to);
        ++m_Redirected;
    }

    void Handle(const TransportPacket& packet)
    {
        BitStream stream(packet.data.data(), packet.data.size());
        const uint8_t id = stream.ReadUInt8();
        if (id == kIDDatabaseRowUpdate)
        {
            DatabaseRowUpdate update;
            if (!ReadRowUpdate(stream, update))
                return;
            std::vector<Row>& rows = m_Tables[update.table];
            Row* row = nullptr;
            for (Row& existing : rows)
                if (update.hasRowID && existing.id == update.rowID)
                    row = &existing;
            if (!row)
            {
                rows.push_back({m_NextRowID++, packet.guid.ToString(), {}});
                row = &rows.back();
            }
            row->cells = update.cells;
            BitStream answer;
            answer.WriteUInt8(kIDMasterServerRowID);
            answer.WriteUInt32(row->id);
            Reply(answer, packet.systemAddress);
            if (m_RedirectPort > 0)
                Redirect(packet.systemAddress);
        }
        else if (id == kIDDatabaseQuery)
        {
            std::string name;
            if (!ReadTableQuery(stream, name))
                return;
            if (m_RedirectPort > 0)
            {
                Redirect(packet.systemAddress);
                return;
            }
            BitStream answer;
            auto found = m_Tables.find(name);
            if (found == m_Tables.end() || found->second.empty())
            {
                answer.WriteUInt8(kIDDatabaseUnknownTable);
                Reply(answer, packet.systemAddress);
                return;
            }
            DatabaseTable table;
            for (const char* own : {"Row", "Updated", "Address", "Port"})
                table.columns.push_back({own, DatabaseCell::kNumeric});
            for (const DatabaseCell& cell : found->second.front().cells)
                table.columns.push_back({cell.column, cell.type});
            table.columns.push_back({"GUID", DatabaseCell::kText});
            for (const Row& row : found->second)
            {
                std::vector<DatabaseTable::Value> values(4, DatabaseTable::Value{true, 0, ""});
                values[0].number = int32_t(row.id);
                for (const DatabaseCell& cell : row.cells)
                    values.push_back({true, cell.number, cell.bytes});
                values.push_back({true, 0, row.guid});
                table.rows.push_back(values);
            }
            answer.WriteUInt8(kIDDatabaseQueryReply);
            WriteDatabaseTable(answer, table);
            Reply(answer, packet.systemAddress);
        }
    }

    const int m_RedirectPort;
    std::atomic<int> m_Redirected{0};
    std::atomic<int> m_LinksClosed{0};
    TransportPeer m_Peer;
    std::thread m_Thread;
    std::atomic<bool> m_Stop{false};
    std::map<std::string, std::vector<Row>> m_Tables;
    uint32_t m_NextRowID = 1;
};

// A master server that takes no one: a bare ENet host of the test's own on 127.0.0.1 that drops every
// connection as it comes, before the transport's handshake, so that the attempt fails at once. It
// answers the token request that comes first (with any token: it checks none), so that ENet's request
// follows, and proves its datagrams as the transport does (LinkProof.h), so that its refusal counts.
class RefusingMasterServer
{
public:
    RefusingMasterServer()
    {
        enet_initialize();
        ENetAddress address;
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        m_Host = enet_host_create(&address, 4, 3, 0, 0);
        enet_socket_get_address(m_Host->socket, &m_Host->address);
        m_Host->intercept = &AnswerTokenRequest;
        m_Proof = std::make_unique<LinkProof>(m_Host);
        s_Proof = m_Proof.get();
        m_Thread = std::thread(
            [this]
            {
                ENetEvent event;
                while (!m_Stop)
                    while (m_Proof->Service(&event, 1) > 0)
                        if (event.type == ENET_EVENT_TYPE_CONNECT)
                        {
                            enet_peer_disconnect(event.peer, 0);
                            ++m_Refused;
                        }
                        else if (event.type == ENET_EVENT_TYPE_RECEIVE)
                            enet_packet_destroy(event.packet);
            });
    }
    ~RefusingMasterServer()
    {
        m_Stop = true;
        m_Thread.join();
        s_Proof = nullptr;
        m_Proof.reset();
        enet_host_destroy(m_Host);
    }
    int Port() const { return m_Host->address.port; }
    int Refused() const { return m_Refused.load(); }

private:
    static int AnswerTokenRequest(ENetHost* host, ENetEvent*)
    {
        uint64_t nonce = 0;
        if (!ReadTokenRequest(host->receivedData, host->receivedDataLength, nonce))
            return s_Proof->CheckReceived();
        uint8_t answer[kTokenDatagramSize];
        WriteTokenAnswer(answer, nonce, 0);
        ENetBuffer buffer{answer, sizeof(answer)};
        enet_socket_send(host->socket, &host->receivedAddress, &buffer, 1);
        return 1;
    }

    ENetHost* m_Host = nullptr;
    std::unique_ptr<LinkProof> m_Proof;
    // The one instance's proof, for its intercept (which ENet gives no user data); used on its thread.
    static inline LinkProof* s_Proof = nullptr;
    std::atomic<bool> m_Stop{false};
    std::atomic<int> m_Refused{0};
    std::thread m_Thread;
};

// The connection-tester stand-in, answered on a thread of its own while the players run.
class ThreadedConnectionTester
{
public:
    explicit ThreadedConnectionTester(int natType)
    {
        m_StandIn.natType = natType;
        m_Thread = std::thread(
            [this]
            {
                while (!m_Stop)
                {
                    m_StandIn.Pump();
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
    }
    ~ThreadedConnectionTester()
    {
        m_Stop = true;
        m_Thread.join();
    }
    int Port() const { return m_StandIn.Address().port; }

private:
    NetworkTest::ConnectionTesterStandIn m_StandIn;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};

// A NAT facilitator of the test's own on 127.0.0.1 (our protocol, NatPunchthrough.h): it knows every peer
// connected to it by GUID; asked for a GUID it hands the asker the target's address and announces the
// asker to the target, or says the target is unknown.
class FacilitatorStandIn
{
public:
    FacilitatorStandIn()
    {
        m_Peer.Startup(8, 0, "127.0.0.1");
        m_Peer.SetMaximumIncomingConnections(8);
        m_Thread = std::thread([this] { Run(); });
    }
    ~FacilitatorStandIn()
    {
        m_Stop = true;
        m_Thread.join();
        m_Peer.Shutdown(0);
    }
    int Port() const { return m_Peer.GetInternalID().port; }
    // The GUID of the first peer that connected (the server), waiting up to 20 s; empty when none came.
    std::string WaitForFirstGUID()
    {
        for (int waited = 0; waited < 20000 && m_FirstGUID.load() == UINT64_MAX; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const uint64_t guid = m_FirstGUID.load();
        return guid == UINT64_MAX ? std::string() : std::to_string(guid);
    }
    int Unknown() const { return m_Unknown.load(); }
    int Punched() const { return m_Punched.load(); }

private:
    void Run()
    {
        while (!m_Stop)
        {
            TransportPacket packet;
            while (m_Peer.Receive(packet))
                Handle(packet);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void Send(const BitStream& stream, const SystemAddress& to)
    {
        m_Peer.Send(stream, PacketPriority::High, PacketReliability::ReliableOrdered, 0, to, false);
    }

    void Handle(const TransportPacket& packet)
    {
        if (packet.data.empty())
            return;
        if (packet.isReport)
        {
            if (packet.data[0] == kIDNewIncomingConnection)
            {
                m_Known[packet.guid.value] = packet.systemAddress;
                uint64_t none = UINT64_MAX;
                m_FirstGUID.compare_exchange_strong(none, packet.guid.value);
            }
            return;
        }
        BitStream stream(packet.data.data(), packet.data.size());
        if (stream.ReadUInt8() != kMsgNatPunchRequest)
            return;
        const uint64_t target = stream.ReadUInt64();
        auto found = m_Known.find(target);
        BitStream answer;
        if (stream.Failed() || found == m_Known.end())
        {
            answer.WriteUInt8(kMsgNatTargetUnknown);
            answer.WriteUInt64(target);
            Send(answer, packet.systemAddress);
            ++m_Unknown;
            return;
        }
        BitStream announce;
        announce.WriteUInt8(kMsgNatPunchIncoming);
        announce.WriteUInt64(packet.guid.value);
        announce.WriteUInt32(packet.systemAddress.binaryAddress);
        announce.WriteUInt16(packet.systemAddress.port);
        Send(announce, found->second);
        answer.WriteUInt8(kMsgNatPunchReady);
        answer.WriteUInt64(target);
        answer.WriteUInt32(found->second.binaryAddress);
        answer.WriteUInt16(found->second.port);
        Send(answer, packet.systemAddress);
        ++m_Punched;
    }

    TransportPeer m_Peer;
    std::thread m_Thread;
    std::atomic<bool> m_Stop{false};
    std::atomic<uint64_t> m_FirstGUID{UINT64_MAX};
    std::atomic<int> m_Unknown{0};
    std::atomic<int> m_Punched{0};
    std::map<uint64_t, SystemAddress> m_Known;
};

// A UDP relay of the test's own between one client and the server on 127.0.0.1: it passes every datagram
// on unchanged, except that it flips the last byte of one sealed frame the server sends unreliably (a
// state update: the next one carries the whole state again). It reads just enough of ENet's framing
// (the installed protocol header) to find a command's data; the transport's sealed frames start with 2.
class TamperingRelay
{
public:
    explicit TamperingRelay(int serverPort)
    {
        m_Front = OpenSocket(0);
        m_Back = OpenSocket(0);
        sockaddr_in server = Loopback(serverPort);
        connect(m_Back, reinterpret_cast<sockaddr*>(&server), sizeof(server));
        m_Thread = std::thread([this] { Run(); });
    }
    ~TamperingRelay()
    {
        m_Stop = true;
        m_Thread.join();
        close(m_Front);
        close(m_Back);
    }
    int Port() const
    {
        sockaddr_in address{};
        socklen_t size = sizeof(address);
        getsockname(m_Front, reinterpret_cast<sockaddr*>(&address), &size);
        return ntohs(address.sin_port);
    }
    int Flipped() const { return m_Flipped.load(); }

private:
    // Sealed unreliable frames from the server let through before the one flipped.
    static const int kFramesBeforeFlip = 10;
    static const uint8_t kSealedFrame = 2;

    static sockaddr_in Loopback(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(port));
        return address;
    }
    static int OpenSocket(int port)
    {
        const int handle = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address = Loopback(port);
        bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        return handle;
    }

    // Flips the last byte of the datagram's first sealed unreliable frame once its turn has come.
    void MaybeTamper(uint8_t* data, size_t size)
    {
        if (m_Flipped.load() > 0 || size < 2)
            return;
        EnetDatagramReader reader(data, size);
        while (reader.Next())
        {
            if (reader.GetCommand() != ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE)
                continue;
            const size_t start = reader.GetCommandOffset() + sizeof(ENetProtocolSendUnreliable);
            const size_t end = reader.GetCommandOffset() + reader.GetCommandSize();
            if (end > size)
                return;
            uint8_t* payload = data + start;
            const size_t dataLength = end - start;
            if (dataLength > 1 && payload[0] == kSealedFrame && ++m_SealedSeen > kFramesBeforeFlip)
            {
                payload[dataLength - 1] ^= 0x01;
                ++m_Flipped;
                return;
            }
        }
    }

    void Run()
    {
        sockaddr_in client{};
        bool haveClient = false;
        std::vector<uint8_t> buffer(65536);
        while (!m_Stop)
        {
            pollfd handles[2] = {{m_Front, POLLIN, 0}, {m_Back, POLLIN, 0}};
            if (poll(handles, 2, 5) <= 0)
                continue;
            if (handles[0].revents & POLLIN)
            {
                socklen_t size = sizeof(client);
                const ssize_t got = recvfrom(m_Front, buffer.data(), buffer.size(), 0,
                                             reinterpret_cast<sockaddr*>(&client), &size);
                if (got > 0)
                {
                    haveClient = true;
                    send(m_Back, buffer.data(), size_t(got), 0);
                }
            }
            if (handles[1].revents & POLLIN)
            {
                const ssize_t got = recv(m_Back, buffer.data(), buffer.size(), 0);
                if (got > 0 && haveClient)
                {
                    MaybeTamper(buffer.data(), size_t(got));
                    sendto(m_Front, buffer.data(), size_t(got), 0, reinterpret_cast<sockaddr*>(&client),
                           sizeof(client));
                }
            }
        }
    }

    int m_Front = -1;
    int m_Back = -1;
    int m_SealedSeen = 0;
    std::atomic<int> m_Flipped{0};
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};

// `hosted`, for a host, learns the port it hosts on while it runs.
std::future<ProcessResult> StartPlayer(const std::string& role, int port, const std::string& password,
                                       int clients = 0, int masterPort = 0, int testerPort = 0,
                                       int facilitatorPort = 0, const std::string& guid = "",
                                       int proxyPort = 0, int refusingMasterPort = 0,
                                       ReportedPort* hosted = nullptr)
{
    std::vector<std::string> environment = {
        "QUELT_NET_ROLE=" + role,
        "QUELT_NET_PORT=" + std::to_string(port),
        "QUELT_NET_PASSWORD=" + password,
        "QUELT_NET_CLIENTS=" + std::to_string(clients),
        "QUELT_NET_MASTER_PORT=" + std::to_string(masterPort),
        "QUELT_NET_TESTER_PORT=" + std::to_string(testerPort),
        "QUELT_NET_FACILITATOR_PORT=" + std::to_string(facilitatorPort),
        "QUELT_NET_GUID=" + guid,
        "QUELT_NET_PROXY_PORT=" + std::to_string(proxyPort),
        "QUELT_NET_PROXY_PASSWORD=" + kProxyPassword,
        "QUELT_NET_REFUSING_MASTER_PORT=" + std::to_string(refusingMasterPort),
        std::string("QUELT_NET_SECURE=") + (role == "server" ? "1" : "0")};
    return std::async(std::launch::async,
                      [environment, hosted]
                      {
                          ProcessResult run =
                              RunRuntimeHost(QUELT_PLOVEX,
                                             {"--headless", "--frames", std::to_string(kFrames), "--fixed-dt",
                                              "--bundle", QUELT_NETWORK_BUNDLE},
                                             environment,
                                             [hosted](const std::string& line)
                                             {
                                                 if (hosted)
                                                     hosted->Read(line);
                                             });
                          if (hosted)
                              hosted->End();
                          return run;
                      });
}

// A peer of the test's that connects to the server with the game's password but never asks to join, and
// sends it what it must refuse: cut messages of the IDs it handles, a call by name with a huge bit
// count, IDs only the transport, the proxy or the master server may send, and noise. Each case holds
// the server's refusal, which names the sender.
struct HostileCase
{
    std::vector<uint8_t> bytes;
    std::string refusal;
};

std::vector<HostileCase> HostileCases(const std::string& sender)
{
    std::vector<uint8_t> noise = {250};
    uint32_t seed = 12345;
    for (int i = 0; i < 48; ++i)
        noise.push_back(uint8_t((seed = seed * 1103515245u + 12345u) >> 16));
    return {
        {{131, 0}, "Refused a truncated client init request from " + sender},
        {{129, 0, 0, 0, 1, 0}, "Refused a server init reply not asked for from " + sender},
        {{127}, "Refused a truncated state update from " + sender},
        {{kIDTimestamp, 0, 0, 0, 0, 0, 0, 0, 1, 128}, "Refused a truncated state update from " + sender},
        {{130, 0, 0}, "Refused a truncated remove-calls request, or one from no player, from " + sender},
        {{kIDRemoteProcedureCall, 5, 'K', 'i', 'n', 'd', 's', 0xFF, 0xFF, 0xFF, 0xFF},
         "Refused a call by name from a peer that is not in the game from " + sender},
        {{135, 1, 2, 3}, "Refused message 135 from a peer that is not the proxy from " + sender},
        {{kIDConnectionLost, 0}, "which only the transport reports, from " + sender},
        {{kIDMasterServerRowID, 0, 0, 0, 1}, "Unhandled message 200 from " + sender},
        {noise, "Unhandled message 250 from " + sender},
    };
}
} // namespace

// The server runs with security (its direct clients follow): their links are sealed. It also serves
// through a relay-proxy stand-in, through which the first client joins; the second one's datagrams pass a
// relay of the test's that tampers with one sealed frame.
TEST(NetworkPlayer, AWrongPasswordIsRefusedThenTwoClientsJoinAndFollowTheHostsTransforms)
{
    // Everyone is sent from the master server the players are given to the one it redirects to.
    MasterServerStandIn redirected;
    MasterServerStandIn master(redirected.Port());
    ThreadedConnectionTester tester(4);
    // The server also serves through the relay proxy, and the first client joins through it.
    NetworkTest::ProxyStandIn proxy(kProxyPassword);
    const int proxyPort = proxy.Address().port;
    // The server hosts on a port of the system's choice; the others start once it has said which.
    ReportedPort hosting(kHostingMark);
    auto server =
        StartPlayer("server", 0, "secret", 2, master.Port(), tester.Port(), 0, "", proxyPort, 0, &hosting);
    const int port = hosting.Wait();
    ASSERT_NE(port, 0) << server.get().output;
    // The second client reaches the server through the relay, which tampers with one sealed frame.
    TamperingRelay relay(port);
    // The refused client goes first: the server shuts down once the two others have joined.
    const ProcessResult refusedRun = StartPlayer("client", port, "guess").get();
    for (int waited = 0; waited < 20000 && proxy.FirstRelayPort() == 0; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_NE(proxy.FirstRelayPort(), 0);
    // The hostile peer has its say before the clients join, and stays connected while they play.
    TransportPeer hostile;
    ASSERT_EQ(hostile.Startup(1, 0, "127.0.0.1"), StartupResult::Started);
    ASSERT_EQ(hostile.Connect("127.0.0.1", uint16_t(port), "secret"), ConnectResult::Started);
    bool accepted = false;
    for (int waited = 0; waited < 20000 && !accepted; ++waited)
    {
        TransportPacket packet;
        while (hostile.Receive(packet))
            accepted = accepted || (packet.isReport && packet.data[0] == kIDConnectionRequestAccepted);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(accepted);
    const std::vector<HostileCase> hostileCases = HostileCases(hostile.GetInternalID().ToString());
    for (const HostileCase& c : hostileCases)
        ASSERT_TRUE(hostile.Send(c.bytes.data(), c.bytes.size(), PacketPriority::High,
                                 PacketReliability::ReliableOrdered, 0,
                                 SystemAddress(0x7F000001u, uint16_t(port)), false))
            << c.refusal;
    auto first =
        StartPlayer("client", proxy.FirstRelayPort(), "secret", 0, master.Port(), 0, 0, "", proxyPort);
    auto second = StartPlayer("client", relay.Port(), "secret", 0, master.Port());
    const ProcessResult serverRun = server.get();
    const ProcessResult firstRun = first.get();
    const ProcessResult secondRun = second.get();
    for (const ProcessResult* run : {&serverRun, &firstRun, &secondRun, &refusedRun})
        ASSERT_EQ(run->status, 0) << run->output;

    const std::vector<std::string> host = MarkedLines(serverRun.output, "net: ");
    EXPECT_TRUE(HasLine(host, "InitializeServer 0")) << serverRun.output;
    // The hostile peer was refused case by case; all that follows is the server serving on.
    for (const HostileCase& c : hostileCases)
        EXPECT_NE(serverRun.output.find(c.refusal), std::string::npos) << c.refusal << "\n"
                                                                       << serverRun.output;
    EXPECT_TRUE(HasLine(host, "isServer True player 0"));
    EXPECT_TRUE(HasLine(host, "socket policy True")) << serverRun.output; // ours: answers without connecting
    EXPECT_EQ(serverRun.output.find("tampered"), std::string::npos) << serverRun.output;
    EXPECT_EQ(serverRun.output.find("You may not be connected when initializing security layer."),
              std::string::npos)
        << serverRun.output;
    // The connection test: undetermined at first, then the tester's NAT type 4 as its result.
    EXPECT_TRUE(HasLine(host, "tester at 127.0.0.1 True")) << serverRun.output;
    EXPECT_TRUE(HasLine(host, "TestConnectionNAT -1")) << serverRun.output;
    EXPECT_TRUE(HasLine(host, "TestConnection 6 BehindNatType4")) << serverRun.output;
    EXPECT_TRUE(HasLine(host, "logLevel 1 sendRate 20")) << serverRun.output;
    EXPECT_TRUE(HasLine(host, "full log level 2")) << serverRun.output;
    EXPECT_TRUE(HasLine(host, "connection errors -5,-4,-3,-2,0,15,18,21,22,23,69,71,73")) << serverRun.output;
    EXPECT_TRUE(HasLine(host, "master at 127.0.0.1 True")) << serverRun.output;
    // Level 1 adds the informational lines.
    EXPECT_NE(serverRun.output.find("Running as server. Player ID is 0."), std::string::npos);
    // Initialized when the proxy answered, as player -2 at the proxy's address and relay port.
    EXPECT_TRUE(HasLine(host, "proxy True 127.0.0.1 True")) << serverRun.output;
    EXPECT_TRUE(HasLine(host, "OnServerInitialized -2")) << serverRun.output;
    EXPECT_TRUE(HasLine(host, "relayed at 127.0.0.1 port True")) << serverRun.output;
    EXPECT_TRUE(HasLine(host, "local address dotted True")) << serverRun.output;
    // Players 1 then 2, whichever client came first; each reported with its address and GUID.
    EXPECT_TRUE(HasLine(host, "OnPlayerConnected 1 127.0.0.1 True True of 1")) << serverRun.output;
    EXPECT_TRUE(HasLine(host, "OnPlayerConnected 2 127.0.0.1 True True of 2")) << serverRun.output;
    EXPECT_TRUE(HasLine(host, "OnDisconnectedFromServer 19"));
    EXPECT_EQ(std::count_if(host.begin(), host.end(),
                            [](const std::string& l) { return l.rfind("OnPlayerConnected", 0) == 0; }),
              2); // the refused client never became a player
    // Heard once, disconnected already: the Network.Disconnect in its handler tells nobody again.
    EXPECT_EQ(std::count(host.begin(), host.end(), "OnDisconnectedFromServer 19"), 1) << serverRun.output;
    EXPECT_TRUE(HasLine(host, "disconnected again 0")) << serverRun.output;
    // Packing its own state the server has no sender and no time stamp.
    EXPECT_TRUE(HasLine(host, "writing with sender -1 time -1 view True")) << serverRun.output;

    std::vector<std::string> joined;
    for (const ProcessResult* run : {&firstRun, &secondRun})
    {
        const std::vector<std::string> lines = MarkedLines(run->output, "net: ");
        EXPECT_TRUE(HasLine(lines, "Connect 0")) << run->output;
        // The server's shutdown reaches its clients as a notice.
        EXPECT_TRUE(HasLine(lines, "OnDisconnectedFromServer 19")) << run->output;
        // The scene view as the managed API shows it: the server's, not the client's.
        EXPECT_TRUE(HasLine(lines,
                            "view SceneID: 2 Level Prefix: 0 mine False owner 0 mode 2 group 0 equal False "
                            "unassigned True"))
            << run->output;
        // The transforms the server moved reached the client within their errors, by both kinds.
        EXPECT_TRUE(HasLine(lines, "reliable synced True")) << run->output;
        EXPECT_TRUE(HasLine(lines, "unreliable synced True")) << run->output;
        for (const std::string& line : lines)
            if (line.rfind("OnConnectedToServer", 0) == 0)
                joined.push_back(line);
    }
    std::sort(joined.begin(), joined.end());
    EXPECT_EQ(joined,
              (std::vector<std::string>{"OnConnectedToServer 1 True 1", "OnConnectedToServer 2 True 1"}));

    // Calls by name. The server ran its call to all at once, with itself as the sender, and the method
    // that destroyed its own object there left nothing behind. Its call to the server ran there alone.
    EXPECT_TRUE(HasLine(host, "Everyone from the server sender 0")) << serverRun.output;
    EXPECT_TRUE(HasLine(host, "ToServer 3 sender 0 on 0")) << serverRun.output;
    EXPECT_TRUE(HasLine(host, "Vanish from 0"));
    EXPECT_TRUE(HasLine(host, "after Vanish True"));
    // The first client's call kept for the others ran on the server (one of the others) too.
    EXPECT_TRUE(HasLine(host, "Hello from 1 on 0")) << serverRun.output;
    for (const char* player : {"1", "2"})
        EXPECT_TRUE(HasLine(host, std::string("Kinds True -5 1.5 True ") + player +
                                      " True 1,2,3 0.5,-0.5,0.25,1 3:1,2,255 [] sender " + player +
                                      " True True"))
            << serverRun.output;
    // Refused calls never reached the server.
    EXPECT_EQ(serverRun.output.find("Typed ran"), std::string::npos);
    EXPECT_EQ(serverRun.output.find("Unmarked ran"), std::string::npos);
    EXPECT_EQ(serverRun.output.find("Ints ran"), std::string::npos);
    EXPECT_EQ(serverRun.output.find("Bytes ran"), std::string::npos);

    for (const ProcessResult* run : {&firstRun, &secondRun})
    {
        const std::vector<std::string> lines = MarkedLines(run->output, "net: ");
        const bool isFirst = HasLine(lines, "OnConnectedToServer 1 True 1");
        // The kept call reached both, the first as it was made and the second from the buffer; the call
        // removed from the buffer reached only the first.
        EXPECT_TRUE(HasLine(lines, "Kept 7 sender 0")) << run->output;
        EXPECT_EQ(HasLine(lines, "Dropped 8"), isFirst) << run->output;
        EXPECT_TRUE(HasLine(lines, "Everyone from the server sender 0")) << run->output;
        EXPECT_TRUE(HasLine(lines, "Vanish from 0")) << run->output;
        EXPECT_EQ(run->output.find("net: ToServer"), std::string::npos) << run->output;
        // The other observed kinds: a script's own stream of every kind (a character's low byte only,
        // over the high byte the client had), a rigid body's velocities, an animation state.
        EXPECT_TRUE(HasLine(
            lines, "script state True 5634 -1234 123456789 2.5 4,5,6 0.6,0.8 True True [state \u00e9]"))
            << run->output;
        EXPECT_TRUE(HasLine(lines, "kept stream refused True")) << run->output;
        EXPECT_TRUE(HasLine(lines, "observed True True")) << run->output;
        EXPECT_TRUE(HasLine(lines, "body velocity True angular True")) << run->output;
        EXPECT_TRUE(HasLine(lines, "animation True True True")) << run->output;
        if (isFirst)
            EXPECT_TRUE(HasLine(lines, "Direct passed on by the server sender 0")) << run->output;
        else
            EXPECT_TRUE(HasLine(lines, "Hello from 1 on 2")) << run->output;
        for (const char* error :
             {"Sending RPC 'Kinds' failed because the number of supplied parameters doesn't match the rpc "
              "declaration. Expected 11 but got 1 parameters.",
              "Sending RPC failed because 'Typed' parameter 0 didn't match the RPC declaration. Expected "
              "'System.Int32' but got 'System.Single'",
              "Sending RPC failed because 'Typed' parameter 0 was null",
              "RPC call failed because the function 'Unmarked' in 'NetworkProbe' does not have the RPC "
              "attribute",
              "RPC call failed because the function 'Missing' does not exist in the any script attached "
              "to'Probe'",
              "Sending RPC failed because 'Ints' parameter 0 (System.Int32[]) is not supported.",
              "Sending RPC failed because 'Bytes' parameter 0 (System.Int32[]) is not supported."})
            EXPECT_NE(run->output.find(error), std::string::npos) << error << "\n" << run->output;
    }

    // Network.Instantiate: the server's copy (at x 10) and the first client's (at x 20) were made on every
    // peer with the same three view IDs, the second client's from the buffer; the server's copy was
    // destroyed everywhere, the first client's stayed, the second client's Network.Destroy of it refused.
    auto instantiated = [](const std::vector<std::string>& lines, const char* at)
    {
        for (const std::string& line : lines)
            if (line.find(std::string(" at ") + at + " ids") != std::string::npos)
                return line.substr(line.find(" at "));
        return std::string("none");
    };
    for (const char* at : {"10", "20", "40"})
    {
        const std::string onServer = instantiated(host, at);
        EXPECT_EQ(std::count(onServer.begin(), onServer.end(), 'A'), 3)
            << onServer << serverRun.output; // AllocatedID
        for (const ProcessResult* run : {&firstRun, &secondRun})
            EXPECT_EQ(instantiated(MarkedLines(run->output, "net: "), at), onServer) << run->output;
    }
    // The server's destruction of the empty view ID and of its own objects left the prefab asset alone,
    // there and on the clients, and it made the copy at x 40.
    EXPECT_TRUE(HasLine(host, "prefab kept True")) << serverRun.output;
    EXPECT_TRUE(HasLine(host, "instances 2")) << serverRun.output;
    // Callbacks that destroy their own object: OnNetworkInstantiate on every peer, OnSerializeNetworkView
    // on the clients (reading); nothing is touched after them (the asan preset runs this under ASan).
    EXPECT_TRUE(HasLine(host, "vanishing copy answered True")) << serverRun.output;
    EXPECT_TRUE(HasLine(host, "instance vanished"));
    for (const ProcessResult* run : {&firstRun, &secondRun})
    {
        const std::vector<std::string> lines = MarkedLines(run->output, "net: ");
        EXPECT_TRUE(HasLine(lines, "instance vanished")) << run->output;
        EXPECT_TRUE(HasLine(lines, "state vanish read 41")) << run->output;
    }
    for (const ProcessResult* run : {&firstRun, &secondRun})
    {
        EXPECT_TRUE(HasLine(MarkedLines(run->output, "net: "), "instances 2")) << run->output;
        EXPECT_TRUE(HasLine(MarkedLines(run->output, "net: "), "prefab kept True")) << run->output;
    }
    EXPECT_TRUE(firstRun.output.find("refused: the object is not this player's") != std::string::npos ||
                secondRun.output.find("refused: the object is not this player's") != std::string::npos);

    // The server announced itself on the master server (event 3), which sent it on to another: there it
    // announced itself again (and left the first), and both clients, sent there too, found it: itself
    // and its two clients of 8 connections and itself, at its addresses (not loopback). A machine without
    // an address but loopback has no row to list.
    EXPECT_TRUE(HasLine(host, "master event 3")) << serverRun.output;
    EXPECT_GE(master.Redirected(), 3); // the host and each client's query
    EXPECT_GE(master.LinksClosed(), 1);
    if (serverRun.output.find("Could not retreive internal IP address") == std::string::npos)
        for (const ProcessResult* run : {&firstRun, &secondRun})
        {
            const std::vector<std::string> lines = MarkedLines(run->output, "net: ");
            EXPECT_TRUE(HasLine(
                lines, "hosts 1 plovex-check Network Check 3 of 9 nat False password True port True ips "
                       "True guid True [two clients]"))
                << run->output;
            EXPECT_TRUE(HasLine(lines, "loopback listed False")) << run->output;
            EXPECT_TRUE(HasLine(lines, "master event 4")) << run->output;
        }

    // The first client played all of the above through the proxy, which carried both ways.
    EXPECT_TRUE(HasLine(MarkedLines(firstRun.output, "net: "), "proxy True 127.0.0.1 True"))
        << firstRun.output;
    EXPECT_GT(proxy.RelayedToServers(), 0);
    EXPECT_GT(proxy.RelayedToClients(), 0);
    EXPECT_EQ(serverRun.output.find(kProxyPassword), std::string::npos);
    EXPECT_EQ(firstRun.output.find(kProxyPassword), std::string::npos);

    // The tampered datagram failed its link's proof: dropped before ENet read it and counted on its
    // receiver, whose link stayed (all the above); not said as tampering, as a blind sender's forgeries
    // are not, from which it cannot be told apart (nothing of the link was at stake).
    EXPECT_EQ(relay.Flipped(), 1);
    EXPECT_EQ(secondRun.output.find("tampered"), std::string::npos) << secondRun.output;
    EXPECT_NE(secondRun.output.find("datagrams without their link's proof: "), std::string::npos)
        << secondRun.output;
    EXPECT_EQ(firstRun.output.find("tampered"), std::string::npos) << firstRun.output;

    const std::vector<std::string> refusal = MarkedLines(refusedRun.output, "net: ");
    EXPECT_TRUE(HasLine(refusal, "OnFailedToConnect 23")) << refusedRun.output;
    EXPECT_EQ(refusedRun.output.find("guess"), std::string::npos); // the password is never logged

    // A ping with no address never ends; one to 127.0.0.1 ends with a time where the player may open
    // an ICMP socket (an unprivileged datagram one, or a raw one).
    EXPECT_TRUE(HasLine(host, "empty ping done False -1")) << serverRun.output;
    if (serverRun.output.find("Ping: Error creating socket") != std::string::npos)
        GTEST_SKIP() << "the player may not open an ICMP socket here (no unprivileged ICMP for its group, "
                        "no raw sockets): the ping's time is not checked";
    EXPECT_TRUE(HasLine(host, "ping done True 127.0.0.1")) << serverRun.output;
    EXPECT_TRUE(HasLine(host, "after DestroyPing False -1 []"));
}

// The client reaches the host by its GUID through the facilitator (after a GUID nobody has fails with 69).
TEST(NetworkPlayer, AClientJoinsByGUIDThroughTheFacilitatorAndLosesAVanishedHostByTheTimeOut)
{
    FacilitatorStandIn facilitator;
    // The host first registers with a master server that drops its connection, then with one that takes it.
    MasterServerStandIn master;
    RefusingMasterServer refusing;
    ReportedPort hosting(kHostingMark);
    auto host = StartPlayer("dropper", 0, "", 1, master.Port(), 0, facilitator.Port(), "", 0, refusing.Port(),
                            &hosting);
    const int port = hosting.Wait();
    ASSERT_NE(port, 0) << host.get().output;
    const std::string guid = facilitator.WaitForFirstGUID();
    ASSERT_FALSE(guid.empty());
    const ProcessResult clientRun = StartPlayer("client", port, "", 0, 0, 0, facilitator.Port(), guid).get();
    const ProcessResult hostRun = host.get();
    ASSERT_EQ(hostRun.status, 0) << hostRun.output;
    ASSERT_EQ(clientRun.status, 0) << clientRun.output;
    const std::vector<std::string> hosted = MarkedLines(hostRun.output, "net: ");
    EXPECT_TRUE(HasLine(hosted, "dropped 1")) << hostRun.output;
    // The closed player leaves the host's game too (no ghost in the player table).
    EXPECT_TRUE(HasLine(hosted, "OnPlayerDisconnected 1")) << hostRun.output;
    EXPECT_TRUE(HasLine(hosted, "master failed 15")) << hostRun.output;
    EXPECT_NE(hostRun.output.find(
                  "The connection request to master server at 127.0.0.1:" + std::to_string(refusing.Port()) +
                  " failed. Are you sure it can be connected to?"),
              std::string::npos)
        << hostRun.output;
    EXPECT_EQ(refusing.Refused(), 1);
    EXPECT_TRUE(HasLine(hosted, "master event 3")) << hostRun.output;
    EXPECT_TRUE(HasLine(hosted, "facilitator 127.0.0.1:" + std::to_string(facilitator.Port()) + " True"))
        << hostRun.output;
    const std::vector<std::string> lines = MarkedLines(clientRun.output, "net: ");
    EXPECT_TRUE(HasLine(lines, "OnConnectedToServer 1 True 1")) << clientRun.output;
    EXPECT_TRUE(HasLine(lines, "OnDisconnectedFromServer 20")) << clientRun.output;
    EXPECT_TRUE(HasLine(lines, "Connect unknown GUID 0 useNat True")) << clientRun.output;
    EXPECT_TRUE(HasLine(lines, "OnFailedToConnect 69")) << clientRun.output;
    EXPECT_TRUE(HasLine(lines, "Connect 0")) << clientRun.output;
    EXPECT_NE(clientRun.output.find("NAT target 12345 not connected to NAT facilitator 127.0.0.1:" +
                                    std::to_string(facilitator.Port())),
              std::string::npos)
        << clientRun.output;
    EXPECT_NE(hostRun.output.find("Successfully accepted NAT punchthrough connection from 127.0.0.1"),
              std::string::npos)
        << hostRun.output;
    EXPECT_EQ(facilitator.Unknown(), 1);
    EXPECT_EQ(facilitator.Punched(), 1);
}

// One player on its own calls every internal call of the networking classes through the managed API and
// checks each answer (Fixtures/BindingsCheck.cs); the refusals it provokes are the engine's own messages.
TEST(NetworkPlayer, EveryNetworkingBindingAnswersAScript)
{
    const ProcessResult run = StartPlayer("bindings", 0, "").get();
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = MarkedLines(run.output, "net: ");
    for (const std::string& line : lines)
        EXPECT_FALSE(Contains(line, " FAIL ")) << line;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line)
                            { return Contains(line, "bindings checked ") && Contains(line, " failed 0"); }),
              1)
        << run.output;
    for (const char* refusal :
         {"Groups must be between 0 and 31.", "Player index -1 not found when setting scope in network view",
          "Empty game type given in QueryHostList(), aborting query.",
          "Empty game type given during host registration, aborting"})
        EXPECT_NE(run.output.find(refusal), std::string::npos) << refusal;
}
