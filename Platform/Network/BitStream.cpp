/*
 * Keeps one byte vector with separate write and read positions counted in bits. Writers make room
 * and move the end forward; readers pass a bounds check before touching a byte, and once it fails
 * they consume nothing more until a reset. Byte-aligned runs are copied whole, and others go
 * through the bit routines.
 */
#include "Platform/Network/BitStream.h"

#include <cstring>

BitStream::BitStream(const uint8_t* data, size_t size) : m_Data(data, data + size), m_WriteBits(size * 8) {}

void BitStream::Reset()
{
    // The bytes stay as room for the next message (a view's send reuses one stream for every view).
    m_WriteBits = 0;
    m_ReadBits = 0;
    m_Failed = false;
}

void BitStream::Grow(size_t size)
{
    if (size <= m_Data.size())
        return;
    // Doubling keeps repeated small writes cheap, with 64 bytes as the least: an empty stream
    // asked for 8 gets 64, and a full 64 asked for 72 gets 128.
    size_t grown = m_Data.size() * 2;
    m_Data.resize(grown > size ? grown : (size > 64 ? size : 64));
}

void BitStream::WriteBytes(const uint8_t* data, size_t size)
{
    if (m_WriteBits % 8 == 0)
    {
        Grow(m_WriteBits / 8 + size);
        if (size > 0)
            std::memcpy(m_Data.data() + m_WriteBits / 8, data, size);
        m_WriteBits += size * 8;
        return;
    }
    for (size_t i = 0; i < size; ++i)
        WriteUInt8(data[i]);
}

void BitStream::WriteString(const std::string& text)
{
    size_t size = text.size() < 65535 ? text.size() : 65535;
    WriteUInt16(uint16_t(size));
    WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), size);
}

void BitStream::WriteStream(const BitStream& other)
{
    const size_t wholeBytes = other.m_WriteBits / 8;
    for (size_t i = 0; i < wholeBytes; ++i)
        WriteUInt8(other.m_Data[i]);
    // The leftover bits sit at the top of the last byte, so they are shifted down first: 11 used
    // bits give one whole byte, then 3 bits after a shift by 5.
    const unsigned rest = unsigned(other.m_WriteBits % 8);
    if (rest != 0)
        WriteBits(other.m_Data[wholeBytes] >> (8 - rest), rest);
}

void BitStream::AlignWriteToByte()
{
    // No byte is touched, since the skipped bits are already zero: 11 becomes 16.
    m_WriteBits = (m_WriteBits + 7) / 8 * 8;
}

bool BitStream::Need(size_t bitCount)
{
    if (m_Failed || bitCount > GetBitsLeft())
    {
        m_Failed = true;
        return false;
    }
    return true;
}

bool BitStream::ReadBit()
{
    if (!Need(1))
        return false;
    bool value = (m_Data[m_ReadBits / 8] >> (7 - m_ReadBits % 8)) & 1;
    ++m_ReadBits;
    return value;
}

uint64_t BitStream::ReadBigEndian(unsigned bitCount)
{
    if (!Need(bitCount))
        return 0;
    // A byte's worth (or what is left of the byte) at a time.
    uint64_t value = 0;
    for (unsigned left = bitCount; left > 0;)
    {
        // Four bits read from bit 6 take the last 2 of that byte, then the top 2 of the next.
        const unsigned inByte = 8 - unsigned(m_ReadBits % 8);
        const unsigned take = left < inByte ? left : inByte;
        const unsigned bits = unsigned(m_Data[m_ReadBits / 8] >> (inByte - take)) & ((1u << take) - 1);
        value = (value << take) | bits;
        m_ReadBits += take;
        left -= take;
    }
    return value;
}

uint32_t BitStream::ReadBitsLittleEndian(unsigned bitCount)
{
    if (bitCount > 32 || !Need(bitCount))
    {
        m_Failed = true;
        return 0;
    }
    uint32_t value = 0;
    for (unsigned shift = 0; bitCount > 0; shift += 8)
    {
        unsigned take = bitCount < 8 ? bitCount : 8;
        // Mirrors the writer: 12 bits holding 0xABC arrive as 0xBC, then 0xA, which is shifted up
        // by 8.
        value |= uint32_t(ReadBigEndian(take)) << shift;
        bitCount -= take;
    }
    return value;
}

float BitStream::ReadFloat()
{
    uint32_t bits = ReadUInt32();
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void BitStream::ReadBytes(uint8_t* out, size_t size)
{
    // Dividing first keeps a huge size from overflowing `size * 8` and passing the check.
    if (size > GetBitsLeft() / 8 || !Need(size * 8))
    {
        m_Failed = true;
        std::memset(out, 0, size);
        return;
    }
    if (m_ReadBits % 8 == 0)
    {
        std::memcpy(out, m_Data.data() + m_ReadBits / 8, size);
        m_ReadBits += size * 8;
        return;
    }
    for (size_t i = 0; i < size; ++i)
        out[i] = ReadUInt8();
}

std::string BitStream::ReadString()
{
    uint16_t size = ReadUInt16();
    // Checked before the text is allocated, so a false length costs no memory.
    if (m_Failed || size > GetBitsLeft() / 8)
    {
        m_Failed = true;
        return std::string();
    }
    std::string text(size, '\0');
    ReadBytes(reinterpret_cast<uint8_t*>(text.data()), size);
    return text;
}

uint32_t BitStream::ReadCount(size_t elementSize)
{
    uint32_t count = ReadUInt32();
    if (m_Failed)
        return 0;
    // Divides rather than multiplies, so a large count cannot wrap; an element size of 0 skips the
    // check.
    if (elementSize > 0 && count > GetBitsLeft() / 8 / elementSize)
    {
        m_Failed = true;
        return 0;
    }
    return count;
}

void BitStream::IgnoreBits(size_t bitCount)
{
    if (Need(bitCount))
        m_ReadBits += bitCount;
}

void BitStream::AlignReadToByte()
{
    size_t aligned = (m_ReadBits + 7) / 8 * 8;
    // A stream ending mid-byte stops at its end: from bit 9 of 11, the position becomes 11, not
    // 16.
    m_ReadBits = aligned < m_WriteBits ? aligned : m_WriteBits;
}

void BitStream::SetReadOffset(size_t bit)
{
    m_ReadBits = bit < m_WriteBits ? bit : m_WriteBits;
}
