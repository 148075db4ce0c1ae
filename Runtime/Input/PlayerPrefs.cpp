#include "Runtime/Input/PlayerPrefs.h"
#include "Runtime/Input/PreferencesFile.h"
#include "Runtime/Utilities/LogAssert.h"
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace
{
const char kFolderName[] = "quelt";
const char kFileName[] = "playerprefs.txt";

struct Store
{
    std::recursive_mutex mutex;
    bool loaded = false;
    // Set when a file exists that must not be replaced (unreadable, or corrupt and not moved aside).
    bool writeBlocked = false;
    // Set while `entries` holds changes that the last write could not put on disk; the failure has
    // been logged once, and every later change or Sync writes them again.
    bool unsaved = false;
    std::string folderOverride;
    std::string folder; // resolved at load; "" when memory only
    PreferenceMap entries;
};

Store& GetStore()
{
    static Store s_Store;
    return s_Store;
}

std::string UserDataFolder()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/')
        return dataHome;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/')
    {
        struct passwd entry;
        struct passwd* result = nullptr;
        char buffer[4096];
        if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &result) != 0 || result == nullptr ||
            result->pw_dir == nullptr || result->pw_dir[0] != '/')
            return std::string();
        home = result->pw_dir;
    }
    return std::string(home) + "/.local/share";
}

std::string ResolveFolder(const Store& store)
{
    if (!store.folderOverride.empty())
        return store.folderOverride;
    const std::string data = UserDataFolder();
    return data.empty() ? std::string() : data + "/" + kFolderName;
}

std::string FilePath(const Store& store)
{
    return store.folder.empty() ? std::string() : store.folder + "/" + kFileName;
}

// Reads the file on first use. The caller holds the lock.
void EnsureLoaded(Store& store)
{
    if (store.loaded)
        return;
    store.loaded = true;
    store.writeBlocked = false;
    store.unsaved = false;
    store.entries.clear();
    store.folder = ResolveFolder(store);
    if (store.folder.empty())
    {
        WarningString("PlayerPrefs: no user data folder; preferences are kept in memory only.");
        return;
    }

    const std::string path = FilePath(store);
    // Left by a run that died between writing a replacement and renaming it over the file.
    RemoveStalePreferencesTemporaries(path);
    std::string text, error;
    switch (ReadPreferencesFile(path, text, error))
    {
    case PreferencesReadResult::kMissing:
        return;
    case PreferencesReadResult::kUnreadable:
        store.writeBlocked = true;
        WarningString("PlayerPrefs: " + error +
                      "; starting with empty preferences, the file is left untouched.");
        return;
    case PreferencesReadResult::kRead:
        break;
    }
    if (ParsePreferences(text, store.entries, error))
        return;

    std::string moveError;
    const std::string backup = MoveCorruptPreferencesFileAside(path, moveError);
    if (backup.empty())
    {
        store.writeBlocked = true;
        WarningString("PlayerPrefs: the preferences file '" + path + "' is corrupt (" + error +
                      "); starting with empty preferences. It could not be kept as a backup (" + moveError +
                      "), so it will not be overwritten.");
    }
    else
    {
        WarningString("PlayerPrefs: the preferences file '" + path + "' is corrupt (" + error +
                      "); starting with empty preferences. The file was kept as '" + backup + "'.");
    }
}

// Writes the store's entries as the whole file. The caller holds the lock. The first failure after a
// successful write (or the load) is logged; the ones that follow it are not, until a write succeeds.
bool WriteThrough(Store& store)
{
    const std::string path = FilePath(store);
    std::string error;
    bool written = false;
    if (store.writeBlocked)
        error = "'" + path + "' could not be read or kept as a backup and is not overwritten";
    else
        written = CreatePreferencesFolder(store.folder, error) &&
                  WritePreferencesFileAtomically(path, SerializePreferences(store.entries), error);
    if (!written && !store.unsaved)
        ErrorString("PlayerPrefs: not saved: " + error +
                    (store.writeBlocked ? ". Changes are kept for this run only."
                                        : ". Changes are kept for this run and written with the next change "
                                          "that can be saved."));
    store.unsaved = !written;
    return written;
}

// Applies a change to the entries and writes them. A change is kept for the run even when the write
// fails (then it answers false); changes left unsaved are written with the next one, even an unchanged
// value. A store that lives in memory only takes every change.
template <class Change> bool Commit(Change change)
{
    Store& store = GetStore();
    std::lock_guard<std::recursive_mutex> lock(store.mutex);
    EnsureLoaded(store);
    if (store.folder.empty())
    {
        change(store.entries);
        return true;
    }
    if (!change(store.entries) && !store.unsaved)
        return true; // nothing changed, nothing to write
    return WriteThrough(store);
}

// The same kind and value (a float's bits): storing it again changes nothing.
bool SameValue(const PreferenceValue& a, const PreferenceValue& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind)
    {
    case PreferenceValue::kInt:
        return a.intValue == b.intValue;
    case PreferenceValue::kFloat:
        return std::memcmp(&a.floatValue, &b.floatValue, sizeof(float)) == 0;
    case PreferenceValue::kString:
        return a.stringValue == b.stringValue;
    }
    return false;
}

// Stores the value in `entries`; false when it was there already.
bool Put(PreferenceMap& entries, const std::string& key, const PreferenceValue& value)
{
    auto found = entries.find(key);
    if (found != entries.end() && SameValue(found->second, value))
        return false;
    entries[key] = value;
    return true;
}

PreferenceValue IntValue(int value)
{
    PreferenceValue entry;
    entry.kind = PreferenceValue::kInt;
    entry.intValue = value;
    return entry;
}

bool Set(const std::string& key, const PreferenceValue& value)
{
    return Commit([&](PreferenceMap& entries) { return Put(entries, key, value); });
}

// The text query; false when the key is absent.
bool QueryText(const std::string& key, std::string& text)
{
    Store& store = GetStore();
    std::lock_guard<std::recursive_mutex> lock(store.mutex);
    EnsureLoaded(store);
    auto found = store.entries.find(key);
    if (found == store.entries.end())
        return false;
    text = found->second.ToText();
    return true;
}

bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

bool PlayerPrefs::SetInt(const std::string& key, int value)
{
    return Set(key, IntValue(value));
}

bool PlayerPrefs::SetInts(std::initializer_list<std::pair<std::string, int>> values)
{
    return Commit(
        [&](PreferenceMap& entries)
        {
            bool changed = false;
            for (const auto& [key, value] : values)
                changed = Put(entries, key, IntValue(value)) || changed;
            return changed;
        });
}

bool PlayerPrefs::SetFloat(const std::string& key, float value)
{
    PreferenceValue entry;
    entry.kind = PreferenceValue::kFloat;
    entry.floatValue = value;
    return Set(key, entry);
}

bool PlayerPrefs::SetString(const std::string& key, const std::string& value)
{
    PreferenceValue entry;
    entry.kind = PreferenceValue::kString;
    entry.stringValue = value;
    return Set(key, entry);
}

int PlayerPrefs::TextToInt(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
    {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1; // saturate; the clamp below decides
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

float PlayerPrefs::TextToFloat(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';

    // The longest prefix of the form digits [. digits] [e [sign] digits].
    const size_t start = i;
    size_t digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && IsDigit(text[i]); ++i)
            ++digits;
    if (digits == 0)
        return 0.0f;
    size_t end = i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            negativeExponent = text[j++] == '-';
        if (j < text.size() && IsDigit(text[j]))
        {
            while (j < text.size() && IsDigit(text[j]))
                ++j;
            end = j;
        }
        else
            negativeExponent = false;
    }

    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(text.data() + start, text.data() + end, value);
    (void)ptr;
    if (ec == std::errc::result_out_of_range)
        value = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
    else if (ec != std::errc())
        return 0.0f;
    if (value > std::numeric_limits<float>::max())
        value = std::numeric_limits<double>::infinity();
    const float result = static_cast<float>(value);
    return negative ? -result : result;
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue)
{
    std::string text;
    return QueryText(key, text) ? TextToInt(text) : defaultValue;
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue)
{
    std::string text;
    return QueryText(key, text) ? TextToFloat(text) : defaultValue;
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue)
{
    std::string text;
    return QueryText(key, text) ? text : defaultValue;
}

bool PlayerPrefs::HasKey(const std::string& key)
{
    std::string text;
    return QueryText(key, text);
}

void PlayerPrefs::DeleteKey(const std::string& key)
{
    Commit([&](PreferenceMap& entries) { return entries.erase(key) != 0; });
}

void PlayerPrefs::DeleteAll()
{
    Commit(
        [](PreferenceMap& entries)
        {
            const bool hadEntries = !entries.empty();
            entries.clear();
            return hadEntries;
        });
}

void PlayerPrefs::Sync()
{
    Store& store = GetStore();
    std::lock_guard<std::recursive_mutex> lock(store.mutex);
    if (!store.loaded || store.folder.empty() || store.writeBlocked)
        return;
    WriteThrough(store);
}

std::string PlayerPrefs::GetStorePath()
{
    Store& store = GetStore();
    std::lock_guard<std::recursive_mutex> lock(store.mutex);
    EnsureLoaded(store);
    return FilePath(store);
}

std::string PlayerPrefs::GetStoreFolder()
{
    Store& store = GetStore();
    std::lock_guard<std::recursive_mutex> lock(store.mutex);
    EnsureLoaded(store);
    return store.folder;
}

void PlayerPrefs::SetStoreFolder(const std::string& folder)
{
    Store& store = GetStore();
    std::lock_guard<std::recursive_mutex> lock(store.mutex);
    store.folderOverride = folder;
    store.loaded = false;
    store.writeBlocked = false;
    store.unsaved = false;
    store.entries.clear();
    store.folder.clear();
}
