/*
 * Writes strings to a bit stream as a 16-bit byte count and one Huffman code per byte, and reads
 * them back. The codes and their tree are built once from fixed weights and serve both directions;
 * nothing of the tree travels in the stream. Both ends must therefore use the same weights and the
 * same tie rule, or the text decodes to other bytes.
 */
#include "Platform/Network/StringCompressor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace
{
// One code per byte value, and the tree the decoder walks (node 0 is the root; a leaf holds its byte).
struct HuffmanCode
{
    struct Node
    {
        int child[2] = {-1, -1};
        int symbol = -1;
    };
    std::array<uint32_t, 256> bits{};
    std::array<uint8_t, 256> lengths{};
    std::vector<Node> nodes;

    HuffmanCode()
    {
        // Weights: every byte 1, then English-like text above it.
        std::array<uint32_t, 256> weight;
        weight.fill(1);
        const char* common = "etaoinshrdlcumwfgypbvkjxqz";
        // Falls from 400 for 'e' to 400 - 14 * 25 = 50 for 'z', so the unsigned cast never sees a
        // negative weight.
        for (int i = 0; common[i]; ++i)
            weight[uint8_t(common[i])] = uint32_t(400 - 14 * i);
        for (char c = 'A'; c <= 'Z'; ++c)
            weight[uint8_t(c)] = 40;
        for (char c = '0'; c <= '9'; ++c)
            weight[uint8_t(c)] = 60;
        weight[' '] = 600;
        for (char c : std::string(".,:;-_'\"!?()/"))
            weight[uint8_t(c)] = 30;

        // Build with ties broken by the lowest node index, so that both ends get one tree.
        struct Pending
        {
            uint64_t weight;
            int node;
        };
        std::vector<Pending> pending;
        for (int symbol = 0; symbol < 256; ++symbol)
        {
            Node leaf;
            leaf.symbol = symbol;
            nodes.push_back(leaf);
            pending.push_back({weight[size_t(symbol)], symbol});
        }
        // A standard heap keeps its greatest element in front, so the comparison is reversed to
        // bring the lightest node there.
        const auto heavier = [](const Pending& a, const Pending& b)
        { return a.weight != b.weight ? a.weight > b.weight : a.node > b.node; };
        std::make_heap(pending.begin(), pending.end(), heavier);
        while (pending.size() > 1)
        {
            std::pop_heap(pending.begin(), pending.end(), heavier);
            const Pending first = pending.back();
            pending.pop_back();
            std::pop_heap(pending.begin(), pending.end(), heavier);
            const Pending second = pending.back();
            pending.pop_back();
            Node inner;
            inner.child[0] = first.node;
            inner.child[1] = second.node;
            nodes.push_back(inner);
            pending.push_back({first.weight + second.weight, int(nodes.size() - 1)});
            std::push_heap(pending.begin(), pending.end(), heavier);
        }
        root = pending.front().node;
        Assign(root, 0, 0);
    }

    // Adds a 0 bit on the way to child 0 and a 1 bit on the way to child 1, so the branch at the
    // root is the highest bit of a code. The weights sum to less than 10000, which keeps the depth
    // well under the 32 bits a code has.
    void Assign(int node, uint32_t code, uint8_t length)
    {
        if (nodes[size_t(node)].symbol >= 0)
        {
            bits[size_t(nodes[size_t(node)].symbol)] = code;
            lengths[size_t(nodes[size_t(node)].symbol)] = length;
            return;
        }
        Assign(nodes[size_t(node)].child[0], code << 1, uint8_t(length + 1));
        Assign(nodes[size_t(node)].child[1], (code << 1) | 1u, uint8_t(length + 1));
    }

    int root = 0;
};

const HuffmanCode& Code()
{
    static const HuffmanCode s_Code;
    return s_Code;
}
} // namespace

bool StringCompressor::EncodeString(const std::string& text, BitStream& stream, size_t limit)
{
    const HuffmanCode& code = Code();
    size_t size = text.size();
    // One less than `limit`, to match the decoder, which refuses a count that reaches it; the
    // count itself has 16 bits. With `limit` 5, "hello" goes out as "hell" and the answer is
    // false.
    const size_t most = std::min<size_t>(limit > 0 ? limit - 1 : 0, 65535);
    const bool whole = size <= most;
    size = std::min(size, most);
    stream.WriteUInt16(uint16_t(size));
    for (size_t i = 0; i < size; ++i)
    {
        const uint8_t byte = uint8_t(text[i]);
        // Highest bit first, the order in which the decoder descends from the root.
        for (int bit = code.lengths[byte] - 1; bit >= 0; --bit)
            stream.WriteBit(((code.bits[byte] >> bit) & 1u) != 0);
    }
    return whole;
}

bool StringCompressor::DecodeString(std::string& out, BitStream& stream, size_t limit)
{
    const HuffmanCode& code = Code();
    out.clear();
    const uint16_t size = stream.ReadUInt16();
    // Every code is at least one bit long: a count past the bits left cannot be honest.
    if (stream.Failed() || size >= limit || size > stream.GetBitsLeft())
    {
        stream.IgnoreBits(stream.GetBitsLeft() + 1); // past the end: the failure sticks
        return false;
    }
    std::string text;
    text.reserve(size);
    for (uint16_t i = 0; i < size; ++i)
    {
        int node = code.root;
        // No code begins another, so reaching a leaf ends the byte without a separator.
        while (code.nodes[size_t(node)].symbol < 0)
        {
            const bool bit = stream.ReadBit();
            if (stream.Failed())
                return false;
            node = code.nodes[size_t(node)].child[bit ? 1 : 0];
        }
        text.push_back(char(code.nodes[size_t(node)].symbol));
    }
    // Handed over only when complete: a stream that ends midway leaves `out` empty.
    out.swap(text);
    return true;
}
