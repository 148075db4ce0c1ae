/*
 * Checks the allocators from the bottom up: the block-based linear allocator, the wrappers that
 * hand its memory to untyped callers and to containers, the default heap allocator, and the
 * container adapter that picks between a given allocator and the default one. Block counts,
 * capacities and pointer distances make the placement of memory visible. The adapter tests use a
 * lockable heap allocator that keeps a set of its live blocks, so a block returned to the wrong
 * owner is noticed.
 */
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LinearAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace
{
bool IsAligned(const void* pointer, size_t alignment)
{
    return reinterpret_cast<uintptr_t>(pointer) % alignment == 0;
}

// A heap allocator that can be locked and remembers what it handed out and took back.
class LockableAllocator : public BaseAllocator
{
public:
    void* Allocate(size_t size) override
    {
        void* p = malloc(size);
        m_Live.insert(p);
        ++m_Allocations;
        return p;
    }
    void Deallocate(void* p) override
    {
        // erase returns 1 only for a block handed out here and not yet returned, so both foreign
        // blocks and double frees are reported.
        EXPECT_EQ(m_Live.erase(p), 1u) << "freed a block this allocator never gave";
        free(p);
    }
    bool Locked() const override { return m_Locked; }
    bool Belongs(const void* p) const override { return m_Live.count(const_cast<void*>(p)) != 0; }

    bool m_Locked = false;
    int m_Allocations = 0;
    std::set<void*> m_Live;
};
} // namespace

TEST(ForwardLinearAllocator, SmallAllocationsAdvanceThroughOneBlock)
{
    ForwardLinearAllocator allocator(131072);
    char* a = static_cast<char*>(allocator.allocate(100, 4));
    char* b = static_cast<char*>(allocator.allocate(100, 4));
    char* c = static_cast<char*>(allocator.allocate(100, 4));
    // 100 is a multiple of the alignment 4, so no padding falls between the allocations.
    EXPECT_EQ(b - a, 100);
    EXPECT_EQ(c - a, 200);
    ASSERT_EQ(allocator.block_count(), 1u);
    EXPECT_EQ(allocator.block_capacity(0), 131072u);
}

TEST(ForwardLinearAllocator, OnlyTheLastBlockIsUsed)
{
    ForwardLinearAllocator allocator(131072);
    allocator.allocate(200000, 4);
    ASSERT_EQ(allocator.block_count(), 1u);
    // The constructor's size is only the usual block size: a request of 200000 bytes gets a block
    // of exactly its own size, which is then full.
    EXPECT_EQ(allocator.block_capacity(0), 200000u);

    allocator.allocate(16, 4);
    ASSERT_EQ(allocator.block_count(), 2u);
    EXPECT_EQ(allocator.block_capacity(1), 131072u);

    // Earlier blocks are not searched: filling the last one adds a third block.
    allocator.allocate(131072 - 16, 4);
    EXPECT_EQ(allocator.block_count(), 2u);
    allocator.allocate(1, 4);
    EXPECT_EQ(allocator.block_count(), 3u);
}

TEST(ForwardLinearAllocator, PurgeKeepsAndRewindsTheFirstBlockOrReleasesAll)
{
    ForwardLinearAllocator allocator(1024);
    void* first = allocator.allocate(10, 4);
    allocator.allocate(2000, 4);
    // The first block still has 1014 bytes free, but it is no longer the last one, so this request
    // opens a third block.
    allocator.allocate(1000, 4);
    EXPECT_EQ(allocator.block_count(), 3u);

    allocator.purge(false);
    EXPECT_EQ(allocator.block_count(), 1u);
    // The rewound first block hands out the same address again, so whatever was allocated before
    // the purge must no longer be in use.
    EXPECT_EQ(allocator.allocate(10, 4), first);

    allocator.purge(true);
    EXPECT_EQ(allocator.block_count(), 0u);
    allocator.allocate(10, 4);
    EXPECT_EQ(allocator.block_count(), 1u);

    ForwardLinearAllocator empty(1024);
    // Keeping the first block does not create one: an allocator that never allocated stays empty.
    empty.purge(false);
    EXPECT_EQ(empty.block_count(), 0u);
}

TEST(ForwardLinearAllocator, HonoursEveryPowerOfTwoAlignment)
{
    ForwardLinearAllocator allocator(256);
    for (size_t alignment : {1u, 2u, 4u, 8u, 16u, 32u, 64u, 128u})
    {
        allocator.allocate(3, 1); // leave the position odd
        void* p = allocator.allocate(24, alignment);
        EXPECT_TRUE(IsAligned(p, alignment)) << alignment;
    }
    // A fresh block must also fit the padding of an alignment beyond the heap's.
    ForwardLinearAllocator fresh(64);
    // The heap need not return memory aligned to 256, so the block has to be larger than the 64
    // bytes asked for, or the padding would push the end of the allocation out of it.
    void* big = fresh.allocate(64, 256);
    EXPECT_TRUE(IsAligned(big, 256));
    // Touches the last byte, so that a memory checker can catch a block that is too short.
    static_cast<char*>(big)[63] = 1;
}

TEST(TemporaryAllocator, UntypedAllocationsAreMaxAlignAligned)
{
    ForwardLinearAllocator linear(4096);
    TemporaryAllocator allocator(&linear);
    EXPECT_FALSE(allocator.Locked());
    // Three bytes leave the position unaligned, so the next allocation comes out aligned only if
    // padding is added.
    allocator.Allocate(3);
    void* p = allocator.Allocate(sizeof(double));
    EXPECT_TRUE(IsAligned(p, alignof(std::max_align_t)));
    EXPECT_TRUE(allocator.Belongs(p));
    allocator.Deallocate(p); // does nothing; the memory goes with the linear allocator
    EXPECT_EQ(linear.block_count(), 1u);
}

TEST(GlobalLinearAllocator, VectorsTakeAlignedMemoryFromTheFrameAllocator)
{
    // Releases everything first, because the frame allocator is global and the block count below
    // must start from zero.
    g_ForwardFrameAllocator.purge(true);
    {
        // The three bytes push the position off the alignment that the doubles need.
        std::vector<char, global_linear_allocator<char>> bytes(3, 'x');
        std::vector<double, global_linear_allocator<double>> values;
        for (int i = 0; i < 100; ++i)
            values.push_back(i * 0.5);
        EXPECT_TRUE(IsAligned(values.data(), alignof(double)));
        EXPECT_EQ(values[99], 49.5);
        EXPECT_EQ(g_ForwardFrameAllocator.block_count(), 1u);
        EXPECT_EQ(g_ForwardFrameAllocator.block_capacity(0), 131072u);
    }
    // The vectors must be gone by now, hence the inner scope: the purge rewinds the block they
    // were using.
    g_ForwardFrameAllocator.purge(false);
}

TEST(DefaultAllocator, HeapMemoryIsMaxAlignAlignedAndAlwaysBelongs)
{
    void* p = g_DefaultAllocator.Allocate(1);
    EXPECT_TRUE(IsAligned(p, alignof(std::max_align_t)));
    EXPECT_TRUE(g_DefaultAllocator.Belongs(p));
    EXPECT_FALSE(g_DefaultAllocator.Locked());
    // The optional operations keep the base behaviour.
    EXPECT_EQ(g_DefaultAllocator.AllocateAligned(16, 16), nullptr);
    // A null result leaves the old block untouched, so p is still valid and is freed below.
    EXPECT_EQ(g_DefaultAllocator.Reallocate(p, 16, 16), nullptr);
    EXPECT_EQ(g_DefaultAllocator.Size(p), 0u);
    g_DefaultAllocator.Deallocate(p);
}

TEST(VirtualAllocator, UsesItsAllocatorWhileUnlocked)
{
    LockableAllocator owner;
    {
        std::vector<double, virtual_allocator<double>> values{virtual_allocator<double>(&owner)};
        values.assign(10, 1.5);
        EXPECT_GT(owner.m_Allocations, 0);
        // However often the vector allocated, only its current buffer may still be live.
        EXPECT_EQ(owner.m_Live.size(), 1u);
    }
    EXPECT_TRUE(owner.m_Live.empty());
}

TEST(VirtualAllocator, LockedAllocatorRedirectsToTheDefaultEvenAfterUnlocking)
{
    LockableAllocator owner;
    owner.m_Locked = true;
    virtual_allocator<int> allocator(&owner);
    int* fromDefault = allocator.allocate(4);
    // Allocating under the lock sets this mark, which tells that blocks from the default allocator
    // are in circulation.
    EXPECT_TRUE(allocator.redirected());
    EXPECT_EQ(owner.m_Allocations, 0);

    owner.m_Locked = false;
    int* fromOwner = allocator.allocate(4);
    EXPECT_EQ(owner.m_Allocations, 1);

    // Each goes back where it came from: the owner's check would fail for the default's block.
    allocator.deallocate(fromDefault, 4);
    allocator.deallocate(fromOwner, 4);
    EXPECT_TRUE(owner.m_Live.empty());
}

TEST(VirtualAllocator, NullMeansTheDefaultAllocatorAndCopiesCompareByAllocator)
{
    virtual_allocator<int> byDefault(nullptr);
    EXPECT_EQ(byDefault.get_allocator(), &g_DefaultAllocator);
    LockableAllocator owner;
    virtual_allocator<int> a(&owner);
    // Containers convert their allocator to other element types, so the converted copy must keep
    // the same underlying allocator and compare equal to its source.
    virtual_allocator<double> rebound(a);
    EXPECT_TRUE(a == rebound);
    EXPECT_FALSE(a == byDefault);
}

namespace
{
// Destroyed during exit, in an order unrelated to the allocator's own file.
std::vector<int, virtual_allocator<int>> s_StaticValues;
} // namespace

TEST(DefaultAllocator, OutlivesContainersWithStaticLifetime)
{
    // The buffer is deliberately left allocated. It is freed by the vector's destructor at program
    // exit, after the tests have finished, so an allocator destroyed too early would show up there
    // and not in an expectation.
    s_StaticValues.assign(100, 7);
    EXPECT_EQ(s_StaticValues.get_allocator().get_allocator(), &g_DefaultAllocator);
}
