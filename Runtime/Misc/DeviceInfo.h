// Runtime/Misc/DeviceInfo.h
// The device's identity and the fixed system answers of this platform, for the script API's device
// and system queries. On this desktop edition the device is the Linux machine the player runs on:
//
//   (the device's unique identifier is a per-install value kept beside the player preferences:
//   Runtime/Input/DeviceIdentifier.h)
//   GetDeviceModel             "PC"
//   GetDeviceSystemName        the kernel's name (uname: "Linux")
//   GetDeviceSystemVersion     the kernel's release (uname, e.g. "6.1.0-18-amd64")
//   GetDeviceName              the host name
//   GetDeviceGeneration        from the machine string (uname's hardware name, e.g. "x86_64"), which
//                              no handheld generation matches: 0, after printing
//                              "UNRECOGNIZED device generation: <string>" once
//
// Each string is read at its first query and cached for the rest of the run. The idle timer and
// the main window are what the application shell registers here. Main thread only.
#pragma once
#include <string>

namespace iphone
{
// The handheld generations; 0 for anything unrecognised.
enum DeviceGeneration
{
    kDeviceGenerationUnknown = 0,
    kiPhone = 1,
    kiPhone3G = 2,
    kiPhone3GS = 3,
    kiPodTouch1Gen = 4,
    kiPodTouch2Gen = 5,
    kiPodTouch3Gen = 6,
    kiPad1Gen = 7,
    kiPhone4 = 8,
    kiPodTouch4Gen = 9
};

// The generation of a machine string ("iPhone1,1" ... "iPod4,1"); 0 for anything else. Prints nothing.
int GetDeviceGenerationFromMachineString(const std::string& machine);
// The generation of this machine, computed once (the unrecognised message is printed at most once).
int GetDeviceGeneration();
// The machine string of this machine (uname's hardware name).
std::string GetMachineString();

const char* GetDeviceModel();
const char* GetDeviceSystemName();
const char* GetDeviceSystemVersion();
const char* GetDeviceName();

// The idle timer (screen saver and blanking). The shell installs the handler that applies it; the
// state is kept either way. Enabled at start.
typedef void (*IdleTimerHandler)(bool enabled);
void SetIdleTimerHandler(IdleTimerHandler handler);
void SetIdleTimerEnabled(bool enabled);
bool IsIdleTimerEnabled();

// The application window, opaque here, registered at start-up (null again when it closes). On this
// edition the window holds exactly one view, the GL view, so the window is also that view.
void SetMainWindow(void* window);
void* GetMainWindow();
// The GL view of the main window, or null without a window.
void* GetOpenGLESView();

// The user's documents folder of this application: $XDG_DATA_HOME/<application folder>, or
// ~/.local/share/<application folder> when XDG_DATA_HOME is unset or not absolute. Empty without a
// home directory. Not created here.
std::string GetUserDirectory();
// The same under $XDG_CACHE_HOME, else ~/.cache.
std::string GetCacheDirectory();

// The name of the application folder under the user folders ("Quelt" until set). A name that could
// leave the user folder (empty, ".", "..", or holding '/') is refused and false returned.
bool SetApplicationFolderName(const std::string& name);
const std::string& GetApplicationFolderName();
} // namespace iphone

// Fixed answers of this platform (the handheld the player presents itself as).
namespace systeminfo
{
int GetProcessorCount();             // 1 (the physics scene set-up relies on it)
int GetPhysicalMemoryMB();           // 90
int GetSystemLanguage();             // 40
std::string GetProcessorType();      // "ARMv6"
std::string GetOperatingSystem();    // "<system name> <system version>"
std::string GetPersistentDataPath(); // iphone::GetUserDirectory
std::string GetTemporaryCachePath(); // iphone::GetCacheDirectory
} // namespace systeminfo
