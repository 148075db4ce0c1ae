// A recorded input sequence (plovex's --input text) replayed in process, frame by frame, through the
// shell's input entry points: what reaches the touch table, the simulated mouse, the GUI dispatcher
// and the accelerometer each frame.
#include "tests/Player/PlayerTestSupport.h"

#include "Classes/InputRecording.h"
#include "PlatformDependent/iPhonePlayer/InputEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/MouseSimulation.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/ScreenManagerIPhone.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/PlayerPrefs.h"
#include "Runtime/Misc/TimeManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace
{
std::vector<InputEvent> s_Delivered;
void Record(GUIManager&, InputEvent& event, bool isInput)
{
    if (isInput)
        s_Delivered.push_back(event);
}

class InputRecordingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartPlayerTestEngine();
        const std::filesystem::path prefs = std::filesystem::path(QUELT_TEST_SCRATCH) / "recording-prefs";
        PlayerPrefs::SetStoreFolder(prefs.string());
        m_Time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
        m_Input = static_cast<InputManager*>(Object::Produce(ClassID(InputManager)));
        ASSERT_NE(m_Time, nullptr);
        ASSERT_NE(m_Input, nullptr);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        SetManagerPtrInContext(ManagerContext::kInputManager, m_Input);
        InitScreenManager();
        static_cast<ScreenManagerIPhone&>(GetScreenManager()).SetScreenDimensions(320, 480);
        InitGUIManager();
        InputInit();
        ResetMouseSimulationState();
        QueltSetInputScaleFactor(1.0f);
        m_PreviousDispatcher = SetGUIEventDispatcher(&Record);
    }
    void TearDown() override
    {
        SetGUIEventDispatcher(m_PreviousDispatcher);
        InputShutdown();
        CleanupGUIManager();
        ReleaseScreenManager();
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        DestroySingleObject(m_Input);
        DestroySingleObject(m_Time);
        PlayerPrefs::SetStoreFolder(std::string());
    }

    // One player frame as plovex runs it: the frame's records, the input step, the GUI's queue.
    void Frame(InputRecording& recording, int frame)
    {
        m_Input->InputEndFrame();
        recording.Deliver(frame, 10.0 + frame / 30.0);
        InputProcess();
        s_Delivered.clear();
        GetGUIManager().SendQueuedEvents();
    }

    TimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;
    GUIEventDispatcher m_PreviousDispatcher = nullptr;
};

struct ExpectedTouch
{
    int fingerId;
    int phase;
    Vector2f position; // screen pixels, origin bottom left
};
struct ExpectedGUIEvent
{
    int type;
    int button;
};
struct ExpectedFrame
{
    std::vector<ExpectedTouch> touches;
    bool mouse0, mouse1;
    Vector2f mouse;
    std::vector<ExpectedGUIEvent> downsAndUps; // the GUI's mouse down / up events, in order
    unsigned accelerationCount;
    Vector3f acceleration;
};
} // namespace

TEST_F(InputRecordingTest, TwoFingerSequenceDrivesTouchesMouseGUIAndAccelerometerPerFrame)
{
    // Window points (origin top left) on a 320x480 screen: y on the screen is 480 - y.
    std::istringstream text("# two fingers overlapping in time\n"
                            "\n"
                            "frame 1\ntouch began 7 100 200\naccel 0.1 0.2 -0.9\n"
                            "frame 2\ntouch moved 7 110 200\ntouch began 9 200 300\n"
                            "frame 3\ntouch ended 7 110 200\n"
                            "frame 4\ntouch ended 9 200 300\naccel 0 0 -1\naccel 0.5 0 -0.5\n");
    InputRecording recording;
    ASSERT_TRUE(recording.Read(text, "two-fingers.txt"));

    const Vector3f firstSample(0.1f, 0.2f, -0.9f);
    const ExpectedFrame expected[] = {
        // 1: one finger down: slot 0 began, mouse 0 pressed at its position.
        {{{0, kTouchBegan, Vector2f(100, 280)}},
         true,
         false,
         Vector2f(100, 280),
         {{InputEvent::kMouseDown, 0}},
         1,
         firstSample},
        // 2: the first moves, a second begins in slot 1: mouse 1 too, at their mean.
        {{{0, kTouchMoved, Vector2f(110, 280)}, {1, kTouchBegan, Vector2f(200, 180)}},
         true,
         true,
         Vector2f(155, 230),
         {{InputEvent::kMouseDown, 1}},
         1,
         firstSample},
        // 3: the first lifts, the second rests: mouse 1 released.
        {{{0, kTouchEnded, Vector2f(110, 280)}, {1, kTouchStationary, Vector2f(200, 180)}},
         true,
         false,
         Vector2f(155, 230),
         {{InputEvent::kMouseUp, 1}},
         1,
         firstSample},
        // 4: the second lifts; two new samples replace the list.
        {{{1, kTouchEnded, Vector2f(200, 180)}},
         false,
         false,
         Vector2f(200, 180),
         {{InputEvent::kMouseUp, 0}},
         2,
         Vector3f(0.5f, 0.0f, -0.5f)},
        // 5: nothing on the screen: the mouse stays where it was.
        {{}, false, false, Vector2f(200, 180), {}, 2, Vector3f(0.5f, 0.0f, -0.5f)},
    };

    for (int frame = 1; frame <= 5; ++frame)
    {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const ExpectedFrame& want = expected[frame - 1];
        Frame(recording, frame);

        ASSERT_EQ(GetTouchCount(), want.touches.size());
        for (unsigned i = 0; i < want.touches.size(); ++i)
        {
            Touch touch;
            ASSERT_TRUE(GetTouch(i, touch));
            EXPECT_EQ(touch.fingerId, want.touches[i].fingerId);
            EXPECT_EQ(touch.phase, want.touches[i].phase);
            EXPECT_EQ(touch.position, want.touches[i].position);
            EXPECT_EQ(touch.tapCount, 1);
        }

        EXPECT_EQ(m_Input->GetKey(kKeyMouse0), want.mouse0);
        EXPECT_EQ(m_Input->GetKey(kKeyMouse1), want.mouse1);
        EXPECT_EQ(m_Input->GetMousePosition(), want.mouse);

        std::vector<InputEvent> downsAndUps;
        for (const InputEvent& event : s_Delivered)
            if (event.type == InputEvent::kMouseDown || event.type == InputEvent::kMouseUp)
                downsAndUps.push_back(event);
        ASSERT_EQ(downsAndUps.size(), want.downsAndUps.size());
        for (size_t i = 0; i < downsAndUps.size(); ++i)
        {
            EXPECT_EQ(downsAndUps[i].type, want.downsAndUps[i].type);
            EXPECT_EQ(downsAndUps[i].button, want.downsAndUps[i].button);
        }

        EXPECT_EQ(GetAccelerationCount(), want.accelerationCount);
        EXPECT_EQ(GetAcceleration(), want.acceleration);
    }
}

TEST_F(InputRecordingTest, FingerThatBeginsAndEndsInOneFrameIsSeenInTwoFrames)
{
    std::istringstream text("frame 2\ntouch began 1 50 60\ntouch ended 1 50 60\n");
    InputRecording recording;
    ASSERT_TRUE(recording.Read(text, "tap.txt"));
    const int phases[] = {-1, kTouchBegan, kTouchEnded, -1};
    for (int frame = 1; frame <= 4; ++frame)
    {
        SCOPED_TRACE("frame " + std::to_string(frame));
        Frame(recording, frame);
        Touch touch;
        if (phases[frame - 1] < 0)
            EXPECT_EQ(GetTouchCount(), 0u);
        else
        {
            ASSERT_TRUE(GetTouch(0, touch));
            EXPECT_EQ(touch.phase, phases[frame - 1]);
            EXPECT_EQ(touch.position, Vector2f(50, 420));
        }
    }
}

TEST(InputRecordingText, RefusesLinesThatAreNotRecords)
{
    const char* const cases[] = {
        "frame 3\nframe 2\n",        // frames never go back
        "frame 0\n",                 // frames count from 1
        "touch tapped 1 0 0\n",      // unknown phase
        "touch began 1 0\n",         // missing coordinate
        "touch began 1 0 0 extra\n", // trailing text
        "accel 1 2\n",               // missing axis
        "swipe 1 2 3\n",             // unknown keyword
        "focus away\n",              // neither lost nor gained
        "focus lost now\n",          // trailing text
        "page Target\n",             // no function
        "page Target F int\n",       // no value
        "page Target F int seven\n", // not a number
        "page Target F bool 1\n",    // unknown value type
        "page Target F none 1\n",    // trailing text
        "key down\n",                // no key
        "key down \n",               // an empty name
        "key pressed w\n",           // neither down nor up
        "key down shift\n",          // not a name of the key table
        "key up W\n",                // names are lower case
        "key down w \n",             // the name is the whole rest of the line
    };
    for (const char* text : cases)
    {
        std::istringstream in(text);
        InputRecording recording;
        EXPECT_FALSE(recording.Read(in, "bad.txt")) << text;
    }
    std::istringstream fine("# comment\n\n   \nframe 1\nframe 1\naccel 0 0 -1\n");
    InputRecording recording;
    EXPECT_TRUE(recording.Read(fine, "fine.txt"));
    EXPECT_FALSE(recording.IsEmpty());
}

// What plovex --record writes reads back as the same records: each changed finger of a touch event
// as its own record under the frame given, fingers named in the order they began (a finger object
// reused after its end is a new finger), and samples as floats that read back bit for bit.
TEST(InputRecorder, WrittenRecordsReadBackAsTheSameFramesAndFloats)
{
    PlatformTouch first, second;
    std::ostringstream out;
    InputRecorder recorder(out);
    auto touch = [](PlatformTouch& t, int phase, float x, float y)
    {
        t.phase = phase;
        t.location = Vector2f(x, y);
        return &t;
    };
    const float third = 1.0f / 3.0f;
    recorder.RecordTouches(1, {touch(first, kTouchBegan, 100.25f, 200.5f)});
    recorder.RecordAcceleration(1, 0.1f, third, -0.9f);
    recorder.RecordAcceleration(1, 0.2f, third, -0.9f);
    recorder.RecordTouches(2, {touch(first, kTouchMoved, 110.0f, third)});
    recorder.RecordTouches(2, {touch(second, kTouchBegan, 5.0f, 6.0f)});
    recorder.RecordTouches(
        4, {touch(first, kTouchEnded, 110.0f, 1.0f), touch(second, kTouchCanceled, 5.0f, 6.0f)});
    recorder.RecordTouches(6, {touch(first, kTouchBegan, 1e-7f, 479.0f)});
    ASSERT_TRUE(recorder.Good());

    std::istringstream in(out.str());
    InputRecording recording;
    ASSERT_TRUE(recording.Read(in, "recorded.txt")) << out.str();
    EXPECT_TRUE(recording.HasAcceleration());
    struct Expected
    {
        int frame;
        bool isTouch;
        int phase, finger;
        float x, y, z;
    };
    const Expected expected[] = {
        {1, true, kTouchBegan, 1, 100.25f, 200.5f, 0}, {1, false, 0, 0, 0.1f, third, -0.9f},
        {1, false, 0, 0, 0.2f, third, -0.9f},          {2, true, kTouchMoved, 1, 110.0f, third, 0},
        {2, true, kTouchBegan, 2, 5.0f, 6.0f, 0},      {4, true, kTouchEnded, 1, 110.0f, 1.0f, 0},
        {4, true, kTouchCanceled, 2, 5.0f, 6.0f, 0},   {6, true, kTouchBegan, 3, 1e-7f, 479.0f, 0}};
    std::vector<std::pair<int, RecordedInputEvent>> read;
    for (const auto& frame : recording.GetFrames())
        for (const RecordedInputEvent& event : frame.second)
            read.emplace_back(frame.first, event);
    ASSERT_EQ(read.size(), std::size(expected)) << out.str();
    for (size_t i = 0; i < read.size(); ++i)
    {
        SCOPED_TRACE("record " + std::to_string(i));
        const RecordedInputEvent& event = read[i].second;
        EXPECT_EQ(read[i].first, expected[i].frame);
        EXPECT_EQ(event.kind == InputRecordKind::kTouch, expected[i].isTouch);
        EXPECT_EQ(event.x, expected[i].x);
        EXPECT_EQ(event.y, expected[i].y);
        if (event.kind == InputRecordKind::kTouch)
        {
            EXPECT_EQ(event.phase, expected[i].phase);
            EXPECT_EQ(event.finger, expected[i].finger);
        }
        else
            EXPECT_EQ(event.z, expected[i].z);
    }
}

// A focus change reaches the player as the windowed shell passes it (pause on a loss, resume on a
// gain) through the handler, in the frame it was recorded under; it is no accelerometer sample.
namespace
{
std::vector<std::pair<int, bool>> s_Pauses;
int s_PauseFrame = 0;
void RecordPause(bool paused)
{
    s_Pauses.emplace_back(s_PauseFrame, paused);
}
} // namespace

TEST(InputRecorder, FocusChangesReadBackAndPauseAndResumeThroughTheHandler)
{
    std::ostringstream out;
    InputRecorder recorder(out);
    recorder.RecordFocus(3, true);
    recorder.RecordFocus(5, false);
    ASSERT_TRUE(recorder.Good());
    std::istringstream in(out.str());
    InputRecording recording;
    ASSERT_TRUE(recording.Read(in, "focus.txt")) << out.str();
    EXPECT_FALSE(recording.HasAcceleration());

    s_Pauses.clear();
    for (s_PauseFrame = 1; s_PauseFrame <= 6; ++s_PauseFrame)
        recording.Deliver(s_PauseFrame, 0.0);
    EXPECT_TRUE(s_Pauses.empty()) << "no handler, nothing called";
    recording.SetFocusHandler(&RecordPause);
    for (s_PauseFrame = 1; s_PauseFrame <= 6; ++s_PauseFrame)
        recording.Deliver(s_PauseFrame, 0.0);
    EXPECT_EQ(s_Pauses, (std::vector<std::pair<int, bool>>{{3, true}, {5, false}}));
}

// Key records reach the input manager's key states before the frame's input step, as a keyboard's
// presses do: names with blanks, a key held over frames, its went-down and went-up edges, and the axis
// that reads it. What the recorder writes reads back as the same keys.
TEST_F(InputRecordingTest, KeyRecordsHoldKeysForAxesButtonsAndQueriesAndReadBackAsWritten)
{
    std::istringstream text("frame 2\nkey down w\nkey down left shift\n"
                            "frame 4\nkey up left shift\n"
                            "frame 5\nkey up w\nkey down joystick 1 button 0\n");
    InputRecording recording;
    ASSERT_TRUE(recording.Read(text, "keys.txt"));
    EXPECT_FALSE(recording.HasAcceleration());
    const int w = StringToKey("w"), shift = StringToKey("left shift");
    struct Expected
    {
        bool w, wDown, wUp, shift, vertical;
    };
    const Expected expected[] = {
        {false, false, false, false, false}, {true, true, false, true, true},
        {true, false, false, true, true},    {true, false, false, false, true},
        {false, false, true, false, false},
    };
    for (int frame = 1; frame <= 5; ++frame)
    {
        SCOPED_TRACE("frame " + std::to_string(frame));
        Frame(recording, frame);
        m_Input->ProcessInput(); // the player loop's axis step
        const Expected& want = expected[frame - 1];
        EXPECT_EQ(m_Input->GetKey(w), want.w);
        EXPECT_EQ(m_Input->GetKeyDown(w), want.wDown);
        EXPECT_EQ(m_Input->GetKeyUp(w), want.wUp);
        EXPECT_EQ(m_Input->GetKey(shift), want.shift);
        EXPECT_EQ(m_Input->GetAxisRaw("Vertical") == 1.0f, want.vertical);
    }
    EXPECT_TRUE(m_Input->GetKey(StringToKey("joystick 1 button 0")));

    std::ostringstream out;
    InputRecorder recorder(out);
    recorder.RecordKey(2, w, true);
    recorder.RecordKey(2, shift, true);
    recorder.RecordKey(4, shift, false);
    recorder.RecordKey(4, kKeyCodeCount + 3, true); // no name: not written
    ASSERT_TRUE(recorder.Good());
    EXPECT_EQ(out.str(), "frame 2\nkey down w\nkey down left shift\nframe 4\nkey up left shift\n");
    std::istringstream again(out.str());
    InputRecording reread;
    ASSERT_TRUE(reread.Read(again, "recorded-keys.txt"));
    ASSERT_EQ(reread.GetFrames().at(4).size(), 1u);
    EXPECT_EQ(reread.GetFrames().at(4)[0].key, shift);
    EXPECT_EQ(reread.GetFrames().at(4)[0].phase, 0);
}
