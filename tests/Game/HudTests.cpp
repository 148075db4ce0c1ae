// The in-level display and the landing on the real runtime: the game's scripts driven by the
// HudProbe fixture in process.
#include "Runtime/Mono/MonoExportUtility.h"

#include <gtest/gtest.h>

#include <mono/metadata/assembly.h>
#include <mono/metadata/object.h>

#include <string>

namespace
{
// Runs a static method of QueltGameTest.HudProbe in the fixture assembly the program's runtime loaded.
std::string CallHud(const char* method)
{
    MonoImage* image = mono_image_loaded("QueltGameScripts");
    MonoClass* klass = image ? mono_class_from_name(image, "QueltGameTest", "HudProbe") : nullptr;
    MonoMethod* m = klass ? mono_class_get_method_from_name(klass, method, 0) : nullptr;
    if (m == nullptr)
    {
        ADD_FAILURE() << "no method " << method;
        return "(null)";
    }
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(m, nullptr, nullptr, &exception);
    if (exception)
    {
        ADD_FAILURE() << method << " threw " << mono_class_get_name(mono_object_get_class(exception));
        return "(null)";
    }
    return result ? MonoStringToCpp(reinterpret_cast<MonoString*>(result)) : std::string("(null)");
}
} // namespace

TEST(GameHud, KeyboardAutorotationSwitchesAreOnePerOrientation)
{
    EXPECT_EQ(CallHud("KeyboardAutorotation"),
              "start 1111 p 0111 u 1011 l 1101 r 1110 all 0000 back 1111");
}
