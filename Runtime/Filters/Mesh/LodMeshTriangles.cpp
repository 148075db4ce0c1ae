// Triangle and strip access, the derived skin arrays, and the operations that derive geometry.
#include "Runtime/Filters/Mesh/LodMesh.h"

#include "Runtime/Filters/Mesh/NormalCalculation.h"
#include "Runtime/Filters/Mesh/Stripifier.h"
#include "Runtime/Filters/Mesh/TriangleStrips.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSubMeshOutOfRange = "Failed getting triangles. Submesh index is out of bounds.";
}

// Adds to the end of the list and leaves what is already there, which lets GetTriangles gather
// several sub-meshes into one list. A strip is expanded by Destripify, while a plain list is
// copied as stored. The index width is a property of the whole mesh, so it picks the buffer
// accessor in both cases. An index past the last sub-mesh logs an error and adds nothing.
void Mesh::AppendTriangles(std::vector<UInt32>& triangles, unsigned subMeshIndex) const
{
    if (subMeshIndex >= m_SubMeshes.size())
    {
        ErrorString(kSubMeshOutOfRange);
        return;
    }
    const SubMesh& subMesh = m_SubMeshes[subMeshIndex];
    const int count = static_cast<int>(subMesh.indexCount);
    if (subMesh.isTriStrip)
    {
        if (m_Use16BitIndices)
            Destripify(GetSubMeshBuffer16((int)subMeshIndex), count, triangles);
        else
            Destripify(GetSubMeshBuffer32((int)subMeshIndex), count, triangles);
    }
    else if (m_Use16BitIndices)
    {
        const UInt16* indices = GetSubMeshBuffer16((int)subMeshIndex);
        triangles.insert(triangles.end(), indices, indices + count);
    }
    else
    {
        const UInt32* indices = GetSubMeshBuffer32((int)subMeshIndex);
        triangles.insert(triangles.end(), indices, indices + count);
    }
}

// Joins the sub-meshes in order, so a triangle's number here counts across sub-mesh borders.
// ExtractTriangle relies on that numbering.
void Mesh::GetTriangles(std::vector<UInt32>& triangles) const
{
    triangles.clear();
    for (unsigned i = 0; i < m_SubMeshes.size(); ++i)
        AppendTriangles(triangles, i);
}

// Clearing comes first, so a bad sub-mesh index yields an empty list and not the caller's old
// contents.
void Mesh::GetTriangles(std::vector<UInt32>& triangles, unsigned subMesh) const
{
    triangles.clear();
    AppendTriangles(triangles, subMesh);
}

void Mesh::GetStrips(std::vector<UInt32>& strip, unsigned subMeshIndex) const
{
    strip.clear();
    if (subMeshIndex >= m_SubMeshes.size())
    {
        ErrorString(kSubMeshOutOfRange);
        return;
    }
    const SubMesh& subMesh = m_SubMeshes[subMeshIndex];
    // A sub-mesh stored as a plain list is no error here: the caller gets an empty strip and no
    // message.
    if (!subMesh.isTriStrip)
        return;
    if (m_Use16BitIndices)
    {
        const UInt16* indices = GetSubMeshBuffer16((int)subMeshIndex);
        strip.assign(indices, indices + subMesh.indexCount);
    }
    else
    {
        const UInt32* indices = GetSubMeshBuffer32((int)subMeshIndex);
        strip.assign(indices, indices + subMesh.indexCount);
    }
}

// Expands the whole mesh on every call, so a loop over many triangles is better served by one
// GetTriangles. On false, out is left unwritten.
bool Mesh::ExtractTriangle(UInt32 triangle, UInt32 out[3]) const
{
    std::vector<UInt32> triangles;
    GetTriangles(triangles);
    // The product is taken in 64 bits because it can pass the 32-bit range: triangle 1431655766
    // gives 4294967298, which would wrap to 2 and pass as a valid position. Adding 2 tests the
    // triangle's last corner, so a list of 6 indices accepts triangles 0 and 1.
    if (3 * static_cast<uint64_t>(triangle) + 2 >= triangles.size())
        return false;
    for (int k = 0; k < 3; ++k)
        out[k] = triangles[3 * static_cast<size_t>(triangle) + static_cast<size_t>(k)];
    return true;
}

// Four bones return the mesh's own array; two bones, or any other count, return a reduced copy
// built on first use. The copies are rebuilt only when empty, so code that replaces m_Skin must
// clear them, as CopyMesh and CombineMeshes do through ClearSkinCache. The pointer belongs to the
// mesh and lasts until the array behind it changes.
const void* Mesh::GetSkinInfluence(int bonesPerVertex)
{
    if (m_Skin.empty())
        return nullptr;
    if (bonesPerVertex == 4)
        return m_Skin.data();
    const size_t count = m_Skin.size();
    if (bonesPerVertex == 2)
    {
        if (m_CachedSkin2.empty())
        {
            // One element more than there are vertices; the extra one is filled after the loop
            // with zero weights and the first vertex's bones, so it holds valid bone indices.
            m_CachedSkin2.resize(count + 1);
            for (size_t k = 0; k < count; ++k)
            {
                const BoneInfluence& source = m_Skin[k];
                BoneInfluence2& target = m_CachedSkin2[k];
                // Dropping two bones leaves weights that no longer add up to 1, so the remaining
                // pair is rescaled: 0.5 and 0.25 have the sum 0.75 and become about 0.667 and
                // 0.333.
                const float sum = source.weight[0] + source.weight[1];
                // Two zero weights would divide 0 by 0: the vertex follows its first bone instead.
                if (sum != 0.0f)
                {
                    target.weight[0] = source.weight[0] / sum;
                    target.weight[1] = source.weight[1] / sum;
                }
                else
                {
                    target.weight[0] = 1.0f;
                    target.weight[1] = 0.0f;
                }
                target.boneIndex[0] = source.boneIndex[0];
                target.boneIndex[1] = source.boneIndex[1];
            }
            BoneInfluence2& extra = m_CachedSkin2[count];
            extra.weight[0] = extra.weight[1] = 0.0f;
            extra.boneIndex[0] = m_Skin[0].boneIndex[0];
            extra.boneIndex[1] = m_Skin[0].boneIndex[1];
        }
        return m_CachedSkin2.data();
    }
    if (m_CachedSkin1.empty())
    {
        m_CachedSkin1.resize(count + 1);
        for (size_t k = 0; k < count; ++k)
            m_CachedSkin1[k] = m_Skin[k].boneIndex[0];
        m_CachedSkin1[count] = m_Skin[count - 1].boneIndex[0];
    }
    return m_CachedSkin1.data();
}

void Mesh::RecalculateNormals()
{
    // Sized before the calculation because CalculateNormals writes through a raw pointer, one
    // normal per vertex. The triangles of all sub-meshes go in together, with strips already
    // expanded.
    m_Normals.resize(m_Vertices.size());
    if (!m_Vertices.empty())
    {
        std::vector<UInt32> triangles;
        GetTriangles(triangles);
        CalculateNormals(m_Vertices.data(), triangles.data(), static_cast<int>(m_Vertices.size()),
                         static_cast<int>(triangles.size() / 3), m_Normals.data());
    }
    SetChannelsDirty(true, false);
}

void Mesh::Optimize()
{
    RecalculateBounds();
    std::vector<UInt32> triangles, strip;
    for (unsigned i = 0; i < m_SubMeshes.size(); ++i)
    {
        // Strips are already in the target form, and an empty sub-mesh has nothing to convert.
        if (m_SubMeshes[i].isTriStrip || m_SubMeshes[i].indexCount == 0)
            continue;
        GetTriangles(triangles, i);
        // When Stripify reports failure the sub-mesh simply stays a triangle list, so a mesh can
        // end up with both kinds.
        if (Stripify(triangles.data(), static_cast<int>(triangles.size()), strip))
            SetTrianglesComplex(strip.data(), static_cast<unsigned>(strip.size()), i,
                                kSetTrianglesStrip | kSetTrianglesRebuildCollision);
    }
    SetChannelsDirty(false, true);
}

Mesh* ProduceHiddenMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
    mesh->Reset();
    mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    mesh->SetHideFlags(13);
    return mesh;
}

// Overwrites the destination's geometry with the source's, passing positions, normals and tangents
// through the matrix and copying indices, UVs, colors and skin as they are.
void CopyMesh(Mesh& source, const Matrix4x4f& matrix, Mesh& destination)
{
    const Mesh::Vertices& positions = source.GetVertices();
    Mesh::Vertices& outPositions = destination.GetVertices();
    outPositions.resize(positions.size());
    if (!positions.empty())
        TransformPoints3x4(matrix, positions.data(), outPositions.data(), static_cast<int>(positions.size()));

    Matrix3x3f normalMatrix(matrix);
    // The inverse transpose keeps normals perpendicular under uneven scale. With x scaled by 2,
    // the surface direction (1,-1,0) becomes (2,-1,0) and the normal (1,1,0) becomes (0.5,1,0),
    // whose dot product is still 0. Lengths change on the way, hence the normalizing below.
    normalMatrix.InvertTranspose();
    const Mesh::Vertices& normals = source.GetNormals();
    Mesh::Vertices& outNormals = destination.GetNormals();
    outNormals.resize(normals.size());
    for (size_t i = 0; i < normals.size(); ++i)
        outNormals[i] = NormalizeSafe(normalMatrix.MultiplyVector3(normals[i]));
    const Mesh::Tangents& tangents = source.GetTangents();
    Mesh::Tangents& outTangents = destination.GetTangents();
    outTangents.resize(tangents.size());
    for (size_t i = 0; i < tangents.size(); ++i)
    {
        const Vector3f direction(tangents[i].x, tangents[i].y, tangents[i].z);
        outTangents[i] = Vector4f(NormalizeSafe(normalMatrix.MultiplyVector3(direction)), tangents[i].w);
    }

    // The index buffer is raw bytes, so its width flag and the sub-mesh records with their byte
    // offsets have to be copied along with it.
    destination.SetUse16BitIndices(source.GetUse16BitIndices());
    destination.GetIndexBuffer() = source.GetIndexBuffer();
    destination.GetSubMeshes() = source.GetSubMeshes();
    destination.GetSkin() = source.GetSkin();
    // The reduced skin arrays were derived from the old skin, and GetSkinInfluence would go on
    // returning them if they were not emptied.
    destination.ClearSkinCache();
    destination.GetUV() = source.GetUV();
    destination.GetUV1() = source.GetUV1();
    destination.GetColors() = source.GetColors();
    destination.m_LocalAABB = source.GetBounds();
    destination.SetCollisionVertexCount(source.GetCollisionVertexCount());
    destination.GetCollisionTriangles() = source.GetCollisionTriangles();
    destination.SetChannelsDirty(true, true);
    destination.MarkCollisionMeshDirtyIfCooked();
}

// Gives the owner a mesh of its own to change. A mesh already marked with this owner's ID comes
// back as is, so repeated calls do not pile up copies; otherwise a new one is produced, and null
// is returned if that fails.
Mesh* Mesh::GetInstantiatedMesh(Mesh* mesh, Object& owner)
{
    const int ownerID = owner.GetInstanceID();
    if (mesh != nullptr && mesh->m_Owner == ownerID)
        return mesh;
    Mesh* instance = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
    if (instance == nullptr)
        return nullptr;
    instance->Reset();
    // Without a source mesh the owner gets an empty one carrying the owner's own name.
    if (mesh == nullptr)
    {
        instance->SetName(owner.GetName());
        instance->m_Owner = ownerID;
        instance->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return instance;
    }
    CopySerialized(*mesh, *instance);
    // Name and owner are set after the copy, so they hold whatever CopySerialized wrote: "Rock"
    // becomes "Rock Instance". The owner ID is what makes the next call take the early return.
    instance->SetName((std::string(mesh->GetName()) + " Instance").c_str());
    instance->m_Owner = ownerID;
    return instance;
}
