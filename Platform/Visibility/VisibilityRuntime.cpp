/*
 * Turns a visibility blob into an in-memory list of view cells and answers queries against it.
 * Parse does all the decoding through BlobReader, which remembers its first failure, so checks can
 * be few; getDataSize and load each run it in full on their own. The queries find a cell by point,
 * then use its index, which Cell checks, to read object indices or test boxes against regions.
 * EncodeVisibilityData writes the same layout Parse reads, so a change to one needs the same
 * change in the other.
 */
#include "Platform/Visibility/VisibilityRuntime.h"
#include <cstring>
#include <new>

struct UmbraPVSRuntime
{
    std::vector<VisibilityCellDescription> cells;
};

namespace
{
// Reads little-endian values from a byte range it doesn't own. m_Position never passes m_Size, so
// their difference can't wrap below zero. Once a read fails, m_Failed stays set and later reads
// give 0.
class BlobReader
{
public:
    BlobReader(const uint8_t* data, int size) : m_Data(data), m_Size(data != nullptr && size > 0 ? size : 0)
    {
    }
    uint32_t ReadUInt32()
    {
        uint32_t value = 0;
        if (!Take(4))
            return 0;
        // Take has already moved m_Position past the four bytes, hence the minus 4. Bytes 01 02 00
        // 00 give 1 + 2 * 256 = 513 whatever the host's byte order.
        for (int i = 0; i < 4; ++i)
            value |= uint32_t(m_Data[m_Position - 4 + i]) << (8 * i);
        return value;
    }
    float ReadFloat()
    {
        const uint32_t bits = ReadUInt32();
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    // A count of elements of `elementBytes` each that must all be present.
    uint32_t ReadCount(size_t elementBytes)
    {
        // Dividing the bytes left avoids an overflow that multiplying the count could cause. With
        // 100 bytes left and elements of 32 bytes, a count of 3 passes and 4 fails.
        const uint32_t count = ReadUInt32();
        if (m_Failed || count > (m_Size - m_Position) / elementBytes)
        {
            m_Failed = true;
            return 0;
        }
        return count;
    }
    bool Failed() const { return m_Failed; }
    bool AtEnd() const { return m_Position == m_Size; }

private:
    bool Take(size_t bytes)
    {
        if (m_Failed || m_Size - m_Position < bytes)
        {
            m_Failed = true;
            return false;
        }
        m_Position += bytes;
        return true;
    }
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
    bool m_Failed = false;
};

bool Parse(const uint8_t* data, int size, std::vector<VisibilityCellDescription>& cells)
{
    BlobReader reader(data, size);
    const bool magic = size >= 4 && std::memcmp(data, "QPVS", 4) == 0;
    // Steps over the four magic bytes, so that the next read is the version.
    reader.ReadUInt32();
    if (!magic || reader.ReadUInt32() != 1)
        return false;
    // 32 bytes is the smallest cell: 24 for the box and 4 for each of its two counts, both zero.
    // This bounds the loop by the blob's real size.
    const uint32_t cellCount = reader.ReadCount(32);
    for (uint32_t c = 0; c < cellCount && !reader.Failed(); ++c)
    {
        VisibilityCellDescription cell;
        for (float& value : cell.minimum)
            value = reader.ReadFloat();
        for (float& value : cell.maximum)
            value = reader.ReadFloat();
        const uint32_t objects = reader.ReadCount(4);
        for (uint32_t i = 0; i < objects; ++i)
            cell.objects.push_back(reader.ReadUInt32());
        const uint32_t regions = reader.ReadCount(24);
        for (uint32_t i = 0; i < regions * 6; ++i)
            cell.regions.push_back(reader.ReadFloat());
        cells.push_back(std::move(cell));
    }
    // Cells read before a failure stay in `cells`, so a caller must ignore or clear them on false.
    return !reader.Failed() && reader.AtEnd();
}

bool Overlaps(const float* aMin, const float* aMax, const float* bMin, const float* bMax)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        // Strict comparisons let touching boxes overlap: 0..1 and 1..2 pass, since 1 < 1 is false.
        // One separated axis is enough to refuse.
        if (aMax[axis] < bMin[axis] || bMax[axis] < aMin[axis])
            return false;
    }
    return true;
}

const VisibilityCellDescription* Cell(const UmbraPVSRuntime* runtime, int cell)
{
    if (runtime == nullptr || cell < 0 || static_cast<size_t>(cell) >= runtime->cells.size())
        return nullptr;
    return &runtime->cells[cell];
}

void Append(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void Append(std::vector<uint8_t>& out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    Append(out, bits);
}
} // namespace

int UmbraPVS_getDataSize(const uint8_t* data, int size)
{
    // The size is that of the struct alone, however many cells there are; the vectors hold their
    // contents elsewhere on the heap.
    std::vector<VisibilityCellDescription> cells;
    return Parse(data, size, cells) ? static_cast<int>(sizeof(UmbraPVSRuntime)) : 0;
}

bool UmbraPVS_load(UmbraPVSRuntime* memory, const uint8_t* data, int size)
{
    // Constructs the object in the caller's memory. It stays constructed even when parsing fails,
    // and the vectors' heap storage is released only by UmbraPVS_destroy.
    UmbraPVSRuntime* runtime = new (memory) UmbraPVSRuntime;
    if (Parse(data, size, runtime->cells))
        return true;
    runtime->cells.clear();
    return false;
}

void UmbraPVS_destroy(UmbraPVSRuntime* runtime)
{
    if (runtime != nullptr)
        runtime->~UmbraPVSRuntime();
}

int UmbraPVS_getViewCellHandle(const UmbraPVSRuntime* runtime, const float point[3])
{
    if (runtime == nullptr)
        return -1;
    for (size_t i = 0; i < runtime->cells.size(); ++i)
    {
        // The point is passed as a box of no size. On a face shared by cells 2 and 5, cell 2 wins.
        if (Overlaps(point, point, runtime->cells[i].minimum, runtime->cells[i].maximum))
            return static_cast<int>(i);
    }
    return -1;
}

int UmbraPVS_getVisibleObjectCount(const UmbraPVSRuntime* runtime, int cell)
{
    const VisibilityCellDescription* found = Cell(runtime, cell);
    return found != nullptr ? static_cast<int>(found->objects.size()) : 0;
}

void UmbraPVS_getVisibleObjects(const UmbraPVSRuntime* runtime, int cell, int32_t* indices)
{
    if (const VisibilityCellDescription* found = Cell(runtime, cell))
    {
        // `indices` needs room for as many entries as UmbraPVS_getVisibleObjectCount gives for the
        // same cell; a bad cell counts 0 and writes nothing.
        for (size_t i = 0; i < found->objects.size(); ++i)
            indices[i] = static_cast<int32_t>(found->objects[i]);
    }
}

bool UmbraPVS_isAABBVisible(const UmbraPVSRuntime* runtime, int cell, const float minimum[3],
                            const float maximum[3])
{
    const VisibilityCellDescription* found = Cell(runtime, cell);
    if (found == nullptr)
        return false;
    // Each region is six floats, its maximum starting three after its minimum. A cell without
    // regions sees no box.
    for (size_t i = 0; i + 6 <= found->regions.size(); i += 6)
    {
        if (Overlaps(minimum, maximum, &found->regions[i], &found->regions[i + 3]))
            return true;
    }
    return false;
}

std::vector<uint8_t> EncodeVisibilityData(const std::vector<VisibilityCellDescription>& cells)
{
    std::vector<uint8_t> out = {'Q', 'P', 'V', 'S'};
    Append(out, uint32_t(1));
    Append(out, static_cast<uint32_t>(cells.size()));
    for (const VisibilityCellDescription& cell : cells)
    {
        for (float value : cell.minimum)
            Append(out, value);
        for (float value : cell.maximum)
            Append(out, value);
        Append(out, static_cast<uint32_t>(cell.objects.size()));
        for (uint32_t index : cell.objects)
            Append(out, index);
        // Whole regions only: 13 floats give a count of 2, and the loop below stops after 12, so
        // count and data agree.
        Append(out, static_cast<uint32_t>(cell.regions.size() / 6));
        for (size_t i = 0; i + 6 <= cell.regions.size(); i += 6)
            for (int k = 0; k < 6; ++k)
                Append(out, cell.regions[i + k]);
    }
    return out;
}
