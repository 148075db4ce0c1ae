// Transport peers of one test process over 127.0.0.1, and raw UDP sockets that speak to them from any
// loopback address (all of 127.0.0.0/8 is this machine). Waits are bounded loops that fail the test
// instead of hanging; no assertion depends on how long anything took.
#pragma once
#include "Platform/Network/ConnectionToken.h"
#include "Platform/Network/LinkProof.h"
#include "Platform/Network/TransportMessageIDs.h"
#include "Platform/Network/TransportPeer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <enet/enet.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace loopback
{
inline const char* const kLoopback = "127.0.0.1";

// Takes packets until one satisfies `wanted` (returned in `out`); others are collected in `skipped`.
inline bool WaitFor(TransportPeer& peer, const std::function<bool(const TransportPacket&)>& wanted,
                    TransportPacket& out, int maximumMilliseconds = 8000,
                    std::vector<TransportPacket>* skipped = nullptr)
{
    for (int waited = 0; waited < maximumMilliseconds; ++waited)
    {
        TransportPacket packet;
        while (peer.Receive(packet))
        {
            if (wanted(packet))
            {
                out = std::move(packet);
                return true;
            }
            if (skipped)
                skipped->push_back(std::move(packet));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

inline bool WaitForID(TransportPeer& peer, uint8_t id, TransportPacket& out, int maximumMilliseconds = 8000,
                      std::vector<TransportPacket>* skipped = nullptr)
{
    return WaitFor(
        peer, [id](const TransportPacket& p) { return !p.data.empty() && p.data[0] == id; }, out,
        maximumMilliseconds, skipped);
}

// Drains for a while and tells whether any packet with that first byte arrived.
inline bool ArrivesWithin(TransportPeer& peer, uint8_t id, int milliseconds)
{
    TransportPacket packet;
    return WaitForID(peer, id, packet, milliseconds);
}

inline TransportSettings TestSettings(uint32_t timeout = 2000)
{
    TransportSettings settings;
    settings.timeoutMilliseconds = timeout;
    return settings;
}

struct Server
{
    TransportPeer peer;
    uint16_t port = 0;

    explicit Server(unsigned maximumIncoming = 4, const std::string& password = "", bool secure = false)
    {
        peer.SetSettings(TestSettings());
        if (secure)
        {
            EXPECT_TRUE(peer.InitializeSecurity());
        }
        EXPECT_EQ(peer.Startup(maximumIncoming, 0, kLoopback), StartupResult::Started);
        peer.SetMaximumIncomingConnections(maximumIncoming);
        peer.SetIncomingPassword(password);
        port = peer.GetInternalID().port;
    }
};

struct Client
{
    TransportPeer peer;

    Client()
    {
        peer.SetSettings(TestSettings());
        EXPECT_EQ(peer.Startup(1, 0, kLoopback), StartupResult::Started);
    }
};

inline SystemAddress LoopbackAddress(uint16_t port)
{
    return SystemAddress(0x7F000001u, port);
}

inline SystemAddress ServerAddress(const Server& server)
{
    return LoopbackAddress(server.port);
}

// Connects a client to `port` (the server's, or something on the way to it); true once the client has
// reported the connection, and the server when given.
inline bool JoinAt(TransportPeer& client, uint16_t port, TransportPeer* server,
                   const std::string& password = "")
{
    TransportPacket packet;
    return client.Connect(kLoopback, port, password) == ConnectResult::Started &&
           WaitForID(client, kIDConnectionRequestAccepted, packet) &&
           (!server || WaitForID(*server, kIDNewIncomingConnection, packet));
}

inline bool Join(Server& server, Client& client, const std::string& password = "")
{
    return JoinAt(client.peer, server.port, &server.peer, password);
}

// A bare ENet host of the test's own that speaks to transport peers as one of theirs would, below the
// transport's handshake: its links ask for their token from the host's own socket first (ENet has not
// read it yet), and its datagrams carry and are checked for their link's proof (LinkProof.h).
class BareHost
{
public:
    BareHost()
    {
        m_Host = enet_host_create(nullptr, 1, 3, 0, 0);
        EXPECT_NE(m_Host, nullptr);
        if (m_Host)
            m_Proof = std::make_unique<LinkProof>(m_Host);
    }
    ~BareHost()
    {
        m_Proof.reset();
        if (m_Host)
            enet_host_destroy(m_Host);
    }
    BareHost(const BareHost&) = delete;
    BareHost& operator=(const BareHost&) = delete;

    // ENet's connection to a transport peer on 127.0.0.1 with the token it was given; null when no
    // token came.
    ENetPeer* Connect(uint16_t port)
    {
        if (!m_Host)
            return nullptr;
        ENetAddress address;
        enet_address_set_host_ip(&address, kLoopback);
        address.port = port;
        const uint64_t nonce = 0x5145554C54ull;
        uint8_t request[kTokenDatagramSize], answer[kTokenDatagramSize + 1];
        WriteTokenRequest(request, nonce);
        for (int waited = 0; waited < 8000; ++waited)
        {
            if (waited % 250 == 0)
            {
                ENetBuffer buffer{request, sizeof(request)};
                enet_socket_send(m_Host->socket, &address, &buffer, 1);
            }
            ENetBuffer buffer{answer, sizeof(answer)};
            ENetAddress from;
            enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
            if (enet_socket_wait(m_Host->socket, &condition, 1) != 0 ||
                !(condition & ENET_SOCKET_WAIT_RECEIVE))
                continue;
            uint64_t echoed = 0;
            uint32_t token = 0;
            const int size = enet_socket_receive(m_Host->socket, &from, &buffer, 1);
            if (size > 0 && ReadTokenAnswer(answer, size_t(size), echoed, token) && echoed == nonce)
                return m_Proof->Connect(address, 3, token);
        }
        return nullptr;
    }
    // ENet's service of the host (its datagrams proven), without waiting.
    int Service(ENetEvent& event) { return m_Proof ? m_Proof->Service(&event, 0) : -1; }

private:
    ENetHost* m_Host = nullptr;
    std::unique_ptr<LinkProof> m_Proof;
};

// A UDP socket bound to a loopback address (any port) that sends and takes raw datagrams.
class RawSocket
{
public:
    explicit RawSocket(const char* address = kLoopback)
    {
        m_Handle = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in own{};
        own.sin_family = AF_INET;
        inet_pton(AF_INET, address, &own.sin_addr);
        EXPECT_EQ(bind(m_Handle, reinterpret_cast<sockaddr*>(&own), sizeof(own)), 0) << address;
        socklen_t size = sizeof(own);
        getsockname(m_Handle, reinterpret_cast<sockaddr*>(&own), &size);
        m_Address = SystemAddress(ntohl(own.sin_addr.s_addr), ntohs(own.sin_port));
    }
    ~RawSocket() { close(m_Handle); }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    // This socket's address and port.
    SystemAddress GetAddress() const { return m_Address; }
    bool SendTo(uint16_t port, const std::vector<uint8_t>& datagram) const
    {
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        target.sin_port = htons(port);
        return sendto(m_Handle, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&target),
                      sizeof(target)) == ssize_t(datagram.size());
    }
    // The next datagram waiting and its sender, without waiting; false when none.
    bool TryReceive(std::vector<uint8_t>& datagram, SystemAddress* from = nullptr) const
    {
        datagram.resize(4096);
        sockaddr_in sender{};
        socklen_t senderSize = sizeof(sender);
        const ssize_t size = recvfrom(m_Handle, datagram.data(), datagram.size(), MSG_DONTWAIT,
                                      reinterpret_cast<sockaddr*>(&sender), &senderSize);
        if (size < 0)
            return false;
        datagram.resize(size_t(size));
        if (from)
            *from = SystemAddress(ntohl(sender.sin_addr.s_addr), ntohs(sender.sin_port));
        return true;
    }

private:
    int m_Handle = -1;
    SystemAddress m_Address;
};
} // namespace loopback
