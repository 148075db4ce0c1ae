// Shared set-up of the time and delayed-call tests: a hand-driven clock, the class registry, and
// managers placed in their manager-context slots for the duration of one test.
#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace MiscTest
{
// The clock the tests drive: GetTimeSinceStartup reads these ticks (nanoseconds).
inline uint64_t& FakeTicks()
{
    static uint64_t s_Ticks = 0;
    return s_Ticks;
}
inline uint64_t ReadFakeTicks()
{
    return FakeTicks();
}
// Moves the fake clock forward by `seconds` of real time.
inline void AdvanceRealTime(double seconds)
{
    FakeTicks() += static_cast<uint64_t>(std::llround(seconds * 1e9));
}

// Registers the engine's classes once per process.
void EnsureClassesRegistered();

using ::LogCapture;

// A test that owns a time manager in slot 7 (clock at 0, freshly reset) and a delayed-call manager
// in slot 9, both destroyed at the end.
class ManagersTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // One frame: advance the real clock, then the time manager's update.
    void Frame(double realSeconds)
    {
        AdvanceRealTime(realSeconds);
        m_Time->Update();
    }
    // Runs the fixed steps of the current frame and answers how many were taken.
    int RunFixedSteps()
    {
        int count = 0;
        while (m_Time->StepFixedTime())
            ++count;
        return count;
    }

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    SystemTickSource m_PreviousSource = nullptr;
};

// Creates an object that delayed calls can target (a plain EditorExtension); destroy it with
// DestroyTarget.
Object* CreateTarget();
void DestroyTarget(Object* target);
} // namespace MiscTest
