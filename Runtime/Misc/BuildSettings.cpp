/*
 * Turns a scene name or level index into the pair of files to load, and packs a version string
 * into a comparable integer. GetLevelAndAssetPath tries an asset bundle scene first when only a
 * name is given, then falls back on the build settings. Those hold file names that AwakeFromLoad
 * derives from the scene paths. SetLevels and SetVersion do not refresh the derived names or the
 * integer version, so they follow a change only once AwakeFromLoad has run.
 */
#include "Runtime/Misc/BuildSettings.h"

#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtilities.h"

IMPLEMENT_CLASS(BuildSettings)
IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)

namespace
{
LateBoundLevelQuery s_LateBoundLevelQuery = nullptr;
} // namespace

BuildSettings::BuildSettings(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Version(kDefaultVersion)
{
    // Settings used without being loaded still have a number that matches their text: the default
    // "1.6.0" packs to 0x01608000.
    m_IntVersion = GetNumericVersion(m_Version);
}

void BuildSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The copy only gives the list its length; its entries are then overwritten by position, so a
    // scene path never serves as a file name.
    m_LevelFileNames = m_Levels;
    if (m_LevelFileNames.empty())
    {
        m_LevelFileNames.push_back("mainData");
        // Both lists must stay the same length, because GetLevelCount measures m_Levels while
        // GetLevelPathName checks its index against m_LevelFileNames.
        m_Levels.assign(1, std::string());
    }
    else
    {
        m_LevelFileNames[0] = "mainData";
        // Level 0 lives in "mainData", so the numbers lag by one: index 1 is "level0" and index 3
        // is "level2".
        for (size_t i = 1; i < m_LevelFileNames.size(); ++i)
            m_LevelFileNames[i] = Format("level%d", static_cast<int>(i) - 1);
    }
    m_IntVersion = GetNumericVersion(m_Version);
}

std::string BuildSettings::GetLevelPathName(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_LevelFileNames.size()))
        return std::string();
    return m_LevelFileNames[index];
}

std::string BuildSettings::GetLevelName(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_Levels.size()))
        return std::string();
    return DeletePathNameExtension(GetLastPathNameComponent(m_Levels[index]));
}

int BuildSettings::GetLevelIndex(const std::string& name) const
{
    // Scenes with the same file name in different folders reduce to the same name, so the later
    // one can be reached by index only.
    for (size_t i = 0; i < m_Levels.size(); ++i)
    {
        if (StrICmp(GetLevelName(static_cast<int>(i)), name) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// ---- numeric version ------------------------------------------------------------------------------

namespace
{
// A digit character's value; anything else counts 0 so that no field can leave its four bits.
int DigitAt(const std::string& text, size_t index)
{
    if (index >= text.size())
        return 0;
    const char c = text[index];
    return (c >= '0' && c <= '9') ? c - '0' : 0;
}

// The codes rise from d through a and b to f and r, so versions that differ only in kind compare
// in that order. An unknown letter sorts below them all.
int ReleaseKindCode(char kind)
{
    switch (kind)
    {
    case 'd':
    case 'D':
        return 2;
    case 'a':
    case 'A':
        return 4;
    case 'b':
    case 'B':
        return 6;
    case 'f':
    case 'F':
    case 'r':
    case 'R':
        return 8;
    default:
        return 0;
    }
}
} // namespace

// Reads left to right with single-digit minor and fix fields. "2.6.1f3" yields the fields 0, 2, 6,
// 1, 8, 0, 0, 3 and so packs to 0x02618003.
SInt32 GetNumericVersion(const std::string& version)
{
    if (version.empty())
        return 0;
    const size_t length = version.size();

    int major = DigitAt(version, 0);
    size_t position = 1;
    // A second major digit from 0 to 8 only: "19.0" is major 1 followed by a release kind of '9'.
    if (position < length && version[position] >= '0' && version[position] <= '8')
    {
        major = major * 10 + DigitAt(version, position);
        ++position;
    }

    int minor = 0;
    int fix = 0;
    // A version without a kind packs as a release: "2.6" gives 0x02608000, which is above
    // "2.6.0b9" at 0x02606009.
    char kind = 'r';
    bool hasBuild = false;
    if (position < length)
    {
        // Anything but a dot ends the number part early: "3b2" keeps minor and fix at 0 and gives
        // kind b, build 2.
        if (version[position] != '.')
        {
            kind = version[position++];
            hasBuild = true;
        }
        else
        {
            ++position;
            if (position < length)
                minor = DigitAt(version, position++);
            if (position < length)
            {
                if (version[position] != '.')
                {
                    kind = version[position++];
                    hasBuild = true;
                }
                else
                {
                    ++position;
                    if (position < length)
                        fix = DigitAt(version, position++);
                    if (position < length)
                    {
                        kind = version[position++];
                        hasBuild = true;
                    }
                }
            }
        }
    }

    int build = 0;
    if (hasBuild)
    {
        // At most three characters are read and the rest ignored. A non-digit among them still
        // shifts the number, so "f1x" gives build 10.
        for (int digits = 0; digits < 3 && position < length; ++digits)
            build = build * 10 + DigitAt(version, position++);
    }

    const UInt32 fields[8] = {static_cast<UInt32>((major / 10) % 10),
                              static_cast<UInt32>(major % 10),
                              static_cast<UInt32>(minor),
                              static_cast<UInt32>(fix),
                              static_cast<UInt32>(ReleaseKindCode(kind)),
                              static_cast<UInt32>((build / 100) % 10),
                              static_cast<UInt32>((build / 10) % 10),
                              static_cast<UInt32>(build % 10)};
    UInt32 packed = 0;
    for (UInt32 field : fields)
        packed = (packed << 4) | (field & 0xF);
    return static_cast<SInt32>(packed);
}

// ---- level files ----------------------------------------------------------------------------------

void SetLateBoundLevelQuery(LateBoundLevelQuery query)
{
    s_LateBoundLevelQuery = query;
}

bool GetHasLateBoundLevelFromAssetBundle(const std::string& name)
{
    const std::string file = Format("BuildPlayer-%s", name.c_str());
    // An installed query replaces the manager entirely: its "no" is final and the manager is not
    // asked as well.
    if (s_LateBoundLevelQuery != nullptr)
        return s_LateBoundLevelQuery(file);
    PersistentManager* manager = GetPersistentManager();
    if (manager == nullptr)
        return false;
    // Nothing releases this lock by scope, so no return may be placed between Lock and Unlock.
    manager->Lock();
    const bool held = manager->HasMemoryOrCachedSerializedFile(file);
    manager->Unlock();
    return held;
}

bool GetLevelAndAssetPath(const std::string& name, int index, std::string* levelPath, std::string* assetPath,
                          int* levelIndex)
{
    // The name is read after this point, so it must not be the same string object as either
    // output.
    levelPath->clear();
    assetPath->clear();
    *levelIndex = -1;

    // A bundle's scene wins over a scene of the same name in the build; a caller that passes an
    // index skips the bundle test.
    if (index == -1 && GetHasLateBoundLevelFromAssetBundle(name))
    {
        *levelPath = Format("BuildPlayer-%s", name.c_str());
        *assetPath = Format("BuildPlayer-%s.sharedAssets", name.c_str());
        return true;
    }

    BuildSettings* settings = GetBuildSettingsPtr();
    // An unknown name leaves the index at -1, for which GetLevelPathName answers an empty string,
    // so it ends in the same error as an index out of range.
    if (index == -1 && settings != nullptr)
        index = settings->GetLevelIndex(name);

    const std::string file = settings != nullptr ? settings->GetLevelPathName(index) : std::string();
    if (!file.empty() && IsFileCreated(file))
    {
        *levelPath = file;
        *assetPath = Format("sharedassets%d.assets", index);
        *levelIndex = index;
        return true;
    }

    ErrorString(Format("Level '%s' (%d) couldn't be loaded because it has not been added to the build "
                       "settings.\nTo add a level to the build settings use the menu File->Build Settings...",
                       name.c_str(), index));
    return false;
}

int PlayerGetLevelCount()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr ? settings->GetLevelCount() : 0;
}
