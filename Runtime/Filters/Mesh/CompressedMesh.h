// Runtime/Filters/Mesh/CompressedMesh.h
// The compressed form of a mesh's geometry, written instead of the plain arrays when the mesh's
// m_MeshCompression is nonzero. For a mesh of n vertices:
//   m_Vertices      3n floats, 20 bits each        m_UV          2n (first set) or 4n (both sets), 16 bits
//   m_Normals       2n floats (x, y), 8 bits        m_NormalSigns n signs of z
//   m_Tangents      2n floats (x, y), 8 bits        m_TangentSigns 2n signs (z, then w)
//   m_Weights       skin weights in 31sts           m_BoneIndices the bones they apply to
//   m_Triangles     the index buffer's indices       m_BindPoses   16 floats per matrix (decoded only)
// (bit sizes for levels 1 to 3, which are alike; any other level packs with 0 bits). Texture
// coordinates grow their bit size with their range. Colours and bounds stay in the mesh's own fields.
// Serialized as "CompressedMesh": m_Vertices, m_UV, m_BindPoses, m_Normals, m_Tangents, m_Weights,
// m_NormalSigns, m_TangentSigns, m_BoneIndices, m_Triangles.
//
// Decompress checks the record against itself first (item counts that disagree with the vertex count,
// signs shorter than their vectors, a bone-index list shorter than the weights need, bit sizes above 32,
// data shorter than its items): a malformed record changes nothing in the mesh and says why.
#pragma once
#include "Runtime/Filters/Mesh/PackedVectors.h"

#include <string>

class Mesh;

class CompressedMesh
{
public:
    // Fills this (fresh) record from the mesh. A mesh with only a second UV set logs "Mesh compression
    // doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. UVs will be dropped." and
    // is packed without texture coordinates.
    void Compress(Mesh& mesh, int level);
    // Rebuilds the mesh's index buffer (at its own index width), positions, texture coordinates, bind
    // poses (when stored), normals, tangents and skin. False, with the reason, for a malformed record.
    bool Decompress(Mesh& mesh, std::string& error) const;

    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_BindPoses;
    PackedFloatVector m_Normals;
    PackedIntVector m_NormalSigns;
    PackedFloatVector m_Tangents;
    PackedIntVector m_TangentSigns;
    PackedIntVector m_Weights;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;

    static const char* GetTypeString() { return "CompressedMesh"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_BindPoses, "m_BindPoses");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
    }
};
