// Runtime/Filters/Mesh/BoneInfluence.h
// The per-vertex skin records of a mesh, shared with the skinning code.
//   BoneInfluence   four weights, then the four bones they apply to (32 bytes, the layout of the managed
//                   BoneWeight; the mesh's own form, serialized as "BoneInfluence")
//   BoneInfluence2  the first two weights renormalized to sum to 1, then their two bones (16 bytes)
// The one-bone form is a plain 32-bit bone index per vertex.
#pragma once
#include "Runtime/BaseClasses/ObjectDefines.h"

struct BoneInfluence
{
    float weight[4] = {0, 0, 0, 0};
    SInt32 boneIndex[4] = {0, 0, 0, 0};

    static const char* GetTypeString() { return "BoneInfluence"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(weight[0], "weight[0]");
        transfer.Transfer(weight[1], "weight[1]");
        transfer.Transfer(weight[2], "weight[2]");
        transfer.Transfer(weight[3], "weight[3]");
        transfer.Transfer(boneIndex[0], "boneIndex[0]");
        transfer.Transfer(boneIndex[1], "boneIndex[1]");
        transfer.Transfer(boneIndex[2], "boneIndex[2]");
        transfer.Transfer(boneIndex[3], "boneIndex[3]");
    }
};
static_assert(sizeof(BoneInfluence) == 32, "BoneInfluence is copied as raw blocks");

struct BoneInfluence2
{
    float weight[2] = {0, 0};
    SInt32 boneIndex[2] = {0, 0};
};
static_assert(sizeof(BoneInfluence2) == 16, "the skinning routines step 16 bytes per vertex");
