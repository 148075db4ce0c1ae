/*
 * Supplies null or zero results for the optional operations an allocator does not override, and
 * places the shared heap allocator in static storage initialised at compile time, so it can be
 * used before dynamic initialisers run.
 */
#include "Runtime/Utilities/BaseAllocator.h"

#include <cstdlib>

namespace
{
// Storage whose destructor leaves the allocator alone.
union DefaultAllocatorStorage
{
    constexpr DefaultAllocatorStorage() : allocator() {}
    // The member's virtual destructor is non-trivial, so without this body the union's own
    // destructor would be deleted.
    ~DefaultAllocatorStorage() {}
    QueltDefaultAllocator allocator;
};
constinit DefaultAllocatorStorage s_DefaultAllocatorStorage;
} // namespace

constinit QueltDefaultAllocator& g_DefaultAllocator = s_DefaultAllocatorStorage.allocator;

void* BaseAllocator::AllocateAligned(size_t, size_t)
{
    return nullptr;
}

void* BaseAllocator::Reallocate(void*, size_t, size_t)
{
    return nullptr;
}

size_t BaseAllocator::Size(const void*) const
{
    return 0;
}

size_t BaseAllocator::GetSizeUsed() const
{
    return 0;
}

size_t BaseAllocator::GetSizeTotal() const
{
    return 0;
}

void* QueltDefaultAllocator::Allocate(size_t size)
{
    // malloc's alignment is max_align_t, which is the interface's promise.
    return malloc(size);
}

void QueltDefaultAllocator::Deallocate(void* pointer)
{
    free(pointer);
}
