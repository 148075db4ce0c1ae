// The master server's host tables as this side reads them: what was written comes back value for value,
// and a table held in memory takes about its bytes on the wire, never many times them. The bytes a
// table holds are counted by this program's own operator new (on the test's thread only, while armed).
#include "Platform/Network/HostDatabase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>
#include <new>

namespace
{
thread_local bool t_CountAllocations = false;
thread_local long long t_HeldBytes = 0;

void* CountedAllocation(size_t size)
{
    void* memory = std::malloc(size ? size : 1);
    if (!memory)
        throw std::bad_alloc();
    if (t_CountAllocations)
        t_HeldBytes += static_cast<long long>(malloc_usable_size(memory));
    return memory;
}

void CountedRelease(void* memory)
{
    if (memory && t_CountAllocations)
        t_HeldBytes -= static_cast<long long>(malloc_usable_size(memory));
    std::free(memory);
}

// The heap bytes that what happens on this thread while it lives still holds when it ends.
class HeldBytes
{
public:
    HeldBytes()
    {
        t_HeldBytes = 0;
        t_CountAllocations = true;
    }
    ~HeldBytes() { t_CountAllocations = false; }
    long long Get() const { return t_HeldBytes; }
};

DatabaseTable::Value Absent()
{
    return DatabaseTable::Value{};
}

DatabaseTable::Value Present(int32_t number, const std::string& bytes = "")
{
    return DatabaseTable::Value{true, number, bytes};
}
} // namespace

void* operator new(size_t size)
{
    return CountedAllocation(size);
}
void* operator new[](size_t size)
{
    return CountedAllocation(size);
}
void operator delete(void* memory) noexcept
{
    CountedRelease(memory);
}
void operator delete[](void* memory) noexcept
{
    CountedRelease(memory);
}
void operator delete(void* memory, size_t) noexcept
{
    CountedRelease(memory);
}
void operator delete[](void* memory, size_t) noexcept
{
    CountedRelease(memory);
}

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
        long long held = 0;
        {
            HeldBytes counting;
            ASSERT_TRUE(ReadDatabaseTable(reading, table)) << c.what;
            held = counting.Get();
        }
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
