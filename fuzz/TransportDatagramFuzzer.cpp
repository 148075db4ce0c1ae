// libFuzzer target for the network transport's handling of what arrives on the wire (Platform/Network):
// datagrams before the seal (the token exchange, ENet's connection and the transport's handshake,
// unsecured) and after it (sealed frames on a secured link, and ENet datagrams that ride on a sealed
// link's address). Two real transport peers listen on 127.0.0.1, one secured and one not, each with its
// own socket thread; this fuzzer speaks to them over bare ENet as a remote peer does: each link asks
// for its token from its own socket first (ConnectionToken.h), proves its datagrams as the transport
// does (LinkProof.h, under the session keys once a secured link has them), and uses the key exchange's
// keys of its own side, so that it can seal what it sends (known keys) or send anything unsealed.
//
// Byte 0: bit 0 the secured server (else the unsecured one), bit 1 before the seal: a fresh link whose
// handshake the records run (else the records go on an established link, kept from input to input
// while it lasts). Then records, each [u8 op][u8 length][bytes]; op bits 0-2:
//   0 a frame ([frame kind][...]) sent on the link, sealed with the next nonce once the link is sealed;
//   1 the bytes as an ENet packet, never sealed (sealed-looking frames with any nonce and box);
//   2 [u64 nonce][frame]: sealed with that nonce (replays, old and far-ahead nonces);
//   3 a raw datagram from the link's socket ([ENet's header][4 bytes of proof][commands]); unless op
//     bit 3, its header names the link's peer and session (so that ENet takes it as the link's),
//     keeping the datagram's own flags; with op bit 6, the link's token is written into every
//     connection request in it; unless op bit 7, the link's proof is written into it (its next
//     counter appended, its tag in the 4 bytes; else it keeps its own bytes, and only the proof's
//     check reads them);
//   4 a key offer of this side's own key pair, then the server's answer is waited for (the keys);
//   5 waiting until the server has handled everything sent;
//   6 a hello with the right password; 7 a ready;
// op bits 4-5 choose the ENet channel (2: unreliable). Nothing may crash, read out of bounds or hit
// undefined behaviour; and an established secured link is never ended as a disconnection from its
// other side unless that side sent a sealed frame (only a sealed farewell may end it so), nor lost
// while both sides serviced it well within the time-out. A report is the established link's by its
// GUID (each link's hello has its own): an older link from the same port (the system may give a port
// again) ends when the new one comes up, as a remote started again there.
#include "Platform/Network/ConnectionToken.h"
#include "Platform/Network/EnetDatagram.h"
#include "Platform/Network/LinkProof.h"
#include "Platform/Network/TransportLink.h"
#include "Platform/Network/TransportMessageIDs.h"
#include "Platform/Network/TransportPeer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <enet/enet.h>
#include <memory>
#include <sodium.h>
#include <vector>

namespace
{
// The hello's version byte (TransportHandshake.cpp); the frame and control kinds are the transport's own.
const uint8_t kHandshakeVersion = 1;
const char kPassword[] = "quelt";
const uint32_t kLoopback = 0x7F000001u;
const uint32_t kTimeoutMilliseconds = 1000;
const auto kTimeout = std::chrono::milliseconds(kTimeoutMilliseconds);
// Room for the links that inputs leave behind until the server's time-out ends them.
const unsigned kServerSlots = 64;
const auto kWait = std::chrono::milliseconds(500);
// A token is asked for again this often, and given up after a few tries (the server may be starved).
const auto kTokenAskInterval = std::chrono::milliseconds(100);
const int kTokenAsks = 20;
const auto kCloseWait = std::chrono::milliseconds(5);
// An established link is made again before its nonces come near the end of their range.
const uint64_t kNonceLimit = uint64_t(1) << 62;

void WriteBigEndian(uint8_t* out, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        out[i] = uint8_t(value);
}

// This side of one link: a bare ENet host of its own (its own port) and the keys once exchanged.
struct Link
{
    ENetHost* host = nullptr;
    std::unique_ptr<LinkProof> proof; // the host's, made and gone with it
    ENetPeer* peer = nullptr;
    SystemAddress address; // as the server sees it
    bool up = false;
    bool sealed = false;
    bool answered = false; // the server answered the key offer
    bool accepted = false;
    bool offered = false;
    // The server sealed the link with keys of an offer not ours: nothing of ours ends it now.
    bool sealedByOthers = false;
    uint8_t publicKey[crypto_kx_PUBLICKEYBYTES] = {};
    uint8_t secretKey[crypto_kx_SECRETKEYBYTES] = {};
    uint8_t receiveKey[crypto_kx_SESSIONKEYBYTES] = {};
    uint8_t sendKey[crypto_kx_SESSIONKEYBYTES] = {};
    uint64_t nonce = 0;
    uint32_t token = 0;
    uint64_t guid = 0; // the hello's, this link's own
    // The longest time this side left the link unserviced (its acknowledgements unsent) since it opened.
    std::chrono::steady_clock::time_point lastPump;
    std::chrono::steady_clock::duration longestGap{};
};

void HandleFrame(Link& link, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> inner;
    if (size > 9 + crypto_secretbox_MACBYTES && data[0] == kFrameSealed && link.sealed)
    {
        uint8_t nonce[crypto_secretbox_NONCEBYTES] = {};
        std::memcpy(nonce, data + 1, 8);
        inner.resize(size - 9 - crypto_secretbox_MACBYTES);
        if (crypto_secretbox_open_easy(inner.data(), data + 9, size - 9, nonce, link.receiveKey) != 0)
            return;
        data = inner.data();
        size = inner.size();
    }
    if (size < 2 || data[0] != kFrameControl)
        return;
    if (data[1] == kControlSecureKey && (!link.offered || link.sealed))
        link.sealedByOthers = true;
    else if (data[1] == kControlSecureKey && size >= 2 + crypto_kx_PUBLICKEYBYTES &&
             crypto_kx_client_session_keys(link.receiveKey, link.sendKey, link.publicKey, link.secretKey,
                                           data + 2) == 0)
    {
        link.proof->UseSessionKeys(*link.peer, link.receiveKey, link.sendKey, true);
        link.sealed = true;
        link.answered = true;
    }
    else if (data[1] == kControlPlain)
        link.answered = true;
    else if (data[1] == kControlAccept)
        link.accepted = true;
}

void Pump(Link& link)
{
    if (!link.host)
        return;
    const auto now = std::chrono::steady_clock::now();
    link.longestGap = std::max(link.longestGap, now - link.lastPump);
    link.lastPump = now;
    ENetEvent event;
    while (link.proof->Service(&event, 0) > 0)
    {
        if (event.type == ENET_EVENT_TYPE_CONNECT)
            link.up = true;
        else if (event.type == ENET_EVENT_TYPE_DISCONNECT)
            link.up = false;
        else if (event.type == ENET_EVENT_TYPE_RECEIVE)
        {
            HandleFrame(link, event.packet->data, event.packet->dataLength);
            enet_packet_destroy(event.packet);
        }
    }
}

template <class Done> bool WaitFor(Link& link, Done done, std::chrono::milliseconds wait = kWait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;)
    {
        Pump(link);
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
        enet_socket_wait(link.host->socket, &condition, 1);
    }
}

void SendPacket(Link& link, const uint8_t* data, size_t size, uint8_t channel)
{
    if (!link.peer || size == 0)
        return;
    ENetPacket* packet = enet_packet_create(data, size, channel == 2 ? 0 : ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(link.peer, channel, packet) != 0)
        enet_packet_destroy(packet);
}

void SendSealedAt(Link& link, uint64_t counter, const uint8_t* frame, size_t size, uint8_t channel)
{
    std::vector<uint8_t> sealed(1 + 8 + size + crypto_secretbox_MACBYTES);
    sealed[0] = kFrameSealed;
    WriteBigEndian(&sealed[1], counter, 8);
    uint8_t nonce[crypto_secretbox_NONCEBYTES] = {};
    std::memcpy(nonce, &sealed[1], 8);
    crypto_secretbox_easy(&sealed[9], frame, size, nonce, link.sendKey);
    SendPacket(link, sealed.data(), sealed.size(), channel);
}

// A frame as the transport sends it: sealed once the keys are known.
void SendFrame(Link& link, const uint8_t* frame, size_t size, uint8_t channel)
{
    if (size == 0)
        return;
    if (link.sealed)
        SendSealedAt(link, link.nonce++, frame, size, channel);
    else
        SendPacket(link, frame, size, channel);
}

void SendDatagram(Link& link, const uint8_t* data, size_t size, bool keepHeader, bool withToken,
                  bool keepProof)
{
    if (!link.peer || size == 0)
        return;
    std::vector<uint8_t> datagram(data, data + size);
    if (!keepHeader && size >= 2)
    {
        const uint16_t flags = uint16_t((datagram[0] << 8) & 0xC000);
        const uint16_t header = uint16_t(flags | (link.peer->outgoingSessionID << 12 & 0x3000) |
                                         (link.peer->outgoingPeerID & 0xFFF));
        WriteBigEndian(datagram.data(), header, 2);
    }
    if (withToken)
    {
        // Read as the server reads it, so the token goes where the server looks for it.
        EnetDatagramReader reader(datagram.data(), datagram.size());
        while (reader.Next())
            if (reader.GetCommand() == ENET_PROTOCOL_COMMAND_CONNECT)
                WriteBigEndian(&datagram[reader.GetCommandOffset() + offsetof(ENetProtocolConnect, data)],
                               link.token, 4);
    }
    // Last: the proof is of the datagram as sent.
    if (!keepProof)
        link.proof->Prove(datagram, *link.peer);
    ENetBuffer buffer;
    buffer.data = datagram.data();
    buffer.dataLength = datagram.size();
    enet_socket_send(link.host->socket, &link.peer->address, &buffer, 1);
}

// The key offer, with a key pair made for the link's first one (a later one goes with the same key).
void SendOffer(Link& link)
{
    if (!link.offered)
        crypto_kx_keypair(link.publicKey, link.secretKey);
    link.offered = true;
    uint8_t offer[2 + crypto_kx_PUBLICKEYBYTES] = {kFrameControl, kControlSecureOffer};
    std::memcpy(offer + 2, link.publicKey, crypto_kx_PUBLICKEYBYTES);
    SendFrame(link, offer, sizeof(offer), 0);
}

void SendHello(Link& link)
{
    uint8_t hello[2 + 1 + 8 + 8 + 2 + sizeof(kPassword) - 1] = {kFrameControl, kControlHello,
                                                                kHandshakeVersion};
    static uint64_t s_LastGUID = 0x51554C5400000000ull;
    link.guid = ++s_LastGUID;
    WriteBigEndian(hello + 3, link.guid, 8);
    WriteBigEndian(hello + 11, TransportPeer::GetTime(), 8);
    WriteBigEndian(hello + 19, sizeof(kPassword) - 1, 2);
    std::memcpy(hello + 21, kPassword, sizeof(kPassword) - 1);
    SendFrame(link, hello, sizeof(hello), 0);
}

void SendReady(Link& link)
{
    uint8_t ready[2 + 8 + 4 + 2] = {kFrameControl, kControlReady};
    WriteBigEndian(ready + 10, kLoopback, 4);
    WriteBigEndian(ready + 14, link.address.port, 2);
    SendFrame(link, ready, sizeof(ready), 0);
}

// Ends this side's link: a sealed farewell (the only end a secured link honours), else ENet's own,
// waiting a little for the server's side to end too, so that its slot is free for the next link. The
// link's host goes with it, so that a late answer cannot meet the next link.
void Close(Link& link)
{
    if (!link.host)
        return;
    if (link.up && !link.sealedByOthers)
    {
        if (link.sealed)
        {
            // The server ends a secured link at its farewell and frees its slot once it acknowledged
            // it; no ENet disconnection follows.
            const uint8_t farewell[3] = {kFrameControl, kControlFarewell, kIDDisconnectionNotification};
            SendFrame(link, farewell, sizeof(farewell), 0);
            link.proof->Flush();
            WaitFor(
                link,
                [&]
                {
                    return !link.up || (enet_list_empty(&link.peer->outgoingCommands) &&
                                        enet_list_empty(&link.peer->sentReliableCommands));
                },
                kCloseWait);
        }
        else
        {
            enet_peer_disconnect(link.peer, kIDDisconnectionNotification);
            link.proof->Flush();
            WaitFor(
                link, [&] { return !link.up; }, kCloseWait);
        }
    }
    link.proof.reset();
    enet_host_destroy(link.host);
    link.host = nullptr;
    link.peer = nullptr;
    link.up = link.sealed = link.answered = link.accepted = link.offered = link.sealedByOthers = false;
    link.nonce = 0;
    link.guid = 0;
}

// The token for the link's own socket, asked for before ENet has read anything from it; false when
// none came.
bool FetchToken(Link& link, const ENetAddress& server)
{
    uint8_t request[kTokenDatagramSize];
    const uint64_t asked = TransportPeer::GetTime();
    WriteTokenRequest(request, asked);
    for (int ask = 0; ask < kTokenAsks; ++ask)
    {
        ENetBuffer buffer{request, sizeof(request)};
        enet_socket_send(link.host->socket, &server, &buffer, 1);
        const auto deadline = std::chrono::steady_clock::now() + kTokenAskInterval;
        while (std::chrono::steady_clock::now() < deadline)
        {
            enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
            if (enet_socket_wait(link.host->socket, &condition, 1) != 0 ||
                !(condition & ENET_SOCKET_WAIT_RECEIVE))
                continue;
            uint8_t answer[kTokenDatagramSize + 1];
            ENetBuffer into{answer, sizeof(answer)};
            ENetAddress from;
            const int size = enet_socket_receive(link.host->socket, &from, &into, 1);
            uint64_t nonce = 0;
            if (size > 0 && from.host == server.host && from.port == server.port &&
                ReadTokenAnswer(answer, size_t(size), nonce, link.token) && nonce == asked)
                return true;
        }
    }
    return false;
}

// A new ENet link to `port` (the transport's handshake not begun); false when ENet's did not finish.
bool Open(Link& link, uint16_t port)
{
    Close(link);
    ENetAddress bind;
    bind.host = htonl(kLoopback);
    bind.port = 0;
    link.host = enet_host_create(&bind, 1, 3, 0, 0);
    if (!link.host)
        std::abort();
    link.proof = std::make_unique<LinkProof>(link.host);
    ENetAddress bound;
    enet_socket_get_address(link.host->socket, &bound);
    link.address = SystemAddress(kLoopback, bound.port);
    link.lastPump = std::chrono::steady_clock::now();
    link.longestGap = {};
    ENetAddress server;
    server.host = htonl(kLoopback);
    server.port = port;
    if (!FetchToken(link, server))
        return false;
    link.peer = link.proof->Connect(server, 3, link.token);
    if (!link.peer)
        std::abort();
    return WaitFor(link, [&] { return link.up; });
}

// A link through the whole handshake, as the transport's own client makes it.
bool Establish(Link& link, uint16_t port)
{
    if (!Open(link, port))
        return false;
    SendOffer(link);
    link.proof->Flush();
    if (!WaitFor(link, [&] { return link.answered || !link.up; }) || !link.up)
        return false;
    SendHello(link);
    link.proof->Flush();
    if (!WaitFor(link, [&] { return link.accepted || !link.up; }) || !link.up)
        return false;
    SendReady(link);
    link.proof->Flush();
    return true;
}

struct Server
{
    bool secured = false;
    TransportPeer peer;
    uint16_t port = 0;
    // A link of its own that only carries markers: once the server has handed one on, it has handled
    // every datagram sent before it (one socket, read in order).
    Link witness;
    Link established;
    Link fresh;
    uint32_t marker = 0;
    bool sealedSentOnEstablished = false;
    // How long the server's socket thread may have gone without a round since the established link was
    // opened, at most: a marker handed on shows a round between its sending and its arrival, so two in
    // a row bound the time between rounds by the first one's sending and the second one's arrival (a
    // marker not handed on bounds nothing). A starved server ends its links by the time-out at its
    // next round, before it reads the answers that came meanwhile.
    std::chrono::steady_clock::time_point lastMarkerSent;
    std::chrono::steady_clock::duration longestSilence{};
    // The established link was reported lost while this side was up and serviced it; judged once the
    // server's silence around the report is known.
    bool lostWhileServiced = false;
};

void Note(Server& server, const TransportPacket& packet)
{
    const Link& link = server.established;
    if (!server.secured || !packet.isReport || packet.data.empty() || packet.systemAddress != link.address ||
        packet.guid.value != link.guid || server.sealedSentOnEstablished)
        return;
    // A secured link ends as a disconnection only by its other side's sealed farewell, and it is not
    // lost while both sides serviced it well within the time-out: nothing unsealed ends it.
    if (packet.data[0] == kIDDisconnectionNotification)
        std::abort();
    if (packet.data[0] == kIDConnectionLost && link.up && link.longestGap < kTimeout / 2)
        server.lostWhileServiced = true;
}

// Takes what the server handed on, noting its reports; true once the marker was among it.
bool Drain(Server& server, const uint8_t* marker)
{
    bool seen = false;
    TransportPacket packet;
    while (server.peer.Receive(packet))
    {
        if (packet.systemAddress == server.witness.address && !packet.isReport)
            seen |= packet.data.size() == 4 && std::memcmp(packet.data.data(), marker, 4) == 0;
        else
            Note(server, packet);
    }
    return seen;
}

// Waits until the server has handled everything sent so far, noting what it reported; then takes the
// answers it sent. False when the witness link is gone (it is made again).
bool Sync(Server& server)
{
    const auto sent = std::chrono::steady_clock::now();
    uint8_t marker[5] = {kFrameUser, 0xF5};
    WriteBigEndian(marker + 1, ++server.marker, 4);
    SendFrame(server.witness, marker, sizeof(marker), 0);
    for (Link* link : {&server.established, &server.fresh, &server.witness})
        if (link->host)
            link->proof->Flush();
    bool seen = false;
    const bool done = WaitFor(server.witness,
                              [&]
                              {
                                  Pump(server.established);
                                  Pump(server.fresh);
                                  seen |= Drain(server, marker + 1);
                                  return seen;
                              });
    // The server's round that handed the marker on is over once its lock is free: its answers are out,
    // and what else it reported in that round (after the marker, perhaps) is queued.
    server.peer.GetLastPing(server.witness.address);
    Drain(server, marker + 1);
    Pump(server.established);
    Pump(server.fresh);
    server.sealedSentOnEstablished = false;
    server.longestSilence =
        done ? std::max(server.longestSilence, std::chrono::steady_clock::now() - server.lastMarkerSent)
             : std::chrono::steady_clock::duration::max();
    server.lastMarkerSent = sent;
    if (server.lostWhileServiced && server.longestSilence < kTimeout / 2)
        std::abort();
    server.lostWhileServiced = false;
    if (!done)
        Establish(server.witness, server.port);
    return done;
}

Server& GetServer(bool secured)
{
    static Server* servers[2] = {};
    Server*& server = servers[secured];
    if (server)
        return *server;
    server = new Server();
    server->secured = secured;
    if (secured)
        server->peer.InitializeSecurity();
    TransportSettings settings;
    settings.timeoutMilliseconds = kTimeoutMilliseconds;
    server->peer.SetSettings(settings);
    if (server->peer.Startup(kServerSlots, 0, "127.0.0.1") != StartupResult::Started)
        std::abort();
    server->peer.SetMaximumIncomingConnections(kServerSlots);
    server->peer.SetIncomingPassword(kPassword);
    server->port = server->peer.GetInternalID().port;
    if (!Establish(server->witness, server->port))
        std::abort();
    return *server;
}

// The established link, made again when it ended or its nonces ran far.
void KeepEstablished(Server& server)
{
    Link& link = server.established;
    if (link.up && link.accepted && link.nonce < kNonceLimit && server.peer.IsConnected(link.address))
        return;
    if (link.host)
    {
        server.sealedSentOnEstablished = true;
        Close(link);
        Sync(server);
    }
    server.lastMarkerSent = std::chrono::steady_clock::now();
    server.longestSilence = {};
    Establish(link, server.port);
    Sync(server);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Server& server = GetServer(data[0] & 1);
    const bool beforeSeal = data[0] & 2;
    Link& link = beforeSeal ? server.fresh : server.established;
    if (beforeSeal)
        Open(link, server.port);
    else
        KeepEstablished(server);

    for (size_t at = 1; at + 2 <= size;)
    {
        const uint8_t op = data[at];
        const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        const uint8_t* bytes = data + at + 2;
        at += 2 + length;
        const uint8_t channel = uint8_t(((op >> 4) & 3) % 3);
        // Frames sealed with this side's keys may end the link (a farewell among them).
        const bool sealedByUs = link.sealed && ((op & 7) == 0 || (op & 7) == 2 || (op & 7) >= 6);
        if (!beforeSeal && sealedByUs)
            server.sealedSentOnEstablished = true;
        switch (op & 7)
        {
        case 0:
            SendFrame(link, bytes, length, channel);
            break;
        case 1:
            SendPacket(link, bytes, length, channel);
            break;
        case 2:
            if (length > 8 && link.sealed)
            {
                const uint64_t counter = ReadBigEndian64(bytes);
                SendSealedAt(link, counter, bytes + 8, length - 8, channel);
                // Later frames of ours stay inside the replay window.
                if (counter >= link.nonce)
                    link.nonce = counter + 1;
            }
            else
                SendPacket(link, bytes, length, channel);
            break;
        case 3:
            SendDatagram(link, bytes, length, op & 8, op & 64, op & 128);
            break;
        case 4:
            SendOffer(link);
            Sync(server);
            break;
        case 5:
            Sync(server);
            break;
        case 6:
            SendHello(link);
            break;
        case 7:
            SendReady(link);
            break;
        }
    }
    Sync(server);
    if (beforeSeal)
        Close(link);
    return 0;
}
