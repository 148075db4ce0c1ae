/*
 * Builds and parses the two fixed-size datagrams of the token exchange, and derives tokens from a
 * pair of rolling secrets. No issued token is stored: `Check` computes it again from the sender's
 * address and port and compares. There is no timer either, since `Issue` and `Check` both call
 * `Rotate` with the caller's time before they touch a secret.
 */
#include "Platform/Network/ConnectionToken.h"

#include <cstring>
#include <sodium.h>

// `Compute` hands a bare pointer to `crypto_shorthash`, which reads this many key bytes from it,
// so the header's secret size has to agree.
static_assert(crypto_shorthash_KEYBYTES == 16 && crypto_shorthash_BYTES == 8);

namespace
{
const uint8_t kRequestMagic[8] = {'Q', 'U', 'E', 'L', 'T', 'T', 'Q', 1};
const uint8_t kAnswerMagic[8] = {'Q', 'U', 'E', 'L', 'T', 'T', 'A', 1};

// Fills from the last byte backwards and keeps just the low `bytes` bytes: 0x1234 written in 2
// bytes gives 0x12, 0x34.
void WriteBigEndian(uint8_t* out, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        out[i] = uint8_t(value);
}

uint64_t ReadBigEndian(const uint8_t* in, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | in[i];
    return value;
}

bool IsTokenDatagram(const uint8_t* data, size_t size, const uint8_t (&magic)[8])
{
    // The size is compared first, so `memcmp` and the fixed offsets used by the readers stay
    // inside the datagram.
    return size == kTokenDatagramSize && std::memcmp(data, magic, sizeof(magic)) == 0;
}
} // namespace

void WriteTokenRequest(uint8_t (&out)[kTokenDatagramSize], uint64_t nonce)
{
    std::memcpy(out, kRequestMagic, sizeof(kRequestMagic));
    WriteBigEndian(out + 8, nonce, 8);
    // Padding up to the answer's size; it also leaves no byte of `out` unset. `ReadTokenRequest`
    // does not look at it.
    WriteBigEndian(out + 16, 0, 4);
}

bool ReadTokenRequest(const uint8_t* data, size_t size, uint64_t& nonce)
{
    if (!IsTokenDatagram(data, size, kRequestMagic))
        return false;
    nonce = ReadBigEndian(data + 8, 8);
    return true;
}

void WriteTokenAnswer(uint8_t (&out)[kTokenDatagramSize], uint64_t nonce, uint32_t token)
{
    std::memcpy(out, kAnswerMagic, sizeof(kAnswerMagic));
    WriteBigEndian(out + 8, nonce, 8);
    WriteBigEndian(out + 16, token, 4);
}

bool ReadTokenAnswer(const uint8_t* data, size_t size, uint64_t& nonce, uint32_t& token)
{
    if (!IsTokenDatagram(data, size, kAnswerMagic))
        return false;
    nonce = ReadBigEndian(data + 8, 8);
    token = uint32_t(ReadBigEndian(data + 16, 4));
    return true;
}

ConnectionTokens::ConnectionTokens()
{
    // Random from the first use on, even before a start.
    Start(0);
}

ConnectionTokens::~ConnectionTokens()
{
    // Unlike a plain `memset` just before the object ends, `sodium_memzero` is not optimised away.
    sodium_memzero(m_Current, sizeof(m_Current));
    sodium_memzero(m_Previous, sizeof(m_Previous));
}

void ConnectionTokens::Start(uint64_t now)
{
    randombytes_buf(m_Current, sizeof(m_Current));
    randombytes_buf(m_Previous, sizeof(m_Previous));
    m_Start = now;
    m_Period = 0;
}

void ConnectionTokens::Rotate(uint64_t now)
{
    // A time before the start counts as period 0, as the unsigned subtraction would wrap. With a
    // start at 5000, a time of 26000 gives 21000 / 10000 = period 2; coming from period 0, that
    // redraws both secrets.
    const uint64_t period = now < m_Start ? 0 : (now - m_Start) / kPeriodMilliseconds;
    if (period <= m_Period)
        return;
    // Unused for two periods or more: both secrets are past their time.
    if (period - m_Period >= 2)
        randombytes_buf(m_Previous, sizeof(m_Previous));
    else
        std::memcpy(m_Previous, m_Current, sizeof(m_Current));
    // Has to come after the copy above, or the outgoing secret would be lost and its tokens
    // refused one period early.
    randombytes_buf(m_Current, sizeof(m_Current));
    m_Period = period;
}

uint32_t ConnectionTokens::Compute(const uint8_t* secret, const SystemAddress& sender) const
{
    uint8_t input[6];
    WriteBigEndian(input, sender.binaryAddress, 4);
    WriteBigEndian(input + 4, sender.port, 2);
    uint8_t hash[crypto_shorthash_BYTES];
    crypto_shorthash(hash, input, sizeof(input), secret);
    return uint32_t(ReadBigEndian(hash, 4));
}

uint32_t ConnectionTokens::Issue(const SystemAddress& sender, uint64_t now)
{
    Rotate(now);
    return Compute(m_Current, sender);
}

bool ConnectionTokens::Check(const SystemAddress& sender, uint32_t token, uint64_t now)
{
    Rotate(now);
    // Both are computed whichever matches, so the time taken tells nothing.
    const bool current = Compute(m_Current, sender) == token;
    const bool previous = Compute(m_Previous, sender) == token;
    return current | previous;
}
