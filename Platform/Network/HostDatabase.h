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
    };
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows; // one value per column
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
