// Whole objects through the streamed kinds: every field kind written and read back through the virtual
// redirects, and the core's own classes' Transfer templates run against the transfer kinds.
#include "tests/SerializeObjects/SerializeTestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TextAsset.h"

#include <gtest/gtest.h>

namespace
{
// Checks that whole objects come back unchanged after they are written to a byte vector and read
// again. An object with sample values goes through WriteObjectBytes and ReadObjectBytes and is
// compared field by field; its bytes, cut short at many lengths, are also fed to fresh objects to
// see the reader report the cut. The last test runs the classes' Transfer templates directly over
// a MemoryCacher, with InitWrite before Transfer and CompleteWriting after it, before the bytes
// are read. Objects from NewObject go to DestroyObjectForTest when a test is done with them.
void ExpectSameFields(const TestEveryField& a, const TestEveryField& b)
{
    EXPECT_STREQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.m_Flag, b.m_Flag);
    EXPECT_EQ(a.m_Int, b.m_Int);
    EXPECT_EQ(a.m_UInt, b.m_UInt);
    EXPECT_EQ(a.m_SShort, b.m_SShort);
    EXPECT_EQ(a.m_UShort, b.m_UShort);
    EXPECT_EQ(a.m_Byte, b.m_Byte);
    EXPECT_EQ(a.m_Char, b.m_Char);
    EXPECT_EQ(a.m_Float, b.m_Float);
    EXPECT_EQ(a.m_Text, b.m_Text);
    EXPECT_EQ(a.m_Bytes, b.m_Bytes);
    EXPECT_EQ(a.m_Ints, b.m_Ints);
    EXPECT_EQ(a.m_Strings, b.m_Strings);
    EXPECT_EQ(a.m_Structs, b.m_Structs);
    EXPECT_EQ(a.m_Map, b.m_Map);
    EXPECT_EQ(a.m_Set, b.m_Set);
    EXPECT_EQ(a.m_Pair, b.m_Pair);
    EXPECT_EQ(a.m_Vector2, b.m_Vector2);
    EXPECT_EQ(a.m_Vector3, b.m_Vector3);
    EXPECT_EQ(a.m_Vector4, b.m_Vector4);
    EXPECT_EQ(a.m_Rotation, b.m_Rotation);
    // The elements are compared one at a time so that a failure names its index, such as "matrix
    // element 5".
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a.m_Matrix.GetPtr()[i], b.m_Matrix.GetPtr()[i]) << "matrix element " << i;
    EXPECT_EQ(a.m_Bounds, b.m_Bounds);
    EXPECT_EQ(a.m_Rect, b.m_Rect);
    EXPECT_EQ(a.m_Color, b.m_Color);
    EXPECT_EQ(a.m_Color32, b.m_Color32);
    EXPECT_EQ(a.m_Reference, b.m_Reference);
    EXPECT_EQ(a.m_Immediate.GetInstanceID(), b.m_Immediate.GetInstanceID());
    EXPECT_EQ(a.m_References, b.m_References);
    EXPECT_EQ(a.m_Blob, b.m_Blob);
}

TEST(TransferRoundTrip, EveryFieldKindSurvivesAMemoryCopy)
{
    TestEveryField* source = NewObject<TestEveryField>();
    TestEveryField* copy = NewObject<TestEveryField>();
    source->FillWithSampleValues(-40);
    // The target starts with contents of its own: a read that added to the containers instead of
    // replacing them would leave "stale" behind and fail ExpectSameFields.
    copy->m_Strings = {"stale"};
    copy->m_Map = {{100, "stale"}};

    std::vector<UInt8> bytes = WriteObjectBytes(*source);
    // Every Align lands on the store's 4-byte grid; the blob's Align ends the object.
    EXPECT_EQ(bytes.size() % 4, 0u);
    const ReadResult result = ReadObjectBytes(*copy, bytes);
    EXPECT_FALSE(result.outOfBounds);
    // A reader that skipped a field could stay in bounds and still stop early, so the end position
    // has to match the full length too.
    EXPECT_EQ(result.position, bytes.size());
    ExpectSameFields(*source, *copy);

    // Writing the copy again gives the same bytes.
    EXPECT_EQ(WriteObjectBytes(*copy), bytes);

    DestroyObjectForTest(source);
    DestroyObjectForTest(copy);
}

TEST(TransferRoundTrip, ACutStreamIsReportedAndNeverReadsPastItsEnd)
{
    TestEveryField* source = NewObject<TestEveryField>();
    source->FillWithSampleValues(-40);
    const std::vector<UInt8> whole = WriteObjectBytes(*source);

    // Every cut point: the reader flags the cut, stays inside the bytes (ASan watches) and never
    // claims to have read more than exists.
    for (size_t length = 0; length < whole.size(); length += 3)
    {
        // Steps of 3 against the 4-byte grid put the cuts 0, 3, 6 and 9 at offsets 0, 3, 2 and 1
        // of a word, and at least one byte is missing each time. The cut gets a vector of its own
        // so that the rest of the stream does not lie readable behind it.
        std::vector<UInt8> cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(length));
        ScopedLogCapture log;
        TestEveryField* target = NewObject<TestEveryField>();
        const ReadResult result = ReadObjectBytes(*target, cut);
        EXPECT_TRUE(result.outOfBounds) << "cut at " << length;
        EXPECT_LE(result.position, length);
        DestroyObjectForTest(target);
    }
    DestroyObjectForTest(source);
}

TEST(TransferRoundTrip, CoreClassesTransferThroughTheKinds)
{
    TextAsset* text = NewObject<TextAsset>();
    text->SetName("notes");
    text->SetScriptDontDirty("line one\nline two");
    text->SetPathName("Assets/notes.txt");
    std::vector<UInt8> bytes;
    {
        // The store and the stream end with this scope, before a second MemoryCacher is opened on
        // the same vector.
        MemoryCacher store(&bytes, 0);
        StreamedBinaryWrite<false> stream;
        stream.Init(0, kNoBuildTargetPlatform);
        stream.GetCachedWriter().InitWrite(store);
        text->Transfer(stream);
        stream.GetCachedWriter().CompleteWriting();
    }
    TextAsset* textCopy = NewObject<TextAsset>();
    {
        MemoryCacher store(&bytes, bytes.size());
        StreamedBinaryRead<false> stream;
        stream.GetCachedReader().InitRead(store, 0, bytes.size());
        textCopy->Transfer(stream);
        // Reading has to use up exactly what writing produced, which shows that both directions of
        // Transfer agree on the layout.
        EXPECT_EQ(stream.GetCachedReader().End(), bytes.size());
    }
    EXPECT_STREQ(textCopy->GetName(), "notes");
    EXPECT_EQ(textCopy->GetScript(), "line one\nline two");
    EXPECT_EQ(textCopy->GetPathName(), "Assets/notes.txt");

    // A game object's component list is a vector of (class ID, reference) pairs; its name uses the
    // engine's own allocator.
    Quelt::GameObject* gameObject = NewObject<Quelt::GameObject>();
    gameObject->SetName("Player");
    gameObject->SetLayer(5);
    TypeTree tree;
    ProxyTransfer proxy(tree, 0, gameObject, sizeof(Quelt::GameObject));
    proxy.Transfer(*gameObject, "Base", 0);
    ASSERT_EQ(tree.m_Children.size(), 5u);
    const TypeTree& components = tree.m_Children.front();
    EXPECT_EQ(components.m_Name, "m_Component");
    EXPECT_EQ(components.m_Type, "vector");
    // The first child of the vector node is its Array node, and that node's children are the size
    // and then the element, so back() picks the element.
    const TypeTree& element = components.m_Children.front().m_Children.back();
    EXPECT_EQ(element.m_Type, "pair");
    ASSERT_EQ(element.m_Children.size(), 2u);
    EXPECT_EQ(element.m_Children.back().m_Type, "PPtr<Component>");
    EXPECT_EQ(tree.m_Version, 3);

    // The vector still holds the text asset's stream; it is emptied so that bytes.size() below
    // covers the game object alone.
    bytes.clear();
    {
        MemoryCacher store(&bytes, 0);
        StreamedBinaryWrite<false> stream;
        stream.GetCachedWriter().InitWrite(store);
        gameObject->Transfer(stream);
        stream.GetCachedWriter().CompleteWriting();
    }
    Quelt::GameObject* gameObjectCopy = NewObject<Quelt::GameObject>();
    {
        MemoryCacher store(&bytes, bytes.size());
        StreamedBinaryRead<false> stream;
        stream.GetCachedReader().InitRead(store, 0, bytes.size());
        gameObjectCopy->Transfer(stream);
        EXPECT_FALSE(stream.GetCachedReader().IsOutOfBounds());
        stream.GetCachedReader().End();
    }
    EXPECT_STREQ(gameObjectCopy->GetName(), "Player");
    EXPECT_EQ(gameObjectCopy->GetLayer(), 5);
    // No component was added to the source, so this is the round trip of an empty component list.
    EXPECT_EQ(gameObjectCopy->GetComponentCount(), 0);

    DestroyObjectForTest(text);
    DestroyObjectForTest(textCopy);
    DestroyObjectForTest(gameObject);
    DestroyObjectForTest(gameObjectCopy);
}
} // namespace
