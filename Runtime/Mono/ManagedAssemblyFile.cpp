// Runtime/Mono/ManagedAssemblyFile.cpp
// The metadata checks of an assembly file (ManagedAssemblyFile.h): the streams, the table header, every
// row's heap, table and coded indices, type-reference scopes, the signatures, the method bodies and the
// resources, then the module version ID and the references. Beside it: the PE image and bounded reads
// (ManagedAssemblyImage.h), the table schema (ManagedAssemblyTables.h) and the signature grammar
// (ManagedAssemblySignatures.h).
#include "Runtime/Mono/ManagedAssemblyFile.h"
#include "Runtime/Mono/ManagedAssemblyImage.h"
#include "Runtime/Mono/ManagedAssemblySignatures.h"
#include "Runtime/Mono/ManagedAssemblyTables.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
using namespace ManagedAssembly;

// At least two digits, so 0x6 prints as "0x06"; the longest result, "0x" with eight digits and the
// terminator, needs 11 of the 16 bytes.
std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%02X", value);
    return text;
}

// Runs the checks in sequence over views into the caller's bytes; nothing is copied until ReadInfo
// fills the result. Rows passed to Cell count from 0, while row numbers stored in the metadata and
// shown in problems count from 1.
class MetadataCheck
{
public:
    MetadataCheck(const PEImage& image, ManagedAssemblyInfo& info) : m_Image(image), m_Info(info) {}

    // The order matters: each step trusts what the earlier ones established. CheckRows needs the
    // layout from ReadTableHeader, and the later steps follow indices that CheckRows has bounded.
    // The first failure stops the run, and since only ReadInfo writes m_Info, a refused file
    // leaves the caller's info unchanged.
    bool Run(std::string& problem)
    {
        return ReadStreams(problem) && ReadTableHeader(problem) && CheckRows(problem) &&
               CheckTypeReferenceScopes(problem) && CheckSignatures(problem) && CheckBodies(problem) &&
               ReadInfo(problem);
    }

private:
    bool Fail(std::string& problem, const std::string& why)
    {
        problem = why;
        return false;
    }

    // Walks the stream headers after the version text and keeps a view of each stream it knows.
    // Reads past the end yield 0 and set the view's failure flag, so a cut header list ends the
    // loop and is reported once after it.
    bool ReadStreams(std::string& problem)
    {
        const ByteView metadata = m_Image.Metadata();
        if (metadata.U32(0) != kMetadataSignature)
            return Fail(problem, "its metadata has no metadata signature");
        const uint32_t versionLength = metadata.U32(12);
        if (versionLength > 255)
            return Fail(problem, "its metadata version text is too long");
        // The fixed part of the root takes 16 bytes, then come the version text and two bytes of
        // flags. With a 12-byte version text the stream count is at 30 and the first header at 32.
        const uint64_t streamCountAt = 16ull + versionLength + 2;
        const uint32_t streamCount = metadata.U16(streamCountAt);
        uint64_t at = streamCountAt + 2;
        for (uint32_t i = 0; i < streamCount && !metadata.Failed(); ++i)
        {
            const uint32_t offset = metadata.U32(at);
            const uint32_t size = metadata.U32(at + 4);
            at += 8;
            std::string name;
            // The limit of 32 counts the terminator: a name that reaches 32 characters without a
            // zero byte is refused below.
            while (name.size() < 32 && metadata.Has(at + name.size(), 1) &&
                   metadata.U8(at + name.size()) != 0)
                name += static_cast<char>(metadata.U8(at + name.size()));
            if (name.size() == 32 || !metadata.Has(at + name.size(), 1))
                return Fail(problem, "a metadata stream header is unterminated");
            // The name with its terminator is padded to a multiple of 4: "#~" takes 4 bytes,
            // "#GUID" 8 and "#Strings" 12.
            at += (name.size() + 4) & ~uint64_t(3);
            ByteView* stream = nullptr;
            if (name == "#~" || name == "#-")
                stream = &m_TablesStream;
            else if (name == "#Strings")
                stream = &m_Strings;
            else if (name == "#Blob")
                stream = &m_Blobs;
            else if (name == "#GUID")
                stream = &m_Guids;
            else if (name == "#US")
                stream = &m_UserStrings;
            // Tested before the name is sorted out, so a stream of an unknown name must lie inside
            // the metadata too, though it is then skipped.
            if (!metadata.Has(offset, size))
                return Fail(problem, "its metadata stream \"" + name + "\" lies outside the metadata");
            if (stream == nullptr)
                continue;
            // A set data pointer marks a stream as seen, even one of size 0. "#~" and "#-" share
            // one view, so a file with both is refused as well.
            if (stream->Data() != nullptr)
                return Fail(problem, "its metadata holds two \"" + name + "\" streams");
            *stream = metadata.Part(offset, size);
        }
        if (metadata.Failed())
            return Fail(problem, "its metadata stream headers lie outside the metadata");
        if (m_TablesStream.Data() == nullptr)
            return Fail(problem, "its metadata has no table stream");
        // Heaps are zero-padded: a last byte of 0 ends every string inside the heap.
        if (m_Strings.Size() != 0 && m_Strings.U8(m_Strings.Size() - 1) != 0)
            return Fail(problem, "its string heap does not end with a terminated string");
        return true;
    }

    // Derives the place of every table: row counts first, then column widths, then table starts.
    // CheckRows and Cell depend on this layout.
    bool ReadTableHeader(std::string& problem)
    {
        const ByteView& tables = m_TablesStream;
        const uint32_t heapSizes = tables.U8(6);
        const uint64_t valid = tables.U64(8);
        if (tables.Failed())
            return Fail(problem, "its table stream is too small for its header");
        // Each bit widens the indices into one heap: a value of 0x05 gives 4-byte string and blob
        // indices and leaves GUID indices at 2 bytes.
        m_StringWidth = (heapSizes & 0x01) ? 4 : 2;
        m_GuidWidth = (heapSizes & 0x02) ? 4 : 2;
        m_BlobWidth = (heapSizes & 0x04) ? 4 : 2;
        // The 8 bytes at 16 are the mask of sorted tables, which is not read; the row counts
        // follow it.
        uint64_t at = 24;
        for (unsigned t = 0; t < 64; ++t)
        {
            // Only present tables have a row count, packed in table order: with bits 0 and 2 set,
            // the counts are at 24 and 28. An absent table keeps its 0 rows.
            if ((valid & (uint64_t(1) << t)) == 0)
                continue;
            // Without this stop, m_Rows would be written past its end; the row size of an unknown
            // table could not be told either.
            if (t >= kTableCount)
                return Fail(problem, "its metadata has the unknown table " + Hex(t));
            m_Rows[t] = tables.U32(at);
            at += 4;
        }
        if (heapSizes & 0x40) // extra data after the row counts
            at += 4;
        if (tables.Failed())
            return Fail(problem, "its table row counts lie outside the table stream");

        // A separate pass, because the width of an index depends on the row count of its target,
        // which may be a later table.
        for (unsigned t = 0; t < kTableCount; ++t)
        {
            uint32_t rowSize = 0;
            for (unsigned c = 0; c < kTables[t].columnCount; ++c)
            {
                m_Width[t][c] = static_cast<uint8_t>(ColumnWidth(kTables[t].columns[c]));
                rowSize += m_Width[t][c];
            }
            m_RowSize[t] = rowSize;
        }
        // The tables follow each other without gaps, in table order. The product is taken in 64
        // bits, so a huge row count cannot wrap round and pass the size test.
        uint64_t total = at;
        for (unsigned t = 0; t < kTableCount; ++t)
        {
            m_TableStart[t] = total;
            total += uint64_t(m_Rows[t]) * m_RowSize[t];
            if (total > tables.Size())
                return Fail(problem, "its metadata table " + Hex(t) + " lies outside the table stream");
        }
        // ReadInfo reads row 0 of this table without a test of its own.
        if (m_Rows[kModule] != 1)
            return Fail(problem, "its metadata has no single module row");
        if (m_Rows[kAssembly] != 1)
            return Fail(problem, "it holds no assembly manifest");
        return true;
    }

    // The bytes one cell of this column takes in this file. Valid only once m_Rows and the heap
    // widths are set.
    unsigned ColumnWidth(const Column& column) const
    {
        switch (column.kind)
        {
        case kU16:
            return 2;
        case kU32:
            return 4;
        case kString:
            return m_StringWidth;
        case kGuid:
            return m_GuidWidth;
        case kBlob:
            return m_BlobWidth;
        case kIndex:
        case kListIndex:
            return m_Rows[column.target] < 0x10000 ? 2 : 4;
        case kCoded:
        {
            // The tag takes the low bits, so fewer are left for the row, and the largest table
            // among the targets decides. With 2 tag bits, 14 remain: up to 16383 rows fit in 2
            // bytes, 16384 need 4.
            const CodedKind& kind = kCodedKinds[column.target];
            uint32_t largest = 0;
            for (unsigned i = 0; i < kind.tagCount; ++i)
                if (kind.tables[i] != kNoTable)
                    largest = std::max(largest, m_Rows[kind.tables[i]]);
            return largest < (uint32_t(1) << (16 - kind.tagBits)) ? 2 : 4;
        }
        }
        return 0;
    }

    // Reads one cell by adding the widths of the columns before it. With a table start of 100, a
    // row size of 10 and two leading 2-byte columns, column 2 of row 3 is at 100 + 30 + 4 = 134.
    // The row must be below the table's row count.
    uint32_t Cell(unsigned table, uint32_t row, unsigned column) const
    {
        uint64_t at = m_TableStart[table] + uint64_t(row) * m_RowSize[table];
        for (unsigned c = 0; c < column; ++c)
            at += m_Width[table][c];
        return m_Width[table][column] == 2 ? m_TablesStream.U16(at) : m_TablesStream.U32(at);
    }

    // Decodes the length prefix, whose top bits tell its size: 0 for one byte, 10 for two, 110 for
    // four. The bytes 0x81 0x02 mean 258 bytes of content after a 2-byte prefix. A first byte
    // starting with 111 is refused.
    bool BlobFits(uint32_t index) const
    {
        if (index >= m_Blobs.Size())
            return index == 0; // an empty heap still answers index 0 (the empty blob)
        const uint32_t first = m_Blobs.U8(index);
        uint64_t length = 0;
        uint64_t prefix = 1;
        if ((first & 0x80) == 0)
            length = first;
        else if ((first & 0xC0) == 0x80)
        {
            prefix = 2;
            length = ((first & 0x3F) << 8) | m_Blobs.U8(index + 1);
        }
        else if ((first & 0xE0) == 0xC0)
        {
            prefix = 4;
            length = (uint64_t(first & 0x1F) << 24) | (m_Blobs.U8(index + 1) << 16) |
                     (m_Blobs.U8(index + 2) << 8) | m_Blobs.U8(index + 3);
        }
        else
            return false;
        // Also catches a cut prefix: its missing bytes were read as 0, but the content would then
        // start past the end of the heap.
        return m_Blobs.Has(index + prefix, length);
    }

    // Tells whether a cell's value may be followed. Table and GUID indices count from 1 and 0
    // means none, hence the inclusive upper bounds.
    bool CellFits(const Column& column, uint32_t value) const
    {
        switch (column.kind)
        {
        case kU16:
        case kU32:
            return true;
        case kString:
            // Index 0 is accepted even when the heap is empty or absent; StringAt then gives an
            // empty string.
            return value == 0 || value < m_Strings.Size();
        case kGuid:
            return value <= m_Guids.Size() / 16;
        case kBlob:
            return BlobFits(value);
        case kIndex:
            return value <= m_Rows[column.target];
        case kListIndex:
            // A list index names the first row of a run, and an empty run at the end of the table
            // starts one past the last row: with 5 target rows, 6 is valid.
            return value <= uint64_t(m_Rows[column.target]) + 1;
        case kCoded:
        {
            const CodedKind& kind = kCodedKinds[column.target];
            // With 2 tag bits, the value 0x0D splits into tag 1 and row 3. The tag must be tested
            // before it indexes the kind's tables.
            const uint32_t tag = value & ((uint32_t(1) << kind.tagBits) - 1);
            const uint32_t row = value >> kind.tagBits;
            if (tag >= kind.tagCount)
                return false;
            if (row == 0)
                return tag == 0; // a null reference is 0 whole: a tag without a row names nothing
            return kind.tables[tag] != kNoTable && row <= m_Rows[kind.tables[tag]];
        }
        }
        return false;
    }

    // Visits every cell of every table in stored order, so the offset simply advances by each
    // width. Later steps rely on this pass and follow indices without testing them again.
    bool CheckRows(std::string& problem)
    {
        for (unsigned t = 0; t < kTableCount; ++t)
        {
            const TableSchema& schema = kTables[t];
            for (uint32_t row = 0; row < m_Rows[t]; ++row)
            {
                uint64_t at = m_TableStart[t] + uint64_t(row) * m_RowSize[t];
                for (unsigned c = 0; c < schema.columnCount; ++c)
                {
                    const unsigned width = m_Width[t][c];
                    const uint32_t value = width == 2 ? m_TablesStream.U16(at) : m_TablesStream.U32(at);
                    at += width;
                    if (!CellFits(schema.columns[c], value))
                        return Fail(problem, "row " + std::to_string(row + 1) + " of its metadata table " +
                                                 Hex(t) + " points outside its heap or table");
                }
            }
        }
        return true;
    }

    // A type reference nested in another type reference (its resolution scope) ends at one that is not:
    // the runtime follows the chain without a limit.
    bool CheckTypeReferenceScopes(std::string& problem)
    {
        const CodedKind& scope = kCodedKinds[kResolutionScope];
        for (uint32_t row = 0; row < m_Rows[kTypeRef]; ++row)
        {
            uint32_t at = row;
            for (uint32_t steps = 0;; ++steps)
            {
                const uint32_t value = Cell(kTypeRef, at, 0);
                // A null scope or one in another table ends the chain. CheckRows has bounded both
                // the tag and the row, so the lookup and the next Cell stay inside their tables.
                if (scope.tables[value & 0x3] != kTypeRef || (value >> scope.tagBits) == 0)
                    break;
                // A chain without a loop visits each row at most once. With 3 rows, a third step
                // that still leads on would mean a fourth visit, so some row repeats.
                if (steps == m_Rows[kTypeRef])
                    return Fail(problem, "row " + std::to_string(row + 1) + " of its metadata table " +
                                             Hex(kTypeRef) + " is nested in itself");
                at = (value >> scope.tagBits) - 1;
            }
        }
        return true;
    }

    // Every signature blob follows the grammar of its kind (ECMA-335 II.23.2) to its last byte, and every
    // type it names lies inside its table: the runtime decodes signatures without bounds and crashes on
    // one that another blob's bytes stand in for. Custom attribute values and constants are not read.
    bool CheckSignatures(std::string& problem)
    {
        // The column numbers count from 0 in the order of kTables; a change to that schema must be
        // matched here.
        const struct
        {
            TableID table;
            unsigned column;
            SignatureKind kind;
        } blobs[] = {
            {kField, 2, kFieldSignature},
            {kMethodDef, 4, kMethodSignature},
            {kMemberRef, 2, kMemberSignature},
            {kStandAloneSig, 0, kStandAloneSignature},
            {kProperty, 2, kPropertySignature},
            {kTypeSpec, 0, kTypeSignature},
            {kMethodSpec, 1, kInstantiationSignature},
        };
        for (const auto& blob : blobs)
        {
            for (uint32_t row = 0; row < m_Rows[blob.table]; ++row)
            {
                if (!IsSignature(BlobContent(Cell(blob.table, row, blob.column)), m_Rows, blob.kind))
                    return Fail(problem, "the signature of row " + std::to_string(row + 1) +
                                             " of its metadata table " + Hex(blob.table) + " is damaged");
            }
        }
        return true;
    }

    // The bytes of the blob at `index` (checked by BlobFits), without its length prefix.
    ByteView BlobContent(uint32_t index) const
    {
        // After CheckRows only index 0 of an empty heap gets here. It yields an empty view that
        // does not count as failed, and IsSignature judges it like any other content.
        if (index >= m_Blobs.Size())
            return ByteView();
        const uint32_t first = m_Blobs.U8(index);
        if ((first & 0x80) == 0)
            return m_Blobs.Part(index + 1, first);
        if ((first & 0xC0) == 0x80)
            return m_Blobs.Part(index + 2, ((first & 0x3F) << 8) | m_Blobs.U8(index + 1));
        return m_Blobs.Part(index + 4, (uint64_t(first & 0x1F) << 24) | (m_Blobs.U8(index + 1) << 16) |
                                           (m_Blobs.U8(index + 2) << 8) | m_Blobs.U8(index + 3));
    }

    // Method bodies (header and code) and embedded resources lie inside the file.
    bool CheckBodies(std::string& problem)
    {
        for (uint32_t row = 0; row < m_Rows[kMethodDef]; ++row)
        {
            const uint32_t rva = Cell(kMethodDef, row, 0);
            // A method without a body in the file, such as an abstract one, has address 0.
            if (rva == 0)
                continue;
            // The body's size is known only from its own header, so the view runs to the end of
            // the section. An address in no section reads as 0 and is reported as having no valid
            // header.
            const ByteView body = m_Image.MapToSectionEnd(rva);
            const uint32_t first = body.U8(0);
            uint64_t size = 0;
            // A tiny header is one byte with the code size in its upper six bits: 0x2A means 10
            // bytes of code, 11 in all.
            if ((first & 0x3) == 0x2)
                size = 1 + (first >> 2);
            else if ((first & 0x3) == 0x3)
                size = uint64_t(body.U16(0) >> 12) * 4 + body.U32(4);
            else
                return Fail(problem,
                            "the body of method row " + std::to_string(row + 1) + " has no valid header");
            if (body.Failed() || !body.Has(0, size))
                return Fail(problem,
                            "the body of method row " + std::to_string(row + 1) + " lies outside the file");
        }
        const ByteView resources = m_Image.Resources();
        for (uint32_t row = 0; row < m_Rows[kManifestResource]; ++row)
        {
            if (Cell(kManifestResource, row, 3) != 0) // in another file or assembly
                continue;
            // The offset counts from the start of the resources, where a 4-byte length precedes
            // the data. If the image has no resources, this read fails and the row is refused.
            const uint32_t offset = Cell(kManifestResource, row, 0);
            const uint32_t length = resources.U32(offset);
            if (resources.Failed() || !resources.Has(uint64_t(offset) + 4, length))
                return Fail(problem,
                            "its resource row " + std::to_string(row + 1) + " lies outside the file");
        }
        return true;
    }

    // Copies up to the terminator, which lies inside the heap because ReadStreams demanded that
    // the heap's last byte be 0.
    std::string StringAt(uint32_t index) const
    {
        const char* text = reinterpret_cast<const char*>(m_Strings.Data()) + index;
        return index < m_Strings.Size() ? std::string(text) : std::string();
    }

    // Fills the result once nothing else can fail except a missing version ID.
    bool ReadInfo(std::string& problem)
    {
        const uint32_t mvid = Cell(kModule, 0, 2);
        if (mvid == 0)
            return Fail(problem, "its module has no version ID");
        // GUID indices count from 1, and CheckRows has made sure that all 16 bytes are there.
        const uint8_t* g = m_Guids.Data() + (mvid - 1) * 16;
        char text[40];
        // The first three groups are stored little-endian, so their bytes are printed in reverse;
        // the last eight bytes keep their order. The 36 characters and the terminator fit the
        // buffer.
        std::snprintf(
            text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", g[3],
            g[2], g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
        m_Info.moduleVersionID = text;
        // The caller may reuse an info object, and names from an earlier file must not remain.
        m_Info.references.clear();
        for (uint32_t row = 0; row < m_Rows[kAssemblyRef]; ++row)
            m_Info.references.push_back(StringAt(Cell(kAssemblyRef, row, 6)));
        return true;
    }

    const PEImage& m_Image;
    ManagedAssemblyInfo& m_Info;
    ByteView m_TablesStream;
    ByteView m_Strings;
    ByteView m_Blobs;
    ByteView m_Guids;
    // Its content is not read; holding the view lets ReadStreams notice a second such stream.
    ByteView m_UserStrings;
    unsigned m_StringWidth = 2;
    unsigned m_GuidWidth = 2;
    unsigned m_BlobWidth = 2;
    uint32_t m_Rows[kTableCount] = {};
    uint32_t m_RowSize[kTableCount] = {};
    // Nine is the largest number of columns a table may have here; a wider schema in kTables would
    // need a larger array.
    uint8_t m_Width[kTableCount][9] = {};
    uint64_t m_TableStart[kTableCount] = {};
};
} // namespace

bool ReadManagedAssembly(const std::string& bytes, ManagedAssemblyInfo& info, std::string& problem)
{
    return ReadManagedAssembly(bytes.data(), bytes.size(), info, problem);
}

// The bytes must stay in place during the call, since the image and the check only view them. The
// result holds its own strings and may outlive them.
bool ReadManagedAssembly(const void* data, size_t size, ManagedAssemblyInfo& info, std::string& problem)
{
    const ByteView file(static_cast<const uint8_t*>(data), size);
    PEImage image(file);
    if (!image.Parse(problem))
        return false;
    MetadataCheck check(image, info);
    return check.Run(problem);
}
