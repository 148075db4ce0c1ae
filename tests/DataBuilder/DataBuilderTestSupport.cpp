// Starts the engine for building once for the test program, with the test classes, and implements the
// shared helpers.
#include "tests/DataBuilder/DataBuilderTestSupport.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Tools/DataBuilder/BuilderClassRegistry.h"
#include "Tools/DataBuilder/BuilderStartup.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

// Prepares the engine once for the whole test program and gives the tests a way back from built
// bytes to live objects. A global environment registers the two test classes before the first test
// runs. Within a test, ScopedLocalReferences swaps one engine hook so that references read from a
// file carry their file index and local ID inside the instance ID, and DecodeReference takes them
// apart again. BuiltFileReader copies built bytes into blocks, opens them as a serialized file and
// creates objects that the caller must unload.
IMPLEMENT_CLASS(TestBuilderFields)
IMPLEMENT_OBJECT_SERIALIZE(TestBuilderFields)
IMPLEMENT_CLASS(TestLevelSettings)
IMPLEMENT_OBJECT_SERIALIZE(TestLevelSettings)

namespace
{
void RegisterTestClasses()
{
    RegisterClass_TestBuilderFields();
    RegisterClass_TestLevelSettings();
}

// The tests' stand-in for a script component's extra fields: one field the class's Transfer never names.
void FillTestExtraField(Object& object, JSONRead& transfer)
{
    transfer.Transfer(static_cast<TestBuilderFields&>(object).m_ExtraField, "m_ExtraField");
}

class DataBuilderEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        InitializeDataBuilderEngine(&RegisterTestClasses);
        RegisterBuilderClass<TestBuilderFields>();
        RegisterBuilderClass<TestLevelSettings>();
        RegisterBuilderExtraFields(CLASS_TestBuilderFields, &FillTestExtraField);
    }
    void TearDown() override { Object::CleanupAllClasses(); }
};

// Runs during static initialization, ahead of main. GoogleTest takes ownership of the environment,
// so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const gDataBuilderEnvironment =
    ::testing::AddGlobalTestEnvironment(new DataBuilderEnvironment);

void LocalToInstanceID(const LocalSerializedObjectIdentifier& identifier, SInt32& instanceID)
{
    // Local ID 0 is the null reference and stays instance ID 0, whatever its file index.
    instanceID = identifier.localIdentifierInFile == 0
                     ? 0
                     : EncodeReference(identifier.localSerializedFileIndex, identifier.localIdentifierInFile);
}
} // namespace

SInt32 EncodeReference(SInt32 fileIndex, SInt32 localID)
{
    // File index 1 with local ID 4 gives 2 * 100004 = 200008, from which DecodeReference gets back
    // 1 and 4. The pair survives the round trip while local IDs stay within 0 to 99999.
    return 2 * (fileIndex * 100000 + localID);
}

LocalReference DecodeReference(SInt32 instanceID)
{
    LocalReference reference;
    reference.fileIndex = instanceID / 2 / 100000;
    reference.localID = instanceID / 2 % 100000;
    return reference;
}

ScopedLocalReferences::ScopedLocalReferences() : m_Previous(GetPersistentManagerHooks())
{
    PersistentManagerHooks hooks = m_Previous;
    hooks.localSerializedObjectIdentifierToInstanceID = &LocalToInstanceID;
    SetPersistentManagerHooks(hooks);
}

ScopedLocalReferences::~ScopedLocalReferences()
{
    SetPersistentManagerHooks(m_Previous);
}

bool BuiltFileReader::Open(const std::vector<UInt8>& bytes, const std::string& name)
{
    const size_t blockSize = MemoryCacherReadBlocks::kBlockSize;
    for (size_t offset = 0; offset < bytes.size(); offset += blockSize)
    {
        // Blocks are allocated at full size even when the last one is partly filled; the real
        // length goes to InitializeMemoryBlocks. m_File is declared after the blocks, so it is
        // destroyed before them.
        m_Blocks.emplace_back(new UInt8[blockSize]);
        std::memcpy(m_Blocks.back().get(), bytes.data() + offset, std::min(blockSize, bytes.size() - offset));
        m_BlockPointers.push_back(m_Blocks.back().get());
    }
    return m_File.InitializeMemoryBlocks(name, m_BlockPointers.data(), bytes.size(), 0,
                                         kSerializedFileOptions);
}

Object* BuiltFileReader::ReadObject(SInt32 fileID)
{
    // Instance IDs far from the encoded references, so that a read object never collides with one.
    static SInt32 s_NextInstanceID = 1000000000;
    // Steps of 2 keep the ID even, and the static counter gives objects from different readers
    // different IDs.
    s_NextInstanceID += 2;
    Object* object = nullptr;
    if (!m_File.ReadObject(fileID, s_NextInstanceID, kCreateObjectDefault, false, nullptr, nullptr, object))
    {
        // A failed read can still have created the object, so it is unloaded here instead of
        // leaking.
        if (object != nullptr)
            UnloadObject(object);
        return nullptr;
    }
    return object;
}

const BuiltDataFile* FindBuiltFile(const DataBuildResult& result, const std::string& name)
{
    for (const BuiltDataFile& file : result.files)
    {
        if (file.name == name)
            return &file;
    }
    return nullptr;
}

std::string JoinErrors(const DataBuildResult& result)
{
    std::string joined;
    for (const std::string& error : result.errors)
        joined += error + "\n";
    return joined;
}

std::string ReadFixture(const std::string& name)
{
    // A fixture that cannot be opened gives an empty string, not an error.
    std::ifstream stream("fixtures/" + name, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

void ObjectUnloader::operator()(Object* object) const
{
    if (object != nullptr)
        UnloadObject(object);
}
