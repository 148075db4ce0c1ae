// Runtime/Misc/TimeManager.h
// Game time. The time manager (manager-context slot 7) turns the real time that passed
// since the last frame into a clamped, scaled game-time step once per frame (`Update`), then hands
// out fixed steps one by one to the frame loop (`StepFixedTime` until it answers false). It keeps a
// smoothed delta time, the frame counters, the real time since start-up and the time since the last
// level load. Everything that reads "the current time" reads the active record: the fixed clock while
// a fixed step runs, the frame clock otherwise.
//
// Clamps: a frame longer than the maximum delta time advances game time by that maximum (scaled)
// and the lost time is never caught up; a frame shorter than 1e-5 s advances it by 1e-5 s, unscaled.
// The first update after ResetTime does not advance time; the first after SetPause advances by
// exactly 0.02 s (scaled), and as ResetTime marks both, so does the second update after a reset.
// Setters refuse NaN, and SetTime also infinities (the fixed-step loop would run forever), and log
// an error; out-of-range fixed steps are clamped silently.
//
// Real time comes from a monotonic tick counter (CLOCK_MONOTONIC in nanoseconds). Tests replace the
// tick source to drive the clock by hand. Main thread only, except GetTimeSinceStartup and
// GetSystemTicks, which any thread may call.
#pragma once
#include "Runtime/BaseClasses/ManagerContext.h"
#include <cstdint>

// ---- the monotonic clock ---------------------------------------------------------------------------

typedef uint64_t (*SystemTickSource)();

// The system tick counter: nanoseconds of CLOCK_MONOTONIC unless a test installed its own source.
uint64_t GetSystemTicks();
// Seconds per tick (`gTimeConversion`).
double GetSystemTicksToSeconds();
// Seconds since the first call (the first call records the start ticks).
double GetTimeSinceStartup();
// Replaces the tick counter (null restores CLOCK_MONOTONIC) and forgets the start ticks, so the next
// GetTimeSinceStartup answers 0 and counts from there. For tests; answers the previous source (null
// for the system clock).
SystemTickSource SetSystemTickSource(SystemTickSource source);

// 1 / dt when dt > 1e-5, else 1.
float CalcInvDeltaTime(float dt);

// ---- the manager -----------------------------------------------------------------------------------

// One moment of a clock.
struct TimeRecord
{
    double currentTime = 0.0; // seconds, time of the current step
    double lastTime = 0.0;    // seconds, time of the previous step
    float deltaTime = 0.0f;   // seconds, step length
    float smoothDeltaTime = 0.0f;
    float inverseDeltaTime = 0.0f; // CalcInvDeltaTime(deltaTime)
};

class TimeManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(TimeManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(TimeManager)

public:
    TimeManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // Once per frame, at the start of the frame loop.
    virtual void Update();
    // Takes the next fixed step when the frame clock has reached its end (equality counts); the first
    // call after a reset always takes one step at the unchanged fixed time. While a step is active
    // the active record shows the fixed clock; the call that answers false restores the frame clock.
    bool StepFixedTime();
    // Moves the frame clock to `time` (seconds; a NaN or infinite time is refused).
    void SetTime(double time);
    // Time, counters and the real-time origin back to zero; the next update does not advance time.
    void ResetTime();
    // The next update advances by one standard step (the argument is ignored).
    void SetPause(bool pause);
    // Accepts 0 <= scale < 100 (0 pauses the game clock); otherwise logs
    // "Time.timeScale is out of range. Needs to be between 0.01 and 100." and keeps the scale.
    void SetTimeScale(float scale);
    // Clamps to [0.0001, 10]; raises the maximum delta time to the step when it is smaller.
    void SetFixedDeltaTime(float step);
    // Never less than the fixed step.
    void SetMaximumDeltaTime(float maximum);
    // Real seconds since the last ResetTime.
    double GetRealtime();
    // Time since level load restarts at 0.
    void DidFinishLoadingLevel();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Clamps the fixed step to [0.0001, 10] and raises the maximum delta time to it; NaN values from
    // data are replaced by the defaults (fixed step 0.02, maximum 1/3), and a scale outside the
    // setter's range (0 <= scale < 100, so also NaN) by 1 with one logged error.
    void CheckConsistency() override;

    // ---- what the time API reads (seconds) --------------------------------------------------------
    double GetTime() const { return m_ActiveRecord.currentTime; }
    float GetDeltaTime() const { return m_ActiveRecord.deltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveRecord.smoothDeltaTime; }
    float GetInverseDeltaTime() const { return m_ActiveRecord.inverseDeltaTime; }
    double GetFixedTime() const { return m_FixedRecord.currentTime; }
    float GetFixedDeltaTime() const { return m_FixedRecord.deltaTime; }
    double GetTimeSinceLevelLoad() const { return m_ActiveRecord.currentTime + m_LevelLoadOffset; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderedFrameCount() const { return m_RenderedFrameCount; }
    int GetCaptureFrameRate() const { return m_CaptureFrameRate; }
    void SetCaptureFrameRate(int rate) { m_CaptureFrameRate = rate; }
    float GetTimeScale() const { return m_TimeScale; }
    float GetMaximumDeltaTime() const { return m_MaximumDeltaTime; }
    // True while a fixed step is active.
    bool IsInFixedStep() const { return m_InFixedStep; }

    // The frame loop's counter for the culling scene's slot release; never reset.
    int GetSceneFrameCount() const { return m_SceneFrameCount; }
    void IncrementSceneFrameCount() { ++m_SceneFrameCount; }

    const TimeRecord& GetFixedRecord() const { return m_FixedRecord; }
    const TimeRecord& GetDynamicRecord() const { return m_DynamicRecord; }
    const TimeRecord& GetActiveRecord() const { return m_ActiveRecord; }

private:
    // Smoothing and inverse of the frame clock's new step; then the active record shows the frame clock.
    void FinishDynamicStep();

    TimeRecord m_FixedRecord;     // deltaTime is the serialized fixed step
    TimeRecord m_DynamicRecord;   // the frame clock
    TimeRecord m_ActiveRecord;    // copy of the fixed clock during a fixed step, else of the frame clock
    bool m_JustReset = true;      // the next update does not advance time
    bool m_JustPaused = true;     // the next update advances by one standard step
    bool m_FixedJustReset = true; // the next StepFixedTime steps without advancing the fixed clock
    int m_FrameCount = 0;
    int m_RenderedFrameCount = 0;
    int m_SceneFrameCount = 0;
    int m_CaptureFrameRate = 0;     // >= 1: every update advances by exactly 1 / rate (scaled)
    double m_ZeroTime = 0.0;        // real time since start-up minus game time at the last step
    double m_RealtimeOrigin = 0.0;  // real time since start-up at the last reset
    double m_LevelLoadOffset = 0.0; // minus the frame time at the last level load
    double m_LastRealtime = 0.0;
    bool m_InFixedStep = false;
    float m_TimeScale = 1.0f;
    float m_MaximumDeltaTime = 0.33333334f; // largest real step taken into account
};

// The manager of slot 7 is reached with GetTimeManager() (ManagerContext.h).

// The clock's readings where there may be no time manager (a program or test that makes none): each
// answers 0 without one.
double GetTimeOrZero();
float GetDeltaTimeOrZero();
float GetInverseDeltaTimeOrZero();
double GetTimeSinceLevelLoadOrZero();
int GetFrameCountOrZero();
int GetSceneFrameCountOrZero();

// Records TimeManager (5) and DelayedCallManager (98) with the class registry. Call before
// Object::InitializeAllClasses (and before the placeholder classes are registered).
void RegisterMiscTimeClasses();

// Serialized fields after the base's: the fixed step, the maximum step and the time scale.
template <class TransferFunction> void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedRecord.deltaTime, "Fixed Timestep", kSimpleFieldFlag);
    transfer.Transfer(m_MaximumDeltaTime, "Maximum Allowed Timestep", kSimpleFieldFlag);
    transfer.Transfer(m_TimeScale, "m_TimeScale", kSimpleFieldFlag);
}
