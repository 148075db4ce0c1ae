// Runtime/Utilities/StringUtilities.h
// Byte-string helpers shared by the whole engine: printf-style formatting, ASCII case mapping and
// case-insensitive comparison. No function here knows about locales: only 'A'-'Z' and 'a'-'z' map,
// bytes 128-255 are left as they are. All functions are reentrant.
#pragma once
#include <cstdarg>
#include <string>
#include <string_view>

// VFormat formats into a 10240-byte buffer: results are at most this many bytes, longer output is cut.
constexpr size_t kMaxFormattedLength = 10239;

// printf-style formatting; output longer than kMaxFormattedLength bytes is cut, never reported.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormat(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Formats one integer into at most 254 bytes (longer output is cut).
std::string IntToString(int value, const char* format = "%i");

inline char ToLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}
inline char ToUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}
std::string ToLower(const std::string& text);
std::string ToUpper(const std::string& text);
void ToLowerInplace(std::string& text);
void ToUpperInplace(std::string& text);

// 0 when equal ignoring ASCII case; otherwise the difference of the first differing lowered bytes
// taken as signed 8-bit values (so bytes 128-255 order before every ASCII character).
int StrICmp(const char* a, const char* b);
inline int StrICmp(const std::string& a, const std::string& b)
{
    return StrICmp(a.c_str(), b.c_str());
}

// Byte-wise, case-sensitive; true for an empty prefix or suffix.
bool BeginsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);

// The standard library's decimal conversion (atoi): leading blanks, optional sign, digits up to the
// first non-digit; 0 when there are none.
int StringToInt(const std::string& text);

// a followed by b, storage reserved for both at once.
std::string Append(const std::string& a, const std::string& b);
std::string Append(const char* a, const std::string& b);
std::string Append(const std::string& a, const char* b);
