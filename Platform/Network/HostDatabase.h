// Platform/Network/HostDatabase.h
// Our own protocol between a master server and its clients: a table per game type, a row per announced
// host. Requests carry the three version bytes right after their ID:
//   row update   [140][version 3][table][u8 has row ID][u32 row ID][cells]
//   row removal  [141][table][u32 row ID]
//   table query  [142][version 3][table]
// Answers: [78][table] (the query's table), [79] unknown table, [80] wrong password, [200][u32 row ID],
// [201][SystemAddress master server][SystemAddress facilitator], [202][u32 count][text].
// Texts are a u16 byte count and the bytes. Cells: [u16 count] then per cell the column name, a type
// byte and the value (numeric: i32; text and binary: u32 count and the bytes). A table: [u16 column
// count] (name, type byte) per column, [u32 row count], then per row one value per column behind a
// presence byte.
//
// Readers check every count against the bits left before anything is made; a malformed message reads
// as false and leaves the output empty.
#pragma once
#include "Platform/Network/BitStream.h"
#include "Platform/Network/NetworkAddress.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum HostDatabaseMessageID : uint8_t
{
    kIDDatabaseQueryReply = 78,
    kIDDatabaseUnknownTable = 79,
    kIDDatabaseIncorrectPassword = 80,
    kIDDatabaseRowUpdate = 140,
    kIDDatabaseRowRemoval = 141,
    kIDDatabaseQuery = 142,
    kIDMasterServerRowID = 200,
    kIDMasterServerRedirect = 201,
    kIDMasterServerText = 202,
};

struct DatabaseCell
{
    enum Type : uint8_t
    {
        kNumeric = 0,
        kText = 1,
        kBinary = 2,
    };
    std::string column;
    Type type = kNumeric;
    int32_t number = 0;
    std::string bytes; // text or binary

    bool operator==(const DatabaseCell& other) const
    {
        return column == other.column && type == other.type && number == other.number && bytes == other.bytes;
    }
};

struct DatabaseTable
{
    struct Column
    {
        std::string name;
        DatabaseCell::Type type = DatabaseCell::kNumeric;
    };
    struct Value
    {
        bool present = false;
        int32_t number = 0;
        std::string bytes;

        bool operator==(const Value& other) const
        {
            return present == other.present && number == other.number && bytes == other.bytes;
        }
    };
    // The rows, one value per column, held as packed bytes: a table read from the master server takes
    // about its own size in memory, at most twice it (values held one by one took some 40 bytes for an
    // absent value, one byte on the wire). Rows are given whole and handed back whole, in order, each
    // as a vector of values made when it is reached.
    class Rows
    {
    public:
        class Iterator
        {
        public:
            Iterator(const Rows& rows, size_t offset) : m_Rows(&rows), m_Offset(offset) {}
            std::vector<Value> operator*() const;
            Iterator& operator++();
            bool operator!=(const Iterator& other) const { return m_Offset != other.m_Offset; }

        private:
            const Rows* m_Rows;
            size_t m_Offset; // where the row starts in the packed bytes
        };

        size_t size() const { return m_Count; }
        bool empty() const { return m_Count == 0; }
        void clear();
        void push_back(const std::vector<Value>& row);
        Iterator begin() const { return Iterator(*this, 0); }
        Iterator end() const { return Iterator(*this, m_Packed.size()); }

        // For the reader: a row of `values` values, then each of them in turn.
        void StartRow(size_t values);
        void AppendAbsent();
        void AppendValue(int32_t number, const uint8_t* bytes, size_t size);
        // Gives back the room that growing left beyond what is held.
        void ShrinkToFit() { m_Packed.shrink_to_fit(); }

    private:
        // Decodes the row at `offset` into `row` (when given); answers where the next row starts.
        size_t DecodeRow(size_t offset, std::vector<Value>* row) const;

        // Per row: its value count; per value: a kind byte, then its number and its bytes as the kind
        // says (sizes and counts as 7-bit groups, low first).
        std::string m_Packed;
        size_t m_Count = 0;
    };
    std::vector<Column> columns;
    Rows rows;
};

struct DatabaseRowUpdate
{
    uint8_t version[3] = {0, 0, 0};
    std::string table;
    bool hasRowID = false;
    uint32_t rowID = 0;
    std::vector<DatabaseCell> cells;
};

void WriteDatabaseText(BitStream& stream, const std::string& text);
bool ReadDatabaseText(BitStream& stream, std::string& text);

void WriteRowUpdate(BitStream& stream, const DatabaseRowUpdate& update);
// `stream` is positioned after the ID.
bool ReadRowUpdate(BitStream& stream, DatabaseRowUpdate& update);
void WriteTableQuery(BitStream& stream, const uint8_t version[3], const std::string& table);
bool ReadTableQuery(BitStream& stream, std::string& table);
void WriteRowRemoval(BitStream& stream, const std::string& table, uint32_t rowID);
bool ReadRowRemoval(BitStream& stream, std::string& table, uint32_t& rowID);

// The table after the ID of 78.
void WriteDatabaseTable(BitStream& stream, const DatabaseTable& table);
bool ReadDatabaseTable(BitStream& stream, DatabaseTable& table);
// The same table read one row at a time, keeping nothing of it: `row` sees each row's values (one per
// column, valid only during the call). False for a malformed table; the rows before the fault were seen.
bool ReadDatabaseTableRows(BitStream& stream, std::vector<DatabaseTable::Column>& columns,
                           const std::function<void(const std::vector<DatabaseTable::Value>&)>& row);
