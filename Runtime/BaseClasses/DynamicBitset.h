// Runtime/BaseClasses/DynamicBitset.h
// A growable set of bits in 32-bit blocks: bit i lives in block i / 32 at position i % 32. Bits of the
// last block beyond the bit count are always 0. Used by the class registry (registered classes, the
// derived-from matrix) and by the message handler (which classes handle which messages).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class dynamic_bitset
{
public:
    typedef uint32_t block_type;
    static constexpr size_t kBitsPerBlock = 32;

    dynamic_bitset() = default;
    explicit dynamic_bitset(size_t bitCount, bool value = false) { resize(bitCount, value); }

    // Grows or shrinks to `bitCount` bits; new bits take `value`, old bits keep theirs.
    void resize(size_t bitCount, bool value = false);
    void clear()
    {
        m_Blocks.clear();
        m_BitCount = 0;
    }

    size_t size() const { return m_BitCount; }
    size_t num_blocks() const { return m_Blocks.size(); }
    bool empty() const { return m_BitCount == 0; }

    // `index` must be below size().
    bool test(size_t index) const
    {
        return (m_Blocks[index / kBitsPerBlock] >> (index % kBitsPerBlock)) & 1u;
    }
    bool operator[](size_t index) const { return test(index); }
    void set(size_t index, bool value = true)
    {
        const block_type mask = block_type(1) << (index % kBitsPerBlock);
        if (value)
            m_Blocks[index / kBitsPerBlock] |= mask;
        else
            m_Blocks[index / kBitsPerBlock] &= ~mask;
    }
    void reset(size_t index) { set(index, false); }
    // Sets every bit to `value`.
    void set_all(bool value);

    // Number of set bits.
    size_t count() const;

    const block_type* blocks() const { return m_Blocks.data(); }

private:
    void ClearUnusedBits();

    std::vector<block_type> m_Blocks;
    size_t m_BitCount = 0;
};
