// Building a whole project and reading the files back with the player's serialized-file reader.
#include "tests/DataBuilder/DataBuilderTestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Misc/TimeManager.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <unistd.h>

namespace
{
// Builds the game fixture anew for each test and opens both resulting files. A failed assertion in
// SetUp keeps the test body from running, so the tests can use the two readers without checking
// them again.
class DataBuilderProjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Result = BuildData(ReadFixture("game.json"), "game.json");
        // Success is asserted before the files are looked up, because the next lines dereference
        // what FindBuiltFile returns.
        ASSERT_TRUE(m_Result.succeeded) << JoinErrors(m_Result);
        ASSERT_TRUE(m_MainData.Open(FindBuiltFile(m_Result, "mainData")->bytes, "mainData"));
        ASSERT_TRUE(m_Level.Open(FindBuiltFile(m_Result, "level0")->bytes, "level0"));
    }

    DataBuildResult m_Result;
    BuiltFileReader m_MainData;
    BuiltFileReader m_Level;
    ScopedLocalReferences m_References;
};

// Keeps the order of the object table, so comparing the result with a list checks the order of the
// IDs as well as their values.
std::vector<SInt32> FileIDs(SerializedFile& file)
{
    std::vector<SInt32> ids;
    for (const auto& entry : file.GetObjectTable())
        ids.push_back(entry.first);
    return ids;
}
} // namespace

TEST_F(DataBuilderProjectTest, FilesCarryThePlayersFormatAndTheAssignedIDs)
{
    // The seven described objects, the five managers the player reads first, which mainData lacks, and
    // a halo manager and lightmap settings in each of the two files holding a level.
    EXPECT_EQ(m_Result.objectCount, 16u);
    ASSERT_EQ(m_Result.files.size(), 2u);
    for (BuiltFileReader* reader : {&m_MainData, &m_Level})
    {
        SerializedFile& file = reader->File();
        EXPECT_EQ(file.GetFormatVersion(), 8u);
        EXPECT_EQ(file.GetEngineVersion(), "3.3.0f4");
        EXPECT_EQ(file.GetTargetPlatform(), 9);
        EXPECT_FALSE(file.IsByteSwapped());
        for (const auto& entry : file.GetObjectTable())
        {
            EXPECT_EQ(entry.second.byteStart % 4, 0) << "object " << entry.first;
            EXPECT_EQ(entry.second.typeID, static_cast<UInt32>(entry.second.classID));
        }
    }
    // Little-endian metadata, and no type trees: the byte order and type-tree flag words are zero.
    const std::vector<UInt8>& bytes = FindBuiltFile(m_Result, "mainData")->bytes;
    // The first four bytes of the file hold the metadata size, highest byte first, even though the
    // metadata itself is little-endian. For example, 0, 0, 1, 44 gives 256 + 44 = 300. Widening to
    // size_t before the shift keeps a large top byte from overflowing an int.
    const size_t metadataSize =
        (size_t(bytes[0]) << 24) | (size_t(bytes[1]) << 16) | (size_t(bytes[2]) << 8) | bytes[3];
    // The metadata is the last part of the file, so its start is counted back from the end.
    const size_t metadata = bytes.size() - metadataSize;
    EXPECT_EQ(bytes[metadata], 0);
    // Skips the byte-order byte, the version text and four more bytes. sizeof counts the
    // terminating zero too, so the text takes 8 bytes and the flag starts 1 + 8 + 4 = 13 bytes
    // into the metadata. A version text of another length moves it.
    const size_t afterVersion = metadata + 1 + sizeof("3.3.0f4") + 4;
    // Joining the four bytes with "or" gives zero just when all of them are zero, so the check
    // does not depend on their order.
    EXPECT_EQ(
        bytes[afterVersion] | bytes[afterVersion + 1] | bytes[afterVersion + 2] | bytes[afterVersion + 3], 0);

    // Global managers at slot + 1 (tag manager slot 2, time manager slot 7, and the added ones), the rest
    // from 18 on, the added level managers first.
    EXPECT_EQ(FileIDs(m_MainData.File()), (std::vector<SInt32>{1, 2, 3, 7, 8, 12, 14, 18, 19, 20, 21}));
    EXPECT_EQ(m_MainData.File().GetClassID(3), ClassID(TagManager));
    EXPECT_EQ(m_MainData.File().GetClassID(8), ClassID(TimeManager));
    EXPECT_EQ(m_MainData.File().GetClassID(18), ClassID(HaloManager));
    EXPECT_EQ(m_MainData.File().GetClassID(19), ClassID(LightmapSettings));
    EXPECT_EQ(m_MainData.File().GetClassID(20), ClassID(GameObject));
    EXPECT_EQ(m_MainData.File().GetClassID(21), ClassID(Transform));
    // The level managers take the level's lowest IDs; dense IDs go around the explicit one.
    EXPECT_EQ(FileIDs(m_Level.File()), (std::vector<SInt32>{1, 2, 3, 4, 40}));
    EXPECT_EQ(m_Level.File().GetClassID(1), ClassID(HaloManager));
    EXPECT_EQ(m_Level.File().GetClassID(2), ClassID(LightmapSettings));
}

TEST_F(DataBuilderProjectTest, FieldsAreFilledThroughTheClassesTransfer)
{
    // The IDs given to Read here are the ones the test above pins down. A change in how IDs are
    // assigned has to be followed in both places.
    LoadedObject<TimeManager> time(m_MainData.Read<TimeManager>(8));
    ASSERT_NE(time, nullptr);
    EXPECT_FLOAT_EQ(time->GetTimeScale(), 0.5f);
    // Not in the description: the default survives.
    EXPECT_FLOAT_EQ(time->GetMaximumDeltaTime(), 0.33333334f);

    LoadedObject<Quelt::GameObject> player(m_MainData.Read<Quelt::GameObject>(20));
    ASSERT_NE(player, nullptr);
    EXPECT_STREQ(player->GetName(), "Player");
    EXPECT_EQ(player->GetTag(), 6u);
    EXPECT_EQ(player->GetLayer(), 4);
    ASSERT_EQ(player->GetComponentCount(), 1);
    EXPECT_EQ(player->GetComponentClassIDAtIndex(0), ClassID(Transform));

    LoadedObject<Transform> transform(m_MainData.Read<Transform>(21));
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->GetLocalPosition(), Vector3f(1, 2, 3));
    // Reset's defaults for what the description leaves out.
    EXPECT_EQ(transform->GetLocalScale(), Vector3f(1, 1, 1));
    EXPECT_EQ(transform->GetLocalRotation(), Quaternionf(0, 0, 0, 1));

    LoadedObject<TextAsset> notes(m_Level.Read<TextAsset>(4));
    ASSERT_NE(notes, nullptr);
    EXPECT_STREQ(notes->GetName(), "notes");
    EXPECT_EQ(notes->GetScript(), "hello");

    // Reading the tag manager registers the project's tags from 20000 on.
    LoadedObject<TagManager> tags(m_MainData.Read<TagManager>(3));
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(TagToString(20000), "Enemy");
    EXPECT_EQ(TagToString(20001), "Pickup");
    // Reading the tag manager changed the tag table of the whole process, so the defaults are
    // registered again for the tests that run later in the same program.
    RegisterDefaultTagsAndLayerMasks();
}

TEST_F(DataBuilderProjectTest, ReferencesAreFileLocalInTheirFileAndExternalAcrossFiles)
{
    // Each file lists the other once, by the name the player opens it under.
    ASSERT_EQ(m_MainData.File().GetExternalRefs().size(), 1u);
    EXPECT_EQ(m_MainData.File().GetExternalRefs()[0].pathName, "level0");
    ASSERT_EQ(m_Level.File().GetExternalRefs().size(), 1u);
    EXPECT_EQ(m_Level.File().GetExternalRefs()[0].pathName, "mainData");

    LoadedObject<Transform> transform(m_MainData.Read<Transform>(21));
    ASSERT_NE(transform, nullptr);
    // The first number of a decoded reference selects the file: 0 is the file holding the
    // reference, 1 the first entry of its external list. The second is the object's ID there. So
    // {1, 40} read from mainData means object 40 of level0, while {0, 20} is mainData's own game
    // object.
    const LocalReference father = DecodeReference(transform->GetParentPtrInternal().GetInstanceID());
    EXPECT_EQ(father, (LocalReference{1, 40}));
    const LocalReference owner = DecodeReference(transform->GetGameObjectInstanceID());
    EXPECT_EQ(owner, (LocalReference{0, 20}));

    LoadedObject<Quelt::GameObject> root(m_Level.Read<Quelt::GameObject>(3));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(DecodeReference(root->GetComponentContainer()[0].second.GetInstanceID()),
              (LocalReference{0, 40}));

    LoadedObject<Transform> rootTransform(m_Level.Read<Transform>(40));
    ASSERT_NE(rootTransform, nullptr);
    ASSERT_EQ(rootTransform->GetChildrenCount(), 1);
    // The child link mirrors the father link above, but is numbered from level0's side: there,
    // file 1 is mainData, so {1, 21} is the player's transform.
    EXPECT_EQ(DecodeReference(rootTransform->GetChildrenInternal()[0].GetInstanceID()),
              (LocalReference{1, 21}));
}

// Stands outside the fixture on purpose of the count: the fixture would hold a build result and
// open readers of its own while live objects are being compared.
TEST(DataBuilderProject, LeavesNoObjectBehindAndBuildsTheSameBytesTwice)
{
    const size_t liveBefore = Object::GetLiveObjectCount();
    const DataBuildResult first = BuildData(ReadFixture("game.json"), "game.json");
    // Checked before the second build, so that anything the first one left alive shows up here by
    // itself.
    EXPECT_EQ(Object::GetLiveObjectCount(), liveBefore);
    // Running again in the same process also shows whether state carried over from the first
    // build, such as a counter, finds its way into the bytes.
    const DataBuildResult second = BuildData(ReadFixture("game.json"), "game.json");
    ASSERT_TRUE(first.succeeded && second.succeeded) << JoinErrors(first) << JoinErrors(second);
    for (size_t i = 0; i < first.files.size(); ++i)
        EXPECT_EQ(first.files[i].bytes, second.files[i].bytes) << first.files[i].name;
}

TEST(DataBuilderProject, FolderBuildWritesEveryFileOrNone)
{
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() / ("quelt-databuilder-test-" + std::to_string(::getpid()));
    // The removal at the end is skipped when an assertion returns early, so the folder is cleared
    // at the start as well.
    fs::remove_all(folder);

    // The fixture path is relative, so the test program has to run from the directory that
    // contains fixtures.
    const DataBuildResult built = BuildDataFolder("fixtures/game.json", (folder / "Data").string());
    ASSERT_TRUE(built.succeeded) << JoinErrors(built);
    for (const BuiltDataFile& file : built.files)
    {
        std::ifstream stream(folder / "Data" / file.name, std::ios::binary);
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function instead of a vector. Stream-buffer iterators also pass on whitespace
        // bytes, which formatted reading would skip. A file that cannot be opened gives an empty
        // vector.
        const std::vector<UInt8> bytes((std::istreambuf_iterator<char>(stream)),
                                       std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, file.bytes) << file.name;
    }
    // The player's reader opens the file from disk too.
    SerializedFile fromDisk;
    EXPECT_TRUE(
        fromDisk.InitializeRead((folder / "Data" / "mainData").string(), ResourceImageGroup(), 16384, 2, 0));

    const DataBuildResult failed = BuildDataFolder("fixtures/unresolved.json", (folder / "Failed").string());
    EXPECT_FALSE(failed.succeeded);
    EXPECT_FALSE(fs::exists(folder / "Failed" / "mainData"));
    // Either outcome is accepted: the folder was not created, or it exists with nothing in it.
    // Existence is tested first because is_empty throws for a path that does not exist.
    EXPECT_TRUE(!fs::exists(folder / "Failed") || fs::is_empty(folder / "Failed"));

    const DataBuildResult missing =
        BuildDataFolder("fixtures/no-such-project.json", (folder / "Missing").string());
    EXPECT_FALSE(missing.succeeded);
    ASSERT_EQ(missing.errors.size(), 1u);
    EXPECT_NE(missing.errors[0].find("cannot be read"), std::string::npos);
    fs::remove_all(folder);
}

TEST(DataBuilderMainData, GetsTheManagersThePlayerReadsFirstWithTheirDefaults)
{
    const std::string project = R"({ "files": [ { "file": "mainData", "objects": [
        { "class": "TimeManager", "fields": { "Fixed Timestep": 0.05 } } ] } ] })";
    // Maps each file ID to its class ID, so one comparison covers which objects exist and where
    // they sit. A failed build or an unreadable file gives an empty map.
    auto tableOf = [](const DataBuildResult& result)
    {
        std::map<SInt32, int> classes;
        BuiltFileReader reader;
        if (result.succeeded && reader.Open(FindBuiltFile(result, "mainData")->bytes, "mainData"))
            for (const auto& entry : reader.File().GetObjectTable())
                classes[entry.first] = entry.second.classID;
        return classes;
    };

    const DataBuildResult filled = BuildData(project, "filled.json");
    ASSERT_TRUE(filled.succeeded) << JoinErrors(filled);
    // Slot i at ID i + 1: player settings, input, render, time (as described), build settings, quality;
    // then level 0's halo manager and lightmap settings.
    const std::map<SInt32, int> expected = {{1, 129},  {2, 13},  {7, 30},   {8, 5},
                                            {12, 141}, {14, 47}, {18, 127}, {19, 157}};
    // ID 3, the tag manager's place, is absent: this project describes no tag manager, and it is
    // not among the managers the builder adds.
    EXPECT_EQ(tableOf(filled), expected);

    DataBuildOptions asDescribed;
    // With the option off, the described time manager still sits at ID 8, since its place comes
    // from its slot and not from how many managers precede it.
    asDescribed.addMissingPreloadedManagers = false;
    const DataBuildResult bare = BuildData(project, "bare.json", std::string(), asDescribed);
    ASSERT_TRUE(bare.succeeded) << JoinErrors(bare);
    // The option covers the global managers only: level 0 still gets its level managers.
    EXPECT_EQ(tableOf(bare), (std::map<SInt32, int>{{8, 5}, {18, 127}, {19, 157}}));
}

TEST(DataBuilderLevels, EachLevelGetsOneHaloManagerAndLightmapSettingsBeforeItsObjects)
{
    // level1 lists a halo manager after an object: it keeps that one (no second) and its listed level
    // managers stay first; level2 lists nothing; a shared-asset file gets no level manager.
    const std::string project = R"({ "files": [
        { "file": "level1", "objects": [
            { "class": "GameObject", "key": "thing" },
            { "class": "RenderSettings" },
            { "class": "HaloManager" } ] },
        { "file": "level2", "objects": [ { "class": "GameObject", "key": "thing" } ] },
        { "file": "sharedassets1.assets", "objects": [ { "class": "TextAsset", "key": "notes" } ] } ] })";
    // level1 and level2 both use the key "thing", and the build accepts it: a key has to be unique
    // within its file, not across the project.
    const DataBuildResult built = BuildData(project, "levels.json");
    ASSERT_TRUE(built.succeeded) << JoinErrors(built);
    struct Expected
    {
        const char* file;
        std::map<SInt32, int> classes;
    };
    // In level1 the listed RenderSettings and HaloManager take 1 and 2, the added LightmapSettings
    // follows as 3, and the game object, although listed first, gets 4. The shared-asset file
    // starts at 2 because ID 1 is the PreloadData's place.
    const Expected expected[] = {
        {"level1",
         {{1, ClassID(RenderSettings)},
          {2, ClassID(HaloManager)},
          {3, ClassID(LightmapSettings)},
          {4, ClassID(GameObject)}}},
        {"level2", {{1, ClassID(HaloManager)}, {2, ClassID(LightmapSettings)}, {3, ClassID(GameObject)}}},
        {"sharedassets1.assets", {{2, ClassID(TextAsset)}}},
    };
    for (const Expected& file : expected)
    {
        BuiltFileReader reader;
        ASSERT_TRUE(reader.Open(FindBuiltFile(built, file.file)->bytes, file.file));
        std::map<SInt32, int> classes;
        for (const auto& entry : reader.File().GetObjectTable())
            classes[entry.first] = entry.second.classID;
        EXPECT_EQ(classes, file.classes) << file.file;
    }

    // A level whose objects claim the lowest IDs leaves the added managers no room: refused, saying why.
    const DataBuildResult crowded = BuildData(R"({ "files": [ { "file": "level1", "objects": [
        { "class": "GameObject", "key": "first", "id": 1 } ] } ] })",
                                              "crowded.json");
    // The game object holds ID 1 explicitly, which pushes the added managers above it.
    // LightmapSettings lands on 3, and that breaks the rule that level managers come before the
    // other objects.
    EXPECT_FALSE(crowded.succeeded);
    EXPECT_NE(JoinErrors(crowded).find("file \"level1\", default LightmapSettings: the level managers come "
                                       "first in a level file, but its ID 3 lies above the ID 1"),
              std::string::npos)
        << JoinErrors(crowded);
    EXPECT_NE(JoinErrors(crowded).find("the builder adds this manager to every level"), std::string::npos);
}

TEST(DataBuilderProject, ReferencesBuiltinResourcesByNameWithoutDescribingTheirFile)
{
    // The argument is a complete JSON object, braces included, and is spliced in as the value of
    // "fields".
    const auto project = [](const std::string& fields)
    {
        return R"({ "files": [ { "file": "level0", "objects": [
            { "class": "TestBuilderFields", "fields": )" +
               fields + R"( } ] } ] })";
    };
    const DataBuildResult built =
        BuildData(project(R"({ "m_Anything": { "builtin": "Default-Diffuse.mat" } })"), "builtin.json");
    ASSERT_TRUE(built.succeeded) << JoinErrors(built);
    ScopedLocalReferences references;
    BuiltFileReader level;
    ASSERT_TRUE(level.Open(FindBuiltFile(built, "level0")->bytes, "level0"));
    // A single external entry is expected, for the built-in file, although the project does not
    // list that file anywhere.
    ASSERT_EQ(level.File().GetExternalRefs().size(), 1u);
    EXPECT_EQ(level.File().GetExternalRefs()[0].pathName, "Library/quelt default resources");
    LoadedObject<TestBuilderFields> fields(level.Read<TestBuilderFields>(3)); // after the level managers
    ASSERT_NE(fields, nullptr);
    // The built-in table's file ID of "Default-Diffuse.mat".
    EXPECT_EQ(DecodeReference(fields->m_Anything.GetInstanceID()), (LocalReference{1, 10302}));

    struct Refused
    {
        const char* fields;
        const char* message;
    };
    // The first name is misspelt, so the lookup itself fails. The second name exists, but it
    // belongs to a Material and the field takes a Transform, so the class check refuses it.
    const Refused refused[] = {
        {R"({ "m_Anything": { "builtin": "Default-Difuse.mat" } })",
         "unresolved built-in reference \"Default-Difuse.mat\": the built-in resource file has no resource "
         "of "
         "that name"},
        {R"({ "m_Parent": { "builtin": "Default-Diffuse.mat" } })",
         "reference \"Default-Diffuse.mat\" names an object of class Material, but the field is a "
         "PPtr<Transform>"},
    };
    for (const Refused& c : refused)
    {
        const DataBuildResult result = BuildData(project(c.fields), "refused.json");
        EXPECT_FALSE(result.succeeded) << c.fields;
        // The messages are searched for as part of the joined errors, so text before them, such as
        // the file and object concerned, can change without breaking this test.
        EXPECT_NE(JoinErrors(result).find(c.message), std::string::npos) << JoinErrors(result);
    }
}
