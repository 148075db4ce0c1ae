/*
 * Checks a pool that hands out fixed-size blocks cut from larger bubbles, and the allocators that
 * let standard containers draw their nodes from such pools. The pool tests cover rounding of
 * sizes, the order in which blocks are served and reused, refusal and reset. The allocator tests
 * first measure the nodes containers really allocate and compare them with the size helpers, then
 * run containers on shared and explicit pools. One container is freed only at process exit.
 */
#include "Runtime/Utilities/MemoryPool.h"
#include "tests/Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>

namespace
{
bool IsAligned(const void* pointer, size_t alignment)
{
    return reinterpret_cast<uintptr_t>(pointer) % alignment == 0;
}

// Records the size of the single-element allocations a container makes: its node size.
size_t g_RecordedNodeSize = 0;
// The container converts this allocator to its own node type, so in allocate T is the node and
// sizeof(T) includes the container's links.
template <class T> struct NodeSizeRecorder
{
    typedef T value_type;
    NodeSizeRecorder() = default;
    template <class U> NodeSizeRecorder(const NodeSizeRecorder<U>&) {}
    T* allocate(size_t n)
    {
        // Only single-element requests count, so an array a container might allocate is not taken
        // for a node.
        if (n == 1)
            g_RecordedNodeSize = sizeof(T);
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n) { std::allocator<T>().deallocate(p, n); }
    template <class U> bool operator==(const NodeSizeRecorder<U>&) const { return true; }
};

struct ThreeInts
{
    int a, b, c;
};

template <class T> size_t RealListNodeSize()
{
    // Reset first, so a size left by an earlier measurement cannot pass for this one.
    g_RecordedNodeSize = 0;
    std::list<T, NodeSizeRecorder<T>> list;
    list.emplace_back();
    return g_RecordedNodeSize;
}

template <class Key, class Mapped> size_t RealMapNodeSize()
{
    typedef std::pair<const Key, Mapped> Value;
    g_RecordedNodeSize = 0;
    std::map<Key, Mapped, std::less<Key>, NodeSizeRecorder<Value>> map;
    // Looking up a missing key inserts it, which allocates one node.
    map[Key()];
    return g_RecordedNodeSize;
}
} // namespace

TEST(MemoryPool, TinyBlocksAreRaisedToPointerSize)
{
    // With 8-byte pointers the 2-byte blocks become 8 bytes, and a 32-byte bubble holds 4 of them.
    MemoryPool pool(true, "test", 2, 32);
    EXPECT_EQ(pool.GetBlockSize(), sizeof(void*));
    EXPECT_EQ(pool.GetBlocksPerBubble(), 32 / sizeof(void*));

    // 12 is rounded up to 16 when pointers are 8 bytes. A bubble then holds 1024 / 16 = 64 blocks,
    // so 200 allocations check alignment across four bubbles.
    MemoryPool odd(true, "test", 12, 1024);
    EXPECT_EQ(odd.GetBlockSize(), 16u); // rounded to the pointer alignment
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(IsAligned(odd.Allocate(), alignof(void*)));
}

TEST(MemoryPool, ServesABubbleInAddressOrderBeforeTakingAnother)
{
    MemoryPool pool(true, "mempoolalloc", 16, 32768);
    EXPECT_EQ(pool.GetBlocksPerBubble(), 2048u);
    // The first bubble is there before any block has been requested.
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
    char* first = static_cast<char*>(pool.Allocate());
    EXPECT_TRUE(IsAligned(first, alignof(std::max_align_t)));
    for (int i = 1; i < 2048; ++i)
        ASSERT_EQ(static_cast<char*>(pool.Allocate()), first + 16 * i);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
    // 32768 / 16 = 2048 blocks are used up, so request 2049 needs a second bubble.
    EXPECT_NE(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 2u);
}

TEST(MemoryPool, LastFreedBlockIsReusedFirst)
{
    MemoryPool pool(true, "test", 16, 1024);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    pool.Deallocate(a);
    pool.Deallocate(b);
    pool.Deallocate(nullptr); // ignored
    // Freed blocks come back in reverse order: b went in last and comes out first.
    EXPECT_EQ(pool.Allocate(), b);
    EXPECT_EQ(pool.Allocate(), a);
}

TEST(MemoryPool, RefusesRequestsLargerThanABlock)
{
    ConsoleCapture console;
    MemoryPool pool(true, "test", 16, 1024);
    // One byte above the block size gives null and a console message; a request for exactly 16
    // still succeeds.
    EXPECT_EQ(pool.Allocate(17), nullptr);
    EXPECT_NE(console.Text().find("requested larger amount than block size!"), std::string::npos);
    EXPECT_NE(pool.Allocate(16), nullptr);
}

TEST(MemoryPool, DeallocateAllEmptiesThePoolWhichStaysUsable)
{
    MemoryPool pool(true, "test", 16, 64);
    for (int i = 0; i < 10; ++i)
        pool.Allocate();
    // A bubble holds 64 / 16 = 4 blocks, so ten allocations fill two bubbles and start a third.
    EXPECT_EQ(pool.GetBubbleCount(), 3u);
    pool.DeallocateAll();
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
    EXPECT_NE(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
}

TEST(MemoryPool, BubbleSmallerThanABlockStillYieldsBlocks)
{
    // 16 / 64 is 0 in whole numbers, yet a bubble must hold at least one block.
    MemoryPool pool(true, "test", 64, 16);
    EXPECT_EQ(pool.GetBlocksPerBubble(), 1u);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_NE(a, b);
}

TEST(MemoryPoolAllocator, NodeSizeHelpersMatchTheRealNodes)
{
    // The types differ in size and alignment, so padding between a node's links and its value is
    // checked as well.
    EXPECT_EQ(kStdListNodeSize<char>, RealListNodeSize<char>());
    EXPECT_EQ(kStdListNodeSize<int>, RealListNodeSize<int>());
    EXPECT_EQ(kStdListNodeSize<double>, RealListNodeSize<double>());
    EXPECT_EQ(kStdListNodeSize<ThreeInts>, RealListNodeSize<ThreeInts>());
    EXPECT_EQ(kStdListNodeSize<std::string>, RealListNodeSize<std::string>());
    EXPECT_EQ((kStdTreeNodeSize<std::pair<const int, int>>), (RealMapNodeSize<int, int>()));
    EXPECT_EQ((kStdTreeNodeSize<std::pair<const int, void*>>), (RealMapNodeSize<int, void*>()));
    EXPECT_EQ((kStdTreeNodeSize<std::pair<const char, char>>), (RealMapNodeSize<char, char>()));
    EXPECT_EQ((kStdTreeNodeSize<std::pair<const double, ThreeInts>>), (RealMapNodeSize<double, ThreeInts>()));
}

TEST(MemoryPoolAllocator, SharedPoolsBackNodeContainersWithAlignedNodes)
{
    std::map<double, void*, std::less<double>, memory_pool<std::pair<const double, void*>>> map;
    std::list<long double, memory_pool<long double>> list;
    for (int i = 0; i < 5000; ++i)
    {
        map[i * 0.25] = &map;
        list.push_back(i);
    }
    // The address of the value is tested, not of the node: it lies behind the container's links
    // and needs its own alignment.
    for (auto& entry : map)
        ASSERT_TRUE(IsAligned(&entry, alignof(std::pair<const double, void*>)));
    for (auto& value : list)
        ASSERT_TRUE(IsAligned(&value, alignof(long double)));
    EXPECT_EQ(map.size(), 5000u);
    map.clear();
    list.clear();
}

TEST(MemoryPoolAllocator, ExplicitPoolSizedFromTheRealNodeServesTheContainer)
{
    ConsoleCapture console;
    // The block size comes from the helper. If it were below the real node size, the pool would
    // refuse the request and print, which the empty console text below rules out.
    MemoryPool pool(true, "Remapper pool", static_cast<int>(kStdTreeNodeSize<std::pair<const int, int>>),
                    16384);
    {
        // The inner scope destroys the map before the console is checked and while the pool still
        // exists, so its frees are covered too.
        typedef memory_pool_explicit<std::pair<const int, int>> Allocator;
        std::map<int, int, std::less<int>, Allocator> map{std::less<int>(), Allocator(pool)};
        for (int i = 0; i < 2000; ++i)
            map[i] = -i;
        EXPECT_EQ(map[1999], -1999);
    }
    EXPECT_EQ(console.Text(), "");
}

namespace
{
// Built before the shared pool exists and destroyed at exit after everything built later, so it
// frees into the pool during exit.
std::set<int, std::less<int>, memory_pool<int>>& StaticSet()
{
    static std::set<int, std::less<int>, memory_pool<int>> s_Set;
    return s_Set;
}
} // namespace

TEST(MemoryPoolAllocator, ContainersWithStaticLifetimeMayFreeIntoTheSharedPoolAtExit)
{
    // The body only fills the set. The freeing happens at exit, so a fault there would show as a
    // crash of the process, not as a failed check.
    for (int i = 0; i < 100; ++i)
        StaticSet().insert(i);
    EXPECT_EQ(StaticSet().size(), 100u);
}
