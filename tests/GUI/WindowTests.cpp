// In-game windows through the real GUI pass: the window under a press gets it and comes to the front,
// the repaint draws back to front, and a window not declared any more disappears.
#include "tests/GUI/GUIScriptTest.h"

#include <gtest/gtest.h>
#include <string>

using namespace LifecycleTest;

namespace
{
class WindowTest : public GUIScriptTest
{
protected:
    void SetUp() override
    {
        GUIScriptTest::SetUp();
        bool declare = true;
        CallStatic("WindowProbe", "DeclareBack", {&declare});
        AddProbe("windows", "WindowProbe");
        GetGUIManager().Repaint();
        TakeTrace();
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
        return WithoutLayouts(Send(InputEvent::kMouseDown, x, y), m_LaidOut);
    }

    std::string Repaint()
    {
        GetGUIManager().Repaint();
        return WithoutLayouts(TakeTrace(), m_LaidOut);
    }

    int m_LaidOut = 0;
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
