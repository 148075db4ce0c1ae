// Player preferences: typed reads over the text query, persistence through the file, the file format,
// and what happens to a corrupt or unreadable file.
#include "InputTestSupport.h"
#include "Runtime/Input/PlayerPrefs.h"
#include "Runtime/Input/PreferencesFile.h"
#include "Runtime/Utilities/File.h"
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using InputTest::LogCapture;
using InputTest::TemporaryFolder;

namespace
{
class PlayerPrefsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Root.Path().empty());
        m_Folder = m_Root.Path() + "/store/sub";
        PlayerPrefs::SetStoreFolder(m_Folder);
    }
    void TearDown() override { PlayerPrefs::SetStoreFolder(std::string()); }

    std::string FilePath() const { return m_Folder + "/playerprefs.txt"; }
    // Forgets the store in memory; the next use reads the file again.
    void Reopen() { PlayerPrefs::SetStoreFolder(m_Folder); }
    std::set<std::string> FolderContents() const
    {
        std::set<std::string> names;
        std::set<std::string> paths;
        GetFolderContentsAtPath(m_Folder, paths);
        for (const std::string& path : paths)
            names.insert(path.substr(m_Folder.size() + 1));
        return names;
    }
    void WriteRaw(const std::string& text)
    {
        std::string error;
        ASSERT_TRUE(CreatePreferencesFolder(m_Folder, error)) << error;
        ASSERT_TRUE(WriteBytesToFile(text.data(), static_cast<int>(text.size()), FilePath()));
    }
    std::string ReadRaw(const std::string& path) const
    {
        std::string text;
        ReadStringFromFile(&text, path);
        return text;
    }

    TemporaryFolder m_Root;
    std::string m_Folder;
};
} // namespace

TEST_F(PlayerPrefsTest, TypedReadsConvertTheStoredText)
{
    PlayerPrefs::SetFloat("float", 2.5f);
    PlayerPrefs::SetInt("int", 3);
    EXPECT_EQ(PlayerPrefs::GetInt("float", 9), 2);
    EXPECT_EQ(PlayerPrefs::GetFloat("float", 9.0f), 2.5f);
    EXPECT_EQ(PlayerPrefs::GetString("float"), "2.5");
    EXPECT_EQ(PlayerPrefs::GetFloat("int", 9.0f), 3.0f);
    EXPECT_EQ(PlayerPrefs::GetString("int", "x"), "3");

    const struct
    {
        const char* text;
        int asInt;
        float asFloat;
    } cases[] = {
        {"12abc", 12, 12.0f},
        {"abc", 0, 0.0f},
        {"  -7x", -7, -7.0f},
        {"+5", 5, 5.0f},
        {"", 0, 0.0f},
        {"\t\n 42", 42, 42.0f},
        {"99999999999", INT_MAX, 99999999999.0f},
        {"-99999999999", INT_MIN, -99999999999.0f},
        {"1.5e2xyz", 1, 150.0f},
        {".5", 0, 0.5f},
        {"-.", 0, 0.0f},
        {"3e", 3, 3.0f},
        {"1e999", 1, INFINITY},
        {"1e-999", 1, 0.0f},
        {"- 4", 0, 0.0f},
        {"0x10", 0, 0.0f},
    };
    for (const auto& c : cases)
    {
        PlayerPrefs::SetString("text", c.text);
        EXPECT_EQ(PlayerPrefs::GetInt("text", 77), c.asInt) << '"' << c.text << '"';
        EXPECT_EQ(PlayerPrefs::GetFloat("text", 77.0f), c.asFloat) << '"' << c.text << '"';
        EXPECT_EQ(PlayerPrefs::GetString("text", "default"), c.text);
    }

    EXPECT_EQ(PlayerPrefs::GetInt("absent", 11), 11);
    EXPECT_EQ(PlayerPrefs::GetFloat("absent", 1.25f), 1.25f);
    EXPECT_EQ(PlayerPrefs::GetString("absent", "fallback"), "fallback");
}

TEST_F(PlayerPrefsTest, KeysComeAndGo)
{
    EXPECT_TRUE(PlayerPrefs::SetInt("QueltGraphicsQuality", 2));
    EXPECT_TRUE(PlayerPrefs::SetFloat("f", 1.0f));
    EXPECT_TRUE(PlayerPrefs::SetString("Screenmanager Resolution Width", "x"));
    EXPECT_TRUE(PlayerPrefs::SetString("", "empty key"));
    for (const char* key : {"QueltGraphicsQuality", "f", "Screenmanager Resolution Width", ""})
        EXPECT_TRUE(PlayerPrefs::HasKey(key)) << key;
    EXPECT_EQ(PlayerPrefs::GetString(""), "empty key");

    PlayerPrefs::DeleteKey("f");
    EXPECT_FALSE(PlayerPrefs::HasKey("f"));
    EXPECT_EQ(PlayerPrefs::GetInt("f", 5), 5);

    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("QueltGraphicsQuality"));
    EXPECT_FALSE(PlayerPrefs::HasKey("Screenmanager Resolution Width"));
    EXPECT_FALSE(PlayerPrefs::HasKey(""));
}

TEST_F(PlayerPrefsTest, ChangesPersistEveryKindAndAnyKeyBytes)
{
    const std::string oddKeys[] = {"with space",
                                   "line\nbreak",
                                   "back\\slash",
                                   std::string("nul\0byte", 8),
                                   "../../escape/attempt",
                                   "/absolute",
                                   "caf\xc3\xa9",
                                   "%s%n",
                                   ""};
    int n = 0;
    for (const std::string& key : oddKeys)
        PlayerPrefs::SetString(key, key + " value\r\n\t" + std::to_string(n++));
    PlayerPrefs::SetInt("int", INT_MIN);
    PlayerPrefs::SetFloat("tenth", 0.1f);
    PlayerPrefs::SetFloat("tiny", 1e-30f);
    PlayerPrefs::SetFloat("negative", -123.456f);

    ASSERT_TRUE(IsFileCreated(FilePath())); // written through, no Sync needed
    // Keys are data: one file, no temporary left, nothing outside the folder.
    EXPECT_EQ(FolderContents(), std::set<std::string>{"playerprefs.txt"});
    std::set<std::string> storePaths;
    GetFolderContentsAtPath(m_Root.Path() + "/store", storePaths);
    EXPECT_EQ(storePaths, std::set<std::string>{m_Root.Path() + "/store/sub"});
    struct stat info;
    ASSERT_EQ(stat(FilePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    Reopen();
    n = 0;
    for (const std::string& key : oddKeys)
        EXPECT_EQ(PlayerPrefs::GetString(key), key + " value\r\n\t" + std::to_string(n++)) << key;
    EXPECT_EQ(PlayerPrefs::GetInt("int"), INT_MIN);
    EXPECT_EQ(PlayerPrefs::GetFloat("tenth"), 0.1f);
    EXPECT_EQ(PlayerPrefs::GetString("tenth"), "0.1");
    EXPECT_EQ(PlayerPrefs::GetFloat("tiny"), 1e-30f);
    EXPECT_EQ(PlayerPrefs::GetFloat("negative"), -123.456f);

    // Deletions persist too.
    PlayerPrefs::DeleteKey("tiny");
    Reopen();
    EXPECT_FALSE(PlayerPrefs::HasKey("tiny"));
    EXPECT_TRUE(PlayerPrefs::HasKey("int"));
    PlayerPrefs::DeleteAll();
    Reopen();
    EXPECT_FALSE(PlayerPrefs::HasKey("int"));
}

TEST_F(PlayerPrefsTest, EveryChangeIsOnDiskWithoutSync)
{
    PlayerPrefs::SetInt("kept", 1);
    PlayerPrefs::SetInt("kept", 2);
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("kept"), 2);

    // Sync writes the store again, e.g. after the file was removed behind the player's back.
    ASSERT_EQ(std::remove(FilePath().c_str()), 0);
    PlayerPrefs::Sync();
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("kept"), 2);
}

TEST_F(PlayerPrefsTest, StoringAnUnchangedValueWritesNothing)
{
    ASSERT_TRUE(PlayerPrefs::SetInt("int", 1));
    ASSERT_TRUE(PlayerPrefs::SetFloat("float", 0.0f));
    ASSERT_TRUE(PlayerPrefs::SetString("text", "a"));
    ASSERT_TRUE(PlayerPrefs::SetInts({{"width", 480}, {"height", 320}}));
    // With the file gone behind the store's back, only a write would bring it back.
    ASSERT_EQ(std::remove(FilePath().c_str()), 0);
    EXPECT_TRUE(PlayerPrefs::SetInt("int", 1));
    EXPECT_TRUE(PlayerPrefs::SetString("text", "a"));
    EXPECT_TRUE(PlayerPrefs::SetInts({{"width", 480}, {"height", 320}}));
    EXPECT_FALSE(IsFileCreated(FilePath()));

    // A new kind, a float of other bits (-0 against 0) or one changed value of several is a change.
    struct Case
    {
        const char* name;
        bool (*store)();
    } const cases[] = {
        {"int as float", [] { return PlayerPrefs::SetFloat("int", 1.0f); }},
        {"negative zero", [] { return PlayerPrefs::SetFloat("float", -0.0f); }},
        {"one of several",
         [] {
             return PlayerPrefs::SetInts({{"width", 480}, {"height", 321}});
         }},
    };
    for (const Case& c : cases)
    {
        ASSERT_FALSE(IsFileCreated(FilePath())) << c.name;
        EXPECT_TRUE(c.store()) << c.name;
        EXPECT_TRUE(IsFileCreated(FilePath())) << c.name;
        ASSERT_EQ(std::remove(FilePath().c_str()), 0) << c.name;
    }
    PlayerPrefs::Sync();
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetFloat("int"), 1.0f);
    EXPECT_TRUE(std::signbit(PlayerPrefs::GetFloat("float")));
    EXPECT_EQ(PlayerPrefs::GetInt("width"), 480);
    EXPECT_EQ(PlayerPrefs::GetInt("height"), 321);
}

// A store that cannot be written keeps every change for the run, says so once, and writes them all
// with the first change that can be saved.
TEST_F(PlayerPrefsTest, FailedWriteKeepsTheChangeForTheRunAndSaysSoOnce)
{
    ASSERT_TRUE(PlayerPrefs::SetInt("kept", 1));
    ASSERT_TRUE(PlayerPrefs::SetInt("gone", 1));
    // The store's folder becomes a plain file: no write can succeed (whatever the permissions).
    const std::string folder = m_Folder;
    ASSERT_EQ(std::remove(FilePath().c_str()), 0);
    ASSERT_EQ(rmdir(folder.c_str()), 0);
    ASSERT_TRUE(WriteBytesToFile("x", 1, folder));

    {
        LogCapture log;
        EXPECT_FALSE(PlayerPrefs::SetInt("kept", 2));
        EXPECT_FALSE(PlayerPrefs::SetFloat("new", 1.5f));
        EXPECT_FALSE(PlayerPrefs::SetString("text", "words"));
        EXPECT_FALSE(PlayerPrefs::SetInts({{"width", 480}, {"height", 320}}));
        // Unsaved changes make an unchanged value a failed write too, not a success.
        EXPECT_FALSE(PlayerPrefs::SetInt("kept", 2));
        PlayerPrefs::DeleteKey("gone");
        PlayerPrefs::Sync();
        EXPECT_EQ(log.Count("not saved"), 1) << log.Size();
        EXPECT_TRUE(log.Contains("kept for this run"));
    }
    EXPECT_EQ(PlayerPrefs::GetInt("kept"), 2);
    EXPECT_EQ(PlayerPrefs::GetFloat("new"), 1.5f);
    EXPECT_EQ(PlayerPrefs::GetString("text"), "words");
    EXPECT_EQ(PlayerPrefs::GetInt("height"), 320);
    EXPECT_FALSE(PlayerPrefs::HasKey("gone"));

    // Once the folder can be made again, the next store writes everything the run kept.
    ASSERT_EQ(std::remove(folder.c_str()), 0);
    {
        LogCapture log;
        EXPECT_TRUE(PlayerPrefs::SetInt("kept", 2));
        EXPECT_EQ(log.Count("not saved"), 0);
    }
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("kept"), 2);
    EXPECT_EQ(PlayerPrefs::GetFloat("new"), 1.5f);
    EXPECT_EQ(PlayerPrefs::GetString("text"), "words");
    EXPECT_EQ(PlayerPrefs::GetInt("width"), 480);
    EXPECT_FALSE(PlayerPrefs::HasKey("gone"));
    // A later failure is told again.
    ASSERT_EQ(std::remove(FilePath().c_str()), 0);
    ASSERT_EQ(rmdir(folder.c_str()), 0);
    ASSERT_TRUE(WriteBytesToFile("x", 1, folder));
    LogCapture log;
    EXPECT_FALSE(PlayerPrefs::SetInt("kept", 3));
    EXPECT_EQ(log.Count("not saved"), 1);
}

TEST_F(PlayerPrefsTest, CorruptFileLoadsEmptyAndIsKeptAsBackup)
{
    const std::string garbage = "QueltPlayerPrefs 1\ni level 12\ni broken twelve\n";
    WriteRaw(garbage);
    {
        LogCapture log;
        EXPECT_FALSE(PlayerPrefs::HasKey("level"));
        EXPECT_TRUE(log.Contains("is corrupt"));
        EXPECT_TRUE(log.Contains("playerprefs.txt.corrupt"));
    }
    EXPECT_EQ(ReadRaw(FilePath() + ".corrupt"), garbage);

    PlayerPrefs::SetInt("level", 3);
    EXPECT_EQ(ReadRaw(FilePath() + ".corrupt"), garbage);
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 3);

    // A second corrupt file does not replace the first backup.
    WriteRaw("not a preferences file\n");
    Reopen();
    {
        LogCapture log;
        EXPECT_FALSE(PlayerPrefs::HasKey("level"));
    }
    EXPECT_EQ(ReadRaw(FilePath() + ".corrupt"), garbage);
    EXPECT_EQ(ReadRaw(FilePath() + ".corrupt.1"), "not a preferences file\n");
}

// A file cut short exactly at a line end (a full disk, a copy stopped early) has no end line: at every
// line end it is refused whole, kept as ".corrupt" and told in one line, and the next change leaves the
// backup as it was.
TEST_F(PlayerPrefsTest, FileCutAtALineEndIsRefusedAndKeptAsBackup)
{
    for (int n = 1; n <= 5; ++n)
        ASSERT_TRUE(PlayerPrefs::SetInt("level" + std::to_string(n), n));
    const std::string whole = ReadRaw(FilePath());
    EXPECT_EQ(whole.substr(whole.rfind('\n', whole.size() - 2) + 1), "end 5\n") << whole;
    const std::string backup = FilePath() + ".corrupt";
    int cuts = 0;
    // From the header alone to every entry without the end line.
    for (size_t cut = whole.find('\n') + 1; cut < whole.size(); cut = whole.find('\n', cut) + 1, ++cuts)
    {
        const std::string text = whole.substr(0, cut);
        SCOPED_TRACE(text);
        WriteRaw(text);
        Reopen();
        {
            LogCapture log;
            EXPECT_FALSE(PlayerPrefs::HasKey("level1"));
            EXPECT_EQ(log.Count("is corrupt"), 1);
            EXPECT_EQ(log.Count("cut short"), 1);
            EXPECT_EQ(log.Count("playerprefs.txt.corrupt"), 1);
        }
        EXPECT_EQ(ReadRaw(backup), text);
        EXPECT_TRUE(PlayerPrefs::SetInt("level9", 9));
        EXPECT_EQ(ReadRaw(backup), text);
        std::remove(backup.c_str());
    }
    EXPECT_EQ(cuts, 6);
}

// A file of version 1 (without the end line, as earlier players wrote it) still loads whole, silently;
// the next change writes it as version 2, ending with the count of its entries.
TEST_F(PlayerPrefsTest, FileWithoutAnEndLineFromEarlierPlayersStillLoads)
{
    WriteRaw("QueltPlayerPrefs 1\ni lastLevel 3\nf level1_time 6.5\ns name Ada\n");
    {
        LogCapture log;
        EXPECT_EQ(PlayerPrefs::GetInt("lastLevel"), 3);
        EXPECT_EQ(PlayerPrefs::GetFloat("level1_time"), 6.5f);
        EXPECT_EQ(PlayerPrefs::GetString("name"), "Ada");
        EXPECT_EQ(log.Size(), 0u);
    }
    ASSERT_TRUE(PlayerPrefs::SetInt("lastLevel", 4));
    EXPECT_EQ(ReadRaw(FilePath()),
              "QueltPlayerPrefs 2\ni lastLevel 4\nf level1_time 6.5\ns name Ada\nend 3\n");
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("lastLevel"), 4);
    EXPECT_EQ(PlayerPrefs::GetString("name"), "Ada");
}

TEST_F(PlayerPrefsTest, UnreadableFileIsNeverOverwritten)
{
    // A folder where the file should be: it cannot be read, and must not be replaced.
    std::string error;
    ASSERT_TRUE(CreatePreferencesFolder(FilePath(), error)) << error;
    LogCapture log;
    EXPECT_FALSE(PlayerPrefs::SetInt("x", 1));
    EXPECT_FALSE(PlayerPrefs::SetInt("y", 2));
    PlayerPrefs::Sync();
    EXPECT_EQ(PlayerPrefs::GetInt("x"), 1); // kept for the run, in memory only
    EXPECT_EQ(log.Count("not saved"), 1);
    EXPECT_TRUE(IsDirectoryCreated(FilePath()));
}

TEST_F(PlayerPrefsTest, DefaultFolderIsTheUserDataFolder)
{
    const char* savedData = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    const std::string keepData = savedData ? savedData : "";
    const std::string keepHome = savedHome ? savedHome : "";

    setenv("XDG_DATA_HOME", (m_Root.Path() + "/data").c_str(), 1);
    PlayerPrefs::SetStoreFolder(std::string());
    EXPECT_EQ(PlayerPrefs::GetStorePath(), m_Root.Path() + "/data/quelt/playerprefs.txt");

    // A relative data folder is ignored in favour of ~/.local/share.
    setenv("XDG_DATA_HOME", "relative", 1);
    setenv("HOME", (m_Root.Path() + "/home").c_str(), 1);
    PlayerPrefs::SetStoreFolder(std::string());
    EXPECT_EQ(PlayerPrefs::GetStorePath(), m_Root.Path() + "/home/.local/share/quelt/playerprefs.txt");

    if (savedData)
        setenv("XDG_DATA_HOME", keepData.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    if (savedHome)
        setenv("HOME", keepHome.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST(PreferencesFileFormat, EscapingRoundTripsEveryByte)
{
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    const std::string escaped = EscapePreferenceText(all);
    for (char c : escaped)
    {
        EXPECT_NE(c, ' ');
        EXPECT_NE(c, '\n');
    }
    std::string back;
    ASSERT_TRUE(UnescapePreferenceText(escaped, back));
    EXPECT_EQ(back, all);
    EXPECT_EQ(EscapePreferenceText("a b\\"), "a\\x20b\\x5c");
}

TEST(PreferencesFileFormat, MalformedTextIsRefusedWhole)
{
    const char* const cases[] = {
        "",                                     // no header
        "QueltPlayerPrefs 3\n",                 // another version
        "QueltPlayerPrefs 1",                   // header without line end
        "QueltPlayerPrefs 2\ni a 1\n",          // version 2 without its end line
        "QueltPlayerPrefs 2\ni a 1\nend 2\n",   // an end line counting more entries
        "QueltPlayerPrefs 2\ni a 1\nend 0\n",   // or fewer
        "QueltPlayerPrefs 2\nend 0\ni a 1\n",   // an entry after the end line
        "QueltPlayerPrefs 2\nend 0\nend 0\n",   // a second end line
        "QueltPlayerPrefs 2\nend\n",            // an end line without its count
        "QueltPlayerPrefs 2\nend -1\n",         // a negative count
        "QueltPlayerPrefs 2\nend 0 0\n",        // an extra field
        "QueltPlayerPrefs 1\ni a 1\nend 1\n",   // version 1 has no end line
        "QueltPlayerPrefs 1\ni a 1",            // last line without line end
        "QueltPlayerPrefs 1\ni a\n",            // missing value
        "QueltPlayerPrefs 1\ni a 1 2\n",        // extra field
        "QueltPlayerPrefs 1\nx a 1\n",          // unknown kind
        "QueltPlayerPrefs 1\ni a 1.5\n",        // not an integer
        "QueltPlayerPrefs 1\ni a 4294967296\n", // beyond int32
        "QueltPlayerPrefs 1\nf a one\n",        // not a float
        "QueltPlayerPrefs 1\ns a \\x4\n",       // short escape
        "QueltPlayerPrefs 1\ns a \\y41\n",      // unknown escape
        "QueltPlayerPrefs 1\ns a \\x4G\n",      // bad hex digit
        "QueltPlayerPrefs 1\ns a\tb c\n",       // raw control byte in a key
        "QueltPlayerPrefs 1\ni a 1\ni a 2\n",   // repeated key
    };
    for (const char* text : cases)
    {
        PreferenceMap entries;
        entries["stale"] = PreferenceValue();
        std::string error;
        EXPECT_FALSE(ParsePreferences(text, entries, error)) << text;
        EXPECT_TRUE(entries.empty()) << text;
        EXPECT_FALSE(error.empty()) << text;
    }

    PreferenceMap entries;
    std::string error;
    for (const char* text : {"QueltPlayerPrefs 1\ni  -4\ns k \nf x 0.25\n",
                             "QueltPlayerPrefs 2\ni  -4\ns k \nf x 0.25\nend 3\n"})
    {
        EXPECT_TRUE(ParsePreferences(text, entries, error)) << text << error;
        ASSERT_EQ(entries.size(), 3u) << text;
        EXPECT_EQ(entries[""].intValue, -4);
        EXPECT_EQ(entries["k"].stringValue, "");
        EXPECT_EQ(entries["x"].floatValue, 0.25f);
    }
    // The key "end" is an entry like any other.
    EXPECT_TRUE(ParsePreferences("QueltPlayerPrefs 2\ni end 1\nend 1\n", entries, error)) << error;
    EXPECT_EQ(entries["end"].intValue, 1);
    EXPECT_EQ(SerializePreferences(PreferenceMap()), "QueltPlayerPrefs 2\nend 0\n");
}

// A player starting while another replaces the same file must not take away the other's temporary file
// (its write would fail): a writer holds its temporary locked until it is renamed. What a crash left is
// removed at once, however young; a locked one stays, however old.
TEST(PreferencesTemporaries, OnlyTemporariesNoLiveProcessHoldsAreRemoved)
{
    TemporaryFolder folder;
    const std::string path = folder.Path() + "/playerprefs.txt";
    const std::string left = path + ".tmp.left01";
    const std::string held = path + ".tmp.held01";
    for (const std::string& name : {left, held})
    {
        FILE* file = std::fopen(name.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    const timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, held.c_str(), times, 0), 0);
    const int lock = ::open(held.c_str(), O_RDONLY);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);

    EXPECT_EQ(RemoveStalePreferencesTemporaries(path), 1);
    EXPECT_NE(::access(left.c_str(), F_OK), 0);
    EXPECT_EQ(::access(held.c_str(), F_OK), 0);
    ::close(lock);
    EXPECT_EQ(RemoveStalePreferencesTemporaries(path), 1);
    EXPECT_NE(::access(held.c_str(), F_OK), 0);
}
