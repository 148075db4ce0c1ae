/*
 * Turns UTF-8 bytes into UTF-16 units. The pointer-based core loop measures each sequence from its
 * lead byte, checks that it is complete and then legal, and only then decodes and writes it. It
 * works on local copies of the caller's pointers and stores them back at the end, so every exit
 * reports how far it got. The two convenience overloads wrap this loop in lenient mode, the vector
 * one going through the raw buffer one.
 */
#include "Runtime/Utilities/UTF8.h"

namespace
{
// Trailing bytes announced by each lead byte.
int TrailingBytes(uint8_t lead)
{
    // Stray trailing bytes 0x80 to 0xBF also land here and count as single bytes; IsLegalUTF8
    // refuses them afterwards.
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

// What accumulating a sequence of n + 1 bytes adds beyond the code point (the lead byte's marker
// bits and the 0x80 of every trailing byte, each shifted by the accumulation).
const uint32_t kOffsetsFromUTF8[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                      0x03C82080u, 0xFA082080u, 0x82082080u};

// Expects length to be the lead byte's trailing count plus one, with that many bytes readable.
// Five and six byte forms are refused outright.
bool IsLegalUTF8(const uint8_t* source, int length)
{
    if (length > 4)
        return false;
    const uint8_t lead = source[0];
    for (int i = 1; i < length; ++i)
    {
        if (source[i] < 0x80 || source[i] > 0xBF)
            return false;
    }
    if (length >= 2)
    {
        const uint8_t second = source[1];
        // These leads narrow the second byte further: E0 and F0 would otherwise admit overlong
        // forms, ED the surrogates from U+D800, and F4 values above U+10FFFF. For example, F0 90
        // 80 80 is U+10000, the first value that needs four bytes.
        switch (lead)
        {
        case 0xE0:
            if (second < 0xA0)
                return false;
            break;
        case 0xED:
            if (second > 0x9F)
                return false;
            break;
        case 0xF0:
            if (second < 0x90)
                return false;
            break;
        case 0xF4:
            if (second > 0x8F)
                return false;
            break;
        default:
            break;
        }
    }
    // Stray trailing bytes, and C0 and C1, which could only encode values below 0x80 in two bytes.
    if (lead >= 0x80 && lead < 0xC2)
        return false;
    if (lead > 0xF4)
        return false;
    return true;
}
} // namespace

ConversionResult ConvertUTF8toUTF16(const uint8_t** sourceStart, const uint8_t* sourceEnd,
                                    uint16_t** targetStart, uint16_t* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const uint8_t* source = *sourceStart;
    uint16_t* target = *targetStart;

    while (source < sourceEnd)
    {
        const int extra = TrailingBytes(*source);
        // Must come before the legality check, which reads all the trailing bytes. With E2 82
        // left, extra is 2 and so is the remainder, so the loop stops with source still on E2.
        if (extra >= sourceEnd - source)
        {
            result = sourceExhausted;
            break;
        }
        if (!IsLegalUTF8(source, extra + 1))
        {
            result = sourceIllegal;
            break;
        }

        const uint8_t* sequenceStart = source;
        uint32_t value = 0;
        for (int i = 0; i <= extra; ++i)
            value = (value << 6) + *source++;
        // Removes all marker bits in one subtraction. E2 82 AC accumulates to 0xE412C; minus
        // 0xE2080 that leaves 0x20AC.
        value -= kOffsetsFromUTF8[extra];

        if (value <= 0xFFFF)
        {
            if (target >= targetEnd)
            {
                source = sequenceStart;
                result = targetExhausted;
                break;
            }
            if (value >= 0xD800 && value <= 0xDFFF)
            {
                if (flags == strictConversion)
                {
                    source = sequenceStart;
                    result = sourceIllegal;
                    break;
                }
                *target++ = 0xFFFD;
            }
            else
            {
                *target++ = static_cast<uint16_t>(value);
            }
        }
        else if (value > 0x10FFFF)
        {
            if (flags == strictConversion)
            {
                source = sequenceStart;
                result = sourceIllegal;
                break;
            }
            if (target >= targetEnd)
            {
                source = sequenceStart;
                result = targetExhausted;
                break;
            }
            *target++ = 0xFFFD;
        }
        else
        {
            // Both halves of a surrogate pair must fit, so a full target never ends in half a
            // pair.
            if (targetEnd - target < 2)
            {
                source = sequenceStart;
                result = targetExhausted;
                break;
            }
            // U+1F600 becomes 0xF600 here; its top ten bits give 0xD83D and its low ten bits
            // 0xDE00.
            value -= 0x10000;
            *target++ = static_cast<uint16_t>((value >> 10) + 0xD800);
            *target++ = static_cast<uint16_t>((value & 0x3FF) + 0xDC00);
        }
    }

    *sourceStart = source;
    *targetStart = target;
    return result;
}

bool ConvertUTF8toUTF16(const char* source, int length, unsigned short* output, int& outLength)
{
    outLength = 0;
    if (length <= 0)
        return true;
    const uint8_t* sourceStart = reinterpret_cast<const uint8_t*>(source);
    uint16_t* targetStart = reinterpret_cast<uint16_t*>(output);
    // Room for length units is enough: one to three bytes yield one unit and four bytes yield two.
    const ConversionResult result = ConvertUTF8toUTF16(&sourceStart, sourceStart + length, &targetStart,
                                                       targetStart + length, lenientConversion);
    // Units converted before the illegal sequence are already in output, but outLength stays 0.
    if (result == sourceIllegal)
        return false;
    outLength = static_cast<int>(targetStart - reinterpret_cast<uint16_t*>(output));
    return true;
}

bool ConvertUTF8toUTF16(const std::string& source, std::vector<unsigned short>& output)
{
    // The byte count is the upper bound the raw overload needs; the second resize trims to what
    // was written, which leaves the vector empty after a failure.
    output.resize(source.size());
    int written = 0;
    const bool ok =
        ConvertUTF8toUTF16(source.data(), static_cast<int>(source.size()), output.data(), written);
    output.resize(static_cast<size_t>(written));
    return ok;
}
