// Runtime/BaseClasses/ManagerContext.h
// The process-wide manager context: 21 manager slots (all null at static initialisation) and the
// class ID expected in each slot. Slots 0-16 hold the global managers (filled when the main data file
// is loaded), slots 17-20 the level managers (filled by each level load). Every subsystem reaches its
// manager through its slot. A destroyed manager empties its slots itself (GameManager's destructor),
// so no slot dangles. Main thread only.
//
// Accessors: GetXxx() and GetXxxPtr() both answer the slot's pointer cast to the manager's class, null
// while the slot is empty; the Ptr forms are for callers that must handle null. They are templates
// whose type defaults to the manager's class, so a caller needs that class's header (and a caller
// without it may name a base: `GetTimeManager<GameManager>()`).
#pragma once
#include "Runtime/BaseClasses/GameManager.h"

class ManagerContext
{
public:
    enum Slot
    {
        kPlayerSettings = 0,
        kInputManager,
        kTagManager,
        kAudioManager,
        kScriptMapper,
        kMonoManager,
        kRenderManager,
        kTimeManager,
        kAnimationManager,
        kDelayedCallManager,
        kPhysicsManager,
        kBuildSettings,
        kNotificationManager,
        kQualitySettings,
        kResourceManager,
        kNetworkManager,
        kMasterServerInterface,
        kScene,
        kRenderSettings,
        kHaloManager,
        kLightmapSettings,
        kManagerCount,
        kGlobalManagerCount = kScene
    };

    GameManager* m_Managers[kManagerCount] = {};
    SInt32 m_ManagerClassIDs[kManagerCount] = {};

    // Sets every expected class ID to -1, then to the registered ID of each slot's class name.
    static void InitializeClasses();
    // The class name each slot expects ("PlayerSettings" ... "LightmapSettings").
    static const char* GetSlotClassName(int slot);
};

ManagerContext& GetManagerContext();
// The manager in the slot (null when empty or the slot is out of range).
GameManager* GetManagerFromContext(int slot);
GameManager* GetManagerPtrFromContext(int slot);
GameManager* GetGameManagerIfExists(int slot);
// Puts a manager in a slot (the player's start-up and level loading; tests).
void SetManagerPtrInContext(int slot, GameManager* manager);

class PlayerSettings;
class InputManager;
class AudioManager;
class ScriptMapper;
class MonoManager;
class RenderManager;
class TimeManager;
class AnimationManager;
class DelayedCallManager;
class PhysicsManager;
class BuildSettings;
class NotificationManager;
class QualitySettings;
class ResourceManager;
class NetworkManager;
class MasterServerInterface;
class Scene;
class RenderSettings;
class HaloManager;
class LightmapSettings;

#define QUELT_MANAGER_ACCESSOR(NAME, CLASS, SLOT)                                                            \
    template <class T = CLASS> inline T* NAME()                                                              \
    {                                                                                                        \
        return static_cast<T*>(GetManagerPtrFromContext(SLOT));                                              \
    }

QUELT_MANAGER_ACCESSOR(GetPlayerSettings, PlayerSettings, ManagerContext::kPlayerSettings)
QUELT_MANAGER_ACCESSOR(GetPlayerSettingsPtr, PlayerSettings, ManagerContext::kPlayerSettings)
QUELT_MANAGER_ACCESSOR(GetInputManager, InputManager, ManagerContext::kInputManager)
QUELT_MANAGER_ACCESSOR(GetAudioManager, AudioManager, ManagerContext::kAudioManager)
QUELT_MANAGER_ACCESSOR(GetScriptMapper, ScriptMapper, ManagerContext::kScriptMapper)
QUELT_MANAGER_ACCESSOR(GetScriptMapperPtr, ScriptMapper, ManagerContext::kScriptMapper)
QUELT_MANAGER_ACCESSOR(GetMonoManager, MonoManager, ManagerContext::kMonoManager)
QUELT_MANAGER_ACCESSOR(GetMonoManagerPtr, MonoManager, ManagerContext::kMonoManager)
QUELT_MANAGER_ACCESSOR(GetRenderManager, RenderManager, ManagerContext::kRenderManager)
QUELT_MANAGER_ACCESSOR(GetTimeManager, TimeManager, ManagerContext::kTimeManager)
QUELT_MANAGER_ACCESSOR(GetAnimationManager, AnimationManager, ManagerContext::kAnimationManager)
QUELT_MANAGER_ACCESSOR(GetDelayedCallManager, DelayedCallManager, ManagerContext::kDelayedCallManager)
QUELT_MANAGER_ACCESSOR(GetPhysicsManager, PhysicsManager, ManagerContext::kPhysicsManager)
QUELT_MANAGER_ACCESSOR(GetBuildSettings, BuildSettings, ManagerContext::kBuildSettings)
QUELT_MANAGER_ACCESSOR(GetBuildSettingsPtr, BuildSettings, ManagerContext::kBuildSettings)
QUELT_MANAGER_ACCESSOR(GetNotificationManager, NotificationManager, ManagerContext::kNotificationManager)
QUELT_MANAGER_ACCESSOR(GetNotificationManagerPtr, NotificationManager, ManagerContext::kNotificationManager)
QUELT_MANAGER_ACCESSOR(GetQualitySettings, QualitySettings, ManagerContext::kQualitySettings)
QUELT_MANAGER_ACCESSOR(GetResourceManager, ResourceManager, ManagerContext::kResourceManager)
QUELT_MANAGER_ACCESSOR(GetNetworkManager, NetworkManager, ManagerContext::kNetworkManager)
QUELT_MANAGER_ACCESSOR(GetNetworkManagerPtr, NetworkManager, ManagerContext::kNetworkManager)
QUELT_MANAGER_ACCESSOR(GetMasterServerInterface, MasterServerInterface,
                       ManagerContext::kMasterServerInterface)
QUELT_MANAGER_ACCESSOR(GetMasterServerInterfacePtr, MasterServerInterface,
                       ManagerContext::kMasterServerInterface)
QUELT_MANAGER_ACCESSOR(GetRenderSettings, RenderSettings, ManagerContext::kRenderSettings)
QUELT_MANAGER_ACCESSOR(GetHaloManager, HaloManager, ManagerContext::kHaloManager)
QUELT_MANAGER_ACCESSOR(GetLightmapSettings, LightmapSettings, ManagerContext::kLightmapSettings)

namespace Quelt
{
QUELT_MANAGER_ACCESSOR(GetScene, ::Scene, ManagerContext::kScene)
}

#undef QUELT_MANAGER_ACCESSOR
