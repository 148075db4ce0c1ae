// tests/Network/HeapPeakProbe.cpp
// Outside AddressSanitizer this test program's operator new and delete count what is held while a probe
// is armed; they allocate with malloc as the library's do.
#include "tests/Network/HeapPeakProbe.h"

#if defined(QUELT_ALLOCATION_PROBE)

HeapPeakProbe::HeapPeakProbe() = default;
HeapPeakProbe::~HeapPeakProbe() = default;
size_t HeapPeakProbe::GetPeakBytes() const
{
    return m_Probe.GetPeakBytes();
}

#else

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace
{
// Gates the counting in operator new and delete, so allocations made while no probe lives leave
// the counters alone.
std::atomic<bool> s_Armed{false};
// Signed because it may fall below zero: a block allocated before arming and freed afterwards is
// subtracted without ever having been added. Freeing such a 100-byte block and then allocating 60
// leaves -40, and the peak stays at 0.
std::atomic<long long> s_Live{0};
std::atomic<long long> s_Peak{0};

void CountAllocated(void* pointer)
{
    if (!pointer || !s_Armed.load(std::memory_order_relaxed))
        return;
    // The usable size, which may exceed the size asked for, can be read again from the pointer in
    // Release, so both sides count the same figure without a stored header.
    const long long size = (long long)malloc_usable_size(pointer);
    // fetch_add returns the total before this block, hence the second addition of size.
    const long long live = s_Live.fetch_add(size, std::memory_order_relaxed) + size;
    long long peak = s_Peak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak with the current value, so the loop ends once this total is
    // stored or another thread has recorded one at least as high.
    while (live > peak && !s_Peak.compare_exchange_weak(peak, live, std::memory_order_relaxed))
    {
    }
}

void* Allocate(size_t size, size_t alignment, bool mayThrow)
{
    // operator new must return a non-null pointer even for zero bytes, while malloc(0) may return
    // null, which would be taken for exhausted memory.
    if (size == 0)
        size = 1;
    void* pointer = nullptr;
    // The plain forms pass alignment 0 and take this branch. Memory from posix_memalign is also
    // released with free, so one Release serves both.
    if (alignment <= alignof(std::max_align_t))
        pointer = std::malloc(size);
    else if (posix_memalign(&pointer, alignment, size) != 0)
        pointer = nullptr;
    // The nothrow operators are noexcept, so an exception from here would end the program; they
    // get null instead.
    if (!pointer && mayThrow)
        throw std::bad_alloc();
    CountAllocated(pointer);
    return pointer;
}

void Release(void* pointer) noexcept
{
    if (!pointer)
        return;
    // The size has to be read before free, after which the pointer may no longer be examined.
    if (s_Armed.load(std::memory_order_relaxed))
        s_Live.fetch_sub((long long)malloc_usable_size(pointer), std::memory_order_relaxed);
    std::free(pointer);
}
} // namespace

HeapPeakProbe::HeapPeakProbe()
{
    // The counters are cleared before arming, so counting starts from zero. They are shared by the
    // whole process: keep one probe alive at a time, since a second would reset the first and its
    // destructor would disarm both.
    s_Live.store(0);
    s_Peak.store(0);
    s_Armed.store(true);
}

HeapPeakProbe::~HeapPeakProbe()
{
    s_Armed.store(false);
}

size_t HeapPeakProbe::GetPeakBytes() const
{
    // The peak starts at zero and only rises while armed, so the conversion to an unsigned type
    // loses nothing.
    return size_t(s_Peak.load());
}

void* operator new(size_t size)
{
    return Allocate(size, 0, true);
}
void* operator new[](size_t size)
{
    return Allocate(size, 0, true);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, 0, false);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, 0, false);
}
void* operator new(size_t size, std::align_val_t alignment)
{
    return Allocate(size, size_t(alignment), true);
}
void* operator new[](size_t size, std::align_val_t alignment)
{
    return Allocate(size, size_t(alignment), true);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return Allocate(size, size_t(alignment), false);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return Allocate(size, size_t(alignment), false);
}
void operator delete(void* pointer) noexcept
{
    Release(pointer);
}
void operator delete[](void* pointer) noexcept
{
    Release(pointer);
}
void operator delete(void* pointer, size_t) noexcept
{
    Release(pointer);
}
void operator delete[](void* pointer, size_t) noexcept
{
    Release(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    Release(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    Release(pointer);
}
void operator delete(void* pointer, std::align_val_t) noexcept
{
    Release(pointer);
}
void operator delete[](void* pointer, std::align_val_t) noexcept
{
    Release(pointer);
}
void operator delete(void* pointer, size_t, std::align_val_t) noexcept
{
    Release(pointer);
}
void operator delete[](void* pointer, size_t, std::align_val_t) noexcept
{
    Release(pointer);
}
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    Release(pointer);
}
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    Release(pointer);
}

#endif
