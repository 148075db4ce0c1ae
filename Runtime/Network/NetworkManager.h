// Runtime/Network/NetworkManager.h
// `NetworkManager` (class 149, manager-context slot 15): the multiplayer game of this peer. It owns one
// transport peer, the peer's role (disconnected, server, client), the table of connected players and
// the view-ID supply, runs the connection handshake on top of the transport's, and tells scripts what
// happened through engine messages sent to every active game object.
//
// Handshake on top of the transport: a client whose connection the transport accepted sends 131; the
// server registers the player and answers 129 with the player ID and the view-ID batches. The client
// counts as connected (peer type 2) only then.
//
// What a remote peer may send is checked before anything is handled; each refusal logs an error that
// names the sender and changes nothing:
// - data starting (after any time stamp) with an ID the transport itself reports is dropped;
// - calls by name (11) only from a connected player on a server, or from the server on a client;
// - 130 only on a server, and only for the sender's own buffered calls (player -1 narrowed to it);
// - a call that asks to be buffered is refused whole (not run, relayed or buffered) once the calls kept
//   from its sender's address (over all the connections it made, left ones included: kept calls outlive
//   their sender) or the whole buffer reach their maximum count or bytes (settings), with one line;
// - a client's "__RPCNetworkInstantiate" only with unused view IDs allocated to it, its
//   "__RPCNetworkDestroy" only for its own views, "__RPCRequestViewIDBatch" only on a server and up
//   to a cap of batches per player and per address (over its connections), "__RPCReceiveViewIDBatch"
//   only from the server, with a valid batch;
// - 131 only on a server, once per connection; 129 only on a connecting client, from where it
//   connected, with a batch size above 0, batches inside the allocated range and as many batch
//   numbers as the packet holds (a refused first reply closes the connection and reports 15).
// - 135 and 136 only on a server that uses the relay proxy, from the proxy it connected to (the proxy's
//   address is a setting, never taken from a packet); nothing else from that proxy, and inside 135 only
//   131, 127, 128, 11 and 19, read within the packet; 11, 127, 128 and 19 only for a relayed player.
//
// The relay proxy (NetworkProxy.cpp): a server with `useProxy` connects to the proxy and counts as
// initialized (`OnServerInitialized` -2, or -1 without a relay port) when the proxy answers 136; its
// relayed players' traffic arrives wrapped in 135 and everything sent to them goes out as 134 with their
// address. A client with `useProxy` connects to the proxy, names the server in 132 and wraps everything
// it sends in 133; the proxy then stands for the server.
//
// Main thread only; the transport runs its own socket thread.
#pragma once
#include "Platform/Network/BitStream.h"
#include "Platform/Network/TransportPeer.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/QueltGUID.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class ConnectionTester;
class MessageIdentifier;
class Ping;
class NetworkView;
namespace Quelt
{
class GameObject;
}

// A port as a script assigns it: any int, whose low 16 bits are the port (70000 gives 4464, 65537 gives 1,
// -1 gives 65535). Every port setting of the scripts (master server, facilitator, proxy, tester) takes it so.
inline uint16_t PortFromScriptValue(int value)
{
    return uint16_t(uint32_t(value) & 0xFFFFu);
}

class NetworkManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(NetworkManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(NetworkManager)

public:
    enum PeerType
    {
        kDisconnected = 0,
        kServer = 1,
        kClient = 2,
    };
    // Return codes of the set-up operations.
    enum
    {
        kConnectionOK = 0,
        kPeerStartFailed = -2,
        kConnectRefused = -3,
        kEmptyAddressList = -4,
        kNoAddressAnswered = -5,
    };
    // Message IDs of the engine's own messages.
    enum : uint8_t
    {
        kMsgStateUpdate = 127,
        kMsgStateUpdateInitial = 128,
        kMsgServerInit = 129,
        kMsgRemoveRPCs = 130,
        kMsgClientInit = 131,
        kMsgProxiedClientInit = 132, // client to proxy
        kMsgRelayToServer = 133,     // client to proxy: [133][message]
        kMsgRelayToClient = 134,     // server to proxy: [134][client address][message]
        kMsgRelayedFromClient = 135, // proxy to server: [135][client address][message]
        kMsgProxyInit = 136,         // server to proxy [136][i32 1]; back [136][i32 version][u16 port]
    };
    static constexpr uint16_t kDefaultProxyPort = 10746;
    // The player index of this server as seen through the proxy.
    static constexpr int kProxyPlayer = -2;
    static const int kNetworkProtocolVersion = 1;
    // The 3-bit mode of a call by name: a target in the low two bits, plus the buffered bit.
    enum
    {
        kRPCTargetServer = 0,
        kRPCTargetOthers = 1,
        kRPCTargetAll = 2,
        kRPCTargetPlayer = 3,
        kRPCBuffered = 4,
    };
    // What one remote address may keep in the buffer over all its connections, and the whole buffer.
    static const int kDefaultMaximumBufferedCallsPerAddress = 1000;
    static const size_t kDefaultMaximumBufferedBytesPerAddress = 4u << 20;
    static const int kDefaultMaximumBufferedCalls = 10000;
    static const size_t kDefaultMaximumBufferedBytes = 32u << 20;
    // View-ID batches a client may ask for beyond its init reply's: per player, and per address over
    // all its connections.
    static const int kDefaultMaximumBatchesPerPlayer = 64;
    static const int kDefaultMaximumBatchesPerAddress = 256;

    // One call kept on the server for players that join later.
    struct RPCMsg
    {
        std::string name;
        int sender = 0;
        // The IPv4 address the call came from (the caps count by it).
        uint32_t senderAddress = 0;
        NetworkViewID viewID;
        uint32_t group = 0;
        BitStream stream;
    };

    struct PlayerTable
    {
        int playerIndex = -1;
        int initIndex = 0;
        SystemAddress playerAddress;
        uint32_t mayReceiveGroups = 0xFFFFFFFFu;
        uint32_t maySendGroups = 0xFFFFFFFFu;
        bool isDisconnected = false;
        bool relayed = false;
        std::string guid;
    };

    NetworkManager(BaseAllocator* allocator, ObjectCreationMode mode);
    ~NetworkManager() override;
    static void InitializeClass() {}
    static void CleanupClass() {}

    // Rebuilds the prefab-to-asset map from the serialized table.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }
    void NetworkUpdate() override;
    void NetworkOnApplicationQuit() override;

    // ---- set-up (return codes above) ----
    int InitializeServer(int connections, int listenPort, bool useNat);
    int Connect(const std::string& ip, int remotePort, int listenPort, const std::string& password);
    // Pings every non-empty address and connects to the first that answers.
    int Connect(const std::vector<std::string>& ipList, int remotePort, int listenPort,
                const std::string& password);
    void Disconnect(int blockMilliseconds, bool resetSecurityAndPassword);
    void CloseConnection(int player, bool sendNotification);

    // ---- state ----
    TransportPeer& GetPeer() { return *m_Peer; }
    int GetPeerType() const { return m_PeerType; }
    bool IsServer() const { return m_PeerType == kServer; }
    bool IsClient() const { return m_PeerType == kClient; }
    int GetPlayerID() const { return m_PlayerID; }
    int GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    bool GetMessageQueueRunning() const { return m_MessageQueueRunning; }
    void SetMessageQueueRunning(bool running) { m_MessageQueueRunning = running; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    void SetLevelPrefix(int prefix) { m_LevelPrefix = prefix; }
    int GetLevelPrefix() const { return m_LevelPrefix; }
    int GetMaxConnections() const { return m_MaxConnections; }
    void SetMaxConnections(int connections);
    bool GetUseNat() const { return m_UseNat; }
    // ---- security (TransportPeer.h): before hosting or connecting; Disconnect (…, true) ends it ----
    void InitializeSecurity();
    bool IsSecure() const { return m_Peer->IsSecure(); }
    // ---- NAT punch-through (NatPunchthrough.h) ----
    // Connects to a server known by its GUID through the facilitator (return codes above).
    int Connect(const TransportGUID& guid, int listenPort, const std::string& password);
    void SetUseNat(bool useNat) { m_UseNat = useNat; }
    // With `resolve`, address 0 (the built-in endpoint, never resolved by name here) reports that it
    // cannot be resolved; the stored address either way.
    SystemAddress GetFacilitatorAddress(bool resolve = false) const;
    void SetFacilitatorAddress(const SystemAddress& address) { m_FacilitatorID = address; }
    // Moves to another facilitator (a master-server redirect): the link to the old one is closed and
    // the new one connected only when the old one was; the old one's disconnection is then ignored.
    void SwapFacilitatorID(const SystemAddress& address);
    // ---- relay proxy (NetworkProxy.cpp): settings taken by the next InitializeServer or Connect ----
    bool GetUseProxy() const { return m_UseProxy; }
    void SetUseProxy(bool useProxy) { m_UseProxy = useProxy; }
    SystemAddress GetProxyAddress() const { return m_ProxyAddress; }
    void SetProxyAddress(const SystemAddress& address) { m_ProxyAddress = address; }
    std::string GetProxyPassword() const { return m_ProxyPassword; }
    void SetProxyPassword(const std::string& password) { m_ProxyPassword = password; }
    // The port the proxy relays to this server; 0 before its answer, or when it had none.
    uint16_t GetRelayPort() const { return m_RelayPort; }
    // Sends a message to a player's address: through the proxy as 134 for a relayed player of this
    // server, as 133 from a client connected through it, else directly. False when refused.
    bool SendToPlayer(const BitStream& message, PacketReliability reliability, const SystemAddress& target);
    // ---- connection test (ConnectionTester.h): the result, -1 while undetermined ----
    int TestConnection(bool forceNAT, bool forceTest);
    void SetConnTesterAddress(const SystemAddress& address);
    SystemAddress GetConnTesterAddress() const { return m_ConnTesterAddress; }
    ConnectionTester* GetConnectionTester() { return m_ConnTester.get(); }
    int GetMinimumAllocatableViewIDs() const { return m_MinimumAllocatableViewIDs; }
    // Below 1 counts as 1; the allocator follows.
    void SetMinimumAllocatableViewIDs(int minimum);
    const NetworkViewIDAllocator& GetViewIDAllocator() const { return m_NetworkViewIDAllocator; }
    double GetTime() const { return double(TransportPeer::GetTime()) / 1000.0; }
    uint64_t GetTimestamp() const { return TransportPeer::GetTime(); }

    void SetIncomingPassword(const std::string& password);
    std::string GetIncomingPassword() const { return m_IncomingPassword; }
    bool IsPasswordProtected() const { return !m_IncomingPassword.empty(); }

    // ---- players (NetworkPlayers.cpp, with the handshake) ----
    PlayerTable* GetPlayerEntry(int player);
    PlayerTable* GetPlayerEntry(const SystemAddress& address);
    int GetIndexFromSystemAddress(const SystemAddress& address) const;
    SystemAddress GetSystemAddressFromIndex(int player) const;
    std::vector<PlayerTable> GetPlayerAddresses() const { return m_Players; }
    // The table itself, for a walk that changes nothing and calls no script (a view's send pass).
    const std::vector<PlayerTable>& GetPlayers() const { return m_Players; }
    int GetConnections(int* out) const;
    int GetConnectionCount() const { return int(m_Players.size()); }
    std::string GetIPAddress(int player) const;
    int GetPort(int player) const;
    std::string GetGUID(int player) const;
    SystemAddress GetPlayerAddress() const { return m_Peer->GetInternalID(); }
    int GetPort() const;
    std::string GetExternalIP() const;
    int GetExternalPort() const;
    std::string GetGUID() const;
    int GetLastPing(int player) const;
    int GetAveragePing(int player) const { return GetLastPing(player); }

    // ---- groups (NetworkPlayers.cpp) ----
    void SetSendingGroupEnabled(int group, bool enabled);
    bool MaySend(int group) const;
    void SetSendingGroupEnabled(int player, int group, bool enabled);
    void SetReceivingGroupEnabled(int player, int group, bool enabled);
    bool MaySendToPlayer(const SystemAddress& address, int group);
    bool MayReceiveFromPlayer(const SystemAddress& address, int group);

    // ---- views (NetworkViewLookup.cpp) ----
    // The view's node joins the named list (the view removes itself).
    void AddNetworkView(ListNode<NetworkView>& node) { m_NetworkViews.push_back(node); }
    void AddNonSyncNetworkView(ListNode<NetworkView>& node) { m_NonSyncNetworkViews.push_back(node); }
    void AddAllNetworkView(ListNode<NetworkView>& node) { m_AllNetworkViews.push_back(node); }
    // The first view with that ID of the synced views, then of the others (only views active and
    // enabled are there); null with the error "View ID %s not found during lookup..." when none.
    NetworkView* ViewIDToNetworkView(const NetworkViewID& id);
    // The same walk without a word, where finding none is an answer (a peer's new IDs, a view looked up
    // again after a script ran).
    NetworkView* FindNetworkView(const NetworkViewID& id);
    NetworkViewID NetworkViewToViewID(const NetworkView* view) const;
    // Scene view IDs: one above the highest of every view's, and an ID checked for a view as it sets up
    // (a scene ID other than 0 that no other view has is kept; any other is logged and replaced).
    NetworkViewID AllocateSceneViewID();
    NetworkViewID ValidateSceneViewID(const NetworkView& view, const NetworkViewID& id);
    bool WasViewIdAllocatedByMe(const NetworkViewID& id) const;
    bool WasViewIdAllocatedByPlayer(const NetworkViewID& id, int playerID) const;
    int GetNetworkViewIDOwner(const NetworkViewID& id) const;
    size_t GetInitIndexCount() const { return m_UsedInitIndices.size(); }

    // ---- calls by name: routing and the buffer (NetworkRPCRouting.cpp) ----
    // Every manager's transport runs calls of the names registered (now or later) with the view's handler.
    static void RegisterRPC(const std::string& name);
    void PerformRPC(const std::string& name, int mode, const BitStream& stream, const NetworkViewID& viewID,
                    uint32_t group);
    int BroadcastRPC(const std::string& name, const BitStream& stream, PacketPriority priority,
                     const SystemAddress& excluded, uint64_t timestamp, uint32_t group);
    void PerformRPCSpecificTarget(const std::string& name, PlayerTable& entry, const BitStream& stream,
                                  uint32_t group);
    void PerformRPCRelaySpecific(const std::string& name, const BitStream& stream, int player);
    void PeformRPCRelayAll(const std::string& name, int mode, const NetworkViewID& viewID, uint32_t group,
                           uint64_t timestamp, const SystemAddress& sender, const BitStream& stream);
    void AddRPC(const std::string& name, int sender, const NetworkViewID& viewID, uint32_t group,
                const BitStream& stream);
    void SendRPCBuffer(PlayerTable& player);
    void RemoveRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask);
    size_t GetRPCBufferSize() const { return m_RPCBuffer.size(); }
    // The caps on an arriving call of `bytes` payload bytes that asks to be buffered; false refused it
    // (one line).
    bool MayRunArrivingRPC(const std::string& name, int mode, const SystemAddress& sender, size_t bytes);
    // The buffer's caps: per remote address over its connections, and in all (count and payload bytes).
    void SetMaximumBufferedCallsPerAddress(int maximum) { m_MaximumBufferedCallsPerAddress = maximum; }
    void SetMaximumBufferedBytesPerAddress(size_t maximum) { m_MaximumBufferedBytesPerAddress = maximum; }
    void SetMaximumBufferedCalls(int maximum) { m_MaximumBufferedCalls = maximum; }
    void SetMaximumBufferedBytes(size_t maximum) { m_MaximumBufferedBytes = maximum; }

    // ---- instantiation, destruction and the view-ID supply (NetworkInstantiate.cpp) ----
    // Creates the prefab (a game object or a component of one, listed in the prefab table) here and on
    // every peer, now and for later joiners, with the same view IDs; answers the clone, or null.
    Object* Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation,
                        uint32_t group);
    // Destroys the view's game object here and on every peer. A client may destroy only its own views.
    void DestroyDelayed(const NetworkViewID& viewID);
    void DestroyPlayerObjects(int playerID);
    NetworkViewID AllocateViewID();
    void SetMaximumBatchesPerPlayer(int maximum) { m_MaximumBatchesPerPlayer = maximum; }
    void SetMaximumBatchesPerAddress(int maximum) { m_MaximumBatchesPerAddress = maximum; }
    // The prefab table as the data builder writes it: asset GUID to prefab root; its inverse is rebuilt
    // at every load (AwakeFromLoad).
    typedef std::map<QueltGUID, PPtr<Quelt::GameObject>> AssetToPrefab;
    typedef std::map<PPtr<Quelt::GameObject>, QueltGUID> PrefabToAsset;
    AssetToPrefab& GetAssetToPrefab() { return m_AssetToPrefab; }
    const PrefabToAsset& GetPrefabToAsset() const { return m_PrefabToAsset; }

    // ---- pings ----
    // Takes a reference for the ping thread and runs the ping there now, or after those queued.
    void PingWrapper(Ping* ping);

    // Messages to scripts: every active game object, with the argument when one is given.
    void SendToAllNetworkViews(const MessageIdentifier& message);
    void SendToAllNetworkViews(const MessageIdentifier& message, int argument);
    // Tests and tools watch the messages sent (argument 0 when there is none); null stops watching.
    using MessageObserver = std::function<void(const MessageIdentifier&, int argument)>;
    void SetMessageObserver(MessageObserver observer) { m_MessageObserver = std::move(observer); }

    // One state send pass now, whatever the send rate (the update runs it at the rate; benchmarks time it).
    void SendStatesNow();
    // Handles one received packet as the update does (the fuzz target feeds packets in directly).
    void HandlePacket(TransportPacket& packet) { Dispatch(packet); }

    // Logging at the manager's level: errors and warnings always, info from 1, full log from 2.
    void NetworkError(const std::string& text) const;
    void NetworkWarning(const std::string& text) const;
    void NetworkInfo(const std::string& text) const;
    void NetworkLog(const std::string& text) const;

private:
    // Every group enabled: the sending mask of a server that starts and of a client that connected.
    static constexpr uint32_t kAllGroups = 0xFFFFFFFFu;

    bool StartPeer(unsigned connections, int listenPort);
    int ConnectStarted(const std::string& ip, int remotePort, const std::string& password);
    void Dispatch(TransportPacket& packet);
    // The facilitator's side of the traffic (NatPunchthrough.cpp); true when the packet was its.
    bool IsFacilitator(const SystemAddress& address) const;
    void ConnectToFacilitator();
    bool HandleFacilitatorReport(const TransportPacket& packet);
    void HandleFacilitatorMessage(const TransportPacket& packet);
    // The NAT punch-through results (69, 71, 73, 74 in their layouts, NatPunchthrough.h).
    void HandleNatResult(const TransportPacket& result);
    // The master server's redirect (201) on this peer: the old link closed (its notices ignored), the
    // host announced to the new one.
    void MsgMasterServerRedirect(const TransportPacket& packet);
    void HandleReport(TransportPacket& packet);
    void RefuseFromSender(const char* what, const TransportPacket& packet) const;
    void ClientSendInit(const SystemAddress& server);
    void MsgStateUpdate(const TransportPacket& packet);
    void SendStates();
    // A relayed client's messages come as packets of their own: its address as the sender.
    void MsgNewConnection(const TransportPacket& packet, bool relayed = false);
    // The relay proxy's side of the traffic (NetworkProxy.cpp).
    bool IsProxy(const SystemAddress& address) const;
    bool ResolveProxyAddress();
    void ConnectToProxy();
    int ConnectThroughProxy(const std::string& ip, int remotePort, const std::string& password);
    void SendProxyInit();
    void ClientSendProxiedInit();
    void HandleProxyMessage(const TransportPacket& packet);
    void MsgProxyInit(const TransportPacket& packet);
    void MsgRelayedFromClient(const TransportPacket& packet);
    void ProxyConnectionLost();
    // A message with the proxy's prefix for `target` when it is reached through the proxy: true when it
    // is, with `prefix` written and `via` the proxy's address.
    bool ProxyPrefixFor(const SystemAddress& target, BitStream& prefix, SystemAddress& via) const;
    void MsgClientInit(const TransportPacket& packet);
    void MsgClientDidDisconnect(const SystemAddress& address);
    void MsgRemoveRPCs(const TransportPacket& packet);
    void RegisterInternalRPCs();
    Object* NetworkInstantiateImpl(BitStream& stream, const SystemAddress& sender, uint64_t timestamp);
    void RPCNetworkInstantiate(const RPCParameters& parameters);
    void RPCNetworkDestroy(const RPCParameters& parameters);
    void RPCRequestViewIDBatch(const RPCParameters& parameters);
    void RPCReceiveViewIDBatch(const RPCParameters& parameters);
    // Whether one more buffered call of `bytes` from that IPv4 address stays within the caps, once the
    // calls of departed senders gave way where the whole buffer is full; otherwise the reason, for the
    // one line of its refusal.
    bool MakeRoomInBuffer(uint32_t address, size_t bytes, std::string* reason);
    // Room for `bytes` more in the whole buffer, taking away departed senders' calls (oldest first)
    // where that makes it; false, with nothing taken, where it cannot. What gave way is counted for
    // ReportCallsThatGaveWay.
    bool FreeBufferOfDepartedSenders(size_t bytes);
    // One warning with the count of departed senders' calls that gave way since the last one: at the end
    // of each update at most once a second (a burst handled in one update is one line), and `now` at a
    // disconnection, so no count is lost.
    void ReportCallsThatGaveWay(bool now);
    bool SendRPCTo(const std::string& name, const BitStream& stream, PacketPriority priority,
                   const SystemAddress& target, uint64_t timestamp);
    // Through the proxy where the target is reached that way; no time stamp when `timestamp` is null.
    bool SendRPCTo(const std::string& name, const BitStream& stream, PacketPriority priority,
                   const SystemAddress& target, const uint64_t* timestamp);
    void ClientConnectionDisconnected(int reason);
    int GetValidInitIndex();
    void FreeInitIndex(int index);

    bool m_MessageQueueRunning = true;
    float m_Sendrate = 15.0f;
    float m_LastSendTime = -1.0f;
    int m_PeerType = kDisconnected;
    int m_PlayerID = -1;
    int m_HighestPlayerID = 0;
    int m_MinimumAllocatableViewIDs = 100;
    std::unique_ptr<TransportPeer> m_Peer;
    int m_LevelPrefix = 0;
    SystemAddress m_ServerAddress;
    // Where this client's connection attempt went: only that endpoint may answer it.
    SystemAddress m_ConnectingAddress;
    std::string m_ServerPassword;
    std::string m_IncomingPassword;
    std::vector<PlayerTable> m_Players;
    int m_DebugLevel = 0;
    NetworkViewIDAllocator m_NetworkViewIDAllocator;
    uint32_t m_SendingEnabled = 0;
    bool m_UseNat = false;
    SystemAddress m_FacilitatorID = SystemAddress(0, 50005);
    TransportGUID m_NATTarget;
    SystemAddress m_OldFacilitatorID;
    // The master server left on a redirect: its notices are ignored on a server.
    SystemAddress m_OldMasterServerID;
    std::unique_ptr<ConnectionTester> m_ConnTester;
    int m_ConnStatus = -1;
    SystemAddress m_ConnTesterAddress = SystemAddress(0, 10737);
    bool m_UseProxy = false;
    SystemAddress m_ProxyAddress = SystemAddress(0, kDefaultProxyPort);
    std::string m_ProxyPassword;
    uint16_t m_RelayPort = 0;
    // The proxy this peer connected to (unassigned when none): a server's, or a client's, for which it
    // stands for the server.
    SystemAddress m_ProxyConnection;
    bool m_ServerUsesProxy = false;
    bool m_PingingHostIPs = false;
    int64_t m_PingStartTime = 0;
    std::vector<SystemAddress> m_PingedAddresses;
    std::vector<bool> m_UsedInitIndices;
    // Connections that sent 131 already (a server takes one per connection).
    std::vector<SystemAddress> m_InitializedConnections;
    int m_MaxConnections = 0;
    MessageObserver m_MessageObserver;
    List<ListNode<NetworkView>> m_NetworkViews;
    List<ListNode<NetworkView>> m_NonSyncNetworkViews;
    List<ListNode<NetworkView>> m_AllNetworkViews;
    std::vector<RPCMsg> m_RPCBuffer;
    size_t m_RPCBufferBytes = 0;
    // Departed senders' calls that gave way and are not told yet, and the transport time (milliseconds)
    // from which the update may tell them.
    static const uint64_t kGaveWayReportIntervalMilliseconds = 1000;
    size_t m_CallsThatGaveWay = 0;
    uint64_t m_NextGaveWayReport = 0;
    int m_MaximumBufferedCallsPerAddress = kDefaultMaximumBufferedCallsPerAddress;
    size_t m_MaximumBufferedBytesPerAddress = kDefaultMaximumBufferedBytesPerAddress;
    int m_MaximumBufferedCalls = kDefaultMaximumBufferedCalls;
    size_t m_MaximumBufferedBytes = kDefaultMaximumBufferedBytes;
    int m_MaximumBatchesPerPlayer = kDefaultMaximumBatchesPerPlayer;
    int m_MaximumBatchesPerAddress = kDefaultMaximumBatchesPerAddress;
    // Requested batches (beyond init replies) by the IPv4 address of the players they went to: a
    // reconnecting client does not start afresh.
    std::map<uint32_t, int> m_RequestedBatchesByAddress;
    AssetToPrefab m_AssetToPrefab;
    PrefabToAsset m_PrefabToAsset;
    // One ping at a time on its own thread; the rest wait here with their references.
    void StartPing(Ping* ping);
    void StopPings();
    std::thread m_PingThread;
    std::atomic<bool> m_PingThreadRunning{false};
    std::deque<Ping*> m_PingQueue;
};

// Milliseconds of transport time as the seconds scripts see.
inline double TimestampToSeconds(uint64_t milliseconds)
{
    return double(milliseconds) / 1000.0;
}

template <class TransferFunction> void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab");
}
