/*
 * Checks what the program reports about its machine, the folders it derives from the environment,
 * and the process-wide Globals object. Environment changes go through ScopedEnvironment, which
 * undoes them at the end of a test, while small recorder functions write callbacks into static
 * lists that the tests compare as a whole. Much of the tested state lives for the whole process,
 * such as the window handle, the idle handler and the application folder name, so the tests put it
 * back before they end.
 */
#include "Runtime/Misc/DeviceInfo.h"
#include "Runtime/Misc/Globals.h"
#include "Runtime/Misc/PlatformPaths.h"

#include "Classes/ShellGlobals.h"
#include "Runtime/Camera/ScreenManagerIPhone.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Shell/ShellTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

using namespace ShellTest;

namespace
{
// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment
{
public:
    // Undoes the changes newest first, so a name set several times ends with its first saved
    // value. For XDG_DATA_HOME set to "/data", then "relative/data", then unset, the undo passes
    // through "relative/data" and "/data" before it reaches the value from before the test.
    ~ScopedEnvironment()
    {
        for (auto it = m_Saved.rbegin(); it != m_Saved.rend(); ++it)
        {
            if (it->hadValue)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }
    // A null value removes the variable instead of setting it.
    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        // The old text is copied before the variable changes, since the pointer from getenv may
        // not stay valid after setenv or unsetenv.
        m_Saved.push_back({name, old != nullptr ? old : "", old != nullptr});
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

private:
    struct Saved
    {
        std::string name;
        std::string value;
        // Tells an unset variable from one set to an empty text, as both leave value empty.
        bool hadValue;
    };
    std::vector<Saved> m_Saved;
};

// One list for all four hooks, so it records their order relative to each other.
std::vector<std::string> s_ServiceCalls;
void InitGUI()
{
    s_ServiceCalls.push_back("init gui");
}
void InitScreen()
{
    s_ServiceCalls.push_back("init screen");
}
void ReleaseGUI()
{
    s_ServiceCalls.push_back("release gui");
}
void ReleaseScreen()
{
    s_ServiceCalls.push_back("release screen");
}

std::vector<bool> s_IdleStates;
void RecordIdle(bool enabled)
{
    s_IdleStates.push_back(enabled);
}
} // namespace

TEST(DeviceGeneration, MachineStringsMapToTheirGenerations)
{
    // The whole string has to match: "iPhone1,1" gives 1, but the same text with a trailing space
    // gives 0, the answer for anything unknown.
    const struct
    {
        const char* machine;
        int generation;
    } cases[] = {{"iPhone1,1", 1}, {"iPhone1,2", 2}, {"iPhone2,1", 3},  {"iPod1,1", 4},
                 {"iPod2,1", 5},   {"iPod3,1", 6},   {"iPad1,1", 7},    {"iPhone3,1", 8},
                 {"iPod4,1", 9},   {"x86_64", 0},    {"iPhone1,1 ", 0}, {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(iphone::GetDeviceGenerationFromMachineString(c.machine), c.generation) << c.machine;
}

TEST(DeviceGeneration, UnrecognisedMachinePrintsOnceAndAnswersZero)
{
    ASSERT_EQ(iphone::GetDeviceGenerationFromMachineString(iphone::GetMachineString()), 0)
        << "this test expects a desktop machine";
    testing::internal::CaptureStdout();
    // This has to be the first query in the process, because the message is printed only once and
    // an earlier call would have used it up before the capture began.
    const int first = iphone::GetDeviceGeneration();
    const int second = iphone::GetDeviceGeneration();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(printed, "UNRECOGNIZED device generation: " + iphone::GetMachineString() + "\n");
}

TEST(DeviceStrings, AnswerThisMachineAndStayCached)
{
    struct utsname names = {};
    ASSERT_EQ(uname(&names), 0);
    EXPECT_STREQ(iphone::GetDeviceModel(), "PC");
    EXPECT_STREQ(iphone::GetDeviceSystemName(), names.sysname);
    EXPECT_STREQ(iphone::GetDeviceSystemVersion(), names.release);
    EXPECT_EQ(systeminfo::GetOperatingSystem(), std::string(names.sysname) + " " + names.release);

    const char* name = iphone::GetDeviceName();
    // EXPECT_EQ on two char pointers compares the addresses, not the text, so this proves that the
    // same buffer comes back.
    EXPECT_EQ(iphone::GetDeviceName(), name); // the same cached text, not a fresh query
    char host[256] = {};
    // The zeroed buffer and the byte held back keep the name terminated even if gethostname cuts
    // it short.
    gethostname(host, sizeof(host) - 1);
    EXPECT_STREQ(name, host);
}

TEST(SystemInfo, GivesTheFixedAnswersOfThePlatform)
{
    EXPECT_EQ(systeminfo::GetProcessorCount(), 1);
    EXPECT_EQ(systeminfo::GetPhysicalMemoryMB(), 90);
    EXPECT_EQ(systeminfo::GetSystemLanguage(), 40);
    EXPECT_EQ(systeminfo::GetProcessorType(), "ARMv6");
}

TEST(DeviceState, IdleTimerAndMainWindowAreStoredAndForwarded)
{
    s_IdleStates.clear();
    iphone::SetIdleTimerHandler(&RecordIdle);
    iphone::SetIdleTimerEnabled(false);
    EXPECT_FALSE(iphone::IsIdleTimerEnabled());
    iphone::SetIdleTimerEnabled(true);
    EXPECT_TRUE(iphone::IsIdleTimerEnabled());
    // The handler is process-wide, so it is removed before other tests can switch the idle timer.
    iphone::SetIdleTimerHandler(nullptr);
    EXPECT_EQ(s_IdleStates, (std::vector<bool>{false, true}));

    // Any address will do as a window handle here, since it is only stored and compared. It must
    // be cleared again because the variable dies with the test.
    int window = 0;
    EXPECT_EQ(iphone::GetOpenGLESView(), nullptr);
    iphone::SetMainWindow(&window);
    EXPECT_EQ(iphone::GetMainWindow(), &window);
    EXPECT_EQ(iphone::GetOpenGLESView(), &window);
    iphone::SetMainWindow(nullptr);
    EXPECT_EQ(iphone::GetOpenGLESView(), nullptr);
}

TEST(DeviceState, ScreenDimensionsStoreTheLongSideFirstWhateverTheOrder)
{
    ASSERT_NE(GetScreenManagerPtr(), nullptr) << "the process-wide Globals set up the screen manager";
    auto& screen = static_cast<ScreenManagerIPhone&>(GetScreenManager());
    // 320 x 480 and 480 x 320 must both end as 480 for the long side and 320 for the short one.
    iphone::SetScreenDimensions(320, 480);
    EXPECT_EQ(screen.GetLongSide(), 480);
    EXPECT_EQ(screen.GetShortSide(), 320);
    iphone::SetScreenDimensions(480, 320);
    EXPECT_EQ(screen.GetLongSide(), 480);
    EXPECT_EQ(screen.GetShortSide(), 320);
}

TEST(UserFolders, FollowXdgFoldersElseTheHomeDefaultsAndAreCreatedOnFirstUse)
{
    ScratchFolder scratch;
    // Declared after scratch, so it is destroyed first and the variables are back before the
    // scratch folder object goes away.
    ScopedEnvironment environment;
    environment.Set("XDG_DATA_HOME", (scratch.Path() + "/data").c_str());
    environment.Set("XDG_CACHE_HOME", (scratch.Path() + "/cache/deep").c_str());

    // The systeminfo function only composes the path. The global function of the same name also
    // creates the folder, as the next checks show.
    EXPECT_EQ(systeminfo::GetPersistentDataPath(), scratch.Path() + "/data/Quelt");
    EXPECT_FALSE(IsDirectoryCreated(scratch.Path() + "/data/Quelt"));
    EXPECT_EQ(GetPersistentDataPath(), scratch.Path() + "/data/Quelt");
    EXPECT_TRUE(IsDirectoryCreated(scratch.Path() + "/data/Quelt"));
    // Here three levels are missing, "cache", "deep" and "Quelt", and one call has to create them
    // all.
    EXPECT_EQ(GetTemporaryCachePath(), scratch.Path() + "/cache/deep/Quelt");
    EXPECT_TRUE(IsDirectoryCreated(scratch.Path() + "/cache/deep/Quelt"));

    // Unset or relative XDG folders fall back to the home defaults.
    environment.Set("HOME", scratch.Path().c_str());
    environment.Set("XDG_DATA_HOME", "relative/data");
    environment.Set("XDG_CACHE_HOME", nullptr);
    EXPECT_EQ(iphone::GetUserDirectory(), scratch.Path() + "/.local/share/Quelt");
    EXPECT_EQ(iphone::GetCacheDirectory(), scratch.Path() + "/.cache/Quelt");

    // With neither HOME nor an XDG folder there is nothing to build a path from, and the answer is
    // an empty string.
    environment.Set("HOME", nullptr);
    environment.Set("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(GetPersistentDataPath(), "");
}

TEST(UserFolders, CachePathBelowAFileIsEmpty)
{
    ScratchFolder scratch;
    // A regular file in place of the cache folder makes it impossible to create anything below it.
    scratch.WriteFile("blocker");
    ScopedEnvironment environment;
    environment.Set("XDG_CACHE_HOME", (scratch.Path() + "/blocker").c_str());
    EXPECT_EQ(GetTemporaryCachePath(), "");
}

TEST(UserFolders, ApplicationFolderNameCannotLeaveTheUserFolder)
{
    // An empty name or "." would mean the user folder itself, ".." its parent, and a slash would
    // nest or replace the path. A refusal leaves the current name as it was.
    for (const char* refused : {"", ".", "..", "a/b", "/abs"})
        EXPECT_FALSE(iphone::SetApplicationFolderName(refused)) << refused;
    EXPECT_EQ(iphone::GetApplicationFolderName(), "Quelt");
    ASSERT_TRUE(iphone::SetApplicationFolderName("Plovex"));
    EXPECT_EQ(iphone::GetApplicationFolderName(), "Plovex");
    // The name is process-wide, and the folder tests expect paths that end in "Quelt".
    ASSERT_TRUE(iphone::SetApplicationFolderName("Quelt"));
}

TEST(CreateDirectoryRecursive, CreatesMissingParentsAndRefusesFilesInTheWay)
{
    ScratchFolder scratch;
    scratch.WriteFile("file");
    const std::string root = scratch.Path();
    EXPECT_TRUE(CreateDirectoryRecursive(root + "/a/b/c"));
    EXPECT_TRUE(IsDirectoryCreated(root + "/a/b/c"));
    EXPECT_TRUE(CreateDirectoryRecursive(root + "/a/b")); // already there
    EXPECT_FALSE(CreateDirectoryRecursive(root + "/file"));
    // Here the parent itself is a file. The next check goes one level deeper, so the failure has
    // to travel up through a parent that is also missing.
    EXPECT_FALSE(CreateDirectoryRecursive(root + "/file/below"));
    EXPECT_FALSE(CreateDirectoryRecursive(root + "/file/below/deeper"));
    EXPECT_FALSE(CreateDirectoryRecursive(""));
}

TEST(ApplicationPaths, BundleIsTheExecutablesFolderAndDataLiesInside)
{
    char buffer[4096] = {};
    // readlink does not terminate its result, so the zeroed buffer with one byte held back does
    // it.
    ASSERT_GT(readlink("/proc/self/exe", buffer, sizeof(buffer) - 1), 0);
    std::string executable = buffer;
    const std::string folder = executable.substr(0, executable.rfind('/'));
    EXPECT_EQ(GetApplicationPath(), folder);
    EXPECT_EQ(GetApplicationFolder(), folder);
    EXPECT_EQ(GetAppDataPath(), folder + "/Data");
}

TEST(GlobalsObject, SetsUpAndTearsDownInOrderAndReleasesTheLogHandlers)
{
    s_ServiceCalls.clear();
    // Must exist before Globals, since the test shows that releasing Globals also cuts off a
    // capture that was already listening.
    LogCapture log;
    {
        GlobalServices services;
        services.initGUIClipGlobals = &InitGUI;
        services.initScreenManager = &InitScreen;
        services.releaseGUIClipGlobals = &ReleaseGUI;
        services.releaseScreenManager = &ReleaseScreen;
        Globals globals(services);
        EXPECT_EQ(s_ServiceCalls, (std::vector<std::string>{"init gui", "init screen"}));
        ErrorString("while alive");
    }
    // The GUI part goes first both ways: release follows the order of initialization and does not
    // reverse it.
    EXPECT_EQ(s_ServiceCalls,
              (std::vector<std::string>{"init gui", "init screen", "release gui", "release screen"}));
    ErrorString("after release");
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"while alive"}));
}
