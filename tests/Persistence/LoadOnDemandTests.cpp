// Files written by the data-builder path (PersistentManager::WriteFile) and read back on demand through
// references: the chain of objects, their instance IDs and file identities, and what bad files do.
#include "tests/Persistence/PersistenceTestSupport.h"

#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/File.h"

#include <cstring>
#include <iterator>

namespace
{
// Checks that objects written to files come back through their instance IDs alone. WriteScene
// writes two files whose assets refer to each other, unloads the objects and keeps only the paths
// and IDs, so what a test finds afterwards was read from disk. The tests then load through
// references or Load and compare fields, IDs and file identities. Tests of damaged files take the
// intact bytes, overwrite or cut them, write them back under the same path, and call UnloadStream
// before a repaired file is expected to load. The paths and IDs are set by WriteScene alone and
// stay empty or 0 in tests that do not call it.
class LoadOnDemandTest : public PersistenceTest
{
protected:
    // level.assets: GameObject (1) with its Transform (2) and an asset (3) referring to both and to an
    // asset (7) of shared.assets, which refers back to the first asset.
    void WriteScene()
    {
        m_Level = Path("level.assets");
        m_Shared = Path("shared.assets");
        // Make ties each object to a path and a local ID, here 1 in level.assets. WriteFile
        // refuses an object that has no identity in the file being written.
        auto* gameObject = Make<Quelt::GameObject>(m_Level, 1);
        gameObject->Reset();
        gameObject->SetName("Hero");
        auto* transform = Make<Transform>(m_Level, 2);
        transform->Reset();
        transform->SetLocalPosition(Vector3f(1, 2, 3));
        gameObject->AddComponent(*transform);
        auto* asset = Make<PersistTestAsset>(m_Level, 3);
        asset->SetName("level asset");
        asset->m_Data = {10, 20, 30};
        asset->m_Owner = gameObject;
        asset->m_Transform = transform;
        auto* shared = Make<PersistTestAsset>(m_Shared, 7);
        shared->SetName("shared asset");
        // Both assets must exist before either reference is set. The pair forms a cycle across the
        // two files, so reading has to cope with references in both directions.
        asset->m_Other = shared;
        shared->m_Other = asset;

        // The IDs have to be taken while the objects are alive, because after the unloading below
        // they are the tests' only way back to them.
        m_GameObjectID = gameObject->GetInstanceID();
        m_TransformID = transform->GetInstanceID();
        m_AssetID = asset->GetInstanceID();
        m_SharedID = shared->GetInstanceID();
        ASSERT_TRUE(Manager().WriteFile(m_Level, {gameObject, transform, asset}, m_Level));
        ASSERT_TRUE(Manager().WriteFile(m_Shared, {shared}, m_Shared));
        // With all four objects gone from memory, a pointer found later under one of the IDs can
        // only come from a new load.
        UnloadObject(asset);
        UnloadObject(shared);
        UnloadObject(transform);
        UnloadObject(gameObject);
    }

    // The written file's bytes and the byte start of one object in them.
    std::vector<UInt8> ReadBytes(const std::string& path)
    {
        // The string serves as a plain byte buffer. Copying through its iterators keeps zero
        // bytes, which a C string copy would stop at.
        std::string text;
        EXPECT_TRUE(ReadStringFromFile(&text, path));
        return std::vector<UInt8>(text.begin(), text.end());
    }
    // Opens the file with a SerializedFile of its own, apart from the manager, and searches the
    // object table for the local ID. An unknown ID records a failure and returns 0, and the
    // calling test goes on with that value.
    SInt32 ObjectStart(const std::string& path, SInt32 localID)
    {
        SerializedFile file;
        EXPECT_TRUE(file.InitializeRead(path, ResourceImageGroup(), 16384, 2, 0));
        for (const auto& entry : file.GetObjectTable())
        {
            if (entry.first == localID)
                return entry.second.byteStart;
        }
        ADD_FAILURE() << "no object " << localID;
        return 0;
    }
    // Returns void because ASSERT_TRUE leaves the function with a plain return. ReadBytes and
    // ObjectStart return values and therefore use EXPECT_TRUE.
    void WriteBytes(const std::string& path, const std::vector<UInt8>& bytes)
    {
        ASSERT_TRUE(WriteBytesToFile(bytes.data(), static_cast<int>(bytes.size()), path));
    }

    std::string m_Level;
    std::string m_Shared;
    SInt32 m_GameObjectID = 0;
    SInt32 m_TransformID = 0;
    SInt32 m_AssetID = 0;
    SInt32 m_SharedID = 0;
};
} // namespace

TEST_F(LoadOnDemandTest, AReferenceLoadsItsObjectAndTheChainLoadsOnDemandAcrossFiles)
{
    WriteScene();
    // Proves that nothing is left over from writing, so the pointer obtained next was read from
    // the file.
    ASSERT_EQ(Object::IDToPointer(m_AssetID), nullptr);

    // A reference made by Ref carries just an instance ID. Converting it to a raw pointer is what
    // loads the object.
    PersistTestAsset* asset = Ref<PersistTestAsset>(m_AssetID);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->GetInstanceID(), m_AssetID);
    EXPECT_TRUE(asset->IsPersistent());
    EXPECT_STREQ(asset->GetName(), "level asset");
    EXPECT_EQ(asset->m_Data, (std::vector<UInt8>{10, 20, 30}));
    // A single entry means the object was awakened once, and with the mode for loading from disk.
    EXPECT_EQ(asset->m_AwakeModes, std::vector<int>{kDidLoadFromDisk});
    // Asking a reference for its ID does not load its target. This is why the targets can still be
    // checked as absent after these three lines.
    EXPECT_EQ(asset->m_Owner.GetInstanceID(), m_GameObjectID);
    EXPECT_EQ(asset->m_Transform.GetInstanceID(), m_TransformID);
    EXPECT_EQ(asset->m_Other.GetInstanceID(), m_SharedID);
    // Only the asset itself was read so far.
    EXPECT_EQ(Object::IDToPointer(m_GameObjectID), nullptr);
    EXPECT_EQ(Object::IDToPointer(m_SharedID), nullptr);

    // This conversion follows the chain one step further and loads the GameObject from the same
    // file.
    Quelt::GameObject* gameObject = asset->m_Owner;
    ASSERT_NE(gameObject, nullptr);
    EXPECT_EQ(gameObject->GetInstanceID(), m_GameObjectID);
    EXPECT_STREQ(gameObject->GetName(), "Hero");
    ASSERT_EQ(gameObject->GetComponentCount(), 1);
    EXPECT_EQ(gameObject->GetComponentClassIDAtIndex(0), ClassID(Transform));
    Transform& transform = static_cast<Transform&>(gameObject->GetComponentAtIndex(0));
    EXPECT_EQ(transform.GetInstanceID(), m_TransformID);
    // Reaching the transform through the component list and through the asset's reference must
    // give the same object, not two copies with equal contents.
    EXPECT_EQ(&transform, static_cast<Transform*>(asset->m_Transform));
    EXPECT_EQ(transform.GetGameObjectPtr(), gameObject);
    EXPECT_EQ(transform.GetLocalPosition(), Vector3f(1, 2, 3));

    // m_Other accepts any Object, so the cast has to check the class. It also loads the target,
    // which here means reading the second file.
    PersistTestAsset* shared = dynamic_pptr_cast<PersistTestAsset*>(asset->m_Other);
    ASSERT_NE(shared, nullptr);
    EXPECT_STREQ(shared->GetName(), "shared asset");
    EXPECT_EQ(shared->m_Other.GetInstanceID(), m_AssetID);
    // The cycle closes on the asset already in memory: a reference to a loaded ID yields the
    // existing object and does not read it again.
    EXPECT_EQ(static_cast<PersistTestAsset*>(static_cast<Object*>(shared->m_Other)), asset);

    // File identities.
    const struct
    {
        SInt32 id;
        const std::string* path;
        SInt32 local;
    } identities[] = {{m_GameObjectID, &m_Level, 1},
                      {m_TransformID, &m_Level, 2},
                      {m_AssetID, &m_Level, 3},
                      {m_SharedID, &m_Shared, 7}};
    for (const auto& identity : identities)
    {
        // The mapping is checked in both directions. For the shared asset, its ID gives
        // shared.assets and 7, and that path with 7 gives the same ID back.
        EXPECT_EQ(Manager().GetPathName(identity.id), *identity.path);
        EXPECT_EQ(Manager().GetLocalFileID(identity.id), identity.local);
        EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID(*identity.path, identity.local), identity.id);
    }
    std::set<SInt32> loaded;
    Manager().GetLoadedInstanceIDsAtPath(m_Level, loaded);
    // The shared asset is loaded as well but must not appear, since it belongs to the other path.
    EXPECT_EQ(loaded, (std::set<SInt32>{m_GameObjectID, m_TransformID, m_AssetID}));
}

TEST_F(LoadOnDemandTest, TheSharedFileNamesTheLevelAsAnExternalReference)
{
    WriteScene();
    SerializedFile file;
    ASSERT_TRUE(file.InitializeRead(m_Shared, ResourceImageGroup(), 16384, 2, 0));
    // The shared asset's only reference leads to the level, so its file lists exactly one external
    // file.
    ASSERT_EQ(file.GetExternalRefs().size(), 1u);
    EXPECT_EQ(file.GetExternalRefs()[0].pathName, m_Level);
    EXPECT_EQ(file.GetClassID(7), ClassID(PersistTestAsset));
}

TEST_F(LoadOnDemandTest, AvailabilityAndClassFollowTheFile)
{
    WriteScene();
    // The transform is not in memory at this point, so being available means that it can be
    // loaded, not that it is loaded.
    EXPECT_TRUE(Manager().IsObjectAvailable(m_TransformID));
    EXPECT_EQ(Manager().GetClassIDFromPathAndFileID(m_Level, 2), ClassID(Transform));
    // The answer is -1 both for a local ID the file does not hold and, on the next line, for a
    // file that does not exist.
    EXPECT_EQ(Manager().GetClassIDFromPathAndFileID(m_Level, 99), -1);
    EXPECT_EQ(Manager().GetClassIDFromPathAndFileID(Path("missing.assets"), 1), -1);
    // Whatever ID the manager returns for a missing object, that ID must count as unavailable and
    // load as null.
    EXPECT_FALSE(Manager().IsObjectAvailable(Manager().GetInstanceIDFromPathAndFileID(m_Level, 99)));
    EXPECT_EQ(Load<Object>(Manager().GetInstanceIDFromPathAndFileID(m_Level, 99)), nullptr);
    EXPECT_EQ(Load<Object>(Manager().GetInstanceIDFromPathAndFileID(Path("missing.assets"), 1)), nullptr);
}

TEST_F(LoadOnDemandTest, AnUnloadedStreamReopensOnDemandWithTheSameIDs)
{
    WriteScene();
    ASSERT_NE(Load<PersistTestAsset>(m_AssetID), nullptr);
    // The stream state is queried with the manager locked, and the lock is released again before
    // UnloadStream is called.
    Manager().Lock();
    EXPECT_TRUE(Manager().IsStreamLoaded(m_Level));
    Manager().Unlock();
    Manager().UnloadStream(m_Level);
    Manager().Lock();
    EXPECT_FALSE(Manager().IsStreamLoaded(m_Level));
    Manager().Unlock();
    EXPECT_NE(Object::IDToPointer(m_AssetID), nullptr); // loaded objects stay

    // Loading the asset did not load its owner, so this conversion has to read from level.assets
    // and makes the manager open the file again.
    Quelt::GameObject* gameObject = Ref<Quelt::GameObject>(m_GameObjectID);
    ASSERT_NE(gameObject, nullptr);
    EXPECT_EQ(gameObject->GetInstanceID(), m_GameObjectID);
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID(m_Level, 1), m_GameObjectID);
}

TEST_F(LoadOnDemandTest, ReloadFromDiskRestoresTheFieldsAndRefusesObjectsWithoutFile)
{
    WriteScene();
    PersistTestAsset* asset = Ref<PersistTestAsset>(m_AssetID);
    ASSERT_NE(asset, nullptr);
    // These changes exist in memory only. The file still holds the three bytes, and m_Number as it
    // was when the scene was written, 0.
    asset->m_Data = {1};
    asset->m_Number = 77;
    // The reload fills the existing object in place, so the checks below go on using the same
    // pointer.
    EXPECT_TRUE(Manager().ReloadFromDisk(asset));
    EXPECT_EQ(asset->m_Data, (std::vector<UInt8>{10, 20, 30}));
    EXPECT_EQ(asset->m_Number, 0);
    // The first entry is from the original load and the second from the reload: the object is
    // awakened again, and reloading does not clear this record.
    EXPECT_EQ(asset->m_AwakeModes, (std::vector<int>{kDidLoadFromDisk, kDidLoadFromDisk}));

    // An object from Produce is tied to no file, so there is nothing to reload it from.
    auto* runTime = static_cast<PersistTestAsset*>(Object::Produce(ClassID(PersistTestAsset)));
    {
        ScopedLogCapture log;
        EXPECT_FALSE(Manager().ReloadFromDisk(runTime));
        EXPECT_EQ(log.Count("Trying to reload asset from disk that is not stored on disk"), 1);
    }
    UnloadObject(runTime);

    // A file identity whose file is gone.
    auto* orphan = Make<PersistTestAsset>(Path("gone.assets"), 1);
    {
        ScopedLogCapture log;
        // This object has an identity, but its file was never written. The refusal therefore comes
        // with a different message from the one for an object without identity.
        EXPECT_FALSE(Manager().ReloadFromDisk(orphan));
        EXPECT_EQ(log.Count("Trying to reload asset but can't find object on disk"), 1);
    }
}

TEST_F(LoadOnDemandTest, APlaceholderClassIsNeverReadFromAFile)
{
    const int placeholderClass = ClassID(AudioSource);
    ASSERT_TRUE(Object::IsPlaceholderClass(placeholderClass));
    const std::string path = Path("audio.assets");
    // The class is known only by its ID here, so the object is made and held as a plain Object.
    Object* placeholder = MakeOfClass(placeholderClass, path, 1);
    ASSERT_NE(placeholder, nullptr);
    const SInt32 id = placeholder->GetInstanceID();
    WriteAndUnload(path, {placeholder});

    // The object was written and its entry is in the file, yet it counts as unavailable because of
    // its class. The log capture starts after this check, and the report is still expected below,
    // so asking for availability does not use it up.
    EXPECT_FALSE(Manager().IsObjectAvailable(id));
    ScopedLogCapture log;
    // Reported at the first lookup only.
    for (int lookup = 0; lookup < 5; ++lookup)
    {
        EXPECT_EQ(Load<Object>(id), nullptr);
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
    }
    // Five lookups give one message that names the class.
    EXPECT_EQ(log.Count("AudioSource"), 1);
    // The class stays visible to callers that only ask.
    EXPECT_EQ(Manager().GetClassIDFromPathAndFileID(path, 1), placeholderClass);
}

TEST_F(LoadOnDemandTest, AReferenceToAnObjectOfTheWrongClassReadsAsNull)
{
    const std::string path = Path("typed.assets");
    auto* gameObject = Make<Quelt::GameObject>(path, 1);
    gameObject->Reset();
    auto* transform = Make<Transform>(path, 2);
    transform->Reset();
    gameObject->AddComponent(*transform);
    auto* wrong = Make<PersistTestAsset>(path, 3);
    auto* right = Make<PersistTestAsset>(path, 4);
    const SInt32 gameObjectID = gameObject->GetInstanceID();
    const SInt32 transformID = transform->GetInstanceID();
    // Typed fields pointing at objects of another class, in the same file and (live) elsewhere.
    wrong->m_Transform = Ref<Transform>(gameObjectID);
    // Ref takes a bare ID and does not check the class, which lets the test store a reference of
    // the wrong type and write it out.
    wrong->m_Owner = Ref<Quelt::GameObject>(right->GetInstanceID());
    right->m_Transform = transform;
    right->m_Owner = gameObject;
    right->m_Other = wrong; // PPtr<Object> accepts any class
    const SInt32 wrongID = wrong->GetInstanceID();
    const SInt32 rightID = right->GetInstanceID();
    WriteAndUnload(path, {gameObject, transform, wrong, right});

    PersistTestAsset* readWrong = Ref<PersistTestAsset>(wrongID);
    ASSERT_NE(readWrong, nullptr);
    // The stored ID itself must read as 0, not merely convert to a null pointer: the mismatch is
    // settled when the field is read.
    EXPECT_EQ(readWrong->m_Transform.GetInstanceID(), 0);
    EXPECT_EQ(readWrong->m_Owner.GetInstanceID(), 0);
    PersistTestAsset* readRight = Ref<PersistTestAsset>(rightID);
    ASSERT_NE(readRight, nullptr);
    // The second asset is the control. Its references sit in the same file with matching classes
    // and must keep their IDs, so the check above does not drop valid ones.
    EXPECT_EQ(readRight->m_Transform.GetInstanceID(), transformID);
    EXPECT_EQ(readRight->m_Owner.GetInstanceID(), gameObjectID);
    EXPECT_EQ(readRight->m_Other.GetInstanceID(), wrongID);
}

TEST_F(LoadOnDemandTest, BadFilesNeverLoadHalfAnObject)
{
    WriteScene();
    const std::vector<UInt8> original = ReadBytes(m_Level);
    // The asset's data: m_Name (count, bytes, align), then the m_Data count.
    const SInt32 assetStart = ObjectStart(m_Level, 3);
    // The name has 11 characters. Rounded up to a multiple of 4, (11 + 3) & ~3 is 12, so with the
    // 4 bytes of the name's own count the m_Data count lies 16 bytes after the object's start.
    // Changing the name in WriteScene means changing it here too.
    const size_t nameLength = std::strlen("level asset");
    const size_t dataCountAt = static_cast<size_t>(assetStart) + 4 + ((nameLength + 3) & ~size_t(3));

    struct Case
    {
        const char* what;
        std::vector<UInt8> bytes;
    };
    std::vector<Case> cases;
    {
        std::vector<UInt8> bytes = original;
        const SInt32 huge = 0x7fffffff;
        // Replaces the real count of 3 and leaves every other byte alone, so the file still opens
        // and only this object is damaged. memcpy is used because the target is a position in a
        // byte buffer.
        std::memcpy(&bytes[dataCountAt], &huge, 4);
        cases.push_back({"a count larger than the object", bytes});
    }
    {
        std::vector<UInt8> bytes = original;
        const SInt32 negative = -5;
        std::memcpy(&bytes[dataCountAt], &negative, 4);
        cases.push_back({"a negative count", bytes});
    }
    // Half the file is missing here, so unlike the two cases above the damage is not confined to
    // one field of one object.
    cases.push_back({"the file cut in the middle",
                     std::vector<UInt8>(original.begin(), original.begin() + original.size() / 2)});
    cases.push_back({"an empty file", {}});
    cases.push_back({"garbage", std::vector<UInt8>(200, 0xEE)});

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The manager must let go of the path before the new bytes are written. Otherwise it could
        // answer from the state of the previous case, including a remembered refusal.
        Manager().UnloadStream(m_Level);
        WriteBytes(m_Level, c.bytes);
        ScopedLogCapture log;
        EXPECT_EQ(Load<PersistTestAsset>(m_AssetID), nullptr);
        // Nothing may stay registered under the ID either, or a later lookup would find a partly
        // read object.
        EXPECT_EQ(Object::IDToPointer(m_AssetID), nullptr);
        // The number of messages may differ from case to case, so the test asks only for at least
        // one: a failed load must not be silent.
        EXPECT_GE(log.Messages().size(), 1u);
        Unload(m_AssetID); // keeps the cases apart should one of them load
    }
    // The intact file still loads.
    Manager().UnloadStream(m_Level);
    WriteBytes(m_Level, original);
    // Shows that the failures came from the damaged bytes and that the five cases left nothing
    // behind that blocks a good file.
    EXPECT_NE(Load<PersistTestAsset>(m_AssetID), nullptr);
}

// A damaged file that a level keeps referring to (a shared-asset file, say) is opened and reported at
// the first lookup only; later lookups and availability checks answer "not there" without touching
// it. Unloading the path forgets the refusal, so a repaired file loads.
TEST_F(LoadOnDemandTest, AFileThatFailsToOpenIsReportedOnceAndThenRefused)
{
    WriteScene();
    const std::vector<UInt8> original = ReadBytes(m_Shared);
    WriteBytes(m_Shared, std::vector<UInt8>(original.begin(), original.begin() + original.size() / 2));
    ScopedLogCapture log;
    EXPECT_EQ(Load<PersistTestAsset>(m_SharedID), nullptr);
    // The first failure may log several messages. Their number becomes the baseline, and any later
    // report would raise it.
    const size_t reported = log.Messages().size();
    EXPECT_GE(reported, 1u);
    for (int lookup = 0; lookup < 50; ++lookup)
    {
        // The 50 rounds alternate loads with availability checks, since both must give the
        // remembered answer without logging anything.
        EXPECT_EQ(Load<PersistTestAsset>(m_SharedID), nullptr);
        EXPECT_FALSE(Manager().IsObjectAvailable(m_SharedID));
    }
    EXPECT_EQ(log.Messages().size(), reported);
    // The other file is not affected; its reference into the damaged one reads as null.
    PersistTestAsset* asset = Load<PersistTestAsset>(m_AssetID);
    ASSERT_NE(asset, nullptr);
    // The asset itself loads because its own file is intact. Converting m_Other looks up the
    // refused file, which must give null and no new message.
    EXPECT_EQ(static_cast<Object*>(asset->m_Other), nullptr);
    EXPECT_EQ(log.Messages().size(), reported);

    Manager().UnloadStream(m_Shared);
    WriteBytes(m_Shared, original);
    EXPECT_NE(Load<PersistTestAsset>(m_SharedID), nullptr);
}

// One damaged object of a file that a level keeps referring to is read and reported at its first lookup
// only; later lookups and availability checks answer "not there" without reading it again, and the
// file's other objects still load. Unloading the path forgets the refusal, so a repaired file loads.
TEST_F(LoadOnDemandTest, AnObjectThatFailsToReadIsReportedOnceAndThenRefused)
{
    WriteScene();
    const std::vector<UInt8> original = ReadBytes(m_Level);
    const SInt32 assetStart = ObjectStart(m_Level, 3);
    const size_t dataCountAt =
        static_cast<size_t>(assetStart) + 4 + ((std::strlen("level asset") + 3) & ~size_t(3));
    // The damage goes into a copy, so that the intact bytes are still at hand for the repair at
    // the end.
    std::vector<UInt8> damaged = original;
    const SInt32 huge = 0x7fffffff;
    // Overwrites the m_Data count 16 bytes into the asset, as in the test of bad files. The rest
    // of the file stays valid, so the refusal has to apply to this object and not to the file.
    std::memcpy(&damaged[dataCountAt], &huge, 4);
    Manager().UnloadStream(m_Level);
    WriteBytes(m_Level, damaged);

    ScopedLogCapture log;
    EXPECT_EQ(Load<PersistTestAsset>(m_AssetID), nullptr);
    const size_t reported = log.Messages().size();
    EXPECT_GE(reported, 1u);
    for (int lookup = 0; lookup < 50; ++lookup)
    {
        EXPECT_EQ(Load<PersistTestAsset>(m_AssetID), nullptr);
        EXPECT_FALSE(Manager().IsObjectAvailable(m_AssetID));
    }
    EXPECT_EQ(log.Messages().size(), reported);
    // The GameObject lies in the same file and must still load, without adding a message.
    EXPECT_NE(Load<Quelt::GameObject>(m_GameObjectID), nullptr);
    EXPECT_EQ(log.Messages().size(), reported);

    Manager().UnloadStream(m_Level);
    WriteBytes(m_Level, original);
    EXPECT_NE(Load<PersistTestAsset>(m_AssetID), nullptr);
}

TEST_F(LoadOnDemandTest, WritingRefusesObjectsThatBelongToAnotherFile)
{
    auto* mine = Make<PersistTestAsset>(Path("a.assets"), 1);
    // Has the same local ID as the first object but another path, so the path has to be compared
    // too.
    auto* theirs = Make<PersistTestAsset>(Path("b.assets"), 1);
    auto* runTime = static_cast<PersistTestAsset*>(Object::Produce(ClassID(PersistTestAsset)));
    ScopedLogCapture log;
    // One foreign object makes the whole call fail, even though the first object does belong to
    // this file.
    EXPECT_FALSE(Manager().WriteFile(Path("a.assets"), {mine, theirs}, Path("a.assets")));
    EXPECT_FALSE(Manager().WriteFile(Path("a.assets"), {runTime}, Path("a.assets")));
    // One message for each refused call: the first for the foreign object, the second for the
    // object without any identity.
    EXPECT_EQ(log.Count("has no identity in that file"), 2);
    // A refused write must leave no file behind, not even one with the objects that were
    // acceptable.
    EXPECT_FALSE(IsFileCreated(Path("a.assets")));
    UnloadObject(runTime);
}

TEST_F(LoadOnDemandTest, CoreClassesSaveAndLoadThroughObjectRedirects)
{
    const std::string path = Path("core.assets");
    auto* text = Make<TextAsset>(path, 1);
    text->SetName("readme");
    // The length is given because the text contains a zero byte. Without it the string would end
    // after 17 characters instead of 29, and the test would not show that embedded zeros survive.
    text->SetScriptDontDirty(std::string("line one\nline two\0with a zero", 29));
    text->SetPathName("Assets/readme.txt");
    const SInt32 textID = text->GetInstanceID();
    // Kept as a copy, because the object is unloaded before the comparison.
    const std::string script = text->GetScript();
    WriteAndUnload(path, {text});

    TextAsset* loaded = Load<TextAsset>(textID);
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetName(), "readme");
    EXPECT_EQ(loaded->GetScript(), script);
    EXPECT_EQ(loaded->GetPathName(), "Assets/readme.txt");

    // The type tree of a real class comes through the same redirects.
    TypeTree tree;
    GenerateTypeTree(*loaded, tree);
    EXPECT_EQ(tree.m_Type, "TextAsset");
    EXPECT_NE(FindAttributeInTypeTree(tree, "m_Script"), nullptr);
}

TEST_F(LoadOnDemandTest, AFileWhoseReferencesNameManyNewFilesLoadsInAFreshManager)
{
    const std::string hub = Path("hub.assets");
    auto* asset = Make<PersistTestAsset>(hub, 1);
    std::vector<std::string> leaves;
    for (int i = 0; i < 40; ++i)
    {
        leaves.push_back(Path("leaf" + std::to_string(i) + ".assets"));
        // Every leaf has local ID 1 in a file of its own, so only the path tells their identities
        // apart. m_Number carries the index that is compared after loading.
        auto* leaf = Make<PersistTestAsset>(leaves.back(), 1);
        leaf->m_Number = i;
        // The reference keeps the leaf's ID after the leaf is unloaded, so the hub can be written
        // later with none of its targets in memory.
        asset->m_StrongList.push_back(leaf);
        WriteAndUnload(leaves.back(), {leaf});
    }
    WriteAndUnload(hub, {asset});

    // A new manager meets every leaf path for the first time while it opens the hub.
    delete m_Manager;
    // Instance IDs from the old manager are of no use with the new one, so the hub is found by its
    // path and local ID.
    m_Manager = new PathNamePersistentManager(0, 2);
    PersistTestAsset* loaded = Load<PersistTestAsset>(Manager().GetInstanceIDFromPathAndFileID(hub, 1));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->m_StrongList.size(), leaves.size());
    // All 40 leaves and the hub make 41 streams, although no leaf object has been asked for yet.
    EXPECT_EQ(Manager().GetStreamCount(), leaves.size() + 1);
    for (size_t i = 0; i < leaves.size(); ++i)
    {
        // The path is already known from the reference alone. The cast on the next line is what
        // loads the leaf.
        EXPECT_EQ(Manager().GetPathName(loaded->m_StrongList[i].GetInstanceID()), leaves[i]);
        PersistTestAsset* leaf = dynamic_pptr_cast<PersistTestAsset*>(loaded->m_StrongList[i]);
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->m_Number, static_cast<SInt32>(i));
    }
}

// The player's rule for the paths of external references: only files inside the current directory (the
// data folder; relative paths without "..") and remapped names (the built-in resources) resolve. A
// reference through any other path reads as null, and opening the file prints one line per such path.
TEST_F(LoadOnDemandTest, ConfinedExternalReferencesResolveOnlyInsideTheCurrentFolderAndToRemappedNames)
{
    // The current directory belongs to the whole process. Restoring it in a destructor covers a
    // failed ASSERT too, which returns from the middle of the test.
    struct CurrentDirectoryGuard
    {
        // Read when the guard is constructed, so this must happen before the directory is changed
        // below.
        std::string previous = File::GetCurrentDirectory();
        ~CurrentDirectoryGuard() { File::SetCurrentDirectory(previous); }
    } guard;
    File::SetCurrentDirectory(m_Folder);
    ASSERT_TRUE(CreateDirectory(Path("sub")));
    // The last part of the folder's path: for /a/b it is b. The leaf named ../b/up.assets thus
    // leads back into the same folder and is still to be refused for its spelling.
    const std::string folderName = m_Folder.substr(m_Folder.rfind('/') + 1);
    const std::string remapped = "library/test resources";
    // Each file is really written to its destination, including those to be refused. A null
    // reference below therefore comes from the rule and not from a missing file.
    const struct
    {
        std::string name;        // the path other files name it by
        std::string destination; // where it is written
        bool resolves;
    } leaves[] = {
        {"inside.assets", Path("inside.assets"), true},
        {"sub/inside.assets", Path("sub/inside.assets"), true},
        {remapped, Path("remapped.assets"), true},
        {Path("absolute.assets"), Path("absolute.assets"), false},
        {"../" + folderName + "/up.assets", Path("up.assets"), false},
        {"sub/../down.assets", Path("down.assets"), false},
    };
    // A relative name, which reaches the file written at Path(hub) because the test folder is the
    // current directory.
    const std::string hub = "hub.assets";
    auto* asset = Make<PersistTestAsset>(hub, 1);
    for (size_t i = 0; i < std::size(leaves); ++i)
    {
        // The identity uses the name, not the destination, so that the hub records exactly this
        // spelling as its external reference.
        auto* leaf = Make<PersistTestAsset>(leaves[i].name, 1);
        leaf->m_Number = static_cast<SInt32>(i);
        asset->m_StrongList.push_back(leaf);
        ASSERT_TRUE(Manager().WriteFile(leaves[i].name, {leaf}, leaves[i].destination)) << leaves[i].name;
        UnloadObject(leaf);
    }
    ASSERT_TRUE(Manager().WriteFile(hub, {asset}, Path(hub)));
    UnloadObject(asset);

    delete m_Manager;
    m_Manager = new PathNamePersistentManager(0, 2);
    // The remapping and the confinement must both be in place before the hub is loaded, since the
    // paths of its references are judged when the file is opened.
    Manager().SetPathRemap(remapped, Path("remapped.assets"));
    Manager().SetExternalReferencesConfined(true);
    ScopedConsoleCapture console;
    PersistTestAsset* loaded = Load<PersistTestAsset>(Manager().GetInstanceIDFromPathAndFileID(hub, 1));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->m_StrongList.size(), std::size(leaves));
    size_t refused = 0;
    for (size_t i = 0; i < std::size(leaves); ++i)
    {
        PersistTestAsset* leaf = dynamic_pptr_cast<PersistTestAsset*>(loaded->m_StrongList[i]);
        if (!leaves[i].resolves)
        {
            ++refused;
            // The reference itself is emptied to ID 0, so nothing is left that a later lookup
            // could try to load.
            EXPECT_EQ(loaded->m_StrongList[i].GetInstanceID(), 0) << leaves[i].name;
            EXPECT_NE(
                console.Text().find("references the file \"" + leaves[i].name + "\", which is not inside"),
                std::string::npos)
                << console.Text();
            continue;
        }
        ASSERT_NE(leaf, nullptr) << leaves[i].name;
        EXPECT_EQ(leaf->m_Number, static_cast<SInt32>(i));
    }
    const std::string text = console.Text();
    size_t lines = 0;
    // Counts the refusal lines by searching on from one character past each match.
    for (size_t at = text.find("which is not inside"); at != std::string::npos;
         at = text.find("which is not inside", at + 1))
        ++lines;
    // Three of the six names are refused, so exactly three lines are expected. More would mean a
    // repeated report or one for a path that resolves.
    EXPECT_EQ(lines, refused) << text;
}
