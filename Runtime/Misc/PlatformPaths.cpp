#include "Runtime/Misc/PlatformPaths.h"

#include "Runtime/Misc/DeviceInfo.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <climits>
#include <unistd.h>

namespace
{
std::string ReadExecutableFolder()
{
    char buffer[PATH_MAX + 1] = {};
    const ssize_t length = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (length <= 0)
        return std::string();
    return DeleteLastPathNameComponent(std::string(buffer, static_cast<size_t>(length)));
}

// The path, created when missing; empty when there is none or it cannot be made.
std::string EnsureDirectory(const std::string& path)
{
    if (path.empty())
        return std::string();
    return CreateDirectoryRecursive(path) ? path : std::string();
}
} // namespace

std::string GetApplicationPath()
{
    static const std::string s_Path = ReadExecutableFolder();
    return s_Path;
}

std::string GetApplicationFolder()
{
    return GetApplicationPath();
}

std::string GetAppDataPath()
{
    return AppendPathName(GetApplicationFolder(), "Data");
}

std::string GetPersistentDataPath()
{
    return EnsureDirectory(systeminfo::GetPersistentDataPath());
}

std::string GetTemporaryCachePath()
{
    return EnsureDirectory(systeminfo::GetTemporaryCachePath());
}

bool CreateDirectoryRecursive(const std::string& path)
{
    if (path.empty())
        return false;
    const size_t slash = path.rfind('/');
    // The root, or a name relative to the current directory, has a parent that always exists.
    const bool parentExists = slash == std::string::npos ||
                              IsDirectoryCreated(slash == 0 ? std::string("/") : path.substr(0, slash));
    if (parentExists)
    {
        if (IsDirectoryCreated(path))
            return true;
        if (IsFileCreated(path))
            return false;
        return CreateDirectory(path);
    }
    // slash > 0 here: "/" itself always exists.
    if (!CreateDirectoryRecursive(path.substr(0, slash)))
        return false;
    return CreateDirectory(path);
}
