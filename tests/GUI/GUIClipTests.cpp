// The clip stack: entries cut to their parent, local mouse coordinates, the GUI matrix and the
// balance checks at the end of a pass.
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/Input/InputEvent.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
// Hand-made mouse and repaint events are led through a pass: Begin puts the root on the stack,
// Push adds a clip inside the current one, Pop goes back, and End takes the root off and checks
// the balance. Begin, Push, Pop and SetMatrix also rewrite the event's mouse position and drag
// delta into the current clip's coordinates, so the tests read results from the event they passed
// in. The stack is global; the fixture creates it before a test and releases it afterwards, so
// nothing carries over.
class GUIClipTest : public ::testing::Test
{
protected:
    void SetUp() override { InitGUIClipGlobals(); }
    void TearDown() override { ReleaseGUIClipGlobals(); }

    InputEvent Event(int type, Vector2f position, Vector2f delta = Vector2f())
    {
        InputEvent event;
        event.type = type;
        event.mousePosition = position;
        event.delta = delta;
        return event;
    }
};

void ExpectRect(const Rectf& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}
} // namespace

TEST_F(GUIClipTest, TheRootLeavesCoordinatesUnchanged)
{
    InputEvent event = Event(InputEvent::kMouseDown, Vector2f(30, 40));
    GUIClip::Begin(event, event.type);
    EXPECT_FLOAT_EQ(event.mousePosition.x, 30);
    EXPECT_FLOAT_EQ(event.mousePosition.y, 40);
    EXPECT_TRUE(GUIClip::GetEnabled());
    // Clip goes from screen to local coordinates and Unclip goes back; with only the root and no
    // matrix set, both leave their input as it is.
    const Vector2f p = GUIClip::Clip(Vector2f(5, 6));
    EXPECT_FLOAT_EQ(p.x, 5);
    EXPECT_FLOAT_EQ(p.y, 6);
    ExpectRect(GUIClip::Unclip(Rectf(1, 2, 3, 4)), 1, 2, 3, 4);
}

TEST_F(GUIClipTest, APushCutAtTheLeftMovesTheCutIntoTheScrollOffset)
{
    InputEvent event = Event(InputEvent::kMouseDown, Vector2f(110, 120));
    GUIClip::Begin(event, event.type);
    GUIClip::Push(event, event.type, Rectf(100, 100, 200, 200), Vector2f(), Vector2f(), false);
    GUIClip::Push(event, event.type, Rectf(-20, 0, 100, 50), Vector2f(), Vector2f(), false);
    // The inner clip would span screen x 80 to 180, but its parent starts at 100, so 20 pixels are
    // cut off and 80 remain.
    ExpectRect(GUIClip::GetTopMostPhysicalRect(), 100, 100, 80, 50);
    // Local x 20 is screen x 100; the mouse at screen 110 is local 30.
    EXPECT_FLOAT_EQ(GUIClip::Unclip(Vector2f(20, 0)).x, 100);
    // Local coordinates still count from the uncut edge at screen x 80: 110 - 80 = 30. Measuring
    // from the cut edge would give 10 and shift the contents.
    EXPECT_FLOAT_EQ(event.mousePosition.x, 30);
    EXPECT_FLOAT_EQ(event.mousePosition.y, 20);
    // The visible rectangle is in local coordinates, so it begins at the 20 pixels that were cut
    // away.
    ExpectRect(GUIClip::GetVisibleRect(), 20, 0, 80, 50);
    EXPECT_TRUE(GUIClip::GetEnabled());
}

TEST_F(GUIClipTest, ARectangleOutsideItsParentGetsAnEmptySizeAndTheMouseIsOutside)
{
    InputEvent event = Event(InputEvent::kMouseDown, Vector2f(10, 10));
    GUIClip::Begin(event, event.type);
    GUIClip::Push(event, event.type, Rectf(0, 0, 50, 50), Vector2f(), Vector2f(), false);
    GUIClip::Push(event, event.type, Rectf(80, 90, 30, 30), Vector2f(), Vector2f(), false);
    const Rectf r = GUIClip::GetTopMostPhysicalRect();
    // The child starts at 80, beyond its parent's end at 50. The size is held at zero, where a
    // plain subtraction would go negative.
    EXPECT_FLOAT_EQ(r.width, 0);
    EXPECT_FLOAT_EQ(r.height, 0);
    EXPECT_FALSE(GUIClip::GetEnabled());
    GUIClip::Pop(event, event.type);
    // Popping works the state out again for the parent, which contains the mouse at (10, 10).
    EXPECT_TRUE(GUIClip::GetEnabled());
}

TEST_F(GUIClipTest, DragDeltasAreRecomputedPerClipButScrollWheelDeltasStay)
{
    InputEvent drag = Event(InputEvent::kMouseDrag, Vector2f(60, 60), Vector2f(5, 5));
    GUIClip::Begin(drag, drag.type);
    GUIClip::Push(drag, drag.type, Rectf(50, 50, 100, 100), Vector2f(), Vector2f(), false);
    // The delta is the difference between the current and the previous position, both made local:
    // 60 becomes 10 and 55 becomes 5, so a mere shift leaves 5.
    EXPECT_FLOAT_EQ(drag.delta.x, 5);
    GUIClip::Pop(drag, drag.type);
    GUIClip::SetMatrix(drag, drag.type, Matrix4x4f().SetScale(Vector3f(2, 2, 1)));
    EXPECT_FLOAT_EQ(drag.mousePosition.x, 30);
    // Under a scale of 2 the positions 60 and 55 become 30 and 27.5, so the delta halves.
    EXPECT_FLOAT_EQ(drag.delta.x, 2.5f);

    InputEvent wheel = Event(InputEvent::kScrollWheel, Vector2f(60, 60), Vector2f(0, 3));
    GUIClip::Begin(wheel, wheel.type);
    GUIClip::Push(wheel, wheel.type, Rectf(50, 50, 100, 100), Vector2f(), Vector2f(), false);
    GUIClip::SetMatrix(wheel, wheel.type, Matrix4x4f().SetScale(Vector3f(2, 2, 1)));
    // A wheel's delta is an amount of scrolling and not a distance between two positions, so
    // neither the shift nor the scale may touch it.
    EXPECT_FLOAT_EQ(wheel.delta.y, 3);
}

TEST_F(GUIClipTest, AMatrixWithoutInverseIsRefusedAndTheOldOneStays)
{
    InputEvent event = Event(InputEvent::kRepaint, Vector2f(0, 0));
    GUIClip::Begin(event, event.type);
    const Matrix4x4f scale = Matrix4x4f().SetScale(Vector3f(2, 2, 1));
    GUIClip::SetMatrix(event, event.type, scale);
    LogCapture log;
    // The zero scale in z alone makes the determinant zero, although x and y could still be
    // inverted.
    GUIClip::SetMatrix(event, event.type, Matrix4x4f().SetScale(Vector3f(1, 1, 0)));
    EXPECT_TRUE(log.Contains("Ignoring invalid matrix assinged to GUI.matrix"));
    EXPECT_FLOAT_EQ(GUIClip::GetMatrix().Get(0, 0), 2);
    // The inverse has to survive together with the matrix: 10 / 2 = 5.
    EXPECT_FLOAT_EQ(GUIClip::Clip(Vector2f(10, 10)).x, 5);
}

TEST_F(GUIClipTest, EndReportsImbalanceExceptForIgnoreAndUsedEvents)
{
    struct Case
    {
        int type;
        int pushes;
        const char* message; // null: nothing logged
    } cases[] = {
        {InputEvent::kRepaint, 0, nullptr},
        {InputEvent::kRepaint, 1, "You are pushing more GUIClips than you are popping"},
        {InputEvent::kIgnore, 1, nullptr},
        {InputEvent::kUsed, 2, nullptr},
    };
    for (const Case& c : cases)
    {
        InputEvent event = Event(c.type, Vector2f());
        GUIClip::Begin(event, c.type);
        for (int i = 0; i < c.pushes; ++i)
            GUIClip::Push(event, c.type, Rectf(0, 0, 10, 10), Vector2f(), Vector2f(), false);
        // The capture starts after the pushes, so it holds only what End itself logs.
        LogCapture log;
        GUIClip::End(c.type);
        if (c.message)
            EXPECT_TRUE(log.Contains(c.message)) << c.type;
        else
            EXPECT_TRUE(log.Messages().empty()) << c.type;
        // The root and the pushes make pushes + 1 entries, and End removes one. This also shows
        // that Begin discards what an unbalanced pass left behind; otherwise the depth would grow
        // from case to case.
        EXPECT_EQ(GUIClip::GetStackDepth(), static_cast<size_t>(c.pushes)) << c.type;
    }
    // Popping the root, and ending an empty stack, are refused with their messages.
    InputEvent event = Event(InputEvent::kRepaint, Vector2f());
    GUIClip::Begin(event, event.type);
    LogCapture log;
    GUIClip::Pop(event, event.type);
    EXPECT_TRUE(log.Contains("Invalid GUIClip stack popping"));
    // This empties the stack without a balance check, so the End that follows finds nothing to
    // remove.
    GUIClip::EndThroughException();
    GUIClip::End(InputEvent::kRepaint);
    EXPECT_TRUE(log.Contains("You are popping more GUIClips than you are pushing"));
    GUIClip::Push(event, event.type, Rectf(0, 0, 10, 10), Vector2f(), Vector2f(), false);
    EXPECT_TRUE(log.Contains("GUIClip pushing empty stack not allowed."));
}
