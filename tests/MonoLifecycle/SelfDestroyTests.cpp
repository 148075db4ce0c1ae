// A script that destroys its own component or game object outright (DestroyImmediate) from inside
// any engine call, from a method reached by a message, from OnDisable while its game object is
// destroyed, or from OnDisable/OnEnable while its game object is deactivated or activated: the engine must
// not touch the freed component or game object afterwards (the sanitizer build catches a use after free), the
// destroy messages still run, and an AddComponent whose component is destroyed during its Awake answers null.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "tests/MonoLifecycle/LifecycleTestSupport.h"

#include <gtest/gtest.h>

using namespace LifecycleTest;

namespace
{
struct SelfDestroyCase
{
    const char* when;
    bool wholeObject;
    // The destroying call runs inside AddComponent (so its answer compares equal to null).
    bool duringAdd;
};

class SelfDestroyTest : public ::testing::TestWithParam<SelfDestroyCase>
{
};

TEST_P(SelfDestroyTest, TheEngineStopsTouchingTheComponentAndItsDestroyMessagesRun)
{
    const SelfDestroyCase& c = GetParam();
    Quelt::GameObject& host = NewGameObject("Host");
    const SInt32 hostID = host.GetInstanceID();
    MonoString* when = MonoStringNew(c.when);
    MonoBoolean whole = c.wholeObject;
    CallStatic("SelfDestroyPlan", "Set", {when, &whole});
    TakeTrace();

    const bool answeredNull =
        CallStaticBool("SelfDestroyAdder", "AddAndAnswerNull", {ObjectToMonoObject(&host)});
    EXPECT_EQ(answeredNull, c.duringAdd);
    if (Object::IDToPointer(hostID) != nullptr)
        CallStatic("SelfDestroyAdder", "Deliver", {ObjectToMonoObject(&host), when});
    Frames(3);

    const std::string trace = TakeTrace();
    EXPECT_NE(trace.find(std::string("destroying in ") + c.when), std::string::npos) << trace;
    EXPECT_NE(trace.find("OnDestroy"), std::string::npos) << trace;

    Quelt::GameObject* stillThere = dynamic_pptr_cast<Quelt::GameObject*>(Object::IDToPointer(hostID));
    if (c.wholeObject)
        EXPECT_EQ(stillThere, nullptr);
    else
    {
        ASSERT_NE(stillThere, nullptr);
        EXPECT_EQ(stillThere->QueryComponent<MonoBehaviour>(), nullptr);
        DestroyObjectHighLevel(stillThere);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryCall, SelfDestroyTest,
    ::testing::Values(
        SelfDestroyCase{"Awake", false, true}, SelfDestroyCase{"Awake", true, true},
        SelfDestroyCase{"OnEnable", false, true}, SelfDestroyCase{"OnEnable", true, true},
        SelfDestroyCase{"Start", false, false}, SelfDestroyCase{"Start", true, false},
        SelfDestroyCase{"FixedUpdate", false, false}, SelfDestroyCase{"Update", false, false},
        SelfDestroyCase{"Update", true, false}, SelfDestroyCase{"LateUpdate", true, false},
        SelfDestroyCase{"SendMessage", false, false}, SelfDestroyCase{"SendMessage", true, false},
        SelfDestroyCase{"BroadcastMessage", false, false}, SelfDestroyCase{"BroadcastMessage", true, false},
        SelfDestroyCase{"SendMessageUpwards", false, false},
        SelfDestroyCase{"SendMessageUpwards", true, false}, SelfDestroyCase{"OnDisable", true, false},
        // A plain deactivation or activation of the game object, not its destruction.
        SelfDestroyCase{"DeactivatedOnDisable", false, false},
        SelfDestroyCase{"DeactivatedOnDisable", true, false},
        SelfDestroyCase{"ReactivatedOnEnable", false, false},
        SelfDestroyCase{"ReactivatedOnEnable", true, false}),
    [](const ::testing::TestParamInfo<SelfDestroyCase>& info)
    { return std::string(info.param.when) + (info.param.wholeObject ? "WholeObject" : "Component"); });
} // namespace
