// Finding metadata rows in the bytes of a small assembly, for tests that damage one on purpose.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

namespace ManagedAssemblyBytes
{
inline uint32_t U32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    if (at + sizeof(value) <= bytes.size())
        std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}

inline uint16_t U16(const std::string& bytes, size_t at)
{
    uint16_t value = 0;
    if (at + sizeof(value) <= bytes.size())
        std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}

inline void SetU16(std::string& bytes, size_t at, uint16_t value)
{
    if (at + sizeof(value) <= bytes.size())
        std::memcpy(&bytes[at], &value, sizeof(value));
}

// The file offset of the metadata table stream ("#~") of an assembly, found from its metadata root; 0
// when there is none.
inline size_t TableStreamOffset(const std::string& assembly)
{
    const size_t root = assembly.find("BSJB");
    if (root == std::string::npos)
        return 0;
    const size_t versionLength = U32(assembly, root + 12);
    const size_t streams = U16(assembly, root + 16 + versionLength + 2);
    size_t at = root + 16 + versionLength + 4;
    for (size_t i = 0; i < streams && at < assembly.size(); ++i)
    {
        const std::string name(assembly.c_str() + at + 8);
        if (name == "#~")
            return root + U32(assembly, at);
        at += 8 + ((name.size() + 4) & ~size_t(3));
    }
    return 0;
}

// The tables this helper can find rows of, by their numbers.
enum Table : unsigned
{
    kModule = 0,
    kTypeRef = 1,
    kTypeDef = 2,
    kField = 4,
    kMethodDef = 6
};

// Where row `row` (from 0) of `table` begins, for an assembly whose heaps and tables are small enough
// that every index is 2 bytes wide; 0 when it is not such an assembly or has no such row.
inline size_t SmallTableRowOffset(const std::string& assembly, Table table, uint32_t row)
{
    // Row sizes with 2-byte indexes of the tables up to MethodDef (FieldPtr and MethodPtr included).
    static const unsigned kRowSizes[] = {10, 6, 14, 2, 6, 2, 14};
    const size_t tables = TableStreamOffset(assembly);
    if (tables == 0 || tables + 24 > assembly.size() || assembly[tables + 6] != 0)
        return 0;
    const uint64_t valid = U32(assembly, tables + 8) | (uint64_t(U32(assembly, tables + 12)) << 32);
    uint32_t rows[64] = {};
    size_t at = tables + 24;
    for (unsigned t = 0; t < 64; ++t)
    {
        if ((valid >> t) & 1)
        {
            rows[t] = U32(assembly, at);
            at += 4;
            // Below 2^11 rows every coded index fits 2 bytes (the widest tag takes 5 bits).
            if (rows[t] >= 2048)
                return 0;
        }
    }
    if (row >= rows[table])
        return 0;
    for (unsigned t = 0; t < table; ++t)
        at += size_t(rows[t]) * kRowSizes[t];
    return at + size_t(row) * kRowSizes[table];
}

// A column's offset inside its row, with 2-byte indexes.
constexpr size_t kTypeRefScope = 0;
constexpr size_t kFieldSignature = 4;
constexpr size_t kMethodSignature = 10;
} // namespace ManagedAssemblyBytes
