// The stack trace of a line a script logs: walked natively, it is the text the managed
// StackTraceUtility gives (ExtractStackTrace, and PostprocessStacktrace for the stripped form), and
// logging a line again allocates no managed memory.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "tests/MonoLifecycle/LifecycleTestSupport.h"

#include <gtest/gtest.h>

using namespace LifecycleTest;

namespace
{
struct ComparedTrace
{
    std::string text, full, stripped, managedFull, managedStripped;
};
std::vector<ComparedTrace> s_ComparedTraces;

// The engine's preprocessor, then the managed trace taken at the same point as the engine took it
// before it walked the stack itself.
void CompareWithManagedTrace(std::string& message, std::string& stripped, std::string& full, int errorNumber,
                             std::string& file, int* line, int mode, int instanceID)
{
    ScriptingLogPreprocessor(message, stripped, full, errorNumber, file, line, mode, instanceID);
    if ((mode & 0x4000) == 0)
        return;
    ComparedTrace compared{message, full, stripped, "", ""};
    MonoObject* exception = nullptr;
    MonoObject* trace = mono_runtime_invoke(GetMonoManagerPtr()->GetCommonClasses().extractStackTrace,
                                            nullptr, nullptr, &exception);
    if (exception == nullptr && trace != nullptr)
        compared.managedFull = MonoStringToCpp(reinterpret_cast<MonoString*>(trace));
    compared.managedStripped = compared.managedFull;
    PostprocessStacktrace(compared.managedFull.c_str(), compared.managedStripped);
    s_ComparedTraces.push_back(compared);
}
} // namespace

TEST(MonoLifecycleLogTrace, NativeTraceIsTheManagedTraceForEveryKindOfFrame)
{
    s_ComparedTraces.clear();
    Quelt::GameObject& gameObject = NewGameObject("Tracing");
    {
        LogCapture log(&CompareWithManagedTrace);
        // The second round is written from what the first kept.
        CallStatic("TraceCases", "RunAll");
        CallStatic("TraceCases", "RunAll");
        ASSERT_NE(AddScript(gameObject, "TraceCaseScript"), nullptr);
        Frames(2);
    }
    DestroyObjectHighLevel(&gameObject);
    // RunAll's twelve lines twice; the message, the coroutine's two steps and two Updates.
    ASSERT_EQ(s_ComparedTraces.size(), 29u);
    for (const ComparedTrace& compared : s_ComparedTraces)
    {
        EXPECT_FALSE(compared.managedFull.empty()) << compared.text;
        EXPECT_EQ(compared.full, compared.managedFull) << compared.text;
        EXPECT_EQ(compared.stripped, compared.managedStripped) << compared.text;
    }
}

TEST(MonoLifecycleLogTrace, ARepeatedLineAllocatesNoManagedMemory)
{
    LogCapture log(&ScriptingLogPreprocessor);
    MonoObject* bytes = CallStatic("TraceCases", "BytesOfARepeatedLine");
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(*static_cast<int64_t*>(mono_object_unbox(bytes)), 0);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_NE(log.Entries()[1].file.find("TraceScripts.cs"), std::string::npos) << log.Entries()[1].file;
}
