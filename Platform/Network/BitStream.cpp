#include "Platform/Network/BitStream.h"

#include <cstring>

BitStream::BitStream(const uint8_t* data, size_t size) : m_Data(data, data + size), m_WriteBits(size * 8) {}

void BitStream::Reset()
{
    m_Data.clear();
    m_WriteBits = 0;
    m_ReadBits = 0;
    m_Failed = false;
}

void BitStream::WriteBit(bool value)
{
    if (m_WriteBits % 8 == 0)
        m_Data.push_back(0);
    if (value)
        m_Data[m_WriteBits / 8] |= uint8_t(0x80u >> (m_WriteBits % 8));
    ++m_WriteBits;
}

void BitStream::WriteBigEndian(uint64_t value, unsigned bitCount)
{
    if (m_WriteBits % 8 == 0 && bitCount % 8 == 0)
    {
        for (unsigned shift = bitCount; shift > 0; shift -= 8)
            m_Data.push_back(uint8_t(value >> (shift - 8)));
        m_WriteBits += bitCount;
        return;
    }
    for (unsigned bit = bitCount; bit > 0; --bit)
        WriteBit((value >> (bit - 1)) & 1);
}

void BitStream::WriteBitsLittleEndian(uint32_t value, unsigned bitCount)
{
    if (bitCount > 32)
        bitCount = 32;
    while (bitCount > 0)
    {
        unsigned take = bitCount < 8 ? bitCount : 8;
        WriteBigEndian(value & ((1u << take) - 1), take);
        value >>= 8;
        bitCount -= take;
    }
}

void BitStream::WriteFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    WriteUInt32(bits);
}

void BitStream::WriteBytes(const uint8_t* data, size_t size)
{
    if (m_WriteBits % 8 == 0)
    {
        m_Data.insert(m_Data.end(), data, data + size);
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
    for (size_t bit = 0; bit < other.m_WriteBits; ++bit)
        WriteBit((other.m_Data[bit / 8] >> (7 - bit % 8)) & 1);
}

void BitStream::AlignWriteToByte()
{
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
    uint64_t value = 0;
    if (m_ReadBits % 8 == 0 && bitCount % 8 == 0)
    {
        for (unsigned i = 0; i < bitCount / 8; ++i)
            value = (value << 8) | m_Data[m_ReadBits / 8 + i];
        m_ReadBits += bitCount;
        return value;
    }
    for (unsigned i = 0; i < bitCount; ++i)
        value = (value << 1) | uint64_t(ReadBit());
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
    m_ReadBits = aligned < m_WriteBits ? aligned : m_WriteBits;
}

void BitStream::SetReadOffset(size_t bit)
{
    m_ReadBits = bit < m_WriteBits ? bit : m_WriteBits;
}
