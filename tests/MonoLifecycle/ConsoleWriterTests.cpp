// Script console output through the engine's writer.
#include "tests/MonoLifecycle/LifecycleTestSupport.h"
#include "tests/Support/ConsoleCapture.h"

#include <gtest/gtest.h>

using namespace LifecycleTest;

// The comparison is exact, so a placeholder printed for null or an added line break would fail the
// test too.
TEST(MonoConsoleWriter, CharactersAndStringsReachTheEngineConsoleAsWrittenAndNullPrintsNothing)
{
    ConsoleCapture console;
    CallStatic("ConsoleWriter", "PrintThroughEngineWriter");
    EXPECT_EQ(console.Text(), "xabc");
}
