// Interleaving separate channel arrays into one strided vertex block, and the VBO list.
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Interleaves small channel arrays with CopyVertexDataIntoStridedBuffer and reads the block back
// at byte offsets, then checks the size calculation and the global list of vertex buffers.
// Sequence gives each array its own starting value, so a float found in the block tells which
// channel and element it came from. The copy returns the stride it used, or 0 for a set of
// channels it does not support, in which case the block must stay as it was. The list test uses a
// buffer class with empty methods, since only creation and deletion matter there.
std::vector<float> Sequence(int count, float start)
{
    std::vector<float> v(count);
    for (int i = 0; i < count; ++i)
        v[i] = start + (float)i;
    return v;
}

float FloatAt(const std::vector<uint8_t>& block, size_t offset)
{
    float f;
    // Copied rather than read through a cast pointer, because the block is a byte array and a
    // float access to it would break the aliasing rules.
    std::memcpy(&f, block.data() + offset, 4);
    return f;
}
} // namespace

TEST(StridedCopy, VertexNormalTexcoordInterleavesAtOffsetsZeroTwelveTwentyFour)
{
    std::vector<float> positions = Sequence(9, 0), normals = Sequence(9, 100), uvs = Sequence(6, 200);
    VertexBufferData data;
    data.channel[kShaderChannelVertex] = positions.data();
    data.channel[kShaderChannelNormal] = normals.data();
    data.channel[kShaderChannelTexCoord0] = uvs.data();
    data.vertexCount = 3;
    // The stride is 12 + 12 + 8 = 32 bytes.
    std::vector<uint8_t> block(3 * 32, 0xcd);
    ASSERT_EQ(CopyVertexDataIntoStridedBuffer(data, block.data()), 32);
    for (int v = 0; v < 3; ++v)
    {
        // For vertex 1 the position starts at byte 32 with 3, the normal at 44 with 103 and the
        // texture coordinate at 56 with 202.
        EXPECT_EQ(FloatAt(block, v * 32 + 0), 3.0f * v);
        EXPECT_EQ(FloatAt(block, v * 32 + 8), 3.0f * v + 2);
        EXPECT_EQ(FloatAt(block, v * 32 + 12), 100.0f + 3 * v);
        EXPECT_EQ(FloatAt(block, v * 32 + 24), 200.0f + 2 * v);
        EXPECT_EQ(FloatAt(block, v * 32 + 28), 201.0f + 2 * v);
    }
}

TEST(StridedCopy, SourceStridesAreHonouredAndColoursCopiedUnchanged)
{
    // Positions inside 20-byte records, colours tightly packed (stride 0).
    std::vector<float> records = Sequence(10, 0);
    const uint8_t colours[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    VertexBufferData data;
    data.channel[kShaderChannelVertex] = records.data();
    // A record is five floats, of which the first three are the position. The output stride is 12
    // + 4 = 16.
    data.channelStrides[kShaderChannelVertex] = 20;
    data.channel[kShaderChannelColor] = const_cast<uint8_t*>(colours);
    data.vertexCount = 2;
    std::vector<uint8_t> block(2 * 16);
    ASSERT_EQ(CopyVertexDataIntoStridedBuffer(data, block.data()), 16);
    EXPECT_EQ(FloatAt(block, 16), 5.0f); // second position starts 20 bytes in
    EXPECT_EQ(FloatAt(block, 24), 7.0f);
    EXPECT_EQ(block[12], 1);
    // Byte 31 is 16 + 12 + 3, the last colour byte of the second vertex.
    EXPECT_EQ(block[31], 8);
}

TEST(StridedCopy, OnlyTheListedSizeSequencesAreSupported)
{
    float floats[16] = {};
    struct Case
    {
        unsigned channels; // channel mask
        int stride;        // 0 = unsupported
    };
    // A supported stride is the sum of the channel sizes: all six channels give 12 + 12 + 4 + 8 +
    // 8 + 16 = 60. Neighbouring rows show that support depends on the sequence of sizes, not on
    // the total.
    const Case cases[] = {
        {VERTEX_FORMAT_VERTEX, 12},
        {VERTEX_FORMAT_NORMAL, 12}, // a 12-byte first channel is all that matters
        {VERTEX_FORMAT_COLOR, 0},
        {VERTEX_FORMAT_TEXCOORD0, 0},
        {VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_TANGENT, 28},
        {VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_TEXCOORD0 | VERTEX_FORMAT_TEXCOORD1 | VERTEX_FORMAT_TANGENT, 0},
        {VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_COLOR | VERTEX_FORMAT_TEXCOORD0 | VERTEX_FORMAT_TEXCOORD1 |
             VERTEX_FORMAT_TANGENT,
         0},
        {VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_NORMAL | VERTEX_FORMAT_COLOR | VERTEX_FORMAT_TEXCOORD0 |
             VERTEX_FORMAT_TEXCOORD1 | VERTEX_FORMAT_TANGENT,
         60},
        {VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_COLOR | VERTEX_FORMAT_TANGENT, 32},
        {VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_TEXCOORD1, 20},
        {0, 0},
    };
    for (const Case& c : cases)
    {
        VertexBufferData data;
        // All channels present share one source array, whose 64 bytes cover the widest channel for
        // the single vertex.
        for (int ch = 0; ch < kShaderChannelCount; ++ch)
            if (c.channels & (1u << ch))
                data.channel[ch] = floats;
        data.vertexCount = 1;
        // Large enough for the longest stride, 60, and prefilled so that a stray write by a
        // refused copy is seen.
        std::vector<uint8_t> block(64, 0xab);
        EXPECT_EQ(CopyVertexDataIntoStridedBuffer(data, block.data()), c.stride) << "mask " << c.channels;
        if (c.stride == 0)
        {
            EXPECT_EQ(block, std::vector<uint8_t>(64, 0xab)) << "nothing written for mask " << c.channels;
        }
    }
}

TEST(StridedCopy, BufferSizeSumsThePresentChannels)
{
    float dummy = 0;
    VertexBufferData data;
    // One float stands in for 100 vertices, so the calculation may test the pointers but must not
    // read through them. The sum is (12 + 4 + 8) * 100 = 2400.
    data.channel[kShaderChannelVertex] = &dummy;
    data.channel[kShaderChannelColor] = &dummy;
    data.channel[kShaderChannelTexCoord0] = &dummy;
    data.vertexCount = 100;
    EXPECT_EQ(CalculateVertexBufferSize(data), 2400u);
    EXPECT_EQ(VBO::GetChannelByteSize(kShaderChannelTangent), 16);
}

namespace
{
// Has no list code of its own, so any change in g_VBOList comes from the base class's constructor
// and destructor.
class TestVBO : public VBO
{
public:
    void UpdateVertexData(const VertexBufferData&) override {}
    void UpdateIndexData(const VertexBufferData&) override {}
    void Draw(const ChannelAssigns&, uint32_t, uint32_t, int, uint32_t, uint32_t, uint32_t, uint32_t,
              int) override
    {
    }
    void DrawCustomIndexed(const ChannelAssigns&, void*, uint32_t, int, uint32_t, uint32_t, uint32_t,
                           uint32_t, int) override
    {
    }
    void Cleanup() override {}
    void Recreate() override {}
    bool MapVertexBuffer(VertexBufferData&) override { return true; }
    void UnmapVertexBuffer() override {}
    bool IsVertexBufferLost() const override { return false; }
    bool MapVertexBufferReadOnly(VertexBufferData&) override { return true; }
    bool MapIndexBufferReadOnly(VertexBufferData&) override { return true; }
    void UnmapIndexBuffer() override {}
    int GetRuntimeMemorySize() const override { return 0; }
};
} // namespace

TEST(VBOList, EveryLiveBufferIsListedInCreationOrder)
{
    const int before = g_VBOList.Count();
    auto* a = new TestVBO;
    auto* b = new TestVBO;
    auto* c = new TestVBO;
    EXPECT_EQ(g_VBOList.Count(), before + 3);
    EXPECT_FALSE(b->IsVertexBufferMapped());
    // Removing the middle entry must join its neighbours: the walk below reaches c only if a now
    // links to it.
    delete b; // from the middle
    EXPECT_EQ(g_VBOList.Count(), before + 2);
    VBO* last = nullptr;
    for (VBO* v = g_VBOList.First(); v; v = VBOList::Next(v))
        last = v;
    EXPECT_EQ(last, c);
    delete c; // the tail
    delete a;
    EXPECT_EQ(g_VBOList.Count(), before);
}
