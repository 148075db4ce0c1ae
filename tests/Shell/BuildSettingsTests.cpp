/*
 * Tests the build settings object: packing a version text into a comparable integer, mapping
 * scenes to level files, finding those files on disk or in an asset bundle, and the exact bytes of
 * the stored form. The fixture creates one BuildSettings and registers it as the manager, which is
 * how free functions such as GetBuildSettingsPtr reach the same object as the tests. Tests that
 * look for files first make a scratch folder the current directory, because level files are found
 * by relative name. TearDown restores the directory and the bundle query, which are both
 * process-wide.
 */
#include "Runtime/Misc/BuildSettings.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/File.h"
#include "tests/Shell/ShellTestSupport.h"

#include <gtest/gtest.h>

using namespace ShellTest;

namespace
{
// The eight 4-bit fields of a numeric version, most significant first.
SInt32 Fields(int a, int b, int c, int d, int e, int f, int g, int h)
{
    // Each value must fit in 0 to 15, since a larger one would be ORed into the field before it.
    // "3.3.0f4" becomes 0x03308004: major 03, minor 3, patch 0, kind 8, build 004. Packing in
    // unsigned arithmetic keeps the shifts clear of the sign bit.
    const int fields[8] = {a, b, c, d, e, f, g, h};
    uint32_t packed = 0;
    for (int field : fields)
        packed = (packed << 4) | static_cast<uint32_t>(field);
    return static_cast<SInt32>(packed);
}

struct VersionCase
{
    const char* text;
    SInt32 expected;
};

class BuildSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureClassesRegistered();
        m_Settings = static_cast<BuildSettings*>(Object::Produce(ClassID(BuildSettings)));
        ASSERT_NE(m_Settings, nullptr);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, m_Settings);
        m_PreviousDirectory = File::GetCurrentDirectory();
    }
    void TearDown() override
    {
        // The query is a global function pointer, so leaving it set would let the next test find
        // the bundle scene.
        SetLateBoundLevelQuery(nullptr);
        File::SetCurrentDirectory(m_PreviousDirectory);
        DestroySingleObject(m_Settings);
    }

    // Follows SetLevels with the same AwakeFromLoad call that a stream read gets below, so tests
    // see the settings as they are after loading from disk.
    void LoadLevels(const std::vector<std::string>& levels)
    {
        m_Settings->SetLevels(levels);
        m_Settings->AwakeFromLoad(kDidLoadFromDisk);
    }

    BuildSettings* m_Settings = nullptr;
    std::string m_PreviousDirectory;
};

// Matches the full file name, so a lookup for "Bonus" succeeds only if the "BuildPlayer-" prefix
// is added before the query is called.
bool BundleProvides(const std::string& fileName)
{
    return fileName == "BuildPlayer-Bonus";
}
} // namespace

TEST(NumericVersion, PacksEachPartIntoItsField)
{
    // The major number takes two fields and the build three, right-aligned, so R12 gives 0, 1, 2.
    // The kinds are d = 2, a = 4, b = 6 and f or r = 8; an unknown letter gives 0. A missing
    // suffix counts as a release with build 0, and missing number parts are 0. Only the empty text
    // packs to 0 as a whole.
    const VersionCase cases[] = {
        {"3.3.0f4", Fields(0, 3, 3, 0, 8, 0, 0, 4)},
        {"3.2.0a1", Fields(0, 3, 2, 0, 4, 0, 0, 1)},
        {"2.7a1", Fields(0, 2, 7, 0, 4, 0, 0, 1)},
        {"1.6.0", Fields(0, 1, 6, 0, 8, 0, 0, 0)},
        {"10.1.2b3", Fields(1, 0, 1, 2, 6, 0, 0, 3)},
        {"3.5.2d123", Fields(0, 3, 5, 2, 2, 1, 2, 3)},
        {"3.5.2R12", Fields(0, 3, 5, 2, 8, 0, 1, 2)},
        {"3.5.2F1", Fields(0, 3, 5, 2, 8, 0, 0, 1)},
        {"3.5.2x1", Fields(0, 3, 5, 2, 0, 0, 0, 1)},
        {"3.5.2b1234", Fields(0, 3, 5, 2, 6, 1, 2, 3)}, // further build digits are ignored
        {"4", Fields(0, 4, 0, 0, 8, 0, 0, 0)},
        {"4.1", Fields(0, 4, 1, 0, 8, 0, 0, 0)},
        {"", 0},
    };
    for (const VersionCase& c : cases)
        EXPECT_EQ(GetNumericVersion(c.text), c.expected) << c.text;
}

TEST(NumericVersion, LaterVersionsCompareGreater)
{
    EXPECT_GT(GetNumericVersion("3.3.0f4"), GetNumericVersion("3.3.0b4"));
    EXPECT_GT(GetNumericVersion("3.3.0b4"), GetNumericVersion("3.3.0a4"));
    EXPECT_GT(GetNumericVersion("3.2.0a1"), GetNumericVersion("2.7a1"));
    // The kind sits above the build number, so it decides first: 1.6.0 is 0x01608000 and 1.6.0b9
    // is 0x01606009.
    EXPECT_GT(GetNumericVersion("1.6.0"), GetNumericVersion("1.6.0b9"));
}

// "19.0" is major 1 with the release kind '9' and the build ".0"; the dot is no digit and must not
// borrow into the neighbouring fields.
TEST(NumericVersion, NonDigitsNeverSpillIntoNeighbouringFields)
{
    // The '9' is not a known kind letter, so its field is 0, as it is for 'x' in the table above.
    EXPECT_EQ(GetNumericVersion("19.0"), Fields(0, 1, 0, 0, 0, 0, 0, 0));
    const char* odd[] = {"19.0", "1.x.y", "9z.-/", "1.2.3f...", "99.9.9f999"};
    for (const char* text : odd)
    {
        // Converting to unsigned keeps the right shift from dragging in sign bits. The shift runs
        // from 28 for field 0 down to 0 for field 7.
        const uint32_t packed = static_cast<uint32_t>(GetNumericVersion(text));
        // Digits reach at most 9 and kinds at most 8. A raw '.' - '0' is -2, which would fill the
        // higher fields with 0xF and fail here.
        for (int field = 0; field < 8; ++field)
            EXPECT_LE((packed >> (28 - 4 * field)) & 0xF, 9u) << text << " field " << field;
    }
}

TEST_F(BuildSettingsTest, DefaultsToVersionOneSixAndBothSwitchesOn)
{
    EXPECT_EQ(m_Settings->GetVersion(), "1.6.0");
    // The integer version matches the text on a newly produced object, before any load or
    // SetVersion call.
    EXPECT_EQ(m_Settings->GetIntVersion(), GetNumericVersion("1.6.0"));
    EXPECT_TRUE(m_Settings->GetEnableDynamicBatching());
    EXPECT_TRUE(m_Settings->GetIsDebugBuild());
    EXPECT_EQ(GetBuildSettingsPtr(), m_Settings);
}

TEST_F(BuildSettingsTest, LevelsBecomeMainDataThenNumberedLevelFiles)
{
    LoadLevels({"Assets/Menu.scene", "Assets/Scenes/Level1.scene", "Assets/Boss.scene"});
    // File numbers trail the build index by one: index 0 is "mainData" and index n is "level"
    // followed by n - 1. The scene named Level1 therefore lives in the file "level0".
    EXPECT_EQ(m_Settings->GetLevelPathName(0), "mainData");
    EXPECT_EQ(m_Settings->GetLevelPathName(1), "level0");
    EXPECT_EQ(m_Settings->GetLevelPathName(2), "level1");
    EXPECT_EQ(m_Settings->GetLevelName(1), "Level1");
    // Names are compared without regard to case, after the folder and the extension have been
    // dropped.
    EXPECT_EQ(m_Settings->GetLevelIndex("LEVEL1"), 1);
    EXPECT_EQ(m_Settings->GetLevelIndex("menu"), 0);
    EXPECT_EQ(m_Settings->GetLevelIndex("Missing"), -1);
    EXPECT_EQ(PlayerGetLevelCount(), 3);
    // Index 3 is the first one past the end. Indices outside the build give an empty string, not
    // an error.
    for (int outside : {-1, 3, 100})
    {
        EXPECT_EQ(m_Settings->GetLevelPathName(outside), "") << outside;
        EXPECT_EQ(m_Settings->GetLevelName(outside), "") << outside;
    }
}

TEST_F(BuildSettingsTest, BuildWithoutLevelsHasOneUnnamedLevelInMainData)
{
    LoadLevels({});
    // An empty list still counts as one level, so index 0 stays valid and leads to "mainData".
    EXPECT_EQ(m_Settings->GetLevelCount(), 1);
    EXPECT_EQ(m_Settings->GetLevelName(0), "");
    EXPECT_EQ(m_Settings->GetLevelPathName(0), "mainData");
}

TEST_F(BuildSettingsTest, LevelFilesResolveByNameOrIndexWhenPresent)
{
    ScratchFolder data;
    data.WriteFile("mainData");
    data.WriteFile("level0");
    File::SetCurrentDirectory(data.Path());
    LoadLevels({"Assets/Menu.scene", "Assets/Level1.scene"});

    std::string level, assets;
    // The starting value 7 is neither result, so the checks prove that the index is written.
    int index = 7;
    ASSERT_TRUE(GetLevelAndAssetPath("level1", -1, &level, &assets, &index));
    EXPECT_EQ(level, "level0");
    // Shared assets are numbered by build index, not by level file, so "level0" goes with
    // sharedassets1. That file was never written to the scratch folder, so only the level file has
    // to exist.
    EXPECT_EQ(assets, "sharedassets1.assets");
    EXPECT_EQ(index, 1);

    // With an empty name the index selects the level.
    ASSERT_TRUE(GetLevelAndAssetPath("", 0, &level, &assets, &index));
    EXPECT_EQ(level, "mainData");
    EXPECT_EQ(assets, "sharedassets0.assets");
    EXPECT_EQ(index, 0);
}

TEST_F(BuildSettingsTest, LevelOutsideTheBuildOrWithoutItsFileIsRefusedWithTheMessage)
{
    ScratchFolder data;
    data.WriteFile("mainData");
    File::SetCurrentDirectory(data.Path());
    LoadLevels({"Assets/Menu.scene", "Assets/Level1.scene"});

    struct Case
    {
        const char* name;
        int index;
        const char* expected;
    };
    const Case cases[] = {
        {"Nowhere", -1, "Level 'Nowhere' (-1) couldn't be loaded"},
        {"Level1", -1, "Level 'Level1' (1) couldn't be loaded"}, // in the build, but "level0" is missing
        {"", 5, "Level '' (5) couldn't be loaded"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // The outputs start with leftover values because a refusal must clear them; a caller then
        // cannot go on with the paths of an earlier load.
        std::string level = "stale", assets = "stale";
        int index = 3;
        EXPECT_FALSE(GetLevelAndAssetPath(c.name, c.index, &level, &assets, &index)) << c.name;
        EXPECT_EQ(level, "");
        EXPECT_EQ(assets, "");
        EXPECT_EQ(index, -1);
        ASSERT_EQ(log.Messages().size(), 1u) << c.name;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(log.Messages()[0].rfind(c.expected, 0), 0u) << log.Messages()[0];
        EXPECT_NE(
            log.Messages()[0].find(" because it has not been added to the build settings.\nTo add a level "
                                   "to the build settings use the menu File->Build Settings..."),
            std::string::npos);
    }
}

TEST_F(BuildSettingsTest, SceneFromAnAssetBundleUsesTheBuildPlayerFilesByNameOnly)
{
    LoadLevels({"Assets/Menu.scene"});
    SetLateBoundLevelQuery(&BundleProvides);
    EXPECT_TRUE(GetHasLateBoundLevelFromAssetBundle("Bonus"));
    EXPECT_FALSE(GetHasLateBoundLevelFromAssetBundle("Menu"));

    std::string level, assets;
    int index = 0;
    ASSERT_TRUE(GetLevelAndAssetPath("Bonus", -1, &level, &assets, &index));
    EXPECT_EQ(level, "BuildPlayer-Bonus");
    EXPECT_EQ(assets, "BuildPlayer-Bonus.sharedAssets");
    // A bundle scene has no place in the build list, so the load succeeds with index -1. Callers
    // must not take -1 alone as failure.
    EXPECT_EQ(index, -1);

    // A load by index never looks at bundles.
    LogCapture log;
    // Index 3 is outside this one-level build, so the call fails although the name matches a
    // bundle scene.
    EXPECT_FALSE(GetLevelAndAssetPath("Bonus", 3, &level, &assets, &index));
}

TEST_F(BuildSettingsTest, StreamHoldsLevelsReservedBytesSwitchesVersionAndReservedString)
{
    m_Settings->SetLevels({"Assets/A.scene", "B"});
    m_Settings->SetEnableDynamicBatching(false);
    m_Settings->SetVersion("3.3.0f4");
    // The order and width of these values are the stored format. Six reserved bytes and two
    // switches make eight bytes before the alignment. Batching is turned off while the debug
    // switch keeps its default of on, so swapping the two would show.
    const std::vector<uint8_t> expected = ByteBuilder()
                                              .Int(2)
                                              .String("Assets/A.scene")
                                              .String("B")
                                              .Byte(0)
                                              .Byte(0)
                                              .Byte(0)
                                              .Byte(0)
                                              .Byte(0)
                                              .Byte(0) // reserved
                                              .Byte(0) // batching
                                              .Byte(1) // debug build
                                              .Align()
                                              .String("3.3.0f4")
                                              .String("")
                                              .Bytes();
    EXPECT_EQ(WriteObjectBytes(*m_Settings), expected);
}

TEST_F(BuildSettingsTest, ReadingSkipsReservedValuesAndDerivesFilesAndVersion)
{
    // The reserved bytes are non-zero here and the switches are the reverse of the write test.
    // Reading one byte too early would take the 1 as the debug switch and fail.
    const std::vector<uint8_t> stream = ByteBuilder()
                                            .Int(2)
                                            .String("Assets/Menu.scene")
                                            .String("Assets/Level1.scene")
                                            .Byte(9)
                                            .Byte(8)
                                            .Byte(7)
                                            .Byte(6)
                                            .Byte(5)
                                            .Byte(4)
                                            .Byte(1)
                                            .Byte(0)
                                            .Align()
                                            .String("3.2.0a1")
                                            .String("whatever the tool wrote")
                                            .Bytes();
    ASSERT_TRUE(ReadObjectBytes(*m_Settings, stream));
    // Reading fills the stored values; this call comes before the checks on the derived level
    // files and the integer version.
    m_Settings->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_TRUE(m_Settings->GetEnableDynamicBatching());
    EXPECT_FALSE(m_Settings->GetIsDebugBuild());
    EXPECT_EQ(m_Settings->GetVersion(), "3.2.0a1");
    EXPECT_EQ(m_Settings->GetIntVersion(), GetNumericVersion("3.2.0a1"));
    EXPECT_EQ(m_Settings->GetLevelPathName(1), "level0");
    EXPECT_EQ(m_Settings->GetLevelIndex("level1"), 1);
}
