// Memory layouts and transfer order of the math value types, which serialized data and the
// scripting records rely on: fields in order, 32-bit floats, no padding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Sphere.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

// These checks stop the build instead of failing a test run. The size together with the offset of
// the last field rules out padding: in Quaternionf, w at 12 leaves room for exactly three floats
// before it.
static_assert(sizeof(float) == 4);
static_assert(sizeof(Vector2f) == 8 && std::is_standard_layout_v<Vector2f>);
static_assert(sizeof(Vector3f) == 12 && std::is_standard_layout_v<Vector3f>);
static_assert(sizeof(Vector4f) == 16 && std::is_standard_layout_v<Vector4f>);
static_assert(sizeof(Quaternionf) == 16 && offsetof(Quaternionf, w) == 12);
static_assert(sizeof(Matrix3x3f) == 36 && std::is_standard_layout_v<Matrix3x3f>);
static_assert(sizeof(Matrix4x4f) == 64 && std::is_standard_layout_v<Matrix4x4f>);
static_assert(sizeof(AABB) == 24 && offsetof(AABB, m_Extent) == 12);
static_assert(sizeof(Rectf) == 16 && offsetof(Rectf, height) == 12);
static_assert(sizeof(Plane) == 16 && offsetof(Plane, distance) == 12);
static_assert(sizeof(Sphere) == 16);
static_assert(sizeof(Ray) == 24);
static_assert(sizeof(ColorRGBAf) == 16 && offsetof(ColorRGBAf, a) == 12);
static_assert(sizeof(ColorRGBA32) == 4 && offsetof(ColorRGBA32, a) == 3);
// Trivially copyable types may be copied bytewise with memcpy; adding a user-written copy
// constructor or destructor would break this.
static_assert(std::is_trivially_copyable_v<Matrix4x4f> && std::is_trivially_copyable_v<AABB> &&
              std::is_trivially_copyable_v<Quaternionf> && std::is_trivially_copyable_v<ColorRGBA32>);

namespace
{
// Records every field as a type-tree builder would: name, nesting depth, meta flags, the node's
// version and node flags. Offers every optional operation.
struct RecordingTransfer
{
    struct Entry
    {
        std::string name;
        int depth;
        int metaFlags;
    };
    // Entries are in visiting order, with a parent ahead of its children.
    std::vector<Entry> fields;
    std::vector<int> versions;
    std::vector<uint32_t> nodeFlags;
    int depth = 0;

    template <class T> void Transfer(T& value, const char* name, int metaFlags = 0)
    {
        fields.push_back({name, depth, metaFlags});
        // The branch must be resolved at compile time, because value.Transfer would not compile
        // for a float. Arithmetic types are leaves; for others the depth goes up around the nested
        // call and is restored afterwards.
        if constexpr (!std::is_arithmetic_v<T>)
        {
            ++depth;
            value.Transfer(*this);
            --depth;
        }
    }
    void SetVersion(int version) { versions.push_back(version); }
    void AddMetaFlag(uint32_t flags) { nodeFlags.push_back(flags); }

    // Depth is dropped here, so nested fields appear flat in the list.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Entry& e : fields)
            names.push_back(e.name);
        return names;
    }
};

// The plainest transfer kind: two-argument Transfer only, little-endian bytes out.
struct ByteWriter
{
    std::vector<uint8_t> bytes;

    // This kind offers neither SetVersion nor AddMetaFlag nor a flags argument, so the value types
    // must compile without them and use them only where the transfer provides them.
    template <class T> void Transfer(T& value, const char*)
    {
        if constexpr (std::is_arithmetic_v<T>)
        {
            uint8_t raw[sizeof(T)];
            // Copies the bytes in host order and appends them directly after the previous value,
            // with no alignment gap.
            std::memcpy(raw, &value, sizeof(T));
            bytes.insert(bytes.end(), raw, raw + sizeof(T));
        }
        else
            value.Transfer(*this);
    }
};

// Reads back what ByteWriter wrote.
struct ByteReader
{
    // Held by reference, so the vector has to outlive the reader. Values must be read with the
    // same types and order as they were written, since the bytes carry neither names nor types.
    const std::vector<uint8_t>& bytes;
    size_t position = 0;

    template <class T> void Transfer(T& value, const char*)
    {
        if constexpr (std::is_arithmetic_v<T>)
        {
            std::memcpy(&value, bytes.data() + position, sizeof(T));
            position += sizeof(T);
        }
        else
            value.Transfer(*this);
    }
};

std::vector<float> AsFloats(const std::vector<uint8_t>& bytes)
{
    // The division drops up to three trailing bytes. Copying with memcpy avoids treating the byte
    // buffer as an array of floats.
    std::vector<float> floats(bytes.size() / 4);
    std::memcpy(floats.data(), bytes.data(), floats.size() * 4);
    return floats;
}
} // namespace

TEST(MathTransfer, FieldNamesAndOrderOfTheValueTypes)
{
    using Names = std::vector<std::string>;
    {
        // Each block uses its own recorder, since entries accumulate across calls.
        RecordingTransfer t;
        Vector2f v;
        v.Transfer(t);
        EXPECT_EQ(t.Names(), (Names{"x", "y"}));
        EXPECT_TRUE(t.nodeFlags.empty());
    }
    {
        RecordingTransfer t;
        Quaternionf q;
        q.Transfer(t);
        EXPECT_EQ(t.Names(), (Names{"x", "y", "z", "w"}));
        EXPECT_EQ(t.nodeFlags, (std::vector<uint32_t>{0x2000}));
    }
    {
        RecordingTransfer t;
        AABB box;
        box.Transfer(t);
        // The nested vectors put x, y and z after their parent's name; entry 1 is the x of
        // m_Center, one level down.
        EXPECT_EQ(t.Names(), (Names{"m_Center", "x", "y", "z", "m_Extent", "x", "y", "z"}));
        EXPECT_EQ(t.fields[1].depth, 1);
    }
    {
        RecordingTransfer t;
        Rectf r;
        r.Transfer(t);
        EXPECT_EQ(t.Names(), (Names{"x", "y", "width", "height"}));
        EXPECT_EQ(t.versions, (std::vector<int>{2}));
    }
    {
        RecordingTransfer t;
        ColorRGBAf c;
        c.Transfer(t);
        EXPECT_EQ(t.Names(), (Names{"r", "g", "b", "a"}));
        // Every channel carries the meta flag itself, while 0x2000 is recorded once for the whole
        // color.
        for (const auto& field : t.fields)
            EXPECT_EQ(field.metaFlags, 1);
        EXPECT_EQ(t.nodeFlags, (std::vector<uint32_t>{0x2000}));
    }
    {
        RecordingTransfer t;
        ColorRGBA32 c;
        c.Transfer(t);
        // The byte color is a single field, so its four channels cannot be told apart by name.
        EXPECT_EQ(t.Names(), (Names{"rgba"}));
        EXPECT_EQ(t.fields[0].metaFlags, 1);
        EXPECT_EQ(t.versions, (std::vector<int>{2}));
    }
    EXPECT_STREQ(Vector3f::GetTypeString(), "Vector3f");
    EXPECT_STREQ(Vector4f::GetTypeString(), "Vector4f");
    EXPECT_STREQ(Quaternionf::GetTypeString(), "Quaternionf");
    EXPECT_STREQ(Matrix4x4f::GetTypeString(), "Matrix4x4f");
    EXPECT_STREQ(AABB::GetTypeString(), "AABB");
    EXPECT_STREQ(Rectf::GetTypeString(), "Rectf");
    // Both color types report the same type string, so that string alone does not distinguish
    // them; their fields and version do.
    EXPECT_STREQ(ColorRGBAf::GetTypeString(), "ColorRGBA");
    EXPECT_STREQ(ColorRGBA32::GetTypeString(), "ColorRGBA");
}

TEST(MathTransfer, Matrix4x4fStreamsRowByRow)
{
    Matrix4x4f m;
    // Each element holds its own storage index, so the streamed numbers show the order directly.
    // Storage is by column, so the first row comes out as 0, 4, 8, 12.
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i);
    ByteWriter writer;
    m.Transfer(writer);
    EXPECT_EQ(AsFloats(writer.bytes),
              (std::vector<float>{0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}));

    RecordingTransfer names;
    m.Transfer(names);
    // The position in the stream is row * 4 + column, so e10 is entry 4 although it is stored at
    // index 1.
    EXPECT_EQ(names.fields[1].name, "e01");
    EXPECT_EQ(names.fields[4].name, "e10");
    EXPECT_EQ(names.fields[15].name, "e33");

    Matrix4x4f back;
    ByteReader reader{writer.bytes};
    back.Transfer(reader);
    // Comparing raw memory demands that every element returns bit for bit.
    EXPECT_EQ(std::memcmp(back.m_Data, m.m_Data, sizeof(m.m_Data)), 0);
}

TEST(MathTransfer, ColorRGBA32MovesItsBytesAsOneWordInMemoryOrder)
{
    // Four different bytes make any reordering visible. On a little-endian machine the word is
    // 0x44332211, and writing it yields 11 22 33 44 again.
    ColorRGBA32 c(0x11, 0x22, 0x33, 0x44);
    ByteWriter writer;
    c.Transfer(writer);
    EXPECT_EQ(writer.bytes, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));

    ColorRGBA32 back;
    ByteReader reader{writer.bytes};
    back.Transfer(reader);
    EXPECT_EQ(back, c);
}

TEST(MathTransfer, StreamWidthsAreThoseOfThePlainFloats)
{
    ByteWriter writer;
    Vector3f v(1, 2, 3);
    AABB box(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    Rectf r(7, 8, 9, 10);
    ColorRGBAf c(0.1f, 0.2f, 0.3f, 0.4f);
    Vector4f v4(1, 2, 3, 4);
    v.Transfer(writer);
    // The writer keeps appending, so sizes are cumulative: 12 bytes for the vector, then 24 for
    // the box makes 36. The final list has 3 + 6 + 4 + 4 + 4 = 21 floats, which also proves that
    // nothing is inserted between values.
    EXPECT_EQ(writer.bytes.size(), 12u);
    box.Transfer(writer);
    EXPECT_EQ(writer.bytes.size(), 36u);
    r.Transfer(writer);
    c.Transfer(writer);
    v4.Transfer(writer);
    EXPECT_EQ(AsFloats(writer.bytes), (std::vector<float>{1, 2,  3,    1,    2,    3,    4, 5, 6, 7, 8,
                                                          9, 10, 0.1f, 0.2f, 0.3f, 0.4f, 1, 2, 3, 4}));
}
