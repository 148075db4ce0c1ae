#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRegistration.h"

#include "Platform/Network/TransportMessageIDs.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NatPunchthrough.h"
#include "Runtime/Network/NetworkPing.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <algorithm>
#include <ctime>
#include <set>

// Index: life cycle | set-up | dispatch | handshake | calls by name | players and groups | messages and
// logging

IMPLEMENT_CLASS(NetworkManager)
IMPLEMENT_OBJECT_SERIALIZE(NetworkManager)

int RegisterClass_NetworkManager();
int RegisterClass_NetworkView();
int RegisterClass_MasterServerInterface();

void RegisterNetworkClasses()
{
    RegisterClass_NetworkManager();
    RegisterClass_NetworkView();
    RegisterClass_MasterServerInterface();
}

namespace
{
const uint32_t kAllGroups = 0xFFFFFFFFu;

// IDs the transport reports itself; a remote peer's data starting with one is never handled.
bool IsTransportReportID(uint8_t id)
{
    return (id >= 14 && id <= 28) || (id >= 69 && id <= 74) || id == 108;
}

// The names of every script RPC method announced so far; each new manager's transport learns them.
std::set<std::string>& RegisteredRPCNames()
{
    static std::set<std::string> s_Names;
    return s_Names;
}

// The call runs on the manager whose transport received it.
void RegisterRPCOnPeer(NetworkManager& manager, const std::string& name)
{
    manager.GetPeer().RegisterRPC(name, [&manager, name](const RPCParameters& parameters)
                                  { NetworkViewRPCCallScript(manager, name, parameters); });
}
} // namespace

// ---- life cycle -----------------------------------------------------------------------------------

NetworkManager::NetworkManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode), m_Peer(std::make_unique<TransportPeer>())
{
    Disconnect(0, true);
    RegisterInternalRPCs();
    for (const std::string& name : RegisteredRPCNames())
        RegisterRPCOnPeer(*this, name);
}

NetworkManager::~NetworkManager()
{
    StopPings();
    m_Peer->Shutdown(0);
}

void NetworkManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_PrefabToAsset.clear();
    for (const auto& entry : m_AssetToPrefab)
        m_PrefabToAsset[entry.second] = entry.first;
}

void NetworkManager::NetworkOnApplicationQuit()
{
    StopPings();
    Disconnect(100, true);
    SetMinimumAllocatableViewIDs(100);
    m_UseNat = false;
    m_FacilitatorID = SystemAddress(0, kDefaultFacilitatorPort);
    m_ConnTester.reset();
    m_ConnTesterAddress = SystemAddress(0, ConnectionTester::kDefaultPort);
    m_ConnStatus = ConnectionTester::kNotDecided;
    m_MaxConnections = 0;
    m_ProxyAddress = SystemAddress(0, kDefaultProxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

void NetworkManager::InitializeSecurity()
{
    if (!m_Peer->InitializeSecurity())
        NetworkError("You may not be connected when initializing security layer.");
}

int NetworkManager::TestConnection(bool forceNAT, bool forceTest)
{
    if (m_ConnStatus != ConnectionTester::kNotDecided && !forceTest)
        return m_ConnStatus;
    if (!m_ConnTester)
        m_ConnTester = std::make_unique<ConnectionTester>(*this, m_ConnTesterAddress);
    m_ConnStatus = m_ConnTester->RunTest(forceNAT);
    return m_ConnStatus;
}

void NetworkManager::SetConnTesterAddress(const SystemAddress& address)
{
    m_ConnTesterAddress = address;
    if (!m_ConnTester)
        m_ConnTester = std::make_unique<ConnectionTester>(*this, m_ConnTesterAddress);
    else
        m_ConnTester->SetAddress(address);
    m_ConnStatus = ConnectionTester::kNotDecided;
}

// ---- set-up ---------------------------------------------------------------------------------------

bool NetworkManager::StartPeer(unsigned connections, int listenPort)
{
    if (listenPort < 0 || listenPort > 65535)
        return false;
    m_Peer->SetIncomingPassword(m_IncomingPassword);
    return m_Peer->Startup(connections, uint16_t(listenPort)) == StartupResult::Started;
}

int NetworkManager::InitializeServer(int connections, int listenPort, bool useNat)
{
    Disconnect(200, false);
    m_MaxConnections = connections;
    m_UseNat = useNat;
    if (connections < 0 || !StartPeer(unsigned(connections) + 2, listenPort))
    {
        NetworkError("Failed to initialize network interface. Is the listen port already in use?");
        return kPeerStartFailed;
    }
    if (useNat && !m_Peer->IsConnected(m_FacilitatorID))
        ConnectToFacilitator();
    m_Peer->SetMaximumIncomingConnections(unsigned(connections));
    m_SendingEnabled = kAllGroups;
    m_PlayerID = 0;
    m_HighestPlayerID = 0;
    m_NetworkViewIDAllocator.Clear(50, m_MinimumAllocatableViewIDs, 0, -1);
    m_NetworkViewIDAllocator.FeedAvailableBatchOnServer(m_NetworkViewIDAllocator.AllocateBatch(0));
    m_PeerType = kServer;
    NetworkInfo("Running as server. Player ID is 0.");
    // Behind the proxy the server counts as initialized when the proxy answers (136).
    if (m_UseProxy)
        ConnectToProxy();
    else
        SendToAllNetworkViews(kServerInitialized, 0);
    return kConnectionOK;
}

int NetworkManager::Connect(const std::string& ip, int remotePort, int listenPort,
                            const std::string& password)
{
    Disconnect(200, true);
    if (!StartPeer(2, listenPort))
    {
        NetworkError("Failed to initialize network connection before connecting.");
        return kPeerStartFailed;
    }
    if (m_UseProxy)
        return ConnectThroughProxy(ip, remotePort, password);
    return ConnectStarted(ip, remotePort, password);
}

int NetworkManager::ConnectStarted(const std::string& ip, int remotePort, const std::string& password)
{
    m_UseNat = false;
    SystemAddress target;
    if (remotePort <= 0 || remotePort > 65535 || !target.FromString(ip, uint16_t(remotePort)) ||
        m_Peer->Connect(ip, uint16_t(remotePort), password) != ConnectResult::Started)
    {
        NetworkError(
            "Failed to connect. This is caused by an incorrect parameters, internal error or too many "
            "existing connections.");
        return kConnectRefused;
    }
    m_ConnectingAddress = target;
    NetworkInfo("Running as client. No player ID set yet.");
    return kConnectionOK;
}

int NetworkManager::Connect(const std::vector<std::string>& ipList, int remotePort, int listenPort,
                            const std::string& password)
{
    if (ipList.size() == 1)
        return Connect(ipList[0], remotePort, listenPort, password);
    if (ipList.empty())
    {
        NetworkError("Empty host IP list given in Connect\n");
        return kEmptyAddressList;
    }
    // A running server or client stops first: this peer is never both.
    Disconnect(200, true);
    if (!password.empty())
        m_ServerPassword = password;
    for (const std::string& ip : ipList)
    {
        if (ip.empty())
            continue;
        if (!m_Peer->IsActive() && !StartPeer(2, listenPort))
        {
            NetworkError("Failed to initialize network connection before connecting.");
            return kPeerStartFailed;
        }
        SystemAddress address;
        if (remotePort > 0 && remotePort <= 65535 && address.FromString(ip, uint16_t(remotePort)) &&
            m_Peer->Ping(ip, uint16_t(remotePort)))
            m_PingedAddresses.push_back(address);
    }
    m_PingingHostIPs = true;
    m_PingStartTime = int64_t(std::time(nullptr));
    return kConnectionOK;
}

void NetworkManager::Disconnect(int blockMilliseconds, bool resetSecurityAndPassword)
{
    // Scripts hear of it once this peer is disconnected: one that disconnects, connects or hosts again
    // from the message then starts from the disconnected state instead of recursing into this one.
    const bool wasInGame = m_PeerType == kServer || m_PeerType == kClient;
    // A host is announced only while it runs.
    if (MasterServerInterface* masterServer = GetMasterServerInterfacePtr())
    {
        masterServer->UnregisterHost();
        masterServer->ResetHostState();
    }
    m_Peer->Shutdown(blockMilliseconds < 0 ? 0 : uint32_t(blockMilliseconds));
    if (resetSecurityAndPassword)
    {
        SetIncomingPassword(std::string());
        m_Peer->DisableSecurity();
    }
    m_Players.clear();
    m_PeerType = kDisconnected;
    m_MessageQueueRunning = true;
    m_SendingEnabled = 0;
    m_LevelPrefix = 0;
    m_ServerAddress = SystemAddress::Unassigned();
    m_ConnectingAddress = SystemAddress::Unassigned();
    m_ServerPassword.clear();
    m_NATTarget = TransportGUID::Unassigned();
    m_ProxyConnection = SystemAddress::Unassigned();
    m_ServerUsesProxy = false;
    m_RelayPort = 0;
    m_PlayerID = -1;
    m_HighestPlayerID = 0;
    m_LastSendTime = -1.0f;
    m_PingingHostIPs = false;
    m_PingedAddresses.clear();
    m_UsedInitIndices.clear();
    m_InitializedConnections.clear();
    m_RPCBuffer.clear();
    m_RPCBufferBytes = 0;
    m_RequestedBatchesByAddress.clear();
    m_OldMasterServerID = SystemAddress::Unassigned();
    for (ListNode<NetworkView>& node : m_AllNetworkViews)
        node.GetData()->ClearInitStateAndOwner();
    if (wasInGame)
        SendToAllNetworkViews(kDisconnectedFromServer, kIDDisconnectionNotification);
}

void NetworkManager::CloseConnection(int player, bool sendNotification)
{
    PlayerTable* entry = GetPlayerEntry(player);
    if (!entry)
    {
        NetworkError("Couldn't close connection because the player is not connected.");
        return;
    }
    // A relayed player has no connection of ours to close: it leaves the game here, and what the proxy
    // relays from it later is refused.
    if (entry->relayed)
    {
        NetworkInfo(Format("Closing the proxied connection of player %d: the proxy keeps its link.", player));
        MsgClientDidDisconnect(entry->playerAddress);
        return;
    }
    m_Peer->CloseConnection(entry->playerAddress, sendNotification);
}

void NetworkManager::SetMaxConnections(int connections)
{
    if (connections == -1)
    {
        const int current = int(m_Peer->GetConnectionList().size());
        m_Peer->SetMaximumIncomingConnections(unsigned(current));
        m_MaxConnections = current - 2;
    }
    else if (connections >= 0)
    {
        m_Peer->SetMaximumIncomingConnections(unsigned(connections) + 2);
        m_MaxConnections = connections;
    }
}

void NetworkManager::SetMinimumAllocatableViewIDs(int minimum)
{
    m_MinimumAllocatableViewIDs = minimum < 1 ? 1 : minimum;
    m_NetworkViewIDAllocator.SetMinimumViewIDs(m_MinimumAllocatableViewIDs);
}

void NetworkManager::SetIncomingPassword(const std::string& password)
{
    m_IncomingPassword = password;
    m_Peer->SetIncomingPassword(password);
}

// ---- dispatch -------------------------------------------------------------------------------------

void NetworkManager::NetworkUpdate()
{
    if (m_PingingHostIPs && int64_t(std::time(nullptr)) - m_PingStartTime > 5)
    {
        m_PingingHostIPs = false;
        m_PingedAddresses.clear();
        NetworkError("Unable to connect internally to NAT target(s), no response.");
        SendToAllNetworkViews(kConnectionAttemptFailed, kNoAddressAnswered);
    }
    if (!m_PingThreadRunning && !m_PingQueue.empty())
    {
        Ping* next = m_PingQueue.front();
        m_PingQueue.pop_front();
        StartPing(next);
    }
    if (m_ConnTester)
        m_ConnStatus = m_ConnTester->Update();
    TransportPacket packet;
    while (m_MessageQueueRunning && m_Peer->Receive(packet))
        Dispatch(packet);
    if (m_Peer->IsActive())
        SendStates();
}

void NetworkManager::SendStates()
{
    TimeManager* time = GetTimeManager();
    const float now = time ? float(time->GetRealtime()) : float(GetTime());
    if (m_Sendrate <= 0.0f || now <= m_LastSendTime + 1.0f / m_Sendrate || m_Players.empty())
        return;
    SendStatesNow();
    m_LastSendTime = now;
}

void NetworkManager::SendStatesNow()
{
    // Instance IDs first: a view may go while the others send.
    std::vector<int> views;
    for (ListNode<NetworkView>& node : m_NetworkViews)
        views.push_back(node.GetData()->GetInstanceID());
    const SystemAddress own = m_Peer->GetInternalID();
    for (int instanceID : views)
    {
        NetworkView* view = dynamic_pptr_cast<NetworkView*>(Object::IDToPointer(instanceID));
        if (!view || !MaySend(int(view->GetGroup())))
            continue;
        if (IsServer())
            view->SendToAllButOwner();
        else if (IsClient() && view->GetOwnerAddress() == own)
            view->Send(m_ServerAddress, false);
    }
}

void NetworkManager::RefuseFromSender(const char* what, const TransportPacket& packet) const
{
    NetworkError(Format("Refused %s from %s.", what, packet.systemAddress.ToString().c_str()));
}

void NetworkManager::Dispatch(TransportPacket& packet)
{
    if (packet.data.empty())
        return;
    if (packet.isReport)
    {
        HandleReport(packet);
        return;
    }
    uint8_t id = packet.data[0];
    if (id == kIDTimestamp)
    {
        if (packet.data.size() <= 9)
        {
            NetworkError(Format("Unhandled message %d from %s", int(kIDTimestamp),
                                packet.systemAddress.ToString().c_str()));
            return;
        }
        id = packet.data[9];
    }
    if (IsTransportReportID(id))
    {
        RefuseFromSender(Format("message %d, which only the transport reports,", int(id)).c_str(), packet);
        return;
    }
    // The master server's connection on this peer carries its answers to a registered host, and nothing
    // of the game.
    MasterServerInterface* masterServer = GetMasterServerInterfacePtr();
    if (masterServer && masterServer->IsMasterServer(packet.systemAddress))
    {
        if (id == kIDMasterServerRedirect)
            MsgMasterServerRedirect(packet);
        else if ((id >= kIDDatabaseQueryReply && id <= kIDDatabaseIncorrectPassword) ||
                 (id >= kIDMasterServerRowID && id <= kIDMasterServerText))
            masterServer->ProcessPacket(packet);
        else
            RefuseFromSender(Format("message %d from the master server", int(id)).c_str(), packet);
        return;
    }
    // The facilitator's connection carries our NAT protocol only.
    if (IsFacilitator(packet.systemAddress))
    {
        HandleFacilitatorMessage(packet);
        return;
    }
    // A server's proxy sends only its own messages; a client's stands for the server.
    if (IsProxy(packet.systemAddress) && (IsServer() || id == kMsgRelayedFromClient || id == kMsgProxyInit))
    {
        HandleProxyMessage(packet);
        return;
    }
    switch (id)
    {
    case 1:
        return;
    case kIDRemoteProcedureCall:
    {
        // Calls come only over the game's own connections: from a player to a server, from the server
        // to a client.
        const bool fromGame = IsServer() ? GetPlayerEntry(packet.systemAddress) != nullptr
                                         : IsClient() && packet.systemAddress == m_ServerAddress;
        if (!fromGame)
        {
            RefuseFromSender("a call by name from a peer that is not in the game", packet);
            return;
        }
        const std::string error =
            m_Peer->HandleRPCPacket(packet.data.data(), packet.data.size(), packet.systemAddress);
        if (!error.empty())
            NetworkError(error);
        return;
    }
    case kMsgStateUpdate:
    case kMsgStateUpdateInitial:
        MsgStateUpdate(packet);
        return;
    case kMsgServerInit:
        MsgClientInit(packet);
        return;
    case kMsgRemoveRPCs:
        MsgRemoveRPCs(packet);
        return;
    case kMsgClientInit:
        MsgNewConnection(packet);
        return;
    case kMsgRelayedFromClient:
    case kMsgProxyInit:
        RefuseFromSender(Format("message %d from a peer that is not the proxy", int(id)).c_str(), packet);
        return;
    default:
        NetworkError(Format("Unhandled message %d from %s", int(packet.data[0]),
                            packet.systemAddress.ToString().c_str()));
        return;
    }
}

void NetworkManager::HandleReport(TransportPacket& packet)
{
    const SystemAddress& sender = packet.systemAddress;
    const std::string senderText = sender.ToString();
    const uint8_t reported = packet.data[0];
    const bool linkGone = reported == kIDDisconnectionNotification || reported == kIDConnectionLost;
    // A redirect closed the old master server's link: what it says of that link now changes nothing.
    if (linkGone && IsServer() && !m_OldMasterServerID.IsUnassigned() && sender == m_OldMasterServerID)
        return;
    MasterServerInterface* masterServer = GetMasterServerInterfacePtr();
    if (masterServer && masterServer->IsMasterServer(sender) && sender != m_ServerAddress &&
        sender != m_ConnectingAddress && !GetPlayerEntry(sender))
    {
        if (reported == kIDConnectionAttemptFailed)
        {
            // The registration that waited for this connection is over: the next one tries again.
            masterServer->ResetHostState();
            if (IsServer())
            {
                NetworkError(
                    Format("The connection request to master server at %s failed. Are you sure it can "
                           "be connected to?",
                           senderText.c_str()));
                SendToAllNetworkViews(kMasterServerConnectionAttemptFailed, kIDConnectionAttemptFailed);
            }
            else
            {
                NetworkError(Format(
                    "The connection request to %s failed. Are you sure the server can be connected to?",
                    senderText.c_str()));
                SendToAllNetworkViews(kConnectionAttemptFailed, kIDConnectionAttemptFailed);
            }
        }
        else if (linkGone)
        {
            NetworkInfo("Lost connection to master server, reconnecting and resending host info");
            masterServer->ResetHostState();
            if (masterServer->HasHostRegistration())
                masterServer->SendHostUpdate();
        }
        else
            masterServer->ProcessPacket(packet);
        return;
    }
    if (HandleFacilitatorReport(packet))
        return;
    switch (packet.data[0])
    {
    case kIDConnectionRequestAccepted:
        if (IsProxy(sender) && IsServer())
            SendProxyInit();
        else if (IsProxy(sender) && sender == m_ConnectingAddress)
            ClientSendProxiedInit();
        else if (sender == m_ConnectingAddress)
            ClientSendInit(sender);
        else
        {
            NetworkError(
                Format("Refused a connection accepted by %s, which was not asked.", senderText.c_str()));
            m_Peer->CloseConnection(sender, true);
        }
        return;
    case kIDConnectionAttemptFailed:
        NetworkError(
            Format("The connection request to %s failed. Are you sure the server can be connected to?",
                   senderText.c_str()));
        m_ConnectingAddress = SystemAddress::Unassigned();
        // A server whose proxy never answered serves without it: no player -2.
        if (IsProxy(sender) && IsServer())
        {
            m_ProxyConnection = SystemAddress::Unassigned();
            m_ServerUsesProxy = false;
        }
        SendToAllNetworkViews(kConnectionAttemptFailed, kIDConnectionAttemptFailed);
        return;
    case kIDNewIncomingConnection:
        if (sender == m_ConnTesterAddress)
        {
            // The tester reached this server from outside: the public-address test passed.
            if (m_ConnTester)
            {
                m_ConnStatus = ConnectionTester::kPublicAddressReachable;
                m_ConnTester->ReportTestSucceeded();
            }
        }
        else if (IsServer())
            NetworkInfo(Format("New connection established (%s)", senderText.c_str()));
        else
        {
            m_Peer->CloseConnection(sender, true);
            NetworkError("New incoming connection but not a server.");
        }
        return;
    case kIDNoFreeIncomingConnections:
        NetworkError("The system we attempted to connect to is not accepting new connections.");
        m_ConnectingAddress = SystemAddress::Unassigned();
        SendToAllNetworkViews(kConnectionAttemptFailed, kIDNoFreeIncomingConnections);
        return;
    case kIDDisconnectionNotification:
    case kIDConnectionLost:
        if (sender == m_ConnTesterAddress)
            return;
        if (IsProxy(sender))
        {
            ProxyConnectionLost();
            // A client's proxy stands for its server.
            if (!IsServer())
                ClientConnectionDisconnected(packet.data[0]);
            return;
        }
        if (IsServer())
        {
            NetworkInfo(Format("A client has disconnected from this server. Player ID %d, IP %s",
                               GetIndexFromSystemAddress(sender), senderText.c_str()));
            MsgClientDidDisconnect(sender);
        }
        else if (sender == m_ServerAddress || sender == m_ConnectingAddress)
        {
            LogString("The server has disconnected from the client. Most likely the server has shut down.");
            ClientConnectionDisconnected(packet.data[0]);
        }
        return;
    case kIDConnectionBanned:
        NetworkError("We are banned from the system we attempted to connect to.");
        SendToAllNetworkViews(kConnectionAttemptFailed, kIDConnectionBanned);
        return;
    case kIDInvalidPassword:
        if (IsProxy(sender))
            NetworkError("The proxy server is using a password and has refused our connection because we did "
                         "not set it correctly.");
        else
            NetworkError("The remote system is using a password and has refused our connection because we "
                         "did not set the correct password.");
        m_ConnectingAddress = SystemAddress::Unassigned();
        SendToAllNetworkViews(kConnectionAttemptFailed, kIDInvalidPassword);
        return;
    case kIDModifiedPacket:
        NetworkError("A packet has been tampered with in transit.");
        return;
    case kIDPong:
    {
        LogString(Format("Received pong from %s", senderText.c_str()));
        const bool pinged =
            std::find(m_PingedAddresses.begin(), m_PingedAddresses.end(), sender) != m_PingedAddresses.end();
        if (m_PingingHostIPs && pinged)
        {
            m_PingingHostIPs = false;
            m_PingedAddresses.clear();
            ConnectStarted(sender.ToString(false), sender.port, m_ServerPassword);
        }
        return;
    }
    default:
        return;
    }
}

void NetworkManager::MsgMasterServerRedirect(const TransportPacket& packet)
{
    MasterServerInterface* masterServer = GetMasterServerInterfacePtr();
    BitStream stream(packet.data.data(), packet.data.size());
    stream.ReadUInt8();
    SystemAddress master, facilitator;
    master.binaryAddress = stream.ReadUInt32();
    master.port = stream.ReadUInt16();
    facilitator.binaryAddress = stream.ReadUInt32();
    facilitator.port = stream.ReadUInt16();
    if (!masterServer || stream.Failed() || master.binaryAddress == 0 || master.port == 0)
    {
        RefuseFromSender("a malformed redirect", packet);
        return;
    }
    SwapFacilitatorID(facilitator);
    // The old master server's link goes, and with it what it would say of the link later.
    m_OldMasterServerID = masterServer->GetAddress();
    masterServer->SetAddress(master);
    m_Peer->CloseConnection(m_OldMasterServerID, true);
    masterServer->ResetHostState();
    NetworkInfo(Format("Redirecting master server host updates to %s", master.ToString().c_str()));
    NetworkInfo(Format("Changing facilitator location to %s", facilitator.ToString().c_str()));
    // The host is announced to the new master server.
    if (masterServer->HasHostRegistration())
        masterServer->SendHostUpdate();
}

// ---- handshake ------------------------------------------------------------------------------------

void NetworkManager::ClientSendInit(const SystemAddress& server)
{
    BitStream stream;
    stream.WriteUInt8(kMsgClientInit);
    stream.WriteInt32(kNetworkProtocolVersion);
    m_ServerAddress = server;
    if (!m_Peer->Send(stream, PacketPriority::High, PacketReliability::ReliableOrdered, 0, server, false))
        NetworkError("Failed to send client init to server.");
    NetworkInfo(Format("Connected to %s\n", server.ToString().c_str()));
}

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
    m_InitializedConnections.push_back(sender);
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
    const uint32_t batchCount = uint32_t(m_MinimumAllocatableViewIDs - 1) / uint32_t(batchSize) + 1;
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
    if (PlayerTable* joined = GetPlayerEntry(playerID))
        SendRPCBuffer(*joined);
    SendToAllNetworkViews(kPlayerConnected, playerID);
}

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
    m_NetworkViewIDAllocator.Clear(batchSize, m_MinimumAllocatableViewIDs, serverID, ownID);
    for (uint32_t batch : batches)
        m_NetworkViewIDAllocator.FeedAvailableBatchOnClient(batch);

    PlayerTable server;
    server.playerIndex = serverID;
    server.initIndex = 0;
    server.playerAddress = sender;
    m_Players.push_back(server);
    m_PeerType = kClient;
    m_SendingEnabled = kAllGroups;
    SendToAllNetworkViews(kConnectedToServer);
    NetworkInfo(Format("Set player ID to %d\n", ownID));
}

void NetworkManager::MsgClientDidDisconnect(const SystemAddress& address)
{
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
    const int player = entry->playerIndex;
    SendToAllNetworkViews(kPlayerDisconnected, player);
    // Look the entry up again: a script may have changed the table meanwhile.
    for (size_t i = 0; i < m_Players.size(); ++i)
    {
        if (m_Players[i].playerIndex != player)
            continue;
        FreeInitIndex(m_Players[i].initIndex);
        m_Players.erase(m_Players.begin() + long(i));
        break;
    }
}

void NetworkManager::ClientConnectionDisconnected(int reason)
{
    m_PeerType = kDisconnected;
    m_Players.clear();
    m_ServerAddress = SystemAddress::Unassigned();
    m_ConnectingAddress = SystemAddress::Unassigned();
    SendToAllNetworkViews(kDisconnectedFromServer, reason);
}

int NetworkManager::GetValidInitIndex()
{
    for (size_t i = 0; i < m_UsedInitIndices.size(); ++i)
    {
        if (!m_UsedInitIndices[i])
        {
            m_UsedInitIndices[i] = true;
            for (ListNode<NetworkView>& node : m_AllNetworkViews)
            {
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

// ---- views ----------------------------------------------------------------------------------------

NetworkView* NetworkManager::FindNetworkView(const NetworkViewID& id)
{
    for (ListNode<NetworkView>& node : m_NetworkViews)
        if (node.GetData()->GetViewID() == id)
            return node.GetData();
    for (ListNode<NetworkView>& node : m_NonSyncNetworkViews)
        if (node.GetData()->GetViewID() == id)
            return node.GetData();
    return nullptr;
}

NetworkView* NetworkManager::ViewIDToNetworkView(const NetworkViewID& id)
{
    NetworkView* view = FindNetworkView(id);
    if (!view)
        ErrorString(
            Format("View ID %s not found during lookup. Strange behaviour may occur", id.ToString().c_str()));
    return view;
}

NetworkViewID NetworkManager::NetworkViewToViewID(const NetworkView* view) const
{
    return view ? view->GetViewID() : NetworkViewID();
}

NetworkViewID NetworkManager::AllocateSceneViewID()
{
    uint32_t highest = 0;
    for (ListNode<NetworkView>& node : m_AllNetworkViews)
    {
        const NetworkViewID& id = node.GetData()->GetViewID();
        if (id.m_Type == NetworkViewID::kSceneID && id.m_ID > highest)
            highest = id.m_ID;
    }
    NetworkViewID id;
    id.SetSceneID(highest + 1);
    return id;
}

NetworkViewID NetworkManager::ValidateSceneViewID(const NetworkView& view, const NetworkViewID& id)
{
    bool valid = id.m_Type == NetworkViewID::kSceneID && id.m_ID != 0;
    for (List<ListNode<NetworkView>>* list : {&m_NetworkViews, &m_NonSyncNetworkViews})
        for (ListNode<NetworkView>& node : *list)
            valid = valid && (node.GetData() == &view || node.GetData()->GetViewID() != id);
    if (valid)
        return id;
    LogString(Format("Fixing invalid scene view ID %s", id.ToString().c_str()));
    return AllocateSceneViewID();
}

bool NetworkManager::WasViewIdAllocatedByMe(const NetworkViewID& id) const
{
    return m_PlayerID != -1 && m_NetworkViewIDAllocator.FindOwner(id) == m_PlayerID;
}

bool NetworkManager::WasViewIdAllocatedByPlayer(const NetworkViewID& id, int playerID) const
{
    return m_NetworkViewIDAllocator.FindOwner(id) == playerID;
}

int NetworkManager::GetNetworkViewIDOwner(const NetworkViewID& id) const
{
    return m_NetworkViewIDAllocator.FindOwner(id);
}

void NetworkManager::MsgStateUpdate(const TransportPacket& packet)
{
    const SystemAddress& sender = packet.systemAddress;
    BitStream stream(packet.data.data(), packet.data.size());
    NetworkMessageInfo info;
    uint8_t id = stream.ReadUInt8();
    if (id == kIDTimestamp)
    {
        info.timestamp = TimestampToSeconds(stream.ReadUInt64());
        id = stream.ReadUInt8();
    }
    if (!info.viewID.Read(stream) || stream.Failed())
    {
        RefuseFromSender("a truncated state update", packet);
        return;
    }
    info.sender = GetIndexFromSystemAddress(sender);
    NetworkView* view = ViewIDToNetworkView(info.viewID);
    if (!view)
    {
        NetworkWarning(Format("Received state update for view id' %s' but the NetworkView doesn't exist",
                              info.viewID.ToString().c_str()));
        return;
    }
    if (!MayReceiveFromPlayer(sender, int(view->GetGroup())))
    {
        NetworkInfo(
            Format("Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                   info.viewID.ToString().c_str(), int(view->GetGroup())));
        return;
    }
    if (IsServer() && view->GetOwnerAddress() != sender)
    {
        RefuseFromSender(
            Format("a state update for view %s, which it does not own,", info.viewID.ToString().c_str())
                .c_str(),
            packet);
        return;
    }
    if (!IsServer())
    {
        if (view->GetOwnerAddress() == m_Peer->GetInternalID())
        {
            NetworkError(
                "State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        if (sender != m_ServerAddress)
        {
            NetworkError(
                Format("State update was received from someone else than the server. Packet was ignored. "
                       "Sender was %s",
                       sender.ToString().c_str()));
            return;
        }
    }
    view->Unpack(stream, info, id);
}

void NetworkManager::FreeInitIndex(int index)
{
    if (index >= 0 && size_t(index) < m_UsedInitIndices.size())
        m_UsedInitIndices[size_t(index)] = false;
}

// ---- calls by name -------------------------------------------------------------------------------

void NetworkManager::RegisterRPC(const std::string& name)
{
    // The engine's own calls keep their handlers: a script method cannot take their names.
    if (name.rfind("__RPC", 0) == 0 || !RegisteredRPCNames().insert(name).second)
        return;
    if (NetworkManager* manager = GetNetworkManagerPtr())
        RegisterRPCOnPeer(*manager, name);
}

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
    if (IsClient())
    {
        if (!SendRPCTo(name, stream, PacketPriority::High, m_ServerAddress, timestamp))
            NetworkError(Format("Couldn't send RPC function '%s' to server\n", name.c_str()));
        return;
    }
    if (!IsServer())
        return;
    BroadcastRPC(name, stream, PacketPriority::High, SystemAddress::Unassigned(), timestamp, group);
    NetworkInfo(Format("Sent RPC call '%s' to all connected clients\n", name.c_str()));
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
    if (!MaySendToPlayer(entry.playerAddress, int(group)))
        return;
    if (!SendRPCTo(name, stream, PacketPriority::High, entry.playerAddress, GetTimestamp()))
        NetworkError(Format("Couldn't send RPC function '%s'\n", name.c_str()));
}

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
    if ((mode & 3) == kRPCTargetOthers || (mode & 3) == kRPCTargetAll)
        BroadcastRPC(name, stream, PacketPriority::High, sender, timestamp, group);
    if (mode & kRPCBuffered)
        AddRPC(name, GetIndexFromSystemAddress(sender), viewID, group, stream);
}

void NetworkManager::AddRPC(const std::string& name, int sender, const NetworkViewID& viewID, uint32_t group,
                            const BitStream& stream)
{
    RPCMsg message;
    message.name = name;
    message.sender = sender;
    // This server's own calls count against no remote address.
    const SystemAddress address =
        sender == m_PlayerID ? SystemAddress::Unassigned() : GetSystemAddressFromIndex(sender);
    message.senderAddress = address.IsUnassigned() ? 0 : address.binaryAddress;
    message.viewID = viewID;
    message.group = group;
    message.stream = BitStream(stream.GetData(), stream.GetNumberOfBytesUsed());
    m_RPCBufferBytes += message.stream.GetNumberOfBytesUsed();
    m_RPCBuffer.push_back(std::move(message));
    NetworkInfo(Format("Added RPC '%s' to buffer.", name.c_str()));
}

void NetworkManager::SendRPCBuffer(PlayerTable& player)
{
    const uint64_t timestamp = GetTimestamp();
    for (const RPCMsg& message : m_RPCBuffer)
        if (!SendRPCTo(message.name, message.stream, PacketPriority::High, player.playerAddress, timestamp))
            NetworkError("Couldn't send buffered RPCs to client");
}

void NetworkManager::RemoveRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (IsClient())
    {
        BitStream stream;
        stream.WriteUInt8(kMsgRemoveRPCs);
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
        const bool inGroup = message.group < 32 && (groupMask & (1u << message.group)) != 0;
        if (inGroup && (viewID.IsEmpty() || message.viewID == viewID) &&
            (playerID == -1 || message.sender == playerID))
        {
            NetworkInfo(Format("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.",
                               message.name.c_str(), message.viewID.ToString().c_str(), message.sender,
                               int(message.group)));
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
    if (stream.Failed() || sender == -1)
    {
        RefuseFromSender("a truncated remove-calls request, or one from no player,", packet);
        return;
    }
    // A client removes only its own calls.
    if (playerID == -1)
        playerID = sender;
    if (playerID != sender)
    {
        RefuseFromSender(Format("a request to remove the calls of player %d", playerID).c_str(), packet);
        return;
    }
    RemoveRPCs(playerID, viewID, groupMask);
}

bool NetworkManager::IsBelowBufferCaps(uint32_t address, size_t bytes, std::string* reason) const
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
    if (calls >= m_MaximumBufferedCallsPerAddress || kept + bytes > m_MaximumBufferedBytesPerAddress)
        refusal = Format("its address keeps %d buffered calls of %zu bytes already", calls, kept);
    else if (int(m_RPCBuffer.size()) >= m_MaximumBufferedCalls ||
             m_RPCBufferBytes + bytes > m_MaximumBufferedBytes)
        refusal = Format("the buffer holds %d calls of %zu bytes already", int(m_RPCBuffer.size()),
                         m_RPCBufferBytes);
    if (reason)
        *reason = refusal;
    return refusal.empty();
}

bool NetworkManager::MayRunArrivingRPC(const std::string& name, int mode, const SystemAddress& sender,
                                       size_t bytes)
{
    std::string reason;
    if (!IsServer() || !(mode & kRPCBuffered) || IsBelowBufferCaps(sender.binaryAddress, bytes, &reason))
        return true;
    NetworkError(Format("Refused the buffered call '%s' from %s: %s.", name.c_str(),
                        sender.ToString().c_str(), reason.c_str()));
    return false;
}

// ---- pings ----------------------------------------------------------------------------------------

void NetworkManager::PingWrapper(Ping* ping)
{
    ping->Retain();
    if (m_PingThreadRunning)
        m_PingQueue.push_back(ping);
    else
        StartPing(ping);
}

void NetworkManager::StartPing(Ping* ping)
{
    if (m_PingThread.joinable())
        m_PingThread.join();
    m_PingThreadRunning = true;
    m_PingThread = std::thread(
        [this, ping]
        {
            PingImpl(ping);
            m_PingThreadRunning = false;
        });
}

void NetworkManager::StopPings()
{
    if (m_PingThread.joinable())
        m_PingThread.join();
    m_PingThreadRunning = false;
    for (Ping* ping : m_PingQueue)
        ping->Release();
    m_PingQueue.clear();
}

// ---- players and groups ---------------------------------------------------------------------------

NetworkManager::PlayerTable* NetworkManager::GetPlayerEntry(int player)
{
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

int NetworkManager::GetConnections(int* out) const
{
    for (size_t i = 0; i < m_Players.size(); ++i)
        out[i] = m_Players[i].playerIndex;
    return int(m_Players.size());
}

std::string NetworkManager::GetIPAddress(int player) const
{
    if (player == kProxyPlayer && IsServer() && m_ServerUsesProxy)
        return m_ProxyConnection.ToString(false);
    const SystemAddress address = GetSystemAddressFromIndex(player);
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
    return address.IsUnassigned() ? -1 : m_Peer->GetLastPing(address);
}

void NetworkManager::SetSendingGroupEnabled(int group, bool enabled)
{
    if (group < 0 || group >= 32)
        return;
    if (enabled)
        m_SendingEnabled |= 1u << group;
    else
        m_SendingEnabled &= ~(1u << group);
}

bool NetworkManager::MaySend(int group) const
{
    return group >= 0 && group < 32 && (m_SendingEnabled & (1u << group)) != 0;
}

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
    return entry && group >= 0 && group < 32 && (entry->mayReceiveGroups & (1u << group)) != 0;
}

// ---- messages and logging -------------------------------------------------------------------------

void NetworkManager::SendToAllNetworkViews(const MessageIdentifier& message)
{
    if (m_MessageObserver)
        m_MessageObserver(message, 0);
    MessageData data;
    SendMessageToEveryone(message, data);
}

void NetworkManager::SendToAllNetworkViews(const MessageIdentifier& message, int argument)
{
    if (m_MessageObserver)
        m_MessageObserver(message, argument);
    MessageData data;
    data.SetData(argument, kMessagePlainValue);
    SendMessageToEveryone(message, data);
}

void NetworkManager::NetworkError(const std::string& text) const
{
    ErrorString(text);
}

void NetworkManager::NetworkWarning(const std::string& text) const
{
    ErrorString(text);
}

void NetworkManager::NetworkInfo(const std::string& text) const
{
    if (m_DebugLevel >= 1)
        LogString(text);
}

void NetworkManager::NetworkLog(const std::string& text) const
{
    if (m_DebugLevel >= 2)
        LogString(text);
}
