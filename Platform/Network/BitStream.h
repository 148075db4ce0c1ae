// A stream of bits for network messages.
// Bits are packed most significant first within each byte. Multi-byte numbers travel in network byte
// order (big-endian), written at the current bit position (not aligned unless asked). Every read past
// the end, or of a count larger than what is left, sets a sticky failure and yields zero; callers check
// `Failed()` once at the end. A stream made over received bytes copies them.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class BitStream
{
public:
    BitStream() = default;
    BitStream(const uint8_t* data, size_t size);

    // Empties the stream and clears the failure.
    void Reset();

    // Writing.
    void Write0() { WriteBit(false); }
    void Write1() { WriteBit(true); }
    void WriteBit(bool value) { WriteBits(value ? 1u : 0u, 1); }
    // The low `bitCount` bits (at most 32) of `value`, in the order of its little-endian bytes, each
    // byte's bits right-aligned: whole low bytes first, then the remaining high bits.
    void WriteBitsLittleEndian(uint32_t value, unsigned bitCount)
    {
        for (bitCount = bitCount < 32 ? bitCount : 32; bitCount > 0; value >>= 8)
        {
            const unsigned take = bitCount < 8 ? bitCount : 8;
            WriteBits(value & 0xFFu, take);
            bitCount -= take;
        }
    }
    void WriteUInt8(uint8_t value) { WriteBits(value, 8); }
    void WriteUInt16(uint16_t value) { WriteBits(value, 16); }
    void WriteUInt32(uint32_t value) { WriteBits(value, 32); }
    void WriteUInt64(uint64_t value)
    {
        WriteBits(uint32_t(value >> 32), 32);
        WriteBits(uint32_t(value), 32);
    }
    void WriteInt32(int32_t value) { WriteBits(uint32_t(value), 32); }
    void WriteFloat(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        WriteBits(bits, 32);
    }
    void WriteBytes(const uint8_t* data, size_t size);
    // A text of at most 65535 bytes as [u16 length][bytes]; a longer one is cut there.
    void WriteString(const std::string& text);
    // Appends the used bits of another stream.
    void WriteStream(const BitStream& other);
    void AlignWriteToByte();

    // Reading.
    bool ReadBit();
    uint32_t ReadBitsLittleEndian(unsigned bitCount);
    uint8_t ReadUInt8() { return uint8_t(ReadBigEndian(8)); }
    uint16_t ReadUInt16() { return uint16_t(ReadBigEndian(16)); }
    uint32_t ReadUInt32() { return uint32_t(ReadBigEndian(32)); }
    uint64_t ReadUInt64() { return ReadBigEndian(64); }
    int32_t ReadInt32() { return int32_t(uint32_t(ReadBigEndian(32))); }
    float ReadFloat();
    // Fills `out` with `size` bytes; on failure `out` is zeroed.
    void ReadBytes(uint8_t* out, size_t size);
    std::string ReadString();
    // Reads a u32 count of elements of `elementSize` bytes each; fails (yielding 0) when they cannot
    // all be present in what is left.
    uint32_t ReadCount(size_t elementSize);
    void IgnoreBits(size_t bitCount);
    void AlignReadToByte();

    bool Failed() const { return m_Failed; }
    size_t GetNumberOfBitsUsed() const { return m_WriteBits; }
    size_t GetNumberOfBytesUsed() const { return (m_WriteBits + 7) / 8; }
    size_t GetReadOffset() const { return m_ReadBits; }
    void SetReadOffset(size_t bit);
    size_t GetBitsLeft() const { return m_WriteBits > m_ReadBits ? m_WriteBits - m_ReadBits : 0; }
    const uint8_t* GetData() const { return m_Data.data(); }

private:
    // The low `bitCount` bits (1 to 32) of `value`, most significant first, at any bit position in one
    // go: the last byte's written bits and the value, left-aligned in a word stored whole into the room
    // past the end (its low bits clear what was there).
    void WriteBits(uint32_t value, unsigned bitCount)
    {
        const size_t byte = m_WriteBits / 8;
        const unsigned used = unsigned(m_WriteBits % 8);
        if (byte + 8 > m_Data.size())
            Grow(byte + 8);
        uint8_t* out = m_Data.data() + byte;
        uint64_t word = (uint64_t(value) & ((uint64_t(1) << bitCount) - 1)) << (64 - used - bitCount);
        word |= uint64_t(out[0] & ~(0xFFu >> used) & 0xFFu) << 56;
        if constexpr (std::endian::native == std::endian::little)
            word = __builtin_bswap64(word);
        std::memcpy(out, &word, sizeof(word));
        m_WriteBits += bitCount;
    }
    // Makes `m_Data` at least `size` bytes long (bytes past the used ones are room of any value).
    void Grow(size_t size);
    uint64_t ReadBigEndian(unsigned bitCount);
    bool Need(size_t bitCount);

    // Its first GetNumberOfBytesUsed() bytes are the stream, the unused bits of the last one zero; what
    // follows is room kept for writing (a reset keeps it), never read.
    std::vector<uint8_t> m_Data;
    size_t m_WriteBits = 0;
    size_t m_ReadBits = 0;
    bool m_Failed = false;
};
