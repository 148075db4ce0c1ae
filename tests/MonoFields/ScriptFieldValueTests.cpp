// What reading, writing and remapping do with each field kind of a live script instance.
#include "tests/MonoFields/MonoFieldsTestSupport.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoScriptFields.h"
#include "Runtime/Serialize/TransferFunctions/TransferKinds.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <gtest/gtest.h>
#include <map>

using namespace MonoFieldsTest;

namespace
{
MonoObject* NewInstance(const char* className)
{
    return MakeBehaviour(className)->GetInstance();
}

// Returns null for a null field. The cast is unchecked, so `name` must be a field that holds an
// array.
MonoArray* GetArray(MonoObject* object, const char* name)
{
    return reinterpret_cast<MonoArray*>(GetObject(object, name));
}

// Elements of a reference class start as null and no constructor runs; the tests use this to see
// who creates the elements.
MonoArray* NewArray(const char* elementClass, int length)
{
    return mono_array_new(mono_domain_get(), ScriptClass(elementClass), length);
}

// Keeps a managed object identifiable across collections (the collector may move it).
class Handle
{
public:
    // The second argument asks for an unpinned handle: the object stays alive but may still move.
    // Each Handle frees its GC handle once, in the destructor.
    explicit Handle(MonoObject* object) : m_Handle(mono_gchandle_new(object, false)) {}
    ~Handle() { mono_gchandle_free(m_Handle); }
    // Looks up the current address at each call, so compare the result at once and don't keep it
    // across calls that can allocate.
    MonoObject* Get() const { return mono_gchandle_get_target(m_Handle); }

private:
    uint32_t m_Handle;
};

// Maps instance IDs through a table and records what it was asked.
class MapFunctor : public GenerateIDFunctor
{
public:
    std::map<SInt32, SInt32> table;
    std::vector<std::pair<SInt32, TransferMetaFlags>> calls;
    // An ID without a table entry comes back unchanged, so references that a test doesn't map stay
    // as they are. Every question is recorded, including those for null references, which ask with
    // 0.
    SInt32 GenerateInstanceID(SInt32 id, TransferMetaFlags flags) override
    {
        calls.push_back({id, flags});
        auto found = table.find(id);
        return found != table.end() ? found->second : id;
    }
};

// Runs the remap over the script data alone, without the component's engine fields. The functor is
// passed by address and has to be set before the transfer starts.
void Remap(MonoObject* instance, MapFunctor& functor, bool writeBack)
{
    RemapPPtrTransfer remap(0, writeBack);
    remap.SetGenerateIDFunctor(&functor);
    TransferScriptInstance info = MakeTransferScriptInstance(instance, mono_object_get_class(instance));
    TransferScriptData(info, remap);
}
} // namespace

TEST(ScriptFieldValues, EveryKindRoundTripsIntoAFreshInstance)
{
    Object* target = MakeEngineObject();
    MonoObject* source = NewInstance("AllKinds");
    MonoObject* wrapper = ObjectToMonoObject(target);
    Call(nullptr, "Fill", {source, wrapper}, ScriptClass("AllKinds"));
    const Bytes bytes = WriteScriptData(source);

    MonoObject* copy = NewInstance("AllKinds");
    ASSERT_TRUE(ReadScriptData(copy, bytes));
    MonoObject* differences = Call(nullptr, "Compare", {source, copy}, ScriptClass("AllKinds"));
    EXPECT_EQ(MonoStringToCpp(reinterpret_cast<MonoString*>(differences)), "");
    EXPECT_EQ(GetInt(copy, "notSaved"), 7); // the constructor's value
    // Writing the copy again checks the bytes as well, independently of what the script's Compare
    // looks at.
    EXPECT_EQ(WriteScriptData(copy), bytes);
}

TEST(ScriptFieldValues, NullStringsAndArraysReadBackEmptyNotNull)
{
    MonoObject* source = NewInstance("Lists");
    // Nulls are written like empty values, with a count of 0, so the difference is lost and the
    // reader creates empty objects.
    const Bytes bytes = WriteScriptData(source);
    MonoObject* copy = NewInstance("Lists");
    ASSERT_TRUE(ReadScriptData(copy, bytes));
    EXPECT_EQ(GetString(copy, "text"), "");
    for (const char* name : {"values", "array", "innerArray", "refArray", "empties"})
    {
        MonoArray* array = GetArray(copy, name);
        ASSERT_NE(array, nullptr) << name;
        EXPECT_EQ(mono_array_length(array), 0u) << name;
    }
    EXPECT_EQ(CallInt(copy, "ListCount"), 0);
}

TEST(ScriptFieldValues, WritingGivesNullListsAndEmbeddedFieldsAndElementsNewObjects)
{
    MonoObject* source = NewInstance("Lists");
    SetObject(source, "innerArray", reinterpret_cast<MonoObject*>(NewArray("Inner", 2)));
    // Called for its effect on the source, so the returned bytes are ignored. The write itself
    // replaces the nulls in the live instance.
    WriteScriptData(source);
    EXPECT_EQ(CallInt(source, "InnersCount"), 0);
    EXPECT_EQ(CallInt(source, "RefsCount"), 0);
    EXPECT_NE(GetObject(source, "single"), nullptr);
    EXPECT_EQ(CallInt(source, "InnerArrayNulls"), 0);
    MonoObject* first = mono_array_get(GetArray(source, "innerArray"), MonoObject*, 0);
    // 42 is set by Inner's constructor, so the new elements are properly constructed and not just
    // zeroed memory.
    EXPECT_EQ(GetInt(first, "marker"), 42);
}

TEST(ScriptFieldValues, ReadingAListReplacesItsItemsByExactlyTheStoredCount)
{
    MonoObject* source = NewInstance("Lists");
    int capacity = 8;
    int count = 3;
    Call(source, "MakeList", {&capacity, &count});
    const Bytes bytes = WriteScriptData(source);

    MonoObject* copy = NewInstance("Lists");
    int otherCapacity = 16;
    int otherCount = 10;
    Call(copy, "MakeList", {&otherCapacity, &otherCount});
    // The read allocates and may trigger a collection, so the list is remembered by handle and not
    // by address.
    Handle list(GetObject(copy, "list"));
    ASSERT_TRUE(ReadScriptData(copy, bytes));
    EXPECT_EQ(GetObject(copy, "list"), list.Get()); // the list object stays
    EXPECT_EQ(CallInt(copy, "ListCount"), 3);
    // The copy began with 10 items in a capacity of 16. A capacity of 3 shows that the storage
    // behind the list was replaced as well, not just its count lowered.
    EXPECT_EQ(CallInt(copy, "ListCapacity"), 3);
}

TEST(ScriptFieldValues, ValueArraysAreAlwaysNewEmbeddedArraysOfTheSameLengthAreKept)
{
    MonoObject* source = NewInstance("Lists");
    int three = 3;
    Call(source, "MakeArray", {&three});
    SetObject(source, "innerArray", reinterpret_cast<MonoObject*>(NewArray("Inner", 2)));
    // Must run before the next line, which needs an object in element 0. The second write then
    // stores that element's 17.
    WriteScriptData(source); // fills the null elements
    SetInt(mono_array_get(GetArray(source, "innerArray"), MonoObject*, 0), "a", 17);
    const Bytes bytes = WriteScriptData(source);

    MonoObject* copy = NewInstance("Lists");
    Call(copy, "MakeArray", {&three});
    SetObject(copy, "innerArray", reinterpret_cast<MonoObject*>(NewArray("Inner", 2)));
    MonoObject* keptElement = mono_object_new(mono_domain_get(), ScriptClass("Inner"));
    // mono_object_new only allocates; this call runs the constructor.
    mono_runtime_object_init(keptElement);
    // `marker` is not serialized, so 555 survives the read only if this very object is kept.
    SetInt(keptElement, "marker", 555);
    // Stores through Mono's write barrier, which a plain assignment into the array would bypass.
    // Element 1 stays null.
    mono_array_setref(GetArray(copy, "innerArray"), 0, keptElement);
    Handle oldInts(GetObject(copy, "array"));
    Handle oldInners(GetObject(copy, "innerArray"));

    ASSERT_TRUE(ReadScriptData(copy, bytes));
    // The handle keeps the old array alive, so the new one cannot happen to get the same address
    // and the comparison is meaningful.
    EXPECT_NE(GetObject(copy, "array"), oldInts.Get());
    EXPECT_EQ(GetObject(copy, "innerArray"), oldInners.Get());
    MonoObject* first = mono_array_get(GetArray(copy, "innerArray"), MonoObject*, 0);
    EXPECT_EQ(GetInt(first, "marker"), 555); // the same element object, read into
    EXPECT_EQ(GetInt(first, "a"), 17);

    // Another length: a new array of new elements with their constructor values.
    SetObject(copy, "innerArray", reinterpret_cast<MonoObject*>(NewArray("Inner", 5)));
    // The data holds two elements and the field an array of five, so the lengths differ and the
    // old array is not reused.
    ASSERT_TRUE(ReadScriptData(copy, bytes));
    MonoArray* inners = GetArray(copy, "innerArray");
    ASSERT_EQ(mono_array_length(inners), 2u);
    // 42 and not 555: the element comes from the constructor, and only its serialized fields, such
    // as `a`, come from the data.
    EXPECT_EQ(GetInt(mono_array_get(inners, MonoObject*, 0), "marker"), 42);
    EXPECT_EQ(GetInt(mono_array_get(inners, MonoObject*, 0), "a"), 17);
}

TEST(ScriptFieldValues, ReferencesReadAsTheirWrappersOrNull)
{
    Object* target = MakeEngineObject();
    MonoBehaviour* sameClass = MakeBehaviour("Lists");
    MonoBehaviour* otherClass = MakeBehaviour("AllKinds");
    MonoObject* source = NewInstance("Lists");
    SetObject(source, "reference", ObjectToMonoObject(target));
    SetObject(source, "other", sameClass->GetInstance());
    const Bytes bytes = WriteScriptData(source);

    // The wrong-class case: data that names an AllKinds component in the field of type Selection.
    Bytes wrong = bytes;
    // wrongClass is the last field, and a reference takes two words with the instance ID first.
    // Data of 100 bytes would have that ID at bytes 92 to 95.
    const size_t wrongAt = wrong.size() - 8;
    const Bytes id = Int32s({otherClass->GetInstanceID()});
    std::copy(id.begin(), id.end(), wrong.begin() + static_cast<long>(wrongAt));

    MonoObject* copy = NewInstance("Lists");
    // Filled with a valid component beforehand, so the null expected later must come from the read
    // and not from a field that was never set.
    SetObject(copy, "wrongClass", MakeBehaviour("Selection")->GetInstance());
    ASSERT_TRUE(ReadScriptData(copy, wrong));
    EXPECT_EQ(GetWrapperInstanceID(GetObject(copy, "reference")), target->GetInstanceID());
    EXPECT_EQ(GetObject(copy, "other"), sameClass->GetInstance());
    EXPECT_EQ(GetObject(copy, "wrongClass"), nullptr);

    // A stored 0 clears the field.
    SetObject(copy, "reference", ObjectToMonoObject(target));
    // A fresh instance has null references, so its data stores 0 for `reference`, and reading that
    // has to remove the wrapper set just before.
    ASSERT_TRUE(ReadScriptData(copy, WriteScriptData(NewInstance("Lists"))));
    EXPECT_EQ(GetObject(copy, "reference"), nullptr);
}

TEST(ScriptFieldValues, ADestroyedObjectsWrapperStillWritesItsID)
{
    Object* target = MakeEngineObject();
    // Fetched now because `target` must not be used after it is destroyed.
    const SInt32 id = target->GetInstanceID();
    MonoObject* source = NewInstance("Lists");
    SetObject(source, "reference", ObjectToMonoObject(target));
    DestroySingleObject(target);
    const Bytes bytes = WriteScriptData(source);
    // reference is followed by other and wrongClass (8 bytes each).
    ASSERT_GE(bytes.size(), 24u);
    // Three references of 8 bytes end the data, so `reference` begins 24 bytes before the end. Its
    // first word is the ID and its second is 0.
    EXPECT_EQ(Bytes(bytes.end() - 24, bytes.end() - 16), Int32s({id, 0}));
}

TEST(ScriptFieldValues, RemapWithWriteBackReplacesEveryReference)
{
    Object* from = MakeEngineObject();
    Object* to = MakeEngineObject();
    MonoObject* instance = NewInstance("Lists");
    MonoObject* fromWrapper = ObjectToMonoObject(from);
    SetObject(instance, "reference", fromWrapper);
    // The element class is taken from the wrapper, so it suits the object stored. The second
    // element is left null to see how the remap treats it.
    MonoArray* refs = mono_array_new(mono_domain_get(), mono_object_get_class(fromWrapper), 2);
    mono_array_setref(refs, 0, fromWrapper);
    SetObject(instance, "refArray", reinterpret_cast<MonoObject*>(refs));

    MapFunctor functor;
    functor.table[from->GetInstanceID()] = to->GetInstanceID();
    Remap(instance, functor, true);

    EXPECT_EQ(GetWrapperInstanceID(GetObject(instance, "reference")), to->GetInstanceID());
    MonoArray* remapped = GetArray(instance, "refArray");
    ASSERT_EQ(mono_array_length(remapped), 2u);
    EXPECT_EQ(GetWrapperInstanceID(mono_array_get(remapped, MonoObject*, 0)), to->GetInstanceID());
    EXPECT_EQ(mono_array_get(remapped, MonoObject*, 1), nullptr);
    // A null list of references becomes an empty one.
    EXPECT_EQ(CallInt(instance, "RefsCount"), 0);
    for (const auto& call : functor.calls)
        EXPECT_EQ(call.second & 0x800u, 0x800u);
    // refs (empty), refArray (2), single's none, reference, other, wrongClass.
    EXPECT_EQ(functor.calls.size(), 5u);
}

TEST(ScriptFieldValues, RemapWithoutWriteBackStoresNoReference)
{
    Object* from = MakeEngineObject();
    Object* to = MakeEngineObject();
    MonoObject* instance = NewInstance("Lists");
    SetObject(instance, "reference", ObjectToMonoObject(from));

    MapFunctor functor;
    functor.table[from->GetInstanceID()] = to->GetInstanceID();
    Remap(instance, functor, false);

    // The functor did answer with the ID of `to`, but without write-back the answer is dropped.
    EXPECT_EQ(GetWrapperInstanceID(GetObject(instance, "reference")), from->GetInstanceID());
    // Unlike the null list, a null array stays null here, as storing an array would be a
    // write-back too.
    EXPECT_EQ(GetObject(instance, "refArray"), nullptr);
    // Null lists and embedded fields still receive objects, as in every kind.
    EXPECT_EQ(CallInt(instance, "RefsCount"), 0);
    EXPECT_NE(GetObject(instance, "single"), nullptr);
    // The empty list and the null array ask nothing; then reference, other and wrongClass.
    ASSERT_EQ(functor.calls.size(), 3u);
    // `reference` comes first because the list and the array before it contribute no calls.
    EXPECT_EQ(functor.calls[0].first, from->GetInstanceID());
}

TEST(ScriptFieldValues, EmbeddedArrayCountsAreRefusedWhenTheDataCannotHoldThem)
{
    MonoObject* source = NewInstance("Lists");
    SetObject(source, "innerArray", reinterpret_cast<MonoObject*>(NewArray("Inner", 2)));
    const Bytes bytes = WriteScriptData(source);
    // list, array and inners are empty (one count each); innerArray's count follows.
    ASSERT_EQ(Bytes(bytes.begin() + 12, bytes.begin() + 16), Int32s({2}));
    // An Inner stores at least an int, a three-float vector and a string length, 20 bytes in all.
    // A count of 1000 would need 20000 bytes, far more than two elements take up, so it can be
    // refused from the count alone.
    for (SInt32 count : {-1, 1000, 0x7fffffff})
    {
        Bytes corrupt = bytes;
        const Bytes stored = Int32s({count});
        std::copy(stored.begin(), stored.end(), corrupt.begin() + 12);
        MonoObject* copy = NewInstance("Lists");
        LogCapture log(&ScriptingLogPreprocessor);
        EXPECT_FALSE(ReadScriptData(copy, corrupt)) << count;
        EXPECT_TRUE(log.Contains("corrupted")) << count;
        // Still null, so the refusal comes before an array is put into the field.
        EXPECT_EQ(GetObject(copy, "innerArray"), nullptr) << count;
    }
}

TEST(ScriptFieldValues, ArraysOfElementsWithoutDataAreBoundedByTheCap)
{
    MonoObject* source = NewInstance("Empties");
    SetObject(source, "empties", reinterpret_cast<MonoObject*>(NewArray("Empty", 1000)));
    const Bytes bytes = WriteScriptData(source);
    // 1000 elements add nothing beyond the count, and the 5 is the int after the array. The size
    // of the remaining data therefore cannot limit the count, and a fixed maximum has to.
    ASSERT_EQ(bytes, Int32s({1000, 5}));
    MonoObject* copy = NewInstance("Empties");
    ASSERT_TRUE(ReadScriptData(copy, bytes));
    EXPECT_EQ(mono_array_length(GetArray(copy, "empties")), 1000u);

    LogCapture log(&ScriptingLogPreprocessor);
    // One above the maximum, the smallest count that must be refused.
    EXPECT_FALSE(ReadScriptData(NewInstance("Empties"), Int32s({kMaxScriptArrayCount + 1, 5})));
    EXPECT_TRUE(log.Contains("corrupted"));
}

TEST(ScriptFieldValues, CutDataFailsTheReadWithoutCrashing)
{
    Object* target = MakeEngineObject();
    MonoObject* source = NewInstance("AllKinds");
    Call(nullptr, "Fill", {source, ObjectToMonoObject(target)}, ScriptClass("AllKinds"));
    const Bytes bytes = WriteScriptData(source);
    // The cuts take off the last byte, drop about half of the data, and leave just 3 bytes, which
    // is less than one complete word.
    for (size_t cut : {bytes.size() - 1, bytes.size() / 2, size_t(3)})
    {
        LogCapture log(&ScriptingLogPreprocessor);
        EXPECT_FALSE(ReadScriptData(NewInstance("AllKinds"), Bytes(bytes.begin(), bytes.begin() + cut)))
            << cut;
    }
}

TEST(ScriptFieldValues, CurveFieldsTransferAsTheirEngineCurve)
{
    MonoObject* source = NewInstance("CurveHolder");
    Call(source, "Fill");
    const Bytes bytes = WriteScriptData(source);
    // Key count, two keys of four floats, the two wrap codes, then the int after it.
    ASSERT_EQ(bytes.size(), 4u + 32u + 8u + 4u);

    // The fresh instance's field is null: reading makes its curve.
    MonoObject* copy = NewInstance("CurveHolder");
    // Confirms the starting point: the curve found after the read cannot have been there before.
    ASSERT_EQ(GetObject(copy, "curve"), nullptr);
    ASSERT_TRUE(ReadScriptData(copy, bytes));
    const std::string described = MonoStringToCpp(reinterpret_cast<MonoString*>(Call(copy, "Describe")));
    EXPECT_EQ(described, MonoStringToCpp(reinterpret_cast<MonoString*>(Call(source, "Describe"))));
    // Keys are time, value, in and out tangent. Time 3 loops over the range 0 to 2 back to time 1,
    // halfway: 0.5 * 1 + 0.125 * (2 * 2) + 0.5 * 5 - 0.125 * (-1 * 2) = 3.75. The 9 is the int
    // after the curve, so the read also ended at the right place.
    EXPECT_EQ(described, "2 keys (0 1 0 2) (2 5 -1 0) post Loop at 3: 3.750 after 9");
    EXPECT_EQ(WriteScriptData(copy), bytes);

    const TypeTree tree = ScriptTypeTree(copy);
    const TypeTree* curve = FindAttributeInTypeTree(tree, "curve");
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->m_Type, "AnimationCurve");
    // The keys and the two wrap codes, matching the parts counted in the size above.
    EXPECT_EQ(curve->m_Children.size(), 3u);
}
