/*
 * Exercises the file handle and the path, directory and whole-file helpers on real files in a
 * temporary directory. A handle keeps its position between calls, and a read or write at another
 * position seeks first. Failures show in the return value and, for many calls, in a log line that
 * the tests count. The current directory and the umask belong to the whole process, so the code
 * that changes them puts them back.
 */
#include "Runtime/Utilities/File.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The result of the read is dropped, so a failure shows up as text that doesn't match the expected
// contents.
std::string ReadAll(const std::string& path)
{
    std::string text;
    ReadStringFromFile(&text, path);
    return text;
}

// umask can be read only by setting it, so it is set to 0 and restored at once. No file should be
// created between the two calls.
mode_t CurrentUmask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Sets the process-wide current directory for one test and restores it.
class ScopedCurrentDirectory
{
public:
    // The old directory is saved in the initializer list, before the body changes it.
    explicit ScopedCurrentDirectory(const std::string& path) : m_Previous(File::GetCurrentDirectory())
    {
        File::SetCurrentDirectory(path);
    }
    ~ScopedCurrentDirectory() { File::SetCurrentDirectory(m_Previous); }

private:
    std::string m_Previous;
};

TEST(File, OpenOfAMissingFileLogsUnlessSilent)
{
    TempDirectory dir;
    LogCapture log;
    File file;
    EXPECT_FALSE(file.Open(dir / "missing", File::kReadPermission));
    EXPECT_EQ(log.Count("Failed to open file at path: " + (dir / "missing")), 1);
    EXPECT_FALSE(file.IsOpen());

    EXPECT_FALSE(file.Open(dir / "missing", File::kReadPermission, File::kSilentReturnOnOpenFail));
    // The count is still the one from the first attempt, so the silent open added nothing.
    EXPECT_EQ(log.Size(), 1u);
}

TEST(File, RetriedOpenOfAMissingFileFailsWithOneMessage)
{
    TempDirectory dir;
    LogCapture log;
    File file;
    EXPECT_FALSE(file.Open(dir / "missing", File::kReadPermission, File::kRetryOnOpenFail));
    // One message stands for the whole call, however many attempts were made.
    EXPECT_EQ(log.Count("Failed to open file at path:"), 1);
}

TEST(File, SequentialReadsAdvanceAndAShortReadAtTheEndIsNoError)
{
    TempDirectory dir;
    WriteTestFile(dir / "data", std::string("abcdefghij"));
    File file;
    ASSERT_TRUE(file.Open(dir / "data", File::kReadPermission));
    EXPECT_EQ(file.GetPosition(), 0);

    char buffer[16] = {};
    EXPECT_EQ(file.Read(0, buffer, 4), 4);
    EXPECT_EQ(file.Read(4, buffer + 4, 4), 4);
    EXPECT_EQ(std::string(buffer, 8), "abcdefgh");
    EXPECT_EQ(file.GetPosition(), 8);

    // 16 bytes are asked for and 2 exist. The position moves by what was read, to 10, not by what
    // was asked.
    EXPECT_EQ(file.Read(8, buffer, 16), 2);
    EXPECT_EQ(std::string(buffer, 2), "ij");
    EXPECT_EQ(file.GetPosition(), 10);

    // A read elsewhere seeks.
    EXPECT_EQ(file.Read(3, buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "de");
    EXPECT_EQ(file.GetPosition(), 5);

    // Reopening with the file's own path (which Close empties) opens the same file at position 0.
    ASSERT_TRUE(file.Open(file.GetPath(), File::kReadPermission));
    EXPECT_EQ(file.GetPath(), dir / "data");
    // Starting again at 0 with the right bytes shows that the path survived being emptied while it
    // was also the argument.
    EXPECT_EQ(file.Read(0, buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
}

TEST(File, FailedSeekSetsThePositionToMinusOne)
{
    TempDirectory dir;
    WriteTestFile(dir / "data", std::string("abc"));
    File file;
    ASSERT_TRUE(file.Open(dir / "data", File::kReadPermission));
    char buffer[4];
    // A negative position can't be sought, so nothing is read. The -1 left behind matches no real
    // position, which makes the next read seek again.
    EXPECT_EQ(file.Read(-5, buffer, 2), 0);
    EXPECT_EQ(file.GetPosition(), -1);
    // The next read seeks again and works.
    EXPECT_EQ(file.Read(1, buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "bc");
    // A negative count reads nothing and never reaches fread.
    EXPECT_EQ(file.Read(0, buffer, -1), 0);
}

TEST(File, CallsOnAClosedFileLogAndFail)
{
    LogCapture log;
    File file;
    char buffer[4];
    EXPECT_EQ(file.Read(0, buffer, 4), 0);
    EXPECT_FALSE(file.Write(0, "x", 1));
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_FALSE(file.Lock(File::kExclusiveLock, false));
    // Closing a file that isn't open counts as success.
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(log.Count("Reading failed because the file was not opened"), 1);
    // Both forms of Write log, the one with a position and the one without.
    EXPECT_EQ(log.Count("Writing failed because the file was not opened"), 2);
}

TEST(File, ReadAndWriteMayAlternateOnOneHandle)
{
    TempDirectory dir;
    WriteTestFile(dir / "data", std::string("0123456789"));
    File file;
    ASSERT_TRUE(file.Open(dir / "data", File::kReadWritePermission));
    char buffer[4] = {};
    // Read then write at the position the read ended at, then read on: standard I/O needs a seek at each
    // change of direction even though the position does not change.
    ASSERT_EQ(file.Read(0, buffer, 2), 2);
    EXPECT_TRUE(file.Write(2, "AB", 2));
    ASSERT_EQ(file.Read(4, buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "45");
    // Without a position the write goes on from where the read ended, at 6, and leaves the handle
    // at 8.
    EXPECT_TRUE(file.Write("CD", 2));
    EXPECT_EQ(file.GetPosition(), 8);
    file.Close();
    EXPECT_EQ(ReadAll(dir / "data"), "01AB45CD89");
}

TEST(File, AppendStartsAtTheEndAndCloseForgetsThePath)
{
    TempDirectory dir;
    WriteTestFile(dir / "log", std::string("abc"));
    File file;
    ASSERT_TRUE(file.Open(dir / "log", File::kAppendPermission));
    // The position starts at the existing length, so the first write lands behind the old text.
    EXPECT_EQ(file.GetPosition(), 3);
    EXPECT_EQ(file.GetPath(), dir / "log");
    EXPECT_TRUE(file.Write("de", 2));
    EXPECT_EQ(file.GetPosition(), 5);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(file.GetPath(), "");
    EXPECT_EQ(ReadAll(dir / "log"), "abcde");
}

TEST(File, WriteTruncatesAndRelativePathsUseTheCurrentDirectory)
{
    TempDirectory dir;
    WriteTestFile(dir / "out", std::string("old contents"));
    // Declared after the temporary directory, so the old current directory is restored before the
    // temporary one is destroyed.
    ScopedCurrentDirectory current(dir.Path());
    File file;
    ASSERT_TRUE(file.Open("out", File::kWritePermission));
    EXPECT_TRUE(file.Write(0, "new", 3));
    file.Close();
    // The old text was longer, so leftovers would show behind the new one if opening didn't
    // truncate.
    EXPECT_EQ(ReadAll(dir / "out"), "new");
    EXPECT_EQ(PathToAbsolutePath("a/b"), dir.Path() + "/a/b");
    EXPECT_EQ(PathToAbsolutePath("/abs"), "/abs");
    EXPECT_EQ(GetFileLength("out"), 3);
}

TEST(File, ExclusiveLockIsSeenByOtherHandlesAndByTheInUseCheck)
{
    TempDirectory dir;
    WriteTestFile(dir / "locked", std::string("x"));
    ASSERT_TRUE(CreateDirectory(dir / "sub"));
    WriteTestFile(dir / "sub/inner", std::string("y"));

    File holder;
    ASSERT_TRUE(holder.Open(dir / "locked", File::kReadPermission));
    ASSERT_TRUE(holder.Lock(File::kExclusiveLock, false));

    // The second handle is in the same process and must still be refused. A POSIX record lock
    // belongs to the process and wouldn't conflict here, so the lock has to belong to the open
    // handle.
    File other;
    ASSERT_TRUE(other.Open(dir / "locked", File::kReadPermission));
    EXPECT_FALSE(other.Lock(File::kExclusiveLock, false));
    EXPECT_TRUE(IsFileOrDirectoryInUse(dir / "locked"));
    // A directory counts as in use when a file inside it is locked.
    EXPECT_TRUE(IsFileOrDirectoryInUse(dir.Path()));
    // The lock is on a sibling, and the file in this directory is free.
    EXPECT_FALSE(IsFileOrDirectoryInUse(dir / "sub"));

    EXPECT_TRUE(holder.Lock(File::kUnlock, false));
    EXPECT_TRUE(other.Lock(File::kExclusiveLock, false));
    // Closes without unlocking first; closing alone must release the lock, as the next check
    // shows.
    other.Close();
    EXPECT_FALSE(IsFileOrDirectoryInUse(dir.Path()));
}

TEST(File, InUseCheckDoesNotFollowALinkCycle)
{
    TempDirectory dir;
    ASSERT_TRUE(CreateDirectory(dir / "loop"));
    // The link inside the directory points back to that directory, so a check that followed it
    // would go down loop/again/again without reaching an end.
    ASSERT_EQ(symlink((dir / "loop").c_str(), (dir / "loop/again").c_str()), 0);
    EXPECT_FALSE(IsFileOrDirectoryInUse(dir.Path()));
}

TEST(File, WholeFileHelpers)
{
    TempDirectory dir;
    LogCapture log;
    const std::vector<uint8_t> bytes = PatternBytes(300);
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), 300, dir / "blob"));
    EXPECT_EQ(GetFileLength(dir / "blob"), 300);
    EXPECT_EQ(GetFileLength(dir / "missing"), 0);

    // The old text must be replaced, not added to.
    std::string text = "stale";
    EXPECT_TRUE(ReadStringFromFile(&text, dir / "blob"));
    EXPECT_EQ(std::vector<uint8_t>(text.begin(), text.end()), bytes);
    EXPECT_FALSE(ReadStringFromFile(&text, dir / "missing"));

    std::vector<uint8_t> prefix(300);
    EXPECT_TRUE(ReadFromFile(dir / "blob", prefix.data(), 300));
    EXPECT_EQ(prefix, bytes);
    // The file has 300 bytes, so a request for 301 fails as a whole. File::Read would return the
    // shorter count instead.
    EXPECT_FALSE(ReadFromFile(dir / "blob", prefix.data(), 301));
    EXPECT_FALSE(ReadFromFile(dir / "missing", prefix.data(), 1));
    // The reading helpers report a missing or short file through their result alone. The writing
    // helper below does log.
    EXPECT_EQ(log.Size(), 0u);

    EXPECT_FALSE(WriteBytesToFile(bytes.data(), 3, dir / "no/such/dir/file"));
    EXPECT_EQ(log.Count("Failed to open file at path:"), 1);

    // A directory opens for reading but is no file: no length, no contents, no 2 GB string.
    EXPECT_EQ(GetFileLength(dir.Path()), 0);
    EXPECT_FALSE(ReadStringFromFile(&text, dir.Path()));
    EXPECT_FALSE(ReadFromFile(dir.Path(), prefix.data(), 1));

    // An empty file reads as an empty string.
    WriteTestFile(dir / "empty", std::string());
    EXPECT_TRUE(ReadStringFromFile(&text, dir / "empty"));
    EXPECT_EQ(text, "");
}

TEST(File, ExistenceTestsAndDirectoryCreation)
{
    TempDirectory dir;
    WriteTestFile(dir / "file", std::string("x"));
    EXPECT_TRUE(IsFileCreated(dir / "file"));
    EXPECT_FALSE(IsDirectoryCreated(dir / "file"));
    EXPECT_TRUE(IsDirectoryCreated(dir.Path()));
    EXPECT_FALSE(IsFileCreated(dir.Path()));
    EXPECT_FALSE(IsFileCreated(dir / "missing"));

    EXPECT_FALSE(CreateDirectory(dir / "file"));         // a regular file is in the way
    EXPECT_TRUE(CreateDirectory(dir.Path()));            // already there
    EXPECT_FALSE(CreateDirectory(dir / "parent/child")); // parents are not created
    EXPECT_TRUE(CreateDirectory(dir / "new"));
    struct stat status;
    ASSERT_EQ(stat((dir / "new").c_str(), &status), 0);
    // The mode asked for is 0755 and the umask takes bits away: 0022 leaves 0755, 0077 leaves
    // 0700.
    EXPECT_EQ(status.st_mode & 0777, 0755u & ~CurrentUmask());

    const struct
    {
        const char* path;
        bool absolute;
    } cases[] = {{"/a", true}, {"a", false}, {"", false}, {"./a", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsAbsoluteFilePath(c.path), c.absolute) << c.path;
}

TEST(File, RecursiveDeletionRemovesTheTreeButNotWhatLinksPointTo)
{
    TempDirectory dir;
    ASSERT_TRUE(CreateDirectory(dir / "outside"));
    WriteTestFile(dir / "outside/keep", std::string("k"));
    ASSERT_TRUE(CreateDirectory(dir / "tree"));
    ASSERT_TRUE(CreateDirectory(dir / "tree/a"));
    WriteTestFile(dir / "tree/a/f1", std::string("1"));
    WriteTestFile(dir / "tree/f2", std::string("2"));
    // The link sits inside the tree but leads out of it, so following it would delete the file
    // that has to survive.
    ASSERT_EQ(symlink((dir / "outside").c_str(), (dir / "tree/link").c_str()), 0);

    EXPECT_EQ(DeleteFilesAndDirsRecursive(dir / "tree"), 0);
    EXPECT_FALSE(IsDirectoryCreated(dir / "tree"));
    EXPECT_TRUE(IsFileCreated(dir / "outside/keep"));

    // Success is 0 here, and a tree that no longer exists is an error.
    EXPECT_NE(DeleteFilesAndDirsRecursive(dir / "tree"), 0);
    EXPECT_FALSE(DeleteFileOrDirectory(dir / "tree"));
    // This directory still holds a file, so the call has to remove contents as well.
    EXPECT_TRUE(DeleteFileOrDirectory(dir / "outside"));
    EXPECT_FALSE(IsDirectoryCreated(dir / "outside"));
}

TEST(File, FolderContentsSkipIgnoredNames)
{
    TempDirectory dir;
    for (const char* name : {"a.txt", ".hidden", "CVS", "backup~", "x.TMP", "tmp", "sub"})
        WriteTestFile(dir / name, std::string("x"));
    // The set already has an entry, which shows that results are added and the set isn't cleared.
    std::set<std::string> contents = {"already"};
    EXPECT_TRUE(GetFolderContentsAtPath(dir.Path(), contents));
    // Entries are full paths. "tmp" stays because only the ending after a dot marks a temporary
    // file.
    EXPECT_EQ(contents, (std::set<std::string>{"already", dir / "a.txt", dir / "sub", dir / "tmp"}));
    EXPECT_FALSE(GetFolderContentsAtPath(dir / "missing", contents));
}

TEST(File, ShouldIgnoreFileRejectsHiddenBackupAndTemporaryNames)
{
    // CVS matches in either case but only as the whole name, and likewise .tmp must end the name,
    // so "cvsx" and "a.tmpx" are kept. An empty name is ignored.
    const struct
    {
        const char* name;
        bool ignored;
    } cases[] = {{".DS", true},   {"CVS", true},     {"cvs", true},  {"backup~", true},
                 {"x.TMP", true}, {".tmp", true},    {"", true},     {"tmp", false},
                 {"cvsx", false}, {"a.tmpx", false}, {"file", false}};
    for (const auto& c : cases)
        EXPECT_EQ(ShouldIgnoreFile(c.name, strlen(c.name)), c.ignored) << c.name;
}
} // namespace
