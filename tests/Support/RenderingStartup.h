// tests/Support/RenderingStartup.h
// The engine started for programs that draw scenes on a headless surface (render-loop and particle
// tests and benchmarks), in the player's order, and the managers a drawn scene needs.
#pragma once
#include "External/vorlex/VorlexRuntime.h"
#include "Platform/HeadlessGLES.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/RenderLoopRegistration.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/ScreenManagerIPhone.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceSetup.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/ShaderRuntimeHooks.h"
#include <cstdlib>

// Registers the base classes, then the program's own (`registerClasses`), then the placeholders;
// opens `surface` at the given size on llvmpipe with the real device on it (the global `device`),
// starts the shader runtime, runs the classes' start-up steps and installs the render loop's hooks.
// False, leaving `device` null, when the surface does not open (its error says why).
template <class RegisterClasses>
bool StartRenderingEngine(HeadlessGLES& surface, int width, int height, RegisterClasses registerClasses)
{
    Object::SetMaximumClassID(Object::kDefaultMaxClassID);
    RegisterBaseClassesClasses();
    registerClasses();
    RegisterPlaceholderClasses();
    Object::InitializeAllClasses();
    Quelt::GameObject::InitializeMessageIdentifiers();
    ManagerContext::InitializeClasses();
    RegisterDefaultTagsAndLayerMasks();

    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    if (!surface.Create(width, height))
        return false;
    SetGfxDeviceHooks(GfxDeviceHooks());
    device = CreateGLESGfxDevice();
    // Shaders built against the device keep its objects: it lives until StopRenderingEngine.
    Vorlex::InstallShaderRuntime();
    Vorlex::InitVorlex();
    Object::CallInitializeClass();
    Quelt::GameObject::InitializeMessageHandlers();
    builtintex::GenerateBuiltinTextures();
    InstallRenderLoopHooks();
    return true;
}

inline void StopRenderingEngine(HeadlessGLES& surface)
{
    delete device;
    device = nullptr;
    surface.Destroy();
    Object::CleanupAllClasses();
}

struct RenderingManagers
{
    RenderManager* render = nullptr;
    TimeManager* time = nullptr;
    Quelt::Scene* scene = nullptr;
    RenderSettings* settings = nullptr;
};

// A screen of the given size, a render manager drawing into all of it, a time manager, an empty
// culling scene and default render settings, each set in the manager context.
inline RenderingManagers InstallRenderingManagers(int width, int height)
{
    RenderingManagers managers;
    InitScreenManager();
    static_cast<ScreenManagerIPhone&>(GetScreenManager()).SetScreenDimensions(width, height);
    managers.render = static_cast<RenderManager*>(Object::Produce(ClassID(RenderManager)));
    SetManagerPtrInContext(ManagerContext::kRenderManager, managers.render);
    managers.render->SetWindowRect(Rectf(0.0f, 0.0f, width, height));
    managers.time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
    SetManagerPtrInContext(ManagerContext::kTimeManager, managers.time);
    managers.scene = static_cast<Quelt::Scene*>(Object::Produce(ClassID(Scene)));
    managers.scene->Reset();
    SetManagerPtrInContext(ManagerContext::kScene, managers.scene);
    managers.settings = static_cast<RenderSettings*>(Object::Produce(ClassID(RenderSettings)));
    managers.settings->Reset();
    SetManagerPtrInContext(ManagerContext::kRenderSettings, managers.settings);
    managers.settings->AwakeFromLoad(kDefaultAwakeFromLoad);
    return managers;
}
