// Platform/Network/StringCompressor.h
// Texts on bit streams, shortened by one fixed Huffman code over bytes that both ends build alike
// (weights favour lower-case letters, the space and digits; every byte value has a code). The form on
// the stream: a u16 byte count, then each byte's code. Encoding keeps at most `limit` - 1 bytes (the
// rest is cut); decoding refuses a count of `limit` or more and a code past the stream's end, failing
// the stream (sticky) and answering false with `out` empty.
#pragma once
#include "Platform/Network/BitStream.h"

#include <string>

class StringCompressor
{
public:
    static const size_t kDefaultLimit = 4096;

    // Writes `text`; answers false when it was cut to fit the limit.
    static bool EncodeString(const std::string& text, BitStream& stream, size_t limit = kDefaultLimit);
    static bool DecodeString(std::string& out, BitStream& stream, size_t limit = kDefaultLimit);
};
