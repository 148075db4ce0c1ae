// File names and file IDs: the places where the player looks for objects.
#include "tests/DataBuilder/DataBuilderTestSupport.h"

#include "Tools/DataBuilder/BuiltinResourceTable.h"
#include "Tools/DataBuilder/DataFileLayout.h"

#include <gtest/gtest.h>

namespace
{
// Builds the description of one object as AssignFileIDs takes it. An explicitID of 0 stands for
// "no ID given", so a test cannot ask for an explicit 0 through this helper. The label is what
// error messages are expected to start with, for example "object GameObject".
ObjectDescription Describe(const char* className, int classID, long long explicitID = 0,
                           const char* resource = "")
{
    ObjectDescription object;
    object.className = className;
    object.classID = classID;
    object.hasExplicitID = explicitID != 0;
    object.explicitID = explicitID;
    object.resource = resource;
    object.label = std::string("object ") + className;
    return object;
}

// Classifying the name also fills file.kind, so the call inside EXPECT_TRUE is needed for more
// than the check. An unknown name marks the test as failed but still returns a file.
FileDescription MakeFile(const char* name, std::vector<ObjectDescription> objects)
{
    FileDescription file;
    file.name = name;
    EXPECT_TRUE(ClassifyDataFileName(name, file.kind)) << name;
    file.objects = std::move(objects);
    return file;
}

// Lists the IDs in the order the objects were described, not in ascending order, so the expected
// lists below line up with the Describe calls.
std::vector<SInt32> AssignedIDs(const FileDescription& file)
{
    std::vector<SInt32> ids;
    for (const ObjectDescription& object : file.objects)
        ids.push_back(object.fileID);
    return ids;
}

std::string Joined(const std::vector<std::string>& errors)
{
    std::string joined;
    for (const std::string& error : errors)
        joined += error + "\n";
    return joined;
}
} // namespace

TEST(DataBuilderFileLayout, KnowsThePlayersFileNames)
{
    struct Case
    {
        const char* name;
        bool known;
        DataFileKind kind;
    };
    // The refused names show how strict the match is: another letter case, a missing number, a
    // leading zero, a minus sign, a shortened extension and path parts are all turned down. The
    // kind in a refused row is a filler that is not compared.
    const Case cases[] = {
        {"mainData", true, DataFileKind::kMainData},
        {"level0", true, DataFileKind::kLevel},
        {"level12", true, DataFileKind::kLevel},
        {"sharedassets0.assets", true, DataFileKind::kSharedAssets},
        {"sharedassets3.assets", true, DataFileKind::kSharedAssets},
        {"quelt default resources", true, DataFileKind::kBuiltinResources},
        {"maindata", false, DataFileKind::kMainData},
        {"level", false, DataFileKind::kMainData},
        {"level01", false, DataFileKind::kMainData},
        {"level-1", false, DataFileKind::kMainData},
        {"sharedassets.assets", false, DataFileKind::kMainData},
        {"sharedassets1.asset", false, DataFileKind::kMainData},
        {"../mainData", false, DataFileKind::kMainData},
        // A bundle's streamed scene and its shared assets.
        {"BuildPlayer-Harbor", true, DataFileKind::kLevel},
        {"BuildPlayer-Harbor.sharedAssets", true, DataFileKind::kSharedAssets},
        {"BuildPlayer-", false, DataFileKind::kMainData},
        {"BuildPlayer-.sharedAssets", false, DataFileKind::kMainData},
        {"BuildPlayer-../level0", false, DataFileKind::kMainData},
    };
    for (const Case& test : cases)
    {
        DataFileKind kind = DataFileKind::kMainData;
        EXPECT_EQ(ClassifyDataFileName(test.name, kind), test.known) << test.name;
        // The kind is checked for accepted names alone; for a refused name this test makes no
        // demand on the output argument.
        if (test.known)
        {
            EXPECT_EQ(kind, test.kind) << test.name;
        }
    }
    // The built-in resource file is referred to with a "Library/" prefix that is not part of its
    // file name, while a level is referred to by its plain name.
    FileDescription builtin = MakeFile("quelt default resources", {});
    EXPECT_EQ(GetDataFileReferencePath(builtin), "Library/quelt default resources");
    EXPECT_EQ(GetDataFileReferencePath(MakeFile("level3", {})), "level3");
}

TEST(DataBuilderFileLayout, MainDataPutsEachGlobalManagerAtItsSlotPlusOne)
{
    // TagManager gives its ID explicitly, which is accepted because 3 equals its slot 2 plus one.
    // GameObject is described first but ends up at 19, since the level manager takes 18 ahead of
    // it.
    FileDescription file =
        MakeFile("mainData",
                 {Describe("GameObject", ClassID(GameObject)), Describe("TimeManager", ClassID(TimeManager)),
                  Describe("TagManager", ClassID(TagManager), 3),
                  Describe("TestLevelSettings", CLASS_TestLevelSettings),
                  Describe("Transform", ClassID(Transform), 30),
                  Describe("DelayedCallManager", ClassID(DelayedCallManager))});
    std::vector<std::string> errors;
    ASSERT_TRUE(AssignFileIDs(file, errors)) << Joined(errors);
    // Slots 7, 2 and 9; the level manager first from 18, then the rest around the explicit 30.
    EXPECT_EQ(AssignedIDs(file), (std::vector<SInt32>{19, 8, 3, 18, 30, 10}));
}

TEST(DataBuilderFileLayout, LevelFilesNumberTheirLevelManagersFirst)
{
    // The level manager is described second yet gets ID 1; the other two objects follow in the
    // order described, which gives 2, 1, 3.
    FileDescription file = MakeFile("level1", {Describe("GameObject", ClassID(GameObject)),
                                               Describe("TestLevelSettings", CLASS_TestLevelSettings),
                                               Describe("Transform", ClassID(Transform))});
    std::vector<std::string> errors;
    ASSERT_TRUE(AssignFileIDs(file, errors)) << Joined(errors);
    EXPECT_EQ(AssignedIDs(file), (std::vector<SInt32>{2, 1, 3}));

    // With both IDs explicit there is no room to reorder: the GameObject holds 1 and the level
    // manager 5, so the file is refused instead of being renumbered.
    FileDescription late = MakeFile("level1", {Describe("GameObject", ClassID(GameObject), 1),
                                               Describe("TestLevelSettings", CLASS_TestLevelSettings, 5)});
    errors.clear();
    EXPECT_FALSE(AssignFileIDs(late, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("the level managers come first"), std::string::npos) << errors[0];
}

TEST(DataBuilderFileLayout, SharedAssetsKeepIDOneForThePreloadData)
{
    FileDescription file = MakeFile("sharedassets1.assets", {Describe("TextAsset", ClassID(TextAsset)),
                                                             Describe("PreloadData", ClassID(PreloadData))});
    std::vector<std::string> errors;
    ASSERT_TRUE(AssignFileIDs(file, errors)) << Joined(errors);
    EXPECT_EQ(AssignedIDs(file), (std::vector<SInt32>{2, 1}));

    // Without a PreloadData the first asset still starts at 2, so ID 1 stays unused and is not
    // handed to another class.
    FileDescription withoutPreload =
        MakeFile("sharedassets1.assets", {Describe("TextAsset", ClassID(TextAsset))});
    ASSERT_TRUE(AssignFileIDs(withoutPreload, errors));
    EXPECT_EQ(AssignedIDs(withoutPreload), (std::vector<SInt32>{2}));
}

TEST(DataBuilderFileLayout, BuiltinResourcesTakeTheFixedIDsOfTheirNameAndClass)
{
    // Pins the size of the fixed table, so that adding or dropping a row shows up here and has to
    // be a deliberate change.
    size_t count = 0;
    GetBuiltinResourceRows(count);
    EXPECT_EQ(count, 112u);

    // Three objects share a name; each class has its own ID.
    FileDescription file = MakeFile("quelt default resources",
                                    {Describe("Font", ClassID(Font), 0, "Arial.ttf"),
                                     Describe("Material", ClassID(Material), 0, "Arial.ttf"),
                                     Describe("Texture2D", ClassID(Texture2D), 0, "Arial.ttf"),
                                     Describe("Shader", ClassID(Shader), 6, "Normal-VertexLit.shader"),
                                     Describe("TextAsset", ClassID(TextAsset), 20000)});
    std::vector<std::string> errors;
    ASSERT_TRUE(AssignFileIDs(file, errors)) << Joined(errors);
    // The three "Arial.ttf" objects get 10102, 10100 and 10103 by class. The shader's explicit 6
    // agrees with its table row, and the TextAsset, which names no resource, keeps its own 20000.
    EXPECT_EQ(AssignedIDs(file), (std::vector<SInt32>{10102, 10100, 10103, 6, 20000}));
}

TEST(DataBuilderFileLayout, RefusesIDsThatBreakThePlayersExpectations)
{
    struct Case
    {
        const char* file;
        ObjectDescription object;
        const char* expected;
    };
    // Several rows sit right at a limit. 2147483648 is one more than a signed 32-bit ID can hold,
    // which is why the explicit ID is passed as a long long. TimeManager with 7 gives the bare
    // slot where slot plus one, 8, is required. GameObject with 5 falls below 18, the first ID of
    // mainData open to other objects. 10202 is refused for a TextAsset because the table reserves
    // it for a mesh.
    const Case cases[] = {
        {"level0", Describe("GameObject", ClassID(GameObject), -4), "file ID -4 is outside 1 to 2147483647"},
        {"level0", Describe("GameObject", ClassID(GameObject), 2147483648ll), "outside 1 to 2147483647"},
        {"mainData", Describe("TimeManager", ClassID(TimeManager), 7),
         "\"id\" 7 is given, but the object's ID in this file is 8"},
        {"mainData", Describe("GameObject", ClassID(GameObject), 5),
         "of mainData belong to the global managers"},
        {"sharedassets0.assets", Describe("TextAsset", ClassID(TextAsset), 1), "belongs to its PreloadData"},
        {"quelt default resources", Describe("Font", ClassID(Font), 0, "Verdana.ttf"),
         "\"Verdana.ttf\" is not a built-in resource of class Font"},
        {"quelt default resources", Describe("Mesh", ClassID(Mesh), 0, "Arial.ttf"),
         "not a built-in resource of class Mesh"},
        {"quelt default resources", Describe("Font", ClassID(Font), 4, "Arial.ttf"),
         "the object's ID in this file is 10102"},
        {"quelt default resources", Describe("TextAsset", ClassID(TextAsset)), "needs a \"resource\" name"},
        {"quelt default resources", Describe("TextAsset", ClassID(TextAsset), 10202),
         "belongs to the built-in resource \"Cube.fbx\" (Mesh)"},
        {"level0", Describe("TextAsset", ClassID(TextAsset), 0, "Arial.ttf"),
         "\"resource\" names objects of the built-in resource file only"},
    };
    for (const Case& test : cases)
    {
        // The file holds just the one object, so a single error is expected and it can have no
        // other cause.
        FileDescription file = MakeFile(test.file, {test.object});
        std::vector<std::string> errors;
        EXPECT_FALSE(AssignFileIDs(file, errors)) << test.expected;
        ASSERT_EQ(errors.size(), 1u) << Joined(errors);
        EXPECT_NE(errors[0].find(test.expected), std::string::npos) << errors[0];
        // A search with rfind from position 0 can match at the very start only, so this checks
        // that the message begins with the object's label.
        EXPECT_EQ(errors[0].rfind(test.object.label, 0), 0u) << "names the object: " << errors[0];
    }

    // For a duplicate ID the error is charged to the later object, Transform, and names the
    // earlier one that already holds ID 3.
    FileDescription twice = MakeFile("level0", {Describe("GameObject", ClassID(GameObject), 3),
                                                Describe("Transform", ClassID(Transform), 3)});
    std::vector<std::string> errors;
    EXPECT_FALSE(AssignFileIDs(twice, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("object Transform: file ID 3 is taken by object GameObject"), std::string::npos)
        << errors[0];
}
