/*
 * Checks the tables that map tags and layers to names and back, and how a TagManager reads and
 * writes them. The tables are shared by the whole program, so what one test registers would be
 * seen by the next; the fixture restores the defaults after each of its tests. Transferring a
 * TagManager works on those same tables, which is why the tests set up or inspect its data through
 * the free functions.
 */
#include "Runtime/BaseClasses/Tags.h"
#include "tests/BaseClasses/TestClasses.h"
#include "tests/BaseClasses/TestTransfer.h"
#include <gtest/gtest.h>

namespace
{
class Tags : public ::testing::Test
{
protected:
    // Runs after a failed test as well. Without it, "Enemy" at 20000 from the reading test could
    // still be registered when the writing test expects a list with no user tags.
    void TearDown() override { RegisterDefaultTagsAndLayerMasks(); }
};
} // namespace

TEST_F(Tags, DefaultTagsAndLayersAfterStartUp)
{
    struct Tag
    {
        UInt32 tag;
        const char* name;
    } tags[] = {{0, "Untagged"},   {1, "Respawn"}, {2, "Finish"},        {3, "EditorOnly"},
                {5, "MainCamera"}, {6, "Player"},  {7, "GameController"}};
    for (const Tag& tag : tags)
    {
        EXPECT_EQ(StringToTag(tag.name), tag.tag);
        EXPECT_EQ(TagToString(tag.tag), tag.name);
    }
    EXPECT_EQ(TagToString(4), "");
    EXPECT_EQ(StringToTag("NoSuchTag"), static_cast<UInt32>(-1));

    EXPECT_EQ(StringToLayer("Default"), 0u);
    EXPECT_EQ(StringToLayer("TransparentFX"), 1u);
    EXPECT_EQ(StringToLayer("Ignore Raycast"), 2u);
    EXPECT_EQ(StringToLayer("Water"), 4u);
    EXPECT_EQ(StringToLayer("NoSuchLayer"), static_cast<UInt32>(-1));
    // Layers 3 and 5 are built-in numbers without a name, 8 and 31 are unnamed user layers, and 32
    // and -1 lie outside the range 0 to 31. The result is an empty string for each of them.
    for (UInt32 unnamed : {3u, 5u, 8u, 31u, 32u, static_cast<UInt32>(-1)})
        EXPECT_EQ(LayerToString(unnamed), "") << unnamed;
    EXPECT_EQ(GetDefaultLayer(), 0);
}

TEST_F(Tags, DuplicateRegistrationsAreLoggedAndTheFirstEntryWins)
{
    const int tagNameBefore = CountLogged("Default GameObject Tag: Player already registered");
    const int tagNumberBefore = CountLogged("Default GameObject Tag for name: Hero already registered");
    // The two directions are filled separately. Tag 40 gains the name "Player" although "Player"
    // keeps pointing to 6, and in the next call "Hero" gains the number 6 although 6 keeps the
    // name "Player".
    RegisterTag(40, "Player");
    RegisterTag(6, "Hero");
    EXPECT_EQ(CountLogged("Default GameObject Tag: Player already registered"), tagNameBefore + 1);
    EXPECT_EQ(CountLogged("Default GameObject Tag for name: Hero already registered"), tagNumberBefore + 1);
    EXPECT_EQ(StringToTag("Player"), 6u);
    EXPECT_EQ(TagToString(6), "Player");
    EXPECT_EQ(TagToString(40), "Player");
    EXPECT_EQ(StringToTag("Hero"), 6u);

    const int layerBefore = CountLogged("Default GameObject BitMask for name: Deep already registered");
    RegisterLayer(4, "Deep");
    EXPECT_EQ(CountLogged("Default GameObject BitMask for name: Deep already registered"), layerBefore + 1);
    EXPECT_EQ(LayerToString(4), "Water");
    EXPECT_EQ(StringToLayer("Deep"), 4u);
}

TEST_F(Tags, ReadingATagManagerRebuildsTheTablesFromTheProjectLists)
{
    TagManager* manager = NewTestObject<TagManager>();
    TestTransfer reader(true);
    reader.stringLists["tags"] = {"Enemy", "Pickup", ""};
    // A name for a built-in layer is not taken over from the data, so layer 3 is still unnamed
    // after the read.
    reader.strings["Builtin Layer 3"] = "Ignored";
    reader.strings["User Layer 8"] = "Water";
    reader.strings["User Layer 9"] = "Terrain";
    const int waterBefore = CountLogged("Default GameObject BitMask: Water already registered");
    manager->Transfer(reader);

    // User tags are numbered from 20000 by their place in the list, so index 1, "Pickup", becomes
    // 20001. The empty entry also takes a number.
    EXPECT_EQ(StringToTag("Enemy"), 20000u);
    EXPECT_EQ(StringToTag("Pickup"), 20001u);
    EXPECT_EQ(StringToTag(""), 20002u);
    EXPECT_EQ(TagToString(20002), "");
    EXPECT_EQ(StringToTag("Player"), 6u);
    EXPECT_EQ(LayerToString(3), "");
    EXPECT_EQ(StringToLayer("Water"), 4u);
    EXPECT_EQ(LayerToString(8), "Water");
    EXPECT_EQ(StringToLayer("Terrain"), 9u);
    EXPECT_EQ(CountLogged("Default GameObject BitMask: Water already registered"), waterBefore + 1);
    EXPECT_EQ(StringToLayer(""), 10u); // the first unnamed user layer
    DestroySingleObject(manager);
}

TEST_F(Tags, WritingATagManagerListsUserTagsWithOneTrailingEmptyName)
{
    EXPECT_EQ(TagManager::GetUserTagsForWriting(), std::vector<std::string>{""});
    RegisterTag(20000, "Enemy");
    RegisterTag(20001, "Pickup");
    // 30001 falls outside the user tags that are written, so "Beyond" is missing from the list
    // below.
    RegisterTag(30001, "Beyond");
    EXPECT_EQ(TagManager::GetUserTagsForWriting(), (std::vector<std::string>{"Enemy", "Pickup", ""}));
    // An empty user tag that is already registered must not lead to a second empty entry at the
    // end.
    RegisterTag(20002, "");
    EXPECT_EQ(TagManager::GetUserTagsForWriting(), (std::vector<std::string>{"Enemy", "Pickup", ""}));

    TagManager* manager = NewTestObject<TagManager>();
    RegisterLayer(8, "Ground");
    TestTransfer writer(false);
    manager->Transfer(writer);
    // One tag list plus 32 layers makes 33 fields, and layer n sits at index n + 1: layer 7 at 8,
    // layer 8 at 9. The assertion stops the test here if fields are missing, because the indexing
    // below would run past the end.
    ASSERT_EQ(writer.fields.size(), 33u);
    EXPECT_EQ(writer.fields[0], (TestTransfer::Field{"tags", 0x800, "vector<string>"}));
    EXPECT_EQ(writer.fields[1], (TestTransfer::Field{"Builtin Layer 0", 0x810, "string"}));
    EXPECT_EQ(writer.fields[8], (TestTransfer::Field{"Builtin Layer 7", 0x810, "string"}));
    EXPECT_EQ(writer.fields[9], (TestTransfer::Field{"User Layer 8", 0x800, "string"}));
    EXPECT_EQ(writer.fields[32], (TestTransfer::Field{"User Layer 31", 0x800, "string"}));
    EXPECT_EQ(writer.stringLists["tags"], (std::vector<std::string>{"Enemy", "Pickup", ""}));
    EXPECT_EQ(writer.strings["Builtin Layer 4"], "Water");
    EXPECT_EQ(writer.strings["User Layer 8"], "Ground");
    DestroySingleObject(manager);
}

// The result is the zero-based index of the highest set bit, with -1 for zero. For 0x1234 the top
// digit 1 stands for 0x1000, which is bit 12.
TEST(HighestBitOf, Values)
{
    struct Case
    {
        UInt32 value;
        int expected;
    } cases[] = {{0, -1},           {1, 0},      {2, 1},       {3, 1},        {0x10, 4},
                 {0xFF, 7},         {0x100, 8},  {0xFFFF, 15}, {0x10000, 16}, {0x80000000u, 31},
                 {0xFFFFFFFFu, 31}, {0x1234, 12}};
    for (const Case& c : cases)
        EXPECT_EQ(HighestBit(c.value), c.expected) << c.value;
}
