// Runtime/GUI/UTF16String.h
// A text as 16-bit code units, not zero-terminated. A borrowed string points at someone else's units
// (a managed string's characters for the duration of one internal call) and frees nothing; a copy
// always owns its units, so it stays valid after the source is gone. A copy of an empty string
// allocates nothing.
#pragma once
#include <cstdint>
#include <cstring>

struct UTF16String
{
    const uint16_t* text = nullptr;
    int length = 0;
    bool owns = false;

    UTF16String() = default;
    // Borrows `units` (null or a length of 0 give the empty string).
    UTF16String(const uint16_t* units, int count)
    {
        if (units != nullptr && count > 0)
        {
            text = units;
            length = count;
        }
    }
    UTF16String(const UTF16String& other) { CopyFrom(other); }
    UTF16String& operator=(const UTF16String& other)
    {
        if (this != &other)
        {
            Release();
            CopyFrom(other);
        }
        return *this;
    }
    ~UTF16String() { Release(); }

    bool operator==(const UTF16String& other) const
    {
        return length == other.length &&
               (length == 0 ||
                std::memcmp(text, other.text, sizeof(uint16_t) * static_cast<size_t>(length)) == 0);
    }

private:
    void CopyFrom(const UTF16String& other)
    {
        length = other.length;
        if (length == 0)
            return;
        uint16_t* units = new uint16_t[static_cast<size_t>(length)];
        std::memcpy(units, other.text, sizeof(uint16_t) * static_cast<size_t>(length));
        text = units;
        owns = true;
    }
    void Release()
    {
        if (owns)
            delete[] text;
        text = nullptr;
        length = 0;
        owns = false;
    }
};
