/*
 * Encodes and decodes the master server messages and keeps table rows as packed bytes. A table
 * read from a stream passes through `ReadDatabaseTableRows`, which hands one reused row at a time
 * to a callback; `ReadDatabaseTable` supplies a callback that packs each row into `Rows`, and
 * iterating over `Rows` decodes them again. The readers run several reads in sequence and test the
 * stream's failure state afterwards, so their outputs count only when they return true.
 */
#include "Platform/Network/HostDatabase.h"

#include <cstring>

namespace
{
bool ReadBytesCounted(BitStream& stream, std::string& bytes)
{
    const uint32_t count = stream.ReadCount(1);
    // Tested before the resize, so that a count that could not be read allocates nothing.
    if (stream.Failed())
        return false;
    bytes.resize(count);
    stream.ReadBytes(reinterpret_cast<uint8_t*>(bytes.data()), count);
    return !stream.Failed();
}

void WriteBytesCounted(BitStream& stream, const std::string& bytes)
{
    stream.WriteUInt32(uint32_t(bytes.size()));
    stream.WriteBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Must pass before a byte from the stream is cast to `DatabaseCell::Type`. A type added after
// `kBinary` has to move this bound.
bool ValidType(uint8_t type)
{
    return type <= DatabaseCell::kBinary;
}

// Kinds of a packed value.
enum PackedKind : uint8_t
{
    // These values exist in memory alone and do not go on the wire; `AppendValue` and `DecodeRow`
    // have to agree on them.
    kPackedAbsent = 0,
    kPackedNumber = 1, // a number, no bytes
    kPackedBytes = 2,  // bytes (maybe none), number 0
    kPackedBoth = 3,
};

void AppendCount(std::string& packed, size_t count)
{
    do
    {
        // Seven bits per byte, with the top bit set while more follow: 300 becomes 0xAC, 0x02. The
        // loop runs once even for 0, which takes one zero byte.
        const uint8_t low = uint8_t(count & 0x7F);
        count >>= 7;
        packed.push_back(char(count ? low | 0x80 : low));
    } while (count);
}

// The packed bytes were written by the functions above: reads need no bounds.
size_t ReadCount(const std::string& packed, size_t& offset)
{
    // Undoes `AppendCount`: 0xAC, 0x02 gives 44 + (2 << 7) = 300. `offset` ends just past the last
    // byte of the count.
    size_t count = 0;
    for (unsigned shift = 0;; shift += 7)
    {
        const uint8_t byte = uint8_t(packed[offset++]);
        count |= size_t(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return count;
    }
}
} // namespace

void DatabaseTable::Rows::clear()
{
    m_Packed.clear();
    m_Count = 0;
}

void DatabaseTable::Rows::push_back(const std::vector<Value>& row)
{
    StartRow(row.size());
    // An absent value keeps neither its number nor its bytes, so it comes back as a default
    // `Value`.
    for (const Value& value : row)
        if (!value.present)
            AppendAbsent();
        else
            AppendValue(value.number, reinterpret_cast<const uint8_t*>(value.bytes.data()),
                        value.bytes.size());
}

// Exactly `values` appends must follow. The count is not checked, and with fewer `DecodeRow` would
// take the next row's bytes as part of this one.
void DatabaseTable::Rows::StartRow(size_t values)
{
    AppendCount(m_Packed, values);
    ++m_Count;
}

void DatabaseTable::Rows::AppendAbsent()
{
    m_Packed.push_back(char(kPackedAbsent));
}

void DatabaseTable::Rows::AppendValue(int32_t number, const uint8_t* bytes, size_t size)
{
    // The number is left out when it is 0, as decoding starts from 0 anyway. A 7 without bytes is
    // stored as kind 1 and four bytes; a 0 without bytes as kind 2 and a size of 0.
    const uint8_t kind = number == 0 ? kPackedBytes : size == 0 ? kPackedNumber : kPackedBoth;
    m_Packed.push_back(char(kind));
    if (kind != kPackedBytes)
        m_Packed.append(reinterpret_cast<const char*>(&number), sizeof(number));
    if (kind != kPackedNumber)
    {
        AppendCount(m_Packed, size);
        m_Packed.append(reinterpret_cast<const char*>(bytes), size);
    }
}

// `offset` must be the start of a row: 0, or what an earlier call returned. Without `row` the same
// walk reads just kinds and sizes and copies no values, which is how the iterator steps on.
size_t DatabaseTable::Rows::DecodeRow(size_t offset, std::vector<Value>* row) const
{
    const size_t values = ReadCount(m_Packed, offset);
    if (row)
        row->assign(values, Value());
    for (size_t i = 0; i < values; ++i)
    {
        const uint8_t kind = uint8_t(m_Packed[offset++]);
        Value value;
        value.present = kind != kPackedAbsent;
        if (kind == kPackedNumber || kind == kPackedBoth)
        {
            // Copied out rather than read through a pointer, because a number can start at any
            // offset in the packed bytes.
            std::memcpy(&value.number, m_Packed.data() + offset, sizeof(value.number));
            offset += sizeof(value.number);
        }
        if (kind == kPackedBytes || kind == kPackedBoth)
        {
            const size_t size = ReadCount(m_Packed, offset);
            if (row)
                value.bytes.assign(m_Packed, offset, size);
            offset += size;
        }
        if (row)
            (*row)[i] = std::move(value);
    }
    return offset;
}

std::vector<DatabaseTable::Value> DatabaseTable::Rows::Iterator::operator*() const
{
    // Each dereference decodes the whole row again into a new vector, so a caller that needs
    // several values should keep the result. `end()` must not be dereferenced.
    std::vector<Value> row;
    m_Rows->DecodeRow(m_Offset, &row);
    return row;
}

DatabaseTable::Rows::Iterator& DatabaseTable::Rows::Iterator::operator++()
{
    // After the last row this is the packed size, which is what `end()` holds.
    m_Offset = m_Rows->DecodeRow(m_Offset, nullptr);
    return *this;
}

void WriteDatabaseText(BitStream& stream, const std::string& text)
{
    stream.WriteString(text);
}

bool ReadDatabaseText(BitStream& stream, std::string& text)
{
    text = stream.ReadString();
    return !stream.Failed();
}

void WriteRowUpdate(BitStream& stream, const DatabaseRowUpdate& update)
{
    stream.WriteUInt8(kIDDatabaseRowUpdate);
    stream.WriteBytes(update.version, 3);
    WriteDatabaseText(stream, update.table);
    stream.WriteUInt8(update.hasRowID ? 1 : 0);
    // Written even when there is no row ID, because the reader takes both fields unconditionally.
    stream.WriteUInt32(update.rowID);
    stream.WriteUInt16(uint16_t(update.cells.size()));
    for (const DatabaseCell& cell : update.cells)
    {
        WriteDatabaseText(stream, cell.column);
        stream.WriteUInt8(cell.type);
        if (cell.type == DatabaseCell::kNumeric)
            stream.WriteInt32(cell.number);
        else
            WriteBytesCounted(stream, cell.bytes);
    }
}

bool ReadRowUpdate(BitStream& stream, DatabaseRowUpdate& update)
{
    update = DatabaseRowUpdate();
    stream.ReadBytes(update.version, 3);
    ReadDatabaseText(stream, update.table);
    update.hasRowID = stream.ReadUInt8() != 0;
    update.rowID = stream.ReadUInt32();
    // The 56 bits below are 2 bytes of name count, 1 of type and 4 of number or byte count. A
    // count of 100 thus needs at least 5600 bits left.
    const uint16_t count = stream.ReadUInt16();
    // A cell takes at least a name count, a type and four bytes.
    if (stream.Failed() || size_t(count) * 56 > stream.GetBitsLeft())
    {
        update = DatabaseRowUpdate();
        return false;
    }
    for (uint16_t i = 0; i < count && !stream.Failed(); ++i)
    {
        DatabaseCell cell;
        ReadDatabaseText(stream, cell.column);
        const uint8_t type = stream.ReadUInt8();
        // Leaving the loop here makes `cells` shorter than `count`, which the test after the loop
        // turns into a failure.
        if (!ValidType(type))
            break;
        cell.type = DatabaseCell::Type(type);
        if (cell.type == DatabaseCell::kNumeric)
            cell.number = stream.ReadInt32();
        else
            ReadBytesCounted(stream, cell.bytes);
        update.cells.push_back(cell);
    }
    if (stream.Failed() || update.cells.size() != count)
    {
        update = DatabaseRowUpdate();
        return false;
    }
    return true;
}

void WriteTableQuery(BitStream& stream, const uint8_t version[3], const std::string& table)
{
    stream.WriteUInt8(kIDDatabaseQuery);
    stream.WriteBytes(version, 3);
    WriteDatabaseText(stream, table);
}

bool ReadTableQuery(BitStream& stream, std::string& table)
{
    uint8_t version[3];
    // The version is not handed to the caller, but it has to be consumed to reach the table name.
    stream.ReadBytes(version, 3);
    return ReadDatabaseText(stream, table);
}

void WriteRowRemoval(BitStream& stream, const std::string& table, uint32_t rowID)
{
    stream.WriteUInt8(kIDDatabaseRowRemoval);
    WriteDatabaseText(stream, table);
    stream.WriteUInt32(rowID);
}

bool ReadRowRemoval(BitStream& stream, std::string& table, uint32_t& rowID)
{
    ReadDatabaseText(stream, table);
    rowID = stream.ReadUInt32();
    return !stream.Failed();
}

void WriteDatabaseTable(BitStream& stream, const DatabaseTable& table)
{
    stream.WriteUInt16(uint16_t(table.columns.size()));
    for (const DatabaseTable::Column& column : table.columns)
    {
        WriteDatabaseText(stream, column.name);
        stream.WriteUInt8(column.type);
    }
    stream.WriteUInt32(uint32_t(table.rows.size()));
    // Each step unpacks one row, so the table is not held unpacked as a whole while it is written.
    for (const std::vector<DatabaseTable::Value>& row : table.rows)
        for (size_t c = 0; c < table.columns.size(); ++c)
        {
            // The reader expects exactly one value per column: a short row is filled up with
            // absent values, and values beyond the columns are not sent.
            const DatabaseTable::Value value = c < row.size() ? row[c] : DatabaseTable::Value();
            stream.WriteUInt8(value.present ? 1 : 0);
            if (!value.present)
                continue;
            // The column's type decides what is sent, not the value: bytes in a numeric column, or
            // a number in a text one, stay behind.
            if (table.columns[c].type == DatabaseCell::kNumeric)
                stream.WriteInt32(value.number);
            else
                WriteBytesCounted(stream, value.bytes);
        }
}

bool ReadDatabaseTableRows(BitStream& stream, std::vector<DatabaseTable::Column>& columnsOut,
                           const std::function<void(const std::vector<DatabaseTable::Value>&)>& rowSeen)
{
    // Filled completely before the first call of `rowSeen`, so the callback can rely on the names
    // and types.
    columnsOut.clear();
    const uint16_t columns = stream.ReadUInt16();
    // A column takes at least a name count and a type byte.
    if (stream.Failed() || size_t(columns) * 24 > stream.GetBitsLeft())
        return false;
    for (uint16_t c = 0; c < columns && !stream.Failed(); ++c)
    {
        DatabaseTable::Column column;
        ReadDatabaseText(stream, column.name);
        const uint8_t type = stream.ReadUInt8();
        if (!ValidType(type))
        {
            columnsOut.clear();
            return false;
        }
        column.type = DatabaseCell::Type(type);
        columnsOut.push_back(column);
    }
    const uint32_t rows = stream.ReadUInt32();
    // A row takes at least one presence byte per column.
    const size_t rowBits = size_t(columns) * 8;
    // With 3 columns a row takes at least 24 bits, so 240 bits left allow 10 rows at most. Rows
    // without columns are refused: they would take no bits, leaving nothing to bound their count,
    // and would make the divisor 0. No columns and no rows is valid.
    if (stream.Failed() || (rows > 0 && (rowBits == 0 || size_t(rows) > stream.GetBitsLeft() / rowBits)))
    {
        columnsOut.clear();
        return false;
    }
    // One row's values, reused from row to row.
    std::vector<DatabaseTable::Value> row(columns);
    for (uint32_t r = 0; r < rows && !stream.Failed(); ++r)
    {
        for (uint16_t c = 0; c < columns && !stream.Failed(); ++c)
        {
            DatabaseTable::Value& value = row[c];
            value.present = stream.ReadUInt8() != 0;
            // The row is reused, so the previous row's number and bytes must go before an absent
            // value skips the rest.
            value.number = 0;
            value.bytes.clear();
            if (!value.present)
                continue;
            if (columnsOut[c].type == DatabaseCell::kNumeric)
                value.number = stream.ReadInt32();
            else
                ReadBytesCounted(stream, value.bytes);
        }
        // A row cut short by the end of the stream is not shown to the callback.
        if (!stream.Failed())
            rowSeen(row);
    }
    if (stream.Failed())
    {
        columnsOut.clear();
        return false;
    }
    return true;
}

bool ReadDatabaseTable(BitStream& stream, DatabaseTable& table)
{
    table = DatabaseTable();
    const bool read = ReadDatabaseTableRows(stream, table.columns,
                                            [&table](const std::vector<DatabaseTable::Value>& row)
                                            { table.rows.push_back(row); });
    // On failure the row reader empties just the columns; rows packed before the fault are dropped
    // here.
    if (!read)
        table = DatabaseTable();
    // Packed rows grow by doubling: what is held is what was read.
    table.rows.ShrinkToFit();
    return read;
}
