/*
 * Checks the table of built-in resources and the lookup by class and name that
 * BuiltinResourceManager offers over it. The fixture installs its own source of instance IDs
 * before it initializes the manager, so looking up a row finds an object made in memory instead of
 * one read from a file. Two rows are made unloadable on purpose, which shows how a refusal is
 * logged and answered. The plain tests look at the raw table and at a manager that was never
 * initialized.
 */
#include "Runtime/Misc/BuiltinResourceManager.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "tests/Shell/ShellTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace ShellTest;

namespace
{
// Stands in for the persistent manager: every row's object exists in memory, except file ID 10401,
// whose instance ID is reserved but never loads, and file ID 10001, which loads an object of the
// wrong class.
std::vector<Object*> s_Objects;
// Keyed by path and file ID, so a test can tell both which path the manager passed and which ID
// that request got.
std::map<std::pair<std::string, int>, int> s_Reservations;

// Takes the class from the table row with the same file ID, produces an object of it and returns
// that object's own ID, so a later lookup by the ID finds it in memory. An ID outside the table
// gets a Material.
int ReserveInstanceID(const std::string& path, int fileID)
{
    // No object is produced here, so TearDown has nothing to destroy for this row.
    if (fileID == 10401)
        return 2000000001;
    const char* className = "Material";
    for (int i = 0; i < kBuiltinResourceTableSize; ++i)
    {
        // Leaving 10001 out of the match keeps the Material default, which is how that row ends up
        // with an object of the wrong class.
        if (kBuiltinResourceTable[i].fileID == fileID && fileID != 10001)
            className = kBuiltinResourceTable[i].className;
    }
    Object* object = Object::Produce(Object::StringToClassID(className));
    s_Objects.push_back(object);
    s_Reservations[{path, fileID}] = object->GetInstanceID();
    return object->GetInstanceID();
}

class BuiltinResourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureClassesRegistered();
        // Has to come before InitializeResources, which reserves the IDs through this source.
        SetBuiltinResourceInstanceIDSource(&ReserveInstanceID);
        m_Manager.InitializeResources();
    }
    void TearDown() override
    {
        // The source is process-wide. The last test of the group needs it gone, because it expects
        // an ID of 0 when nothing reserves IDs.
        SetBuiltinResourceInstanceIDSource(nullptr);
        for (Object* object : s_Objects)
            DestroySingleObject(object);
        s_Objects.clear();
        s_Reservations.clear();
    }

    BuiltinResourceManager m_Manager;
};
} // namespace

TEST(BuiltinResourceTable, HoldsOneHundredTwelveRowsWithUniqueFileIDsAndKnownClasses)
{
    EnsureClassesRegistered();
    ASSERT_EQ(kBuiltinResourceTableSize, 112);
    EXPECT_EQ(kBuiltinResourceTable[0].fileID, 6);
    EXPECT_STREQ(kBuiltinResourceTable[0].name, "Normal-VertexLit.shader");
    EXPECT_EQ(kBuiltinResourceTable[111].fileID, 13004);
    EXPECT_STREQ(kBuiltinResourceTable[111].name, "TriggerDummy");
    std::set<int> fileIDs;
    for (int i = 0; i < kBuiltinResourceTableSize; ++i)
    {
        // insert() reports false for a value already in the set, so a duplicate fails here and
        // prints its ID.
        EXPECT_TRUE(fileIDs.insert(kBuiltinResourceTable[i].fileID).second)
            << kBuiltinResourceTable[i].fileID;
        EXPECT_GE(Object::StringToClassID(kBuiltinResourceTable[i].className), 0)
            << kBuiltinResourceTable[i].className;
    }
}

TEST_F(BuiltinResourceTest, RowsAreSortedByNameThenClassAndCarryTheResourcePath)
{
    EXPECT_EQ(m_Manager.GetResourcePath(), "Library/quelt default resources");
    const std::vector<BuiltinResourceManager::Resource>& rows = m_Manager.GetResources();
    ASSERT_EQ(rows.size(), 112u);
    for (size_t i = 1; i < rows.size(); ++i)
    {
        // The order is strict: two rows with the same name need rising class IDs, so no pair of
        // name and class can occur twice.
        const int byName = std::strcmp(rows[i - 1].name, rows[i].name);
        EXPECT_TRUE(byName < 0 || (byName == 0 && rows[i - 1].classID < rows[i].classID)) << rows[i].name;
    }
    // Every row reserved its instance ID under the resource path.
    for (const BuiltinResourceManager::Resource& row : rows)
    {
        if (row.fileID != 10401)
        {
            // operator[] yields 0 for a missing key, so a row reserved under another path is
            // compared with 0. The extra parentheses keep the comma in the braces from splitting
            // the macro's arguments.
            EXPECT_EQ((s_Reservations[{"Library/quelt default resources", row.fileID}]), row.instanceID);
        }
    }
}

TEST_F(BuiltinResourceTest, OneNameFindsADifferentObjectPerClassAndNothingUnderABaseClass)
{
    LogCapture log;
    Object* material = m_Manager.GetResource(ClassID(Material), "Arial.ttf");
    Object* font = m_Manager.GetResource(ClassID(Font), "Arial.ttf");
    Object* texture = m_Manager.GetResource(ClassID(Texture2D), "Arial.ttf");
    ASSERT_NE(material, nullptr);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(material, font);
    EXPECT_NE(font, texture);
    EXPECT_EQ(font->GetClassID(), ClassID(Font));

    // Classes are matched exactly. Three rows named "Arial.ttf" exist under derived classes, yet
    // asking for Object finds none of them.
    EXPECT_EQ(m_Manager.GetResource(ClassID(Object), "Arial.ttf"), nullptr);
    EXPECT_EQ(m_Manager.GetResource(ClassID(Material), "Font.mat"), nullptr);
    EXPECT_NE(m_Manager.GetResource(ClassID(Shader), "Normal-VertexLit.shader"), nullptr);
    EXPECT_EQ(m_Manager.GetResource(ClassID(Material), "Normal-VertexLit.shader"), nullptr);
    EXPECT_EQ(m_Manager.GetResource(ClassID(Shader), "normal-vertexlit.shader"), nullptr); // byte-wise
    // A name or class with no row is a silent miss, unlike a row whose object fails to load.
    EXPECT_TRUE(log.Messages().empty());
}

// Logged at the first lookup only: the GUI asks for its built-in skin on every pass, and a damaged skin
// once logged about five lines a frame. The refusal stays with the row, not its name or class.
TEST_F(BuiltinResourceTest, RowWhoseObjectCannotBeLoadedOrHasTheWrongClassLogsOnceAndAnswersNull)
{
    const struct
    {
        int classID;
        const char* name;
    } cases[] = {{ClassID(Texture2D), "EscToExit_back.png"}, {ClassID(Texture2D), "Soft.psd"}};
    for (const auto& c : cases)
    {
        LogCapture log;
        for (int ask = 0; ask < 3; ++ask)
            EXPECT_EQ(m_Manager.GetResource(c.classID, c.name), nullptr) << c.name << " ask " << ask;
        ASSERT_EQ(log.Messages().size(), 1u) << c.name;
        EXPECT_EQ(log.Messages()[0],
                  std::string("The resource ") + c.name + " could not be loaded from the resource file!");
    }
    LogCapture log;
    // Other Texture2D rows still answer after the two refusals, and without a message.
    EXPECT_NE(m_Manager.GetResource(ClassID(Texture2D), "EscToExit_text.png"), nullptr);
    EXPECT_NE(m_Manager.GetResource(ClassID(Texture2D), "Arial.ttf"), nullptr);
    EXPECT_TRUE(log.Messages().empty());
}

TEST(BuiltinResourceManagerState, IsEmptyUntilInitializedAndRegistersShadersByClassName)
{
    EnsureClassesRegistered();
    BuiltinResourceManager manager;
    EXPECT_EQ(manager.GetResource(ClassID(Shader), "Normal-VertexLit.shader"), nullptr);
    EXPECT_EQ(manager.RegisterShader(42, "Mine.shader"), 0); // nothing reserves IDs yet
    // The row is added even though its instance ID is 0, under the Shader class and the file ID
    // passed in.
    ASSERT_EQ(manager.GetResources().size(), 1u);
    EXPECT_EQ(manager.GetResources()[0].classID, ClassID(Shader));
    EXPECT_EQ(manager.GetResources()[0].fileID, 42);
}
