#include "Runtime/Filters/Deformation/VectorSkinning.h"

#include "Runtime/Filters/Deformation/SkinMatrixBlend.h"

#include <cstring>

namespace
{
using SkinMath::Blended;

template <int kBones, bool kNormals, int kWords>
void SkinRun(const Matrix4x4f* skin, const uint8_t* in, const uint8_t* inEnd, const void* influences,
             uint8_t* out)
{
    constexpr int kVertexBytes = 12 + (kNormals ? 12 : 0) + 4 * kWords;
    int vertex = 0;
    do
    {
        Blended m;
        SkinMath::Blend<kBones>(skin, influences, vertex, m);
        float values[6];
        SkinMath::ReadFloats(in, values, kNormals ? 6 : 3);
        __builtin_prefetch(in + 1024);
        float result[6];
        SkinMath::TransformPoint(m, values, result);
        if constexpr (kNormals)
            SkinMath::TransformDirection(m, values + 3, result + 3);
        SkinMath::WriteFloats(out, result, kNormals ? 6 : 3);
        std::memcpy(out + (kNormals ? 24 : 12), in + (kNormals ? 24 : 12), 4 * kWords);
        in += kVertexBytes;
        out += kVertexBytes;
        ++vertex;
    } while (in < inEnd);
}

template <bool kNormal, bool kTangent, int kWords>
void StridedRun(const uint8_t* positions, const uint8_t* positionsEnd, const uint8_t* copySource,
                const Matrix4x4f* matrix, uint8_t* out, uint32_t stride, const uint8_t* tangents)
{
    Blended m;
    SkinMath::Load(*matrix, m);
    do
    {
        __builtin_prefetch(positions + 512);
        float values[6];
        SkinMath::ReadFloats(positions, values, kNormal ? 6 : 3);
        float result[6];
        SkinMath::TransformPoint(m, values, result);
        if constexpr (kNormal)
            SkinMath::TransformDirection(m, values + 3, result + 3);
        SkinMath::WriteFloats(out, result, kNormal ? 6 : 3);
        out += kNormal ? 24 : 12;
        if constexpr (kWords > 0)
        {
            std::memcpy(out, copySource, 4 * kWords);
            copySource += stride;
            out += 4 * kWords;
        }
        if constexpr (kTangent)
        {
            float tangent[4];
            SkinMath::ReadFloats(tangents, tangent, 4);
            float transformed[4];
            SkinMath::TransformDirection(m, tangent, transformed);
            transformed[3] = tangent[3];
            SkinMath::WriteFloats(out, transformed, 4);
            out += 16;
            tangents += stride;
        }
        positions += stride;
    } while (positions < positionsEnd);
}
} // namespace

namespace PortableVectorRoutines
{
#define QUELT_DEFINE_SKIN(NAME, BONES, NORMALS, WORDS)                                                       \
    void NAME(const Matrix4x4f* skin, const uint8_t* in, const uint8_t* inEnd, const void* influences,       \
              uint8_t* out)                                                                                  \
    {                                                                                                        \
        SkinRun<BONES, NORMALS, WORDS>(skin, in, inEnd, influences, out);                                    \
    }
QUELT_DEFINE_SKIN(_s_SkinVertices_VFP, 1, true, 2)
QUELT_DEFINE_SKIN(_s_SkinVertices_Copy4Ints_VFP, 1, true, 4)
QUELT_DEFINE_SKIN(_s_SkinVertices_NoNormals_VFP, 1, false, 2)
QUELT_DEFINE_SKIN(_s_SkinVertices_NoNormals_Copy4Ints_VFP, 1, false, 4)
QUELT_DEFINE_SKIN(_s_SkinVertices2Bones_VFP, 2, true, 2)
QUELT_DEFINE_SKIN(_s_SkinVertices2Bones_Copy4Ints_VFP, 2, true, 4)
QUELT_DEFINE_SKIN(_s_SkinVertices2Bones_NoNormals_VFP, 2, false, 2)
QUELT_DEFINE_SKIN(_s_SkinVertices2Bones_NoNormals_Copy4Ints_VFP, 2, false, 4)
QUELT_DEFINE_SKIN(_s_SkinVertices4Bones_VFP, 4, true, 2)
QUELT_DEFINE_SKIN(_s_SkinVertices4Bones_Copy4Ints_VFP, 4, true, 4)
QUELT_DEFINE_SKIN(_s_SkinVertices4Bones_NoNormals_VFP, 4, false, 2)
QUELT_DEFINE_SKIN(_s_SkinVertices4Bones_NoNormals_Copy4Ints_VFP, 4, false, 4)
#undef QUELT_DEFINE_SKIN

#define QUELT_DEFINE_STRIDED(N)                                                                              \
    void _s_TransformVertices_Strided_XYZ_##N##_VFP(const uint8_t* positions, const uint8_t* end,            \
                                                    const uint8_t* copySource, const Matrix4x4f* matrix,     \
                                                    uint8_t* out, uint32_t stride)                           \
    {                                                                                                        \
        StridedRun<false, false, N>(positions, end, copySource, matrix, out, stride, nullptr);               \
    }                                                                                                        \
    void _s_TransformVertices_Strided_XYZN_##N##_VFP(const uint8_t* positions, const uint8_t* end,           \
                                                     const uint8_t* copySource, const Matrix4x4f* matrix,    \
                                                     uint8_t* out, uint32_t stride)                          \
    {                                                                                                        \
        StridedRun<true, false, N>(positions, end, copySource, matrix, out, stride, nullptr);                \
    }                                                                                                        \
    void _s_TransformVertices_Strided_XYZNT_##N##_VFP(                                                       \
        const uint8_t* positions, const uint8_t* end, const uint8_t* copySource, const Matrix4x4f* matrix,   \
        uint8_t* out, uint32_t stride, const uint8_t* tangents)                                              \
    {                                                                                                        \
        StridedRun<true, true, N>(positions, end, copySource, matrix, out, stride, tangents);                \
    }
QUELT_DEFINE_STRIDED(0)
QUELT_DEFINE_STRIDED(1)
QUELT_DEFINE_STRIDED(2)
QUELT_DEFINE_STRIDED(3)
QUELT_DEFINE_STRIDED(4)
QUELT_DEFINE_STRIDED(5)
#undef QUELT_DEFINE_STRIDED
} // namespace PortableVectorRoutines

void TransformVerticesStridedREF(const uint8_t* positions, const uint8_t* normals, const uint8_t* colors,
                                 const uint8_t* uv0, const uint8_t* uv1, const uint8_t* tangents,
                                 uint8_t* output, const Matrix4x4f& matrix, uint32_t count, uint32_t stride)
{
    SkinMath::Blended m;
    SkinMath::Load(matrix, m);
    for (uint32_t i = 0; i < count; ++i)
    {
        const size_t offset = static_cast<size_t>(i) * stride;
        float values[4], result[4];
        SkinMath::ReadFloats(positions + offset, values, 3);
        SkinMath::TransformPoint(m, values, result);
        SkinMath::WriteFloats(output, result, 3);
        output += 12;
        if (normals)
        {
            SkinMath::ReadFloats(normals + offset, values, 3);
            SkinMath::TransformDirection(m, values, result);
            SkinMath::WriteFloats(output, result, 3);
            output += 12;
        }
        const struct
        {
            const uint8_t* source;
            int bytes;
        } copies[] = {{colors, 4}, {uv0, 8}, {uv1, 8}};
        for (const auto& copy : copies)
        {
            if (copy.source)
            {
                std::memcpy(output, copy.source + offset, static_cast<size_t>(copy.bytes));
                output += copy.bytes;
            }
        }
        if (tangents)
        {
            SkinMath::ReadFloats(tangents + offset, values, 4);
            SkinMath::TransformDirection(m, values, result);
            result[3] = values[3];
            SkinMath::WriteFloats(output, result, 4);
            output += 16;
        }
    }
}

void TransformVerticesStridedARM(const uint8_t* positions, const uint8_t* normals, const uint8_t* colors,
                                 const uint8_t* uv0, const uint8_t* uv1, const uint8_t* tangents,
                                 uint8_t* output, const Matrix4x4f& matrix, uint32_t count, uint32_t stride)
{
    using namespace PortableVectorRoutines;
    static const StridedRoutine kPositions[6] = {
        _s_TransformVertices_Strided_XYZ_0_VFP, _s_TransformVertices_Strided_XYZ_1_VFP,
        _s_TransformVertices_Strided_XYZ_2_VFP, _s_TransformVertices_Strided_XYZ_3_VFP,
        _s_TransformVertices_Strided_XYZ_4_VFP, _s_TransformVertices_Strided_XYZ_5_VFP};
    static const StridedRoutine kWithNormals[6] = {
        _s_TransformVertices_Strided_XYZN_0_VFP, _s_TransformVertices_Strided_XYZN_1_VFP,
        _s_TransformVertices_Strided_XYZN_2_VFP, _s_TransformVertices_Strided_XYZN_3_VFP,
        _s_TransformVertices_Strided_XYZN_4_VFP, _s_TransformVertices_Strided_XYZN_5_VFP};
    static const StridedTangentRoutine kWithTangents[6] = {
        _s_TransformVertices_Strided_XYZNT_0_VFP, _s_TransformVertices_Strided_XYZNT_1_VFP,
        _s_TransformVertices_Strided_XYZNT_2_VFP, _s_TransformVertices_Strided_XYZNT_3_VFP,
        _s_TransformVertices_Strided_XYZNT_4_VFP, _s_TransformVertices_Strided_XYZNT_5_VFP};

    if (count == 0)
        return;
    const int words = (colors ? 1 : 0) + (uv0 ? 2 : 0) + (uv1 ? 2 : 0);
    const uint8_t* copySource = colors ? colors : (uv0 ? uv0 : uv1);
    if ((colors && uv1 && !uv0) || (tangents && !normals))
    {
        TransformVerticesStridedREF(positions, normals, colors, uv0, uv1, tangents, output, matrix, count,
                                    stride);
        return;
    }
    const uint8_t* end = positions + static_cast<size_t>(count) * stride;
    if (normals && tangents)
        kWithTangents[words](positions, end, copySource, &matrix, output, stride, tangents);
    else if (normals)
        kWithNormals[words](positions, end, copySource, &matrix, output, stride);
    else
        kPositions[words](positions, end, copySource, &matrix, output, stride);
}
