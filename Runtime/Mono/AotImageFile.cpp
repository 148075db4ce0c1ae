/*
 * Checks the tables of an ELF shared object against the file and against each other, and fetches
 * the assembly ID stored in it. ReadAotImage works from the outside in: the ELF header, the
 * program and section headers, the segments, which fill an AotImageLayout, then symbols,
 * relocations and the dynamic section, and last the ID. Later steps rely on bounds proved by
 * earlier ones, so the order matters. The first check that fails puts a phrase into `problem` and
 * ends the whole reading with false.
 */
#include "Runtime/Mono/AotImageFile.h"
#include "Runtime/Utilities/File.h"

#include <elf.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
#if defined(__x86_64__)
// ReadAotImage compares this with the header before any relocation is looked at, because
// relocation type numbers mean different things on different machines.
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
        // The offset is tested first so that the subtraction cannot wrap. In a file of 100 bytes,
        // 20 bytes at offset 90 fail because only 10 are left. A request larger than the window
        // could never be served from it and fails as well.
        if (offset > m_FileSize || count > m_FileSize - offset || count > kWindow)
            return false;
        // The window starts out empty, so the first read loads it. For 24 bytes at offset 200000
        // it is placed at 200024 - 65536 = 134488 and ends right after the wanted bytes; the
        // symbols before them, up to some 2700, then come from memory.
        if (offset < m_Start || offset + count > m_Start + m_Window.size())
        {
            // Walks go backwards: keep what lies before the wanted bytes.
            m_Start = offset + count > kWindow ? offset + count - kWindow : 0;
            // Shorter than kWindow when the file itself is shorter; it never reaches past the end
            // of the file.
            m_Window.resize(static_cast<size_t>(std::min<uint64_t>(kWindow, m_FileSize - m_Start)));
            if (m_File.Read(static_cast<int>(m_Start), m_Window.data(), static_cast<int>(m_Window.size())) !=
                static_cast<int>(m_Window.size()))
            {
                // An emptied window makes the next call load again instead of taking half-read
                // bytes for cached ones.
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
    // Written without offset + size, which could wrap for damaged values. An empty range at the
    // very end of the file counts as inside.
    return offset <= fileSize && size <= fileSize - offset;
}

// The text at the local symbol "assembly_guid", or empty when the symbol table lacks it.
bool ReadRecordedAssemblyID(File& file, uint64_t fileSize, const std::vector<Elf64_Shdr>& sections,
                            std::string& assemblyID, std::string& problem)
{
    assemblyID.clear();
    // With several symbol tables the last one is used.
    const Elf64_Shdr* symbols = nullptr;
    for (const Elf64_Shdr& section : sections)
        if (section.sh_type == SHT_SYMTAB)
            symbols = &section;
    // An image without a symbol table is no failure: the ID stays empty, and
    // AssemblyFileCheck::CheckImage then makes no comparison.
    if (symbols == nullptr || symbols->sh_link >= sections.size())
        return true;
    const Elf64_Shdr& names = sections[symbols->sh_link];
    static const char kName[] = "assembly_guid";
    // Symbols and names lie in different parts of the file. With one shared window, the
    // alternating reads could reload it for each symbol.
    WindowedReader symbolReader(file, fileSize);
    WindowedReader nameReader(file, fileSize);
    // The compiler writes the symbol among the last ones: walk from the end.
    for (uint64_t i = symbols->sh_size / sizeof(Elf64_Sym); i-- > 0;)
    {
        Elf64_Sym symbol;
        char name[sizeof(kName)];
        if (!symbolReader.Read(symbols->sh_offset + i * sizeof(Elf64_Sym), &symbol, sizeof(symbol)))
            return true;
        // sizeof(kName) is 14, the 13 letters and the terminator, so a longer name that merely
        // begins with the same letters does not match. The room left in the string table is
        // checked before the name is read.
        if (symbol.st_name >= names.sh_size || names.sh_size - symbol.st_name < sizeof(kName) ||
            !nameReader.Read(names.sh_offset + symbol.st_name, name, sizeof(name)) ||
            std::memcmp(name, kName, sizeof(kName)) != 0)
            continue;
        // The ID's 36 characters and the terminator that has to follow them.
        char text[37];
        const Elf64_Shdr* holder = symbol.st_shndx != SHN_UNDEF && symbol.st_shndx < sections.size()
                                       ? &sections[symbol.st_shndx]
                                       : nullptr;
        // Turns the symbol's address into a file offset through its section. With sh_addr 0x2000,
        // sh_offset 0x1000, sh_size 0x100 and st_value 0x2040, the text is 0x40 into the section,
        // 0xC0 bytes are left for the 37 needed, and the read is at 0x1040.
        if (holder == nullptr || symbol.st_value < holder->sh_addr ||
            symbol.st_value - holder->sh_addr > holder->sh_size ||
            holder->sh_size - (symbol.st_value - holder->sh_addr) < sizeof(text) ||
            file.Read(static_cast<int>(holder->sh_offset + (symbol.st_value - holder->sh_addr)), text,
                      sizeof(text)) != static_cast<int>(sizeof(text)) ||
            text[36] != '\0')
        {
            // Unlike a missing symbol, one that is present but has no readable text fails the
            // image.
            problem = "its recorded assembly ID is unreadable";
            return false;
        }
        assemblyID.assign(text, 36);
        return true;
    }
    return true;
}

// ---- the tables the dynamic loader and the runtime follow ------------------------------------------------
// Every entry is checked against the file before the loader maps it: an index past its table, a name past
// its string table or a relocation that would write outside the image is refused instead of followed.

// The kinds of relocation of this machine that a shared object may carry, and how many bytes each writes.
size_t RelocationWidth(uint32_t type)
{
#if defined(__x86_64__)
    switch (type)
    {
    // Writes nothing, so CheckRelocations does not look at its address.
    case R_X86_64_NONE:
        return 0;
    case R_X86_64_PC32:
    case R_X86_64_32:
    case R_X86_64_32S:
        return 4;
    case R_X86_64_64:
    case R_X86_64_GLOB_DAT:
    case R_X86_64_JUMP_SLOT:
    case R_X86_64_RELATIVE:
    case R_X86_64_DTPMOD64:
    case R_X86_64_DTPOFF64:
    case R_X86_64_TPOFF64:
    case R_X86_64_PC64:
    case R_X86_64_IRELATIVE:
        return 8;
    // A TLS descriptor is a pair of 8-byte words.
    case R_X86_64_TLSDESC:
        return 16;
    default:
        // Marks a type that is refused, R_X86_64_COPY among them. Callers must test for it before
        // using the result as a width.
        return SIZE_MAX;
    }
#elif defined(__aarch64__)
    switch (type)
    {
    case R_AARCH64_NONE:
        return 0;
    case R_AARCH64_ABS64:
    case R_AARCH64_GLOB_DAT:
    case R_AARCH64_JUMP_SLOT:
    case R_AARCH64_RELATIVE:
    case R_AARCH64_TLS_DTPMOD:
    case R_AARCH64_TLS_DTPREL:
    case R_AARCH64_TLS_TPREL:
    case R_AARCH64_IRELATIVE:
        return 8;
    case R_AARCH64_TLSDESC:
        return 16;
    default:
        // The same mark for a refused type as in the x86-64 branch.
        return SIZE_MAX;
    }
#endif
}

// The loader computes such a relocation from the load base and the addend, without a symbol, so
// CheckRelocations can judge the addend by itself.
bool IsRelativeRelocation(uint32_t type)
{
#if defined(__x86_64__)
    return type == R_X86_64_RELATIVE;
#elif defined(__aarch64__)
    return type == R_AARCH64_RELATIVE;
#endif
}

// The loadable segments: where the image lies in memory, and which of it comes from the file.
struct AotImageLayout
{
    std::vector<Elf64_Phdr> loads;
    // The starting values are reversed so that the first loadable segment sets both through min
    // and max. The span from low to high may contain gaps between segments; InMemory is the
    // stricter test.
    uint64_t low = UINT64_MAX;
    uint64_t high = 0;

    // Whether [address, address + size) lies in one segment's memory.
    bool InMemory(uint64_t address, uint64_t size) const
    {
        // The size is compared first, which keeps p_memsz - size from wrapping. With p_vaddr
        // 0x1000 and p_memsz 0x200, 8 bytes at 0x11F8 just fit (0x1F8 <= 0x1F8) and 8 bytes at
        // 0x11FC do not. A range that runs from one segment into the next is refused.
        for (const Elf64_Phdr& load : loads)
            if (address >= load.p_vaddr && size <= load.p_memsz &&
                address - load.p_vaddr <= load.p_memsz - size)
                return true;
        return false;
    }
    // The file offset of [address, address + size) when one segment's file bytes hold it.
    bool FileOffset(uint64_t address, uint64_t size, uint64_t& offset) const
    {
        // Measured by p_filesz, not p_memsz: the memory beyond the file bytes is zero-filled and
        // has no offset to return. With p_vaddr 0x3000 and p_offset 0x2000, address 0x3010 gives
        // 0x2010. `offset` is left alone when the result is false.
        for (const Elf64_Phdr& load : loads)
            if (address >= load.p_vaddr && size <= load.p_filesz &&
                address - load.p_vaddr <= load.p_filesz - size)
            {
                offset = load.p_offset + (address - load.p_vaddr);
                return true;
            }
        return false;
    }
};

// The `count` entries at `offset` (inside the file, as the callers checked).
template <class Entry>
bool ReadAotEntries(File& file, uint64_t offset, uint64_t count, std::vector<Entry>& out)
{
    out.resize(static_cast<size_t>(count));
    const uint64_t bytes = count * sizeof(Entry);
    // An empty table succeeds without a read. The limits keep the casts to int from changing the
    // values.
    return bytes == 0 || (bytes <= INT32_MAX && offset <= INT32_MAX &&
                          file.Read(static_cast<int>(offset), out.data(), static_cast<int>(bytes)) ==
                              static_cast<int>(bytes));
}

// A table of entries of `entrySize` bytes, `size` bytes long: whole entries only.
bool IsAotTableOf(uint64_t entrySize, uint64_t size, size_t expected)
{
    // A table of 24-byte symbols that is 50 bytes long fails, since 2 bytes are left over.
    return entrySize == expected && size % expected == 0;
}

// Expects the table's own range to have been checked against the file by ReadAotImage. Of the
// linked string table only the type and size are used, because it may stand later in the section
// list and not have been checked yet.
bool CheckSymbols(File& file, const std::vector<Elf64_Shdr>& sections, size_t index, std::string& problem)
{
    const Elf64_Shdr& table = sections[index];
    // The tail of both messages below, closing the bracket they open, as in "(symbol 5 of section
    // 3)".
    const std::string where = " of section " + std::to_string(index) + ")";
    if (!IsAotTableOf(table.sh_entsize, table.sh_size, sizeof(Elf64_Sym)) ||
        table.sh_link >= sections.size() || sections[table.sh_link].sh_type != SHT_STRTAB)
    {
        problem = "its symbol table is damaged (the table's header" + where;
        return false;
    }
    const uint64_t namesSize = sections[table.sh_link].sh_size;
    std::vector<Elf64_Sym> symbols;
    if (!ReadAotEntries(file, table.sh_offset, table.sh_size / sizeof(Elf64_Sym), symbols))
    {
        problem = "its symbol table cannot be read";
        return false;
    }
    for (size_t i = 0; i < symbols.size(); ++i)
    {
        const Elf64_Sym& symbol = symbols[i];
        // Name 0 stands for no name, so it is accepted even when the string table is empty and 0 <
        // 0 fails.
        bool fine = symbol.st_name < namesSize || (symbol.st_name == 0 && namesSize == 0);
        const uint16_t holder = symbol.st_shndx;
        // These three indexes name no section, so there is nothing to compare the symbol with.
        // Other indexes have to be within the section list.
        if (holder != SHN_UNDEF && holder != SHN_ABS && holder != SHN_COMMON)
        {
            fine = fine && holder < sections.size();
            const int type = ELF64_ST_TYPE(symbol.st_info);
            // Left out are symbols whose value is no address to compare: that of a TLS symbol is
            // an offset into the thread-local block, and a section without SHF_ALLOC takes up no
            // memory in the image.
            if (fine && type != STT_SECTION && type != STT_FILE && type != STT_TLS &&
                (sections[holder].sh_flags & SHF_ALLOC) != 0)
            {
                const Elf64_Shdr& section = sections[holder];
                // The end is allowed for a symbol of size 0. In a section at 0x1000 of 0x100
                // bytes, a symbol at 0x10F0 may have 0x10 bytes but not 0x11.
                fine = symbol.st_value >= section.sh_addr &&
                       symbol.st_value - section.sh_addr <= section.sh_size &&
                       symbol.st_size <= section.sh_size - (symbol.st_value - section.sh_addr);
            }
        }
        if (!fine)
        {
            problem = "its symbol table is damaged (symbol " + std::to_string(i) + where;
            return false;
        }
    }
    return true;
}

// The entries of one relocation table against the image and the symbol table they name (of
// `symbolCount` entries). `what` names the table in the problem.
bool CheckRelocations(const std::vector<Elf64_Rela>& entries, uint64_t symbolCount,
                      const AotImageLayout& layout, const std::string& what, std::string& problem)
{
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const Elf64_Rela& entry = entries[i];
        const uint32_t type = ELF64_R_TYPE(entry.r_info);
        const size_t width = RelocationWidth(type);
        // The width is tested first, so that SIZE_MAX never reaches InMemory as a size. Symbol
        // index 0 means no symbol and passes whenever the count is at least 1.
        bool fine = width != SIZE_MAX && ELF64_R_SYM(entry.r_info) < symbolCount &&
                    (width == 0 || layout.InMemory(entry.r_offset, width));
        // A relative relocation makes a pointer into the image itself.
        if (fine && IsRelativeRelocation(type))
            fine = entry.r_addend >= 0 && static_cast<uint64_t>(entry.r_addend) >= layout.low &&
                   static_cast<uint64_t>(entry.r_addend) <= layout.high;
        if (!fine)
        {
            problem = "its relocation table is damaged (entry " + std::to_string(i) + " of " + what + ")";
            return false;
        }
    }
    return true;
}

// Relocations named by the section headers.
bool CheckRelocationSections(File& file, const std::vector<Elf64_Shdr>& sections,
                             const AotImageLayout& layout, std::string& problem)
{
    for (size_t index = 0; index < sections.size(); ++index)
    {
        const Elf64_Shdr& table = sections[index];
        if (table.sh_type == SHT_REL)
        {
            problem = "its relocation table is damaged (section " + std::to_string(index) +
                      " holds relocations without addends, which this machine does not use)";
            return false;
        }
        if (table.sh_type != SHT_RELA)
            continue;
        const std::string what = "section " + std::to_string(index);
        // A link of 0 is accepted as a table that goes without symbols; any other link has to lead
        // to a symbol table.
        const bool linked =
            table.sh_link < sections.size() &&
            (sections[table.sh_link].sh_type == SHT_DYNSYM || sections[table.sh_link].sh_type == SHT_SYMTAB);
        if (!IsAotTableOf(table.sh_entsize, table.sh_size, sizeof(Elf64_Rela)) ||
            (table.sh_link != 0 && !linked))
        {
            problem = "its relocation table is damaged (the header of " + what + ")";
            return false;
        }
        // Without a linked table the count is 1, so its relocations may name only index 0, which
        // is no symbol.
        const uint64_t symbols = linked ? sections[table.sh_link].sh_size / sizeof(Elf64_Sym) : 1;
        std::vector<Elf64_Rela> entries;
        if (!ReadAotEntries(file, table.sh_offset, table.sh_size / sizeof(Elf64_Rela), entries))
        {
            problem = "its relocation table cannot be read";
            return false;
        }
        if (!CheckRelocations(entries, symbols, layout, what, problem))
            return false;
    }
    return true;
}

// The dynamic section, which the loader reads instead of the section headers: its tables lie in the
// file's loaded bytes, its entry sizes are the machine's, and its relocations are checked as above.
bool CheckDynamicSection(File& file, const Elf64_Phdr& dynamic, const std::vector<Elf64_Shdr>& sections,
                         const AotImageLayout& layout, std::string& problem)
{
    std::vector<Elf64_Dyn> entries;
    // The segment's range was checked in ReadAotImage. A remainder smaller than one entry is
    // ignored by the division.
    if (!ReadAotEntries(file, dynamic.p_offset, dynamic.p_filesz / sizeof(Elf64_Dyn), entries))
    {
        problem = "its dynamic section cannot be read";
        return false;
    }
    // Holds one value per tag, the last one if a tag is repeated. Names are collected apart
    // because DT_NEEDED occurs once for each library and the map would keep only one of them.
    std::map<int64_t, uint64_t> values;
    std::vector<uint64_t> names; // offsets into the dynamic string table
    for (const Elf64_Dyn& entry : entries)
    {
        // DT_NULL ends the array; what follows it in the segment is not looked at.
        if (entry.d_tag == DT_NULL)
            break;
        if (entry.d_tag == DT_NEEDED || entry.d_tag == DT_SONAME || entry.d_tag == DT_RPATH ||
            entry.d_tag == DT_RUNPATH)
            names.push_back(entry.d_un.d_val);
        else
            values[entry.d_tag] = entry.d_un.d_val;
    }
    // The fallback decides what an absent tag means: a missing table size counts as 0 and a
    // missing entry size as the expected one, so only an entry size that is present and different
    // fails.
    auto value = [&](int64_t tag, uint64_t fallback) { return values.count(tag) ? values[tag] : fallback; };
    auto fail = [&](const char* what)
    {
        problem = std::string("its dynamic section is damaged (") + what + ")";
        return false;
    };
    uint64_t offset = 0;
    if (values.count(DT_STRTAB) && !layout.FileOffset(values[DT_STRTAB], value(DT_STRSZ, 0), offset))
        return fail("its string table");
    // Done after the whole array has been read, because DT_STRSZ may follow the names. Without it
    // the size is 0 and each name fails.
    for (uint64_t name : names)
        if (name >= value(DT_STRSZ, 0))
            return fail("a library name");
    // The dynamic section gives no number of symbols, so only room for the first is checked here;
    // the entries themselves are checked by CheckSymbols when a section lists them.
    if (value(DT_SYMENT, sizeof(Elf64_Sym)) != sizeof(Elf64_Sym) ||
        (values.count(DT_SYMTAB) && !layout.FileOffset(values[DT_SYMTAB], sizeof(Elf64_Sym), offset)))
        return fail("its symbol table");
    // No length is given for these, so the test covers just the first byte. They need to be in
    // memory, not in the file bytes, as nothing is read from them here.
    for (int64_t tag : {DT_HASH, DT_GNU_HASH, DT_INIT, DT_FINI})
        if (values.count(tag) && !layout.InMemory(values[tag], 1))
            return fail("an address outside the image");
    // A table: the tag of its address and the tag of its size in bytes.
    struct Table
    {
        int64_t address;
        int64_t size;
    };
    for (const Table& array : {Table{DT_INIT_ARRAY, DT_INIT_ARRAYSZ}, Table{DT_FINI_ARRAY, DT_FINI_ARRAYSZ}})
        if (values.count(array.address) && !layout.InMemory(values[array.address], value(array.size, 0)))
            return fail("a table of start-up or shut-down calls");
    // DT_PLTREL tells which kind of entry the DT_JMPREL table holds; absent, it is taken as
    // DT_RELA.
    if (values.count(DT_REL) || value(DT_PLTREL, DT_RELA) != DT_RELA)
        return fail("relocations without addends");
    if (value(DT_RELAENT, sizeof(Elf64_Rela)) != sizeof(Elf64_Rela))
        return fail("its relocation entry size");
    // The symbols the relocations may name: the dynamic symbol table's section, when it is listed.
    uint64_t symbols = UINT64_MAX;
    // If no section lists the dynamic symbols, the count stays at the maximum and the symbol index
    // of a relocation is not limited.
    for (const Elf64_Shdr& section : sections)
        if (section.sh_type == SHT_DYNSYM)
            symbols = section.sh_size / sizeof(Elf64_Sym);
    // The loader finds its relocations through these two tables, so they are checked even if
    // CheckRelocationSections has already seen the same bytes under a section header.
    for (const Table& table : {Table{DT_RELA, DT_RELASZ}, Table{DT_JMPREL, DT_PLTRELSZ}})
    {
        if (!values.count(table.address))
            continue;
        const uint64_t size = value(table.size, 0);
        std::vector<Elf64_Rela> relocations;
        // The conditions depend on their order: FileOffset sets `offset` for the read that
        // follows, and the division is exact only after the remainder test.
        if (size % sizeof(Elf64_Rela) != 0 || !layout.FileOffset(values[table.address], size, offset) ||
            !ReadAotEntries(file, offset, size / sizeof(Elf64_Rela), relocations))
            return fail("its relocations");
        if (!CheckRelocations(relocations, symbols, layout, "its dynamic relocations", problem))
            return false;
    }
    return true;
}
} // namespace

bool ReadAotImage(const std::string& path, std::string& assemblyID, std::string& problem)
{
    // Cleared at the start and filled only by the last step, so the ID is empty whenever the
    // result is false.
    assemblyID.clear();
    const int length = GetFileLength(path);
    File file;
    if (length <= 0 || !file.Open(path, File::kReadPermission, File::kSilentReturnOnOpenFail))
    {
        problem = "it cannot be read";
        return false;
    }
    // The length came as an int, so an offset or size proved to be inside the file also fits the
    // int casts used for reading.
    const uint64_t size = static_cast<uint64_t>(length);
    Elf64_Ehdr header;
    if (file.Read(0, &header, sizeof(header)) != static_cast<int>(sizeof(header)) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
    {
        problem = "it is no ELF shared object";
        return false;
    }
    // The headers are copied from the file into structs without swapping bytes, which only works
    // for 64-bit little-endian files.
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_type != ET_DYN || header.e_machine != kThisMachine)
    {
        problem = "it is no shared object for this machine";
        return false;
    }
    // Program headers are required, section headers are not: with e_shnum 0 the symbol and section
    // relocation checks have nothing to do and the ID stays empty.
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
    // The counts are 16-bit, so even 65535 section headers of 64 bytes make about 4 MB, far below
    // the limit of int.
    const int segmentBytes = static_cast<int>(segments.size() * sizeof(Elf64_Phdr));
    const int sectionBytes = static_cast<int>(sections.size() * sizeof(Elf64_Shdr));
    if (file.Read(static_cast<int>(header.e_phoff), segments.data(), segmentBytes) != segmentBytes ||
        (sectionBytes != 0 &&
         file.Read(static_cast<int>(header.e_shoff), sections.data(), sectionBytes) != sectionBytes))
    {
        problem = "its headers cannot be read";
        return false;
    }
    const Elf64_Phdr* dynamic = nullptr;
    AotImageLayout layout;
    for (const Elf64_Phdr& segment : segments)
    {
        // Once p_memsz is known not to exceed UINT64_MAX - p_vaddr, the sum for layout.high below
        // cannot wrap. The file range is what FileOffset later relies on.
        if ((segment.p_type == PT_LOAD || segment.p_type == PT_DYNAMIC) &&
            (!Inside(segment.p_offset, segment.p_filesz, size) || segment.p_filesz > segment.p_memsz ||
             segment.p_memsz > UINT64_MAX - segment.p_vaddr))
        {
            problem = "a segment lies outside the file (it is truncated)";
            return false;
        }
        if (segment.p_type == PT_DYNAMIC)
            dynamic = &segment;
        if (segment.p_type == PT_LOAD)
        {
            layout.loads.push_back(segment);
            layout.low = std::min(layout.low, segment.p_vaddr);
            layout.high = std::max(layout.high, segment.p_vaddr + segment.p_memsz);
        }
    }
    if (dynamic == nullptr || layout.loads.empty())
    {
        problem = "it has no dynamic section";
        return false;
    }
    if (!sections.empty() && header.e_shstrndx >= sections.size())
    {
        problem = "its section headers are damaged (the index of their names)";
        return false;
    }
    for (size_t index = 0; index < sections.size(); ++index)
    {
        const Elf64_Shdr& section = sections[index];
        // A SHT_NOBITS section has a size in memory but no bytes in the file, so its offset and
        // size are not held against the file.
        if (section.sh_type != SHT_NOBITS && !Inside(section.sh_offset, section.sh_size, size))
        {
            problem = "a section lies outside the file (it is truncated)";
            return false;
        }
        if ((section.sh_type == SHT_SYMTAB || section.sh_type == SHT_DYNSYM) &&
            !CheckSymbols(file, sections, index, problem))
            return false;
    }
    // Comes after the loop, because relocations use the sizes of symbol tables that may stand
    // later in the section list.
    if (!CheckRelocationSections(file, sections, layout, problem) ||
        !CheckDynamicSection(file, *dynamic, sections, layout, problem))
        return false;
    return ReadRecordedAssemblyID(file, size, sections, assemblyID, problem);
}
