/*
 * Sorts a list of indices by 32-bit keys in up to four counting passes, one per byte, without
 * moving the keys. Sort fills all four histograms in a single sweep that also checks whether the
 * kept order already fits. Each pass then scatters the indices into the scratch list and swaps the
 * two lists, so a pointer from GetRanks must be fetched again after every Sort.
 */
#include "Runtime/Utilities/RadixSort.h"

RadixSorter::RadixSorter() : m_Histogram(1024), m_Offsets(256) {}

RadixSorter& RadixSorter::ResetIndices()
{
    for (uint32_t i = 0; i < m_Ranks.size(); ++i)
        m_Ranks[i] = i;
    return *this;
}

RadixSorter& RadixSorter::Sort(const uint32_t* keys, uint32_t count, bool signedValues)
{
    m_LastPassCount = 0;
    if (count == 0)
        return *this;

    if (count > m_Ranks.size())
    {
        m_Ranks.assign(count, 0);
        m_ScratchRanks.assign(count, 0);
        ResetIndices();
    }
    else if (count != m_LastCount)
    {
        // The kept order belongs to another count and may name indices beyond this one.
        ResetIndices();
    }
    m_LastCount = count;

    uint32_t* histogram = m_Histogram.data();
    for (uint32_t& counter : m_Histogram)
        counter = 0;

    bool alreadySorted = true;
    for (uint32_t k = 0; k < count; ++k)
    {
        const uint32_t key = keys[k];
        ++histogram[key & 0xFF];
        ++histogram[256 + ((key >> 8) & 0xFF)];
        ++histogram[512 + ((key >> 16) & 0xFF)];
        ++histogram[768 + (key >> 24)];
        if (alreadySorted && k > 0)
        {
            // Compares through the kept ranks, not in array order: keys {5, 3} with ranks {1, 0}
            // count as sorted.
            const uint32_t previous = keys[m_Ranks[k - 1]];
            const uint32_t current = keys[m_Ranks[k]];
            if (signedValues ? static_cast<int32_t>(previous) > static_cast<int32_t>(current)
                             : previous > current)
                alreadySorted = false;
        }
    }
    if (alreadySorted)
        return *this;

    uint32_t negatives = 0;
    if (signedValues)
    {
        for (uint32_t b = 128; b < 256; ++b)
            negatives += histogram[768 + b];
    }

    uint32_t* offsets = m_Offsets.data();
    for (uint32_t pass = 0; pass < 4; ++pass)
    {
        const uint32_t* counts = histogram + pass * 256;
        uint32_t firstNonZero = 0;
        while (counts[firstNonZero] == 0)
            ++firstNonZero;
        // One bucket holds every key, so this pass could not change the order.
        if (counts[firstNonZero] == count)
            continue;

        if (signedValues && pass == 3)
        {
            // Negative keys (top byte 128-255) come first, each half in ascending order.
            offsets[0] = negatives;
            // With keys {-1, 1, -2}, negatives is 2: both negative keys share top byte 255, whose
            // bucket starts at 0, and key 1 in bucket 0 goes to position 2.
            for (uint32_t b = 1; b < 128; ++b)
                offsets[b] = offsets[b - 1] + counts[b - 1];
            offsets[128] = 0;
            for (uint32_t b = 129; b < 256; ++b)
                offsets[b] = offsets[b - 1] + counts[b - 1];
        }
        else
        {
            offsets[0] = 0;
            for (uint32_t b = 1; b < 256; ++b)
                offsets[b] = offsets[b - 1] + counts[b - 1];
        }

        const uint32_t shift = pass * 8;
        for (uint32_t k = 0; k < count; ++k)
        {
            const uint32_t index = m_Ranks[k];
            const uint32_t b = (keys[index] >> shift) & 0xFF;
            // Advancing the offset places indices with equal bytes in the order they arrive. Later
            // passes depend on this to preserve the order set by lower bytes.
            m_ScratchRanks[offsets[b]++] = index;
        }
        m_Ranks.swap(m_ScratchRanks);
        ++m_LastPassCount;
    }
    return *this;
}
