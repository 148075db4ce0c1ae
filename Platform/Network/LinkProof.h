// Platform/Network/LinkProof.h
// Proof on every datagram of an ENet link that its sender takes part in the link, and that the datagram
// is new: a 32-bit tag in the 4 bytes of ENet's header that ENet keeps for a checksum, under a key of the
// link's own, over the whole datagram and a counter it ends in, checked before ENet reads any of the
// datagram's commands. A sender that never receives the link's traffic (one that spoofs an end's address
// and port) cannot make it: a forged datagram passes one time in 2^32, and one without its proof changes
// nothing of the link (sequence numbers, acknowledgements, time-outs, windows). A datagram whose counter
// the link has taken before, or that is `kCounterWindow` or more behind the highest taken, is refused as
// a replay, so a sender on the path that sends a link's datagrams again as they were changes nothing
// either, however far ENet's 16-bit sequence numbers have come round since.
//
// Wire: [ENet's header][tag][ENet's commands][u64 counter, big-endian]. The counter counts the link's
// datagrams from 1 on each side; the receiver takes the counter off before ENet reads the datagram (ENet
// never sees it), and the sender adds it as ENet sends (ENet's buffers are joined into one, with the
// counter, in the checksum callback, which sees them last). A datagram is up to `kCounterBytes` longer on
// the wire than ENet's MTU, which the host's proof keeps that much below the largest datagram ENet reads.
//
// Keys: a link's first key comes from what only its two ends know from the handshake: the token of the
// exchange before it (ConnectionToken.h), which its connection request carries, and ENet's connection
// identifier, which `Connect` draws from the system's random source (ENet's own generator is seeded by
// the time). Both travel in that request, so a sender on the path that saw it can make the proof of an
// unsecured link (of any counter it chooses). A secured link moves to keys derived from its session keys
// (`UseSessionKeys`), which no one on the path learns; each end switches when it knows the other holds
// them: the connecting end at once (it got them from the listening end's answer), the listening end on
// the first datagram it receives under them; each takes the old key only until the first datagram under
// the new one, and starts its window of counters again there (what a sender on the path proved under the
// first key, a far-ahead counter among it, is behind it then).
// ENet's connection request (no peer yet, its proof field 0, no counter) is guarded by its token, not by
// a tag.
//
// Tags: SipHash-2-4 (libsodium's short keyed hash) of the whole datagram as sent, counter included, with
// the proof field holding the connection identifier (as ENet fills it on both sides), cut to 32 bits.
//
// Use: one `LinkProof` per ENet host, made after the host and gone before it; every host that speaks to
// a transport peer carries one (the transport's own, and the bare ENet hosts of the tests and the
// fuzzer). ENet's checksum callback has no host and no peer, so the host's ENet calls that send or
// receive run on a thread inside its `Scope` (`Service` and `Flush` do it); outside one, what the host
// sends carries no proof and what it receives fails it. A host with an intercept of its own calls
// `Check` from it, drops what is not proven and gives ENet the datagram without its counter
// (`Verdict::size`); a host without one gets the proof's own. Links are told by ENet's peer slot when
// received and by the connection identifier when sent (a map, never a walk over every link, but once for
// a link's first datagram). Not thread-safe: one thread at a time.
#pragma once
#include <enet/enet.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class LinkProof
{
public:
    static constexpr size_t kKeyBytes = 16;
    // The proof's field, after ENet's header (peer ID and flags, and the sent time when flagged).
    static constexpr size_t kProofBytes = 4;
    // The counter a proven datagram ends in.
    static constexpr size_t kCounterBytes = 8;
    // How far behind the highest counter a link has taken a datagram may come (reordered on the way).
    static constexpr uint64_t kCounterWindow = 256;

    explicit LinkProof(ENetHost* host);
    ~LinkProof();
    LinkProof(const LinkProof&) = delete;
    LinkProof& operator=(const LinkProof&) = delete;

    // ENet's connection request carrying `token`, under a connection identifier from the system's random
    // source that no other link of this host has; proven from the first datagram on. Null when ENet has
    // no free peer.
    ENetPeer* Connect(const ENetAddress& address, size_t channelCount, uint32_t token);
    // The link of `peer`'s slot has ended (ENet reset the peer, or is about to): its keys go. A link that
    // ENet ends unseen leaves its keys to the slot's next link.
    void Forget(const ENetPeer& peer);
    // Whether a connection request from `from` with `connectID` may make a link: false for identifier 0
    // and for one that a live link from another address or port has (its datagrams could not be told apart).
    bool Admits(uint32_t connectID, const ENetAddress& from) const;

    // A secured link's session keys (32 bytes each, as the key exchange gives them) once this side holds
    // them. `otherHoldsThem`: the other side holds them already (this side is the connecting one).
    void UseSessionKeys(const ENetPeer& peer, const uint8_t* receiveKey, const uint8_t* sendKey,
                        bool otherHoldsThem);

    struct Verdict
    {
        enum Kind
        {
            Request, // no peer named (ENet's connection request): its token guards it
            Proven,
            Unproven,
            Replayed, // proven, but its counter was taken before or is too far behind
        };
        Kind kind = Unproven;
        // What ENet reads of it: the datagram without its counter (Proven), or as it came (Request).
        size_t size = 0;
    };
    // Checks a datagram before ENet reads it (`from` its sender); only a proven one or a request may reach
    // ENet, and only its first `size` bytes.
    Verdict Check(const uint8_t* data, size_t size, const ENetAddress& from);
    // `Check` of the datagram the host has just received, for an intercept: 1 (dropped) unless it may
    // reach ENet, which then reads it without its counter.
    int CheckReceived();

    // Proves a datagram made by hand (its header as sent) as the link sends it: its counter appended and
    // its tag written.
    void Prove(std::vector<uint8_t>& datagram, const ENetPeer& peer);

    // Where a datagram's proof field is (0 when it is too short to have one, or compressed).
    static size_t ProofOffset(const uint8_t* datagram, size_t size);
    // The first key of a link, from its handshake; and the tag of a datagram under a key (the proof
    // field is taken as holding `connectID`; the datagram ends in its counter): what a sender that saw
    // the request can make.
    static void MakeFirstKey(uint8_t (&key)[kKeyBytes], uint32_t token, uint32_t connectID);
    static uint32_t Tag(const uint8_t (&key)[kKeyBytes], const uint8_t* datagram, size_t size,
                        uint32_t connectID);

    // The host's ENet calls on this thread, between its construction and its end, send and receive
    // proven. Scopes nest (the innermost one counts).
    class Scope
    {
    public:
        explicit Scope(LinkProof& proof);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        LinkProof* m_Previous;
    };
    int Service(ENetEvent* event, enet_uint32 timeoutMilliseconds);
    void Flush();

private:
    struct Keys
    {
        uint32_t connectID = 0; // the link the keys are of (0: none)
        uint8_t send[kKeyBytes] = {};
        uint8_t receive[kKeyBytes] = {};
        // The session keys' ones, once known: the receiving one taken beside `receive` until a datagram
        // comes under it, the sending one used from then (the listening side).
        bool hasNextReceive = false;
        bool hasNextSend = false;
        uint8_t nextReceive[kKeyBytes] = {};
        uint8_t nextSend[kKeyBytes] = {};
        uint64_t sent = 0;            // datagrams sent: the next one's counter is one more
        uint64_t highestReceived = 0; // the highest counter taken (0: none yet)
        // Bit (counter % kCounterWindow): that counter, within the window behind the highest, was taken.
        uint64_t received[kCounterWindow / 64] = {};
    };

    static enet_uint32 ChecksumCallback(const ENetBuffer* buffers, size_t bufferCount);
    static int InterceptCallback(ENetHost* host, ENetEvent* event);
    // Joins a datagram ENet is sending into the scratch with its counter, tags it there and hands ENet
    // the scratch to send instead of its buffers.
    enet_uint32 SendingTag(const ENetBuffer* buffers, size_t bufferCount);
    enet_uint32 ReceivingTag();
    // The keys of a live link by its identifier, for sending (`outgoingPeerID` as the header names it).
    Keys* FindSending(uint32_t connectID, uint16_t outgoingPeerID);
    bool IsLive(size_t slot, uint32_t connectID) const;
    void Bind(size_t slot, uint32_t token, uint32_t connectID);
    void ForgetSlot(size_t slot);
    // Whether a proven counter is new to the link, and its note once taken.
    static bool IsFresh(const Keys& keys, uint64_t counter);
    static void TakeCounter(Keys& keys, uint64_t counter);
    // Appends the link's next counter to the `size` bytes in the scratch and writes their tag; answers
    // the tag and the datagram's size with the counter (0: it does not fit).
    size_t ProveScratch(Keys& keys, size_t size, size_t proofOffset, enet_uint32& tag);
    // Copies a datagram into the scratch with `connectID` in its proof field.
    const uint8_t* Normalized(const uint8_t* datagram, size_t size, size_t proofOffset, uint32_t connectID);

    ENetHost* m_Host;
    std::vector<Keys> m_Keys;                          // by ENet peer slot
    std::unordered_map<uint32_t, size_t> m_SlotOfLink; // connection identifier to slot
    std::vector<uint8_t> m_Scratch;
    // The last datagram `Check` proved, whose tag ENet's own comparison is given back.
    bool m_ReceivedProven = false;
    enet_uint32 m_ReceivedTag = 0;
};
