/*
 * Gives each file path a dense index and turns indices back into paths. The map finds the index by
 * lower-cased path, and the list holds the path at the position that is its index. AddStream runs
 * once for each new path, so the base class's tables by file index grow in step with the list.
 */
#include "Runtime/Serialize/PathNamePersistentManager.h"

#include "Runtime/Utilities/StringUtilities.h"

PathNamePersistentManager::PathNamePersistentManager(int options, int cacheCount)
    : PersistentManager(cacheCount), m_Options(options)
{
}

PathNamePersistentManager::~PathNamePersistentManager() = default;

int PathNamePersistentManager::InsertFileIdentifierInternal(const FileIdentifier& identifier, bool create)
{
    return InsertPathNameInternal(identifier.pathName, create);
}

int PathNamePersistentManager::InsertPathNameInternal(const std::string& path, bool create)
{
    Mutex::AutoLock lock(m_Mutex);
    const std::string key = ToLower(path);
    auto found = m_PathToStreamID.find(key);
    if (found != m_PathToStreamID.end())
        return found->second;
    if (!create)
        return -1;
    // The next index is the list's length, so it must be taken before push_back: after two paths,
    // the third gets 2.
    const int index = static_cast<int>(m_StreamIDToPath.size());
    m_PathToStreamID.emplace(key, index);
    m_StreamIDToPath.push_back(path);
    AddStream();
    return index;
}

std::string PathNamePersistentManager::PathIDToPathNameInternal(int fileIndex)
{
    Mutex::AutoLock lock(m_Mutex);
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_StreamIDToPath.size())
        return std::string();
    return m_StreamIDToPath[fileIndex];
}

FileIdentifier PathNamePersistentManager::PathIDToFileIdentifierInternal(int fileIndex)
{
    FileIdentifier identifier;
    identifier.pathName = PathIDToPathNameInternal(fileIndex);
    return identifier;
}
