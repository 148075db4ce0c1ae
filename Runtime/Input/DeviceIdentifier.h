// Runtime/Input/DeviceIdentifier.h
// The device's unique identifier as scripts see it: 40 lower-case hex digits drawn at random once per
// install and kept in its own file, "deviceidentifier.txt", beside the preferences file (so
// PlayerPrefs.DeleteAll leaves it, and nothing about the machine itself is revealed). A missing or
// malformed file is replaced by a new value (written atomically, mode 0600); when it cannot be
// written, or the preferences live in memory only, the value holds for this run only. Read once and
// cached. Main thread only.
#pragma once
#include <string>

namespace iphone
{
const char* GetDeviceUniqueIdentifier();
} // namespace iphone

// Forgets the cached identifier; the next query reads the file again (for tests).
void ForgetDeviceUniqueIdentifier();
