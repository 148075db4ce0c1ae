/*
 * Runs one Mono runtime for the whole test binary and offers helpers to load fixtures, invoke
 * their methods and read the objects that come back. The environment is registered during static
 * initialisation; gtest calls its SetUp before the first test and its TearDown after the last, and
 * s_Domain is set only in between. Native_Record and TakeLastRecorded share s_LastRecorded, which
 * lets a test see what managed code passed to native code.
 */
#include "tests/Mono/MonoTestRuntime.h"

#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-debug.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

namespace
{
MonoDomain* s_Domain = nullptr;
bool s_FullAot = false;
int s_LastRecorded = 0;

void Native_Record(int value)
{
    // One slot, not a queue: a second call before TakeLastRecorded replaces the first value.
    s_LastRecorded = value;
}

int Native_Twice(int value)
{
    return value * 2;
}

class MonoRuntimeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const char* jit = std::getenv("QUELT_MONO_JIT");
        // Only the exact value "1" turns AOT off at run time; "0", "true" or an unset variable
        // leave the build's setting in force.
        s_FullAot = QUELT_TEST_MANAGED_AOT && !(jit && std::strcmp(jit, "1") == 0);

        // Only the private copies: their images were compiled against exactly these files.
        mono_set_assemblies_path(QUELT_TEST_CLASS_LIBRARY_DIR);
        if (s_FullAot)
        {
            // Must precede mono_jit_init_version, as the mode is fixed once the runtime starts.
            mono_jit_set_aot_mode(MONO_AOT_MODE_FULL);
        }
        else
        {
            // The JIT evaluates floats like the -O=-float32 images do.
            char option[] = "-O=-float32";
            // The option parser takes char*, hence a writable array above instead of a string
            // literal.
            char* options[] = {option};
            mono_jit_parse_options(1, options);
        }
        // Debug support has to be on before assemblies are loaded, or stack traces would lack the
        // file and line that the exception test looks for.
        mono_debug_init(MONO_DEBUG_FORMAT_MONO);
        mono_config_parse(nullptr);
        // As the engine does: classic suspension (Debian's hybrid mode can abort a collection).
        setenv("MONO_THREADS_SUSPEND", "preemptive", 0);
        // Only the 4.x profile exists; the runtime warns on stdout and falls back to it.
        s_Domain = mono_jit_init_version("Quelt Root Domain", "v2.0.50727");
        // The key is namespace, class and method name without a signature. Both calls are
        // registered before any test can invoke managed code that needs them.
        mono_add_internal_call("QueltTest.Native::Record", reinterpret_cast<const void*>(&Native_Record));
        mono_add_internal_call("QueltTest.Native::Twice", reinterpret_cast<const void*>(&Native_Twice));
    }

    void TearDown() override
    {
        // Null when the runtime did not start, in which case there is nothing to shut down.
        if (s_Domain)
            mono_jit_cleanup(s_Domain);
        s_Domain = nullptr;
    }
};

// gtest takes ownership of the environment and deletes it, so nothing here may.
[[maybe_unused]] ::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new MonoRuntimeEnvironment);

bool ReadFile(const std::string& path, std::vector<char>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // Only a failed open returns false; an empty file counts as read and leaves the buffer empty.
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}
} // namespace

namespace MonoTestRuntime
{
MonoDomain* Domain()
{
    return s_Domain;
}

bool IsFullAot()
{
    return s_FullAot;
}

std::string FixturePath(const char* name)
{
    return std::string(QUELT_TEST_FIXTURE_DIR) + "/" + name + ".dll";
}

MonoImage* LoadFixture(const char* name)
{
    // Failures are cached too: a fixture that could not be loaded, or was asked for before SetUp
    // had made the domain, stays nullptr for the rest of the process.
    static std::map<std::string, MonoImage*> s_Loaded;
    auto found = s_Loaded.find(name);
    if (found != s_Loaded.end())
        return found->second;

    MonoImage* result = nullptr;
    const std::string path = FixturePath(name);
    std::vector<char> bytes;
    if (s_Domain && ReadFile(path, bytes))
    {
        MonoImageOpenStatus status = MONO_IMAGE_OK;
        // need_copy: the runtime keeps its own copy, so the buffer may go. The name must be the
        // absolute path, or the AOT image (<path>.so) is not found.
        MonoImage* image = mono_image_open_from_data_with_name(
            bytes.data(), static_cast<uint32_t>(bytes.size()), 1, &status, 0, path.c_str());
        if (image && status == MONO_IMAGE_OK)
        {
            // Opening the image only parses it; the assembly must also be loaded from it, and the
            // result stays nullptr unless both steps succeed.
            MonoAssembly* assembly = mono_assembly_load_from_full(image, path.c_str(), &status, 0);
            if (assembly && status == MONO_IMAGE_OK)
                result = mono_assembly_get_image(assembly);
        }
    }
    s_Loaded[name] = result;
    return result;
}

MonoObject* InvokeStatic(MonoImage* image, const char* klass, const char* method, int argc, void** args,
                         MonoObject** exception)
{
    *exception = nullptr;
    // Each lookup is skipped when the one before it failed, so a null image from LoadFixture ends
    // in the failure message below instead of a crash.
    MonoClass* k = image ? mono_class_from_name(image, "QueltTest", klass) : nullptr;
    MonoMethod* m = k ? mono_class_get_method_from_name(k, method, argc) : nullptr;
    if (!m)
    {
        // The argument count is part of the lookup: asking for Answer with one argument is
        // reported as Probe::Answer/1 even though Answer with none exists.
        ADD_FAILURE() << "no method QueltTest." << klass << "::" << method << "/" << argc;
        return nullptr;
    }
    return mono_runtime_invoke(m, nullptr, args, exception);
}

std::string StringProperty(MonoObject* object, const char* property)
{
    MonoProperty* p = mono_class_get_property_from_name(mono_object_get_class(object), property);
    if (!p)
        return "(no property)";
    MonoObject* value = mono_property_get_value(p, object, nullptr, nullptr);
    if (!value)
        return "(null)";
    // The cast holds only for properties of type string. The UTF-8 buffer belongs to the caller,
    // so it is copied and then released with mono_free.
    char* utf8 = mono_string_to_utf8(reinterpret_cast<MonoString*>(value));
    std::string text(utf8);
    mono_free(utf8);
    return text;
}

std::string ClassName(MonoObject* object)
{
    MonoClass* k = mono_object_get_class(object);
    // A class without a namespace comes out with a leading dot.
    return std::string(mono_class_get_namespace(k)) + "." + mono_class_get_name(k);
}

int TakeLastRecorded()
{
    // Reading resets the slot to 0, so a returned 0 means either that nothing was recorded or that
    // 0 was.
    const int value = s_LastRecorded;
    s_LastRecorded = 0;
    return value;
}
} // namespace MonoTestRuntime
