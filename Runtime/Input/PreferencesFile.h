// Runtime/Input/PreferencesFile.h
// The player preferences' file: its text format, and how it is read and replaced on disk.
//
// Format (UTF-8 text, one entry a line, every line ending in "\n"):
//
//     QueltPlayerPrefs 2
//     i <key> <int32 decimal>
//     f <key> <float, shortest text that reads back to the same value>
//     s <key> <string>
//     end <the number of entries above, decimal>
//
// Keys and string values are byte strings. In the file '\', the bytes 0x00-0x20 (space and controls)
// and 0x7f become "\xHH" (two lower-case hex digits); every other byte, UTF-8 included, stays as it
// is. So a key or value never holds a separator or a line break. Entries are kept in key order.
// The end line says where the file ends, so a file cut short exactly at a line end is told from a
// whole one. A file of version 1 (the same without the end line, as earlier players wrote it) still
// reads; it is written back as version 2.
// Anything else (another header, an unknown kind, a missing field, a bad escape or number, a repeated
// key, a last line without "\n"; in version 2 a missing end line, an end line whose count differs
// from the entries, or a line after it) makes the whole file corrupt: nothing of it is taken.
//
// Replacing is atomic: the text goes to a new temporary file beside the target (mode 0600, named
// "<file>.tmp." and six letters or digits), is flushed to the disk, then renamed over the target, and
// the folder is flushed too; a failure leaves the previous file as it was. The writer holds the
// temporary file locked (flock) until it is renamed. A process killed between the two steps leaves its
// temporary file behind, unlocked; the store removes such files when it loads.
#pragma once
#include <cstdint>
#include <map>
#include <string>

struct PreferenceValue
{
    enum Kind
    {
        kInt,
        kFloat,
        kString
    };
    Kind kind = kString;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;

    // What the store's text query yields: the string, or the decimal text of the number.
    std::string ToText() const;
};

typedef std::map<std::string, PreferenceValue> PreferenceMap;

// "\xHH" escapes of '\', bytes 0x00-0x20 and 0x7f.
std::string EscapePreferenceText(const std::string& text);
// The inverse; false for a malformed escape or an unescaped byte that must be escaped.
bool UnescapePreferenceText(const std::string& text, std::string& out);

// The whole file's text (version 2).
std::string SerializePreferences(const PreferenceMap& entries);
// Fills `entries` (emptied first) from a file's text; false, with `entries` empty and a reason in
// `error`, when the text is corrupt.
bool ParsePreferences(const std::string& text, PreferenceMap& entries, std::string& error);

enum class PreferencesReadResult
{
    kRead,      // `text` holds the file
    kMissing,   // no file at the path
    kUnreadable // exists but could not be read (`error` says why)
};
PreferencesReadResult ReadPreferencesFile(const std::string& path, std::string& text, std::string& error);

// Creates the folder and its parents (mode 0700) when missing; false with a reason otherwise.
bool CreatePreferencesFolder(const std::string& folder, std::string& error);
// Atomically replaces (or creates) the file at `path` with `text`; false with a reason otherwise.
bool WritePreferencesFileAtomically(const std::string& path, const std::string& text, std::string& error);
// Whether `name` (a bare file name) has the form of a temporary file of the file `fileName`.
bool IsPreferencesTemporaryName(const std::string& fileName, const std::string& name);
// Removes the plain files of that form beside `path` (not links or folders) that no live process holds
// locked; answers how many. A locked one is another process's replacement in progress and stays.
int RemoveStalePreferencesTemporaries(const std::string& path);
// Moves a corrupt file aside to "<path>.corrupt", or "<path>.corrupt.N" for the first N from 1 whose
// name is free, never replacing an existing file. Answers the backup's path, or "" with a reason.
std::string MoveCorruptPreferencesFileAside(const std::string& path, std::string& error);
