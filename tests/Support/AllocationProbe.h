// tests/Support/AllocationProbe.h
// The largest single heap request made while a probe lives (on any thread), and the most bytes held at
// once beyond what was held when it was made, seen through the sanitizer allocator's hooks. Only the
// AddressSanitizer build can measure them: elsewhere Available() is false and both stay 0, so a test
// checks the sizes only where they are known.
#pragma once
#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define QUELT_ALLOCATION_PROBE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUELT_ALLOCATION_PROBE 1
#endif
#endif
#if defined(QUELT_ALLOCATION_PROBE)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* pointer);
#endif

class AllocationProbe
{
public:
    AllocationProbe()
    {
        Available();
        Largest().store(0);
        Live().store(0);
        Peak().store(0);
        Armed().store(true);
    }
    ~AllocationProbe() { Armed().store(false); }
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;

    static bool Available()
    {
#if defined(QUELT_ALLOCATION_PROBE)
        // The hooks cannot be removed again: they are installed once and only count while armed.
        static const bool s_Installed = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
        return s_Installed;
#else
        return false;
#endif
    }
    size_t GetLargest() const
    {
        return Largest().load();
    }
    // Frees of blocks older than the probe count against it, so this is at most what was held.
    size_t GetPeakBytes() const
    {
        return size_t(Peak().load());
    }

private:
    static std::atomic<size_t>& Largest()
    {
        static std::atomic<size_t> s_Largest{0};
        return s_Largest;
    }
    static std::atomic<bool>& Armed()
    {
        static std::atomic<bool> s_Armed{false};
        return s_Armed;
    }
    static std::atomic<long long>& Live()
    {
        static std::atomic<long long> s_Live{0};
        return s_Live;
    }
    static std::atomic<long long>& Peak()
    {
        static std::atomic<long long> s_Peak{0};
        return s_Peak;
    }
    static void OnMalloc(const volatile void*, size_t size)
    {
        if (!Armed().load(std::memory_order_relaxed))
            return;
        size_t seen = Largest().load(std::memory_order_relaxed);
        while (size > seen && !Largest().compare_exchange_weak(seen, size, std::memory_order_relaxed))
        {
        }
        const long long live = Live().fetch_add((long long)size, std::memory_order_relaxed) + (long long)size;
        long long peak = Peak().load(std::memory_order_relaxed);
        while (live > peak && !Peak().compare_exchange_weak(peak, live, std::memory_order_relaxed))
        {
        }
    }
    static void OnFree(const volatile void* pointer)
    {
#if defined(QUELT_ALLOCATION_PROBE)
        if (Armed().load(std::memory_order_relaxed) && pointer)
            Live().fetch_sub((long long)__sanitizer_get_allocated_size(pointer), std::memory_order_relaxed);
#else
        (void)pointer;
#endif
    }
};
