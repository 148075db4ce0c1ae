// Body of the fixed-layout strided copies declared in VertexData.h.
#pragma once

#include <cstring>

namespace vertexdata_detail
{
template <int Size> inline void CopyElement(uint8_t* destination, const uint8_t* source)
{
    std::memcpy(destination, source, Size);
}
} // namespace vertexdata_detail

template <int... Sizes>
void CopyToStridedFormat(void* destination, const void* const* sources, const int* sourceStrides,
                         int vertexCount)
{
    constexpr int kCount = sizeof...(Sizes);
    constexpr int kSizes[kCount] = {Sizes...};
    constexpr int kStride = (Sizes + ...);
    const uint8_t* source[kCount];
    int step[kCount];
    for (int k = 0; k < kCount; ++k)
    {
        source[k] = static_cast<const uint8_t*>(sources[k]);
        step[k] = sourceStrides[k] != 0 ? sourceStrides[k] : kSizes[k];
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (int i = 0; i < vertexCount; ++i)
    {
        int k = 0;
        int offset = 0;
        // Unrolled over the element list at compile time; no per-element dispatch in the loop.
        ((vertexdata_detail::CopyElement<Sizes>(out + offset, source[k]), source[k] += step[k],
          offset += Sizes, ++k),
         ...);
        out += kStride;
    }
}
