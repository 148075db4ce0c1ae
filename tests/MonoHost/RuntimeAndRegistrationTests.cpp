// Start-up state and the internal-call registration.
#include "Libraries/RegisterMonoModules.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "tests/MonoHost/MonoHostTestSupport.h"

#include <gtest/gtest.h>
#include <map>
#include <regex>

TEST(MonoHostRuntime, StartupKeepsTheSearchPathsAndTheEngineAssemblyPath)
{
    ASSERT_TRUE(IsMonoRunning());
    ASSERT_EQ(gMonoPaths.size(), 1u);
    EXPECT_EQ(gMonoPaths[0], QUELT_TEST_MANAGED_DIR);
    EXPECT_EQ(gQueltEngineDLL, std::string(QUELT_TEST_MANAGED_DIR) + "/QueltEngine.dll");
}

TEST(MonoHostRuntime, PlatformCodeIsAnAssemblyDirectlyInASearchDirectory)
{
    const std::string dir = QUELT_TEST_MANAGED_DIR;
    const struct
    {
        std::string path;
        int expected;
    } cases[] = {
        {dir + "/QueltEngine.dll", 1},
        {dir + "/Sub/Scripts.dll", 0},
        {dir + "//Scripts.dll", 0}, // the directory differs by a trailing '/'
        {"/elsewhere/Scripts.dll", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isPlatformCodeCallback(c.path.c_str()), c.expected) << c.path;
}

// Every internal-call method of the compiled engine assembly has exactly one registration, and every
// registration names such a method.
TEST(MonoHostInternalCalls, EveryInternalCallOfTheEngineAssemblyIsRegisteredExactlyOnce)
{
    MonoImage* engine = MonoHostTest::Manager().GetEngineImage();
    ASSERT_NE(engine, nullptr);
    size_t count = 0;
    const InternalCallRegistration* registrations = GetInternalCallRegistrations(count);
    std::map<std::string, int> registered;
    for (size_t i = 0; i < count; ++i)
        registered[registrations[i].managedName]++;

    std::map<std::string, int> declared;
    const int rows = mono_image_get_table_rows(engine, MONO_TABLE_METHOD);
    for (int row = 1; row <= rows; ++row)
    {
        MonoMethod* method = mono_get_method(engine, 0x06000000 | row, nullptr);
        ASSERT_NE(method, nullptr);
        uint32_t implFlags = 0;
        mono_method_get_flags(method, &implFlags);
        if ((implFlags & MONO_METHOD_IMPL_INTERNAL_CALL) == 0)
            continue;
        MonoClass* klass = mono_method_get_class(method);
        const std::string name = std::string(mono_class_get_namespace(klass)) + "." +
                                 mono_class_get_name(klass) + "::" + mono_method_get_name(method);
        declared[name]++;
        EXPECT_EQ(registered[name], 1) << name;
        EXPECT_NE(mono_lookup_internal_call(method), nullptr) << name;
    }
    EXPECT_FALSE(declared.empty());
    for (const auto& [name, times] : registered)
    {
        EXPECT_EQ(times, 1) << name;
        EXPECT_EQ(declared.count(name), 1u) << name << " is registered but no managed member declares it";
    }
}

TEST(MonoHostInternalCalls, BindingFunctionsFollowTheNamingConventions)
{
    size_t count = 0;
    const InternalCallRegistration* registrations = GetInternalCallRegistrations(count);
    const std::regex managed(R"(QueltEngine(Internal)?\.([A-Za-z0-9]+)::([A-Za-z_.][A-Za-z0-9_]*))");
    for (size_t i = 0; i < count; ++i)
    {
        std::cmatch m;
        ASSERT_TRUE(std::regex_match(registrations[i].managedName, m, managed))
            << registrations[i].managedName;
        const std::string klass = m[2];
        EXPECT_EQ(std::string(registrations[i].nativeName).rfind(klass + "_", 0), 0u)
            << registrations[i].nativeName;
    }
}
