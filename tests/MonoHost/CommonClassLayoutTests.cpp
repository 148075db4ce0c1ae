// The managed classes the script manager looks up at start-up: they all exist, and the fields that
// native code reads in place sit where the engine's records put them.
#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/Camera/ScreenManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "tests/MonoHost/MonoHostTestSupport.h"

#include <cstddef>
#include <gtest/gtest.h>

using namespace MonoHostTest;

namespace
{
// Records the native side reads that have no engine type of their own yet, as the engine will lay
// them out.
struct ScriptParticle
{
    // Four-byte floats without gaps: position at 0, velocity at 12, size at 24, startEnergy at 40
    // and color at 44. That makes 3 + 3 + 5 + 4 = 15 floats, or 60 bytes, the size the managed
    // Particle is held to below.
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;
    float angularVelocity;
    float energy;
    float startEnergy;
    ColorRGBAf color;
};

// Compared with the managed Keyframe by position, not by name: inSlope stands against m_InTangent
// and outSlope against m_OutTangent. Swapping two fields here would move the expected offsets,
// although the total stays 16 bytes.
struct CurveKey
{
    float time;
    float value;
    float inSlope;
    float outSlope;
};

// The managed BoneWeight has separate numbered fields where this record has arrays. Comparing the
// first and last element of each array (offsets 0, 12, 16 and 28) together with the total of 32
// bytes pins both runs of four.
struct VertexBoneWeight
{
    float weight[4];
    SInt32 boneIndex[4];
};

// Mirrors a managed value type that starts with a string reference, so the first member is
// pointer-sized and the integers follow it: offsets 0, 8 and 12 in a 64-bit process.
struct CacheRecord
{
    MonoString* name;
    SInt32 bytesUsed;
    SInt32 expires;
};

// A managed class holding a native record in its first field, followed by an optional second field.
struct NativeRecordHolder
{
    // Present so that the struct matches the whole object in memory. The expected offsets subtract
    // sizeof(MonoObject) again, because FieldOffset counts from the end of the header.
    MonoObject header;
    void* nativeRecord;
    // Compared only for AnimationEvent, whose m_Source follows the record pointer; the other
    // classes checked against this struct use nativeRecord alone.
    SInt32 second;
};

// AssetBundleRequest derives from AsyncOperation, and the runtime places base class fields first.
// The record pointer therefore has to stay ahead of the three references, at the same offset as in
// AsyncOperation itself.
struct BundleRequestLayout
{
    MonoObject header;
    void* nativeRecord;
    MonoObject* bundle;
    MonoString* assetName;
    MonoObject* assetType;
};

// Two pointers straight after the header, so the expected payload offsets are 0 and sizeof(void*).
struct IDListLayout
{
    MonoObject header;
    void* guiState;
    MonoObject* focusableIDs;
};

// Measures the distance inside a live object, as an alternative to offsetof. Both pointers must
// belong to the same object, otherwise the subtraction has no meaning.
size_t Offset(const void* base, const void* member)
{
    return static_cast<size_t>(static_cast<const char*>(member) - static_cast<const char*>(base));
}

MonoClass* EngineClass(const char* name)
{
    return Manager().GetBuiltinMonoClass(name);
}

// The field's offset after the object header (a boxed value type's header too), -1 when missing.
long FieldOffset(MonoClass* klass, const char* field)
{
    // Mono counts a field's offset from the start of the object, header included, even for value
    // types. With a 16-byte header, Keyframe's m_Value is reported at 20 and becomes 4 here. A
    // missing class or field gives -1, which no expected offset can equal, so the comparison fails
    // instead of crashing.
    MonoClassField* f = klass ? mono_class_get_field_from_name(klass, field) : nullptr;
    return f ? static_cast<long>(mono_field_get_offset(f)) - static_cast<long>(sizeof(MonoObject)) : -1;
}

// The instance's size after the object header: the value size for value types.
long PayloadSize(MonoClass* klass)
{
    if (mono_class_is_valuetype(klass))
    {
        // The call reports the alignment through this argument; only the returned size is used.
        // That size already leaves out the header, so nothing is subtracted, unlike the instance
        // size below.
        uint32_t alignment = 0;
        return mono_class_value_size(klass, &alignment);
    }
    return static_cast<long>(mono_class_instance_size(klass)) - static_cast<long>(sizeof(MonoObject));
}

struct FieldCase
{
    const char* className;
    const char* field;
    // Counted from the end of the object header, like the result of FieldOffset. Expectations
    // taken from a struct that includes the header must subtract it first.
    size_t expected;
};

struct SizeCase
{
    const char* className;
    size_t expected;
};
} // namespace

TEST(MonoHostCommonClasses, LookingUpTheCommonClassesReportsNothingMissing)
{
    // The capture has to exist before the rebuild, since the test judges the lookups by the
    // messages logged while they run.
    LogCapture capture(&ScriptingLogPreprocessor);
    Manager().RebuildCommonMonoClasses();
    for (const LoggedMessage& m : capture.Entries())
    {
        EXPECT_EQ(m.text.find("couldn't be found"), std::string::npos) << m.text;
        EXPECT_EQ(m.text.find("Managed "), std::string::npos) << m.text; // a layout mismatch
    }
    // Read after the rebuild, so the pointers checked below are the ones it has just filled in.
    const CommonMonoClasses& c = Manager().GetCommonClasses();
    const struct
    {
        const char* name;
        // An untyped pointer lets classes and methods share one table: the two keyboard control
        // entries are methods, the others are classes. Event is listed twice because two separate
        // members hold it, and either could be null on its own.
        const void* found;
    } required[] = {
        {"Resolution", c.resolution},
        {"Particle", c.particle},
        {"Camera", c.camera},
        {"RenderTexture", c.renderTexture},
        {"LayerMask", c.layerMask},
        {"iPhoneKeyboard", c.iPhoneKeyboard},
        {"Event", c.event},
        {"Event", c.inputEvent},
        {"GUIStyle", c.guiStyle},
        {"AnimationCurve", c.animationCurve},
        {"BoneWeight", c.boneWeight},
        {"AnimationEvent", c.animationEvent},
        {"AssetBundleRequest", c.assetBundleRequest},
        {"AsyncOperation", c.asyncOperation},
        {"CacheIndex", c.cacheIndex},
        {"Keyframe", c.keyframe},
        {"IDList", c.idList},
        {"GetKeyboardControl", c.getKeyboardControl},
        {"SetKeyboardControl", c.setKeyboardControl},
    };
    for (const auto& r : required)
        EXPECT_NE(r.found, nullptr) << r.name;
}

// Each field the engine reads or writes in place, at the offset of the engine record (or, for
// records the engine does not define yet, of the record the native side will use).
TEST(MonoHostCommonClasses, FieldsNativeCodeReadsInPlaceSitWhereTheEngineRecordsPutThem)
{
    // A real object for Offset to measure; only the addresses of its members are used, not their
    // values.
    static const InputEvent event;
    // Needed only for its size. The managed struct has a fourth integer, m_Reserved, which must
    // begin exactly where the engine's record ends: at 12, after three 4-byte integers.
    const Resolution resolution;
    const size_t pointer = sizeof(void*);
    const FieldCase cases[] = {
        {"LayerMask", "m_LayerBits", offsetof(BitField, m_Bits)},
        {"Resolution", "m_Width", offsetof(Resolution, width)},
        {"Resolution", "m_Height", offsetof(Resolution, height)},
        {"Resolution", "m_RefreshRate", offsetof(Resolution, refreshRate)},
        {"Resolution", "m_Reserved", sizeof(resolution)},
        {"Event", "m_Type", Offset(&event, &event.type)},
        {"Event", "m_MousePosition", Offset(&event, &event.mousePosition)},
        {"Event", "m_Delta", Offset(&event, &event.delta)},
        {"Event", "m_Button", Offset(&event, &event.button)},
        {"Event", "m_Modifiers", Offset(&event, &event.modifiers)},
        {"Event", "m_Pressure", Offset(&event, &event.pressure)},
        {"Event", "m_ClickCount", Offset(&event, &event.clickCount)},
        {"Event", "m_Character", Offset(&event, &event.character)},
        {"Event", "m_KeyCode", Offset(&event, &event.keyCode)},
        // The owned command-name buffer closes the record.
        {"Event", "m_CommandString", sizeof(InputEvent) - pointer},
        {"Particle", "m_Position", offsetof(ScriptParticle, position)},
        {"Particle", "m_Velocity", offsetof(ScriptParticle, velocity)},
        {"Particle", "m_Size", offsetof(ScriptParticle, size)},
        {"Particle", "m_Rotation", offsetof(ScriptParticle, rotation)},
        {"Particle", "m_AngularVelocity", offsetof(ScriptParticle, angularVelocity)},
        {"Particle", "m_Energy", offsetof(ScriptParticle, energy)},
        {"Particle", "m_StartEnergy", offsetof(ScriptParticle, startEnergy)},
        {"Particle", "m_Color", offsetof(ScriptParticle, color)},
        {"Keyframe", "m_Time", offsetof(CurveKey, time)},
        {"Keyframe", "m_Value", offsetof(CurveKey, value)},
        {"Keyframe", "m_InTangent", offsetof(CurveKey, inSlope)},
        {"Keyframe", "m_OutTangent", offsetof(CurveKey, outSlope)},
        {"BoneWeight", "m_Weight0", offsetof(VertexBoneWeight, weight[0])},
        {"BoneWeight", "m_Weight3", offsetof(VertexBoneWeight, weight[3])},
        {"BoneWeight", "m_BoneIndex0", offsetof(VertexBoneWeight, boneIndex[0])},
        {"BoneWeight", "m_BoneIndex3", offsetof(VertexBoneWeight, boneIndex[3])},
        {"CacheIndex", "name", offsetof(CacheRecord, name)},
        {"CacheIndex", "bytesUsed", offsetof(CacheRecord, bytesUsed)},
        {"CacheIndex", "expires", offsetof(CacheRecord, expires)},
        {"AsyncOperation", "m_NativeRecord", offsetof(NativeRecordHolder, nativeRecord) - sizeof(MonoObject)},
        {"AssetBundleRequest", "m_NativeRecord",
         offsetof(BundleRequestLayout, nativeRecord) - sizeof(MonoObject)},
        {"AssetBundleRequest", "m_Bundle", offsetof(BundleRequestLayout, bundle) - sizeof(MonoObject)},
        {"AssetBundleRequest", "m_AssetName", offsetof(BundleRequestLayout, assetName) - sizeof(MonoObject)},
        {"AssetBundleRequest", "m_AssetType", offsetof(BundleRequestLayout, assetType) - sizeof(MonoObject)},
        {"AnimationCurve", "m_NativeRecord", offsetof(NativeRecordHolder, nativeRecord) - sizeof(MonoObject)},
        {"AnimationEvent", "m_NativeRecord", offsetof(NativeRecordHolder, nativeRecord) - sizeof(MonoObject)},
        {"AnimationEvent", "m_Source", offsetof(NativeRecordHolder, second) - sizeof(MonoObject)},
        {"iPhoneKeyboard", "m_NativeRecord", offsetof(NativeRecordHolder, nativeRecord) - sizeof(MonoObject)},
        {"IDList", "m_GUIState", offsetof(IDListLayout, guiState) - sizeof(MonoObject)},
        {"IDList", "m_FocusableIDs", offsetof(IDListLayout, focusableIDs) - sizeof(MonoObject)},
    };
    // A missing class ends the test, while a wrong offset lets the loop go on, so one run reports
    // all misplaced fields. The size checks further down rely on this stop: each class they name
    // also appears in this table, and PayloadSize does not accept null.
    for (const FieldCase& f : cases)
    {
        MonoClass* klass = EngineClass(f.className);
        ASSERT_NE(klass, nullptr) << f.className;
        EXPECT_EQ(FieldOffset(klass, f.field), static_cast<long>(f.expected))
            << f.className << "." << f.field;
    }

    // Offsets alone would not notice a field added at the end of a managed struct. The total size
    // does, and it matters wherever native code steps through an array of these records.
    const SizeCase sizes[] = {
        {"LayerMask", sizeof(BitField)},
        {"Resolution", 4 * sizeof(SInt32)}, // one integer more than the engine's record, always 0
        {"Event", sizeof(InputEvent)},
        {"Particle", 15 * sizeof(float)},
        {"Keyframe", sizeof(CurveKey)},
        {"BoneWeight", 32},
        {"CacheIndex", sizeof(CacheRecord)},
    };
    for (const SizeCase& s : sizes)
        EXPECT_EQ(PayloadSize(EngineClass(s.className)), static_cast<long>(s.expected)) << s.className;
}

TEST(MonoHostCommonClasses, EngineClassShellsSitInTheManagedClassTree)
{
    // Each pair must hold directly or through further base classes; the check does not ask for an
    // immediate parent.
    const struct
    {
        const char* derived;
        const char* base;
    } cases[] = {
        {"Camera", "Behaviour"},
        {"Texture", "Object"},
        {"RenderTexture", "Texture"},
        {"Texture2D", "Texture"},
        {"Font", "Object"},
        {"AssetBundle", "Object"},
        {"AssetBundleRequest", "AsyncOperation"},
    };
    for (const auto& c : cases)
    {
        MonoClass* derived = EngineClass(c.derived);
        MonoClass* base = EngineClass(c.base);
        ASSERT_NE(derived, nullptr) << c.derived;
        // The last argument leaves interfaces out, so only the chain of base classes counts.
        EXPECT_TRUE(mono_class_is_subclass_of(derived, base, false)) << c.derived << " : " << c.base;
    }
}

// The GUI manager moves the keyboard focus through the two static methods it looked up; what one
// writes the other reads back, and the script-side keyboard control sees it.
TEST(MonoHostCommonClasses, TheKeyboardControlMethodsWriteAndReadTheSameControl)
{
    const CommonMonoClasses& c = Manager().GetCommonClasses();
    ASSERT_NE(c.getKeyboardControl, nullptr);
    ASSERT_NE(c.setKeyboardControl, nullptr);
    // Several values in a row show that each write replaces the one before, including a return to
    // 0 and a negative number that must keep its sign.
    for (SInt32 control : {42, 0, -3})
    {
        // An int parameter is passed to the runtime as the address of its value. The null object
        // in the calls below is there because both methods are static.
        void* args[] = {&control};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(c.setKeyboardControl, nullptr, args, &exception);
        ASSERT_EQ(exception, nullptr);
        // The runtime hands back an int result as a boxed object, which is why it is checked for
        // null and unboxed before the comparison.
        MonoObject* boxed = mono_runtime_invoke(c.getKeyboardControl, nullptr, nullptr, &exception);
        ASSERT_EQ(exception, nullptr);
        ASSERT_NE(boxed, nullptr);
        EXPECT_EQ(*static_cast<SInt32*>(mono_object_unbox(boxed)), control);
    }
}

TEST(MonoHostCommonClasses, LayerNamesAndNumbersGoThroughTheTagManagersTables)
{
    MonoClass* layerMask = EngineClass("LayerMask");
    ASSERT_NE(layerMask, nullptr);
    // The lookup goes by name and number of parameters, here one, so a changed signature shows up
    // as a null method.
    MonoMethod* toName = mono_class_get_method_from_name(layerMask, "LayerToName", 1);
    MonoMethod* toLayer = mono_class_get_method_from_name(layerMask, "NameToLayer", 1);
    ASSERT_NE(toName, nullptr);
    ASSERT_NE(toLayer, nullptr);

    const struct
    {
        SInt32 layer;
        // Layer 3 has no name, and 32 and -1 lie outside the layers; all three must give an empty
        // string and no exception.
        const char* name;
    } names[] = {{0, "Default"}, {4, "Water"}, {3, ""}, {32, ""}, {-1, ""}};
    for (const auto& n : names)
    {
        // The argument array needs a pointer to non-const data, so the constant table entry is
        // copied first.
        SInt32 layer = n.layer;
        void* args[] = {&layer};
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(toName, nullptr, args, &exception);
        ASSERT_EQ(exception, nullptr);
        // A string result is the object itself and not a box, so it is cast where the integer
        // result further down is unboxed.
        EXPECT_EQ(MonoStringToCpp(reinterpret_cast<MonoString*>(result)), n.name) << n.layer;
    }

    const struct
    {
        const char* name;
        SInt32 layer;
    } layers[] = {{"Ignore Raycast", 2}, {"TransparentFX", 1}, {"No such layer", -1}};
    for (const auto& l : layers)
    {
        // A string is a reference type, so the object pointer itself goes into the array, not the
        // address of a variable holding it.
        void* args[] = {MonoStringNew(l.name)};
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(toLayer, nullptr, args, &exception);
        ASSERT_EQ(exception, nullptr);
        EXPECT_EQ(*static_cast<SInt32*>(mono_object_unbox(result)), l.layer) << l.name;
    }
}
