#include "Runtime/Filters/Deformation/Skinning.h"

#include "Runtime/Filters/Deformation/SkinMatrixBlend.h"
#include "Runtime/Filters/Deformation/VectorSkinning.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace SkinningDetail
{
template <TransformInstruction, bool kBounds, int kBones, bool kNormals, bool kTangents>
bool SkinOptimized(SkinMeshInfo& info, int copyWords)
{
    static_assert(!kBounds, "the vector routines grow no bounds");
    if constexpr (kTangents)
        return false;
    else
    {
        using namespace PortableVectorRoutines;
        if (copyWords != 2 && copyWords != 4)
            return false;
        // The routines take no stride: the vertex must be exactly position, normal, copied words.
        const int vertexBytes = (kNormals ? 24 : 12) + 4 * copyWords;
        if (info.inStride != vertexBytes || info.outStride != vertexBytes ||
            info.copyOffset != (kNormals ? 24 : 12) || (kNormals && info.normalOffset != 12))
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
        const uint8_t* in = static_cast<const uint8_t*>(info.inVertices);
        for (int offset = 0; offset < info.boneCount * 64 && offset < 4096; offset += 32)
            __builtin_prefetch(reinterpret_cast<const uint8_t*>(info.skinMatrices) + offset);
        for (int offset = 0; offset < (info.vertexCount - 1) * info.inStride && offset < 512; offset += 32)
            __builtin_prefetch(in + info.inStride + offset);
        routine(info.skinMatrices, in, in + static_cast<ptrdiff_t>(info.inStride) * info.vertexCount,
                info.influences, static_cast<uint8_t*>(info.outVertices));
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
// Every bone index the loops and routines will read lies within the matrices.
bool InfluencesInRange(const SkinMeshInfo& info)
{
    auto inRange = [&](SInt32 bone) { return bone >= 0 && bone < info.boneCount; };
    const size_t vertices = static_cast<size_t>(info.vertexCount);
    if (info.bonesPerVertex == 1)
    {
        const SInt32* bones = static_cast<const SInt32*>(info.influences);
        for (size_t i = 0; i <= vertices; ++i)
            if (!inRange(bones[i]))
                return false;
    }
    else if (info.bonesPerVertex == 2)
    {
        const BoneInfluence2* influences = static_cast<const BoneInfluence2*>(info.influences);
        for (size_t i = 0; i < vertices; ++i)
            if (!inRange(influences[i].boneIndex[0]) || !inRange(influences[i].boneIndex[1]))
                return false;
    }
    else
    {
        const BoneInfluence* influences = static_cast<const BoneInfluence*>(info.influences);
        for (size_t i = 0; i < vertices; ++i)
            for (SInt32 bone : influences[i].boneIndex)
                if (!inRange(bone))
                    return false;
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

    std::vector<Matrix4x4f> skin(static_cast<size_t>(info.boneCount));
    MultiplyMatrixArrayWithBase4x4REF(&info.rootMatrix, info.boneMatrices, info.bindPoses, skin.data(),
                                      info.boneCount);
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
