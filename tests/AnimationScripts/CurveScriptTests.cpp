// The managed curve API run by scripts on the real runtime: key copies, sorting, refusals, index
// checks, wrap modes, and the finalizer's release waiting for the main thread.
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "tests/Support/ScriptFixtureRuntime.h"

#include <gtest/gtest.h>

namespace
{
// Runs methods of a managed fixture class and compares the text they return with one expected
// line. Registering the fixture runtime as a global environment during static initialisation lets
// GoogleTest set it up before the first test and tear it down after the last; GoogleTest owns the
// object, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(
    new ScriptFixtureRuntime(QUELT_TEST_MANAGED_DIR, "QueltAnimationScripts.dll", "the animation scripts",
                             "QueltAnimationTest", "CurveScripts"));

std::string CallString(const char* method)
{
    return ScriptFixtureRuntime::CallString(method);
}
} // namespace

TEST(CurveScripts, LinearHasItsSlopeOnTheInnerSides)
{
    // The line from (0, 0) to (2, 4) has slope 4 / 2 = 2. The eased curve at a quarter gives 3 *
    // 0.0625 - 2 * 0.015625 = 0.15625.
    EXPECT_EQ(CallString("LinearAndEaseInOut"),
              "(0 0 0 2) (2 4 2 0) mid 2 | (0 0 0 0) (1 1 0 0) quarter 0.15625");
}

TEST(CurveScripts, KeysAreSortedCopiedAndEdited)
{
    EXPECT_EQ(
        CallString("SetKeysSortsAndAddKeyRefusesATakenTime"),
        "empty 0 at 5: 0, sorted (0 0 0 0) (1 10 0 0) (2 20 0 0), taken -1 value 10, smooth 2 slope 10, "
        "moved to 3, after remove (1.5 15 10 10) (2 20 10 10) (3 30 0 0), smoothed 10");
}

TEST(CurveScripts, KeyIndexesOutsideTheCurveRaiseWithAnEmptyMessage)
{
    EXPECT_EQ(CallString("IndexesOutsideTheKeysRaise"), "range range range range range 2");
}

TEST(CurveScripts, OnceReadsBackAsClampForeverAndPingPongMirrors)
{
    EXPECT_EQ(CallString("WrapModes"), "ClampForever PingPong 0.8438 0.8438");
}

TEST(CurveScripts, FinalizedCurvesAreFreedOnTheMainThread)
{
    // Empties the queue first, so that the count below comes from the curves dropped here and not
    // from earlier tests.
    ProcessMainThreadReleases();
    ScriptFixtureRuntime::Call("DropCurves");
    ScriptFixtureRuntime::Call("Collect");
    // Collection alone only queues the releases; they stay pending until the next call processes
    // them.
    EXPECT_GT(GetPendingMainThreadReleaseCount(), 0);
    ProcessMainThreadReleases();
    EXPECT_EQ(GetPendingMainThreadReleaseCount(), 0);
}

TEST(CurveScripts, ScriptsMakeClipsWithCurvesAndEvents)
{
    EXPECT_EQ(CallString("ClipFromScript"),
              "empty 1 60, length 2 PingPong, with event 3, null type raises, cleared 3");
}
