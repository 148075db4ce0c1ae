// In-game windows through the real GUI pass: the window under a press gets it and comes to the front,
// the repaint draws back to front, and a window not declared any more disappears.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/ScreenManagerIPhone.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIPass.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "tests/MonoLifecycle/LifecycleTestSupport.h"

#include <gtest/gtest.h>
#include <string>

using namespace LifecycleTest;

namespace
{
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitScreenManager();
        static_cast<ScreenManagerIPhone&>(GetScreenManager()).SetScreenDimensions(480, 320);
        InitGUIManager();
        InitGUIClipGlobals();
        InstallGUIPass();
        bool declare = true;
        CallStatic("WindowProbe", "DeclareBack", {&declare});
        Quelt::GameObject& go = NewGameObject("windows");
        m_Object = go.GetInstanceID();
        AddScript(go, "WindowProbe");
        GetGUIManager().Repaint();
        TakeTrace();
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

    // The trace without the layout runs, which come in the window table's own order; answers how many
    // windows were laid out in `laidOut`.
    static std::string WithoutLayouts(const std::string& trace, int& laidOut)
    {
        std::string kept;
        laidOut = 0;
        size_t start = 0;
        while (start <= trace.size())
        {
            size_t end = trace.find(',', start);
            if (end == std::string::npos)
                end = trace.size();
            const std::string entry = trace.substr(start, end - start);
            if (entry.size() > 7 && entry.compare(entry.size() - 7, 7, ":Layout") == 0)
                ++laidOut;
            else if (!entry.empty())
                kept += (kept.empty() ? "" : ",") + entry;
            start = end + 1;
        }
        return kept;
    }

    std::string Press(float x, float y)
    {
        InputEvent event;
        event.type = InputEvent::kMouseDown;
        event.mousePosition = Vector2f(x, y);
        GetGUIManager().QueueEvent(event);
        GetGUIManager().SendQueuedEvents();
        return WithoutLayouts(TakeTrace(), m_LaidOut);
    }

    std::string Repaint()
    {
        GetGUIManager().Repaint();
        return WithoutLayouts(TakeTrace(), m_LaidOut);
    }

    int m_LaidOut = 0;

    int m_Object = 0;
};

TEST_F(WindowTest, APressGoesToTheWindowUnderItWhichThenDrawsOnTop)
{
    // Both windows run in every layout event; the newer window starts behind, so the repaint draws
    // it first.
    EXPECT_EQ(Repaint(), "back:Repaint,front:Repaint");
    EXPECT_EQ(m_LaidOut, 2);
    // The overlap (60, 60) belongs to the front window; a press only in the back one brings it forward.
    EXPECT_EQ(Press(60, 60), "front:MouseDown");
    EXPECT_EQ(Press(140, 140), "back:MouseDown");
    EXPECT_EQ(Repaint(), "front:Repaint,back:Repaint");
    EXPECT_EQ(Press(60, 60), "back:MouseDown");
    // A press outside every window reaches none.
    EXPECT_EQ(Press(300, 300), "");
    EXPECT_EQ(m_LaidOut, 2);
}

TEST_F(WindowTest, AWindowNotDeclaredSinceTheLastLayoutDisappears)
{
    bool declare = false;
    CallStatic("WindowProbe", "DeclareBack", {&declare});
    EXPECT_EQ(Repaint(), "front:Repaint");
    EXPECT_EQ(m_LaidOut, 1);
    EXPECT_EQ(Press(140, 140), "");
}
} // namespace
