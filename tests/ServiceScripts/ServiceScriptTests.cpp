// The scripting services run by scripts on the real runtime: the generator's sequences, the log
// kinds, the input checks, layer names, the constants of this player, preferences that are written or
// refused, the device strings and the identifier beside the preferences, URL opening, screenshot names,
// vibration and calls to a hosting page.
#include "Runtime/Input/DeviceIdentifier.h"
#include "Runtime/Input/PlayerPrefs.h"
#include "Runtime/Misc/SystemServices.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "tests/Support/ConsoleCapture.h"
#include "tests/Support/ScriptFixtureRuntime.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of live allocated bytes (GCC installs no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace
{
[[maybe_unused]] ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(
    new ScriptFixtureRuntime(QUELT_TEST_MANAGED_DIR, "QueltServiceScripts.dll", "the service scripts",
                             "QueltServiceTest", "ServiceScripts"));

MonoObject* Call(const char* method)
{
    return ScriptFixtureRuntime::Call(method);
}

std::string CallString(const char* method)
{
    return ScriptFixtureRuntime::CallString(method);
}

// A folder of its own for one test, removed afterwards; the preferences (and the device identifier)
// live in it while the test runs.
class PreferencesFolder
{
public:
    PreferencesFolder()
    {
        char pattern[] = "/tmp/quelt-service-scripts-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            m_Root = pattern;
        PlayerPrefs::SetStoreFolder(Folder());
        ForgetDeviceUniqueIdentifier();
    }
    ~PreferencesFolder()
    {
        PlayerPrefs::SetStoreFolder(std::string());
        ForgetDeviceUniqueIdentifier();
        if (!m_Root.empty())
            std::system(("rm -rf '" + m_Root + "'").c_str());
    }
    std::string Folder() const { return m_Root + "/prefs"; }
    bool Valid() const { return !m_Root.empty(); }

private:
    std::string m_Root;
};

std::vector<std::string> s_Opened;
void RecordURL(const std::string& url)
{
    s_Opened.push_back(url);
}
} // namespace

TEST(ServiceScripts, RandomReplaysItsSeedsAndKeepsItsBounds)
{
    EXPECT_EQ(CallString("RandomSequences"),
              "seed 5, then 472231674, replay True, int 1..1 1 drew False, float 2..2 drew True, "
              "10..0 in [1,10], old name same True, rotation unit True w>=0 True, sphere True, circle True");
}

TEST(ServiceScripts, LogKindsAndNullMessages)
{
    ConsoleCapture console;
    // Log writes a placeholder for null; the warning and error forms call ToString on it and throw.
    EXPECT_EQ(CallString("DebugKinds"),
              "warning(null) NullReferenceException; error(null) NullReferenceException");
    const std::string text = console.Text();
    EXPECT_NE(text.find("Null"), std::string::npos) << text;
    EXPECT_NE(text.find("a warning"), std::string::npos) << text;
    EXPECT_NE(text.find("an error"), std::string::npos) << text;
}

TEST(ServiceScripts, KeyCodesAreCheckedAndOutOfTableMouseButtonsAreNotHeld)
{
    EXPECT_EQ(
        CallString("InputChecks"),
        "key 0 False; key 530 QueltException: Invalid KeyCode enum.; key -1 QueltException: Invalid "
        "KeyCode enum.; name QueltException: Input Key named: no such key is unknown; mouse 300 False; "
        "mouse -400 False; touch -1 QueltException: Index out of bounds.; touch 0 QueltException: Index "
        "out of bounds.; touches 0; sample 0 QueltException: Index out of bounds.; joysticks 0; old touch 0 "
        "QueltException: Index out of bounds.");
}

TEST(ServiceScripts, LayerNamesOutsideTheThirtyTwoLayersAreEmpty)
{
    EXPECT_EQ(CallString("LayerNames"), "[][][Default] -1 12");
}

TEST(ServiceScripts, ConstantsOfThisPlayer)
{
    EXPECT_EQ(
        CallString("Constants"),
        "fillrate -1, format 99 False, format -1 False, processor ARMv6 x1, memory 90, log file null True, "
        "profiler False/False, asset path null True, platform 8, language 40, version 3.3.0f4, editor False, "
        "player True, streamed 1, reproduction QueltException: This method only works with internal "
        "development builds.");
}

TEST(ServiceScripts, ProfilerSettersLogAndChangeNothing)
{
    ConsoleCapture console;
    EXPECT_EQ(CallString("ProfilerSetters"), "enabled False, log file null True");
    const std::string text = console.Text();
    const size_t first = text.find("Profiler is not supported in this build");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find("Profiler is not supported in this build", first + 1), std::string::npos) << text;
}

TEST(ServiceScripts, NullTypesAndScriptMadeOperationsRaiseTheNullReferenceException)
{
    EXPECT_EQ(CallString("NullTypes"), "load NullReferenceException; load all NullReferenceException");
    EXPECT_EQ(CallString("ScriptMadeOperation"),
              "isDone NullReferenceException; priority NullReferenceException");
}

TEST(ServiceScripts, DeviceRecordsKeepTheEngineLayouts)
{
    EXPECT_EQ(CallString("LocationLayout"), "size 28, timestamp at 20, touch 32, old touch 32, sample 16");
}

TEST(ServiceScripts, PreferencesRoundTripThroughTheFile)
{
    PreferencesFolder folder;
    ASSERT_TRUE(folder.Valid());
    EXPECT_EQ(CallString("Preferences"), "7 2.5 text [] -3 True False 0");
    // Written through: a fresh store reads the same values from the file.
    PlayerPrefs::SetStoreFolder(folder.Folder());
    EXPECT_EQ(PlayerPrefs::GetFloat("float"), 2.5f);
    EXPECT_EQ(PlayerPrefs::GetString("string"), "text");
}

TEST(ServiceScripts, PreferencesThatCannotBeWrittenRaiseAndAreKeptForTheRun)
{
    PreferencesFolder folder;
    ASSERT_TRUE(folder.Valid());
    // The preferences folder is a plain file: no write succeeds, whatever the permissions.
    std::ofstream(folder.Folder()) << "a file";
    PlayerPrefs::SetStoreFolder(folder.Folder());
    ConsoleCapture console;
    EXPECT_EQ(CallString("RefusedPreferences"),
              "int PlayerPrefsException: Could not store preference value; float PlayerPrefsException: Could "
              "not store preference value; string PlayerPrefsException: Could not store preference value; "
              "stored v");
    EXPECT_NE(console.Text().find("PlayerPrefs: not saved"), std::string::npos) << console.Text();
}

TEST(ServiceScripts, DeviceIdentifierIsRandomPerInstallAndKeptBesideThePreferences)
{
    std::string first;
    {
        PreferencesFolder folder;
        ASSERT_TRUE(folder.Valid());
        first = CallString("Identifier");
        ASSERT_EQ(first.size(), 40u);
        EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
        std::ifstream file(folder.Folder() + "/deviceidentifier.txt");
        std::string stored;
        std::getline(file, stored);
        EXPECT_EQ(stored, first);
        // DeleteAll removes every preference but not the identifier.
        EXPECT_EQ(CallString("DeleteAllKeepsTheIdentifier"), "40 True False");
        ForgetDeviceUniqueIdentifier();
        EXPECT_EQ(CallString("Identifier"), first); // read back from its file
    }
    PreferencesFolder other;
    ASSERT_TRUE(other.Valid());
    EXPECT_NE(CallString("Identifier"), first); // another install, another value
}

// Each string the device API gives scripts is this machine's answer for that member (not another
// member's), and a second read gives the same text.
TEST(ServiceScripts, DeviceStringsAreThisMachinesAnswers)
{
    PreferencesFolder folder;
    ASSERT_TRUE(folder.Valid());
    struct utsname names = {};
    ASSERT_EQ(uname(&names), 0);
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof(host) - 1), 0);
    testing::internal::CaptureStdout(); // the generation's one line about an unknown machine
    const std::string seen = CallString("DeviceStrings");
    testing::internal::GetCapturedStdout();
    std::ifstream file(folder.Folder() + "/deviceidentifier.txt");
    std::string identifier;
    std::getline(file, identifier);
    ASSERT_EQ(identifier.size(), 40u);
    EXPECT_EQ(seen, std::string(host) + "\nPC\n" + names.sysname + "\n" + names.release + "\n" + identifier +
                        "\n" + names.sysname + " " + names.release + "\n0\n");
}

TEST(ServiceScripts, OnlyWebAndMailURLsReachTheOpenerAndNoShell)
{
    s_Opened.clear();
    SetURLOpener(&RecordURL);
    Call("OpenURLs");
    SetURLOpener(nullptr);
    // The URL is one argument as it is; other schemes, option-like text and control bytes are dropped.
    EXPECT_EQ(s_Opened, (std::vector<std::string>{"https://example.org/a b?c=1;d", "HTTP://example.org/",
                                                  "mailto:someone@example.org"}));
}

TEST(ServiceScripts, ScreenshotsWaitOnlyForACaptureAndTheirNamesStayBelowThePersistentDataPath)
{
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string keep = saved ? saved : "";
    char pattern[] = "/tmp/quelt-service-shots-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    TakeQueuedScreenshot();
    const auto count = [](const std::string& text, const std::string& what)
    {
        size_t found = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++found;
        return found;
    };
    {
        // Nothing takes the queue yet: the good names are refused too, and nothing waits.
        ConsoleCapture console;
        Call("Screenshots");
        EXPECT_TRUE(TakeQueuedScreenshot().empty());
        EXPECT_EQ(count(console.Text(), "this player does not capture screenshots yet"), 2u)
            << console.Text();
        EXPECT_EQ(count(console.Text(), "is not a file name below"), 4u) << console.Text();
    }
    // The render loop's capture, which would take the queue every frame.
    SetScreenshotCaptureInstalled(true);
    ConsoleCapture console;
    Call("Screenshots");
    SetScreenshotCaptureInstalled(false);
    // Only the frame's last good request is kept: it is the one written.
    const std::string queued = TakeQueuedScreenshot();
    EXPECT_EQ(queued.substr(0, root.size()), root) << console.Text();
    ASSERT_GE(queued.size(), 22u);
    EXPECT_EQ(queued.substr(queued.size() - 22), "/shots/level1/shot.png");
    EXPECT_TRUE(TakeQueuedScreenshot().empty());
    EXPECT_EQ(count(console.Text(), "is not a file name below"), 4u) << console.Text();
    if (saved)
        setenv("XDG_DATA_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    std::system(("rm -rf '" + root + "'").c_str());
}

TEST(ServiceScripts, VibrateCountsEachRequest)
{
    const int before = GetVibrationCount();
    Call("VibrateTwice");
    EXPECT_EQ(GetVibrationCount(), before + 2);
}

// The runtime runs the legacy unhandled-exception policy: an exception that no managed frame catches on
// a thread that a script created ends that thread (the runtime prints it), and the script that joins
// it goes on.
TEST(ServiceScripts, AnUncaughtExceptionOnAScriptThreadEndsOnlyThatThread)
{
    EXPECT_EQ(CallString("ThrowOnThread"), "joined");
}

TEST(ServiceScripts, ExternalCallsAreWrittenToTheLog)
{
    ConsoleCapture console;
    EXPECT_EQ(CallString("ExternalCalls"), "NullReferenceException");
    const std::string text = console.Text();
    EXPECT_NE(text.find("External Call: f();"), std::string::npos) << text;
    EXPECT_NE(text.find("External Call: g(1,\"say \\\"hi\\\"\",2.5,new Array(3,4),null,\"c\");"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("External Call: h();"), std::string::npos) << text;
    EXPECT_NE(text.find("External Call: k();"), std::string::npos) << text;
    EXPECT_EQ(text.find("External Call: k();;"), std::string::npos) << text;
}

namespace
{
// The bytes the program holds in malloc'd blocks now (the sanitizer allocator's count under ASan).
long long LiveHeapBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
#endif
}

int RaisedCalls(const char* method)
{
    MonoObject* result = ScriptFixtureRuntime::Call("RaisingBindings", method);
    return result ? *static_cast<int*>(mono_object_unbox(result)) : -1;
}
} // namespace

// A raise unwinds past the binding's native frames without running their destructors, so what a
// binding still owned when it raised (its copy of a name, an array it filled) was lost on every call.
// The leak checker cannot judge a process that hosts the runtime (its blocks that only the managed
// heap points to look lost), so the live heap is measured around each loop instead: 200 raising calls
// that each copy at least 4 KB would keep 800 KB and more.
TEST(ServiceScripts, BindingsThatRaiseKeepNothingOfWhatTheyCopied)
{
    const char* const cases[] = {"UnknownKeyName",           "UndefinedTag",
                                 "CombineIntoDestroyedMesh", "BonesOfDestroyedRenderer",
                                 "NamedClipThatIsNull",      "TextOfReadOnlyEvent"};
    for (const char* method : cases)
    {
        SCOPED_TRACE(method);
        // The first loop also makes what the runtime keeps after its first raise of a kind.
        EXPECT_EQ(RaisedCalls(method), 200);
        const long long before = LiveHeapBytes();
        EXPECT_EQ(RaisedCalls(method), 200);
        EXPECT_LT(LiveHeapBytes() - before, 200 * 1024);
    }
}
