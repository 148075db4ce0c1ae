// Which script fields take part, in which order, and their wire form and type-tree nodes.
#include "tests/MonoFields/MonoFieldsTestSupport.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptFields.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <functional>
#include <gtest/gtest.h>

using namespace MonoFieldsTest;

namespace
{
// Only the managed instance is returned. The component behind it is not destroyed here, and the
// tests have no further use for it.
MonoObject* NewInstance(const char* className)
{
    return MakeBehaviour(className)->GetInstance();
}
} // namespace

// The whole byte vector is compared, so one field too many or too few changes the result. Four
// ints make exactly 16 bytes.
TEST(ScriptFieldSelection, OnlyPublicAndSerializeFieldMembersOfSupportedKindsAreWritten)
{
    // pub, privSerialized, protSerialized and last; private, protected, internal, static, read-only,
    // constant and [NonSerialized] fields and the unsupported kinds leave nothing.
    EXPECT_EQ(WriteScriptData(NewInstance("Selection")), Int32s({1, 3, 12, 11}));
}

TEST(ScriptFieldSelection, SerializePrivateVariablesCountsForItsOwnClassLevelOnly)
{
    struct Case
    {
        const char* className;
        Bytes expected;
    };
    const Case cases[] = {
        // The base's private field stays out: only the derived class carries the attribute.
        {"PrivDerived", Int32s({2, 3})},
        // Both levels carry it; base fields come first.
        {"PrivDerived2", Int32s({4, 5})},
    };
    // If the private field of PrivDerived's base were taken along, the data would be 12 bytes with
    // the base's value in front, not the 8 bytes expected.
    for (const Case& c : cases)
        EXPECT_EQ(WriteScriptData(NewInstance(c.className)), c.expected) << c.className;
}

TEST(ScriptFieldSelection, ByteSizedFieldsArePaddedToFourBytes)
{
    // Five fields of four bytes each make 20 bytes. The second is 0x01020304 with its low byte
    // first, while 1, 1 and 0 around it are single bytes followed by three zeros.
    const Bytes expected = {1, 0, 0, 0, 4, 3, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0};
    EXPECT_EQ(WriteScriptData(NewInstance("Padding")), expected);
}

TEST(ScriptFieldSelection, EnumsOfOtherWidthsAreReportedAndLeaveNoData)
{
    MonoObject* instance = NewInstance("Unsupported");
    // Begins after the instance was made, so only messages from the write are counted.
    LogCapture log(&ScriptingLogPreprocessor);
    EXPECT_EQ(WriteScriptData(instance), Int32s({1, 2}));
    // The first text is also the beginning of the second, so the message for shortEnums matches
    // both searches: 1 + 1 = 2 here and 1 below.
    EXPECT_EQ(log.Count("Unsupported enum type: shortEnum"), 2); // the field and the array field
    EXPECT_EQ(log.Count("Unsupported enum type: shortEnums"), 1);
}

TEST(ScriptFieldSelection, EmbeddingStopsAtDepthEightAndSkipsOwnClassFields)
{
    MonoObject* instance = NewInstance("Nesting");
    // node: its value only (its Node field is of its own class); cycle: levels 1 to 7 write two ints
    // each, the level at depth 8 only the int before its first class field; then tail.
    const Bytes bytes = WriteScriptData(instance);
    // In words: 1 for node, 7 * 2 + 1 = 15 for cycle and 1 for tail, together 17 words or 68
    // bytes.
    ASSERT_EQ(bytes.size(), 4u * (1 + 15 + 1));
    // The tail value is still last, so cutting off the nesting does not end the fields of the
    // outer object.
    EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()), Int32s({3}));

    const TypeTree tree = ScriptTypeTree(instance);
    // The path has eight names, which is depth 8 counting `cycle` as 1. Its only child is the int;
    // the class field and whatever follows it at that level are left out.
    const TypeTree* deepest = FindAttributeInTypeTree(tree, "cycle.b.a.b.a.b.a.b");
    ASSERT_NE(deepest, nullptr);
    ASSERT_EQ(deepest->m_Children.size(), 1u);
    EXPECT_EQ(deepest->m_Children.front().m_Name, "b");
    const TypeTree* seventh = FindAttributeInTypeTree(tree, "cycle.b.a.b.a.b.a");
    ASSERT_NE(seventh, nullptr);
    // One level higher nothing is cut: two ints and the embedded object make three children.
    EXPECT_EQ(seventh->m_Children.size(), 3u);
    // A field of the class that contains it is dropped at once, whatever the depth.
    EXPECT_EQ(FindAttributeInTypeTree(tree, "node.next"), nullptr);
    EXPECT_NE(FindAttributeInTypeTree(tree, "tail"), nullptr);
}

TEST(ScriptFieldSelection, TypeTreeNodesCarryTheKindsTypeNamesAndFlags)
{
    MonoObject* instance = NewInstance("AllKinds");
    const TypeTree tree = ScriptTypeTree(instance);
    // In the table 0x800 is on every node. 0x100 is added for bools, which tells them from bytes
    // and byte enums of the same type name "UInt8", and 0x001 for the two parts of a reference.
    // Arrays of embedded objects carry the element class's name where other arrays and lists say
    // "vector".
    struct Case
    {
        const char* path;
        const char* type;
        TransferMetaFlags flags;
    };
    const Case cases[] = {
        {"flag", "UInt8", 0x900},
        {"small", "UInt8", 0x800},
        {"number", "int", 0x800},
        {"real", "float", 0x800},
        {"precise", "double", 0x800},
        {"text", "string", 0x800},
        {"byteEnum", "UInt8", 0x800},
        {"intEnum", "int", 0x800},
        {"v2", "Vector2f", 0x800},
        {"v3", "Vector3f", 0x800},
        {"v4", "Vector4f", 0x800},
        {"q", "Quaternionf", 0x800},
        {"m", "Matrix4x4f", 0x800},
        {"r", "Rectf", 0x800},
        {"c", "ColorRGBA", 0x800},
        {"reference", "PPtr<$Object>", 0x800},
        {"reference.m_FileID", "SInt32", 0x801},
        {"reference.m_PathID", "SInt32", 0x801},
        {"inner", "Inner", 0x800},
        {"inner.a", "int", 0x800},
        {"inner.v", "Vector3f", 0x800},
        {"ints", "vector", 0x800},
        {"ints.Array", "Array", 0x800},
        {"ints.Array.size", "SInt32", 0x800},
        {"ints.Array.data", "int", 0x800},
        {"bools.Array.data", "UInt8", 0x900},
        {"bytes.Array.data", "UInt8", 0x800},
        {"strings.Array.data", "string", 0x800},
        {"vectors.Array.data", "Vector3f", 0x800},
        {"byteEnums.Array.data", "UInt8", 0x800},
        {"intEnums.Array.data", "int", 0x800},
        {"references.Array.data", "PPtr<$Object>", 0x800},
        {"intList", "vector", 0x800},
        {"intList.Array.data", "int", 0x800},
        {"stringList.Array.data", "string", 0x800},
        {"referenceList.Array.data", "PPtr<$Object>", 0x800},
        {"innerArray", "Inner", 0x800},
        {"innerArray.Array", "Array", 0x800},
        {"innerArray.Array.data", "Generic Mono", 0x800},
        {"innerArray.Array.data.s", "string", 0x800},
        {"innerList.Array.data.a", "int", 0x800},
    };
    // These three bits are masked out before the comparison, so the table lists only the remaining
    // flags and says nothing about them.
    const TransferMetaFlags kLayoutFlags = 0x2000 | 0x4000 | 0x8000;
    for (const Case& c : cases)
    {
        const TypeTree* node = FindAttributeInTypeTree(tree, c.path);
        // The node is dereferenced next, so a missing path ends the whole test here and the rest
        // of the table goes unchecked.
        ASSERT_NE(node, nullptr) << c.path;
        EXPECT_EQ(node->m_Type, c.type) << c.path;
        EXPECT_EQ(node->m_MetaFlag & ~kLayoutFlags, c.flags) << c.path;
    }
    EXPECT_EQ(FindAttributeInTypeTree(tree, "notSaved"), nullptr);
    EXPECT_NE(FindAttributeInTypeTree(tree, "matrices.Array.data"), nullptr);
}

TEST(ScriptFieldSelection, FixedSizeNodesAddressTheManagedFieldAndContainersNone)
{
    MonoObject* instance = NewInstance("AllKinds");
    const TypeTree tree = ScriptTypeTree(instance);
    // For a class, Mono counts field offsets from the start of the object with its header, so the
    // object pointer itself is the base. It is a raw address, as are the tree's pointers, and both
    // hold only while the object is not moved.
    char* base = reinterpret_cast<char*>(instance);
    for (const char* name : {"flag", "number", "precise", "v3", "m", "c"})
    {
        const TypeTree* node = FindAttributeInTypeTree(tree, name);
        ASSERT_NE(node, nullptr) << name;
        EXPECT_EQ(node->m_DirectPtr, base + mono_field_get_offset(Field(instance, name))) << name;
    }
    // The value of these fields lies behind a managed reference, not in the field itself. An
    // element node such as ints.Array.data stands for all elements, so it has no single address.
    for (const char* name : {"text", "reference", "ints", "intList", "innerArray", "ints.Array.data"})
    {
        const TypeTree* node = FindAttributeInTypeTree(tree, name);
        ASSERT_NE(node, nullptr) << name;
        EXPECT_EQ(node->m_DirectPtr, nullptr) << name;
    }
}

TEST(ScriptFieldSelection, ListAndArrayOfTheSameIntsShareWireFormAndTreeLayout)
{
    MonoObject* instance = NewInstance("Lists");
    int capacity = 8;
    int count = 3;
    // Value-type arguments are passed to Mono as pointers to the values, so both ints must outlive
    // the call.
    Call(instance, "MakeList", {&capacity, &count});
    Call(instance, "MakeArray", {&count});
    const Bytes bytes = WriteScriptData(instance);
    // Covers both ranges read below: a count and three ints are 16 bytes, once for the list and
    // once for the array.
    ASSERT_GE(bytes.size(), 32u);
    // A list of capacity 8 writes its 3 items, exactly like the array of 3.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 16), Int32s({3, 1, 2, 3}));
    // The array's data follows directly after the list's, without the five unused slots of the
    // list's capacity.
    EXPECT_EQ(Bytes(bytes.begin() + 16, bytes.begin() + 32), Int32s({3, 1, 2, 3}));

    const TypeTree tree = ScriptTypeTree(instance);
    const TypeTree* list = FindAttributeInTypeTree(tree, "list");
    const TypeTree* array = FindAttributeInTypeTree(tree, "array");
    ASSERT_TRUE(list && array);
    // A std::function, as the lambda has to call itself by name. Names are compared for children
    // only, because the two roots are called `list` and `array`.
    std::function<void(const TypeTree&, const TypeTree&)> same = [&](const TypeTree& a, const TypeTree& b)
    {
        EXPECT_EQ(a.m_Type, b.m_Type);
        EXPECT_EQ(a.m_MetaFlag, b.m_MetaFlag);
        EXPECT_EQ(a.m_IsArray, b.m_IsArray);
        // Protects the parallel walk below, which tests only the first iterator for its end. The
        // ASSERT leaves this one call of the lambda, not the test.
        ASSERT_EQ(a.m_Children.size(), b.m_Children.size());
        for (auto i = a.m_Children.begin(), j = b.m_Children.begin(); i != a.m_Children.end(); ++i, ++j)
        {
            EXPECT_EQ(i->m_Name, j->m_Name);
            same(*i, *j);
        }
    };
    same(*list, *array);
}

TEST(ScriptFieldSelection, CorlibListIsFoundByFieldName)
{
    // Fails by itself when the runtime's list class does not have the expected layout, which is a
    // more direct sign than wrong bytes in the list tests.
    EXPECT_TRUE(IsScriptListLayoutSupported());
}
