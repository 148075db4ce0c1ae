/*
 * Creates random identifiers from the system's random device and turns them into hexadecimal text.
 * Init gathers all 16 bytes in a local buffer first, so the GUID is either wholly replaced or
 * zeroed, never partly filled.
 */
#include "Runtime/Utilities/QueltGUID.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

const char kHexToLiteral[17] = "0123456789abcdef";

void QueltGUID::Init()
{
    unsigned char bytes[16] = {};
    size_t filled = 0;
    int file = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (file >= 0)
    {
        // A read may deliver fewer bytes than asked, so the loop continues where it stopped. An
        // interrupted call is retried; end of file or another error leaves filled short.
        while (filled < sizeof(bytes))
        {
            ssize_t got = read(file, bytes + filled, sizeof(bytes) - filled);
            if (got > 0)
                filled += static_cast<size_t>(got);
            else if (got < 0 && errno == EINTR)
                continue;
            else
                break;
        }
        close(file);
    }
    if (filled != sizeof(bytes))
    {
        QUELT_LOG("Failed to read random bytes for a new GUID", "Runtime/Utilities/QueltGUID", kLogModeError);
        memset(data, 0, sizeof(data));
        return;
    }
    // The bytes are copied as they lie into the four words.
    memcpy(data, bytes, sizeof(data));
}

void GUIDToString(const QueltGUID& guid, char* name)
{
    for (int i = 0; i < 4; ++i)
    {
        // The lowest nibble comes first: 0x1234ABCD is written as "dcba4321".
        for (int j = 0; j < 8; ++j)
            name[i * 8 + j] = kHexToLiteral[(guid.data[i] >> (4 * j)) & 0xF];
    }
}

std::string GUIDToString(const QueltGUID& guid)
{
    char name[32];
    GUIDToString(guid, name);
    return std::string(name, sizeof(name));
}
