// Runtime/Network/NetworkPlayers.cpp
// The network manager's players (NetworkManager.h): the handshake on top of the transport's that makes a
// connection a player (131 and the server's answer 129), a player's leaving, the init indices of the
// views' scopes, the table of players and the groups each may send and receive.
#include "Runtime/Network/NetworkManager.h"

#include "Platform/Network/TransportMessageIDs.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <algorithm>

// ---- handshake ------------------------------------------------------------------------------------

void NetworkManager::ClientSendInit(const SystemAddress& server)
{
    // The message is the type byte and the protocol version, read back in that order by
    // MsgNewConnection. The server's address is stored before sending because MsgClientInit
    // accepts a direct reply only from m_ServerAddress.
    BitStream stream;
    stream.WriteUInt8(kMsgClientInit);
    stream.WriteInt32(kNetworkProtocolVersion);
    m_ServerAddress = server;
    if (!m_Peer->Send(stream, PacketPriority::High, PacketReliability::ReliableOrdered, 0, server, false))
        NetworkError("Failed to send client init to server.");
    NetworkInfo(Format("Connected to %s\n", server.ToString().c_str()));
}

// Server side of the handshake. Role, duplicate and length are checked before any state changes;
// then the sender gets a player ID and an init index, a row in the table, the reply and the
// buffered RPCs, and the views are told last.
void NetworkManager::MsgNewConnection(const TransportPacket& packet, bool relayed)
{
    const SystemAddress& sender = packet.systemAddress;
    if (!IsServer())
    {
        RefuseFromSender("a client init request on a peer that is not a server", packet);
        return;
    }
    if (std::find(m_InitializedConnections.begin(), m_InitializedConnections.end(), sender) !=
        m_InitializedConnections.end())
    {
        RefuseFromSender("a second client init request", packet);
        return;
    }
    BitStream stream(packet.data.data(), packet.data.size());
    stream.ReadUInt8();
    const int version = stream.ReadInt32();
    if (stream.Failed())
    {
        RefuseFromSender("a truncated client init request", packet);
        return;
    }
    // From here on a repeated request from this address is refused, until MsgClientDidDisconnect
    // takes it out again.
    m_InitializedConnections.push_back(sender);
    // The ID comes from a running counter, while the init index below may be one that a former
    // player gave back.
    const int playerID = ++m_HighestPlayerID;
    NetworkLog(Format("Network protocol version %d connected", version));

    PlayerTable entry;
    entry.playerIndex = playerID;
    entry.initIndex = GetValidInitIndex();
    entry.playerAddress = sender;
    entry.relayed = relayed;
    entry.guid = packet.guid.ToString();
    m_Players.push_back(entry);
    if (relayed)
        NetworkInfo(Format("Registering new proxied client %s", sender.ToString().c_str()));

    const int batchSize = m_NetworkViewIDAllocator.GetBatchSize();
    // Rounds up to whole batches: a minimum of 100 with a batch size of 50 gives 99 / 50 + 1 = 2,
    // a minimum of 101 gives 3. Both values must be at least 1 for this to hold.
    const uint32_t batchCount = uint32_t(m_MinimumAllocatableViewIDs - 1) / uint32_t(batchSize) + 1;
    // MsgClientInit reads these fields in the same order: type, version, the server's ID, the
    // client's ID, batch size, batch count, batch numbers. A change on one side needs the same
    // change on the other.
    BitStream reply;
    reply.WriteUInt8(kMsgServerInit);
    reply.WriteUInt32(uint32_t(kNetworkProtocolVersion));
    reply.WriteUInt32(uint32_t(m_PlayerID));
    reply.WriteUInt32(uint32_t(playerID));
    reply.WriteUInt32(uint32_t(batchSize));
    reply.WriteUInt32(batchCount);
    for (uint32_t i = 0; i < batchCount; ++i)
        reply.WriteUInt32(m_NetworkViewIDAllocator.AllocateBatch(playerID));
    NetworkLog(Format("Allocated %d batches of size %d for player %d", int(batchCount), batchSize, playerID));
    if (SendToPlayer(reply, PacketReliability::ReliableOrdered, sender))
        NetworkInfo(Format("Sent initalization to player %d", playerID));
    else
        NetworkError("Failed to send initialization message to new client");
    // Looked up by ID because the local entry is only a copy of the row in the table. The buffered
    // RPCs go out after the reply, which tells the client its own ID.
    if (PlayerTable* joined = GetPlayerEntry(playerID))
        SendRPCBuffer(*joined);
    // Comes last so that a script reacting to it already finds the player in the table.
    SendToAllNetworkViews(kPlayerConnected, playerID);
}

// Client side of the handshake. The reply is read into locals and checked as a whole before the
// allocator, the table or the role change. Once m_PeerType is kClient, a further reply fails the
// first test and is refused.
void NetworkManager::MsgClientInit(const TransportPacket& packet)
{
    const SystemAddress& sender = packet.systemAddress;
    // Through the proxy the reply comes from the proxy, which then stands for the server.
    const bool fromServer = IsProxy(sender) ? sender == m_ConnectingAddress : sender == m_ServerAddress;
    if (m_PeerType != kDisconnected || sender != m_ConnectingAddress || !fromServer)
    {
        RefuseFromSender("a server init reply not asked for", packet);
        return;
    }
    BitStream stream(packet.data.data(), packet.data.size());
    stream.ReadUInt8();
    stream.ReadUInt32(); // protocol version
    const int serverID = int(stream.ReadUInt32());
    const int ownID = int(stream.ReadUInt32());
    const int batchSize = int(stream.ReadUInt32());
    const uint32_t batchCount = stream.ReadCount(4);
    std::vector<uint32_t> batches;
    bool valid = !stream.Failed() && batchSize > 0;
    // Ends at the first number that cannot be read or does not suit the batch size, so a count
    // larger than the data does not keep the loop running.
    for (uint32_t i = 0; valid && i < batchCount; ++i)
    {
        batches.push_back(stream.ReadUInt32());
        valid = !stream.Failed() && NetworkViewIDAllocator::IsBatchValid(batchSize, batches.back());
    }
    if (!valid)
    {
        // Nothing of a bad first reply is kept: the connection goes and the attempt failed.
        RefuseFromSender("a malformed server init reply (batch size, batch numbers or length)", packet);
        m_Peer->CloseConnection(sender, true);
        m_ConnectingAddress = SystemAddress::Unassigned();
        m_ServerAddress = SystemAddress::Unassigned();
        SendToAllNetworkViews(kConnectionAttemptFailed, kIDConnectionAttemptFailed);
        return;
    }
    m_PlayerID = ownID;
    m_ServerAddress = sender;
    // The allocator gets the new batch size and both IDs before the batches, which were checked
    // against that same size.
    m_NetworkViewIDAllocator.Clear(batchSize, m_MinimumAllocatableViewIDs, serverID, ownID);
    for (uint32_t batch : batches)
        m_NetworkViewIDAllocator.FeedAvailableBatchOnClient(batch);

    // The server gets a row like any player, so lookups by ID or address work on a client too. Its
    // init index is fixed at 0 and not taken from GetValidInitIndex.
    PlayerTable server;
    server.playerIndex = serverID;
    server.initIndex = 0;
    server.playerAddress = sender;
    m_Players.push_back(server);
    m_PeerType = kClient;
    m_SendingEnabled = kAllGroups;
    // Sent once the ID, role and table are in place, so scripts can use the connection from within
    // the notification.
    SendToAllNetworkViews(kConnectedToServer);
    NetworkInfo(Format("Set player ID to %d\n", ownID));
}

void NetworkManager::MsgClientDidDisconnect(const SystemAddress& address)
{
    // Done even when no player is found below, so that the address can make a new init request
    // later.
    m_InitializedConnections.erase(
        std::remove(m_InitializedConnections.begin(), m_InitializedConnections.end(), address),
        m_InitializedConnections.end());
    PlayerTable* entry = GetPlayerEntry(address);
    if (!entry)
    {
        NetworkError("A client which was not in the connected player list disconnected. ???");
        return;
    }
    entry->isDisconnected = true;
    // The ID is copied because entry may dangle after the notification. Until the erase below the
    // row stays in the table, marked as disconnected, so scripts can still look the player up.
    const int player = entry->playerIndex;
    SendToAllNetworkViews(kPlayerDisconnected, player);
    // Look the entry up again: a script may have changed the table meanwhile.
    for (size_t i = 0; i < m_Players.size(); ++i)
    {
        if (m_Players[i].playerIndex != player)
            continue;
        // Must precede the erase, since the index is stored in the row itself.
        FreeInitIndex(m_Players[i].initIndex);
        m_Players.erase(m_Players.begin() + long(i));
        break;
    }
}

void NetworkManager::ClientConnectionDisconnected(int reason)
{
    // The state is reset before the views are told; the other way round, a connection started by a
    // script in the notification would be wiped here. MsgClientInit also needs kDisconnected to
    // accept the next reply.
    m_PeerType = kDisconnected;
    m_Players.clear();
    m_ServerAddress = SystemAddress::Unassigned();
    m_ConnectingAddress = SystemAddress::Unassigned();
    SendToAllNetworkViews(kDisconnectedFromServer, reason);
}

// Takes the lowest free index, or appends one when all are in use, and puts every view in scope
// for it. Flags of {true, false, true} give 1; {true, true} grows to three entries and gives 2.
int NetworkManager::GetValidInitIndex()
{
    for (size_t i = 0; i < m_UsedInitIndices.size(); ++i)
    {
        if (!m_UsedInitIndices[i])
        {
            m_UsedInitIndices[i] = true;
            for (ListNode<NetworkView>& node : m_AllNetworkViews)
            {
                // A freed index may still carry the init state of the player that had it, so each
                // view starts over for the new one.
                node.GetData()->SetInitState(int(i), false);
                node.GetData()->SetScope(int(i), true);
            }
            return int(i);
        }
    }
    m_UsedInitIndices.push_back(true);
    const int index = int(m_UsedInitIndices.size() - 1);
    for (ListNode<NetworkView>& node : m_AllNetworkViews)
        node.GetData()->SetScope(index, true);
    return index;
}

void NetworkManager::FreeInitIndex(int index)
{
    // Only the flag changes. The vector keeps its length, so the indices of other players stay
    // valid, and an index outside it is ignored.
    if (index >= 0 && size_t(index) < m_UsedInitIndices.size())
        m_UsedInitIndices[size_t(index)] = false;
}

// ---- players and groups ---------------------------------------------------------------------------

NetworkManager::PlayerTable* NetworkManager::GetPlayerEntry(int player)
{
    // The pointer leads into m_Players and holds only until a row is added or removed, so a caller
    // that lets scripts run must look the player up again.
    for (PlayerTable& entry : m_Players)
        if (entry.playerIndex == player)
            return &entry;
    return nullptr;
}

NetworkManager::PlayerTable* NetworkManager::GetPlayerEntry(const SystemAddress& address)
{
    for (PlayerTable& entry : m_Players)
        if (entry.playerAddress == address)
            return &entry;
    return nullptr;
}

int NetworkManager::GetIndexFromSystemAddress(const SystemAddress& address) const
{
    // Linear search; -1 means that no player has this address.
    for (const PlayerTable& entry : m_Players)
        if (entry.playerAddress == address)
            return entry.playerIndex;
    return -1;
}

SystemAddress NetworkManager::GetSystemAddressFromIndex(int player) const
{
    for (const PlayerTable& entry : m_Players)
        if (entry.playerIndex == player)
            return entry.playerAddress;
    return SystemAddress::Unassigned();
}

// The caller provides room in out for one int per row of m_Players. A player whose disconnect is
// still being announced is included.
int NetworkManager::GetConnections(int* out) const
{
    for (size_t i = 0; i < m_Players.size(); ++i)
        out[i] = m_Players[i].playerIndex;
    return int(m_Players.size());
}

std::string NetworkManager::GetIPAddress(int player) const
{
    // On a server that uses a proxy, kProxyPlayer means the proxy connection and is answered
    // before the table is searched. The port and GUID getters treat it the same way.
    if (player == kProxyPlayer && IsServer() && m_ServerUsesProxy)
        return m_ProxyConnection.ToString(false);
    const SystemAddress address = GetSystemAddressFromIndex(player);
    // GetSystemAddressFromIndex answers an unknown player with the unassigned address, which
    // becomes an empty string here and port 0 in GetPort.
    return address.IsUnassigned() ? std::string() : address.ToString(false);
}

int NetworkManager::GetPort(int player) const
{
    if (player == kProxyPlayer && IsServer() && m_ServerUsesProxy)
        return m_RelayPort;
    const SystemAddress address = GetSystemAddressFromIndex(player);
    return address.IsUnassigned() ? 0 : address.port;
}

std::string NetworkManager::GetGUID(int player) const
{
    if (player == kProxyPlayer && IsServer() && m_ServerUsesProxy)
    {
        const TransportGUID guid = m_Peer->GetGUIDFromSystemAddress(m_ProxyConnection);
        return guid.IsUnassigned() ? std::string() : guid.ToString();
    }
    for (const PlayerTable& entry : m_Players)
        if (entry.playerIndex == player)
            return entry.guid;
    return std::string();
}

int NetworkManager::GetPort() const
{
    return m_Peer->IsActive() ? m_Peer->GetInternalID().port : 0;
}

std::string NetworkManager::GetExternalIP() const
{
    const SystemAddress address = m_Peer->GetExternalID(SystemAddress::Unassigned());
    return address.IsUnassigned() ? std::string() : address.ToString(false);
}

int NetworkManager::GetExternalPort() const
{
    const SystemAddress address = m_Peer->GetExternalID(SystemAddress::Unassigned());
    return address.IsUnassigned() ? 0 : address.port;
}

std::string NetworkManager::GetGUID() const
{
    const TransportGUID guid = m_Peer->GetGUID();
    return guid.IsUnassigned() ? std::string() : guid.ToString();
}

int NetworkManager::GetLastPing(int player) const
{
    const SystemAddress address = GetSystemAddressFromIndex(player);
    // -1 means an unknown player; the transport is asked only for an assigned address.
    return address.IsUnassigned() ? -1 : m_Peer->GetLastPing(address);
}

void NetworkManager::SetSendingGroupEnabled(int group, bool enabled)
{
    // Tested first because shifting a 32-bit value by a negative count or by 32 and more is
    // undefined.
    if (group < 0 || group >= 32)
        return;
    // One bit per group: disabling group 3 masks with ~0x8 = 0xFFFFFFF7 and leaves the other 31
    // groups as they were.
    if (enabled)
        m_SendingEnabled |= 1u << group;
    else
        m_SendingEnabled &= ~(1u << group);
}

// Tests only the mask for this peer as a whole; a player's own mask is tested by MaySendToPlayer.
// A group outside 0 to 31 is never allowed.
bool NetworkManager::MaySend(int group) const
{
    return group >= 0 && group < 32 && (m_SendingEnabled & (1u << group)) != 0;
}

// Changes the mask of one player and leaves m_SendingEnabled alone. An unknown player is reported
// as an error, while a group out of range is ignored silently.
void NetworkManager::SetSendingGroupEnabled(int player, int group, bool enabled)
{
    PlayerTable* entry = GetPlayerEntry(player);
    if (!entry)
    {
        NetworkError("SetSendingEnabled failed because the player is not connected.");
        return;
    }
    if (group < 0 || group >= 32)
        return;
    NetworkInfo(Format(enabled ? "Enabling sending group %d for player %d"
                               : "Disabling sending group %d for player %d",
                       group, player));
    if (enabled)
        entry->maySendGroups |= 1u << group;
    else
        entry->maySendGroups &= ~(1u << group);
}

// The counterpart for groups accepted from a player. It works on a separate mask, so a group can
// be open in one direction and closed in the other.
void NetworkManager::SetReceivingGroupEnabled(int player, int group, bool enabled)
{
    PlayerTable* entry = GetPlayerEntry(player);
    if (!entry)
    {
        NetworkError("SetReceivingEnabled failed because the player is not connected.");
        return;
    }
    if (group < 0 || group >= 32)
        return;
    if (enabled)
        entry->mayReceiveGroups |= 1u << group;
    else
        entry->mayReceiveGroups &= ~(1u << group);
}

// Looks the player up by address, since that is what identifies the receiver of a message. An
// address without a player is logged and gets nothing; otherwise group 5, for example, needs bit
// 0x20 in maySendGroups.
bool NetworkManager::MaySendToPlayer(const SystemAddress& address, int group)
{
    PlayerTable* entry = GetPlayerEntry(address);
    if (!entry)
    {
        NetworkInfo(Format("NetworkPlayer instance not found for address %s, probably not connected",
                           address.ToString().c_str()));
        return false;
    }
    return group >= 0 && group < 32 && (entry->maySendGroups & (1u << group)) != 0;
}

bool NetworkManager::MayReceiveFromPlayer(const SystemAddress& address, int group)
{
    PlayerTable* entry = GetPlayerEntry(address);
    // An unknown address is turned down without a log line. The entry test has to stand first,
    // because the mask is read through the pointer.
    return entry && group >= 0 && group < 32 && (entry->mayReceiveGroups & (1u << group)) != 0;
}
