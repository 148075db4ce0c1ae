// The unused-asset collection: what the scene, the managers, kept objects and script code reach
// survives; everything else is unloaded, with the console count line. Levels and prefabs are real
// serialized files written through the persistent manager.
#include "tests/Cloning/CloningTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Threads/Mutex.h"

#include <functional>
#include <thread>

using Quelt::GameObject;

namespace
{
// The builders write real files, unload the objects and load them again by ID, so that a test can
// start the collection from objects that came from disk.
class UnusedAssetCollectionTest : public CloningTest
{
public:
    // Runs the collection and answers the console output.
    std::string Collect(bool scriptReferences = true)
    {
        ScopedConsoleCapture console;
        GarbageCollectSharedAssets(scriptReferences);
        return console.Text();
    }

    // Reads the live object count at the moment of the call, so call it after the collection and
    // before anything else is created, loaded or deleted. With 2 unloaded and 40 objects left, the
    // line says 2 and ends in 40.
    static std::string CountLine(int unloaded)
    {
        return "\nUnloading " + std::to_string(unloaded) +
               " unused Assets to reduce memory usage. Loaded Objects now: " +
               std::to_string(Object::GetLiveObjectCount()) + ".\n";
    }

    // A scene game object whose renderer uses the material.
    GameObject& MakeSceneObjectUsing(CloneTestMaterial& material)
    {
        GameObject& gameObject = MakeGameObject("Scenery");
        Add<CloneTestRenderer>(gameObject).m_Materials.push_back(&material);
        return gameObject;
    }

    // A file with a game object (1), its transform (2) and renderer (3) using `materials`.
    void WriteSceneFile(const std::string& path, const std::string& name,
                        const std::vector<SInt32>& materials)
    {
        // MakeInFile gives the object the instance ID that the manager maps to this path and local
        // ID. That is what lets FileID(path, 1) find it again after it has been written and
        // unloaded.
        auto* gameObject = MakeInFile<GameObject>(path, 1);
        gameObject->SetName(name.c_str());
        auto* transform = MakeInFile<Transform>(path, 2);
        gameObject->AddComponent(*transform);
        auto* renderer = MakeInFile<CloneTestRenderer>(path, 3);
        gameObject->AddComponent(*renderer);
        // The callers have already written and unloaded the materials, so they are referred to by
        // ID, which does not need a live object.
        for (SInt32 material : materials)
            renderer->m_Materials.push_back(PPtr<CloneTestMaterial>::FromInstanceID(material));
        WriteAndUnload(path, {gameObject, transform, renderer});
    }

    // A file with a texture (1) and a material (2) that uses it.
    void WriteMaterialFile(const std::string& path, const std::string& name)
    {
        auto* texture = MakeInFile<CloneTestTexture>(path, 1);
        texture->SetName((name + "Texture").c_str());
        auto* material = MakeInFile<CloneTestMaterial>(path, 2);
        material->SetName((name + "Material").c_str());
        material->m_Texture = texture;
        WriteAndUnload(path, {texture, material});
    }

    // scripted.prefab: a game object (1) with a transform (2) and a script (3, m_Value 7), loaded.
    // Script code holds the game object in a static variable; the script's own instance is garbage.
    CloneTestScript* LoadScriptedPrefab(FakeScriptRuntime& runtime)
    {
        const std::string path = Path("scripted.prefab");
        auto* gameObject = MakeInFile<GameObject>(path, 1);
        gameObject->SetName("Scripted");
        auto* transform = MakeInFile<Transform>(path, 2);
        gameObject->AddComponent(*transform);
        auto* script = MakeInFile<CloneTestScript>(path, 3);
        script->m_Value = 7;
        gameObject->AddComponent(*script);
        WriteAndUnload(path, {gameObject, transform, script});

        // WriteAndUnload left both pointers dangling. Converting a reference to a pointer loads
        // the object from the file; the transform below is loaded the same way, just for that
        // effect.
        gameObject = PPtr<GameObject>::FromInstanceID(FileID(path, 1));
        script = PPtr<CloneTestScript>::FromInstanceID(FileID(path, 3));
        if (gameObject == nullptr || script == nullptr ||
            static_cast<Object*>(PPtr<Object>::FromInstanceID(FileID(path, 2))) == nullptr)
            return nullptr;
        // The static variable keeps the game object's wrapper through a managed collection, which
        // makes the game object a root. The script's wrapper has no such holder, so the script is
        // reached through its game object while its instance is lost.
        runtime.Wrap(*gameObject, true);
        m_ScriptInstance = &runtime.Wrap(*script, false);
        return script;
    }
    // Owned by the runtime passed to LoadScriptedPrefab and valid as long as that runtime exists.
    FakeWrapper* m_ScriptInstance = nullptr;

    // Loads a scene file as the level loader leaves it: its objects live and no longer persistent, the
    // assets its renderers use loaded. Answers the game object.
    GameObject* LoadLevel(const std::string& path)
    {
        for (SInt32 localID = 1; localID <= 3; ++localID)
        {
            Object* object = PPtr<Object>::FromInstanceID(FileID(path, localID));
            if (object == nullptr)
                return nullptr;
            // This makes the object count as part of the scene. Left persistent, it would be
            // treated like a prefab and unloaded when nothing refers to it.
            object->SetIsPersistent(false);
        }
        auto* renderer =
            PPtr<CloneTestRenderer>::FromInstanceID(FileID(path, 3)).operator CloneTestRenderer*();
        // The conversions load the material and then its texture. The pointers are not kept, as
        // being in memory is all that matters.
        for (PPtr<CloneTestMaterial>& material : renderer->m_Materials)
        {
            if (CloneTestMaterial* loaded = material)
                static_cast<void>(static_cast<CloneTestTexture*>(loaded->m_Texture));
        }
        return PPtr<GameObject>::FromInstanceID(FileID(path, 1));
    }
};

// Level 1 uses both materials, level 2 just the shared one. After the switch the Level1 material
// and its texture have no user left, which gives the expected count of 2.
TEST_F(UnusedAssetCollectionTest, SwitchingLevelsUnloadsTheOldLevelsAssetsAndKeepsTheSharedOnes)
{
    const std::string shared = Path("sharedassets0.assets");
    const std::string level1Assets = Path("sharedassets1.assets");
    const std::string level1 = Path("level1");
    const std::string level2 = Path("level2");
    WriteMaterialFile(shared, "Shared");
    WriteMaterialFile(level1Assets, "Level1");
    WriteSceneFile(level1, "Level1Root", {FileID(level1Assets, 2), FileID(shared, 2)});
    WriteSceneFile(level2, "Level2Root", {FileID(shared, 2)});

    GameObject* first = LoadLevel(level1);
    ASSERT_NE(first, nullptr);
    // Both textures must be in memory before the switch, or finding one gone afterwards would
    // prove nothing.
    ASSERT_TRUE(IsAlive(FileID(level1Assets, 1)));
    ASSERT_TRUE(IsAlive(FileID(shared, 1)));

    // Switch: the first level's scene objects go, the second level arrives, then the collection.
    DestroyObjectHighLevel(first);
    ASSERT_FALSE(IsAlive(FileID(level1, 3)));
    // The second level has to arrive before the collection. Until then nothing refers to the
    // shared assets, so collecting earlier would unload them too.
    ASSERT_NE(LoadLevel(level2), nullptr);
    const std::string console = Collect();

    EXPECT_FALSE(IsAlive(FileID(level1Assets, 1)));
    EXPECT_FALSE(IsAlive(FileID(level1Assets, 2)));
    EXPECT_TRUE(IsAlive(FileID(shared, 1)));
    EXPECT_TRUE(IsAlive(FileID(shared, 2)));
    for (SInt32 localID = 1; localID <= 3; ++localID)
        EXPECT_TRUE(IsAlive(FileID(level2, localID))) << localID;
    const size_t countLine = console.find(CountLine(2));
    EXPECT_NE(countLine, std::string::npos) << console;
    // The files opened from disk are closed after the count.
    EXPECT_NE(console.find("Unused Serialized files", countLine), std::string::npos) << console;

    // An unloaded asset comes back from its file when something asks for it again.
    CloneTestMaterial* again = PPtr<CloneTestMaterial>::FromInstanceID(FileID(level1Assets, 2));
    // The conversion above loaded the material again. It has to follow the count check, because it
    // changes the number of live objects.
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again->GetName(), "Level1Material");
}

// The cases share one fixture, so survivors and scene objects of earlier cases are still there in
// later ones. Each case watches an object of its own, which is why no cleanup is needed between
// them.
TEST_F(UnusedAssetCollectionTest, WhatARootReachesSurvivesAndEverythingElseIsUnloaded)
{
    struct Case
    {
        const char* name;
        // Builds the situation; answers the object to watch.
        std::function<SInt32(UnusedAssetCollectionTest&)> build;
        bool survives;
    };
    const std::vector<Case> cases = {
        {"an unreferenced texture",
         [](UnusedAssetCollectionTest& test)
         { return test.MakeAsset<CloneTestTexture>("Loose").GetInstanceID(); },
         false},
        {"an unreferenced texture marked with hide-flag value 4",
         [](UnusedAssetCollectionTest& test)
         {
             CloneTestTexture& texture = test.MakeAsset<CloneTestTexture>("Kept");
             texture.SetHideFlags(Object::kDontSaveHideFlag);
             return texture.GetInstanceID();
         },
         true},
        {"an unreferenced texture with only hide-flag value 8",
         [](UnusedAssetCollectionTest& test)
         {
             CloneTestTexture& texture = test.MakeAsset<CloneTestTexture>("NotKept");
             // Having some hide flag is not enough: value 8 alone lets the texture be unloaded,
             // unlike the flag in the case before.
             texture.SetHideFlags(8);
             return texture.GetInstanceID();
         },
         false},
        {"a material used by a scene renderer",
         [](UnusedAssetCollectionTest& test)
         {
             CloneTestMaterial& material = test.MakeAsset<CloneTestMaterial>("Used");
             test.MakeSceneObjectUsing(material);
             return material.GetInstanceID();
         },
         true},
        {"the texture of a material used by a scene renderer",
         [](UnusedAssetCollectionTest& test)
         {
             CloneTestMaterial& material = test.MakeAsset<CloneTestMaterial>("Used");
             CloneTestTexture& texture = test.MakeAsset<CloneTestTexture>("Through");
             material.m_Texture = &texture;
             test.MakeSceneObjectUsing(material);
             return texture.GetInstanceID();
         },
         true},
        {"the texture of an unreferenced material",
         [](UnusedAssetCollectionTest& test)
         {
             CloneTestMaterial& material = test.MakeAsset<CloneTestMaterial>("Unused");
             CloneTestTexture& texture = test.MakeAsset<CloneTestTexture>("Behind");
             // A reference counts when its holder is itself reached. This material is not, so the
             // texture goes too.
             material.m_Texture = &texture;
             return texture.GetInstanceID();
         },
         false},
        {"the texture of a used material that ignores dependency tracking",
         [](UnusedAssetCollectionTest& test)
         {
             CloneTestMaterial& material = test.MakeAsset<CloneTestMaterial>("Opaque");
             // The material asks to be ignored in tracking, so its references are not followed.
             // The renderer uses the material, yet that does not reach the texture.
             material.m_IgnoreInTracking = true;
             CloneTestTexture& texture = test.MakeAsset<CloneTestTexture>("Hidden");
             material.m_Texture = &texture;
             test.MakeSceneObjectUsing(material);
             return texture.GetInstanceID();
         },
         false},
        {"an asset bundle",
         [](UnusedAssetCollectionTest&) { return Object::Produce(ClassID(AssetBundle))->GetInstanceID(); },
         true},
    };

    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        const SInt32 watched = item.build(*this);
        Collect();
        EXPECT_EQ(IsAlive(watched), item.survives);
    }
}

TEST_F(UnusedAssetCollectionTest, AManagerInTheContextSurvivesUnreferenced)
{
    auto* manager = static_cast<TagManager*>(Object::Produce(ClassID(TagManager)));
    // The context slot is what keeps the manager, as no object refers to it.
    SetManagerPtrInContext(ManagerContext::kTagManager, manager);
    CloneTestTexture& loose = MakeAsset<CloneTestTexture>("Loose");
    const SInt32 looseID = loose.GetInstanceID();

    Collect();

    EXPECT_TRUE(IsAlive(manager->GetInstanceID()));
    EXPECT_FALSE(IsAlive(looseID));
    // TearDown deletes the manager as an object made by the test, so the context must let go of it
    // first.
    SetManagerPtrInContext(ManagerContext::kTagManager, nullptr);
}

TEST_F(UnusedAssetCollectionTest, AnUnreferencedPrefabIsUnloadedWithItsComponentsAndAReferencedOneStays)
{
    const std::string materials = Path("materials.assets");
    const std::string lonely = Path("lonely.prefab");
    const std::string used = Path("used.prefab");
    WriteMaterialFile(materials, "Prefab");
    WriteSceneFile(lonely, "Lonely", {FileID(materials, 2)});
    WriteSceneFile(used, "Used", {FileID(materials, 2)});
    for (const std::string& path : {lonely, used})
        for (SInt32 localID = 1; localID <= 3; ++localID)
            ASSERT_NE(static_cast<Object*>(PPtr<Object>::FromInstanceID(FileID(path, localID))), nullptr);
    // A scene object refers to the second prefab (as a spawner script would).
    GameObject& spawner = MakeGameObject("Spawner");
    // The reference names the prefab's game object alone; its transform and renderer survive
    // because they are reached from there.
    Add<CloneTestRenderer>(spawner).m_ClearedOnClone = PPtr<Object>::FromInstanceID(FileID(used, 1));
    const size_t liveBefore = Object::GetLiveObjectCount();

    const std::string console = Collect();

    for (SInt32 localID = 1; localID <= 3; ++localID)
    {
        EXPECT_FALSE(IsAlive(FileID(lonely, localID))) << localID;
        EXPECT_TRUE(IsAlive(FileID(used, localID))) << localID;
    }
    // The three objects of lonely.prefab make up the difference. The material is still reached
    // through used.prefab, so it cannot add to the count.
    EXPECT_EQ(Object::GetLiveObjectCount(), liveBefore - 3);
    EXPECT_NE(console.find(CountLine(3)), std::string::npos) << console;
}

TEST_F(UnusedAssetCollectionTest, ASecondCollectionInARowUnloadsNothing)
{
    CloneTestMaterial& material = MakeAsset<CloneTestMaterial>("Used");
    MakeSceneObjectUsing(material);
    MakeAsset<CloneTestTexture>("Loose");
    MakeAsset<CloneTestTexture>("Loose too");

    // C++17 evaluates Collect() before the argument of find, so CountLine reads the live count
    // after the collection. The two loose textures make up the 2.
    EXPECT_NE(Collect().find(CountLine(2)), std::string::npos);
    const size_t live = Object::GetLiveObjectCount();
    EXPECT_NE(Collect().find(CountLine(0)), std::string::npos);
    EXPECT_EQ(Object::GetLiveObjectCount(), live);
    EXPECT_TRUE(IsAlive(material.GetInstanceID()));
}

TEST_F(UnusedAssetCollectionTest, AnAssetHeldOnlyByScriptCodeSurvivesOnlyWhenScriptReferencesCount)
{
    // Destroyed when the test body ends, before TearDown deletes the objects, so remaining handles
    // are released while the runtime still exists.
    FakeScriptRuntime runtime;
    // The order matters for the handle count. The first round wraps two objects and loses one,
    // leaving 1 handle. The second wraps two more and, with script references ignored, loses all
    // three, leaving 0.
    for (bool scriptReferences : {true, false})
    {
        SCOPED_TRACE(scriptReferences ? "script references count" : "script references ignored");
        CloneTestTexture& held = MakeAsset<CloneTestTexture>("Static");
        CloneTestMaterial& usesHeld = MakeAsset<CloneTestMaterial>("Behind the static");
        // The texture has no wrapper of its own, so it can survive only through the wrapped
        // material.
        usesHeld.m_Texture = &held;
        FakeWrapper& heldWrapper = runtime.Wrap(usesHeld, true);
        CloneTestTexture& dropped = MakeAsset<CloneTestTexture>("Garbage");
        FakeWrapper& droppedWrapper = runtime.Wrap(dropped, false);
        const SInt32 heldID = held.GetInstanceID();
        const SInt32 usesHeldID = usesHeld.GetInstanceID();
        const SInt32 droppedID = dropped.GetInstanceID();
        const int collectionsBefore = runtime.Collections();

        Collect(scriptReferences);

        // The managed collection runs in both rounds. The argument decides whether the wrappers it
        // leaves alive protect their engine objects.
        EXPECT_EQ(runtime.Collections(), collectionsBefore + 1);
        EXPECT_FALSE(heldWrapper.collected);
        EXPECT_TRUE(droppedWrapper.collected);
        EXPECT_EQ(IsAlive(usesHeldID), scriptReferences);
        // What the survivor references is kept with it.
        EXPECT_EQ(IsAlive(heldID), scriptReferences);
        EXPECT_FALSE(IsAlive(droppedID));
        if (scriptReferences)
        {
            // The surviving wrapper is cached again under a strong handle.
            Object* survivor = Object::IDToPointer(usesHeldID);
            ASSERT_NE(survivor, nullptr);
            EXPECT_EQ(survivor->GetCachedMonoObject(), reinterpret_cast<MonoObject*>(&heldWrapper));
            EXPECT_NE(survivor->GetMonoObjectHandle(), 0u);
        }
        // Every handle of a deleted object was freed (the second round deletes the first's survivor).
        EXPECT_EQ(runtime.HandleCount(), scriptReferences ? 1u : 0u);
    }
}

TEST_F(UnusedAssetCollectionTest, AScriptWhoseInstanceWasCollectedGetsANewOneAndItsFieldsFromItsFile)
{
    FakeScriptRuntime runtime;
    CloneTestScript* script = LoadScriptedPrefab(runtime);
    ASSERT_NE(script, nullptr);
    // Changes the value in memory alone; the file still holds 7. Finding 7 again below shows that
    // the fields were read back from the file.
    script->m_Value = 99;

    Collect();

    EXPECT_TRUE(m_ScriptInstance->collected);
    const std::string path = Path("scripted.prefab");
    ASSERT_TRUE(IsAlive(FileID(path, 1)));
    ASSERT_TRUE(IsAlive(FileID(path, 3)));
    EXPECT_TRUE(IsAlive(FileID(path, 2)));
    EXPECT_EQ(runtime.Rebuilt(), std::vector<SInt32>{FileID(path, 3)});
    EXPECT_EQ(script->m_Value, 7);
    // The host is asked about scripts that are about to be unloaded. This one is reached through
    // its game object, so no question arises.
    EXPECT_TRUE(runtime.AskedToUnload().empty());
}

TEST_F(UnusedAssetCollectionTest, AnUnusedScriptableObjectIsDeletedWhenTheScriptingHostAgrees)
{
    FakeScriptRuntime runtime;
    for (bool agrees : {true, false})
    {
        SCOPED_TRACE(agrees ? "host agrees" : "host refuses");
        runtime.SetWillUnloadScriptableObjects(agrees);
        // Produced without a game object, which makes this script a scriptable object to the
        // collection.
        const SInt32 unused = Object::Produce(ClassID(CloneTestScript))->GetInstanceID();
        // One that a scene object uses is kept without asking.
        Object* used = Object::Produce(ClassID(CloneTestScript));
        GameObject& user = MakeGameObject("User");
        Add<CloneTestRenderer>(user).m_ClearedOnClone = used;
        const size_t askedBefore = runtime.AskedToUnload().size();

        Collect();

        EXPECT_EQ(IsAlive(unused), !agrees);
        EXPECT_TRUE(IsAlive(used->GetInstanceID()));
        // One question and no more: the used object is reached from the scene, and so is the one
        // left from the round before. This is an assertion because back() needs a non-empty log.
        ASSERT_EQ(runtime.AskedToUnload().size(), askedBefore + 1);
        EXPECT_EQ(runtime.AskedToUnload().back(), unused);
        // The refused one goes once the host agrees.
        runtime.SetWillUnloadScriptableObjects(true);
        // In the first round the object is already gone. In the second it was refused and goes
        // now, so a refusal does not protect it in later collections.
        Collect();
        EXPECT_FALSE(IsAlive(unused));
    }
}

// The loading thread takes the persistent manager's main mutex before the object-creation lock; the
// collection must do the same while it holds the creation lock, or the two can deadlock.
TEST_F(UnusedAssetCollectionTest, TheMainMutexIsHeldWheneverTheCollectionHoldsTheCreationLock)
{
    FakeScriptRuntime runtime;
    // The rebuild hook runs while the collection holds its locks; probe them from another thread.
    static bool s_MainMutexFree;
    static bool s_CreationLockFree;
    // Starting from true makes the test fail if the hook is not called, since the checks at the
    // end expect false.
    s_MainMutexFree = true;
    s_CreationLockFree = true;
    // Starts from the installed hooks, so the runtime's managed collection and unload question
    // keep working and just the rebuild hook is replaced.
    GarbageCollectionScriptHooks hooks = GetGarbageCollectionScriptHooks();
    hooks.rebuildBehaviourInstance = [](Object*)
    {
        // The probe needs a thread that does not hold the locks itself. It uses TryLock because a
        // blocking Lock would hang: the collecting thread waits for it in join.
        std::thread probe(
            []
            {
                Mutex& main = GetPersistentManager()->GetMainMutex();
                s_MainMutexFree = main.TryLock();
                if (s_MainMutexFree)
                    main.Unlock();
                Mutex& creation = GetObjectCreationMutex();
                s_CreationLockFree = creation.TryLock();
                if (s_CreationLockFree)
                    creation.Unlock();
            });
        // Joining keeps the probe inside the hook call, while the locks are held, and makes its
        // results visible to the test.
        probe.join();
    };
    SetGarbageCollectionScriptHooks(hooks);

    // The lost script instance of the prefab reaches the rebuild hook.
    ASSERT_NE(LoadScriptedPrefab(runtime), nullptr);
    Collect();

    // The lost instance is what leads to the rebuild hook, so without it the probe would not have
    // run.
    ASSERT_TRUE(m_ScriptInstance->collected);
    EXPECT_FALSE(s_CreationLockFree);
    EXPECT_FALSE(s_MainMutexFree);
}
} // namespace
