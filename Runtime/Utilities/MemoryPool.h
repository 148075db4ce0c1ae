// Runtime/Utilities/MemoryPool.h
// Fixed-size blocks handed out from large chunks (bubbles) taken from the heap, for node-based
// containers on hot paths. A free block holds the link to the next free block in its first word,
// so blocks are at least pointer-sized; block sizes are rounded up to a multiple of the pointer
// alignment and bubbles are max_align_t-aligned, so a block sized from a type (sizeof(T)) is
// correctly aligned for it. Allocation and release are a few pointer moves; bubbles are only
// returned by DeallocateAll. The last freed block is the first reused. Not synchronised.
// Errors ("out of memory!", "requested larger amount than block size!") are logged and the call
// answers null.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

class MemoryPool
{
public:
    // `threadCheck` and `name` are not used. The first bubble is allocated here.
    MemoryPool(bool threadCheck, const char* name, int blockSize, int bubbleSize);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // A block of the pool's block size, or null when the heap is exhausted.
    void* Allocate() { return Allocate(m_BlockSize); }
    // A block when `size` fits in one; otherwise logs the error and answers null.
    void* Allocate(size_t size);
    // Returns the block to the free list; null is ignored. The pool does not check the block is its own.
    void Deallocate(void* block);
    // Frees every bubble; the pool is empty afterwards (a later Allocate takes a new bubble).
    void DeallocateAll();

    size_t GetBlockSize() const { return m_BlockSize; }
    size_t GetBubbleSize() const { return m_BubbleSize; }
    size_t GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }

private:
    // A chunk of m_BubbleSize bytes carved into blocks.
    struct Bubble
    {
        alignas(std::max_align_t) unsigned char data[1];
    };

    void AllocNewBubble();

    uint32_t m_BlockSize;
    uint32_t m_BubbleSize;
    uint32_t m_BlocksPerBubble;
    std::vector<Bubble*> m_Bubbles;
    void* m_HeadOfFreeList = nullptr;
};

// The process-wide pool for blocks of `Size` bytes ("mempoolalloc", 32768-byte bubbles), created on
// first use. It is never destroyed, so containers with static lifetime may still free into it
// during exit.
template <size_t Size> struct memory_pool_impl
{
    static MemoryPool& pool()
    {
        static MemoryPool* s_Pool = new MemoryPool(true, "mempoolalloc", static_cast<int>(Size), 32768);
        return *s_Pool;
    }
};

// Container allocator taking each element from the shared pool for sizeof(T). Node-based
// containers allocate one element at a time; a request for several elements at once (which no
// pool block could hold) goes to the heap instead.
template <class T> class memory_pool
{
    static_assert(alignof(T) <= alignof(std::max_align_t), "pool blocks are max_align_t-aligned at most");

public:
    typedef T value_type;
    template <class U> struct rebind
    {
        typedef memory_pool<U> other;
    };

    memory_pool() noexcept = default;
    template <class U> memory_pool(const memory_pool<U>&) noexcept {}

    T* allocate(size_t n)
    {
        if (n == 1)
            return static_cast<T*>(memory_pool_impl<sizeof(T)>::pool().Allocate());
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* pointer, size_t n)
    {
        if (n == 1)
            memory_pool_impl<sizeof(T)>::pool().Deallocate(pointer);
        else
            ::operator delete(pointer);
    }

    template <class U> bool operator==(const memory_pool<U>&) const { return true; }
    template <class U> bool operator!=(const memory_pool<U>&) const { return false; }
};

// Container allocator over a given pool. The pool's block size must hold the container's real node
// (see kStdListNodeSize and kStdTreeNodeSize); a larger request is logged and answered with null.
template <class T> class memory_pool_explicit
{
    static_assert(alignof(T) <= alignof(std::max_align_t), "pool blocks are max_align_t-aligned at most");

public:
    typedef T value_type;
    template <class U> struct rebind
    {
        typedef memory_pool_explicit<U> other;
    };

    explicit memory_pool_explicit(MemoryPool& pool) noexcept : m_Pool(&pool) {}
    template <class U>
    memory_pool_explicit(const memory_pool_explicit<U>& other) noexcept : m_Pool(other.get_pool())
    {
    }

    T* allocate(size_t n) { return static_cast<T*>(m_Pool->Allocate(n * sizeof(T))); }
    void deallocate(T* pointer, size_t) { m_Pool->Deallocate(pointer); }
    MemoryPool* get_pool() const { return m_Pool; }

    template <class U> bool operator==(const memory_pool_explicit<U>& other) const
    {
        return m_Pool == other.get_pool();
    }
    template <class U> bool operator!=(const memory_pool_explicit<U>& other) const
    {
        return m_Pool != other.get_pool();
    }

private:
    MemoryPool* m_Pool;
};

namespace memory_pool_detail
{
constexpr size_t RoundUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}
constexpr size_t Max(size_t a, size_t b)
{
    return a > b ? a : b;
}
} // namespace memory_pool_detail

// The size of one node of std::list<T> (two links, then the value), for sizing explicit pools.
template <class T>
constexpr size_t kStdListNodeSize =
    memory_pool_detail::RoundUp(memory_pool_detail::RoundUp(2 * sizeof(void*), alignof(T)) + sizeof(T),
                                memory_pool_detail::Max(alignof(void*), alignof(T)));

// The size of one node of std::map / std::set whose value_type is `Value` (colour and three links,
// then the value), for sizing explicit pools.
template <class Value>
constexpr size_t kStdTreeNodeSize = memory_pool_detail::RoundUp(
    memory_pool_detail::RoundUp(4 * sizeof(void*), alignof(Value)) + sizeof(Value),
    memory_pool_detail::Max(alignof(void*), alignof(Value)));
