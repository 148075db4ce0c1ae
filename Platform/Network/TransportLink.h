// Platform/Network/TransportLink.h
// What the transport peer's sources share (TransportPeer.cpp, TransportHandshake.cpp,
// TransportDatagrams.cpp): the frame and control bytes every ENet packet of a link starts with, its
// ENet channels, the record of one link, and the conversions of addresses to and from ENet's. Private
// to the transport: only Platform/Network's sources include it, and the fuzzer of its datagrams
// (fuzz/TransportDatagramFuzzer.cpp), which speaks the same wire.
#pragma once
#include "Platform/Network/BigEndianBytes.h"
#include "Platform/Network/LinkProof.h"
#include "Platform/Network/TransportPeer.h"

#include <arpa/inet.h>
#include <cstdint>
#include <enet/enet.h>
#include <sodium.h>
#include <string>

// Every ENet packet starts with a frame byte, so that what a remote peer sends can never pass for the
// transport's own handshake.
enum FrameKind : uint8_t
{
    kFrameControl = 0,
    kFrameUser = 1,
    // [u64 nonce counter][secretbox of the inner frame]: every frame of a secured link after the keys.
    kFrameSealed = 2,
};

enum ControlKind : uint8_t
{
    kControlHello = 1, // [u8 version][u64 guid][u64 client time][string password]
    kControlAccept =
        2, // [u64 guid][u32 address][u16 port] as seen by the server, [u64 echoed time][u64 server time]
    kControlReady = 3, // [u64 clock offset client minus server][u32 address][u16 port] as seen by the client
    // Before the hello the client offers a key-exchange public key; a secured server answers with its
    // own, and from there on both directions are sealed, the hello and its password first; an
    // unsecured one answers "plain".
    kControlSecureOffer = 4, // [32 bytes client public key]
    kControlSecureKey = 5,   // [32 bytes server public key]
    kControlPlain = 6,
    // [u8 reason]: a secured link's end, sealed like everything on it (an ENet DISCONNECT is not; a
    // secured link honours one only after this). It ends the link at both ends as ENet's DISCONNECT
    // ends an unsecured one: its receiver lets its ENet slot go once it has acknowledged it, its sender
    // once it is acknowledged; no ENet disconnection follows.
    kControlFarewell = 7,
};

// ENet channels, one per delivery kind: reliable ordered, reliable, unreliable sequenced.
constexpr uint8_t kChannelReliableOrdered = 0;
constexpr uint8_t kChannelReliable = 1;
constexpr uint8_t kChannelUnreliableSequenced = 2;
constexpr size_t kLinkChannels = 3;

struct TransportPeer::Connection
{
    enum class State
    {
        Connecting,     // outgoing, ENet link not up yet
        AwaitingKey,    // outgoing, key offer sent
        AwaitingAccept, // outgoing, hello sent
        AwaitingHello,  // incoming
        AwaitingReady,  // incoming, accepted
        Connected,
        Closing, // closing, by this side or after a farewell: nothing more is reported
    };

    ENetPeer* peer = nullptr;
    SystemAddress address;
    bool incoming = false;
    State state = State::Connecting;
    TransportGUID guid;
    int64_t clockOffset = 0; // this peer's clock minus the remote one, milliseconds
    SystemAddress seenByRemote;
    std::string password; // outgoing attempts only, until the hello is sent
    uint64_t helloTime = 0;
    uint64_t serial = 0; // tells a queued message's link from a later one at the same address
    // The other side's sealed farewell came: the link's ENet slot goes at the end of this round, once
    // the farewell's acknowledgement is out.
    bool farewellHeard = false;

    // Security: the key exchange's own pair, then the session keys; `sealed` once both are known.
    bool sealed = false;
    uint8_t publicKey[crypto_kx_PUBLICKEYBYTES] = {};
    uint8_t secretKey[crypto_kx_SECRETKEYBYTES] = {};
    uint8_t receiveKey[crypto_kx_SESSIONKEYBYTES] = {};
    uint8_t sendKey[crypto_kx_SESSIONKEYBYTES] = {};
    uint64_t sendNonce = 0;
    // Per ENet channel, the lowest nonce a frame may have: ENet hands each channel's packets over in the
    // order they were sent, so on a channel every frame's nonce is above the one before it.
    uint64_t nextNonceOn[kLinkChannels] = {};

    ~Connection()
    {
        sodium_memzero(secretKey, sizeof(secretKey));
        sodium_memzero(receiveKey, sizeof(receiveKey));
        sodium_memzero(sendKey, sizeof(sendKey));
    }
};

inline SystemAddress FromEnet(const ENetAddress& address)
{
    return SystemAddress(ntohl(address.host), address.port);
}

inline ENetAddress ToEnet(const SystemAddress& address)
{
    ENetAddress out;
    out.host = htonl(address.binaryAddress);
    out.port = address.port;
    return out;
}
