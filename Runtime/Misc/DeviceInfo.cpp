/*
 * Answers questions about the device, the user's folders and the system from uname, gethostname,
 * environment variables and fixed values. The device strings are filled at their first query and
 * kept in gDeviceSettings, so the returned C strings stay valid. Folder paths are built anew at
 * each call from the environment and the application folder name, so SetApplicationFolderName
 * affects only paths requested after it. The systeminfo functions return constants or forward to
 * the iphone ones. The shared state has no lock.
 */
#include "Runtime/Misc/DeviceInfo.h"

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/utsname.h>
#include <unistd.h>

namespace iphone
{
namespace
{
// Five strings, each empty until its first query.
struct DeviceSettings
{
    std::string model;
    std::string systemName;
    std::string systemVersion;
    std::string name;
    // Separate flags, because an empty string can be a valid cached answer, as when gethostname
    // fails.
    bool hasModel = false;
    bool hasSystemName = false;
    bool hasSystemVersion = false;
    bool hasName = false;
};
DeviceSettings gDeviceSettings;

IdleTimerHandler s_IdleTimerHandler = nullptr;
bool s_IdleTimerEnabled = true;
// An opaque pointer that is only stored and handed back, never used or freed here.
void* s_MainWindow = nullptr;

std::string& ApplicationFolderName()
{
    // Built on first use, so even a static initializer elsewhere can ask for it.
    static std::string s_Name = "Quelt";
    return s_Name;
}

struct utsname ReadUname()
{
    struct utsname names = {};
    // A failed call yields zeroed fields, which callers read as empty strings.
    if (uname(&names) != 0)
        names = {};
    return names;
}

// $variable when it is an absolute path, else $HOME/fallback; joined with the application folder.
std::string UserFolder(const char* variable, const char* fallback)
{
    // With the variable unset or relative and HOME at /home/user, the fallback .cache leads to
    // /home/user/.cache/Quelt under the default name. Without an absolute HOME either, the result
    // is empty, which callers must expect.
    std::string base;
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/')
        base = value;
    else
    {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/')
            return std::string();
        base = AppendPathName(home, fallback);
    }
    return AppendPathName(base, ApplicationFolderName());
}
} // namespace

int GetDeviceGenerationFromMachineString(const std::string& machine)
{
    static const struct
    {
        const char* machine;
        int generation;
    } kGenerations[] = {
        {"iPhone1,1", kiPhone},      {"iPhone1,2", kiPhone3G},    {"iPhone2,1", kiPhone3GS},
        {"iPod1,1", kiPodTouch1Gen}, {"iPod2,1", kiPodTouch2Gen}, {"iPod3,1", kiPodTouch3Gen},
        {"iPad1,1", kiPad1Gen},      {"iPhone3,1", kiPhone4},     {"iPod4,1", kiPodTouch4Gen}};
    // Only exact matches count: "iPhone3,2" is not in the table and gives unknown.
    for (const auto& entry : kGenerations)
    {
        if (machine == entry.machine)
            return entry.generation;
    }
    return kDeviceGenerationUnknown;
}

std::string GetMachineString()
{
    return ReadUname().machine;
}

int GetDeviceGeneration()
{
    static bool s_Detected = false;
    static int s_Generation = kDeviceGenerationUnknown;
    // The flag, not the value, marks detection as done: unknown is a result too, and is reported
    // only once.
    if (!s_Detected)
    {
        s_Detected = true;
        const std::string machine = GetMachineString();
        s_Generation = GetDeviceGenerationFromMachineString(machine);
        if (s_Generation == kDeviceGenerationUnknown)
        {
            std::printf("UNRECOGNIZED device generation: %s\n", machine.c_str());
            std::fflush(stdout);
        }
    }
    return s_Generation;
}

const char* GetDeviceModel()
{
    if (!gDeviceSettings.hasModel)
    {
        gDeviceSettings.model = "PC";
        gDeviceSettings.hasModel = true;
    }
    return gDeviceSettings.model.c_str();
}

const char* GetDeviceSystemName()
{
    if (!gDeviceSettings.hasSystemName)
    {
        gDeviceSettings.systemName = ReadUname().sysname;
        gDeviceSettings.hasSystemName = true;
    }
    return gDeviceSettings.systemName.c_str();
}

const char* GetDeviceSystemVersion()
{
    if (!gDeviceSettings.hasSystemVersion)
    {
        // This is the kernel's release string, not the version of a distribution.
        gDeviceSettings.systemVersion = ReadUname().release;
        gDeviceSettings.hasSystemVersion = true;
    }
    return gDeviceSettings.systemVersion.c_str();
}

const char* GetDeviceName()
{
    if (!gDeviceSettings.hasName)
    {
        char host[256] = {};
        // The size passed leaves the last zero byte untouched, so even a truncated host name stays
        // terminated. On failure the empty name is kept and not queried again.
        if (gethostname(host, sizeof(host) - 1) != 0)
            host[0] = '\0';
        gDeviceSettings.name = host;
        gDeviceSettings.hasName = true;
    }
    return gDeviceSettings.name.c_str();
}

// Installing a handler does not report the current state; it hears only of later
// SetIdleTimerEnabled calls.
void SetIdleTimerHandler(IdleTimerHandler handler)
{
    s_IdleTimerHandler = handler;
}

void SetIdleTimerEnabled(bool enabled)
{
    // Stored before the handler runs, so a handler that asks IsIdleTimerEnabled sees the new
    // value. It is called even when the value did not change.
    s_IdleTimerEnabled = enabled;
    if (s_IdleTimerHandler != nullptr)
        s_IdleTimerHandler(enabled);
}

bool IsIdleTimerEnabled()
{
    return s_IdleTimerEnabled;
}

void SetMainWindow(void* window)
{
    s_MainWindow = window;
}

void* GetMainWindow()
{
    return s_MainWindow;
}

void* GetOpenGLESView()
{
    // The view and the main window are the same pointer here.
    return s_MainWindow;
}

std::string GetUserDirectory()
{
    return UserFolder("XDG_DATA_HOME", ".local/share");
}

std::string GetCacheDirectory()
{
    return UserFolder("XDG_CACHE_HOME", ".cache");
}

bool SetApplicationFolderName(const std::string& name)
{
    // The name must be a single path component, since the others would lead to the base folder
    // itself, its parent or a nested path. A refused name leaves the old one in place.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return false;
    ApplicationFolderName() = name;
    return true;
}

const std::string& GetApplicationFolderName()
{
    return ApplicationFolderName();
}
} // namespace iphone

namespace systeminfo
{
// This and the next three functions answer constants, whatever machine the program runs on.
int GetProcessorCount()
{
    return 1;
}

int GetPhysicalMemoryMB()
{
    return 90;
}

int GetSystemLanguage()
{
    return 40;
}

std::string GetProcessorType()
{
    return "ARMv6";
}

std::string GetOperatingSystem()
{
    // Joins the two uname fields, giving for example "Linux 6.1.0".
    return std::string(iphone::GetDeviceSystemName()) + " " + iphone::GetDeviceSystemVersion();
}

std::string GetPersistentDataPath()
{
    return iphone::GetUserDirectory();
}

std::string GetTemporaryCachePath()
{
    return iphone::GetCacheDirectory();
}
} // namespace systeminfo
