#include "Platform/Network/LinkProof.h"

#include "Platform/Network/BigEndianBytes.h"
#include "Platform/Network/EnetDatagram.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sodium.h>

static_assert(LinkProof::kKeyBytes == crypto_shorthash_KEYBYTES, "a proof key is a short-hash key");
static_assert(LinkProof::kProofBytes == sizeof(enet_uint32), "the proof fills ENet's checksum field");
static_assert(LinkProof::kCounterBytes == sizeof(uint64_t), "a counter is 64 bits");
static_assert(LinkProof::kCounterWindow % 64 == 0, "the window is whole words of bits");

namespace
{
// The proof of the host whose ENet calls run on this thread (ENet's callbacks carry no user data).
thread_local LinkProof* t_CurrentProof = nullptr;

// Drawn again this many times when a new link's identifier is 0 or another live link's.
const int kConnectIdentifierDraws = 8;

// The first key's input: a text of its own, so that no other hash of the same values gives it.
const char kFirstKeyContext[] = "link proof: token and connection";
// The session keys' derivation context (8 bytes).
const char kSessionContext[crypto_kdf_CONTEXTBYTES + 1] = "linkprof";

void WriteBigEndian32(uint8_t* out, uint32_t value)
{
    out[0] = uint8_t(value >> 24);
    out[1] = uint8_t(value >> 16);
    out[2] = uint8_t(value >> 8);
    out[3] = uint8_t(value);
}

// The tag of a datagram as the link's ends hash it (its proof field holding the connection identifier).
enet_uint32 ShortTag(const uint8_t* data, size_t size, const uint8_t* key)
{
    uint8_t hash[crypto_shorthash_BYTES];
    crypto_shorthash(hash, data, size, key);
    enet_uint32 tag = 0;
    std::memcpy(&tag, hash, sizeof(tag));
    return tag;
}

void DeriveFromSession(uint8_t (&key)[LinkProof::kKeyBytes], const uint8_t* sessionKey)
{
    static_assert(crypto_kx_SESSIONKEYBYTES == crypto_kdf_KEYBYTES, "a session key is a derivation key");
    crypto_kdf_derive_from_key(key, sizeof(key), 1, kSessionContext, sessionKey);
}
} // namespace

LinkProof::LinkProof(ENetHost* host)
    : m_Host(host), m_Keys(host->peerCount), m_Scratch(ENET_PROTOCOL_MAXIMUM_MTU)
{
    if (sodium_init() < 0)
        std::abort(); // no hashing: nothing can be proven
    m_SlotOfLink.reserve(host->peerCount);
    // ENet fills datagrams up to its MTU; the counter goes on top, within what a host can receive.
    host->mtu = std::min<enet_uint32>(host->mtu, ENET_PROTOCOL_MAXIMUM_MTU - kCounterBytes);
    host->checksum = &LinkProof::ChecksumCallback;
    if (!host->intercept)
        host->intercept = &LinkProof::InterceptCallback;
}

LinkProof::~LinkProof()
{
    if (m_Host->intercept == &LinkProof::InterceptCallback)
        m_Host->intercept = nullptr;
    m_Host->checksum = nullptr;
    sodium_memzero(m_Keys.data(), m_Keys.size() * sizeof(Keys));
    if (t_CurrentProof == this)
        t_CurrentProof = nullptr;
}

// ---- links and their keys -------------------------------------------------------------------------

void LinkProof::MakeFirstKey(uint8_t (&key)[kKeyBytes], uint32_t token, uint32_t connectID)
{
    uint8_t input[sizeof(kFirstKeyContext) + 8];
    std::memcpy(input, kFirstKeyContext, sizeof(kFirstKeyContext));
    WriteBigEndian32(input + sizeof(kFirstKeyContext), token);
    WriteBigEndian32(input + sizeof(kFirstKeyContext) + 4, connectID);
    crypto_generichash(key, sizeof(key), input, sizeof(input), nullptr, 0);
}

bool LinkProof::IsLive(size_t slot, uint32_t connectID) const
{
    const ENetPeer& peer = m_Host->peers[slot];
    return peer.state != ENET_PEER_STATE_DISCONNECTED && peer.connectID == connectID &&
           m_Keys[slot].connectID == connectID;
}

void LinkProof::ForgetSlot(size_t slot)
{
    const auto found = m_SlotOfLink.find(m_Keys[slot].connectID);
    if (found != m_SlotOfLink.end() && found->second == slot)
        m_SlotOfLink.erase(found);
    sodium_memzero(&m_Keys[slot], sizeof(Keys));
}

void LinkProof::Bind(size_t slot, uint32_t token, uint32_t connectID)
{
    ForgetSlot(slot);
    Keys& keys = m_Keys[slot];
    keys.connectID = connectID;
    MakeFirstKey(keys.send, token, connectID);
    std::memcpy(keys.receive, keys.send, kKeyBytes);
    m_SlotOfLink[connectID] = slot;
}

void LinkProof::Forget(const ENetPeer& peer)
{
    const size_t slot = size_t(&peer - m_Host->peers);
    if (slot < m_Keys.size())
        ForgetSlot(slot);
}

ENetPeer* LinkProof::Connect(const ENetAddress& address, size_t channelCount, uint32_t token)
{
    for (int draw = 0; draw < kConnectIdentifierDraws; ++draw)
    {
        // ENet makes the identifier from the host's seed.
        m_Host->randomSeed = randombytes_random();
        ENetPeer* peer = enet_host_connect(m_Host, &address, channelCount, token);
        if (!peer)
            return nullptr;
        const auto taken = m_SlotOfLink.find(peer->connectID);
        if (peer->connectID != 0 && (taken == m_SlotOfLink.end() || !IsLive(taken->second, peer->connectID)))
        {
            Bind(size_t(peer - m_Host->peers), token, peer->connectID);
            return peer;
        }
        enet_peer_reset(peer);
    }
    return nullptr;
}

bool LinkProof::Admits(uint32_t connectID, const ENetAddress& from) const
{
    if (connectID == 0)
        return false;
    const auto taken = m_SlotOfLink.find(connectID);
    if (taken == m_SlotOfLink.end() || !IsLive(taken->second, connectID))
        return true;
    const ENetAddress& holder = m_Host->peers[taken->second].address;
    return holder.host == from.host && holder.port == from.port;
}

void LinkProof::UseSessionKeys(const ENetPeer& peer, const uint8_t* receiveKey, const uint8_t* sendKey,
                               bool otherHoldsThem)
{
    const size_t slot = size_t(&peer - m_Host->peers);
    if (slot >= m_Keys.size() || !IsLive(slot, peer.connectID))
        return;
    Keys& keys = m_Keys[slot];
    DeriveFromSession(keys.nextReceive, receiveKey);
    keys.hasNextReceive = true;
    if (otherHoldsThem)
    {
        DeriveFromSession(keys.send, sendKey);
        keys.hasNextSend = false;
    }
    else
    {
        DeriveFromSession(keys.nextSend, sendKey);
        keys.hasNextSend = true;
    }
}

// ---- counters -------------------------------------------------------------------------------------

bool LinkProof::IsFresh(const Keys& keys, uint64_t counter)
{
    if (counter == 0)
        return false; // no datagram is sent under 0
    if (counter > keys.highestReceived)
        return true;
    if (keys.highestReceived - counter >= kCounterWindow)
        return false;
    const uint64_t bit = counter % kCounterWindow;
    return ((keys.received[bit / 64] >> (bit % 64)) & 1u) == 0;
}

void LinkProof::TakeCounter(Keys& keys, uint64_t counter)
{
    if (counter > keys.highestReceived)
    {
        // The bits of the counters passed over stood for ones that have left the window.
        if (counter - keys.highestReceived >= kCounterWindow)
            std::memset(keys.received, 0, sizeof(keys.received));
        else
            for (uint64_t passed = keys.highestReceived + 1; passed < counter; ++passed)
                keys.received[passed % kCounterWindow / 64] &= ~(uint64_t(1) << (passed % 64));
        keys.highestReceived = counter;
    }
    const uint64_t bit = counter % kCounterWindow;
    keys.received[bit / 64] |= uint64_t(1) << (bit % 64);
}

// ---- tags -----------------------------------------------------------------------------------------

size_t LinkProof::ProofOffset(const uint8_t* datagram, size_t size)
{
    const EnetDatagramReader reader(datagram, size);
    return reader.HasHeader() ? reader.GetProofOffset() : 0;
}

uint32_t LinkProof::Tag(const uint8_t (&key)[kKeyBytes], const uint8_t* datagram, size_t size,
                        uint32_t connectID)
{
    const size_t offset = ProofOffset(datagram, size);
    if (offset == 0)
        return 0;
    std::vector<uint8_t> copy(datagram, datagram + size);
    std::memcpy(copy.data() + offset, &connectID, sizeof(connectID));
    return ShortTag(copy.data(), copy.size(), key);
}

const uint8_t* LinkProof::Normalized(const uint8_t* datagram, size_t size, size_t proofOffset,
                                     uint32_t connectID)
{
    std::memcpy(m_Scratch.data(), datagram, size);
    std::memcpy(m_Scratch.data() + proofOffset, &connectID, sizeof(connectID));
    return m_Scratch.data();
}

LinkProof::Keys* LinkProof::FindSending(uint32_t connectID, uint16_t outgoingPeerID)
{
    const auto found = m_SlotOfLink.find(connectID);
    if (found != m_SlotOfLink.end() && IsLive(found->second, connectID))
        return &m_Keys[found->second];
    // A link ENet made since it was last looked for: an incoming one, whose first datagram this is. Its
    // request carried the token, which ENet keeps as the data its connection event will give.
    for (size_t slot = 0; slot < m_Host->peerCount; ++slot)
    {
        const ENetPeer& peer = m_Host->peers[slot];
        if (peer.state == ENET_PEER_STATE_DISCONNECTED || peer.connectID != connectID ||
            peer.outgoingPeerID != outgoingPeerID)
            continue;
        Bind(slot, peer.eventData, connectID);
        return &m_Keys[slot];
    }
    return nullptr;
}

size_t LinkProof::ProveScratch(Keys& keys, size_t size, size_t proofOffset, enet_uint32& tag)
{
    if (size + kCounterBytes > m_Scratch.size())
        return 0;
    WriteBigEndian64(m_Scratch.data() + size, ++keys.sent);
    size += kCounterBytes;
    tag = ShortTag(m_Scratch.data(), size, keys.send);
    std::memcpy(m_Scratch.data() + proofOffset, &tag, sizeof(tag));
    return size;
}

enet_uint32 LinkProof::SendingTag(const ENetBuffer* buffers, size_t bufferCount)
{
    const uint8_t* header = static_cast<const uint8_t*>(buffers[0].data);
    const EnetDatagramReader reader(header, buffers[0].dataLength);
    // A connection request names no peer, and ENet gives it no identifier in the field: its token is
    // its guard.
    if (!reader.HasHeader() || reader.GetPeerID() == EnetDatagramReader::kNoPeer)
        return 0;
    uint32_t connectID = 0;
    std::memcpy(&connectID, header + reader.GetProofOffset(), sizeof(connectID));
    Keys* keys = connectID != 0 ? FindSending(connectID, reader.GetPeerID()) : nullptr;
    // No link of ours: nothing can prove it (the receiver drops it).
    if (!keys)
        return 0;
    size_t size = 0;
    for (size_t i = 0; i < bufferCount; ++i)
    {
        if (size + buffers[i].dataLength > m_Scratch.size())
            return 0;
        std::memcpy(m_Scratch.data() + size, buffers[i].data, buffers[i].dataLength);
        size += buffers[i].dataLength;
    }
    enet_uint32 tag = 0;
    const size_t proven = ProveScratch(*keys, size, reader.GetProofOffset(), tag);
    if (proven == 0)
        return 0;
    // ENet sends what its buffers name once this returns (it sets the first one again for each datagram):
    // the scratch, whole, with the counter.
    m_Host->buffers[0].data = m_Scratch.data();
    m_Host->buffers[0].dataLength = proven;
    m_Host->bufferCount = 1;
    return tag;
}

LinkProof::Verdict LinkProof::Check(const uint8_t* data, size_t size, const ENetAddress& from)
{
    m_ReceivedProven = false;
    Verdict verdict;
    const EnetDatagramReader reader(data, size);
    if (!reader.HasHeader() || size > m_Scratch.size())
        return verdict;
    if (reader.GetPeerID() == EnetDatagramReader::kNoPeer)
    {
        verdict.kind = Verdict::Request;
        verdict.size = size;
        std::memcpy(&m_ReceivedTag, data + reader.GetProofOffset(), sizeof(m_ReceivedTag));
        m_ReceivedProven = true;
        return verdict;
    }
    const size_t slot = reader.GetPeerID();
    if (slot >= m_Host->peerCount || size < reader.GetProofOffset() + kProofBytes + kCounterBytes)
        return verdict;
    ENetPeer& peer = m_Host->peers[slot];
    if (peer.state == ENET_PEER_STATE_DISCONNECTED || peer.state == ENET_PEER_STATE_ZOMBIE ||
        peer.address.host != from.host || peer.address.port != from.port || peer.connectID == 0)
        return verdict;
    // An incoming link whose keys are not made yet (this side has sent nothing on it).
    if (m_Keys[slot].connectID != peer.connectID)
        Bind(slot, peer.eventData, peer.connectID);
    Keys& keys = m_Keys[slot];
    enet_uint32 given = 0;
    std::memcpy(&given, data + reader.GetProofOffset(), sizeof(given));
    const uint8_t* normalized = Normalized(data, size, reader.GetProofOffset(), peer.connectID);
    if (ShortTag(normalized, size, keys.receive) != given)
    {
        if (!keys.hasNextReceive || ShortTag(normalized, size, keys.nextReceive) != given)
            return verdict;
        // The first datagram under the session keys: the other side holds them, the old key is done, and
        // so is what came under it (a sender that saw the request could prove any counter there).
        std::memcpy(keys.receive, keys.nextReceive, kKeyBytes);
        keys.hasNextReceive = false;
        if (keys.hasNextSend)
        {
            std::memcpy(keys.send, keys.nextSend, kKeyBytes);
            keys.hasNextSend = false;
        }
        sodium_memzero(keys.nextReceive, kKeyBytes);
        sodium_memzero(keys.nextSend, kKeyBytes);
        keys.highestReceived = 0;
        std::memset(keys.received, 0, sizeof(keys.received));
    }
    const uint64_t counter = ReadBigEndian64(data + size - kCounterBytes);
    if (!IsFresh(keys, counter))
    {
        verdict.kind = Verdict::Replayed;
        return verdict;
    }
    TakeCounter(keys, counter);
    verdict.kind = Verdict::Proven;
    verdict.size = size - kCounterBytes;
    m_ReceivedTag = given;
    m_ReceivedProven = true;
    return verdict;
}

int LinkProof::CheckReceived()
{
    const Verdict verdict = Check(m_Host->receivedData, m_Host->receivedDataLength, m_Host->receivedAddress);
    if (verdict.kind != Verdict::Proven && verdict.kind != Verdict::Request)
        return 1;
    m_Host->receivedDataLength = verdict.size;
    return 0;
}

enet_uint32 LinkProof::ReceivingTag()
{
    // ENet compares what this answers with the tag it read: the one `Check` proved, else one that differs.
    const enet_uint32 answer = m_ReceivedProven ? m_ReceivedTag : ~m_ReceivedTag;
    m_ReceivedProven = false;
    return answer;
}

void LinkProof::Prove(std::vector<uint8_t>& datagram, const ENetPeer& peer)
{
    const EnetDatagramReader reader(datagram.data(), datagram.size());
    if (!reader.HasHeader() || datagram.size() > m_Scratch.size())
        return;
    const size_t slot = size_t(&peer - m_Host->peers);
    enet_uint32 tag = 0;
    if (reader.GetPeerID() != EnetDatagramReader::kNoPeer && slot < m_Keys.size() &&
        IsLive(slot, peer.connectID))
    {
        Normalized(datagram.data(), datagram.size(), reader.GetProofOffset(), peer.connectID);
        if (const size_t proven = ProveScratch(m_Keys[slot], datagram.size(), reader.GetProofOffset(), tag))
        {
            datagram.assign(m_Scratch.begin(), m_Scratch.begin() + std::ptrdiff_t(proven));
            return;
        }
    }
    std::memcpy(datagram.data() + reader.GetProofOffset(), &tag, sizeof(tag));
}

// ---- ENet's callbacks and the scope ---------------------------------------------------------------

enet_uint32 LinkProof::ChecksumCallback(const ENetBuffer* buffers, size_t bufferCount)
{
    LinkProof* proof = t_CurrentProof;
    if (!proof || bufferCount == 0)
        return 0;
    // A received datagram comes whole, where the host received it; a sent one in the host's buffers.
    if (bufferCount == 1 && buffers[0].data == proof->m_Host->receivedData)
        return proof->ReceivingTag();
    if (buffers != proof->m_Host->buffers)
        return 0;
    return proof->SendingTag(buffers, bufferCount);
}

int LinkProof::InterceptCallback(ENetHost* host, ENetEvent*)
{
    LinkProof* proof = t_CurrentProof;
    if (!proof || proof->m_Host != host)
        return 1; // not checked, so not taken
    return proof->CheckReceived();
}

LinkProof::Scope::Scope(LinkProof& proof) : m_Previous(t_CurrentProof)
{
    t_CurrentProof = &proof;
}

LinkProof::Scope::~Scope()
{
    t_CurrentProof = m_Previous;
}

int LinkProof::Service(ENetEvent* event, enet_uint32 timeoutMilliseconds)
{
    Scope scope(*this);
    return enet_host_service(m_Host, event, timeoutMilliseconds);
}

void LinkProof::Flush()
{
    Scope scope(*this);
    enet_host_flush(m_Host);
}
