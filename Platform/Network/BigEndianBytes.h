// 64-bit numbers to and from big-endian bytes, as the transport's own datagrams and frames carry them.
#pragma once
#include <cstdint>

inline void WriteBigEndian64(uint8_t* out, uint64_t value)
{
    for (int i = 7; i >= 0; --i, value >>= 8)
        out[i] = uint8_t(value);
}

inline uint64_t ReadBigEndian64(const uint8_t* in)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | in[i];
    return value;
}
