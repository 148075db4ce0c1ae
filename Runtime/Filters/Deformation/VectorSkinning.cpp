// Runtime/Filters/Deformation/VectorSkinning.cpp
// The fast vertex routines (VectorSkinning.h). Index, top to bottom:
//   SkinRun, StridedRun                the portable loops, file-local
//   namespace PortableVectorRoutines   the twelve skinning routines and the strided transforms over them
//   #if QUELT_SKINNING_SSE             the x86-64 forms: SSE columns and blends (SseBlendState,
//                                      SseSkinVertex); the AVX2 and FMA3 pairs (Fma...); the AVX-512
//                                      quads (Wide...); the runs that choose among them (FmaSkinRun,
//                                      SseSkinRun, FmaSkinWithBox)
//   namespace SseVectorRoutines        SkinGrowingBox, LimitVectorWidth and the twelve SSE routines
//   TransformVerticesStrided...        the strided transform's reference loop and its dispatcher
#include "Runtime/Filters/Deformation/VectorSkinning.h"

#include "Runtime/Filters/Deformation/SkinMatrixBlend.h"

#include <cstring>

namespace
{
using SkinMath::Blended;

// Skins one vertex per pass: its record's blend, position and normal through it, then the words
// behind them copied. The body runs before the test, so a first vertex is read and written even
// when in equals inEnd. Callers must therefore have at least one vertex, which DeformSkinnedMesh
// ensures by returning early on a vertexCount of 0 or less.
template <int kBones, bool kNormals, int kWords>
void SkinRun(const Matrix4x4f* skin, const uint8_t* in, const uint8_t* inEnd, const void* influences,
             uint8_t* out)
{
    // Input and output both advance by this size, so there is no room for padding or other
    // attributes. With normals and two words it is 12 + 12 + 8 = 32 bytes, without normals and
    // with four words 12 + 0 + 16 = 28. VectorLayoutFits computes the same sum and turns away any
    // other stride.
    constexpr int kVertexBytes = 12 + (kNormals ? 12 : 0) + 4 * kWords;
    int vertex = 0;
    do
    {
        Blended m;
        SkinMath::Blend<kBones>(skin, influences, vertex, m);
        float values[6];
        // The normal follows the position directly, so one read of six floats fetches both:
        // values[0..2] is the position and values[3..5] the normal.
        SkinMath::ReadFloats(in, values, kNormals ? 6 : 3);
        __builtin_prefetch(in + 1024);
        float result[6];
        SkinMath::TransformPoint(m, values, result);
        if constexpr (kNormals)
            SkinMath::TransformDirection(m, values + 3, result + 3);
        SkinMath::WriteFloats(out, result, kNormals ? 6 : 3);
        // The words are copied as raw bytes and never pass through float arithmetic, so packed
        // data keeps its exact bits.
        std::memcpy(out + (kNormals ? 24 : 12), in + (kNormals ? 24 : 12), 4 * kWords);
        in += kVertexBytes;
        out += kVertexBytes;
        ++vertex;
    } while (in < inEnd);
}

// Transforms vertices by a single matrix, reading them interleaved at stride and writing them
// packed. The normal is read from the 12 bytes after the position, while the words and the tangent
// have their own pointers, advanced by the same stride. With normal, three words and tangent an
// output vertex takes 24 + 12 + 16 = 52 bytes, whatever the input stride is. As in SkinRun, the
// first vertex is processed before the end is tested.
template <bool kNormal, bool kTangent, int kWords>
void StridedRun(const uint8_t* positions, const uint8_t* positionsEnd, const uint8_t* copySource,
                const Matrix4x4f* matrix, uint8_t* out, uint32_t stride, const uint8_t* tangents)
{
    // One matrix serves the whole run, so it is loaded once before the loop instead of once per
    // vertex as in SkinRun.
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
        // With no words, copySource is neither read nor advanced, so the dispatcher can pass the
        // null it ends up with when there are no colours and no texture coordinates.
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
            // The fourth component is no part of the direction, so it is taken over from the
            // source. The write below stores four floats, so this must be set before it.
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
// Gives each combination of template arguments a plain function with one shared signature, so that
// SkinOptimized can pick one through a single SkinRoutine pointer.
#define QUELT_DEFINE_SKIN(NAME, BONES, NORMALS, WORDS)                                                       \
    void NAME(const Matrix4x4f* skin, const uint8_t* in, const uint8_t* inEnd, const void* influences,       \
              uint8_t* out)                                                                                  \
    {                                                                                                        \
        SkinRun<BONES, NORMALS, WORDS>(skin, in, inEnd, influences, out);                                    \
    }
// The arguments are bones, normals and copied words. The bytes per vertex follow from the last
// two: 32 for (true, 2), 40 for (true, 4), 20 for (false, 2) and 28 for (false, 4). A wrong entry
// here would still compile but would step through the vertices at the wrong size.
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

#if QUELT_SKINNING_SSE
#include <emmintrin.h>
#include <immintrin.h>
#include <type_traits>

namespace
{
// A matrix's four columns; lane 3 carries row 3 along and lands only in bytes written again later.
// Written out column by column: loops over an array of registers stay in memory at -O2.
struct SseColumns
{
    // c0 to c2 are scaled by x, y and z of a point or direction; c3 is the translation and is
    // added for points only.
    __m128 c0, c1, c2, c3;
};

// The matrix is stored by columns, so column k starts at m_Data + 4 * k. The loads are unaligned,
// so the matrix array needs no 16-byte alignment.
inline __attribute__((always_inline)) void SseLoad(const Matrix4x4f& m, SseColumns& out)
{
    out.c0 = _mm_loadu_ps(m.m_Data);
    out.c1 = _mm_loadu_ps(m.m_Data + 4);
    out.c2 = _mm_loadu_ps(m.m_Data + 8);
    out.c3 = _mm_loadu_ps(m.m_Data + 12);
}

// The portable blend's order: the first bone scaled, then each further bone's weighted columns added.
inline __attribute__((always_inline)) void SseScaled(const Matrix4x4f& m, __m128 weight, SseColumns& out)
{
    // The first bone overwrites out, so the columns need no clearing before a blend. SseAccumulate
    // must come after this call, never before it.
    out.c0 = _mm_mul_ps(weight, _mm_loadu_ps(m.m_Data));
    out.c1 = _mm_mul_ps(weight, _mm_loadu_ps(m.m_Data + 4));
    out.c2 = _mm_mul_ps(weight, _mm_loadu_ps(m.m_Data + 8));
    out.c3 = _mm_mul_ps(weight, _mm_loadu_ps(m.m_Data + 12));
}

inline __attribute__((always_inline)) void SseAccumulate(const Matrix4x4f& m, __m128 weight, SseColumns& out)
{
    // Product and sum are rounded separately here, while FmaFuseBone rounds once. The same record
    // can therefore give slightly different last bits on the two paths.
    out.c0 = _mm_add_ps(out.c0, _mm_mul_ps(weight, _mm_loadu_ps(m.m_Data)));
    out.c1 = _mm_add_ps(out.c1, _mm_mul_ps(weight, _mm_loadu_ps(m.m_Data + 4)));
    out.c2 = _mm_add_ps(out.c2, _mm_mul_ps(weight, _mm_loadu_ps(m.m_Data + 8)));
    out.c3 = _mm_add_ps(out.c3, _mm_mul_ps(weight, _mm_loadu_ps(m.m_Data + 12)));
}

// Copies one lane to all four, so that a whole column can be multiplied by one component or one
// weight. Lane 2 of (x, y, z, w) gives (z, z, z, z).
template <int kLane> inline __m128 SseBroadcast(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(kLane, kLane, kLane, kLane));
}

// The current vertex's matrix, recomputed only when its influence record differs from the previous
// vertex's (bitwise; equal records blend to equal matrices).
template <int kBones> struct SseBlendState;

// For one bone the record is just an index and the matrix is used unweighted. The influences are
// an array of 32-bit integers, one per vertex.
template <> struct SseBlendState<1>
{
    const Matrix4x4f* skin;
    const SInt32* bones;
    SInt32 last = -1; // never a valid bone: the first vertex loads
    SseColumns m = {};

    SseBlendState(const Matrix4x4f* skinMatrices, const void* influences)
        : skin(skinMatrices), bones(static_cast<const SInt32*>(influences))
    {
    }
    // Must run for a vertex before SseSkinVertex uses m. For the bones 5, 5, 7 the first call
    // loads matrix 5, the second keeps it and the third loads matrix 7.
    __attribute__((always_inline)) void Update(int vertex)
    {
        const SInt32 bone = bones[vertex];
        if (bone != last)
        {
            last = bone;
            SseLoad(skin[bone], m);
        }
    }
};

// A two-bone record is 16 bytes: two float weights, then two 32-bit bone indices. It fits one
// register, so a single compare decides whether the last blend still holds.
template <> struct SseBlendState<2>
{
    const Matrix4x4f* skin;
    const BoneInfluence2* influences;
    __m128i last;
    SseColumns m = {};

    SseBlendState(const Matrix4x4f* skinMatrices, const void* records)
        : skin(skinMatrices), influences(static_cast<const BoneInfluence2*>(records))
    {
        // The complement of the first record differs from it in every byte.
        last =
            _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(influences)), _mm_set1_epi32(-1));
    }
    __attribute__((always_inline)) void Update(int vertex)
    {
        const BoneInfluence2& influence = influences[vertex];
        const __m128i record = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&influence));
        // The mask has one bit per byte, so 0xFFFF means that all 16 bytes match. Comparing as
        // integers keeps this a test of bits: weights of 0 and -0 count as different, and a weight
        // that is not a number still equals its own copy.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(record, last)) == 0xFFFF)
            return;
        last = record;
        // Reuses the loaded record as floats. Only lanes 0 and 1 are weights; lanes 2 and 3 hold
        // the bone indices' bits and must not be broadcast as weights.
        const __m128 weights = _mm_castsi128_ps(record);
        SseScaled(skin[influence.boneIndex[0]], SseBroadcast<0>(weights), m);
        SseAccumulate(skin[influence.boneIndex[1]], SseBroadcast<1>(weights), m);
    }
};

// A four-bone record is 32 bytes: four weights in the first 16, four indices in the second. The
// last record is therefore kept in two registers, and both must match for the blend to be reused.
template <> struct SseBlendState<4>
{
    const Matrix4x4f* skin;
    const BoneInfluence* influences;
    __m128i lastWeights, lastBones;
    SseColumns m = {};

    SseBlendState(const Matrix4x4f* skinMatrices, const void* records)
        : skin(skinMatrices), influences(static_cast<const BoneInfluence*>(records))
    {
        // Flipping every bit makes both halves differ from the first record, so the first Update
        // always blends. Without this, m could stay at its zero value for the first vertex. The
        // constructor reads record 0, so the influences must hold at least one.
        const __m128i flip = _mm_set1_epi32(-1);
        lastWeights = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(influences)), flip);
        lastBones = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(influences) + 1), flip);
    }
    __attribute__((always_inline)) void Update(int vertex)
    {
        const BoneInfluence& influence = influences[vertex];
        const __m128i weightBits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&influence));
        const __m128i bones = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&influence) + 1);
        // The two results are joined before the test, so a change in one weight or in one bone
        // alone is enough to blend again.
        const __m128i same =
            _mm_and_si128(_mm_cmpeq_epi32(weightBits, lastWeights), _mm_cmpeq_epi32(bones, lastBones));
        if (_mm_movemask_epi8(same) == 0xFFFF)
            return;
        lastWeights = weightBits;
        lastBones = bones;
        const __m128 weights = _mm_castsi128_ps(weightBits);
        // The weights are used as stored. If they add up to 0.9, the blended matrix and with it
        // the skinned position are scaled accordingly; nothing here divides by the sum.
        SseScaled(skin[influence.boneIndex[0]], SseBroadcast<0>(weights), m);
        SseAccumulate(skin[influence.boneIndex[1]], SseBroadcast<1>(weights), m);
        SseAccumulate(skin[influence.boneIndex[2]], SseBroadcast<2>(weights), m);
        SseAccumulate(skin[influence.boneIndex[3]], SseBroadcast<3>(weights), m);
    }
};

// One vertex, read whole before anything is written. The position is stored as 16 bytes (its fourth
// lane covered next by the normal or the copied words), the normal as 16 (covered by the words).
template <bool kNormals, int kWords>
inline __attribute__((always_inline)) void SseSkinVertex(const SseColumns& m, const uint8_t* in, uint8_t* out)
{
    constexpr int kCopyOffset = kNormals ? 24 : 12;
    const __m128 p = _mm_loadu_ps(reinterpret_cast<const float*>(in));
    __m128 n = _mm_setzero_ps();
    if constexpr (kNormals)
        n = _mm_loadu_ps(reinterpret_cast<const float*>(in + 12));
    // Two words are loaded as exactly 8 bytes. In a 32-byte vertex a 16-byte load at offset 24
    // would run 8 bytes past the end, and for the last vertex past the buffer.
    const __m128i words = kWords == 2 ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + kCopyOffset))
                                      : _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + kCopyOffset));

    // As the portable form: ((translation + x column 0) + y column 1) + z column 2.
    const __m128 position = _mm_add_ps(_mm_add_ps(_mm_add_ps(m.c3, _mm_mul_ps(SseBroadcast<0>(p), m.c0)),
                                                  _mm_mul_ps(SseBroadcast<1>(p), m.c1)),
                                       _mm_mul_ps(SseBroadcast<2>(p), m.c2));
    // This store covers bytes 0 to 15, so it already overwrites the normal's x, or the first
    // copied word. When out equals in, those bytes would be lost had they not been loaded above.
    _mm_storeu_ps(reinterpret_cast<float*>(out), position);
    if constexpr (kNormals)
    {
        // The translation column c3 is left out, since a direction does not move with the origin.
        // The result is not normalized either, so a scaling matrix changes its length.
        const __m128 normal =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(SseBroadcast<0>(n), m.c0), _mm_mul_ps(SseBroadcast<1>(n), m.c1)),
                       _mm_mul_ps(SseBroadcast<2>(n), m.c2));
        _mm_storeu_ps(reinterpret_cast<float*>(out + 12), normal);
    }
    // The words go last because they cover the spare lane of the store before them. Two words are
    // stored as 8 bytes, as a 16-byte store would run into the next vertex, which has not been
    // read yet when skinning in place.
    if constexpr (kWords == 2)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + kCopyOffset), words);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kCopyOffset), words);
}

// Where the processor has AVX2 and FMA3 (chosen at run time; x86-64's baseline is SSE2 only) the
// routines take two vertices at a time in AVX's eight lanes, the low half the first vertex and the high
// half the second, with fused multiply-adds in the blend and the transforms. Fusing leaves out the
// rounding of each product, so these results differ from the portable routines' by rounding alone (the
// bound is stated in the header). Bones are blended per pair; a pair whose two records equal the previous
// pair's second keeps its matrix, as the SSE loop keeps one across a run of equal records. An odd last
// vertex takes the same operations in four lanes.
#define QUELT_SKIN_FMA __attribute__((target("avx2,fma")))
// An always_inline helper can only be inlined into a function whose target includes its own. These
// helpers can thus be called from functions marked QUELT_SKIN_FMA or QUELT_SKIN_WIDE, but not from
// the plain SSE code, which has to call a function that is not forced inline.
#define QUELT_SKIN_FMA_INLINE QUELT_SKIN_FMA inline __attribute__((always_inline))

// The type of one influence record by bone count: a bare index for 1, BoneInfluence2 for 2 and
// BoneInfluence for 4. Indexing an array of this type gives the right step of 4, 16 or 32 bytes.
template <int kBones>
using SkinRecord =
    std::conditional_t<kBones == 1, SInt32, std::conditional_t<kBones == 2, BoneInfluence2, BoneInfluence>>;

struct AvxColumns
{
    // Each register holds the same column for two vertices: lanes 0 to 3 belong to the first and
    // lanes 4 to 7 to the second.
    __m256 c0, c1, c2, c3;
};

// Puts four floats from each address side by side, first in the low half and second in the high
// half. It always reads 16 bytes at both addresses.
QUELT_SKIN_FMA_INLINE __m256 AvxPair(const float* first, const float* second)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(first)), _mm_loadu_ps(second), 1);
}

// Repeats one lane within each half separately, so the two vertices never mix. The factor 0x55
// copies the two-bit lane number into all four selectors: lane 2 gives 0xAA, binary 10 10 10 10.
template <int kLane> QUELT_SKIN_FMA_INLINE __m256 AvxBroadcast(__m256 v)
{
    return _mm256_permute_ps(v, kLane * 0x55);
}

// The same result as SseBroadcast, but _mm_permute_ps is an AVX instruction, so it may be used
// only in functions with the AVX2 target.
template <int kLane> QUELT_SKIN_FMA_INLINE __m128 FmaBroadcast(__m128 v)
{
    return _mm_permute_ps(v, kLane * 0x55);
}

QUELT_SKIN_FMA_INLINE void FmaFuseBone(const Matrix4x4f* skin, SInt32 bone, const float& weight, __m256& low,
                                       __m256& high)
{
    // One 32-byte load takes two columns: floats 0 to 7 are columns 0 and 1, floats 8 to 15 are
    // columns 2 and 3. That is why low and high hold column pairs.
    const float* m = skin[bone].m_Data;
    const __m256 w = _mm256_broadcast_ss(&weight);
    low = _mm256_fmadd_ps(w, _mm256_loadu_ps(m), low);
    high = _mm256_fmadd_ps(w, _mm256_loadu_ps(m + 8), high);
}

// One record's blend with a matrix's columns 0-1 and 2-3 in two registers: the first bone scaled, each
// further one fused in; whole 32-byte loads and weights broadcast from memory, which keep the shuffle
// unit free for the pairing below.
template <int kBones>
QUELT_SKIN_FMA_INLINE void FmaBlendRecord(const Matrix4x4f* skin, const SkinRecord<kBones>& record,
                                          __m256& low, __m256& high)
{
    // This needs a record with weights, so it serves two and four bones only; FmaBlendPair handles
    // the single bone without it.
    const float* m = skin[record.boneIndex[0]].m_Data;
    const __m256 w = _mm256_broadcast_ss(&record.weight[0]);
    low = _mm256_mul_ps(w, _mm256_loadu_ps(m));
    high = _mm256_mul_ps(w, _mm256_loadu_ps(m + 8));
    // Unrolled by hand: GCC keeps a loop over the bones here.
    FmaFuseBone(skin, record.boneIndex[1], record.weight[1], low, high);
    if constexpr (kBones == 4)
    {
        FmaFuseBone(skin, record.boneIndex[2], record.weight[2], low, high);
        FmaFuseBone(skin, record.boneIndex[3], record.weight[3], low, high);
    }
}

// Both records' matrices with each column of the two side by side.
template <int kBones>
QUELT_SKIN_FMA_INLINE void FmaBlendPair(const Matrix4x4f* skin, const SkinRecord<kBones>& a,
                                        const SkinRecord<kBones>& b, AvxColumns& m)
{
    if constexpr (kBones == 1)
    {
        const float* first = skin[a].m_Data;
        const float* second = skin[b].m_Data;
        m.c0 = AvxPair(first, second);
        m.c1 = AvxPair(first + 4, second + 4);
        m.c2 = AvxPair(first + 8, second + 8);
        m.c3 = AvxPair(first + 12, second + 12);
    }
    else
    {
        __m256 lowA, highA, lowB, highB;
        FmaBlendRecord<kBones>(skin, a, lowA, highA);
        FmaBlendRecord<kBones>(skin, b, lowB, highB);
        // Regroups from columns per vertex to vertices per column. lowA holds columns 0 and 1 of
        // a, lowB those of b; selector 0x20 joins the two low halves into column 0 of both, and
        // 0x31 the two high halves into column 1 of both.
        m.c0 = _mm256_permute2f128_ps(lowA, lowB, 0x20);
        m.c1 = _mm256_permute2f128_ps(lowA, lowB, 0x31);
        m.c2 = _mm256_permute2f128_ps(highA, highB, 0x20);
        m.c3 = _mm256_permute2f128_ps(highA, highB, 0x31);
    }
}

// The same blend for one vertex in four lanes.
template <int kBones>
QUELT_SKIN_FMA_INLINE void FmaBlendOne(const Matrix4x4f* skin, const SkinRecord<kBones>& record,
                                       SseColumns& m)
{
    if constexpr (kBones == 1)
        SseLoad(skin[record], m);
    else
    {
        // Same operations in the same order as FmaBlendRecord: first bone multiplied, the others
        // fused in. A vertex thus gets the same matrix whether it falls into a pair or is left
        // over at the end of an odd count.
        const float* b = skin[record.boneIndex[0]].m_Data;
        __m128 w = _mm_broadcast_ss(&record.weight[0]);
        m.c0 = _mm_mul_ps(w, _mm_loadu_ps(b));
        m.c1 = _mm_mul_ps(w, _mm_loadu_ps(b + 4));
        m.c2 = _mm_mul_ps(w, _mm_loadu_ps(b + 8));
        m.c3 = _mm_mul_ps(w, _mm_loadu_ps(b + 12));
        for (int k = 1; k < kBones; ++k)
        {
            b = skin[record.boneIndex[k]].m_Data;
            w = _mm_broadcast_ss(&record.weight[k]);
            m.c0 = _mm_fmadd_ps(w, _mm_loadu_ps(b), m.c0);
            m.c1 = _mm_fmadd_ps(w, _mm_loadu_ps(b + 4), m.c1);
            m.c2 = _mm_fmadd_ps(w, _mm_loadu_ps(b + 8), m.c2);
            m.c3 = _mm_fmadd_ps(w, _mm_loadu_ps(b + 12), m.c3);
        }
    }
}

// Compares two records bit for bit, as the SSE blend state does. A match allows the old matrix to
// be kept, so every byte of the record has to take part: 4, 16 or 32 bytes for 1, 2 or 4 bones.
template <int kBones>
QUELT_SKIN_FMA_INLINE bool FmaSameRecord(const SkinRecord<kBones>& x, const SkinRecord<kBones>& y)
{
    if constexpr (kBones == 1)
        return x == y;
    else
    {
        const __m128i* a = reinterpret_cast<const __m128i*>(&x);
        const __m128i* b = reinterpret_cast<const __m128i*>(&y);
        __m128i same = _mm_cmpeq_epi32(_mm_loadu_si128(a), _mm_loadu_si128(b));
        if constexpr (kBones == 4)
            same = _mm_and_si128(same, _mm_cmpeq_epi32(_mm_loadu_si128(a + 1), _mm_loadu_si128(b + 1)));
        return _mm_movemask_epi8(same) == 0xFFFF;
    }
}

// Point: ((translation + x column 0) + y column 1) + z column 2, each step one fused multiply-add;
// direction: (x column 0 + y column 1) + z column 2.
QUELT_SKIN_FMA_INLINE __m256 FmaPoint(const AvxColumns& m, __m256 x, __m256 y, __m256 z)
{
    // Evaluated from the inside out: x first, then y, then z. Keep this order the same in
    // FmaSkinVertex and WideSkinQuad, because another order rounds differently and a vertex's
    // result would then depend on which loop reached it.
    return _mm256_fmadd_ps(z, m.c2, _mm256_fmadd_ps(y, m.c1, _mm256_fmadd_ps(x, m.c0, m.c3)));
}
QUELT_SKIN_FMA_INLINE __m256 FmaDirection(const AvxColumns& m, __m256 x, __m256 y, __m256 z)
{
    return _mm256_fmadd_ps(z, m.c2, _mm256_fmadd_ps(y, m.c1, _mm256_mul_ps(x, m.c0)));
}

// One vertex in four lanes, read whole before anything is written; stores as SseSkinVertex.
template <bool kNormals, int kWords>
QUELT_SKIN_FMA_INLINE __m128 FmaSkinVertex(const SseColumns& m, const uint8_t* in, uint8_t* out)
{
    constexpr int kCopyOffset = kNormals ? 24 : 12;
    const __m128 p = _mm_loadu_ps(reinterpret_cast<const float*>(in));
    __m128 n = _mm_setzero_ps();
    if constexpr (kNormals)
        n = _mm_loadu_ps(reinterpret_cast<const float*>(in + 12));
    const __m128i words = kWords == 2 ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + kCopyOffset))
                                      : _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + kCopyOffset));
    // The point formula of FmaPoint in four lanes, so that a leftover vertex gets the same bits as
    // a paired one.
    const __m128 position =
        _mm_fmadd_ps(FmaBroadcast<2>(p), m.c2,
                     _mm_fmadd_ps(FmaBroadcast<1>(p), m.c1, _mm_fmadd_ps(FmaBroadcast<0>(p), m.c0, m.c3)));
    _mm_storeu_ps(reinterpret_cast<float*>(out), position);
    if constexpr (kNormals)
    {
        const __m128 normal =
            _mm_fmadd_ps(FmaBroadcast<2>(n), m.c2,
                         _mm_fmadd_ps(FmaBroadcast<1>(n), m.c1, _mm_mul_ps(FmaBroadcast<0>(n), m.c0)));
        _mm_storeu_ps(reinterpret_cast<float*>(out + 12), normal);
    }
    if constexpr (kWords == 2)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + kCopyOffset), words);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kCopyOffset), words);
    // Returned so that the caller can grow its bounds without reading the output back. Lane 3 is
    // no coordinate and must be ignored.
    return position;
}

// Two vertices, both read whole before either is written (the routines may skin in place).
template <bool kNormals, int kWords>
QUELT_SKIN_FMA_INLINE __m256 FmaSkinPair(const AvxColumns& m, const uint8_t* in, uint8_t* out)
{
    constexpr int kVertexBytes = 12 + (kNormals ? 12 : 0) + 4 * kWords;
    constexpr int kCopyOffset = kNormals ? 24 : 12;
    const float* first = reinterpret_cast<const float*>(in);
    const float* second = reinterpret_cast<const float*>(in + kVertexBytes);
    float* firstOut = reinterpret_cast<float*>(out);
    float* secondOut = reinterpret_cast<float*>(out + kVertexBytes);
    // Only the 32-byte layout splits evenly into two 16-byte halves. The other sizes, 20, 28 and
    // 40 bytes, take the general branch below.
    if constexpr (kNormals && kWords == 2)
    {
        // The common 32-byte vertex in two halves, (position, normal x) and (normal y z, the words),
        // put back together with blends so that each vertex takes two aligned 16-byte stores.
        const __m256 p = AvxPair(first, second);
        // Bytes 16 to 31 of each vertex: normal y, normal z and the two words. The words sit in a
        // float register but go only through loads, blends and stores, so their bits do not
        // change.
        const __m256 h = AvxPair(first + 4, second + 4);
        const __m256 position = FmaPoint(m, AvxBroadcast<0>(p), AvxBroadcast<1>(p), AvxBroadcast<2>(p));
        // The normal is spread over both halves: its x is lane 3 of p, its y and z are lanes 0 and
        // 1 of h.
        const __m256 normal = FmaDirection(m, AvxBroadcast<3>(p), AvxBroadcast<0>(h), AvxBroadcast<1>(h));
        // Mask 0x88 selects lanes 3 and 7, so normal x replaces the spare lane of each position.
        // For one vertex low then reads (px, py, pz, nx).
        const __m256 low = _mm256_blend_ps(position, _mm256_permute_ps(normal, 0x00), 0x88);
        // The permute moves normal y and z into lanes 0 and 1, and mask 0xCC takes lanes 2, 3, 6
        // and 7 from h. For one vertex high then reads (ny, nz, word 0, word 1).
        const __m256 high = _mm256_blend_ps(_mm256_permute_ps(normal, _MM_SHUFFLE(3, 3, 2, 1)), h, 0xCC);
        _mm_storeu_ps(firstOut, _mm256_castps256_ps128(low));
        _mm_storeu_ps(firstOut + 4, _mm256_castps256_ps128(high));
        _mm_storeu_ps(secondOut, _mm256_extractf128_ps(low, 1));
        _mm_storeu_ps(secondOut + 4, _mm256_extractf128_ps(high, 1));
        return position;
    }
    else
    {
        const __m256 p = AvxPair(first, second);
        __m256 n = _mm256_setzero_ps();
        if constexpr (kNormals)
            n = AvxPair(first + 3, second + 3);
        __m128i words[2];
        // Both vertices' words are fetched before the stores below. When skinning in place, the
        // position or normal store of a vertex also overwrites the first word of that same vertex.
        for (int v = 0; v < 2; ++v)
        {
            const __m128i* source = reinterpret_cast<const __m128i*>(in + v * kVertexBytes + kCopyOffset);
            words[v] = kWords == 2 ? _mm_loadl_epi64(source) : _mm_loadu_si128(source);
        }
        const __m256 position = FmaPoint(m, AvxBroadcast<0>(p), AvxBroadcast<1>(p), AvxBroadcast<2>(p));
        __m256 normal = _mm256_setzero_ps();
        if constexpr (kNormals)
            normal = FmaDirection(m, AvxBroadcast<0>(n), AvxBroadcast<1>(n), AvxBroadcast<2>(n));
        const __m128 positions[2] = {_mm256_castps256_ps128(position), _mm256_extractf128_ps(position, 1)};
        const __m128 normals[2] = {_mm256_castps256_ps128(normal), _mm256_extractf128_ps(normal, 1)};
        // Each vertex's stores in the SSE routine's order, so later stores cover the spare fourth lanes.
        for (int v = 0; v < 2; ++v)
        {
            uint8_t* target = out + v * kVertexBytes;
            _mm_storeu_ps(reinterpret_cast<float*>(target), positions[v]);
            if constexpr (kNormals)
                _mm_storeu_ps(reinterpret_cast<float*>(target + 12), normals[v]);
            if constexpr (kWords == 2)
                _mm_storel_epi64(reinterpret_cast<__m128i*>(target + kCopyOffset), words[v]);
            else
                _mm_storeu_si128(reinterpret_cast<__m128i*>(target + kCopyOffset), words[v]);
        }
        return position;
    }
}

// Bounds grown in the same pass: running minimum and maximum of the positions (lanes 0-2 of each half),
// and whether any lane held a value that is not a number.
struct FmaBox
{
    // unordered gathers all-ones lanes and is never cleared during a run. The fourth lane of each
    // half is carried along in all three registers and dropped when the result is taken out.
    __m256 low, high, unordered;
};

QUELT_SKIN_FMA_INLINE void FmaGrow(FmaBox& box, __m256 position)
{
    // A value compares as unordered with itself only when it is not a number. This has to be
    // recorded apart, since the minimum and maximum instructions return their second operand in
    // that case: the bad value enters the box and the next good position replaces it, losing all
    // that was gathered before.
    box.unordered = _mm256_or_ps(box.unordered, _mm256_cmp_ps(position, position, _CMP_UNORD_Q));
    box.low = _mm256_min_ps(box.low, position);
    box.high = _mm256_max_ps(box.high, position);
}

// The widest vectors the routines may use, in bits. The default of 512 allows every form, 256
// rules out the quads, and anything below 256 leaves the SSE loop and makes SkinGrowingBox return
// false.
int gSkinVectorBits = 512;

bool SkinWithFma()
{
    // The processor is queried once, on the first call, and the answer kept. The width limit is
    // read on every call, so a later LimitVectorWidth still takes effect.
    static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return available && gSkinVectorBits >= 256;
}

bool SkinWithWideVectors()
{
    static const bool available = __builtin_cpu_supports("avx512f");
    // Also asks for SkinWithFma because the wide functions are compiled for AVX2 and FMA3 as well
    // as AVX-512 and share the pair helpers.
    return available && SkinWithFma() && gSkinVectorBits >= 512;
}

// Where the processor has AVX-512 as well, the common 32-byte vertex (position, normal, two words) goes
// four at a time through sixteen lanes, one vertex a 128-bit lane: each record's matrix blended whole in
// one register, the four matrices turned into columns side by side, the same fused operations as the
// pairs in the same order (so the same results). Returns how many vertices it skinned (a multiple of
// four); the caller does the rest.
#define QUELT_SKIN_WIDE __attribute__((target("avx512f,avx2,fma")))
// The target is larger than that of QUELT_SKIN_FMA_INLINE, so these helpers can be inlined into
// the wide functions only, not into FmaSkinRun.
#define QUELT_SKIN_WIDE_INLINE QUELT_SKIN_WIDE inline __attribute__((always_inline))

// GCC 12's forms of these intrinsics pass an undefined register and warn about it; the zero-masked forms
// with every lane selected compile to the same instructions.
template <int kImm> QUELT_SKIN_WIDE_INLINE __m512 WidePermute(__m512 v)
{
    return _mm512_maskz_permute_ps(0xFFFF, v, kImm);
}
template <int kImm> QUELT_SKIN_WIDE_INLINE __m512 WideShuffle(__m512 a, __m512 b)
{
    return _mm512_maskz_shuffle_f32x4(0xFFFF, a, b, kImm);
}
template <int kHalf> QUELT_SKIN_WIDE_INLINE __m256 WideHalf(__m512 v)
{
    // The detour through doubles keeps to the AVX-512 foundation set: extracting eight floats
    // directly would need the DQ extension, which SkinWithWideVectors does not ask for. The mask
    // 0xF selects all four doubles.
    return _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xF, _mm512_castps_pd(v), kHalf));
}

template <int kBones>
QUELT_SKIN_WIDE_INLINE __m512 WideBlendRecord(const Matrix4x4f* skin, const SkinRecord<kBones>& record)
{
    if constexpr (kBones == 1)
        return _mm512_loadu_ps(skin[record].m_Data);
    else
    {
        // A whole matrix is 16 floats and fills one register, so each bone costs one load and one
        // operation. The first bone is multiplied and the others fused in, in the order
        // FmaBlendRecord uses.
        __m512 m = _mm512_mul_ps(_mm512_set1_ps(record.weight[0]),
                                 _mm512_loadu_ps(skin[record.boneIndex[0]].m_Data));
        m = _mm512_fmadd_ps(_mm512_set1_ps(record.weight[1]),
                            _mm512_loadu_ps(skin[record.boneIndex[1]].m_Data), m);
        if constexpr (kBones == 4)
        {
            m = _mm512_fmadd_ps(_mm512_set1_ps(record.weight[2]),
                                _mm512_loadu_ps(skin[record.boneIndex[2]].m_Data), m);
            m = _mm512_fmadd_ps(_mm512_set1_ps(record.weight[3]),
                                _mm512_loadu_ps(skin[record.boneIndex[3]].m_Data), m);
        }
        return m;
    }
}

struct WideColumns
{
    // Each register holds one column for four vertices, with vertex k of the quad in 128-bit lane
    // k.
    __m512 c0, c1, c2, c3;
};

template <int kBones>
QUELT_SKIN_WIDE_INLINE void WideBlendQuad(const Matrix4x4f* skin, const SkinRecord<kBones>* records,
                                          WideColumns& m)
{
    const __m512 a = WideBlendRecord<kBones>(skin, records[0]);
    const __m512 b = WideBlendRecord<kBones>(skin, records[1]);
    const __m512 c = WideBlendRecord<kBones>(skin, records[2]);
    const __m512 d = WideBlendRecord<kBones>(skin, records[3]);
    // Columns 0-1 and 2-3 of a and b, of c and d; then each column of the four side by side.
    const __m512 ab01 = WideShuffle<_MM_SHUFFLE(1, 0, 1, 0)>(a, b);
    const __m512 ab23 = WideShuffle<_MM_SHUFFLE(3, 2, 3, 2)>(a, b);
    const __m512 cd01 = WideShuffle<_MM_SHUFFLE(1, 0, 1, 0)>(c, d);
    const __m512 cd23 = WideShuffle<_MM_SHUFFLE(3, 2, 3, 2)>(c, d);
    // ab01 holds a0 a1 b0 b1 and cd01 holds c0 c1 d0 d1, a digit being the column. Taking lanes 0
    // and 2 of each gives a0 b0 c0 d0, column 0 of all four; lanes 1 and 3 give column 1 in the
    // next line.
    m.c0 = WideShuffle<_MM_SHUFFLE(2, 0, 2, 0)>(ab01, cd01);
    m.c1 = WideShuffle<_MM_SHUFFLE(3, 1, 3, 1)>(ab01, cd01);
    m.c2 = WideShuffle<_MM_SHUFFLE(2, 0, 2, 0)>(ab23, cd23);
    m.c3 = WideShuffle<_MM_SHUFFLE(3, 1, 3, 1)>(ab23, cd23);
}

template <int kLane> QUELT_SKIN_WIDE_INLINE __m512 WideBroadcast(__m512 v)
{
    return WidePermute<kLane * 0x55>(v);
}

// Four vertices, all read before any is written; returns the positions (lane 3 of each vertex spare).
QUELT_SKIN_WIDE_INLINE __m512 WideSkinQuad(const WideColumns& m, const uint8_t* in, uint8_t* out)
{
    // Two registers cover 128 bytes, four vertices of 32. Both loads come before the stores at the
    // end, as skinning in place requires.
    const __m512 first = _mm512_loadu_ps(in);
    const __m512 second = _mm512_loadu_ps(in + 64);
    // (position, normal x) and (normal y z, the words) of the four vertices.
    const __m512 p = WideShuffle<_MM_SHUFFLE(2, 0, 2, 0)>(first, second);
    const __m512 h = WideShuffle<_MM_SHUFFLE(3, 1, 3, 1)>(first, second);
    const __m512 position = _mm512_fmadd_ps(
        WideBroadcast<2>(p), m.c2,
        _mm512_fmadd_ps(WideBroadcast<1>(p), m.c1, _mm512_fmadd_ps(WideBroadcast<0>(p), m.c0, m.c3)));
    // Normal x is lane 3 of p, and y and z are lanes 0 and 1 of h, the same split as in the pair
    // form for this layout.
    const __m512 normal =
        _mm512_fmadd_ps(WideBroadcast<1>(h), m.c2,
                        _mm512_fmadd_ps(WideBroadcast<0>(h), m.c1, _mm512_mul_ps(WideBroadcast<3>(p), m.c0)));
    // The masks 0x8888 and 0xCCCC repeat the pair form's 0x88 and 0xCC over sixteen lanes: normal
    // x goes into lane 3 of each position, and the words into the upper two lanes of each second
    // half.
    const __m512 low = _mm512_mask_blend_ps(0x8888, position, WidePermute<0x00>(normal));
    const __m512 high = _mm512_mask_blend_ps(0xCCCC, WidePermute<_MM_SHUFFLE(3, 3, 2, 1)>(normal), h);
    // Back to vertex order: the low and high halves of vertices 0 and 1, then of 2 and 3.
    const __m512d lowBits = _mm512_castps_pd(low), highBits = _mm512_castps_pd(high);
    // Indices 0 to 7 name doubles of low and 8 to 15 doubles of high, two doubles making one
    // 16-byte half. So 0, 1, 8, 9 is vertex 0 complete and 2, 3, 10, 11 is vertex 1.
    const __m512d front =
        _mm512_permutex2var_pd(lowBits, _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11), highBits);
    const __m512d back =
        _mm512_permutex2var_pd(lowBits, _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15), highBits);
    _mm512_storeu_pd(out, front);
    _mm512_storeu_pd(out + 64, back);
    return position;
}

// Compiled for a larger target than its caller, so it is a real call and not forced inline. It
// writes to box only when kBounds is set, and leaves in and out for the caller to advance by the
// returned count.
template <int kBones, bool kBounds>
QUELT_SKIN_WIDE ptrdiff_t WideSkinQuads(const Matrix4x4f* skin, const uint8_t* in, ptrdiff_t count,
                                        const SkinRecord<kBones>* records, uint8_t* out, FmaBox& box)
{
    __m512 low = _mm512_setzero_ps(), high = _mm512_setzero_ps();
    __mmask16 unordered = 0;
    if constexpr (kBounds)
    {
        // Starts all four lanes from the incoming box. Both halves of box.low and box.high are
        // equal at this point, so taking the low half loses nothing.
        low = _mm512_maskz_broadcast_f32x4(0xFFFF, _mm256_castps256_ps128(box.low));
        high = _mm512_maskz_broadcast_f32x4(0xFFFF, _mm256_castps256_ps128(box.high));
    }
    WideColumns m = {};
    ptrdiff_t vertex = 0;
    for (; vertex + 4 <= count; vertex += 4)
    {
        __builtin_prefetch(in + 1024);
        __builtin_prefetch(in + 1088);
        const SkinRecord<kBones>* quad = records + vertex;
        // The test on vertex comes first because quad[-1] would lie before the array for the first
        // quad, and m holds no matrix yet. The chain compares each record with the one before it,
        // so if all four match, each equals the last record of the previous quad.
        if (vertex > 0 && FmaSameRecord<kBones>(quad[0], quad[-1]) &&
            FmaSameRecord<kBones>(quad[1], quad[0]) && FmaSameRecord<kBones>(quad[2], quad[1]) &&
            FmaSameRecord<kBones>(quad[3], quad[2]))
        {
            // All four become the previous quad's last matrix.
            m.c0 = WideShuffle<0xFF>(m.c0, m.c0);
            m.c1 = WideShuffle<0xFF>(m.c1, m.c1);
            m.c2 = WideShuffle<0xFF>(m.c2, m.c2);
            m.c3 = WideShuffle<0xFF>(m.c3, m.c3);
        }
        else
            WideBlendQuad<kBones>(skin, quad, m);
        const __m512 position = WideSkinQuad(m, in, out);
        if constexpr (kBounds)
        {
            // One mask bit per lane, gathered over all quads. It plays the part of
            // FmaBox::unordered and is translated into that form after the loop.
            unordered = _kor_mask16(unordered, _mm512_cmp_ps_mask(position, position, _CMP_UNORD_Q));
            low = _mm512_maskz_min_ps(0xFFFF, low, position);
            high = _mm512_maskz_max_ps(0xFFFF, high, position);
        }
        in += 128;
        out += 128;
    }
    if constexpr (kBounds)
    {
        // Folds four vertex lanes into two, so that the result fits the eight-lane box and the
        // pair loop can go on growing it.
        const __m256 low8 = _mm256_min_ps(WideHalf<0>(low), WideHalf<1>(low));
        const __m256 high8 = _mm256_max_ps(WideHalf<0>(high), WideHalf<1>(high));
        box.low = _mm256_min_ps(box.low, low8);
        box.high = _mm256_max_ps(box.high, high8);
        // 0x7777 keeps lanes 0 to 2 of each vertex and drops lane 3, which is no coordinate.
        // Setting the whole register is enough, since the end of the run only asks whether any
        // lane is set.
        if ((unordered & 0x7777) != 0)
            box.unordered = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    }
    // For a count of 7 this is 4: the loop stops as soon as fewer than four vertices remain. For a
    // count below 4 it is 0 and nothing has been written.
    return vertex;
}

// Skins count vertices in up to three stages: quads where they apply, then pairs, then one
// leftover vertex. A count of 7 in the 32-byte layout with AVX-512 and four bones takes vertices 0
// to 3 as a quad, 4 and 5 as a pair and 6 alone. With kBounds the three stages grow one shared
// box, which starts from the bounds passed in; without it bounds is never touched and may be null.
template <int kBones, bool kNormals, int kWords, bool kBounds>
QUELT_SKIN_FMA void FmaSkinRun(const Matrix4x4f* skin, const uint8_t* in, ptrdiff_t count,
                               const void* influences, uint8_t* out, SseVectorRoutines::SkinBox* bounds)
{
    constexpr int kVertexBytes = 12 + (kNormals ? 12 : 0) + 4 * kWords;
    const SkinRecord<kBones>* records = static_cast<const SkinRecord<kBones>*>(influences);
    FmaBox box = {};
    if constexpr (kBounds)
    {
        const float* l = bounds->low;
        const float* h = bounds->high;
        // Both halves start from the same box, so either can be folded into the other at the end.
        // The fourth lanes start at 0 and are never read as a result.
        box.low = _mm256_setr_ps(l[0], l[1], l[2], 0, l[0], l[1], l[2], 0);
        box.high = _mm256_setr_ps(h[0], h[1], h[2], 0, h[0], h[1], h[2], 0);
    }
    ptrdiff_t vertex = 0;
    // One bone keeps the pairs, whose column loads beat turning four loaded matrices into columns.
    if constexpr (kBones > 1 && kNormals && kWords == 2)
        if (SkinWithWideVectors())
        {
            vertex = WideSkinQuads<kBones, kBounds>(skin, in, count, records, out, box);
            in += vertex * kVertexBytes;
            out += vertex * kVertexBytes;
        }
    // Remembers where the pairs begin. The quads keep their matrices to themselves, so at this
    // vertex m is still empty, and a record equal to the one before it must be blended all the
    // same.
    const ptrdiff_t first = vertex;
    AvxColumns m = {};
    for (; vertex + 2 <= count; vertex += 2)
    {
        __builtin_prefetch(in + 1024);
        const SkinRecord<kBones>& a = records[vertex];
        const SkinRecord<kBones>& b = records[vertex + 1];
        // a must equal the record just before the pair and b must equal a. With records 3, 8
        // followed by 8, 8 the second pair reuses the matrix of 8; with 8, 3 followed by 8, 8 it
        // blends afresh, as the last matrix belongs to 3.
        if (vertex > first && FmaSameRecord<kBones>(a, records[vertex - 1]) && FmaSameRecord<kBones>(b, a))
        {
            // Both halves become the previous pair's second matrix (a no-op once they are equal).
            m.c0 = _mm256_permute2f128_ps(m.c0, m.c0, 0x11);
            m.c1 = _mm256_permute2f128_ps(m.c1, m.c1, 0x11);
            m.c2 = _mm256_permute2f128_ps(m.c2, m.c2, 0x11);
            m.c3 = _mm256_permute2f128_ps(m.c3, m.c3, 0x11);
        }
        else
            FmaBlendPair<kBones>(skin, a, b, m);
        const __m256 position = FmaSkinPair<kNormals, kWords>(m, in, out);
        if constexpr (kBounds)
            FmaGrow(box, position);
        in += 2 * kVertexBytes;
        out += 2 * kVertexBytes;
    }
    // At most one vertex is left here. It is skinned in four lanes, because a pair would read and
    // write beyond the last vertex.
    if (vertex < count)
    {
        SseColumns one;
        FmaBlendOne<kBones>(skin, records[vertex], one);
        const __m128 position = FmaSkinVertex<kNormals, kWords>(one, in, out);
        // The position is put into both halves because the box grows in eight lanes. Counting it
        // twice does not change a minimum or maximum, whereas the upper half left by the cast
        // would be undefined.
        if constexpr (kBounds)
            FmaGrow(box, _mm256_insertf128_ps(_mm256_castps128_ps256(position), position, 1));
    }
    if constexpr (kBounds)
    {
        // Each half has gathered its own vertices, so the true bound is the smaller, or larger, of
        // the two halves lane by lane.
        const __m128 low = _mm_min_ps(_mm256_castps256_ps128(box.low), _mm256_extractf128_ps(box.low, 1));
        const __m128 high = _mm_max_ps(_mm256_castps256_ps128(box.high), _mm256_extractf128_ps(box.high, 1));
        float l[4], h[4];
        _mm_storeu_ps(l, low);
        _mm_storeu_ps(h, high);
        for (int axis = 0; axis < 3; ++axis)
        {
            bounds->low[axis] = l[axis];
            bounds->high[axis] = h[axis];
        }
        // 0x77 selects lanes 0 to 2 of both halves; the spare lanes may hold anything. When this
        // is true, low and high depend on the order of the positions, and
        // SkinOptimizedGrowingBounds ignores them and walks the written positions again.
        bounds->unordered = (_mm256_movemask_ps(box.unordered) & 0x77) != 0;
    }
}

// Turns the end pointer into a count, then hands over to FmaSkinRun if the processor and the width
// limit allow it. Otherwise it skins with SSE2 alone, one vertex after the other.
template <int kBones, bool kNormals, int kWords>
void SseSkinRun(const Matrix4x4f* skin, const uint8_t* in, const uint8_t* inEnd, const void* influences,
                uint8_t* out)
{
    constexpr int kVertexBytes = 12 + (kNormals ? 12 : 0) + 4 * kWords;
    // The portable loop's count: the first vertex always, then while the input lies before its end.
    const ptrdiff_t span = inEnd - in;
    // Rounds up, as the portable loop goes on while in lies before inEnd. With 32-byte vertices a
    // span of 96 gives 3, a span of 70 gives (70 + 31) / 32 = 3, and a span of 0 still gives 1.
    const ptrdiff_t count = span <= kVertexBytes ? 1 : (span + kVertexBytes - 1) / kVertexBytes;
    if (SkinWithFma())
        return FmaSkinRun<kBones, kNormals, kWords, false>(skin, in, count, influences, out, nullptr);
    SseBlendState<kBones> state(skin, influences);
    ptrdiff_t vertex = 0;
    // Four vertices per pass share one prefetch and one loop test. Each is still read and written
    // before the next, and state carries the matrix from one to the next, so the Update calls must
    // stay paired with their vertices.
    for (; vertex + 4 <= count; vertex += 4)
    {
        __builtin_prefetch(in + 1024);
        state.Update(static_cast<int>(vertex));
        SseSkinVertex<kNormals, kWords>(state.m, in, out);
        state.Update(static_cast<int>(vertex + 1));
        SseSkinVertex<kNormals, kWords>(state.m, in + kVertexBytes, out + kVertexBytes);
        state.Update(static_cast<int>(vertex + 2));
        SseSkinVertex<kNormals, kWords>(state.m, in + 2 * kVertexBytes, out + 2 * kVertexBytes);
        state.Update(static_cast<int>(vertex + 3));
        SseSkinVertex<kNormals, kWords>(state.m, in + 3 * kVertexBytes, out + 3 * kVertexBytes);
        in += 4 * kVertexBytes;
        out += 4 * kVertexBytes;
    }
    for (; vertex < count; ++vertex)
    {
        state.Update(static_cast<int>(vertex));
        SseSkinVertex<kNormals, kWords>(state.m, in, out);
        in += kVertexBytes;
        out += kVertexBytes;
    }
}

// Returns false before touching out or box when the fused form cannot run, so the caller can still
// skin by another route. On true, all vertices are written and box holds the grown bounds.
template <int kBones, bool kNormals, int kWords>
bool FmaSkinWithBox(const Matrix4x4f* skin, const uint8_t* in, const uint8_t* inEnd, const void* influences,
                    uint8_t* out, SseVectorRoutines::SkinBox& box)
{
    if (!SkinWithFma())
        return false;
    constexpr int kVertexBytes = 12 + (kNormals ? 12 : 0) + 4 * kWords;
    const ptrdiff_t span = inEnd - in;
    const ptrdiff_t count = span <= kVertexBytes ? 1 : (span + kVertexBytes - 1) / kVertexBytes;
    FmaSkinRun<kBones, kNormals, kWords, true>(skin, in, count, influences, out, &box);
    return true;
}

// Maps the run-time choice of normals and words to the compiled variants. Any word count other
// than 2 is taken as 4, so the count must have been checked before, as SkinGrowingBox does.
template <int kBones>
bool FmaSkinWithBoxOf(bool normals, int words, const Matrix4x4f* skin, const uint8_t* in,
                      const uint8_t* inEnd, const void* influences, uint8_t* out,
                      SseVectorRoutines::SkinBox& box)
{
    if (normals)
        return words == 2 ? FmaSkinWithBox<kBones, true, 2>(skin, in, inEnd, influences, out, box)
                          : FmaSkinWithBox<kBones, true, 4>(skin, in, inEnd, influences, out, box);
    return words == 2 ? FmaSkinWithBox<kBones, false, 2>(skin, in, inEnd, influences, out, box)
                      : FmaSkinWithBox<kBones, false, 4>(skin, in, inEnd, influences, out, box);
}
} // namespace

namespace SseVectorRoutines
{
// box is both input and output: it must hold the bounds to start from. False means that nothing
// was written, either because the word or bone count has no variant or because the fused form is
// not available.
bool SkinGrowingBox(int bones, bool normals, int words, const Matrix4x4f* skin, const uint8_t* in,
                    const uint8_t* inEnd, const void* influences, uint8_t* out, SkinBox& box)
{
    if ((words != 2 && words != 4) || (bones != 1 && bones != 2 && bones != 4))
        return false;
    if (bones == 1)
        return FmaSkinWithBoxOf<1>(normals, words, skin, in, inEnd, influences, out, box);
    if (bones == 2)
        return FmaSkinWithBoxOf<2>(normals, words, skin, in, inEnd, influences, out, box);
    return FmaSkinWithBoxOf<4>(normals, words, skin, in, inEnd, influences, out, box);
}

// Applies to the whole process from the next run on. The value is a plain int without
// synchronisation, so it must not be changed while another thread is skinning.
void LimitVectorWidth(int bits)
{
    gSkinVectorBits = bits;
}

// The functions carry the same names and signature as those in PortableVectorRoutines.
// Skinning.cpp relies on this: it switches between the two sets with a namespace alias alone.
#define QUELT_DEFINE_SSE_SKIN(NAME, BONES, NORMALS, WORDS)                                                   \
    void NAME(const Matrix4x4f* skin, const uint8_t* in, const uint8_t* inEnd, const void* influences,       \
              uint8_t* out)                                                                                  \
    {                                                                                                        \
        SseSkinRun<BONES, NORMALS, WORDS>(skin, in, inEnd, influences, out);                                 \
    }
// Bones, normals and words must match the portable table entry by entry, because SkinOptimized
// picks by name and does not know which set it gets.
QUELT_DEFINE_SSE_SKIN(_s_SkinVertices_VFP, 1, true, 2)
QUELT_DEFINE_SSE_SKIN(_s_SkinVertices_Copy4Ints_VFP, 1, true, 4)
QUELT_DEFINE_SSE_SKIN(_s_SkinVertices_NoNormals_VFP, 1, false, 2)
QUELT_DEFINE_SSE_SKIN(_s_SkinVertices_NoNormals_Copy4Ints_VFP, 1, false, 4)
QUELT_DEFINE_SSE_SKIN(_s_SkinVertices2Bones_VFP, 2, true, 2)
QUELT_DEFINE_SSE_SKIN(_s_SkinVertices2Bones_Copy4Ints_VFP, 2, true, 4)
QUELT_DEFINE_SSE_SKIN(_s_SkinVertices2Bones_NoNormals_VFP, 2, false, 2)
QUELT_DEFINE_SSE_SKIN(_s_SkinVertices2Bones_NoNormals_Copy4Ints_VFP, 2, false, 4)
QUELT_DEFINE_SSE_SKIN(_s_SkinVertices4Bones_VFP, 4, true, 2)
QUELT_DEFINE_SSE_SKIN(_s_SkinVertices4Bones_Copy4Ints_VFP, 4, true, 4)
QUELT_DEFINE_SSE_SKIN(_s_SkinVertices4Bones_NoNormals_VFP, 4, false, 2)
QUELT_DEFINE_SSE_SKIN(_s_SkinVertices4Bones_NoNormals_Copy4Ints_VFP, 4, false, 4)
#undef QUELT_DEFINE_SSE_SKIN
} // namespace SseVectorRoutines
#endif

// Writes position, normal, colour, two texture coordinate sets and tangent packed, in that order,
// leaving out each one whose pointer is null. Every attribute has its own pointer, so their places
// in the input are free as long as they share the stride. With all present an output vertex takes
// 12 + 12 + 4 + 8 + 8 + 16 = 60 bytes. A count of 0 writes nothing.
void TransformVerticesStridedREF(const uint8_t* positions, const uint8_t* normals, const uint8_t* colors,
                                 const uint8_t* uv0, const uint8_t* uv1, const uint8_t* tangents,
                                 uint8_t* output, const Matrix4x4f& matrix, uint32_t count, uint32_t stride)
{
    SkinMath::Blended m;
    SkinMath::Load(matrix, m);
    for (uint32_t i = 0; i < count; ++i)
    {
        // Widened before multiplying, since the product of two 32-bit numbers could wrap:
        // 70,000,000 vertices at a stride of 64 lie 4,480,000,000 bytes apart, beyond the 32-bit
        // range.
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
        // The order of this table is the order in the output, and the sizes are those that the
        // dispatcher below counts as 1, 2 and 2 words.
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
            // The tangent's w is passed through unchanged, as in StridedRun, and has to be in
            // place before four floats are written.
            result[3] = values[3];
            SkinMath::WriteFloats(output, result, 4);
            output += 16;
        }
    }
}

// Chooses a strided routine by the attributes present and falls back to
// TransformVerticesStridedREF for combinations the routines cannot express. The routines take the
// normal from right behind the position and the words as one run, so here the normals pointer only
// selects the table; colours, uv0 and uv1 must follow one another in the input.
void TransformVerticesStridedARM(const uint8_t* positions, const uint8_t* normals, const uint8_t* colors,
                                 const uint8_t* uv0, const uint8_t* uv1, const uint8_t* tangents,
                                 uint8_t* output, const Matrix4x4f& matrix, uint32_t count, uint32_t stride)
{
    using namespace PortableVectorRoutines;
    // Indexed by the number of copied words, 0 to 5, so each table needs its entries in exactly
    // this order.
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

    // The routines process a first vertex before they test for the end, so an empty input must not
    // reach them.
    if (count == 0)
        return;
    // Colour is one 4-byte word and each coordinate set two. Colours with uv0 give 3, all three
    // give 5, the highest index in the tables.
    const int words = (colors ? 1 : 0) + (uv0 ? 2 : 0) + (uv1 ? 2 : 0);
    // The first attribute present marks the start of the run of words. With none present it is
    // null, and words is 0, so the chosen routine never reads it.
    const uint8_t* copySource = colors ? colors : (uv0 ? uv0 : uv1);
    // Colours with uv1 but without uv0 would also count 3 words, yet be read as the 12 bytes
    // starting at the colour, not from uv1's own pointer. Tangents without normals have no table
    // at all. Both go to the loop that follows each pointer separately.
    if ((colors && uv1 && !uv0) || (tangents && !normals))
    {
        TransformVerticesStridedREF(positions, normals, colors, uv0, uv1, tangents, output, matrix, count,
                                    stride);
        return;
    }
    const uint8_t* end = positions + static_cast<size_t>(count) * stride;
    // Tangents without normals have already left through the fallback, so the last branch handles
    // positions alone, with or without copied words.
    if (normals && tangents)
        kWithTangents[words](positions, end, copySource, &matrix, output, stride, tangents);
    else if (normals)
        kWithNormals[words](positions, end, copySource, &matrix, output, stride);
    else
        kPositions[words](positions, end, copySource, &matrix, output, stride);
}
