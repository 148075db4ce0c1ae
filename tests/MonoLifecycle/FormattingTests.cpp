// Scripts format and parse numbers through the class library, whose culture data comes from the
// runtime's native shim: the runtime must find it although its configuration lives with the system.
#include "tests/MonoLifecycle/LifecycleTestSupport.h"

#include <gtest/gtest.h>

using namespace LifecycleTest;

TEST(MonoFormatting, ScriptsFormatAndParseNumbers)
{
    EXPECT_EQ(CallStaticString("Formatting", "FormatNumbers"), "12.5|3.3|0.50|007|1.75");
}
