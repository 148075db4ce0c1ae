/*
 * Plays the proxy on a worker thread that polls the transport and hands each packet with data to
 * one dispatcher. That dispatcher either cleans up after a lost peer or picks a branch by the
 * message's first byte. Two maps hold the routing: relay port to server, filled when a server
 * asks, and client to server, filled when a client names a port. So a server must ask first and
 * its client must name the port next, or nothing is relayed between them.
 */
#include "tests/Network/ProxyStandIn.h"

#include "Platform/Network/TransportMessageIDs.h"
#include "Runtime/Network/NetworkManager.h"

#include <chrono>
#include <gtest/gtest.h>

namespace NetworkTest
{
namespace
{
// Takes six bytes, four of address and two of port; the header size in the relay-to-client branch
// of Handle counts on that.
void WriteProxyStandInAddress(BitStream& stream, const SystemAddress& address)
{
    stream.WriteUInt32(address.binaryAddress);
    stream.WriteUInt16(address.port);
}

SystemAddress ReadProxyStandInAddress(BitStream& stream)
{
    // Two statements fix the order of the reads; as constructor arguments they could be evaluated
    // either way round.
    const uint32_t address = stream.ReadUInt32();
    const uint16_t port = stream.ReadUInt16();
    return SystemAddress(address, port);
}

std::vector<uint8_t> ProxyStandInBytes(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}
} // namespace

ProxyStandIn::ProxyStandIn(const std::string& password, bool offerPorts) : m_OfferPorts(offerPorts)
{
    TransportSettings settings;
    settings.timeoutMilliseconds = 2000;
    m_Peer.SetSettings(settings);
    m_Peer.SetIncomingPassword(password);
    EXPECT_EQ(m_Peer.Startup(8, 0, "127.0.0.1"), StartupResult::Started);
    m_Peer.SetMaximumIncomingConnections(8);
    // Started in the body, not the initializer list: the maps, the mutex and the stop flag are
    // declared after the thread and must exist before Run touches them.
    m_Thread = std::thread([this] { Run(); });
}

ProxyStandIn::~ProxyStandIn()
{
    // The thread uses the peer until it is joined, so the shutdown comes last.
    m_Stop = true;
    m_Thread.join();
    m_Peer.Shutdown(0);
}

SystemAddress ProxyStandIn::Address() const
{
    return m_Peer.GetInternalID();
}

ProxyStandIn::ClientInit ProxyStandIn::LastClientInit() const
{
    std::lock_guard<std::mutex> lock(m_InitMutex);
    return m_LastClientInit;
}

void ProxyStandIn::Run()
{
    while (!m_Stop)
    {
        TransportPacket packet;
        while (m_Peer.Receive(packet))
            if (!packet.data.empty())
                Handle(packet);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void ProxyStandIn::SendTo(const SystemAddress& target, const std::vector<uint8_t>& bytes)
{
    m_Peer.Send(bytes.data(), bytes.size(), PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                target, false);
}

void ProxyStandIn::Handle(const TransportPacket& packet)
{
    const SystemAddress& from = packet.systemAddress;
    // Only the transport's own reports count as departures; a peer sending the same number as a
    // message matches no branch below.
    if (packet.isReport)
    {
        const uint8_t id = packet.data[0];
        if (id != kIDDisconnectionNotification && id != kIDConnectionLost)
            return;
        auto client = m_ServerOfClient.find(from);
        if (client != m_ServerOfClient.end())
        {
            BitStream left;
            left.WriteUInt8(NetworkManager::kMsgRelayedFromClient);
            WriteProxyStandInAddress(left, from);
            // A lost connection is passed on under this number too, so the server sees one kind of
            // departure.
            left.WriteUInt8(kIDDisconnectionNotification);
            SendTo(client->second, ProxyStandInBytes(left));
            m_ServerOfClient.erase(client);
            return;
        }
        for (auto server = m_ServerByPort.begin(); server != m_ServerByPort.end(); ++server)
        {
            if (server->second != from)
                continue;
            // Erasing here also means that a later report of such a client finds no entry and
            // sends nothing to the departed server.
            for (auto it = m_ServerOfClient.begin(); it != m_ServerOfClient.end();)
            {
                if (it->second == from)
                {
                    m_Peer.CloseConnection(it->first, true);
                    it = m_ServerOfClient.erase(it);
                }
                else
                    ++it;
            }
            m_ServerByPort.erase(server);
            return;
        }
        return;
    }
    BitStream stream(packet.data.data(), packet.data.size());
    const uint8_t id = stream.ReadUInt8();
    if (id == NetworkManager::kMsgProxyInit)
    {
        if (stream.ReadInt32() != 1 || stream.Failed())
            return;
        // The port is only a key in the map, nothing listens on it: the first server gets 31000,
        // the second 31001.
        const uint16_t port = m_OfferPorts ? m_NextRelayPort++ : 0;
        if (port != 0)
        {
            m_ServerByPort[port] = from;
            uint16_t none = 0;
            // Stores only while the value is still 0, so later servers leave the first port in
            // place.
            m_FirstRelayPort.compare_exchange_strong(none, port);
        }
        BitStream answer;
        answer.WriteUInt8(NetworkManager::kMsgProxyInit);
        answer.WriteInt32(kVersion);
        answer.WriteUInt16(port);
        SendTo(from, ProxyStandInBytes(answer));
    }
    else if (id == NetworkManager::kMsgProxiedClientInit)
    {
        // Filled locally and published only when every read succeeded; a truncated request leaves
        // the previous record as it was.
        ClientInit init;
        init.version = stream.ReadInt32();
        init.server = ReadProxyStandInAddress(stream);
        init.hasPassword = stream.ReadBit();
        if (init.hasPassword)
        {
            const uint32_t length = stream.ReadCount(1);
            init.password.resize(length);
            stream.ReadBytes(reinterpret_cast<uint8_t*>(init.password.data()), length);
        }
        init.useNat = stream.ReadBit();
        init.trailer = stream.ReadInt32();
        if (stream.Failed())
            return;
        {
            std::lock_guard<std::mutex> lock(m_InitMutex);
            m_LastClientInit = init;
        }
        // Only the port selects the server; the address the client named is recorded but not
        // compared.
        auto server = m_ServerByPort.find(init.server.port);
        if (server == m_ServerByPort.end())
        {
            m_Peer.CloseConnection(from, true);
            return;
        }
        // Both relay branches look the client up here, so without this entry the server's reply
        // would be dropped.
        m_ServerOfClient[from] = server->second;
        BitStream announce;
        announce.WriteUInt8(NetworkManager::kMsgRelayedFromClient);
        WriteProxyStandInAddress(announce, from);
        announce.WriteUInt8(NetworkManager::kMsgClientInit);
        announce.WriteInt32(kVersion);
        announce.WriteInt32(init.version);
        SendTo(server->second, ProxyStandInBytes(announce));
    }
    else if (id == NetworkManager::kMsgRelayToServer)
    {
        auto client = m_ServerOfClient.find(from);
        if (client == m_ServerOfClient.end() || packet.data.size() < 2)
            return;
        BitStream relayed;
        relayed.WriteUInt8(NetworkManager::kMsgRelayedFromClient);
        WriteProxyStandInAddress(relayed, from);
        // Leaves out the leading message number: 133 with 10 bytes behind it goes out as 1 + 6 +
        // 10 = 17 bytes.
        relayed.WriteBytes(packet.data.data() + 1, packet.data.size() - 1);
        SendTo(client->second, ProxyStandInBytes(relayed));
        ++m_RelayedToServers;
    }
    else if (id == NetworkManager::kMsgRelayToClient)
    {
        const SystemAddress target = ReadProxyStandInAddress(stream);
        auto client = m_ServerOfClient.find(target);
        const size_t header = 1 + 6;
        // A server reaches only clients mapped to itself, and a packet of just the 7 header bytes
        // has no message to pass on.
        if (stream.Failed() || client == m_ServerOfClient.end() || client->second != from ||
            packet.data.size() <= header)
            return;
        SendTo(target, std::vector<uint8_t>(packet.data.begin() + long(header), packet.data.end()));
        ++m_RelayedToClients;
    }
}
} // namespace NetworkTest
