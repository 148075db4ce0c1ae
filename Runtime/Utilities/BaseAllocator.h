// Runtime/Utilities/BaseAllocator.h
// The allocator interface that every object factory receives, the default allocator over the heap,
// and `virtual_allocator`, the container allocator that routes through an interface pointer.
// Alignment contract: `Allocate` returns memory aligned to alignof(std::max_align_t), so anything
// that is not over-aligned can live in it. Heap exhaustion is not handled here: Allocate answers
// what the heap answers. None of these allocators locks; the default one relies on the heap's own
// thread safety.
#pragma once
#include <cstddef>
#include <cstdint>

class BaseAllocator
{
public:
    constexpr BaseAllocator() = default;
    virtual ~BaseAllocator() = default;

    // At least `size` bytes aligned to alignof(std::max_align_t).
    virtual void* Allocate(size_t size) = 0;
    // Unsupported by default: null.
    virtual void* AllocateAligned(size_t size, size_t alignment);
    // Unsupported by default: null.
    virtual void* Reallocate(void* pointer, size_t size, size_t alignment);
    virtual void Deallocate(void* pointer) = 0;
    // Unsupported by default: 0.
    virtual size_t Size(const void* pointer) const;
    // True while the allocator refuses new allocations.
    virtual bool Locked() const = 0;
    // True when the pointer came from this allocator.
    virtual bool Belongs(const void* pointer) const = 0;
    virtual size_t GetSizeUsed() const;
    virtual size_t GetSizeTotal() const;
};

// malloc/free. Never locked; every pointer "belongs" to it.
class QueltDefaultAllocator : public BaseAllocator
{
public:
    constexpr QueltDefaultAllocator() = default;

    void* Allocate(size_t size) override;
    void Deallocate(void* pointer) override;
    bool Locked() const override { return false; }
    bool Belongs(const void*) const override { return true; }
    size_t GetSizeUsed() const override { return m_SizeUsed; }

private:
    uint32_t m_SizeUsed = 0; // not counted: nothing in the system reads it
};

// The one default allocator, usable from any static initialiser and never destroyed, so that
// containers with static lifetime can still free through it during exit.
extern QueltDefaultAllocator& g_DefaultAllocator;

// Container allocator over a BaseAllocator (null means g_DefaultAllocator). While that allocator is
// locked, memory comes from g_DefaultAllocator and the instance remembers it was redirected, so that
// frees go back to whichever allocator the block belongs to, even after the lock is lifted.
template <class T> class virtual_allocator
{
    static_assert(alignof(T) <= alignof(std::max_align_t), "BaseAllocator only guarantees max_align_t");

public:
    typedef T value_type;
    template <class U> struct rebind
    {
        typedef virtual_allocator<U> other;
    };

    virtual_allocator() noexcept : virtual_allocator(&g_DefaultAllocator) {}
    explicit virtual_allocator(BaseAllocator* allocator) noexcept
        : m_Allocator(reinterpret_cast<uintptr_t>(allocator ? allocator : &g_DefaultAllocator))
    {
    }
    template <class U>
    virtual_allocator(const virtual_allocator<U>& other) noexcept : m_Allocator(other.raw())
    {
    }

    T* allocate(size_t n)
    {
        BaseAllocator* allocator = get_allocator();
        if (allocator->Locked())
        {
            m_Allocator |= kRedirectedMark;
            allocator = &g_DefaultAllocator;
        }
        return static_cast<T*>(allocator->Allocate(n * sizeof(T)));
    }

    void deallocate(T* pointer, size_t)
    {
        BaseAllocator* allocator = get_allocator();
        if ((m_Allocator & kRedirectedMark) && !allocator->Belongs(pointer))
            allocator = &g_DefaultAllocator;
        allocator->Deallocate(pointer);
    }

    BaseAllocator* get_allocator() const
    {
        return reinterpret_cast<BaseAllocator*>(m_Allocator & ~kRedirectedMark);
    }
    bool redirected() const { return (m_Allocator & kRedirectedMark) != 0; }
    uintptr_t raw() const { return m_Allocator; }

    template <class U> bool operator==(const virtual_allocator<U>& other) const
    {
        return get_allocator() == other.get_allocator();
    }
    template <class U> bool operator!=(const virtual_allocator<U>& other) const { return !(*this == other); }

private:
    // Allocators are at least 2-byte aligned, so the lowest bit is free for the mark.
    static constexpr uintptr_t kRedirectedMark = 1;
    uintptr_t m_Allocator;
};
