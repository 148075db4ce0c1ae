// Type trees built by ProxyTransfer: node shapes, sizes, indices, flags, offsets; copying; and finding a
// field by its dotted path.
#include "tests/SerializeObjects/SerializeTestSupport.h"

#include "Runtime/Serialize/TransferUtility.h"

#include <gtest/gtest.h>

namespace
{
// Checks the trees that ProxyTransfer builds when the Transfer method of an object or a plain
// value runs against it. The tests get a tree from TreeOf or GenerateTypeTree, then compare the
// text that Describe prints or look at single nodes through Child and FindAttributeInTypeTree.
// Nodes refer to their father and, where they stand for real storage, to the field in the live
// value, so the value stays in place while addresses are compared. Child does not check its index:
// a test has to know the node's shape before it asks.
const TypeTree& Child(const TypeTree& node, size_t index)
{
    auto it = node.m_Children.begin();
    std::advance(it, static_cast<ptrdiff_t>(index));
    return *it;
}

// One line per node: depth, name, type, size, index, flags, array mark.
void Describe(const TypeTree& node, int depth, std::string& out)
{
    // A line has room for 255 characters; snprintf would cut a longer one and its newline with it.
    // The names in these tests are far shorter.
    char line[256];
    // The "%*s" with an empty string prints depth * 2 spaces, so a node at depth 2 is indented by
    // four. Pointers, offsets and versions are not printed; tests that care about them look at the
    // nodes.
    snprintf(line, sizeof(line), "%*s%s %s size=%d index=%d flags=0x%x%s\n", depth * 2, "",
             node.m_Name.c_str(), node.m_Type.c_str(), node.m_ByteSize, node.m_Index, node.m_MetaFlag,
             node.m_IsArray ? " array" : "");
    out += line;
    for (const TypeTree& child : node.m_Children)
        Describe(child, depth + 1, out);
}
std::string Describe(const TypeTree& tree)
{
    std::string out;
    Describe(tree, 0, out);
    return out;
}

// Builds the tree of a plain value as if it were an object's root.
template <class T> TypeTree TreeOf(T& value, UInt32 options = 0)
{
    TypeTree tree;
    ProxyTransfer proxy(tree, options, &value, sizeof(T));
    // The name given here becomes the root's m_Name, which is why the expected texts start with
    // "Base".
    proxy.Transfer(value, "Base", 0);
    return tree;
}

// With a fixed underlying type any int is a valid value, so the test may cast -7 and 5, which have
// no enumerator.
enum TestMode : int
{
    kTestModeOff = 0,
    kTestModeOn = 1
};
// The UInt8 underneath makes this a one-byte field and leaves room for 200, which has no
// enumerator either.
enum TestSmallMode : UInt8
{
    kTestSmallModeOff = 0
};

// The same fields as enumerations or as the integers under them.
template <class Mode, class SmallMode> struct ModeFields
{
    // The empty braces give zero for an enumeration and for an integer alike, so both
    // instantiations start equal.
    Mode m_Mode{};
    SmallMode m_Small{};
    std::vector<Mode> m_Modes;
    // Both instantiations return the same string; otherwise the root lines of the two trees would
    // differ.
    static const char* GetTypeString() { return "ModeFields"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_Small, "m_Small");
        // m_Mode and m_Small take 4 + 1 = 5 bytes, so this pads the stream to 8 before the vector
        // begins.
        transfer.Align();
        transfer.Transfer(m_Modes, "m_Modes");
    }
};

// A mode stored as its enumeration writes and describes exactly what the integer did, so files keep
// their bytes; numbers the enumeration does not name read back unchanged.
TEST(TypeTree, AnEnumerationFieldIsItsIntegerInTreesBytesAndReading)
{
    ModeFields<TestMode, TestSmallMode> modes;
    modes.m_Mode = static_cast<TestMode>(-7);
    modes.m_Small = static_cast<TestSmallMode>(200);
    modes.m_Modes = {kTestModeOn, static_cast<TestMode>(5)};
    ModeFields<SInt32, UInt8> integers;
    integers.m_Mode = -7;
    integers.m_Small = 200;
    integers.m_Modes = {1, 5};

    const std::string tree = Describe(TreeOf(modes));
    EXPECT_EQ(tree, Describe(TreeOf(integers)));
    // Two trees that were wrong in the same way would still be equal, so the type names and sizes
    // are also checked against fixed text.
    EXPECT_NE(tree.find("m_Mode int size=4"), std::string::npos) << tree;
    EXPECT_NE(tree.find("m_Small UInt8 size=1"), std::string::npos) << tree;

    std::vector<UInt8> bytes = WriteValue(modes);
    EXPECT_EQ(bytes, WriteValue(integers));
    ModeFields<TestMode, TestSmallMode> back;
    const ReadResult result = ReadValue(bytes, back);
    EXPECT_FALSE(result.outOfBounds);
    EXPECT_EQ(back.m_Mode, modes.m_Mode);
    EXPECT_EQ(back.m_Small, modes.m_Small);
    EXPECT_EQ(back.m_Modes, modes.m_Modes);
}

TEST(TypeTree, SmallClassSizesIndicesAlignmentAndOffsets)
{
    TestSmallFields* object = NewObject<TestSmallFields>();
    TypeTree tree;
    GenerateTypeTree(*object, tree);

    // The root's 21 is 4 + 1 + 12 + 4: the padding after m_B is not counted. That alignment shows
    // only in the flags, 0x4000 on m_B and 0x8000 on its father. The 0x2000 of m_LocalPosition is
    // repeated on x, y and z, and indices run depth first with a father before its children.
    EXPECT_EQ(Describe(tree), "Base TestSmallFields size=21 index=0 flags=0x8000\n"
                              "  m_A int size=4 index=1 flags=0x0\n"
                              "  m_B bool size=1 index=2 flags=0x4000\n"
                              "  m_LocalPosition Vector3f size=12 index=3 flags=0x2000\n"
                              "    x float size=4 index=4 flags=0x2000\n"
                              "    y float size=4 index=5 flags=0x2000\n"
                              "    z float size=4 index=6 flags=0x2000\n"
                              "  m_Hidden int size=4 index=7 flags=0x1000\n");

    // Offsets and addresses locate the fields inside the live object.
    const char* base = reinterpret_cast<const char*>(object);
    EXPECT_EQ(tree.m_ByteOffset, 0);
    EXPECT_EQ(Child(tree, 0).m_ByteOffset, reinterpret_cast<const char*>(&object->m_A) - base);
    EXPECT_EQ(Child(tree, 1).m_DirectPtr, &object->m_B);
    const TypeTree& y = Child(Child(tree, 2), 1);
    EXPECT_EQ(y.m_DirectPtr, &object->m_LocalPosition.y);

    // With the exclusion option the flagged node gets -1 and the counter does not move past it.
    GenerateTypeTree(*object, tree, kTransferExcludeFlaggedNodesFromIndex);
    EXPECT_EQ(Child(tree, 3).m_Index, -1);
    // z keeps the 6 it had in the first tree, because m_Hidden, the node left out of the count,
    // comes after it.
    EXPECT_EQ(Child(Child(tree, 2), 2).m_Index, 6);
    DestroyObjectForTest(object);
}

TEST(TypeTree, TheExampleOfTwoFieldsWithAlign)
{
    // "m_A" (SInt32) and "m_B" (bool) with Align after "m_B".
    struct AThenB
    {
        SInt32 m_A = 0;
        bool m_B = false;
    };
    struct Holder
    {
        AThenB fields;
        static const char* GetTypeString() { return "Holder"; }
        // A local class cannot have member templates, so Transfer names ProxyTransfer itself; such
        // a type can have its tree built but cannot go through the streamed kinds. The members of
        // fields are passed one by one and so become direct children of the root.
        void Transfer(ProxyTransfer& transfer)
        {
            transfer.Transfer(fields.m_A, "m_A");
            transfer.Transfer(fields.m_B, "m_B");
            transfer.Align();
        }
    } holder;
    TypeTree tree = TreeOf(holder);
    // 4 + 1: neither the compiler's padding behind m_B nor the bytes that Align would add to a
    // stream are part of the size.
    EXPECT_EQ(tree.m_ByteSize, 5);
    EXPECT_EQ(tree.m_MetaFlag & ChildAlignsFlag, ChildAlignsFlag);
    EXPECT_EQ(Child(tree, 1).m_MetaFlag & AlignAfterFlag, AlignAfterFlag);
    EXPECT_EQ(tree.m_Index, 0);
    EXPECT_EQ(Child(tree, 0).m_Index, 1);
    EXPECT_EQ(Child(tree, 1).m_Index, 2);
}

struct WithContainers
{
    SInt32 m_Before = 0;
    std::string m_Text;
    std::vector<UInt8> m_Bytes;
    std::map<SInt32, float> m_Map;
    PPtr<Object> m_Reference;
    static const char* GetTypeString() { return "WithContainers"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Before, "m_Before");
        transfer.Transfer(m_Text, "m_Text");
        transfer.Transfer(m_Bytes, "m_Bytes");
        transfer.Transfer(m_Map, "m_Map");
        transfer.Transfer(m_Reference, "m_Reference");
        // The blob takes two calls, its size first and its bytes second, yet they make one node,
        // m_Blob, with the children size and data. The size starts at 0, so the null pointer below
        // goes with no bytes.
        unsigned size = 0;
        transfer.TransferTypeless(&size, "m_Blob", 0x1);
        transfer.TransferTypelessData(size, nullptr);
    }
};

TEST(TypeTree, ContainersReferencesAndBlobs)
{
    WithContainers value;
    TypeTree tree = TreeOf(value);
    // A size of -1 marks a node of variable length, and it spreads upwards: the text, vector, map
    // and blob make the root -1 too. Fixed parts still add up, 4 + 4 = 8 for the map's pair and
    // for the two IDs of the reference. The 0x1 given to m_Blob is also on its size and data.
    EXPECT_EQ(Describe(tree), "Base WithContainers size=-1 index=0 flags=0x8000\n"
                              "  m_Before int size=4 index=1 flags=0x0\n"
                              "  m_Text string size=-1 index=2 flags=0x8000\n"
                              "    Array Array size=-1 index=3 flags=0x4001 array\n"
                              "      size SInt32 size=4 index=4 flags=0x1\n"
                              "      data char size=1 index=5 flags=0x1\n"
                              "  m_Bytes vector size=-1 index=6 flags=0x8000\n"
                              "    Array Array size=-1 index=7 flags=0x4000 array\n"
                              "      size SInt32 size=4 index=8 flags=0x0\n"
                              "      data UInt8 size=1 index=9 flags=0x0\n"
                              "  m_Map map size=-1 index=10 flags=0x0\n"
                              "    Array Array size=-1 index=11 flags=0x0 array\n"
                              "      size SInt32 size=4 index=12 flags=0x0\n"
                              "      data pair size=8 index=13 flags=0x0\n"
                              "        first int size=4 index=14 flags=0x0\n"
                              "        second float size=4 index=15 flags=0x0\n"
                              "  m_Reference PPtr<Object> size=8 index=16 flags=0x0\n"
                              "    m_FileID SInt32 size=4 index=17 flags=0x1\n"
                              "    m_PathID SInt32 size=4 index=18 flags=0x1\n"
                              "  m_Blob TypelessData size=-1 index=19 flags=0x4001 array\n"
                              "    size SInt32 size=4 index=20 flags=0x1\n"
                              "    data UInt8 size=1 index=21 flags=0x1\n");

    // Nodes inside containers and references describe no storage of the value.
    const TypeTree& text = Child(tree, 1);
    EXPECT_EQ(text.m_DirectPtr, &value.m_Text);
    EXPECT_EQ(Child(text, 0).m_DirectPtr, nullptr);
    EXPECT_EQ(Child(Child(text, 0), 1).m_DirectPtr, nullptr);
    EXPECT_EQ(Child(Child(text, 0), 1).m_ByteOffset, -1);
    EXPECT_EQ(Child(Child(tree, 4), 0).m_DirectPtr, nullptr);
}

TEST(TypeTree, FlagsOfAFieldApplyToEverythingInsideIt)
{
    // A struct field with 0x1 whose member declares 0x40 gets 0x41; a vector with 0x40 passes it to its
    // elements' members.
    struct Outer
    {
        TestInnerStruct m_Inner;
        std::vector<TestInnerStruct> m_Inners;
        Rectf m_Rect;
        ColorRGBA32 m_Color;
        static const char* GetTypeString() { return "Outer"; }
        void Transfer(ProxyTransfer& transfer)
        {
            transfer.Transfer(m_Inner, "m_Inner", 0x1);
            transfer.Transfer(m_Inners, "m_Inners", 0x40);
            transfer.Transfer(m_Rect, "m_Rect");
            transfer.Transfer(m_Color, "m_Color");
        }
    } outer;
    TypeTree tree = TreeOf(outer);
    EXPECT_EQ(FindAttributeInTypeTree(tree, "m_Inner.m_Value")->m_MetaFlag, 0x41u);
    EXPECT_EQ(FindAttributeInTypeTree(tree, "m_Inner.m_Target.m_FileID")->m_MetaFlag, 0x1u);
    // A path into a vector names the nodes in between, "Array" and then "data" for the element.
    const TypeTree* element = FindAttributeInTypeTree(tree, "m_Inners.Array.data.m_Target");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->m_MetaFlag, 0x40u);
    EXPECT_EQ(FindAttributeInTypeTree(tree, "m_Rect")->m_Version, 2);
    const TypeTree* color = FindAttributeInTypeTree(tree, "m_Color");
    // The tree's type name differs from the C++ type: a ColorRGBA32 field is described as
    // "ColorRGBA".
    EXPECT_EQ(color->m_Type, "ColorRGBA");
    EXPECT_EQ(color->m_Version, 2);
    // m_Color was passed without flags, so this flag comes from the type's own description and not
    // from the field.
    EXPECT_EQ(color->m_MetaFlag, kValueTypeNodeFlag);
    EXPECT_EQ(FindAttributeInTypeTree(tree, "m_Color.rgba")->m_Type, "UInt32");
}

TEST(TypeTree, FindAttributeFollowsDottedPathsBelowTheRoot)
{
    TestSmallFields* object = NewObject<TestSmallFields>();
    TypeTree tree;
    GenerateTypeTree(*object, tree);
    const TypeTree* x = FindAttributeInTypeTree(tree, "m_LocalPosition.x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->m_Name, "x");
    // The search returns the address of the node inside the tree, not a copy, so it can be
    // compared with m_Father.
    EXPECT_EQ(x->m_Father, FindAttributeInTypeTree(tree, "m_LocalPosition"));
    EXPECT_EQ(x->m_DirectPtr, &object->m_LocalPosition.x);

    // Names have to match whole and in case, so "m_" and "m_a" do not find m_A. The root's name is
    // not part of a path, a dot at either end leaves an empty name that matches nothing, and
    // "m_A.x" asks for a child of a leaf.
    const char* misses[] = {
        "m_LocalPosition.", "m_LocalPosition.w", "Base", "Base.m_A", "m_a", "m_", "", ".m_A", "m_A.x"};
    for (const char* path : misses)
        EXPECT_EQ(FindAttributeInTypeTree(tree, path), nullptr) << "path \"" << path << "\"";
    DestroyObjectForTest(object);
}

TEST(TypeTree, RegeneratingReplacesTheWholeTree)
{
    // The larger class goes first: nodes left over from it would show up when the small tree is
    // compared with one built from nothing.
    TestEveryField* big = NewObject<TestEveryField>();
    TestSmallFields* small = NewObject<TestSmallFields>();
    TypeTree tree;
    GenerateTypeTree(*big, tree);
    EXPECT_EQ(tree.m_Type, "TestEveryField");
    EXPECT_EQ(Child(tree, 0).m_Name, "m_Name");
    GenerateTypeTree(*small, tree);
    TypeTree fresh;
    GenerateTypeTree(*small, fresh);
    EXPECT_EQ(Describe(tree), Describe(fresh));
    DestroyObjectForTest(big);
    DestroyObjectForTest(small);
}

TEST(TypeTree, CopiesOwnTheirNodesAndAssignmentKeepsThePlaceOfTheTarget)
{
    WithContainers value;
    TypeTree tree = TreeOf(value);

    TypeTree copy(tree);
    EXPECT_EQ(Describe(copy), Describe(tree));
    const TypeTree& copiedText = Child(copy, 1);
    // The text comparison above does not show fathers. They have to point into the copy, because
    // pointers into the source tree would dangle once that tree is gone.
    EXPECT_EQ(copiedText.m_Father, &copy);
    EXPECT_EQ(Child(copiedText, 0).m_Father, &copiedText);
    // Unlike the father, the field address is copied as it is: both trees describe the same live
    // value.
    EXPECT_EQ(copiedText.m_DirectPtr, &value.m_Text);

    // Assigning a subtree into a node of another tree: the node keeps its father, offset and pointer.
    TypeTree host = TreeOf(value);
    // This is the node of m_Before, an int without children, so the assignment has to bring in a
    // whole subtree.
    TypeTree& target = host.m_Children.front();
    // Pointer and offset are saved first, since the checks below need the values from before the
    // assignment.
    void* const pointer = target.m_DirectPtr;
    const SInt32 offset = target.m_ByteOffset;
    target = Child(tree, 3); // the map
    EXPECT_EQ(target.m_Name, "m_Map");
    EXPECT_EQ(target.m_Father, &host);
    EXPECT_EQ(target.m_DirectPtr, pointer);
    EXPECT_EQ(target.m_ByteOffset, offset);
    EXPECT_EQ(Child(target, 0).m_Father, &target);
    // One level further down, to show that fathers are set through the whole subtree and not just
    // for the direct children.
    EXPECT_EQ(Child(Child(target, 0), 1).m_Father, &Child(target, 0));

    // A node assigned its own child.
    TypeTree self = TreeOf(value);
    // The source lies inside the children that the assignment replaces, so its contents have to be
    // secured before the old children are destroyed.
    self = Child(self, 1);
    EXPECT_EQ(self.m_Name, "m_Text");
    EXPECT_EQ(Child(self, 0).m_Father, &self);
}
} // namespace
