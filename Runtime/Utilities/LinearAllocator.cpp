/*
 * Serves allocations from the last heap block in m_Blocks: allocate aligns that block's current
 * pointer, moves it forward, and calls add_block when the rest is too small. TemporaryAllocator
 * only forwards to it. A failed malloc travels back through add_block as a null result.
 */
#include "Runtime/Utilities/LinearAllocator.h"

#include <cstdint>
#include <cstdlib>

constinit ForwardLinearAllocator g_ForwardFrameAllocator(131072);

bool LinearAllocatorBase::add_block(size_t size)
{
    const size_t bytes = size > m_BlockSize ? size : m_BlockSize;
    char* memory = static_cast<char*>(malloc(bytes));
    if (memory == nullptr)
        return false;
    m_Blocks.push_back(Block{memory, memory, bytes});
    return true;
}

void LinearAllocatorBase::purge(bool releaseAll)
{
    // Without blocks, resize(1) below would create a zeroed block that owns no memory.
    if (m_Blocks.empty())
        return;
    const size_t keep = releaseAll ? 0 : 1;
    for (size_t i = keep; i < m_Blocks.size(); ++i)
        free(m_Blocks[i].start);
    m_Blocks.resize(keep);
    if (keep)
        m_Blocks[0].current = m_Blocks[0].start;
}

namespace
{
char* AlignUp(char* pointer, size_t alignment)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(pointer);
    // With alignment 16, an address ending in 9 gains 7; an aligned one gives 16, which the outer
    // mask turns into 0.
    return pointer + ((alignment - (value & (alignment - 1))) & (alignment - 1));
}
} // namespace

void* ForwardLinearAllocator::allocate(size_t size, size_t alignment)
{
    // A block fresh from the heap is max_align_t-aligned; larger alignments need room for padding.
    const size_t freshPadding =
        alignment > alignof(std::max_align_t) ? alignment - alignof(std::max_align_t) : 0;

    if (m_Blocks.empty() && !add_block(size + freshPadding))
        return nullptr;

    Block* block = &m_Blocks.back();
    char* position = AlignUp(block->current, alignment);
    const size_t left = block->size - static_cast<size_t>(block->current - block->start);
    const size_t padding = static_cast<size_t>(position - block->current);
    // Testing padding first keeps left - padding from wrapping around.
    if (padding > left || size > left - padding)
    {
        if (!add_block(size + freshPadding))
            return nullptr;
        // push_back may have moved the vector's storage, so the old block pointer is stale.
        block = &m_Blocks.back();
        position = AlignUp(block->current, alignment);
    }
    block->current = position + size;
    return position;
}

void* TemporaryAllocator::Allocate(size_t size)
{
    return m_Allocator->allocate(size, alignof(std::max_align_t));
}
