/*
 * Checks the embedded Mono runtime from the host side: the domain and corlib it started with, and
 * what crosses between native and managed code when static methods of the QueltMonoProbe fixture
 * run. The tests share one domain and one cached image, so they get the image from LoadFixture and
 * call through InvokeStatic. Where a value is expected they look at the exception first and unbox
 * the result after it.
 */
#include "tests/Mono/MonoTestRuntime.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/image.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace MonoTestRuntime;

namespace
{
// The line of the fixture holding `marker`, as the stack trace should name it.
int LineOf(const char* file, const char* marker)
{
    // Counts from 1, as stack traces do, and stops at the first line containing the marker, so the
    // marker must not occur earlier in the fixture. A file that cannot be opened yields no lines
    // and ends in -1 as well.
    std::ifstream in(std::string(QUELT_TEST_SOURCE_DIR) + "/Fixtures/" + file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
    {
        if (line.find(marker) != std::string::npos)
            return number;
    }
    return -1;
}
} // namespace

TEST(MonoRuntime, StartsOnTheDataManagedCorlibInTheRootDomain)
{
    ASSERT_NE(Domain(), nullptr);
    EXPECT_STREQ(mono_domain_get_friendly_name(Domain()), "Quelt Root Domain");
    // Shows that corlib came from the directory given to mono_set_assemblies_path and not from a
    // Mono installed on the system.
    EXPECT_EQ(std::string(mono_image_get_filename(mono_get_corlib())),
              std::string(QUELT_TEST_CLASS_LIBRARY_DIR) + "/mscorlib.dll");
}

TEST(MonoRuntime, InvokesAStaticMethodOfAnAssemblyLoadedFromMemory)
{
    MonoImage* image = LoadFixture("QueltMonoProbe");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(std::string(mono_image_get_filename(image)), FixturePath("QueltMonoProbe"));

    MonoObject* exception = nullptr;
    MonoObject* result = InvokeStatic(image, "Probe", "Answer", 0, nullptr, &exception);
    // The message is built only when the assertion fails, so StringProperty is not called with a
    // null exception.
    ASSERT_EQ(exception, nullptr) << StringProperty(exception, "Message");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*static_cast<int*>(mono_object_unbox(result)), 42);
}

TEST(MonoRuntime, ManagedCodeCallsRegisteredInternalCalls)
{
    MonoImage* image = LoadFixture("QueltMonoProbe");
    ASSERT_NE(image, nullptr);
    // Empties the slot, so that the 21 expected below can only come from this call.
    TakeLastRecorded();

    int value = 21;
    // Value-type arguments go to the runtime as pointers to the values, not as boxed objects.
    void* args[] = {&value};
    MonoObject* exception = nullptr;
    MonoObject* result = InvokeStatic(image, "Probe", "CallNative", 1, args, &exception);
    ASSERT_EQ(exception, nullptr) << StringProperty(exception, "Message");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(TakeLastRecorded(), 21);
    // Native_Twice(21) is 42, so a result that merely passed that value through would fail here.
    EXPECT_EQ(*static_cast<int*>(mono_object_unbox(result)), 43);
}

TEST(MonoRuntime, ManagedExceptionReachesTheHostWithFileAndLineInItsTrace)
{
    MonoImage* image = LoadFixture("QueltMonoProbe");
    ASSERT_NE(image, nullptr);
    const int line = LineOf("Probe.cs", "// throw-site");
    // Stops on -1; otherwise a missing marker would show up below as a wrong line number in the
    // trace.
    ASSERT_GT(line, 0);

    MonoObject* exception = nullptr;
    InvokeStatic(image, "Probe", "Fail", 0, nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ClassName(exception), "System.InvalidOperationException");
    EXPECT_EQ(StringProperty(exception, "Message"), "thrown by Probe.Inner");

    const std::string trace = StringProperty(exception, "StackTrace");
    EXPECT_NE(trace.find("QueltTest.Probe.Inner ()"), std::string::npos) << trace;
    EXPECT_NE(trace.find("QueltTest.Probe.Fail ()"), std::string::npos) << trace;
    EXPECT_NE(trace.find("/Fixtures/Probe.cs:" + std::to_string(line)), std::string::npos) << trace;
}

TEST(MonoRuntime, NullDereferenceInManagedCodeRaisesNullReferenceException)
{
    // Also under ASan, whose own fault handler must leave the runtime's in charge.
    MonoImage* image = LoadFixture("QueltMonoProbe");
    ASSERT_NE(image, nullptr);
    // A reference argument is the object pointer itself, so this is one argument holding a null
    // reference, not an empty argument list.
    void* args[] = {nullptr};
    MonoObject* exception = nullptr;
    InvokeStatic(image, "Probe", "MarkerOf", 1, args, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ClassName(exception), "System.NullReferenceException");
}

TEST(MonoRuntime, FloatArithmeticIsEvaluatedInDoublePrecision)
{
    // 2^24 + 1 is not a float: single-precision evaluation rounds it away and returns 0.
    MonoImage* image = LoadFixture("QueltMonoProbe");
    ASSERT_NE(image, nullptr);
    float big = 16777216.0f;
    float small = 1.0f;
    void* args[] = {&big, &small};
    MonoObject* exception = nullptr;
    MonoObject* result = InvokeStatic(image, "Probe", "FloatSum", 2, args, &exception);
    ASSERT_EQ(exception, nullptr) << StringProperty(exception, "Message");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*static_cast<float*>(mono_object_unbox(result)), 1.0f);
}
