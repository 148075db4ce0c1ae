// Runtime/Utilities/File.h
// A thin layer over buffered standard I/O and the POSIX file calls.
//
// - `File`: positioned reads and writes on one open file, with the engine's error messages.
// - Whole-file helpers: length, read all, read a prefix, write all.
// - Directory helpers: absolute paths, existence tests, creation, recursive deletion, listing.
//
// Paths use '/' as separator. A relative path is resolved against one process-wide current directory
// (`File::SetCurrentDirectory`, empty at start). Failures are logged as errors through the logging
// layer and reported by the result (false, 0 or -1); nothing is thrown. Lengths and positions are
// signed 32-bit: files of 2 GB or more are reported with a length clamped to 0x7FFFFFFF, so only
// their first 2 GB are reachable.
#pragma once
#include <cstdio>
#include <set>
#include <string>

class File
{
public:
    enum Permission
    {
        kReadPermission = 0,      // "rb"
        kWritePermission = 1,     // "wb": create or truncate
        kReadWritePermission = 2, // "r+b"
        kAppendPermission = 3     // "ab"
    };

    // Bits.
    enum AutoBehavior
    {
        kNormalBehavior = 0,
        kSilentReturnOnOpenFail = 1, // no message when opening fails
        kRetryOnOpenFail = 2         // up to 5 attempts in all, 0.2 seconds apart
    };

    // POSIX advisory lock operations; the "do not wait" bit is added by `Lock` itself.
    enum LockMode
    {
        kExclusiveLock = 2,
        kNoWaitLockBit = 4,
        kUnlock = 8
    };

    File() = default;
    // Closes the handle if one is still open.
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Closes any open handle, stores `path` and opens its absolute form. On success the position is 0
    // (for append: the end of the file). Logs "Failed to open file at path: <path>" unless silent.
    bool Open(const std::string& path, Permission permission, AutoBehavior behavior = kNormalBehavior);
    // Closes the handle (logging a failing close), clears it and empties the path. Always true.
    bool Close();

    // Reads up to `count` bytes at `position`; returns the number read (short at the end of the file).
    // Seeks only when `position` differs from the current one. A failed seek or read sets the position to
    // -1 and returns 0; a negative count reads nothing.
    int Read(int position, void* buffer, int count);
    // Writes all `count` bytes at `position`; false (and position -1) when not all were written.
    bool Write(int position, const void* data, int count);
    // Writes at the handle's current position.
    bool Write(const void* data, int count);

    // Takes or releases the advisory lock (`kExclusiveLock` or `kUnlock`); `wait` false never blocks.
    // True when the lock call succeeded.
    bool Lock(LockMode mode, bool wait);

    bool IsOpen() const { return m_File != nullptr; }
    // The offset the next read or write happens at; -1 after a failed seek, read or write.
    int GetPosition() const { return m_Position; }
    const std::string& GetPath() const { return m_Path; }

    // The process-wide current directory that relative paths are resolved against.
    static std::string GetCurrentDirectory();
    // Whether `path` starts with the current directory (false while none is set); copies nothing.
    static bool IsInCurrentDirectory(const std::string& path);
    static void SetCurrentDirectory(const std::string& path);

private:
    enum class Access
    {
        kNone,
        kRead,
        kWrite
    };
    // Standard I/O demands a seek between a read and a following write (and back) on one handle.
    bool SeekIfNeeded(int position, Access access);

    int m_Position = 0;
    std::string m_Path;
    FILE* m_File = nullptr;
    Access m_LastAccess = Access::kNone;
};

// Opens the absolute form of `path` with the mode of `permission`; null when that fails. No message.
FILE* OpenFileWithPath(const std::string& path, File::Permission permission);

// The file's length in bytes; 0 when it cannot be opened or is no regular file.
int GetFileLength(const std::string& path);
// The whole file into `out`. False when it cannot be opened or is no regular file; false with `out`
// emptied when it was not read fully.
bool ReadStringFromFile(std::string* out, const std::string& path);
// Exactly `count` bytes from the file's start; false when the file cannot be opened or is shorter.
bool ReadFromFile(const std::string& path, void* buffer, int count);
// Creates or truncates the file and writes the bytes; the result of the write.
bool WriteBytesToFile(const void* data, int count, const std::string& path);

// Not empty and starting with '/'.
bool IsAbsoluteFilePath(const std::string& path);
// An absolute path unchanged; otherwise joined to the current directory.
std::string PathToAbsolutePath(const std::string& path);
// The absolute path opens as a directory.
bool IsDirectoryCreated(const std::string& path);
// The absolute path exists and is a regular file.
bool IsFileCreated(const std::string& path);
// False when a regular file is in the way, true when the directory exists already; otherwise creates it
// with permissions 0755 (parents are not created) and returns whether that worked.
bool CreateDirectory(const std::string& path);
// Deletes the absolute path, recursively for a directory; true on success.
bool DeleteFileOrDirectory(const std::string& path);
// Deletes `path` and, for a directory, everything below it. Symbolic links are deleted, never followed.
// Returns 0, or the first failing call's result (-1 for a directory that cannot be opened).
int DeleteFilesAndDirsRecursive(const std::string& path);
// Adds `path` joined with each entry of the directory that `ShouldIgnoreFile` accepts; false when the
// directory cannot be opened.
bool GetFolderContentsAtPath(const std::string& path, std::set<std::string>& contents);
// True for names the engine never treats as content: empty, hidden ('.'), "cvs", "~" backups, ".tmp".
bool ShouldIgnoreFile(const char* name, size_t length);
// A regular file is in use when it cannot be opened or its exclusive lock cannot be taken; a directory
// when anything in it is in use. Symbolic links and other kinds are never in use (links are not
// followed, so a link cycle cannot recurse forever).
bool IsFileOrDirectoryInUse(const std::string& path);
