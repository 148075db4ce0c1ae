// tests/Support/AllocationProbe.h
// The largest single heap request made while a probe lives (on any thread), seen through the
// sanitizer allocator's hooks. Only the AddressSanitizer build can measure it: elsewhere Available()
// is false and Largest() stays 0, so a test checks the size only where it is known.
#pragma once
#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define QUELT_ALLOCATION_PROBE 1
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUELT_ALLOCATION_PROBE 1
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
#endif
#endif

class AllocationProbe
{
public:
    AllocationProbe()
    {
        Available();
        Largest().store(0);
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
    static void OnMalloc(const volatile void*, size_t size)
    {
        if (!Armed().load(std::memory_order_relaxed))
            return;
        size_t seen = Largest().load(std::memory_order_relaxed);
        while (size > seen && !Largest().compare_exchange_weak(seen, size, std::memory_order_relaxed))
        {
        }
    }
    static void OnFree(const volatile void*) {}
};
