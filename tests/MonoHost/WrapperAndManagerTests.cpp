// Wrappers of engine objects, the script manager's tables and guarded calls.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "tests/MonoHost/MonoHostTestSupport.h"

#include <gtest/gtest.h>

using namespace MonoHostTest;

namespace
{
// The caller owns the object and has to destroy it.
Object* NewGameObject(const char* name)
{
    Object* object = Object::Produce(ClassID(GameObject));
    object->SetName(name);
    return object;
}
} // namespace

TEST(MonoHostWrappers, TheSameEngineObjectAlwaysGetsTheSameWrapper)
{
    Object* object = NewGameObject("Twice");
    MonoObject* first = ObjectToMonoObjectImpl(object);
    ASSERT_NE(first, nullptr);
    // The second request must find the wrapper already tied to the object instead of making
    // another one.
    EXPECT_EQ(ObjectToMonoObjectImpl(object), first);
    EXPECT_EQ(GetWrapperInstanceID(first), object->GetInstanceID());
    EXPECT_TRUE(IsInstanceValid(first));
    DestroySingleObject(object);
}

TEST(MonoHostWrappers, ADestroyedObjectsWrapperKeepsItsIDAndRaisesNullReferenceWithAnEmptyMessage)
{
    Object* object = NewGameObject("Doomed");
    // Read now, because the object cannot be asked any more once it is destroyed.
    const int id = object->GetInstanceID();
    MonoObject* wrapper = ObjectToMonoObjectImpl(object);
    // The handle keeps the wrapper alive but does not pin it, so the collector may move it; that
    // is why the pointer is fetched anew from the handle below.
    uint32_t keep = mono_gchandle_new(wrapper, false);
    DestroySingleObject(object);

    wrapper = mono_gchandle_get_target(keep);
    EXPECT_EQ(GetWrapperInstanceID(wrapper), id);
    EXPECT_FALSE(IsInstanceValid(wrapper));
    // The stored ID is still there, but it no longer leads to an engine object.
    EXPECT_EQ(MonoObjectToObject(wrapper), nullptr);

    MonoObject* exception = nullptr;
    Invoke("NameOf", {wrapper}, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(exception)), "NullReferenceException");
    EXPECT_EQ(StringProperty(exception, "Message"), "");

    // Equality rules of a destroyed object; ToString answers without raising.
    MonoObject* alive = Invoke("IsAlive", {wrapper});
    EXPECT_FALSE(*static_cast<MonoBoolean*>(mono_object_unbox(alive)));
    // A destroyed object compares equal to null, although its wrapper is a real managed object.
    EXPECT_TRUE(*static_cast<MonoBoolean*>(mono_object_unbox(Invoke("Same", {wrapper, nullptr}))));
    EXPECT_TRUE(*static_cast<MonoBoolean*>(mono_object_unbox(Invoke("EqualsString", {wrapper}))));
    EXPECT_EQ(*static_cast<int*>(mono_object_unbox(Invoke("HashOf", {wrapper}))), id);
    EXPECT_EQ(MonoStringToCpp(reinterpret_cast<MonoString*>(Invoke("Describe", {wrapper}))), "null");
    // A handle that is not freed would keep the wrapper alive for the rest of the process.
    mono_gchandle_free(keep);
}

// The collector moves objects: the engine must reach the same wrapper through its handle after
// forced collections, and scripts must still reach the engine object through the moved wrapper.
TEST(MonoHostWrappers, WrappersSurviveForcedCollectionsThatMoveObjects)
{
    Object* object = NewGameObject("Moved");
    // The managed side holds the wrapper, so it survives the collections without a pointer in a
    // local variable here.
    Invoke("Keep", {ObjectToMonoObjectImpl(object)});
    for (int i = 0; i < 3; ++i)
    {
        Invoke("Churn", {});
        // Asking for the highest generation makes this a full collection.
        mono_gc_collect(mono_gc_max_generation());
    }
    // Fetched only after the collections, since a pointer taken earlier could be out of date.
    MonoObject* kept = Invoke("Kept", {});
    EXPECT_EQ(kept, ObjectToMonoObjectImpl(object));
    EXPECT_EQ(MonoObjectToObject(kept), object);
    EXPECT_EQ(MonoStringToCpp(reinterpret_cast<MonoString*>(Invoke("NameOf", {kept}))), "Moved");
    Invoke("Rename", {kept, MonoStringNew("Renamed")});
    EXPECT_STREQ(object->GetName(), "Renamed");
    // Clears the managed reference, so that the wrapper of a destroyed object is not carried into
    // other tests.
    Invoke("Keep", {nullptr});
    DestroySingleObject(object);
}

// A MonoBehaviour that was made without a script has no class to wrap it in, and the answer is
// null rather than a plain engine wrapper.
TEST(MonoHostWrappers, AScriptComponentNeverGetsAGenericWrapper)
{
    Object* behaviour = Object::Produce(ClassID(MonoBehaviour));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(ObjectToMonoObjectImpl(behaviour), nullptr);
    DestroySingleObject(behaviour);
}

TEST(MonoHostWrappers, BindingASecondWrapperKeepsTheFirst)
{
    Object* object = NewGameObject("Bound");
    MonoObject* first = ObjectToMonoObjectImpl(object);
    // A second wrapper of the same class, not tied to any engine object yet.
    MonoObject* loser = CreateScriptingObject(MonoManager::ClassIDToMonoClass(ClassID(GameObject)));
    // The return value is the wrapper that counts afterwards, so a caller must go on with it and
    // not with the one passed in.
    EXPECT_EQ(SetWrappedPtr(loser, object), first);
    // The refused wrapper stays unbound: its ID is still 0, and it does not point at the object.
    EXPECT_EQ(GetWrapperInstanceID(loser), 0);
    DestroySingleObject(object);
}

TEST(MonoHostScriptManager, AssemblyMaskSkipsIndexOneAndMissingFiles)
{
    MonoManager& manager = Manager();
    const dynamic_bitset mask = manager.GetAvailableDllAssemblyMask();
    // Asserted first, because the bits 0 to 2 are tested below.
    ASSERT_EQ(mask.size(), 3u);
    EXPECT_TRUE(mask.test(0));
    EXPECT_FALSE(mask.test(1));
    EXPECT_TRUE(mask.test(2));
    EXPECT_NE(manager.GetEngineImage(), nullptr);
    EXPECT_EQ(manager.GetImage(1), nullptr);
    EXPECT_NE(ScriptsImage(), nullptr);
}

TEST(MonoHostScriptManager, EngineClassesWithoutManagedClassMapToTheirNearestManagedBase)
{
    MonoClass* object = Manager().GetBuiltinMonoClass("Object");
    ASSERT_NE(object, nullptr);
    // The script manager has no managed class of its own, so the search goes up the engine's class
    // hierarchy and ends at Object.
    EXPECT_EQ(MonoManager::ClassIDToMonoClass(ClassID(MonoManager)), object);
    EXPECT_EQ(MonoManager::ClassIDToMonoClass(ClassID(MonoBehaviour)),
              Manager().GetBuiltinMonoClass("MonoBehaviour"));
    // Both script kinds map to the one class ID, so going from a managed class to an ID and back
    // loses the script's own class: Asset comes back as MonoBehaviour.
    EXPECT_EQ(GetClassIDFromMonoClass(ScriptClass("Asset")), ClassID(MonoBehaviour));
    EXPECT_EQ(GetClassIDFromMonoClass(ScriptClass("Plain")), ClassID(MonoBehaviour));
    // A class outside the engine's hierarchy gives -1.
    EXPECT_EQ(GetClassIDFromMonoClass(mono_get_string_class()), -1);
    EXPECT_EQ(Manager().GetMonoClassWithAssemblyName("Plain", "QueltHostTest", "QueltMonoHostScripts"),
              ScriptClass("Plain"));
}

TEST(MonoHostScriptManager, CheckedCallsDropASurplusArgumentAndRefuseMismatches)
{
    MonoClass* calls = ScriptClass("Calls");
    MonoMethod* noParameters = mono_class_get_method_from_name(calls, "NoParameters", 0);
    MonoMethod* takesFloat = mono_class_get_method_from_name(calls, "TakesFloat", 1);
    int32_t seven = 7;
    MonoObject* boxedInt = mono_value_box(mono_domain_get(), mono_get_int32_class(), &seven);

    MonoClassField* countField = mono_class_get_field_from_name(calls, "count");
    MonoVTable* vtable = mono_class_vtable(mono_domain_get(), calls);
    int before = 0, after = 0;
    mono_field_static_get_value(vtable, countField, &before);
    // The method takes nothing, yet an argument is passed. The counter must rise by one, which
    // shows that the call was made without the argument and not refused.
    CallMethodChecked(calls, nullptr, noParameters, boxedInt, nullptr);
    mono_field_static_get_value(vtable, countField, &after);
    EXPECT_EQ(after, before + 1);

    LogCapture capture(&ScriptingLogPreprocessor);
    // A missing argument is the opposite case: the call is refused with a log message and a null
    // result.
    EXPECT_EQ(CallMethodChecked(calls, nullptr, takesFloat, nullptr, nullptr), nullptr);
    EXPECT_TRUE(
        capture.Contains("Calling function TakesFloat with no parameters but the function requires 1."));
    // A boxed int for a float parameter is not passed directly: the converting helper
    // (SetupCoroutine.InvokeStatic) converts it.
    float sentinel = -1.0f;
    mono_field_static_set_value(vtable, mono_class_get_field_from_name(calls, "lastFloat"), &sentinel);
    CallMethodChecked(calls, nullptr, takesFloat, boxedInt, nullptr);
    float last = 0.0f;
    mono_field_static_get_value(vtable, mono_class_get_field_from_name(calls, "lastFloat"), &last);
    // Had the integer's bits been read as a float, the result would be about 9.8e-45 instead of 7.
    EXPECT_EQ(last, 7.0f);
    EXPECT_EQ(CallMethodChecked(calls, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_TRUE(capture.Contains("Failed to call function because it was null"));
}

TEST(MonoHostScriptManager, ASecondReloadIsReportedAndStillLoads)
{
    LogCapture capture(&ScriptingLogPreprocessor);
    Object* object = NewGameObject("Reloaded");
    MonoObject* before = ObjectToMonoObjectImpl(object);
    // Keeps the old wrapper within reach through the reload, so that its state can be checked
    // afterwards.
    uint32_t keep = mono_gchandle_new(before, false);
    // The repeated call is only reported; it still runs through and returns success.
    EXPECT_EQ(Manager().ReloadAssembly(Manager().GetAvailableDllAssemblyMask()),
              MonoManager::kReloadSucceeded);
    EXPECT_TRUE(capture.Contains("Reload Assembly may not be called multiple times in the player"));
    // Every wrapper was released: the old one no longer points at the engine object.
    EXPECT_FALSE(IsInstanceValid(mono_gchandle_get_target(keep)));
    // The engine object outlives the reload but forgets its old wrapper, so pointers to wrappers
    // must not be kept across a reload.
    EXPECT_EQ(object->GetCachedMonoObject(), nullptr);
    EXPECT_NE(Manager().GetEngineImage(), nullptr);
    mono_gchandle_free(keep);
    DestroySingleObject(object);
}
