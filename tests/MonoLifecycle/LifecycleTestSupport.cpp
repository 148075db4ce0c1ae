/*
 * Starts the engine and the script host through a global gtest environment, then lets tests create
 * objects, call script methods and step frames. A class name leads through ScriptClass to the
 * managed class and through Script to a cached MonoScript, which AddScript attaches to a game
 * object. The string, bool and trace helpers all go through CallStatic, so a missing method or an
 * exception is reported in one place. Time comes from a counter that Frame alone advances, which
 * makes delays repeatable. The helpers that reach scripts need gManager, so they work only after
 * the environment's SetUp.
 */
#include "tests/MonoLifecycle/LifecycleTestSupport.h"
#include "Libraries/RegisterMonoModules.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Export/Generated/ScriptingApiRegistration.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoException.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/File.h"
#include "tests/Support/ScriptHostStartup.h"

#include <gtest/gtest.h>
#include <map>
#include <mutex>

// Another test binary may run its own fixture assembly (with a Trace class) under this support.
#ifndef QUELT_LIFECYCLE_ASSEMBLY
#define QUELT_LIFECYCLE_ASSEMBLY "QueltLifecycleScripts.dll"
#define QUELT_LIFECYCLE_NAMESPACE "QueltLifecycleTest"
#endif

namespace
{
MonoManager* gManager = nullptr;
std::map<std::string, MonoScript*> gScripts;
// Counts nanoseconds: Frame adds 20000000 for its 20 ms.
uint64_t gTicks = 1000000000000ull;
int gFrame = 0;

uint64_t FakeTicks()
{
    return gTicks;
}

class LifecycleEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartEngineClasses(
            []
            {
                RegisterTransformClasses();
                RegisterMiscTimeClasses();
                RegisterMonoClasses();
            });
        // Must come before the first Frames call, which uses both managers.
        InstallTimeAndDelayedCalls(&FakeTicks);
        gManager = StartScriptHost(QUELT_TEST_MANAGED_DIR, QUELT_TEST_DATA_DIR, QUELT_LIFECYCLE_ASSEMBLY);
        // A failed assertion leaves SetUp here, before the frames below would use the missing
        // manager.
        ASSERT_NE(gManager, nullptr);
        // Past the time manager's start-up steps: every frame from here advances 20 ms.
        LifecycleTest::Frames(3);
        LifecycleTest::TakeTrace();
    }

    void TearDown() override { CleanupMono(); }
};

// Registered during static initialization, so the test binary's main needs no call for it. gtest
// takes ownership of the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new LifecycleEnvironment);
} // namespace

namespace LifecycleTest
{
MonoClass* ScriptClass(const char* name)
{
    MonoImage* image = gManager->GetImage(2);
    return image ? mono_class_from_name(image, QUELT_LIFECYCLE_NAMESPACE, name) : nullptr;
}

MonoScript& Script(const char* className)
{
    // A reference to the map's slot: a new name starts as null and is filled below, so later calls
    // for that class get the same MonoScript.
    MonoScript*& script = gScripts[className];
    if (script == nullptr)
    {
        MonoClass* klass = ScriptClass(className);
        EXPECT_NE(klass, nullptr) << className;
        script = CreateMonoScriptFromMonoClass(klass);
    }
    return *script;
}

MonoObject* CallStatic(const char* klass, const char* method, std::vector<void*> args)
{
    MonoClass* owner = ScriptClass(klass);
    // Looks up by name and argument count, so overloads that differ only in parameter types can't
    // be told apart.
    MonoMethod* m =
        owner ? mono_class_get_method_from_name(owner, method, static_cast<int>(args.size())) : nullptr;
    if (m == nullptr)
    {
        ADD_FAILURE() << "no method " << klass << "::" << method;
        return nullptr;
    }
    MonoObject* exception = nullptr;
    // With an exception slot given, the runtime stores a thrown exception there instead of
    // treating it as unhandled.
    MonoObject* result = mono_runtime_invoke(m, nullptr, args.empty() ? nullptr : args.data(), &exception);
    if (exception)
        ADD_FAILURE() << klass << "::" << method << " threw "
                      << mono_class_get_name(mono_object_get_class(exception));
    return result;
}

std::string CallStaticString(const char* klass, const char* method, std::vector<void*> args)
{
    MonoObject* result = CallStatic(klass, method, std::move(args));
    return result ? MonoStringToCpp(reinterpret_cast<MonoString*>(result)) : std::string("(null)");
}

bool CallStaticBool(const char* klass, const char* method, std::vector<void*> args)
{
    // The runtime's invoke returns value types boxed, so the bool has to be taken out of an
    // object.
    return MonoObjectToBool(CallStatic(klass, method, std::move(args)));
}

std::string TakeTrace()
{
    return CallStaticString("Trace", "Take");
}

void AddTrace(const std::string& entry)
{
    CallStatic("Trace", "Add", {MonoStringNew(entry)});
}

Quelt::GameObject& NewGameObject(const char* name)
{
    return *CreateGameObject(name, "Transform", nullptr);
}

MonoBehaviour* AddScript(Quelt::GameObject& gameObject, const char* className)
{
    std::string error;
    Quelt::Component* component =
        AddComponent(gameObject, ClassID(MonoBehaviour), &Script(className), &error);
    EXPECT_NE(component, nullptr) << error;
    return static_cast<MonoBehaviour*>(component);
}

void Frame(bool mark)
{
    ++gFrame;
    if (mark)
        AddTrace("F" + std::to_string(gFrame));
    // Advances the clock before time.Update reads it, so the new frame sees the 20 ms.
    gTicks += 20000000ull;
    TimeManager& time = *GetTimeManager();
    DelayedCallManager& calls = *GetDelayedCallManager();
    time.Update();
    calls.Update(kRunStartupFrame);
    // A frame may hold no fixed step or several, depending on how much fixed time is due.
    while (time.StepFixedTime())
    {
        GetFixedBehaviourManager().Update();
        calls.Update(kRunFixedFrameRate);
    }
    GetBehaviourManager().Update();
    calls.Update(kRunDynamicFrameRate);
    GetLateBehaviourManager().Update();
    calls.Update(kRunDynamicFrameRate);
    calls.Update(kEndOfFrame);
    // Runs last, so releases that finalizers queued during the frame are carried out here, on the
    // calling thread.
    ProcessMainThreadReleases();
}

void Frames(int count, bool mark)
{
    for (int i = 0; i < count; ++i)
        Frame(mark);
}

// Gives the last frame that was started, so the next marked frame traces this number plus one.
int FrameNumber()
{
    return gFrame;
}

} // namespace LifecycleTest
