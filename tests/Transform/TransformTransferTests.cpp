// The Transfer template against two small transfer kinds of the test's own: one that records the
// field visit (names and meta flags, nested fields included) and a write/read pair over a word
// stream, shaped like the memory-copy layout (a reference is its instance ID).
#include "tests/Transform/TransformTestSupport.h"
#include <cstdint>
#include <cstring>

namespace
{
// Picks out references at compile time. The transfers test for it first, so that a reference is
// handled as a single value and not entered like other class types.
template <class T> struct IsImmediatePtr : std::false_type
{
};
template <class T> struct IsImmediatePtr<ImmediatePtr<T>> : std::true_type
{
};
// True for types with begin, end and size, which is how the child list is told apart from plain
// structs such as vectors and quaternions.
template <class T> constexpr bool kIsContainer = requires(T& value)
{
    value.begin();
    value.end();
    value.size();
};

struct VisitedField
{
    std::string name;
    int metaFlags;
    bool operator==(const VisitedField&) const = default;
};

// Records each field and each nested field; a container is visited with one "data" element.
class RecordingTransfer
{
public:
    // A field is noted before its nested fields, so the list is in depth-first order. A float
    // matches none of the branches and ends there.
    template <class T> void Transfer(T& value, const char* name, int metaFlags = 0)
    {
        m_Fields.push_back({name, metaFlags});
        if constexpr (IsImmediatePtr<T>::value)
            return;
        else if constexpr (kIsContainer<T>)
        {
            // The element is made here and not taken from the container, so an empty container
            // gives the same list as a filled one.
            typename T::value_type element;
            Transfer(element, "data", metaFlags);
        }
        else if constexpr (std::is_class_v<T>)
            value.Transfer(*this);
    }
    std::vector<VisitedField> m_Fields;
};

// Writes floats and instance IDs as 32-bit words; containers as a count then their elements.
class WordWriter
{
public:
    // A type that is no reference, container or float must have a Transfer member of its own;
    // anything else does not compile.
    template <class T> void Transfer(T& value, const char*, int = 0)
    {
        if constexpr (IsImmediatePtr<T>::value)
            m_Words.push_back(static_cast<uint32_t>(value.GetInstanceID()));
        else if constexpr (kIsContainer<T>)
        {
            // The count goes first because the reader needs it to size its container. A list with
            // one child becomes two words: 1 and the child's instance ID.
            m_Words.push_back(static_cast<uint32_t>(value.size()));
            for (auto& element : value)
                Transfer(element, "data");
        }
        else if constexpr (std::is_same_v<T, float>)
        {
            uint32_t word;
            // Copies the bits instead of converting the value, so a float survives the round trip
            // exactly and can be compared with EXPECT_EQ.
            std::memcpy(&word, &value, sizeof(word));
            m_Words.push_back(word);
        }
        else
            value.Transfer(*this);
    }
    std::vector<uint32_t> m_Words;
};

// The words carry no names or types, so fields must be read in exactly the order in which they
// were written.
class WordReader
{
public:
    explicit WordReader(const std::vector<uint32_t>& words) : m_Words(words) {}
    // The other two transfer kinds have no such member, so a Transfer template used with all three
    // cannot call it unconditionally.
    bool IsReading() const { return true; }

    template <class T> void Transfer(T& value, const char*, int = 0)
    {
        if constexpr (IsImmediatePtr<T>::value)
            value.SetInstanceID(static_cast<int>(Next())); // stored unresolved, as a stream read does
        else if constexpr (kIsContainer<T>)
        {
            value.resize(Next());
            for (auto& element : value)
                Transfer(element, "data");
        }
        else if constexpr (std::is_same_v<T, float>)
        {
            const uint32_t word = Next();
            std::memcpy(&value, &word, sizeof(value));
        }
        else
            value.Transfer(*this);
    }

private:
    // Reading past the last word throws from at(), so a mismatch between writer and reader shows
    // up as a failed test.
    uint32_t Next() { return m_Words.at(m_Position++); }
    // Only a reference is kept; the word list must outlive the reader.
    const std::vector<uint32_t>& m_Words;
    size_t m_Position = 0;
};
} // namespace

using TransformTransfer = TransformScene;

TEST_F(TransformTransfer, FieldsAreVisitedInOrderWithTheirMetaFlags)
{
    Transform& t = Make("T");
    RecordingTransfer transfer;
    t.Transfer(transfer);

    // The transform has no children, yet "data" follows m_Children, because the recorder visits an
    // element of its own.
    const std::vector<VisitedField> expected = {
        {"m_GameObject", 0x10061},
        {"m_LocalRotation", 0x800},
        {"x", 0},
        {"y", 0},
        {"z", 0},
        {"w", 0},
        {"m_LocalPosition", 0x800},
        {"x", 0},
        {"y", 0},
        {"z", 0},
        {"m_LocalScale", 0x800},
        {"x", 0},
        {"y", 0},
        {"z", 0},
        {"m_Children", 0x10061},
        {"data", 0x10061},
        {"m_Father", 0x10081},
    };
    EXPECT_EQ(transfer.m_Fields, expected);
    EXPECT_STREQ(Transform::GetTypeString(), "Transform");
}

TEST_F(TransformTransfer, AReadCopyHasThePoseUnresolvedReferencesAndARecomputedType)
{
    Transform& father = Make("Father");
    Transform& source = Make("Source", &father);
    Transform& child = Make("Child", &source);
    source.SetLocalTRS(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f::yAxis, 0.5f), Vector3f(2, 2, 2));

    WordWriter writer;
    // Gives 14 words: 1 for the game object, 4 for the rotation, 3 each for position and scale, 2
    // for the child list and 1 for the father. The transform type is not among them, so the copy
    // has to work it out from the scale.
    source.Transfer(writer);

    // Made without Make, so TearDown does not know it and the test destroys it itself at the end.
    auto* copy = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
    copy->Reset();
    WordReader reader(writer.m_Words);
    copy->Transfer(reader);

    EXPECT_EQ(copy->GetLocalPosition(), source.GetLocalPosition());
    EXPECT_EQ(copy->GetLocalRotation(), source.GetLocalRotation());
    EXPECT_EQ(copy->GetLocalScale(), Vector3f(2, 2, 2));
    EXPECT_EQ(copy->GetTransformType(), kScaleUniform);

    ASSERT_EQ(copy->GetChildrenCount(), 1);
    // These two checks must come before GetChild and GetParent, which have to turn the stored IDs
    // into objects.
    EXPECT_FALSE(copy->GetChildrenInternal()[0].IsResolved());
    EXPECT_FALSE(copy->GetParentPtrInternal().IsResolved());
    EXPECT_EQ(&copy->GetChild(0), &child);
    EXPECT_EQ(copy->GetParent(), &father);
    EXPECT_EQ(copy->GetGameObjectPtr(), source.GetGameObjectPtr());

    DestroySingleObject(copy);
}
