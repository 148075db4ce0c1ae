// Runtime/Filters/Deformation/VectorSkinning.h
// The fast vertex routines, in portable form: twelve skinning routines (one, two or four bones per
// vertex, with or without normals, two or four copied 32-bit words) and eighteen strided transforms
// (position; position and normal; position, normal and tangent; each with 0 to 5 copied words), plus the
// strided transform's reference loop and its dispatcher.
//
// Skinning routines: (skin matrices, input begin, input end (exclusive), influences, output). Input and
// output vertices are packed alike: position (12 bytes), the normal (12, unless NoNormals), then 2 or 4
// (Copy4Ints) words copied unchanged. The first vertex is processed unconditionally, so callers give at
// least one. Influences are in the skinning's forms (Skinning.h); their bone indices must lie within the
// matrices (the caller checks).
//
// On x86-64 (SSE2) SseVectorRoutines holds the same twelve skinning routines written with SSE, which
// the skinning takes there: four vertices a loop, the bone's matrix (or the blended matrix) kept while a
// vertex's influence record equals the previous one's. They do the portable routines' operations in the
// same order without fused multiply-adds, so both give the same bits here. Where the processor has AVX2
// and FMA3 (chosen at run time) they take two vertices at a time in eight lanes with fused multiply-adds
// in the blend and the transforms, which leave out the rounding of each product; with AVX-512 as well,
// two and four bones on the 32-byte vertex (position, normal, two words) take four vertices at a time in
// sixteen lanes, with the same operations in the same order. Stated tolerance against
// the portable routines: every skinned value lies within 2^-20 (about 1e-6) of A, the same sum taken over
// magnitudes, A = sum over j of |v_j| x sum over k of |w_k| |M_k[j][row]| (v the position with 1, or
// the normal with 0; w and M the weights and skin matrices): each form rounds at most eight times per
// value and so lies within 8 x 2^-24 x A of the exact value. Copied words are copied bit for bit. Inputs are
// read only within each vertex and outputs written only within it (in place is allowed).
//
// Strided transforms: (positions begin, positions end (exclusive), copy source, matrix, output, stride
// [, tangents]). The inputs advance by the stride, the normal lies right after the position, and the
// output is packed: position, normal, the N copied words, the tangent (xyz transformed, w copied).
//
// Points transform by the upper three rows of the matrix without division; directions by its 3x3 part;
// nothing is normalized. Pure functions, any thread. The names are those of the target's hand-written
// routines; inside this namespace they are ordinary (not reserved) identifiers.
#pragma once
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

namespace PortableVectorRoutines
{
typedef void (*SkinRoutine)(const Matrix4x4f* skin, const uint8_t* in, const uint8_t* inEnd,
                            const void* influences, uint8_t* out);

void _s_SkinVertices_VFP(const Matrix4x4f*, const uint8_t*, const uint8_t*, const void*, uint8_t*);
void _s_SkinVertices_Copy4Ints_VFP(const Matrix4x4f*, const uint8_t*, const uint8_t*, const void*, uint8_t*);
void _s_SkinVertices_NoNormals_VFP(const Matrix4x4f*, const uint8_t*, const uint8_t*, const void*, uint8_t*);
void _s_SkinVertices_NoNormals_Copy4Ints_VFP(const Matrix4x4f*, const uint8_t*, const uint8_t*, const void*,
                                             uint8_t*);
void _s_SkinVertices2Bones_VFP(const Matrix4x4f*, const uint8_t*, const uint8_t*, const void*, uint8_t*);
void _s_SkinVertices2Bones_Copy4Ints_VFP(const Matrix4x4f*, const uint8_t*, const uint8_t*, const void*,
                                         uint8_t*);
void _s_SkinVertices2Bones_NoNormals_VFP(const Matrix4x4f*, const uint8_t*, const uint8_t*, const void*,
                                         uint8_t*);
void _s_SkinVertices2Bones_NoNormals_Copy4Ints_VFP(const Matrix4x4f*, const uint8_t*, const uint8_t*,
                                                   const void*, uint8_t*);
void _s_SkinVertices4Bones_VFP(const Matrix4x4f*, const uint8_t*, const uint8_t*, const void*, uint8_t*);
void _s_SkinVertices4Bones_Copy4Ints_VFP(const Matrix4x4f*, const uint8_t*, const uint8_t*, const void*,
                                         uint8_t*);
void _s_SkinVertices4Bones_NoNormals_VFP(const Matrix4x4f*, const uint8_t*, const uint8_t*, const void*,
                                         uint8_t*);
void _s_SkinVertices4Bones_NoNormals_Copy4Ints_VFP(const Matrix4x4f*, const uint8_t*, const uint8_t*,
                                                   const void*, uint8_t*);

typedef void (*StridedRoutine)(const uint8_t* positions, const uint8_t* positionsEnd,
                               const uint8_t* copySource, const Matrix4x4f* matrix, uint8_t* out,
                               uint32_t stride);
typedef void (*StridedTangentRoutine)(const uint8_t* positions, const uint8_t* positionsEnd,
                                      const uint8_t* copySource, const Matrix4x4f* matrix, uint8_t* out,
                                      uint32_t stride, const uint8_t* tangents);

#define QUELT_DECLARE_STRIDED(N)                                                                             \
    void _s_TransformVertices_Strided_XYZ_##N##_VFP(const uint8_t*, const uint8_t*, const uint8_t*,          \
                                                    const Matrix4x4f*, uint8_t*, uint32_t);                  \
    void _s_TransformVertices_Strided_XYZN_##N##_VFP(const uint8_t*, const uint8_t*, const uint8_t*,         \
                                                     const Matrix4x4f*, uint8_t*, uint32_t);                 \
    void _s_TransformVertices_Strided_XYZNT_##N##_VFP(const uint8_t*, const uint8_t*, const uint8_t*,        \
                                                      const Matrix4x4f*, uint8_t*, uint32_t,                 \
                                                      const uint8_t*);
QUELT_DECLARE_STRIDED(0)
QUELT_DECLARE_STRIDED(1)
QUELT_DECLARE_STRIDED(2)
QUELT_DECLARE_STRIDED(3)
QUELT_DECLARE_STRIDED(4)
QUELT_DECLARE_STRIDED(5)
#undef QUELT_DECLARE_STRIDED
} // namespace PortableVectorRoutines

#if defined(__SSE2__)
#define QUELT_SKINNING_SSE 1
namespace SseVectorRoutines
{
using PortableVectorRoutines::SkinRoutine;
#define QUELT_DECLARE_SSE_SKIN(NAME)                                                                         \
    void NAME(const Matrix4x4f*, const uint8_t*, const uint8_t*, const void*, uint8_t*);
QUELT_DECLARE_SSE_SKIN(_s_SkinVertices_VFP)
QUELT_DECLARE_SSE_SKIN(_s_SkinVertices_Copy4Ints_VFP)
QUELT_DECLARE_SSE_SKIN(_s_SkinVertices_NoNormals_VFP)
QUELT_DECLARE_SSE_SKIN(_s_SkinVertices_NoNormals_Copy4Ints_VFP)
QUELT_DECLARE_SSE_SKIN(_s_SkinVertices2Bones_VFP)
QUELT_DECLARE_SSE_SKIN(_s_SkinVertices2Bones_Copy4Ints_VFP)
QUELT_DECLARE_SSE_SKIN(_s_SkinVertices2Bones_NoNormals_VFP)
QUELT_DECLARE_SSE_SKIN(_s_SkinVertices2Bones_NoNormals_Copy4Ints_VFP)
QUELT_DECLARE_SSE_SKIN(_s_SkinVertices4Bones_VFP)
QUELT_DECLARE_SSE_SKIN(_s_SkinVertices4Bones_Copy4Ints_VFP)
QUELT_DECLARE_SSE_SKIN(_s_SkinVertices4Bones_NoNormals_VFP)
QUELT_DECLARE_SSE_SKIN(_s_SkinVertices4Bones_NoNormals_Copy4Ints_VFP)
#undef QUELT_DECLARE_SSE_SKIN

// A routine's skin with the bounds of the written positions grown in the same pass, where the fused
// routines are taken (false otherwise, nothing done): as the routine for `bones` (1, 2, 4), `normals` and
// `words` (2, 4), with `low` and `high` (x, y, z) grown by each position. When a position is not a number
// (whose effect on a box depends on its place in the order) `unordered` is set and the box is unspecified.
struct SkinBox
{
    float low[3], high[3];
    bool unordered;
};
bool SkinGrowingBox(int bones, bool normals, int words, const Matrix4x4f* skin, const uint8_t* in,
                    const uint8_t* inEnd, const void* influences, uint8_t* out, SkinBox& box);
// The widest vectors the routines use: 128 (SSE), 256 (AVX2 with FMA3) or 512 (AVX-512 as well; the
// default), each only where the processor has it. Tests set it to check every path.
void LimitVectorWidth(int bits);
} // namespace SseVectorRoutines
#endif

// Every non-null input is read at its pointer plus vertex index x stride; the output is packed:
// position, normal, colour (4 bytes), uv0 (8), uv1 (8), tangent (16), each when its input is given.
// Nothing for a count of 0.
void TransformVerticesStridedREF(const uint8_t* positions, const uint8_t* normals, const uint8_t* colors,
                                 const uint8_t* uv0, const uint8_t* uv1, const uint8_t* tangents,
                                 uint8_t* output, const Matrix4x4f& matrix, uint32_t count, uint32_t stride);
// The same result through the strided routines when the copied channels are contiguous (colour, uv0,
// uv1 in that order, each right after the previous) and the normal (if any) follows the position; the
// reference loop otherwise (colour and uv1 without uv0, or tangents without normals).
void TransformVerticesStridedARM(const uint8_t* positions, const uint8_t* normals, const uint8_t* colors,
                                 const uint8_t* uv0, const uint8_t* uv1, const uint8_t* tangents,
                                 uint8_t* output, const Matrix4x4f& matrix, uint32_t count, uint32_t stride);
