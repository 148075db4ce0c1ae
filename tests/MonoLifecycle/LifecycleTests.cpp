// The script component's life cycle: the order of its calls, delayed Awake and Start, exceptions,
// self-destruction, and what a script sees of a destroyed component.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "tests/MonoLifecycle/LifecycleTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <regex>
#include <thread>

using namespace LifecycleTest;

TEST(MonoLifecycle, ScriptRunsAwakeEnableStartThenEachFrameFixedUpdateLateThenDisableDestroy)
{
    Quelt::GameObject& gameObject = NewGameObject("Probe");
    ASSERT_NE(AddScript(gameObject, "LifecycleProbe"), nullptr);
    // Awake and OnEnable run while the component joins its managers.
    EXPECT_EQ(TakeTrace(), "Awake,OnEnable");

    Frames(3, true);
    // Start comes from the delayed call at the frame-start pass, before the first fixed step; then
    // every frame runs its fixed steps, Update and LateUpdate, in that order.
    const std::string trace = TakeTrace();
    const std::regex frame("F[0-9]+(,FixedUpdate)*,Update,LateUpdate");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(trace, std::regex("F[0-9]+,Start(,FixedUpdate)+,Update,LateUpdate"
                                                   "(,F[0-9]+(,FixedUpdate)*,Update,LateUpdate){2}")))
        << trace;
    EXPECT_EQ(trace.find("Start", trace.find("Start") + 1), std::string::npos) << "Start runs once";

    DestroyObjectHighLevel(&gameObject);
    EXPECT_EQ(TakeTrace(), "OnDisable,OnDestroy");
    Frame();
    EXPECT_EQ(TakeTrace(), "");
}

TEST(MonoLifecycle, DisablingLeavesTheManagersAndEnablingAgainSkipsAwakeAndStart)
{
    Quelt::GameObject& gameObject = NewGameObject("Toggle");
    MonoBehaviour* behaviour = AddScript(gameObject, "LifecycleProbe");
    Frame();
    TakeTrace();

    behaviour->SetEnabled(false);
    Frame();
    EXPECT_EQ(TakeTrace(), "OnDisable");
    behaviour->SetEnabled(true);
    EXPECT_EQ(TakeTrace(), "OnEnable");
    Frame();
    const std::string trace = TakeTrace();
    EXPECT_EQ(trace.find("Awake"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("Start"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Update"), std::string::npos) << trace;
    DestroyObjectHighLevel(&gameObject);
    TakeTrace();
}

TEST(MonoLifecycle, LoadedComponentGetsAwakeThroughDelayedCallAheadOfStart)
{
    // As a reader does it: the component is attached, its script set, then it is awakened as loaded.
    Quelt::GameObject& gameObject = NewGameObject("Loaded");
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
    gameObject.AddComponent(*behaviour);
    behaviour->SetScript(PPtr<MonoScript>(&Script("AwakeAndStart")));
    behaviour->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(TakeTrace(), "");
    EXPECT_FALSE(behaviour->GetDidAwake());

    Frame();
    EXPECT_EQ(TakeTrace(), "Awake,Start");
    DestroyObjectHighLevel(&gameObject);
}

TEST(MonoLifecycle, ComponentThatDisablesItselfInAwakeGetsNoOnEnableAndNoUpdate)
{
    Quelt::GameObject& gameObject = NewGameObject("SelfDisabling");
    MonoBehaviour* behaviour = AddScript(gameObject, "DisablesInAwake");
    EXPECT_EQ(TakeTrace(), "Awake");
    EXPECT_FALSE(behaviour->GetEnabled());
    Frame();
    EXPECT_EQ(TakeTrace(), "");
    DestroyObjectHighLevel(&gameObject);
}

TEST(MonoLifecycle, InactiveGameObjectDefersAwakeUntilActivation)
{
    Quelt::GameObject& gameObject = NewGameObject("Inactive");
    gameObject.Deactivate();
    AddScript(gameObject, "LifecycleProbe");
    Frame();
    EXPECT_EQ(TakeTrace(), "");
    gameObject.Activate();
    EXPECT_EQ(TakeTrace(), "Awake,OnEnable");
    DestroyObjectHighLevel(&gameObject);
    EXPECT_EQ(TakeTrace(), "OnDisable,OnDestroy");
}

// The engine's log sink keeps no context object for script exceptions (they arrive with their trace
// already processed), so the instance ID handed to LogException is not observable here; the message,
// the trace and the script's file and line are.
TEST(MonoLifecycle, ScriptExceptionIsLoggedWithMessageTraceAndLineAndTheFrameGoesOn)
{
    Quelt::GameObject& gameObject = NewGameObject("Throwing");
    AddScript(gameObject, "Thrower");
    FILE* console = std::tmpfile();
    std::vector<ReceivedMessage> entries;
    {
        LogCapture log; // before the console file, which the capture would silence
        FILE* previous = SetConsoleFile(console);
        Frames(2);
        SetConsoleFile(previous);
        entries = log.Received();
    }
    std::rewind(console);
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), console))
        text += buffer;
    std::fclose(console);

    // The exception abandons Update only: LateUpdate and the next frame still run.
    EXPECT_EQ(TakeTrace(), "Update,LateUpdate,Update,LateUpdate");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "InvalidOperationException: update failed");
    EXPECT_EQ(entries[0].type, LogType_Exception);
    EXPECT_NE(entries[0].trace.find("QueltLifecycleTest.Thrower.Fail () (at "), std::string::npos)
        << entries[0].trace;
    EXPECT_NE(entries[0].trace.find("LifecycleScripts.cs:"), std::string::npos) << entries[0].trace;
    EXPECT_NE(text.find("Fixtures/LifecycleScripts.cs Line: "), std::string::npos) << text;
    // The engine's own dispatch frame is no part of what the script did.
    EXPECT_EQ(entries[0].trace.find("ScriptCallDispatcher"), std::string::npos) << entries[0].trace;
    EXPECT_EQ(text.find("ScriptCallDispatcher"), std::string::npos) << text;
    DestroyObjectHighLevel(&gameObject);
}

namespace
{
std::vector<std::string> SortedTrace()
{
    std::vector<std::string> entries;
    const std::string trace = TakeTrace();
    size_t start = 0;
    while (start < trace.size())
    {
        const size_t comma = trace.find(',', start);
        const size_t end = comma == std::string::npos ? trace.size() : comma;
        entries.push_back(trace.substr(start, end - start));
        start = end + 1;
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}
} // namespace

// Each component's per-frame calls are bound once to its own instance: destroying one and adding
// others (which may take the freed bindings) sends every call to the instance it belongs to.
TEST(MonoLifecycle, PerFrameCallsReachTheirOwnInstanceAcrossDestroyAndNewComponents)
{
    Quelt::GameObject& a = NewGameObject("A");
    Quelt::GameObject& b = NewGameObject("B");
    Quelt::GameObject& c = NewGameObject("C");
    for (Quelt::GameObject* gameObject : {&a, &b, &c})
        ASSERT_NE(AddScript(*gameObject, "NamedUpdater"), nullptr);
    Frame();
    EXPECT_EQ(SortedTrace(), (std::vector<std::string>{"L:A", "L:B", "L:C", "U:A", "U:B", "U:C"}));

    DestroyObjectHighLevel(&b);
    Frame();
    EXPECT_EQ(SortedTrace(), (std::vector<std::string>{"L:A", "L:C", "U:A", "U:C"}));

    Quelt::GameObject& d = NewGameObject("D");
    Quelt::GameObject& e = NewGameObject("E");
    Quelt::GameObject& g = NewGameObject("G");
    ASSERT_NE(AddScript(d, "UpdaterOverride"), nullptr);
    ASSERT_NE(AddScript(e, "NamedUpdater"), nullptr);
    ASSERT_NE(AddScript(g, "IntUpdater"), nullptr);
    Frame();
    EXPECT_EQ(SortedTrace(), (std::vector<std::string>{"L:A", "L:C", "L:E", "U:A", "U:C", "U:E",
                                                       "generic<Int32>:G", "override:D"}));
    DestroyObjectHighLevel(&g);

    // A disabled component keeps its binding but gets no calls; enabled again it does.
    MonoBehaviour* onA = static_cast<MonoBehaviour*>(a.QueryComponentImplementation(ClassID(MonoBehaviour)));
    ASSERT_NE(onA, nullptr);
    onA->SetEnabled(false);
    Frame();
    EXPECT_EQ(SortedTrace(), (std::vector<std::string>{"L:C", "L:E", "U:C", "U:E", "override:D"}));
    onA->SetEnabled(true);
    Frame();
    EXPECT_EQ(SortedTrace(),
              (std::vector<std::string>{"L:A", "L:C", "L:E", "U:A", "U:C", "U:E", "override:D"}));

    for (Quelt::GameObject* gameObject : {&a, &c, &d, &e})
        DestroyObjectHighLevel(gameObject);
    Frame();
    EXPECT_EQ(TakeTrace(), "");
}

// The behaviour walk hands a run of bound script components to one entry into managed code; what a
// member does to the later ones must still act as in a walk that calls each itself: a component
// disabled or destroyed before its turn is not called, one added waits for the next frame, and an
// exception ends only the thrower's Update.
TEST(MonoLifecycle, ARunOfUpdatesKeepsTheWalksRulesForWhatItsMembersDo)
{
    struct Case
    {
        const char* member;
        const char* action;
        const char* frame;     // the Update trace of the frame that acts
        const char* nextFrame; // and of the frame after it
        size_t exceptions;
    };
    const Case cases[] = {
        {"A", "", "U:A,U:B,U:C,U:D", "U:A,U:B,U:C,U:D", 0},
        {"A", "disable:C", "U:A,U:B,U:D", "U:A,U:B,U:D", 0},
        {"B", "destroy:D", "U:A,U:B,U:C", "U:A,U:B,U:C", 0},
        {"C", "destroy:A", "U:A,U:B,U:C,U:D", "U:B,U:C,U:D", 0},
        {"B", "throw", "U:A,U:B,U:C,U:D", "U:A,U:B,U:C,U:D", 1},
        {"A", "add:E", "U:A,U:B,U:C,U:D", "U:A,U:B,U:C,U:D,U:E", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.member) + " " + c.action);
        std::vector<Quelt::GameObject*> objects;
        for (const char* name : {"A", "B", "C", "D"})
        {
            objects.push_back(&NewGameObject(name));
            ASSERT_NE(AddScript(*objects.back(), "WalkMember"), nullptr);
        }
        objects.push_back(&NewGameObject("E"));
        Frame(); // Start and the first bind go the walk's own way
        TakeTrace();
        if (c.action[0] != '\0')
        {
            MonoString* member = mono_string_new(mono_domain_get(), c.member);
            MonoString* action = mono_string_new(mono_domain_get(), c.action);
            CallStatic("WalkMember", "SetAction", {member, action});
        }
        std::vector<ReceivedMessage> entries;
        {
            LogCapture log;
            Frame();
            entries = log.Received();
        }
        EXPECT_EQ(TakeTrace(), c.frame);
        ASSERT_EQ(entries.size(), c.exceptions);
        if (c.exceptions > 0)
        {
            EXPECT_EQ(entries[0].text, "InvalidOperationException: walk member B failed");
        }
        Frame();
        EXPECT_EQ(TakeTrace(), c.nextFrame);
        for (Quelt::GameObject* gameObject : objects)
            DestroyObjectHighLevel(gameObject);
        Frame();
        TakeTrace();
    }
}

TEST(MonoLifecycle, GetComponentByTypeAnswersTheSameForEveryKindOfTypeWhenAskedAgain)
{
    Quelt::GameObject& gameObject = NewGameObject("Lookups");
    ASSERT_NE(AddScript(gameObject, "MarkedScript"), nullptr);
    MonoObject* wrapper = ObjectToMonoObject(&gameObject);
    ASSERT_NE(wrapper, nullptr);
    const std::string once = "Transform=Transform,Component=Transform,Behaviour=MarkedScript,"
                             "MarkedScript=MarkedScript,MonoBehaviour=MarkedScript,OtherScript=missing,"
                             "IMarked=MarkedScript,Camera=missing,String=missing,NamedUpdater=missing";
    EXPECT_EQ(CallStaticString("ComponentLookups", "Describe", {wrapper}), once + "," + once);
    DestroyObjectHighLevel(&gameObject);
}

TEST(MonoLifecycle, LogFromUpdateCarriesTheScriptsTraceOnly)
{
    Quelt::GameObject& gameObject = NewGameObject("Logging");
    AddScript(gameObject, "LogsInUpdate");
    std::vector<ReceivedMessage> entries;
    {
        LogCapture log(&ScriptingLogPreprocessor); // the player installs no preprocessor
        Frame();
        entries = log.Received();
    }
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, "logged in update");
    const std::regex trace(
        "QueltEngine\\.Debug:Log\\(Object\\)\n"
        "QueltLifecycleTest\\.LogsInUpdate:Update\\(\\) \\(at [^\n]*LifecycleScripts\\.cs:[0-9]+\\)\n");
    EXPECT_TRUE(std::regex_match(entries[0].trace, trace)) << entries[0].trace;
    DestroyObjectHighLevel(&gameObject);
}

TEST(MonoLifecycle, ScriptDestroyingItselfIsDisabledAtOnceAndGoneBeforeLateUpdate)
{
    Quelt::GameObject& gameObject = NewGameObject("Suicidal");
    const int id = AddScript(gameObject, "DestroysItself")->GetInstanceID();
    LogCapture log(&ScriptingLogPreprocessor);
    Frame();
    // Destroy(this) disables now; the delayed destruction runs in the pass after Update, so there is
    // no LateUpdate; OnDestroy's own DestroyImmediate is refused.
    EXPECT_EQ(TakeTrace(), "Update,OnDisable,after destroy,OnDestroy");
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_NE(log.Find("Destroying object multiple times"), nullptr);
    DestroyObjectHighLevel(&gameObject);
}

TEST(MonoLifecycle, DestroyedComponentEqualsNullAndCallsRaiseEmptyNullReference)
{
    Quelt::GameObject& gameObject = NewGameObject("Kept");
    MonoBehaviour* behaviour = AddScript(gameObject, "Kept");
    const int id = behaviour->GetInstanceID();
    EXPECT_FALSE(CallStaticBool("Calls", "KeptIsNull"));
    EXPECT_EQ(CallStaticString("Calls", "UseKept"), "no exception True");

    DestroyObjectHighLevel(behaviour);
    ASSERT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_TRUE(CallStaticBool("Calls", "KeptIsNull"));
    EXPECT_FALSE(CallStaticBool("Calls", "KeptConvertsToTrue"));
    EXPECT_EQ(CallStaticString("Calls", "UseKept"), "NullReferenceException:");
    DestroyObjectHighLevel(&gameObject);
}

TEST(MonoLifecycle, MissingScriptWarnsAndLeavesTheComponentWithoutInstance)
{
    Quelt::GameObject& gameObject = NewGameObject("Missing");
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
    gameObject.AddComponent(*behaviour);
    LogCapture log(&ScriptingLogPreprocessor);
    behaviour->RebuildMonoInstance(nullptr);
    const LoggedMessage* warning = log.Find("The referenced script on this Behaviour is missing!");
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->mode, kLogModeScriptingWarning);
    EXPECT_EQ(warning->instanceID, behaviour->GetInstanceID());
    EXPECT_EQ(behaviour->GetInstance(), nullptr);
    EXPECT_EQ(behaviour->GetScriptKind(), -1);
    Frame();
    DestroyObjectHighLevel(&gameObject);
}

TEST(MonoLifecycle, EngineMessagesReachScriptsByNameWithTheirValue)
{
    Quelt::GameObject& gameObject = NewGameObject("Paused");
    MonoBehaviour* behaviour = AddScript(gameObject, "MessageReceiver");
    TakeTrace();
    // Disabled components still receive messages without the enabled-only option.
    behaviour->SetEnabled(false);
    gameObject.SendMessage(kPlayerPause, true, kMessageBoolean);
    EXPECT_EQ(TakeTrace(), "OnApplicationPause True");
    EXPECT_TRUE(gameObject.WillHandleMessage(kPlayerPause));
    EXPECT_FALSE(gameObject.WillHandleMessage(kPlayerFocus));
    DestroyObjectHighLevel(&gameObject);
}

TEST(MonoLifecycle, LoadingThreadIsAttachedBeforeItBuildsAnInstance)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
    MonoScript& script = Script("Asset");
    std::thread loader([&] { behaviour->SetScript(PPtr<MonoScript>(&script)); });
    loader.join();
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    EXPECT_EQ(GetWrapperInstanceID(behaviour->GetInstance()), behaviour->GetInstanceID());
    EXPECT_EQ(behaviour->GetScriptKind(), 1);
    DestroyObjectHighLevel(behaviour);
}
