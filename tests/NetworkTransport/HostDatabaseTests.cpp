// The master server's host tables as this side reads them: what was written comes back value for value,
// and a table held in memory takes about its bytes on the wire, never many times them (no other thread
// runs in these tests while the heap is counted).
#include "Platform/Network/HostDatabase.h"
#include "tests/NetworkTransport/HeapBytesInUse.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace
{
DatabaseTable::Value Absent()
{
    return DatabaseTable::Value{};
}

DatabaseTable::Value Present(int32_t number, const std::string& bytes = "")
{
    return DatabaseTable::Value{true, number, bytes};
}
} // namespace

TEST(HostDatabase, AHostTableReadsBackValueForValueAndTakesAboutItsBytesInMemory)
{
    struct Case
    {
        const char* what;
        std::vector<DatabaseTable::Column> columns;
        std::vector<std::vector<DatabaseTable::Value>> rows;
    };
    std::vector<Case> cases;
    // A hostile master server's table: one byte a value on the wire, every value absent.
    Case absent{"absent values", {}, {}};
    for (int c = 0; c < 8; ++c)
        absent.columns.push_back({"c" + std::to_string(c), DatabaseCell::kNumeric});
    absent.rows.assign(4000, std::vector<DatabaseTable::Value>(8, Absent()));
    cases.push_back(absent);
    // Host rows as a master server sends them: numbers, names, an address slot with its zeros, empty
    // texts, absent values.
    Case hosts{"host rows",
               {{"NAT", DatabaseCell::kNumeric},
                {"Game name", DatabaseCell::kText},
                {"Players", DatabaseCell::kNumeric},
                {"IP address", DatabaseCell::kBinary},
                {"Comment", DatabaseCell::kText}},
               {}};
    std::string slot = "127.0.0.1";
    slot.resize(16, '\0');
    for (int r = 0; r < 500; ++r)
        hosts.rows.push_back({Present(r % 2), Present(0, "game number " + std::to_string(r)), Present(-r),
                              Present(0, slot), r % 3 ? Present(0, "") : Absent()});
    cases.push_back(hosts);

    for (const Case& c : cases)
    {
        DatabaseTable written;
        written.columns = c.columns;
        for (const auto& row : c.rows)
            written.rows.push_back(row);
        BitStream wire;
        WriteDatabaseTable(wire, written);
        const size_t wireBytes = wire.GetNumberOfBytesUsed();
        BitStream reading(wire.GetData(), wireBytes);

        DatabaseTable table;
        const long long before = HeapBytesInUse();
        ASSERT_TRUE(ReadDatabaseTable(reading, table)) << c.what;
        const long long held = HeapBytesInUse() - before;
        EXPECT_LE(held, static_cast<long long>(2 * wireBytes + 4096))
            << c.what << ": " << wireBytes << " on the wire";

        ASSERT_EQ(table.columns.size(), c.columns.size()) << c.what;
        ASSERT_EQ(table.rows.size(), c.rows.size()) << c.what;
        size_t r = 0;
        for (const std::vector<DatabaseTable::Value>& row : table.rows)
            EXPECT_EQ(row, c.rows[r++]) << c.what << " row " << r;
        EXPECT_EQ(r, c.rows.size());
    }
}
