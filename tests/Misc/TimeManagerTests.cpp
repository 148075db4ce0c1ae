#include "MiscTestSupport.h"
#include "tests/Support/FileRoundTrip.h"
#include "tests/Support/FloatValues.h"
#include <limits>
#include <map>

using namespace MiscTest;

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Compared with the whole logged text, so any change of wording in the setter's message fails the
// test.
const char* const kTimeScaleMessage = "Time.timeScale is out of range. Needs to be between 0.01 and 100.";

// Stands in for a file reader: every float field the manager visits takes the value stored under
// its name, when there is one. Also records the visits in order.
struct FieldTransfer
{
    struct Visit
    {
        std::string name;
        int metaFlags;
        float value;
    };
    // Left empty, the transfer changes no field and only records what the manager holds.
    std::map<std::string, float> values;
    std::vector<Visit> visits;

    // Its parameters follow the manager's own calls: field by reference, name, flags. The
    // reference is what lets a stored value replace the manager's member.
    void Transfer(float& field, const char* name, int metaFlags)
    {
        std::map<std::string, float>::const_iterator found = values.find(name);
        if (found != values.end())
            field = found->second;
        // Recorded after the replacement, so the visit shows the value the manager is left with.
        visits.push_back({name, metaFlags, field});
    }
};

// Time manager tests: a fresh manager at clock 0 in slot 7.
class TimeManagerTest : public ManagersTest
{
protected:
    // The two frames after a reset are special (no advance, then one standard step); this runs them
    // so that the next frame follows the real clock.
    void RunFirstTwoFrames()
    {
        // Both frames drain their fixed steps, at fixed times 0 and 0.02. A caller therefore
        // starts with the frame clock and the fixed clock both at 0.02, and steps it counts later
        // belong to its own frames.
        Frame(0.1);
        RunFixedSteps();
        Frame(0.1);
        RunFixedSteps();
    }
};
} // namespace

TEST(TimeSinceStartup, CountsFromTheFirstCallOfTheInstalledClock)
{
    // The tick source is process-wide, so the previous one is kept here and put back at the end.
    // The ticks are set after the installation, and the first reading is still 0: the origin is
    // taken at the first call, not when the source is installed.
    SystemTickSource previous = SetSystemTickSource(&ReadFakeTicks);
    FakeTicks() = 42000000000ull;
    EXPECT_EQ(GetTimeSinceStartup(), 0.0);
    AdvanceRealTime(0.25);
    EXPECT_DOUBLE_EQ(GetTimeSinceStartup(), 0.25);
    AdvanceRealTime(1.5);
    EXPECT_DOUBLE_EQ(GetTimeSinceStartup(), 1.75);
    // The raw ticks keep their start value; only GetTimeSinceStartup subtracts the origin.
    EXPECT_EQ(GetSystemTicks(), 42000000000ull + 1750000000ull);
    SetSystemTickSource(previous);
}

TEST(TimeSinceStartup, SystemClockIsMonotonic)
{
    // With null in place of the fake source the readings come from a real clock, so only their
    // order can be checked. Two quick readings may be equal, hence "not less" and not "greater".
    SystemTickSource previous = SetSystemTickSource(nullptr);
    const double first = GetTimeSinceStartup();
    const double second = GetTimeSinceStartup();
    EXPECT_GE(first, 0.0);
    EXPECT_GE(second, first);
    SetSystemTickSource(previous);
}

TEST(CalcInvDeltaTime, AnswersOneForStepsNotAboveTheEpsilon)
{
    // A step of 0.25 gives 1 / 0.25 = 4. The step 1e-5 shows that the limit itself still answers
    // 1, where a plain division would give 100000.
    EXPECT_FLOAT_EQ(CalcInvDeltaTime(0.25f), 4.0f);
    EXPECT_FLOAT_EQ(CalcInvDeltaTime(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(CalcInvDeltaTime(1e-5f), 1.0f);
    EXPECT_FLOAT_EQ(CalcInvDeltaTime(-0.5f), 1.0f);
}

TEST_F(TimeManagerTest, IsTheRegisteredClassOfSlotSeven)
{
    EXPECT_EQ(m_Time->GetClassID(), 5);
    EXPECT_TRUE(m_Time->IsDerivedFrom(ClassID(GlobalGameManager)));
    // Depends on EnsureClassesRegistered registering the time classes before the placeholders.
    EXPECT_FALSE(Object::IsPlaceholderClass(5));
    EXPECT_EQ(Object::ClassIDToString(5), "TimeManager");
    EXPECT_STREQ(m_Time->GetName(), "TimeManager");
    EXPECT_EQ(GetTimeManager(), m_Time);
}

TEST_F(TimeManagerTest, StartsWithItsDefaults)
{
    EXPECT_FLOAT_EQ(m_Time->GetFixedDeltaTime(), 0.02f);
    EXPECT_EQ(m_Time->GetMaximumDeltaTime(), 0.33333334f);
    EXPECT_EQ(m_Time->GetTimeScale(), 1.0f);
    EXPECT_EQ(m_Time->GetTime(), 0.0);
    // Before any frame the delta is already the standard step and its inverse 1 / 0.02 = 50, so a
    // reader never meets a zero step. The smoothed delta does start at 0, which marks it as not
    // yet seeded.
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(m_Time->GetInverseDeltaTime(), 50.0f);
    EXPECT_EQ(m_Time->GetSmoothDeltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(m_Time->GetFixedRecord().inverseDeltaTime, 50.0f);
    EXPECT_EQ(m_Time->GetFrameCount(), 0);
    EXPECT_EQ(m_Time->GetCaptureFrameRate(), 0);
    EXPECT_FALSE(m_Time->IsInFixedStep());
}

TEST_F(TimeManagerTest, FirstUpdateAfterResetKeepsTimeAtZeroAndTakesOneFixedStep)
{
    // The half second is dropped from the frame time, but the frame is still counted.
    Frame(0.5);
    EXPECT_EQ(m_Time->GetTime(), 0.0);
    EXPECT_EQ(m_Time->GetFrameCount(), 1);

    ASSERT_TRUE(m_Time->StepFixedTime());
    EXPECT_TRUE(m_Time->IsInFixedStep());
    EXPECT_EQ(m_Time->GetFixedTime(), 0.0);
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02f); // the active record is the fixed clock now

    // The call that answers false also makes the frame clock active again, so a stepping loop has
    // to run until it gets false.
    EXPECT_FALSE(m_Time->StepFixedTime());
    EXPECT_FALSE(m_Time->IsInFixedStep());
}

TEST_F(TimeManagerTest, SecondUpdateAfterResetAdvancesOneStandardStep)
{
    Frame(0.5);
    // The expected value is 0.02f widened to double. The literal 0.02 differs from it by about
    // 4.5e-10, more than EXPECT_DOUBLE_EQ allows.
    Frame(3.0);
    EXPECT_DOUBLE_EQ(m_Time->GetTime(), double(0.02f));
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02f);
}

TEST_F(TimeManagerTest, LongFrameIsClampedToTheMaximumAndNeverCaughtUp)
{
    RunFirstTwoFrames();
    const double start = m_Time->GetTime();

    Frame(1.0);
    EXPECT_NEAR(m_Time->GetTime() - start, double(0.33333334f), 1e-12);
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.33333334f);

    // The next frame follows real time from where the clamped step left the clock.
    Frame(0.1);
    // Of 1.1 real seconds only 0.4333 count; the 0.6667 s cut from the long frame does not come
    // back.
    EXPECT_NEAR(m_Time->GetTime() - start, double(0.33333334f) + 0.1, 1e-9);
    EXPECT_NEAR(m_Time->GetDeltaTime(), 0.1f, 1e-6);
}

TEST_F(TimeManagerTest, LongFrameTakesOnlyTheFixedStepsOfTheClampedStep)
{
    RunFirstTwoFrames();
    Frame(5.0);
    // The clock goes from 0.02 to about 0.3533. The last step that fits is at 0.34, the 17th
    // multiple of 0.02, and the first multiple was already taken in the second frame, which leaves
    // 16.
    EXPECT_EQ(RunFixedSteps(), 16); // 0.3333 s of 0.02 s steps
}

TEST_F(TimeManagerTest, ScaledFrameAdvancesByScaleTimesElapsed)
{
    RunFirstTwoFrames();
    m_Time->SetTimeScale(0.5f);
    const double start = m_Time->GetTime();
    Frame(0.1);
    EXPECT_NEAR(m_Time->GetTime() - start, 0.05, 1e-7);
    Frame(0.2);
    // 0.05 from the first frame plus 0.2 * 0.5 = 0.1 from this one.
    EXPECT_NEAR(m_Time->GetTime() - start, 0.15, 1e-7);
}

TEST_F(TimeManagerTest, ZeroScaleHoldsTheClockExceptForTheMinimumStep)
{
    RunFirstTwoFrames();
    m_Time->SetTimeScale(0.0f);
    struct Case
    {
        double realSeconds;
        double advance;
    };
    // A real frame shorter than 1e-5 s advances the clock by 1e-5 even at scale 0, so the minimum
    // is not multiplied by the scale. Long and tiny frames alternate to show that a minimum step
    // does not affect the frame after it.
    const Case cases[] = {{0.1, 0.0}, {0.000001, 1e-5}, {2.0, 0.0}, {0.000009, 1e-5}, {0.05, 0.0}};
    for (const Case& c : cases)
    {
        const double before = m_Time->GetTime();
        Frame(c.realSeconds);
        EXPECT_NEAR(m_Time->GetTime() - before, c.advance, 1e-12) << "frame of " << c.realSeconds << " s";
        // The clock stands at 0.02 and gains 2e-5 at most over the whole table, far from the next
        // fixed step at 0.04.
        EXPECT_EQ(RunFixedSteps(), 0);
    }
}

TEST_F(TimeManagerTest, CaptureFrameRateAdvancesByTheFrameStepWhateverRealTimePassed)
{
    RunFirstTwoFrames();
    m_Time->SetCaptureFrameRate(25);
    m_Time->SetTimeScale(2.0f);
    // Worked out in float and then widened, to match the manager's result within 1e-12: 2 * 0.04 =
    // 0.08 s per frame. The 5 s frame also shows that real time plays no part, not even through
    // the maximum step.
    const double step = double(2.0f * (1.0f / 25.0f));
    for (double realSeconds : {5.0, 0.0, 0.001})
    {
        const double before = m_Time->GetTime();
        Frame(realSeconds);
        EXPECT_NEAR(m_Time->GetTime() - before, step, 1e-12);
    }
}

TEST_F(TimeManagerTest, FirstUpdateAfterPauseAdvancesOneScaledStandardStep)
{
    RunFirstTwoFrames();
    m_Time->SetTimeScale(0.5f);
    Frame(0.1);

    // There is no SetPause(false) before the next frame: that update takes 0.5 * 0.02 = 0.01 s
    // instead of the 30 s, and the one after it follows the real clock again.
    m_Time->SetPause(true);
    double before = m_Time->GetTime();
    Frame(30.0); // the time spent paused does not count
    EXPECT_NEAR(m_Time->GetTime() - before, double(0.5f * 0.02f), 1e-12);

    before = m_Time->GetTime();
    Frame(0.1);
    EXPECT_NEAR(m_Time->GetTime() - before, 0.05, 1e-7);
}

TEST_F(TimeManagerTest, SetTimeComputesDeltaInverseAndSmoothing)
{
    struct Case
    {
        double time;
        float delta;
        float inverse;
        float smooth;
    };
    // Each row starts from the state the row before it left, so the rows cannot be reordered. The
    // smoothed values run 0.25, 0.3, 0.24, 0.196. In the last row the true difference would be
    // -0.75, but the reported 0.02 is what enters the smoothing.
    const Case cases[] = {
        {0.25, 0.25f, 4.0f, 0.25f},                       // the first step seeds the smoothing
        {0.75, 0.5f, 2.0f, 0.8f * 0.25f + 0.2f * 0.5f},   // then 0.8 old + 0.2 new
        {0.75, 0.0f, 1.0f, 0.8f * 0.3f},                  // a zero step has inverse 1
        {0.0, 0.02f, 50.0f, 0.8f * 0.24f + 0.2f * 0.02f}, // landing on 0 reports 0.02
    };
    for (const Case& c : cases)
    {
        m_Time->SetTime(c.time);
        EXPECT_EQ(m_Time->GetTime(), c.time);
        EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), c.delta) << "at " << c.time;
        EXPECT_FLOAT_EQ(m_Time->GetInverseDeltaTime(), c.inverse) << "at " << c.time;
        EXPECT_FLOAT_EQ(m_Time->GetSmoothDeltaTime(), c.smooth) << "at " << c.time;
    }
}

TEST_F(TimeManagerTest, FixedStepsFollowTheFrameClockAndEqualityCounts)
{
    // A quarter is exact in binary, so the fixed times add up without rounding and can be compared
    // with EXPECT_EQ.
    m_Time->SetFixedDeltaTime(0.25f);
    m_Time->SetMaximumDeltaTime(10.0f);
    Frame(0.0);
    ASSERT_EQ(RunFixedSteps(), 1); // the reset step, at fixed time 0

    struct Case
    {
        double frameTime;
        int steps;
        double fixedTimeAfter;
    };
    // The fixed clock carries over between rows. From 0.25 to a frame at 1.0 the steps land on
    // 0.5, 0.75 and 1.0, the last one counting because it equals the frame time; 1.1 is short of
    // 1.25 and takes none; 3.0 takes the eight from 1.25 to 3.0.
    const Case cases[] = {{0.25, 1, 0.25}, {0.375, 0, 0.25}, {1.0, 3, 1.0}, {1.1, 0, 1.0}, {3.0, 8, 3.0}};
    for (const Case& c : cases)
    {
        m_Time->SetTime(c.frameTime);
        EXPECT_EQ(RunFixedSteps(), c.steps) << "frame at " << c.frameTime;
        EXPECT_EQ(m_Time->GetFixedTime(), c.fixedTimeAfter);
        EXPECT_EQ(m_Time->GetTime(), c.frameTime); // the frame clock is active again
    }
}

TEST_F(TimeManagerTest, ActiveRecordShowsTheFixedClockDuringAStep)
{
    m_Time->SetFixedDeltaTime(0.25f);
    Frame(0.0);
    RunFixedSteps();
    // Lies past the step at 0.25 and short of 0.5, so exactly one step is due and the two clocks
    // show different times.
    m_Time->SetTime(0.3);

    ASSERT_TRUE(m_Time->StepFixedTime());
    EXPECT_EQ(m_Time->GetTime(), 0.25);
    EXPECT_EQ(m_Time->GetDeltaTime(), 0.25f);
    EXPECT_EQ(m_Time->GetSmoothDeltaTime(), 0.25f);
    // The fixed record keeps its own last time, that of the reset step at 0, apart from the frame
    // clock's.
    EXPECT_EQ(m_Time->GetActiveRecord().lastTime, 0.0);

    ASSERT_FALSE(m_Time->StepFixedTime());
    EXPECT_EQ(m_Time->GetTime(), 0.3);
    EXPECT_NEAR(m_Time->GetDeltaTime(), 0.3f, 1e-6);
}

TEST_F(TimeManagerTest, SetFixedDeltaTimeClampsAndRaisesTheMaximum)
{
    struct Case
    {
        float requested;
        float step;
        float maximum;
    };
    // The step is held between 0.0001 and 10, infinity included, and a step above the maximum
    // pulls the maximum up with it: 0.5 raises 0.33333334 to 0.5, while 0.05 leaves it alone.
    const Case cases[] = {
        {0.0f, 0.0001f, 0.33333334f},  {20.0f, 10.0f, 10.0f},     {0.05f, 0.05f, 0.33333334f},
        {-1.0f, 0.0001f, 0.33333334f}, {kInfinity, 10.0f, 10.0f}, {0.5f, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        m_Time->SetMaximumDeltaTime(0.33333334f);
        m_Time->SetFixedDeltaTime(c.requested);
        EXPECT_FLOAT_EQ(m_Time->GetFixedDeltaTime(), c.step) << "requested " << c.requested;
        EXPECT_FLOAT_EQ(m_Time->GetFixedRecord().smoothDeltaTime, c.step);
        EXPECT_FLOAT_EQ(m_Time->GetFixedRecord().inverseDeltaTime, 1.0f / c.step);
        EXPECT_FLOAT_EQ(m_Time->GetMaximumDeltaTime(), c.maximum) << "requested " << c.requested;
        // Needed before the next row: the maximum cannot be set below the current step, so after a
        // step of 10 the call at the top of the loop would leave the maximum at 10.
        m_Time->SetFixedDeltaTime(0.02f);
    }
}

TEST_F(TimeManagerTest, SetMaximumDeltaTimeNeverGoesBelowTheFixedStep)
{
    // The request lies below the default step of 0.02 and is raised to it, not refused.
    m_Time->SetMaximumDeltaTime(0.01f);
    EXPECT_FLOAT_EQ(m_Time->GetMaximumDeltaTime(), 0.02f);
    m_Time->SetMaximumDeltaTime(0.5f);
    EXPECT_FLOAT_EQ(m_Time->GetMaximumDeltaTime(), 0.5f);
}

TEST_F(TimeManagerTest, SetTimeScaleAcceptsZeroUpToBelowOneHundred)
{
    struct Case
    {
        float scale;
        bool accepted;
    };
    const Case cases[] = {{100.0f, false},  {99.9f, true}, {0.0f, true},       {0.5f, true},
                          {-1.0f, false},   {kNaN, false}, {kInfinity, false}, {-kInfinity, false},
                          {1000.0f, false}, {0.01f, true}};
    for (const Case& c : cases)
    {
        m_Time->SetTimeScale(1.0f);
        // Opened after the scale is put back to 1, so it holds only what the tried value logs.
        LogCapture log;
        m_Time->SetTimeScale(c.scale);
        if (c.accepted)
        {
            EXPECT_EQ(m_Time->GetTimeScale(), c.scale);
            EXPECT_TRUE(log.Messages().empty()) << "scale " << c.scale;
        }
        else
        {
            EXPECT_EQ(m_Time->GetTimeScale(), 1.0f) << "scale " << c.scale;
            // An assertion that ends the test, because the next line indexes the first message.
            ASSERT_EQ(log.Messages().size(), 1u) << "scale " << c.scale;
            EXPECT_EQ(log.Messages()[0], kTimeScaleMessage);
        }
    }
}

TEST_F(TimeManagerTest, SettersRefuseValuesThatWouldStallTheFixedStepLoop)
{
    RunFirstTwoFrames();
    struct Case
    {
        const char* what;
        void (*apply)(TimeManager&);
    };
    // Infinity is tried only for the time: SetFixedDeltaTime clamps an infinite step to 10 instead
    // of refusing it. The lambdas capture nothing, which lets them convert to plain function
    // pointers.
    const Case cases[] = {
        {"fixed step NaN", [](TimeManager& t) { t.SetFixedDeltaTime(kNaN); }},
        {"maximum NaN", [](TimeManager& t) { t.SetMaximumDeltaTime(kNaN); }},
        {"scale NaN", [](TimeManager& t) { t.SetTimeScale(kNaN); }},
        {"time NaN", [](TimeManager& t) { t.SetTime(std::numeric_limits<double>::quiet_NaN()); }},
        {"time +inf", [](TimeManager& t) { t.SetTime(std::numeric_limits<double>::infinity()); }},
        {"time -inf", [](TimeManager& t) { t.SetTime(-std::numeric_limits<double>::infinity()); }},
    };
    for (const Case& c : cases)
    {
        // Read anew for each case, since the frame at the end of the previous one moved the time.
        const float step = m_Time->GetFixedDeltaTime();
        const float maximum = m_Time->GetMaximumDeltaTime();
        const float scale = m_Time->GetTimeScale();
        const double time = m_Time->GetTime();
        {
            LogCapture log;
            c.apply(*m_Time);
            EXPECT_EQ(log.Messages().size(), 1u) << c.what;
        }
        EXPECT_EQ(m_Time->GetFixedDeltaTime(), step) << c.what;
        EXPECT_EQ(m_Time->GetMaximumDeltaTime(), maximum) << c.what;
        EXPECT_EQ(m_Time->GetTimeScale(), scale) << c.what;
        EXPECT_EQ(m_Time->GetTime(), time) << c.what;

        // A frame of 0.05 s is due only two or three steps of 0.02 s. The cap of 1000 turns a loop
        // that would not end into a failed expectation instead of a hung test.
        Frame(0.05);
        int steps = 0;
        while (m_Time->StepFixedTime() && steps < 1000)
            ++steps;
        EXPECT_LT(steps, 1000) << c.what;
    }
}

TEST_F(TimeManagerTest, TransfersItsThreeFieldsInOrderWithTheirFlags)
{
    FieldTransfer transfer;
    m_Time->Transfer(transfer);
    // Stops the test here if the count is wrong, as the lines below index the visits.
    ASSERT_EQ(transfer.visits.size(), 3u);
    EXPECT_EQ(transfer.visits[0].name, "Fixed Timestep");
    EXPECT_FLOAT_EQ(transfer.visits[0].value, 0.02f);
    EXPECT_EQ(transfer.visits[1].name, "Maximum Allowed Timestep");
    EXPECT_EQ(transfer.visits[1].value, 0.33333334f);
    EXPECT_EQ(transfer.visits[2].name, "m_TimeScale");
    EXPECT_EQ(transfer.visits[2].value, 1.0f);
    for (const FieldTransfer::Visit& visit : transfer.visits)
        EXPECT_EQ(visit.metaFlags, 2048) << visit.name;
}

TEST_F(TimeManagerTest, AwakeFromLoadDerivesTheFixedClockFromTheLoadedStep)
{
    FieldTransfer transfer;
    transfer.values["Fixed Timestep"] = 0.05f;
    m_Time->Transfer(transfer);
    // The transfer only stores the step. The wake-up derives the rest from it: the smoothed step
    // equals it, and the inverse is 1 / 0.05 = 20.
    m_Time->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_FLOAT_EQ(m_Time->GetFixedDeltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(m_Time->GetFixedRecord().smoothDeltaTime, 0.05f);
    EXPECT_FLOAT_EQ(m_Time->GetFixedRecord().inverseDeltaTime, 20.0f);
}

TEST_F(TimeManagerTest, LoadingRepairsStoredValues)
{
    struct Case
    {
        // A stored step is clamped to 0.0001 up to 10 and NaN becomes 0.02. The maximum is then
        // raised to at least the repaired step, so 20 with 0.5 loads as 10 and 10; a NaN maximum
        // becomes 0.33333334.
        float step, maximum, scale;
        float expectedStep, expectedMaximum, expectedScale;
    };
    // The scale keeps to the setter's range, 0 up to (not including) 100; a scale outside it (a huge
    // one never lets frame 1's fixed steps end, a negative one runs the clock backwards) becomes 1.
    const Case cases[] = {
        {0.0f, 0.5f, 1.0f, 0.0001f, 0.5f, 1.0f},       {20.0f, 0.5f, 1.0f, 10.0f, 10.0f, 1.0f},
        {0.05f, 0.01f, 2.0f, 0.05f, 0.05f, 2.0f},      {kNaN, 0.5f, 1.0f, 0.02f, 0.5f, 1.0f},
        {0.02f, kNaN, 1.0f, 0.02f, 0.33333334f, 1.0f}, {0.02f, 0.5f, kNaN, 0.02f, 0.5f, 1.0f},
        {0.02f, 0.5f, 1e30f, 0.02f, 0.5f, 1.0f},       {0.02f, 0.5f, -1.0f, 0.02f, 0.5f, 1.0f},
        {0.02f, 0.5f, 100.0f, 0.02f, 0.5f, 1.0f},      {0.02f, 0.5f, kInfinity, 0.02f, 0.5f, 1.0f},
        {0.02f, 0.5f, 99.5f, 0.02f, 0.5f, 99.5f},      {0.02f, 0.5f, 0.0f, 0.02f, 0.5f, 0.0f},
    };
    FileRoundTrip files;
    for (const Case& c : cases)
    {
        FieldTransfer transfer;
        transfer.values = {
            {"Fixed Timestep", c.step}, {"Maximum Allowed Timestep", c.maximum}, {"m_TimeScale", c.scale}};
        // Writes the values straight into the fields, past the setters that would clamp or refuse
        // them, so the load has to do the repair.
        m_Time->Transfer(transfer);
        LogCapture log;
        TimeManager* loaded = files.Load(*m_Time);
        ASSERT_NE(loaded, nullptr);
        EXPECT_FLOAT_EQ(loaded->GetFixedDeltaTime(), c.expectedStep) << c.step;
        EXPECT_FLOAT_EQ(loaded->GetMaximumDeltaTime(), c.expectedMaximum) << c.maximum;
        EXPECT_FLOAT_EQ(loaded->GetTimeScale(), c.expectedScale) << c.scale;
        // A NaN scale equals nothing, so it counts as repaired. Only the scale's message is
        // counted; repairs of the step and the maximum are not checked for logging.
        const bool scaleRepaired = !(c.scale == c.expectedScale);
        EXPECT_EQ(log.Count("is out of range (0 up to 100). Using 1."), scaleRepaired ? 1 : 0) << c.scale;
        // Woken after the repair: the fixed step's inverse is finite.
        EXPECT_FLOAT_EQ(loaded->GetFixedRecord().inverseDeltaTime, 1.0f / c.expectedStep) << c.step;
    }
}

TEST_F(TimeManagerTest, TimeSinceLevelLoadRestartsAtEachLevelLoad)
{
    m_Time->SetTime(2.0);
    m_Time->DidFinishLoadingLevel();
    EXPECT_EQ(m_Time->GetTimeSinceLevelLoad(), 0.0);
    m_Time->SetTime(2.5);
    EXPECT_EQ(m_Time->GetTimeSinceLevelLoad(), 0.5);
    // The level's start time has to be cleared along with the clock; if it stayed at 2.0, the
    // answer would be -2.
    m_Time->ResetTime();
    EXPECT_EQ(m_Time->GetTimeSinceLevelLoad(), 0.0);
}

TEST_F(TimeManagerTest, RealtimeAndCountersRestartAtReset)
{
    Frame(1.5);
    Frame(0.25);
    m_Time->IncrementSceneFrameCount();
    // Real time counts 1.5 + 0.25 in full, although the frame clock ignores both lengths after a
    // reset.
    EXPECT_DOUBLE_EQ(m_Time->GetRealtime(), 1.75);
    EXPECT_EQ(m_Time->GetFrameCount(), 2);
    EXPECT_EQ(m_Time->GetRenderedFrameCount(), 2);

    m_Time->SetCaptureFrameRate(30);
    m_Time->ResetTime();
    // Exact equality works because the fake clock stands still between the reset and this reading.
    EXPECT_EQ(m_Time->GetRealtime(), 0.0);
    EXPECT_EQ(m_Time->GetFrameCount(), 0);
    EXPECT_EQ(m_Time->GetRenderedFrameCount(), 0);
    EXPECT_EQ(m_Time->GetCaptureFrameRate(), 0);
    EXPECT_EQ(m_Time->GetSceneFrameCount(), 1); // never reset
    EXPECT_EQ(m_Time->GetTime(), 0.0);

    // Reset again means: the next frame does not advance time.
    Frame(0.5);
    EXPECT_EQ(m_Time->GetTime(), 0.0);
    EXPECT_DOUBLE_EQ(m_Time->GetRealtime(), 0.5);
}
