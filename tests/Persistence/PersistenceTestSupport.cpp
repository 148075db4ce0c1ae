// Starts the engine core once for the test program with the test class registered, and implements the
// shared fixture and captures.
#include "tests/Persistence/PersistenceTestSupport.h"

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/EngineStartup.h"

#include <cstdio>
#include <cstdlib>

// Gives each persistence test its own manager over a fresh temporary folder, and starts the engine
// classes once for the whole program through a global gtest environment. A test gets instance IDs
// from the manager, makes objects under them, writes these to files and unloads them, so that a
// later reference has to load from disk. TearDown undoes this in order: live file objects first,
// then the manager, then the folder.
IMPLEMENT_CLASS(PersistTestAsset)
IMPLEMENT_OBJECT_SERIALIZE(PersistTestAsset)

void PersistenceTest::SetUp()
{
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and
    // afterwards the same string holds the real folder name.
    std::string pattern = ::testing::TempDir() + "persistenceXXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_Folder = pattern;
    m_Manager = new PathNamePersistentManager(0, 2);
}

void PersistenceTest::TearDown()
{
    std::vector<Object*> live;
    Object::FindObjectsOfType(ClassID(Object), &live);
    // The list is a snapshot taken before the loop, so unloading an object does not disturb the
    // walk.
    for (Object* object : live)
    {
        if (object->GetInstanceID() > 0)
            UnloadObject(object);
    }
    delete m_Manager;
    m_Manager = nullptr;
    DeleteFileOrDirectory(m_Folder);
}

Object* PersistenceTest::MakeOfClass(int classID, const std::string& path, SInt32 localID)
{
    return Object::Produce(classID, m_Manager->GetInstanceIDFromPathAndFileID(path, localID));
}

void PersistenceTest::WriteAndUnload(const std::string& path, const std::vector<Object*>& objects)
{
    // A failed ASSERT returns from this helper only: the objects then stay live until TearDown,
    // and the calling test carries on.
    ASSERT_TRUE(m_Manager->WriteFile(path, objects, path));
    for (Object* object : objects)
        UnloadObject(object);
}

void PersistenceTest::Unload(int instanceID)
{
    UnloadObject(Object::IDToPointer(instanceID));
}

// ---- the environment -------------------------------------------------------------------------------------

namespace
{
class PersistenceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartEngineClasses(
            []
            {
                RegisterTransformClasses();
                RegisterClass_PersistTestAsset();
            });
    }
    void TearDown() override { Object::CleanupAllClasses(); }
};

// The initializer registers the environment before main runs. gtest takes ownership and deletes
// it, so the pointer is never read.
[[maybe_unused]] ::testing::Environment* const gPersistenceEnvironment =
    ::testing::AddGlobalTestEnvironment(new PersistenceEnvironment);
} // namespace
