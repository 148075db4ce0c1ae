// The network manager's side of the relay proxy: a server behind it (its init, the relayed clients'
// messages, the wrapping of what goes to them) and a client connecting through it (NetworkManager.h).
// The proxy's address is the setting the connection went to; no packet changes it.
#include "Runtime/Network/NetworkManager.h"

#include "Platform/Network/TransportMessageIDs.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

namespace
{
// The 6-byte address of the proxy's messages: IPv4 address and port, network byte order.
const size_t kProxyAddressSize = 6;
// SendProxyInit sends this value in the 32 bits after its kMsgProxyInit byte.
const int kProxyInitRequest = 1;

// Four address bytes go first, then two port bytes, the order in which ReadProxyAddress takes
// them. A change here needs the same change there and in kProxyAddressSize, by which
// MsgRelayedFromClient finds the inner message.
void WriteProxyAddress(BitStream& stream, const SystemAddress& address)
{
    stream.WriteUInt32(address.binaryAddress);
    stream.WriteUInt16(address.port);
}

SystemAddress ReadProxyAddress(BitStream& stream)
{
    // Two separate reads fix the order. Written as arguments of one constructor call they could
    // run in either order and mix up address and port.
    const uint32_t address = stream.ReadUInt32();
    const uint16_t port = stream.ReadUInt16();
    return SystemAddress(address, port);
}
} // namespace

bool NetworkManager::IsProxy(const SystemAddress& address) const
{
    // Without a proxy m_ProxyConnection is unassigned; the first test keeps an unassigned address
    // from passing as the proxy.
    return !m_ProxyConnection.IsUnassigned() && address == m_ProxyConnection;
}

bool NetworkManager::ResolveProxyAddress()
{
    // The built-in endpoint (address 0) is not resolved: no name is looked up.
    if (m_ProxyAddress.binaryAddress != 0 && m_ProxyAddress.port != 0)
        return true;
    NetworkError(
        "Cannot resolve proxy address, make sure you are connected to the internet before connecting "
        "to a server.");
    return false;
}

void NetworkManager::ConnectToProxy()
{
    // A port left from an earlier session must not survive into this one; MsgProxyInit stores the
    // new port once the proxy answers.
    m_RelayPort = 0;
    if (!ResolveProxyAddress() || m_Peer->Connect(m_ProxyAddress.ToString(false), m_ProxyAddress.port,
                                                  m_ProxyPassword) != ConnectResult::Started)
    {
        NetworkError(Format("Failed to connect to proxy server at %s.", m_ProxyAddress.ToString().c_str()));
        return;
    }
    // The connection attempt has merely started at this point. The address is recorded at once so
    // that IsProxy can recognise the proxy's packets, and HandleProxyMessage takes nothing from
    // the proxy unless m_ServerUsesProxy is set.
    m_ProxyConnection = m_ProxyAddress;
    m_ServerUsesProxy = true;
}

int NetworkManager::ConnectThroughProxy(const std::string& ip, int remotePort, const std::string& password)
{
    m_UseNat = false;
    SystemAddress server;
    // The range is checked before the cast to 16 bits, which would turn port 70000 into 4464.
    if (remotePort <= 0 || remotePort > 65535 || !server.FromString(ip, uint16_t(remotePort)))
    {
        NetworkError(
            "Failed to connect. This is caused by an incorrect parameters, internal error or too many "
            "existing connections.");
        return kConnectRefused;
    }
    if (!ResolveProxyAddress() || m_Peer->Connect(m_ProxyAddress.ToString(false), m_ProxyAddress.port,
                                                  m_ProxyPassword) != ConnectResult::Started)
    {
        NetworkError(Format("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str()));
        return kPeerStartFailed;
    }
    NetworkInfo(Format("Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str()));
    // The transport connects to the proxy, so the proxy is the address being connected to. The
    // real destination is kept in m_ServerAddress, which ClientSendProxiedInit writes into its
    // request.
    m_ProxyConnection = m_ProxyAddress;
    m_ConnectingAddress = m_ProxyAddress;
    m_ServerAddress = server;
    if (!password.empty())
        m_ServerPassword = password;
    return kConnectionOK;
}

// Goes to m_ProxyConnection, so ConnectToProxy has to come first. The answer carries the same
// identifier, kMsgProxyInit, and reaches MsgProxyInit through HandleProxyMessage.
void NetworkManager::SendProxyInit()
{
    if (!m_UseProxy)
    {
        NetworkError("Connected to proxy server but proxy support not enabled.");
        return;
    }
    BitStream stream;
    stream.WriteUInt8(kMsgProxyInit);
    stream.WriteInt32(kProxyInitRequest);
    if (m_Peer->Send(stream, PacketPriority::High, PacketReliability::ReliableOrdered, 0, m_ProxyConnection,
                     false))
        NetworkInfo(Format("Sending init req. to proxy server at %s", m_ProxyConnection.ToString().c_str()));
    else
        NetworkError("Failed to send server init to proxy server.");
}

// Depends on the addresses stored by ConnectThroughProxy. The protocol version is written twice,
// before the server's address and again after the NAT bit, and the fields have no tags, so their
// order is the format.
void NetworkManager::ClientSendProxiedInit()
{
    BitStream stream;
    stream.WriteUInt8(kMsgProxiedClientInit);
    stream.WriteInt32(kNetworkProtocolVersion);
    WriteProxyAddress(stream, m_ServerAddress);
    // This bit tells the reader whether a length and the password bytes follow. With an empty
    // password the NAT bit comes straight after it.
    stream.WriteBit(!m_ServerPassword.empty());
    if (!m_ServerPassword.empty())
    {
        stream.WriteUInt32(uint32_t(m_ServerPassword.size()));
        stream.WriteBytes(reinterpret_cast<const uint8_t*>(m_ServerPassword.data()), m_ServerPassword.size());
    }
    stream.WriteBit(m_UseNat);
    stream.WriteInt32(kNetworkProtocolVersion);
    if (!m_Peer->Send(stream, PacketPriority::High, PacketReliability::ReliableOrdered, 0, m_ProxyConnection,
                      false))
        NetworkError("Failed to send client init to server.");
    NetworkInfo(Format("Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str()));
}

void NetworkManager::HandleProxyMessage(const TransportPacket& packet)
{
    // The packet must hold at least one byte, because the identifier is read before any other
    // test.
    const uint8_t id = packet.data[0];
    if (!IsServer() || !m_ServerUsesProxy)
    {
        RefuseFromSender(
            Format("message %d of the proxy on a peer that does not serve through it", int(id)).c_str(),
            packet);
        return;
    }
    if (id == kMsgProxyInit)
        MsgProxyInit(packet);
    else if (id == kMsgRelayedFromClient)
        MsgRelayedFromClient(packet);
    else
        RefuseFromSender(Format("message %d from the proxy outside a relayed message", int(id)).c_str(),
                         packet);
}

void NetworkManager::MsgProxyInit(const TransportPacket& packet)
{
    BitStream stream(packet.data.data(), packet.data.size());
    stream.ReadUInt8();
    const int version = stream.ReadInt32();
    const uint16_t port = stream.ReadUInt16();
    // One test after both reads is enough, and it stands before anything is stored, so a short
    // answer leaves m_RelayPort unchanged.
    if (stream.Failed())
    {
        RefuseFromSender("a truncated proxy init answer", packet);
        return;
    }
    NetworkLog(Format("Proxy version %d", version));
    // Port 0 means that the proxy had none to give. The views are told in both cases, with
    // kProxyPlayer on success and -1 on failure.
    if (port != 0)
    {
        m_RelayPort = port;
        NetworkLog(Format("Successfully initialized relay service from proxy server. Using port %u.",
                          unsigned(port)));
        SendToAllNetworkViews(kServerInitialized, kProxyPlayer);
    }
    else
    {
        NetworkLog("Failed to initialize relay service from proxy server. No available ports reported.");
        SendToAllNetworkViews(kServerInitialized, -1);
    }
}

void NetworkManager::MsgRelayedFromClient(const TransportPacket& packet)
{
    BitStream stream(packet.data.data(), packet.data.size());
    stream.ReadUInt8();
    const SystemAddress client = ReadProxyAddress(stream);
    // One identifier byte and six address bytes make 7, so a usable message has at least 8. The
    // eighth is the inner identifier, which is read below without a further check.
    if (stream.Failed() || packet.data.size() <= 1 + kProxyAddressSize)
    {
        RefuseFromSender("a truncated relayed message", packet);
        return;
    }
    // The inner message as a packet of its own, from the relayed client.
    TransportPacket inner;
    inner.systemAddress = client;
    // The inner packet keeps the guid of the packet that carried it, so a relayed client has to be
    // told from others by its address.
    inner.guid = packet.guid;
    inner.data.assign(packet.data.begin() + long(1 + kProxyAddressSize), packet.data.end());
    uint8_t id = inner.data[0];
    // A timestamped message has its marker at index 0, eight bytes of time at 1 to 8 and the real
    // identifier at 9, hence at least 10 bytes. The inner data stays whole, with the time still in
    // front, for the handler that gets it.
    if (id == kIDTimestamp)
    {
        if (inner.data.size() <= 9)
        {
            RefuseFromSender("a truncated relayed message", packet);
            return;
        }
        id = inner.data[9];
    }
    const std::string sender = packet.systemAddress.ToString();
    PlayerTable* player = GetPlayerEntry(client);
    // An entry for this address is not enough: a player connected directly has no relayed flag,
    // and messages relayed in that player's name are turned down below.
    const bool relayedPlayer = player && player->relayed;
    // A case that handles or refuses its message returns. A break means the message does not fit
    // its sender or form, and leads to the error after the switch.
    switch (id)
    {
    case kMsgClientInit:
    {
        // A timestamped init would have its identifier at index 9, while the code below cuts out
        // bytes 1 to 4, so just the plain form is taken.
        if (inner.data[0] != kMsgClientInit)
            break;
        BitStream init(inner.data.data(), inner.data.size());
        init.ReadUInt8();
        const int proxyVersion = init.ReadInt32();
        if (init.Failed())
        {
            RefuseFromSender("a truncated relayed client init request", packet);
            return;
        }
        NetworkLog(Format("Proxy version %d", proxyVersion));
        // What follows the proxy's version is the client's own request.
        inner.data.erase(inner.data.begin() + 1, inner.data.begin() + 5);
        MsgNewConnection(inner, true);
        return;
    }
    case kMsgStateUpdate:
    case kMsgStateUpdateInitial:
        if (!relayedPlayer)
            break;
        NetworkLog(Format("State update from client %s, through proxy", client.ToString().c_str()));
        MsgStateUpdate(inner);
        return;
    case kIDRemoteProcedureCall:
    {
        if (!relayedPlayer)
            break;
        // The relayed client's address is passed as the sender, not the proxy's.
        const std::string error = m_Peer->HandleRPCPacket(inner.data.data(), inner.data.size(), client);
        if (!error.empty())
            NetworkError(Format("Error receiving proxy RPC: %s", error.c_str()));
        return;
    }
    case kIDDisconnectionNotification:
        if (!relayedPlayer || inner.data[0] != kIDDisconnectionNotification)
            break;
        // The player's index is read before the disconnect handler runs, since the entry may not
        // outlast it.
        NetworkInfo(Format("A proxied client has disconnected from this server. Player ID %d, IP %s",
                           player->playerIndex, client.ToString().c_str()));
        MsgClientDidDisconnect(client);
        return;
    default:
        break;
    }
    NetworkError(Format("Unhandled relayed message %d from %s", int(id), sender.c_str()));
}

void NetworkManager::ProxyConnectionLost()
{
    NetworkLog(Format("Lost connection to proxy server at %s", m_ProxyConnection.ToString().c_str()));
    if (IsServer())
    {
        // Its relayed players can no longer be reached: they leave as players do.
        std::vector<SystemAddress> relayed;
        // The addresses are copied out first, so that the disconnect handler can change m_Players
        // without disturbing this loop.
        for (const PlayerTable& entry : m_Players)
            if (entry.relayed)
                relayed.push_back(entry.playerAddress);
        for (const SystemAddress& address : relayed)
            MsgClientDidDisconnect(address);
        // Cleared after the players have left, so ProxyPrefixFor still finds the proxy while their
        // departure is handled.
        m_ProxyConnection = SystemAddress::Unassigned();
        m_ServerUsesProxy = false;
        m_RelayPort = 0;
    }
}

// Answers whether a message to the target has to travel through the proxy. If so, it fills the
// prefix to put in front and the address to send to; if not, both are left untouched and the
// caller sends directly.
bool NetworkManager::ProxyPrefixFor(const SystemAddress& target, BitStream& prefix, SystemAddress& via) const
{
    if (m_ProxyConnection.IsUnassigned())
        return false;
    if (IsServer())
    {
        for (const PlayerTable& entry : m_Players)
        {
            if (entry.playerAddress != target || !entry.relayed)
                continue;
            // The prefix for a relayed player is 7 bytes: the identifier and the address by which
            // the proxy finds the client.
            prefix.WriteUInt8(kMsgRelayToClient);
            WriteProxyAddress(prefix, target);
            via = m_ProxyConnection;
            return true;
        }
        return false;
    }
    // On a client the target must be the proxy's own address, and the prefix is a single byte that
    // names no destination.
    if (target != m_ProxyConnection)
        return false;
    prefix.WriteUInt8(kMsgRelayToServer);
    via = m_ProxyConnection;
    return true;
}

bool NetworkManager::SendToPlayer(const BitStream& message, PacketReliability reliability,
                                  const SystemAddress& target)
{
    BitStream wrapped;
    SystemAddress via;
    if (!ProxyPrefixFor(target, wrapped, via))
        return m_Peer->Send(message, PacketPriority::High, reliability, 0, target, false);
    // The prefix is whole bytes, so the message follows it unshifted: 3 bytes for a relayed player
    // go out as 7 + 3 = 10.
    wrapped.WriteBytes(message.GetData(), message.GetNumberOfBytesUsed());
    NetworkLog(Format("Sending relay message through proxy, destination is %s", target.ToString().c_str()));
    return m_Peer->Send(wrapped, PacketPriority::High, reliability, 0, via, false);
}
