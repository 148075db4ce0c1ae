/*
 * Serves fixed-size blocks from malloc'ed chunks by threading the free blocks into a singly linked
 * list whose links lie inside the blocks. Allocate pops the head of that list and carves a new
 * chunk only when the list is empty, while Deallocate pushes the block back on the head. The chunk
 * pointers are kept so that DeallocateAll can free them, which invalidates any block a caller
 * still holds.
 */
#include "Runtime/Utilities/MemoryPool.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cstdlib>
#include <cstring>

namespace
{
const char* const kMemoryPoolSource = "Runtime/Utilities/MemoryPool";

void WriteLink(void* block, void* next)
{
    memcpy(block, &next, sizeof(next));
}

void* ReadLink(void* block)
{
    void* next;
    memcpy(&next, block, sizeof(next));
    return next;
}
} // namespace

MemoryPool::MemoryPool(bool, const char*, int blockSize, int bubbleSize)
{
    size_t size = blockSize > 0 ? static_cast<size_t>(blockSize) : 0;
    if (size < sizeof(void*))
        size = sizeof(void*);
    // Rounding up keeps the link in every block aligned: with 8-byte pointers, 20 becomes (20 + 7)
    // / 8 * 8 = 24.
    size = (size + alignof(void*) - 1) / alignof(void*) * alignof(void*);
    m_BlockSize = static_cast<uint32_t>(size);
    // A bubble holds at least one block, so that a new bubble always yields a free block.
    m_BubbleSize = bubbleSize > 0 && static_cast<uint32_t>(bubbleSize) > m_BlockSize
                       ? static_cast<uint32_t>(bubbleSize)
                       : m_BlockSize;
    // The division drops any tail: 32768 / 24 gives 1365 blocks and leaves 8 bytes unused.
    m_BlocksPerBubble = m_BubbleSize / m_BlockSize;
    AllocNewBubble();
}

MemoryPool::~MemoryPool()
{
    DeallocateAll();
}

void MemoryPool::AllocNewBubble()
{
    Bubble* bubble = static_cast<Bubble*>(malloc(m_BubbleSize));
    if (bubble == nullptr)
    {
        QUELT_LOG("out of memory!", kMemoryPoolSource, kLogModeError);
        return;
    }
    m_Bubbles.push_back(bubble);

    unsigned char* block = bubble->data;
    // Stops one block short, because the last block links to the old list head instead of a
    // neighbour.
    for (uint32_t i = 0; i + 1 < m_BlocksPerBubble; ++i, block += m_BlockSize)
        WriteLink(block, block + m_BlockSize);
    WriteLink(block, m_HeadOfFreeList);
    m_HeadOfFreeList = bubble->data;
}

void* MemoryPool::Allocate(size_t size)
{
    if (size > m_BlockSize)
    {
        QUELT_LOG("requested larger amount than block size!", kMemoryPoolSource, kLogModeError);
        return nullptr;
    }
    if (m_HeadOfFreeList == nullptr)
    {
        AllocNewBubble();
        // Still null when malloc failed; AllocNewBubble has already logged it.
        if (m_HeadOfFreeList == nullptr)
            return nullptr;
    }
    void* block = m_HeadOfFreeList;
    m_HeadOfFreeList = ReadLink(block);
    return block;
}

void MemoryPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    WriteLink(block, m_HeadOfFreeList);
    m_HeadOfFreeList = block;
}

void MemoryPool::DeallocateAll()
{
    for (Bubble* bubble : m_Bubbles)
        free(bubble);
    m_Bubbles.clear();
    m_HeadOfFreeList = nullptr;
}
