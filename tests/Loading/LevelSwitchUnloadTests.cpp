// Switching levels through the preload manager: loading a level in place of another runs the
// unused-asset collection, which unloads what only the old level used and keeps what the new one
// still reaches, even in the old level's shared-asset file.
#include "tests/Loading/LoadingTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/ConsoleCapture.h"

#include <algorithm>
#include <cstdio>

namespace
{
// Level 1 reaches own1b -> own1a -> common in its shared-asset file; level 2 reaches own2 in its own
// file, which refers back to level 1's `common`. Each file lists one asset for preloading.
const char* const kSwitchProject = R"({ "files": [
    { "file": "sharedassets1.assets", "objects": [
        { "class": "PreloadData", "key": "preload", "fields": { "m_Assets": [ { "ref": "common" } ] } },
        { "class": "LoadTestAsset", "key": "common", "fields": { "m_Number": 10 } },
        { "class": "LoadTestAsset", "key": "own1a", "fields": { "m_Number": 11, "m_Other": { "ref": "common" } } },
        { "class": "LoadTestAsset", "key": "own1b", "fields": { "m_Number": 12, "m_Other": { "ref": "own1a" } } } ] },
    { "file": "level1", "objects": [
        { "class": "GameObject", "key": "first",
          "fields": { "m_Name": "First", "m_IsActive": 1,
                      "m_Component": [ [4, { "ref": "firstTransform" }], [172, { "ref": "firstComponent" }] ] } },
        { "class": "Transform", "key": "firstTransform", "fields": { "m_GameObject": { "ref": "first" } } },
        { "class": "LoadTestComponent", "key": "firstComponent",
          "fields": { "m_GameObject": { "ref": "first" }, "m_Target": { "ref": "sharedassets1.assets:own1b" } } } ] },
    { "file": "sharedassets2.assets", "objects": [
        { "class": "PreloadData", "key": "preload", "fields": { "m_Assets": [ { "ref": "own2" } ] } },
        { "class": "LoadTestAsset", "key": "own2",
          "fields": { "m_Number": 20, "m_Other": { "ref": "sharedassets1.assets:common" } } } ] },
    { "file": "level2", "objects": [
        { "class": "GameObject", "key": "second",
          "fields": { "m_Name": "Second", "m_IsActive": 1,
                      "m_Component": [ [4, { "ref": "secondTransform" }], [172, { "ref": "secondComponent" }] ] } },
        { "class": "Transform", "key": "secondTransform", "fields": { "m_GameObject": { "ref": "second" } } },
        { "class": "LoadTestComponent", "key": "secondComponent",
          "fields": { "m_GameObject": { "ref": "second" }, "m_Target": { "ref": "sharedassets2.assets:own2" } } } ] },
    { "file": "level3", "objects": [
        { "class": "Transform", "key": "orphan", "fields": { "m_Children": [ { "ref": "childTransform" } ] } },
        { "class": "GameObject", "key": "child",
          "fields": { "m_Name": "Child", "m_IsActive": 1, "m_Component": [ [4, { "ref": "childTransform" }] ] } },
        { "class": "Transform", "key": "childTransform",
          "fields": { "m_GameObject": { "ref": "child" }, "m_Father": { "ref": "orphan" } } } ] }
] })";

const char* const kShared1 = "sharedassets1.assets";
const char* const kShared2 = "sharedassets2.assets";
// File IDs follow the order of the objects in each file.
const SInt32 kPreloadFileID = 1;
const SInt32 kCommonFileID = 2;
const SInt32 kOwn1aFileID = 3;
const SInt32 kOwn1bFileID = 4;
const SInt32 kOwn2FileID = 2;

class LevelSwitchTest : public LoadingTest
{
protected:
    void SetUp() override
    {
        LoadingTest::SetUp();
        Build(kSwitchProject);
        // Only the time manager and the test level manager.
        ManagerContext& context = GetManagerContext();
        std::copy(std::begin(context.m_ManagerClassIDs), std::end(context.m_ManagerClassIDs),
                  m_SavedClassIDs);
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            context.m_ManagerClassIDs[slot] = -1;
        context.m_ManagerClassIDs[ManagerContext::kTimeManager] = ClassID(TimeManager);
        context.m_ManagerClassIDs[ManagerContext::kScene] = ClassID(LoadTestLevelManager);
        gLoadLevel.ResetLoadLevel(0);
        LoadManagers({});
    }
    void TearDown() override
    {
        ReleasePreloadManager();
        std::vector<Object*> live;
        Object::FindObjectsOfType(ClassID(GameManager), &live);
        for (Object* object : live)
            DestroySingleObject(object);
        ManagerContext& context = GetManagerContext();
        std::copy(std::begin(m_SavedClassIDs), std::end(m_SavedClassIDs), context.m_ManagerClassIDs);
        gLoadLevel.ResetLoadLevel(-1);
        LoadingTest::TearDown();
    }

    // Loads the level in place of the current one and runs frames until it is done.
    static void LoadLevelInPlace(const char* level, const char* sharedAssets, int index)
    {
        PreloadLevelOperation* operation =
            PreloadLevelOperation::LoadLevel(level, sharedAssets, index, kLoadLevel, false);
        for (int frame = 0; frame < 100000 && !operation->IsDone(); ++frame)
        {
            GetPreloadManager().UpdatePreloading();
            Thread::Sleep(0.0005);
        }
        FinishPreloading();
        EXPECT_TRUE(operation->IsDone()) << level;
        operation->Release();
    }

    static LoadTestComponent* SceneComponent()
    {
        std::vector<Object*> found;
        Object::FindObjectsOfType(ClassID(LoadTestComponent), &found);
        return found.size() == 1 ? static_cast<LoadTestComponent*>(found[0]) : nullptr;
    }

    static bool IsLive(SInt32 instanceID) { return Object::IDToPointer(instanceID) != nullptr; }

    SInt32 m_SavedClassIDs[ManagerContext::kManagerCount] = {};
};
} // namespace

TEST_F(LevelSwitchTest, LoadingALevelInPlaceUnloadsTheOldLevelsAssetsAndKeepsWhatTheNewOneReaches)
{
    const SInt32 common = InstanceID(kShared1, kCommonFileID);
    const SInt32 own1a = InstanceID(kShared1, kOwn1aFileID);
    const SInt32 own1b = InstanceID(kShared1, kOwn1bFileID);
    const SInt32 preload2 = InstanceID(kShared2, kPreloadFileID);
    const SInt32 own2 = InstanceID(kShared2, kOwn2FileID);

    LoadLevelInPlace("level1", kShared1, 1);
    LoadTestComponent* first = SceneComponent();
    ASSERT_NE(first, nullptr);
    const SInt32 firstID = first->GetInstanceID();
    ASSERT_EQ(first->m_Target.GetInstanceID(), own1b);
    ASSERT_TRUE(IsLive(common) && IsLive(own1a) && IsLive(own1b));
    // Nothing reaches the preload list once the level is in: the first collection dropped it.
    EXPECT_FALSE(IsLive(InstanceID(kShared1, kPreloadFileID)));
    Object* commonBefore = Object::IDToPointer(common);

    std::string console;
    {
        ConsoleCapture capture;
        LoadLevelInPlace("level2", kShared2, 2);
        console = capture.Text();
    }

    // The old scene is gone and the new one is in, reaching own2 and through it level 1's `common`.
    EXPECT_FALSE(IsLive(firstID));
    LoadTestComponent* second = SceneComponent();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_Target.GetInstanceID(), own2);
    EXPECT_TRUE(IsLive(own2));
    // `common` stayed loaded: the same object, not unloaded and read again.
    EXPECT_EQ(Object::IDToPointer(common), commonBefore);
    LoadTestAsset* own2Asset = dynamic_pptr_cast<LoadTestAsset*>(Object::IDToPointer(own2));
    ASSERT_NE(own2Asset, nullptr);
    EXPECT_EQ(own2Asset->m_Other.GetInstanceID(), common);

    // Level 1's own assets and level 2's preload list were unloaded: three assets.
    EXPECT_FALSE(IsLive(own1a));
    EXPECT_FALSE(IsLive(own1b));
    EXPECT_FALSE(IsLive(preload2));
    const std::string countLine = "\nUnloading 3 unused Assets to reduce memory usage. Loaded Objects now: " +
                                  std::to_string(Object::GetLiveObjectCount()) + ".\n";
    EXPECT_NE(console.find(countLine), std::string::npos) << console;
    // One collection per switch.
    EXPECT_EQ(console.find("unused Assets", console.find(countLine) + countLine.size()), std::string::npos)
        << console;

    // An unloaded asset is still on disk: asking for it reads it back.
    LoadTestAsset* reread = dynamic_pptr_cast<LoadTestAsset*>(PPtr<Object>::FromInstanceID(own1a));
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->m_Number, 11);
}

// The collection after a load reaches a scene transform's parent even when that parent has no game
// object (damaged data): it stays loaded while the child names it, and goes with the next switch.
TEST_F(LevelSwitchTest, ATransformParentWithoutGameObjectStaysLoadedWhileItsChildNamesIt)
{
    LoadLevelInPlace("level3", "", 3);
    std::vector<Object*> gameObjects;
    Object::FindObjectsOfType(ClassID(GameObject), &gameObjects);
    ASSERT_EQ(gameObjects.size(), 1u);
    Quelt::GameObject* child = static_cast<Quelt::GameObject*>(gameObjects[0]);
    const SInt32 childID = child->GetInstanceID();
    Transform* childTransform = child->QueryComponent<Transform>();
    ASSERT_NE(childTransform, nullptr);
    Transform* orphan = childTransform->GetParent();
    ASSERT_NE(orphan, nullptr);
    const SInt32 orphanID = orphan->GetInstanceID();
    ASSERT_TRUE(IsLive(orphanID));
    EXPECT_EQ(orphan->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(orphan->GetChildrenCount(), 1);

    LoadLevelInPlace("level1", kShared1, 1);
    EXPECT_FALSE(IsLive(childID));
    EXPECT_FALSE(IsLive(orphanID));
    EXPECT_NE(SceneComponent(), nullptr);
}
