// One endpoint of the transport: a UDP socket over ENet, its connections and its own socket thread.
//
// Threads: the socket thread sends, receives, answers unconnected pings and keeps connections alive,
// so a main thread that stalls for seconds keeps its peers (up to the time-out). Every public member
// may be called from any thread. `Send` and `Receive` never wait for the socket thread's work: what
// is sent waits in a queue that the socket thread takes at its next round (in sending order, before
// anything closes), and received packets wait in a queue until `Receive` takes them.
//
// Connections: `Connect` starts an attempt or refuses at once (its result says why). Before anything
// else the connecting side asks for a token, which the listening side answers keyed to the asker's
// address and port without keeping anything (ConnectionToken.h); the connection request carries it, and
// a request without its sender's token is dropped before ENet makes anything of it. Neither side
// reports a connection before the handshake has run: the client sends its GUID, its clock and the
// password; the server compares the password with its incoming password in constant time (and never
// logs or echoes it), refuses a full server, and answers with its GUID and the address it saw. Then
// the connecting side reports `kIDConnectionRequestAccepted` and the listening side
// `kIDNewIncomingConnection`. A refused attempt reports `kIDInvalidPassword` or
// `kIDNoFreeIncomingConnections`; no answer within the time-out (to the token request, asked again every
// `kTokenRequestInterval` ms, or to ENet's request) reports `kIDConnectionAttemptFailed`.
// A link that does not finish the handshake within the time-out of its first connection request is
// closed by the listening side. A connection that ends reports `kIDDisconnectionNotification` (the
// other side closed it, or this side did with `CloseConnection`) or `kIDConnectionLost` (nothing of it
// acknowledged for the time-out), once: every connection reported as made is reported as ended. A
// closed link's ENet slot goes at both ends within a round trip, whichever side closed it: ENet's
// disconnection (unsecured) and the sealed farewell (secured; no ENet disconnection follows it) are each
// acknowledged once, which ends the link, so that a full server takes a new client as soon as it has
// reported one's end. A lost acknowledgement leaves the closing side's slot to the time-out.
//
// A hostile peer on the wire: a sender that never receives what is sent to its address (a spoofed one) gets
// no further than its token request's answer, so no flood from such senders, over any number of addresses,
// holds anything on the listening side. Half-open connections (a request with its token that never finishes
// ENet's handshake, or ours) have their own room beside the connections and are bounded per source address
// and in all. A new request past its address's bound takes the place of that address's oldest half-open link;
// one that finds the room full takes the place of the oldest of the address holding the most, so fake
// requests from one address, or spread over fewer addresses than the room holds, cannot keep an honest client
// of another address out, however far away it is. A new link from the address and port of an older incoming
// one ends the older one when its handshake is over (the remote started again there; reported lost), secured
// or not: only a sender that receives at that address gets the token for it, and one on the path could end
// the link anyway by holding back its datagrams. Every datagram of a link carries the link's proof
// (LinkProof.h), checked before ENet reads any of its commands: one without it (forged by a sender that does
// not receive the link's traffic, or altered on the way) is dropped and counted, and changes nothing of the
// link; so is one the link has taken before (a replay by a sender on the path, by its counter), however far
// ENet's sequence numbers have come round since. Neither is reported as tampering: nothing of the link was at
// stake. An unsecured link's proof is made from what its connection request carries in the clear, so a
// sender on the path that saw it can prove anything on that link, under new counters; a secured link's is
// under its session keys. ENet's framing is not sealed: on a secured link a disconnection that is not itself
// sealed (an ENet DISCONNECT with the link's proof) is dropped, and such a link ends only by a sealed
// farewell, by its time-out or by such a new link; an unsecured link ends at an ENet DISCONNECT with its
// proof. Whatever a datagram's send time seems to show of the round trip, ENet's resend time stays within a
// quarter of the time-out. Datagrams that can be sent from anywhere are answered or handed on at bounded
// rates or sizes: unconnected pings (answered at most `kPingAnswersPerSecond` a second in all), pongs (handed
// on only as the answer to a ping of ours, once), token requests (each answered, by a datagram of the
// request's own size, so that a peer reflects no more than it was sent) and tokens (taken only as the answer
// to a request of ours, once). What is dropped this way is logged as a count, at most once a second per kind,
// never a line per datagram.
//
// Packets: what a remote peer sends arrives as sent, with its address and GUID. Data that starts with
// a time stamp ([kIDTimestamp][u64 ms]) has the stamp moved onto this peer's clock (by the offset the
// handshake measured from the round trip). Received data above the size setting is dropped unread:
// within one datagram it is dropped and the connection goes on; in fragments it is refused before
// anything is put together, which the sender never sees acknowledged, so that connection ends by its
// time-out (an honest sender's own limit refuses such data before sending).
// Delivery kinds map onto ENet channels: reliable ordered and reliable both arrive in order (ENet
// orders every reliable channel), unreliable sequenced drops what arrives after a newer packet.
// Priorities are accepted and do not reorder (ENet sends in queueing order). Ordering channel 0 only.
//
// Calls by name: [kIDTimestamp][u64][kIDRemoteProcedureCall][u8 name length][name][u32 bit count]
// [payload], sent with `RPC` and run by `HandleRPCPacket` on the receiving side (the caller hands it
// the packet from its RPC ID or time stamp on, after any bytes the caller put in front).
//
// Unconnected pings: `Ping` sends a datagram outside every connection; an active peer answers it from
// its socket thread and the pinging side receives [kIDPong][u64 its own send time] from the answerer
// (the first answer from the address pinged, within the time-out; others are dropped).
#pragma once
#include "Platform/Network/BitStream.h"
#include "Platform/Network/ConnectionToken.h"
#include "Platform/Network/NetworkAddress.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;
class LinkProof;

enum class PacketPriority
{
    High,
    Low,
};

enum class PacketReliability
{
    UnreliableSequenced,
    Reliable,
    ReliableOrdered,
};

struct TransportPacket
{
    SystemAddress systemAddress;
    TransportGUID guid;
    std::vector<uint8_t> data;
    // The transport's own report (a connection event, a pong), never what a remote peer sent: data a
    // remote peer starts with one of the reported IDs arrives with this false.
    bool isReport = false;
};

struct TransportSettings
{
    uint32_t timeoutMilliseconds = 10000; // no answer for this long ends a connection or an attempt
    size_t maximumPacketSize = 1 << 20;   // received data above this many bytes is dropped
};

// What a remote procedure call receives. `input` is valid only during the call.
struct RPCParameters
{
    const uint8_t* input = nullptr;
    uint32_t numberOfBitsOfData = 0;
    SystemAddress sender;
    bool hasTimestamp = false;
    uint64_t timestamp = 0; // this peer's clock, milliseconds
};

using RPCFunction = std::function<void(const RPCParameters&)>;

enum class StartupResult
{
    Started,
    AlreadyStarted,
    InvalidArguments,
    SocketFailed, // the port is taken or no socket can be made
};

enum class ConnectResult
{
    Started,
    InvalidParameter, // not a dotted IPv4 address, or port 0
    NotStarted,
    AlreadyConnected, // connected or connecting to that address already
    NoFreeConnection, // every connection slot of this peer is in use
};

class TransportPeer
{
public:
    TransportPeer();
    ~TransportPeer();
    TransportPeer(const TransportPeer&) = delete;
    TransportPeer& operator=(const TransportPeer&) = delete;

    // Opens the socket on `port` (0: any free port) of `bindAddress` ("" for every interface) with room
    // for `maximumConnections` connections in and out, draws a new GUID and starts the socket thread.
    StartupResult Startup(unsigned maximumConnections, uint16_t port, const std::string& bindAddress = "");
    // Closes every connection with a notice, waiting up to `blockMilliseconds` for the other sides to
    // acknowledge them (a lost acknowledgement keeps it waiting that long), then stops the thread and
    // the socket. Queued packets are dropped.
    void Shutdown(uint32_t blockMilliseconds);
    bool IsActive() const;

    void SetMaximumIncomingConnections(unsigned count);
    unsigned GetMaximumIncomingConnections() const;
    void SetIncomingPassword(const std::string& password);
    bool HasIncomingPassword() const;
    void SetSettings(const TransportSettings& settings);
    TransportSettings GetSettings() const;

    ConnectResult Connect(const std::string& host, uint16_t port, const std::string& password);
    // Ends a connection or an attempt; `sendNotification` tells the other side (it reports 19) after
    // what was sent before, else it finds out by its time-out. A connection (not an attempt) reports
    // its end here too, as 19, at once.
    void CloseConnection(const SystemAddress& target, bool sendNotification);

    // Sends to `target`, or with `broadcast` to every connected peer except `target`. False when not
    // active, nobody is reached, the target is not connected or the data is larger than the size setting.
    bool Send(const uint8_t* data, size_t size, PacketPriority priority, PacketReliability reliability,
              uint8_t orderingChannel, const SystemAddress& target, bool broadcast);
    bool Send(const BitStream& stream, PacketPriority priority, PacketReliability reliability,
              uint8_t orderingChannel, const SystemAddress& target, bool broadcast);
    // The next received packet; false when none waits.
    bool Receive(TransportPacket& out);

    // Calls by name. A name is 1 to 255 bytes. `timestamp` (this peer's clock) adds the time stamp;
    // `prefix` goes in front of everything.
    void RegisterRPC(const std::string& name, RPCFunction function);
    void UnregisterRPC(const std::string& name);
    bool RPC(const std::string& name, const BitStream& parameters, PacketPriority priority,
             PacketReliability reliability, uint8_t orderingChannel, const SystemAddress& target,
             bool broadcast, const uint64_t* timestamp, const BitStream* prefix = nullptr);
    // Runs the call in `data`; answers an empty text, or what was wrong (a malformed packet, an
    // unknown name).
    std::string HandleRPCPacket(const uint8_t* data, size_t size, const SystemAddress& sender);

    // Security: set while inactive only (false otherwise); a listening peer with it secures every
    // incoming link, and a connecting peer follows the server's choice. The handshake exchanges keys
    // (X25519) before the hello, after which every frame both ways, the hello with its password first,
    // is sealed (XSalsa20-Poly1305) with an explicit nonce counter; a frame that does not open is
    // dropped and reported as `kIDModifiedPacket` (the link goes on); so is one whose nonce is not above
    // the last one of its ENet channel (ENet hands each channel over in sending order; on the
    // unreliable channel it is dropped unsaid). No key is given: the server is not authenticated.
    bool InitializeSecurity();
    // Ends security (while inactive; an active peer keeps it until it shuts down).
    void DisableSecurity();
    bool IsSecure() const;
    // Seams for tests: the next sealed user frame goes out with a byte flipped, or twice.
    void TamperWithNextSealedFrame() { m_TamperNextSealed = true; }
    void ReplayNextSealedFrame() { m_ReplayNextSealed = true; }

    // Sends an unconnected ping; false when not active or the address is not a dotted IPv4 address.
    bool Ping(const std::string& host, uint16_t port);
    // Bounds against a hostile peer on the wire (see the top of this file).
    static constexpr unsigned kPingAnswersPerSecond = 64;
    static constexpr unsigned kHalfOpenPerAddress = 8;
    static constexpr unsigned kHalfOpenInAll = 128;
    // How often an attempt asks again for its token while no answer came (milliseconds).
    static constexpr uint64_t kTokenRequestInterval = 250;

    // Identities and addresses.
    TransportGUID GetGUID() const;
    TransportGUID GetGUIDFromSystemAddress(const SystemAddress& address) const;
    // The bound address and port (127.0.0.1 when bound to every interface); unassigned while inactive.
    SystemAddress GetInternalID() const;
    // This peer's address as `target` saw it in the handshake (the first connection's view when
    // `target` is unassigned); unassigned when unknown.
    SystemAddress GetExternalID(const SystemAddress& target) const;
    std::vector<SystemAddress> GetConnectionList() const;
    bool IsConnected(const SystemAddress& address) const;
    // Last round-trip time to a connected peer in milliseconds, or -1.
    int GetLastPing(const SystemAddress& address) const;

    // This peer's clock in milliseconds (monotonic; shared by every peer of the process).
    static uint64_t GetTime();

private:
    // The sources: TransportPeer.cpp, TransportHandshake.cpp (HandleControl, SendHelloLocked),
    // TransportDatagrams.cpp (the token exchange, the half-open links, InterceptLocked, pings, drop
    // counts) and
    // TransportRPC.cpp (calls by name). A link's record is in TransportLink.h, which they share.
    struct Connection;
    struct OutgoingMessage;
    // A connected link as `Send` and the queries see it, without the socket thread's lock.
    struct PublishedLink
    {
        SystemAddress address;
        TransportGUID guid;
        uint64_t serial = 0;
    };
    struct PendingPing
    {
        SystemAddress target;
        uint64_t sentTime = 0;
    };
    // An attempt of ours waiting for its token (it has no ENet peer yet).
    struct TokenWait
    {
        SystemAddress target;
        std::string password;
        uint64_t nonce = 0;
        uint64_t started = 0;
        uint64_t lastAsked = 0;
    };
    // What was dropped since the last log line about it, per kind.
    struct DropCount
    {
        uint64_t count = 0;
        SystemAddress lastFrom;
    };

    void ThreadMain();
    void ServiceLocked();
    // Keeps ENet's resend time of every link within a quarter of the time-out.
    void BoundResendTimesLocked();
    void FlushOutgoingLocked();
    void SendUserPacketLocked(Connection& connection, const OutgoingMessage& message);
    // A link ENet has let go of (its disconnection with `data`, 0 for a time-out, or a reset): reported
    // by its cause, and forgotten.
    void HandleLinkEndLocked(_ENetPeer* peer, uint32_t data);
    // Ends the links whose far end has acknowledged nothing for the time-out (reported lost).
    void EndSilentLinksLocked(uint64_t now);
    // Lets go of the ENet slots of secured links that a farewell ended: one heard (its acknowledgement
    // sent first), and one said once all it sent is acknowledged.
    void EndFarewelledLinksLocked();
    void HandleEventReceive(_ENetPeer* peer, uint8_t channel, const uint8_t* data, size_t size);
    // A frame as sent, after unsealing on a secured link.
    void HandleOpenFrameLocked(Connection& connection, const uint8_t* data, size_t size);
    void HandleControl(Connection& connection, BitStream& stream);
    void ReportLocked(uint8_t id, const Connection& connection);
    void ReportLocked(uint8_t id, const SystemAddress& address, const TransportGUID& guid);
    void PushReceived(TransportPacket&& packet);
    void PublishLocked();
    // Starts closing a link with `reason`, after what was queued on it (a sealed link by its farewell
    // alone); a link that ENet ends at once (one still connecting) is forgotten here.
    void CloseLinkLocked(Connection& connection, uint8_t reason);
    // A new incoming link's handshake is over: an older incoming link from the same address and port
    // ends first (reported lost when it was up).
    void EndOlderLinksFromLocked(const Connection& newer);
    void ForgetLocked(_ENetPeer* peer);
    bool SendFrameLocked(_ENetPeer* peer, uint8_t frame, const uint8_t* data, size_t size,
                         PacketReliability reliability);
    bool SendRawFrameLocked(_ENetPeer* peer, uint8_t frame, const uint8_t* data, size_t size,
                            PacketReliability reliability);
    void SendHelloLocked(Connection& connection);
    Connection* FindConnectedLocked(const SystemAddress& address) const;
    // Incoming links through the hello, but those from `except` (a link that comes again replaces them).
    unsigned CountIncomingLocked(const SystemAddress& except) const;
    // Half-open links: incoming, not yet through the handshake (ENet's or ours).
    bool IsHalfOpenLocked(const _ENetPeer& peer) const;
    // Notes when each half-open link was first seen; with `closeExpired`, closes those whose
    // handshake ran past the time-out.
    void ReviewHalfOpenLocked(uint64_t now, bool closeExpired);
    void AdmitConnectionRequestLocked(const SystemAddress& from, uint32_t connectID);
    // The half-open link that a new request from `from` takes the place of when the room is full
    // (`halfOpen` holds the room's links and is reordered).
    _ENetPeer* ChooseDisplacedLocked(std::vector<_ENetPeer*>& halfOpen, uint32_t fromHost) const;
    // ENet slots in use by links other than half-open ones (and `except`), and those that attempts
    // waiting for their token will take.
    unsigned CountLinkSlotsLocked(const _ENetPeer* except) const;
    void DropHalfOpenLocked(_ENetPeer* peer);
    // The token exchange before a link (ConnectionToken.h): the asking side's requests, asked again and
    // given up at the time-out, and the link made once its token came.
    void AskForTokenLocked(TokenWait& wait, uint64_t now);
    void ServiceTokenWaitsLocked(uint64_t now);
    void HandleTokenAnswerLocked(uint64_t nonce, uint32_t token, const SystemAddress& from);
    void AnswerTokenRequestLocked(uint64_t nonce, const SystemAddress& from);
    void ForgetTokenWaitLocked(size_t index);
    // ENet's connection request with the token; the password moves into the link's record. False when
    // ENet has no free peer (the slot was counted for the attempt, so it has one).
    bool StartLinkLocked(const SystemAddress& target, std::string& password, uint32_t token);
    // 1 takes the datagram away from ENet; otherwise `size` becomes what ENet reads of it.
    int InterceptLocked(const uint8_t* data, size_t& size, const SystemAddress& from);
    void AnswerPingLocked(const uint8_t* data, const SystemAddress& from);
    void HandlePongLocked(const uint8_t* data, const SystemAddress& from);
    void CountDropLocked(DropCount& drop, const SystemAddress& from);
    // The log lines of what was dropped, at most once a second; written once the lock is released.
    std::vector<std::string> TakeDropLinesLocked(uint64_t now);
    static int InterceptTrampoline(_ENetHost* host, _ENetEvent* event);

    // The socket thread's lock, held through each of its rounds: the ENet host, the connections and
    // their handshakes, the settings.
    mutable std::mutex m_Mutex;
    _ENetHost* m_Host = nullptr;
    // The proof on every datagram of the host's links (LinkProof.h), made and gone with the host.
    std::unique_ptr<LinkProof> m_Proof;
    std::thread m_Thread;
    std::atomic<bool> m_Stop{false};
    std::vector<std::unique_ptr<Connection>> m_Connections;
    uint64_t m_NextSerial = 1;
    std::vector<OutgoingMessage> m_Sending; // the socket thread's batch taken from m_Outgoing
    std::map<std::string, RPCFunction> m_RPCs;
    std::mutex m_RPCMutex;
    TransportGUID m_GUID;
    std::string m_IncomingPassword;
    unsigned m_MaximumIncoming = 0;
    // Links of every other kind, in and out, closing ones too: the connections given to `Startup` and two
    // spare, so that a full server can still take an attempt far enough to refuse it.
    unsigned m_LinkSlots = 0;
    bool m_Secure = false;
    std::atomic<bool> m_TamperNextSealed{false};
    std::atomic<bool> m_ReplayNextSealed{false};
    TransportSettings m_Settings;
    // Per ENet peer slot: when it was first seen half-open (0: it is not), and its request's identifier.
    std::vector<uint64_t> m_HalfOpenSince;
    // The half-open links of the request being admitted, kept between requests: a flood allocates nothing.
    std::vector<_ENetPeer*> m_HalfOpenScratch;
    std::vector<uint32_t> m_HalfOpenConnectID;
    // Per ENet peer slot: the acknowledgement time ENet last noted for the link of that connection
    // identifier, and when this peer saw it change (0: not watched).
    struct LastHeard
    {
        uint32_t connectID = 0;
        uint32_t lastReceiveTime = 0;
        uint64_t since = 0;
    };
    std::vector<LastHeard> m_LastHeard;
    ConnectionTokens m_Tokens;
    std::vector<TokenWait> m_TokenWaits;
    std::deque<PendingPing> m_PendingPings;
    double m_PingTokens = 0.0;
    uint64_t m_PingTokensTime = 0;
    DropCount m_UnsolicitedPongs, m_UnansweredPings, m_UnsealedDisconnects, m_DisplacedHalfOpen;
    DropCount m_UnprovenRequests, m_UnsolicitedTokens, m_UnprovenDatagrams, m_ReplayedDatagrams;
    DropCount m_CollidingRequests;
    uint64_t m_LastDropLines = 0;

    // Held only for moments, never while the socket is used: what the owner sends and receives, and
    // the connected links as it sees them. Taken after m_Mutex where both are held.
    mutable std::mutex m_QueueMutex;
    std::vector<OutgoingMessage> m_Outgoing;
    std::deque<TransportPacket> m_Received;
    std::vector<PublishedLink> m_Published;
    bool m_PublishedActive = false;
    size_t m_PublishedSizeLimit = 0;
    SystemAddress m_PublishedInternalID;
};
