#include "Runtime/Misc/Player.h"

#include "Classes/EAGLSurface.h"
#include "Classes/ShellGlobals.h"
#include "Classes/ShellPlayerEntryPoints.h"
#include "External/vorlex/VorlexRuntime.h"
#include "Libraries/RegisterMonoModules.h"
#include "PlatformDependent/iPhonePlayer/KeyboardOnScreen.h"
#include "PlatformDependent/iPhonePlayer/iPhoneVideo.h"
#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Audio/AudioRegistration.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PersistentManagerHooks.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/BaseClasses/ScriptingHostHooks.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Camera/LightmapLevelHooks.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/RenderLoopRegistration.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderTextureHooks.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/ScreenCapture.h"
#include "Runtime/Camera/ScreenManager.h"
#include "Runtime/Camera/ScriptImageFilters.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/Export/Generated/ApplicationHooks.h"
#include "Runtime/Export/Generated/NetworkScripting.h"
#include "Runtime/Export/Generated/ScriptingApiRegistration.h"
#include "Runtime/Filters/Mesh/MeshRegistration.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/LineAndTextRegistration.h"
#include "Runtime/Filters/Particles/ParticlesRegistration.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIClipDevice.h"
#include "Runtime/GUI/GUILayer.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIPass.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GameCode/DestroyHooks.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/GameCode/RenderingServiceHooks.h"
#include "Runtime/GameCode/ScriptComponentHooks.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceSetup.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsRegistration.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputRegistration.h"
#include "Runtime/Input/PlayerPrefs.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Misc/AudioHooks.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/DeviceInfo.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Misc/SystemServices.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Misc/WebScripting.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptRuntimeLoadingHooks.h"
#include "Runtime/Mono/ScriptingApiHooks.h"
#include "Runtime/Network/NetworkRegistration.h"
#include "Runtime/Network/NetworkScriptHooks.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/ShaderRuntimeHooks.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtilities.h"

#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"

#include <GLES/gl.h>

#include <cstdio>

PlayerPause gPlayerPause = kPlayerRunning;
std::string gApplicationContentsFolderPath;
const char* const kMainData = "mainData";
const char* const kMainDataSharedAssets = "sharedassets0.assets";

namespace
{
int gTargetFrameRate = -1;
bool sInitialized = false;

// The settings managers needed before the device exists, in load order.
const int kPreloadedSlots[] = {ManagerContext::kPlayerSettings, ManagerContext::kInputManager,
                               ManagerContext::kBuildSettings, ManagerContext::kRenderManager,
                               ManagerContext::kQualitySettings};

// The managed library's mouse-message pass (QueltEngine.SendMouseEvents), when scripts run.
void SendMouseEventsToScripts()
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return;
    // Looked up once per assembly load: a lookup by name every frame allocated.
    if (MonoMethod* method = manager->GetCommonClasses().doSendMouseEvents)
    {
        MonoObject* exception = nullptr;
        CallStaticMonoMethod(method, nullptr, &exception);
    }
}

int GetScreenOrientationForDevice()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetSurfaceOrientation() : 1;
}

void SendToEveryone(const MessageIdentifier& message, bool hasArgument, bool argument)
{
    MessageData data;
    if (hasArgument)
        data.SetData(argument ? 1 : 0, kMessageBoolean);
    SendMessageToEveryone(message, data);
}

Object* LoadFromMainData(const std::string& path, int fileID)
{
    PersistentManager* persistent = GetPersistentManager();
    if (persistent == nullptr)
        return nullptr;
    const SInt32 instanceID = persistent->GetInstanceIDFromPathAndFileID(path, fileID);
    return static_cast<Object*>(PPtr<Object>::FromInstanceID(instanceID));
}

void CollectAll(std::vector<SInt32>& ids)
{
    ids.clear();
    Object::FindAllDerivedObjects(ClassID(Object), &ids);
}

bool IsDontSave(const Object& object)
{
    return (object.GetHideFlags() & kDontSaveHideFlag) != 0;
}

// A start-up step: an initialisation, then a load from mainData that answers an error text (empty on
// success). Each failure prints its own line, so the console says which step stopped the player.
template <class Initialize, class Load>
bool InitializeThenLoad(Initialize initialize, const char* initializeFailure, Load load,
                        const char* loadFailurePrefix)
{
    if (!initialize())
    {
        printf_console("%s\n", initializeFailure);
        return false;
    }
    const std::string error = load(kMainData);
    if (!error.empty())
    {
        printf_console("%s: %s\n", loadFailurePrefix, error.c_str());
        return false;
    }
    return true;
}
} // namespace

// ---- pause and simple state ----------------------------------------------------------------------------

PlayerPause GetPlayerPause()
{
    return gPlayerPause;
}
bool GetPlayerIsInitialized()
{
    return sInitialized;
}
int GetTargetFrameRateFromScripting()
{
    return gTargetFrameRate;
}
void SetTargetFrameRate(int frameRate)
{
    gTargetFrameRate = frameRate;
}

void SetPlayerPause(PlayerPause pause)
{
    if (pause == gPlayerPause ||
        (gPlayerPause == kPlayerPausedInBackground && pause == kPlayerPausedByOverlay))
        return;
    if (GetBuildSettingsPtr() == nullptr)
        return;

    AudioManagerSetPause(pause);
    if (TimeManager* time = GetTimeManager())
        time->SetPause(pause != kPlayerRunning);

    if (pause == kPlayerPausedInBackground)
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
        {
            screen->SetCursorInsideWindow(false);
            screen->SetAllowCursorLock(false);
        }
        gPlayerPause = kPlayerPausedInBackground;
        SendToEveryone(kPlayerPause, true, true);
    }
    else if (pause == kPlayerPausedByOverlay)
        gPlayerPause = kPlayerPausedByOverlay;
    else
    {
        ResetInputAfterPause();
        gPlayerPause = kPlayerRunning;
        SendToEveryone(kPlayerPause, true, false);
    }
}

int ScreenOrientationFromDefault(int defaultScreenOrientation)
{
    switch (defaultScreenOrientation)
    {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
        return 4;
    case 3:
        return 3;
    default:
        return 0;
    }
}

// ---- start-up ------------------------------------------------------------------------------------------

void RegisterAllClasses()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    Object::SetMaximumClassID(Object::kDefaultMaxClassID);
    RegisterBaseClassesClasses();
    RegisterTransformClasses();
    RegisterMiscTimeClasses();
    RegisterPlayerSettingsClasses();
    RegisterMiscLoadingClasses();
    RegisterInputClasses();
    RegisterGraphicsClasses();
    RegisterMaterialsClasses();
    RegisterCameraClasses();
    RegisterMonoClasses();
    RegisterMeshClasses();
    RegisterFontClasses();
    RegisterGUILayerClasses();
    RegisterAnimationClasses();
    RegisterAudioClasses();
    RegisterNetworkClasses();
    RegisterRenderLoopClasses();
    RegisterLineAndTextClasses();
    RegisterDynamicsClasses();
    RegisterParticleClasses();
    RegisterPlaceholderClasses();
}

bool InitializeEngineNoGraphics()
{
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Quelt::GameObject::InitializeMessageIdentifiers();
    ManagerContext::InitializeClasses();
    RegisterDefaultTagsAndLayerMasks();
    InitGUIManager();
    InstallPlayerCoreHooks();
    return true;
}

void InstallPlayerCoreHooks()
{
    InstallDelayedCallHooks();
    InstallParticleHooks();
    PlayerSettingsHooks settingsHooks = GetPlayerSettingsHooks();
    settingsHooks.resumePlayer = [] { SetPlayerPause(kPlayerRunning); };
    SetPlayerSettingsHooks(settingsHooks);
    ApplicationHooks application = GetApplicationHooks();
    application.getTargetFrameRate = &GetTargetFrameRateFromScripting;
    application.setTargetFrameRate = &SetTargetFrameRate;
    application.playMovie = &PlayMovie;
    SetApplicationHooks(application);
}

std::string PlayerLoadSettingsAndInput(const std::string& path)
{
    ManagerContext& context = GetManagerContext();
    for (int slot : kPreloadedSlots)
    {
        Object* object = LoadFromMainData(path, slot + 1);
        const int expected = context.m_ManagerClassIDs[slot];
        if (object == nullptr || expected == -1 || !object->IsDerivedFrom(expected))
            return Format("Could not preload global game manager #%i", slot);
        SetManagerPtrInContext(slot, static_cast<GameManager*>(object));
    }
    return std::string();
}

bool PlayerInitEngineNoGraphics(const std::string& dataPath, const std::string& applicationPath)
{
    gApplicationContentsFolderPath = applicationPath;
    Thread::mainThreadId = Thread::GetCurrentThreadID();

    if (!IsFileCreated(AppendPathName(dataPath, kMainData)))
    {
        printf_console("No mainData file was found, quitting player!\n");
        return false;
    }

    new PathNamePersistentManager(0, 2);
    // Data files name only files of the data folder and the built-in resources.
    GetPersistentManager()->SetExternalReferencesConfined(true);
    File::SetCurrentDirectory(dataPath);
    // The persistent manager matches remapped paths ignoring letter case, so the built-in resource
    // manager's spelling also covers the lower-case name the persistent manager knows the file by.
    GetPersistentManager()->SetPathRemap(BuiltinResourceManager::kResourcePath,
                                         AppendPathName(applicationPath, "Data/quelt default resources"));

    return InitializeThenLoad(&InitializeEngineNoGraphics,
                              "PlayerInitEngineNoGraphics: InitializeEngine failed",
                              &PlayerLoadSettingsAndInput, "PlayerInitEngineNoGraphics settings");
}

bool InitializeEngineGraphics(bool)
{
    static bool s_Done = false;
    if (s_Done)
        return true;
    s_Done = true;
    Vorlex::InstallShaderRuntime();
    Vorlex::InitVorlex();
    Object::CallInitializeClass();
    Quelt::GameObject::InitializeMessageHandlers();
    BuiltinResourceManager::InitializeAllResources();
    // Without its built-in resources the player has no default shader, fonts or GUI skin, and every
    // frame would ask for them again: a file that does not open ends the start-up, naming it.
    PersistentManager* persistent = GetPersistentManager();
    if (persistent != nullptr &&
        persistent->GetSerializedFileInternal(BuiltinResourceManager::kResourcePath) == nullptr)
    {
        printf_console("The built-in resource file %s could not be loaded, quitting player!\n",
                       persistent->RemapToAbsolutePath(BuiltinResourceManager::kResourcePath).c_str());
        return false;
    }
    builtintex::GenerateBuiltinTextures();
    RenderBufferManager::InitRenderBufferManager();
    Shader::GetDefault();
    return true;
}

std::string PlayerLoadGlobalManagers(const std::string& path)
{
    ManagerContext& context = GetManagerContext();
    PersistentManager* persistent = GetPersistentManager();
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        const int storedClass = persistent->GetClassIDFromPathAndFileID(path, slot + 1);
        const int expected = context.m_ManagerClassIDs[slot];
        if (expected == -1)
            continue;
        if (storedClass != -1 && Object::IsDerivedFromClassID(storedClass, ClassID(GlobalGameManager)))
        {
            Object* object = LoadFromMainData(path, slot + 1);
            if (object == nullptr || !object->IsDerivedFrom(expected))
                return Format("Could not load global game manager #%i\n", slot);
            SetManagerPtrInContext(slot, static_cast<GameManager*>(object));
        }
        else
            SetManagerPtrInContext(slot, CreateManager(expected));
    }
    const std::string problems = ResetManagerContextFromLoaded();
    if (!problems.empty())
        return Format("PlayerLoadGlobalManagers: %s\n", problems.c_str());
    // A player without the scripts its data names would play a different game, and an assembly the
    // runtime cannot use would abort it later.
    if (MonoManager* scripts = GetMonoManagerPtr())
    {
        if (!scripts->GetAssemblyProblems().empty())
            return Format("%s; the player cannot run its scripts\n",
                          scripts->GetAssemblyProblems().front().c_str());
        const std::string unloaded = scripts->FindScriptWithoutAssembly();
        if (!unloaded.empty())
            return Format("%s; the player cannot run its scripts\n", unloaded.c_str());
    }
    persistent->DoneLoadingManagers();
    return std::string();
}

bool PlayerInitEngineGraphics(bool batchMode)
{
    if (!InitializeThenLoad([batchMode] { return InitializeEngineGraphics(batchMode); },
                            "PlayerInitEngineGraphics: InitializeEngineGraphics failed",
                            &PlayerLoadGlobalManagers, "PlayerInitEngineGraphics"))
        return false;
    Renderer::InitStaticObjects();
    return true;
}

void PlayerLoadFirstLevel()
{
    gLoadLevel.ResetLoadLevel(0);
    LoadManagers(std::vector<SInt32>());
    PreloadLevelOperation* operation =
        PreloadLevelOperation::LoadLevel(kMainData, kMainDataSharedAssets, 0, kLoadMainData, true);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    if (operation != nullptr)
        operation->Release();
    if (TimeManager* time = GetTimeManager())
        time->ResetTime();
}

GfxDevice* CreateUniversalGLESGfxDevice()
{
    void* window = nullptr;
    int width = 0;
    int height = 0;
    int api = 0;
    if (!OpenEAGL_QueltCallback(&window, &width, &height, &api))
        return nullptr;
    iphone::SetMainWindow(window);
    iphone::SetScreenDimensions(width, height);
    if (RenderManager* render = GetRenderManager())
        render->SetWindowRect(Rectf(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));
    if (api != 1)
        return nullptr;
    // The device takes its texture names from GL, so none meets the shell surface's colour texture.
    return CreateGLESGfxDevice();
}

// ---- the seams the player connects ---------------------------------------------------------------------

namespace
{
void InvalidateDeviceState()
{
    if (device != nullptr)
        device->InvalidateState();
}

// The graphics capabilities hold no rule against full screen: the handheld's one surface is always
// the whole screen.
bool IsFullScreenForbiddenByCaps()
{
    return false;
}

void AddToOnRenderObjectList(BehaviourListNode& node)
{
    if (RenderManager* manager = GetRenderManager())
        manager->GetOnRenderObjectList().push_back(node);
}

void InvokeOnRenderObject(Behaviour& script)
{
    if (script.IsDerivedFrom(ClassID(MonoBehaviour)))
        static_cast<MonoBehaviour&>(script).InvokeOnRenderObject();
}

// The render loop's entries that call scripts: the render loop and the scripting host do not link each
// other, so the player joins them.
void InstallRenderObjectScriptHooks()
{
    SetOnRenderObjectListHook(&AddToOnRenderObjectList);
    CameraHooks camera = GetCameraHooks();
    camera.invokeOnRenderObject = &InvokeOnRenderObject;
    SetCameraHooks(camera);
}
} // namespace

// Each area fills its own entries through its install call; the player writes only its own functions
// and the entries that join two areas that do not link each other.
void InstallPlayerHooks()
{
    GfxDeviceHooks gfx = GetGfxDeviceHooks();
    gfx.createUniversalGLESGfxDevice = &CreateUniversalGLESGfxDevice;
    gfx.presentContextGLES = &PresentContextGLES;
    gfx.getTimeSinceStartup = &GetTimeSinceStartup;
    gfx.getScreenOrientation = &GetScreenOrientationForDevice;
    gfx.resolveMultisample = &QueltResolveMSAA;
    SetGfxDeviceHooks(gfx);

    // Render textures and the temporary pool: their entries of the camera, device, shader-runtime,
    // level-loading and frame-loop tables (the pool's collection once per frame).
    InstallRenderTextureHooks();
    InstallScriptImageFilterHooks();
    InstallScreenCaptureHooks();
    // Web requests move on at the web-stream step; the pointer's messages and the host page's
    // messages reach scripts once a frame.
    PlayerLoopHooks loop = GetPlayerLoopHooks();
    loop.updateWebStreams = &UpdateWebRequests;
    loop.sendMouseEvents = &SendMouseEventsToScripts;
    loop.processWebMessages = [] { WebScripting::Get().ProcessSendMessages(); };
    SetPlayerLoopHooks(loop);

    // The device the player made is its own: the level loader's state reset reaches it here.
    LevelLoadingHooks levels = GetLevelLoadingHooks();
    levels.invalidateGraphicsState = &InvalidateDeviceState;
    // A new level closes the on-screen keyboard.
    levels.hideOnScreenKeyboard = &KeyboardOnScreen::Hide;
    SetLevelLoadingHooks(levels);

    ScreenManagerHooks screen = GetScreenManagerHooks();
    screen.isFullScreenForbidden = &IsFullScreenForbiddenByCaps;
    SetScreenManagerHooks(screen);

    // The input reset and quality settings after a load, the text layouts' flush (a load drops every
    // cached GUI text layout) and their collection and frame counter in the frame loop, the textures'
    // quality, upload and reload entries, and the built-in material loader.
    InstallInputHooks();
    InstallFontHooks();
    InstallTextureHooks();
    Quelt::InstallMaterialHooks();

    // The scripting runtime's entries of the collection, level-loading and preload tables, and the
    // scripting API's entries of the host's table (the internal calls, collision records).
    InstallScriptRuntimeLoadingHooks();
    InstallScriptingApiHooks();
    // The script side of networking: calls by name, OnNetworkInstantiate, a script's state stream and
    // the host's announcement of RPC methods.
    InstallNetworkScriptHooks();
    // Every GUI event runs the scripts' OnGUI, and repaints set up the device for each clip.
    InstallGUIPass();
    InstallGUIClipDevice();
    // Cameras with an enabled GUI layer draw the GUI elements after their image.
    InstallGUILayerHooks();
    InstallAudioHooks();
    // An audio source on a rigid body takes the body's velocity (audio and physics do not link each
    // other).
    SetRigidbodyVelocityQuery(&GetRigidbodyVelocity);
    InstallAnimationHooks();

    // The render loop's entries, and the scripts' OnRenderObject calls, which need both the scripting
    // host and the render manager.
    InstallRenderLoopHooks();
    InstallLightmapLevelHooks();
    InstallRenderObjectScriptHooks();
}

bool QueltStartPlayer(const std::string& bundlePath)
{
    const std::string dataPath = AppendPathName(bundlePath, "Data");
    const std::string managedPath = AppendPathName(dataPath, "Managed");

    InstallPlayerHooks();

    RegisterMonoModules();
    if (!InitializeMonoFromMain(std::vector<std::string>{managedPath}, managedPath, 0, nullptr))
    {
        printf_console("   mono intialization failed\n");
        return false;
    }
    if (!PlayerInitEngineNoGraphics(dataPath, bundlePath))
    {
        printf_console("   engine intialization failed\n");
        return false;
    }
    if (!InitializeGfxDevice())
    {
        printf_console("   gfx device intialization failed\n");
        return false;
    }
    if (!PlayerInitEngineGraphics(false))
    {
        printf_console("   gfx intialization failed\n");
        return false;
    }
    InputInit();
    PlayerLoadFirstLevel();
    device->GetFrameStats().SetStatsEnabled(true);
    if (PlayerSettings* settings = GetPlayerSettings())
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->SetScreenOrientation(ScreenOrientationFromDefault(settings->defaultScreenOrientation));
    sInitialized = true;
    return true;
}

// ---- quit and cleanup ----------------------------------------------------------------------------------

bool NotifyPlayerQuit(bool forceQuit)
{
    if (GetManagerPtrFromContext(ManagerContext::kPlayerSettings) == nullptr)
        return true;
    if (InputManager* input = GetInputManager())
        input->QuitApplication();
    SendToEveryone(kPlayerQuit, false, false);
    InputManager* input = GetInputManager();
    if (!forceQuit && input != nullptr && !input->ShouldQuit())
        return false;

    if (GameManager* network = GetManagerPtrFromContext(ManagerContext::kNetworkManager))
        network->NetworkOnApplicationQuit();
    if (GameManager* master = GetManagerPtrFromContext(ManagerContext::kMasterServerInterface))
        master->NetworkOnApplicationQuit();
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        screen->SetShowCursor(true);
        screen->SetCursorInsideWindow(false);
        screen->SetLockCursor(false);
        screen->SetAllowCursorLock(false);
    }
    StopPreloadManager();
    return true;
}

void CleanupAllObjects(bool keepDontSave)
{
    std::vector<SInt32> ids;

    // The pooled render textures go first, so the pool holds nothing the sweep below frees.
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->Cleanup();
    Vorlex::Pass::DidClearAllTempRenderTextures();

    CollectAll(ids);
    for (SInt32 id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (object != nullptr && object->GetClassID() == ClassID(GameObject) && !object->IsPersistent() &&
            !IsDontSave(*object))
            DestroyObjectHighLevel(object);
    }
    CollectAll(ids);
    for (SInt32 id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (object != nullptr && object->GetClassID() == ClassID(GameObject) && !object->IsPersistent())
            DestroyObjectHighLevel(object);
    }

    Renderer::CleanupStaticObjects();
    LockObjectCreation();
    // The cached GUI text layouts hold meshes that the passes below delete.
    TextMeshGenerator2::Flush();

    CollectAll(ids);
    for (SInt32 id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (object != nullptr && !object->IsDerivedFrom(ClassID(GameManager)) && !IsDontSave(*object))
            delete_object_internal(object);
    }
    CollectAll(ids);
    for (SInt32 id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (object == nullptr || object->IsDerivedFrom(ClassID(GameManager)))
            continue;
        if (keepDontSave && IsDontSave(*object))
        {
            const int classID = object->GetClassID();
            if (classID == ClassID(MonoBehaviour) || classID == ClassID(AssetBundle))
                delete_object_internal(object);
        }
        else
            delete_object_internal(object);
    }

    PersistentManager* persistent = GetPersistentManager();
    for (int slot = ManagerContext::kManagerCount - 1; slot >= 1; --slot)
    {
        GameManager* manager = GetManagerPtrFromContext(slot);
        if (manager == nullptr)
            continue;
        if (persistent != nullptr)
            persistent->MakeObjectUnpersistent(manager->GetInstanceID(), kDontDestroyFromFile);
        delete_object_internal(manager);
        SetManagerPtrInContext(slot, nullptr);
    }

    CollectAll(ids);
    for (SInt32 id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (object != nullptr && !(keepDontSave && IsDontSave(*object)))
            delete_object_internal(object);
    }

    std::vector<Object*> materials;
    Object::FindObjectsOfType(ClassID(Material), &materials);
    for (Object* material : materials)
        static_cast<Quelt::Material*>(material)->ClearProperties();
    UnlockObjectCreation();
    FinishAllCaptureScreenshot();
}

void CleanupEngine()
{
    // The cached GUI text layouts hold meshes of fonts that the clean-up below destroys.
    TextMeshGenerator2::Flush();
    CleanupAllObjects(false);
    RenderBufferManager::CleanupRenderBufferManager();
    MessageIdentifier::Cleanup();
    Object::CleanupAllClasses();
    Shader::CleanupShaders();
    CleanupGUIManager();
}

bool PlayerCleanup(bool cleanupEverything, bool forceQuit)
{
    gPlayerPause = kPlayerPausedInBackground;
    if (!NotifyPlayerQuit(forceQuit))
    {
        gPlayerPause = kPlayerRunning;
        return false;
    }
    ReleasePreloadManager();
    PlayerPrefs::Sync();
    if (cleanupEverything)
    {
        CleanupEngine();
        CleanupMono();
    }
    InputShutdown();
    delete GetPersistentManager();
    // The caches' index threads stop with them.
    GetCachingManager().Dispose();
    return true;
}
