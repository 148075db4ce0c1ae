// An assembly with N internal calls loses up to N-1 of the last methods of its method table from
// the full-AOT image (Debian's Mono 6.8). The build ends every assembly with generated padding.
#include "tests/Mono/MonoTestRuntime.h"

#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/tokentype.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace MonoTestRuntime;

namespace
{
struct TailCase
{
    const char* assembly;
    const char* klass;
    const char* method;
    int expected;
    bool missingFromImage; // under full AOT the host's call throws ExecutionEngineException
};

const TailCase kTailCases[] = {
    // Four internal calls: the last three methods of the table are lost without padding.
    {"QueltMonoIcallTail", "Tail", "First", 1, false},
    {"QueltMonoIcallTail", "Tail", "Last", 99, false},
    {"QueltMonoIcallTailUnpadded", "Tail", "First", 1, false},
    {"QueltMonoIcallTailUnpadded", "Tail", "Second", 2, true},
    {"QueltMonoIcallTailUnpadded", "Tail", "Last", 99, true},
    // Plain padding after the declared classes still covers declared methods.
    {"QueltMonoIcallCoroutine", "Coroutines", "Last", 99, false},
    {"QueltMonoIcallCoroutinePlainPadding", "Coroutines", "Last", 99, false},
};

void ExpectMissingFromImage(MonoObject* exception)
{
    ASSERT_NE(exception, nullptr) << "the method was in the image after all";
    EXPECT_EQ(ClassName(exception), "System.ExecutionEngineException");
    EXPECT_NE(StringProperty(exception, "Message").find("Attempting to JIT compile method"),
              std::string::npos)
        << StringProperty(exception, "Message");
}

// Resumes the iterator Coroutines.Steps() from native code as the engine resumes a script
// coroutine (IEnumerator.MoveNext and Current through invoke); returns the sum of the yields.
int RunStepsFromTheHost(MonoImage* image, MonoObject** exception)
{
    MonoObject* enumerator = InvokeStatic(image, "Coroutines", "Steps", 0, nullptr, exception);
    if (*exception || !enumerator)
        return -1;
    MonoClass* iface = mono_class_from_name(mono_get_corlib(), "System.Collections", "IEnumerator");
    MonoMethod* moveNext =
        mono_object_get_virtual_method(enumerator, mono_class_get_method_from_name(iface, "MoveNext", 0));
    MonoMethod* current =
        mono_object_get_virtual_method(enumerator, mono_class_get_method_from_name(iface, "get_Current", 0));
    int sum = 0;
    for (;;)
    {
        MonoObject* more = mono_runtime_invoke(moveNext, enumerator, nullptr, exception);
        if (*exception || !*static_cast<bool*>(mono_object_unbox(more)))
            break;
        MonoObject* value = mono_runtime_invoke(current, enumerator, nullptr, exception);
        if (*exception)
            break;
        sum += *static_cast<int*>(mono_object_unbox(value));
    }
    return sum;
}

struct MethodRow
{
    std::string owner; // outermost declaring class, namespace included
    std::string name;
    bool internalCall;
};

std::vector<MethodRow> MethodTable(MonoImage* image)
{
    std::vector<MethodRow> rows;
    const int count = mono_image_get_table_rows(image, MONO_TABLE_METHOD);
    for (int row = 1; row <= count; ++row)
    {
        MonoMethod* method = mono_get_method(image, MONO_TOKEN_METHOD_DEF | row, nullptr);
        if (!method)
        {
            rows.push_back({"?", "?", false});
            continue;
        }
        MonoClass* owner = mono_method_get_class(method);
        while (mono_class_get_nesting_type(owner))
            owner = mono_class_get_nesting_type(owner);
        std::string ns = mono_class_get_namespace(owner);
        uint32_t implFlags = 0;
        mono_method_get_flags(method, &implFlags);
        rows.push_back({(ns.empty() ? "" : ns + ".") + mono_class_get_name(owner),
                        mono_method_get_name(method),
                        (implFlags & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL) != 0});
    }
    return rows;
}

// Order of first appearance of each owner class in the method table.
std::vector<std::string> OwnerOrder(const std::vector<MethodRow>& rows)
{
    std::vector<std::string> order;
    for (const MethodRow& row : rows)
    {
        if (order.empty() || order.back() != row.owner)
            order.push_back(row.owner);
    }
    return order;
}

int InternalCalls(const std::vector<MethodRow>& rows)
{
    int n = 0;
    for (const MethodRow& row : rows)
        n += row.internalCall ? 1 : 0;
    return n;
}

int PaddingAtTheEnd(const std::vector<MethodRow>& rows)
{
    int n = 0;
    for (auto it = rows.rbegin(); it != rows.rend() && it->owner == "QueltAotPadding"; ++it)
        ++n;
    return n;
}
} // namespace

TEST(MonoAotPadding, KeepsTheLastMethodsOfAnAssemblyWithInternalCallsInTheImage)
{
    for (const TailCase& c : kTailCases)
    {
        SCOPED_TRACE(std::string(c.assembly) + ": " + c.klass + "::" + c.method);
        MonoImage* image = LoadFixture(c.assembly);
        ASSERT_NE(image, nullptr);
        MonoObject* exception = nullptr;
        MonoObject* result = InvokeStatic(image, c.klass, c.method, 0, nullptr, &exception);
        if (c.missingFromImage && IsFullAot())
        {
            ExpectMissingFromImage(exception);
            continue;
        }
        ASSERT_EQ(exception, nullptr) << ClassName(exception) << ": " << StringProperty(exception, "Message");
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(*static_cast<int*>(mono_object_unbox(result)), c.expected);
    }
}

TEST(MonoAotPadding, CoroutineResumedByTheHostNeedsPaddingAfterCompilerGeneratedClasses)
{
    MonoImage* padded = LoadFixture("QueltMonoIcallCoroutine");
    ASSERT_NE(padded, nullptr);
    MonoObject* exception = nullptr;
    EXPECT_EQ(RunStepsFromTheHost(padded, &exception), 60);
    EXPECT_EQ(exception, nullptr) << ClassName(exception) << ": " << StringProperty(exception, "Message");

    MonoImage* plain = LoadFixture("QueltMonoIcallCoroutinePlainPadding");
    ASSERT_NE(plain, nullptr);
    exception = nullptr;
    const int sum = RunStepsFromTheHost(plain, &exception);
    if (IsFullAot())
        ExpectMissingFromImage(exception);
    else
        EXPECT_EQ(sum, 60);
}

TEST(MonoAotPadding, MethodTableFollowsTheSourceOrderWithTheGeneratedPaddingLast)
{
    // ProbeNative.cs is compiled before Probe.cs, against their alphabetical order.
    MonoImage* probe = LoadFixture("QueltMonoProbe");
    ASSERT_NE(probe, nullptr);
    const std::vector<MethodRow> probeRows = MethodTable(probe);
    EXPECT_EQ(OwnerOrder(probeRows), (std::vector<std::string>{"QueltTest.Native", "QueltTest.Holder",
                                                               "QueltTest.Probe", "QueltAotPadding"}));
    EXPECT_EQ(InternalCalls(probeRows), 2);
    EXPECT_GE(PaddingAtTheEnd(probeRows), 2);

    // Declared classes in source order, the padding class, then the compiler-generated iterator
    // (nested in Coroutines), then the padding's own generated closure class.
    MonoImage* coroutine = LoadFixture("QueltMonoIcallCoroutine");
    ASSERT_NE(coroutine, nullptr);
    const std::vector<MethodRow> rows = MethodTable(coroutine);
    EXPECT_EQ(OwnerOrder(rows),
              (std::vector<std::string>{"QueltTest.CoroutineBindings", "QueltTest.Coroutines",
                                        "QueltAotPadding", "QueltTest.Coroutines", "QueltAotPadding"}));
    EXPECT_EQ(InternalCalls(rows), 8);
    EXPECT_GE(PaddingAtTheEnd(rows), 8);

    // Extern constructors are internal calls too, and the padding counts them.
    MonoImage* constructors = LoadFixture("QueltMonoConstructorRows");
    ASSERT_NE(constructors, nullptr);
    const std::vector<MethodRow> constructorRows = MethodTable(constructors);
    EXPECT_EQ(InternalCalls(constructorRows), 2);
    EXPECT_GE(PaddingAtTheEnd(constructorRows), 2);

    MonoImage* plain = LoadFixture("QueltMonoIcallCoroutinePlainPadding");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(OwnerOrder(MethodTable(plain)),
              (std::vector<std::string>{"QueltTest.CoroutineBindings", "QueltTest.Coroutines", "PlainPadding",
                                        "QueltTest.Coroutines"}));
}
