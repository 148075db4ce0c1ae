/*
 * Checks a request first, then either acts on it at once or stores it for a later taker. URLs and
 * vibrations go straight to a replaceable function pointer, while a screenshot path waits in a
 * single string until the capture takes it. These hooks, the counter and the string are plain
 * globals without a lock, which is why one thread must make the calls. The detached reaping thread
 * touches none of them.
 */
#include "Runtime/Misc/SystemServices.h"
#include "Runtime/Misc/PlatformPaths.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cctype>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
bool HasPrefixIgnoringCase(const std::string& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i)
        if (i >= text.size() ||
            std::tolower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(prefix[i]))
            return false;
    return true;
}

// Starts the desktop's opener without a shell; a detached thread reaps it so no zombie stays behind.
void OpenWithDesktopOpener(const std::string& url)
{
    // argv needs writable characters, so the URL is copied; the child has its own copy of the
    // arguments once the spawn returns.
    std::string argument = url;
    char* argv[] = {const_cast<char*>("xdg-open"), argument.data(), nullptr};
    pid_t opener = 0;
    if (posix_spawnp(&opener, "xdg-open", nullptr, nullptr, argv, environ) != 0)
        return;
    std::thread(
        [opener]
        {
            int status = 0;
            waitpid(opener, &status, 0);
        })
        .detach();
}

URLOpener s_Opener = nullptr;
VibrationHandler s_VibrationHandler = nullptr;
int s_VibrationCount = 0;
// The frame's screenshot request: only the last one of a frame is written, so only it is kept.
std::string s_Screenshot;
bool s_CaptureInstalled = false;
} // namespace

bool IsOpenableURL(const std::string& url)
{
    // The cast keeps UTF-8 bytes from 0x80 up from turning negative where char is signed and being
    // refused as control bytes.
    for (char c : url)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    return HasPrefixIgnoringCase(url, "http://") || HasPrefixIgnoringCase(url, "https://") ||
           HasPrefixIgnoringCase(url, "mailto:");
}

void OpenURL(const std::string& url)
{
    if (!IsOpenableURL(url))
        return;
    if (s_Opener != nullptr)
        s_Opener(url);
    else
        OpenWithDesktopOpener(url);
}

void SetURLOpener(URLOpener opener)
{
    s_Opener = opener;
}

void Vibrate()
{
    // Counted before the handler runs, so a handler that reads the count finds its own request
    // included.
    ++s_VibrationCount;
    if (s_VibrationHandler != nullptr)
        s_VibrationHandler();
}

int GetVibrationCount()
{
    return s_VibrationCount;
}

void SetVibrationHandler(VibrationHandler handler)
{
    s_VibrationHandler = handler;
}

bool IsValidScreenshotName(const std::string& name)
{
    if (name.empty() || name[0] == '/')
        return false;
    size_t start = 0;
    // The bound includes size() so that a trailing slash is caught: for "a/" the second pass
    // starts at 2, finds an empty part and refuses the name.
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string::npos)
            return false;
        start = end + 1;
    }
    return true;
}

bool QueueScreenshot(const std::string& name)
{
    if (!IsValidScreenshotName(name))
    {
        ErrorString("CaptureScreenshot: '" + name +
                    "' is not a file name below the persistent data path (no absolute path, no '..').");
        return false;
    }
    const std::string folder = GetPersistentDataPath();
    if (folder.empty())
    {
        ErrorString("CaptureScreenshot: there is no persistent data path to write '" + name + "' to.");
        return false;
    }
    if (!s_CaptureInstalled)
    {
        ErrorString("CaptureScreenshot: this player does not capture screenshots yet; '" + name +
                    "' is not written.");
        return false;
    }
    // Reached only after every check has passed, so a refused request leaves an earlier queued
    // path in place.
    s_Screenshot = folder + "/" + name;
    return true;
}

void SetScreenshotCaptureInstalled(bool installed)
{
    s_CaptureInstalled = installed;
}

std::string TakeQueuedScreenshot()
{
    std::string taken;
    taken.swap(s_Screenshot);
    return taken;
}
