// Platform/Network/ConnectionToken.h
// The exchange that comes before every link: a listening peer keeps nothing for a connection request
// until its sender has shown that it receives datagrams at the address and port it sends from.
//
// The connecting side sends a token request outside every link; the listening side answers it with a
// token keyed to the sender's address and port and to the time, and allocates nothing. The connecting
// side then sends ENet's connection request with the token in the request's 32-bit data field; a request
// whose token is not the one its sender's address and port were given is dropped before ENet sees it.
// A sender that cannot receive at its address (a spoofed one) never learns its token, and a token is
// worth nothing from another address or port, or once its secret has gone.
//
// Tokens: SipHash-2-4 (libsodium's short keyed hash, cheap enough to check every request of a flood)
// of the address and port under a secret drawn from the system's random source, cut to 32 bits. The
// secret is replaced every `kPeriodMilliseconds`, and a token is taken under the current secret and the
// one before it: it lives one to two periods. Guessing one blindly takes about 2^31 requests per
// address and port, which the half-open room bounds anyway.
//
// Datagrams (both of `kTokenDatagramSize` bytes, so an answer is never larger than what asked for it,
// and a peer cannot be used to send more at someone else than was sent to it):
//   request: [8-byte magic][u64 the asker's nonce][4 zero bytes]
//   answer:  [8-byte magic][u64 the nonce echoed][u32 token]
// all numbers big-endian. The asker takes only an answer that echoes its own nonce, from the address
// it asked.
#pragma once
#include "Platform/Network/NetworkAddress.h"

#include <cstddef>
#include <cstdint>

constexpr size_t kTokenDatagramSize = 20;

void WriteTokenRequest(uint8_t (&out)[kTokenDatagramSize], uint64_t nonce);
bool ReadTokenRequest(const uint8_t* data, size_t size, uint64_t& nonce);
void WriteTokenAnswer(uint8_t (&out)[kTokenDatagramSize], uint64_t nonce, uint32_t token);
bool ReadTokenAnswer(const uint8_t* data, size_t size, uint64_t& nonce, uint32_t& token);

// The listening side's secrets. Times are milliseconds of one monotonic clock; not thread-safe (the
// transport's socket thread uses it under its lock).
class ConnectionTokens
{
public:
    static constexpr uint64_t kPeriodMilliseconds = 10000;

    ConnectionTokens();
    ~ConnectionTokens();
    ConnectionTokens(const ConnectionTokens&) = delete;
    ConnectionTokens& operator=(const ConnectionTokens&) = delete;

    // Draws both secrets anew: tokens given before are worth nothing from here on.
    void Start(uint64_t now);
    uint32_t Issue(const SystemAddress& sender, uint64_t now);
    bool Check(const SystemAddress& sender, uint32_t token, uint64_t now);

private:
    static constexpr size_t kSecretBytes = 16;
    void Rotate(uint64_t now);
    uint32_t Compute(const uint8_t* secret, const SystemAddress& sender) const;

    uint8_t m_Current[kSecretBytes] = {};
    uint8_t m_Previous[kSecretBytes] = {};
    uint64_t m_Start = 0;
    uint64_t m_Period = 0; // the number of the period whose secret is m_Current, from m_Start
};
