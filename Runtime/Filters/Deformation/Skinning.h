// Runtime/Filters/Deformation/Skinning.h
// CPU skinning of one skinned mesh (DeformSkinnedMesh). Each bone's skin matrix is
// root x bone x bind pose; a vertex blends the skin matrices of its 1, 2 or 4 bones with its weights
// (the four-bone weights are used as stored, not renormalized) and the blend transforms the position as
// a point and the normal and tangent xyz as directions (tangent w copied); a block of the vertex is copied
// unchanged. Nothing is normalized. Optionally the bounds of the skinned positions are stored.
//
// Influences by bones per vertex (Mesh::GetSkinInfluence): 1 a 32-bit bone index per vertex plus one
// trailing entry, 2 BoneInfluence2 per vertex plus one trailing entry, 4 the mesh's BoneInfluence.
// Input and output vertices share one layout: position at 0, normal at normalOffset, tangent at
// tangentOffset, the copied block at copyOffset.
//
// A per-vertex loop specialised by bones, bounds, normals, tangents and layout (SkinGeneric) does the
// work; without tangents, and with a copied block of 2 or 4 words right after the position (and normal),
// the vector routines of VectorSkinning.h do it (SkinOptimized; their SSE or fused form on x86-64), unless
// bounds are asked for and the output is a buffer object's mapping; the bounds are grown in the same pass
// by the fused form, from the written positions afterwards otherwise. Tangents are skinned only together
// with normals.
//
// Refusals (logged; nothing written): a bone count below 1, missing influences or matrices, or any bone
// index outside 0 .. boneCount - 1 (trailing entries included). Other bone counts per vertex than 1, 2 and
// 4 deform nothing, silently. No engine object is touched; any thread.
#pragma once
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

class SkinnedMeshRenderer;

struct SkinMeshInfo
{
    Matrix4x4f rootMatrix;                    // world to the renderer's local space, without scale
    const Matrix4x4f* boneMatrices = nullptr; // each bone's local-to-world matrix, boneCount of them
    const Matrix4x4f* bindPoses = nullptr;    // the mesh's bind poses, boneCount of them
    int bonesPerVertex = 0;                   // 1, 2 or 4
    const void* influences = nullptr;
    int boneCount = 0;
    const void* inVertices = nullptr;
    void* outVertices = nullptr;
    int inStride = 0;
    int outStride = 0;
    int copyOffset = 0;
    int copySize = 0; // bytes, a multiple of 4
    int normalOffset = 0;
    int tangentOffset = 0;
    bool skinNormals = false;
    bool skinTangents = false;
    bool outputIsVBO = false;
    AABB* outBounds = nullptr; // null: no bounds
    int vertexCount = 0;
    Matrix4x4f* skinMatrices = nullptr; // set inside DeformSkinnedMesh, in its own copy
    SkinnedMeshRenderer* renderer = nullptr;
};

// The only transform instruction the loops take: blend, transform, no renormalization.
enum TransformInstruction
{
    kBlendWithoutRenormalizing = 3
};

void DeformSkinnedMesh(SkinMeshInfo info);

namespace SkinningDetail
{
// True when the vector routine ran (no bounds, no tangents, 2 or 4 copied words).
template <TransformInstruction kInstruction, bool kBounds, int kBones, bool kNormals, bool kTangents>
bool SkinOptimized(SkinMeshInfo& info, int copyWords);
} // namespace SkinningDetail

template <TransformInstruction kInstruction, bool kBounds, int kBones, bool kNormals, bool kTangents,
          bool kFixedLayout>
void SkinGeneric(SkinMeshInfo& info, MinMaxAABB* bounds);

template <TransformInstruction kInstruction, bool kBounds, int kBones>
void SkinGenericBlendVertex(SkinMeshInfo& info, MinMaxAABB* bounds)
{
    SkinGeneric<kInstruction, kBounds, kBones, false, false, false>(info, bounds);
}
