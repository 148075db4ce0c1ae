/*
 * Serves the identifier from a process-wide cache: the first query takes it from the stored file
 * or draws a new one, and later queries return the same string until the cache is forgotten.
 */
#include "Runtime/Input/DeviceIdentifier.h"
#include "Runtime/Input/PlayerPrefs.h"
#include "Runtime/Input/PreferencesFile.h"
#include "Runtime/Utilities/LogAssert.h"

#include <random>

namespace
{
const char kFileName[] = "deviceidentifier.txt";
const size_t kDigitCount = 40;

bool s_Known = false;
std::string s_Identifier;

bool IsIdentifier(const std::string& text)
{
    return text.size() == kDigitCount && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string NewIdentifier()
{
    std::random_device source; // the kernel's random source
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    while (text.size() < kDigitCount)
    {
        // One 32-bit draw gives up to eight digits, lowest four bits first, so 40 digits take five
        // draws.
        unsigned int bits = source();
        for (int i = 0; i < 8 && text.size() < kDigitCount; ++i, bits >>= 4)
            text += kDigits[bits & 15];
    }
    return text;
}

std::string LoadOrCreate()
{
    const std::string folder = PlayerPrefs::GetStoreFolder();
    if (folder.empty())
        return NewIdentifier();
    const std::string path = folder + "/" + kFileName;
    std::string text, error;
    if (ReadPreferencesFile(path, text, error) == PreferencesReadResult::kRead)
    {
        // The saved text ends in one newline, so one is removed before the strict length check;
        // any further character makes the file count as malformed.
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        if (IsIdentifier(text))
            return text;
    }
    const std::string identifier = NewIdentifier();
    if (!CreatePreferencesFolder(folder, error) ||
        !WritePreferencesFileAtomically(path, identifier + "\n", error))
        WarningString("The device identifier could not be saved (" + error +
                      "); it holds for this run only.");
    return identifier;
}
} // namespace

const char* iphone::GetDeviceUniqueIdentifier()
{
    if (!s_Known)
    {
        s_Identifier = LoadOrCreate();
        s_Known = true;
    }
    // The pointer leads into `s_Identifier`, so it must not be used after
    // ForgetDeviceUniqueIdentifier.
    return s_Identifier.c_str();
}

void ForgetDeviceUniqueIdentifier()
{
    s_Known = false;
    s_Identifier.clear();
}
