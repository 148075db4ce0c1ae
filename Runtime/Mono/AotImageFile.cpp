#include "Runtime/Mono/AotImageFile.h"
#include "Runtime/Utilities/File.h"

#include <elf.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
#if defined(__x86_64__)
constexpr uint16_t kThisMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kThisMachine = EM_AARCH64;
#else
#error "the ahead-of-time image check knows no ELF machine for this processor"
#endif

// Positioned reads of a file through one cached window, for walks that move slowly through it.
class WindowedReader
{
public:
    WindowedReader(File& file, uint64_t fileSize) : m_File(file), m_FileSize(fileSize) {}

    // The `count` bytes at `offset`; false when they are not all inside the file.
    bool Read(uint64_t offset, void* out, size_t count)
    {
        if (offset > m_FileSize || count > m_FileSize - offset || count > kWindow)
            return false;
        if (offset < m_Start || offset + count > m_Start + m_Window.size())
        {
            // Walks go backwards: keep what lies before the wanted bytes.
            m_Start = offset + count > kWindow ? offset + count - kWindow : 0;
            m_Window.resize(static_cast<size_t>(std::min<uint64_t>(kWindow, m_FileSize - m_Start)));
            if (m_File.Read(static_cast<int>(m_Start), m_Window.data(), static_cast<int>(m_Window.size())) !=
                static_cast<int>(m_Window.size()))
            {
                m_Window.clear();
                return false;
            }
        }
        std::memcpy(out, m_Window.data() + (offset - m_Start), count);
        return true;
    }

private:
    static constexpr size_t kWindow = 64 * 1024;
    File& m_File;
    uint64_t m_FileSize;
    uint64_t m_Start = 0;
    std::vector<uint8_t> m_Window;
};

bool Inside(uint64_t offset, uint64_t size, uint64_t fileSize)
{
    return offset <= fileSize && size <= fileSize - offset;
}

// The text at the local symbol "assembly_guid", or empty when the symbol table lacks it.
bool ReadRecordedAssemblyID(File& file, uint64_t fileSize, const std::vector<Elf64_Shdr>& sections,
                            std::string& assemblyID, std::string& problem)
{
    assemblyID.clear();
    const Elf64_Shdr* symbols = nullptr;
    for (const Elf64_Shdr& section : sections)
        if (section.sh_type == SHT_SYMTAB)
            symbols = &section;
    if (symbols == nullptr || symbols->sh_link >= sections.size())
        return true;
    const Elf64_Shdr& names = sections[symbols->sh_link];
    static const char kName[] = "assembly_guid";
    WindowedReader symbolReader(file, fileSize);
    WindowedReader nameReader(file, fileSize);
    // The compiler writes the symbol among the last ones: walk from the end.
    for (uint64_t i = symbols->sh_size / sizeof(Elf64_Sym); i-- > 0;)
    {
        Elf64_Sym symbol;
        char name[sizeof(kName)];
        if (!symbolReader.Read(symbols->sh_offset + i * sizeof(Elf64_Sym), &symbol, sizeof(symbol)))
            return true;
        if (symbol.st_name >= names.sh_size || names.sh_size - symbol.st_name < sizeof(kName) ||
            !nameReader.Read(names.sh_offset + symbol.st_name, name, sizeof(name)) ||
            std::memcmp(name, kName, sizeof(kName)) != 0)
            continue;
        char text[37];
        const Elf64_Shdr* holder = symbol.st_shndx != SHN_UNDEF && symbol.st_shndx < sections.size()
                                       ? &sections[symbol.st_shndx]
                                       : nullptr;
        if (holder == nullptr || symbol.st_value < holder->sh_addr ||
            symbol.st_value - holder->sh_addr > holder->sh_size ||
            holder->sh_size - (symbol.st_value - holder->sh_addr) < sizeof(text) ||
            file.Read(static_cast<int>(holder->sh_offset + (symbol.st_value - holder->sh_addr)), text,
                      sizeof(text)) != static_cast<int>(sizeof(text)) ||
            text[36] != '\0')
        {
            problem = "its recorded assembly ID is unreadable";
            return false;
        }
        assemblyID.assign(text, 36);
        return true;
    }
    return true;
}
} // namespace

bool ReadAotImage(const std::string& path, std::string& assemblyID, std::string& problem)
{
    assemblyID.clear();
    const int length = GetFileLength(path);
    File file;
    if (length <= 0 || !file.Open(path, File::kReadPermission, File::kSilentReturnOnOpenFail))
    {
        problem = "it cannot be read";
        return false;
    }
    const uint64_t size = static_cast<uint64_t>(length);
    Elf64_Ehdr header;
    if (file.Read(0, &header, sizeof(header)) != static_cast<int>(sizeof(header)) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
    {
        problem = "it is no ELF shared object";
        return false;
    }
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_type != ET_DYN || header.e_machine != kThisMachine)
    {
        problem = "it is no shared object for this machine";
        return false;
    }
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 ||
        !Inside(header.e_phoff, uint64_t(header.e_phnum) * sizeof(Elf64_Phdr), size) ||
        (header.e_shnum != 0 &&
         (header.e_shentsize != sizeof(Elf64_Shdr) ||
          !Inside(header.e_shoff, uint64_t(header.e_shnum) * sizeof(Elf64_Shdr), size))))
    {
        problem = "its program or section headers lie outside the file (it is truncated)";
        return false;
    }
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    const int segmentBytes = static_cast<int>(segments.size() * sizeof(Elf64_Phdr));
    const int sectionBytes = static_cast<int>(sections.size() * sizeof(Elf64_Shdr));
    if (file.Read(static_cast<int>(header.e_phoff), segments.data(), segmentBytes) != segmentBytes ||
        (sectionBytes != 0 &&
         file.Read(static_cast<int>(header.e_shoff), sections.data(), sectionBytes) != sectionBytes))
    {
        problem = "its headers cannot be read";
        return false;
    }
    bool dynamic = false;
    for (const Elf64_Phdr& segment : segments)
    {
        if ((segment.p_type == PT_LOAD || segment.p_type == PT_DYNAMIC) &&
            (!Inside(segment.p_offset, segment.p_filesz, size) || segment.p_filesz > segment.p_memsz))
        {
            problem = "a segment lies outside the file (it is truncated)";
            return false;
        }
        dynamic = dynamic || segment.p_type == PT_DYNAMIC;
    }
    if (!dynamic)
    {
        problem = "it has no dynamic section";
        return false;
    }
    for (const Elf64_Shdr& section : sections)
    {
        if (section.sh_type != SHT_NOBITS && !Inside(section.sh_offset, section.sh_size, size))
        {
            problem = "a section lies outside the file (it is truncated)";
            return false;
        }
    }
    return ReadRecordedAssemblyID(file, size, sections, assemblyID, problem);
}
