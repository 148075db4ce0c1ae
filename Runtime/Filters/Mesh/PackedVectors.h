// Runtime/Filters/Mesh/PackedVectors.h
// Lossy, bit-packed arrays of floats, unsigned integers and unit quaternions, as stored in compressed
// meshes and compressed animation curves.
//
// Bit stream: values follow one another in a fixed number of bits each, least significant bit first,
// filling every byte from its lowest unused bit upwards (a value may continue into the next byte);
// item k of a vector of bit size b starts at bit k * b. The data holds ceil(count * b / 8) bytes.
//
//   PackedFloatVector  m_NumItems, m_Range (max - min), m_Start (min), m_BitSize (0-32), m_Data: each
//                      value quantised to a fraction of the range in m_BitSize bits.
//   PackedIntVector    m_NumItems, m_BitSize (just wide enough for the largest value), m_Data.
//   PackedQuatVector   m_NumItems, m_Data: 32 bits per quaternion (3 flag bits naming the largest
//                      component and its sign, then the other three in 9, 10 and 10 bits).
// All three are serialized as "PackedBitVector". A record read from a file may be malformed (bit size
// above 32, fewer data bytes than its items need, implausibly many items): IsWellFormed tells, and the
// unpacking functions must only be called on well-formed records. Pure value types, any thread.
#pragma once
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Math/Quaternion.h"

#include <cstdint>
#include <vector>

// The most items a packed record may claim (a record of bit size 0 stores no bytes for them).
constexpr uint32_t kMaxPackedItems = 1u << 24;

class PackedFloatVector
{
public:
    // Quantises `count` floats into `bitSize` bits each; with `adjustBitSize` the bit size grows by
    // ceil(log2(range)) (kept within 0-32; 0 when all values are equal).
    void PackFloats(const float* data, int count, int bitSize, bool adjustBitSize);
    // Writes `count` values from item `first` on (-1: all items).
    void UnpackFloats(float* out, int first, int count = -1) const;
    bool IsWellFormed() const;

    uint32_t m_NumItems = 0;
    float m_Range = 0;
    float m_Start = 0;
    UInt8 m_BitSize = 0;
    std::vector<UInt8> m_Data;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

class PackedIntVector
{
public:
    void PackInts(const uint32_t* values, int count);
    void PackInts(const uint16_t* values, int count);
    // Writes m_NumItems values; the 16-bit form keeps their low 16 bits.
    void UnpackInts(uint32_t* out) const;
    void UnpackInts(uint16_t* out) const;
    bool IsWellFormed() const;

    uint32_t m_NumItems = 0;
    UInt8 m_BitSize = 0;
    std::vector<UInt8> m_Data;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

class PackedQuatVector
{
public:
    void PackQuats(const Quaternionf* quaternions, int count);
    void UnpackQuats(Quaternionf* out) const;
    bool IsWellFormed() const;

    uint32_t m_NumItems = 0;
    std::vector<UInt8> m_Data;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
    }
};
