// Runtime/Misc/PlatformPaths.h
// The application's folders. The application folder (the "bundle") is the folder that holds the
// executable and its Data/ folder; the data path is that folder joined with "Data". The persistent
// data path and the temporary cache path are the user's documents and cache folders of this
// application (DeviceInfo.h), created on first use. Main thread only.
#pragma once
#include <string>

// The folder holding the running executable (read once from /proc/self/exe and cached).
std::string GetApplicationPath();
std::string GetApplicationFolder();
// GetApplicationFolder() + "/Data".
std::string GetAppDataPath();

// The documents folder, created when missing; empty when there is none or creating it failed.
std::string GetPersistentDataPath();
// The cache folder, the same way.
std::string GetTemporaryCachePath();

// Creates the directory and any missing parents. True when the path is (now) a directory; false when
// it or a parent is a file, or a creation failed.
bool CreateDirectoryRecursive(const std::string& path);
