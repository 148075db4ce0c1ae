// Sliders and scroll views through the real GUI pass: a press on the track jumps, a drag follows the
// finger, and a scroll view left open by ExitGUI does not outlive its pass.
#include "Runtime/Mono/MonoUtility.h"
#include "tests/GUI/GUIScriptTest.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <string>

using namespace LifecycleTest;

namespace
{
class SliderTest : public GUIScriptTest
{
protected:
    void SetUp() override
    {
        GUIScriptTest::SetUp();
        float start = 0.0f;
        CallStatic("SliderProbe", "Reset", {&start});
        bool exit = false;
        CallStatic("SliderProbe", "ExitInsideScrollView", {&exit});
        CallStatic("SliderProbe", "UseStyledScrollbar", {&exit});
        AddProbe("slider", "SliderProbe");
        TakeTrace();
    }
};

TEST_F(SliderTest, APressOnTheTrackCentresTheThumbUnderTheFingerAndADragFollowsIt)
{
    // (50 - 10 / 2) / 0.9 = 50; then 9 pixels further is 10 units more. The slider uses each event, so
    // the scroll view after it sees a used event and returns the position it was given.
    EXPECT_EQ(Send(InputEvent::kMouseDown, 50, 10), "open=False,MouseDown=50,scrolled=5,5");
    EXPECT_EQ(Send(InputEvent::kMouseDrag, 59, 10), "open=False,MouseDrag=60,scrolled=5,5");
    // Dragging far past the end stops at the maximum; the release leaves the value.
    EXPECT_EQ(Send(InputEvent::kMouseDrag, 400, 10), "open=False,MouseDrag=100,scrolled=5,5");
    EXPECT_EQ(Send(InputEvent::kMouseUp, 400, 10), "open=False,MouseUp=100,scrolled=5,5");
    // A press on the thumb (now at the right end) does not move it.
    EXPECT_EQ(Send(InputEvent::kMouseDown, 95, 10), "open=False,MouseDown=100,scrolled=5,5");
}

TEST_F(SliderTest, AScrollViewLeftOpenByExitGUIIsClosedForTheNextPass)
{
    bool exit = true;
    CallStatic("SliderProbe", "ExitInsideScrollView", {&exit});
    // Outside the slider: the scroll view has no scrollbars, so both scroll positions come back as 0.
    EXPECT_EQ(Send(InputEvent::kMouseDown, 300, 300), "open=False,MouseDown=0,scrolled=0,0");
    EXPECT_EQ(Send(InputEvent::kMouseDown, 300, 300), "open=False,MouseDown=0,scrolled=0,0");
}

// A scrollbar with a style of its own takes its thumb and buttons from the skin's styles named after
// it, in every event as in the first: a press and a release on its left button, 20 wide, step it back
// by 10. Its right button the skin lacks: that is warned about at each call (a layout and a real
// event each) and drawn with the error style, which has no width.
TEST_F(SliderTest, AStyledScrollbarFindsItsPartsByNameAndWarnsOfAMissingPartAtEachCall)
{
    RegisterSkinScript();
    bool use = true;
    CallStatic("SliderProbe", "UseStyledScrollbar", {&use});
    LogCapture log;
    EXPECT_EQ(Send(InputEvent::kMouseDown, 10, 260), "open=False,MouseDown=0,scrolled=0,0,bar=50");
    EXPECT_EQ(Send(InputEvent::kMouseUp, 10, 260), "open=False,MouseUp=0,scrolled=0,0,bar=40");
    EXPECT_EQ(log.Count("barrightbutton"), 4);
    // The right end holds no button: a press there lands on the trough and pages the thumb up by 0.9 of
    // its size at once (a button would step it only at the release).
    EXPECT_EQ(Send(InputEvent::kMouseDown, 195, 260), "open=False,MouseDown=0,scrolled=0,0,bar=49");
}
} // namespace
