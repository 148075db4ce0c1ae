// The desktop's stand-ins for extra fingers and tilt: the key-to-finger and key-to-tilt mapping, and
// the touch events a headless view sends as the button and the modifier keys change.
#include "Classes/DesktopControls.h"
#include "Classes/EAGLView.h"
#include "Classes/ShellPlayerEntryPoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Builds the held-key state from marks in a string: S and C are the modifiers, < > ^ v the arrows.
// Order and repeats make no difference, other characters are ignored, and an empty string means
// nothing is held. "SC" sets shift and ctrl and leaves the four arrows false.
GLESHeldKeys Keys(const std::string& held)
{
    GLESHeldKeys keys;
    keys.shift = held.find('S') != std::string::npos;
    keys.ctrl = held.find('C') != std::string::npos;
    keys.left = held.find('<') != std::string::npos;
    keys.right = held.find('>') != std::string::npos;
    keys.up = held.find('^') != std::string::npos;
    keys.down = held.find('v') != std::string::npos;
    return keys;
}

// One call into a touch entry point. The pointers in `changed` serve only to tell fingers apart;
// phase and location are copied during the call, so a later change to the same touch cannot alter
// an event already logged.
struct SentEvent
{
    char entry; // 'b'egan, 'm'oved, 'e'nded
    std::vector<const PlatformTouch*> changed;
    size_t allCount;
    std::vector<int> phases;
    std::vector<Vector2f> locations;
};
// Shared by the three callbacks below, which are free functions and take no test object. It
// outlives a single test, so a test must clear it before sending events.
std::vector<SentEvent> s_Sent;
// Appends in call order. `phases` and `locations` run parallel to `changed`: index t is the same
// finger in all three.
void Record(char entry, const PlatformTouchSet& changed, const PlatformTouchSet& all)
{
    SentEvent sent{entry, changed, all.size(), {}, {}};
    for (const PlatformTouch* touch : changed)
    {
        sent.phases.push_back(touch->phase);
        sent.locations.push_back(touch->location);
    }
    s_Sent.push_back(sent);
}
// The letter tells which entry point was called, separately from the phase each touch carries, so
// the test can check that the two agree.
void Began(const PlatformTouchSet& changed, const PlatformTouchSet& all)
{
    Record('b', changed, all);
}
void Moved(const PlatformTouchSet& changed, const PlatformTouchSet& all)
{
    Record('m', changed, all);
}
void Ended(const PlatformTouchSet& changed, const PlatformTouchSet& all)
{
    Record('e', changed, all);
}

// The click count is the same for every event; SentEvent does not keep it.
GLESWindowEvent Pointer(GLESWindowEvent::Type type, float x, float y)
{
    GLESWindowEvent event;
    event.type = type;
    event.x = x;
    event.y = y;
    event.clicks = 2;
    return event;
}
} // namespace

// The button gives one finger and each modifier one more, so "SC" with the button makes 1 + 1 + 1
// = 3. Without the button the modifiers give none, and arrows never add any.
TEST(DesktopControls, ModifiersAddFingersOnlyWhileTheButtonIsHeld)
{
    const struct
    {
        bool primary;
        const char* keys;
        int fingers;
    } cases[] = {{false, "", 0}, {false, "SC", 0}, {true, "", 1},    {true, "S", 2},
                 {true, "C", 2}, {true, "SC", 3},  {true, "<>^v", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(DesktopFingerCount(c.primary, Keys(c.keys)), c.fingers) << c.primary << " " << c.keys;
}

// Each step holds the keys for `seconds`, then the sample is read; the lean ramps at 0.15 g per second
// to 0.3 g and returns at 0.6 g per second. In landscape Left leans +y (the axis the game steers by),
// in portrait -x.
TEST(DesktopControls, ArrowsRampTheLeanToItsLimitAndBackToRest)
{
    // x and y are the lean expected after the step. z is not listed because unit length and a
    // negative sign fix it: a lean of 0.3 leaves z at about -0.954.
    struct Step
    {
        const char* keys;
        double seconds;
        float x, y;
    };
    // Steps of a case build on each other. In the first, 0.25 s of release takes 0.3 down by 0.6 *
    // 0.25 to 0.15. When switching sides, 0.5 s at the return rate uses up the whole 0.3, so the
    // lean is exactly at rest before it grows the other way.
    const struct
    {
        const char* name;
        bool landscape;
        std::vector<Step> steps;
    } cases[] = {
        {"landscape left ramps, holds at the limit, returns",
         true,
         {{"<", 1.0, 0, 0.15f},
          {"<", 1.0, 0, 0.3f},
          {"<", 5.0, 0, 0.3f},
          {"", 0.25, 0, 0.15f},
          {"", 1.0, 0, 0}}},
        {"landscape right and up", true, {{">^", 1.0, 0.15f, -0.15f}, {">^", 2.0, 0.3f, -0.3f}}},
        {"opposite arrows cancel", true, {{"<>", 1.0, 0, 0}, {"^v", 1.0, 0, 0}}},
        {"switching sides passes through rest",
         true,
         {{"<", 2.0, 0, 0.3f}, {">", 0.5, 0, 0}, {">", 2.0, 0, -0.3f}}},
        {"portrait keeps left on -x", false, {{"<", 1.0, -0.15f, 0}, {"^", 1.0, 0, 0.15f}}},
        {"modifiers do not lean", true, {{"SC", 1.0, 0, 0}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh model for each case, so no lean or clock carries over.
        DesktopTiltModel model;
        double now = 100.0;
        EXPECT_EQ(model.Advance(Keys(""), c.landscape, now), Vector3f(0, 0, -1)); // starts the clock
        for (const Step& step : c.steps)
        {
            now += step.seconds;
            const Vector3f tilt = model.Advance(Keys(step.keys), c.landscape, now);
            EXPECT_NEAR(tilt.x, step.x, 1e-5f) << step.keys;
            EXPECT_NEAR(tilt.y, step.y, 1e-5f) << step.keys;
            EXPECT_NEAR(tilt.x * tilt.x + tilt.y * tilt.y + tilt.z * tilt.z, 1.0f, 1e-5f);
            EXPECT_LT(tilt.z, 0.0f);
            // Reading the current tilt gives the last result without advancing it.
            EXPECT_EQ(model.Current(), tilt);
        }
    }
}

// The first call only starts the clock, and a clock that goes back moves nothing.
TEST(DesktopControls, TiltIgnoresTheFirstCallAndBackwardClocks)
{
    DesktopTiltModel model;
    EXPECT_EQ(model.Advance(Keys("<"), true, 50.0), Vector3f(0, 0, -1));
    EXPECT_EQ(model.Advance(Keys("<"), true, 40.0), Vector3f(0, 0, -1));
    // The backward call also moved the reference time to 40.0: 0.1 s at 0.15 g per second gives
    // 0.015. Had the reference stayed at 50.0, this call would still count as backward and return
    // no lean.
    EXPECT_NEAR(model.Advance(Keys("<"), true, 40.1).y, 0.015f, 1e-6f);
}

TEST(DesktopControls, HeadlessViewSendsExtraFingersAtTheMousePosition)
{
    ShellConfig config;
    config.windowMode = GLESWindow::kHeadless;
    std::string error;
    std::unique_ptr<EAGLView> view = EAGLView::Create(config, &error);
    if (view == nullptr)
        GTEST_SKIP() << "no headless context: " << error;
    // The entry points are set globally, so the previous ones are kept to be put back after the
    // last event.
    const ShellPlayerEntryPoints previous = GetShellPlayerEntryPoints();
    ShellPlayerEntryPoints fake;
    fake.sendTouchesBegin = &Began;
    fake.sendTouchesMoved = &Moved;
    fake.sendTouchesEnded = &Ended;
    SetShellPlayerEntryPoints(fake);
    s_Sent.clear();

    view->UpdateHeldKeys(Keys("S")); // no button: no finger
    EXPECT_TRUE(s_Sent.empty());
    view->UpdateHeldKeys(Keys(""));
    view->HandlePointerEvent(Pointer(GLESWindowEvent::kPointerDown, 10, 20));
    view->UpdateHeldKeys(Keys("S"));
    view->UpdateHeldKeys(Keys("S")); // unchanged: nothing
    view->UpdateHeldKeys(Keys("SC"));
    // One move carries all three fingers in a single event.
    view->HandlePointerEvent(Pointer(GLESWindowEvent::kPointerMove, 30, 40));
    // Releasing Ctrl ends its finger alone; the full set still counts the ending finger, hence 3.
    view->UpdateHeldKeys(Keys("S"));
    view->HandlePointerEvent(Pointer(GLESWindowEvent::kPointerUp, 30, 40));
    // The button already ended both remaining fingers, so this release sends nothing.
    view->UpdateHeldKeys(Keys(""));
    // Restored before the assertions, since a failing ASSERT leaves the test at once and would
    // keep the fakes installed.
    SetShellPlayerEntryPoints(previous);

    ASSERT_EQ(s_Sent.size(), 6u);
    const struct
    {
        char entry;
        size_t changed, all;
        int phase;
        Vector2f location;
    } expected[] = {{'b', 1, 1, 0, Vector2f(10, 20)}, {'b', 1, 2, 0, Vector2f(10, 20)},
                    {'b', 1, 3, 0, Vector2f(10, 20)}, {'m', 3, 3, 1, Vector2f(30, 40)},
                    {'e', 1, 3, 3, Vector2f(30, 40)}, {'e', 2, 2, 3, Vector2f(30, 40)}};
    for (size_t i = 0; i < s_Sent.size(); ++i)
    {
        SCOPED_TRACE("event " + std::to_string(i));
        EXPECT_EQ(s_Sent[i].entry, expected[i].entry);
        // Fatal on a mismatch, because the identity checks after the loop index into `changed`.
        ASSERT_EQ(s_Sent[i].changed.size(), expected[i].changed);
        EXPECT_EQ(s_Sent[i].allCount, expected[i].all);
        for (size_t t = 0; t < s_Sent[i].changed.size(); ++t)
        {
            EXPECT_EQ(s_Sent[i].phases[t], expected[i].phase);
            EXPECT_EQ(s_Sent[i].locations[t], expected[i].location);
        }
    }
    // Each finger keeps its identity: the three that began are the three that moved; Ctrl's (the
    // third) ends first, then the button ends the first two.
    EXPECT_EQ(s_Sent[3].changed[0], s_Sent[0].changed[0]);
    EXPECT_EQ(s_Sent[3].changed[1], s_Sent[1].changed[0]);
    EXPECT_EQ(s_Sent[4].changed[0], s_Sent[2].changed[0]);
    // No arrow was held, so the view's tilt is still at rest.
    EXPECT_EQ(view->GetTilt(), Vector3f(0, 0, -1));
}
