/*
 * Implements positioned reads and writes on a standard I/O handle, plus whole-file and directory
 * helpers over POSIX calls. A File caches the offset and direction of its last transfer, and
 * positioned calls go through SeekIfNeeded, which skips the seek when both still match. An offset
 * of -1 means the handle's place is unknown and makes the next call with a valid position seek.
 * Relative paths are resolved against one mutex-guarded string, except in
 * DeleteFilesAndDirsRecursive, which uses its path as given. The helpers that read or measure a
 * file use a bare FILE* and must close it on each way out.
 */
#include "Runtime/Utilities/File.h"

#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Counts the first try too: a retrying open pauses before tries two to five, so a lasting failure
// holds the calling thread for about 4 * 0.2 = 0.8 seconds.
const int kOpenAttempts = 5;
const double kOpenRetryPause = 0.2;

// Set once at start-up, but guarded so that tests and tools may change it while other threads read.
std::mutex s_CurrentDirectoryMutex;
std::string s_CurrentDirectory;

const char* ModeForPermission(File::Permission permission)
{
    switch (permission)
    {
    case File::kReadPermission:
        return "rb";
    case File::kWritePermission:
        return "wb";
    case File::kReadWritePermission:
        return "r+b";
    case File::kAppendPermission:
        return "ab";
    }
    // Reached only by a value outside the enum; callers test for null because fopen needs a valid
    // mode string.
    return nullptr;
}

// Offsets beyond what a signed 32-bit position holds are reported as unknown (-1).
int ClampPosition(long long offset)
{
    // For example, 20 bytes transferred at 2147483640 end at 2147483660, which is above INT_MAX
    // and gives -1 instead of a wrapped number.
    if (offset < 0 || offset > INT_MAX)
        return -1;
    return static_cast<int>(offset);
}

// The length of an open handle, clamped to the signed 32-bit range; -1 when it cannot be found or the
// handle is no regular file (a directory opens for reading and reports an end near 2^63).
long long HandleLength(FILE* file)
{
    struct stat status;
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    // The handle is left at the end of the file, so a caller that goes on to read must seek back
    // to the start first.
    if (fseeko(file, 0, SEEK_END) != 0)
        return -1;
    const off_t length = ftello(file);
    if (length < 0)
        return -1;
    return length > INT_MAX ? INT_MAX : static_cast<long long>(length);
}
} // namespace

File::~File()
{
    if (m_File != nullptr)
        Close();
}

bool File::Open(const std::string& requestedPath, Permission permission, AutoBehavior behavior)
{
    // A copy: the caller may pass this file's own path, which Close empties.
    const std::string path = requestedPath;
    // Runs before m_Path is set, because Close empties m_Path. After a failed open the path
    // therefore stays set while the handle is null.
    Close();
    m_Path = path;
    m_LastAccess = Access::kNone;

    const char* mode = ModeForPermission(permission);
    const std::string absolutePath = PathToAbsolutePath(path);
    const int attempts = (behavior & kRetryOnOpenFail) ? kOpenAttempts : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt > 0)
            Thread::Sleep(kOpenRetryPause);
        m_File = mode != nullptr ? fopen(absolutePath.c_str(), mode) : nullptr;
        if (m_File != nullptr)
        {
            m_Position = permission == kAppendPermission ? ClampPosition(ftello(m_File)) : 0;
            return true;
        }
    }

    if (!(behavior & kSilentReturnOnOpenFail))
        ErrorString("Failed to open file at path: " + path);
    return false;
}

bool File::Close()
{
    if (m_File != nullptr)
    {
        // fclose also writes out buffered bytes, so an error from an earlier write may first
        // appear here. The handle is invalid afterwards even on failure, which is why it is
        // cleared either way.
        if (fclose(m_File) != 0)
            ErrorString("Closing file " + m_Path);
        m_File = nullptr;
    }
    m_Path.clear();
    m_LastAccess = Access::kNone;
    return true;
}

bool File::SeekIfNeeded(int position, Access access)
{
    // The offset alone is not enough: after a read that ended at 120, a write at 120 matches
    // m_Position but still needs a seek between the two directions.
    const bool switchesDirection = m_LastAccess != Access::kNone && m_LastAccess != access;
    if (position != m_Position || switchesDirection)
    {
        if (position < 0 || fseeko(m_File, position, SEEK_SET) != 0)
        {
            m_Position = -1;
            return false;
        }
        m_Position = position;
    }
    m_LastAccess = access;
    return true;
}

int File::Read(int position, void* buffer, int count)
{
    if (m_File == nullptr)
    {
        ErrorString("Reading failed because the file was not opened");
        return 0;
    }
    if (!SeekIfNeeded(position, Access::kRead))
        return 0;
    if (count <= 0)
        return 0;

    const size_t read = fread(buffer, 1, static_cast<size_t>(count), m_File);
    // A short count without the error flag is just the end of the file: reading 50 bytes at 100
    // from a 120-byte file returns 20 and moves the position to 120. After a real error the
    // handle's place is undefined, so the position becomes unknown.
    if (read != static_cast<size_t>(count) && ferror(m_File))
    {
        clearerr(m_File);
        m_Position = -1;
        return 0;
    }
    m_Position = ClampPosition(static_cast<long long>(m_Position) + static_cast<long long>(read));
    return static_cast<int>(read);
}

bool File::Write(int position, const void* data, int count)
{
    if (m_File == nullptr)
    {
        ErrorString("Writing failed because the file was not opened");
        return false;
    }
    if (!SeekIfNeeded(position, Access::kWrite))
        return false;
    if (count < 0)
    {
        m_Position = -1;
        return false;
    }

    const size_t written = count > 0 ? fwrite(data, 1, static_cast<size_t>(count), m_File) : 0;
    // Part of the data may have gone out, so the offset can't be computed any more. Success only
    // means that standard I/O accepted the bytes, since they may still sit in its buffer.
    if (written != static_cast<size_t>(count))
    {
        clearerr(m_File);
        m_Position = -1;
        return false;
    }
    m_Position = ClampPosition(static_cast<long long>(m_Position) + count);
    return true;
}

bool File::Write(const void* data, int count)
{
    if (m_File == nullptr)
    {
        ErrorString("Writing failed because the file was not opened");
        return false;
    }
    // Seeking by zero keeps the place but meets the rule that a seek must separate a read from a
    // following write.
    if (m_LastAccess == Access::kRead && fseeko(m_File, 0, SEEK_CUR) != 0)
    {
        m_Position = -1;
        return false;
    }
    m_LastAccess = Access::kWrite;
    if (count < 0)
        return false;

    const size_t written = count > 0 ? fwrite(data, 1, static_cast<size_t>(count), m_File) : 0;
    if (written != static_cast<size_t>(count))
    {
        clearerr(m_File);
        m_Position = -1;
        return false;
    }
    // An unknown position stays unknown, so that the next positioned call seeks.
    if (m_Position >= 0)
        m_Position = ClampPosition(static_cast<long long>(m_Position) + count);
    return true;
}

bool File::Lock(LockMode mode, bool wait)
{
    if (m_File == nullptr)
        return false;
    // The enum values match flock's own, so an exclusive request that must not wait becomes 2 | 4
    // = 6. With that bit set, a lock held elsewhere makes the call fail at once.
    const int operation = static_cast<int>(mode) | (wait ? 0 : static_cast<int>(kNoWaitLockBit));
    return flock(fileno(m_File), operation) == 0;
}

std::string File::GetCurrentDirectory()
{
    // The returned copy is made while the lock is held, so a concurrent SetCurrentDirectory can't
    // change the string halfway through.
    std::lock_guard<std::mutex> lock(s_CurrentDirectoryMutex);
    return s_CurrentDirectory;
}

bool File::IsInCurrentDirectory(const std::string& path)
{
    std::lock_guard<std::mutex> lock(s_CurrentDirectoryMutex);
    // The empty test matters because an empty prefix would match every path.
    return !s_CurrentDirectory.empty() && path.compare(0, s_CurrentDirectory.size(), s_CurrentDirectory) == 0;
}

void File::SetCurrentDirectory(const std::string& path)
{
    std::lock_guard<std::mutex> lock(s_CurrentDirectoryMutex);
    s_CurrentDirectory = path;
}

// ---------------------------------------------------------------------------------------------------
// Whole-file helpers

FILE* OpenFileWithPath(const std::string& path, File::Permission permission)
{
    const char* mode = ModeForPermission(permission);
    if (mode == nullptr)
        return nullptr;
    // The caller owns the returned handle and must fclose it.
    return fopen(PathToAbsolutePath(path).c_str(), mode);
}

int GetFileLength(const std::string& path)
{
    FILE* file = OpenFileWithPath(path, File::kReadPermission);
    if (file == nullptr)
        return 0;
    const long long length = HandleLength(file);
    fclose(file);
    return length < 0 ? 0 : static_cast<int>(length);
}

bool ReadStringFromFile(std::string* out, const std::string& path)
{
    FILE* file = OpenFileWithPath(path, File::kReadPermission);
    if (file == nullptr)
        return false;
    const long long length = HandleLength(file);
    if (length < 0 || fseeko(file, 0, SEEK_SET) != 0)
    {
        fclose(file);
        return false;
    }
    // HandleLength caps the size, so for a larger file this reads the first 2147483647 bytes and
    // still returns true.
    out->resize(static_cast<size_t>(length));
    const size_t read = length > 0 ? fread(out->data(), 1, static_cast<size_t>(length), file) : 0;
    fclose(file);
    if (read != static_cast<size_t>(length))
    {
        out->clear();
        return false;
    }
    return true;
}

bool ReadFromFile(const std::string& path, void* buffer, int count)
{
    if (count < 0)
        return false;
    FILE* file = OpenFileWithPath(path, File::kReadPermission);
    if (file == nullptr)
        return false;
    const long long length = HandleLength(file);
    // An unknown length of -1 fails this test even for a count of 0, so a directory is refused
    // rather than counted as an empty read.
    bool ok = length >= count && fseeko(file, 0, SEEK_SET) == 0;
    if (ok && count > 0)
        ok = fread(buffer, 1, static_cast<size_t>(count), file) == static_cast<size_t>(count);
    fclose(file);
    return ok;
}

bool WriteBytesToFile(const void* data, int count, const std::string& path)
{
    File file;
    if (!file.Open(path, File::kWritePermission, File::kNormalBehavior))
        return false;
    const bool ok = file.Write(data, count);
    file.Close();
    return ok;
}

// ---------------------------------------------------------------------------------------------------
// Directory helpers

bool IsAbsoluteFilePath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

std::string PathToAbsolutePath(const std::string& path)
{
    if (IsAbsoluteFilePath(path))
        return path;
    return AppendPathName(File::GetCurrentDirectory(), path);
}

bool IsDirectoryCreated(const std::string& path)
{
    DIR* directory = opendir(PathToAbsolutePath(path).c_str());
    if (directory == nullptr)
        return false;
    closedir(directory);
    return true;
}

bool IsFileCreated(const std::string& path)
{
    // stat follows symbolic links, so a link to a regular file counts as a file here, unlike the
    // lstat calls used for deletion and the in-use test.
    struct stat status;
    if (stat(PathToAbsolutePath(path).c_str(), &status) != 0)
        return false;
    return S_ISREG(status.st_mode);
}

bool CreateDirectory(const std::string& path)
{
    if (IsFileCreated(path))
        return false;
    // Tested before mkdir, which fails on an existing directory; this way repeated calls succeed.
    if (IsDirectoryCreated(path))
        return true;
    return mkdir(PathToAbsolutePath(path).c_str(), 0755) == 0;
}

// Makes the path absolute once; the recursion below then only appends entry names to it.
bool DeleteFileOrDirectory(const std::string& path)
{
    return DeleteFilesAndDirsRecursive(PathToAbsolutePath(path)) == 0;
}

int DeleteFilesAndDirsRecursive(const std::string& path)
{
    struct stat status;
    // lstat describes a link itself, so a link to a directory reaches unlink and its target is
    // left alone.
    const int statResult = lstat(path.c_str(), &status);
    if (statResult != 0)
        return statResult;
    if (!S_ISDIR(status.st_mode))
        return unlink(path.c_str());

    DIR* directory = opendir(path.c_str());
    if (directory == nullptr)
        return -1;
    while (dirent* entry = readdir(directory))
    {
        // Following these two entries would recurse into the same directory or climb to its
        // parent.
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        const int result = DeleteFilesAndDirsRecursive(AppendPathName(path, entry->d_name));
        // The first failure ends the whole deletion, and entries removed before it stay removed.
        if (result != 0)
        {
            closedir(directory);
            return result;
        }
    }
    closedir(directory);
    // rmdir accepts only an empty directory, so it has to come after the loop.
    return rmdir(path.c_str());
}

bool GetFolderContentsAtPath(const std::string& path, std::set<std::string>& contents)
{
    DIR* directory = opendir(PathToAbsolutePath(path).c_str());
    if (directory == nullptr)
        return false;
    while (dirent* entry = readdir(directory))
    {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        if (ShouldIgnoreFile(entry->d_name, strlen(entry->d_name)))
            continue;
        // Joined to the path as passed in, so a relative argument gives relative entries, which
        // other helpers resolve again. Existing elements of the set are kept.
        contents.insert(AppendPathName(path, entry->d_name));
    }
    closedir(directory);
    return true;
}

bool ShouldIgnoreFile(const char* name, size_t length)
{
    // Must come first: with a length of 0, the name[length - 1] test further down would index
    // outside the name.
    if (length == 0 || name == nullptr)
        return true;
    if (name[0] == '.')
        return true;
    if (length == 3 && StrICmp(std::string(name, length), "cvs") == 0)
        return true;
    if (name[length - 1] == '~')
        return true;
    // The length check keeps the pointer inside the name: for "a.tmp", 5 - 4 = 1 starts the
    // comparison at the dot.
    if (length >= 4 && StrICmp(std::string(name + length - 4, 4), ".tmp") == 0)
        return true;
    return false;
}

bool IsFileOrDirectoryInUse(const std::string& path)
{
    struct stat status;
    if (lstat(PathToAbsolutePath(path).c_str(), &status) != 0)
        return false;

    if (S_ISDIR(status.st_mode))
    {
        std::set<std::string> contents;
        // Entries rejected by ShouldIgnoreFile are not listed, so a locked "x.tmp" does not make
        // its directory count as in use.
        GetFolderContentsAtPath(path, contents);
        for (const std::string& entry : contents)
        {
            if (IsFileOrDirectoryInUse(entry))
                return true;
        }
        return false;
    }

    if (S_ISREG(status.st_mode))
    {
        File file;
        if (!file.Open(path, File::kReadPermission, File::kNormalBehavior))
            return true;
        // Asks without waiting, so a lock held through another open of the file shows up as a
        // failure. The probe's own lock is released straight after.
        const bool locked = file.Lock(File::kExclusiveLock, false);
        file.Lock(File::kUnlock, false);
        file.Close();
        return !locked;
    }
    return false;
}
