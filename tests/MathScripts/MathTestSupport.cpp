/*
 * Starts and stops the embedded runtime around the test run and turns textual method descriptions
 * into calls on managed members. Method finds a member in the assembly that its namespace selects
 * and remembers it; Invoke runs it and turns an unexpected exception into a test failure, and
 * Thrown builds on Invoke to name an expected one. Lookups need the assemblies that the
 * environment opens, so they belong in test bodies, not in static initialisers. The remaining
 * helpers box values, read managed strings and measure float distances.
 */
#include "tests/MathScripts/MathTestSupport.h"
#include "Libraries/RegisterMonoModules.h"
#include "Runtime/Export/Generated/ScriptingApiRegistration.h"
#include "Runtime/Mono/MonoRuntime.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace
{
class MonoMathEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        InstallScriptingApiHooks();
        RegisterMonoModules();
        // A fatal failure here leaves SetUp at once, and googletest then runs none of the tests.
        ASSERT_TRUE(InitializeMonoFromMain({QUELT_TEST_MANAGED_DIR}, QUELT_TEST_MANAGED_DIR, 0, nullptr));
        for (const std::string& path :
             {std::string(QUELT_TEST_MANAGED_DIR) + "/QueltEngine.dll", std::string(QUELT_TEST_SCRIPTS)})
            ASSERT_NE(mono_domain_assembly_open(mono_domain_get(), path.c_str()), nullptr) << path;
    }

    void TearDown() override { CleanupMono(); }
};

// Registered during static initialisation, before the tests start. Googletest takes ownership of
// the object and deletes it.
[[maybe_unused]] ::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new MonoMathEnvironment);

MonoImage* ImageOfNamespace(const std::string& nameSpace)
{
    // A namespace other than QueltEngine is looked up in the test scripts' assembly.
    const char* assembly = nameSpace == "QueltEngine" ? "QueltEngine" : "QueltMathScripts";
    MonoAssemblyName* name = mono_assembly_name_new(assembly);
    MonoAssembly* loaded = mono_assembly_loaded(name);
    // Frees just the name used for the search; the assembly stays loaded in the domain.
    mono_assembly_name_free(name);
    return loaded ? mono_assembly_get_image(loaded) : nullptr;
}
} // namespace

namespace MathTest
{
MonoMethod* Method(const char* description)
{
    static std::map<std::string, MonoMethod*> s_Found;
    auto found = s_Found.find(description);
    if (found != s_Found.end())
        return found->second;
    const std::string text = description;
    // The namespace is the text before the first dot, so "QueltEngine.Mathf:Sin(single)" gives
    // "QueltEngine".
    MonoImage* image = ImageOfNamespace(text.substr(0, text.find('.')));
    MonoMethodDesc* desc = mono_method_desc_new(description, false);
    MonoMethod* method = image && desc ? mono_method_desc_search_in_image(desc, image) : nullptr;
    if (desc)
        mono_method_desc_free(desc);
    // A failed search is stored as null too, so a wrong description is not searched for again.
    s_Found[description] = method;
    return method;
}

MonoObject* Invoke(const char* description, void* self, std::vector<void*> args, MonoObject** exception)
{
    MonoMethod* method = Method(description);
    if (method == nullptr)
    {
        // A misspelt description fails the test and returns null instead of reaching the runtime.
        ADD_FAILURE() << "no member " << description;
        return nullptr;
    }
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(method, self, args.empty() ? nullptr : args.data(), &thrown);
    if (exception)
        *exception = thrown;
    else if (thrown)
        ADD_FAILURE() << description << " threw " << mono_class_get_name(mono_object_get_class(thrown));
    return result;
}

std::string Thrown(const char* description, void* self, std::vector<void*> args)
{
    MonoObject* exception = nullptr;
    Invoke(description, self, std::move(args), &exception);
    return exception ? mono_class_get_name(mono_object_get_class(exception)) : "";
}

MonoObject* Box(const char* engineClass, void* value)
{
    MonoClass* klass = mono_class_from_name(ImageOfNamespace("QueltEngine"), "QueltEngine", engineClass);
    return klass ? mono_value_box(mono_domain_get(), klass, value) : nullptr;
}

std::string Text(MonoObject* managedString)
{
    if (managedString == nullptr)
        return "(null)";
    char* utf8 = mono_string_to_utf8(reinterpret_cast<MonoString*>(managedString));
    std::string text(utf8);
    mono_free(utf8);
    return text;
}

int64_t UlpDistance(float a, float b)
{
    if (a == b)
        return 0;
    // NaN and opposite signs have no useful distance; 0 and -0 were already found equal above.
    if (std::signbit(a) != std::signbit(b) || std::isnan(a) || std::isnan(b))
        return std::numeric_limits<int64_t>::max();
    int32_t ia = 0, ib = 0;
    // For floats of one sign, neighbouring values have neighbouring bit patterns, so the
    // difference of the patterns counts the steps between them.
    std::memcpy(&ia, &a, sizeof a);
    std::memcpy(&ib, &b, sizeof b);
    return std::llabs(static_cast<int64_t>(ia) - static_cast<int64_t>(ib));
}
} // namespace MathTest
