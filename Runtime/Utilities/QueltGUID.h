// Runtime/Utilities/QueltGUID.h
// A 128-bit identifier as four 32-bit words, serialized as four UInt32 fields "data[0]" .. "data[3]".
// The text form is 32 lower-case hexadecimal digits: for each word, its nibbles from the least
// significant one, so each group of eight characters is the word's hex digits in reverse order.
#pragma once
#include <cstdint>
#include <string>

struct QueltGUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    constexpr QueltGUID() = default;
    constexpr QueltGUID(uint32_t a, uint32_t b, uint32_t c, uint32_t d) : data{a, b, c, d} {}

    // Fills the GUID with 16 fresh random bytes (from /dev/urandom). When no random source can be
    // read the error is logged and the GUID is left all zero.
    void Init();

    bool operator==(const QueltGUID& other) const
    {
        return data[0] == other.data[0] && data[1] == other.data[1] && data[2] == other.data[2] &&
               data[3] == other.data[3];
    }
    bool operator!=(const QueltGUID& other) const { return !(*this == other); }
    // Word by word from data[0], so GUIDs can key ordered maps.
    bool operator<(const QueltGUID& other) const
    {
        for (int i = 0; i < 4; ++i)
        {
            if (data[i] != other.data[i])
                return data[i] < other.data[i];
        }
        return false;
    }

    static const char* GetTypeString() { return "GUID"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
};

// The lower-case hex digits, indexed by nibble value.
extern const char kHexToLiteral[17];

// Writes the 32 characters of the text form into `name` (no terminator).
void GUIDToString(const QueltGUID& guid, char* name);
std::string GUIDToString(const QueltGUID& guid);
