// Runtime/Network/NetworkRPCRouting.cpp
// The network manager's calls by name (NetworkManager.h): sending them to a player, through the proxy
// where it stands between, routing and relaying what arrives by the call's mode, and the buffer of
// calls a player who joins later receives: what is kept, what a removal (130) takes away, and the caps
// on what one address and the whole buffer may hold.
#include "Runtime/Network/NetworkManager.h"

#include "Runtime/Utilities/StringUtilities.h"

// Lets callers pass the time by value. The pointer handed on refers to this parameter and is good
// until the call returns.
bool NetworkManager::SendRPCTo(const std::string& name, const BitStream& stream, PacketPriority priority,
                               const SystemAddress& target, uint64_t timestamp)
{
    return SendRPCTo(name, stream, priority, target, &timestamp);
}

bool NetworkManager::SendRPCTo(const std::string& name, const BitStream& stream, PacketPriority priority,
                               const SystemAddress& target, const uint64_t* timestamp)
{
    BitStream prefix;
    SystemAddress via;
    if (ProxyPrefixFor(target, prefix, via))
    {
        NetworkLog(
            Format("Sending RPC '%s' to %s through the proxy", name.c_str(), target.ToString().c_str()));
        // The call goes to the proxy's address with the prefix in front, while the log above names
        // the real target. Both paths are reliable and ordered.
        return m_Peer->RPC(name, stream, priority, PacketReliability::ReliableOrdered, 0, via, false,
                           timestamp, &prefix);
    }
    return m_Peer->RPC(name, stream, priority, PacketReliability::ReliableOrdered, 0, target, false,
                       timestamp);
}

void NetworkManager::PerformRPC(const std::string& name, int mode, const BitStream& stream,
                                const NetworkViewID& viewID, uint32_t group)
{
    const uint64_t timestamp = GetTimestamp();
    // A client sends to the server whatever the mode; the mode bits inside the stream let the
    // server relay and buffer the call in PeformRPCRelayAll.
    if (IsClient())
    {
        if (!SendRPCTo(name, stream, PacketPriority::High, m_ServerAddress, timestamp))
            NetworkError(Format("Couldn't send RPC function '%s' to server\n", name.c_str()));
        return;
    }
    if (!IsServer())
        return;
    // An unassigned address stands for no sender to leave out, as this call began on the server.
    BroadcastRPC(name, stream, PacketPriority::High, SystemAddress::Unassigned(), timestamp, group);
    NetworkInfo(Format("Sent RPC call '%s' to all connected clients\n", name.c_str()));
    // Stored under the server's own index, which AddRPC and FreeBufferOfDepartedSenders compare
    // with m_PlayerID to recognise the server's calls.
    if (mode & kRPCBuffered)
        AddRPC(name, m_PlayerID, viewID, group, stream);
}

int NetworkManager::BroadcastRPC(const std::string& name, const BitStream& stream, PacketPriority priority,
                                 const SystemAddress& excluded, uint64_t timestamp, uint32_t group)
{
    // Addresses first: nothing here runs scripts, but the table is walked by value all the same.
    const std::vector<PlayerTable> players = m_Players;
    for (const PlayerTable& entry : players)
    {
        // Skips the peer the call came from, players already marked as disconnected, and players
        // for whom this group is closed. A failed send is reported and the loop goes on, so one
        // player cannot hold up the rest.
        if (entry.playerAddress == excluded || entry.isDisconnected ||
            !MaySendToPlayer(entry.playerAddress, int(group)))
            continue;
        if (!SendRPCTo(name, stream, priority, entry.playerAddress, timestamp))
            NetworkError(Format("Couldn't send RPC function '%s'\n", name.c_str()));
    }
    return int(players.size());
}

void NetworkManager::PerformRPCSpecificTarget(const std::string& name, PlayerTable& entry,
                                              const BitStream& stream, uint32_t group)
{
    // A group closed for this player drops the call without a message.
    if (!MaySendToPlayer(entry.playerAddress, int(group)))
        return;
    if (!SendRPCTo(name, stream, PacketPriority::High, entry.playerAddress, GetTimestamp()))
        NetworkError(Format("Couldn't send RPC function '%s'\n", name.c_str()));
}

// Expects the stream that NetworkViewRPCCallScript rebuilt, with the relay bit at 0. The call
// leaves with the server's current time, not the time it arrived with.
void NetworkManager::PerformRPCRelaySpecific(const std::string& name, const BitStream& stream, int player)
{
    PlayerTable* entry = GetPlayerEntry(player);
    if (!entry)
    {
        NetworkError(Format("Couldn't relay RPC call '%s' because the player %d is not connected",
                            name.c_str(), player));
        return;
    }
    if (!SendRPCTo(name, stream, PacketPriority::High, entry->playerAddress, GetTimestamp()))
        NetworkError(Format("Couldn't relay RPC call '%s'", name.c_str()));
}

void NetworkManager::PeformRPCRelayAll(const std::string& name, int mode, const NetworkViewID& viewID,
                                       uint32_t group, uint64_t timestamp, const SystemAddress& sender,
                                       const BitStream& stream)
{
    NetworkLog(Format("Relay RPC - name: %s - mode %d - sender %s", name.c_str(), mode & 3,
                      sender.ToString().c_str()));
    if (!IsServer())
        return;
    // The sender is left out because RPCCall has already run a call to all on the sender's side.
    // Mode 5 is 4 + 1: it is broadcast here to the others and buffered below.
    if ((mode & 3) == kRPCTargetOthers || (mode & 3) == kRPCTargetAll)
        BroadcastRPC(name, stream, PacketPriority::High, sender, timestamp, group);
    if (mode & kRPCBuffered)
        AddRPC(name, GetIndexFromSystemAddress(sender), viewID, group, stream);
}

// Appends without looking at the limits. For arriving calls MayRunArrivingRPC has to come first,
// as it does in NetworkViewRPCCallScript.
void NetworkManager::AddRPC(const std::string& name, int sender, const NetworkViewID& viewID, uint32_t group,
                            const BitStream& stream)
{
    RPCMsg message;
    message.name = name;
    message.sender = sender;
    // This server's own calls count against no remote address.
    const SystemAddress address =
        sender == m_PlayerID ? SystemAddress::Unassigned() : GetSystemAddressFromIndex(sender);
    // The port is not kept, so players who share an IP address also share its allowance in
    // MakeRoomInBuffer. 0 marks the server's own calls and senders whose address is not found.
    message.senderAddress = address.IsUnassigned() ? 0 : address.binaryAddress;
    message.viewID = viewID;
    message.group = group;
    message.stream = BitStream(stream.GetData(), stream.GetNumberOfBytesUsed());
    // m_RPCBufferBytes is the sum of the bytes of all buffered streams, and each removal must
    // subtract what was added here. The size is read before the move below, which may empty the
    // message.
    m_RPCBufferBytes += message.stream.GetNumberOfBytesUsed();
    m_RPCBuffer.push_back(std::move(message));
    NetworkInfo(Format("Added RPC '%s' to buffer.", name.c_str()));
}

// Replays the buffer from front to back, so a new player gets the calls in the order they were
// made. The buffer itself does not change, and all the calls carry one common time.
void NetworkManager::SendRPCBuffer(PlayerTable& player)
{
    const uint64_t timestamp = GetTimestamp();
    for (const RPCMsg& message : m_RPCBuffer)
        if (!SendRPCTo(message.name, message.stream, PacketPriority::High, player.playerAddress, timestamp))
            NetworkError("Couldn't send buffered RPCs to client");
}

// Three filters must all match: a player ID of -1 stands for every sender, an empty view ID for
// every view, and the mask picks the groups.
void NetworkManager::RemoveRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (IsClient())
    {
        BitStream stream;
        stream.WriteUInt8(kMsgRemoveRPCs);
        // An ID of -1 travels as 4294967295 and turns back into -1 when MsgRemoveRPCs reads it as
        // signed.
        stream.WriteUInt32(uint32_t(playerID));
        viewID.Write(stream);
        stream.WriteUInt32(groupMask);
        if (SendToPlayer(stream, PacketReliability::ReliableOrdered, m_ServerAddress))
            NetworkInfo("Sent remove RPCs player command to server");
        else
            NetworkError("Failed to send remove RPCs command to network");
        return;
    }
    int removed = 0;
    for (size_t i = 0; i < m_RPCBuffer.size();)
    {
        const RPCMsg& message = m_RPCBuffer[i];
        // Mask 5 is binary 101 and picks groups 0 and 2. The test against 32 comes first, because
        // shifting a 32-bit value by 32 or more is undefined.
        const bool inGroup = message.group < 32 && (groupMask & (1u << message.group)) != 0;
        if (inGroup && (viewID.IsEmpty() || message.viewID == viewID) &&
            (playerID == -1 || message.sender == playerID))
        {
            NetworkInfo(Format("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.",
                               message.name.c_str(), message.viewID.ToString().c_str(), message.sender,
                               int(message.group)));
            // The size is taken off before the erase, since the message is a reference to the
            // element about to go. The index then stays put, because the next call has moved into
            // this place.
            m_RPCBufferBytes -= message.stream.GetNumberOfBytesUsed();
            m_RPCBuffer.erase(m_RPCBuffer.begin() + long(i));
            ++removed;
        }
        else
            ++i;
    }
    NetworkInfo(Format("%d RPC function were removed with RemoveRPC", removed));
}

void NetworkManager::MsgRemoveRPCs(const TransportPacket& packet)
{
    if (!IsServer())
    {
        RefuseFromSender("a remove-calls request on a peer that is not a server", packet);
        return;
    }
    const int sender = GetIndexFromSystemAddress(packet.systemAddress);
    BitStream stream(packet.data.data(), packet.data.size());
    stream.ReadUInt8();
    int playerID = stream.ReadInt32();
    NetworkViewID viewID;
    viewID.Read(stream);
    const uint32_t groupMask = stream.ReadUInt32();
    // One test covers all the reads, and a sender without a player index is turned down here as
    // well, so -1 cannot reach the filter as "every sender".
    if (stream.Failed() || sender == -1)
    {
        RefuseFromSender("a truncated remove-calls request, or one from no player,", packet);
        return;
    }
    // A client removes only its own calls.
    if (playerID == -1)
        playerID = sender;
    // From a client -1 means its own calls: sent by player 3 it becomes 3 and passes, while an
    // explicit 4 from player 3 is refused.
    if (playerID != sender)
    {
        RefuseFromSender(Format("a request to remove the calls of player %d", playerID).c_str(), packet);
        return;
    }
    RemoveRPCs(playerID, viewID, groupMask);
}

// Checks the allowance of one address first and the whole buffer second, so a caller over its own
// limit displaces nobody's calls. The reason, if asked for, is set in either case and is empty on
// success.
bool NetworkManager::MakeRoomInBuffer(uint32_t address, size_t bytes, std::string* reason)
{
    int calls = 0;
    size_t kept = 0;
    for (const RPCMsg& message : m_RPCBuffer)
        if (message.senderAddress == address)
        {
            ++calls;
            kept += message.stream.GetNumberOfBytesUsed();
        }
    std::string refusal;
    // The call limit uses >= because the new call is not yet counted: with a limit of 10, nine
    // kept calls admit a tenth. The byte limit may be met exactly.
    if (calls >= m_MaximumBufferedCallsPerAddress || kept + bytes > m_MaximumBufferedBytesPerAddress)
        refusal = Format("its address keeps %d buffered calls of %zu bytes already", calls, kept);
    else if (!FreeBufferOfDepartedSenders(bytes))
        refusal = Format("the buffer holds %d calls of %zu bytes already", int(m_RPCBuffer.size()),
                         m_RPCBufferBytes);
    if (reason)
        *reason = refusal;
    return refusal.empty();
}

// Works in two passes: the first marks calls and counts on local copies, the second changes the
// buffer. If marking everything allowed still leaves no room, it returns false with the buffer as
// it was.
bool NetworkManager::FreeBufferOfDepartedSenders(size_t bytes)
{
    size_t calls = m_RPCBuffer.size();
    size_t kept = m_RPCBufferBytes;
    const auto full = [&]
    { return calls >= size_t(m_MaximumBufferedCalls) || kept + bytes > m_MaximumBufferedBytes; };
    if (!full())
        return true;
    // A full buffer keeps every caller out until a script removes calls: the calls of senders no longer
    // connected give way first, oldest first, and only when that makes room.
    std::vector<bool> givesWay(m_RPCBuffer.size(), false);
    // Stops as soon as there is room, so no more calls are marked than needed.
    for (size_t i = 0; i < m_RPCBuffer.size() && full(); ++i)
    {
        const RPCMsg& message = m_RPCBuffer[i];
        // The server's own calls do not give way, even when that means the new call is refused.
        if (message.sender == m_PlayerID)
            continue;
        const PlayerTable* entry = GetPlayerEntry(message.sender);
        if (entry && !entry->isDisconnected)
            continue;
        givesWay[i] = true;
        --calls;
        kept -= message.stream.GetNumberOfBytesUsed();
    }
    if (full())
        return false;
    // Closes the gaps in one pass and keeps the order that SendRPCBuffer relies on. With A, B, C,
    // D and B giving way, C moves to 1, D to 2, and the size becomes 3.
    size_t removed = 0, at = 0;
    for (size_t i = 0; i < m_RPCBuffer.size(); ++i)
    {
        if (givesWay[i])
        {
            ++removed;
            continue;
        }
        // Until the first gap both indices are equal, and a call must not be moved onto itself.
        if (at != i)
            m_RPCBuffer[at] = std::move(m_RPCBuffer[i]);
        ++at;
    }
    m_RPCBuffer.resize(at);
    // The first pass has already subtracted the marked calls, so this total matches the buffer
    // again.
    m_RPCBufferBytes = kept;
    // A burst displaces calls one arriving call at a time: counted here, told in one line (below).
    m_CallsThatGaveWay += removed;
    return true;
}

void NetworkManager::ReportCallsThatGaveWay(bool now)
{
    if (m_CallsThatGaveWay == 0)
        return;
    const uint64_t time = GetTimestamp();
    // Within the interval the count keeps growing and goes into a later report; passing true for
    // now skips the wait.
    if (!now && time < m_NextGaveWayReport)
        return;
    NetworkWarning(Format("The buffer of calls for later players was full: %zu buffered calls of players no "
                          "longer connected gave way to newer ones.",
                          m_CallsThatGaveWay));
    m_CallsThatGaveWay = 0;
    m_NextGaveWayReport = time + kGaveWayReportIntervalMilliseconds;
}

bool NetworkManager::MayRunArrivingRPC(const std::string& name, int mode, const SystemAddress& sender,
                                       size_t bytes)
{
    std::string reason;
    // The order of the tests matters, as MakeRoomInBuffer may remove older calls: it runs just for
    // a buffered call on a server. Other calls pass without touching the buffer.
    if (!IsServer() || !(mode & kRPCBuffered) || MakeRoomInBuffer(sender.binaryAddress, bytes, &reason))
        return true;
    NetworkError(Format("Refused the buffered call '%s' from %s: %s.", name.c_str(),
                        sender.ToString().c_str(), reason.c_str()));
    return false;
}
