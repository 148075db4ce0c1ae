#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"
#include <atomic>
#include <cmath>
#include <ctime>

// ---- the monotonic clock ---------------------------------------------------------------------------

namespace
{
// CLOCK_MONOTONIC counts nanoseconds, so one tick is 1e-9 s.
constexpr double kTimeConversion = 1e-9;
constexpr uint64_t kNoStartTicks = ~uint64_t(0);

uint64_t MonotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

std::atomic<SystemTickSource> s_TickSource{&MonotonicNanoseconds};
std::atomic<uint64_t> s_StartTicks{kNoStartTicks};

// Standard step of a frame after a pause or of a step that lands on 0.
constexpr float kStandardStep = 0.02f;
constexpr float kMinimumFixedStep = 0.0001f;
constexpr float kMaximumFixedStep = 10.0f;
constexpr float kDefaultMaximumDeltaTime = 0.33333334f;
constexpr float kMaximumTimeScale = 100.0f;
constexpr double kMinimumFrameStep = 1e-5;
} // namespace

uint64_t GetSystemTicks()
{
    return s_TickSource.load(std::memory_order_relaxed)();
}

double GetSystemTicksToSeconds()
{
    return kTimeConversion;
}

double GetTimeSinceStartup()
{
    const uint64_t now = GetSystemTicks();
    uint64_t start = s_StartTicks.load(std::memory_order_acquire);
    if (start == kNoStartTicks)
    {
        // The first caller fixes the start; a racing caller takes the winner's value.
        if (s_StartTicks.compare_exchange_strong(start, now, std::memory_order_acq_rel))
            start = now;
    }
    // A start taken on another thread may lie a little after this thread's reading.
    if (now < start)
        return 0.0;
    return static_cast<double>(now - start) * kTimeConversion;
}

SystemTickSource SetSystemTickSource(SystemTickSource source)
{
    SystemTickSource previous = s_TickSource.exchange(source ? source : &MonotonicNanoseconds);
    s_StartTicks.store(kNoStartTicks, std::memory_order_release);
    return previous == &MonotonicNanoseconds ? nullptr : previous;
}

float CalcInvDeltaTime(float dt)
{
    if (dt > 1e-5f)
        return 1.0f / dt;
    return 1.0f;
}

// ---- the manager -----------------------------------------------------------------------------------

IMPLEMENT_CLASS(TimeManager)
IMPLEMENT_OBJECT_SERIALIZE(TimeManager)

TimeManager::TimeManager(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode)
{
    m_TimeScale = 1.0f;
    m_FixedRecord.deltaTime = kStandardStep;
    m_MaximumDeltaTime = kDefaultMaximumDeltaTime;
    m_SceneFrameCount = 0;
    m_InFixedStep = false;
    ResetTime();
}

void TimeManager::ResetTime()
{
    m_DynamicRecord.currentTime = m_DynamicRecord.lastTime = 0.0;
    m_FixedRecord.currentTime = m_FixedRecord.lastTime = 0.0;
    m_FrameCount = m_RenderedFrameCount = 0;
    m_FixedRecord.inverseDeltaTime = 1.0f / m_FixedRecord.deltaTime;

    // The world is always playing in the player.
    m_DynamicRecord.deltaTime = kStandardStep;
    m_DynamicRecord.inverseDeltaTime = 1.0f / kStandardStep;
    m_DynamicRecord.smoothDeltaTime = 0.0f;

    m_ActiveRecord = m_DynamicRecord;
    m_JustReset = m_JustPaused = m_FixedJustReset = true;
    m_LevelLoadOffset = 0.0;
    m_CaptureFrameRate = 0;
    m_LastRealtime = 0.0;
    m_ZeroTime = m_RealtimeOrigin = GetTimeSinceStartup();
}

void TimeManager::FinishDynamicStep()
{
    m_DynamicRecord.inverseDeltaTime = CalcInvDeltaTime(m_DynamicRecord.deltaTime);
    if (m_DynamicRecord.smoothDeltaTime == 0.0f)
        m_DynamicRecord.smoothDeltaTime = m_DynamicRecord.deltaTime;
    else
        m_DynamicRecord.smoothDeltaTime =
            0.8f * m_DynamicRecord.smoothDeltaTime + 0.2f * m_DynamicRecord.deltaTime;
    m_ActiveRecord = m_DynamicRecord;
}

void TimeManager::SetTime(double time)
{
    // A non-finite frame time would leave the frame clock ahead of every fixed step for good.
    if (!std::isfinite(time))
    {
        ErrorString("TimeManager::SetTime: the time must be a finite number.");
        return;
    }
    m_DynamicRecord.lastTime = m_DynamicRecord.currentTime;
    m_DynamicRecord.currentTime = time;
    m_DynamicRecord.deltaTime = static_cast<float>(time - m_DynamicRecord.lastTime);
    if (time == 0.0)
        m_DynamicRecord.deltaTime = kStandardStep;
    FinishDynamicStep();
    // Game time restarts from here: a clamped or scaled step is never caught up.
    m_ZeroTime = GetTimeSinceStartup() - time;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderedFrameCount;
    const double current = m_DynamicRecord.currentTime;

    if (m_CaptureFrameRate >= 1)
    {
        const float step = m_TimeScale * (1.0f / static_cast<float>(m_CaptureFrameRate));
        SetTime(current + step);
        return;
    }
    if (m_JustReset)
    {
        m_JustReset = false;
        return;
    }
    if (m_JustPaused)
    {
        m_JustPaused = false;
        SetTime(current + m_TimeScale * kStandardStep);
        return;
    }

    m_LastRealtime = GetTimeSinceStartup() - m_ZeroTime;
    const double elapsed = m_LastRealtime - current;
    if (elapsed > m_MaximumDeltaTime)
    {
        SetTime(current + m_MaximumDeltaTime * m_TimeScale);
    }
    else if (elapsed < kMinimumFrameStep)
    {
        // Time always moves forward, even when paused by a zero scale; this step is not scaled.
        SetTime(current + kMinimumFrameStep);
    }
    else if (std::fabs(m_TimeScale - 1.0f) < 1e-6f)
    {
        // Follow real time directly; zeroTime stays where it is.
        m_DynamicRecord.lastTime = current;
        m_DynamicRecord.currentTime = m_LastRealtime;
        m_DynamicRecord.deltaTime = static_cast<float>(elapsed);
        FinishDynamicStep();
    }
    else
    {
        SetTime(current + m_TimeScale * static_cast<float>(elapsed));
    }
}

bool TimeManager::StepFixedTime()
{
    const double next = m_FixedRecord.currentTime + m_FixedRecord.deltaTime;
    if (m_DynamicRecord.currentTime < next && !m_FixedJustReset)
    {
        m_InFixedStep = false;
        m_ActiveRecord = m_DynamicRecord;
        return false;
    }
    m_FixedRecord.lastTime = m_FixedRecord.currentTime;
    if (!m_FixedJustReset)
        m_FixedRecord.currentTime = next;
    m_ActiveRecord = m_FixedRecord;
    m_FixedJustReset = false;
    m_InFixedStep = true;
    return true;
}

void TimeManager::SetPause(bool)
{
    m_JustPaused = true;
}

void TimeManager::SetTimeScale(float scale)
{
    // Negative scales would run game time backwards and NaN would poison every clock; 0 pauses.
    if (scale >= 0.0f && scale < kMaximumTimeScale)
        m_TimeScale = scale;
    else
        ErrorString("Time.timeScale is out of range. Needs to be between 0.01 and 100.");
}

void TimeManager::SetFixedDeltaTime(float step)
{
    // A NaN step passes every clamp and makes the fixed-step loop run forever.
    if (std::isnan(step))
    {
        ErrorString("Time.fixedDeltaTime can't be NaN.");
        return;
    }
    step = std::fmax(kMinimumFixedStep, std::fmin(step, kMaximumFixedStep));
    m_FixedRecord.deltaTime = step;
    m_FixedRecord.smoothDeltaTime = step;
    m_FixedRecord.inverseDeltaTime = 1.0f / step;
    if (m_MaximumDeltaTime < step)
        m_MaximumDeltaTime = step;
}

void TimeManager::SetMaximumDeltaTime(float maximum)
{
    if (std::isnan(maximum))
    {
        ErrorString("Time.maximumDeltaTime can't be NaN.");
        return;
    }
    m_MaximumDeltaTime = std::fmax(maximum, m_FixedRecord.deltaTime);
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    // Data may carry NaN; the defaults keep the clocks finite.
    if (std::isnan(m_FixedRecord.deltaTime))
        m_FixedRecord.deltaTime = kStandardStep;
    if (std::isnan(m_MaximumDeltaTime))
        m_MaximumDeltaTime = kDefaultMaximumDeltaTime;
    // The scale gets the range its setter enforces: a huge one makes one frame's fixed steps endless, a
    // negative one runs game time backwards (and NaN fails both tests).
    if (!(m_TimeScale >= 0.0f && m_TimeScale < kMaximumTimeScale))
    {
        ErrorStringObject(Format("The stored time scale %g is out of range (0 up to 100). Using 1.",
                                 static_cast<double>(m_TimeScale)),
                          GetInstanceID());
        m_TimeScale = 1.0f;
    }
    m_FixedRecord.deltaTime =
        std::fmax(kMinimumFixedStep, std::fmin(m_FixedRecord.deltaTime, kMaximumFixedStep));
    if (m_MaximumDeltaTime < m_FixedRecord.deltaTime)
        m_MaximumDeltaTime = m_FixedRecord.deltaTime;
}

void TimeManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_FixedRecord.smoothDeltaTime = m_FixedRecord.deltaTime;
    m_FixedRecord.inverseDeltaTime = 1.0f / m_FixedRecord.deltaTime;
}

void TimeManager::DidFinishLoadingLevel()
{
    m_LevelLoadOffset = -m_DynamicRecord.currentTime;
}

double TimeManager::GetRealtime()
{
    return GetTimeSinceStartup() - m_RealtimeOrigin;
}

int RegisterClass_DelayedCallManager();

void RegisterMiscTimeClasses()
{
    RegisterClass_TimeManager();
    RegisterClass_DelayedCallManager();
}

double GetTimeOrZero()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetTime() : 0.0;
}

float GetDeltaTimeOrZero()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

float GetInverseDeltaTimeOrZero()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetInverseDeltaTime() : 0.0f;
}

double GetTimeSinceLevelLoadOrZero()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetTimeSinceLevelLoad() : 0.0;
}

int GetFrameCountOrZero()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

int GetSceneFrameCountOrZero()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetSceneFrameCount() : 0;
}
