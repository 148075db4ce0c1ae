// The heap bytes the whole process holds now, C++ and C alike (ENet allocates with malloc): the
// allocator's own count, the sanitizers' where one is built in, else glibc's.
#pragma once
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <thread>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUELT_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUELT_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(QUELT_SANITIZER_ALLOCATOR)
#include <sanitizer/allocator_interface.h>
#endif

inline long long HeapBytesInUse()
{
#if defined(QUELT_SANITIZER_ALLOCATOR)
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
#endif
}

// The heap once the threads' work in flight is done: the least of samples over half a second (a socket
// thread in the middle of a round holds its datagrams and events; under ThreadSanitizer a sample now and
// then held 70 to 200 KB more than one a second later).
inline long long SettledHeapBytesInUse()
{
    long long least = HeapBytesInUse();
    for (int sample = 0; sample < 20; ++sample)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        least = std::min(least, HeapBytesInUse());
    }
    return least;
}
