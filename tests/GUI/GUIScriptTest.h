// The fixture of the GUI tests that run a real script component through the GUI manager: a 480x320
// screen, the GUI manager, the clip globals and the GUI pass, torn down after each test with the
// test's script object.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/ScreenManagerIPhone.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIPass.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "tests/MonoLifecycle/LifecycleTestSupport.h"

#include <gtest/gtest.h>
#include <string>

class GUIScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitScreenManager();
        static_cast<ScreenManagerIPhone&>(GetScreenManager()).SetScreenDimensions(480, 320);
        InitGUIManager();
        InitGUIClipGlobals();
        InstallGUIPass();
    }
    void TearDown() override
    {
        if (Object* go = Object::IDToPointer(m_Object))
            DestroyObjectHighLevel(go);
        SetGUIEventDispatcher(nullptr);
        CleanupGUIManager();
        ReleaseGUIClipGlobals();
        ReleaseScreenManager();
    }

    // Scripts that make skins of their own need the skin class's script.
    static void RegisterSkinScript()
    {
        MonoManager& manager = *GetMonoManagerPtr();
        if (MonoClass* skin = manager.GetMonoClass("GUISkin", "QueltEngine"))
            if (manager.FindRuntimeScript(skin) == nullptr)
                if (MonoScript* script = CreateMonoScriptFromMonoClass(skin))
                    manager.RegisterRuntimeScript(*script);
    }

    // The test's object: a new game object named `name` with the script `className`.
    void AddProbe(const char* name, const char* className)
    {
        Quelt::GameObject& go = LifecycleTest::NewGameObject(name);
        m_Object = go.GetInstanceID();
        LifecycleTest::AddScript(go, className);
    }

    // Queues one event of `type` at (x, y) and sends the queue; answers the trace it left.
    std::string Send(int type, float x, float y)
    {
        InputEvent event;
        event.type = type;
        event.mousePosition = Vector2f(x, y);
        GetGUIManager().QueueEvent(event);
        GetGUIManager().SendQueuedEvents();
        return LifecycleTest::TakeTrace();
    }

    int m_Object = 0;
};
