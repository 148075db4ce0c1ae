// Runtime/Mono/ManagedAssemblyImage.h
// The PE image of an assembly file (ManagedAssemblyFile.h) read within its bytes: bounded
// little-endian reads, and the sections, the CLI header, the metadata and the resources they hold.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ManagedAssembly
{
// Bytes whose reads past the end yield 0 and set a sticky failure.
class ByteView
{
public:
    ByteView() = default;
    ByteView(const uint8_t* data, uint64_t size) : m_Data(data), m_Size(size) {}

    uint64_t Size() const { return m_Size; }
    const uint8_t* Data() const { return m_Data; }
    bool Has(uint64_t offset, uint64_t count) const { return offset <= m_Size && count <= m_Size - offset; }
    // The `count` bytes at `offset`; an empty view with the failure set when they are not all there.
    ByteView Part(uint64_t offset, uint64_t count) const
    {
        if (!Has(offset, count))
        {
            m_Failed = true;
            return Missing();
        }
        return ByteView(m_Data + offset, count);
    }
    // An empty view that counts as failed.
    static ByteView Missing()
    {
        ByteView view;
        view.m_Failed = true;
        return view;
    }
    uint32_t U8(uint64_t offset) const { return static_cast<uint32_t>(Read(offset, 1)); }
    uint32_t U16(uint64_t offset) const { return static_cast<uint32_t>(Read(offset, 2)); }
    uint32_t U32(uint64_t offset) const { return static_cast<uint32_t>(Read(offset, 4)); }
    uint64_t U64(uint64_t offset) const { return Read(offset, 8); }
    bool Failed() const { return m_Failed; }

private:
    uint64_t Read(uint64_t offset, unsigned count) const
    {
        if (!Has(offset, count))
        {
            m_Failed = true;
            return 0;
        }
        // The file is little-endian, as this machine is: a load of the bytes is the value.
        static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
        switch (count)
        {
        case 1:
            return m_Data[offset];
        case 2:
        {
            uint16_t value;
            std::memcpy(&value, m_Data + offset, 2);
            return value;
        }
        case 4:
        {
            uint32_t value;
            std::memcpy(&value, m_Data + offset, 4);
            return value;
        }
        default:
        {
            uint64_t value;
            std::memcpy(&value, m_Data + offset, 8);
            return value;
        }
        }
    }

    const uint8_t* m_Data = nullptr;
    uint64_t m_Size = 0;
    mutable bool m_Failed = false;
};

struct Section
{
    uint32_t virtualAddress = 0;
    uint32_t rawSize = 0;
    uint32_t rawOffset = 0;
};

constexpr uint32_t kCliHeaderDirectory = 14;
constexpr uint32_t kCliHeaderSize = 72;
constexpr uint32_t kMetadataSignature = 0x424A5342; // "BSJB"

class PEImage
{
public:
    explicit PEImage(ByteView file) : m_File(file) {}

    // Checks the headers and the section table and maps the CLI header, the metadata and the
    // resources; false with `problem` when any lies outside the file.
    bool Parse(std::string& problem);

    // The `count` bytes at `rva` when they lie inside one section's data; failed otherwise.
    ByteView MapPart(uint32_t rva, uint64_t count) const;
    // Everything from `rva` to the end of its section's data; failed when `rva` lies in no section.
    ByteView MapToSectionEnd(uint32_t rva) const;

    ByteView Metadata() const { return m_Metadata; }
    ByteView Resources() const { return m_Resources; }

private:
    static bool Fail(std::string& problem, const char* why);

    ByteView m_File;
    std::vector<Section> m_Sections;
    ByteView m_Cli;
    ByteView m_Metadata;
    ByteView m_Resources;
};
} // namespace ManagedAssembly
