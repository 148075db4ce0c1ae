// The mouse simulated from touches, the GUI events it produces, the GUI manager's queue and the
// input event record.
#include "TouchTestSupport.h"
#include <cstring>

using InputTest::TouchFixture;

namespace
{
// A copy of one dispatched event, taken during the dispatch, so later changes to the queued event
// do not show here.
struct Delivered
{
    InputEvent event;
    bool isInput;
};
// Record is a free function with no link to the running test, so the list it fills lives at file
// scope.
std::vector<Delivered> s_Delivered;

void Record(GUIManager&, InputEvent& event, bool isInput)
{
    s_Delivered.push_back({event, isInput});
}

class MouseFixture : public TouchFixture
{
public:
    void SetUp() override
    {
        TouchFixture::SetUp();
        s_Delivered.clear();
        m_PreviousDispatcher = SetGUIEventDispatcher(&Record);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the dispatcher goes back while the base fixture is
        // still in place.
        SetGUIEventDispatcher(m_PreviousDispatcher);
        TouchFixture::TearDown();
    }

    // One frame of the player: input processing, then the GUI's queued events; answers their types.
    std::vector<int> Frame()
    {
        // Ending the earlier frame first lets the checks made after Frame() see this frame's
        // changes: GetButtonDown is true after the frame that presses and false after the next.
        // The clock is not moved here.
        m_Input->InputEndFrame();
        InputProcess();
        // Cleared just before sending, so afterwards the list holds the events of this frame
        // alone, at the same indexes as the returned types.
        s_Delivered.clear();
        GetGUIManager().SendQueuedEvents();
        std::vector<int> types;
        for (const Delivered& d : s_Delivered)
            types.push_back(d.event.type);
        return types;
    }

    GUIEventDispatcher m_PreviousDispatcher = nullptr;
};

const std::vector<int> kNone;
} // namespace

TEST_F(MouseFixture, FingerDownDragsPressesThenDragsOnlyWhileMoving)
{
    PlatformTouch& finger = NewFinger();
    Begin(finger, 100.0f, 200.0f);
    // A new finger first drags the mouse to its place and then presses, so index 1 below is the
    // press.
    EXPECT_EQ(Frame(), (std::vector<int>{InputEvent::kMouseDrag, InputEvent::kMouseDown}));
    EXPECT_TRUE(m_Input->GetKey(kKeyMouse0));
    EXPECT_TRUE(m_Input->GetButtonDown("Fire1"));
    // Input coordinates start at the bottom left: with a screen 480 high, a touch at y 200 gives
    // 480 - 200 = 280.
    EXPECT_EQ(m_Input->GetMousePosition(), Vector2f(100.0f, 280.0f));
    // GUI coordinates: origin at the top left, i.e. the window location.
    const InputEvent& down = s_Delivered[1].event;
    EXPECT_EQ(down.mousePosition, Vector2f(100.0f, 200.0f));
    EXPECT_EQ(down.button, 0);
    EXPECT_EQ(down.pressure, 1.0f);
    EXPECT_EQ(down.clickCount, 1);
    EXPECT_TRUE(s_Delivered[1].isInput);

    Move(finger, 110.0f, 200.0f);
    EXPECT_EQ(Frame(), std::vector<int>{InputEvent::kMouseDrag});
    EXPECT_EQ(s_Delivered[0].event.button, 0);
    EXPECT_EQ(m_Input->GetMouseDelta(), Vector3f(10.0f, 0.0f, 0.0f));
    EXPECT_FALSE(m_Input->GetButtonDown("Fire1"));

    EXPECT_EQ(Frame(), kNone); // resting
    // A resting finger sends no event, yet its button stays held.
    EXPECT_TRUE(m_Input->GetButton("Fire1"));
}

TEST_F(MouseFixture, TwoFingersHoldTwoButtonsAtTheirMidpoint)
{
    PlatformTouch& a = NewFinger();
    PlatformTouch& b = NewFinger();
    Begin(a, 100.0f, 100.0f);
    Begin(b, 200.0f, 300.0f);
    // One drag serves both fingers, followed by a press for each button.
    EXPECT_EQ(Frame(),
              (std::vector<int>{InputEvent::kMouseDrag, InputEvent::kMouseDown, InputEvent::kMouseDown}));
    EXPECT_TRUE(m_Input->GetKey(kKeyMouse0));
    EXPECT_TRUE(m_Input->GetKey(kKeyMouse1));
    EXPECT_FALSE(m_Input->GetKey(kKeyMouse2));
    // The midpoint is ((100 + 200) / 2, (100 + 300) / 2) = (150, 200), and y turns into 480 - 200
    // = 280.
    EXPECT_EQ(m_Input->GetMousePosition(), Vector2f(150.0f, 280.0f));
    // With two fingers down the drag carries button 1, where a single finger's drag carries button
    // 0.
    EXPECT_EQ(s_Delivered[0].event.button, 1);
    EXPECT_EQ(s_Delivered[2].event.button, 1);

    Move(a, 110.0f, 100.0f);
    EXPECT_EQ(Frame(), std::vector<int>{InputEvent::kMouseDrag});
    EXPECT_EQ(s_Delivered[0].event.button, 1);

    // Lifting one finger releases button 1 only.
    End(b);
    // The release comes alone: no drag is sent, although the finger left at (110, 100) is away
    // from the old midpoint.
    EXPECT_EQ(Frame(), std::vector<int>{InputEvent::kMouseUp});
    EXPECT_EQ(s_Delivered[0].event.button, 1);
    EXPECT_TRUE(m_Input->GetKey(kKeyMouse0));
}

TEST_F(MouseFixture, ThirdFingerHoldsButtonTwoWithoutAnEvent)
{
    PlatformTouch* fingers[3] = {&NewFinger(), &NewFinger(), &NewFinger()};
    for (PlatformTouch* finger : fingers)
        Begin(*finger, 50.0f, 50.0f);
    Frame();
    EXPECT_TRUE(m_Input->GetKey(kKeyMouse2));
    End(*fingers[2]);
    // The events of this frame are not checked. The next one must be silent, with button 2 up and
    // button 1 still held.
    Frame();
    EXPECT_EQ(Frame(), kNone);
    EXPECT_FALSE(m_Input->GetKey(kKeyMouse2));
    EXPECT_TRUE(m_Input->GetKey(kKeyMouse1));
}

TEST_F(MouseFixture, LiftingTheLastFingerReleasesAndKeepsThePosition)
{
    PlatformTouch& finger = NewFinger();
    Begin(finger, 40.0f, 80.0f);
    Frame();
    End(finger);
    // The frame that shows the end still counts no active finger: the button goes up now.
    EXPECT_EQ(Frame(), std::vector<int>{InputEvent::kMouseUp});
    EXPECT_FALSE(m_Input->GetKey(kKeyMouse0));
    EXPECT_TRUE(m_Input->GetButtonUp("Fire1"));
    // 480 - 80 = 400. With no finger left the position stays as it was, in this frame and the
    // next.
    EXPECT_EQ(m_Input->GetMousePosition(), Vector2f(40.0f, 400.0f));
    EXPECT_EQ(Frame(), kNone);
    EXPECT_EQ(m_Input->GetMousePosition(), Vector2f(40.0f, 400.0f));
}

// The finger begins and ends before any frame runs. The press is reported in the first frame and
// the release put off to the second, so a quick tap is not lost.
TEST_F(MouseFixture, TapBeforeOneFramePressesThenReleases)
{
    PlatformTouch& finger = NewFinger();
    Begin(finger, 10.0f, 10.0f, 2);
    End(finger);
    const std::vector<int> first = Frame();
    // Stops the test here if nothing came, because back() on an empty vector is undefined.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back(), InputEvent::kMouseDown);
    EXPECT_EQ(s_Delivered.back().event.clickCount, 2); // a double tap
    EXPECT_EQ(Frame(), std::vector<int>{InputEvent::kMouseUp});
}

TEST_F(MouseFixture, NoTouchesChangeNothing)
{
    // A position set by hand must survive frames without touches; a simulation that wrote a
    // default position would overwrite it.
    m_Input->SetMousePosition(Vector2f(3.0f, 4.0f));
    EXPECT_EQ(Frame(), kNone);
    EXPECT_EQ(Frame(), kNone);
    EXPECT_EQ(m_Input->GetMousePosition(), Vector2f(3.0f, 4.0f));
    EXPECT_FALSE(m_Input->GetAnyKey());
    EXPECT_EQ(GetGUIManager().GetLastEvent().type, InputEvent::kIgnore);
}

TEST_F(MouseFixture, WithoutGUIManagerTheMouseIsStillSimulated)
{
    CleanupGUIManager();
    PlatformTouch& finger = NewFinger();
    Begin(finger, 10.0f, 10.0f);
    // Called directly because Frame() also sends the GUI manager's queue, and there is no manager
    // at this point.
    InputProcess();
    EXPECT_TRUE(m_Input->GetKey(kKeyMouse0));
    // Made again so that the tear-down finds a manager to clean up.
    InitGUIManager();
}

// ---- the GUI manager's queue -------------------------------------------------------------------

namespace
{
// Adds nothing to its base; it gives the queue tests a suite name of their own.
class GUIQueueFixture : public MouseFixture
{
};

InputEvent MakeEvent(int type, float x = 0.0f)
{
    InputEvent event;
    event.type = type;
    event.mousePosition = Vector2f(x, 0.0f);
    return event;
}
} // namespace

// Each case checks three separate effects of QueueEvent: whether the event joins the queue,
// whether its position reaches the last event, and whether the cursor blink starts again. A mouse
// move shows why they are separate: it updates the last event without being queued.
TEST_F(GUIQueueFixture, QueueKeepsInputEventsAndMergesMovesIntoTheLastEvent)
{
    GUIManager& gui = GetGUIManager();
    NextFrame(0.25f);
    const struct
    {
        int type;
        bool queued;
        bool restartsBlink;
    } cases[] = {
        {InputEvent::kMouseMove, false, false}, {InputEvent::kIgnore, false, false},
        {InputEvent::kMouseDown, true, true},   {InputEvent::kMouseUp, true, true},
        {InputEvent::kKeyDown, true, true},     {InputEvent::kMouseDrag, true, false},
        {InputEvent::kKeyUp, true, false},      {InputEvent::kScrollWheel, true, false},
    };
    float x = 1.0f;
    for (const auto& c : cases)
    {
        const size_t before = gui.GetQueuedEventCount();
        const float lastX = gui.GetLastEvent().mousePosition.x;
        InputEvent event = MakeEvent(c.type, x);
        gui.ResetCursorFlash(); // now: the blink origin is the current real time
        const float now = gui.GetCursorFlashTime();
        // Time must pass between the reset and QueueEvent. Without this step a restarted blink
        // would have the same origin as before and could not be told from an untouched one.
        NextFrame(0.5f);
        gui.QueueEvent(event);
        EXPECT_EQ(gui.GetQueuedEventCount(), before + (c.queued ? 1 : 0)) << c.type;
        // An ignored event leaves the last event alone: it comes second with x = 2, and the last x
        // must still be the 1 of the move before it.
        if (c.type == InputEvent::kIgnore)
            EXPECT_EQ(gui.GetLastEvent().mousePosition.x, lastX);
        else
            EXPECT_EQ(gui.GetLastEvent().mousePosition.x, x) << c.type;
        EXPECT_EQ(gui.GetCursorFlashTime() != now, c.restartsBlink) << c.type;
        // Every case has its own x, so a match proves that this very event was merged.
        x += 1.0f;
    }

    gui.SendQueuedEvents();
    // Eight cases less the move and the ignored event leave six, sent in the order they were
    // queued.
    ASSERT_EQ(s_Delivered.size(), 6u);
    EXPECT_EQ(s_Delivered[0].event.type, InputEvent::kMouseDown);
    EXPECT_EQ(s_Delivered[5].event.type, InputEvent::kScrollWheel);
    EXPECT_EQ(gui.GetQueuedEventCount(), 0u);
}

namespace
{
int s_Reentries = 0;
// Queue length seen inside the dispatcher, before and after it queues the follow-up event.
size_t s_CountsInDispatch[2] = {0, 0};
// Queues a key press while a mouse press is being dispatched, then calls SendQueuedEvents from
// within. Only the mouse press does this, so the follow-up does not queue another and the sending
// ends.
void QueueDuringDispatch(GUIManager& manager, InputEvent& event, bool isInput)
{
    Record(manager, event, isInput);
    if (event.type == InputEvent::kMouseDown)
    {
        InputEvent follow = MakeEvent(InputEvent::kKeyDown);
        s_CountsInDispatch[0] = manager.GetQueuedEventCount();
        manager.QueueEvent(follow);
        s_CountsInDispatch[1] = manager.GetQueuedEventCount();
        ++s_Reentries;
        manager.SendQueuedEvents(); // must not deliver or drop anything itself
    }
    // This has to come last: Record has already copied the original type, and the test for a mouse
    // press above reads it too.
    event.type = InputEvent::kUsed; // the queued copy may be changed in place
}
} // namespace

TEST_F(GUIQueueFixture, EventsQueuedDuringTheDispatchAreSentInTheSameCall)
{
    GUIManager& gui = GetGUIManager();
    SetGUIEventDispatcher(&QueueDuringDispatch);
    InputEvent down = MakeEvent(InputEvent::kMouseDown);
    InputEvent up = MakeEvent(InputEvent::kMouseUp);
    gui.QueueEvent(down);
    gui.QueueEvent(up);
    gui.SendQueuedEvents();
    ASSERT_EQ(s_Delivered.size(), 3u);
    EXPECT_EQ(s_Delivered[0].event.type, InputEvent::kMouseDown);
    // The release was queued before the dispatch began, so it goes out ahead of the key press
    // added during it.
    EXPECT_EQ(s_Delivered[1].event.type, InputEvent::kMouseUp);
    EXPECT_EQ(s_Delivered[2].event.type, InputEvent::kKeyDown);
    EXPECT_EQ(s_Reentries, 1);
    // The event being dispatched still counts as queued, as do the ones after it.
    EXPECT_EQ(s_CountsInDispatch[0], 2u);
    EXPECT_EQ(s_CountsInDispatch[1], 3u);
    EXPECT_EQ(gui.GetQueuedEventCount(), 0u);
}

TEST_F(GUIQueueFixture, RepaintSendsTheLastEventAsRepaintAndClearsTextFieldInput)
{
    GUIManager& gui = GetGUIManager();
    // Nothing has been queued yet, so the repaint is built from a last event still at the origin.
    gui.Repaint();
    ASSERT_EQ(s_Delivered.size(), 1u);
    EXPECT_EQ(s_Delivered[0].event.type, InputEvent::kRepaint);
    EXPECT_EQ(s_Delivered[0].event.mousePosition, Vector2f(0.0f, 0.0f));
    EXPECT_FALSE(s_Delivered[0].isInput);

    m_Input->SetTextFieldInput(true);
    InputEvent move = MakeEvent(InputEvent::kMouseMove, 42.0f);
    // The move is not queued but becomes the last event, which is where the next repaint takes its
    // x of 42 from.
    gui.QueueEvent(move);
    s_Delivered.clear();
    gui.Repaint();
    ASSERT_EQ(s_Delivered.size(), 1u);
    EXPECT_EQ(s_Delivered[0].event.mousePosition.x, 42.0f);
    EXPECT_EQ(s_Delivered[0].event.type, InputEvent::kRepaint);
    EXPECT_EQ(gui.GetLastEvent().type, InputEvent::kMouseMove); // the copy was changed, not the last event
    EXPECT_FALSE(m_Input->GetTextFieldInput());
}

TEST(InputEventRecord, CopiesOwnTheirCommandName)
{
    InputEvent event;
    EXPECT_EQ(event.type, InputEvent::kIgnore);
    EXPECT_EQ(event.GetCommandName(), nullptr);
    event.SetCommandName("Copy");
    event.keyCode = 99;

    InputEvent copy(event);
    ASSERT_NE(copy.GetCommandName(), nullptr);
    // Compares the pointers, not the text: a copy sharing the buffer would pass the text check
    // below but fail here.
    EXPECT_NE(copy.GetCommandName(), event.GetCommandName());
    EXPECT_STREQ(copy.GetCommandName(), "Copy");
    EXPECT_EQ(copy.keyCode, 99);

    InputEvent assigned;
    // The target already has a name, so the assignment must replace one and not just fill an empty
    // slot.
    assigned.SetCommandName("Old");
    assigned = event;
    EXPECT_STREQ(assigned.GetCommandName(), "Copy");
    // Renaming the source must not reach the event assigned from it.
    event.SetCommandName("Paste");
    EXPECT_STREQ(assigned.GetCommandName(), "Copy");

    InputEvent& self = assigned;
    // Self-assignment: an operator that released its old name before copying would lose the text
    // here.
    assigned = self;
    EXPECT_STREQ(assigned.GetCommandName(), "Copy");

    InputEvent none;
    // Assigning from an event without a name must clear the old one.
    assigned = none;
    EXPECT_EQ(assigned.GetCommandName(), nullptr);
    assigned.SetCommandName("X");
    assigned.Init();
    EXPECT_EQ(assigned.GetCommandName(), nullptr);
    EXPECT_EQ(assigned.keyCode, 0);
}
