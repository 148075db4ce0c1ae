// Runtime/Utilities/LinearAllocator.h
// Forward linear allocation in blocks taken from the heap: an allocation advances a pointer in the
// last block, nothing is freed one allocation at a time, and `purge` rewinds. The frame allocator
// `g_ForwardFrameAllocator` (128 KiB blocks) is purged at the end of every frame, so memory taken
// from it, directly, through `global_linear_allocator` or through a `TemporaryAllocator` over it, is
// valid only until the end of the current frame. None of this locks: main thread only.
#pragma once
#include "Runtime/Utilities/BaseAllocator.h"

#include <cstddef>
#include <vector>

class LinearAllocatorBase
{
public:
    constexpr explicit LinearAllocatorBase(size_t blockSize) : m_BlockSize(blockSize) {}
    ~LinearAllocatorBase() { purge(true); }
    LinearAllocatorBase(const LinearAllocatorBase&) = delete;
    LinearAllocatorBase& operator=(const LinearAllocatorBase&) = delete;

    // Appends a block of max(size, block size) bytes; false when the heap refused it.
    bool add_block(size_t size);
    // release-all: frees every block. Otherwise keeps only the first block, rewound to its start.
    void purge(bool releaseAll = false);

    size_t block_size() const { return m_BlockSize; }
    size_t block_count() const { return m_Blocks.size(); }
    // Bytes held by block `index`.
    size_t block_capacity(size_t index) const { return m_Blocks[index].size; }

protected:
    struct Block
    {
        char* start;
        char* current; // first free byte
        size_t size;
    };

    std::vector<Block> m_Blocks;
    size_t m_BlockSize;
};

class ForwardLinearAllocator : public LinearAllocatorBase
{
public:
    constexpr explicit ForwardLinearAllocator(size_t blockSize) : LinearAllocatorBase(blockSize) {}

    // `size` bytes at a multiple of `alignment` (a power of two) from the last block, adding a block
    // when it lacks room; earlier blocks are never searched. Null only when the heap is exhausted.
    void* allocate(size_t size, size_t alignment = alignof(std::max_align_t));
};

// Per-frame scratch memory: 131072-byte blocks, purged (false) at every frame end, released at exit.
extern constinit ForwardLinearAllocator g_ForwardFrameAllocator;

// A forward linear allocator seen through the BaseAllocator interface. Deallocate does nothing.
class TemporaryAllocator : public BaseAllocator
{
public:
    explicit TemporaryAllocator(ForwardLinearAllocator* allocator) : m_Allocator(allocator) {}

    // Aligned to alignof(std::max_align_t), the interface's promise.
    void* Allocate(size_t size) override;
    void Deallocate(void*) override {}
    bool Locked() const override { return false; }
    bool Belongs(const void*) const override { return true; }

private:
    ForwardLinearAllocator* m_Allocator;
};

// Stateless container allocator over g_ForwardFrameAllocator that never frees: containers using it
// keep their old buffers until the end of the frame.
template <class T> class global_linear_allocator
{
public:
    typedef T value_type;
    template <class U> struct rebind
    {
        typedef global_linear_allocator<U> other;
    };

    global_linear_allocator() noexcept = default;
    template <class U> global_linear_allocator(const global_linear_allocator<U>&) noexcept {}

    T* allocate(size_t n)
    {
        constexpr size_t alignment = alignof(T) > 4 ? alignof(T) : 4;
        return static_cast<T*>(g_ForwardFrameAllocator.allocate(n * sizeof(T), alignment));
    }
    void deallocate(T*, size_t) {}

    template <class U> bool operator==(const global_linear_allocator<U>&) const { return true; }
    template <class U> bool operator!=(const global_linear_allocator<U>&) const { return false; }
};
