// Runtime/Serialize/PathNamePersistentManager.h
// The persistent manager of the player: files are named by path. Look-ups ignore letter case (the key is
// the lower-cased path), while the stored name keeps the spelling of its first use.
#pragma once
#include "Runtime/Serialize/PersistentManager.h"

class PathNamePersistentManager : public PersistentManager
{
public:
    // `options` is kept and has no effect; `cacheCount` as PersistentManager. Start-up passes 0, 2.
    PathNamePersistentManager(int options, int cacheCount);
    ~PathNamePersistentManager() override;

    int InsertFileIdentifierInternal(const FileIdentifier& identifier, bool create) override;
    int InsertPathNameInternal(const std::string& path, bool create) override;
    std::string PathIDToPathNameInternal(int fileIndex) override;
    FileIdentifier PathIDToFileIdentifierInternal(int fileIndex) override;

private:
    [[maybe_unused]] int m_Options; // kept as given; nothing reads it
    std::map<std::string, int> m_PathToStreamID;
    std::vector<std::string> m_StreamIDToPath;
};
