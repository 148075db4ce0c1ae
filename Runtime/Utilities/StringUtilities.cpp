/*
 * Formats, compares, joins and changes the case of strings. Format passes its arguments to
 * VFormat, which cuts the text at a fixed length. The copying case functions work through the
 * in-place ones, and the Append overloads taking a C string convert it and call the two-string
 * version.
 */
#include "Runtime/Utilities/StringUtilities.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string VFormat(const char* format, va_list args)
{
    char buffer[kMaxFormattedLength + 1];
    int written = vsnprintf(buffer, sizeof(buffer), format, args);
    if (written < 0)
        return std::string();
    // vsnprintf returns the length the full text needs, which can exceed what was stored, so it is
    // limited to the characters in the buffer.
    return std::string(buffer, static_cast<size_t>(written) < sizeof(buffer) ? static_cast<size_t>(written)
                                                                             : kMaxFormattedLength);
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = VFormat(format, args);
    va_end(args);
    return result;
}

std::string IntToString(int value, const char* format)
{
    char buffer[255];
    // The format must consume exactly one int; output beyond 254 characters is cut.
    snprintf(buffer, sizeof(buffer), format, value);
    buffer[254] = 0;
    return std::string(buffer);
}

void ToLowerInplace(std::string& text)
{
    for (char& c : text)
        c = ToLower(c);
}

void ToUpperInplace(std::string& text)
{
    for (char& c : text)
        c = ToUpper(c);
}

std::string ToLower(const std::string& text)
{
    std::string result(text);
    ToLowerInplace(result);
    return result;
}

std::string ToUpper(const std::string& text)
{
    std::string result(text);
    ToUpperInplace(result);
    return result;
}

int StrICmp(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        // Going through signed char gives the same order whether plain char is signed or not: byte
        // 0xE9 counts as -23 and sorts before ASCII letters.
        const signed char lowerA = static_cast<signed char>(ToLower(*a));
        const signed char lowerB = static_cast<signed char>(ToLower(*b));
        if (lowerA != lowerB)
            return lowerA - lowerB;
        if (lowerA == 0)
            return 0;
    }
}

bool BeginsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    // The size test must come first: for "ab" and suffix "abc", 2 - 3 would wrap to a huge
    // position and compare would throw.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

int StringToInt(const std::string& text)
{
    // Parsing stops at the first non-digit, so "12px" gives 12; "abc" gives 0, which cannot be
    // told from a real zero.
    return atoi(text.c_str());
}

std::string Append(const std::string& a, const std::string& b)
{
    std::string result;
    result.reserve(a.size() + b.size());
    result += a;
    result += b;
    return result;
}

std::string Append(const char* a, const std::string& b)
{
    return Append(std::string(a), b);
}

std::string Append(const std::string& a, const char* b)
{
    return Append(a, std::string(b));
}
