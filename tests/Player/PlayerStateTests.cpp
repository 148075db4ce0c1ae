// The player's pause state, the start-up's orientation mapping and the frame loop's order-dependent
// behaviour (fixed steps, paused time, physics hooks, re-entry), in process without a device.
#include "tests/Player/PlayerTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerHookTables.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Misc/TimeManager.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace
{
// The test clock in nanoseconds. It only moves when a test advances it and is not set back between
// tests, so tests may rely on differences but not on its absolute value.
uint64_t s_Ticks = 0;
uint64_t FakeTicks()
{
    return s_Ticks;
}
// Converts seconds to nanoseconds, so 0.004 adds 4,000,000 ticks. The cast drops any fraction of a
// tick.
void AdvanceSeconds(double seconds)
{
    s_Ticks += static_cast<uint64_t>(seconds * 1e9);
}

// Gives each test a running player, fresh loop state, empty loop hooks and the fake clock. Pause
// state, hooks and tick source are globals of the process, so both SetUp and TearDown put them
// back.
class PlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartPlayerTestEngine();
        gPlayerPause = kPlayerRunning;
        ResetPlayerLoopState();
        SetPlayerLoopHooks(PlayerLoopHooks());
        SetSystemTickSource(&FakeTicks);
    }
    void TearDown() override
    {
        // Walks the whole context, so a test need not destroy what it placed there with Install.
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            if (GameManager* manager = GetManagerPtrFromContext(slot))
                DestroySingleObject(manager);
        SetPlayerLoopHooks(PlayerLoopHooks());
        SetSystemTickSource(nullptr);
        gPlayerPause = kPlayerRunning;
    }
    // Creates a manager and registers it in the slot; TearDown destroys it. The cast is unchecked,
    // so classID must name a class that really is a T. Tests that only need the manager to exist
    // pass GameManager.
    template <class T> T* Install(int slot, int classID)
    {
        GameManager* manager = CreateManager(classID);
        SetManagerPtrInContext(slot, manager);
        return static_cast<T*>(manager);
    }
};
} // namespace

// The start-up check walks each table's own list: an entry the player must fill is named while it is
// empty and no longer once filled; an optional one is never named.
TEST(PlayerStartup, HookCheckNamesTheEntriesItMustFillThatAreEmpty)
{
    // Fetches the list afresh on each call, because the hook table changes between the checks.
    auto named = [](const std::string& entry)
    {
        const std::vector<std::string> empty = EmptyPlayerHookEntries();
        return std::find(empty.begin(), empty.end(), entry) != empty.end();
    };
    const PlayerLoopHooks saved = GetPlayerLoopHooks();
    SetPlayerLoopHooks(PlayerLoopHooks());
    EXPECT_TRUE(named("PlayerLoopHooks::updateAnimation"));
    EXPECT_TRUE(named("PlayerLoopHooks::incrementFontFrameCount"));
    // This entry is just as empty as the two above, but it is optional and so must not be listed.
    EXPECT_FALSE(named("PlayerLoopHooks::isDeviceValid"));
    PlayerLoopHooks hooks;
    hooks.updateAnimation = [] {};
    SetPlayerLoopHooks(hooks);
    EXPECT_FALSE(named("PlayerLoopHooks::updateAnimation"));
    // Filling one entry must not hide another that is still empty.
    EXPECT_TRUE(named("PlayerLoopHooks::incrementFontFrameCount"));
    SetPlayerLoopHooks(saved);
}

TEST(PlayerStartup, MapsTheDefaultScreenOrientation)
{
    // Each pair is the default setting and the orientation expected for it. The numbering differs
    // on the two sides (1 gives 2, 2 gives 4), so a plain cast would not do. Both 4 and the
    // out-of-range -1 give 0.
    const int cases[][2] = {{0, 1}, {1, 2}, {2, 4}, {3, 3}, {4, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ScreenOrientationFromDefault(c[0]), c[1]) << "default " << c[0];
}

TEST_F(PlayerTest, PauseIsIgnoredBeforeTheBuildSettingsExist)
{
    // No manager is installed in this test, so the request must leave the player running.
    SetPlayerPause(kPlayerPausedInBackground);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
}

TEST_F(PlayerTest, PauseTransitionsNeverWeakenABackgroundPause)
{
    Install<GameManager>(ManagerContext::kBuildSettings, ClassID(BuildSettings));
    struct Step
    {
        PlayerPause request;
        PlayerPause after;
    };
    // The steps run in order on one player, each starting from the pause the one before left. An
    // overlay request therefore has two outcomes: ignored after a background pause, accepted after
    // running.
    const Step steps[] = {
        {kPlayerPausedInBackground, kPlayerPausedInBackground},
        {kPlayerPausedByOverlay, kPlayerPausedInBackground}, // never weakened
        {kPlayerRunning, kPlayerRunning},
        {kPlayerPausedByOverlay, kPlayerPausedByOverlay},
        {kPlayerPausedInBackground, kPlayerPausedInBackground}, // an overlay pause may deepen
        {kPlayerRunning, kPlayerRunning},
    };
    for (const Step& step : steps)
    {
        SetPlayerPause(step.request);
        EXPECT_EQ(GetPlayerPause(), step.after) << "after requesting " << step.request;
    }
}

TEST_F(PlayerTest, SwitchingRunInBackgroundOnResumesABackgroundPause)
{
    Install<GameManager>(ManagerContext::kBuildSettings, ClassID(BuildSettings));
    Install<GameManager>(ManagerContext::kPlayerSettings, ClassID(PlayerSettings));
    InstallPlayerCoreHooks();
    SetPlayerPause(kPlayerPausedInBackground);
    struct Step
    {
        bool run;
        PlayerPause pauseBefore;
        PlayerPause after;
    };
    // Only a change from off to on resumes. The run flag carries over from step to step: the
    // second step switches it on, so the third changes nothing and stays paused, and the fourth
    // must switch it off before the fifth can resume again. The first step counts as no change
    // because the flag starts off.
    const Step steps[] = {
        {false, kPlayerPausedInBackground, kPlayerPausedInBackground}, // no change: stays paused
        {true, kPlayerPausedInBackground, kPlayerRunning},
        {true, kPlayerPausedInBackground, kPlayerPausedInBackground},  // already on: no change
        {false, kPlayerPausedInBackground, kPlayerPausedInBackground}, // switching off never resumes
        {true, kPlayerPausedInBackground, kPlayerRunning},
    };
    for (const Step& step : steps)
    {
        // Set again before each step, since an earlier step may have resumed the player.
        SetPlayerPause(step.pauseBefore);
        SetPlayerRunInBackground(step.run);
        EXPECT_EQ(GetPlayerRunInBackground(), step.run);
        EXPECT_EQ(GetPlayerPause(), step.after) << "run " << step.run << " from " << step.pauseBefore;
    }
}

TEST_F(PlayerTest, QuitWithoutPlayerSettingsHasNothingToStop)
{
    EXPECT_TRUE(NotifyPlayerQuit(false));
}

namespace
{
// Each queued event's GUI pass takes 4 ms of the test clock.
void SlowGUIPass(GUIManager&, InputEvent&, bool isInput)
{
    // Only input passes move the clock, so each queued event costs exactly one 4 ms step, whatever
    // other passes are dispatched.
    if (isInput)
        AdvanceSeconds(0.004);
}
} // namespace

// The GUI passes of the queued events are summed on their own, apart from the behaviours' time, and
// the next frame starts from zero.
TEST_F(PlayerTest, FrameStatsSumTheQueuedEventsGUIPasses)
{
    InitGUIManager();
    const GUIEventDispatcher previous = SetGUIEventDispatcher(&SlowGUIPass);
    InputEvent down;
    down.type = InputEvent::kMouseDown;
    GetGUIManager().QueueEvent(down);
    InputEvent up;
    up.type = InputEvent::kMouseUp;
    GetGUIManager().QueueEvent(up);
    PlayerLoop(true, false);
    // Two events at 4 ms each: 2 x 4,000,000 ns. The behaviour time must stay zero, or the same
    // time would be counted twice.
    EXPECT_EQ(GetFrameStats().guiEventTime, 8000000u);
    EXPECT_EQ(GetFrameStats().behaviourTime, 0u);
    EXPECT_EQ(GetFrameStats().guiRepaintTime, 0u); // no device: no repaint
    // The queue was emptied by the first frame, so a sum left over from it would show here as
    // 8,000,000.
    PlayerLoop(true, false);
    EXPECT_EQ(GetFrameStats().guiEventTime, 0u);
    SetGUIEventDispatcher(previous);
    CleanupGUIManager();
}

TEST_F(PlayerTest, FixedStepsFollowTheClockAndStopWhileTimeScaleIsZero)
{
    TimeManager* time = Install<TimeManager>(ManagerContext::kTimeManager, ClassID(TimeManager));
    RecordingPhysics* physics =
        Install<RecordingPhysics>(ManagerContext::kPhysicsManager, CLASS_RecordingPhysics);
    // The fake clock may already stand at a late value from earlier tests, so time is reset before
    // the first frame is measured.
    time->ResetTime();
    // A few ordinary frames first, so the counters compared below are taken from a loop already in
    // motion.
    for (int frame = 0; frame < 3; ++frame)
    {
        AdvanceSeconds(0.02);
        PlayerLoop(false, true);
    }

    // From here the clock still advances 0.1 s a frame, but scaled time stands still, so no fixed
    // step may become due.
    time->SetTimeScale(0.0f);
    const int dynamicBefore = physics->dynamicUpdates;
    const int fixedBefore = physics->fixedUpdates;
    for (int frame = 0; frame < 3; ++frame)
    {
        AdvanceSeconds(0.1);
        PlayerLoop(false, true);
        EXPECT_EQ(GetFrameStats().fixedUpdateCount, 0u);
    }
    // Compared with 3 itself and not with an earlier reading, so this also shows that the unpaused
    // frames above never called it.
    EXPECT_EQ(physics->refreshWhenPaused, 3);
    EXPECT_EQ(physics->fixedUpdates, fixedBefore);
    EXPECT_EQ(physics->dynamicUpdates, dynamicBefore + 3); // the dynamic update runs without fixed steps

    time->SetTimeScale(1.0f);
    const int resetsBefore = physics->resetInterpolation;
    AdvanceSeconds(0.1);
    PlayerLoop(false, true);
    const uint32_t steps = GetFrameStats().fixedUpdateCount;
    // A range, because time left over from earlier frames can move the count by a step. The
    // physics counter below must still match the reported count exactly.
    EXPECT_GE(steps, 4u);
    EXPECT_LE(steps, 6u);
    EXPECT_EQ(physics->fixedUpdates, fixedBefore + static_cast<int>(steps));
    // At least four steps ran in this frame, yet the counter rises by one; a reset on each step
    // would raise it by four or more.
    EXPECT_EQ(physics->resetInterpolation, resetsBefore + 1); // first fixed step of the frame only
}

namespace
{
int s_FontFrames = 0;
bool s_InnerAnswer = false;
void CountFontFrame()
{
    ++s_FontFrames;
}
// Runs as a hook inside the outer PlayerLoop call. A hook returns nothing, so the inner call's
// answer is kept in a static for the test to read.
void ReenterLoop()
{
    s_InnerAnswer = PlayerLoop(true, false);
}
} // namespace

TEST_F(PlayerTest, AReentrantCallReturnsAtOnceAndTheOuterFrameFinishes)
{
    PlayerLoopHooks hooks;
    hooks.incrementFontFrameCount = &CountFontFrame;
    hooks.updateParticles = &ReenterLoop;
    SetPlayerLoopHooks(hooks);
    s_FontFrames = 0;
    s_InnerAnswer = false;
    EXPECT_TRUE(PlayerLoop(false, true));
    // It was set to false before the frame, so true also proves that the hook was called.
    EXPECT_TRUE(s_InnerAnswer);
    EXPECT_EQ(s_FontFrames, 1); // the inner call ran none of the frame

    // The guard is released: the next frame runs normally.
    SetPlayerLoopHooks(PlayerLoopHooks{.incrementFontFrameCount = &CountFontFrame});
    // This table has no updateParticles entry, so nothing re-enters and the count goes from 1 to
    // 2. Had the guard stayed set, the call would return early and leave it at 1.
    EXPECT_TRUE(PlayerLoop(false, true));
    EXPECT_EQ(s_FontFrames, 2);
}
