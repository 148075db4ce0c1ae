/*
 * Sends an object through memory into a twin, writes the twin to a file, then drops it and
 * resolves its instance ID again. The IDs gathered in m_Loaded number the next file and tell the
 * destructor what to unload.
 */
#include "tests/Support/FileRoundTrip.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/File.h"

#include <gtest/gtest.h>

#include <cstdlib>

FileRoundTrip::FileRoundTrip()
{
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
    // string.
    std::string pattern = ::testing::TempDir() + "roundtripXXXXXX";
    if (mkdtemp(pattern.data()) != nullptr)
        m_Folder = pattern;
    else
        ADD_FAILURE() << "no temporary folder for the round trip";
    if (GetPersistentManager() == nullptr)
        m_OwnManager = new PathNamePersistentManager(0, 2);
}

FileRoundTrip::~FileRoundTrip()
{
    for (SInt32 instanceID : m_Loaded)
    {
        // Looked up by ID because a copy may already be gone, or may never have loaded.
        if (Object* object = Object::IDToPointer(instanceID))
            UnloadObject(object);
    }
    delete m_OwnManager;
    if (!m_Folder.empty())
        DeleteFileOrDirectory(m_Folder);
}

Object* FileRoundTrip::Load(Object& source)
{
    PersistentManager* manager = GetPersistentManager();
    if (manager == nullptr || m_Folder.empty())
        return nullptr;
    // The first file is object0, the next object1; a failed write records no ID, so its name is
    // used again.
    const std::string path = m_Folder + "/object" + std::to_string(m_Loaded.size());
    const SInt32 instanceID = manager->GetInstanceIDFromPathAndFileID(path, 1);

    // The copy that goes into the file carries the file's identity; it leaves memory once written.
    Object* written = Object::Produce(source.GetClassID(), instanceID);
    if (written == nullptr)
    {
        ADD_FAILURE() << "class " << source.GetClassID() << " cannot be produced";
        return nullptr;
    }
    std::vector<UInt8> bytes;
    WriteObjectToVector(source, bytes);
    ReadObjectFromVector(*written, bytes);
    const bool wrote = manager->WriteFile(path, {written}, path);
    // The twin holds the very ID resolved below; left in memory, it could be found instead of the
    // file's object.
    UnloadObject(written);
    if (!wrote)
    {
        ADD_FAILURE() << "the object could not be written into " << path;
        return nullptr;
    }

    m_Loaded.push_back(instanceID);
    Object* loaded = PPtr<Object>::FromInstanceID(instanceID);
    if (loaded == nullptr)
        ADD_FAILURE() << "the object could not be loaded from " << path;
    return loaded;
}
