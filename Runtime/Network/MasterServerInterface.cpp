/*
 * Registers this game as a row in a master server's database and reads back the rows of other
 * hosts. Hosting traffic goes through the network manager's peer, queries through m_Peer, which is
 * started on demand and closed when idle. A request made without a connection starts one and is
 * marked pending; ProcessPacket repeats it once the connection is accepted. NetworkUpdate drives
 * the periodic row updates and the reading of m_Peer, and scripts hear of progress through
 * SendToScripts.
 */
#include "Runtime/Network/MasterServerInterface.h"

#include "Platform/Network/TransportMessageIDs.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPing.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <cstring>

IMPLEMENT_CLASS(MasterServerInterface)
IMPLEMENT_OBJECT_SERIALIZE(MasterServerInterface)

// Index: helpers | life cycle | hosting | queries | packets

namespace
{
const size_t kIPSlotSize = 16;
const size_t kMaximumIPSlots = 10;
// The master server's own columns come first in a query answer; the host's GUID follows the row.
const size_t kMasterServerColumns = 4;
// Must match the number of cells PopulateUpdate builds. With the 4 columns before them, the host's
// cells are columns 4 to 11 and the GUID is column 12, so a usable row has at least 13.
const size_t kHostColumns = 8;

double NowSeconds()
{
    return double(TransportPeer::GetTime()) / 1000.0;
}

// With kMasterServerEvent the argument is 0 for an empty game type, 1 for an empty name, 2 for no
// running server, 3 for a received row identifier and 4 for a listed host. For failed connections,
// negative values mark failures found locally and other values are the transport's report ID.
void SendToScripts(const MessageIdentifier& message, int argument)
{
    MessageData data;
    data.SetData(argument, kMessagePlainValue);
    SendMessageToEveryone(message, data);
}

// This machine's IPv4 addresses as the row carries them: each as text in a 16-byte slot, up to 10.
std::string LocalAddressSlots()
{
    char slots[kMaximumIPSlots][kIPSlotSize];
    const int count = GetIPs(slots);
    // The length is given explicitly because the slots contain zero bytes, at which a plain C
    // string would end. Two addresses give 32 bytes, none gives an empty string.
    return std::string(&slots[0][0], size_t(count) * kIPSlotSize);
}

DatabaseCell NumericCell(const char* column, int value)
{
    DatabaseCell cell;
    cell.column = column;
    cell.type = DatabaseCell::kNumeric;
    cell.number = value;
    return cell;
}

DatabaseCell BytesCell(const char* column, DatabaseCell::Type type, const std::string& bytes)
{
    DatabaseCell cell;
    cell.column = column;
    cell.type = type;
    cell.bytes = bytes;
    return cell;
}
} // namespace

// ---- life cycle -----------------------------------------------------------------------------------

MasterServerInterface::MasterServerInterface(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode), m_Peer(std::make_unique<TransportPeer>()),
      m_LastQueryTime(NowSeconds())
{
}

MasterServerInterface::~MasterServerInterface()
{
    m_Peer->Shutdown(0);
}

void MasterServerInterface::NetworkOnApplicationQuit()
{
    m_Peer->Shutdown(100);
    m_HostList.clear();
    // Address 0 counts as unresolved, so ResolveMasterServerAddress refuses registrations and
    // queries until an address is set again.
    m_MasterServerAddress = SystemAddress(0, kDefaultPort);
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_RowID = -1;
    m_PendingRegistration = m_PendingQuery = m_Registered = false;
    m_UpdateRate = 10;
    m_DedicatedServer = false;
}

// Closes the query connection only. A hosting connection lives on the network manager's peer and
// is not touched.
void MasterServerInterface::Disconnect()
{
    m_Peer->Shutdown(200);
}

// Clears the two flags and nothing else: the row identifier, names and cells stay. Without
// m_Registered, NetworkUpdate sends no periodic updates until the host is registered again.
void MasterServerInterface::ResetHostState()
{
    m_PendingRegistration = false;
    m_Registered = false;
}

std::string MasterServerInterface::GetIPAddress() const
{
    return m_MasterServerAddress.binaryAddress == 0 ? std::string() : m_MasterServerAddress.ToString(false);
}

void MasterServerInterface::SetIPAddress(const std::string& address)
{
    // A port in the text replaces the stored one; without one the stored port stays.
    SystemAddress parsed;
    // Parsed into a local first, so text that can't be read leaves the stored address and port as
    // they were.
    if (parsed.FromString(address, m_MasterServerAddress.port))
        m_MasterServerAddress = parsed;
    else
        ErrorString(Format("The master server address '%s' is not a dotted IPv4 address.", address.c_str()));
}

void MasterServerInterface::SetPort(int port)
{
    m_MasterServerAddress.port = PortFromScriptValue(port);
}

// Looks nothing up: any address other than 0 counts as resolved. Each refusal logs the error
// again.
bool MasterServerInterface::ResolveMasterServerAddress()
{
    if (m_MasterServerAddress.binaryAddress != 0)
        return true;
    ErrorString(
        "Cannot resolve master server address, you must be connected to the internet before using it or "
        "set the address to something accessible to you.");
    return false;
}

// ---- hosting --------------------------------------------------------------------------------------

bool MasterServerInterface::CheckServerConnection()
{
    // True means a row can be sent right now. On false the caller must give up for this time; if
    // only the connection was missing, ServerConnect has been called, and the acceptance report
    // leads ProcessPacket back to RegisterHost.
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager || !ResolveMasterServerAddress())
        return false;
    if (manager->GetPeer().IsActive() && manager->GetPeer().IsConnected(m_MasterServerAddress))
        return true;
    ServerConnect();
    return false;
}

void MasterServerInterface::ServerConnect()
{
    NetworkManager* managerPtr = GetNetworkManagerPtr();
    if (!managerPtr)
        return;
    NetworkManager& manager = *managerPtr;
    if (manager.GetPeer().Connect(m_MasterServerAddress.ToString(false), m_MasterServerAddress.port, "") !=
        ConnectResult::Started)
    {
        ErrorString("Internal error while attempting to connect to master server\n");
        SendToScripts(kMasterServerConnectionAttemptFailed, -5);
    }
    manager.NetworkInfo(
        Format("Attempting to connect to master server at %s", m_MasterServerAddress.ToString().c_str()));
    m_PendingRegistration = true;
}

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment)
{
    // Calls that come too soon are dropped without a log line or an event. With the last update at
    // second 500, a call at 501.5 does nothing and one at 502 goes through.
    if (m_PendingRegistration || NowSeconds() - m_LastUpdateTime < 2.0)
        return;
    NetworkManager* manager = GetNetworkManagerPtr();
    if (gameType.empty())
    {
        ErrorString("Empty game type given during host registration, aborting");
        SendToScripts(kMasterServerEvent, 0);
        return;
    }
    if (gameName.empty())
    {
        ErrorString("Empty game name given during host registration, aborting");
        SendToScripts(kMasterServerEvent, 1);
        return;
    }
    // Port 0 is taken to mean that no server is running, so there would be nothing for players to
    // connect to.
    if (!manager || manager->GetPort() == 0)
    {
        ErrorString("It's not possible to register a host until it is running.");
        SendToScripts(kMasterServerEvent, 2);
        return;
    }
    // Stored before the connection check because, when the connection has yet to be made,
    // ProcessPacket repeats the registration from these members.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    if (!CheckServerConnection())
        return;
    // The answer is ignored on purpose of registering: the row is sent even when its cells have
    // not changed, unlike in SendHostUpdate.
    PopulateUpdate();
    m_LastUpdateTime = NowSeconds();
    SendRowUpdate(false);
    // Cells 2 and 3 are the connected players and the player limit, so these indexes depend on the
    // order used in PopulateUpdate.
    manager->NetworkLog(Format(
        "Sent host registration to master server, registering a %sNAT assisted game as\n "
        "\"%s\", %d, %d, %s, \"%s\"",
        manager->GetUseNat() ? "" : "non-", m_GameName.c_str(), m_HostCells[2].number, m_HostCells[3].number,
        manager->IsPasswordProtected() ? "password protected" : "not password protected", m_Comment.c_str()));
    m_Registered = true;
}

// Rebuilds the row from the manager's present state and answers whether it differs from the one
// kept in m_HostCells. False therefore means nothing new to send, or no manager.
bool MasterServerInterface::PopulateUpdate()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return false;
    // A host that is not dedicated plays too and is counted in both numbers: 3 connections of at
    // most 8 are listed as 4 of 9, on a dedicated server as 3 of 8.
    const int extra = m_DedicatedServer ? 0 : 1;
    std::string addresses = LocalAddressSlots();
    if (addresses.empty())
        ErrorString("Could not retreive internal IP address. Host registration failed.");
    // The order is part of the protocol: ReadHostList finds these cells by position, not by name,
    // so the game name at index 1 is read from column 4 + 1. A cell that is moved or added has to
    // change there as well.
    std::vector<DatabaseCell> cells = {
        NumericCell("NAT", manager->GetUseNat() ? 1 : 0),
        BytesCell("Game name", DatabaseCell::kText, m_GameName),
        NumericCell("Connected players", manager->GetConnectionCount() + extra),
        NumericCell("Player limit", manager->GetMaxConnections() + extra),
        NumericCell("Password protected", manager->IsPasswordProtected() ? 1 : 0),
        BytesCell("IP address", DatabaseCell::kBinary, addresses),
        NumericCell("Port", manager->GetPort()),
        BytesCell("Comment", DatabaseCell::kText, m_Comment),
    };
    if (cells == m_HostCells)
        return false;
    m_HostCells = cells;
    return true;
}

// Sends whatever m_HostCells holds, so PopulateUpdate must have run before. The table is the game
// type, and m_RowID is converted only when asked for, since -1 would turn into a huge unsigned
// number.
void MasterServerInterface::SendRowUpdate(bool withRowID)
{
    DatabaseRowUpdate update;
    std::memcpy(update.version, m_DatabaseVersion, 3);
    update.table = m_GameType;
    update.hasRowID = withRowID;
    update.rowID = withRowID ? uint32_t(m_RowID) : 0;
    update.cells = m_HostCells;
    BitStream stream;
    WriteRowUpdate(stream, update);
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->GetPeer().Send(stream, PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                                m_MasterServerAddress, false);
}

void MasterServerInterface::SendHostUpdate()
{
    // The connection is checked first because PopulateUpdate stores the new cells: a change stored
    // but not sent would look unchanged next time. An unchanged row also leaves m_LastUpdateTime
    // alone, so once the interval is over each NetworkUpdate compares again. With a rate of 10 and
    // a last update at 100, a player joining at 130 is sent at once, and the next update waits
    // until after 140.
    if (!CheckServerConnection() || !PopulateUpdate())
        return;
    m_LastUpdateTime = NowSeconds();
    NetworkManager& manager = *GetNetworkManagerPtr(); // CheckServerConnection found it
    // -1 means the master server has not given an identifier yet, so the update goes without one.
    if (m_RowID == -1)
    {
        SendRowUpdate(false);
        manager.NetworkInfo("Sent new host update to master server");
    }
    else
    {
        SendRowUpdate(true);
        manager.NetworkInfo(Format("Sent host update to master server with identifier %d", int(m_RowID)));
    }
    m_Registered = true;
}

void MasterServerInterface::UnregisterHost()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    // Without an identifier or a connection no removal is sent, but the local state below is
    // cleared all the same. The removal has to be written first, as it needs both the game type
    // and the identifier.
    if (manager && m_RowID != -1 && manager->GetPeer().IsConnected(m_MasterServerAddress))
    {
        BitStream stream;
        WriteRowRemoval(stream, m_GameType, uint32_t(m_RowID));
        manager->GetPeer().Send(stream, PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                                m_MasterServerAddress, false);
    }
    m_RowID = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
    // With no cells left to compare against, the next PopulateUpdate reports a change, so a new
    // registration can't be mistaken for an unchanged row.
    m_HostCells.clear();
}

// ---- queries --------------------------------------------------------------------------------------

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Noted before the checks, so even a query that is pending or refused puts off the idle
    // shutdown in NetworkUpdate.
    m_LastQueryTime = NowSeconds();
    if (m_PendingQuery)
        return;
    if (gameType.empty())
    {
        ErrorString("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    // Kept for two later uses: the repeated query after connecting, and ReadHostList, which labels
    // each listed host with this type.
    m_GameType = gameType;
    if (!ResolveMasterServerAddress())
        return;
    if (m_Peer->IsActive() && m_Peer->IsConnected(m_MasterServerAddress))
    {
        BitStream stream;
        WriteTableQuery(stream, m_DatabaseVersion, m_GameType);
        m_Peer->Send(stream, PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                     m_MasterServerAddress, false);
        return;
    }
    // Only a connection under way answers the query later: after a refused one the next query tries
    // again instead of waiting for an answer that never comes.
    m_PendingQuery = ClientConnect();
}

// True only when a connection attempt is under way, in which case a report follows and settles the
// pending query. Scripts get -2 when the peer can't start and -3 when the connect request is
// refused.
bool MasterServerInterface::ClientConnect()
{
    if (!m_Peer->IsActive() && m_Peer->Startup(1, 0) != StartupResult::Started)
    {
        SendToScripts(kMasterServerConnectionAttemptFailed, -2);
        return false;
    }
    if (m_Peer->Connect(m_MasterServerAddress.ToString(false), m_MasterServerAddress.port, "") !=
        ConnectResult::Started)
    {
        ErrorString("Internal error while attempting to connect to master server.");
        SendToScripts(kMasterServerConnectionAttemptFailed, -3);
        return false;
    }
    return true;
}

void MasterServerInterface::NetworkUpdate()
{
    const double now = NowSeconds();
    // A rate of 0 or below turns periodic updates off. While a registration is pending, the
    // acceptance report sends the row instead.
    if (m_UpdateRate > 0 && m_Registered && now - m_LastUpdateTime > double(m_UpdateRate) &&
        m_GameName.size() > 1 && !m_PendingRegistration)
        SendHostUpdate();
    if (!m_Peer->IsActive())
        return;
    // Closes a query connection nobody has used for 20 seconds: after a last query at second 40,
    // the first update past 60 shuts it down. A registered or registering host keeps it open.
    if (!m_Registered && !m_PendingRegistration && now - m_LastQueryTime > 20.0)
    {
        m_Peer->Shutdown(50);
        return;
    }
    TransportPacket packet;
    while (m_Peer->Receive(packet))
    {
        ProcessPacket(packet);
        // A redirect shuts m_Peer down inside ProcessPacket, and the query that follows may not
        // get it started again, so its state is checked before the next read.
        if (!m_Peer->IsActive())
            break;
    }
}

// ---- packets --------------------------------------------------------------------------------------

void MasterServerInterface::ProcessPacket(const TransportPacket& packet)
{
    if (packet.data.empty())
        return;
    const std::string sender = packet.systemAddress.ToString();
    const uint8_t id = packet.data[0];
    // Applies to the transport's reports as well as to data, so nothing about another address can
    // change the state kept here.
    if (!IsMasterServer(packet.systemAddress))
    {
        ErrorString(
            Format("Refused message %d from %s, which is not the master server.", int(id), sender.c_str()));
        return;
    }
    // The transport's own reports come only as reports; the master server's data never stands for one.
    const bool report = packet.isReport;
    BitStream stream(packet.data.data(), packet.data.size());
    // Skips the message ID, already read as packet.data[0], so the cases below start at their
    // first field.
    stream.ReadUInt8();
    if (report)
    {
        switch (id)
        {
        case kIDConnectionRequestAccepted:
            LogString(Format("Connected to master server at %s", sender.c_str()));
            if (m_PendingRegistration)
            {
                // The flag goes down first because RegisterHost returns at once while a
                // registration is pending, and the zeroed time lifts its two-second limit. The
                // copies keep the arguments apart from the members RegisterHost assigns.
                m_PendingRegistration = false;
                const std::string type = m_GameType, name = m_GameName, comment = m_Comment;
                m_LastUpdateTime = 0;
                RegisterHost(type, name, comment);
            }
            if (m_PendingQuery)
            {
                // Cleared first for the same reason: QueryHostList sends nothing while a query is
                // pending.
                m_PendingQuery = false;
                QueryHostList(m_GameType);
            }
            return;
        case kIDConnectionAttemptFailed:
            ErrorString(Format("Failed to connect to master server at %s", sender.c_str()));
            // Otherwise QueryHostList would go on waiting for this connection and never try
            // another.
            m_PendingQuery = false;
            SendToScripts(kMasterServerConnectionAttemptFailed, kIDConnectionAttemptFailed);
            return;
        case kIDDisconnectionNotification:
            LogString("Disconnected from master server");
            m_PendingQuery = false;
            SendToScripts(kDisconnectedFromMasterServer, kIDDisconnectionNotification);
            return;
        case kIDConnectionLost:
            ErrorString("Connection with master server lost");
            m_PendingQuery = false;
            SendToScripts(kDisconnectedFromMasterServer, kIDConnectionLost);
            return;
        case kIDConnectionBanned:
            ErrorString("Temporarily banned from the master server");
            SendToScripts(kMasterServerConnectionAttemptFailed, kIDConnectionBanned);
            return;
        default:
            return;
        }
    }
    switch (id)
    {
    case kIDDatabaseQueryReply:
        ReadHostList(stream);
        return;
    case kIDDatabaseUnknownTable:
        ErrorString("Unkown game type");
        return;
    case kIDDatabaseIncorrectPassword:
        ErrorString("Incorrect master server password");
        return;
    case kIDMasterServerRowID:
    {
        const uint32_t row = stream.ReadUInt32();
        // The stream notes a read past its end instead of stopping, so the value counts only after
        // this check. A cut message leaves the old identifier in place.
        if (stream.Failed())
        {
            ErrorString(Format("Refused a truncated row identifier from %s.", sender.c_str()));
            return;
        }
        LogString(Format("Received identifier %u from master server", row));
        // From now on SendHostUpdate names this row in its updates, and UnregisterHost is able to
        // remove it.
        m_RowID = row;
        SendToScripts(kMasterServerEvent, 3);
        return;
    }
    case kIDMasterServerRedirect:
    {
        // Where the master server and the facilitator move to.
        SystemAddress master, facilitator;
        master.binaryAddress = stream.ReadUInt32();
        master.port = stream.ReadUInt16();
        facilitator.binaryAddress = stream.ReadUInt32();
        facilitator.port = stream.ReadUInt16();
        // One check after the four reads covers them all, and nothing is changed before it passes,
        // so a malformed redirect leaves the current master server in use.
        if (stream.Failed() || master.binaryAddress == 0 || master.port == 0)
        {
            ErrorString(Format("Refused a malformed redirect from %s.", sender.c_str()));
            return;
        }
        if (NetworkManager* manager = GetNetworkManagerPtr())
            manager->SwapFacilitatorID(facilitator);
        // Has to be in place before the query at the end, which connects to whatever
        // m_MasterServerAddress holds. The old query connection is closed in between, and the
        // query then opens one to the new address.
        m_MasterServerAddress = master;
        ResetHostState();
        LogString(Format("Redirecting master server host list queries to %s", master.ToString().c_str()));
        LogString(Format("Changing facilitator location to %s", facilitator.ToString().c_str()));
        Disconnect();
        QueryHostList(m_GameType);
        return;
    }
    case kIDMasterServerText:
    {
        std::string text;
        const uint32_t count = stream.ReadCount(1);
        // Tested before the resize, so a count that could not be read never sizes the string.
        if (stream.Failed())
        {
            ErrorString(Format("Refused a malformed text from the master server %s.", sender.c_str()));
            return;
        }
        text.resize(count);
        stream.ReadBytes(reinterpret_cast<uint8_t*>(text.data()), count);
        if (count > 0)
            LogString(Format("Message from master server: %s", text.c_str()));
        return;
    }
    default:
        ErrorString(Format("Unknown message from master server (%s) %d", sender.c_str(), int(id)));
        return;
    }
}

// Works in two passes. The first reads the table into local lists without logging or telling
// scripts anything; the second, run only if the table as a whole was good, fills m_HostList and
// sends the events.
void MasterServerInterface::ReadHostList(BitStream& stream)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager && manager->GetDebugLevel() > 0)
        LogString("Incoming host list query response from master server.");
    // Emptied before reading, so a malformed answer leaves an empty list and not the hosts of an
    // earlier query.
    m_HostList.clear();
    // Row by row: only the hosts taken are kept, and where the malformed rows were, so that a table in a
    // packet costs about the hosts it lists, whatever else its rows hold.
    const size_t guidColumn = kMasterServerColumns + kHostColumns;
    std::vector<DatabaseTable::Column> columns;
    std::vector<HostData> hosts;
    std::vector<size_t> malformedRows;
    std::vector<int> addressErrors; // per host: the size of its malformed address data, or -1
    size_t rows = 0;
    const bool read = ReadDatabaseTableRows(
        stream, columns,
        [&](const std::vector<DatabaseTable::Value>& row)
        {
            const size_t index = rows++;
            // Such a row leaves no record of its own but stays counted in rows, so a table whose
            // columns are too few is refused as a whole after reading.
            if (row.size() <= guidColumn)
                return;
            const DatabaseTable::Value& name = row[kMasterServerColumns + 1];
            const DatabaseTable::Value& ips = row[kMasterServerColumns + 5];
            const DatabaseTable::Value& port = row[kMasterServerColumns + 6];
            const DatabaseTable::Value& guid = row[guidColumn];
            // Without a name, addresses, a GUID and a port other than 0 a host can't be listed or
            // reached. Only this row is dropped; the others are still taken.
            if (!name.present || !ips.present || ips.bytes.empty() || !guid.present || !port.present ||
                port.number == 0)
            {
                malformedRows.push_back(index);
                return;
            }
            HostData host;
            host.useNat = row[kMasterServerColumns + 0].number;
            host.gameType = m_GameType;
            host.gameName = name.bytes;
            host.connectedPlayers = row[kMasterServerColumns + 2].number;
            host.playerLimit = row[kMasterServerColumns + 3].number;
            host.passwordProtected = row[kMasterServerColumns + 4].number != 0;
            host.port = port.number;
            host.comment = row[kMasterServerColumns + 7].bytes;
            host.guid = guid.bytes;
            // Listed without addresses; the error is told in the table's order below.
            addressErrors.push_back(ips.bytes.size() % kIPSlotSize != 0 ? int(ips.bytes.size()) : -1);
            if (addressErrors.back() < 0)
                for (size_t slot = 0; slot < ips.bytes.size(); slot += kIPSlotSize)
                {
                    // Going through c_str() cuts the slot at its first zero byte, so padding after
                    // the address is dropped. The first empty slot ends the list, and a slot with
                    // no zero byte at all is cut to 15 characters.
                    const std::string text = ips.bytes.substr(slot, kIPSlotSize).c_str();
                    if (text.empty())
                        break;
                    host.ip.push_back(text.substr(0, 15));
                }
            hosts.push_back(std::move(host));
        });
    // A table with no rows passes even if its columns are few: it simply means no hosts, which
    // leaves the list empty and sends no event.
    if (!read || (columns.size() <= guidColumn && rows > 0))
    {
        ErrorString("Received malformed data in the host list from the master server\n");
        return;
    }
    // In the table's order: each malformed row's error, each host's entry and event.
    size_t nextMalformed = 0;
    // index counts table rows, while host moves on only for rows that were taken. If row 1 of 4 is
    // malformed, rows 0, 2 and 3 use hosts 0, 1 and 2; advancing both together would pair rows
    // with the wrong host.
    for (size_t index = 0, host = 0; index < rows; ++index)
    {
        if (nextMalformed < malformedRows.size() && malformedRows[nextMalformed] == index)
        {
            ++nextMalformed;
            ErrorString("Received malformed data in the host list from the master server\n");
            continue;
        }
        if (addressErrors[host] >= 0)
            ErrorString(
                Format("Malformed data inside IP information packet. Size was %d", addressErrors[host]));
        // Added before its event is sent, so the list already holds the host that the event
        // announces. Three hosts mean three events, with the list one longer at each.
        m_HostList.push_back(std::move(hosts[host++]));
        SendToScripts(kMasterServerEvent, 4);
    }
}
