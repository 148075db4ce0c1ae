/*
 * Turns IPv4 endpoints and 64-bit peer identities into decimal text and back. Both parsers move a
 * position along the text with one shared digit reader, collect the result in locals and store it
 * only once the whole text is accepted, so refused text leaves the object as it was.
 */
#include "Platform/Network/NetworkAddress.h"

#include <cstdio>

namespace
{
// Reads a decimal number of at most `maximum`; advances `position`. False on no digit or overflow.
bool ReadNumber(const std::string& text, size_t& position, uint64_t maximum, uint64_t& out)
{
    uint64_t value = 0;
    size_t start = position;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9')
    {
        uint64_t digit = uint64_t(text[position] - '0');
        // Tested before multiplying, so the value cannot wrap even when `maximum` is UINT64_MAX.
        // With `maximum` 255, "256" is refused at 25 > (255 - 6) / 10 = 24, while "255" passes
        // because 25 > 25 is false.
        if (value > (maximum - digit) / 10)
            return false;
        value = value * 10 + digit;
        ++position;
    }
    out = value;
    return position > start;
}
} // namespace

std::string SystemAddress::ToString(bool withPort) const
{
    char buffer[32];
    if (withPort)
        std::snprintf(buffer, sizeof(buffer), "%u.%u.%u.%u:%u", binaryAddress >> 24,
                      (binaryAddress >> 16) & 0xFF, (binaryAddress >> 8) & 0xFF, binaryAddress & 0xFF,
                      unsigned(port));
    else
        std::snprintf(buffer, sizeof(buffer), "%u.%u.%u.%u", binaryAddress >> 24,
                      (binaryAddress >> 16) & 0xFF, (binaryAddress >> 8) & 0xFF, binaryAddress & 0xFF);
    return buffer;
}

bool SystemAddress::FromString(const std::string& text, uint16_t defaultPort)
{
    size_t position = 0;
    uint32_t address = 0;
    for (int part = 0; part < 4; ++part)
    {
        uint64_t value = 0;
        if (part > 0)
        {
            if (position >= text.size() || text[position] != '.')
                return false;
            ++position;
        }
        if (!ReadNumber(text, position, 255, value))
            return false;
        address = (address << 8) | uint32_t(value);
    }
    uint16_t portNumber = defaultPort;
    if (position < text.size())
    {
        uint64_t value = 0;
        if (text[position] != ':')
            return false;
        ++position;
        if (!ReadNumber(text, position, 65535, value) || position != text.size())
            return false;
        portNumber = uint16_t(value);
    }
    binaryAddress = address;
    port = portNumber;
    return true;
}

std::string TransportGUID::ToString() const
{
    return std::to_string(value);
}

bool TransportGUID::FromString(const std::string& text)
{
    size_t position = 0;
    uint64_t parsed = 0;
    if (!ReadNumber(text, position, UINT64_MAX, parsed) || position != text.size())
        return false;
    value = parsed;
    return true;
}
