/*
 * Follows a PE file from its DOS header to the CLI header, the metadata and the resources. Parse
 * collects the sections first, because MapPart turns addresses into file offsets through them. The
 * results are views into the file's bytes, which must therefore outlive the image.
 */
#include "Runtime/Mono/ManagedAssemblyImage.h"

namespace ManagedAssembly
{
bool PEImage::Fail(std::string& problem, const char* why)
{
    problem = why;
    return false;
}

bool PEImage::Parse(std::string& problem)
{
    // The size test covers the read at 0x3C, which gives the place of the PE header.
    if (m_File.Size() < 0x40 || m_File.U16(0) != 0x5A4D)
        return Fail(problem, "it is no PE image (no DOS header)");
    const uint64_t pe = m_File.U32(0x3C);
    // The 24 bytes are the 4-byte signature and the 20-byte file header.
    if (!m_File.Has(pe, 24) || m_File.U32(pe) != 0x00004550)
        return Fail(problem, "its PE header lies outside the file or has no PE signature");
    const uint32_t sectionCount = m_File.U16(pe + 6);
    const uint32_t optionalSize = m_File.U16(pe + 20);
    const uint64_t optional = pe + 24;
    if (!m_File.Has(optional, optionalSize) || optionalSize < 2)
        return Fail(problem, "its optional PE header lies outside the file");
    const uint32_t magic = m_File.U16(optional);
    uint64_t directoryCountAt = 0;
    // The two kinds, PE32 and PE32+, differ in the size of the fields before the directory count.
    if (magic == 0x10B)
        directoryCountAt = 92;
    else if (magic == 0x20B)
        directoryCountAt = 108;
    else
        return Fail(problem, "its optional PE header has an unknown kind");
    const uint64_t directories = directoryCountAt + 4;
    // Both the header's size and its directory count must reach entry 14. For PE32 that takes 96 +
    // 8 * 15 = 216 bytes.
    if (optionalSize < directories + 8 * (kCliHeaderDirectory + 1) ||
        m_File.U32(optional + directoryCountAt) <= kCliHeaderDirectory)
        return Fail(problem, "it has no CLI header directory (it is no managed assembly)");
    const uint64_t cliDirectory = optional + directories + 8 * kCliHeaderDirectory;
    const uint32_t cliRva = m_File.U32(cliDirectory);
    const uint32_t cliSize = m_File.U32(cliDirectory + 4);

    const uint64_t sectionTable = optional + optionalSize;
    if (sectionCount == 0 || !m_File.Has(sectionTable, 40ull * sectionCount))
        return Fail(problem, "its section table lies outside the file");
    for (uint32_t i = 0; i < sectionCount; ++i)
    {
        const uint64_t at = sectionTable + 40ull * i;
        Section section;
        section.virtualAddress = m_File.U32(at + 12);
        section.rawSize = m_File.U32(at + 16);
        section.rawOffset = m_File.U32(at + 20);
        // A section without file data has nothing to map, so its offset is not judged.
        if (section.rawSize != 0 && !m_File.Has(section.rawOffset, section.rawSize))
            return Fail(problem, "a section's data lies outside the file (it is truncated)");
        m_Sections.push_back(section);
    }

    if (cliSize < kCliHeaderSize)
        return Fail(problem, "its CLI header is too small");
    m_Cli = MapPart(cliRva, kCliHeaderSize);
    if (m_Cli.Failed() || m_Cli.U32(0) < kCliHeaderSize)
        return Fail(problem, "its CLI header lies outside the file");
    m_Metadata = MapPart(m_Cli.U32(8), m_Cli.U32(12));
    if (m_Metadata.Failed() || m_Metadata.Size() == 0)
        return Fail(problem, "its metadata lies outside the file (it is truncated or damaged)");
    const uint32_t resourcesRva = m_Cli.U32(24);
    const uint32_t resourcesSize = m_Cli.U32(28);
    // Without resources the view stays empty but not failed.
    if (resourcesSize != 0)
    {
        m_Resources = MapPart(resourcesRva, resourcesSize);
        if (m_Resources.Failed())
            return Fail(problem, "its resources lie outside the file");
    }
    return true;
}

// Only bytes stored in the file count, hence the raw size. With a section at address 0x2000 and
// file offset 0x200, 0x2050 maps to 0x250. Comparing with the remaining size avoids a sum that
// could overflow.
ByteView PEImage::MapPart(uint32_t rva, uint64_t count) const
{
    for (const Section& section : m_Sections)
    {
        if (rva < section.virtualAddress)
            continue;
        const uint64_t into = rva - section.virtualAddress;
        if (into < section.rawSize && count <= section.rawSize - into)
            return m_File.Part(section.rawOffset + into, count);
    }
    return ByteView::Missing();
}

// For callers that learn the length only from the data itself, such as a method body's header.
ByteView PEImage::MapToSectionEnd(uint32_t rva) const
{
    for (const Section& section : m_Sections)
        if (rva >= section.virtualAddress && rva - section.virtualAddress < section.rawSize)
            return m_File.Part(section.rawOffset + (rva - section.virtualAddress),
                               section.rawSize - (rva - section.virtualAddress));
    return ByteView::Missing();
}
} // namespace ManagedAssembly
