// Shared pieces of the cloning and collection tests: small asset and component classes with the
// reference kinds the engine's renderers and materials use, a script-component stand-in under the
// script component's class ID, a fake script runtime (wrapper handles and a managed collection), and
// a fixture owning a persistent manager over a temporary folder.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/ConsoleCapture.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

enum CloningTestClassIDs
{
    CLASS_CloneTestTexture = 190,
    CLASS_CloneTestMaterial = 191,
    CLASS_CloneTestRenderer = 192,
    // The script component's row: the collection treats this class as a script component.
    CLASS_CloneTestScript = 114
};

class CloneTestTexture : public NamedObject
{
    REGISTER_DERIVED_CLASS(CloneTestTexture, NamedObject)
    DECLARE_OBJECT_SERIALIZE(CloneTestTexture)
public:
    CloneTestTexture(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}
    SInt32 m_Width = 0;
};

template <class TransferFunction> void CloneTestTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
}

class CloneTestMaterial : public NamedObject
{
    REGISTER_DERIVED_CLASS(CloneTestMaterial, NamedObject)
    DECLARE_OBJECT_SERIALIZE(CloneTestMaterial)
public:
    CloneTestMaterial(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}
    bool ShouldIgnoreInGarbageDependencyTracking() override { return m_IgnoreInTracking; }
    void AwakeFromLoad(AwakeFromLoadMode mode) override { m_AwakeModes.push_back(mode); }

    PPtr<CloneTestTexture> m_Texture;
    // Not serialized.
    bool m_IgnoreInTracking = false;
    std::vector<int> m_AwakeModes;
};

template <class TransferFunction> void CloneTestMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture");
}

// What a renderer saw when it was woken.
struct RendererAwakeRecord
{
    SInt32 renderer = 0;
    int mode = -1;
    SInt32 target = 0;       // m_Target's instance ID
    SInt32 targetFather = 0; // the father recorded in the target transform (0: none)
    SInt32 gameObject = 0;   // the owner recorded in the renderer
    std::string gameObjectName;
};

// A component with the references of a renderer: shared materials, a transform of its hierarchy and
// one reference that must not survive cloning.
class CloneTestRenderer : public Quelt::Component
{
    REGISTER_DERIVED_CLASS(CloneTestRenderer, Quelt::Component)
    DECLARE_OBJECT_SERIALIZE(CloneTestRenderer)
public:
    CloneTestRenderer(BaseAllocator* allocator, ObjectCreationMode mode) : Quelt::Component(allocator, mode)
    {
    }
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    std::vector<PPtr<CloneTestMaterial>> m_Materials;
    PPtr<Transform> m_Target;
    PPtr<Object> m_ClearedOnClone; // ClearOnCloneFlag
    SInt32 m_Value = 0;

    // Every renderer's awake, in order (cleared by the fixture).
    static std::vector<RendererAwakeRecord> s_AwakeLog;
};

template <class TransferFunction> void CloneTestRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_Target, "m_Target");
    transfer.Transfer(m_ClearedOnClone, "m_ClearedOnClone", ClearOnCloneFlag);
    transfer.Transfer(m_Value, "m_Value");
}

// Stands in for a script component: serialized field values and one reference.
class CloneTestScript : public Behaviour
{
    REGISTER_DERIVED_CLASS(CloneTestScript, Behaviour)
    DECLARE_OBJECT_SERIALIZE(CloneTestScript)
public:
    CloneTestScript(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}
    // Joins no update manager.
    void AddToManager() override {}
    void RemoveFromManager() override {}
    SInt32 m_Value = 0;
    PPtr<Object> m_Reference;
};

template <class TransferFunction> void CloneTestScript::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Reference, "m_Reference");
}

// ---- the fake script runtime ------------------------------------------------------------------------

// A managed wrapper. It survives a managed collection only while a strong handle or a static
// variable holds it.
struct FakeWrapper
{
    bool heldByStatic = false;
    bool collected = false;
};

// Installs handle hooks and the collection's script hooks for its lifetime.
class FakeScriptRuntime
{
public:
    FakeScriptRuntime();
    ~FakeScriptRuntime();
    FakeScriptRuntime(const FakeScriptRuntime&) = delete;
    FakeScriptRuntime& operator=(const FakeScriptRuntime&) = delete;

    // A new wrapper cached on the object (as the scripting host does when scripts first see it).
    FakeWrapper& Wrap(Object& object, bool heldByStatic);

    int Collections() const { return m_Collections; }
    const std::vector<SInt32>& Rebuilt() const { return m_Rebuilt; }
    const std::vector<SInt32>& AskedToUnload() const { return m_AskedToUnload; }
    void SetWillUnloadScriptableObjects(bool answer) { m_WillUnload = answer; }
    // Handles currently held (strong and weak).
    size_t HandleCount() const { return m_Handles.size(); }

private:
    struct Handle
    {
        FakeWrapper* target = nullptr;
        bool weak = false;
    };

    static UInt32 NewHandle(MonoObject* object, bool);
    static UInt32 NewWeakHandle(MonoObject* object, bool);
    static MonoObject* GetTarget(UInt32 handle);
    static void FreeHandle(UInt32 handle);
    static void Collect();
    static void Rebuild(Object* behaviour);
    static bool WillUnload(Object* behaviour);

    std::map<UInt32, Handle> m_Handles;
    std::vector<FakeWrapper*> m_Wrappers;
    UInt32 m_NextHandle = 1;
    int m_Collections = 0;
    std::vector<SInt32> m_Rebuilt;
    std::vector<SInt32> m_AskedToUnload;
    bool m_WillUnload = true;
};

// ---- the fixture ------------------------------------------------------------------------------------

// A persistent manager (PathNamePersistentManager(0, 2)) over a fresh temporary folder; every object
// made during the test is deleted at its end.
class CloningTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

public:
    std::string Path(const std::string& name) const { return m_Folder + "/" + name; }
    PersistentManager& Manager() { return *m_Manager; }

    // A run-time game object with a transform and the given name.
    Quelt::GameObject& MakeGameObject(const std::string& name);
    // A run-time component of T added to the game object.
    template <class T> T& Add(Quelt::GameObject& gameObject)
    {
        T* component = static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
        component->Reset();
        gameObject.AddComponent(*component);
        return *component;
    }
    template <class T> T& MakeAsset(const std::string& name)
    {
        T* asset = static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
        asset->SetName(name.c_str());
        return *asset;
    }

    // A live object of class T under the instance ID of (path, localID), as the data builder makes it.
    template <class T> T* MakeInFile(const std::string& path, SInt32 localID)
    {
        const SInt32 id = m_Manager->GetInstanceIDFromPathAndFileID(path, localID);
        T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), id));
        object->Reset();
        return object;
    }
    // Writes the objects into the file at `path` (named by that path) and unloads them from memory.
    void WriteAndUnload(const std::string& path, const std::vector<Object*>& objects);
    SInt32 FileID(const std::string& path, SInt32 localID)
    {
        return m_Manager->GetInstanceIDFromPathAndFileID(path, localID);
    }

    static bool IsAlive(SInt32 instanceID) { return Object::IDToPointer(instanceID) != nullptr; }

    std::string m_Folder;
    PathNamePersistentManager* m_Manager = nullptr;
    std::set<SInt32> m_ObjectsBefore;
};

// The console output written while it exists.
using ScopedConsoleCapture = ConsoleCapture;

// Collects every message logged while it exists (console output is silenced meanwhile).
using ScopedLogCapture = LogCapture;
