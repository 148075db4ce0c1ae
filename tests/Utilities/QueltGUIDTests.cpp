/*
 * Checks a 128-bit identifier held as four 32-bit words: its 32-digit text form, random creation,
 * ordering as a map key, and the field names it gives to a transfer.
 */
#include "Runtime/Utilities/QueltGUID.h"

#include <gtest/gtest.h>

#include <map>

TEST(QueltGUID, TextFormWritesEachWordsNibblesLowestFirst)
{
    // 0x1A2B is written from its lowest nibble up, b 2 a 1, then padded with zeros to the word's
    // eight digits.
    EXPECT_EQ(GUIDToString(QueltGUID(0x1A2B, 0, 0, 0)), "b2a10000" + std::string(24, '0'));
    EXPECT_EQ(GUIDToString(QueltGUID(0x01234567, 0x89ABCDEF, 0xFFFFFFFF, 0x10)),
              "76543210fedcba98ffffffff01000000");
    char buffer[33];
    buffer[32] = '#';
    GUIDToString(QueltGUID(1, 2, 3, 4), buffer);
    EXPECT_EQ(buffer[32], '#'); // no terminator written
    EXPECT_EQ(std::string(buffer, 32), "10000000200000003000000040000000");
}

TEST(QueltGUID, InitGivesFreshRandomValues)
{
    QueltGUID a, b;
    a.Init();
    b.Init();
    EXPECT_NE(a, QueltGUID());
    EXPECT_NE(a, b);
    EXPECT_EQ(GUIDToString(a).size(), 32u);
}

TEST(QueltGUID, OrdersWordByWordForMapKeys)
{
    std::map<QueltGUID, int> byGuid;
    byGuid[QueltGUID(1, 0, 0, 0)] = 1;
    byGuid[QueltGUID(0, 5, 0, 0)] = 2;
    byGuid[QueltGUID(0, 5, 0, 1)] = 3;
    // This key is already present, so 1 becomes 4 and the size stays 3. It sorts last because the
    // first word decides before the others.
    byGuid[QueltGUID(1, 0, 0, 0)] = 4;
    ASSERT_EQ(byGuid.size(), 3u);
    EXPECT_EQ(byGuid.begin()->second, 2);
    EXPECT_EQ(byGuid.rbegin()->second, 4);
}

namespace
{
// Records the field names a transfer visits.
struct NameRecorder
{
    std::vector<std::string> names;
    void Transfer(uint32_t&, const char* name) { names.push_back(name); }
};
} // namespace

TEST(QueltGUID, TransfersFourNamedWords)
{
    QueltGUID guid;
    NameRecorder recorder;
    guid.Transfer(recorder);
    EXPECT_EQ(recorder.names, (std::vector<std::string>{"data[0]", "data[1]", "data[2]", "data[3]"}));
}
