// Shared fixtures of the game-code tests: the engine core started once (with Transform, Behaviour
// and the test classes below), a log capture, and small recording components.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "tests/Support/LogCapture.h"
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Class IDs no engine class uses.
enum GameCodeTestClassIDs
{
    CLASS_RecordingBehaviour = 199, // a Behaviour that joins the managers chosen per instance
    CLASS_RecordingComponent = 198, // a plain component that records its callbacks
};

// Every event the test components record, as text ("B1 update", "C2 will destroy", ...).
std::vector<std::string>& Events();

class RecordingBehaviour : public Behaviour
{
    REGISTER_DERIVED_CLASS(RecordingBehaviour, Behaviour)
public:
    RecordingBehaviour(BaseAllocator* allocator, ObjectCreationMode mode);

    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void Deactivate(Quelt::DeactivateOperation operation) override;
    void WillDestroyComponent() override;

    std::string m_Label = "B";
    int m_Key = 0;
    bool m_JoinUpdate = true;
    bool m_JoinFixed = false;
    bool m_JoinLate = false;
    int m_AddCalls = 0;
    int m_RemoveCalls = 0;
    // Run from each Update / Deactivate / WillDestroyComponent when set.
    std::function<void()> m_OnUpdate;
    std::function<void()> m_OnDeactivate;
    std::function<void()> m_OnWillDestroy;

    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedNode;
    BehaviourListNode m_LateNode;
};

class RecordingComponent : public Quelt::Component
{
    REGISTER_DERIVED_CLASS(RecordingComponent, Quelt::Component)
public:
    RecordingComponent(BaseAllocator* allocator, ObjectCreationMode mode) : Quelt::Component(allocator, mode)
    {
    }
    ~RecordingComponent() override;
    // Handles "OnApplicationQuit" (recorded as "<label> quit").
    static void InitializeClass();
    static void CleanupClass() {}

    void Reset() override;
    void SmartReset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(Quelt::DeactivateOperation operation) override;
    void WillDestroyComponent() override;
    void OnQuit();

    std::string m_Label = "C";
    static bool s_RecordLifecycle; // also record reset, smart reset and awake (every instance)
    std::function<void()> m_OnDeactivate;
    std::function<void()> m_OnWillDestroy;
    std::function<void()> m_OnQuit;
};

// A game object produced the way the low-level tests need it: reset, named, optionally active.
Quelt::GameObject* MakeGameObject(const char* name, bool active = true);
// Produces a component of the class, resets it and attaches it (low-level attach, no checks).
template <class T> T* Attach(Quelt::GameObject& gameObject)
{
    T* component = static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
    component->Reset();
    gameObject.AddComponent(*component);
    return component;
}
// Deletes a game object and its components without any callback.
void DeleteGameObject(Quelt::GameObject* gameObject);
