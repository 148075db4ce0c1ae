/*
 * Joins several placed sub-meshes into one output mesh with 16-bit indices. A first pass over the
 * inputs validates them, notes which vertex channels occur and adds up sizes; the output is
 * cleared only once that has succeeded. A second pass writes vertex data and a third writes
 * indices, sub-mesh records and collision triangles. Both advance a running vertex base in the
 * same input order, and that agreement makes the shifted indices point at the right vertices. The
 * result stays a strip only if all the chosen sub-meshes are strips; otherwise everything becomes
 * triangle lists.
 */
#include "Runtime/Filters/Mesh/MeshCombiner.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/TriangleStrips.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
// The sub-mesh's indices as 32-bit values.
std::vector<UInt32> StoredIndices(const Mesh& mesh, int subMesh)
{
    // Strips come back as strips, not expanded. The caller must have checked the sub-mesh index,
    // since it is used directly.
    const SubMesh& record = mesh.GetSubMeshes()[subMesh];
    if (mesh.GetUse16BitIndices())
    {
        const UInt16* indices = mesh.GetSubMeshBuffer16(subMesh);
        return std::vector<UInt32>(indices, indices + record.indexCount);
    }
    const UInt32* indices = mesh.GetSubMeshBuffer32(subMesh);
    return std::vector<UInt32>(indices, indices + record.indexCount);
}

bool SubMeshInRange(const CombineInstance& input)
{
    // The sign is tested before the cast, as -1 would turn into a huge unsigned number. The mesh
    // must not be null.
    return input.subMeshIndex >= 0 &&
           static_cast<unsigned>(input.subMeshIndex) < input.mesh->GetSubMeshCount();
}

// The placement's 3x3 part with every column of unit length, no translation.
Matrix4x4f ColumnNormalized(const Matrix4x4f& m)
{
    Matrix4x4f result = Matrix4x4f::identity;
    for (int column = 0; column < 3; ++column)
    {
        // The matrix is stored column by column, four values each, so column 1 starts at element
        // 4. A column (0,3,0) becomes (0,1,0), which takes the scale out of directions while
        // keeping their turn.
        const Vector3f axis(m.m_Data[column * 4], m.m_Data[column * 4 + 1], m.m_Data[column * 4 + 2]);
        const Vector3f unit = NormalizeSafe(axis);
        result.m_Data[column * 4] = unit.x;
        result.m_Data[column * 4 + 1] = unit.y;
        result.m_Data[column * 4 + 2] = unit.z;
    }
    return result;
}

struct Survey
{
    bool normals = false, tangents = false, uv = false, uv1 = false, colors = false, skin = false;
    size_t vertices = 0, collisionIndices = 0, bindPoses = 0, inputs = 0;
    // Starts true and drops to false at the first list sub-mesh, after which stripIndices is no
    // longer kept up or used.
    bool allStrips = true;
    size_t stripIndices = 0;
};
} // namespace

// Null meshes are skipped. An output that is also an input, a sub-mesh index out of range or too
// many vertices logs an error and returns with the output still untouched. With mergeSubMeshes
// there is a single sub-mesh record, without it one per non-null input.
void CombineMeshes(const std::vector<CombineInstance>& inputs, Mesh& output, bool mergeSubMeshes,
                   bool useTransforms)
{
    Survey survey;
    for (const CombineInstance& input : inputs)
    {
        const Mesh* mesh = input.mesh;
        if (mesh == nullptr)
            continue;
        // Clearing the output would destroy this input's data before it could be read.
        if (mesh == &output)
        {
            ErrorString("Output mesh can't be the same as one of the input meshes!");
            return;
        }
        survey.normals |= !mesh->GetNormals().empty();
        survey.tangents |= !mesh->GetTangents().empty();
        survey.uv |= !mesh->GetUV().empty();
        survey.uv1 |= !mesh->GetUV1().empty();
        survey.colors |= !mesh->GetColors().empty();
        // Skin counts only together with bind poses, because bone indices refer to them. The
        // vertex pass applies the same test when it appends poses.
        if (!mesh->GetSkin().empty() && !mesh->GetBindposes().empty())
        {
            survey.skin = true;
            survey.bindPoses += mesh->GetBindposes().size();
        }
        // All the mesh's vertices are counted, not just those the chosen sub-mesh uses, so a mesh
        // listed twice contributes them twice.
        survey.vertices += mesh->GetVertexCount();
        survey.collisionIndices += mesh->GetCollisionTriangles().size();
        ++survey.inputs;
        // Once a list has been seen, the range check for the remaining inputs falls to the loop
        // that builds the lists, which goes through all inputs again.
        if (survey.allStrips)
        {
            if (!SubMeshInRange(input))
            {
                ErrorString("Submesh index out of range: " + std::to_string(input.subMeshIndex) + "!");
                return;
            }
            const SubMesh& subMesh = mesh->GetSubMeshes()[input.subMeshIndex];
            if (!subMesh.isTriStrip)
                survey.allStrips = false;
            else if (subMesh.indexCount != 0)
            {
                // Room for the joining indices, by the same parity rule as the index pass below:
                // strips of 5 and 4 indices need 5 + 3 + 4 = 12. Empty strips get no join.
                if (survey.stripIndices != 0)
                    survey.stripIndices += (survey.stripIndices & 1) ? 3 : 2;
                survey.stripIndices += subMesh.indexCount;
            }
        }
    }

    // One slot per input, null meshes included, so that lists[i] belongs to inputs[i] in the index
    // pass.
    std::vector<std::vector<UInt32>> lists(inputs.size());
    size_t listIndices = 0;
    if (!survey.allStrips)
    {
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            const CombineInstance& input = inputs[i];
            if (input.mesh == nullptr)
                continue;
            if (!SubMeshInRange(input))
            {
                ErrorString("Submesh index out of range!");
                return;
            }
            // Mixed input: strips are expanded so that all parts can share one list.
            if (input.mesh->GetSubMeshes()[input.subMeshIndex].isTriStrip)
                input.mesh->GetTriangles(lists[i], static_cast<unsigned>(input.subMeshIndex));
            else
                lists[i] = StoredIndices(*input.mesh, input.subMeshIndex);
            listIndices += lists[i].size();
        }
    }
    // Indices are written as 16-bit values, and 65535 vertices make 65534 the highest one. The
    // test has to come before the output is cleared.
    if (survey.vertices > Mesh::kMaxVertexCount)
    {
        ErrorString("Combined meshes can hold at most 65535 vertices: the inputs have " +
                    std::to_string(survey.vertices) + ".");
        return;
    }

    // Allocate the output.
    output.Clear();
    output.SetUse16BitIndices(true);
    Mesh::SubMeshes& subMeshes = output.GetSubMeshes();
    subMeshes.assign(mergeSubMeshes ? 1 : survey.inputs, SubMesh());
    const size_t totalIndices = survey.allStrips ? survey.stripIndices : listIndices;
    if (mergeSubMeshes)
    {
        subMeshes[0].indexCount = static_cast<UInt32>(totalIndices);
        subMeshes[0].isTriStrip = survey.allStrips ? 1 : 0;
        // A strip's triangle count has to wait until the joined indices exist; it is filled in at
        // the end.
        subMeshes[0].triangleCount = survey.allStrips ? 0 : static_cast<UInt32>(listIndices / 3);
    }
    const size_t vertexTotal = survey.vertices;
    output.GetVertices().resize(vertexTotal);
    if (survey.normals)
        output.GetNormals().resize(vertexTotal);
    if (survey.tangents)
        output.GetTangents().resize(vertexTotal);
    if (survey.uv)
        output.GetUV().resize(vertexTotal);
    if (survey.uv1)
        output.GetUV1().resize(vertexTotal);
    if (survey.colors)
        output.GetColors().resize(vertexTotal);
    if (survey.skin)
    {
        // Vertices from inputs without skin keep this default influence, as the copy loop below
        // writes only the skin entries an input has.
        output.GetSkin().assign(vertexTotal, BoneInfluence());
        output.GetBindposes().clear();
        output.GetBindposes().reserve(survey.bindPoses);
    }

    // Vertex data, each input over the range of its own vertices.
    size_t base = 0;
    // Offset into the combined bind poses. If the first skinned input has 20 poses, bone 3 of the
    // second becomes bone 23.
    SInt32 bindPoseBase = 0;
    for (const CombineInstance& input : inputs)
    {
        const Mesh* mesh = input.mesh;
        if (mesh == nullptr)
            continue;
        const size_t count = mesh->GetVertexCount();
        if (count != 0)
        {
            Vector3f* positions = output.GetVertices().data() + base;
            if (useTransforms)
                TransformPoints3x4(input.transform, mesh->GetVertices().data(), positions,
                                   static_cast<int>(count));
            else
                std::copy(mesh->GetVertices().begin(), mesh->GetVertices().end(), positions);
        }
        // Used only when useTransforms is set. Positions take the full placement, while directions
        // take this version without translation or scale.
        const Matrix4x4f directions = ColumnNormalized(input.transform);
        if (survey.normals)
        {
            Vector3f* normals = output.GetNormals().data() + base;
            // A channel is present for all vertices as soon as one input has it, so inputs lacking
            // it are given a constant: an upward normal here, and likewise fixed tangents, zero
            // UVs and white colors below.
            if (mesh->GetNormals().empty())
                std::fill(normals, normals + count, Vector3f(0, 1, 0));
            else if (useTransforms)
                TransformPoints3x3(directions, mesh->GetNormals().data(), normals, static_cast<int>(count));
            else
                std::copy(mesh->GetNormals().begin(), mesh->GetNormals().end(), normals);
        }
        if (survey.tangents)
        {
            Vector4f* tangents = output.GetTangents().data() + base;
            if (mesh->GetTangents().empty())
                std::fill(tangents, tangents + count, Vector4f(1, 0, 0, 1));
            else
            {
                const Matrix3x3f rotation(directions);
                for (size_t i = 0; i < count; ++i)
                {
                    const Vector4f& t = mesh->GetTangents()[i];
                    const Vector3f xyz(t.x, t.y, t.z);
                    // Only the xyz part is a direction to be turned; w passes through unchanged.
                    tangents[i] = Vector4f(useTransforms ? rotation.MultiplyVector3(xyz) : xyz, t.w);
                }
            }
        }
        auto copyUV = [&](const Mesh::UVs& source, Mesh::UVs& target)
        {
            if (source.empty())
                std::fill(target.begin() + (std::ptrdiff_t)base,
                          target.begin() + (std::ptrdiff_t)(base + count), Vector2f(0, 0));
            else
                std::copy(source.begin(), source.end(), target.begin() + (std::ptrdiff_t)base);
        };
        if (survey.uv)
            copyUV(mesh->GetUV(), output.GetUV());
        if (survey.uv1)
            copyUV(mesh->GetUV1(), output.GetUV1());
        if (survey.colors)
        {
            ColorRGBA32* colors = output.GetColors().data() + base;
            if (mesh->GetColors().empty())
                std::fill(colors, colors + count, ColorRGBA32(255, 255, 255, 255));
            else
                std::copy(mesh->GetColors().begin(), mesh->GetColors().end(), colors);
        }
        if (survey.skin)
        {
            const Mesh::Skin& skin = mesh->GetSkin();
            for (size_t i = 0; i < skin.size(); ++i)
            {
                BoneInfluence influence = skin[i];
                for (SInt32& bone : influence.boneIndex)
                    bone += bindPoseBase;
                output.GetSkin()[base + i] = influence;
            }
            if (!skin.empty() && !mesh->GetBindposes().empty())
            {
                output.GetBindposes().insert(output.GetBindposes().end(), mesh->GetBindposes().begin(),
                                             mesh->GetBindposes().end());
                bindPoseBase += static_cast<SInt32>(mesh->GetBindposes().size());
            }
        }
        // Advances by the full vertex count, exactly as the index pass does later.
        base += count;
    }

    // Indices and sub-mesh records.
    std::vector<UInt16> indices;
    indices.reserve(totalIndices);
    Mesh::CollisionTriangles& collision = output.GetCollisionTriangles();
    collision.clear();
    collision.reserve(survey.collisionIndices);
    UInt32 collisionVertices = 0;
    base = 0;
    size_t record = 0;
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const Mesh* mesh = inputs[i].mesh;
        if (mesh == nullptr)
            continue;
        const UInt32 b = static_cast<UInt32>(base);
        // The lists are moved out because this is their last use. Strips were not collected before
        // and are read from the mesh now.
        std::vector<UInt32> own =
            survey.allStrips ? StoredIndices(*mesh, inputs[i].subMeshIndex) : std::move(lists[i]);
        // Two strips are joined by repeating the last index and the next first one, which yields
        // only triangles with a repeated corner and so no area. Winding alternates along a strip,
        // so the new part must begin at an even position: after 4 indices two are added and it
        // starts at 6, after 5 three are added and it starts at 8.
        if (survey.allStrips && !indices.empty() && !own.empty())
        {
            const UInt16 last = indices.back();
            const UInt16 first = static_cast<UInt16>(own[0] + b);
            if (indices.size() & 1)
                indices.insert(indices.end(), {last, first, first});
            else
                indices.insert(indices.end(), {last, first});
        }
        // Taken after the joining indices, so that an unmerged record begins at its own strip and
        // leaves the join outside its range.
        const size_t start = indices.size();
        for (UInt32 index : own)
            indices.push_back(static_cast<UInt16>(index + b));
        if (!mergeSubMeshes)
        {
            // The record number advances for non-null inputs only, matching how many records were
            // allocated.
            SubMesh& subMesh = subMeshes[record];
            // Offsets are in bytes, two per index: a part starting at index 8 has firstByte 16.
            subMesh.firstByte = static_cast<UInt32>(2 * start);
            subMesh.indexCount = static_cast<UInt32>(own.size());
            subMesh.isTriStrip = survey.allStrips ? 1 : 0;
            subMesh.triangleCount =
                survey.allStrips
                    ? static_cast<UInt32>(CountTrianglesInStrip(own.data(), static_cast<int>(own.size())))
                    : static_cast<UInt32>(own.size() / 3);
            subMesh.firstVertex = b;
            subMesh.vertexCount = mesh->GetVertexCount();
        }
        // Collision triangles are taken from the whole mesh, whichever sub-mesh was chosen, and
        // shifted like the other indices.
        for (UInt32 index : mesh->GetCollisionTriangles())
        {
            collision.push_back(index + b);
            // One more than the highest vertex used by collision: a largest shifted index of 41
            // gives 42. It stays 0 when no input has collision triangles.
            collisionVertices = std::max(collisionVertices, index + b + 1);
        }
        base += mesh->GetVertexCount();
        ++record;
    }
    Mesh::IndexBuffer& buffer = output.GetIndexBuffer();
    // The output's buffer holds bytes, hence two for each 16-bit index.
    buffer.resize(indices.size() * 2);
    if (!indices.empty())
        std::memcpy(buffer.data(), indices.data(), buffer.size());
    output.SetCollisionVertexCount(static_cast<int>(collisionVertices));

    if (mergeSubMeshes)
    {
        subMeshes[0].firstVertex = 0;
        subMeshes[0].vertexCount = static_cast<UInt32>(vertexTotal);
        // Counted over the joined strip, which is complete only now.
        if (survey.allStrips)
            subMeshes[0].triangleCount =
                static_cast<UInt32>(CountTrianglesInStrip(indices.data(), static_cast<int>(indices.size())));
    }
    // These steps follow the last write, since the skin caches, the device buffer and the bounds
    // all derive from the data just filled in.
    output.ClearSkinCache();
    output.SetChannelsDirty(true, true);
    output.RecalculateBounds();
}
