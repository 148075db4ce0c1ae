/*
 * Turns a preference map into a line-based text and back, and moves that text to and from disk.
 * Serializing escapes keys and strings so that spaces and line ends can only be separators;
 * parsing is strict and accepts a file whole or not at all. Writing goes through a locked
 * temporary file beside the target, which is flushed and then renamed over it, and the clean-up of
 * leftovers uses the same lock to tell a dead run's file from one in use. Failures come back as a
 * result plus an error text; nothing is logged here.
 */
#include "Runtime/Input/PreferencesFile.h"
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Version 2 ends with the end line; version 1, without it, is still read.
const char kHeader[] = "QueltPlayerPrefs 2";
const char kHeaderWithoutEnd[] = "QueltPlayerPrefs 1";
const char kEndKeyword[] = "end";
// A replacement's temporary file: "<file>.tmp." and the six characters mkstemp puts for "XXXXXX".
const char kTemporaryInfix[] = ".tmp.";
constexpr size_t kTemporarySuffixLength = 6;
// A writer that finds its new temporary file taken away (by a cleaner that locked it first) makes another.
constexpr int kTemporaryAttempts = 8;

// Covers the space and the newline, which separate fields and lines, and the backslash, which
// starts an escape. Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable in the file.
bool MustEscape(unsigned char byte)
{
    return byte <= 0x20 || byte == 0x7f || byte == '\\';
}

// Lower case only, as EscapePreferenceText writes it; an upper-case digit makes the text
// malformed.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads errno, so call it straight after the failing call, before a close or unlink can overwrite
// the value.
std::string ErrnoText(const char* what, const std::string& path)
{
    return std::string(what) + " '" + path + "': " + std::strerror(errno);
}

// The whole text must be the number: "12abc", "+5", " 5" and the out-of-range "2147483648" all
// fail. PlayerPrefs::TextToInt is the lenient counterpart for script reads.
bool ParseInt32(const std::string& text, int32_t& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

bool ParseFloat(const std::string& text, float& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

// Without a format or precision, to_chars gives the shortest text that reads back as the same
// float, whatever the locale: 0.1f becomes "0.1", not "0.10000000149".
std::string FloatToText(float value)
{
    char buffer[64];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return ec == std::errc() ? std::string(buffer, ptr) : std::string("0");
}

// Writes all bytes, retrying short writes and interruptions.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A short write moves on by what was taken: 100 bytes with 60 written leaves 40 for the
        // next round.
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// "/a/b" gives "/a", "/b" gives "/" and a bare "b" gives ".", so the result can always be opened
// as a folder.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Flushes the folder's entries, so a rename survives a crash. Best effort.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool PathExists(const std::string& path)
{
    // lstat does not follow links, so a dangling link counts as existing too; a rename onto its
    // name would replace it.
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}
} // namespace

// A string comes back raw, not escaped, because the PlayerPrefs queries hand this text to callers.
// SerializePreferences therefore escapes strings itself.
std::string PreferenceValue::ToText() const
{
    switch (kind)
    {
    case kInt:
        return std::to_string(intValue);
    case kFloat:
        return FloatToText(floatValue);
    default:
        return stringValue;
    }
}

std::string EscapePreferenceText(const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        // Through unsigned char, because a plain char may be signed and bytes from 0x80 up would
        // then compare as negative. A space (0x20) comes out as the four characters \x20.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (MustEscape(byte))
        {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        }
        else
            out += c;
    }
    return out;
}

// Inverse of EscapePreferenceText. On false, `out` may hold the part decoded so far, so callers
// must drop it.
bool UnescapePreferenceText(const std::string& text, std::string& out)
{
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte != '\\')
        {
            // A raw byte that the writer would have escaped shows that the text did not come from
            // it.
            if (MustEscape(byte))
                return false;
            out += text[i];
            continue;
        }
        // An escape takes four characters, so index i + 3 must exist; the loop's own increment
        // steps over the fourth.
        if (i + 3 >= text.size() || text[i + 1] != 'x')
            return false;
        const int high = HexDigit(text[i + 2]);
        const int low = HexDigit(text[i + 3]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
        i += 3;
    }
    return true;
}

// A map holding only the integer score = 12 becomes three lines: the header, "i score 12" and "end
// 1". The count in the last line lets ParsePreferences notice missing entries.
std::string SerializePreferences(const PreferenceMap& entries)
{
    std::string text = kHeader;
    text += '\n';
    for (const auto& [key, value] : entries)
    {
        switch (value.kind)
        {
        case PreferenceValue::kInt:
            text += "i ";
            break;
        case PreferenceValue::kFloat:
            text += "f ";
            break;
        default:
            text += "s ";
            break;
        }
        text += EscapePreferenceText(key);
        text += ' ';
        // Number texts hold no byte that needs escaping, so only strings take that path.
        text +=
            value.kind == PreferenceValue::kString ? EscapePreferenceText(value.stringValue) : value.ToText();
        text += '\n';
    }
    text += kEndKeyword;
    text += ' ';
    text += std::to_string(entries.size());
    text += '\n';
    return text;
}

bool ParsePreferences(const std::string& text, PreferenceMap& entries, std::string& error)
{
    entries.clear();
    size_t position = 0;
    int lineNumber = 0;
    bool endExpected = false;
    bool ended = false;
    // Each failure goes through here, so a rejected file leaves no partial entries behind for the
    // caller to use.
    auto fail = [&](const std::string& reason)
    {
        entries.clear();
        error = "line " + std::to_string(lineNumber) + ": " + reason;
        return false;
    };

    while (position < text.size())
    {
        ++lineNumber;
        const size_t newline = text.find('\n', position);
        // A last line without its newline is rejected even if it looks valid: "i score 12" may be
        // what is left of "i score 123".
        if (newline == std::string::npos)
            return fail("the line does not end");
        const std::string line = text.substr(position, newline - position);
        position = newline + 1;

        if (lineNumber == 1)
        {
            if (line == kHeader)
                endExpected = true;
            else if (line != kHeaderWithoutEnd)
                return fail("not a preferences file");
            continue;
        }
        if (ended)
            return fail("a line after the end line");

        const size_t first = line.find(' ');
        // Only version 2 has an end line. No entry can be mistaken for it, since the kinds are
        // single letters.
        if (endExpected && line.compare(0, first, kEndKeyword) == 0)
        {
            // "end N": one field after the keyword, N the number of entries above.
            int32_t count = -1;
            if (first == std::string::npos || line.find(' ', first + 1) != std::string::npos ||
                !ParseInt32(line.substr(first + 1), count) || count < 0)
                return fail("malformed end line");
            if (static_cast<size_t>(count) != entries.size())
                return fail("the end line counts " + std::to_string(count) + " entries, the file holds " +
                            std::to_string(entries.size()));
            ended = true;
            continue;
        }
        // Exactly two spaces per entry. In "i score 12" they are at 1 and 7, so the key is the 5
        // characters from 2 and the value starts at 8. An empty key or string still parses, as an
        // empty field.
        const size_t second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
        if (second == std::string::npos || line.find(' ', second + 1) != std::string::npos)
            return fail("an entry needs a kind, a key and a value");
        const std::string kind = line.substr(0, first);
        std::string key;
        if (!UnescapePreferenceText(line.substr(first + 1, second - first - 1), key))
            return fail("malformed key");
        const std::string valueText = line.substr(second + 1);

        PreferenceValue value;
        if (kind == "i")
        {
            value.kind = PreferenceValue::kInt;
            if (!ParseInt32(valueText, value.intValue))
                return fail("malformed integer");
        }
        else if (kind == "f")
        {
            value.kind = PreferenceValue::kFloat;
            if (!ParseFloat(valueText, value.floatValue))
                return fail("malformed float");
        }
        else if (kind == "s")
        {
            value.kind = PreferenceValue::kString;
            if (!UnescapePreferenceText(valueText, value.stringValue))
                return fail("malformed string");
        }
        else
            return fail("unknown kind '" + EscapePreferenceText(kind) + "'");

        // emplace does not replace an existing key, so a duplicate shows up as false here instead
        // of one value silently winning.
        if (!entries.emplace(std::move(key), std::move(value)).second)
            return fail("repeated key");
    }
    if (lineNumber == 0)
        return fail("empty file");
    if (endExpected && !ended)
        return fail("the file is cut short: it ends after " + std::to_string(entries.size()) +
                    " entries without its end line");
    return true;
}

// kMissing is kept apart from kUnreadable because the store may create a missing file but must not
// write over one it could not read.
PreferencesReadResult ReadPreferencesFile(const std::string& path, std::string& text, std::string& error)
{
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        if (errno == ENOENT)
            return PreferencesReadResult::kMissing;
        error = ErrnoText("cannot open", path);
        return PreferencesReadResult::kUnreadable;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        error = "'" + path + "' is not a regular file";
        ::close(fd);
        return PreferencesReadResult::kUnreadable;
    }
    char buffer[16384];
    for (;;)
    {
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            error = ErrnoText("cannot read", path);
            ::close(fd);
            // Drops what was read before the error, so a partial text cannot be parsed as if it
            // were the file.
            text.clear();
            return PreferencesReadResult::kUnreadable;
        }
        if (got == 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return PreferencesReadResult::kRead;
}

bool CreatePreferencesFolder(const std::string& folder, std::string& error)
{
    if (folder.empty())
    {
        error = "no folder";
        return false;
    }
    // Each prefix in turn, so missing parents are created too.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1))
    {
        const std::string prefix = slash == std::string::npos ? folder : folder.substr(0, slash);
        // For "/a/b" this makes "/a", then "/a/b". EEXIST is the normal case for parents, but a
        // plain file of that name reports it too, hence the folder check after the loop.
        if (!prefix.empty() && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
        {
            error = ErrnoText("cannot create the folder", prefix);
            return false;
        }
        if (slash == std::string::npos)
            break;
    }
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    {
        error = "'" + folder + "' is not a folder";
        return false;
    }
    return true;
}

// Matches the names that WritePreferencesFileAtomically creates, and must change with its pattern.
// For "playerprefs.txt", "playerprefs.txt.tmp.aB3xY9" matches, while "playerprefs.txt.tmp.old" is
// too short.
bool IsPreferencesTemporaryName(const std::string& fileName, const std::string& name)
{
    const std::string prefix = fileName + kTemporaryInfix;
    if (name.size() != prefix.size() + kTemporarySuffixLength || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = prefix.size(); i < name.size(); ++i)
    {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Returns how many files were removed. A folder that cannot be opened, such as one not created
// yet, counts as 0 and is no error.
int RemoveStalePreferencesTemporaries(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const size_t slash = path.find_last_of('/');
    const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(directory))
    {
        const std::string name = entry->d_name;
        if (!IsPreferencesTemporaryName(fileName, name))
            continue;
        // Only plain files: a folder or link of that name was not left by a replacement. A writer holds
        // its temporary file locked until it is renamed: one that can be locked belongs to no live
        // process. It is removed only while it is still the file that was locked.
        struct stat info;
        if (::fstatat(::dirfd(directory), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        // The name may have changed hands since the check above: O_NOFOLLOW refuses a link, and
        // O_NONBLOCK keeps the open from waiting on a pipe.
        const int fd =
            ::openat(::dirfd(directory), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat locked;
        // The order matters: lock without waiting, then compare device and inode of the locked
        // file with what the name refers to now, and only then unlink. A busy lock means a live
        // writer, and the file is skipped.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &locked) == 0 &&
            ::fstatat(::dirfd(directory), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            info.st_dev == locked.st_dev && info.st_ino == locked.st_ino &&
            ::unlinkat(::dirfd(directory), name.c_str(), 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(directory);
    return removed;
}

bool WritePreferencesFileAtomically(const std::string& path, const std::string& text, std::string& error)
{
    // The temporary file is locked from its creation to its rename, so that a player starting meanwhile
    // (RemoveStalePreferencesTemporaries) leaves it alone. A cleaner may lock it in the moment between
    // the two: then it is gone (no link left) and a new one is made.
    int fd = -1;
    std::string temporary;
    for (int attempt = 0; attempt < kTemporaryAttempts && fd < 0; ++attempt)
    {
        // Built anew on each attempt, because mkstemp overwrites the X characters in place; that
        // is also why it gets a writable, zero-terminated copy.
        std::string pattern = path + kTemporaryInfix + "XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        fd = ::mkstemp(name.data());
        if (fd < 0)
        {
            error = ErrnoText("cannot create a temporary file beside", path);
            return false;
        }
        temporary = name.data();
        struct stat info;
        // The lock may have been granted only after a cleaner unlinked the file. A link count of 0
        // shows that, and writing on would leave nothing to rename.
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &info) != 0 || info.st_nlink == 0)
        {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
    {
        error = "cannot keep a temporary file beside '" + path + "'";
        return false;
    }
    bool ok = WriteAll(fd, text.data(), text.size());
    if (!ok)
        error = ErrnoText("cannot write", temporary);
    // Flushed before the rename; otherwise a crash could leave the final name on a file whose
    // contents never reached the disk.
    if (ok && ::fsync(fd) != 0)
    {
        error = ErrnoText("cannot flush", temporary);
        ok = false;
    }
    // Both names are in one folder, so the rename replaces the old file in a single step and a
    // reader sees either the old text or the new one.
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0)
    {
        error = ErrnoText("cannot replace", path);
        ok = false;
    }
    if (!ok)
        ::unlink(temporary.c_str());
    // Closing releases the lock, once the temporary name is gone.
    if (::close(fd) != 0 && ok)
    {
        error = ErrnoText("cannot close", path);
        ok = false;
    }
    if (!ok)
        return false;
    SyncFolder(FolderOf(path));
    return true;
}

std::string MoveCorruptPreferencesFileAside(const std::string& path, std::string& error)
{
    // Tries "<path>.corrupt", then ".corrupt.1" up to ".corrupt.999". Names already taken are
    // passed over, so earlier backups are kept.
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        const std::string backup =
            path + ".corrupt" + (attempt == 0 ? std::string() : "." + std::to_string(attempt));
        // RENAME_NOREPLACE makes the check and the move one step, so a backup that appears in
        // between is not overwritten.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, backup.c_str(), RENAME_NOREPLACE) == 0)
            return backup;
        if (errno == EEXIST)
            continue;
        if (errno == EINVAL || errno == ENOSYS)
        {
            // The file system cannot refuse to replace: check first instead.
            if (PathExists(backup))
                continue;
            if (::rename(path.c_str(), backup.c_str()) == 0)
                return backup;
        }
        // Reached on any error other than a taken name, including a failed plain rename; another
        // name would not help, so the search ends.
        error = ErrnoText("cannot move aside", path);
        return std::string();
    }
    error = "no free backup name for '" + path + "'";
    return std::string();
}
