// Runtime/BaseClasses/GameManager.h
// The manager singletons' base classes. GameManager (directly under Object) carries the
// physics and networking hooks that the frame loop, level loading and quitting call on whatever
// manager sits in the physics slot (10) or the networking slots (15, 16), so the core knows nothing of
// those subsystems; its own versions do nothing. GlobalGameManager is the base of the
// managers stored in the main data file, LevelGameManager of those stored with each level.
// Destroying any manager empties every manager-context slot that holds it.
#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Ray.h"

class GameManager : public Object
{
    REGISTER_DERIVED_CLASS(GameManager, Object)
public:
    GameManager(BaseAllocator* allocator, ObjectCreationMode mode) : Object(allocator, mode) {}
    // Clears every context slot that holds this manager.
    ~GameManager() override;

    // Hooks in slot order.
    virtual void PhysicsUpdateCharacterControllers() {}
    virtual void PhysicsResetInterpolatedTransformPosition() {}
    virtual void PhysicsSkinnedClothUpdate() {}
    virtual void PhysicsFixedUpdate() {}
    virtual void PhysicsDynamicUpdate() {}
    virtual void PhysicsRecreateScene() {}
    virtual bool PhysicsRaycastTest(const Ray&, float, int) { return false; }
    virtual void PhysicsRefreshWhenPaused() {}
    virtual void NetworkOnApplicationQuit() {}
    virtual void NetworkUpdate() {}
};

class GlobalGameManager : public GameManager
{
    REGISTER_DERIVED_CLASS(GlobalGameManager, GameManager)
    DECLARE_OBJECT_SERIALIZE(GlobalGameManager)
public:
    GlobalGameManager(BaseAllocator* allocator, ObjectCreationMode mode) : GameManager(allocator, mode) {}
    // Managers have no name field: the class name.
    const char* GetName() const override { return GetClassName().c_str(); }
};

class LevelGameManager : public GameManager
{
    REGISTER_DERIVED_CLASS(LevelGameManager, GameManager)
    DECLARE_OBJECT_SERIALIZE(GameManager)
public:
    LevelGameManager(BaseAllocator* allocator, ObjectCreationMode mode) : GameManager(allocator, mode) {}
    const char* GetName() const override { return GetClassName().c_str(); }
};

template <class TransferFunction> void GlobalGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template <class TransferFunction> void LevelGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
