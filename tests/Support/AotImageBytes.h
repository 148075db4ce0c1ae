// Finding the tables of an ahead-of-time compiled image (an ELF64 shared object) in its bytes, for tests
// that damage one on purpose: the ways below each break one table entry the loader or the runtime follows.
#pragma once
#include <elf.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace AotImageBytes
{
template <class T> T Read(const std::string& bytes, size_t at)
{
    T value{};
    if (at + sizeof(T) <= bytes.size())
        std::memcpy(&value, bytes.data() + at, sizeof(T));
    return value;
}

template <class T> void Write(std::string& bytes, size_t at, const T& value)
{
    if (at + sizeof(T) <= bytes.size())
        std::memcpy(&bytes[at], &value, sizeof(T));
}

// The file offset of the first section of that type's header; 0 when there is none.
inline size_t SectionHeaderOffset(const std::string& bytes, uint32_t type)
{
    const Elf64_Ehdr header = Read<Elf64_Ehdr>(bytes, 0);
    for (size_t i = 0; i < header.e_shnum; ++i)
    {
        const size_t at = header.e_shoff + i * sizeof(Elf64_Shdr);
        if (Read<Elf64_Shdr>(bytes, at).sh_type == type)
            return at;
    }
    return 0;
}

inline Elf64_Shdr Section(const std::string& bytes, uint32_t type)
{
    return Read<Elf64_Shdr>(bytes, SectionHeaderOffset(bytes, type));
}

// The kinds of damage, one entry each, as plain names for the tests' tables.
enum class Damage
{
    kRelocationOffset,  // the first relocation writes far outside the image
    kRelocationSymbol,  // the first relocation names a symbol past its table
    kRelativeAddend,    // the first relative relocation points far outside the image
    kDynamicSymbolName, // the last dynamic symbol's name lies past its string table
    kSymbolSection,     // the last symbol of the symbol table names a section that does not exist
    kSymbolEntrySize,   // the dynamic section's symbol entry size is not the machine's
};

// Applies the damage; false when the image lacks what it changes.
inline bool Apply(std::string& bytes, Damage damage)
{
    const Elf64_Shdr rela = Section(bytes, SHT_RELA);
    const Elf64_Shdr dynsym = Section(bytes, SHT_DYNSYM);
    const Elf64_Shdr symtab = Section(bytes, SHT_SYMTAB);
    switch (damage)
    {
    case Damage::kRelocationOffset:
    case Damage::kRelocationSymbol:
    case Damage::kRelativeAddend:
    {
        if (rela.sh_size < sizeof(Elf64_Rela))
            return false;
        Elf64_Rela entry = Read<Elf64_Rela>(bytes, rela.sh_offset);
        if (damage == Damage::kRelocationOffset)
            entry.r_offset += 0x40000000;
        else if (damage == Damage::kRelocationSymbol)
            entry.r_info = ELF64_R_INFO(0x10000, ELF64_R_TYPE(entry.r_info));
        else
            entry.r_addend += 0x40000000;
        Write(bytes, rela.sh_offset, entry);
        return true;
    }
    case Damage::kDynamicSymbolName:
    {
        if (dynsym.sh_size < 2 * sizeof(Elf64_Sym))
            return false;
        const size_t at = dynsym.sh_offset + dynsym.sh_size - sizeof(Elf64_Sym);
        Elf64_Sym symbol = Read<Elf64_Sym>(bytes, at);
        symbol.st_name += 0x100000;
        Write(bytes, at, symbol);
        return true;
    }
    case Damage::kSymbolSection:
    {
        if (symtab.sh_size < 2 * sizeof(Elf64_Sym))
            return false;
        const size_t at = symtab.sh_offset + symtab.sh_size - sizeof(Elf64_Sym);
        Elf64_Sym symbol = Read<Elf64_Sym>(bytes, at);
        symbol.st_shndx = 0x7000;
        Write(bytes, at, symbol);
        return true;
    }
    case Damage::kSymbolEntrySize:
    {
        const Elf64_Shdr dynamic = Section(bytes, SHT_DYNAMIC);
        for (size_t at = dynamic.sh_offset; at + sizeof(Elf64_Dyn) <= dynamic.sh_offset + dynamic.sh_size;
             at += sizeof(Elf64_Dyn))
        {
            Elf64_Dyn entry = Read<Elf64_Dyn>(bytes, at);
            if (entry.d_tag == DT_SYMENT)
            {
                entry.d_un.d_val = 16;
                Write(bytes, at, entry);
                return true;
            }
        }
        return false;
    }
    }
    return false;
}
} // namespace AotImageBytes
