/*
 * Sizes vertex data and interleaves separate channel arrays into one block. The copy first gathers
 * the present channels in channel order, then looks their sizes up in a table of layouts, each
 * tied to a copy routine instantiated for exactly those sizes. A return of 0 means that nothing
 * was copied, so callers must check it before using the stride.
 */
#include "Runtime/GfxDevice/VertexData.h"

const int kVertexChannelSize[kShaderChannelCount] = {12, 12, 4, 8, 8, 16};

size_t CalculateVertexBufferSize(const VertexBufferData& data)
{
    size_t size = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        // Widened before multiplying, so the product is not limited to int. For 100 vertices with
        // position, normal and one texture coordinate set the sum is 100 * (12 + 12 + 8) = 3200
        // bytes.
        if (data.channel[c])
            size += (size_t)data.vertexCount * kVertexChannelSize[c];
    }
    return size;
}

namespace
{
typedef void (*StridedCopyFunction)(void*, const void* const*, const int*, int);

// One table row: only the first `count` sizes are meaningful, and they must equal the template
// arguments of `copy`, which does the actual writing.
struct StridedLayout
{
    int count;
    int sizes[kShaderChannelCount];
    StridedCopyFunction copy;
};

// The supported size sequences. Only sizes matter, not which channel supplies them.
const StridedLayout kLayouts[] = {
    {1, {12}, &CopyToStridedFormat<12>},
    {2, {12, 16}, &CopyToStridedFormat<12, 16>},
    {2, {12, 12}, &CopyToStridedFormat<12, 12>},
    {2, {12, 8}, &CopyToStridedFormat<12, 8>},
    {2, {12, 4}, &CopyToStridedFormat<12, 4>},
    {3, {12, 12, 16}, &CopyToStridedFormat<12, 12, 16>},
    {3, {12, 12, 8}, &CopyToStridedFormat<12, 12, 8>},
    {3, {12, 12, 4}, &CopyToStridedFormat<12, 12, 4>},
    {3, {12, 8, 16}, &CopyToStridedFormat<12, 8, 16>},
    {3, {12, 8, 8}, &CopyToStridedFormat<12, 8, 8>},
    {3, {12, 4, 16}, &CopyToStridedFormat<12, 4, 16>},
    {3, {12, 4, 8}, &CopyToStridedFormat<12, 4, 8>},
    {4, {12, 12, 8, 16}, &CopyToStridedFormat<12, 12, 8, 16>},
    {4, {12, 12, 8, 8}, &CopyToStridedFormat<12, 12, 8, 8>},
    {4, {12, 12, 4, 8}, &CopyToStridedFormat<12, 12, 4, 8>},
    {4, {12, 12, 4, 16}, &CopyToStridedFormat<12, 12, 4, 16>},
    {4, {12, 4, 8, 16}, &CopyToStridedFormat<12, 4, 8, 16>},
    {4, {12, 4, 8, 8}, &CopyToStridedFormat<12, 4, 8, 8>},
    {5, {12, 12, 8, 8, 16}, &CopyToStridedFormat<12, 12, 8, 8, 16>},
    {5, {12, 12, 4, 8, 16}, &CopyToStridedFormat<12, 12, 4, 8, 16>},
    {5, {12, 12, 4, 8, 8}, &CopyToStridedFormat<12, 12, 4, 8, 8>},
    {6, {12, 12, 4, 8, 8, 16}, &CopyToStridedFormat<12, 12, 4, 8, 8, 16>},
};
} // namespace

int CopyVertexDataIntoStridedBuffer(const VertexBufferData& data, void* destination)
{
    const void* sources[kShaderChannelCount];
    int strides[kShaderChannelCount];
    int sizes[kShaderChannelCount];
    int count = 0;
    int stride = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        // Absent channels leave no gap: position, colour and the second texture coordinate set
        // become entries 0 to 2 with sizes 12, 4, 8 and a stride of 24.
        if (!data.channel[c])
            continue;
        sources[count] = data.channel[c];
        strides[count] = data.channelStrides[c];
        sizes[count] = kVertexChannelSize[c];
        stride += sizes[count];
        ++count;
    }
    if (count == 0)
        return 0;
    for (const StridedLayout& layout : kLayouts)
    {
        if (layout.count != count)
            continue;
        bool match = true;
        for (int k = 0; k < count && match; ++k)
            match = layout.sizes[k] == sizes[k];
        if (!match)
            continue;
        layout.copy(destination, sources, strides, data.vertexCount);
        return stride;
    }
    // No row fits, for example 12, 8, 8, 16 (position, both texture coordinate sets and tangent,
    // without a normal).
    return 0;
}
