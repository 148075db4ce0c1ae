// Shared pieces of the persistence tests: a test asset with references of every meta-flag kind, a
// fixture owning a persistent manager over a temporary folder, and log and console captures.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/ConsoleCapture.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

enum PersistenceTestClassIDs
{
    CLASS_PersistTestAsset = 194
};

// A struct-typed field holding a reference.
struct PersistTestRefStruct
{
    SInt32 m_Value = 0;
    PPtr<Object> m_Target;
    static const char* GetTypeString() { return "PersistTestRefStruct"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Target, "m_Target");
    }
};

// An asset with bulk bytes, typed references and one reference per remap meta flag.
class PersistTestAsset : public NamedObject
{
    REGISTER_DERIVED_CLASS(PersistTestAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE(PersistTestAsset)
public:
    PersistTestAsset(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override { m_AwakeModes.push_back(mode); }
    void ClearPropertiesForCopySerialized() override
    {
        NamedObject::ClearPropertiesForCopySerialized();
        ++m_ClearedForCopy;
    }

    std::vector<UInt8> m_Data;
    SInt32 m_Number = 0;
    PPtr<Quelt::GameObject> m_Owner;
    PPtr<Transform> m_Transform;
    PPtr<Object> m_Other;
    PPtr<Object> m_Strong;                  // 0x40
    PPtr<Object> m_Keep;                    // 0x2
    PPtr<Object> m_NullIfNotRemapped;       // 0x80
    PPtr<Object> m_ClearOnClone;            // 0x4
    std::vector<PPtr<Object>> m_StrongList; // 0x40 on the container only
    PersistTestRefStruct m_Struct;          // 0x40 on the struct field
    std::set<PPtr<Object>> m_Set;
    std::map<PPtr<Object>, SInt32> m_Map;

    // Not serialized.
    std::vector<int> m_AwakeModes;
    int m_ClearedForCopy = 0;
};

template <class TransferFunction> void PersistTestAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Data, "m_Data");
    transfer.Transfer(m_Number, "m_Number");
    transfer.Transfer(m_Owner, "m_Owner");
    transfer.Transfer(m_Transform, "m_Transform");
    transfer.Transfer(m_Other, "m_Other");
    transfer.Transfer(m_Strong, "m_Strong", StrongReferenceFlag);
    transfer.Transfer(m_Keep, "m_Keep", KeepReferenceFlag);
    transfer.Transfer(m_NullIfNotRemapped, "m_NullIfNotRemapped", NullIfNotRemappedFlag);
    transfer.Transfer(m_ClearOnClone, "m_ClearOnClone", ClearOnCloneFlag);
    transfer.Transfer(m_StrongList, "m_StrongList", StrongReferenceFlag);
    transfer.Transfer(m_Struct, "m_Struct", StrongReferenceFlag);
    transfer.Transfer(m_Set, "m_Set");
    transfer.Transfer(m_Map, "m_Map");
}

template <class T> PPtr<T> Ref(int instanceID)
{
    return PPtr<T>::FromInstanceID(instanceID);
}
// Resolves the ID as a reference does (loading it on demand).
template <class T> T* Load(int instanceID)
{
    return PPtr<T>::FromInstanceID(instanceID);
}

// A persistent manager (PathNamePersistentManager(0, 2)) over a fresh temporary folder. Objects with
// positive instance IDs that are still live at the end are unloaded.
class PersistenceTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Path(const std::string& name) const { return m_Folder + "/" + name; }
    PersistentManager& Manager() { return *m_Manager; }

    // A live object of class T under the instance ID of (path, localID), as the data builder makes it.
    template <class T> T* Make(const std::string& path, SInt32 localID)
    {
        const SInt32 id = m_Manager->GetInstanceIDFromPathAndFileID(path, localID);
        return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), id));
    }
    Object* MakeOfClass(int classID, const std::string& path, SInt32 localID);
    // Writes the objects into the file at `path` (named by that path) and unloads them from memory.
    void WriteAndUnload(const std::string& path, const std::vector<Object*>& objects);
    static void Unload(int instanceID);

    std::string m_Folder;
    PathNamePersistentManager* m_Manager = nullptr;
};

// Collects every message logged while it exists (console output is silenced meanwhile).
using ScopedLogCapture = LogCapture;

// The console output written while it exists.
using ScopedConsoleCapture = ConsoleCapture;
