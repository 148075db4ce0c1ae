// Built files loaded the way the player loads them: through the persistent manager, with references
// resolved on demand across files.
#include "tests/DataBuilder/DataBuilderTestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Materials/CGProgram.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManager.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
const char* const kProject = R"({ "files": [
    { "file": "mainData", "objects": [
        { "class": "GameObject", "key": "player",
          "fields": { "m_Name": "Player", "m_Component": [ [4, { "ref": "playerTransform" }] ] } },
        { "class": "Transform", "key": "playerTransform",
          "fields": { "m_GameObject": { "ref": "player" }, "m_Father": { "ref": "level0:root" } } } ] },
    { "file": "level0", "objects": [
        { "class": "Transform", "key": "root", "fields": { "m_Children": [ { "ref": "mainData:playerTransform" } ] } },
        { "class": "TestBuilderFields", "key": "settings",
          "fields": { "m_Anything": { "ref": "quelt default resources:readme" } } },
        { "class": "CGProgram", "key": "program",
          "fields": { "m_Name": "glow", "m_Script": "the text", "m_ProgramText": "!!ARBfp1.0 END",
                      "m_ProgramClassName": "GlowProgram" } } ] },
    { "file": "quelt default resources", "objects": [
        { "class": "TextAsset", "key": "readme", "id": 20000, "fields": { "m_Name": "readme", "m_Script": "built in" } } ] }
] })";
} // namespace

TEST(DataBuilderPersistentManager, LoadsBuiltObjectsAndFollowsReferencesAcrossFiles)
{
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() / ("quelt-databuilder-pm-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    {
        const DataBuildResult result = BuildData(kProject, "pm.json");
        ASSERT_TRUE(result.succeeded) << JoinErrors(result);
    }
    // A temporary project file, so that the folder build is the one under test.
    const fs::path projectPath = folder / "project.json";
    fs::create_directories(folder);
    {
        FILE* project = std::fopen(projectPath.c_str(), "w");
        ASSERT_NE(project, nullptr);
        std::fputs(kProject, project);
        std::fclose(project);
    }
    const DataBuildResult built = BuildDataFolder(projectPath.string(), (folder / "Data").string());
    ASSERT_TRUE(built.succeeded) << JoinErrors(built);

    {
        PathNamePersistentManager manager(0, 2);
        // The player's data folder is its current directory; here each name is mapped onto the built file.
        manager.SetPathRemap("mainData", (folder / "Data" / "mainData").string());
        manager.SetPathRemap("level0", (folder / "Data" / "level0").string());
        manager.SetPathRemap(kBuiltinResourcesPathName,
                             (folder / "Data" / "quelt default resources").string());

        // mainData: player at 20, its transform at 21 (dense IDs after the global managers and level 0's
        // halo manager and lightmap settings).
        PPtr<Transform> transform =
            PPtr<Transform>::FromInstanceID(manager.GetInstanceIDFromPathAndFileID("mainData", 21));
        ASSERT_NE(static_cast<Transform*>(transform), nullptr);
        ASSERT_NE(transform->GetGameObjectPtr(), nullptr);
        EXPECT_STREQ(transform->GetGameObjectPtr()->GetName(), "Player");

        Transform* root = transform->GetParent();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(manager.GetPathName(root->GetInstanceID()), "level0");
        ASSERT_EQ(root->GetChildrenCount(), 1);
        EXPECT_EQ(&root->GetChild(0), static_cast<Transform*>(transform));

        PPtr<TestBuilderFields> settings =
            PPtr<TestBuilderFields>::FromInstanceID(manager.GetInstanceIDFromPathAndFileID("level0", 4));
        ASSERT_NE(static_cast<TestBuilderFields*>(settings), nullptr);
        TextAsset* readme = dynamic_pptr_cast<TextAsset*>(settings->m_Anything);
        ASSERT_NE(readme, nullptr);
        EXPECT_EQ(readme->GetScript(), "built in");
        // Opened as the built-in resource file: every hide flag set.
        EXPECT_EQ(readme->GetHideFlags(), Object::kAllHideFlags);

        // A shader program asset: the text asset's text and its own two strings, the second its class name.
        CGProgram* program =
            PPtr<CGProgram>::FromInstanceID(manager.GetInstanceIDFromPathAndFileID("level0", 5));
        ASSERT_NE(program, nullptr);
        EXPECT_STREQ(program->GetName(), "glow");
        EXPECT_EQ(program->GetScript(), "the text");
        EXPECT_EQ(program->GetProgramText(), "!!ARBfp1.0 END");
        EXPECT_EQ(program->GetScriptClassName(), "GlowProgram");

        for (Object* object :
             std::vector<Object*>{readme, settings, root, transform->GetGameObjectPtr(), transform, program})
            DestroySingleObject(object);
    }
    fs::remove_all(folder);
}

// The builder registers what the player does: every row of the class table has its real class.
TEST(DataBuilderPersistentManager, NoRowOfTheClassTableIsLeftToAPlaceholder)
{
    for (const ClassTableRow& row : kEngineClassTable)
        EXPECT_FALSE(Object::IsPlaceholderClass(row.classID)) << row.className;
}
