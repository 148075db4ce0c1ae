/*
 * Starts the engine classes and then the script host before the first test runs, and shuts the
 * runtime down after the last. The resulting manager is kept in one file-level pointer that the
 * accessors read, so they work only once the environment's SetUp has run, not from static
 * initialisers. Invoke finds a static method by name and argument count in the script assembly's
 * image and turns unexpected exceptions into test failures.
 */
#include "tests/MonoHost/MonoHostTestSupport.h"
#include "Libraries/RegisterMonoModules.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Export/Generated/ScriptingApiRegistration.h"
#include "Runtime/Mono/MonoException.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/File.h"
#include "tests/Support/ScriptHostStartup.h"

#include <gtest/gtest.h>
#include <mutex>

namespace
{
MonoManager* gManager = nullptr;

class MonoHostEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartEngineClasses([] { RegisterMonoClasses(); });
        // The data folder: its Managed folder holds QueltEngine.dll and the script assembly.
        gManager = StartScriptHost(QUELT_TEST_MANAGED_DIR, QUELT_TEST_DATA_DIR, "QueltMonoHostScripts.dll");
        ASSERT_NE(gManager, nullptr);
    }

    void TearDown() override { CleanupMono(); }
};

// Registered during static initialisation, ahead of the test run. GoogleTest takes ownership of
// the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new MonoHostEnvironment);
} // namespace

namespace MonoHostTest
{
MonoManager& Manager()
{
    return *gManager;
}

MonoImage* ScriptsImage()
{
    return gManager->GetImage(2);
}

MonoClass* ScriptClass(const char* name)
{
    return ScriptsImage() ? mono_class_from_name(ScriptsImage(), "QueltHostTest", name) : nullptr;
}

MonoObject* Invoke(const char* method, std::vector<void*> args, MonoObject** exception)
{
    MonoClass* calls = ScriptClass("Calls");
    MonoMethod* m =
        calls ? mono_class_get_method_from_name(calls, method, static_cast<int>(args.size())) : nullptr;
    if (m == nullptr)
    {
        ADD_FAILURE() << "no method Calls::" << method;
        return nullptr;
    }
    MonoObject* local = nullptr;
    MonoObject* result =
        mono_runtime_invoke(m, nullptr, args.empty() ? nullptr : args.data(), exception ? exception : &local);
    // An exception fails the test only when the caller passed no place to receive it.
    if (!exception && local)
        ADD_FAILURE() << "Calls::" << method << " threw "
                      << mono_class_get_name(mono_object_get_class(local));
    return result;
}

std::string StringProperty(MonoObject* object, const char* property)
{
    MonoProperty* p = mono_class_get_property_from_name(mono_object_get_class(object), property);
    MonoObject* value = p ? mono_property_get_value(p, object, nullptr, nullptr) : nullptr;
    // A missing property and a null value both read as "(null)", so a test cannot tell them apart
    // by this text.
    return value ? MonoStringToCpp(reinterpret_cast<MonoString*>(value)) : std::string("(null)");
}

} // namespace MonoHostTest
