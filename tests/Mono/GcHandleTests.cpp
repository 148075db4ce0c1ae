// SGen moves objects: native code keeps managed objects through GC handles, never raw pointers.
#include "tests/Mono/MonoTestRuntime.h"

#include <mono/metadata/class.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/threads.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>

using namespace MonoTestRuntime;

namespace
{
MonoClass* HolderClass()
{
    MonoImage* image = LoadFixture("QueltMonoProbe");
    return image ? mono_class_from_name(image, "QueltTest", "Holder") : nullptr;
}

// Creates the object on a thread of its own that ends before the collection, so that no copy of its
// address stays on a stack or in a register the collector scans (a visible copy would pin it, hide a
// move and keep a weakly held object alive). A frame of its own on this thread was not enough for
// test code compiled without optimisation.
uint32_t NewHolder(int marker, bool weak, uintptr_t* hiddenAddress)
{
    uint32_t handle = 0;
    std::thread maker(
        [&]
        {
            MonoThread* attached = mono_thread_attach(Domain());
            MonoClass* holder = HolderClass();
            MonoObject* object = mono_object_new(Domain(), holder);
            mono_runtime_object_init(object);
            mono_field_set_value(object, mono_class_get_field_from_name(holder, "marker"), &marker);
            *hiddenAddress = ~reinterpret_cast<uintptr_t>(object);
            handle = weak ? mono_gchandle_new_weakref(object, 0) : mono_gchandle_new(object, 0);
            mono_thread_detach(attached);
        });
    maker.join();
    return handle;
}

__attribute__((noinline)) void ScrubStack()
{
    volatile char buffer[32768];
    std::memset(const_cast<char*>(buffer), 0, sizeof buffer);
}

void CollectEverything()
{
    ScrubStack();
    for (int i = 0; i < 2; ++i)
        mono_gc_collect(mono_gc_max_generation());
}
} // namespace

TEST(MonoGcHandles, StrongHandleKeepsItsObjectUsableThroughAForcedCollection)
{
    ASSERT_NE(HolderClass(), nullptr);
    uintptr_t hidden = 0;
    const uint32_t handle = NewHolder(7, false, &hidden);
    CollectEverything();

    MonoObject* object = mono_gchandle_get_target(handle);
    ASSERT_NE(object, nullptr);
    int marker = 0;
    mono_field_get_value(object, mono_class_get_field_from_name(HolderClass(), "marker"), &marker);
    EXPECT_EQ(marker, 7);

    // Its reference field moved along with it: "held".Length + marker.
    void* args[] = {object};
    MonoObject* exception = nullptr;
    MonoObject* result =
        InvokeStatic(LoadFixture("QueltMonoProbe"), "Probe", "LabelLength", 1, args, &exception);
    ASSERT_EQ(exception, nullptr) << StringProperty(exception, "Message");
    EXPECT_EQ(*static_cast<int*>(mono_object_unbox(result)), 4 + 7);

    // Informational: where the object went. A raw pointer kept at the old address would be stale.
    ::testing::Test::RecordProperty("moved", ~hidden != reinterpret_cast<uintptr_t>(object) ? "yes" : "no");
    mono_gchandle_free(handle);
}

TEST(MonoGcHandles, WeakHandleDoesNotKeepItsObjectAlive)
{
    ASSERT_NE(HolderClass(), nullptr);
    uintptr_t hidden = 0;
    const uint32_t handle = NewHolder(3, true, &hidden);
    CollectEverything();
    EXPECT_EQ(mono_gchandle_get_target(handle), nullptr);
    mono_gchandle_free(handle);
}
