// Test-only engine classes (free class IDs below 200) and the shared test state: the log lines
// captured since start-up and the events the test components record.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include <functional>
#include <string>
#include <vector>

enum TestClassIDs
{
    CLASS_TestComponentA = 195,  // handles "OnLayersChanged" and "OnDidAddComponent"
    CLASS_TestComponentB = 196,  // handles nothing
    CLASS_TestDerivedA = 197,    // derives from TestComponentA, inherits its callbacks
    CLASS_TestScriptLike = 198,  // a catch-all plus its own "OnApplicationQuit"
    CLASS_TestBadParameter = 199 // registers "OnTransformChanged" with a float parameter
};

// Every event the test components see, as text ("A1 awake 8", "A1 layers", ...).
std::vector<std::string>& TestEvents();
// Number of messages logged since the environment started that contain `text`.
int CountLogged(const std::string& text);

class TestComponentA : public Quelt::Component
{
    REGISTER_DERIVED_CLASS(TestComponentA, Quelt::Component)
public:
    TestComponentA(BaseAllocator* allocator, ObjectCreationMode mode) : Quelt::Component(allocator, mode) {}

    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(Quelt::DeactivateOperation operation) override;
    void WillDestroyComponent() override;
    UInt32 CalculateSupportedMessages() override { return m_SupportedBits; }
    void SupportedMessagesDidChange(int mask) override;

    void OnLayersChanged();
    void OnDidAddComponent(Quelt::Component* added);

    std::string m_Label = "A";
    UInt32 m_SupportedBits = 0;
    bool m_SawActiveOwnerOnAwake = false;
    int m_LastSupportedMask = -2;
    // Run once from the next AwakeFromLoad / OnLayersChanged (then cleared).
    std::function<void()> m_OnAwake;
    std::function<void()> m_OnLayers;
};

class TestComponentB : public Quelt::Component
{
    REGISTER_DERIVED_CLASS(TestComponentB, Quelt::Component)
public:
    TestComponentB(BaseAllocator* allocator, ObjectCreationMode mode) : Quelt::Component(allocator, mode) {}
};

class TestDerivedA : public TestComponentA
{
    REGISTER_DERIVED_CLASS(TestDerivedA, TestComponentA)
public:
    TestDerivedA(BaseAllocator* allocator, ObjectCreationMode mode) : TestComponentA(allocator, mode) {}
};

class TestScriptLike : public Quelt::Component
{
    REGISTER_DERIVED_CLASS(TestScriptLike, Quelt::Component)
public:
    TestScriptLike(BaseAllocator* allocator, ObjectCreationMode mode) : Quelt::Component(allocator, mode) {}
    static void InitializeClass();
    static void CleanupClass() {}

    bool m_CanHandle = true;
    std::vector<int> m_CatchAllMessages;
    int m_OwnQuitCalls = 0;
};

class TestBadParameter : public Quelt::Component
{
    REGISTER_DERIVED_CLASS(TestBadParameter, Quelt::Component)
public:
    TestBadParameter(BaseAllocator* allocator, ObjectCreationMode mode) : Quelt::Component(allocator, mode) {}
    static void InitializeClass();
    static void CleanupClass() {}
    int m_Calls = 0;
};

// A class that claims the TimeManager row (class 5) the way a later area would, so that the
// placeholder registration must skip that row.
class TestClaimedTimeManager : public GlobalGameManager
{
public:
    TestClaimedTimeManager(BaseAllocator* allocator, ObjectCreationMode mode)
        : GlobalGameManager(allocator, mode)
    {
    }
    int GetClassID() const override { return 5; }
    static void RegisterClass();
    static Object* PRODUCE(BaseAllocator* allocator, ObjectCreationMode mode);
};

// What the environment saw while starting the core.
struct StartupRecord
{
    int firstInstanceID = 0;
    int secondInstanceID = 0;
    int placeholdersRecorded = 0;
    int destroyedComponentIDBeforeNotificationManager = 0;
};
const StartupRecord& GetStartupRecord();

// Produces an object of the class with a run-time ID (test helper).
template <class T> T* NewTestObject()
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
}
// Destroys an object produced by the tests (null is fine).
inline void DestroyTestObject(Object* object)
{
    DestroySingleObject(object);
}

// Produces a game object with the given components already attached (low-level attach).
Quelt::GameObject* NewGameObjectWith(const std::vector<Quelt::Component*>& components, bool active = false);
// Destroys a game object and its components.
void DestroyGameObjectAndComponents(Quelt::GameObject* gameObject);
