// Runtime/Utilities/UTF8.h
// UTF-8 to UTF-16 conversion (for the text renderers). The core routine follows the Unicode
// Consortium's published reference converter: its result codes, its legality check (applied in
// both modes) and its strict/lenient handling of surrogates and values beyond U+10FFFF.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum ConversionResult
{
    conversionOK = 0,    // the whole source was consumed
    sourceExhausted = 1, // the input ends inside a multi-byte sequence
    targetExhausted = 2, // no room for the next character
    sourceIllegal = 3    // an illegal sequence; the source pointer is left on its first byte
};

enum ConversionFlags
{
    strictConversion = 0, // encoded surrogates and values above U+10FFFF are illegal
    lenientConversion = 1 // ... they become U+FFFD
};

// Converts [*sourceStart, sourceEnd) into [*targetStart, targetEnd). Both pointers are advanced past
// what was converted; on sourceExhausted, targetExhausted and sourceIllegal the source pointer is
// left on the first byte of the sequence that was not converted.
ConversionResult ConvertUTF8toUTF16(const uint8_t** sourceStart, const uint8_t* sourceEnd,
                                    uint16_t** targetStart, uint16_t* targetEnd, ConversionFlags flags);

// Lenient conversion of `length` bytes into `output`, which has room for `length` units. False (and
// outLength 0) only for an illegal sequence; a truncated final sequence is left out and counts as
// success. outLength is the number of units written.
bool ConvertUTF8toUTF16(const char* source, int length, unsigned short* output, int& outLength);

// The same into a vector sized to the units written.
bool ConvertUTF8toUTF16(const std::string& source, std::vector<unsigned short>& output);
