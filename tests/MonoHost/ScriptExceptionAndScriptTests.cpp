// Raising and logging script exceptions, Debug.Log and the log callback, and script classes.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "tests/MonoHost/MonoHostTestSupport.h"

#include <gtest/gtest.h>
#include <thread>

using namespace MonoHostTest;

namespace
{
// Internal calls registered by the test only, to raise from a native frame under the runtime.
void RaiseLong()
{
    // Longer than the 5119 characters that the test expects to remain, so that the cut becomes
    // visible.
    const std::string text(6000, 'x');
    // The text goes in as an argument of "%s", so its own characters are not read as a format.
    RaiseMonoException("%s", text.c_str());
}

// Binds raise to the managed method Raiser.Raise, runs that method and hands back the exception
// that came out of it. Null means either that nothing was raised or that the class or method was
// not found, so callers must check the result before using it.
MonoObject* CallRaising(void (*raise)(), const char* name)
{
    // Reuse an existing managed entry: a delegate-free way is a runtime-invoke of a managed method
    // that calls the internal call; here the call is bound to Calls.NoParameters' sibling below.
    (void)name;
    MonoObject* exception = nullptr;
    // Bound before the invoke, since the managed method has no body of its own and needs the
    // native function when it runs.
    mono_add_internal_call("QueltHostTest.Raiser::Raise", reinterpret_cast<const void*>(raise));
    MonoClass* raiser = ScriptClass("Raiser");
    MonoMethod* method = raiser ? mono_class_get_method_from_name(raiser, "Raise", 0) : nullptr;
    if (method == nullptr)
        return nullptr;
    // Raise is static, so there is no target object. The exception slot makes the runtime store
    // the exception there and return here instead of letting it go on through native frames.
    mono_runtime_invoke(method, nullptr, nullptr, &exception);
    return exception;
}
} // namespace

TEST(MonoHostScriptExceptions, RaisedEngineExceptionsCarryTheirClassAndCutMessage)
{
    // The registration of one name sticks for the process: use one name per raise kind.
    MonoObject* exception = CallRaising(&RaiseLong, "long");
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(exception)), "QueltException");
    EXPECT_EQ(StringProperty(exception, "Message").size(), 5119u);
}

TEST(MonoHostScriptExceptions, LineAndPathComeFromTheFirstScriptFrame)
{
    const struct
    {
        const char* trace;
        int line;
        const char* path;
    } cases[] = {
        {"Game:Run() (at Assets/Game.cs:12)\n", 12, "Assets/Game.cs"},
        {"A:B() (at /outside/Lib.cs:3)\nC:D() (at /outside/Other.cs:4)\nE:F() (at Assets/Player.cs:40)\n", 40,
         "Assets/Player.cs"},
        {"A:B() (at /outside/Lib.cs:3)\n", 3, "/outside/Lib.cs"},
        {"no location here\n", -1, ""},
    };
    for (const auto& c : cases)
    {
        // These start values equal the expectation of the last case, which therefore holds whether
        // the call writes them or leaves them alone.
        int line = -1;
        std::string path;
        ExceptionToLineAndPath(c.trace, line, path);
        EXPECT_EQ(line, c.line) << c.trace;
        EXPECT_EQ(path, c.path) << c.trace;
    }
}

// Checks one exception on both ways out: the message handed to the log capture, and the text
// written to the console file.
TEST(MonoHostScriptExceptions, ALoggedScriptExceptionNamesItsMessageTraceAndScriptLine)
{
    MonoObject* exception = nullptr;
    Invoke("Throws", {}, &exception);
    ASSERT_NE(exception, nullptr);
    // A temporary file of the C library, which is deleted by itself when it is closed.
    FILE* console = std::tmpfile();
    std::vector<ReceivedMessage> received;
    {
        LogCapture log; // before the console file, which the capture would silence
        // The earlier console file is kept and put back before the capture ends, so the two
        // redirections are undone in the reverse order of their set-up.
        FILE* previous = SetConsoleFile(console);
        LogException(exception, 1234);
        SetConsoleFile(previous);
        // Taken out here, because the capture is gone at the end of this block.
        received = log.Received();
    }
    // The writes left the position at the end of the file; a switch from writing to reading on one
    // stream also needs a repositioning call in between.
    std::rewind(console);
    std::string text;
    char buffer[512];
    // A line longer than 511 characters arrives in several pieces; appending them makes it whole
    // again for the search below.
    while (std::fgets(buffer, sizeof(buffer), console))
        text += buffer;
    std::fclose(console);

    ASSERT_FALSE(received.empty());
    const ReceivedMessage& last = received.back();
    EXPECT_EQ(last.text, "InvalidOperationException: managed failure");
    EXPECT_EQ(last.type, LogType_Exception);
    // The processed trace is in the engine's frame format with the script's file and line.
    EXPECT_NE(last.trace.find("QueltHostTest.Calls.Inner () (at "), std::string::npos) << last.trace;
    // The line number itself is left out of the search, so edits that move code in the script do
    // not break the test.
    EXPECT_NE(text.find("Fixtures/Scripts.cs Line: "), std::string::npos) << text;
}

TEST(MonoHostScriptLog, DebugLogUsesItsModeAndTheContextsInstanceID)
{
    Object* object = Object::Produce(ClassID(GameObject));
    LogCapture capture(&ScriptingLogPreprocessor);
    Invoke("Log", {MonoStringNew("hello from a script"), ObjectToMonoObjectImpl(object)});
    Invoke("LogError", {MonoStringNew("an error")});
    // At least two instead of exactly two, since further entries do no harm; asserted because both
    // are indexed below.
    ASSERT_GE(capture.Entries().size(), 2u);
    EXPECT_EQ(capture.Entries()[0].text, "hello from a script");
    EXPECT_EQ(capture.Entries()[0].mode, 0x4400);
    // The script passes the wrapper as context, and the entry must carry the ID of the native
    // object behind it.
    EXPECT_EQ(capture.Entries()[0].instanceID, object->GetInstanceID());
    EXPECT_NE(capture.Entries()[0].file.find("Scripts.cs"), std::string::npos);
    EXPECT_EQ(capture.Entries()[1].mode, 0x4100);
    DestroySingleObject(object);
}

// A threaded log callback runs managed code on the logging thread, which must be attached first.
TEST(MonoHostScriptLog, AThreadedLogCallbackRunsOnAnUnattachedThread)
{
    Invoke("ListenThreaded", {});
    std::thread worker([] { DebugStringToFile("from a worker", 0, "", 0, kLogModeLog); });
    // The join makes sure the callback has finished before the static field is read below, so
    // there is no race on it.
    worker.join();
    Invoke("StopListening", {});
    MonoClass* calls = ScriptClass("Calls");
    // Static fields belong to a class within a domain, so they are reached through the vtable of
    // the current domain.
    MonoVTable* vtable = mono_class_vtable(mono_domain_get(), calls);
    MonoString* last = nullptr;
    mono_field_static_get_value(vtable, mono_class_get_field_from_name(calls, "lastLogged"), &last);
    EXPECT_EQ(MonoStringToCpp(last), "from a worker");
}

namespace
{
// Makes a script for a class of the test assembly. The identity is set before AwakeFromLoad, so
// that the awake already knows which class to work with. The caller owns the result and ends it
// with DestroySingleObject.
MonoScript* BuildScript(const char* className)
{
    MonoScript* script = static_cast<MonoScript*>(Object::Produce(ClassID(MonoScript)));
    script->SetClassIdentity(className, "QueltHostTest", "QueltMonoHostScripts");
    script->AwakeFromLoad(kDefaultAwakeFromLoad);
    return script;
}
} // namespace

// A name without a class gives a kind of its own, so "Missing" can be told from "NotAScript",
// whose class exists but is no script.
TEST(MonoHostScriptClasses, KindsFollowTheClassHierarchy)
{
    const struct
    {
        const char* name;
        int kind;
    } cases[] = {{"Plain", kScriptKindMonoBehaviour}, {"Asset", kScriptKindScriptableObject},
                 {"NotAScript", kScriptKindNeither},  {"Abstract", kScriptKindAbstract},
                 {"ComImported", kScriptKindNeither}, {"Missing", kScriptKindClassMissing}};
    for (const auto& c : cases)
    {
        MonoScript* script = BuildScript(c.name);
        EXPECT_EQ(script->GetScriptType(), c.kind) << c.name;
        DestroySingleObject(script);
    }
}

TEST(MonoHostScriptClasses, CoroutineStartFillsOnlyTheCoroutineSlot)
{
    MonoScript* script = BuildScript("Plain");
    // One slot for each fixed method plus one for each message known to GameObject. Asserted
    // first, because the lines below index the list.
    ASSERT_EQ(script->GetMethods().size(),
              kFixedMethodSlotCount +
                  static_cast<size_t>(Quelt::GameObject::GetMessageHandler().GetMessageCount()));
    EXPECT_NE(script->GetMethods()[kUpdate], nullptr);
    // A Start that is a coroutine leaves this slot null, so a null here does not mean that the
    // class has no Start; the coroutine slot has to be looked at as well.
    EXPECT_EQ(script->GetMethods()[kStart], nullptr);
    EXPECT_NE(script->GetMethods()[kCoroutineStart], nullptr);
    // A method that was found does not have to come with a pointer: the Update slot is filled
    // above while its pointer is null.
    EXPECT_EQ(script->GetMethodPointers()[kUpdate], nullptr);
    DestroySingleObject(script);
}

TEST(MonoHostScriptClasses, WrongSignaturesAreReportedAndLeftOutButStayInTheMap)
{
    // Set up before the script is built, because the signature errors are reported during the
    // build.
    LogCapture capture(&ScriptingLogPreprocessor);
    MonoScript* script = BuildScript("BadSignatures");
    EXPECT_EQ(script->GetMethods()[kUpdate], nullptr);
    EXPECT_EQ(script->GetMethods()[kLateUpdate], nullptr);
    // A wrong signature costs only its own slot; the valid methods of the same class are still
    // usable.
    EXPECT_NE(script->GetMethods()[kAwake], nullptr);
    EXPECT_NE(script->FindMethod("Update"), nullptr);
    EXPECT_TRUE(capture.Contains("Script error: Update() can not be a coroutine."));
    EXPECT_TRUE(capture.Contains("Script error: LateUpdate() can not take parameters."));
    DestroySingleObject(script);
}

TEST(MonoHostScriptClasses, TheMostDerivedMethodFillsTheSlot)
{
    MonoScript* script = BuildScript("Derived");
    MonoMethod* update = script->GetMethods()[kUpdate];
    ASSERT_NE(update, nullptr);
    // The runtime names the class that declares the method, which tells the override from the base
    // version of the same name.
    EXPECT_EQ(mono_method_get_class(update), ScriptClass("Derived"));
    EXPECT_NE(script->GetMethods()[kFixedUpdate], nullptr); // from the base class
    DestroySingleObject(script);
}

TEST(MonoHostScriptClasses, RuntimeScriptsAreFoundByClassAndDroppedWhenDestroyed)
{
    MonoScript* script = CreateMonoScriptFromMonoClass(ScriptClass("Plain"));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetAssemblyName(), "QueltMonoHostScripts");
    EXPECT_EQ(script->GetScriptType(), kScriptKindMonoBehaviour);
    EXPECT_EQ(Manager().FindRuntimeScript(ScriptClass("Plain")), script);
    // The lookup by name takes the bare class name, without namespace or assembly.
    EXPECT_EQ(Manager().FindRuntimeScript(std::string("Plain")), script);
    DestroySingleObject(script);
    // An entry that stayed behind would hand out a pointer to the destroyed script.
    EXPECT_EQ(Manager().FindRuntimeScript(ScriptClass("Plain")), nullptr);
}
