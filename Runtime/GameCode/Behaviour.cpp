/*
 * Keeps a component's manager registration in step with being enabled and active: SetEnabled,
 * AwakeFromLoad and Deactivate all go through UpdateEnabledState, which acts only when the wanted
 * state differs from m_IsAdded.
 */
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/GameCode/BehaviourManager.h"

QUELT_IMPLEMENT_CLASS_INTERNAL(Behaviour, true, &Behaviour::InitializeClass, &Behaviour::CleanupClass)
IMPLEMENT_OBJECT_SERIALIZE(Behaviour)

Behaviour::Behaviour(BaseAllocator* allocator, ObjectCreationMode mode)
    : Quelt::Component(allocator, mode), m_Enabled(1), m_IsAdded(0)
{
}

// The concrete class's nodes are destroyed before this runs and unlink themselves then.
Behaviour::~Behaviour() = default;

void Behaviour::SetEnabled(bool enabled)
{
    if (GetEnabled() == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    UpdateEnabledState(IsActive());
}

void Behaviour::UpdateEnabledState(bool active)
{
    const bool shouldBeAdded = active && GetEnabled();
    if (shouldBeAdded == IsAddedToManager())
        return;
    // Stored before the virtual call, so a nested UpdateEnabledState that wants the same state
    // returns at the check above instead of registering twice.
    m_IsAdded = shouldBeAdded ? 1 : 0;
    if (shouldBeAdded)
        AddToManager();
    else
        RemoveFromManager();
}

void Behaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateEnabledState(IsActive());
}

void Behaviour::Deactivate(Quelt::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // Passes false instead of IsActive, so the nodes are unlinked whatever the object's own state
    // says.
    UpdateEnabledState(false);
}

void Behaviour::InitializeClass()
{
    CreateBehaviourManagers();
}

void Behaviour::CleanupClass()
{
    DestroyBehaviourManagers();
}
