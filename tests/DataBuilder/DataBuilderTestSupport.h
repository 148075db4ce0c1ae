// Shared pieces of the data-builder tests: test classes with the field kinds the engine's own classes
// lack, a reader over built bytes, and reference conversions that keep file-local identifiers visible.
#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PersistentManagerHooks.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

enum DataBuilderTestClassIDs
{
    CLASS_TestBuilderFields = 186,
    CLASS_TestLevelSettings = 187
};

struct TestBuilderEntry
{
    SInt32 m_Count = 0;
    std::string m_Label;
    static const char* GetTypeString() { return "TestBuilderEntry"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Label, "m_Label");
    }
};

// Every field kind of the streamed layout that JSONRead fills, after NamedObject's "m_Name".
class TestBuilderFields : public NamedObject
{
    REGISTER_DERIVED_CLASS(TestBuilderFields, NamedObject)
    DECLARE_OBJECT_SERIALIZE(TestBuilderFields)
public:
    TestBuilderFields(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}

    bool m_Flag = false;
    char m_Letter = 'a';
    UInt8 m_Byte = 0;
    SInt16 m_Short = 0;
    UInt32 m_Mask = 0;
    float m_Speed = 2.5f; // a default the tests expect to survive
    std::vector<UInt8> m_Bytes;
    std::vector<std::string> m_Words;
    std::vector<TestBuilderEntry> m_Entries;
    std::set<SInt32> m_Numbers;
    std::map<std::string, SInt32> m_ByName;
    std::map<SInt32, std::string> m_ByNumber;
    std::pair<SInt32, float> m_Pair;
    Vector3f m_Offset;
    Quaternionf m_Turn;
    ColorRGBAf m_Tint;
    PPtr<Object> m_Anything;
    PPtr<Transform> m_Parent;
    std::vector<PPtr<Transform>> m_Targets;
    std::vector<UInt8> m_Blob;
    // Not serialized by the class: filled by the tests' extra-field filler only.
    SInt32 m_ExtraField = 0;
};

template <class TransferFunction> void TestBuilderFields::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Flag, "m_Flag");
    transfer.Transfer(m_Letter, "m_Letter");
    transfer.Transfer(m_Byte, "m_Byte");
    transfer.Align();
    transfer.Transfer(m_Short, "m_Short");
    transfer.Align();
    transfer.Transfer(m_Mask, "m_Mask");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Bytes, "m_Bytes");
    transfer.Transfer(m_Words, "m_Words");
    transfer.Transfer(m_Entries, "m_Entries");
    transfer.Transfer(m_Numbers, "m_Numbers");
    transfer.Transfer(m_ByName, "m_ByName");
    transfer.Transfer(m_ByNumber, "m_ByNumber");
    transfer.Transfer(m_Pair, "m_Pair");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Turn, "m_Turn");
    transfer.Transfer(m_Tint, "m_Tint");
    transfer.Transfer(m_Anything, "m_Anything");
    transfer.Transfer(m_Parent, "m_Parent");
    transfer.Transfer(m_Targets, "m_Targets");
    unsigned blobSize = static_cast<unsigned>(m_Blob.size());
    transfer.TransferTypeless(&blobSize, "m_Blob");
    if (TransferIsReading(transfer))
        m_Blob.resize(blobSize);
    transfer.TransferTypelessData(blobSize, m_Blob.empty() ? nullptr : m_Blob.data());
}

// A level manager of the tests (the engine's own are not built yet).
class TestLevelSettings : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(TestLevelSettings, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE(TestLevelSettings)
public:
    TestLevelSettings(BaseAllocator* allocator, ObjectCreationMode mode) : LevelGameManager(allocator, mode)
    {
    }
    SInt32 m_Quality = 0;
};

template <class TransferFunction> void TestLevelSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Quality, "m_Quality");
}

// ---- reading built files -------------------------------------------------------------------------------

// The reference a field was read with, as (local file index, local ID): references read while a
// ScopedLocalReferences exists get the instance ID 2 x (index x 100000 + local ID) (even, so that
// ImmediatePtr keeps it).
struct LocalReference
{
    SInt32 fileIndex = 0;
    SInt32 localID = 0;
    bool operator==(const LocalReference& other) const
    {
        return fileIndex == other.fileIndex && localID == other.localID;
    }
};
LocalReference DecodeReference(SInt32 instanceID);
SInt32 EncodeReference(SInt32 fileIndex, SInt32 localID);

class ScopedLocalReferences
{
public:
    ScopedLocalReferences();
    ~ScopedLocalReferences();
    ScopedLocalReferences(const ScopedLocalReferences&) = delete;
    ScopedLocalReferences& operator=(const ScopedLocalReferences&) = delete;

private:
    PersistentManagerHooks m_Previous;
};

// A serialized file read from built bytes (held in memory blocks, as the player holds downloaded files).
class BuiltFileReader
{
public:
    bool Open(const std::vector<UInt8>& bytes, const std::string& name);
    SerializedFile& File() { return m_File; }
    // Reads the object under `fileID` as a new object (null when it cannot be read or is not a T); the
    // caller unloads it (UnloadObject).
    template <class T> T* Read(SInt32 fileID)
    {
        Object* object = ReadObject(fileID);
        if (object != nullptr && !object->IsDerivedFrom(T::GetClassIDStatic()))
            return nullptr;
        return static_cast<T*>(object);
    }

private:
    Object* ReadObject(SInt32 fileID);

    std::vector<std::unique_ptr<UInt8[]>> m_Blocks;
    std::vector<UInt8*> m_BlockPointers;
    SerializedFile m_File;
};

// The built file of that name, or null.
const BuiltDataFile* FindBuiltFile(const DataBuildResult& result, const std::string& name);
// Every error joined by new lines (for failure messages).
std::string JoinErrors(const DataBuildResult& result);
// The text of a fixture of tests/DataBuilder/fixtures.
std::string ReadFixture(const std::string& name);

// Unloads the object when it goes out of scope.
struct ObjectUnloader
{
    void operator()(Object* object) const;
};
template <class T> using LoadedObject = std::unique_ptr<T, ObjectUnloader>;
