/*
 * Keeps one global table of manager pointers and expected class IDs, indexed by slot number. Reads
 * and writes of the pointers by slot pass the same range check, so a bad slot reads as null and a
 * bad write does nothing. InitializeClasses has to run after the classes are registered, because
 * it looks their IDs up by name.
 */
#include "Runtime/BaseClasses/ManagerContext.h"

namespace
{
ManagerContext gManagerContext;

// Must stay in the order of ManagerContext::Slot, since the position is the slot: index 7 is both
// "TimeManager" and kTimeManager.
constexpr const char* kSlotClassNames[ManagerContext::kManagerCount] = {
    "PlayerSettings",      "InputManager",          "TagManager",
    "AudioManager",        "ScriptMapper",          "MonoManager",
    "RenderManager",       "TimeManager",           "AnimationManager",
    "DelayedCallManager",  "PhysicsManager",        "BuildSettings",
    "NotificationManager", "QualitySettings",       "ResourceManager",
    "NetworkManager",      "MasterServerInterface", "Scene",
    "RenderSettings",      "HaloManager",           "LightmapSettings"};

bool IsSlot(int slot)
{
    return slot >= 0 && slot < ManagerContext::kManagerCount;
}
} // namespace

void ManagerContext::InitializeClasses()
{
    for (SInt32& classID : gManagerContext.m_ManagerClassIDs)
        classID = -1;
    for (int slot = 0; slot < kManagerCount; ++slot)
        gManagerContext.m_ManagerClassIDs[slot] = Object::StringToClassID(kSlotClassNames[slot]);
}

const char* ManagerContext::GetSlotClassName(int slot)
{
    return IsSlot(slot) ? kSlotClassNames[slot] : "";
}

ManagerContext& GetManagerContext()
{
    return gManagerContext;
}

GameManager* GetManagerFromContext(int slot)
{
    return IsSlot(slot) ? gManagerContext.m_Managers[slot] : nullptr;
}

GameManager* GetManagerPtrFromContext(int slot)
{
    return GetManagerFromContext(slot);
}

GameManager* GetGameManagerIfExists(int slot)
{
    return GetManagerFromContext(slot);
}

void SetManagerPtrInContext(int slot, GameManager* manager)
{
    if (IsSlot(slot))
        gManagerContext.m_Managers[slot] = manager;
}
