/*
 * Checks a radix sorter that leaves the keys alone and produces ranks, the key indices in sorted
 * order. It keeps that order between calls and uses it as the start of the next sort with the same
 * count. Tests that need an independent result therefore build a new sorter.
 */
#include "Runtime/Utilities/RadixSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace
{
// ranks[i] is the index of the key that comes i-th: keys 3, 1, 2 give 1, 2, 0.
struct SortCase
{
    std::vector<uint32_t> keys;
    bool signedValues;
    std::vector<uint32_t> ranks;
};

std::vector<uint32_t> Ranks(const RadixSorter& sorter, size_t count)
{
    return std::vector<uint32_t>(sorter.GetRanks(), sorter.GetRanks() + count);
}

uint32_t Bits(int32_t value)
{
    return static_cast<uint32_t>(value);
}
} // namespace

TEST(RadixSorter, SortsIndicesBySignedOrUnsignedKeys)
{
    // As unsigned numbers -1 and -7 are 0xFFFFFFFF and 0xFFFFFFF9, so 5 comes first; as signed
    // numbers -7 does. Equal keys keep their index order.
    const SortCase cases[] = {
        {{3, 1, 2}, false, {1, 2, 0}},
        {{Bits(-1), 5, Bits(-7)}, true, {2, 0, 1}},
        {{Bits(-1), 5, Bits(-7)}, false, {1, 2, 0}},
        {{0x01000000, 0x00FFFFFF, 0x80000000, 0x7FFFFFFF}, true, {2, 1, 0, 3}},
        {{0x01000000, 0x00FFFFFF, 0x80000000, 0x7FFFFFFF}, false, {1, 0, 3, 2}},
        {{7}, false, {0}},
        {{4, 4, 4}, false, {0, 1, 2}},
    };
    for (const SortCase& c : cases)
    {
        RadixSorter sorter;
        sorter.Sort(c.keys.data(), static_cast<uint32_t>(c.keys.size()), c.signedValues);
        EXPECT_EQ(Ranks(sorter, c.keys.size()), c.ranks);
    }
}

TEST(RadixSorter, SecondSortOnTheSameSorterKeepsTheFirstOrderForTies)
{
    const uint32_t first[] = {1, 0, 1};
    const uint32_t second[] = {5, 5, 3};
    RadixSorter sorter;
    sorter.Sort(first, 3, false);
    sorter.Sort(second, 3, false);
    // The first sort leaves 1, 0, 2. Keys 0 and 1 then tie at 5 and stay in that order, giving 2,
    // 1, 0, where a new sorter would give 2, 0, 1.
    EXPECT_EQ(Ranks(sorter, 3), (std::vector<uint32_t>{2, 1, 0}));
}

TEST(RadixSorter, SkipsPassesOverSharedBytesAndSortedInput)
{
    RadixSorter sorter;
    // The upper three bytes are equal and cannot change the order, so a single pass remains.
    const uint32_t sharedTopBytes[] = {0xAABBCC03, 0xAABBCC01, 0xAABBCC02};
    sorter.Sort(sharedTopBytes, 3, false);
    EXPECT_EQ(sorter.GetLastPassCount(), 1u);
    EXPECT_EQ(Ranks(sorter, 3), (std::vector<uint32_t>{1, 2, 0}));

    RadixSorter fresh;
    const uint32_t ordered[] = {1, 0x100, 0x10000, 0x1000000};
    fresh.Sort(ordered, 4, false);
    EXPECT_EQ(fresh.GetLastPassCount(), 0u);
    EXPECT_EQ(Ranks(fresh, 4), (std::vector<uint32_t>{0, 1, 2, 3}));
}

TEST(RadixSorter, SortingZeroKeysChangesNothing)
{
    RadixSorter sorter;
    const uint32_t keys[] = {2, 1};
    sorter.Sort(keys, 2, false);
    sorter.Sort(keys, 0, false);
    // The ranks of the earlier two-key sort must survive the empty call.
    EXPECT_EQ(Ranks(sorter, 2), (std::vector<uint32_t>{1, 0}));
}

TEST(RadixSorter, ADifferentCountStartsFromTheIdentity)
{
    RadixSorter sorter;
    const uint32_t five[] = {5, 4, 3, 2, 1};
    sorter.Sort(five, 5, false);
    // The kept order (4, 3, 2, 1, 0) would name indices beyond three keys.
    const uint32_t three[] = {9, 9, 8};
    sorter.Sort(three, 3, false);
    // The tied nines come out as 0, 1, which shows a start from index order; the reversed order
    // would give 1, 0. The capacity stays at the larger count.
    EXPECT_EQ(Ranks(sorter, 3), (std::vector<uint32_t>{2, 0, 1}));
    EXPECT_EQ(sorter.GetCapacity(), 5u);
}

TEST(RadixSorter, AgreesWithAStableSortOnManyKeys)
{
    std::vector<uint32_t> keys(5000);
    // A fixed start value makes the keys the same on each run.
    uint32_t state = 12345;
    for (uint32_t& key : keys)
    {
        state = state * 1664525u + 1013904223u;
        key = state & 0xFF00F0FF; // repeated values and some shared bytes
    }
    for (bool signedValues : {false, true})
    {
        std::vector<uint32_t> expected(keys.size());
        std::iota(expected.begin(), expected.end(), 0u);
        // A stable sort of the indices leaves ties in index order, as a new sorter must.
        std::stable_sort(expected.begin(), expected.end(),
                         [&](uint32_t a, uint32_t b) {
                             return signedValues
                                        ? static_cast<int32_t>(keys[a]) < static_cast<int32_t>(keys[b])
                                        : keys[a] < keys[b];
                         });
        RadixSorter sorter;
        sorter.Sort(keys.data(), static_cast<uint32_t>(keys.size()), signedValues);
        EXPECT_EQ(Ranks(sorter, keys.size()), expected) << signedValues;
    }
}
