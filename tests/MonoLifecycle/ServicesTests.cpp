// The script-facing services: messages by name, invoking later, destroying, finding objects of a
// type, components by interface and scriptable objects.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Transform/Transform.h"
#include "tests/MonoLifecycle/LifecycleTestSupport.h"

#include <gtest/gtest.h>

using namespace LifecycleTest;

namespace
{
// mono_value_box copies the value into a new managed object, so handing it the address of the
// parameter is fine: the box outlives this stack frame.
MonoObject* Boxed(int value)
{
    return mono_value_box(mono_domain_get(), mono_get_int32_class(), &value);
}

// The cast only relabels the pointer and checks nothing, so the name must be that of a static
// method of Calls that returns a System.Type.
MonoReflectionType* TypeFrom(const char* method)
{
    return reinterpret_cast<MonoReflectionType*>(CallStatic("Calls", method));
}
} // namespace

TEST(MonoServices, SendMessageReachesDisabledComponentsButNotInactiveGameObjects)
{
    Quelt::GameObject& gameObject = NewGameObject("Receiver");
    MonoBehaviour* behaviour = AddScript(gameObject, "MessageReceiver");
    behaviour->SetEnabled(false);
    EXPECT_TRUE(SendMonoMessage(gameObject, "NoArgument", nullptr, 0));
    EXPECT_EQ(TakeTrace(), "NoArgument Receiver");

    gameObject.Deactivate();
    LogCapture log(&ScriptingLogPreprocessor);
    // An inactive game object answers false even though its script has the method, and does so
    // silently: the trace and the log must both stay empty.
    EXPECT_FALSE(SendMonoMessage(gameObject, "NoArgument", nullptr, 0));
    EXPECT_EQ(TakeTrace(), "");
    EXPECT_TRUE(log.Entries().empty());
    gameObject.Activate();
    // The object is active again, so false here comes from the unknown method name and not from
    // the inactive state tested above.
    EXPECT_FALSE(SendMonoMessage(gameObject, "NobodyHasThis", nullptr, 1));
    DestroyObjectHighLevel(&gameObject);
}

TEST(MonoServices, MessageArgumentsAreConvertedOrPassedThroughReflection)
{
    Quelt::GameObject& gameObject = NewGameObject("Converting");
    AddScript(gameObject, "MessageReceiver");
    LogCapture log(&ScriptingLogPreprocessor);
    // int to float: converted natively; int to long: through SetupCoroutine.InvokeMember.
    EXPECT_TRUE(SendMonoMessage(gameObject, "TakeFloat", Boxed(3), 0));
    // Both arguments are boxed as Int32, and the traces show the values surviving the change of
    // type: 3 becomes 3.0 and is traced as 30 tenths, 5 arrives in the long as 5.
    EXPECT_TRUE(SendMonoMessage(gameObject, "TakeLong", Boxed(5), 0));
    // Float formatting needs a native library the runtime lacks here: the script traces tenths.
    EXPECT_EQ(TakeTrace(), "TakeFloat 30,TakeLong 5");
    // A parameter without argument is refused with its message; the receiver still counts.
    EXPECT_TRUE(SendMonoMessage(gameObject, "TakeFloat", nullptr, 0));
    EXPECT_NE(
        log.Find(
            "Failed to call function TakeFloat of class MessageReceiver\nCalling function TakeFloat with "
            "no parameters but the function requires 1."),
        nullptr);
    // The answer true means that a receiver was found, not that its method ran: the refused call
    // leaves no trace.
    EXPECT_EQ(TakeTrace(), "");
    DestroyObjectHighLevel(&gameObject);
}

TEST(MonoServices, BroadcastReachesGrandchildThroughInactiveChildAndUpwardsReachesTheRoot)
{
    Quelt::GameObject& root = NewGameObject("root");
    Quelt::GameObject& child = NewGameObject("child");
    Quelt::GameObject& grandchild = NewGameObject("grandchild");
    child.QueryComponent<Transform>()->SetParent(root.QueryComponent<Transform>());
    grandchild.QueryComponent<Transform>()->SetParent(child.QueryComponent<Transform>());
    AddScript(root, "MessageReceiver");
    AddScript(child, "MessageReceiver");
    AddScript(grandchild, "MessageReceiver");
    // Only the middle object is deactivated. The grandchild keeps its own active state, so it can
    // still receive messages while its parent can't.
    child.Deactivate();
    TakeTrace();

    // The walk delivers to the root first and then goes down. The inactive child is passed over
    // but its subtree is not, hence root and grandchild without child.
    EXPECT_TRUE(BroadcastMonoMessage(root, "Ping", nullptr, 0));
    EXPECT_EQ(TakeTrace(), "Ping root,Ping grandchild");
    // Going upwards starts with the object itself and carries on past the inactive child to the
    // root, so the order is the reverse of the broadcast's.
    EXPECT_TRUE(SendMonoMessageUpwards(grandchild, "Ping", nullptr, 0));
    EXPECT_EQ(TakeTrace(), "Ping grandchild,Ping root");
    DestroyObjectHighLevel(&root);
}

TEST(MonoServices, InvokeRepeatRateBoundaries)
{
    Quelt::GameObject& gameObject = NewGameObject("Invoking");
    AddScript(gameObject, "Invoker");
    // The limit itself is refused: 0.00001 must be exceeded, and 0.0000101 is just enough.
    // Negative rates get the same message, which is compared exactly, closing bracket included.
    const struct
    {
        float rate;
        const char* result;
    } cases[] = {
        {0.00001f, "Invoke repeat rate has to be larger than 0.00001F)"},
        {-1.0f, "Invoke repeat rate has to be larger than 0.00001F)"},
        {0.0000101f, "scheduled"},
    };
    for (const auto& c : cases)
    {
        // Value-type arguments are passed to the managed call by address, and the case table is
        // const, so each rate goes into a local variable first.
        float rate = c.rate;
        EXPECT_EQ(CallStaticString("Invoker", "InvokeRepeatingWithRate", {&rate}), c.result) << c.rate;
    }
    // Only the accepted third case may have scheduled a call. Once that one is cancelled nothing
    // may be pending, which shows that the refused rates left nothing behind and keeps the single
    // Ping expected below countable.
    EXPECT_TRUE(CallStaticBool("Invoker", "IsInvokingName", {MonoStringNew("Ping")}));
    CallStatic("Invoker", "CancelOne", {MonoStringNew("Ping")});
    EXPECT_FALSE(CallStaticBool("Invoker", "IsInvokingAny"));

    // Rate 0 runs once.
    float zero = 0.0f;
    EXPECT_EQ(CallStaticString("Invoker", "InvokeRepeatingWithRate", {&zero}), "scheduled");
    Frames(2);
    EXPECT_EQ(TakeTrace(), "Ping");
    DestroyObjectHighLevel(&gameObject);
}

TEST(MonoServices, CancelInvokeByNameLeavesOtherInvokesAndCoroutines)
{
    Quelt::GameObject& gameObject = NewGameObject("Cancelling");
    AddScript(gameObject, "Invoker");
    float delay = 0.03f;
    CallStatic("Invoker", "InvokeOnce", {MonoStringNew("Ping"), &delay});
    CallStatic("Invoker", "InvokeOnce", {MonoStringNew("Pong"), &delay});
    CallStatic("Invoker", "InvokeOnce", {MonoStringNew("WithParameter"), &delay});
    // The coroutine runs up to its first yield inside this call, so its first loop entry is there
    // before any frame has run.
    CallStatic("Invoker", "StartLoop");
    EXPECT_EQ(TakeTrace(), "loop");
    CallStatic("Invoker", "CancelOne", {MonoStringNew("Ping")});
    EXPECT_TRUE(CallStaticBool("Invoker", "IsInvokingName", {MonoStringNew("Pong")}));
    EXPECT_FALSE(CallStaticBool("Invoker", "IsInvokingName", {MonoStringNew("Ping")}));
    LogCapture log(&ScriptingLogPreprocessor);
    // By frame, the expected trace is loop, then Pong and loop, then loop. Ping is missing because
    // it was cancelled, and the coroutine is untouched by that cancel.
    Frames(3);
    // A method that takes a parameter is skipped silently.
    // Pong is due in the second frame and runs in its fixed-step pass, before Update.
    EXPECT_EQ(TakeTrace(), "loop,Pong,loop,loop");
    EXPECT_TRUE(log.Entries().empty());
    DestroyObjectHighLevel(&gameObject);
}

// The invoke keeps its copy of the method name in storage it reuses once a call ran or was cancelled:
// round after round, each name still reaches its own method, at the block's length limit and past it.
TEST(MonoServices, InvokedNamesReachTheirMethodsWhileTheirCopiesAreReused)
{
    Quelt::GameObject& gameObject = NewGameObject("Reusing");
    AddScript(gameObject, "Invoker");
    // This name has 63 characters, 64 bytes with its terminator; name64 is one character longer
    // and so takes the path for names past the limit.
    const std::string name63 = "PingWithANameThatFillsAWholeBlockOfTheInvokeNameStoreXXXXXXXXXX";
    const std::string name64 = name63 + "Y";
    float delay = 0.0f;
    for (int round = 0; round < 3; ++round)
    {
        CallStatic("Invoker", "InvokeOnce", {MonoStringNew("Pong"), &delay});
        CallStatic("Invoker", "InvokeOnce", {MonoStringNew(name64.c_str()), &delay});
        // Cancelling Pong while name64 is still pending gives its storage back in the middle of
        // the round, so the names scheduled next may be copied over it. A mix-up would show as a
        // wrong or missing entry.
        CallStatic("Invoker", "CancelOne", {MonoStringNew("Pong")});
        CallStatic("Invoker", "InvokeOnce", {MonoStringNew(name63.c_str()), &delay});
        CallStatic("Invoker", "InvokeOnce", {MonoStringNew("Ping"), &delay});
        Frames(2);
        // Calls with equal delay run in the order they were scheduled, and the cancelled Pong must
        // not appear.
        EXPECT_EQ(TakeTrace(), "64,63,Ping") << "round " << round;
    }
    DestroyObjectHighLevel(&gameObject);
}

TEST(MonoServices, DestroyWithoutDelayDisablesAtOnceAndDestroysInTheNextPass)
{
    Quelt::GameObject& parent = NewGameObject("parent");
    Quelt::GameObject& child = NewGameObject("child");
    child.QueryComponent<Transform>()->SetParent(parent.QueryComponent<Transform>());
    MonoBehaviour* onParent = AddScript(parent, "LifecycleProbe");
    MonoBehaviour* onChild = AddScript(child, "LifecycleProbe");
    // The ID is kept because the reference to parent dangles after the frame that destroys it;
    // looking up the ID is still valid then.
    const int parentID = parent.GetInstanceID();
    TakeTrace();

    DestroyObjectMono(parentID, 0.0f);
    EXPECT_FALSE(onParent->GetEnabled());
    EXPECT_FALSE(onChild->GetEnabled());
    // Destroying the parent disables the child's script as well, and OnDestroy must not have run
    // yet: the object can still be found until the next frame.
    EXPECT_EQ(TakeTrace(), "OnDisable,OnDisable");
    ASSERT_EQ(Object::IDToPointer(parentID), &parent);
    Frame();
    EXPECT_EQ(Object::IDToPointer(parentID), nullptr);
    EXPECT_EQ(TakeTrace(), "OnDestroy,OnDestroy");
    EXPECT_EQ(CallStaticString("Calls", "DestroyNull"), "ignored");
}

TEST(MonoServices, FindObjectsOfTypeOfScriptClassGivesOnlyThatClassInAscendingIDs)
{
    Quelt::GameObject& first = NewGameObject("first");
    Quelt::GameObject& second = NewGameObject("second");
    MonoBehaviour* a = AddScript(first, "MarkedScript");
    // This script sits on the same game object but is of another class, so the search must leave
    // it out.
    AddScript(first, "OtherScript");
    MonoBehaviour* b = AddScript(second, "MarkedScript");
    // The expected text is built from the sorted IDs, so the test doesn't depend on which
    // component got the lower one. FindCount answers the IDs themselves, separated by a space; a
    // MarkedScript left alive by an earlier test would add another and fail the comparison.
    const int low = std::min(a->GetInstanceID(), b->GetInstanceID());
    const int high = std::max(a->GetInstanceID(), b->GetInstanceID());
    EXPECT_EQ(CallStaticString("Calls", "FindCount", {TypeFrom("MarkedType")}),
              std::to_string(low) + " " + std::to_string(high));

    LogCapture log(&ScriptingLogPreprocessor);
    EXPECT_EQ(CallStaticString("Calls", "FindCount", {TypeFrom("StringType")}), "null");
    EXPECT_NE(
        log.Find("FindAllObjectsOfType: The type has to be derived from QueltEngine.Object. Type is String."),
        nullptr);
    DestroyObjectHighLevel(&first);
    DestroyObjectHighLevel(&second);
}

TEST(MonoServices, GetComponentFindsScriptByInterfaceAndAddsScriptsByType)
{
    Quelt::GameObject& gameObject = NewGameObject("Interfaces");
    MonoBehaviour* marked = AddScript(gameObject, "MarkedScript");
    EXPECT_EQ(MonoGetComponentImplementation(gameObject, TypeFrom("InterfaceType")), marked->GetInstance());
    // This must come before OtherScript is added below, since the same lookup then has to find it.
    EXPECT_EQ(MonoGetComponentImplementation(gameObject, TypeFrom("OtherType")), nullptr);
    EXPECT_EQ(MonoGetComponentImplementation(gameObject, "MarkedScript"), marked->GetInstance());

    MonoObject* added = MonoAddComponentWithType(gameObject, TypeFrom("OtherType"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(MonoGetComponentImplementation(gameObject, TypeFrom("OtherType")), added);
    // Two scripts are attached by now, but only MarkedScript implements the interface, so the
    // array holds one element.
    MonoArray* scripts = MonoGetComponentsImplementation(gameObject, TypeFrom("InterfaceType"), true);
    EXPECT_EQ(mono_array_length(scripts), 1u);
    DestroyObjectHighLevel(&gameObject);
}

TEST(MonoServices, ScriptableObjectsFromNewAndFromCreateInstance)
{
    // `new` finds the class's script asset, as a loaded script would have it.
    Script("Asset");
    // MarkedScript needs its script asset too, so that creating it by name below fails for its
    // base class and not for want of a script, which is the separate NoSuchScript case.
    Script("MarkedScript");
    LogCapture log(&ScriptingLogPreprocessor);
    TakeTrace();
    MonoObject* bound = CallStatic("Calls", "NewAsset");
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(*static_cast<int*>(mono_object_unbox(bound)), 1)
        << "bound to an engine object, constructor run";
    // Using new still yields a working, bound object; the message is logged in addition and
    // doesn't stop the construction.
    EXPECT_NE(
        log.Find("QueltLifecycleTest.Asset must be instantiated using the ScriptableObject.CreateInstance "
                 "method instead of new Asset."),
        nullptr);
    // Created scriptable objects get OnEnable, then Awake.
    EXPECT_EQ(TakeTrace(), "Asset.OnEnable,Asset.Awake");

    EXPECT_TRUE(CallStaticBool("Calls", "CreateAssetByName", {MonoStringNew("Asset")}));
    EXPECT_TRUE(CallStaticBool("Calls", "CreateAssetByType"));
    EXPECT_FALSE(CallStaticBool("Calls", "CreateAssetByName", {MonoStringNew("MarkedScript")}));
    EXPECT_NE(
        log.Find("Instance of MarkedScript couldn't be created. The the script class needs to derive from "
                 "ScriptableObject."),
        nullptr);
    EXPECT_FALSE(CallStaticBool("Calls", "CreateAssetByName", {MonoStringNew("NoSuchScript")}));
    EXPECT_NE(
        log.Find("Instance of NoSuchScript couldn't be created because there is no script with that name."),
        nullptr);
}
