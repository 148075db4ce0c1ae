// Instance IDs of file objects, path naming, path remapping, stream closing and unpersisting.
#include "tests/Persistence/PersistenceTestSupport.h"

#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Utilities/File.h"

#include <cstring>
#include <limits>

// Checks how the persistent manager ties a pair of path and local ID to an instance ID, and how it
// opens, replaces and closes the streams behind those paths. Most tests make an asset under an ID
// from the manager, write it, unload it and then resolve the same ID, which forces a load from the
// stream registered for that path. The last two tests drive a Remapper alone, without manager or
// files. New instance IDs go up in steps of two from the highest one used, and the expected
// numbers in the tests follow from that.
TEST_F(PersistenceTest, FileObjectsGetStableEvenIDsInRequestOrderThenAbove10000)
{
    const std::string a = Path("a.assets");
    const std::string b = Path("b.assets");
    EXPECT_EQ(GetPersistentManager(), m_Manager);
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID(a, 5), 2);
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID(b, 1), 4);
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID(a, 1), 6);
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID(a, 5), 2);
    // The three new pairs so far took 2, 4 and 6. This call lifts the highest used ID to 10000, so
    // the next new pair gets 10002, while pairs already known keep their old IDs.
    Manager().DoneLoadingManagers();
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID(b, 2), 10002);
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID(b, 1), 4);
}

TEST_F(PersistenceTest, PathsMatchIgnoringCaseAndKeepTheirFirstSpelling)
{
    const SInt32 first = Manager().GetInstanceIDFromPathAndFileID("Data/A.assets", 3);
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID("data/a.assets", 3), first);
    // Passing false makes this a pure lookup: all spellings give the same index, and an unknown
    // path gives -1 without adding a stream, which is why the count below is still 1.
    EXPECT_EQ(Manager().InsertPathNameInternal("DATA/a.ASSETS", false),
              Manager().InsertPathNameInternal("Data/A.assets", false));
    EXPECT_EQ(Manager().GetPathName(first), "Data/A.assets");
    EXPECT_EQ(Manager().InsertPathNameInternal("unknown", false), -1);
    EXPECT_EQ(Manager().GetStreamCount(), 1u);

    // Run-time objects have no file.
    EXPECT_EQ(Manager().GetPathName(-12), "");
    EXPECT_FALSE(Manager().IsObjectAvailable(-12));
    EXPECT_EQ(Manager().GetPathName(0), "");
}

TEST_F(PersistenceTest, RemoveObjectsFromPathForgetsEveryIDOfThatFile)
{
    const SInt32 a1 = Manager().GetInstanceIDFromPathAndFileID("a", 1);
    const SInt32 a2 = Manager().GetInstanceIDFromPathAndFileID("a", 2);
    const SInt32 b1 = Manager().GetInstanceIDFromPathAndFileID("b", 1);
    // No ID was ever requested for this path, so there is nothing to remove and the result is
    // false.
    EXPECT_FALSE(Manager().RemoveObjectsFromPath("c"));
    // The path is matched without regard to case, so "A" removes both IDs of "a" and leaves those
    // of "b" alone.
    EXPECT_TRUE(Manager().RemoveObjectsFromPath("A"));
    EXPECT_EQ(Manager().GetPathName(a1), "");
    EXPECT_EQ(Manager().GetPathName(a2), "");
    EXPECT_EQ(Manager().GetPathName(b1), "b");
    // Met again, the objects get new IDs.
    EXPECT_GT(Manager().GetInstanceIDFromPathAndFileID("a", 1), b1);
}

TEST_F(PersistenceTest, PathRemapKeepsTheFirstTargetUntilRemoved)
{
    Manager().SetPathRemap("Some/File", "/first");
    // The key already has a target, so this call changes nothing. To replace a target, it must
    // first be removed.
    Manager().SetPathRemap("some/file", "/second");
    EXPECT_EQ(Manager().RemapToAbsolutePath("SOME/FILE"), "/first");
    // An empty target removes the mapping. Lookups then fall back to the plain absolute path, and
    // a new target is accepted again.
    Manager().SetPathRemap("some/FILE", "");
    EXPECT_EQ(Manager().RemapToAbsolutePath("some/file"), PathToAbsolutePath("some/file"));
    Manager().SetPathRemap("some/file", "/second");
    EXPECT_EQ(Manager().RemapToAbsolutePath("Some/File"), "/second");
    EXPECT_EQ(Manager().RemapToAbsolutePath("/abs/other"), "/abs/other");
}

TEST_F(PersistenceTest, TheBuiltinResourcesFileKeepsItsOptionsWhenRemapped)
{
    const std::string onDisk = Path("builtin");
    auto* asset = Make<PersistTestAsset>(kBuiltinResourcesPathName, 1);
    const SInt32 id = asset->GetInstanceID();
    // The first argument is the name the file goes by and the last is where the bytes land, so the
    // asset keeps its built-in identity while the data sits in the temporary folder.
    ASSERT_TRUE(Manager().WriteFile(kBuiltinResourcesPathName, {asset}, onDisk));
    UnloadObject(asset);
    Manager().SetPathRemap("Library/Quelt Default Resources", onDisk);

    Object* loaded = Ref<Object>(id);
    ASSERT_NE(loaded, nullptr);
    // All hide flags are set on loading because of the path name the object was requested under,
    // although the bytes come from the remapped file.
    EXPECT_EQ(loaded->GetHideFlags(), Object::kAllHideFlags);

    // The same bytes under an ordinary name load without hide flags.
    const std::string plain = Path("plain.assets");
    // Only the name differs from the load above, so a difference in hide flags can come from
    // nothing but the name. Local ID 1 matches the object that was written.
    Manager().SetPathRemap(plain, onDisk);
    Object* other = Ref<Object>(Manager().GetInstanceIDFromPathAndFileID(plain, 1));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetHideFlags(), 0);
}

TEST_F(PersistenceTest, UnloadNonDirtyStreamsClosesDiskFilesAndKeepsDownloadedOnes)
{
    std::vector<std::string> paths;
    for (const char* name : {"one.assets", "two.assets", "three.assets"})
    {
        paths.push_back(Path(name));
        WriteAndUnload(paths.back(), {Make<PersistTestAsset>(paths.back(), 1)});
        // Asking for the serialized file opens its stream, so three disk streams are loaded when
        // the unused ones are closed later.
        ASSERT_NE(Manager().GetSerializedFileInternal(paths.back()), nullptr);
    }
    // A downloaded stream held in memory blocks.
    const std::string downloaded = "downloaded.assets";
    auto* asset = Make<PersistTestAsset>(downloaded, 1);
    asset->m_Number = 42;
    const SInt32 downloadedID = asset->GetInstanceID();
    std::vector<UInt8> bytes;
    ASSERT_TRUE(Manager().WriteFileToMemory(downloaded, {asset}, bytes));
    UnloadObject(asset);
    const size_t blockSize = 102400;
    // The division rounds up so that a partly filled last block is counted: 102401 bytes need two
    // blocks. Every block is allocated at full size.
    std::vector<std::vector<UInt8>> blockStorage((bytes.size() + blockSize - 1) / blockSize,
                                                 std::vector<UInt8>(blockSize));
    std::vector<UInt8*> blocks;
    for (size_t i = 0; i < blockStorage.size(); ++i)
    {
        // The last block takes just the remainder. For 150000 bytes the copies are 102400 and then
        // 47600.
        const size_t count = std::min(blockSize, bytes.size() - i * blockSize);
        std::memcpy(blockStorage[i].data(), bytes.data() + i * blockSize, count);
        blocks.push_back(blockStorage[i].data());
    }
    ASSERT_TRUE(
        Manager().LoadMemoryBlockStream(downloaded, blocks.data(), 0, static_cast<int>(bytes.size())));
    EXPECT_TRUE(Manager().HasMemoryOrCachedSerializedFile(downloaded));

    ScopedConsoleCapture console;
    Manager().UnloadNonDirtyStreams();
    // Four streams are loaded and none is dirty. The three on disk are closed and the one held in
    // memory stays, hence 3 unloaded and 1 left.
    EXPECT_NE(
        console.Text().find("Unloading 3 Unused Serialized files (Serialized files now loaded: 1 / Dirty "
                            "serialized files: 0)"),
        std::string::npos)
        << console.Text();
    Manager().Lock();
    for (const std::string& path : paths)
        EXPECT_FALSE(Manager().IsStreamLoaded(path));
    EXPECT_TRUE(Manager().IsStreamLoaded(downloaded));
    Manager().Unlock();

    // The asset was written to memory alone and then unloaded, so the value 42 can only have come
    // from the memory blocks.
    PersistTestAsset* fromMemory = Ref<PersistTestAsset>(downloadedID);
    ASSERT_NE(fromMemory, nullptr);
    EXPECT_EQ(fromMemory->m_Number, 42);
    // Unlike the sweep over unused streams, an explicit unload also drops a stream held in memory.
    Manager().UnloadStream(downloaded);
    EXPECT_FALSE(Manager().HasMemoryOrCachedSerializedFile(downloaded));
}

TEST_F(PersistenceTest, LoadCachedFileReadsUnderItsPathName)
{
    const std::string cacheFile = Path("cache.bin");
    const std::string name = "cached.assets";
    auto* asset = Make<PersistTestAsset>(name, 2);
    asset->m_Number = 9;
    const SInt32 id = asset->GetInstanceID();
    ASSERT_TRUE(Manager().WriteFile(name, {asset}, cacheFile));
    UnloadObject(asset);

    // A missing cache file is refused, and the failed attempt leaves the name free, so the next
    // load under it succeeds.
    EXPECT_FALSE(Manager().LoadCachedFile(name, Path("absent.bin")));
    ASSERT_TRUE(Manager().LoadCachedFile(name, cacheFile));
    EXPECT_TRUE(Manager().HasMemoryOrCachedSerializedFile(name));
    {
        // The inner scope limits the capture to the repeated load, which still returns true and
        // logs its message exactly once.
        ScopedLogCapture log;
        EXPECT_TRUE(Manager().LoadCachedFile(name, cacheFile));
        EXPECT_EQ(log.Count("Tryng to load a stream which is already loaded."), 1);
    }
    PersistTestAsset* loaded = Ref<PersistTestAsset>(id);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_Number, 9);
}

TEST_F(PersistenceTest, MakeObjectUnpersistentForgetsTheFileIdentity)
{
    const std::string path = Path("u.assets");
    auto* kept = Make<PersistTestAsset>(path, 1);
    auto* destroyed = Make<PersistTestAsset>(path, 2);
    const SInt32 keptID = kept->GetInstanceID();
    const SInt32 destroyedID = destroyed->GetInstanceID();
    WriteAndUnload(path, {kept, destroyed});

    // A live object whose persistent bit is clear: nothing changes.
    PersistTestAsset* live = Ref<PersistTestAsset>(keptID);
    ASSERT_NE(live, nullptr);
    live->SetIsPersistent(false);
    Manager().MakeObjectUnpersistent(keptID, kDestroyFromFile);
    EXPECT_EQ(Manager().GetPathName(keptID), path);
    live->SetIsPersistent(true);
    // With the persistent bit set, the call forgets the ID and clears the bit on the live object.
    // This mode leaves the file alone, so local ID 1 is still available in it.
    Manager().MakeObjectUnpersistent(keptID, kDontDestroyFromFile);
    EXPECT_EQ(Manager().GetPathName(keptID), "");
    EXPECT_FALSE(live->IsPersistent());
    Manager().Lock();
    EXPECT_TRUE(Manager().GetSerializedFileInternal(path)->IsAvailable(1));
    Manager().Unlock();

    // Mode 1 on an unloaded persistent ID opens the file, marks the object destroyed and forgets the ID.
    Manager().UnloadStream(path);
    Manager().MakeObjectUnpersistent(destroyedID, kDestroyFromFile);
    EXPECT_EQ(Manager().GetPathName(destroyedID), "");
    Manager().Lock();
    SerializedFile* file = Manager().GetSerializedFileInternal(path);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->IsAvailable(2));
    Manager().Unlock();
    // The ID no longer leads to any file, so resolving it gives null instead of loading the
    // object.
    EXPECT_EQ(Load<Object>(destroyedID), nullptr);

    // Destroying a live persistent object goes through the same path.
    const SInt32 reloadedID = Manager().GetInstanceIDFromPathAndFileID(path, 1);
    Object* again = Ref<Object>(reloadedID);
    ASSERT_NE(again, nullptr);
    DestroySingleObject(again);
    EXPECT_EQ(Manager().GetPathName(reloadedID), "");
}

TEST(RemapperTest, ReservedRangesMapLocalIDsInsideTheRangeOnly)
{
    Remapper remapper;
    remapper.RaiseHighestMemoryID(10000);
    // The range starts one step above the highest ID, at 10002, and local ID n maps to 10002 + 2n.
    // Local ID 5 therefore gives 10012, which becomes the new highest ID.
    ASSERT_TRUE(remapper.ReserveRange(3, 5));
    EXPECT_EQ(remapper.GetReservedStart(), 10002);
    EXPECT_EQ(remapper.GetHighestMemoryID(), 10012);

    const struct
    {
        SInt32 local;
        SInt32 expected;
    } cases[] = {
        {3, 10008}, {1, 10004}, {5, 10012}, {0, 0}, {6, 0}, {-1, 0}, {std::numeric_limits<SInt32>::max(), 0}};
    // Local IDs from 1 to 5 are valid; others give 0, the null ID. The largest SInt32 shows that
    // the bounds are checked without the doubling overflowing.
    for (const auto& c : cases)
        EXPECT_EQ(remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(3, c.local)), c.expected)
            << c.local;
    // IDs in the range are computed on request, so none of the lookups above added a stored
    // mapping.
    EXPECT_EQ(remapper.GetMappedCount(), 0u);

    SerializedObjectIdentifier identifier;
    // The way back is the same sum reversed: (10008 - 10002) / 2 = 3.
    ASSERT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(10008, identifier));
    EXPECT_EQ(identifier, SerializedObjectIdentifier(3, 3));
    // Other files are mapped as usual meanwhile.
    EXPECT_EQ(remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(1, 1)), 10014);

    // Clearing drops the range but does not hand its IDs back. Numbering goes on after 10014, so
    // the next new ID is 10016.
    remapper.ClearReservedRange();
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(10008, identifier));
    EXPECT_EQ(remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(4, 1)), 10016);
}

TEST(RemapperTest, ARangeThatWouldOverflowIsRefused)
{
    Remapper remapper;
    remapper.RaiseHighestMemoryID(10000);
    EXPECT_FALSE(remapper.ReserveRange(1, std::numeric_limits<SInt32>::max()));
    // One object too many: the count is 1073736823, and 10002 + 2 * 1073736823 is 2147483648, one
    // above the largest SInt32.
    EXPECT_FALSE(remapper.ReserveRange(1, (std::numeric_limits<SInt32>::max() - 10000) / 2));
    EXPECT_FALSE(remapper.ReserveRange(1, -1));
    // Refused requests must leave no trace: there is no range, and the highest ID has not moved.
    EXPECT_FALSE(remapper.HasReservedRange());
    EXPECT_EQ(remapper.GetHighestMemoryID(), 10000);
    // The largest count that fits is 1073736822, which puts the last ID at 2147483646.
    EXPECT_TRUE(remapper.ReserveRange(1, (std::numeric_limits<SInt32>::max() - 10002) / 2));
    EXPECT_LE(remapper.GetReservedEnd(), std::numeric_limits<SInt32>::max());
}
