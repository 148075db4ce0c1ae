/*
 * Packs floats, unsigned integers and quaternions into bit streams and restores them. Each packer
 * sizes and zeroes its bytes, then merges every value in with WriteBits at a position computed
 * from the item's index; the unpackers compute the same positions and fetch with ReadBits. Neither
 * helper checks bounds, so a loaded record has to pass IsWellFormed before it is unpacked.
 */
#include "Runtime/Filters/Mesh/PackedVectors.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
uint32_t MaskOfBits(int bits)
{
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

// Rounds up to whole bytes: 3 items of 5 bits are 15 bits, so (15 + 7) / 8 = 2 bytes. The 64-bit
// product can't wrap for any 32-bit item count.
uint64_t DataBytesFor(uint64_t items, int bits)
{
    return (items * static_cast<uint64_t>(bits) + 7) / 8;
}

// ORs the value in, lowest bits first, so the target bits must still be zero. 10 bits at position
// 5 put 3 into the top of byte 0 and 7 into the bottom of byte 1.
void WriteBits(std::vector<UInt8>& data, uint64_t bitPosition, uint32_t value, int bits)
{
    for (int written = 0; written < bits;)
    {
        const uint64_t position = bitPosition + static_cast<uint64_t>(written);
        const int shift = static_cast<int>(position % 8);
        const int chunk = std::min(8 - shift, bits - written);
        const uint32_t part = (value >> written) & ((1u << chunk) - 1u);
        data[static_cast<size_t>(position / 8)] |= static_cast<UInt8>(part << shift);
        written += chunk;
    }
}

// The caller guarantees the bytes are there (IsWellFormed).
uint32_t ReadBits(const std::vector<UInt8>& data, uint64_t bitPosition, int bits)
{
    if (bits == 0)
        return 0;
    // A 32-bit value that starts at bit 7 of a byte spans (7 + 32 + 7) / 8 = 5 bytes, which is why
    // they are gathered in 64 bits before the shift.
    const size_t first = static_cast<size_t>(bitPosition / 8);
    const int shift = static_cast<int>(bitPosition % 8);
    const int byteCount = (shift + bits + 7) / 8;
    uint64_t accumulated = 0;
    for (int i = 0; i < byteCount; ++i)
        accumulated |= static_cast<uint64_t>(data[first + static_cast<size_t>(i)]) << (8 * i);
    return static_cast<uint32_t>(accumulated >> shift) & MaskOfBits(bits);
}

// The bits `value` needs: ceil(log2(value + 1)), counted exactly.
int BitWidth(uint32_t value)
{
    int bits = 0;
    while (bits < 32 && (value >> bits) != 0)
        ++bits;
    return bits;
}

// Needs two passes, as the width depends on the largest value: {3, 9, 4} takes 4 bits each, 12
// bits in 2 bytes. All zeros take width 0 and no data.
template <class Value> void PackIntValues(PackedIntVector& vector, const Value* values, int count)
{
    uint32_t largest = 0;
    for (int i = 0; i < count; ++i)
        largest = std::max<uint32_t>(largest, values[i]);
    vector.m_NumItems = static_cast<uint32_t>(std::max(count, 0));
    vector.m_BitSize = static_cast<UInt8>(BitWidth(largest));
    vector.m_Data.assign(static_cast<size_t>(DataBytesFor(vector.m_NumItems, vector.m_BitSize)), 0);
    for (int i = 0; i < count; ++i)
        WriteBits(vector.m_Data, static_cast<uint64_t>(i) * vector.m_BitSize, values[i], vector.m_BitSize);
}

template <class Value> void UnpackIntValues(const PackedIntVector& vector, Value* out)
{
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
        out[i] = static_cast<Value>(
            ReadBits(vector.m_Data, static_cast<uint64_t>(i) * vector.m_BitSize, vector.m_BitSize));
}
} // namespace

// ---- floats ---------------------------------------------------------------------------------------------

void PackedFloatVector::PackFloats(const float* data, int count, int bitSize, bool adjustBitSize)
{
    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < count; ++i)
    {
        if (data[i] < minimum)
            minimum = data[i];
        if (data[i] > maximum)
            maximum = data[i];
    }
    if (count <= 0 || minimum > maximum)
        minimum = maximum = 0; // nothing (or nothing finite) to measure
    m_Range = maximum - minimum;
    // Adding log2 of the range keeps the absolute step near 2^-bitSize: 10 bits over a range of 6
    // become 10 + 3 = 13, over 0.25 they become 8.
    if (adjustBitSize)
    {
        // Equal values need no bits; a tiny range would ask for a negative size.
        if (m_Range > 0)
            bitSize = static_cast<int>(static_cast<float>(bitSize) + std::ceil(std::log2(m_Range)));
        else
            bitSize = 0;
    }
    bitSize = std::clamp(bitSize, 0, 32);
    m_BitSize = static_cast<UInt8>(bitSize);
    m_Start = minimum;
    m_NumItems = static_cast<uint32_t>(std::max(count, 0));
    m_Data.assign(static_cast<size_t>(DataBytesFor(m_NumItems, bitSize)), 0);

    const uint32_t mask = MaskOfBits(bitSize);
    const float scale = m_Range > 0 ? 1.0f / m_Range : 0.0f;
    for (int i = 0; i < count && bitSize > 0; ++i)
    {
        float t = (data[i] - m_Start) * scale;
        if (!(t > 0.0f)) // also NaN
            t = 0.0f;
        if (t > 1.0f)
            t = 1.0f;
        // Truncated, not rounded: t = 0.5 in 8 bits is 127.5 and stores 127. At 32 bits the float
        // form of the mask rounds up to 2^32, which uint32_t can't hold, hence the cap at the
        // mask.
        const double quantised = static_cast<double>(static_cast<float>(mask) * t);
        const uint32_t q = quantised >= static_cast<double>(mask) ? mask : static_cast<uint32_t>(quantised);
        WriteBits(m_Data, static_cast<uint64_t>(i) * m_BitSize, q, m_BitSize);
    }
}

// `first` + `count` must stay within m_NumItems, or ReadBits runs past the data.
void PackedFloatVector::UnpackFloats(float* out, int first, int count) const
{
    if (count < 0)
        count = static_cast<int>(m_NumItems);
    const uint32_t mask = MaskOfBits(m_BitSize);
    // With no bits or no range the divisor below is unusable and every output is m_Start.
    // Otherwise 8 bits over a range of 2 give 255 / 2 = 127.5, and q = 127 restores about m_Start
    // + 0.996.
    const bool constant = m_BitSize == 0 || m_Range == 0;
    const float divisor = static_cast<float>(mask) * (1.0f / m_Range);
    for (int i = 0; i < count; ++i)
    {
        if (constant)
        {
            out[i] = m_Start;
            continue;
        }
        const uint64_t item = static_cast<uint64_t>(first) + static_cast<uint64_t>(i);
        const uint32_t q = ReadBits(m_Data, item * m_BitSize, m_BitSize);
        out[i] = m_Start + static_cast<float>(q) / divisor;
    }
}

// Bit sizes above 32 would break the masks and shifts. The item limit is what stops a huge count
// at bit size 0, which needs no data and so passes the size test.
bool PackedFloatVector::IsWellFormed() const
{
    return m_BitSize <= 32 && m_NumItems <= kMaxPackedItems &&
           m_Data.size() >= DataBytesFor(m_NumItems, m_BitSize) && !std::isnan(m_Start) &&
           !std::isnan(m_Range);
}

// ---- integers -------------------------------------------------------------------------------------------

void PackedIntVector::PackInts(const uint32_t* values, int count)
{
    PackIntValues(*this, values, count);
}

void PackedIntVector::PackInts(const uint16_t* values, int count)
{
    PackIntValues(*this, values, count);
}

void PackedIntVector::UnpackInts(uint32_t* out) const
{
    UnpackIntValues(*this, out);
}

void PackedIntVector::UnpackInts(uint16_t* out) const
{
    UnpackIntValues(*this, out);
}

bool PackedIntVector::IsWellFormed() const
{
    return m_BitSize <= 32 && m_NumItems <= kMaxPackedItems &&
           m_Data.size() >= DataBytesFor(m_NumItems, m_BitSize);
}

// ---- quaternions ----------------------------------------------------------------------------------------

void PackedQuatVector::PackQuats(const Quaternionf* quaternions, int count)
{
    m_NumItems = static_cast<uint32_t>(std::max(count, 0));
    m_Data.assign(static_cast<size_t>(m_NumItems) * 4, 0);
    for (int i = 0; i < count; ++i)
    {
        const float c[4] = {quaternions[i].x, quaternions[i].y, quaternions[i].z, quaternions[i].w};
        // The largest component is left out because unit length gives it back; the others are then
        // at most about 0.707 in size. On a tie the lower index wins.
        int largest = 0;
        for (int j = 1; j < 4; ++j)
            if (std::fabs(c[j]) > std::fabs(c[largest]))
                largest = j;
        uint64_t bit = static_cast<uint64_t>(i) * 32;
        WriteBits(m_Data, bit, static_cast<uint32_t>(largest) + (c[largest] < 0 ? 4u : 0u), 3);
        bit += 3;
        for (int j = 0; j < 4; ++j)
        {
            if (j == largest)
                continue;
            // 3 + 9 + 10 + 10 fills the 32 bits; the component after the largest, cyclically, gets
            // the 9. With z largest the fields are x in 10, y in 10, w in 9.
            const int bits = j == (largest + 1) % 4 ? 9 : 10;
            // Maps -1..1 to 0..1: 0.5 becomes 0.75, stored in 10 bits as 767 and read back as
            // about 0.4995.
            float t = (c[j] + 1.0f) * 0.5f;
            if (!(t > 0.0f))
                t = 0.0f;
            if (t > 1.0f)
                t = 1.0f;
            WriteBits(m_Data, bit, static_cast<uint32_t>(static_cast<float>(MaskOfBits(bits)) * t), bits);
            bit += static_cast<uint64_t>(bits);
        }
    }
}

void PackedQuatVector::UnpackQuats(Quaternionf* out) const
{
    for (uint32_t i = 0; i < m_NumItems; ++i)
    {
        uint64_t bit = static_cast<uint64_t>(i) * 32;
        const uint32_t flags = ReadBits(m_Data, bit, 3);
        bit += 3;
        const int largest = static_cast<int>(flags & 3);
        float c[4] = {0, 0, 0, 0};
        float sum = 0;
        for (int j = 0; j < 4; ++j)
        {
            if (j == largest)
                continue;
            // Must repeat the packer's choice of widths, or the fields that follow in this
            // quaternion are read from the wrong bits.
            const int bits = j == (largest + 1) % 4 ? 9 : 10;
            const uint32_t q = ReadBits(m_Data, bit, bits);
            bit += static_cast<uint64_t>(bits);
            c[j] = static_cast<float>(static_cast<double>(q) / (static_cast<double>(MaskOfBits(bits)) * 0.5) -
                                      1.0);
            sum += c[j] * c[j];
        }
        // Quantisation may push the other three just past unit length.
        c[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
        if (flags & 4)
            c[largest] = -c[largest];
        out[i] = Quaternionf(c[0], c[1], c[2], c[3]);
    }
}

bool PackedQuatVector::IsWellFormed() const
{
    return m_NumItems <= kMaxPackedItems && m_Data.size() >= static_cast<size_t>(m_NumItems) * 4;
}
