/*
 * Resizes, fills and counts the bit set, clearing the last block's spare bits so that count can
 * simply add up whole blocks.
 */
#include "Runtime/BaseClasses/DynamicBitset.h"
#include <algorithm>
#include <bit>

void dynamic_bitset::resize(size_t bitCount, bool value)
{
    const size_t oldBitCount = m_BitCount;
    const size_t blockCount = (bitCount + kBitsPerBlock - 1) / kBitsPerBlock;
    m_Blocks.resize(blockCount, value ? ~block_type(0) : block_type(0));
    m_BitCount = bitCount;
    // The old last block may hold cleared tail bits that are now inside the set.
    if (value && bitCount > oldBitCount)
    {
        // Growing from 5 to 40 bits with true sets bits 5 to 31 here; the new second block is
        // already all ones.
        const size_t end =
            std::min(bitCount, (oldBitCount + kBitsPerBlock - 1) / kBitsPerBlock * kBitsPerBlock);
        for (size_t i = oldBitCount; i < end; ++i)
            set(i, true);
    }
    ClearUnusedBits();
}

void dynamic_bitset::set_all(bool value)
{
    for (block_type& block : m_Blocks)
        block = value ? ~block_type(0) : block_type(0);
    ClearUnusedBits();
}

size_t dynamic_bitset::count() const
{
    size_t total = 0;
    for (block_type block : m_Blocks)
        total += static_cast<size_t>(std::popcount(block));
    return total;
}

void dynamic_bitset::ClearUnusedBits()
{
    // For 40 bits, used is 8 and the mask 0xFF. A full last block must be skipped, as its mask
    // would be 0.
    const size_t used = m_BitCount % kBitsPerBlock;
    if (used != 0 && !m_Blocks.empty())
        m_Blocks.back() &= (block_type(1) << used) - 1;
}
