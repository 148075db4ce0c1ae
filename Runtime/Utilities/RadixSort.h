// Runtime/Utilities/RadixSort.h
// Least-significant-byte-first radix sort of 32-bit keys that orders indices, not keys. The index
// order is kept between calls with the same count, and every pass is stable, so sorting by key A
// and then by key B on the same sorter yields the order by B, then A. A call with a different count
// starts again from the identity order. Passes whose byte is equal for all keys are skipped, and
// input that is already in order returns at once. Allocates only when the count grows.
#pragma once
#include <cstdint>
#include <vector>

class RadixSorter
{
public:
    RadixSorter();

    // Sorts the indices 0..count-1 by `keys`, compared as signed or unsigned 32-bit values.
    // A count of 0 changes nothing.
    RadixSorter& Sort(const uint32_t* keys, uint32_t count, bool signedValues);
    RadixSorter& Sort(const int32_t* keys, uint32_t count)
    {
        return Sort(reinterpret_cast<const uint32_t*>(keys), count, true);
    }

    // The sorted index list (count entries of the last Sort).
    const uint32_t* GetRanks() const { return m_Ranks.data(); }
    // ranks[i] = i for every i below the capacity.
    RadixSorter& ResetIndices();

    uint32_t GetCapacity() const { return static_cast<uint32_t>(m_Ranks.size()); }
    // How many byte passes the last Sort ran (0 when the input was already in order).
    uint32_t GetLastPassCount() const { return m_LastPassCount; }

private:
    std::vector<uint32_t> m_Histogram; // four histograms of 256, byte 0 = least significant
    std::vector<uint32_t> m_Offsets;   // 256 running start positions of one pass
    std::vector<uint32_t> m_Ranks;
    std::vector<uint32_t> m_ScratchRanks;
    uint32_t m_LastCount = 0;
    uint32_t m_LastPassCount = 0;
};
