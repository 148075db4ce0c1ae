// The touch table, its phases per event frame, the position mapping, and the accelerometer samples.
#include "TouchTestSupport.h"

using InputTest::LogCapture;
using InputTest::TouchFixture;

// Both events arrive before a frame is processed. The table spreads them over two frames, so that
// polling once a frame cannot miss the tap.
TEST_F(TouchFixture, TapBetweenTwoFramesIsSeenAsBeganThenEnded)
{
    PlatformTouch& finger = NewFinger();
    Begin(finger, 10.0f, 20.0f);
    End(finger);
    EXPECT_EQ(GetActiveTouchCount(), 1u); // the end is held back

    InputProcess();
    std::vector<Touch> touches = Visible();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].phase, kTouchBegan);
    // Window y counts down from the top and screen y counts up from the bottom, so 20 becomes 480
    // - 20 = 460.
    EXPECT_EQ(touches[0].position, Vector2f(10.0f, 460.0f));
    const int finger0 = touches[0].fingerId;

    InputProcess();
    touches = Visible();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].fingerId, finger0);
    EXPECT_EQ(touches[0].phase, kTouchEnded);
    EXPECT_EQ(touches[0].deltaPosition, Vector2f(0.0f, 0.0f));
    // An ended touch is no longer active but can still be seen in this frame. The visible list
    // loses it one frame later.
    EXPECT_EQ(GetActiveTouchCount(), 0u);

    InputProcess();
    EXPECT_TRUE(Visible().empty());
}

TEST_F(TouchFixture, FingerHeldStillIsStationaryEveryFrame)
{
    PlatformTouch& finger = NewFinger();
    Begin(finger, 50.0f, 60.0f);
    InputProcess();
    Move(finger, 55.0f, 60.0f);
    InputProcess();
    ASSERT_EQ(Visible().size(), 1u);
    EXPECT_EQ(Visible()[0].phase, kTouchMoved);
    // The time comes from the finger's timestamps, which the helpers advance by 0.01 per event,
    // and not from the number of frames.
    EXPECT_NEAR(Visible()[0].deltaTime, 0.01f, 1e-4f);

    // No event is sent inside the loop. Processing a frame is enough to turn a moved touch into a
    // stationary one with no delta.
    for (int frame = 0; frame < 5; ++frame)
    {
        InputProcess();
        const std::vector<Touch> touches = Visible();
        ASSERT_EQ(touches.size(), 1u) << frame;
        EXPECT_EQ(touches[0].phase, kTouchStationary);
        EXPECT_EQ(touches[0].deltaPosition, Vector2f(0.0f, 0.0f));
        EXPECT_EQ(touches[0].position, Vector2f(55.0f, 420.0f));
        EXPECT_NEAR(touches[0].deltaTime, 0.01f, 1e-4f); // the last update's value stays
    }
}

TEST_F(TouchFixture, SeveralChangesInOneEventFrameCombine)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas cannot capture and get the fixture and the
        // finger as arguments.
        void (*changes)(TouchFixture&, PlatformTouch&);
        bool startsInThisFrame;
        int expectedPhase;
    };
    const Case cases[] = {
        {"moved then stationary stays moved",
         [](TouchFixture& f, PlatformTouch& t)
         {
             f.Move(t, 12.0f, 20.0f);
             f.Stationary(t);
         },
         false, kTouchMoved},
        {"stationary then moved becomes moved",
         [](TouchFixture& f, PlatformTouch& t)
         {
             f.Stationary(t);
             f.Move(t, 12.0f, 20.0f);
         },
         false, kTouchMoved},
        {"began then moved stays began", [](TouchFixture& f, PlatformTouch& t) { f.Move(t, 12.0f, 20.0f); },
         true, kTouchBegan},
    };
    for (const Case& c : cases)
    {
        // Empties the touch table, because the finger of the previous case was never ended and
        // would be visible too.
        InputInit();
        PlatformTouch& finger = NewFinger();
        Begin(finger, 10.0f, 20.0f);
        // Processing a frame here uses up the began phase. Without it the beginning and the
        // changes fall into one event frame, and began has to win.
        if (!c.startsInThisFrame)
            InputProcess();
        c.changes(*this, finger);
        InputProcess();
        const std::vector<Touch> touches = Visible();
        ASSERT_EQ(touches.size(), 1u) << c.name;
        EXPECT_EQ(touches[0].phase, c.expectedPhase) << c.name;
        // The finger is taken off the shell's set by hand, or the next Begin would still report it
        // among all touches.
        m_OnScreen.clear();
    }
}

TEST_F(TouchFixture, MovesWithinOneEventFrameAddUp)
{
    PlatformTouch& finger = NewFinger();
    Begin(finger, 10.0f, 10.0f);
    InputProcess();
    Move(finger, 15.0f, 10.0f);
    Move(finger, 25.0f, 13.0f);
    InputProcess();
    const std::vector<Touch> touches = Visible();
    ASSERT_EQ(touches.size(), 1u);
    // The delta covers both moves: x goes from 10 over 15 to 25, which is 15, and y goes down the
    // window from 10 to 13, which is -3.
    EXPECT_EQ(touches[0].deltaPosition, Vector2f(15.0f, -3.0f)); // screen y points up
    EXPECT_EQ(touches[0].position, Vector2f(25.0f, 467.0f));
}

TEST_F(TouchFixture, PositionsMapToTheOrientedScreen)
{
    // Upside down counts x from the far side, 320 - 10 = 310, and keeps y. Landscape left swaps
    // the two values. Landscape right swaps them and counts both from the far side, 480 - 20 = 460
    // and 320 - 10 = 310. The unknown orientation maps like landscape right.
    const struct
    {
        int orientation;
        Vector2f expected; // of the window location (10, 20), surface 320 x 480
    } cases[] = {
        {kPortrait, Vector2f(10.0f, 460.0f)},
        {kPortraitUpsideDown, Vector2f(310.0f, 20.0f)},
        {kLandscapeLeft, Vector2f(20.0f, 10.0f)},
        {kLandscapeRight, Vector2f(460.0f, 310.0f)},
        {kScreenOrientationUnknown, Vector2f(460.0f, 310.0f)},
    };
    for (const auto& c : cases)
    {
        Screen().SetScreenOrientation(c.orientation);
        ASSERT_EQ(Screen().GetScreenOrientation(), c.orientation);
        EXPECT_EQ(AdaptTouchPosition(10.0f, 20.0f), c.expected) << c.orientation;
    }

    // Touches are scaled to surface pixels before the mapping.
    Screen().SetScreenOrientation(kPortrait);
    QueltSetInputScaleFactor(2.0f);
    PlatformTouch& finger = NewFinger();
    Begin(finger, 10.0f, 20.0f);
    InputProcess();
    ASSERT_EQ(Visible().size(), 1u);
    // The location (10, 20) is first doubled to (20, 40), and then y is flipped: 480 - 40 = 440.
    // Flipping before scaling would give another result.
    EXPECT_EQ(Visible()[0].position, Vector2f(20.0f, 440.0f));
}

// A desktop window wider than tall already stands in landscape: landscape left needs no turn, so a
// window location maps as in portrait on a portrait surface, and drawing is not rotated either.
TEST_F(TouchFixture, ALandscapeSurfaceNeedsNoTurnInLandscapeLeft)
{
    Screen().SetScreenDimensions(960, 640);
    // In landscape the height is 640, so y becomes 640 - 20 = 620. Landscape right is half a turn
    // from there, so x becomes 960 - 10 = 950 and y stays 20. Portrait measures y against the long
    // side: 960 - 20 = 940.
    const struct
    {
        int orientation;
        int surfaceOrientation;
        Vector2f expected; // of the window location (10, 20)
    } cases[] = {
        {kLandscapeLeft, kPortrait, Vector2f(10.0f, 620.0f)},
        {kLandscapeRight, kPortraitUpsideDown, Vector2f(950.0f, 20.0f)},
        {kPortrait, kPortrait, Vector2f(10.0f, 940.0f)},
    };
    for (const auto& c : cases)
    {
        Screen().SetScreenOrientation(c.orientation);
        EXPECT_EQ(Screen().GetSurfaceOrientation(), c.surfaceOrientation) << c.orientation;
        EXPECT_EQ(AdaptTouchPosition(10.0f, 20.0f), c.expected) << c.orientation;
    }
    Screen().SetScreenOrientation(kLandscapeLeft);
    EXPECT_EQ(Screen().GetWidth(), 960);
    EXPECT_EQ(Screen().GetHeight(), 640);

    // A portrait surface turns as the handheld does.
    Screen().SetScreenDimensions(320, 480);
    // Only the dimensions changed since landscape left was set, so the surface orientation follows
    // from the orientation and the surface's shape together.
    EXPECT_EQ(Screen().GetSurfaceOrientation(), kLandscapeLeft);
}

TEST_F(TouchFixture, SeventeenthFingerGetsNoSlotAndDisturbsNoOther)
{
    std::vector<PlatformTouch*> fingers;
    // Each finger gets its own x, 10 times its index, so that a slot can be matched to the finger
    // that holds it.
    for (int i = 0; i < 17; ++i)
    {
        fingers.push_back(&NewFinger());
        Begin(*fingers.back(), 10.0f * static_cast<float>(i), 100.0f);
    }
    InputProcess();
    std::vector<Touch> touches = Visible();
    ASSERT_EQ(touches.size(), 16u);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(touches[i].fingerId, i);
        EXPECT_EQ(touches[i].position.x, 10.0f * static_cast<float>(i));
    }

    // The finger without a slot still sends events. A move of it must not land in another finger's
    // slot, where it would show up as a moved phase.
    Move(*fingers[16], 300.0f, 300.0f);
    InputProcess();
    touches = Visible();
    ASSERT_EQ(touches.size(), 16u);
    for (const Touch& touch : touches)
        EXPECT_EQ(touch.phase, kTouchStationary);
}

TEST_F(TouchFixture, VisibleTouchesAreNumberedInSlotOrder)
{
    PlatformTouch& first = NewFinger();
    PlatformTouch& second = NewFinger();
    Begin(first, 1.0f, 0.0f);
    Begin(second, 2.0f, 0.0f);
    InputProcess();
    End(first);
    InputProcess(); // first is ended and visible once
    // The ended touch keeps its slot while it is visible, so slot 0 is free only after this second
    // frame.
    InputProcess();

    // A later finger takes the freed slot 0 and so comes before the older one.
    PlatformTouch& third = NewFinger();
    Begin(third, 3.0f, 0.0f);
    InputProcess();
    const std::vector<Touch> touches = Visible();
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].fingerId, 0);
    EXPECT_EQ(touches[0].position.x, 3.0f);
    EXPECT_EQ(touches[1].fingerId, 1);
    EXPECT_EQ(touches[1].position.x, 2.0f);

    Touch out;
    // Indices count the visible touches, here 0 and 1, so 2 is the first past the end.
    EXPECT_FALSE(GetTouch(2, out));
}

TEST_F(TouchFixture, TouchMissingFromTheEventIsCancelledAsStale)
{
    LogCapture log;
    PlatformTouch& lost = NewFinger();
    Begin(lost, 5.0f, 5.0f);
    InputProcess();

    // The shell forgets the first finger: the next event's set of all touches lacks it.
    m_OnScreen.clear();
    PlatformTouch& next = NewFinger();
    Begin(next, 7.0f, 7.0f);
    // The stale touch is found while the next event is being handled, before another frame is
    // processed.
    EXPECT_TRUE(log.Contains("Stale touch detected!"));
    EXPECT_EQ(GetActiveTouchCount(), 1u);

    InputProcess();
    const std::vector<Touch> touches = Visible();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].position.x, 7.0f);
    // The new finger has slot 1, not the lost finger's slot 0. The lost touch is not shown as
    // cancelled either, unlike one whose cancellation the shell reports.
    EXPECT_EQ(touches[0].fingerId, 1);
}

TEST_F(TouchFixture, CancelledTouchIsVisibleOnceThenItsSlotFrees)
{
    PlatformTouch& finger = NewFinger();
    Begin(finger, 5.0f, 5.0f);
    InputProcess();
    End(finger, kTouchCanceled);
    InputProcess();
    ASSERT_EQ(Visible().size(), 1u);
    EXPECT_EQ(Visible()[0].phase, kTouchCanceled);
    InputProcess();
    EXPECT_TRUE(Visible().empty());

    PlatformTouch& again = NewFinger();
    Begin(again, 9.0f, 9.0f);
    InputProcess();
    ASSERT_EQ(Visible().size(), 1u);
    // The new finger takes slot 0 again, which shows that the cancelled touch gave it back after
    // its one visible frame.
    EXPECT_EQ(Visible()[0].fingerId, 0);
}

TEST_F(TouchFixture, InitAndShutdownFreeEverySlot)
{
    PlatformTouch& finger = NewFinger();
    Begin(finger, 5.0f, 5.0f);
    InputProcess();
    InputInit();
    EXPECT_EQ(GetActiveTouchCount(), 0u);
    EXPECT_EQ(GetTouchCount(), 0u);
    EXPECT_EQ(iphone::gEventFrame, 1u);
    // A free slot has its index as finger ID, the cancelled phase and no platform touch.
    for (int i = 0; i < iphone::kMaxTouchCount; ++i)
    {
        EXPECT_EQ(iphone::gTouches[i].fingerId, i);
        EXPECT_EQ(iphone::gTouches[i].phase, kTouchCanceled);
        EXPECT_EQ(iphone::gTouches[i].touch, nullptr);
    }
}

TEST_F(TouchFixture, AccelerometerKeepsTheSamplesOfTheLatestSampleFrame)
{
    QueltDidAccelerate(0.1f, 0.2f, -1.0f, 50.0);
    // Sent without a frame in between, so it joins the first sample instead of replacing it. Its
    // delta is the difference of the timestamps, 0.016.
    QueltDidAccelerate(0.3f, 0.0f, -1.0f, 50.016);
    EXPECT_EQ(GetAccelerationCount(), 2u);
    Acceleration sample;
    ASSERT_TRUE(GetAcceleration(0, sample));
    EXPECT_EQ(sample.deltaTime, 0.0f); // first sample ever
    ASSERT_TRUE(GetAcceleration(1, sample));
    EXPECT_NEAR(sample.deltaTime, 0.016f, 1e-6f);
    EXPECT_EQ(GetAcceleration().x, 0.3f);
    EXPECT_FALSE(GetAcceleration(2, sample));

    // No sample during a frame: the previous frame's samples stay.
    InputProcess();
    EXPECT_EQ(GetAccelerationCount(), 2u);
    InputProcess();
    // The first sample after a processed frame discards the two older ones. Its delta still
    // reaches back to the last of them: 50.1 - 50.016 = 0.084.
    QueltDidAccelerate(0.5f, 0.0f, -1.0f, 50.1);
    EXPECT_EQ(GetAccelerationCount(), 1u);
    ASSERT_TRUE(GetAcceleration(0, sample));
    EXPECT_NEAR(sample.deltaTime, 0.084f, 1e-5f);
    EXPECT_EQ(GetAcceleration().x, 0.5f);

    InputShutdown();
    EXPECT_EQ(GetAccelerationCount(), 0u);
    EXPECT_EQ(SqrMagnitude(GetAcceleration()), 0.0f);
}

namespace
{
// A device that has a view and remembers the multi-touch setting, so the test can see whether the
// setting reaches it.
class ViewDevice : public PlatformDevice
{
public:
    bool HasPlayerView() const override { return true; }
    void SetViewMultipleTouchEnabled(bool enabled) override { m_MultiTouch = enabled; }
    bool IsViewMultipleTouchEnabled() const override { return m_MultiTouch; }
    int GetDeviceOrientation() const override { return 3; }

private:
    bool m_MultiTouch = false;
};
} // namespace

TEST_F(TouchFixture, MultiTouchAndOrientationGoToTheDevice)
{
    // Headless: no view, so multi-touch stays off.
    SetMultiTouchEnabled(true);
    EXPECT_FALSE(IsMultiTouchEnabled());

    ViewDevice device;
    SetPlatformDevice(&device);
    SetMultiTouchEnabled(true);
    EXPECT_TRUE(IsMultiTouchEnabled());
    // Notifications are off until the first orientation query, which turns them on. Shutting the
    // input down turns them off again.
    EXPECT_FALSE(device.IsGeneratingOrientationNotifications());
    EXPECT_EQ(GetOrientation(), 3);
    EXPECT_TRUE(device.IsGeneratingOrientationNotifications());
    InputShutdown();
    EXPECT_FALSE(device.IsGeneratingOrientationNotifications());
    // The device is a local variable, and the fixture's tear-down runs after it is gone, so it
    // must be unregistered here.
    SetPlatformDevice(nullptr);
}
