// A relay proxy of ours on 127.0.0.1 for tests, in the messages the network manager speaks with one
// (NetworkManager.h): a server that connected asks with [136][i32 1] and gets a relay port of its own
// (or 0 when `offerPorts` is false); a client that connected names that port in 132 and is announced to
// the server as [135][client][131][i32 proxy version][client's request]; then [133][message] from the
// client reaches the server as [135][client][message], and [134][client][message] from the server
// reaches that client as the bare message. A client leaving is told to its server as [135][client][19];
// a server leaving takes its clients' connections with it. Everything is passed on reliably and in
// order. Both sides connect with the proxy's password (the transport checks it); the game password a
// client names in 132 is recorded, not checked. It runs on a thread of its own.
#pragma once
#include "Platform/Network/TransportPeer.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace NetworkTest
{
class ProxyStandIn
{
public:
    static constexpr int kVersion = 3;
    explicit ProxyStandIn(const std::string& password, bool offerPorts = true);
    ~ProxyStandIn();

    SystemAddress Address() const;
    // The relay port given to the first server (0 until one asked).
    uint16_t FirstRelayPort() const { return m_FirstRelayPort.load(); }
    int RelayedToServers() const { return m_RelayedToServers.load(); }
    int RelayedToClients() const { return m_RelayedToClients.load(); }
    // What the last 132 carried: the server named, the game password (empty when absent) and NAT use.
    struct ClientInit
    {
        int version = 0;
        SystemAddress server;
        bool hasPassword = false;
        std::string password;
        bool useNat = false;
        int trailer = 0;
    };
    ClientInit LastClientInit() const;

private:
    void Run();
    void Handle(const TransportPacket& packet);
    void SendTo(const SystemAddress& target, const std::vector<uint8_t>& bytes);

    TransportPeer m_Peer;
    const bool m_OfferPorts;
    std::thread m_Thread;
    std::atomic<bool> m_Stop{false};
    std::atomic<uint16_t> m_FirstRelayPort{0};
    std::atomic<int> m_RelayedToServers{0};
    std::atomic<int> m_RelayedToClients{0};
    // Touched by the proxy's thread only, but for the last init the tests read.
    uint16_t m_NextRelayPort = 31000;
    std::map<uint16_t, SystemAddress> m_ServerByPort;
    std::map<SystemAddress, SystemAddress> m_ServerOfClient;
    mutable std::mutex m_InitMutex;
    ClientInit m_LastClientInit;
};
} // namespace NetworkTest
