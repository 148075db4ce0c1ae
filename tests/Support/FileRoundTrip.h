// Loads objects the way the player does: an object is written into a serialized file through the
// persistent manager, then read back from that file by reference, which repairs it (CheckConsistency)
// and wakes it (AwakeFromLoad). Tests of loaded settings use it instead of calling those steps by hand.
#pragma once
#include "Runtime/BaseClasses/BaseObject.h"

#include <string>
#include <vector>

class PersistentManager;

class FileRoundTrip
{
public:
    // Uses the process's persistent manager, or makes one over a temporary folder for its lifetime.
    FileRoundTrip();
    // Unloads every copy it loaded, then its own persistent manager and folder.
    ~FileRoundTrip();
    FileRoundTrip(const FileRoundTrip&) = delete;
    FileRoundTrip& operator=(const FileRoundTrip&) = delete;

    // A new object of `source`'s class holding its serialized fields, written into a file of its own
    // and loaded back from it; null (with a test failure) when the file cannot be written or read.
    // References to objects outside that file read back as null.
    Object* Load(Object& source);
    template <class T> T* Load(T& source) { return static_cast<T*>(Load(static_cast<Object&>(source))); }

private:
    std::string m_Folder;
    PersistentManager* m_OwnManager = nullptr;
    std::vector<SInt32> m_Loaded;
};
