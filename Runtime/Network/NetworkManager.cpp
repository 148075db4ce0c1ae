// Runtime/Network/NetworkManager.cpp
// The network manager (NetworkManager.h), in sections: life cycle | set-up (hosting, connecting,
// disconnecting) | dispatch of what the transport received | calls by name (the registered names) |
// pings | messages and logging. Its other parts have sources of their own: NetworkPlayers.cpp (the
// handshake, players and groups), NetworkViewLookup.cpp (views and their state updates),
// NetworkRPCRouting.cpp (routing and buffering calls by name), NetworkInstantiate.cpp, NetworkProxy.cpp
// and NatPunchthrough.cpp.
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

// Runs a peer's network session, from hosting or connecting to shutdown. Both ways in start with
// Disconnect, so each session begins from the same cleared state, and then start the transport.
// From there NetworkUpdate drives everything: it takes packets from the transport one by one,
// Dispatch sorts them by who sent them and then by message ID, and the state updates go out last.
// Connecting is asynchronous: Connect only starts an attempt, and HandleReport carries it on when
// the transport reports the outcome. Scripts learn of results through SendToAllNetworkViews.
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
// The names of every script RPC method announced so far; each new manager's transport learns them.
std::set<std::string>& RegisteredRPCNames()
{
    // Built on first use, so a name can be announced before any manager exists. The set outlives
    // each manager.
    static std::set<std::string> s_Names;
    return s_Names;
}

// The call runs on the manager whose transport received it.
void RegisterRPCOnPeer(NetworkManager& manager, const std::string& name)
{
    // The name is captured by value because the handler outlives the argument. The manager is
    // captured by reference, which holds because the handler sits in that manager's own peer.
    manager.GetPeer().RegisterRPC(name, [&manager, name](const RPCParameters& parameters)
                                  { NetworkViewRPCCallScript(manager, name, parameters); });
}
} // namespace

// ---- life cycle -----------------------------------------------------------------------------------

NetworkManager::NetworkManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode), m_Peer(std::make_unique<TransportPeer>())
{
    // Brings the session fields to their disconnected values before any handler is registered.
    // Names announced before now are registered below; later ones come through RegisterRPC.
    Disconnect(0, true);
    RegisterInternalRPCs();
    for (const std::string& name : RegisteredRPCNames())
        RegisterRPCOnPeer(*this, name);
}

NetworkManager::~NetworkManager()
{
    // The ping thread uses this object, and a std::thread still joinable when it is destroyed ends
    // the program, so the thread is joined first.
    StopPings();
    m_Peer->Shutdown(0);
}

void NetworkManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The reverse of the serialized table, from prefab to GUID, which Instantiate needs. It is
    // cleared so that nothing of an earlier load remains; if two GUIDs name one prefab, the last
    // one visited is kept.
    m_PrefabToAsset.clear();
    for (const auto& entry : m_AssetToPrefab)
        m_PrefabToAsset[entry.second] = entry.first;
}

// Resets more than a session. Disconnect leaves the NAT, proxy and connection-test settings alone,
// so they are put back to their starting values here.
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

// Returns the known result without testing again unless forced. A test that is still undecided is
// carried on by NetworkUpdate, so callers ask repeatedly until the status changes.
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
    // The old result was found with another tester, so it is dropped and the next TestConnection
    // runs a new test.
    m_ConnStatus = ConnectionTester::kNotDecided;
}

// ---- set-up ---------------------------------------------------------------------------------------

bool NetworkManager::StartPeer(unsigned connections, int listenPort)
{
    // Checked before the cast to 16 bits, where 65536 would silently turn into port 0.
    if (listenPort < 0 || listenPort > 65535)
        return false;
    // Set before the start, so the first peer to knock already meets the password.
    m_Peer->SetIncomingPassword(m_IncomingPassword);
    return m_Peer->Startup(connections, uint16_t(listenPort)) == StartupResult::Started;
}

int NetworkManager::InitializeServer(int connections, int listenPort, bool useNat)
{
    // Unlike Connect, this keeps the incoming password and the security layer, because a host sets
    // both before it starts the server.
    Disconnect(200, false);
    m_MaxConnections = connections;
    m_UseNat = useNat;
    // Two connections more than there are players, for links this peer opens itself, such as those
    // to the facilitator and the proxy. For 32 players the transport holds 34, while the incoming
    // limit below stays at 32. A negative count is caught before it is converted to unsigned.
    if (connections < 0 || !StartPeer(unsigned(connections) + 2, listenPort))
    {
        NetworkError("Failed to initialize network interface. Is the listen port already in use?");
        return kPeerStartFailed;
    }
    // Has to follow StartPeer, since the connection runs over the same transport.
    if (useNat && !m_Peer->IsConnected(m_FacilitatorID))
        ConnectToFacilitator();
    m_Peer->SetMaximumIncomingConnections(unsigned(connections));
    m_SendingEnabled = kAllGroups;
    m_PlayerID = 0;
    m_HighestPlayerID = 0;
    // The supply starts afresh with each server and gets one batch for player 0 at once, so the
    // server can create objects right away.
    m_NetworkViewIDAllocator.Clear(50, m_MinimumAllocatableViewIDs, 0, -1);
    m_NetworkViewIDAllocator.FeedAvailableBatchOnServer(m_NetworkViewIDAllocator.AllocateBatch(0));
    // Set before scripts are told below, so a script that creates objects in that message finds a
    // running server.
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
    // Resets the incoming password and the security layer as well: neither carries over from an
    // earlier server.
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

// Starts the attempt and returns. kConnectionOK means that the request went out, not that the
// server accepted; that comes later as a report.
int NetworkManager::ConnectStarted(const std::string& ip, int remotePort, const std::string& password)
{
    m_UseNat = false;
    SystemAddress target;
    // The tests run from left to right, so the transport is asked only with a port from 1 to 65535
    // and an address that could be read.
    if (remotePort <= 0 || remotePort > 65535 || !target.FromString(ip, uint16_t(remotePort)) ||
        m_Peer->Connect(ip, uint16_t(remotePort), password) != ConnectResult::Started)
    {
        NetworkError(
            "Failed to connect. This is caused by an incorrect parameters, internal error or too many "
            "existing connections.");
        return kConnectRefused;
    }
    // HandleReport compares each acceptance with this address and closes a connection that was not
    // asked for.
    m_ConnectingAddress = target;
    NetworkInfo("Running as client. No player ID set yet.");
    return kConnectionOK;
}

// Tries several addresses of one host: each is pinged, and the first to answer is connected to. A
// list of one skips the pings and connects directly.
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
    // Kept until a pong arrives, when HandleReport passes it to ConnectStarted. It has to come
    // after Disconnect, which clears it.
    if (!password.empty())
        m_ServerPassword = password;
    for (const std::string& ip : ipList)
    {
        if (ip.empty())
            continue;
        // The peer is started at the first address that is not empty and then serves the rest of
        // the list.
        if (!m_Peer->IsActive() && !StartPeer(2, listenPort))
        {
            NetworkError("Failed to initialize network connection before connecting.");
            return kPeerStartFailed;
        }
        SystemAddress address;
        // Only addresses that were really pinged are remembered, since a pong from any other is
        // ignored.
        if (remotePort > 0 && remotePort <= 65535 && address.FromString(ip, uint16_t(remotePort)) &&
            m_Peer->Ping(ip, uint16_t(remotePort)))
            m_PingedAddresses.push_back(address);
    }
    // Set even if no address could be pinged. The attempt then ends through the time limit in
    // NetworkUpdate, so scripts hear of the failure in the same way.
    m_PingingHostIPs = true;
    m_PingStartTime = int64_t(std::time(nullptr));
    return kConnectionOK;
}

// Returns the session to its resting state and may be called when nothing is running, as the
// constructor does. The settings for NAT, the proxy and the connection test are kept.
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
    // A negative wait counts as 0, because the cast to unsigned would make it enormous.
    m_Peer->Shutdown(blockMilliseconds < 0 ? 0 : uint32_t(blockMilliseconds));
    if (resetSecurityAndPassword)
    {
        // Goes through the setter so that the stored password and the transport's copy are cleared
        // together.
        SetIncomingPassword(std::string());
        m_Peer->DisableSecurity();
    }
    // The table is emptied as a whole; MsgClientDidDisconnect is not run for each player.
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
    // What gave way before is told before the buffer goes.
    ReportCallsThatGaveWay(true);
    m_RPCBuffer.clear();
    m_RPCBufferBytes = 0;
    // The batch allowances belong to one session, so addresses start again from 0 with the next
    // server.
    m_RequestedBatchesByAddress.clear();
    m_OldMasterServerID = SystemAddress::Unassigned();
    for (ListNode<NetworkView>& node : m_AllNetworkViews)
        node.GetData()->ClearInitStateAndOwner();
    // Sent last, when all fields are reset. A peer that was still connecting or already
    // disconnected sends nothing.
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
    // -1 admits nobody beyond those connected now: with 5 connections open the limit becomes 5.
    // Other negative values change nothing.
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

// Never less than 1. The value is kept here because InitializeServer clears the supply and passes
// it in again, and it is given to the supply at once for a session already running.
void NetworkManager::SetMinimumAllocatableViewIDs(int minimum)
{
    m_MinimumAllocatableViewIDs = minimum < 1 ? 1 : minimum;
    m_NetworkViewIDAllocator.SetMinimumViewIDs(m_MinimumAllocatableViewIDs);
}

void NetworkManager::SetIncomingPassword(const std::string& password)
{
    // Stored because StartPeer sets it on the transport at every start; the next line applies it
    // to a transport that is already running.
    m_IncomingPassword = password;
    m_Peer->SetIncomingPassword(password);
}

// ---- dispatch -------------------------------------------------------------------------------------

void NetworkManager::NetworkUpdate()
{
    // Measured in whole seconds: an attempt started at second 100 is given up at 106, the first
    // time the difference exceeds 5.
    if (m_PingingHostIPs && int64_t(std::time(nullptr)) - m_PingStartTime > 5)
    {
        // Cleared before scripts are told, because a script may start a new attempt from the
        // message and that one must not be wiped.
        m_PingingHostIPs = false;
        m_PingedAddresses.clear();
        NetworkError("Unable to connect internally to NAT target(s), no response.");
        SendToAllNetworkViews(kConnectionAttemptFailed, kNoAddressAnswered);
    }
    // One ping runs at a time, and at most one waiting ping is started per update.
    if (!m_PingThreadRunning && !m_PingQueue.empty())
    {
        Ping* next = m_PingQueue.front();
        m_PingQueue.pop_front();
        StartPing(next);
    }
    if (m_ConnTester)
        m_ConnStatus = m_ConnTester->Update();
    TransportPacket packet;
    // The flag is tested before each packet. A handler that stops the queue leaves the remaining
    // packets in the transport, where they wait until the queue runs again.
    while (m_MessageQueueRunning && m_Peer->Receive(packet))
        Dispatch(packet);
    ReportCallsThatGaveWay(false);
    // Asked after the dispatch, since a message just handled may have shut the peer down.
    if (m_Peer->IsActive())
        SendStates();
}

void NetworkManager::SendStates()
{
    TimeManager* time = GetTimeManager();
    const float now = time ? float(time->GetRealtime()) : float(GetTime());
    // A rate of 0 or less turns the updates off, and testing it first keeps the division from
    // running with 0. At 15 per second the gap is 1/15, about 0.067 s: after a send at 10.0
    // nothing goes out until the clock is past 10.067.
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
        // Null when the view went while an earlier one was sending.
        NetworkView* view = dynamic_pptr_cast<NetworkView*>(Object::IDToPointer(instanceID));
        if (!view || !MaySend(int(view->GetGroup())))
            continue;
        // A server passes on each view to everyone but its owner, who has the newest state. A
        // client sends just the views it owns, and only to the server.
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

// Routes one packet. The sender decides first: the transport itself, the master server, the
// facilitator and the proxy each have their own branch, and the switch on the message ID sees what
// is left. The order matters, because each branch keeps its sender from using messages that are
// not its own.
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
    // A timestamped message has one ID byte and eight bytes of time, and its real ID follows at
    // index 9. So at least 10 bytes are needed; 9 or fewer are refused.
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
    // Genuine reports are marked by the transport and were handled above. The same ID in an
    // ordinary packet was written by the other side, which could otherwise fake a lost connection.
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
    // Dropped quietly instead of being logged as unhandled.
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
        // The transport finds the handler registered under the name in the packet and runs it. An
        // empty string means success.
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
    // The proxy's own messages were taken out above, so whoever sends one of these here is
    // somebody else.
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

// Handles what the transport says about a connection. Like Dispatch it goes by sender first: the
// master server, then the facilitator, then the tester, the proxy and the game's own links. Where
// an attempt fails, scripts get the reason as the argument of the message.
void NetworkManager::HandleReport(TransportPacket& packet)
{
    const SystemAddress& sender = packet.systemAddress;
    const std::string senderText = sender.ToString();
    const uint8_t reported = packet.data[0];
    const bool linkGone = reported == kIDDisconnectionNotification || reported == kIDConnectionLost;
    // A redirect closed the old master server's link: what it says of that link now changes nothing.
    MasterServerInterface* masterServer = GetMasterServerInterfacePtr();
    if (linkGone && IsServer() && !m_OldMasterServerID.IsUnassigned() && sender == m_OldMasterServerID &&
        !(masterServer && masterServer->IsMasterServer(sender)))
        return;
    // One address can be master server and game peer at once. If it is also our server, the server
    // being connected to or a player, the report is treated as the game's.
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
            // The state is reset before the host information is sent again, so the update starts a
            // new registration instead of relying on the lost link.
            masterServer->ResetHostState();
            if (masterServer->HasHostRegistration())
                masterServer->SendHostUpdate();
        }
        else
            masterServer->ProcessPacket(packet);
        return;
    }
    // True means that the report concerned the facilitator and is dealt with.
    if (HandleFacilitatorReport(packet))
        return;
    switch (packet.data[0])
    {
    case kIDConnectionRequestAccepted:
        // Four cases: a server's link to its proxy, a client's link to the proxy it asked for, a
        // client's link to the server it asked for, and anything else, which is closed. The first
        // three go on with their own opening message.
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
        // The attempt is over before scripts hear of it, so a script can connect again from the
        // message.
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
            // A client takes no incoming connections, so the link is closed at once.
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
        // The tester's link closes as part of a test and has nothing to do with the game.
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
        // The first pong from a pinged address wins. Clearing the flag and the list makes later
        // pongs from the other addresses count for nothing, so only one connection is started.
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

// Moves the host to another master server and facilitator. The payload after the ID byte is two
// addresses of 6 bytes each, master server first, so the message takes 13 bytes.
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
    // One test after all the reads covers a message cut at any point. Nothing has been changed by
    // then, so a refused redirect leaves both services as they were.
    if (!masterServer || stream.Failed() || master.binaryAddress == 0 || master.port == 0)
    {
        RefuseFromSender("a malformed redirect", packet);
        return;
    }
    SwapFacilitatorID(facilitator);
    // The old master server's link goes, and with it what it would say of the link later. A redirect
    // to the master server in use keeps its link, and its later losses are heard as before.
    if (masterServer->GetAddress() != master)
    {
        // The old address is noted before SetAddress replaces it. Closing the link uses it, and
        // HandleReport uses it to ignore what that link still reports.
        m_OldMasterServerID = masterServer->GetAddress();
        masterServer->SetAddress(master);
        m_Peer->CloseConnection(m_OldMasterServerID, true);
    }
    // Without the reset, the update below would build on a registration held by the old master
    // server.
    masterServer->ResetHostState();
    NetworkInfo(Format("Redirecting master server host updates to %s", master.ToString().c_str()));
    NetworkInfo(Format("Changing facilitator location to %s", facilitator.ToString().c_str()));
    // The host is announced to the new master server.
    if (masterServer->HasHostRegistration())
        masterServer->SendHostUpdate();
}

// ---- calls by name -------------------------------------------------------------------------------

void NetworkManager::RegisterRPC(const std::string& name)
{
    // The engine's own calls keep their handlers: a script method cannot take their names.
    if (name.rfind("__RPC", 0) == 0 || !RegisteredRPCNames().insert(name).second)
        return;
    // Reached once per name, since a name already in the set returns above. With no manager yet,
    // the name waits in the set for the constructor.
    if (NetworkManager* manager = GetNetworkManagerPtr())
        RegisterRPCOnPeer(*manager, name);
}

// ---- pings ----------------------------------------------------------------------------------------

void NetworkManager::PingWrapper(Ping* ping)
{
    // Keeps the ping alive while it waits or runs on the other thread. For those that never start,
    // StopPings gives this reference back.
    ping->Retain();
    if (m_PingThreadRunning)
        m_PingQueue.push_back(ping);
    else
        StartPing(ping);
}

void NetworkManager::StartPing(Ping* ping)
{
    // The previous thread has finished its ping but still counts as joinable, and assigning over a
    // joinable std::thread ends the program. The wait is short, because clearing the flag is the
    // last thing that thread does.
    if (m_PingThread.joinable())
        m_PingThread.join();
    // Set before the thread starts. Set afterwards, it could overwrite the false of a ping that
    // finished quickly, and the queue would never move again.
    m_PingThreadRunning = true;
    m_PingThread = std::thread(
        [this, ping]
        {
            PingImpl(ping);
            m_PingThreadRunning = false;
        });
}

// Waits for the running ping to finish, then drops those still queued without starting them. It
// can therefore block as long as one ping takes.
void NetworkManager::StopPings()
{
    if (m_PingThread.joinable())
        m_PingThread.join();
    m_PingThreadRunning = false;
    for (Ping* ping : m_PingQueue)
        ping->Release();
    m_PingQueue.clear();
}

// ---- messages and logging -------------------------------------------------------------------------

void NetworkManager::SendToAllNetworkViews(const MessageIdentifier& message)
{
    // The observer hears each message before the scripts do, with 0 when the message has no
    // argument.
    if (m_MessageObserver)
        m_MessageObserver(message, 0);
    MessageData data;
    // In spite of the method's name, the message is not limited to objects with a network view.
    SendMessageToEveryone(message, data);
}

void NetworkManager::SendToAllNetworkViews(const MessageIdentifier& message, int argument)
{
    if (m_MessageObserver)
        m_MessageObserver(message, argument);
    MessageData data;
    // The number travels as a plain value: a player ID, or the reason for a failure or a
    // disconnection.
    data.SetData(argument, kMessagePlainValue);
    SendMessageToEveryone(message, data);
}

void NetworkManager::NetworkError(const std::string& text) const
{
    // Errors are written at every debug level, unlike the two kinds of message below that depend
    // on it.
    ErrorString(text);
}

void NetworkManager::NetworkWarning(const std::string& text) const
{
    ErrorString(text);
}

void NetworkManager::NetworkInfo(const std::string& text) const
{
    // Shown from level 1 upwards, for the main steps of a session.
    if (m_DebugLevel >= 1)
        LogString(text);
}

void NetworkManager::NetworkLog(const std::string& text) const
{
    // Shown from level 2 upwards, for details such as each view-ID batch sent, so level 1 leaves
    // these out.
    if (m_DebugLevel >= 2)
        LogString(text);
}
