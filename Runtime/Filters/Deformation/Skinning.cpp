#include "Runtime/Filters/Deformation/Skinning.h"

#include "Runtime/Filters/Deformation/SkinMatrixBlend.h"
#include "Runtime/Filters/Deformation/VectorSkinning.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if QUELT_SKINNING_SSE
#include <immintrin.h>
#endif

namespace SkinningDetail
{
#if QUELT_SKINNING_SSE
namespace SkinRoutines = SseVectorRoutines;
#else
namespace SkinRoutines = PortableVectorRoutines;
#endif

// Grows the box by the positions already written: the same box as encapsulating each while skinning.
// With SSE four running boxes (one compare chain each would wait on the last); when a position is not a
// number, whose effect depends on its place in the order, the positions are walked again one by one.
// The four boxes can differ from the one-by-one walk only in the sign of a zero bound, which compares
// equal.
static void GrowBoundsOneByOne(const uint8_t* positions, int count, int stride, MinMaxAABB& bounds)
{
    for (int v = 0; v < count; ++v)
    {
        float p[3];
        SkinMath::ReadFloats(positions + static_cast<ptrdiff_t>(v) * stride, p, 3);
        bounds.Encapsulate(Vector3f(p[0], p[1], p[2]));
    }
}

static void GrowBoundsByPositions(const uint8_t* positions, int count, int stride, MinMaxAABB& bounds)
{
#if QUELT_SKINNING_SSE
    // Reads 16 bytes a position: every skinned vertex holds more than its position.
    auto at = [&](int v)
    { return _mm_loadu_ps(reinterpret_cast<const float*>(positions + static_cast<ptrdiff_t>(v) * stride)); };
    const Vector3f& min = bounds.GetMin();
    const Vector3f& max = bounds.GetMax();
    __m128 low[4], high[4];
    low[0] = low[1] = low[2] = low[3] = _mm_setr_ps(min.x, min.y, min.z, 0.0f);
    high[0] = high[1] = high[2] = high[3] = _mm_setr_ps(max.x, max.y, max.z, 0.0f);
    __m128 unordered = _mm_setzero_ps();
    int v = 0;
    for (; v + 4 <= count; v += 4)
    {
        for (int k = 0; k < 4; ++k)
        {
            const __m128 p = at(v + k);
            unordered = _mm_or_ps(unordered, _mm_cmpunord_ps(p, p));
            low[k] = _mm_min_ps(low[k], p);
            high[k] = _mm_max_ps(high[k], p);
        }
    }
    for (; v < count; ++v)
    {
        const __m128 p = at(v);
        unordered = _mm_or_ps(unordered, _mm_cmpunord_ps(p, p));
        low[0] = _mm_min_ps(low[0], p);
        high[0] = _mm_max_ps(high[0], p);
    }
    if ((_mm_movemask_ps(unordered) & 7) != 0)
    {
        GrowBoundsOneByOne(positions, count, stride, bounds);
        return;
    }
    const __m128 lowest = _mm_min_ps(_mm_min_ps(low[0], low[1]), _mm_min_ps(low[2], low[3]));
    const __m128 highest = _mm_max_ps(_mm_max_ps(high[0], high[1]), _mm_max_ps(high[2], high[3]));
    float l[4], h[4];
    _mm_storeu_ps(l, lowest);
    _mm_storeu_ps(h, highest);
    bounds = MinMaxAABB(Vector3f(l[0], l[1], l[2]), Vector3f(h[0], h[1], h[2]));
#else
    GrowBoundsOneByOne(positions, count, stride, bounds);
#endif
}
// The vector routines take no stride: the vertex must be exactly position, normal, copied words.
template <bool kNormals> bool VectorLayoutFits(const SkinMeshInfo& info, int copyWords)
{
    if (copyWords != 2 && copyWords != 4)
        return false;
    const int vertexBytes = (kNormals ? 24 : 12) + 4 * copyWords;
    return info.inStride == vertexBytes && info.outStride == vertexBytes &&
           info.copyOffset == (kNormals ? 24 : 12) && (!kNormals || info.normalOffset == 12);
}

static void PrefetchForVectorSkin(const SkinMeshInfo& info)
{
    const uint8_t* in = static_cast<const uint8_t*>(info.inVertices);
    for (int offset = 0; offset < info.boneCount * 64 && offset < 4096; offset += 32)
        __builtin_prefetch(reinterpret_cast<const uint8_t*>(info.skinMatrices) + offset);
    for (int offset = 0; offset < (info.vertexCount - 1) * info.inStride && offset < 512; offset += 32)
        __builtin_prefetch(in + info.inStride + offset);
}

template <TransformInstruction, bool kBounds, int kBones, bool kNormals, bool kTangents>
bool SkinOptimized(SkinMeshInfo& info, int copyWords)
{
    static_assert(!kBounds, "the vector routines grow no bounds");
    if constexpr (kTangents)
        return false;
    else
    {
        using namespace SkinRoutines;
        if (!VectorLayoutFits<kNormals>(info, copyWords))
            return false;
        SkinRoutine routine = nullptr;
        if constexpr (kBones == 1)
            routine = kNormals ? (copyWords == 2 ? _s_SkinVertices_VFP : _s_SkinVertices_Copy4Ints_VFP)
                               : (copyWords == 2 ? _s_SkinVertices_NoNormals_VFP
                                                 : _s_SkinVertices_NoNormals_Copy4Ints_VFP);
        else if constexpr (kBones == 2)
            routine = kNormals
                          ? (copyWords == 2 ? _s_SkinVertices2Bones_VFP : _s_SkinVertices2Bones_Copy4Ints_VFP)
                          : (copyWords == 2 ? _s_SkinVertices2Bones_NoNormals_VFP
                                            : _s_SkinVertices2Bones_NoNormals_Copy4Ints_VFP);
        else
            routine = kNormals
                          ? (copyWords == 2 ? _s_SkinVertices4Bones_VFP : _s_SkinVertices4Bones_Copy4Ints_VFP)
                          : (copyWords == 2 ? _s_SkinVertices4Bones_NoNormals_VFP
                                            : _s_SkinVertices4Bones_NoNormals_Copy4Ints_VFP);
        PrefetchForVectorSkin(info);
        const uint8_t* in = static_cast<const uint8_t*>(info.inVertices);
        routine(info.skinMatrices, in, in + static_cast<ptrdiff_t>(info.inStride) * info.vertexCount,
                info.influences, static_cast<uint8_t*>(info.outVertices));
        return true;
    }
}

// The vector route with bounds, true when it ran: the fused routines grow the box in the same pass (a
// position that is not a number sends it to the one-by-one walk of the written positions); elsewhere
// the vector routine skins and the box is grown from the written positions while they are in the cache.
template <TransformInstruction kInstruction, int kBones, bool kNormals, bool kTangents>
bool SkinOptimizedGrowingBounds(SkinMeshInfo& info, int copyWords, MinMaxAABB& bounds)
{
    if constexpr (kTangents)
        return false;
    else
    {
        uint8_t* out = static_cast<uint8_t*>(info.outVertices);
#if QUELT_SKINNING_SSE
        if (VectorLayoutFits<kNormals>(info, copyWords))
        {
            const uint8_t* in = static_cast<const uint8_t*>(info.inVertices);
            const Vector3f& min = bounds.GetMin();
            const Vector3f& max = bounds.GetMax();
            SseVectorRoutines::SkinBox box = {{min.x, min.y, min.z}, {max.x, max.y, max.z}, false};
            PrefetchForVectorSkin(info);
            if (SseVectorRoutines::SkinGrowingBox(
                    kBones, kNormals, copyWords, info.skinMatrices, in,
                    in + static_cast<ptrdiff_t>(info.inStride) * info.vertexCount, info.influences, out, box))
            {
                if (box.unordered)
                    GrowBoundsOneByOne(out, info.vertexCount, info.outStride, bounds);
                else
                    bounds = MinMaxAABB(Vector3f(box.low[0], box.low[1], box.low[2]),
                                        Vector3f(box.high[0], box.high[1], box.high[2]));
                return true;
            }
        }
#endif
        if (!SkinOptimized<kInstruction, false, kBones, kNormals, kTangents>(info, copyWords))
            return false;
        GrowBoundsByPositions(out, info.vertexCount, info.outStride, bounds);
        return true;
    }
}

} // namespace SkinningDetail

template <TransformInstruction kInstruction, bool kBounds, int kBones, bool kNormals, bool kTangents,
          bool kFixedLayout>
void SkinGeneric(SkinMeshInfo& info, MinMaxAABB* bounds)
{
    if constexpr (!kBounds)
    {
        if (SkinningDetail::SkinOptimized<kInstruction, false, kBones, kNormals, kTangents>(
                info, info.copySize / 4))
            return;
    }
    else if (!info.outputIsVBO)
    {
        // Never reads a buffer object's mapping back, which may be slow.
        if (SkinningDetail::SkinOptimizedGrowingBounds<kInstruction, kBones, kNormals, kTangents>(
                info, info.copySize / 4, *bounds))
            return;
    }
    const int normalOffset = kFixedLayout ? 12 : info.normalOffset;
    const int copyWords = info.copySize / 4;
    const uint8_t* inVertices = static_cast<const uint8_t*>(info.inVertices);
    uint8_t* outVertices = static_cast<uint8_t*>(info.outVertices);
    for (int v = 0; v < info.vertexCount; ++v)
    {
        const uint8_t* in = inVertices + static_cast<ptrdiff_t>(v) * info.inStride;
        uint8_t* out = outVertices + static_cast<ptrdiff_t>(v) * info.outStride;
        __builtin_prefetch(in + 256);
        SkinMath::Blended m;
        SkinMath::Blend<kBones>(info.skinMatrices, info.influences, v, m);

        float position[3], skinned[3];
        SkinMath::ReadFloats(in, position, 3);
        SkinMath::TransformPoint(m, position, skinned);
        float normal[3], tangent[4];
        if constexpr (kNormals)
        {
            float source[3];
            SkinMath::ReadFloats(in + normalOffset, source, 3);
            SkinMath::TransformDirection(m, source, normal);
        }
        if constexpr (kTangents)
        {
            float source[4];
            SkinMath::ReadFloats(in + info.tangentOffset, source, 4);
            SkinMath::TransformDirection(m, source, tangent);
            tangent[3] = source[3];
        }
        if constexpr (kBounds)
            bounds->Encapsulate(Vector3f(skinned[0], skinned[1], skinned[2]));

        SkinMath::WriteFloats(out, skinned, 3);
        if constexpr (kNormals)
            SkinMath::WriteFloats(out + normalOffset, normal, 3);
        if constexpr (kFixedLayout)
            std::memcpy(out + 24, in + 24, 8);
        else if (copyWords > 0)
            std::memcpy(out + info.copyOffset, in + info.copyOffset, 4 * static_cast<size_t>(copyWords));
        if constexpr (kTangents)
            SkinMath::WriteFloats(out + info.tangentOffset, tangent, 4);
    }
}

namespace
{
#if QUELT_SKINNING_SSE
// The lanes of `indices` that lie outside 0 .. last, as all-ones lanes.
inline __m128i SseIndicesOutside(__m128i indices, __m128i last)
{
    return _mm_or_si128(_mm_cmplt_epi32(indices, _mm_setzero_si128()), _mm_cmpgt_epi32(indices, last));
}
#endif

#if QUELT_SKINNING_SSE
// With AVX2: the largest index taken as unsigned (a negative one becomes the largest), eight lanes an
// instruction over whole records, the weights' lanes masked off at the end; one load and one maximum per
// 32 bytes and no compare until the end.
__attribute__((target("avx2"))) bool Avx2InfluencesInRange(const SkinMeshInfo& info)
{
    const uint8_t* records = static_cast<const uint8_t*>(info.influences);
    const int form = info.bonesPerVertex;
    const size_t count = static_cast<size_t>(info.vertexCount);
    if (form == 4)
    {
        // Only each record's four indices: 16-byte loads, which stay within a cache line wherever the
        // records are 16-byte aligned (the heap's alignment), where whole 32-byte records straddle every
        // other line (a four-bone skin 2 to 3 % faster here).
        __m128i highest[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
        auto bonesOf = [&](size_t v)
        { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(records + 32 * v + 16)); };
        size_t v = 0;
        for (; v + 2 <= count; v += 2)
        {
            __builtin_prefetch(records + 32 * v + 2048);
            highest[0] = _mm_max_epu32(highest[0], bonesOf(v));
            highest[1] = _mm_max_epu32(highest[1], bonesOf(v + 1));
        }
        if (v < count)
            highest[0] = _mm_max_epu32(highest[0], bonesOf(v));
        uint32_t lanes[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), _mm_max_epu32(highest[0], highest[1]));
        uint32_t top = 0;
        for (uint32_t lane : lanes)
            top = lane > top ? lane : top;
        return top < static_cast<uint32_t>(info.boneCount);
    }
    // Bytes to walk; the one-bone form has a trailing entry, its tail is walked index by index below.
    const size_t bytes = form == 1 ? 4 * (count + 1) : 16 * count;
    __m256i largest[2] = {_mm256_setzero_si256(), _mm256_setzero_si256()};
    size_t offset = 0;
    for (; offset + 64 <= bytes; offset += 64)
    {
        __builtin_prefetch(records + offset + 2048);
        largest[0] = _mm256_max_epu32(largest[0],
                                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(records + offset)));
        largest[1] = _mm256_max_epu32(
            largest[1], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(records + offset + 32)));
    }
    if (offset + 32 <= bytes)
    {
        largest[0] = _mm256_max_epu32(largest[0],
                                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(records + offset)));
        offset += 32;
    }
    // Lanes holding indices: all (one bone), 2-3 of every record of four (two bones).
    const __m256i indices = form == 1 ? _mm256_set1_epi32(-1) : _mm256_setr_epi32(0, 0, -1, -1, 0, 0, -1, -1);
    const __m256i top = _mm256_and_si256(_mm256_max_epu32(largest[0], largest[1]), indices);
    uint32_t lanes[8];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), top);
    uint32_t highest = 0;
    for (uint32_t lane : lanes)
        highest = lane > highest ? lane : highest;
    // What is left: at most one two-bone record, or up to seven one-bone indices.
    for (; offset < bytes; offset += 4)
    {
        if (form == 2 && (offset % 16) < 8)
            continue;
        uint32_t index;
        std::memcpy(&index, records + offset, 4);
        highest = index > highest ? index : highest;
    }
    return highest < static_cast<uint32_t>(info.boneCount);
}
#endif

// Every bone index the loops and routines will read lies within the matrices (trailing entries included).
// A pass over every record before anything is written; with SSE, four indices a compare and no branch
// per index; with AVX2 (chosen at run time) the unsigned maximum of eight lanes.
bool InfluencesInRange(const SkinMeshInfo& info)
{
#if QUELT_SKINNING_SSE
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return Avx2InfluencesInRange(info);
#endif
    auto inRange = [&](SInt32 bone) { return bone >= 0 && bone < info.boneCount; };
    const size_t vertices = static_cast<size_t>(info.vertexCount);
    size_t i = 0;
    if (info.bonesPerVertex == 1)
    {
        const SInt32* bones = static_cast<const SInt32*>(info.influences);
#if QUELT_SKINNING_SSE
        const __m128i last = _mm_set1_epi32(info.boneCount - 1);
        __m128i outside = _mm_setzero_si128();
        for (; i + 4 <= vertices + 1; i += 4)
            outside = _mm_or_si128(
                outside,
                SseIndicesOutside(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bones + i)), last));
        if (_mm_movemask_epi8(outside) != 0)
            return false;
#endif
        for (; i <= vertices; ++i)
            if (!inRange(bones[i]))
                return false;
    }
    else if (info.bonesPerVertex == 2)
    {
        const BoneInfluence2* influences = static_cast<const BoneInfluence2*>(info.influences);
#if QUELT_SKINNING_SSE
        // A record is two weights then two bones: only lanes 2 and 3 are indices.
        const __m128i last = _mm_set1_epi32(info.boneCount - 1);
        __m128i outside = _mm_setzero_si128();
        for (; i < vertices; ++i)
            outside = _mm_or_si128(
                outside,
                SseIndicesOutside(_mm_loadu_si128(reinterpret_cast<const __m128i*>(influences + i)), last));
        return (_mm_movemask_epi8(outside) & 0xFF00) == 0;
#else
        for (; i < vertices; ++i)
            if (!inRange(influences[i].boneIndex[0]) || !inRange(influences[i].boneIndex[1]))
                return false;
#endif
    }
    else
    {
        const BoneInfluence* influences = static_cast<const BoneInfluence*>(info.influences);
#if QUELT_SKINNING_SSE
        const __m128i last = _mm_set1_epi32(info.boneCount - 1);
        __m128i outside = _mm_setzero_si128();
        for (; i < vertices; ++i)
            outside = _mm_or_si128(
                outside,
                SseIndicesOutside(_mm_loadu_si128(reinterpret_cast<const __m128i*>(influences[i].boneIndex)),
                                  last));
        return _mm_movemask_epi8(outside) == 0;
#else
        for (; i < vertices; ++i)
            for (SInt32 bone : influences[i].boneIndex)
                if (!inRange(bone))
                    return false;
#endif
    }
    return true;
}

template <bool kBounds, int kBones> void Dispatch(SkinMeshInfo& info, MinMaxAABB* bounds)
{
    if (!info.skinNormals)
    {
        SkinGenericBlendVertex<kBlendWithoutRenormalizing, kBounds, kBones>(info, bounds);
        return;
    }
    const bool fixed = info.copyOffset == 24 && info.copySize == 8;
    if (info.skinTangents)
    {
        if (fixed)
            SkinGeneric<kBlendWithoutRenormalizing, kBounds, kBones, true, true, true>(info, bounds);
        else
            SkinGeneric<kBlendWithoutRenormalizing, kBounds, kBones, true, true, false>(info, bounds);
    }
    else if (fixed)
        SkinGeneric<kBlendWithoutRenormalizing, kBounds, kBones, true, false, true>(info, bounds);
    else
        SkinGeneric<kBlendWithoutRenormalizing, kBounds, kBones, true, false, false>(info, bounds);
}

template <bool kBounds> void DispatchBones(SkinMeshInfo& info, MinMaxAABB* bounds)
{
    switch (info.bonesPerVertex)
    {
    case 1:
        Dispatch<kBounds, 1>(info, bounds);
        break;
    case 2:
        Dispatch<kBounds, 2>(info, bounds);
        break;
    default:
        Dispatch<kBounds, 4>(info, bounds);
        break;
    }
}
} // namespace

namespace
{
// root x bone x bind pose for every bone, as MultiplyMatrixArrayWithBase4x4REF gives it: with SSE a column
// of the product is the sum of the left matrix's columns scaled by the right column's elements, added in
// the same order as the reference's per-element sums, so the bits are the same.
#if QUELT_SKINNING_SSE
inline void SseMultiply(const Matrix4x4f& left, const Matrix4x4f& right, Matrix4x4f& out)
{
    const __m128 l0 = _mm_loadu_ps(left.m_Data), l1 = _mm_loadu_ps(left.m_Data + 4),
                 l2 = _mm_loadu_ps(left.m_Data + 8), l3 = _mm_loadu_ps(left.m_Data + 12);
    for (int column = 0; column < 4; ++column)
    {
        const float* r = right.m_Data + 4 * column;
        const __m128 sum = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(l0, _mm_set1_ps(r[0])), _mm_mul_ps(l1, _mm_set1_ps(r[1]))),
                       _mm_mul_ps(l2, _mm_set1_ps(r[2]))),
            _mm_mul_ps(l3, _mm_set1_ps(r[3])));
        _mm_storeu_ps(out.m_Data + 4 * column, sum);
    }
}
#endif

void ComposeSkinMatrices(const Matrix4x4f& root, const Matrix4x4f* bones, const Matrix4x4f* bindPoses,
                         Matrix4x4f* out, int count)
{
#if QUELT_SKINNING_SSE
    for (int i = 0; i < count; ++i)
    {
        Matrix4x4f left;
        SseMultiply(root, bones[i], left);
        SseMultiply(left, bindPoses[i], out[i]);
    }
#else
    MultiplyMatrixArrayWithBase4x4REF(&root, bones, bindPoses, out, count);
#endif
}
} // namespace

void DeformSkinnedMesh(SkinMeshInfo info)
{
    if (info.bonesPerVertex != 1 && info.bonesPerVertex != 2 && info.bonesPerVertex != 4)
        return;
    if (info.vertexCount <= 0)
        return;
    if (info.boneCount <= 0 || info.influences == nullptr || info.boneMatrices == nullptr ||
        info.bindPoses == nullptr)
    {
        ErrorString("Skinning refused: the mesh has bone weights but no bones to skin them with.");
        return;
    }
    if (!InfluencesInRange(info))
    {
        ErrorString("Skinning refused: a bone index lies outside the " + std::to_string(info.boneCount) +
                    " bones of the mesh.");
        return;
    }

    // Kept per thread, so that a skin allocates nothing once its thread has seen its largest bone count.
    thread_local std::vector<Matrix4x4f> skin;
    if (skin.size() < static_cast<size_t>(info.boneCount))
        skin.resize(static_cast<size_t>(info.boneCount));
    ComposeSkinMatrices(info.rootMatrix, info.boneMatrices, info.bindPoses, skin.data(), info.boneCount);
    info.skinMatrices = skin.data();

    MinMaxAABB box;
    if (info.outBounds != nullptr)
    {
        DispatchBones<true>(info, &box);
        info.outBounds->SetCenterAndExtent(box.GetCenter(), box.GetExtent());
    }
    else
        DispatchBones<false>(info, nullptr);
    info.skinMatrices = nullptr;
}
